// Universal replicas on the device through the host stand-in: the application's database and a
// master database in a folder of its own, both SQLite, kept in step by the language functions
// (mode 2) and by the slots of object 182 (mode 1), with the data compared row by row.
#include "DescriptionUniverselleEssai.h"
#include "common/DossierEssai.h"
#include "host/FixtureBase.h"
#include "host/FixtureHote.h"

#include <host/BaseHote.h>
#include <host/ErreurHote.h>
#include <host/FabriqueHote.h>
#include <host/HoteComposante.h>
#include <host/VMHote.h>

#include <platform/DeviceRoot.h>
#include <platform/Testing.h>
#include <platform/Text.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace essai;
using namespace hote;
namespace fs = std::filesystem;

namespace
{
class ReplicaLocaleTest : public CEssaiBase
{
protected:
    void SetUp() override
    {
        CEssaiBase::SetUp();
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140RPL.so"))) << m_Composante.sGetErreur();
        m_pDossier = std::make_unique<CDossierDevice>("RL-");
        fs::create_directories(Reel("Maitre"));
        CVMHote::Instance().Config().sRepertoire = sDevice();
        m_pPropre = m_pContexte;
        Avance();
    }
    void TearDown() override
    {
        m_pContexte = m_pPropre;
        PlatformFixeHorloge(nullptr);
        if (m_pReglages != nullptr)
            DetruitParametresHote(m_pReglages);
        LibereErreurHote(m_pErreur);
        m_Composante.Decharge();
        CVMHote::Instance().Config().sRepertoire.clear();
        EXPECT_EQ(CBaseHote::nContextesFaits(), 0);
        EXPECT_EQ(nGestionnairesVivants(), 0);
        m_pDossier.reset();
        CEssaiBase::TearDown();
    }

    fs::path Reel(const std::string& sNom = "") const { return m_pDossier->Reel(sNom); }
    std::u16string sDevice(const std::string& sNom = "") const { return m_pDossier->sDevice(sNom); }
    // Stamps count seconds: each step of a test runs ten seconds after the one before.
    void Avance()
    {
        m_nSecondes += 10;
        SYSTEMTIME t{};
        t.wYear = 2026;
        t.wMonth = 12;
        t.wDay = 15;
        t.wHour = static_cast<WORD>(8 + m_nSecondes / 3600);
        t.wMinute = static_cast<WORD>(m_nSecondes / 60 % 60);
        t.wSecond = static_cast<WORD>(m_nSecondes % 60);
        PlatformFixeHorloge(&t);
    }
    stResultatHote Appel(const char16_t* pszFonction, const std::vector<stValeurHote>& tab)
    {
        return AppelleFonction(m_Composante, pszFonction, tab);
    }
    uint32_t nIdErreur() const { return m_Composante.LitErreur().nIdErreur; }

