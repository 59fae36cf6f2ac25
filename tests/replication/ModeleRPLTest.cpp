// Random runs of a master and two subscribers checked against a model: edits on every side
// (additions, modifications with memos, deletions, key changes), exchanges in random directions,
// some made and lost. After every exchange the receiver holds, record by record, what the model
// says; after closing rounds the three databases are equal.
//
// The model knows each record by its key. Every edit makes a version of the record at its site
// (a deletion makes a deleted version) that descends from the version that was there. A version
// received is taken when it descends from the local one, passed over when the local one descends
// from it (it was sent again), and otherwise both sides changed the record: the policy settles
// it, and the version kept from then on descends from both. Under policy 1 the master's version
// wins, under 2 the subscriber's, under 3 the most recent, a deletion winning over a change. A
// deletion never wins over a record the deleting side never knew of, and two deletions of a
// record are one.
//
// Keys change on clients only. Articles are added under new keys (by a subscriber once it has its
// identifier range, which its first exchange brings), then modified and deleted anywhere.
//
// QZ_RPL_MODELE_TOURS runs of each policy from seed QZ_RPL_MODELE_GRAINE (then +1, +2, ...)
// replace the fixed seeds.
#include "SitesRPLEssai.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace hote;
using namespace essai_rpl;

namespace
{
// Clients carry a memo; articles an automatic identifier, which the side that adds one gives from
// its own range.
constexpr const char* SCHEMA_MODELE = R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique Nom 18
rubrique Notes 18 memo
fichier Article 51
rubrique Cle 18 taille 10 unique
rubrique ID 1
rubrique Libelle 18
)";
constexpr int NB_CLES = 5;
constexpr int NB_ETAPES = 24;
constexpr int NB_TOURS_FINAUX = 3;

// A version of a record: deleted, or its values; the versions it directly descends from.
struct stVersion
{
    bool bSupprime = false;
    std::string sNom;
    std::string sNotes;
    uint32_t nTampon = 0;
    std::set<int> tabParents;
};

// The values every site holds, by key: a client's name and memo, an article's label and
// identifier.
using Contenu = std::map<std::string, std::pair<std::string, std::string>>;

