// The device access component as the host sees it: its tables and numbers, its error texts, and
// the resolution of volume and table names every cdb function runs, over real volume files.
#include "ConstructeurVolume.h"
#include "EssaiCE.h"
#include "host/FixtureHote.h"

#include <common/Pannes.h>

#include <host/InterfaceBinaire.h>
#include <host/ObjetsHote.h>
#include <host/Slots.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace hote;

namespace
{
namespace fs = std::filesystem;

constexpr CEPROPID PROP_NOM = (1 << 16) | CEVT_LPWSTR;
constexpr CEPROPID PROP_AGE = (2 << 16) | CEVT_I4;

class CComposanteCETest : public CEssaiCE
{
protected:
    // Two tables described by the catalogs; the volume file at \<name>.
    static bool bVolumeClients(const char16_t* pszChemin, bool bCatalogues = true)
    {
        return bConstruitVolume(
            pszChemin,
            {{u"Clients",
              {{u"Nom", PROP_NOM}, {u"Age", PROP_AGE}, {u"Ville", (3 << 16) | CEVT_LPWSTR}},
              {{ValeurTexte(PROP_NOM, u"Dubois"), ValeurEntier(PROP_AGE, 40)},
               {ValeurTexte(PROP_NOM, u"Martin"), ValeurEntier(PROP_AGE, 30)},
               {ValeurTexte(PROP_NOM, u"Durand")}}},
             {u"Produits", {{u"Libell\u00e9", PROP_NOM}}, {}}},
            bCatalogues);
    }
};

TEST_F(CComposanteCETest, NumbersAndTextsOfTheComponent)
{
    const PFN_INFO pfnInfo = m_Composante.Entrees().pfnInfo;
    const struct
    {
        int32_t nRequete;
        uintptr_t nAttendu;
    } tabCas[] = {{0, 5},   {1, 41},  {2, 158}, {3, 1},   {5, 0},  {13, 0}, {21, 0},
                  {24, 54}, {26, 69}, {27, 0},  {34, 71}, {35, 0}, {36, 0}};
    for (const auto& Cas : tabCas)
        EXPECT_EQ(pfnInfo(Cas.nRequete, 0), Cas.nAttendu) << Cas.nRequete;
    for (int32_t nRequete : {23, 25, 33})
        EXPECT_NE(pfnInfo(nRequete, 0), 0u) << nRequete;
    for (int32_t nLangue : {0, 1})
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(pfnInfo(4, nLangue))), u"");
    EXPECT_EQ(m_Composante.Entrees().pfnQueryProxy(61), nullptr);
    EXPECT_EQ(nAppelleSlot<int32_t>(m_Composante.pGetComposante(), SLOT_NUMERO_COMPOSANTE), 41);
    EXPECT_EQ(m_Composante.nGetNumero(), 41);
}

TEST_F(CComposanteCETest, TablesHoldTheRowsAsListed)
{
    ASSERT_EQ(m_Composante.Fonctions().size(), 71u);
    ASSERT_EQ(m_Composante.Constantes().size(), 54u);
    ASSERT_EQ(m_Composante.Proprietes().size(), 69u);

    // Rows at the edges and the syntaxes that differ most; entry points present or not.
    const struct
    {
        size_t nIndex;
        const char16_t* pszFrancais;
        const char16_t* pszAnglais;
        uint32_t nDrapeaux;
        std::vector<std::vector<uint32_t>> tabSignatures; // result, then parameters
        std::vector<bool> tabEntrees;
    } tabFonctions[] = {
        {0, u"ceConnecte", u"ceConnect", 0x28618, {{1}, {1, 8}}, {false, false}},
        {1, u"ceD\u00e9connecte", u"ceDisconnect", 0x28618, {{1}}, {false}},
        {7, u"cdbOuvre", u"cdbOpen", 0x28418, {{1, 18, 18}}, {true}},
        {10,
         u"cdbCol",
         u"cdbCol",
         0x28418,
         {{31, 18, 18, 8}, {31, 18, 18, 8, 8}, {31, 18, 18, 18}, {31, 18, 18, 18, 8}},
         {true, true, true, true}},
        {13, u"cdbLitPr\u00e9c\u00e9dent", u"cdbReadPrevious", 0x28418, {{1, 18, 18}}, {true}},
        {32,
         u"ceRegistreLit",
         u"ceRegistryQueryValue",
         0x28618,
         {{31, 18, 18}, {31, 18, 18, 16385}, {31, 18, 8}, {31, 18, 8, 16385}},
         {false, false, false, false}},
        {53, u"ClavierVisible", u"SIPVisible", 0x2841c, {{1}, {1, 1}}, {true, true}},
        {56,
         u"AutoLanceAjoute",
         u"AutoRunAdd",
         0x28418,
         {{0, 8, 18, 18}, {0, 8, 18}},
         {false, true}},
        {59, u"PhotoCapture", u"PhotoCapture", 0x2841d, {{30}}, {false}},
        {60,
         u"SIMEcrit",
         u"SIMWrite",
         0x2841c,
         {{0, 18, 18}, {0, 18, 18, 8}, {0, 8, 18, 18}, {0, 8, 18, 18, 8}},
         {true, true, true, true}},
        {70, u"ceInfoOEM", u"ceOEMInfo", 0x28618, {{19}}, {false}},
    };
    for (const auto& Attendu : tabFonctions)
    {
        const stFonctionHote& F = m_Composante.Fonctions()[Attendu.nIndex];
        SCOPED_TRACE(PlatformVersUtf8(Attendu.pszAnglais));
        EXPECT_EQ(F.sNomFrancais, Attendu.pszFrancais);
        EXPECT_EQ(F.sNomAnglais, Attendu.pszAnglais);
        EXPECT_EQ(F.nDrapeaux, Attendu.nDrapeaux);
        EXPECT_EQ(F.nNumero, (Attendu.tabSignatures.size() << 24) | (41u << 16) | Attendu.nIndex);
        ASSERT_EQ(F.tabSyntaxes.size(), Attendu.tabSignatures.size());
        for (size_t k = 0; k < F.tabSyntaxes.size(); ++k)
        {
            std::vector<uint32_t> tab = {F.tabSyntaxes[k].nTypeRetour};
            tab.insert(tab.end(), F.tabSyntaxes[k].tabTypes.begin(),
                       F.tabSyntaxes[k].tabTypes.end());
            EXPECT_EQ(tab, Attendu.tabSignatures[k]) << k;
            EXPECT_EQ(F.tabSyntaxes[k].pfnPointEntree != nullptr, Attendu.tabEntrees[k]) << k;
        }
    }
    // Every row's number word and every cdb row's entry points.
    for (size_t i = 0; i < m_Composante.Fonctions().size(); ++i)
    {
        const stFonctionHote& F = m_Composante.Fonctions()[i];
        EXPECT_EQ(F.nNumero & 0xFFFFFF, (41u << 16) | i);
        if (F.sNomAnglais.rfind(u"cdb", 0) == 0)
        {
            for (const stSyntaxeHote& S : F.tabSyntaxes)
                EXPECT_NE(S.pfnPointEntree, nullptr) << PlatformVersUtf8(F.sNomAnglais);
        }
    }

    const struct
    {
        size_t nIndex;
        const char16_t* pszFrancais;
        uint32_t nDrapeaux, nType;
        uintptr_t nValeur;
        const char16_t* pszTexte;
    } tabConstantes[] = {
        {0, u"cePCVersPocket", 0x618, 8, 1, u""},
        {8, u"cdbParIdentifiant", 0x418, 8, 16, u""},
        {9, u"cePremierFichier", 0x618, 0, 0, u""},
        {25, u"cdbContact", 0x418, 18, 0, u"Contacts Database"},
        {28, u"cdbT\u00e2che", 0x418, 18, 0, u"Tasks Database"},
        {30, u"cdbCommencePar", 0x418, 8, 512, u""},
        {42, u"simDernierAppel", 0x41c, 8, 4, u""},
        {53, u"ceProcesseurARMv4T", 0x618, 18, 0, u"ARMv4T"},
    };
    for (const auto& Attendu : tabConstantes)
    {
        const stConstanteHote& C = m_Composante.Constantes()[Attendu.nIndex];
        SCOPED_TRACE(PlatformVersUtf8(Attendu.pszFrancais));
        EXPECT_EQ(C.sNomFrancais, Attendu.pszFrancais);
        EXPECT_EQ(C.nDrapeaux, Attendu.nDrapeaux);
        EXPECT_EQ(C.nType, Attendu.nType);
        if (Attendu.nType == 18)
        {
            EXPECT_EQ(C.sTexte, Attendu.pszTexte);
        }
        else
        {
            EXPECT_EQ(C.nValeur, Attendu.nValeur);
        }
    }

    const struct
    {
        size_t nIndex;
        const char16_t* pszFrancais;
        const char16_t* pszAnglais;
    } tabProprietes[] = {
        {0, u"cdbContact.Nom", u"cdbContact.Name"},
        {43, u"cdbContact.DateAnniversaire", u"cdbContact.Birthday"},
        {65, u"cdbT\u00e2che.Sensiblit\u00e9", u"cdbTask.Sensitivity"},
        {68, u"cdbT\u00e2che.Cat\u00e9gorie", u"cdbTask.Category"},
    };
    for (const auto& Attendu : tabProprietes)
    {
        const stProprieteHote& P = m_Composante.Proprietes()[Attendu.nIndex];
        EXPECT_EQ(P.sNomFrancais, Attendu.pszFrancais);
        EXPECT_EQ(P.sNomAnglais, Attendu.pszAnglais);
        EXPECT_EQ(P.nDrapeaux, 0x18u);
        EXPECT_EQ(P.nType, 31u);
        EXPECT_EQ(P.nIndex, static_cast<int32_t>(Attendu.nIndex + 1));
    }
}

