// Database contexts the host's factory makes beside the open database's own: attached to the
// SQLite database of a folder by the files they declare or by a manager reading settings, with
// their files filtered through bound parameters; and the settings and progress objects.
#include "FixtureBase.h"
#include "common/DossierEssai.h"

#include <host/FabriqueHote.h>

#include <platform/Text.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace hote;
namespace fs = std::filesystem;

namespace
{
class CContextesFaitsTest : public CEssaiBase
{
protected:
    void SetUp() override
    {
        CEssaiBase::SetUp();
        m_pDossier = std::make_unique<CDossierDevice>("CF-");
        fs::create_directories(Reel("Maitre"));
        fs::create_directories(Reel("Autre"));
        m_pPropre = m_pContexte;
    }
    void TearDown() override
    {
        m_pContexte = m_pPropre;
        EXPECT_EQ(CBaseHote::nContextesFaits(), 0);
        EXPECT_EQ(nGestionnairesVivants(), 0);
        m_pDossier.reset();
        CEssaiBase::TearDown();
    }
    fs::path Reel(const std::string& sNom = "") const { return m_pDossier->Reel(sNom); }
    std::u16string sDevice(const std::string& sNom = "") const { return m_pDossier->sDevice(sNom); }
    void* pFabrique(int32_t nCode, const char16_t* pszNom, void* pErreur = nullptr)
    {
        return nAppelleSlot<void*>(pFabriqueHote(), SLOT_FABRIQUE_OBJET, nCode, int32_t{7}, pszNom,
                                   pErreur);
    }
    // A made context attached to the folder "Maitre", current for the helpers.
    void* pContexteMaitre()
    {
        void* p = pFabrique(CODE_CONTEXTE, u"TQContextExtended");
        EXPECT_NE(p, nullptr);
        const std::u16string sChemin = sDevice("Maitre\\Client.fic");
        EXPECT_EQ(nAppelleSlot<int32_t>(p, 36, sChemin.c_str(), u"Client", u""), 1);
        m_pContexte = p;
        return p;
    }
    void Libere(void* p)
    {
        nAppelleSlot<void>(p, 237);
        m_pContexte = m_pPropre;
    }
    // The names of the clients a walk by name reads.
    std::string sNoms()
    {
        std::string s;
        for (int32_t n = C(92, u"Client", u"Nom", 128); n != 0; n = C(95, u"Client", u"Nom", 128))
            s += sLit(u"Client", u"Nom") + ";";
        return s;
    }
    void EcritReglages(const std::string& sNom, const std::u16string& sTexte)
    {
        m_pDossier->EcritUtf16(sNom, sTexte);
    }

