// Exchanges delivered as users deliver them: late, twice, after one lost or after a failure, to a
// recreated subscriber. Each script ends with closing rounds after which both sides must hold
// what it leads to, every closing call answering true.
//
// Records refused as duplicates: sequences of edits and exchanges between a master and its
// subscribers. A step is an edit at a site ("1:+r5=a" writes article r5 labelled a at the first
// subscriber, "M:>r5=r8" gives it the key r8, "2:-k1" deletes contact k1; a contact's value is
// its mail, a second unique item), or an exchange ("M1" from the master applied at the first
// subscriber). An exchange applied with records kept apart ends with "?" (false, error 180045
// naming the file); one refused with nothing written ends with "!". The closing rounds (each
// subscriber that received to the master, then the master to each) answer true.
#include "SitesRPLEssai.h"

#include <platform/DeviceRoot.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

using namespace hote;
using namespace essai_rpl;
namespace fs = std::filesystem;

namespace
{
constexpr const char* SCHEMA_SEQUENCES = R"(fichier Article 51
rubrique Cle 18 taille 10 unique
rubrique ID 1
rubrique Libelle 18
fichier Contact 51
rubrique Code 18 taille 10 unique
rubrique Mail 18 taille 20 unique
)";

struct stCasDoublon
{
    const char* pszEtapes;
    // What every site holds, per policy 1, 2 and 3 (one text for all when the others are null).
    const char* tabAttendus[3];
};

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

    stSite& Site(char c) { return c == 'M' ? m_M : c == '1' ? m_S1 : c == '2' ? m_S2 : m_S3; }

    // Articles as key=label, contacts as code=mail.
    std::string sContenu(const stSite& S)
    {
        Ouvre(S);
        return sPaires(u"Article", u"Cle", u"Libelle", "=") +
               sPaires(u"Contact", u"Code", u"Mail", "=");
    }

    void Edite(stSite& S, const std::string& e)
    {
        const bool bArticle = e[3] == 'r';
        const size_t nEgal = e.find('=');
        const std::u16string sCle = PlatformDepuisUtf8(e.substr(3, nEgal - 3));
        const std::u16string sValeur =
            nEgal == std::string::npos ? u"" : PlatformDepuisUtf8(e.substr(nEgal + 1));
        const char16_t* pszFichier = bArticle ? u"Article" : u"Contact";
        const char16_t* pszCle = bArticle ? u"Cle" : u"Code";
        if (e[2] == '+')
            Ecrit(S, pszFichier,
                  {{pszCle, Texte(sCle.c_str())},
                   {bArticle ? u"Libelle" : u"Mail", Texte(sValeur.c_str())}});
        else if (e[2] == '-')
        {
            Ouvre(S);
            Avance();
            CValeurEssai Valeur(Texte(sCle.c_str()));
            ASSERT_EQ(C(250, pszFichier, pszCle, Valeur.p(), 0x4000), 1) << e;
            ASSERT_EQ(C(128, pszFichier, 0, 0), 1) << e;
        }
        else
        {
            Ouvre(S);
            Avance();
            CValeurEssai Valeur(Texte(sCle.c_str()));
            ASSERT_EQ(C(250, pszFichier, pszCle, Valeur.p(), 0x4000), 1) << e;
            ASSERT_TRUE(bEcrit(pszFichier, pszCle, Texte(sValeur.c_str())));
            ASSERT_EQ(C(97, pszFichier, 0, 0, 1024), 1) << sDerniereErreur();
        }
    }

    // One exchange; how it answered: 'v' true, '?' false with 180045 naming the file of
    // the records kept apart, '!' false otherwise.
    char cEchange(stSite& De, stSite& Vers)
    {
        const std::u16string sEchange = Transportable(De, Vers, pszAbonne(&De == &m_M ? Vers : De));
        EXPECT_FALSE(sEchange.empty()) << sErreur();
        if (sEchange.empty())
            return 'x';
        if (bSynchronise(Vers, sEchange))
            return 'v';
        const bool bAvertissement = nErreur() == 180045u;
        // A refused exchange stays where it was put: the next one is made afresh.
        if (!bAvertissement)
            fs::remove(Reel(Vers) / PlatformVersUtf8(sEchange.substr(sEchange.rfind(u'\\') + 1)));
        return bAvertissement && (sDerniereErreur().find("Article") != std::string::npos ||
                                  sDerniereErreur().find("Contact") != std::string::npos)
                   ? '?'
                   : '!';
    }

    void Joue(const stCasDoublon& Cas, int32_t nPolitique)
    {
        SCOPED_TRACE("policy " + std::to_string(nPolitique) + ": " + Cas.pszEtapes);
        m_pszSchema = SCHEMA_SEQUENCES;
        m_pszListe = u"Article\r\nContact";
        Repart(nPolitique);
        for (const char16_t* pszFichier : {u"Article", u"Contact"})
            Appel(u"HRplManageFile", {Texte(pszFichier), Entier(nPolitique)});
        Cree({&m_S1, &m_S2});
        bool bRecu[3] = {true, false, false};
        std::string sEtapes = Cas.pszEtapes;
        size_t n = 0;
        while (n < sEtapes.size())
        {
            const size_t nFin = std::min(sEtapes.find(' ', n), sEtapes.size());
            const std::string e = sEtapes.substr(n, nFin - n);
            n = nFin + 1;
            if (e[1] == ':')
            {
                Edite(Site(e[0]), e);
                if (::testing::Test::HasFatalFailure())
                    return;
                continue;
            }
            const char cAttendu = e.size() > 2 ? e[2] : 'v';
            EXPECT_EQ(cEchange(Site(e[0]), Site(e[1])), cAttendu)
                << e << ": " << sErreur() << " " << sDerniereErreur();
            if (e[1] != 'M' && cAttendu != '!')
                bRecu[e[1] - '0'] = true;
        }
        for (int nTour = 0; nTour < 3; ++nTour)
        {
            for (char c : {'1', '2'})
            {
                if (bRecu[c - '0'])
                {
                    EXPECT_EQ(cEchange(Site(c), m_M), 'v') << "closing " << c << "M: " << sErreur();
                }
            }
            for (char c : {'1', '2'})
                EXPECT_EQ(cEchange(m_M, Site(c)), 'v') << "closing M" << c << ": " << sErreur();
        }
        const char* pszAttendu =
            Cas.tabAttendus[Cas.tabAttendus[1] == nullptr ? 0 : nPolitique - 1];
        EXPECT_EQ(sContenu(m_M), pszAttendu);
        EXPECT_EQ(sContenu(m_S1), pszAttendu);
        EXPECT_EQ(sContenu(m_S2), pszAttendu);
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

// Records refused as duplicates are tried again until they are written, under every policy.
TEST_F(SequencesEchangeTest, ARecordRefusedAsADuplicateIsTriedAgainUntilWritten)
{
    const stCasDoublon tabCas[] = {
        // An article re-keyed on both sides: one record, the policy's key (the master's is
        // the later change).
        {"M:+r5=a M1 1M 1:>r5=r6 M:>r5=r8 1M", {"r8=a ", "r6=a ", "r8=a "}},
        // Re-keyed at a subscriber, its label changed later at another.
        {"M:+r5=a M1 M2 1M 2M 2:>r5=r10 2M 1:+r5=b 1M", {"r10=a ", "r5=b ", "r5=b "}},
        // An article re-keyed on one side and deleted on the other: one change against the
        // other, settled by the policy (a deletion wins under 3), whichever side applies first.
        {"M:+r5=a M1 1M 1:>r5=r9 M:-r5 1M", {"", "r9=a ", ""}},
        {"M:+r5=a M1 1M 1:>r5=r9 M:-r5 M1", {"", "r9=a ", ""}},
        {"M:+r5=a M1 1M M:>r5=r8 1:-r5 1M", {"r8=a ", "", ""}},
        // A key change in a file with a second unique item: the new key is written once the
        // old one is gone.
        {"M:+k1=m1 M1 M2 1M 2M 1:>k1=k2 1M", {"k2=m1 "}},
        // Two contacts of one mail: every exchange keeps them apart, and says so, until the
        // master gives its contact another mail.
        {"M1 1M 1:+k1=m M:+k2=m 1M? M1? 1M? M1? 1M? M:+k2=n M1 1M", {"k1=m k2=n "}},
        // ... or until the subscriber deletes its own.
        {"M1 1M 1:+k1=m M:+k2=m M1? 1M? M1? 1:-k1 1M M1", {"k2=m "}},
        // Articles added at a subscriber before its first exchange: the first exchange is
        // refused, and taken once the subscriber's file is empty.
        {"M:+r1=a 1:+r7=x M1! M1! 1:-r7 M1 1:+r7=x 1M", {"r1=a r7=x "}},
        // Legitimate sequences: a first exchange, a key change crossing, an article added at a
        // subscriber reaching the other.
        {"M:+r1=a M1 M2", {"r1=a "}},
        {"M:+r5=a M1 1:>r5=r6 1M", {"r6=a "}},
        {"M1 M2 1:+r2=b 1M M2 2:+r2=c 2M", {"r2=c "}},
    };
    for (int32_t nPolitique : {1, 2, 3})
    {
        for (const stCasDoublon& Cas : tabCas)
            Joue(Cas, nPolitique);
    }
}
} // namespace