TEST_F(CComposanteCETest, MessageTextsByIdThroughTheExport)
{
    std::u16string sTexte;
    // Characters written with the terminator.
    EXPECT_EQ(m_Composante.nTexteMessage(3729, sTexte), 37);
    EXPECT_EQ(sTexte, u"Impossible d'ouvrir le fichier '%1'.");
    EXPECT_EQ(m_Composante.nTexteMessage(28124, sTexte), 54);
    EXPECT_EQ(sTexte, u"Impossible de renommer le fichier <%2!s!> en <%1!s!>.");
    EXPECT_EQ(m_Composante.nTexteMessage(3737, sTexte), 0);
}

TEST_F(CComposanteCETest, OpenAndCloseVolumesWithTheirErrors)
{
    ASSERT_TRUE(bVolumeClients(u"\\clients.cdb"));
    EXPECT_EQ(nAppelle(u"cdbOpen", {T(u"Base"), T(u"\\clients.cdb")}), 1);
    SansErreur();
    // The same name again, whatever the file, in any case and accents.
    EXPECT_EQ(nAppelle(u"cdbOuvre", {T(u"BAS\u00c9"), T(u"\\autre.cdb")}), 0);
    VerifieErreur(
        410301, 3,
        u"La base de donn\u00e9es 'BAS\u00c9' ('\\autre.cdb') est d\u00e9j\u00e0 ouverte.");

    std::ofstream(m_Racine / "texte.cdb") << "pas un volume";
    const struct
    {
        const char16_t* pszFichier;
    } tabRefus[] = {{u"\\absent.cdb"}, {u"\\texte.cdb"}, {u"\\..\\dehors.cdb"}, {u"relatif.cdb"}};
    for (const auto& Cas : tabRefus)
    {
        EXPECT_EQ(nAppelle(u"cdbOpen", {T(u"Autre"), T(Cas.pszFichier)}), 0);
        VerifieErreur(410302, 2,
                      u"Impossible d'ouvrir le fichier de base de donn\u00e9es '" +
                          std::u16string(Cas.pszFichier) + u"' sur le pocket.");
    }

    EXPECT_EQ(nAppelle(u"cdbClose", {T(u"base")}), 1);
    SansErreur();
    EXPECT_EQ(nAppelle(u"cdbClose", {T(u"Base")}), 0);
    VerifieErreur(410300, 2, u"La base de donn\u00e9es 'Base' n'est pas ouverte.");
    // Closed, the file is unmounted and may be opened again.
    EXPECT_EQ(nAppelle(u"cdbOpen", {T(u"Base"), T(u"\\CLIENTS.cdb")}), 1);
}

