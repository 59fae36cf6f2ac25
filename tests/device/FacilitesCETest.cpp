// The device facilities of the component as the host calls them: the SIM phonebooks (entries
// named by rank across free slots), the input panel, power readings and auto-start, with each
// failure's error id, French message and detail.
#include "EssaiCE.h"
#include "host/FixtureHote.h"

#include <common/Facilites.h>
#include <common/Pannes.h>

#include <host/ObjetsHote.h>

#include <platform/File.h>
#include <platform/Notify.h>
#include <platform/Registry.h>
#include <platform/Shell.h>
#include <platform/Text.h>

#include <cstdlib>
#include <memory>

using namespace hote;

namespace
{
// The platform's facilities back to their defaults, around every test.
void ReinitialisePlateforme()
{
    PlatformSimReinitialise();
    PlatformSipReinitialise();
    PlatformFixeAlimentation(nullptr, 0);
    PlatformBibliothequeAbsente(u"CELLCORE.DLL", FALSE);
    PlatformBibliothequeAbsente(u"AYGSHELL.DLL", FALSE);
}

class CFacilitesCETest : public CEssaiHote
{
protected:
    void SetUp() override
    {
        CEssaiHote::SetUp();
        m_pRacine = std::make_unique<CRacineEssai>("ce-facilites");
        ReinitialisePlateforme();
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140CE.so"))) << m_Composante.sGetErreur();
    }
    void TearDown() override
    {
        m_Composante.Decharge();
        // Unloading the component ends its SIM session.
        EXPECT_EQ(PlatformSimSessions(), 0u);
        ReinitialisePlateforme();
        m_pRacine.reset();
        CEssaiHote::TearDown();
    }

    // A fresh component object: the SIM module is set up once per object.
    void Recharge()
    {
        m_Composante.Decharge();
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140CE.so"))) << m_Composante.sGetErreur();
    }

    stResultatHote Appelle(const char16_t* pszFonction, const std::vector<stValeurHote>& tab)
    {
        return AppelleFonction(m_Composante, pszFonction, tab);
    }
    std::u16string sAppelle(const char16_t* pszFonction, const std::vector<stValeurHote>& tab)
    {
        return Appelle(pszFonction, tab).sTexte;
    }
    int64_t nAppelle(const char16_t* pszFonction, const std::vector<stValeurHote>& tab)
    {
        return Appelle(pszFonction, tab).nEntier;
    }
    // The error of the last call: id, French message, and the detail as system text or code.
    void VerifieErreur(uint32_t nId, const std::u16string& sMessage,
                       const std::u16string& sTexteSysteme = u"", int32_t nCodeSysteme = 0)
    {
        const stErreurComposante Erreur = m_Composante.LitErreur();
        EXPECT_EQ(Erreur.nIdErreur, nId);
        EXPECT_EQ(Erreur.nNiveau, 2);
        EXPECT_EQ(Erreur.sMessage, sMessage);
        EXPECT_EQ(Erreur.nCodeSysteme, nCodeSysteme);
        if (!sTexteSysteme.empty())
        {
            EXPECT_EQ(Erreur.sTexteSysteme, sTexteSysteme);
        }
    }
    void SansErreur() { EXPECT_EQ(m_Composante.LitErreur().nNiveau, 1); }