class CModele
{
public:
    // Site 0 is the master.
    int nEdite(int nSite, const std::string& sCle, bool bSupprime, const std::string& sNom,
               const std::string& sNotes, uint32_t nTampon)
    {
        stVersion V{bSupprime, sNom, sNotes, nTampon, {}};
        const int nAvant = nVersion(nSite, sCle);
        if (nAvant != 0)
            V.tabParents.insert(nAvant);
        m_tabVersions.push_back(V);
        const int n = static_cast<int>(m_tabVersions.size()) - 1;
        m_tabSites[nSite][sCle] = n;
        return n;
    }
    const stVersion* pVivante(int nSite, const std::string& sCle) const
    {
        const int n = nVersion(nSite, sCle);
        return n != 0 && !m_tabVersions[n].bSupprime ? &m_tabVersions[n] : nullptr;
    }
    // The records of site De, as an exchange made now carries them, received at site Vers.
    void Applique(int nDe, int nVers, int nPolitique)
    {
        const bool bDuMaitre = nDe == 0;
        for (const auto& [sCle, x] : m_tabSites[nDe])
        {
            const int y = nVersion(nVers, sCle);
            stVersion& X = m_tabVersions[x];
            if (x == y || bDescend(y, x))
                continue;
            if (y == 0 || bDescend(x, y))
            {
                m_tabSites[nVers][sCle] = x;
                continue;
            }
            stVersion& Y = m_tabVersions[y];
            // Deleted on both sides: the two deletions are one from now on, and what follows
            // either follows both.
            if (X.bSupprime && Y.bSupprime)
            {
                X.tabParents.insert(y);
                Y.tabParents.insert(x);
                continue;
            }
            bool bPrend = false;
            if (X.bSupprime != Y.bSupprime && !bParente(x, y))
                bPrend = !X.bSupprime; // a deletion of a record the other side never knew
            else if (nPolitique == 1)
                bPrend = bDuMaitre;
            else if (nPolitique == 2)
                bPrend = !bDuMaitre;
            else if (X.bSupprime || Y.bSupprime)
                bPrend = X.bSupprime;
            else
                bPrend = Y.nTampon < X.nTampon;
            // The version kept descends from both from now on.
            (bPrend ? X : Y).tabParents.insert(bPrend ? y : x);
            if (bPrend)
                m_tabSites[nVers][sCle] = x;
        }
    }
    bool bConnue(int nSite, const std::string& sCle) const { return nVersion(nSite, sCle) != 0; }
    std::vector<std::string> Articles(int nSite) const
    {
        std::vector<std::string> tab;
        for (const auto& [sCle, n] : m_tabSites[nSite])
        {
            if (sCle[0] == 'r' && !m_tabVersions[n].bSupprime)
                tab.push_back(sCle);
        }
        return tab;
    }
    Contenu Attendu(int nSite) const
    {
        Contenu tab;
        for (const auto& [sCle, n] : m_tabSites[nSite])
        {
            if (!m_tabVersions[n].bSupprime)
                tab[sCle] = {m_tabVersions[n].sNom, m_tabVersions[n].sNotes};
        }
        return tab;
    }

private:
    int nVersion(int nSite, const std::string& sCle) const
    {
        const auto it = m_tabSites[nSite].find(sCle);
        return it != m_tabSites[nSite].end() ? it->second : 0;
    }
    // The versions n descends from.
    std::set<int> Ancetres(int n) const
    {
        std::set<int> tab;
        std::vector<int> tabAVoir(m_tabVersions[n].tabParents.begin(),
                                  m_tabVersions[n].tabParents.end());
        while (!tabAVoir.empty())
        {
            const int p = tabAVoir.back();
            tabAVoir.pop_back();
            if (tab.insert(p).second)
                tabAVoir.insert(tabAVoir.end(), m_tabVersions[p].tabParents.begin(),
                                m_tabVersions[p].tabParents.end());
        }
        return tab;
    }
    // Whether version a descends from version b.
    bool bDescend(int a, int b) const { return a != 0 && b != 0 && Ancetres(a).count(b) != 0; }
    // Whether two versions share an ancestor: the same record changed on both sides.
    bool bParente(int a, int b) const
    {
        const std::set<int> tabB = Ancetres(b);
        for (int n : Ancetres(a))
        {
            if (tabB.count(n) != 0)
                return true;
        }
        return false;
    }

    std::vector<stVersion> m_tabVersions{stVersion{}};
    std::map<std::string, int> m_tabSites[3];
};

uint32_t nEnv(const char* pszNom, uint32_t nDefaut)
{
    const char* psz = std::getenv(pszNom);
    return psz != nullptr && psz[0] != 0 ? static_cast<uint32_t>(std::strtoul(psz, nullptr, 10))
                                         : nDefaut;
}

class ModeleRPLTest : public ReplicationRPLTest
{
protected:
    stSite& Site(int n) { return n == 0 ? m_M : n == 1 ? m_S1 : m_S2; }

    Contenu Lus(int nSite)
    {
        Ouvre(Site(nSite));
        Contenu tab;
        for (int32_t b = C(92, u"Client", u"Code", 128); b != 0; b = C(95, u"Client", u"Code", 128))
            tab[sLit(u"Client", u"Code")] = {sLit(u"Client", u"Nom"), sLit(u"Client", u"Notes")};
        for (int32_t b = C(92, u"Article", u"Cle", 128); b != 0; b = C(95, u"Article", u"Cle", 128))
            tab[sLit(u"Article", u"Cle")] = {sLit(u"Article", u"Libelle"), sLit(u"Article", u"ID")};
        return tab;
    }
    static std::string sContenu(const Contenu& tab)
    {
        std::string s;
        for (const auto& [sCle, v] : tab)
            s += sCle + "=" + v.first + "/" + v.second + " ";
        return s;
    }