TEST_F(CComposanteCETest, AVolumeWithoutCatalogsStaysMountedAndOpenAnswersFalseSilently)
{
    ASSERT_TRUE(bVolumeClients(u"\\nu.cdb", false));
    EXPECT_EQ(nAppelle(u"cdbOpen", {T(u"Nu"), T(u"\\nu.cdb")}), 0);
    VerifieErreur(0, 1, u"");
    // It is in the list: its tables open (without column names), and its name is taken.
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u"Nu"), T(u"Clients")}), 3);
    EXPECT_EQ(nAppelle(u"cdbOpen", {T(u"Nu"), T(u"\\nu.cdb")}), 0);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410301u);
    EXPECT_EQ(nAppelle(u"cdbClose", {T(u"Nu")}), 1);
}

TEST_F(CComposanteCETest, ReadsOnAMountedVolumeAndTheStateFunctions)
{
    ASSERT_TRUE(bVolumeClients(u"\\clients.cdb"));
    ASSERT_EQ(nAppelle(u"cdbOpen", {T(u"B"), T(u"\\clients.cdb")}), 1);
    // Never opened: out, not found, no record number, and no error.
    EXPECT_EQ(nAppelle(u"cdbOut", {T(u"B"), T(u"Clients")}), 1);
    EXPECT_EQ(nAppelle(u"cdbFound", {T(u"B"), T(u"Clients")}), 0);
    EXPECT_EQ(nAppelle(u"cdbRecNum", {T(u"B"), T(u"Clients")}), -1);
    SansErreur();
    // Functions that need an open table say so.
    EXPECT_EQ(nAppelle(u"cdbModify", {T(u"B"), T(u"Clients")}), 0);
    VerifieErreur(410304, 3, u"Le fichier 'Clients' n'est pas ouvert.");

    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u"B"), T(u"clients")}), 3);
    // Columns come from the catalog.
    EXPECT_EQ(nAppelle(u"cdbNbCol", {T(u"B"), T(u"Clients")}), 3);
    EXPECT_EQ(nAppelle(u"cdbReadFirst", {T(u"B"), T(u"Clients")}), 1);
    const int64_t nPremier = nAppelle(u"cdbRecNum", {T(u"B"), T(u"Clients")});
    EXPECT_GT(nPremier, 0);
    EXPECT_EQ(nAppelle(u"cdbFound", {T(u"B"), T(u"")}), 1);
    EXPECT_EQ(nAppelle(u"cdbReadNext", {T(u"B"), T(u"Clients")}), 1);
    EXPECT_EQ(nAppelle(u"cdbReadNext", {T(u"B"), T(u"Clients")}), 1);
    EXPECT_EQ(nAppelle(u"cdbReadNext", {T(u"B"), T(u"Clients")}), 0);
    VerifieErreur(410319, 2, u"Impossible de lire l'enregistrement demand\u00e9.");
    EXPECT_EQ(nAppelle(u"cdbOut", {T(u"B"), T(u"Clients")}), 1);
    EXPECT_EQ(nAppelle(u"cdbRead", {T(u"B"), T(u"Clients"), E(nPremier)}), 1);
    EXPECT_EQ(nAppelle(u"cdbRecNum", {T(u"B"), T(u"Clients")}), nPremier);
    EXPECT_EQ(nAppelle(u"cdbReadLast", {T(u"B"), T(u"Clients")}), 1);
    EXPECT_EQ(nAppelle(u"cdbReadPrevious", {T(u"B"), T(u"Clients")}), 1);

    // A table the volume lacks.
    EXPECT_EQ(nAppelle(u"cdbReadFirst", {T(u"B"), T(u"Absente")}), 0);
    VerifieErreur(410303, 2, u"Impossible d'ouvrir le fichier 'Absente'.");
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u"B"), T(u"Absente")}), -1);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410303u);
    // The catalogs are tables like the others.
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u"B"), T(u"MSysTables")}), 2);
    // The volume's tables are the names its catalog holds, in row order.
    const stResultatHote Liste = Appelle(u"cdbListFile", {T(u"B")});
    EXPECT_EQ(Liste.nType, 19);
    EXPECT_EQ(Liste.sTexte, u"Clients\r\nProduits");
}

// The store counts records in 16 bits: 65535 is still a count, a table past it fails instead of
// answering 65535.
TEST_F(CComposanteCETest, ACountPast65535RecordsFailsInsteadOfPassingForTheCount)
{
    ASSERT_TRUE(bVolumeClients(u"\\clients.cdb"));
    // Records added in one transaction straight in the file: a record at a time takes too long.
    const auto Ajoute = [&](int nNombre) {
        sqlite3* pBase = nullptr;
        ASSERT_EQ(sqlite3_open((m_Racine / "clients.cdb").c_str(), &pBase), SQLITE_OK);
        const std::string sSql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < " +
                                 std::to_string(nNombre) +
                                 ") INSERT INTO objets(base) SELECT (SELECT oid FROM bases WHERE "
                                 "nom = 'Clients') FROM n";
        EXPECT_EQ(sqlite3_exec(pBase, sSql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(pBase);
    };
    Ajoute(65535 - 3);
    ASSERT_EQ(nAppelle(u"cdbOpen", {T(u"B"), T(u"\\clients.cdb")}), 1);
    ASSERT_EQ(nAppelle(u"cdbReadFirst", {T(u"B"), T(u"Clients")}), 1);
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u"B"), T(u"Clients")}), 65535);
    SansErreur();
    ASSERT_EQ(nAppelle(u"cdbClose", {T(u"B")}), 1);
    Ajoute(70003 - 65535);
    ASSERT_EQ(nAppelle(u"cdbOpen", {T(u"B"), T(u"\\clients.cdb")}), 1);
    ASSERT_EQ(nAppelle(u"cdbReadFirst", {T(u"B"), T(u"Clients")}), 1);
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u"B"), T(u"Clients")}), -1);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410306u);
    // The table's position did not move.
    EXPECT_EQ(nAppelle(u"cdbReadNext", {T(u"B"), T(u"Clients")}), 1);
    EXPECT_EQ(Appelle(u"cdbCol", {T(u"B"), T(u"Clients"), T(u"Nom")}).sTexte, u"Martin");
}

