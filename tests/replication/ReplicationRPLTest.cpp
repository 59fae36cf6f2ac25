// Replication end to end through the host stand-in and the component's language functions: a
// master and two subscribers, each on its own SQLite database and folder, exchange files carried
// from one folder to the other; data compared row by row.
#include "common/Pannes.h"
#include "host/FixtureBase.h"

#include <host/HoteComposante.h>
#include <host/ProceduresHote.h>

#include <platform/DeviceRoot.h>
#include <platform/Testing.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace hote;
namespace fs = std::filesystem;

namespace
{
// Lines refer to orders by number and carry a stamp item of their own, bumped at every write.
constexpr const char* SCHEMA_LIGNES = R"(fichier Ligne 3
rubrique Cle 18 taille 12 unique
rubrique Numero 8
rubrique Maj 8
)";
// Clients carry the engine's stamps; orders a stamp item like the lines. Orders refer to clients
// by code.
const std::string SCHEMA_REPLICA = std::string(R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique Nom 18
fichier Commande 3
rubrique Numero 8 unique
rubrique Client 18 taille 10
rubrique Maj 8
)") + SCHEMA_LIGNES;
// The same files with clients that also carry an automatic identifier after their code, which
// orders refer to.
const std::string SCHEMA_IDENTIFIANT = std::string(R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique ID 1
rubrique Nom 18
fichier Commande 3
rubrique Numero 8 unique
rubrique Client 9 lien Client.ID
rubrique Maj 8
)") + SCHEMA_LIGNES;
constexpr const char16_t* LISTE = u"Client\r\nCommande\tMaj\r\nLigne\tMaj";

constexpr int32_t VERS_MAITRE = 1;
constexpr int32_t VERS_ABONNE = 2;

// A copy of a site (database and folder) to start each failing run from.
struct stCopieSite
{
    fs::path Base;
    fs::path Dossier;
};

struct stSite
{
    std::string sBase;
    std::string sDossier; // below the device root
    std::u16string sDescription;
};

