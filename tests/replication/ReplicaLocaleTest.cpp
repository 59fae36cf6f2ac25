// Universal replicas on the device through the host stand-in: the application's database and a
// master database in a folder of its own, both SQLite, kept in step by the language functions
// (mode 2) and by the slots of object 182 (mode 1), with the data compared row by row.
#include "DescriptionUniverselleEssai.h"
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
#include <filesystem>
#include <fstream>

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
        m_sDossier =
            std::string("RL-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(Reel());
        fs::create_directories(Reel("Maitre"));
        CVMHote::Instance().Config().sRepertoire = sDevice();
        m_pPropre = m_pContexte;
        Avance();
    }
    void TearDown() override
    {
        m_pContexte = m_pPropre;
        PlatformFixeHorloge(nullptr);
        m_Composante.Decharge();
        CVMHote::Instance().Config().sRepertoire.clear();
        EXPECT_EQ(CBaseHote::nContextesFaits(), 0);
        EXPECT_EQ(nGestionnairesVivants(), 0);
        fs::remove_all(Reel());
        CEssaiBase::TearDown();
    }

    fs::path Reel(const std::string& sNom = "") const
    {
        const fs::path p = fs::path(PlatformRacineDevice()) / m_sDossier;
        return sNom.empty() ? p : p / sNom;
    }
    std::u16string sDevice(const std::string& sNom = "") const
    {
        return u"\\" + PlatformDepuisUtf8(m_sDossier) +
               (sNom.empty() ? u"" : u"\\" + PlatformDepuisUtf8(sNom));
    }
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
        void* p = nAppelleSlot<void*>(pFabriqueHote(), SLOT_FABRIQUE_OBJET, CODE_CONTEXTE,
                                      int32_t{7}, u"TQContextExtended", nullptr);
        ASSERT_NE(p, nullptr);
        const std::u16string sFichier = sDevice(sDossier + "\\Client.fic");
        ASSERT_EQ(nAppelleSlot<int32_t>(p, 36, sFichier.c_str(), u"Client", u""), 1);
        m_pContexte = p;
        Travail();
        m_pContexte = m_pPropre;
        nAppelleSlot<void>(p, 237);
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

    CHoteComposante m_Composante;
    std::string m_sDossier;
    void* m_pPropre = nullptr;
    int m_nSecondes = 0;
};

TEST_F(ReplicaLocaleTest, TheLanguageFunctionsKeepTwoDatabasesInStep)
{
    RemplitMaitre();
    // The most recent change wins: the subscriber's below is more recent than the master's
    // record, which the master sends again until it has heard from the subscriber.
    EcritDescription("Ventes.DRU", Description(3, 3));
    ASSERT_EQ(Appel(u"ReplicOpen", {T(u"Ventes"), T(sDevice())}).nEntier, 1) << nIdErreur();
    Avance();
    // The placeholder in another case receives the value, its quote kept inside the literal.
    ASSERT_EQ(Appel(u"ReplicInitialize", {T(u"Ventes"), T(u"L'Isle")}).nEntier, 1)
        << nIdErreur() << " " << PlatformVersUtf8(m_Composante.LitErreur().sMessage);
    EXPECT_EQ(Lignes(),
              (std::vector<std::string>{"Client 1 Martin L'Isle ", "Client 3 O'Brien L'Isle ",
                                        "Commande 10 1 100"}));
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
    EXPECT_EQ(Lignes(), (std::vector<std::string>{
                            "Client 1 Martin L'Isle ", "Client 3 O'Brien L'Isle 0102",
                            "Client 4 Leroy L'Isle ", "Client 1000000000 Bernard L'Isle ",
                            "Commande 10 1 100", "Commande 30 4 300"}));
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
} // namespace