    // The work of F on the database of a folder, through a context of its own (released after,
    // so that the component can open the same file).
    template <typename F> void DansDossier(const std::string& sDossier, F Travail)
    {
        DansContexte(sDevice(sDossier + "\\Client.fic"), u"Client", Travail);
    }
    int64_t nAjouteCommande(int64_t nNumero, int64_t nClient)
    {
        C(110, u"Commande", u"*");
        if (!bEcrit(u"Commande", u"Numero", Entier(nNumero)) ||
            !bEcrit(u"Commande", u"Client", Entier(nClient)) ||
            !bEcrit(u"Commande", u"Montant", Entier(10 * nNumero)) || C(16, u"Commande", 1024) == 0)
            return 0;
        return nNumero;
    }
    // Changes the telephone of the client of that name (false when there is none). The name and
    // the town make the file's unique key: a change of either is a new record.
    bool bTelephone(const char16_t* pszNom, const char16_t* pszTel)
    {
        CValeurEssai Nom(Texte(pszNom));
        return C(250, u"Client", u"Nom", Nom.p(), 0x4000) == 1 &&
               bEcrit(u"Client", u"Tel", Texte(pszTel), 1) &&
               C(97, u"Client", uintptr_t{0}, uintptr_t{0}, 1024) == 1;
    }
    // Gives the client of that name a new name and town (false when there is none): a new key
    // for the same record, whose identifier stays.
    bool bRenomme(const char16_t* pszNom, const char16_t* pszNouveau, const char16_t* pszVille)
    {
        CValeurEssai Nom(Texte(pszNom));
        return C(250, u"Client", u"Nom", Nom.p(), 0x4000) == 1 &&
               bEcrit(u"Client", u"Nom", Texte(pszNouveau)) &&
               bEcrit(u"Client", u"Ville", Texte(pszVille)) &&
               C(97, u"Client", uintptr_t{0}, uintptr_t{0}, 1024) == 1;
    }
    // The rows of the current context's clients and orders, by identifier.
    std::vector<std::string> Lignes()
    {
        std::vector<std::string> tab;
        for (int32_t n = C(92, u"Client", u"IDClient", 128); n != 0;
             n = C(95, u"Client", u"IDClient", 128))
            tab.push_back("Client " + sLit(u"Client", u"IDClient") + " " + sLit(u"Client", u"Nom") +
                          " " + sLit(u"Client", u"Ville") + " " + sLit(u"Client", u"Tel", 1));
        for (int32_t n = C(92, u"Commande", u"Numero", 128); n != 0;
             n = C(95, u"Commande", u"Numero", 128))
            tab.push_back("Commande " + sLit(u"Commande", u"Numero") + " " +
                          sLit(u"Commande", u"Client") + " " + sLit(u"Commande", u"Montant"));
        return tab;
    }
    std::vector<std::string> LignesDossier(const std::string& sDossier)
    {
        std::vector<std::string> tab;
        DansDossier(sDossier, [&] { tab = Lignes(); });
        return tab;
    }
    // The master: three clients, two in the town the tests filter on, and their orders.
    void RemplitMaitre(const std::string& sMaitre = "Maitre")
    {
        fs::create_directories(Reel(sMaitre));
        DansDossier(sMaitre, [&] {
            EXPECT_EQ(nAjouteClient(u"Martin", u"L'Isle"), 1);
            EXPECT_EQ(nAjouteClient(u"Durand", u"Paris"), 2);
            EXPECT_EQ(nAjouteClient(u"O'Brien", u"L'Isle"), 3);
            EXPECT_EQ(nAjouteCommande(10, 1), 10);
            EXPECT_EQ(nAjouteCommande(20, 2), 20);
        });
    }
    stDescriptionEssai Description(int32_t nSens, int32_t nRegle,
                                   const std::string& sMaitre = "Maitre")
    {
        stDescriptionEssai D;
        D.sListe = "Client\r\nCommande";
        D.nRegle = nRegle;
        D.sRepertoire = PlatformVersUtf8(sDevice(sMaitre));
        D.tabParametres = {{"Ville", ""}};
        D.tabFichiers = {
            {.sNom = "Client", .nRegle = nRegle, .nSens = nSens, .sFiltre = "Ville = <VILLE>"},
            {.sNom = "Commande", .nRegle = nRegle, .nSens = nSens}};
        D.tabLiaisons = {{"Client", "IDClient", "Commande", "Client"}};
        return D;
    }
    void EcritDescription(const std::string& sNom, const stDescriptionEssai& D)
    {
        std::ofstream(Reel(sNom), std::ios::binary) << FichierDescription(OctetsDescription(D));
    }