class ReplicationRPLTest : public CEssaiBase
{
protected:
    void SetUp() override
    {
        CEssaiBase::SetUp();
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140RPL.so"))) << m_Composante.sGetErreur();
        const std::string sNom = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_sRacine = "R-" + sNom;
        fs::remove_all(fs::path(PlatformRacineDevice()) / m_sRacine);
        for (auto [pSite, pszNom] : {std::pair{&m_M, "M"}, {&m_S1, "S1"}, {&m_S2, "S2"}})
        {
            pSite->sBase = m_sChemin + "." + pszNom;
            std::remove(pSite->sBase.c_str());
            pSite->sDossier = m_sRacine + "/" + pszNom;
            fs::create_directories(fs::path(PlatformRacineDevice()) / pSite->sDossier);
        }
        m_M.sDescription = sDevice(m_M, "ReplicaMaitre.RPM");
        m_S1.sDescription = sDevice(m_S1, "Replica_s1.RPL");
        m_S2.sDescription = sDevice(m_S2, "Replica_s2.RPL");
        Horloge(2000000);
        Ouvre(m_M);
        ASSERT_EQ(Appel(u"HSetReplication", {Entier(2)}).nEntier, -1);
    }
    void TearDown() override
    {
        PlatformFixeHorloge(nullptr);
        VideProcedures();
        m_Composante.Decharge();
        Base().Ferme();
        for (const stSite* p : {&m_M, &m_S1, &m_S2})
            std::remove(p->sBase.c_str());
        fs::remove_all(fs::path(PlatformRacineDevice()) / m_sRacine);
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(SCHEMA_REPLICA.c_str(), m_sChemin, sErreur));
        CEssaiBase::TearDown();
    }

    static std::u16string sDevice(const stSite& Site, const std::string& sNom = "")
    {
        std::string s = "\\" + Site.sDossier + (sNom.empty() ? "" : "/" + sNom);
        for (char& c : s)
            c = c == '/' ? '\\' : c;
        return PlatformDepuisUtf8(s);
    }
    static fs::path Reel(const stSite& Site)
    {
        return fs::path(PlatformRacineDevice()) / Site.sDossier;
    }

    void Horloge(uint32_t nSecondes)
    {
        m_nHeure = nSecondes;
        SYSTEMTIME t{};
        t.wYear = 1970;
        t.wMonth = 1;
        t.wDay = static_cast<WORD>(1 + nSecondes / 86400);
        t.wHour = static_cast<WORD>(nSecondes % 86400 / 3600);
        t.wMinute = static_cast<WORD>(nSecondes % 3600 / 60);
        t.wSecond = static_cast<WORD>(nSecondes % 60);
        PlatformFixeHorloge(&t);
    }
    void Avance() { Horloge(m_nHeure + 10); }

    void Ouvre(const stSite& Site)
    {
        if (m_pOuvert == &Site && Base().bOuverte())
            return;
        Base().Ferme();
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(m_pszSchema, Site.sBase, sErreur)) << sErreur;
        m_pContexte = Base().pContexte();
        m_pOuvert = &Site;
    }

    stResultatHote Appel(const char16_t* pszFonction, const std::vector<stValeurHote>& tab)
    {
        Avance();
        return AppelleFonction(m_Composante, pszFonction, tab);
    }
    uint32_t nErreur() { return hote::LitObjetErreur(C<void*>(265)).nId; }
    std::string sErreur() { return sDerniereErreur() + " " + std::to_string(nErreur()); }

    // The master and a subscriber of each name, every subscriber synchronised once.
    void Cree(std::initializer_list<stSite*> tabAbonnes)
    {
        Ouvre(m_M);
        ASSERT_EQ(Appel(u"HCreateMasterReplica", {Texte(sDevice(m_M).c_str())}).nEntier, 1)
            << sErreur();
        for (stSite* p : tabAbonnes)
        {
            const std::u16string sNom = p == &m_S1 ? u"s1" : u"s2";
            Ouvre(m_M);
            ASSERT_GT(Appel(u"HCreateSubscriberReplica",
                            {Texte(m_M.sDescription.c_str()), Texte(sDevice(*p).c_str()),
                             Texte(sNom.c_str()), Entier(-1), Texte(LISTE)})
                          .nEntier,
                      0)
                << sErreur();
        }
    }

    // A moveable replica made at a site for a partner, carried to the partner's folder; its
    // device path there ("" when it failed).
    std::u16string Transportable(const stSite& De, const stSite& Vers, const char16_t* pszNom,
                                 const char16_t* pszProcedure = nullptr)
    {
        Ouvre(De);
        std::vector<stValeurHote> tab = {Texte(De.sDescription.c_str()), Texte(pszNom), Texte(u"")};
        if (pszProcedure != nullptr)
            tab.push_back(Texte(pszProcedure));
        if (Appel(u"HCreateMoveableReplica", tab).nEntier != 1)
            return u"";
        for (const auto& e : fs::directory_iterator(Reel(De)))
        {
            if (e.path().extension() == ".RPA")
            {
                const fs::path Cible = Reel(Vers) / e.path().filename();
                fs::rename(e.path(), Cible);
                return sDevice(Vers, e.path().filename().string());
            }
        }
        return u"";
    }
    bool bSynchronise(const stSite& Site, const std::u16string& sEchange,
                      std::vector<stValeurHote> tabSuite = {})
    {
        Ouvre(Site);
        const bool bMaitre = &Site == &m_M;
        std::vector<stValeurHote> tab =
            bMaitre ? std::vector{Texte(m_M.sDescription.c_str()), Texte(sEchange.c_str()),
                                  Entier(VERS_MAITRE)}
                    : std::vector{Texte(sEchange.c_str()), Texte(Site.sDescription.c_str()),
                                  Entier(VERS_ABONNE)};
        tab.insert(tab.end(), tabSuite.begin(), tabSuite.end());
        return Appel(u"HSynchronizeReplica", tab).nEntier == 1;
    }
    // The master and the first subscriber on empty databases and folders, the clients under
    // that conflict policy.
    void Repart(int32_t nPolitique)
    {
        Base().Ferme();
        m_pOuvert = nullptr;
        for (const stSite* p : {&m_M, &m_S1})
        {
            std::remove(p->sBase.c_str());
            fs::remove_all(Reel(*p));
            fs::create_directories(Reel(*p));
        }
        Ouvre(m_M);
        Appel(u"HRplManageFile", {Texte(u"Client"), Entier(nPolitique)});
    }
    // With the identifier schema: a client's code (its first key) changed; the record keeps its
    // identifier and its orders.
    void Recode(const stSite& Site, const char16_t* pszCode, const char16_t* pszNouveau)
    {
        Ouvre(Site);
        Avance();
        CValeurEssai Code(Texte(pszCode));
        ASSERT_EQ(C(250, u"Client", u"Code", Code.p(), 0x4000), 1);
        ASSERT_TRUE(bEcrit(u"Client", u"Code", Texte(pszNouveau)));
        ASSERT_EQ(C(97, u"Client", 0, 0, 1024), 1) << sDerniereErreur();
    }
    // Every client's code with its identifier, every order with its client's identifier.
    std::string sIdentifiants(const stSite& Site)
    {
        Ouvre(Site);
        std::string s;
        for (int32_t b = C(92, u"Client", u"Code", 128); b != 0; b = C(95, u"Client", u"Code", 128))
            s += sLit(u"Client", u"Code") + "=" + sLit(u"Client", u"ID") + " ";
        for (int32_t b = C(92, u"Commande", u"Numero", 128); b != 0;
             b = C(95, u"Commande", u"Numero", 128))
            s += sLit(u"Commande", u"Numero") + ">" + sLit(u"Commande", u"Client") + " ";
        return s;
    }
    // Two clients and an order of the first at the master, a subscriber in step with it.
    void ClientsIdentifies(int32_t nPolitique)
    {
        m_pszSchema = SCHEMA_IDENTIFIANT.c_str();
        Repart(nPolitique);
        Client(m_M, u"c1", u"Dupont");
        Client(m_M, u"c2", u"Martin");
        Ecrit(m_M, u"Commande", {{u"Numero", Entier(10)}, {u"Client", Entier(1)}});
        Cree({&m_S1});
        Echange(m_M, m_S1);
        Echange(m_S1, m_M);
    }
    // One whole exchange from a site to its partner.
    void Echange(const stSite& De, const stSite& Vers)
    {
        const char16_t* pszNom = &De == &m_S2 || &Vers == &m_S2 ? u"s2" : u"s1";
        const std::u16string sEchange = Transportable(De, Vers, pszNom);
        ASSERT_FALSE(sEchange.empty()) << sErreur();
        ASSERT_TRUE(bSynchronise(Vers, sEchange)) << sErreur();
    }

    // Record writes at a site: added, or modified when the key is there.
    void Ecrit(const stSite& Site, const char16_t* pszFichier,
               std::vector<std::pair<const char16_t*, stValeurHote>> tabValeurs)
    {
        Ouvre(Site);
        Avance();
        CValeurEssai Cle(tabValeurs[0].second);
        C(250, pszFichier, tabValeurs[0].first, Cle.p(), 0x4000);
        int32_t bTrouve = 0;
        C(130, &bTrouve, pszFichier);
        if (bTrouve == 0)
            C(110, pszFichier, u"*");
        for (const auto& [pszRubrique, v] : tabValeurs)
            ASSERT_TRUE(bEcrit(pszFichier, pszRubrique, v));
        if (std::u16string(pszFichier) != u"Client")
        {
            ASSERT_TRUE(bEcrit(pszFichier, u"Maj", Entier(m_nHeure)));
        }
        ASSERT_EQ(bTrouve != 0 ? C(97, pszFichier, 0, 0, 1024) : C(16, pszFichier, 1024), 1)
            << sDerniereErreur();
    }
    void Client(const stSite& Site, const char16_t* pszCode, const char16_t* pszNom)
    {
        Ecrit(Site, u"Client", {{u"Code", Texte(pszCode)}, {u"Nom", Texte(pszNom)}});
    }
    void Commande(const stSite& Site, int32_t nNumero, const char16_t* pszClient)
    {
        Ecrit(Site, u"Commande", {{u"Numero", Entier(nNumero)}, {u"Client", Texte(pszClient)}});
    }
    void Ligne(const stSite& Site, const char16_t* pszCle, int32_t nNumero)
    {
        Ecrit(Site, u"Ligne", {{u"Cle", Texte(pszCle)}, {u"Numero", Entier(nNumero)}});
    }
    void Supprime(const stSite& Site, const char16_t* pszFichier, const stValeurHote& Cle)
    {
        Ouvre(Site);
        Avance();
        CValeurEssai Valeur(Cle);
        const char16_t* pszCle = std::u16string(pszFichier) == u"Client"     ? u"Code"
                                 : std::u16string(pszFichier) == u"Commande" ? u"Numero"
                                                                             : u"Cle";
        ASSERT_EQ(C(250, pszFichier, pszCle, Valeur.p(), 0x4000), 1);
        ASSERT_EQ(C(128, pszFichier, 0, 0), 1);
    }
    // Every record of the three files, in key order.
    std::string sDonnees(const stSite& Site)
    {
        Ouvre(Site);
        std::string s;
        const struct
        {
            const char16_t* pszFichier;
            std::vector<const char16_t*> tabRubriques;
        } tab[] = {{u"Client", {u"Code", u"Nom"}},
                   {u"Commande", {u"Numero", u"Client"}},
                   {u"Ligne", {u"Cle", u"Numero"}}};
        for (const auto& F : tab)
        {
            s += PlatformVersUtf8(F.pszFichier) + ":";
            for (int32_t b = C(92, F.pszFichier, F.tabRubriques[0], 128); b != 0;
                 b = C(95, F.pszFichier, F.tabRubriques[0], 128))
            {
                s += " ";
                for (const char16_t* pszRubrique : F.tabRubriques)
                    s += sLit(F.pszFichier, pszRubrique) +
                         (pszRubrique == F.tabRubriques.back() ? "" : "/");
            }
            s += "\n";
        }
        return s;
    }

    // A site's database and folder copied aside (the first subscriber's by default), the
    // database closed; and put back, with the database or the folder alone.
    stCopieSite CopieSite(const stSite* pSite = nullptr)
    {
        const stSite& Site = pSite != nullptr ? *pSite : m_S1;
        Base().Ferme();
        m_pOuvert = nullptr;
        const stCopieSite Copie{Site.sBase + ".copie", fs::path(Site.sBase + ".dossier")};
        fs::remove_all(Copie.Dossier);
        fs::copy_file(Site.sBase, Copie.Base, fs::copy_options::overwrite_existing);
        fs::copy(Reel(Site), Copie.Dossier, fs::copy_options::recursive);
        return Copie;
    }
    void Restaure(const stSite& Site, const stCopieSite& Copie, bool bBase)
    {
        if (bBase)
        {
            Base().Ferme();
            m_pOuvert = nullptr;
            fs::copy_file(Copie.Base, Site.sBase, fs::copy_options::overwrite_existing);
        }
        fs::remove_all(Reel(Site));
        fs::copy(Copie.Dossier, Reel(Site), fs::copy_options::recursive);
    }

    static std::string Lit(const fs::path& Chemin)
    {
        std::ifstream f(Chemin, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    CHoteComposante m_Composante;
    std::string m_sRacine;
    stSite m_M, m_S1, m_S2;
    const stSite* m_pOuvert = nullptr;
    uint32_t m_nHeure = 0;
    const char* m_pszSchema = SCHEMA_REPLICA.c_str();
};

TEST_F(ReplicationRPLTest, AMasterAndTwoSubscribersStayInStep)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Commande(m_M, 10, u"c1");
    Ligne(m_M, u"10-1", 10);
    Cree({&m_S1, &m_S2});
    // The first exchange creates the subscriber's synchronisation file and brings every record.
    Echange(m_M, m_S1);
    Echange(m_M, m_S2);
    const std::string sDepart = sDonnees(m_M);
    EXPECT_EQ(sDepart, "Client: c1/Dupont c2/Martin\nCommande: 10/c1\nLigne: 10-1/10\n");
    EXPECT_EQ(sDonnees(m_S1), sDepart);
    EXPECT_EQ(sDonnees(m_S2), sDepart);
    // Only the moveable's synchronisation files remain, one per side.
    EXPECT_TRUE(fs::exists(Reel(m_S1) / "s1_A_000.syn"));
    EXPECT_TRUE(fs::exists(Reel(m_M) / "s1_M_001.syn"));
    EXPECT_FALSE(fs::exists(Reel(m_M) / "s1_M_000.syn"));

    // Edits on every side: additions, a modification, deletions.
    Client(m_S1, u"c3", u"Durand");
    Supprime(m_S1, u"Ligne", Texte(u"10-1"));
    Client(m_M, u"c2", u"Martine");
    Commande(m_S2, 11, u"c2");
    Supprime(m_M, u"Client", Texte(u"c1"));
    Supprime(m_M, u"Commande", Entier(10));
    Echange(m_S1, m_M);
    Echange(m_S2, m_M);
    Echange(m_M, m_S1);
    Echange(m_M, m_S2);
    const std::string sFin = "Client: c2/Martine c3/Durand\nCommande: 11/c2\nLigne:\n";
    EXPECT_EQ(sDonnees(m_M), sFin);
    EXPECT_EQ(sDonnees(m_S1), sFin);
    EXPECT_EQ(sDonnees(m_S2), sFin);
    // A round with nothing changed moves nothing.
    Echange(m_S1, m_M);
    Echange(m_M, m_S1);
    EXPECT_EQ(sDonnees(m_M), sFin);
    EXPECT_EQ(sDonnees(m_S1), sFin);
}

