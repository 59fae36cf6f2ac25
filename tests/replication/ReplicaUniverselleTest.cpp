// Universal replicas through the host stand-in: found by name with the language functions, driven
// by slot number as the object of identifier 182, and the module's two bit-mask exports.
#include "DescriptionUniverselleEssai.h"
#include "DossierReplicaEssai.h"
#include "ServeurRPLEssai.h"
#include "host/FixtureBase.h"
#include "host/FixtureHote.h"

#include <host/ErreurHote.h>
#include <host/HoteComposante.h>
#include <host/QKEHote.h>
#include <host/VMHote.h>

#include <platform/DeviceRoot.h>
#include <platform/Module.h>
#include <platform/Text.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace essai;
using namespace hote;
namespace fs = std::filesystem;

namespace
{
// Each test loads ZN140RPL.so and prepares its own "U-" directory, which becomes the host's
// working directory so that replica names without a directory resolve there. TearDown unloads the
// module before clearing that setting and removing the files.
class ReplicaUniverselleTest : public CEssaiBase, protected CDossierReplicaEssai
{
protected:
    void SetUp() override
    {
        CEssaiBase::SetUp();
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140RPL.so"))) << m_Composante.sGetErreur();
        PrepareDossier("U-");
        CVMHote::Instance().Config().sRepertoire = u"\\" + PlatformDepuisUtf8(m_sDossier);
    }
    void TearDown() override
    {
        m_Composante.Decharge();
        CVMHote::Instance().Config().sRepertoire.clear();
        fs::remove_all(Reel());
        CEssaiBase::TearDown();
    }

    // Writes a description with one parameter, Ville, and one file, Client, filtered on it. It
    // also creates the directory named by everything before the first dot, so "Clients.DRU" gives
    // "Clients".
    void EcritDescription(const std::string& sNom)
    {
        stDescriptionEssai D;
        D.tabParametres = {{"Ville", "texte"}};
        D.tabFichiers = {
            {.sNom = "Client", .sChemin = "Client.fic", .sFiltre = "Ville = '<Ville>'"}};
        std::ofstream(Reel(sNom), std::ios::binary) << FichierDescription(OctetsDescription(D));
        // The replica keeps its own files in a directory of its name.
        fs::create_directories(Reel(sNom.substr(0, sNom.find('.'))));
    }
    stResultatHote Appel(const char16_t* pszFonction, const std::vector<stValeurHote>& tab)
    {
        return AppelleFonction(m_Composante, pszFonction, tab);
    }
    // Identifier of the last error recorded by the loaded component.
    uint32_t nIdErreur() const { return m_Composante.LitErreur().nIdErreur; }

