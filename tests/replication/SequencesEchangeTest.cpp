// Exchanges delivered as users deliver them: late, twice, after one lost or after a failure, to a
// recreated subscriber. Each script ends with closing rounds after which both sides must hold
// what it leads to, every closing call answering true.
#include "SitesRPLEssai.h"

#include <platform/DeviceRoot.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

using namespace hote;
using namespace essai_rpl;
namespace fs = std::filesystem;

namespace
{

class SequencesEchangeTest : public ReplicationRPLTest
{
protected:
    struct stEchange
    {
        bool bVersAbonne = true;
        std::string sNom;
        std::string sOctets;
    };

    // An exchange made at a site and kept aside: it reaches the partner only when delivered.
    void Fait(const stSite& De, const std::string& sEtiquette)
    {
        const std::u16string sChemin = Transportable(De, &De == &m_M ? m_S1 : m_M, u"s1");
        ASSERT_FALSE(sChemin.empty()) << sErreur();
        const std::string sNom = PlatformVersUtf8(sChemin.substr(sChemin.rfind(u'\\') + 1));
        const fs::path Fichier = Reel(&De == &m_M ? m_S1 : m_M) / sNom;
        m_tabEchanges[sEtiquette] = {&De == &m_M, sNom, Lit(Fichier)};
        fs::remove(Fichier);
    }
    // A kept exchange put in its receiver's folder and applied there.
    bool bLivre(const std::string& sEtiquette)
    {
        const stEchange& E = m_tabEchanges.at(sEtiquette);
        const stSite& Vers = E.bVersAbonne ? m_S1 : m_M;
        std::ofstream(Reel(Vers) / E.sNom, std::ios::binary) << E.sOctets;
        return bSynchronise(Vers, sDevice(Vers, E.sNom));
    }
    // A site's files, name and bytes, with the database's rows.
    std::string sEtat(const stSite& Site)
    {
        std::string s = sDonnees(Site);
        for (const auto& e : fs::directory_iterator(Reel(Site)))
            s += e.path().filename().string() + ":" + Lit(e.path()) + "\n";
        return s;
    }
    // The subscriber's device lost and made again from the master.
    void Recree()
    {
        Base().Ferme();
        m_pOuvert = nullptr;
        std::remove(m_S1.sBase.c_str());
        fs::remove_all(Reel(m_S1));
        fs::create_directories(Reel(m_S1));
        Ouvre(m_M);
        ASSERT_GT(Appel(u"HRecreateSubscriberReplica", {Texte(m_M.sDescription.c_str()),
                                                        Texte(sDevice(m_S1).c_str()), Texte(u"s1")})
                      .nEntier,
                  0)
            << sErreur();
    }