TEST_F(ReplicationRPLTest, ConflictsEachWayUnderEachPolicy)
{
    struct stCas
    {
        int32_t nPolitique;
        bool bMaitreDAbord; // the master's exchange is applied first
        bool bAbonnePlusRecent;
        const char* pszGagnant;
    };
    const stCas tabCas[] = {
        {1, true, true, "maitre"},   {1, false, true, "maitre"}, {2, true, false, "abonne"},
        {2, false, false, "abonne"}, {3, true, true, "abonne"},  {3, false, false, "maitre"},
    };
    int nCas = 0;
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE("policy " + std::to_string(Cas.nPolitique) +
                     (Cas.bMaitreDAbord ? ", master first" : ", subscriber first"));
        // Each case on a fresh pair of databases and folders.
        Repart(Cas.nPolitique);
        Client(m_M, u"c1", u"depart");
        Cree({&m_S1});
        Echange(m_M, m_S1);
        Echange(m_S1, m_M);
        if (Cas.bAbonnePlusRecent)
            Client(m_M, u"c1", u"maitre");
        Client(m_S1, u"c1", u"abonne");
        if (!Cas.bAbonnePlusRecent)
            Client(m_M, u"c1", u"maitre");
        const std::u16string sVersAbonne = Transportable(m_M, m_S1, u"s1");
        const std::u16string sVersMaitre = Transportable(m_S1, m_M, u"s1");
        ASSERT_FALSE(sVersAbonne.empty() || sVersMaitre.empty()) << sErreur();
        if (Cas.bMaitreDAbord)
        {
            ASSERT_TRUE(bSynchronise(m_S1, sVersAbonne)) << sErreur();
            ASSERT_TRUE(bSynchronise(m_M, sVersMaitre)) << sErreur();
        }
        else
        {
            ASSERT_TRUE(bSynchronise(m_M, sVersMaitre)) << sErreur();
            ASSERT_TRUE(bSynchronise(m_S1, sVersAbonne)) << sErreur();
        }
        Echange(m_M, m_S1);
        Echange(m_S1, m_M);
        const std::string sAttendu = std::string("Client: c1/") + Cas.pszGagnant + "\n";
        EXPECT_EQ(sDonnees(m_M).substr(0, sAttendu.size()), sAttendu) << sDonnees(m_M);
        EXPECT_EQ(sDonnees(m_S1), sDonnees(m_M));
        ++nCas;
    }
    EXPECT_EQ(nCas, 6);
}