    CHoteComposante m_Composante;
};

TEST_F(ReplicaUniverselleTest, ReplicasAreFoundByNameAndOpenFromTheirDescriptionFile)
{
    // Missing description: false, and the replica stays unopened until the file comes.
    EXPECT_EQ(Appel(u"ReplicOpen", {T(u"Clients")}).nEntier, 0);
    // ReplicInfo kind 1 is "1" for an opened replica and "0" otherwise.
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Clients"), E(1)}).sTexte, u"0");
    EcritDescription("Clients.DRU");
    EXPECT_EQ(Appel(u"ReplicOpen", {T(u"Clients")}).nEntier, 1)
        << m_Composante.LitErreur().nIdErreur;
    // The parameter file is made in the replica's directory on first opening.
    EXPECT_TRUE(fs::exists(Reel("Clients/Clients.RPP")));

    // Case and accents aside, the same replica; not initialised before a first synchronisation.
    for (const char16_t* pszNom : {u"CLIENTS", u"Cli\u00e9nts"})
        EXPECT_EQ(Appel(u"ReplicInfo", {T(pszNom), E(1)}).sTexte, u"1") << PlatformVersUtf8(pszNom);
    // Kind 2 stays "0" until a first synchronisation.
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Clients"), E(2)}).sTexte, u"0");
    // Another kind leaves the value null.
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Clients"), E(9)}).sTexte, u"");
}

// Once its description file exists, the first request on an unopened replica opens it and calls
// the host's slot 8 once. The second request finds it open and does not call again.
TEST_F(ReplicaUniverselleTest, ARequestOnAnUnopenedReplicaTellsTheHostOnceThenOpensIt)
{
    EcritDescription("Stock.DRU");
    const int nAvant = Base().nAppelsSlot8();
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Stock"), E(1)}).sTexte, u"1");
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Stock"), E(1)}).sTexte, u"1");
    EXPECT_EQ(Base().nAppelsSlot8(), nAvant + 1);
}

TEST_F(ReplicaUniverselleTest, NamesThatWouldLeaveTheReplicaDirectoryAreRefused)
{
    // Names with a parent reference, a slash, a colon or a wildcard are refused with 180010, even
    // when an explicit directory is given.
    for (const char16_t* pszNom : {u"..\\Clients", u"a/b", u"a:b", u"..", u"x*"})
    {
        EXPECT_EQ(Appel(u"ReplicOpen", {T(pszNom), T(sDevice())}).nEntier, 0)
            << PlatformVersUtf8(pszNom);
        EXPECT_EQ(nIdErreur(), 180010u) << PlatformVersUtf8(pszNom);
    }
}

TEST_F(ReplicaUniverselleTest, SavedDatesOfTheSubscriberDescriptionAreReadOnOpening)
{
    EcritDescription("Ventes.DRU");
    ASSERT_EQ(Appel(u"ReplicOpen", {T(u"Ventes"), T(sDevice())}).nEntier, 1);
    // A reopening module finds the parameter file, both descriptions and their two dates.
    m_Composante.Decharge();
    ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140RPL.so")));
    const uint8_t tabSynchro[8] = {15, 12, 0xEA, 0x07, 0x40, 0x42, 0x0F, 0x00};
    const uint8_t tabDemande[8] = {14, 12, 0xEA, 0x07, 0, 0, 0, 0};
    int64_t nSynchro = 0;
    int64_t nDemande = 0;
    // The eight bytes are copied into an int64 in host byte order and written to the RPL file as a
    // decimal number.
    std::memcpy(&nSynchro, tabSynchro, 8);
    std::memcpy(&nDemande, tabDemande, 8);
    std::ofstream(Reel("Ventes/Ventes.RPM")) << "[MAIN]\r\n";
    // RA2RM carries nDemande and RM2RA carries nSynchro. Kind 3 must therefore show the synchro
    // date 20261215, and kind 4 the request date 20261214.
    std::ofstream(Reel("Ventes/Ventes.RPL")) << "[RAData]\r\nLastSyncTimeRA2RM_Time=" << nDemande
                                             << "\r\nLastSyncTimeRM2RA_Time=" << nSynchro << "\r\n";
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Ventes"), E(2)}).sTexte, u"1");
    const stResultatHote Date = Appel(u"ReplicInfo", {T(u"Ventes"), E(3)});
    EXPECT_EQ(Date.sTexte.substr(0, 8), u"20261215");
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Ventes"), E(4)}).sTexte.substr(0, 8), u"20261214");
}

TEST_F(ReplicaUniverselleTest, ADateOfTheSubscriberDescriptionThatIsNoDateRefusesOpening)
{
    EcritDescription("Ventes.DRU");
    ASSERT_EQ(Appel(u"ReplicOpen", {T(u"Ventes"), T(sDevice())}).nEntier, 1);
    m_Composante.Decharge();
    std::ofstream(Reel("Ventes/Ventes.RPM")) << "[MAIN]\r\n";
    // Day, month, day beyond the month, milliseconds past midnight, year 0.
    const uint8_t tabDates[][8] = {{0, 12, 0xEA, 0x07, 0, 0, 0, 0},
                                   {15, 13, 0xEA, 0x07, 0, 0, 0, 0},
                                   {30, 2, 0xEA, 0x07, 0, 0, 0, 0},
                                   {15, 12, 0xEA, 0x07, 0x00, 0x5C, 0x26, 0x05},
                                   {15, 12, 0, 0, 0, 0, 0, 0}};
    // The module is reloaded for each case, so every bad RM2RA value meets a fresh first opening
    // and must fail with 180321.
    for (const auto& tabDate : tabDates)
    {
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140RPL.so")));
        int64_t nDate = 0;
        std::memcpy(&nDate, tabDate, 8);
        std::ofstream(Reel("Ventes/Ventes.RPL"))
            << "[RAData]\r\nLastSyncTimeRA2RM_Time=0\r\nLastSyncTimeRM2RA_Time=" << nDate << "\r\n";
        EXPECT_EQ(Appel(u"ReplicOpen", {T(u"Ventes"), T(sDevice())}).nEntier, 0) << nDate;
        EXPECT_EQ(nIdErreur(), 180321u) << nDate;
        m_Composante.Decharge();
    }
    // Loaded again so that TearDown's Decharge finds a module.
    ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140RPL.so")));
}

TEST_F(ReplicaUniverselleTest, ReplicOpenWithAServerOpensThroughTheLibrary)
{
    const CServeurRPL Serveur(std::string(QZ_BIN_DIR) + "/serveur-" + m_sDossier,
                              "fichier Client 51\nrubrique Code 18 taille 10 unique\n", "Client",
                              "jean", "pw");
    ASSERT_FALSE(Serveur.sAdresse().empty());
    // The QKE state is reset and the RPL library declared before opening through a server. The
    // state is reset again after unloading at the end.
    ReinitialiseQKE();
    DeclareBibliothequeRPL();
    const stValeurHote Adresse = T(PlatformDepuisUtf8(Serveur.sAdresse()));
    EXPECT_EQ(
        Appel(u"ReplicOpen", {T(u"Clients"), T(sDevice()), Adresse, T(u"jean"), T(u"pw")}).nEntier,
        1)
        << nIdErreur();
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Clients"), E(1)}).sTexte, u"1");
    EXPECT_EQ(Appel(u"ReplicInfo", {T(u"Clients"), E(2)}).sTexte, u"0");
    // Checked before the refused opening: the server has seen exactly one bInit, for jean.
    EXPECT_EQ(Serveur.Journal(), std::vector<std::string>{"bInit(jean)"});
    // The server's refusal is the call's error.
    EXPECT_EQ(
        Appel(u"ReplicOpen", {T(u"Autres"), T(sDevice()), Adresse, T(u"jean"), T(u"faux")}).nEntier,
        0);
    // With the wrong password the call returns 0, and the component's error id is 7.
    EXPECT_EQ(nIdErreur(), 7u);
    m_Composante.Decharge();
    ReinitialiseQKE();
}

TEST_F(ReplicaUniverselleTest, Object182AnswersItsSlotsByNumber)
{
    // The object is obtained with QueryProxy(182), and each slot is then called by its number with
    // the expected integer result.
    void* p = m_Composante.Entrees().pfnQueryProxy(182);
    ASSERT_NE(p, nullptr);
    const struct
    {
        int nSlot;
        int32_t nAttendu;
    } tabCas[] = {{0, 1},  {1, 1},  {2, 18}, {7, 0},  {15, 0},
                  {16, 0}, {18, 1}, {22, 0}, {29, 2}, {30, 1}};
    for (const auto& Cas : tabCas)
        EXPECT_EQ(nAppelleSlot<int32_t>(p, Cas.nSlot), Cas.nAttendu) << Cas.nSlot;

    // Slot 14: a missing description file is error 180323 with its path.
    void* pErreur = pCreeErreurHote();
    const std::u16string sAbsent = sDevice("Absent.DRU");
    // Slot 14 opens from a description path and a directory. A missing file returns 0, puts 180323
    // into the error object, and leaves slot 16 at 0.
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 14, sAbsent.c_str(), sDevice().c_str(), pErreur), 0);
    EXPECT_EQ(LitObjetErreur(pErreur).nId, 180323u);
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 16), 0);

    // The object's own component: the replica's files lie in the base directory itself.
    EcritDescription("Achats.DRU");
    const std::u16string sDescription = sDevice("Achats.DRU");
    // After a successful opening, slot 16 gives 1, slot 8 the name Achats and slot 9 "second". The
    // parameter file lies in the base directory, not in a subdirectory.
    ASSERT_EQ(nAppelleSlot<int32_t>(p, 14, sDescription.c_str(), sDevice().c_str(), pErreur), 1);
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 16), 1);
    EXPECT_EQ(std::u16string(nAppelleSlot<const char16_t*>(p, 8)), u"Achats");
    EXPECT_EQ(std::u16string(nAppelleSlot<const char16_t*>(p, 9)), u"second");
    EXPECT_TRUE(fs::exists(Reel("Achats.RPP")));
    // Opened once, a mode never changes.
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 14, sAbsent.c_str(), sDevice().c_str(), pErreur), 0);
    uint8_t tabDate[8];
    // Filling with 0xFF first shows that slot 25 really wrote the first byte as 0.
    std::memset(tabDate, 0xFF, sizeof(tabDate));
    nAppelleSlot<void>(p, 25, static_cast<void*>(tabDate));
    EXPECT_EQ(tabDate[0], 0);
    // The error object is freed before slot 6 is called.
    LibereErreurHote(pErreur);
    nAppelleSlot<void>(p, 6);
}