    CHoteComposante m_Composante;
    std::unique_ptr<CRacineEssai> m_pRacine;
};

const std::u16string gsLecture = u"Erreur lors de la lecture du r\u00e9pertoire (Index : ";
const std::u16string gsEcriture = u"Erreur lors de l'\u00e9criture du r\u00e9pertoire (Index : ";
const std::u16string gsSuppression =
    u"Erreur lors de la suppression dans le r\u00e9pertoire (Index : ";

TEST_F(CFacilitesCETest, SimEntriesAreNamedByRankAcrossFreeSlots)
{
    // Used slots 1, 3 and 4 of six; Bob has no number.
    ASSERT_TRUE(PlatformSimRepertoire(SIM_PBSTORAGE_SIM, 6));
    const SIMPHONEBOOKENTRY tab[] = {EntreeSIM(u"Anne", u"+3361"),
                                     EntreeSIM(u"Bob", u"0299", SIM_PARAM_PBE_TEXT),
                                     EntreeSIM(u"Carl", u"0300")};
    ASSERT_TRUE(PlatformSimPoseEntree(SIM_PBSTORAGE_SIM, 1, &tab[0]));
    ASSERT_TRUE(PlatformSimPoseEntree(SIM_PBSTORAGE_SIM, 3, &tab[1]));
    ASSERT_TRUE(PlatformSimPoseEntree(SIM_PBSTORAGE_SIM, 4, &tab[2]));

    EXPECT_EQ(nAppelle(u"SIMNbContact", {}), 3);
    EXPECT_EQ(sAppelle(u"SIMRead", {E(1)}), u"Anne\t+3361");
    EXPECT_EQ(sAppelle(u"SIMLit", {E(2), E(16)}), u"Bob\t");
    EXPECT_EQ(sAppelle(u"SIMRead", {E(3)}), u"Carl\t0300");
    SansErreur();
    // A rank beyond the used entries is no slot: never the first free one.
    for (int64_t nRang : {4, -1})
    {
        EXPECT_EQ(sAppelle(u"SIMRead", {E(nRang)}), u"");
        VerifieErreur(410502, gsLecture + u"-1, R\u00e9pertoire : 16)", u"INVALIDINDEX");
    }
    Appelle(u"SIMWrite", {E(4), T(u"Dan"), T(u"0400")});
    VerifieErreur(410502, gsLecture + u"-1, R\u00e9pertoire : 16)", u"INVALIDINDEX");
    Appelle(u"SIMDelete", {E(9)});
    VerifieErreur(410504, gsSuppression + u"-1, R\u00e9pertoire : 16)", u"INVALIDINDEX");
    EXPECT_EQ(nAppelle(u"SIMNbContact", {}), 3);

    // Failures name the slot, not the rank.
    PlatformSimPanne(SIM_OPERATION_ECRITURE, SIM_E_SIMFAILURE);
    Appelle(u"SIMWrite", {E(2), T(u"Robert"), T(u"0600")});
    VerifieErreur(410503, gsEcriture + u"3, R\u00e9pertoire : 16)", u"SIMFAILURE");
    Appelle(u"SIMWrite", {T(u"Eve"), T(u"0500")});
    VerifieErreur(410503, gsEcriture + u"-1, R\u00e9pertoire : 16)", u"SIMFAILURE");
    PlatformSimPanne(SIM_OPERATION_ECRITURE, S_OK);
    PlatformSimPanne(SIM_OPERATION_SUPPRESSION, SIM_E_SIMFAILURE);
    Appelle(u"SIMDelete", {E(3)});
    VerifieErreur(410504, gsSuppression + u"4, R\u00e9pertoire : 16)", u"SIMFAILURE");
    PlatformSimPanne(SIM_OPERATION_SUPPRESSION, S_OK);
    // A code the SIM manager does not name: the system code.
    PlatformSimPanne(SIM_OPERATION_ETAT, E_INVALIDARG);
    EXPECT_EQ(nAppelle(u"SIMNbContact", {}), 0);
    VerifieErreur(410505,
                  u"Impossible de lire le nombre de contacts dans le r\u00e9pertoire "
                  u"(R\u00e9pertoire : 16).",
                  u"", E_INVALIDARG);
    PlatformSimPanne(SIM_OPERATION_ETAT, S_OK);

    // Replacing keeps the entry's slot and gains its number; a new entry fills the first gap,
    // international when its number starts with +.
    Appelle(u"SIMWrite", {E(2), T(u"Robert"), T(u"0600")});
    SansErreur();
    Appelle(u"SIMEcrit", {T(u"Eve"), T(u"+3350"), E(16)});
    SansErreur();
    EXPECT_EQ(sAppelle(u"SIMRead", {E(2)}), u"Eve\t+3350");
    EXPECT_EQ(sAppelle(u"SIMRead", {E(3)}), u"Robert\t0600");
    HSIM hSim = nullptr;
    ASSERT_EQ(SimInitialize(0, nullptr, 0, &hSim), S_OK);
    SIMPHONEBOOKENTRY Lue{};
    Lue.cbSize = sizeof(Lue);
    ASSERT_EQ(SimReadPhonebookEntry(hSim, SIM_PBSTORAGE_SIM, 2, &Lue), S_OK);
    EXPECT_EQ(Lue.dwParams, static_cast<DWORD>(SIM_PARAM_PBE_ALL));
    EXPECT_EQ(Lue.dwAddressType, static_cast<DWORD>(SIM_ADDRTYPE_INTERNATIONAL));
    ASSERT_EQ(SimReadPhonebookEntry(hSim, SIM_PBSTORAGE_SIM, 3, &Lue), S_OK);
    EXPECT_EQ(Lue.dwParams, static_cast<DWORD>(SIM_PARAM_PBE_TEXT | SIM_PARAM_PBE_ADDRESS));
    EXPECT_EQ(Lue.dwAddressType, static_cast<DWORD>(SIM_ADDRTYPE_UNKNOWN));
    EXPECT_EQ(SimDeinitialize(hSim), S_OK);

    Appelle(u"SIMDelete", {E(1)});
    SansErreur();
    EXPECT_EQ(sAppelle(u"SIMRead", {E(1)}), u"Eve\t+3350");
    EXPECT_EQ(nAppelle(u"SIMNbContact", {}), 3);
    // Another phonebook by its constant.
    EXPECT_EQ(nAppelle(u"SIMNbContact", {E(4)}), 0);
    SansErreur();
}

TEST_F(CFacilitesCETest, AFailedSimSetUpIsReportedByEveryLaterCall)
{
    const std::u16string sInit =
        u"Impossible d'initialiser le module d'acc\u00e8s aux fonctions SIM";
    const std::u16string sSansCarte = u"Il n'y a pas de carte SIM disponible.";
    const struct
    {
        const char* pszCas;
        bool bSansModule;
        HRESULT nInitialisation;
        uint32_t nId;
        std::u16string sMessage;
        std::u16string sTexteSysteme;
        int32_t nCodeSysteme;
    } tabCas[] = {
        {"no phone module", true, S_OK, 410501, sSansCarte, u"", 0},
        {"no card", false, SIM_E_NOSIM, 410501, sSansCarte, u"", 0},
        {"named failure", false, SIM_E_SIMFAILURE, 410500, sInit, u"SIMFAILURE", 0},
        {"other failure", false, E_INVALIDARG, 410500, sInit, u"", E_INVALIDARG},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        ReinitialisePlateforme();
        PlatformBibliothequeAbsente(u"CELLCORE.DLL", Cas.bSansModule);
        // A module that hands out a session with its failure gets it ended.
        PlatformSimInitialisation(Cas.nInitialisation, TRUE);
        Recharge();
        EXPECT_EQ(nAppelle(u"SIMNbContact", {}), 0);
        VerifieErreur(Cas.nId, Cas.sMessage, Cas.sTexteSysteme, Cas.nCodeSysteme);
        EXPECT_EQ(PlatformSimSessions(), 0u);
        // The card appears: not seen by this component object, and every call says so again.
        PlatformSimInitialisation(S_OK, FALSE);
        PlatformBibliothequeAbsente(u"CELLCORE.DLL", FALSE);
        EXPECT_EQ(sAppelle(u"SIMRead", {E(1)}), u"");
        VerifieErreur(Cas.nId, Cas.sMessage, Cas.sTexteSysteme, Cas.nCodeSysteme);
        Appelle(u"SIMDelete", {E(1)});
        VerifieErreur(Cas.nId, Cas.sMessage, Cas.sTexteSysteme, Cas.nCodeSysteme);
    }
}

TEST_F(CFacilitesCETest, InputPanelMethodsAndState)
{
    const std::u16string sClavier = u"{42429667-1A2B-4C3D-8E01-020304050607}";
    const std::u16string sEcriture = u"{42429690-1A2B-4C3D-8E01-020304050607}";
    EXPECT_EQ(sAppelle(u"SIPList", {}), u"Keyboard\r\nHandwriting");
    EXPECT_EQ(sAppelle(u"ClavierListe", {B(true)}),
              u"Keyboard\t" + sClavier + u"\r\nHandwriting\t" + sEcriture);
    EXPECT_EQ(sAppelle(u"SIPMode", {}), u"Keyboard");
    const struct
    {
        std::u16string sArgument;
        std::u16string sAncien; // the answer
        std::u16string sCourant;
    } tabCas[] = {
        {u"HANDWRITING", u"Keyboard", u"Handwriting"},
        // By identifier, in any case: the previous one as an identifier.
        {u"{42429667-1a2b-4c3d-8e01-020304050607}", sEcriture, u"Keyboard"},
        // An identifier text naming nothing falls back to the names, and finds none.
        {u"{00000000-0000-0000-0000-000000000000}", u"", u"Keyboard"},
        {u"Nothing", u"", u"Keyboard"},
        {u"", u"", u"Keyboard"},
    };
    for (const auto& Cas : tabCas)
    {
        EXPECT_EQ(sAppelle(u"SIPMode", {T(Cas.sArgument)}), Cas.sAncien)
            << PlatformVersUtf8(Cas.sArgument);
        EXPECT_EQ(sAppelle(u"SIPMode", {}), Cas.sCourant);
    }
    PlatformSipPoseMethodes(nullptr, 0);
    EXPECT_EQ(sAppelle(u"SIPList", {}), u"");
    EXPECT_EQ(sAppelle(u"SIPMode", {}), u"");

    // Without a window the shell is not told; the answer is the state before.
    EXPECT_EQ(nAppelle(u"SIPVisible", {}), 0);
    EXPECT_EQ(nAppelle(u"SIPVisible", {B(true)}), 0);
    EXPECT_EQ(VM().Compteurs().nFenetresDemandees, 1);
    EXPECT_EQ(PlatformSipPreferences(nullptr, nullptr), 0u);
    EXPECT_EQ(nAppelle(u"SIPVisible", {}), 1);
    auto* hFenetre = reinterpret_cast<void*>(uintptr_t{0x4321});
    VM().Config().hFenetre = hFenetre;
    EXPECT_EQ(nAppelle(u"ClavierVisible", {B(false)}), 1);
    HWND hPreference = nullptr;
    int nPreference = 0;
    EXPECT_EQ(PlatformSipPreferences(&hPreference, &nPreference), 1u);
    EXPECT_EQ(hPreference, hFenetre);
    EXPECT_EQ(nPreference, SIP_UNCHANGED);
    EXPECT_EQ(nAppelle(u"SIPVisible", {}), 0);
    SansErreur();
    // Without the shell library the panel still switches.
    Recharge();
    PlatformBibliothequeAbsente(u"AYGSHELL.DLL", TRUE);
    EXPECT_EQ(nAppelle(u"SIPVisible", {B(true)}), 0);
    EXPECT_EQ(nAppelle(u"SIPVisible", {}), 1);
    EXPECT_EQ(PlatformSipPreferences(nullptr, nullptr), 1u);
}

TEST_F(CFacilitesCETest, PowerReadingsAsIntegersOrOneText)
{
    SYSTEM_POWER_STATUS_EX Etat{};
    Etat.ACLineStatus = 0;
    Etat.BatteryFlag = BATTERY_FLAG_HIGH | BATTERY_FLAG_CHARGING;
    Etat.BatteryLifePercent = 80;
    Etat.BatteryLifeTime = 7200;
    Etat.BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    // No backup battery reading at all.
    Etat.BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
    Etat.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    Etat.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    Etat.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    PlatformFixeAlimentation(&Etat, 0);
    const struct
    {
        std::vector<stValeurHote> tabArguments;
        std::u16string sAttendu;
    } tabCas[] = {
        {{E(1)}, u"0"},
        {{E(1), B(false)}, u"0"},
        {{E(2)}, u"1"},
        {{E(3)}, u"1"},
        {{E(4)}, u"80"},
        {{E(5)}, u"7200"},
        {{E(6)}, u"-1"},
        {{E(2), B(false)}, u"-1"},
        {{E(3), B(false)}, u"-1"},
        {{E(4), B(false)}, u"-1"},
        {{E(7)}, u"-1"},
        {{E(0)}, u"0\t1\t1\t80\t7200\t\t\t\t\t\t"},
    };
    for (const auto& Cas : tabCas)
    {
        EXPECT_EQ(sAppelle(u"PowerStatus", Cas.tabArguments), Cas.sAttendu)
            << Cas.tabArguments[0].nEntier;
        SansErreur();
    }
    // Level: no battery, then high, low and critical in that order.
    for (const auto& [nDrapeaux, pszNiveau] :
         {std::pair{BATTERY_FLAG_NO_BATTERY | BATTERY_FLAG_HIGH, u"0"},
          std::pair{BATTERY_FLAG_LOW | BATTERY_FLAG_CRITICAL, u"2"},
          std::pair{BATTERY_FLAG_CRITICAL, u"3"}, std::pair{0, u"0"}})
    {
        Etat.BatteryFlag = static_cast<BYTE>(nDrapeaux);
        PlatformFixeAlimentation(&Etat, 0);
        EXPECT_EQ(sAppelle(u"EtatAlimentation", {E(2)}), pszNiveau) << nDrapeaux;
    }

    PlatformFixeAlimentation(nullptr, ERROR_NOT_SUPPORTED);
    const stResultatHote Echec = Appelle(u"PowerStatus", {E(4)});
    EXPECT_EQ(Echec.sTexte, u"");
    VerifieErreur(410209, u"Impossible de r\u00e9cup\u00e9rer l'\u00e9tat de l'alimentation.", u"",
                  ERROR_NOT_SUPPORTED);
}

// The target of a shortcut in the Startup folder; empty when there is none.
std::u16string CibleDemarrage(const char16_t* pszNom)
{
    const std::u16string sRaccourci = std::u16string(u"\\Windows\\StartUp\\") + pszNom;
    char16_t szCible[MAX_PATH] = {};
    return SHGetShortcutTarget(sRaccourci.c_str(), szCible, MAX_PATH) ? szCible : u"";
}

TEST_F(CFacilitesCETest, AutoStartShortcutsAndEventRegistrations)
{
    // A path with a blank is quoted in the target; a quoted path with arguments is kept whole.
    Appelle(u"AutoRunAdd", {E(1), T(u"\\Program Files\\My App\\go.exe")});
    EXPECT_EQ(CibleDemarrage(u"go.lnk"), u"\"\\Program Files\\My App\\go.exe\"");
    Appelle(u"AutoRunDelete", {E(1), T(u"\\Program Files\\My App\\go.exe")});
    EXPECT_EQ(CibleDemarrage(u"go.lnk"), u"");
    const std::u16string sAvecArguments = u"\"\\Program Files\\My App\\go.exe\" -silent";
    Appelle(u"AutoLanceAjoute", {E(1), T(sAvecArguments)});
    EXPECT_EQ(CibleDemarrage(u"go.lnk"), sAvecArguments);
    // The same text finds the same shortcut on deletion.
    Appelle(u"AutoLanceSupprime", {E(1), T(sAvecArguments)});
    EXPECT_EQ(CibleDemarrage(u"go.lnk"), u"");
    Appelle(u"AutoRunAdd", {E(1), T(u"\\Windows\\calc.exe")});
    EXPECT_EQ(CibleDemarrage(u"calc.lnk"), u"\\Windows\\calc.exe");

    // End of synchronisation and wake-up are registrations; deleting either removes both.
    const char16_t* pszProgramme = u"\\Windows\\sync.exe";
    Appelle(u"AutoRunAdd", {E(8), T(pszProgramme)});
    Appelle(u"AutoRunAdd", {E(16), T(pszProgramme)});
    EXPECT_TRUE(bProgrammeEnregistre(NOTIFICATION_EVENT_SYNC_END, pszProgramme));
    EXPECT_TRUE(bProgrammeEnregistre(NOTIFICATION_EVENT_WAKEUP, pszProgramme));
    Appelle(u"AutoRunDelete", {E(16), T(pszProgramme)});
    EXPECT_FALSE(bProgrammeEnregistre(NOTIFICATION_EVENT_SYNC_END, pszProgramme));
    EXPECT_FALSE(bProgrammeEnregistre(NOTIFICATION_EVENT_WAKEUP, pszProgramme));
    // Kinds without code on this platform do nothing, and nothing fails with an error.
    for (int64_t nGenre : {2, 4, 3})
        Appelle(u"AutoRunAdd", {E(nGenre), T(pszProgramme)});
    SansErreur();
    EXPECT_EQ(CibleDemarrage(u"sync.lnk"), u"");
}
// A SIM read, the input-method list and all power readings, each allocation failing in turn:
// every answer is whole or empty, and nothing is left behind.
TEST_F(CFacilitesCETest, FacilitiesAnswerWholeOrNothingAtEveryAllocation)
{
    m_Composante.Decharge();
    const SIMPHONEBOOKENTRY Anne = EntreeSIM(u"Anne", u"+3361");
    ASSERT_TRUE(PlatformSimPoseEntree(SIM_PBSTORAGE_SIM, 2, &Anne));
    const struct
    {
        const char16_t* pszFonction;
        std::vector<stValeurHote> tabArguments;
        std::u16string sAttendu;
    } tabAppels[] = {
        {u"SIMRead", {E(1)}, u"Anne\t+3361"},
        {u"SIPList",
         {B(true)},
         u"Keyboard\t{42429667-1A2B-4C3D-8E01-020304050607}\r\n"
         u"Handwriting\t{42429690-1A2B-4C3D-8E01-020304050607}"},
        {u"PowerStatus", {E(0)}, u"1\t1\t0\t100\t\t\t\t\t\t\t"},
    };
    ParcoursPannes(PANNE_MEMOIRE, [&] {
        CHoteComposante Composante;
        if (!Composante.bCharge(sChemin("ZN140CE.so")))
            return false;
        bool bReussi = true;
        for (const auto& Appel : tabAppels)
        {
            stResultatHote Resultat;
            std::string sErreur;
            if (!Composante.bAppelle(*Composante.pTrouveFonction(Appel.pszFonction),
                                     Appel.tabArguments, Resultat, sErreur))
            {
                bReussi = false;
                break;
            }
            if (Resultat.sTexte != Appel.sAttendu)
            {
                EXPECT_EQ(Resultat.sTexte, u"") << PlatformVersUtf8(Appel.pszFonction);
                bReussi = false;
            }
        }
        Composante.Decharge();
        return bReussi;
    });
}
} // namespace