    std::unique_ptr<CDossierDevice> m_pDossier;
    void* m_pPropre = nullptr;
};

TEST_F(CContextesFaitsTest, AMadeContextKeepsItsOwnDatabaseBesideTheOpenOne)
{
    void* pErreur = pCreeErreurHote();
    EXPECT_EQ(pFabrique(71, u"TQContextExtended", pErreur), nullptr);
    EXPECT_NE(LitObjetErreur(pErreur).sMessage.find(u"TQContextExtended"), std::u16string::npos);
    LibereErreurHote(pErreur);

    void* p = pFabrique(CODE_CONTEXTE, u"TQContextExtended");
    ASSERT_NE(p, nullptr);
    m_pContexte = p;
    // Nothing is attached yet: data slots fail with a reason.
    EXPECT_EQ(C(92, u"Client", u"Nom", 128), 0);
    EXPECT_NE(sDerniereErreur().find("attached to no database"), std::string::npos);
    int32_t nFichiers = 0;
    EXPECT_EQ(C(96, &nFichiers, u"*", 1031, 1020), 1);
    EXPECT_EQ(nFichiers, 2);
    EXPECT_EQ(C(96, &nFichiers, u"Client", 1031, 1020), 0);

    // A connection's database names the folder of its files; a file's own password is kept.
    EXPECT_EQ(C(219, u"Cnx", u"u", u"p", u"", sDevice("Maitre").c_str(), u"OrvaneTQ7", 3, u"", 0),
              1);
    EXPECT_EQ(C(103, u"Client", u"secret"), 1);
    EXPECT_EQ(C(103, u"Inconnu", u"secret"), 0);
    EXPECT_EQ(C(36, u"X:\\ailleurs\\Client.fic", u"Client", u"cnx"), 1);
    EXPECT_EQ(CBaseHote::pContexteFait(p)->sDossierAttache(), sDevice("Maitre") + u"\\");
    EXPECT_TRUE(fs::exists(Reel("Maitre/Base.sqlite")));
    EXPECT_EQ(nAjouteClient(u"Martin", u"Lyon"), 1);
    // One database per context; a file of the analysis only.
    const std::u16string sAutre = sDevice("Autre\\Commande.fic");
    EXPECT_EQ(C(36, sAutre.c_str(), u"Commande", u""), 0);
    EXPECT_EQ(C(36, sDevice("Maitre\\X.fic").c_str(), u"X", u""), 0);
    EXPECT_EQ(nNombre(u"Client"), 1);
    Libere(p);
    // The open database never saw the record.
    EXPECT_EQ(nNombre(u"Client"), 0);
}

TEST_F(CContextesFaitsTest, FiltersTakeTheirValuesAsBoundParameters)
{
    pContexteMaitre();
    for (const char16_t* pszNom : {u"Martin", u"O'Brien", u"Durand", u"Petit"})
        nAjouteClient(pszNom, std::u16string_view(pszNom) == u"Durand" ? u"Paris" : u"L'Isle");
    const struct
    {
        const char16_t* pszFiltre;
        const char* pszNoms;
        const char* pszTexte; // as the context understood it
    } tabCas[] = {
        {u"Ville = 'L''Isle'", "Martin;O'Brien;Petit;", "Ville = 'L''Isle'"},
        {u"ville='L''Isle' and (Nom = 'Petit' OR nom = 'O''Brien')", "O'Brien;Petit;",
         "Ville = 'L''Isle' AND (Nom = 'Petit' OR Nom = 'O''Brien')"},
        {u"NOT Ville <> 'Paris'", "Durand;", "NOT Ville <> 'Paris'"},
        {u"IDClient >= 2 AND IDClient < 4", "Durand;O'Brien;", "IDClient >= 2 AND IDClient < 4"},
        // What would end a pasted literal and add a condition stays inside the value.
        {u"Nom = 'x'' OR 1=1 --'", "", "Nom = 'x'' OR 1=1 --'"},
        {u"Nom = 'Martin'); DROP TABLE t0; --'", "", ""},
        // An empty filter lets every record through again.
        {u"  ", "Durand;Martin;O'Brien;Petit;", ""},
    };
    for (const auto& Cas : tabCas)
    {
        char16_t* psz = nullptr;
        const int32_t n = C(60, &psz, u"Client", Cas.pszFiltre);
        EXPECT_EQ(PlatformVersUtf8(psz != nullptr ? psz : u""), Cas.pszTexte)
            << PlatformVersUtf8(Cas.pszFiltre);
        C<void>(10, &psz);
        if (n == 0)
        {
            EXPECT_EQ(std::string(Cas.pszNoms), "") << PlatformVersUtf8(Cas.pszFiltre);
            continue;
        }
        EXPECT_EQ(sNoms(), Cas.pszNoms) << PlatformVersUtf8(Cas.pszFiltre);
    }
    // The count and the searches see the filter too.
    char16_t* psz = nullptr;
    ASSERT_EQ(C(60, &psz, u"Client", u"Ville = 'Paris'"), 1);
    C<void>(10, &psz);
    EXPECT_EQ(nNombre(u"Client"), 1);
    CValeurEssai Martin(Texte(u"Martin"));
    EXPECT_EQ(C(250, u"Client", u"Nom", Martin.p(), 0x4000), 0);

    // Filters the context cannot read: each refused with its reason, the filter kept.
    const struct
    {
        const char16_t* pszFiltre;
        const char* pszRaison;
    } tabErreurs[] = {
        {u"Ville = 'Lyon", "closing quote"},         {u"Pays = 'FR'", "unknown item"},
        {u"Ville 'Lyon'", "operator expected"},      {u"Ville =", "value expected"},
        {u"Notes = 'x'", "cannot be compared"},      {u"IDClient = 'deux'", "does not suit"},
        {u"(Ville = 'Lyon'", "without its"},         {u"Ville = 'Lyon' Nom", "unexpected"},
        {u"Ville ; 'Lyon'", "unexpected character"},
    };
    for (const auto& Cas : tabErreurs)
    {
        EXPECT_EQ(C(60, &psz, u"Client", Cas.pszFiltre), 0) << PlatformVersUtf8(Cas.pszFiltre);
        EXPECT_EQ(psz, nullptr);
        EXPECT_NE(sDerniereErreur().find(Cas.pszRaison), std::string::npos) << sDerniereErreur();
    }
    std::u16string sProfond(200, u'(');
    EXPECT_EQ(C(60, &psz, u"Client", sProfond.c_str()), 0);
    EXPECT_NE(sDerniereErreur().find("nested too deep"), std::string::npos);
    EXPECT_EQ(C(60, &psz, u"Inconnu", u"Ville = 'Lyon'"), 0);
    EXPECT_EQ(nNombre(u"Client"), 1);
    Libere(m_pContexte);
}

TEST_F(CContextesFaitsTest, AFilterChangedAppliesToReadsAlreadyMade)
{
    pContexteMaitre();
    for (const char16_t* pszNom : {u"Martin", u"O'Brien", u"Durand", u"Petit"})
        nAjouteClient(pszNom, std::u16string_view(pszNom) == u"Durand" ? u"Paris" : u"L'Isle");
    CValeurEssai Isle(Texte(u"L'Isle"));
    // A search continued binds the searched value and the position before the filter's values.
    const auto sTrouves = [&] {
        std::string s;
        for (int32_t n = C(252, u"Client", u"Ville", Isle.p(), 128); n != 0;
             n = C(127, u"Client", static_cast<const char16_t*>(nullptr), 128))
            s += sLit(u"Client", u"Nom") + ";";
        return s;
    };
    const struct
    {
        const char16_t* pszFiltre;
        const char* pszNoms;
        const char* pszTrouves;
        int32_t nNombre;
    } tabCas[] = {
        {u"", "Durand;Martin;O'Brien;Petit;", "Martin;O'Brien;Petit;", 4},
        {u"Nom <> 'O''Brien'", "Durand;Martin;Petit;", "Martin;Petit;", 3},
        {u"IDClient > 1 AND Nom <> 'Petit'", "Durand;O'Brien;", "O'Brien;", 2},
        {u"", "Durand;Martin;O'Brien;Petit;", "Martin;O'Brien;Petit;", 4},
    };
    for (const auto& Cas : tabCas)
    {
        char16_t* psz = nullptr;
        ASSERT_EQ(C(60, &psz, u"Client", Cas.pszFiltre), 1);
        C<void>(10, &psz);
        // Twice: the second time through the statements the first one kept.
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(sNoms(), Cas.pszNoms) << PlatformVersUtf8(Cas.pszFiltre);
            EXPECT_EQ(sTrouves(), Cas.pszTrouves) << PlatformVersUtf8(Cas.pszFiltre);
            EXPECT_EQ(nNombre(u"Client"), Cas.nNombre) << PlatformVersUtf8(Cas.pszFiltre);
        }
    }
    Libere(m_pContexte);
}

