// The steps of a universal replica around the engine, in process over the host's database
// context: filters in effect, links and file settings, and the saved state read back.
#include "DescriptionUniverselleEssai.h"
#include "FixtureComposante.h"

#include <CReplicaUniverselle.h>
#include <ContexteInstalle.h>
#include <ReglagesRPL.h>

#include <host/ErreurHote.h>

#include <platform/DeviceRoot.h>
#include <platform/Text.h>

#include <filesystem>
#include <fstream>

using namespace essai;
namespace fs = std::filesystem;

namespace
{
class ReplicaUniverselleBaseTest : public CEssaiComposanteBase
{
protected:
    // Clearing the directory before creating it means files left by an earlier run of the same
    // test cannot leak into this one.
    void SetUp() override
    {
        CEssaiComposanteBase::SetUp();
        m_sDossier =
            std::string("UB-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(Reel());
        fs::create_directories(Reel());
    }
    // Each replica made by pOuvre is released through Detruit before its directory is removed, and
    // the base class is torn down last.
    void TearDown() override
    {
        for (CReplicaUniverselle* p : m_tabReplicas)
            p->Detruit();
        fs::remove_all(Reel());
        CEssaiComposanteBase::TearDown();
    }
    // Host path of the test's own directory, named "UB-" followed by the test name.
    fs::path Reel() const { return fs::path(PlatformRacineDevice()) / m_sDossier; }
    // Device-style path: sDevice("Achats.DRU") gives "\UB-<test>\Achats.DRU", and an empty name
    // gives only the directory.
    std::u16string sDevice(const std::string& sNom = "") const
    {
        return u"\\" + PlatformDepuisUtf8(m_sDossier) +
               (sNom.empty() ? u"" : u"\\" + PlatformDepuisUtf8(sNom));
    }
    // A replica opened in mode 1 from a description written for it.
    CReplicaUniverselle* pOuvre(const stDescriptionEssai& D)
    {
        // The description always goes to Achats.DRU, so a second pOuvre in the same test
        // overwrites it, and the tests below rely on that to reopen with changed links.
        std::ofstream(Reel() / "Achats.DRU", std::ios::binary)
            << FichierDescription(OctetsDescription(D));
        auto* p = new CReplicaUniverselle(m_pComposante, 0);
        m_tabReplicas.push_back(p);
        const std::u16string sDescription = sDevice("Achats.DRU");
        // The replica's files lie in a directory of its name.
        fs::create_directories(Reel() / "Achats");
        // The replica is returned even when opening fails, so callers check its mode or their own
        // step results.
        EXPECT_EQ(p->bOuvreDescription(sDescription.c_str(), sDevice().c_str(), nullptr), 1)
            << PlatformVersUtf8(Erreur().pszGetMessage());
        return p;
    }

    std::string m_sDossier;
    // Every replica that pOuvre creates is stored here, including ones a test replaces, so
    // TearDown releases them all.
    std::vector<CReplicaUniverselle*> m_tabReplicas;
};

// The parameter value O'Brien shows the quoting rule: "Ville=<VILLE>" becomes "Ville='O''Brien'".
// Code receives "<Ville>", which comes out as the literal '<Ville>' and is not substituted a
// second time.
TEST_F(ReplicaUniverselleBaseTest, PlaceholdersAreReplacedOnceByQuotedLiterals)
{
    stDescriptionEssai D;
    // The second case uses <VILLE> and <code>, so this test shows that placeholders match
    // parameter names regardless of case.
    D.tabParametres = {{"Ville", ""}, {"Code", ""}};
    const struct
    {
        const char* pszFiltre;
        const char16_t* pszAttendu;
    } tabCas[] = {
        // Between quotes already: the value alone, its quote doubled.
        {"Ville = '<Ville>'", u"Ville = 'O''Brien'"},
        // Another case; a value holding a placeholder is not replaced again.
        {"Ville=<VILLE> OR Code=<code>", u"Ville='O''Brien' OR Code='<Ville>'"},
        // No such parameter: left as it stands.
        {"Nom = <Inconnu>", u"Nom = <Inconnu>"},
        {"", u""},
    };
    // Each case gets its own file, so the filter in effect for case i is read back from file index
    // i.
    for (const auto& Cas : tabCas)
        D.tabFichiers.push_back({.sNom = "Client", .sChemin = "c.fic", .sFiltre = Cas.pszFiltre});
    CReplicaUniverselle* p = pOuvre(D);
    ASSERT_EQ(p->nGetMode(), 1);
    p->SetValeurParametre(0, u"O'Brien");
    p->SetValeurParametre(1, u"<Ville>");
    // Index 2 has no declared parameter, and none of the expected filters shows its value.
    p->SetValeurParametre(2, u"ignored");
    // Filters are formed only after all parameter values are set, since the expected strings
    // depend on those values.
    p->FormeFiltres();
    for (size_t i = 0; i < std::size(tabCas); ++i)
    {
        const char16_t* psz =
            p->pGetDescription()->pFichier(static_cast<int32_t>(i))->sFiltreEnVigueur.pszGet();
        // An empty filter may come back as a null pointer, which is compared as an empty string.
        EXPECT_EQ(std::u16string(psz != nullptr ? psz : u""), tabCas[i].pszAttendu)
            << tabCas[i].pszFiltre;
    }
}

TEST_F(ReplicaUniverselleBaseTest, LinksAndFileSettingsGoToTheComponentObject)
{
    stDescriptionEssai D;
    // The description's rule 2 must become the component's policy. File Client's rule 3 and
    // direction 1 must become its file setting's m_nPolitique and m_nSens.
    D.nRegle = 2;
    D.tabFichiers = {{.sNom = "Client",
                      .nRegle = 3,
                      .nSens = 1,
                      .sChemin = "c.fic",
                      .tabRubriques = {"Notes", "Photo"}},
                     {.sNom = "Commande", .sChemin = "d.fic"}};
    D.tabLiaisons = {{"Client", "IDClient", "Commande", "Client"}};
    CReplicaUniverselle* p = pOuvre(D);
    ASSERT_TRUE(p->bAppliqueLiaisonsEtReglages()) << PlatformVersUtf8(Erreur().pszGetMessage());
    EXPECT_EQ(m_pComposante->nGetPolitique(), 2);
    // Searching for "CLIENT" must find the settings of the file declared as Client.
    const CReglageFichierRPL* pReglage = m_pComposante->Reglages().pCherche(u"CLIENT");
    ASSERT_NE(pReglage, nullptr);
    EXPECT_EQ(pReglage->m_nSens, 1);
    EXPECT_EQ(pReglage->m_nPolitique, 3);
    EXPECT_FALSE(m_pComposante->bRubriqueRepliquee(u"Client", u"Photo"));
    EXPECT_TRUE(m_pComposante->bRubriqueRepliquee(u"Client", u"Nom"));

    // A link the context refuses: 180053.
    D.tabLiaisons = {{"Client", "IDClient", "Inconnu", "Client"}};
    // A second replica is opened on the rewritten description, whose link names a file that does
    // not exist. The first replica stays in m_tabReplicas for TearDown.
    p = pOuvre(D);
    EXPECT_FALSE(p->bAppliqueLiaisonsEtReglages());
    EXPECT_EQ(Erreur().nGetIdErreur(), 180053u);
}

TEST_F(ReplicaUniverselleBaseTest, TheSavedStateIsFoundByTheNextOpening)
{
    stDescriptionEssai D;
    D.tabParametres = {{"Ville", ""}};
    D.tabFichiers = {{.sNom = "Client", .sChemin = "c.fic", .sFiltre = "Ville = '<Ville>'"}};
    CReplicaUniverselle* p = pOuvre(D);
    // A replica opened from a fresh description reports 0 until its state has been saved.
    EXPECT_EQ(p->bEstInitialise(), 0);
    p->SetValeurParametre(0, u"Lyon");
    const DATEHEURE Date{15, 12, 2026, 3600000};
    // One value serves as both dates, so the reopened replica must return it for both DateSynchro
    // and DateDemande.
    p->SetDates(Date);
    // An RPM file holding only a [MAIN] section is placed in the replica directory before saving.
    std::ofstream(Reel() / "Achats" / "Achats.RPM") << "[MAIN]\r\n";
    ASSERT_TRUE(p->bSauve()) << PlatformVersUtf8(Erreur().pszGetMessage());

    // A second opening on the same description must read the saved state back: initialised, both
    // dates, and Ville set to Lyon.
    CReplicaUniverselle* q = pOuvre(D);
    EXPECT_EQ(q->bEstInitialise(), 1);
    EXPECT_EQ(nCompareDateHeure(q->DateSynchro(), Date), 0);
    EXPECT_EQ(nCompareDateHeure(q->DateDemande(), Date), 0);
    EXPECT_EQ(std::u16string(q->pGetDescription()->pParametre(0)->sValeur.pszGet()), u"Lyon");
}

TEST_F(ReplicaUniverselleBaseTest, EngineStepsWorkInTheReplicaDirectoryAndNameTheirFailures)
{
    stDescriptionEssai D;
    D.sListe = "Client";
    D.tabFichiers = {{.sNom = "Client", .sChemin = "c.fic"}};
    CReplicaUniverselle* p = pOuvre(D);
    ASSERT_EQ(m_pComposante->nGereReplication(2), -1);
    // Local descriptions must produce Achats.RPM and Achats.RPL inside the replica's own
    // directory.
    ASSERT_TRUE(p->bDescriptionsLocales(u"Achats")) << PlatformVersUtf8(Erreur().pszGetMessage());
    EXPECT_TRUE(fs::exists(Reel() / "Achats" / "Achats.RPM"));
    EXPECT_TRUE(fs::exists(Reel() / "Achats" / "Achats.RPL"));

    CXChaineW sFichier;
    ASSERT_TRUE(p->bReplicaTransportable(true, sFichier))
        << PlatformVersUtf8(Erreur().pszGetMessage());
    const std::u16string sChemin(sFichier.pszGet());
    // The transportable file's path must begin with the replica directory's device path. Its last
    // component is then mapped to the host path to check that the file exists there.
    EXPECT_EQ(sChemin.rfind(sDevice("Achats\\"), 0), 0u) << PlatformVersUtf8(sChemin.c_str());
    EXPECT_TRUE(fs::exists(Reel() / "Achats" /
                           PlatformVersUtf8(sChemin.substr(sChemin.rfind(u'\\') + 1).c_str())));

    const struct
    {
        bool bMaitre;
        const char16_t* pszLieu;
    } tabCas[] = {{true, u"Synchronisation r\u00e9plica ma\u00eetre"},
                  {false, u"Synchronisation r\u00e9plica abonn\u00e9"}};
    const std::u16string sAbsent = sDevice("Absent.RPA");
    // Both directions fail on a missing file with the same error, 180055. Only the debug info
    // tells master from subscriber synchronisation.
    for (const auto& Cas : tabCas)
    {
        EXPECT_FALSE(p->bSynchroniseDepuis(Cas.bMaitre, sAbsent.c_str()));
        EXPECT_EQ(Erreur().nGetIdErreur(), 180055u);
        EXPECT_NE(std::u16string(Erreur().pszGetInfoDebug()).find(Cas.pszLieu),
                  std::u16string::npos)
            << PlatformVersUtf8(Erreur().pszGetInfoDebug());
    }
}

// While CContexteInstalle is alive, the component is in mode 2 with the given context installed.
// Leaving the scope restores the previous mode and a null context, and must keep the link and file
// setting declared beforehand.
TEST_F(ReplicaUniverselleBaseTest, AStepsContextAndModeComeBackWithoutForgettingTheLinks)
{
    ASSERT_TRUE(m_pComposante->bDeclareLiaison(u"Client", u"IDClient", u"Commande", u"Client"));
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"Client", 2, 1));
    const int32_t nMode = m_pComposante->nGetMode();
    auto* pEtape = static_cast<IXContexteTQ*>(m_pContexte);
    {
        CContexteInstalle Installe(*m_pComposante, pEtape);
        EXPECT_EQ(m_pComposante->nGetMode(), 2);
        EXPECT_EQ(m_pComposante->pGetContexteInstalle(), pEtape);
    }
    EXPECT_EQ(m_pComposante->nGetMode(), nMode);
    EXPECT_EQ(m_pComposante->pGetContexteInstalle(), nullptr);
    EXPECT_EQ(m_pComposante->Liaisons().nGetNbLiaisons(), 1);
    EXPECT_NE(m_pComposante->Reglages().pCherche(u"Client"), nullptr);
}
} // namespace