TEST_F(CComposanteCETest, ResolutionOfVolumeAndTableNames)
{
    // Both names empty before any resolution.
    EXPECT_EQ(nAppelle(u"cdbReadFirst", {T(u""), T(u"")}), 0);
    VerifieErreur(410300, 3, u"La base de donn\u00e9es '' n'est pas ouverte.");
    EXPECT_EQ(nAppelle(u"cdbFound", {T(u""), T(u"")}), 0);
    EXPECT_EQ(nAppelle(u"cdbOut", {T(u""), T(u"")}), 1);
    EXPECT_EQ(nAppelle(u"cdbRecNum", {T(u"Inconnu"), T(u"t")}), -1);
    VerifieErreur(410300, 3, u"La base de donn\u00e9es 'Inconnu' n'est pas ouverte.");

    // A table name alone: the system store, unless it names a Pocket Outlook table exactly.
    ASSERT_NE(nConstruitBaseSysteme({u"contacts database", {}, {{ValeurEntier(PROP_AGE, 1)}}}), 0u);
    ASSERT_NE(nConstruitBaseSysteme({u"Magasin", {}, {{ValeurEntier(PROP_AGE, 1)}, {}}}), 0u);
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u""), T(u"contacts database")}), 1);
    SansErreur();
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u""), T(u"Magasin")}), 2);
    // Both empty: the last volume and its current table.
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u""), T(u"")}), 2);
    // No catalog on the system store: no columns without a current record.
    EXPECT_EQ(nAppelle(u"cdbNbCol", {T(u""), T(u"Magasin")}), -1);
    VerifieErreur(410317, 2, u"Il n'y a pas d'enregistrement courant dans le fichier 'Magasin'.");
    EXPECT_EQ(nAppelle(u"cdbReadFirst", {T(u""), T(u"Magasin")}), 1);
    EXPECT_EQ(nAppelle(u"cdbNbCol", {T(u""), T(u"Magasin")}), 1);
    // The system store lists every database it holds, without a final line end.
    EXPECT_EQ(Appelle(u"cdbListFile", {T(u"")}).sTexte, u"contacts database\r\nMagasin");

    // The Pocket Outlook tables are folders of the object model; its contacts are the system
    // store's database of that name.
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u""), T(u"Contacts Database")}), 1);
    SansErreur();
    EXPECT_EQ(nAppelle(u"cdbReadFirst", {T(u""), T(u"Tasks Database")}), 0);
    VerifieErreur(410305, 2, u"Echec de positionnement dans le fichier 'Tasks Database'.");
    // The last volume is now the Pocket Outlook one.
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u""), T(u"")}), 0);
    EXPECT_EQ(Appelle(u"cdbListFile", {T(u"")}).sTexte,
              u"Appointments Database\r\nTasks Database\r\nContacts Database");
    // An empty name closes the most recent volume without a name: Pocket Outlook, then the
    // system store; a later resolution makes a new one.
    EXPECT_EQ(nAppelle(u"cdbClose", {T(u"")}), 1);
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u""), T(u"")}), -1);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410300u);
    EXPECT_EQ(nAppelle(u"cdbClose", {T(u"")}), 1);
    EXPECT_EQ(nAppelle(u"cdbClose", {T(u"")}), 0);
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u""), T(u"Magasin")}), 2);
}

TEST_F(CComposanteCETest, AZeroConversionSwitchWritesAnEmptyText)
{
    ASSERT_TRUE(bVolumeClients(u"\\clients.cdb"));
    ASSERT_EQ(nAppelle(u"cdbOpen", {T(u"B"), T(u"\\clients.cdb")}), 1);
    ASSERT_EQ(nAppelle(u"cdbReadFirst", {T(u"B"), T(u"Clients")}), 1);
    for (uintptr_t nSwitch : {uintptr_t{0}, uintptr_t{1}})
    {
        VM().Config().nReponseParametre = nSwitch;
        VM().Compteurs().nParametresDemandes = 0;
        EXPECT_EQ(nAppelle(u"cdbWriteCol", {T(u"B"), T(u"Clients"), E(1), T(u"Xavier")}), 1);
        EXPECT_EQ(Appelle(u"cdbCol", {T(u"B"), T(u"Clients"), E(1)}).sTexte,
                  nSwitch != 0 ? u"Xavier" : u"");
        // Asked for argument 4, with the call's count.
        EXPECT_EQ(VM().Compteurs().nParametresDemandes, 1);
        EXPECT_EQ(VM().Compteurs().nDernierParametre, 4);
        EXPECT_EQ(VM().Compteurs().nDernierNbParametres, 4);
    }
    // Names that do not resolve fail on the resolution first.
    EXPECT_EQ(nAppelle(u"cdbWriteCol", {T(u"X"), T(u"Clients"), E(1), T(u"x")}), 0);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410300u);
}
} // namespace

namespace
{
// Loading, opening a volume, reading, listing and counting, then unloading: every allocation
// step fails cleanly in turn, and nothing is left behind.
TEST_F(CComposanteCETest, AVolumeSessionFailsCleanlyAtEveryAllocation)
{
    m_Composante.Decharge();
    ASSERT_TRUE(bVolumeClients(u"\\pannes.cdb"));
    ParcoursPannes(PANNE_MEMOIRE, [&] {
        CHoteComposante Composante;
        if (!Composante.bCharge(sChemin("ZN140CE.so")))
            return false;
        stResultatHote Resultat;
        std::string sErreur;
        const auto bAppel = [&](const char16_t* pszFonction, std::vector<stValeurHote> tab) {
            return Composante.bAppelle(*Composante.pTrouveFonction(pszFonction), tab, Resultat,
                                       sErreur);
        };
        // Opening the catalogs failing is the silent path of cdbOpen: false without a text.
        if (!bAppel(u"cdbOpen", {T(u"P"), T(u"\\pannes.cdb")}) || Resultat.nEntier != 1)
        {
            Composante.Decharge();
            return false;
        }
        bool bReussi = bAppel(u"cdbReadFirst", {T(u"P"), T(u"Clients")}) && Resultat.nEntier == 1;
        bReussi = bReussi && bAppel(u"cdbListFile", {T(u"P")}) &&
                  Resultat.sTexte == u"Clients\r\nProduits";
        bReussi = bReussi && bAppel(u"cdbNbRec", {T(u"P"), T(u"Clients")}) && Resultat.nEntier == 3;
        // A failed step leaves its error, never a half-made answer.
        if (!bReussi)
        {
            EXPECT_NE(Composante.LitErreur().nNiveau, 1);
        }
        Composante.Decharge();
        return bReussi;
    });
}
} // namespace