TEST_F(CContextesFaitsTest, ContextsOnTwoFoldersEachKeepTheirOwnFile)
{
    void* pMaitre = pContexteMaitre();
    void* pAutre = pFabrique(CODE_CONTEXTE, u"TQContextExtended");
    ASSERT_NE(pAutre, nullptr);
    const std::u16string sAutre = sDevice("Autre\\Client.fic");
    ASSERT_EQ(nAppelleSlot<int32_t>(pAutre, 36, sAutre.c_str(), u"Client", u""), 1);
    const auto sNom = [](char cDossier, int i) {
        return PlatformDepuisUtf8(cDossier + std::to_string(1000 + i));
    };
    // Writes to the two files in turn, each through its own connection.
    constexpr int NOMBRE = 200;
    for (int i = 0; i < NOMBRE; ++i)
    {
        m_pContexte = pMaitre;
        ASSERT_NE(nAjouteClient(sNom('M', i).c_str(), u"Lyon"), 0) << i;
        m_pContexte = pAutre;
        ASSERT_NE(nAjouteClient(sNom('A', i).c_str(), u"Nice"), 0) << i;
    }
    EXPECT_EQ(nNombre(u"Client"), NOMBRE);
    // A context released closes its file; the other goes on with its own.
    Libere(pAutre);
    m_pContexte = pMaitre;
    EXPECT_NE(nAjouteClient(u"Dernier", u"Lyon"), 0);
    EXPECT_EQ(nNombre(u"Client"), NOMBRE + 1);
    ASSERT_EQ(C(92, u"Client", u"Nom", 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom"), "Dernier");
    Libere(pMaitre);

    // A new context on a folder released finds every record written there.
    const struct
    {
        const char* pszChemin;
        int32_t nNombre;
        const char* pszPremier; // by name
    } tabDossiers[] = {{"Maitre\\Client.fic", NOMBRE + 1, "Dernier"},
                       {"Autre\\Client.fic", NOMBRE, "A1000"}};
    for (const auto& Dossier : tabDossiers)
    {
        DansContexte(sDevice(Dossier.pszChemin), u"Client", [&] {
            EXPECT_EQ(nNombre(u"Client"), Dossier.nNombre);
            ASSERT_EQ(C(92, u"Client", u"Nom", 128), 1);
            EXPECT_EQ(sLit(u"Client", u"Nom"), Dossier.pszPremier);
        });
    }
    // The open database's own context saw none of it.
    EXPECT_EQ(nNombre(u"Client"), 0);
}

TEST_F(CContextesFaitsTest, AManagerAttachesAContextFromTheSettingsItReads)
{
    {
        // Records for the master's folder, kept in its database.
        pContexteMaitre();
        nAjouteClient(u"Martin", u"Lyon");
        Libere(m_pContexte);
    }
    const std::u16string sMaitre = sDevice("Maitre") + u"\\";
    EcritReglages("app.ini", u"[CONNECT_RPL]\r\nPATH=" + sMaitre +
                                 u"\r\n[connect_master_rpl]\r\nNBCX=1\r\nNOM_1=Cnx\r\n"
                                 u"DATABASE_1=" +
                                 sMaitre +
                                 u"\r\nNBFILE=2\r\nFILE_1_NAME=\r\nFILE_2_NAME=Client\r\n"
                                 u"FILE_2_CNX=cnx\r\nFILE_2_PATH=X:\\\r\nFILE_2_FIC=Client.fic\r\n"
                                 u"[Vide]\r\nNBFILE=XX\r\n");
    void* pReglages = pCreeParametresHote(sDevice("app.ini"), u"phrase");
    // The settings object reads its file.
    char16_t sz[8];
    EXPECT_EQ(
        nAppelleSlot<int32_t>(pReglages, 10, u"Connect_Master_RPL", u"nom_1", u"", sz, int32_t{8}),
        3);
    EXPECT_EQ(std::u16string(sz), u"Cnx");
    EXPECT_EQ(
        nAppelleSlot<int32_t>(pReglages, 10, u"Vide", u"Absent", u"par défaut", sz, int32_t{4}), 3);
    EXPECT_EQ(std::u16string(sz), u"par");
    EXPECT_EQ(nAppelleSlot<int32_t>(pReglages, 12, u"Vide", u"NBFILE", int32_t{7}), 7);
    EXPECT_EQ(nAppelleSlot<int32_t>(pReglages, 17, u"Vide", u"Absent", u"CONNECT_MASTER_RPL",
                                    u"NBCX", int32_t{0}),
              1);
    EXPECT_EQ(nAppelleSlot<int32_t>(pReglages, 15, u"Vide", u"Absent", u"CONNECT_RPL", u"PATH", u"",
                                    sz, int32_t{8}),
              0);

    void* pErreur = pCreeErreurHote();
    for (int32_t nOptions : {5, 9})
    {
        void* pGestionnaire = pFabrique(CODE_GESTIONNAIRE, u"TQManager");
        void* p = pFabrique(CODE_CONTEXTE, u"TQContextExtended");
        ASSERT_NE(pGestionnaire, nullptr);
        EXPECT_EQ(nAppelleSlot<int32_t>(pGestionnaire, 13, pReglages, pErreur, p, nOptions), 1)
            << PlatformVersUtf8(LitObjetErreur(pErreur).sMessage);
        // Not a context of the host's: refused.
        EXPECT_EQ(nAppelleSlot<int32_t>(pGestionnaire, 13, pReglages, pErreur, m_pPropre, nOptions),
                  0);
        nAppelleSlot<void>(pGestionnaire, 6);
        m_pContexte = p;
        EXPECT_EQ(sNoms(), "Martin;") << nOptions;
        Libere(p);
    }
    DetruitParametresHote(pReglages);

    // Settings that name no database: the reason goes to the error object.
    EcritReglages("vide.ini", u"[CONNECT_MASTER_RPL]\r\nNBFILE=1\r\nFILE_1_NAME=Client\r\n");
    pReglages = pCreeParametresHote(sDevice("vide.ini"), u"phrase");
    for (int32_t nOptions : {5, 9})
    {
        void* pGestionnaire = pFabrique(CODE_GESTIONNAIRE, u"TQManager");
        void* p = pFabrique(CODE_CONTEXTE, u"TQContextExtended");
        VideErreurHote(pErreur);
        EXPECT_EQ(nAppelleSlot<int32_t>(pGestionnaire, 13, pReglages, pErreur, p, nOptions), 0);
        EXPECT_FALSE(LitObjetErreur(pErreur).sMessage.empty()) << nOptions;
        nAppelleSlot<void>(pGestionnaire, 6);
        Libere(p);
    }
    DetruitParametresHote(pReglages);
    LibereErreurHote(pErreur);
}

TEST_F(CContextesFaitsTest, ProgressObjectsRecordTheirCallsInOrder)
{
    void* p = pCreeProgressionHote();
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 0, int32_t{4}), 1);
    EXPECT_EQ(nAppelleSlot<int32_t>(p, 1, int32_t{25577}), 1);
    EXPECT_EQ(AppelsProgression(p), (std::vector<stEtapeProgression>{{0, 4}, {1, 25577}}));
    DetruitProgressionHote(p);
}
} // namespace