TEST_F(ReplicationRPLTest, ARecordWhoseKeyChangedArrivesChangedEachWayUnderEachPolicy)
{
    for (int32_t nPolitique : {1, 2, 3})
    {
        SCOPED_TRACE("policy " + std::to_string(nPolitique));
        ClientsIdentifies(nPolitique);
        Recode(m_S1, u"c1", u"c9");
        Echange(m_S1, m_M);
        EXPECT_EQ(sDonnees(m_M), "Client: c2/Martin c9/Dupont\nCommande: 10/1\nLigne:\n");
        EXPECT_EQ(sIdentifiants(m_M), "c2=2 c9=1 10>1 ");
        Recode(m_M, u"c2", u"c0");
        Echange(m_M, m_S1);
        EXPECT_EQ(sDonnees(m_S1), "Client: c0/Martin c9/Dupont\nCommande: 10/1\nLigne:\n");
        EXPECT_EQ(sIdentifiants(m_S1), "c0=2 c9=1 10>1 ");
        // Nothing left to send either way.
        Echange(m_S1, m_M);
        Echange(m_M, m_S1);
        EXPECT_EQ(sDonnees(m_M), sDonnees(m_S1));

        // A new code at the subscriber meets a new name at the master: the policy keeps one
        // version of the one record on both sides.
        Recode(m_S1, u"c9", u"c8");
        Client(m_M, u"c9", u"Dupuis");
        Echange(m_S1, m_M);
        Echange(m_M, m_S1);
        Echange(m_S1, m_M);
        const char* pszAttendu =
            nPolitique == 2 ? "Client: c0/Martin c8/Dupont\n" : "Client: c0/Martin c9/Dupuis\n";
        EXPECT_EQ(sDonnees(m_M), pszAttendu + std::string("Commande: 10/1\nLigne:\n"));
        EXPECT_EQ(sDonnees(m_S1), sDonnees(m_M));
        EXPECT_EQ(sIdentifiants(m_S1), sIdentifiants(m_M));
    }
}