    // Object 182 opened in mode 1 through slot 31 from the settings of a folder of its own: its
    // description and files there, the subscriber's database in its folder "Abonne" (section
    // CONNECT_RPL), the master's in "Maitre" beside. The settings object is kept in m_pReglages.
    void* pReplica182(const std::string& sCas, const stDescriptionEssai& D)
    {
        fs::create_directories(Reel(sCas + "/Abonne"));
        EcritDescription(sCas + "/Achats.DRU", D);
        const std::u16string sBase = sDevice(sCas);
        const std::u16string sTexte = u"[RPL_1]\r\nACCESS=1\r\nDRU=" + sBase +
                                      u"\\Achats.DRU\r\nREP=" + sBase +
                                      u"\r\n[CONNECT_RPL]\r\nPATH=" + sBase + u"\\Abonne\r\n";
        m_pDossier->EcritUtf16(sCas + "/app.ini", sTexte);
        if (m_pReglages != nullptr)
            DetruitParametresHote(m_pReglages);
        m_pReglages = pCreeParametresHote(sBase + u"\\app.ini", u"phrase");
        void* p = m_Composante.Entrees().pfnQueryProxy(182);
        EXPECT_NE(p, nullptr);
        VideErreurHote(m_pErreur);
        EXPECT_EQ(nAppelleSlot<int32_t>(p, 31, m_pReglages, m_pErreur, int32_t{1}), 1)
            << PlatformVersUtf8(LitObjetErreur(m_pErreur).sMessage);
        EXPECT_EQ(nAppelleSlot<int32_t>(p, 16), 1);
        nAppelleSlot<void>(p, 11, int32_t{0}, u"L'Isle");
        return p;
    }
    // A first synchronisation (slot 21) or a synchronisation (slot 19) with a new progress
    // object: the answer, the error id, and the progress calls.
    struct stSynchro
    {
        int32_t nReponse;
        uint32_t nId;
        std::vector<stEtapeProgression> tabProgression;
    };
    stSynchro Synchro(void* p, int nSlot)
    {
        Avance();
        void* pProgression = pCreeProgressionHote();
        VideErreurHote(m_pErreur);
        stSynchro R;
        R.nReponse = nAppelleSlot<int32_t>(p, nSlot, m_pReglages, pProgression, m_pErreur);
        R.nId = LitObjetErreur(m_pErreur).nId;
        R.tabProgression = AppelsProgression(pProgression);
        DetruitProgressionHote(pProgression);
        return R;
    }