    std::map<std::string, stEchange> m_tabEchanges;
};

// Steps: "M+c1=v" writes client c1 named v at the master (S at the subscriber), "M:A" makes
// exchange A at the master and keeps it, "A" delivers it (applied), "A!59" delivers it and it is
// refused with that error (180059, 180060) changing nothing at the receiver, "A*" delivers it
// while a write fails (false), "R" recreates the subscriber on an empty device.
TEST_F(SequencesEchangeTest, EachExchangeIsTakenOnceAndNeverAfterANewerOne)
{
    struct stCas
    {
        const char* pszNom;
        int32_t nPolitique;
        const char* pszEtapes;
        const char* pszClients;
    };
    const stCas tabCas[] = {
        // Refused.
        {"late exchange", 1, "M:A A M+c1=Metz M:B M+c1=Lille M:C C B!60", " c1/Lille"},
        {"late exchange", 2, "M:A A M+c1=Metz M:B M+c1=Lille M:C C B!60", " c1/Lille"},
        {"late exchange", 3, "M:A A M+c1=Metz M:B M+c1=Lille M:C C B!60", " c1/Lille"},
        {"late exchange from the subscriber", 3, "M:A A S+c1=Metz S:B S+c1=Lille S:C C B!60",
         " c1/Lille"},
        {"exchange delivered twice", 1, "M:A A M+c1=m M:B B S+c1=s B!59", " c1/s"},
        {"exchange delivered twice", 2, "M:A A M+c1=m M:B B S+c1=s B!59", " c1/s"},
        {"exchange delivered twice", 3, "M:A A M+c1=m M:B B S+c1=s B!59", " c1/s"},
        {"subscriber's exchange delivered twice", 2, "M:A A S+c1=s S:B B M+c1=m B!59", " c1/m"},
        {"first exchange delivered twice", 1, "M:A A S+c1=s A!59", " c1/s"},
        // Accepted.
        {"first exchange", 1, "M:A A", " c1/a"},
        {"repeat after a failure", 1, "M:A A M+c1=m M:B B* B", " c1/m"},
        {"first exchange repeated after a failure", 1, "M:A A* A", " c1/a"},
        {"exchange after a lost one", 1, "M:A A M+c2=b M:B M+c1=m M:C C", " c1/m c2/b"},
        {"recreated subscriber starting afresh", 1, "M:A A S+c2=b S:B B M+c3=c R M:C C",
         " c1/a c2/b c3/c"},
        {"recreated subscriber after a lost exchange", 1, "M:A A M+c3=c M:B R M:C C", " c1/a c3/c"},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(std::string(Cas.pszNom) + ", policy " + std::to_string(Cas.nPolitique) + ": " +
                     Cas.pszEtapes);
        Repart(Cas.nPolitique);
        m_tabEchanges.clear();
        Client(m_M, u"c1", u"a");
        Cree({&m_S1});
        const std::string sEtapes = Cas.pszEtapes;
        for (size_t n = 0; n < sEtapes.size();)
        {
            const size_t nFin = std::min(sEtapes.find(' ', n), sEtapes.size());
            const std::string e = sEtapes.substr(n, nFin - n);
            n = nFin + 1;
            SCOPED_TRACE(e);
            const stSite& Site = e[0] == 'M' ? m_M : m_S1;
            if (e == "R")
                Recree();
            else if (e[1] == '+')
                Client(Site, PlatformDepuisUtf8(e.substr(2, 2)).c_str(),
                       PlatformDepuisUtf8(e.substr(5)).c_str());
            else if (e[1] == ':')
                Fait(Site, e.substr(2));
            else if (e.find('!') != std::string::npos)
            {
                const std::string sEtiquette = e.substr(0, e.find('!'));
                const stEchange& E = m_tabEchanges.at(sEtiquette);
                const stSite& Vers = E.bVersAbonne ? m_S1 : m_M;
                const std::string sAvant = sEtat(Vers);
                if (bLivre(sEtiquette))
                {
                    ADD_FAILURE() << "applied";
                    continue;
                }
                EXPECT_EQ(nErreur(), 180000u + std::stoul(e.substr(e.find('!') + 1)));
                // Refused before anything was written; the user throws the file away.
                fs::remove(Reel(Vers) / E.sNom);
                EXPECT_EQ(sEtat(Vers), sAvant);
            }
            else if (e.back() == '*')
            {
                const std::string sEtiquette = e.substr(0, e.size() - 1);
                Ouvre(m_tabEchanges.at(sEtiquette).bVersAbonne ? m_S1 : m_M);
                Base().ArmePanne(250, 1, false);
                const bool bReussi = bLivre(sEtiquette);
                Base().DesarmePannes();
                ASSERT_FALSE(bReussi);
            }
            else
                ASSERT_TRUE(bLivre(e)) << sErreur();
        }
        for (int i = 0; i < 3; ++i)
        {
            Echange(m_S1, m_M);
            Echange(m_M, m_S1);
        }
        const std::string sAttendu =
            std::string("Client:") + Cas.pszClients + "\nCommande:\nLigne:\n";
        EXPECT_EQ(sDonnees(m_M), sAttendu);
        EXPECT_EQ(sDonnees(m_S1), sAttendu);
    }
}

} // namespace