TEST_F(ReplicationRPLTest, TheMasterAndItsSubscribersAddingInTurnNeverShareAnIdentifier)
{
    m_pszSchema = SCHEMA_IDENTIFIANT.c_str();
    Repart(3);
    Client(m_M, u"m0", u"avant");
    Cree({&m_S1, &m_S2});
    Echange(m_M, m_S1);
    Echange(m_M, m_S2);
    // Each side adds once the other's last addition has reached it.
    for (int i = 1; i <= 2; ++i)
    {
        const std::u16string sRang = PlatformDepuisUtf8(std::to_string(i));
        Client(m_S1, (u"a" + sRang).c_str(), u"s1");
        Echange(m_S1, m_M);
        Client(m_M, (u"m" + sRang).c_str(), u"maitre");
        Echange(m_M, m_S2);
        Client(m_S2, (u"b" + sRang).c_str(), u"s2");
        Echange(m_S2, m_M);
        Client(m_M, (u"n" + sRang).c_str(), u"maitre");
        Echange(m_M, m_S1);
    }
    Echange(m_M, m_S2);
    const std::string sMaitre = sIdentifiants(m_M);
    EXPECT_EQ(sIdentifiants(m_S1), sMaitre);
    EXPECT_EQ(sIdentifiants(m_S2), sMaitre);
    // Nine records, nine identifiers, each from the range of the side that added it.
    std::vector<int64_t> tabIdentifiants;
    std::istringstream Flux(sMaitre);
    for (std::string sMot; Flux >> sMot && sMot.find('=') != std::string::npos;)
    {
        const int64_t nId = std::stoll(sMot.substr(sMot.find('=') + 1));
        tabIdentifiants.push_back(nId);
        // The master's range is [0, 1e9), the subscribers' the next two spans.
        EXPECT_EQ(nId / 1000000000, sMot[0] == 'a' ? 1 : sMot[0] == 'b' ? 2 : 0) << sMot;
    }
    ASSERT_EQ(tabIdentifiants.size(), 9u) << sMaitre;
    std::sort(tabIdentifiants.begin(), tabIdentifiants.end());
    EXPECT_EQ(std::adjacent_find(tabIdentifiants.begin(), tabIdentifiants.end()),
              tabIdentifiants.end())
        << sMaitre;
}

TEST_F(ReplicationRPLTest, AKeyChangeInterruptedAtAnyStepIsAppliedByTheNextSynchronisation)
{
    int nEchecs = 0;
    for (int nSlot : {97, 130, 250, 260, 403})
    {
        for (long nEtape = 1; nEtape <= 3; ++nEtape)
        {
            SCOPED_TRACE("slot " + std::to_string(nSlot) + " step " + std::to_string(nEtape));
            ClientsIdentifies(3);
            Recode(m_S1, u"c1", u"c9");
            const std::u16string sEchange = Transportable(m_S1, m_M, u"s1");
            ASSERT_FALSE(sEchange.empty()) << sErreur();
            Ouvre(m_M);
            Base().ArmePanne(nSlot, nEtape, false);
            const bool bReussi = bSynchronise(m_M, sEchange);
            Base().DesarmePannes();
            // The same exchange applied again converges.
            if (!bReussi)
            {
                ++nEchecs;
                ASSERT_TRUE(bSynchronise(m_M, sEchange)) << sErreur();
            }
            EXPECT_EQ(sIdentifiants(m_M), "c2=2 c9=1 10>1 ");
        }
    }
    // The failures reached the application.
    EXPECT_GT(nEchecs, 5);
}

TEST_F(ReplicationRPLTest, ALostExchangeIsMadeGoodByTheNext)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Cree({&m_S1});
    Echange(m_M, m_S1);
    Echange(m_S1, m_M);
    Client(m_M, u"c3", u"Durand");
    Supprime(m_M, u"Client", Texte(u"c1"));
    const std::u16string sPerdu = Transportable(m_M, m_S1, u"s1");
    ASSERT_FALSE(sPerdu.empty());
    fs::remove(Reel(m_S1) / PlatformVersUtf8(sPerdu.substr(sPerdu.rfind(u'\\') + 1)));
    Client(m_M, u"c2", u"Martine");
    Echange(m_M, m_S1);
    EXPECT_EQ(sDonnees(m_S1), "Client: c2/Martine c3/Durand\nCommande:\nLigne:\n");
    EXPECT_EQ(sDonnees(m_S1), sDonnees(m_M));
}

TEST_F(ReplicationRPLTest, ARecreatedSubscriberStartsAgainFromTheMaster)
{
    Client(m_M, u"c1", u"Dupont");
    Cree({&m_S1, &m_S2});
    Echange(m_M, m_S2);
    Echange(m_S2, m_M);
    // s1 never received anything: its synchronisation file stays.
    Ouvre(m_M);
    fs::remove(Reel(m_S1) / "Replica_s1.RPL");
    EXPECT_GT(Appel(u"HRecreateSubscriberReplica",
                    {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S1).c_str()), Texte(u"s1")})
                  .nEntier,
              0)
        << sErreur();
    EXPECT_TRUE(fs::exists(Reel(m_M) / "s1_M_000.syn"));
    // s2's device is lost: recreated over an empty database, it receives everything again.
    Client(m_M, u"c2", u"Martin");
    Base().Ferme();
    m_pOuvert = nullptr;
    std::remove(m_S2.sBase.c_str());
    fs::remove_all(Reel(m_S2));
    fs::create_directories(Reel(m_S2));
    Ouvre(m_M);
    const auto R =
        Appel(u"HRecreateSubscriberReplica",
              {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S2).c_str()), Texte(u"s2")});
    EXPECT_GT(R.nEntier, 0) << sErreur();
    EXPECT_TRUE(fs::exists(Reel(m_M) / "s2_M_000.syn"));
    EXPECT_FALSE(fs::exists(Reel(m_M) / "s2_M_002.syn"));
    Echange(m_M, m_S2);
    EXPECT_EQ(sDonnees(m_S2), sDonnees(m_M));
    EXPECT_EQ(Appel(u"HRecreateSubscriberReplica",
                    {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S2).c_str()), Texte(u"x")})
                  .nEntier,
              0);
    EXPECT_EQ(nErreur(), 180015u);
}