    CHoteComposante m_Composante;
    std::unique_ptr<CDossierDevice> m_pDossier;
    void* m_pReglages = nullptr;
    void* m_pErreur = pCreeErreurHote();
    void* m_pPropre = nullptr;
    int m_nSecondes = 0;
};

TEST_F(ReplicaLocaleTest, TheLanguageFunctionsKeepTwoDatabasesInStep)
{
    RemplitMaitre();
    // The most recent change wins: the subscriber's below is more recent than the master's
    // record, which the master sends again until it has heard from the subscriber.
    stDescriptionEssai D = Description(3, 3);
    D.tabParametres.push_back({"Min", ""});
    D.tabFichiers[0].sFiltre = "Ville = <VILLE> AND IDClient >= <min>";
    EcritDescription("Ventes.DRU", D);
    ASSERT_EQ(Appel(u"ReplicOpen", {T(u"Ventes"), T(sDevice())}).nEntier, 1) << nIdErreur();
    Avance();
    // One value more than the description has parameters: refused before any work.
    EXPECT_EQ(Appel(u"ReplicInitialize", {T(u"Ventes"), T(u"L'Isle"), E(1), E(2)}).nEntier, 0);
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Ventes"), E(2)}).sTexte, u"0");
    // Placeholders in another case receive the values, as texts: the quote stays inside its
    // literal, the number is compared as the item's.
    ASSERT_EQ(Appel(u"ReplicInitialize", {T(u"Ventes"), T(u"L'Isle"), E(2)}).nEntier, 1)
        << nIdErreur() << " " << PlatformVersUtf8(m_Composante.LitErreur().sMessage);
    EXPECT_EQ(Lignes(), (std::vector<std::string>{"Client 3 O'Brien L'Isle "}));
    // Each file of the description was prepared on the application's own context first.
    EXPECT_EQ(Base().m_tabPrepares, (std::vector<std::u16string>{u"Client", u"Commande"}));
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Ventes"), E(2)}).sTexte, u"1");
    const std::u16string sDate = Appel(u"ReplicInfo", {T(u"Ventes"), E(3)}).sTexte;
    EXPECT_EQ(sDate.size(), 17u);
    EXPECT_NE(sDate.substr(0, 4), u"0000");
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Ventes"), E(4)}).sTexte, sDate);

    // Changes on both sides meet at the next synchronisation; what the filter keeps out stays
    // out.
    Avance();
    DansDossier("Maitre", [&] {
        EXPECT_EQ(nAjouteClient(u"Leroy", u"L'Isle"), 4);
        EXPECT_EQ(nAjouteClient(u"Blanc", u"Lyon"), 5);
        EXPECT_EQ(nAjouteCommande(30, 4), 30);
    });
    EXPECT_TRUE(bTelephone(u"O'Brien", u"0102"));
    EXPECT_EQ(nAjouteClient(u"Bernard", u"L'Isle"), 1'000'000'000);
    Avance();
    ASSERT_EQ(Appel(u"ReplicSynchronize", {T(u"Ventes")}).nEntier, 1)
        << nIdErreur() << " " << PlatformVersUtf8(m_Composante.LitErreur().sMessage);
    EXPECT_EQ(
        LignesDossier("Maitre"),
        (std::vector<std::string>{"Client 1 Martin L'Isle ", "Client 2 Durand Paris ",
                                  "Client 3 O'Brien L'Isle 0102", "Client 4 Leroy L'Isle ",
                                  "Client 5 Blanc Lyon ", "Client 1000000000 Bernard L'Isle ",
                                  "Commande 10 1 100", "Commande 20 2 200", "Commande 30 4 300"}));
    EXPECT_EQ(Lignes(),
              (std::vector<std::string>{"Client 3 O'Brien L'Isle 0102", "Client 4 Leroy L'Isle ",
                                        "Client 1000000000 Bernard L'Isle ", "Commande 30 4 300"}));
    // The master's next client takes the next identifier of its own range, not one after the
    // subscriber's, which the subscriber's next client would take too.
    DansDossier("Maitre", [&] { EXPECT_EQ(nAjouteClient(u"Morel", u"Lyon"), 6); });
}

TEST_F(ReplicaLocaleTest, FileDirectionsAndConflictRulesDecideWhatCrosses)
{
    // After the first synchronisation the master gives Martin the telephone "M" and adds Leroy;
    // then the subscriber gives Martin "A" and adds Bernard.
    const struct
    {
        int32_t nSens, nRegle;
        const char* pszMaitre; // Martin's telephone at the master after the synchronisation
        const char* pszAbonne; // and at the subscriber ("-": Martin is not there)
        bool bLeroyAbonne;     // the master's new client reached the subscriber
        bool bBernardMaitre;   // the subscriber's new client reached the master
    } tabCas[] = {
        {3, 1, "M", "M", true, true}, // both ways, master first
        {3, 2, "A", "A", true, true}, // subscriber first
        {3, 3, "A", "A", true, true}, // most recent first
        // Towards the subscriber only: its own more recent change stays there alone.
        {2, 3, "M", "A", true, false},
        // Towards the master only: the subscriber never received Martin.
        {1, 3, "M", "-", false, true},
    };
    int n = 0;
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(::testing::Message() << "direction " << Cas.nSens << " rule " << Cas.nRegle);
        // A fresh subscriber database, master folder and replica for each case.
        const std::string sCas = std::to_string(++n);
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, m_sChemin + sCas, sErreur)) << sErreur;
        RemplitMaitre("Maitre" + sCas);
        const std::u16string sNom = u"V" + PlatformDepuisUtf8(sCas);
        EcritDescription("V" + sCas + ".DRU", Description(Cas.nSens, Cas.nRegle, "Maitre" + sCas));
        Avance();
        ASSERT_EQ(Appel(u"ReplicInitialize", {T(sNom), T(u"L'Isle")}).nEntier, 1) << nIdErreur();
        Avance();
        DansDossier("Maitre" + sCas, [&] {
            EXPECT_TRUE(bTelephone(u"Martin", u"M"));
            EXPECT_EQ(nAjouteClient(u"Leroy", u"L'Isle"), 4);
        });
        Avance();
        bTelephone(u"Martin", u"A");
        EXPECT_NE(nAjouteClient(u"Bernard", u"L'Isle"), 0);
        Avance();
        ASSERT_EQ(Appel(u"ReplicSynchronize", {T(sNom), E(1)}).nEntier, 1) << nIdErreur();