namespace
{
constexpr CEPROPID PROP_NE = (4 << 16) | CEVT_FILETIME;
// Type words of value records.
constexpr uint16_t TYPE_VALEUR_ENTIER_4 = 8;
constexpr uint16_t TYPE_VALEUR_NON_SIGNE_8 = 5;
constexpr uint16_t MARQUE_VALEUR_NULLE = 0x100;
constexpr uint16_t TYPE_VALEUR_CHAINE = 18;
// What a failed cdbCol answers, whatever failed.
constexpr uint16_t CHAINE_NULLE = TYPE_VALEUR_CHAINE | MARQUE_VALEUR_NULLE;

// A table sorted on its names, with every column type the catalog may give.
bool bVolumeContacts(const char16_t* pszChemin)
{
    return bConstruitVolume(pszChemin,
                            {{u"Contacts",
                              {{u"Nom", PROP_NOM},
                               {u"Age", PROP_AGE},
                               {u"N\u00e9", PROP_NE},
                               {u"Taille", (6 << 16) | CEVT_R8},
                               {u"Actif", (7 << 16) | CEVT_BOOL}},
                              {{ValeurTexte(PROP_NOM, u"Martin"), ValeurEntier(PROP_AGE, 30)},
                               {ValeurTexte(PROP_NOM, u"Dubois"), ValeurEntier(PROP_AGE, 40)},
                               {ValeurTexte(PROP_NOM, u"Du"), ValeurEntier(PROP_AGE, 50)},
                               {ValeurTexte(PROP_NOM, u"Durand")}},
                              PROP_NOM}});
}

class CColonnesCETest : public CComposanteCETest
{
protected:
    void SetUp() override
    {
        CComposanteCETest::SetUp();
        ASSERT_TRUE(bVolumeContacts(u"\\contacts.cdb"));
        ASSERT_EQ(nAppelle(u"cdbOpen", {T(u"V"), T(u"\\contacts.cdb")}), 1);
    }
    stResultatHote Col(stValeurHote Colonne, int64_t nOption = 0)
    {
        return Appelle(u"cdbCol", {T(u"V"), T(u"Contacts"), std::move(Colonne), E(nOption)});
    }
    bool bEcrit(stValeurHote Colonne, stValeurHote Valeur)
    {
        return nAppelle(u"cdbWriteCol",
                        {T(u"V"), T(u"Contacts"), std::move(Colonne), std::move(Valeur)}) == 1;
    }
    int64_t nCherche(const char16_t* pszValeur, int64_t nOption)
    {
        return nAppelle(u"cdbReadSeek",
                        {T(u"V"), T(u"Contacts"), T(u"Nom"), T(pszValeur), E(nOption)});
    }
};

TEST_F(CColonnesCETest, ColumnsByNameAndPositionWithTheirTypesAndErrors)
{
    // Before any read: no current record, by name and by position.
    EXPECT_EQ(Col(T(u"Nom")).nTypeValeur, CHAINE_NULLE);
    VerifieErreur(410315, 2,
                  u"Il n'y a pas d'enregistrement courant. Impossible d'acc\u00e9der \u00e0 la "
                  u"colonne 'Nom'.");
    EXPECT_EQ(Col(E(2)).nTypeValeur, CHAINE_NULLE);
    VerifieErreur(410314, 2,
                  u"Il n'y a pas d'enregistrement courant. Impossible d'acc\u00e9der \u00e0 la "
                  u"colonne 2.");
    // The handle follows the sort on names: Du, Dubois, Durand, Martin.
    ASSERT_EQ(nAppelle(u"cdbReadFirst", {T(u"V"), T(u"Contacts")}), 1);
    ASSERT_EQ(nAppelle(u"cdbReadNext", {T(u"V"), T(u"Contacts")}), 1);
    EXPECT_EQ(Col(T(u"nom")).sTexte, u"Dubois");
    const stResultatHote Age = Col(E(2));
    EXPECT_EQ(Age.sTexte, u"40");
    EXPECT_EQ(Age.nTypeValeur, TYPE_VALEUR_ENTIER_4);
    const std::string sOid = std::to_string(nAppelle(u"cdbRecNum", {T(u"V"), T(u"Contacts")}));
    EXPECT_EQ(Col(T(u"OID")).sTexte, std::u16string(sOid.begin(), sOid.end()));
    // A column the record lacks is a null value of its type.
    const stResultatHote Ne = Col(T(u"Ne"));
    EXPECT_EQ(Ne.nTypeValeur & 0xFF, TYPE_VALEUR_NON_SIGNE_8);
    EXPECT_TRUE(Ne.nTypeValeur & MARQUE_VALEUR_NULLE);
    SansErreur();
    struct
    {
        stValeurHote Colonne;
        uint32_t nId;
        std::u16string sMessage;
    } tabCas[] = {
        {T(u"Pays"), 410312, u"La colonne 'Pays' n'existe pas dans le fichier 'Contacts'."},
        {E(6), 410308,
         u"L'indice de la colonne <6> n'est pas valide. Il doit \u00eatre compris entre 1 et 5."},
        {E(0), 410308,
         u"L'indice de la colonne <0> n'est pas valide. Il doit \u00eatre compris entre 1 et 5."},
    };
    for (const auto& Cas : tabCas)
    {
        EXPECT_EQ(Col(Cas.Colonne).nTypeValeur, CHAINE_NULLE);
        VerifieErreur(Cas.nId, 2, Cas.sMessage);
    }
    // A volume nobody opened.
    EXPECT_EQ(Appelle(u"cdbCol", {T(u"Autre"), T(u"Contacts"), T(u"Nom")}).nTypeValeur,
              CHAINE_NULLE);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410300u);
}