    // One run; false with the failure reported when a site leaves the model.
    bool bTour(int32_t nPolitique, uint32_t nGraine)
    {
        std::mt19937 Alea(nGraine);
        const auto nAlea = [&](int n) {
            return static_cast<int>(Alea() % static_cast<unsigned>(n));
        };
        Repart(nPolitique);
        Appel(u"HRplManageFile", {Texte(u"Article"), Entier(nPolitique)});
        Cree({&m_S1, &m_S2});
        CModele Modele;
        bool bRecu[3] = {true, false, false};
        int nArticles = 0;
        int nCodes = NB_CLES;
        std::ostringstream Journal;
        const auto bVerifie = [&](int nSite, const char* pszQuand) {
            const Contenu Lu = Lus(nSite);
            if (Lu == Modele.Attendu(nSite))
                return true;
            ADD_FAILURE() << "policy " << nPolitique << " seed " << nGraine << ", site " << nSite
                          << " " << pszQuand << ":\n  read     " << sContenu(Lu) << "\n  expected "
                          << sContenu(Modele.Attendu(nSite)) << "\n"
                          << Journal.str();
            return false;
        };
        const auto bEchange = [&](int nDe, int nVers, bool bPerdu) {
            const int nAbonne = nDe == 0 ? nVers : nDe;
            Journal << (bPerdu ? " lost " : " ") << nDe << ">" << nVers << "\n";
            const std::u16string sEchange =
                Transportable(Site(nDe), Site(nVers), nAbonne == 1 ? u"s1" : u"s2");
            if (sEchange.empty())
            {
                ADD_FAILURE() << "policy " << nPolitique << " seed " << nGraine << ", no exchange "
                              << nDe << ">" << nVers << ": " << sErreur() << "\n"
                              << Journal.str();
                return false;
            }
            if (bPerdu)
            {
                fs::remove(Reel(Site(nVers)) /
                           PlatformVersUtf8(sEchange.substr(sEchange.rfind(u'\\') + 1)));
                return true;
            }
            if (!bSynchronise(Site(nVers), sEchange))
            {
                ADD_FAILURE() << "policy " << nPolitique << " seed " << nGraine
                              << ", synchronisation " << nDe << ">" << nVers << ": " << sErreur()
                              << "\n"
                              << Journal.str();
                return false;
            }
            bRecu[nVers] = true;
            Modele.Applique(nDe, nVers, nPolitique);
            return bVerifie(nVers, "after the exchange");
        };

        for (int nEtape = 0; nEtape < NB_ETAPES; ++nEtape)
        {
            const int nSite = nAlea(3);
            // A subscriber's database takes its identifier range with its first exchange: it
            // adds articles only after.
            const bool bArticle = nAlea(3) == 0 && bRecu[nSite];
            // An article's key is given once, by the side that adds it: each key keeps one
            // identifier. Any side modifies or deletes the articles it holds.
            std::string sCle = "c" + std::to_string(nAlea(NB_CLES));
            if (bArticle)
            {
                const std::vector<std::string> tab = Modele.Articles(nSite);
                sCle = !tab.empty() && nAlea(3) != 0
                           ? tab[static_cast<size_t>(nAlea(static_cast<int>(tab.size())))]
                           : "r" + std::to_string(nArticles++);
            }
            const std::u16string sCle16 = PlatformDepuisUtf8(sCle);
            const stVersion* pLocale = Modele.pVivante(nSite, sCle);
            const int nOperation = nAlea(10);
            // A side does not make a record again under a key it deleted: whether the partner
            // then sees a new record or a change depends on whether the deletion reached it
            // first, which the model does not follow.
            if (nOperation >= 4 && pLocale == nullptr && Modele.bConnue(nSite, sCle))
                continue;
            if (nOperation < 4)
            {
                // An exchange between the master and a subscriber, in either direction; a
                // subscriber sends only once it received.
                const int nAbonne = 1 + nAlea(2);
                const bool bVersMaitre = bRecu[nAbonne] && nAlea(2) == 0;
                if (!bEchange(bVersMaitre ? nAbonne : 0, bVersMaitre ? 0 : nAbonne, nAlea(6) == 0))
                    return false;
            }
            else if (bArticle && (nOperation < 7 || pLocale == nullptr))
            {
                const std::string sLibelle = "l" + std::to_string(nEtape);
                Ecrit(Site(nSite), u"Article",
                      {{u"Cle", Texte(sCle16.c_str())},
                       {u"Libelle", Texte(PlatformDepuisUtf8(sLibelle).c_str())}});
                const std::string sId = sLit(u"Article", u"ID");
                Journal << " " << nSite << " writes " << sCle << "=" << sLibelle << "/" << sId
                        << "\n";
                Modele.nEdite(nSite, sCle, false, sLibelle, sId, m_nHeure);
            }
            else if (nOperation < 7 || pLocale == nullptr)
            {
                const std::string sNom = "n" + std::to_string(nEtape);
                const std::string sNotes =
                    nAlea(2) == 0 ? "" : std::string(static_cast<size_t>(nAlea(40)), 'm') + sNom;
                Ecrit(Site(nSite), u"Client",
                      {{u"Code", Texte(sCle16.c_str())},
                       {u"Nom", Texte(PlatformDepuisUtf8(sNom).c_str())},
                       {u"Notes", Texte(PlatformDepuisUtf8(sNotes).c_str())}});
                Journal << " " << nSite << " writes " << sCle << "=" << sNom << "/" << sNotes
                        << "\n";
                Modele.nEdite(nSite, sCle, false, sNom, sNotes, m_nHeure);
            }
            else if (nOperation < 9 || bArticle)
            {
                Supprime(Site(nSite), bArticle ? u"Article" : u"Client", Texte(sCle16.c_str()));
                Journal << " " << nSite << " deletes " << sCle << "\n";
                Modele.nEdite(nSite, sCle, true, "", "", m_nHeure);
            }
            else
            {
                // A new code this side never had, of the pool when one is left.
                std::string sNouvelle = "c" + std::to_string(nCodes++);
                for (int n = 0; n < NB_CLES; ++n)
                {
                    const std::string s = "c" + std::to_string((nAlea(NB_CLES) + n) % NB_CLES);
                    if (!Modele.bConnue(nSite, s))
                    {
                        sNouvelle = s;
                        break;
                    }
                }
                const stVersion Ancienne = *pLocale;
                Recode(Site(nSite), sCle16.c_str(), PlatformDepuisUtf8(sNouvelle).c_str());
                Journal << " " << nSite << " recodes " << sCle << " to " << sNouvelle << "\n";
                Modele.nEdite(nSite, sCle, true, "", "", m_nHeure);
                Modele.nEdite(nSite, sNouvelle, false, Ancienne.sNom, Ancienne.sNotes, m_nHeure);
            }
            if (::testing::Test::HasFatalFailure())
                return false;
        }
        // Closing rounds, nothing lost: every change reaches every site.
        for (int nTour = 0; nTour < NB_TOURS_FINAUX; ++nTour)
        {
            for (int nAbonne : {1, 2})
            {
                if (bRecu[nAbonne] && !bEchange(nAbonne, 0, false))
                    return false;
            }
            for (int nAbonne : {1, 2})
            {
                if (!bEchange(0, nAbonne, false))
                    return false;
            }
        }
        const Contenu Maitre = Lus(0);
        for (int nSite : {1, 2})
        {
            if (Lus(nSite) != Maitre)
            {
                ADD_FAILURE() << "policy " << nPolitique << " seed " << nGraine << ": site "
                              << nSite << " " << sContenu(Lus(nSite)) << "\n  master "
                              << sContenu(Maitre) << "\n"
                              << Journal.str();
                return false;
            }
        }
        return true;
    }