        const auto Tel = [](const std::vector<std::string>& tab) {
            for (const std::string& s : tab)
            {
                if (s.rfind("Client 1 Martin L'Isle ", 0) == 0)
                    return s.substr(23);
            }
            return std::string("-");
        };
        const auto bA = [](const std::vector<std::string>& tab, const std::string& sNomClient) {
            return std::any_of(tab.begin(), tab.end(), [&](const std::string& s) {
                return s.find(" " + sNomClient + " ") != std::string::npos;
            });
        };
        const std::vector<std::string> tabMaitre = LignesDossier("Maitre" + sCas);
        const std::vector<std::string> tabAbonne = Lignes();
        EXPECT_EQ(Tel(tabMaitre), Cas.pszMaitre);
        EXPECT_EQ(Tel(tabAbonne), Cas.pszAbonne);
        EXPECT_EQ(bA(tabAbonne, "Leroy"), Cas.bLeroyAbonne);
        EXPECT_EQ(bA(tabMaitre, "Bernard"), Cas.bBernardMaitre);
        // What the filter keeps out never reaches the subscriber.
        EXPECT_FALSE(bA(tabAbonne, "Durand"));
        Base().Ferme();
        std::remove((m_sChemin + sCas).c_str());
    }
    std::string sErreur;
    ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, m_sChemin, sErreur)) << sErreur;
}

TEST_F(ReplicaLocaleTest, ARecordWhoseKeyChangedArrivesChangedEachWay)
{
    for (int32_t nRegle : {1, 2, 3})
    {
        SCOPED_TRACE(::testing::Message() << "rule " << nRegle);
        const std::string sCas = "K" + std::to_string(nRegle);
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, m_sChemin + sCas, sErreur)) << sErreur;
        RemplitMaitre("Maitre" + sCas);
        const std::u16string sNom = u"K" + PlatformDepuisUtf8(std::to_string(nRegle));
        EcritDescription(sCas + ".DRU", Description(3, nRegle, "Maitre" + sCas));
        Avance();
        ASSERT_EQ(Appel(u"ReplicInitialize", {T(sNom), T(u"L'Isle")}).nEntier, 1) << nIdErreur();
        Avance();
        // Once the master has heard from the subscriber, it sends only what changed.
        ASSERT_EQ(Appel(u"ReplicSynchronize", {T(sNom), E(1)}).nEntier, 1) << nIdErreur();
        Avance();
        // The subscriber renames one client, the master another: a deletion of the old key and an
        // addition of the new one each way, for a record that keeps its identifier and orders.
        EXPECT_TRUE(bRenomme(u"Martin", u"Martinez", u"L'Isle"));
        DansDossier("Maitre" + sCas,
                    [&] { EXPECT_TRUE(bRenomme(u"O'Brien", u"Brien", u"L'Isle")); });
        Avance();
        ASSERT_EQ(Appel(u"ReplicSynchronize", {T(sNom), E(1)}).nEntier, 1) << nIdErreur();
        EXPECT_EQ(LignesDossier("Maitre" + sCas),
                  (std::vector<std::string>{"Client 1 Martinez L'Isle ", "Client 2 Durand Paris ",
                                            "Client 3 Brien L'Isle ", "Commande 10 1 100",
                                            "Commande 20 2 200"}));
        EXPECT_EQ(Lignes(),
                  (std::vector<std::string>{"Client 1 Martinez L'Isle ", "Client 3 Brien L'Isle ",
                                            "Commande 10 1 100"}));
        Base().Ferme();
        std::remove((m_sChemin + sCas).c_str());
    }
    std::string sErreur;
    ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, m_sChemin, sErreur)) << sErreur;
}