TEST_F(CColonnesCETest, WritesAreLostByAReadAndSavedByModifyOrAdd)
{
    ASSERT_EQ(nAppelle(u"cdbReadLast", {T(u"V"), T(u"Contacts")}), 1); // Martin
    const int64_t nMartin = nAppelle(u"cdbRecNum", {T(u"V"), T(u"Contacts")});
    // A write then a read: the written value is gone.
    EXPECT_TRUE(bEcrit(T(u"Age"), E(31)));
    EXPECT_EQ(Col(T(u"Age")).sTexte, u"31");
    ASSERT_EQ(nAppelle(u"cdbRead", {T(u"V"), T(u"Contacts"), E(0)}), 1);
    EXPECT_EQ(Col(T(u"Age")).sTexte, u"30");
    // Saved by modify, kept on this record and after reading it again.
    EXPECT_TRUE(bEcrit(T(u"Age"), E(32)));
    EXPECT_TRUE(bEcrit(E(3), T(u"20240315")));
    EXPECT_EQ(nAppelle(u"cdbModify", {T(u"V"), T(u"Contacts")}), 1);
    EXPECT_EQ(Col(T(u"Age")).sTexte, u"32");
    ASSERT_EQ(nAppelle(u"cdbRead", {T(u"V"), T(u"Contacts"), E(nMartin)}), 1);
    EXPECT_EQ(Col(T(u"Age")).sTexte, u"32");
    // A date alone is noon local time of that day.
    EXPECT_EQ(Col(T(u"N\u00e9"), 256).sTexte.substr(0, 10), u"2024031512");
    // Add copies the current record with the written columns changed.
    EXPECT_TRUE(bEcrit(T(u"Nom"), T(u"Zo\u00e9")));
    EXPECT_EQ(nAppelle(u"cdbAdd", {T(u"V"), T(u"Contacts")}), 1);
    const int64_t nZoe = nAppelle(u"cdbRecNum", {T(u"V"), T(u"Contacts")});
    EXPECT_NE(nZoe, nMartin);
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u"V"), T(u"Contacts")}), 5);
    ASSERT_EQ(nAppelle(u"cdbRead", {T(u"V"), T(u"Contacts"), E(nZoe)}), 1);
    EXPECT_EQ(Col(T(u"Nom")).sTexte, u"Zo\u00e9");
    EXPECT_EQ(Col(T(u"N\u00e9"), 256).sTexte.substr(0, 10), u"2024031512");
    // Delete leaves no current record.
    EXPECT_EQ(nAppelle(u"cdbDelete", {T(u"V"), T(u"Contacts")}), 1);
    EXPECT_EQ(nAppelle(u"cdbOut", {T(u"V"), T(u"Contacts")}), 1);
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u"V"), T(u"Contacts")}), 4);
    EXPECT_EQ(nAppelle(u"cdbDelete", {T(u"V"), T(u"Contacts")}), 0);
    VerifieErreur(410317, 2, u"Il n'y a pas d'enregistrement courant dans le fichier 'Contacts'.");
    // A value the column's type cannot take.
    ASSERT_EQ(nAppelle(u"cdbReadFirst", {T(u"V"), T(u"Contacts")}), 1);
    EXPECT_FALSE(bEcrit(T(u"Age"), T(u"douze")));
    VerifieErreur(410313, 2, u"La valeur n'est pas compatible avec le type de la colonne.");
}

TEST_F(CColonnesCETest, WritesStampTheCatalogWithoutMovingItsCurrentRecord)
{
    ASSERT_EQ(nAppelle(u"cdbReadFirst", {T(u"V"), T(u"MSysTables")}), 1);
    const int64_t nLigne = nAppelle(u"cdbRecNum", {T(u"V"), T(u"MSysTables")});
    EXPECT_EQ(Appelle(u"cdbCol", {T(u"V"), T(u"MSysTables"), E(3)}).sTexte, u"0");
    ASSERT_EQ(nAppelle(u"cdbReadFirst", {T(u"V"), T(u"Contacts")}), 1);
    EXPECT_TRUE(bEcrit(T(u"Age"), E(51)));
    EXPECT_EQ(nAppelle(u"cdbModify", {T(u"V"), T(u"Contacts")}), 1);
    EXPECT_EQ(nAppelle(u"cdbRecNum", {T(u"V"), T(u"MSysTables")}), nLigne);
    ASSERT_EQ(nAppelle(u"cdbRead", {T(u"V"), T(u"MSysTables"), E(0)}), 1);
    EXPECT_NE(Appelle(u"cdbCol", {T(u"V"), T(u"MSysTables"), E(3)}).sTexte, u"0");
}

TEST_F(CColonnesCETest, SearchesEqualAndStartsWith)
{
    // Equal: the one Dubois, then no next equal.
    EXPECT_EQ(nCherche(u"Dubois", 0), 1);
    EXPECT_EQ(Col(T(u"Age")).sTexte, u"40");
    EXPECT_EQ(nAppelle(u"cdbReadNext", {T(u"V"), T(u"Contacts")}), 0);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410319u);
    // Starts with: Du itself, Dubois, Durand, then Martin ends it.
    EXPECT_EQ(nCherche(u"Du", 512), 1);
    EXPECT_EQ(Col(T(u"Nom")).sTexte, u"Du");
    EXPECT_EQ(nAppelle(u"cdbReadPrevious", {T(u"V"), T(u"Contacts")}), 0);
    VerifieErreur(410322, 3,
                  u"La fonction cdbLitPr\u00e9c\u00e9dent ne peut pas \u00eatre utilis\u00e9e "
                  u"pendant une recherche. Utilisez cdbAnnuleRecherche() pour terminer la "
                  u"recherche en cours.");
    EXPECT_EQ(nAppelle(u"cdbReadNext", {T(u"V"), T(u"Contacts")}), 1);
    EXPECT_EQ(Col(T(u"Nom")).sTexte, u"Dubois");
    EXPECT_EQ(nAppelle(u"cdbReadNext", {T(u"V"), T(u"Contacts")}), 1);
    EXPECT_EQ(Col(T(u"Nom")).sTexte, u"Durand");
    EXPECT_EQ(nAppelle(u"cdbReadNext", {T(u"V"), T(u"Contacts")}), 0);
    VerifieErreur(410319, 2, u"Impossible de lire l'enregistrement demand\u00e9.");
    // A prefix with no value at all past it.
    EXPECT_EQ(nCherche(u"Dz", 512), 0);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410319u);
    // Starts-with needs a text column; a column without sort cannot be searched.
    EXPECT_EQ(nAppelle(u"cdbReadSeek", {T(u"V"), T(u"Contacts"), T(u"Age"), E(4), E(512)}), 0);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410325u);
    EXPECT_EQ(nAppelle(u"cdbReadSeek", {T(u"V"), T(u"Contacts"), T(u"Age"), E(40)}), 0);
    VerifieErreur(410321, 2,
                  u"Impossible de commencer une recherche sur la colonne 'Age' du fichier "
                  u"'Contacts'.\nLa colonne n'est pas une cl\u00e9 du fichier.");
    EXPECT_EQ(nAppelle(u"cdbCancelSearch", {T(u"V"), T(u"Contacts")}), 1);
}