    void Tours(int32_t nPolitique, std::initializer_list<uint32_t> tabGraines)
    {
        m_pszSchema = SCHEMA_MODELE;
        m_pszListe = u"Client\r\nArticle";
        const uint32_t nTours = nEnv("QZ_RPL_MODELE_TOURS", 0);
        const uint32_t nGraine = nEnv("QZ_RPL_MODELE_GRAINE", 1);
        std::vector<uint32_t> tab(tabGraines);
        if (nTours != 0)
        {
            tab.clear();
            for (uint32_t i = 0; i < nTours; ++i)
                tab.push_back(nGraine + i);
        }
        const auto Debut = std::chrono::steady_clock::now();
        // Every run is made, each failing one saying its seed, until a helper's assertion fails.
        uint32_t nEchecs = 0;
        for (uint32_t n : tab)
        {
            if (!bTour(nPolitique, n))
                ++nEchecs;
            if (::testing::Test::HasFatalFailure())
                return;
        }
        if (nTours != 0)
            std::printf(
                "policy %d: %u runs, %u failed, in %.1f s\n", nPolitique, nTours, nEchecs,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - Debut).count());
    }
};

TEST_F(ModeleRPLTest, MasterFirstAgreesWithTheModel)
{
    Tours(1, {11});
}

TEST_F(ModeleRPLTest, SubscriberFirstAgreesWithTheModel)
{
    Tours(2, {21});
}

TEST_F(ModeleRPLTest, MostRecentAgreesWithTheModel)
{
    Tours(3, {32});
}
} // namespace