TEST_F(ReplicaLocaleTest, Object182WorksInModeOneBySlotNumber)
{
    RemplitMaitre("U/Maitre");
    stDescriptionEssai D = Description(3, 3, "U/Maitre");
    void* p = pReplica182("U", D);
    const std::vector<stEtapeProgression> tabPremiere = {
        {0, 4}, {1, 25577}, {1, 25576}, {1, 25581}, {1, 25578}};
    const std::vector<stEtapeProgression> tabSynchro = {{0, 5},     {1, 25577}, {1, 25581},
                                                        {1, 25578}, {1, 25580}, {1, 25579}};

    // Slot 21: the subscriber's database is the one the settings name, the master's the folder
    // of the description's files.
    stSynchro R = Synchro(p, 21);
    ASSERT_EQ(R.nReponse, 1) << R.nId;
    EXPECT_EQ(R.tabProgression, tabPremiere);
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 15), 1);
    EXPECT_EQ(LignesDossier("U/Abonne"),
              (std::vector<std::string>{"Client 1 Martin L'Isle ", "Client 3 O'Brien L'Isle ",
                                        "Commande 10 1 100"}));
    // The application's own database is not touched.
    EXPECT_EQ(Lignes(), std::vector<std::string>{});

    // Slot 19 carries changes of both sides.
    DansDossier("U/Maitre", [&] { EXPECT_EQ(nAjouteClient(u"Leroy", u"L'Isle"), 4); });
    DansDossier("U/Abonne", [&] { EXPECT_TRUE(bTelephone(u"Martin", u"0102")); });
    R = Synchro(p, 19);
    ASSERT_EQ(R.nReponse, 1) << R.nId;
    EXPECT_EQ(R.tabProgression, tabSynchro);
    const std::vector<std::string> tabAbonne = {"Client 1 Martin L'Isle 0102",
                                                "Client 3 O'Brien L'Isle ",
                                                "Client 4 Leroy L'Isle ", "Commande 10 1 100"};
    EXPECT_EQ(LignesDossier("U/Abonne"), tabAbonne);
    EXPECT_EQ(LignesDossier("U/Maitre")[0], tabAbonne[0]);

    // Slots 25 and 26: both date-times of that synchronisation.
    uint8_t tabSynchroDate[8] = {};
    uint8_t tabDemande[8] = {};
    nAppelleSlot<void>(p, 25, static_cast<void*>(tabSynchroDate));
    nAppelleSlot<void>(p, 26, static_cast<void*>(tabDemande));
    EXPECT_EQ(tabSynchroDate[0], 15);
    EXPECT_EQ(std::memcmp(tabSynchroDate, tabDemande, 8), 0);

    // Slot 10: the local descriptions made anew for another subscriber, and the parameter file
    // written.
    fs::remove(Reel("U/Achats.RPM"));
    fs::remove(Reel("U/Achats.RPP"));
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 10, u"Vendeur"), 1)
        << PlatformVersUtf8(nAppelleSlot<const char16_t*>(p, 13));
    EXPECT_TRUE(fs::exists(Reel("U/Achats.RPM")));
    EXPECT_TRUE(fs::exists(Reel("U/Achats.RPP")));

    // Slot 24: the master's moveable replica for that subscriber, named without its directory;
    // slot 27 brings an exchange file into the master, and a missing one fails.
    const char16_t* pszFichier = nullptr;
    ASSERT_EQ(nAppelleSlot<int32_t>(p, 24, &pszFichier, u"Vendeur"), 1)
        << PlatformVersUtf8(nAppelleSlot<const char16_t*>(p, 13));
    ASSERT_NE(pszFichier, nullptr);
    const std::u16string sFichier = pszFichier;
    EXPECT_EQ(sFichier.find(u'\\'), std::u16string::npos);
    EXPECT_TRUE(fs::exists(Reel("U/" + PlatformVersUtf8(sFichier))));
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 27, sDevice("U\\Absent.RPA").c_str(), u"Vendeur"), 0);
    EXPECT_STRNE(PlatformVersUtf8(nAppelleSlot<const char16_t*>(p, 13)).c_str(), "");

    // Slot 28: a managed context with two values, built and released; settings that name no
    // database fail with the reason in the error object.
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 28, m_pReglages, u"v1", u"v2", m_pErreur), 1);
    void* pVides = pCreeParametresHote(sDevice("U\\absent.ini"), u"phrase");
    VideErreurHote(m_pErreur);
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 28, pVides, u"v1", u"v2", m_pErreur), 0);
    EXPECT_FALSE(LitObjetErreur(m_pErreur).sMessage.empty());
    DetruitParametresHote(pVides);
    nAppelleSlot<void>(p, 6);
}