TEST_F(ReplicationRPLTest, LinkedFilesSendTheRecordsOfTheRecordsSentOverTwoExchanges)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Commande(m_M, 10, u"c1");
    Commande(m_M, 11, u"c2");
    Commande(m_M, 12, u"zz"); // refers to no client: never sent
    Ligne(m_M, u"10-1", 10);
    Ligne(m_M, u"11-1", 11);
    Ligne(m_M, u"12-1", 12);
    Cree({&m_S1});
    Ouvre(m_M);
    ASSERT_EQ(Appel(u"HRplDeclareLink",
                    {Texte(u"Commande"), Texte(u"Numero"), Texte(u"Ligne"), Texte(u"Numero")})
                  .nEntier,
              1);
    ASSERT_EQ(Appel(u"HRplDeclareLink",
                    {Texte(u"Client"), Texte(u"Code"), Texte(u"Commande"), Texte(u"Client")})
                  .nEntier,
              1);
    const std::string sLies =
        "Client: c1/Dupont c2/Martin\nCommande: 10/c1 11/c2\nLigne: 10-1/10 11-1/11\n";
    Echange(m_M, m_S1);
    EXPECT_EQ(sDonnees(m_S1), sLies);
    // The second exchange sends what changed and deletes nothing of the lines.
    Ligne(m_M, u"10-2", 10);
    Echange(m_M, m_S1);
    EXPECT_EQ(
        sDonnees(m_S1),
        "Client: c1/Dupont c2/Martin\nCommande: 10/c1 11/c2\nLigne: 10-1/10 10-2/10 11-1/11\n");
}

TEST_F(ReplicationRPLTest, FilterProceduresSkipRecordsAndCannotChangeTheState)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Cree({&m_S1});
    std::vector<int64_t> tabModes;
    DeclareProcedure(u"SansC2", [&](const std::vector<stValeurHote>&,
                                    std::optional<stValeurHote>& Retour, std::u16string&) {
        // The procedure tries to change the replication state: refused, the walk goes on.
        tabModes.push_back(AppelleFonction(m_Composante, u"HSetReplication", {Entier(2)}).nEntier);
        stValeurHote v;
        v.nGenre = stValeurHote::BOOLEEN;
        v.nEntier = sLit(u"Client", u"Code") != "c2" ? 1 : 0;
        Retour = v;
        return true;
    });
    Ouvre(m_M);
    ASSERT_EQ(Appel(u"HRplFilterProcedure", {Texte(u"Client"), Texte(u"SansC2")}).nEntier, 1);
    Echange(m_M, m_S1);
    // Two records collected on the master, the one sent applied on the subscriber.
    EXPECT_EQ(tabModes, (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(sDonnees(m_S1), "Client: c1/Dupont\nCommande:\nLigne:\n");
    // The skipped record comes once the procedure lets it through.
    Ouvre(m_M);
    ASSERT_EQ(Appel(u"HRplFilterProcedure", {Texte(u"Client"), Texte(u"")}).nEntier, 1);
    Echange(m_M, m_S1);
    EXPECT_EQ(sDonnees(m_S1), sDonnees(m_M));
}

TEST_F(ReplicationRPLTest, RefusedCallsAnswerFalseWithTheirErrors)
{
    Client(m_M, u"c1", u"Dupont");
    Cree({&m_S1});
    Ouvre(m_M);
    struct stCas
    {
        std::vector<stValeurHote> tab;
        uint32_t nErreur;
    };
    const stCas tabCas[] = {
        {{Texte(m_M.sDescription.c_str()), Texte(u"\\x.rpa"), Entier(VERS_MAITRE)}, 180021},
        {{Texte(m_M.sDescription.c_str()), Texte(u"\\x.RPA"), Entier(3)}, 180008},
    };
    for (const stCas& Cas : tabCas)
    {
        EXPECT_EQ(Appel(u"HSynchronizeReplica", Cas.tab).nEntier, 0);
        EXPECT_EQ(nErreur(), Cas.nErreur);
    }
    // A subscriber that never received an exchange has nothing to build one from.
    const std::u16string sEchange = Transportable(m_S1, m_M, u"s1");
    EXPECT_TRUE(sEchange.empty());
    // A list that begins with an asterisk stands for every file; the span -1 for the default.
    Ouvre(m_M);
    const auto R = Appel(u"HCreateSubscriberReplica",
                         {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S2).c_str()),
                          Texte(u"s2"), Entier(-1), Texte(u"*tout")});
    EXPECT_EQ(R.nEntier, 0); // the orders have no engine stamp: every file cannot be described
    EXPECT_EQ(nErreur(), 180039u);
    EXPECT_EQ(Appel(u"HCreateSubscriberReplica",
                    {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S2).c_str()), Texte(u"s3"),
                     Entier(-1), Texte(u"Client\t\tx")})
                  .nEntier,
              0);
    EXPECT_EQ(nErreur(), 180043u);
    // Outside mode 2 nothing is made.
    ASSERT_EQ(Appel(u"HSetReplication", {Entier(1)}).nEntier, 0);
    EXPECT_EQ(Appel(u"HCreateSubscriberReplica",
                    {Texte(m_M.sDescription.c_str()), Texte(sDevice(m_S2).c_str()), Texte(u"s4"),
                     Entier(-1), Texte(LISTE)})
                  .nEntier,
              0);
    EXPECT_EQ(nErreur(), 180038u);
}
TEST_F(ReplicationRPLTest, AMoveableReplicaThatFailsLeavesNoFileOfItsOwn)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Cree({&m_S1});
    Echange(m_M, m_S1);
    Client(m_M, u"c3", u"Durand");
    Supprime(m_M, u"Client", Texte(u"c1"));
    Base().Ferme();
    m_pOuvert = nullptr;
    const fs::path Copie(m_sChemin + ".M.dossier");
    fs::remove_all(Copie);
    fs::copy(Reel(m_M), Copie, fs::copy_options::recursive);
    const auto Fichiers = [&] {
        std::vector<std::string> tab;
        for (const auto& e : fs::directory_iterator(Reel(m_M)))
            tab.push_back(e.path().filename().string() + " " +
                          std::to_string(Lit(e.path()).size()));
        std::sort(tab.begin(), tab.end());
        return tab;
    };
    const std::vector<std::string> tabAvant = Fichiers();
    Ouvre(m_M);
    // A failed run leaves the folder as it was: no exchange, whole or not, no next
    // synchronisation file; a run that succeeds is undone for the next.
    const auto Essai = [&] {
        const bool bReussi =
            AppelleFonction(m_Composante, u"HCreateMoveableReplica",
                            {Texte(m_M.sDescription.c_str()), Texte(u"s1"), Texte(u"")})
                .nEntier == 1;
        // Unless the description names the new synchronisation file already (a key after it
        // failed to be written): then the exchange is there whole with it.
        const std::string sDescription = Lit(Reel(m_M) / "ReplicaMaitre.RPM");
        if (!bReussi && sDescription.find("s1_M_002.syn") == std::string::npos)
        {
            EXPECT_EQ(Fichiers(), tabAvant);
        }
        else if (!bReussi)
        {
            EXPECT_TRUE(fs::exists(Reel(m_M) / "To_s1_002.RPA"));
            EXPECT_TRUE(fs::exists(Reel(m_M) / "s1_M_002.syn"));
        }
        fs::remove_all(Reel(m_M));
        fs::copy(Copie, Reel(m_M), fs::copy_options::recursive);
        hote::VideErreurHote(static_cast<void**>(m_Composante.pGetComposante())[2]);
        hote::VideErreurHote(Base().pDerniereErreur());
        hote::VideCachesHote();
        return bReussi;
    };
    EXPECT_GT(ParcoursPannes(PANNE_ECRITURE, Essai), 0);
    // The database failing while the records are collected.
    for (int nSlot : {92, 95, 292, 30})
    {
        SCOPED_TRACE("slot " + std::to_string(nSlot));
        Base().ArmePanne(nSlot, 1, false);
        Essai();
        Base().DesarmePannes();
    }
    fs::remove_all(Copie);
}