// On an order that ignores case, the starts-with stop ignores case too: the whole range the seek
// enters is found, whatever the case of the prefix.
TEST_F(CComposanteCETest, AStartsWithSearchOnACaseInsensitiveOrderFindsTheWholePrefixRange)
{
    std::vector<std::vector<CEPROPVAL>> tabNoms;
    for (const char16_t* pszNom : {u"Martin", u"Dupont", u"dufour", u"Dubois", u"Ebert"})
        tabNoms.push_back({ValeurTexte(PROP_NOM, pszNom)});
    ASSERT_TRUE(bConstruitVolume(
        u"\\noms.cdb",
        {{u"Noms", {{u"Nom", PROP_NOM}}, tabNoms, PROP_NOM, CEDB_SORT_CASEINSENSITIVE}}));
    ASSERT_EQ(nAppelle(u"cdbOpen", {T(u"V"), T(u"\\noms.cdb")}), 1);
    for (const char16_t* pszPrefixe : {u"Du", u"du", u"DU"})
    {
        SCOPED_TRACE(PlatformVersUtf8(pszPrefixe));
        std::vector<std::u16string> tabLus;
        for (int64_t nLu =
                 nAppelle(u"cdbReadSeek", {T(u"V"), T(u"Noms"), T(u"Nom"), T(pszPrefixe), E(512)});
             nLu == 1; nLu = nAppelle(u"cdbReadNext", {T(u"V"), T(u"Noms")}))
            tabLus.push_back(Appelle(u"cdbCol", {T(u"V"), T(u"Noms"), T(u"Nom")}).sTexte);
        EXPECT_EQ(tabLus, (std::vector<std::u16string>{u"Dubois", u"dufour", u"Dupont"}));
        EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410319u);
    }
}

TEST_F(CColonnesCETest, ColumnTypeIdentifierAndNameAndColumnsByIdentifier)
{
    constexpr int64_t PAR_IDENTIFIANT = 16;
    ASSERT_EQ(nAppelle(u"cdbReadLast", {T(u"V"), T(u"Contacts")}), 1); // Martin, 30
    // Kind 1 type code, 2 property identifier, 3 name; bit 16 makes the number an identifier.
    const struct
    {
        stValeurHote Colonne;
        int64_t nGenre;
        std::u16string sAttendu;
    } tabCas[] = {
        {E(1), 1, u"2"},
        {E(2), 1, u"5"},
        {T(u"N\u00e9"), 1, u"20"},
        {T(u"taille"), 1, u"7"},
        {E(5), 1, u"27"},
        {E(2), 2, u"131075"},
        {T(u"Nom"), 2, u"65567"},
        {E(2), 3, u"Age"},
        {E(PROP_AGE), PAR_IDENTIFIANT | 3, u"Age"},
        {E(PROP_AGE), PAR_IDENTIFIANT | 1, u"5"},
        {E(PROP_AGE), PAR_IDENTIFIANT, u"30"},
        {E(PROP_NOM), PAR_IDENTIFIANT, u"Martin"},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nGenre);
        EXPECT_EQ(Col(Cas.Colonne, Cas.nGenre).sTexte, Cas.sAttendu);
        SansErreur();
    }
    // A name for an identifier the catalog does not give: none, and no error.
    EXPECT_EQ(Col(E((9 << 16) | CEVT_I4), PAR_IDENTIFIANT | 3).sTexte, u"");
    SansErreur();
    // Errors as for the value.
    Col(E(6), 1);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410308u);
    Col(T(u"Pays"), 2);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410312u);

    // Writes and searches take the number as an identifier with the same bit.
    EXPECT_EQ(
        nAppelle(u"cdbWriteCol", {T(u"V"), T(u"Contacts"), E(PROP_AGE), E(33), E(PAR_IDENTIFIANT)}),
        1);
    EXPECT_EQ(Col(T(u"Age")).sTexte, u"33");
    EXPECT_EQ(nAppelle(u"cdbReadSeek",
                       {T(u"V"), T(u"Contacts"), E(PROP_NOM), T(u"Dubois"), E(PAR_IDENTIFIANT)}),
              1);
    EXPECT_EQ(Col(T(u"Age")).sTexte, u"40");
    // Without the bit the number is a position.
    EXPECT_EQ(nAppelle(u"cdbReadSeek", {T(u"V"), T(u"Contacts"), E(1), T(u"Du"), E(0)}), 1);
    EXPECT_EQ(Col(T(u"Age")).sTexte, u"50");
}

TEST_F(CColonnesCETest, ATextTheHeapRefusesIsAMemoryFailureNotAnIncompatibleValue)
{
    ASSERT_EQ(nAppelle(u"cdbReadFirst", {T(u"V"), T(u"Contacts")}), 1);
    {
        CGardePanne Garde(PANNE_MEMOIRE, 1);
        EXPECT_FALSE(bEcrit(T(u"Nom"), T(u"Xavier")));
        const stErreurComposante Ecriture = m_Composante.LitErreur();
        Col(T(u"Nom"));
        const stErreurComposante Lecture = m_Composante.LitErreur();
        EXPECT_GT(Garde.nDesarme(), 0u);
        for (const stErreurComposante& Erreur : {Ecriture, Lecture})
        {
            EXPECT_EQ(Erreur.nNiveau, 2);
            EXPECT_NE(Erreur.nIdErreur, 410313u);
        }
    }
    // Nothing was written.
    EXPECT_EQ(Col(T(u"Nom")).sTexte, u"Du");
    SansErreur();
}

TEST_F(CColonnesCETest, DateTimeFunctionsRoundTrip)
{
    const stResultatHote Entier = Appelle(u"cdbDateTimeToInteger", {T(u"20240315120000000")});
    EXPECT_NE(Entier.nEntier, 0);
    const stResultatHote Date = Appelle(u"cdbIntegerToDateTime", {E(Entier.nEntier)});
    EXPECT_EQ(Date.DateHeure.nAnnee, 2024);
    EXPECT_EQ(Date.DateHeure.nMois, 3);
    EXPECT_EQ(Date.DateHeure.nJour, 15);
    EXPECT_EQ(Date.DateHeure.nMillisecondes, 12u * 3600u * 1000u);
    EXPECT_EQ(Appelle(u"cdbIntegerToDateTime", {E(0)}).DateHeure.nAnnee, 0);
    SansErreur();
}
} // namespace