TEST_F(ReplicaUniverselleTest, BitMasksOfTwoWordsLowWordFirst)
{
    auto pfnSetBits = reinterpret_cast<void (*)(uint32_t*, int32_t)>(
        GetProcAddress(m_Composante.hGetModule(), "SetBits"));
    auto pfnTestBits = reinterpret_cast<int32_t (*)(const uint32_t*, int32_t)>(
        GetProcAddress(m_Composante.hGetModule(), "bTestBits"));
    ASSERT_NE(pfnSetBits, nullptr);
    ASSERT_NE(pfnTestBits, nullptr);
    const struct
    {
        int32_t nBit;
        uint32_t nBas, nHaut;
    } tabCas[] = {{0, 1, 0}, {31, 0x80000000u, 0}, {40, 0, 0x100}, {63, 0, 0x80000000u}, {64, 0, 0},
                  {-1, 0, 0}};
    for (const auto& Cas : tabCas)
    {
        uint32_t tabMasque[2] = {0, 0};
        // Bit n sets bit n%32 of word n/32, with the low word first. For example, 40 gives word 1,
        // bit 8, which is 0x100. Bits 64 and -1 change nothing and test false.
        pfnSetBits(tabMasque, Cas.nBit);
        EXPECT_EQ(tabMasque[0], Cas.nBas) << Cas.nBit;
        EXPECT_EQ(tabMasque[1], Cas.nHaut) << Cas.nBit;
        EXPECT_EQ(pfnTestBits(tabMasque, Cas.nBit), Cas.nBas != 0 || Cas.nHaut != 0) << Cas.nBit;
    }
    const uint32_t tabPlein[2] = {~0u, ~0u};
    // Even with every bit set, bit 64 tests false, so out-of-range bits never read as set.
    EXPECT_EQ(pfnTestBits(tabPlein, 64), 0);
}
} // namespace