TEST_F(ReplicationRPLTest, AFailureAtAnyStepLosesNothingAndTheNextSynchronisationRecovers)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Commande(m_M, 10, u"c1");
    Cree({&m_S1});
    Echange(m_M, m_S1);
    Echange(m_S1, m_M);
    Client(m_M, u"c3", u"Durand");
    Client(m_M, u"c2", u"Martine");
    Supprime(m_M, u"Client", Texte(u"c1"));
    Supprime(m_M, u"Commande", Entier(10));
    const std::u16string sEchange = Transportable(m_M, m_S1, u"s1");
    ASSERT_FALSE(sEchange.empty()) << sErreur();
    const std::string sAttendu = sDonnees(m_M);
    const stCopieSite Copie = CopieSite();
    std::string sEchangeSeul = PlatformVersUtf8(sEchange.substr(sEchange.rfind(u'\\') + 1));
    ASSERT_TRUE(fs::exists(Copie.Dossier / sEchangeSeul));
    // The folder comes back before each run; the database keeps what a failed run applied, so
    // that applying the same exchange again is what recovers.
    const auto RestaureDossier = [&] { Restaure(m_S1, Copie, false); };
    const auto Fichiers = [&] {
        std::vector<std::string> tab;
        for (const auto& e : fs::directory_iterator(Reel(m_S1)))
            tab.push_back(e.path().filename().string());
        std::sort(tab.begin(), tab.end());
        return tab;
    };
    const std::vector<std::string> tabAvant = Fichiers();
    const std::string sDescriptionAvant = Lit(Reel(m_S1) / "Replica_s1.RPL");
    // A failed run leaves the exchange, the previous synchronisation file and the description
    // as they were, or, when only a deletion failed, a description naming the new file.
    const auto Verifie = [&](bool bReussi) {
        if (bReussi)
            return;
        const std::vector<std::string> tab = Fichiers();
        const std::string sDescription = Lit(Reel(m_S1) / "Replica_s1.RPL");
        if (sDescription == sDescriptionAvant)
        {
            for (const std::string& sNom : tabAvant)
                EXPECT_NE(std::find(tab.begin(), tab.end(), sNom), tab.end()) << sNom;
        }
        else
            EXPECT_NE(sDescription.find("s1_A_002.syn"), std::string::npos) << sDescription;
    };
    Ouvre(m_S1);
    for (ePanne nGenre : {PANNE_MEMOIRE, PANNE_LECTURE, PANNE_ECRITURE})
    {
        ParcoursPannes(nGenre, [&] {
            RestaureDossier();
            const bool bReussi = bSynchronise(m_S1, sEchange);
            Verifie(bReussi);
            // The failure's texts stay in both error objects until cleared: they are no blocks
            // the engine lost.
            // The component object's third word is its error object.
            hote::VideErreurHote(static_cast<void**>(m_Composante.pGetComposante())[2]);
            hote::VideErreurHote(Base().pDerniereErreur());
            hote::VideCachesHote();
            return bReussi;
        });
        RestaureDossier();
        ASSERT_TRUE(bSynchronise(m_S1, sEchange)) << sErreur();
        EXPECT_EQ(sDonnees(m_S1), sAttendu);
    }
    // The database context failing at each call of a slot, once, from the state before.
    for (int nSlot : {12, 13, 16, 30, 34, 41, 45, 97, 110, 128, 130, 250, 260, 261, 292, 403})
    {
        for (long nEtape = 1; nEtape <= 3; ++nEtape)
        {
            SCOPED_TRACE("slot " + std::to_string(nSlot) + " step " + std::to_string(nEtape));
            Restaure(m_S1, Copie, true);
            Ouvre(m_S1);
            Base().ArmePanne(nSlot, nEtape, false);
            const bool bReussi = bSynchronise(m_S1, sEchange);
            Base().DesarmePannes();
            Verifie(bReussi);
            if (!bReussi)
            {
                RestaureDossier();
                ASSERT_TRUE(bSynchronise(m_S1, sEchange)) << sErreur();
            }
            EXPECT_EQ(sDonnees(m_S1), sAttendu);
        }
    }
    fs::remove_all(Copie.Dossier);
    fs::remove(Copie.Base);
}