TEST_F(ReplicaLocaleTest, EachFailureNamesItsStepAfterTheProgressCallsBeforeIt)
{
    const std::vector<stEtapeProgression> tabAvantDescriptions = {{0, 4}, {1, 25577}};
    const std::vector<stEtapeProgression> tabDescriptions = {{0, 4}, {1, 25577}, {1, 25576}};
    const std::vector<stEtapeProgression> tabLiaisons = {
        {0, 4}, {1, 25577}, {1, 25576}, {1, 25581}};
    const std::vector<stEtapeProgression> tabMaitre = {{0, 5}, {1, 25577}, {1, 25581}};
    const std::vector<stEtapeProgression> tabAbonne = {{0, 5}, {1, 25577}, {1, 25581}, {1, 25578}};
    const struct
    {
        const char* pszCas;
        uint32_t nId;
        int nSlot; // 19: after a first synchronisation that succeeded
        const std::vector<stEtapeProgression>* pProgression;
    } tabCas[] = {
        {"sans chemin", 180056, 21, &tabAvantDescriptions},
        {"maitre", 180051, 21, &tabDescriptions},
        {"abonne", 180052, 21, &tabDescriptions},
        {"liaison", 180053, 21, &tabLiaisons},
        {"transportable", 180054, 19, &tabMaitre},
        {"synchro", 180055, 19, &tabAbonne},
    };
    int n = 0;
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        const std::string sCas = "F" + std::to_string(++n);
        RemplitMaitre(sCas + "/Maitre");
        stDescriptionEssai D = Description(3, 3, sCas + "/Maitre");
        if (Cas.nId == 180056)
        {
            // No data directory and no path: the file's place is unknown.
            D.sRepertoire.clear();
            D.tabFichiers[1].sChemin.clear();
        }
        if (Cas.nId == 180053)
            D.tabLiaisons = {{"Client", "IDClient", "Inconnu", "Client"}};
        void* p = pReplica182(sCas, D);
        // A directory where a description is to be written.
        if (Cas.nId == 180051)
            fs::create_directories(Reel(sCas + "/Achats.RPM/x"));
        if (Cas.nId == 180052)
            fs::create_directories(Reel(sCas + "/Achats.RPL/x"));
        if (Cas.nSlot == 19)
        {
            ASSERT_EQ(Synchro(p, 21).nReponse, 1);
            // The master's description gone, or the subscriber's left with its user alone.
            if (Cas.nId == 180054)
                fs::remove(Reel(sCas + "/Achats.RPM"));
            else
                std::ofstream(Reel(sCas + "/Achats.RPL")) << "[RAData]\r\nIDUser=Achats\r\n";
        }
        const stSynchro R = Synchro(p, Cas.nSlot);
        EXPECT_EQ(R.nReponse, 0);
        EXPECT_EQ(R.nId, Cas.nId);
        EXPECT_EQ(R.tabProgression, *Cas.pProgression);
        nAppelleSlot<void>(p, 6);
    }
}
} // namespace