namespace
{
// The contacts as the store holds them, a "name/age" line per record in sorted order, read
// without any block of the heap so that an armed memory fault cannot reach the reading.
std::vector<std::u16string> ContenuContacts(const char16_t* pszVolume)
{
    std::vector<std::u16string> tab;
    CEGUID Guid;
    if (!CeMountDBVol(&Guid, const_cast<LPWSTR>(pszVolume), OPEN_EXISTING))
        return {u"<volume>"};
    CEOID oid = 0;
    HANDLE h = CeOpenDatabaseEx(&Guid, &oid, const_cast<LPWSTR>(u"Contacts"), 0, 0, nullptr);
    std::vector<BYTE> tabOctets(8192);
    for (bool bLu =
             h != INVALID_HANDLE_VALUE && CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr) != 0;
         bLu; bLu = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr) != 0)
    {
        WORD nProps = 0;
        BYTE* pOctets = tabOctets.data();
        DWORD nTaille = static_cast<DWORD>(tabOctets.size());
        if (CeReadRecordProps(h, 0, &nProps, nullptr, &pOctets, &nTaille) == 0)
        {
            tab.push_back(u"<record>");
            break;
        }
        std::u16string sNom = u"-";
        std::string sAge = "-";
        for (WORD i = 0; i < nProps; ++i)
        {
            const CEPROPVAL& v = reinterpret_cast<const CEPROPVAL*>(pOctets)[i];
            if (v.propid == PROP_NOM)
                sNom = v.val.lpwstr;
            else if (v.propid == PROP_AGE)
                sAge = std::to_string(v.val.lVal);
        }
        tab.push_back(sNom + u"/" + std::u16string(sAge.begin(), sAge.end()));
    }
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    CeUnmountDBVol(&Guid);
    std::sort(tab.begin(), tab.end());
    return tab;
}

// Searches (starts-with through both seeks, equal, the next read of a search) and every write
// (by name and position, modify, add, delete): each allocation step fails in turn with an error
// and nothing left behind, and the table holds the records as the last saved write left them,
// never a write half made.
TEST_F(CComposanteCETest, WritesAndSearchesFailCleanlyAtEveryAllocation)
{
    m_Composante.Decharge();
    ASSERT_TRUE(bVolumeContacts(u"\\vierge.cdb"));
    // The table after none, one, two and three of the saved writes.
    const std::vector<std::vector<std::u16string>> tabEtats = {
        {u"Du/50", u"Dubois/40", u"Durand/-", u"Martin/30"},
        {u"Du/50", u"Durand/-", u"Duval/41", u"Martin/30"},
        {u"Du/50", u"Durand/-", u"Duval/41", u"Martin/30", u"Zo\u00e9/41"},
        {u"Du/50", u"Durand/-", u"Duval/41", u"Zo\u00e9/41"},
    };
    ASSERT_EQ(ContenuContacts(u"\\vierge.cdb"), tabEtats[0]);
    const fs::path Volume = m_Racine / "contacts.cdb";
    ParcoursPannes(PANNE_MEMOIRE, [&] {
        fs::copy_file(m_Racine / "vierge.cdb", Volume, fs::copy_options::overwrite_existing);
        CHoteComposante Composante;
        if (!Composante.bCharge(sChemin("ZN140CE.so")))
            return false;
        stResultatHote Resultat;
        std::string sErreur;
        // A call answering what it should; a call that does not must leave an error.
        const auto bAppel = [&](const char16_t* pszFonction, std::vector<stValeurHote> tab,
                                stValeurHote Attendu) {
            if (!Composante.bAppelle(*Composante.pTrouveFonction(pszFonction), tab, Resultat,
                                     sErreur))
                return false;
            const bool bAttendu = Attendu.nGenre == stValeurHote::TEXTE
                                      ? Resultat.sTexte == Attendu.sTexte
                                      : Resultat.nEntier == Attendu.nEntier;
            if (!bAttendu)
            {
                EXPECT_NE(Composante.LitErreur().nNiveau, 1) << PlatformVersUtf8(pszFonction);
            }
            return bAttendu;
        };
        const auto bCol = [&](const char16_t* pszNom) {
            return bAppel(u"cdbCol", {T(u"V"), T(u"Contacts"), T(u"Nom")}, T(pszNom));
        };
        const auto bCherche = [&](const char16_t* pszValeur, int64_t nOption) {
            return bAppel(u"cdbReadSeek",
                          {T(u"V"), T(u"Contacts"), T(u"Nom"), T(pszValeur), E(nOption)}, E(1));
        };
        const auto bEcrit = [&](stValeurHote Colonne, stValeurHote Valeur) {
            return bAppel(u"cdbWriteCol",
                          {T(u"V"), T(u"Contacts"), std::move(Colonne), std::move(Valeur)}, E(1));
        };
        const auto bTable = [&](const char16_t* pszFonction) {
            return bAppel(pszFonction, {T(u"V"), T(u"Contacts")}, E(1));
        };
        // Saves that succeed are counted: the table must show exactly those.
        size_t nEnregistrees = 0;
        const auto bSauve = [&](const char16_t* pszFonction) {
            const bool b = bTable(pszFonction);
            nEnregistrees += b ? 1 : 0;
            return b;
        };
        const bool bReussi =
            bAppel(u"cdbOpen", {T(u"V"), T(u"\\contacts.cdb")}, E(1)) && bCherche(u"Dur", 512) &&
            bCol(u"Durand") && bCherche(u"Du", 512) && bCol(u"Du") && bTable(u"cdbReadNext") &&
            bCol(u"Dubois") && bEcrit(T(u"Age"), E(41)) && bEcrit(E(1), T(u"Duval")) &&
            bSauve(u"cdbModify") && bEcrit(T(u"Nom"), T(u"Zo\u00e9")) && bSauve(u"cdbAdd") &&
            bCherche(u"Martin", 0) && bSauve(u"cdbDelete") && bAppel(u"cdbClose", {T(u"V")}, E(1));
        Composante.Decharge();
        EXPECT_EQ(ContenuContacts(u"\\contacts.cdb"), tabEtats[nEnregistrees]);
        return bReussi;
    });
}
} // namespace