TEST_F(ReplicationRPLTest, ADamagedExchangeOrSynchronisationFileChangesNothingOrIsAppliedWhole)
{
    Client(m_M, u"c1", u"Dupont");
    Client(m_M, u"c2", u"Martin");
    Commande(m_M, 10, u"c1");
    Ligne(m_M, u"10-1", 10);
    Cree({&m_S1, &m_S2});
    Echange(m_M, m_S1);
    Echange(m_S1, m_M);
    // Changes in every file, so that the last entries and snapshot blocks hold some.
    Client(m_M, u"c3", u"Durand");
    Client(m_M, u"c2", u"Martine");
    Commande(m_M, 11, u"c3");
    Ligne(m_M, u"11-1", 11);
    Ligne(m_M, u"10-2", 10);
    Supprime(m_M, u"Ligne", Texte(u"10-1"));
    // An exchange to the first subscriber with its synchronisation file, and the second
    // subscriber's first exchange.
    const std::u16string sEchange = Transportable(m_M, m_S1, u"s1");
    const std::u16string sPremier = Transportable(m_M, m_S2, u"s2");
    ASSERT_FALSE(sEchange.empty() || sPremier.empty()) << sErreur();
    const auto Nom = [](const std::u16string& s) {
        return PlatformVersUtf8(s.substr(s.rfind(u'\\') + 1));
    };
    const std::string tabAvant[] = {sDonnees(m_S1), sDonnees(m_S2)};
    const stCopieSite tabCopies[] = {CopieSite(&m_S1), CopieSite(&m_S2)};
    std::string sNomSynchro;
    for (const auto& e : fs::directory_iterator(tabCopies[0].Dossier))
        if (e.path().extension() == ".syn")
            sNomSynchro = e.path().filename().string();
    const struct
    {
        int nSite;
        std::string sFichier;
        const std::u16string& sEchange;
    } tabCas[] = {
        {0, Nom(sEchange), sEchange}, {0, sNomSynchro, sEchange}, {1, Nom(sPremier), sPremier}};
    // Damaged copies of each file: cut at, or with one bit flipped at, positions spread over it.
    const char* pszTours = std::getenv("QZ_RPL_DOMMAGES");
    const int nPositions = pszTours != nullptr ? std::max(1, std::atoi(pszTours)) : 16;
    int nRefus = 0;
    int nAppliques = 0;
    for (const auto& Cas : tabCas)
    {
        const stSite& Site = Cas.nSite == 0 ? m_S1 : m_S2;
        const stCopieSite& Copie = tabCopies[Cas.nSite];
        const std::string sBon = Lit(Copie.Dossier / Cas.sFichier);
        ASSERT_FALSE(sBon.empty()) << Cas.sFichier;
        for (int i = 0; i < 2 * nPositions; ++i)
        {
            const bool bCoupe = i % 2 == 0;
            const size_t nPosition =
                sBon.size() * static_cast<size_t>(i / 2) / static_cast<size_t>(nPositions) +
                static_cast<size_t>(i % 7);
            if (nPosition >= sBon.size())
                continue;
            SCOPED_TRACE(Cas.sFichier + (bCoupe ? " cut at " : " bit flipped at ") +
                         std::to_string(nPosition));
            std::string sAbime = bCoupe ? sBon.substr(0, nPosition) : sBon;
            if (!bCoupe)
                sAbime[nPosition] = static_cast<char>(sAbime[nPosition] ^ (1 << (i % 8)));
            {
                std::ofstream f(Reel(Site) / Cas.sFichier, std::ios::binary | std::ios::trunc);
                f << sAbime;
            }
            const bool bReussi = bSynchronise(Site, Cas.sEchange);
            const std::string sApres = sDonnees(Site);
            if (bReussi)
                ++nAppliques;
            else
            {
                ++nRefus;
                EXPECT_EQ(sApres, tabAvant[Cas.nSite])
                    << "refused after a part was written: " << sErreur();
            }
            Restaure(Site, Copie, sApres != tabAvant[Cas.nSite]);
        }
    }
    EXPECT_GT(nRefus, nPositions);
    EXPECT_GT(nAppliques, 0);
    for (const stCopieSite& Copie : tabCopies)
    {
        fs::remove_all(Copie.Dossier);
        fs::remove(Copie.Base);
    }
}
} // namespace
