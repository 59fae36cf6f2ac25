// The messaging library of the stand-in: logon and stores, folders, messages with recipients and
// attachments kept across reopening, restrictions, named properties, send and receive, kills in
// the middle of a save, injected failures and the allocator.
#include "platform/Mapi.h"
#include "platform/DeviceRoot.h"
#include "platform/Module.h"
#include "platform/Testing.h"

#include <common/LectureMapi.h>
#include <common/Messagerie.h>
#include <common/Pannes.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Every test starts with a fresh messaging device and a session in m_pSession. It ends by checking
// that the library's live blocks and objects are back to the counts SetUp took, so each test also
// proves it leaked nothing.
class MapiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device is made before anything is counted or logged on, so the stores the logon
        // finds are this test's own.
        m_pDevice = std::make_unique<CDeviceMessagerie>();
        // The counts are taken before the logon. TearDown releases the session before comparing,
        // so the session's own blocks and objects must also have been returned.
        m_nBlocs = PlatformMapiBlocsVivants();
        m_nObjets = PlatformMapiObjetsVivants();
        ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_UNICODE, &m_pSession),
                  S_OK);
    }
    void TearDown() override
    {
        // The session is released first: the objects it holds are among those counted just below.
        m_pSession.Libere();
        // Everything the library handed out was given back.
        EXPECT_EQ(PlatformMapiBlocsVivants(), m_nBlocs);
        EXPECT_EQ(PlatformMapiObjetsVivants(), m_nObjets);
        // The device is destroyed only after the checks, so they run while its stores still exist.
        m_pDevice.reset();
    }

    // A new logon, and the number of stores it lists.
    void CompteMagasins(ULONG& n)
    {
        // Callers must already have released m_pSession and called MAPIUninitialize; the new
        // session lands in m_pSession for TearDown to release. These ASSERTs only return from this
        // void helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
        CMapi<IMAPITable> pTable;
        ASSERT_EQ(m_pSession->GetMsgStoresTable(MAPI_UNICODE, &pTable), S_OK);
        // Reset first, so a failed GetRowCount leaves 0 rather than the caller's value.
        n = 0;
        EXPECT_EQ(pTable->GetRowCount(0, &n), S_OK);
    }

    // A store of the device by display name.
    void OuvreMagasin(const char16_t* pszNom, CMapi<IMsgStore>& pMagasin)
    {
        CMapi<IMAPITable> pTable;
        ASSERT_EQ(m_pSession->GetMsgStoresTable(MAPI_UNICODE, &pTable), S_OK);
        // Lignes gives each row's values in the order of the tags asked: Ligne[0] is the entry id
        // as bytes (.o), Ligne[1] the display name as text (.s).
        for (const auto& Ligne : Lignes(pTable.get(), {PR_ENTRYID, PR_DISPLAY_NAME_W}))
        {
            if (Ligne[1].s != pszNom)
                continue;
            // The const_cast only meets OpenMsgStore's non-const parameter; the bytes are those of
            // the row just read.
            ASSERT_EQ(m_pSession->OpenMsgStore(
                          0, static_cast<ULONG>(Ligne[0].o.size()),
                          reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(Ligne[0].o.data())),
                          nullptr, MAPI_BEST_ACCESS, &pMagasin),
                      S_OK);
            return;
        }
        // Reached only when no row carries exactly that name; pMagasin is then left as it was.
        FAIL() << "no store of that name";
    }

    // A folder of a store named by a property of the store.
    template <typename T>
    static void OuvreEntree(T* pObjet, const Octets& Entree, CMapi<IMAPIFolder>& pDossier)
    {
        // One helper serves the session, a store or a folder, since each has an OpenEntry of this
        // shape. It asks for IID_IMAPIFolder and checks that a folder was opened.
        ULONG nType = 0;
        ASSERT_EQ(pObjet->OpenEntry(static_cast<ULONG>(Entree.size()),
                                    reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(Entree.data())),
                                    &IID_IMAPIFolder, MAPI_BEST_ACCESS, &nType, pDossier.pp()),
                  S_OK);
        EXPECT_EQ(nType, static_cast<ULONG>(MAPI_FOLDER));
    }
    static void DossierDuMagasin(IMsgStore* pMagasin, ULONG nTag, CMapi<IMAPIFolder>& pDossier)
    {
        // The store property named by nTag, such as PR_IPM_OUTBOX_ENTRYID, holds the folder's
        // entry id as binary bytes.
        OuvreEntree(pMagasin, Lit(pMagasin, nTag).o, pDossier);
    }
    static void Reception(IMsgStore* pMagasin, CMapi<IMAPIFolder>& pDossier)
    {
        ULONG cb = 0;
        CBlocMapi<ENTRYID> pEntree;
        // A null message class asks for the default receive folder. Its entry id arrives in a
        // block the library allocated, which CBlocMapi frees.
        ASSERT_EQ(pMagasin->GetReceiveFolder(nullptr, MAPI_UNICODE, &cb, &pEntree, nullptr), S_OK);
        const auto* p = reinterpret_cast<const BYTE*>(pEntree.get());
        // The cb bytes are copied into an Octets before pEntree frees its block.
        OuvreEntree(pMagasin, Octets(p, p + cb), pDossier);
    }
    // Subjects of a folder's messages, in order.
    static std::vector<std::u16string> Sujets(IMAPIFolder* pDossier)
    {
        CMapi<IMAPITable> pTable;
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT.
        EXPECT_EQ(pDossier->GetContentsTable(MAPI_UNICODE, &pTable), S_OK);
        std::vector<std::u16string> tab;
        for (const auto& Ligne : Lignes(pTable.get(), {PR_SUBJECT_W}))
            tab.push_back(Ligne[0].s);
        return tab;
    }
    // The names of a folder's subfolders, in order.
    static std::vector<std::u16string> SousDossiers(IMAPIFolder* pDossier, ULONG nDrapeaux = 0)
    {
        CMapi<IMAPITable> pTable;
        EXPECT_EQ(pDossier->GetHierarchyTable(MAPI_UNICODE | nDrapeaux, &pTable), S_OK);
        std::vector<std::u16string> tab;
        for (const auto& Ligne : Lignes(pTable.get(), {PR_DISPLAY_NAME_W, PR_DEPTH}))
            tab.push_back(std::u16string(static_cast<size_t>(Ligne[1].n), u' ') + Ligne[0].s);
        return tab;
    }
    static void SousDossier(IMAPIFolder* pParent, const char16_t* pszNom,
                            CMapi<IMAPIFolder>& pDossier)
    {
        CMapi<IMAPITable> pTable;
        ASSERT_EQ(pParent->GetHierarchyTable(MAPI_UNICODE, &pTable), S_OK);
        for (const auto& Ligne : Lignes(pTable.get(), {PR_DISPLAY_NAME_W, PR_ENTRYID}))
        {
            // Names compare exactly, case included; the first match is opened and the rows after
            // it are not looked at.
            if (Ligne[0].s == pszNom)
                return OuvreEntree(pParent, Ligne[1].o, pDossier);
        }
        FAIL() << "no subfolder of that name";
    }
    // A saved message with a subject and other values.
    static Octets Message(IMAPIFolder* pDossier, const char16_t* pszSujet,
                          std::vector<SPropValue> tabAutres = {})
    {
        // The subject and the class IPM.Note are appended to tabAutres, a copy taken by value, so
        // callers pass only their other values. Every value must stay alive until SetProps has
        // run.
        CMapi<IMessage> pMessage;
        EXPECT_EQ(pDossier->CreateMessage(nullptr, 0, &pMessage), S_OK);
        tabAutres.push_back(Texte(PR_SUBJECT_W, pszSujet));
        tabAutres.push_back(Texte(PR_MESSAGE_CLASS_W, u"IPM.Note"));
        EXPECT_EQ(
            pMessage->SetProps(static_cast<ULONG>(tabAutres.size()), tabAutres.data(), nullptr),
            S_OK);
        EXPECT_EQ(pMessage->SaveChanges(0), S_OK);
        // The entry id is read after SaveChanges, from the still-open message.
        return Lit(pMessage.get(), PR_ENTRYID).o;
    }

    // The default store's inbox, with a message holding a value kept in a file of its own.
    void ReceptionAvecGrandeValeur(CMapi<IMAPIFolder>& pInbox)
    {
        // The default store, whose file the tests name "1".
        CMapi<IMsgStore> pMagasin;
        ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
        ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
        // 200000 bytes is large enough for the store to keep the value in a file under
        // 1.store.valeurs, which the tests using this helper rely on.
        Message(pInbox.get(), u"grand",
                {Binaire(PROP_TAG(PT_BINARY, 0x6100), Octets(200000, 0x3C))});
    }

    // Owns the device for the whole test; destroyed last in TearDown.
    std::unique_ptr<CDeviceMessagerie> m_pDevice;
    CMapi<IMAPISession> m_pSession;
    // The blocks and objects alive when SetUp began, compared in TearDown.
    unsigned long m_nBlocs = 0;
    unsigned long m_nObjets = 0;
};

// Rows of a store file that a condition selects, counted straight from the file.
int64_t nLignesMagasin(const char* pszNumero, const char* pszCondition)
{
    // Reads a store file through SQLite directly and read-only, without the library. pszCondition
    // is a whole query, such as a count(*), whose first column of the first row is returned. Any
    // failure (no file, a bad query, no row) answers -1.
    sqlite3* pBase = nullptr;
    // Stores lie at <device root>/.mapi/<number>.store; the tests use "1" for the default store
    // and "2" for the second.
    const std::string sChemin = PlatformRacineDevice() + "/.mapi/" + pszNumero + ".store";
    int64_t n = -1;
    sqlite3_stmt* pRequete = nullptr;
    if (sqlite3_open_v2(sChemin.c_str(), &pBase, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(pBase, pszCondition, -1, &pRequete, nullptr) == SQLITE_OK &&
        sqlite3_step(pRequete) == SQLITE_ROW)
        n = sqlite3_column_int64(pRequete, 0);
    // Both calls accept the null a failed open or prepare leaves, so they run on every path.
    sqlite3_finalize(pRequete);
    sqlite3_close(pBase);
    return n;
}

TEST_F(MapiTest, TheLibraryLoadsByNameAndLogonNeedsInitialisation)
{
    // The library is found by its file name through LoadLibraryW, and each export listed must
    // resolve.
    HMODULE h = LoadLibraryW(u"CeMapi.dll");
    ASSERT_NE(h, nullptr);
    for (const char* pszNom : {"MAPIInitialize", "MAPIUninitialize", "MAPILogonEx", "FreeProws",
                               "MAPIFreeBuffer", "MAPIAllocateBuffer", "MAPIAllocateMore"})
        EXPECT_NE(GetProcAddress(h, pszNom), nullptr) << pszNom;
    FreeLibrary(h);

    // Uninitialised, the library answers a logon with MAPI_E_NOT_INITIALIZED and leaves the output
    // null; it is initialised again before the test goes on.
    MAPIUninitialize();
    CMapi<IMAPISession> pSession;
    EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_UNICODE, &pSession),
              MAPI_E_NOT_INITIALIZED);
    EXPECT_EQ(pSession.get(), nullptr);
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);

    // A session logged off answers no more.
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &pSession), S_OK);
    // After Logoff the session object still exists but refuses calls with MAPI_E_END_OF_SESSION,
    // and GetLastError for that result gives the fixed text checked below.
    EXPECT_EQ(pSession->Logoff(0, 0, 0), S_OK);
    CMapi<IMAPITable> pTable;
    EXPECT_EQ(pSession->GetMsgStoresTable(MAPI_UNICODE, &pTable), MAPI_E_END_OF_SESSION);
    CBlocMapi<MAPIERROR> pErreur;
    ASSERT_EQ(pSession->GetLastError(MAPI_E_END_OF_SESSION, MAPI_UNICODE, &pErreur), S_OK);
    EXPECT_EQ(std::u16string(pErreur->lpszError), u"the session was logged off");
}

TEST_F(MapiTest, StoresTableAndStandardFolders)
{
    CMapi<IMAPITable> pTable;
    ASSERT_EQ(m_pSession->GetMsgStoresTable(MAPI_UNICODE, &pTable), S_OK);
    const auto tab = Lignes(pTable.get(), {PR_DISPLAY_NAME_W, PR_DEFAULT_STORE, PR_ENTRYID});
    // There are two stores: the default one first, with PR_DEFAULT_STORE 1, then the second with
    // 0. Their entry ids differ.
    ASSERT_EQ(tab.size(), 2u);
    EXPECT_EQ(tab[0][0].s, CDeviceMessagerie::MAGASIN_DEFAUT);
    EXPECT_EQ(tab[0][1].n, 1);
    EXPECT_EQ(tab[1][0].s, CDeviceMessagerie::MAGASIN_SECOND);
    EXPECT_EQ(tab[1][1].n, 0);
    EXPECT_NE(tab[0][2].o, tab[1][2].o);

    // The default store without an identifier; the receive folder and standard folders.
    CMapi<IMsgStore> pMagasin;
    // An entry id of length 0 opens the default store, whose PR_ENTRYID equals the first row's.
    ASSERT_EQ(m_pSession->OpenMsgStore(0, 0, nullptr, nullptr, MAPI_BEST_ACCESS, &pMagasin), S_OK);
    EXPECT_EQ(Lit(pMagasin.get(), PR_ENTRYID).o, tab[0][2].o);
    EXPECT_EQ(Lit(pMagasin.get(), PR_DISPLAY_NAME_W).s, CDeviceMessagerie::MAGASIN_DEFAUT);
    CMapi<IMAPIFolder> pInbox;
    Reception(pMagasin.get(), pInbox);
    EXPECT_EQ(Lit(pInbox.get(), PR_DISPLAY_NAME_W).s, u"Inbox");
    EXPECT_EQ(Lit(pInbox.get(), PR_CONTAINER_CLASS_W).s, u"IPF.Note");
    // PR_DOSSIER_CREATION names the Drafts folder, next to the store's standard entry-id
    // properties.
    for (auto [nTag, pszNom] : {std::pair{PR_IPM_OUTBOX_ENTRYID, u"Outbox"},
                                {PR_IPM_SENTMAIL_ENTRYID, u"Sent Items"},
                                {PR_IPM_WASTEBASKET_ENTRYID, u"Deleted Items"},
                                {PR_DOSSIER_CREATION, u"Drafts"}})
    {
        CMapi<IMAPIFolder> pDossier;
        DossierDuMagasin(pMagasin.get(), nTag, pDossier);
        EXPECT_EQ(Lit(pDossier.get(), PR_DISPLAY_NAME_W).s, pszNom);
    }
    // The contact, calendar and task folders are named by properties of the Inbox, not of the
    // store, and are opened through the session.
    for (auto [nTag, pszClasse] : {std::pair{PR_IPM_CONTACT_ENTRYID, u"IPF.Contact"},
                                   {PR_IPM_APPOINTMENT_ENTRYID, u"IPF.Appointment"},
                                   {PR_IPM_TASK_ENTRYID, u"IPF.Task"}})
    {
        CMapi<IMAPIFolder> pDossier;
        ASSERT_NO_FATAL_FAILURE(OuvreEntree(m_pSession.get(), Lit(pInbox.get(), nTag).o, pDossier));
        EXPECT_EQ(Lit(pDossier.get(), PR_CONTAINER_CLASS_W).s, pszClasse);
    }
    // The subtree's rows: the eight standard folders, each with its store and parent.
    CMapi<IMAPIFolder> pRacine;
    DossierDuMagasin(pMagasin.get(), PR_IPM_SUBTREE_ENTRYID, pRacine);
    // The subtree root lists its eight standard folders in this order, with no indentation since
    // each is a direct child.
    EXPECT_EQ(SousDossiers(pRacine.get()),
              (std::vector<std::u16string>{u"Inbox", u"Outbox", u"Sent Items", u"Deleted Items",
                                           u"Drafts", u"Contacts", u"Calendar", u"Tasks"}));
    EXPECT_EQ(Lit(pInbox.get(), PR_STORE_ENTRYID).o, tab[0][2].o);
    EXPECT_EQ(Lit(pInbox.get(), PR_PARENT_ENTRYID).o, Lit(pRacine.get(), PR_ENTRYID).o);
    // The subtree root is its own parent.
    EXPECT_EQ(Lit(pRacine.get(), PR_PARENT_ENTRYID).o, Lit(pRacine.get(), PR_ENTRYID).o);
    EXPECT_EQ(Lit(pInbox.get(), PR_SUBFOLDERS).n, 0);
    // A property the store lacks reads back with type PT_ERROR and the same id: 0x6666 asked as
    // PT_LONG comes back as PT_ERROR 0x6666.
    EXPECT_EQ(Lit(pMagasin.get(), PROP_TAG(PT_LONG, 0x6666)).nTag, PROP_TAG(PT_ERROR, 0x6666));

    // Identifiers of one store do not open in another.
    CMapi<IMsgStore> pSecond;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_SECOND, pSecond);
    const Octets Inbox = Lit(pInbox.get(), PR_ENTRYID).o;
    CMapi<IUnknown> pObjet;
    // The default store's Inbox id, given to the second store, is refused as an invalid entry id
    // rather than as one not found.
    EXPECT_EQ(pSecond->OpenEntry(static_cast<ULONG>(Inbox.size()),
                                 reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(Inbox.data())),
                                 nullptr, 0, nullptr, pObjet.pp()),
              MAPI_E_INVALID_ENTRYID);
    // One byte short, the id is refused as invalid by the session too.
    const Octets Court(Inbox.begin(), Inbox.end() - 1);
    EXPECT_EQ(m_pSession->OpenEntry(static_cast<ULONG>(Court.size()),
                                    reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(Court.data())),
                                    nullptr, 0, nullptr, pObjet.pp()),
              MAPI_E_INVALID_ENTRYID);
}

TEST_F(MapiTest, IdentifiersStayAcrossReopeningAndADamagedStoreIsSkipped)
{
    Octets Avant;
    {
        CMapi<IMsgStore> pMagasin;
        OuvreMagasin(CDeviceMessagerie::MAGASIN_SECOND, pMagasin);
        CMapi<IMAPIFolder> pInbox;
        Reception(pMagasin.get(), pInbox);
        // The second store's Inbox id is kept while the session is torn down.
        Avant = Lit(pInbox.get(), PR_ENTRYID).o;
    }
    m_pSession.Libere();
    // With the library shut down, a file with the store extension but holding no database is
    // written beside the two real stores.
    MAPIUninitialize();
    // A file that is not a store, among the stores.
    std::ofstream(PlatformRacineDevice() + "/.mapi/3.store") << "not a store at all";
    ULONG n = 0;
    // The new logon lists two stores: 3.store is skipped instead of failing the table.
    ASSERT_NO_FATAL_FAILURE(CompteMagasins(n));
    EXPECT_EQ(n, 2u);
    CMapi<IMAPIFolder> pInbox;
    // The id kept from the old session opens the same Inbox in the new one, so entry ids survive
    // reopening.
    ASSERT_NO_FATAL_FAILURE(OuvreEntree(m_pSession.get(), Avant, pInbox));
    EXPECT_EQ(Lit(pInbox.get(), PR_DISPLAY_NAME_W).s, u"Inbox");
}

// A store is read whole at a logon only when it lacks the mark a check leaves, when a log was
// left beside it, or when its objects' or names' index holds another count than its table. An
// index entry changed behind the store's back (its count unchanged) is left as it is by a logon
// that finds the store marked, and rebuilt by one that finds a log; an entry lost is met by the
// counts and rebuilt. The store is listed every time.
TEST_F(MapiTest, AStoreIsReadWholeOnlyWithoutItsMarkWithALogLeftOrWithCountsApart)
{
    // The second store's file, the one this test damages.
    const std::string sChemin = PlatformRacineDevice() + "/.mapi/2.store";
    // The first line of SQLite's integrity_check limited to one error: "ok" for a sound file,
    // anything else when damaged.
    const auto sControle = [&] {
        sqlite3* pBase = nullptr;
        EXPECT_EQ(sqlite3_open(sChemin.c_str(), &pBase), SQLITE_OK);
        sqlite3_stmt* p = nullptr;
        sqlite3_prepare_v2(pBase, "PRAGMA integrity_check(1)", -1, &p, nullptr);
        std::string s = sqlite3_step(p) == SQLITE_ROW
                            ? reinterpret_cast<const char*>(sqlite3_column_text(p, 0))
                            : "";
        sqlite3_finalize(p);
        sqlite3_close(pBase);
        return s;
    };
    // The library is shut down so the file is closed before it is read or changed from outside.
    m_pSession.Libere();
    MAPIUninitialize();
    // The first logon that lists the store marks it.
    ULONG n = 0;
    ASSERT_NO_FATAL_FAILURE(CompteMagasins(n));
    m_pSession.Libere();
    MAPIUninitialize();
    // Where the index of folders' contents starts (a rebuild may move it), in pages of 64 KiB;
    // it fits one.
    const auto nDebut = [&] {
        sqlite3* pBase = nullptr;
        EXPECT_EQ(sqlite3_open(sChemin.c_str(), &pBase), SQLITE_OK);
        sqlite3_stmt* p = nullptr;
        sqlite3_prepare_v2(pBase,
                           "SELECT rootpage, (SELECT valeur FROM magasin WHERE cle = 'verifie') "
                           "FROM sqlite_schema WHERE name = 'objets_parent'",
                           -1, &p, nullptr);
        EXPECT_EQ(sqlite3_step(p), SQLITE_ROW);
        // Page numbers start at 1, so a root page n begins at byte (n - 1) × 65536; root page 5
        // begins at 262144.
        const int64_t n = (sqlite3_column_int64(p, 0) - 1) * 65536;
        // The same query reads the store's 'verifie' mark, which must be 2 each time the offset is
        // taken.
        EXPECT_EQ(sqlite3_column_int64(p, 1), 2);
        sqlite3_finalize(p);
        sqlite3_close(pBase);
        return n;
    };
    // The cases share one file, each starting from what the last left. The first damages the index
    // and expects no repair. The second adds a log over that same damage and expects a repair. The
    // third damages the repaired index again.
    const struct
    {
        const char* pszNom;
        int64_t nOctet; // the byte of the index's page changed (-1: none)
        int nDelta;
        bool bLog;
        bool bRepare;
    } tabCas[] = {
        // The page's last byte: the identifier of the entry written first.
        {"an entry's identifier changed", 65535, 1, false, false},
        {"the same, a log left", -1, 0, true, true},
        {"an entry lost", 4, -1, false, true},
    };
    // In the SQLite file format, byte 4 of a b-tree page is the low byte of the page's cell count.
    // Subtracting 1 there makes the index claim one entry fewer than its table.
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszNom);
        // A negative nOctet leaves the file untouched for that case.
        if (Cas.nOctet >= 0)
        {
            // nDebut is read again for each case, since an earlier case's rebuild may have moved
            // the index.
            const int64_t nPosition = nDebut() + Cas.nOctet;
            std::fstream f(sChemin, std::ios::in | std::ios::out | std::ios::binary);
            char c = 0;
            f.seekg(nPosition);
            f.get(c);
            f.seekp(nPosition);
            // The byte is read, then written back with nDelta added. At 65535 with delta 1, one
            // byte of the entry at the page's end changes while the count stays.
            f.put(static_cast<char>(c + Cas.nDelta));
        }
        // The damage must show before the logon. In the second case it is the first case's damage,
        // left unrepaired.
        ASSERT_NE(sControle(), "ok");
        // Any file named like the store plus "-wal" counts as a log left beside it, whatever it
        // holds.
        if (Cas.bLog)
            std::ofstream(sChemin + "-wal") << "journal laisse";
        // The stores table lists both stores whether or not the logon rebuilt anything.
        ASSERT_NO_FATAL_FAILURE(CompteMagasins(n));
        EXPECT_EQ(n, 2u);
        m_pSession.Libere();
        MAPIUninitialize();
        // The file must be sound afterwards exactly when the case expects a rebuild: not for a
        // changed identifier under a marked store, but yes with a log or with counts apart.
        EXPECT_EQ(sControle() == "ok", Cas.bRepare);
    }
}

// A store made before properties had row identifiers (format 1) opens and is read and written as
// it is, as does one whose large values are in their rows (format 2); a format marker that does
// not go with the file's schema has it skipped.
TEST_F(MapiTest, AStoreOfTheFirstFormatIsReadAndWrittenAsItIs)
{
    constexpr ULONG PR_DONNEES = PROP_TAG(PT_BINARY, 0x6100);
    // 100000 bytes go to a value file in the current format; the block below moves them back into
    // their row.
    const Octets Donnees(100000, 0x5A);
    {
        CMapi<IMsgStore> pMagasin;
        ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_SECOND, pMagasin));
        CMapi<IMAPIFolder> pInbox;
        ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
        Message(pInbox.get(), u"ancien", {Binaire(PR_DONNEES, Donnees)});
    }
    const std::string sChemin = PlatformRacineDevice() + "/.mapi/2.store";
    // The two schemas of the properties table differ only by WITHOUT ROWID.
    constexpr const char* SANS_ROWID = "CREATE TABLE proprietes(objet INTEGER NOT NULL, id INTEGER "
                                       "NOT NULL, type INTEGER NOT NULL, valeur, PRIMARY "
                                       "KEY(objet, id)) WITHOUT ROWID";
    constexpr const char* AVEC_ROWID = "CREATE TABLE proprietes(objet INTEGER NOT NULL, id INTEGER "
                                       "NOT NULL, type INTEGER NOT NULL, valeur, PRIMARY "
                                       "KEY(objet, id))";
    // nMagasins is how many stores a logon then lists. It is 1 when the marker does not match the
    // schema, so the second store is skipped. It is 2 when the first format meets no row ids or
    // the second meets them. The last case leaves the first format in place for the passes below.
    struct
    {
        const char* pszTable;
        const char* pszFormat;
        ULONG nMagasins;
    } tabCas[] = {
        {SANS_ROWID, "qz-mapistore 2", 1},
        {AVEC_ROWID, "qz-mapistore 1", 1},
        {AVEC_ROWID, "qz-mapistore 2", 2},
        {SANS_ROWID, "qz-mapistore 1", 2},
    };
    // The store was made in the latest format: its values kept in files go back into their rows,
    // as earlier formats keep them.
    {
        m_pSession.Libere();
        MAPIUninitialize();
        sqlite3* pBase = nullptr;
        ASSERT_EQ(sqlite3_open(sChemin.c_str(), &pBase), SQLITE_OK);
        sqlite3_stmt* pFichiers = nullptr;
        // The rows of this type are those whose value lies in a file; each is rewritten below as a
        // plain binary (0x0102) holding the file's bytes.
        ASSERT_EQ(sqlite3_prepare_v2(pBase,
                                     "SELECT objet, id, valeur FROM proprietes WHERE type = "
                                     "0x10000102",
                                     -1, &pFichiers, nullptr),
                  SQLITE_OK);
        int nFichiers = 0;
        while (sqlite3_step(pFichiers) == SQLITE_ROW)
        {
            // The file's name, before the size and checksum its row keeps.
            std::string sNom = reinterpret_cast<const char*>(sqlite3_column_text(pFichiers, 2));
            // The row's text is the file's name, then ':' and more. A text without ':' would be
            // kept whole, since find gives npos.
            sNom = sNom.substr(0, sNom.find(':'));
            std::ifstream Flux(sChemin + ".valeurs/" + sNom, std::ios::binary);
            const std::string sOctets((std::istreambuf_iterator<char>(Flux)), {});
            sqlite3_stmt* pRemet = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(pBase,
                                         "UPDATE proprietes SET type = 0x0102, valeur = ? WHERE "
                                         "objet = ? AND id = ?",
                                         -1, &pRemet, nullptr),
                      SQLITE_OK);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since sOctets ends with this
            // iteration.
            sqlite3_bind_blob(pRemet, 1, sOctets.data(), static_cast<int>(sOctets.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int64(pRemet, 2, sqlite3_column_int64(pFichiers, 0));
            sqlite3_bind_int64(pRemet, 3, sqlite3_column_int64(pFichiers, 1));
            EXPECT_EQ(sqlite3_step(pRemet), SQLITE_DONE);
            sqlite3_finalize(pRemet);
            ++nFichiers;
        }
        sqlite3_finalize(pFichiers);
        sqlite3_close(pBase);
        // Exactly one value was in a file: the 100000 bytes written above.
        EXPECT_EQ(nFichiers, 1);
        // Initialised again so that the loop's first Libere and MAPIUninitialize find a library to
        // shut down.
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    }
    for (const auto& Cas : tabCas)
    {
        // Comparing pointers tells the schemas apart because each case holds one of the two
        // constants itself.
        SCOPED_TRACE(std::string(Cas.pszFormat) + (Cas.pszTable == SANS_ROWID ? ", no rowid" : ""));
        m_pSession.Libere();
        MAPIUninitialize();
        // The properties' table made again as the case has it, its rows kept.
        sqlite3* pBase = nullptr;
        ASSERT_EQ(sqlite3_open(sChemin.c_str(), &pBase), SQLITE_OK);
        // In one transaction the table is copied aside, dropped, made again from the case's
        // schema, refilled from the copy, and the format marker set. The rows stay; only the
        // table's form and the marker change.
        const std::string sSql =
            std::string("BEGIN; CREATE TABLE copie AS SELECT * FROM proprietes; DROP TABLE "
                        "proprietes; ") +
            Cas.pszTable +
            "; INSERT INTO proprietes SELECT * FROM copie; DROP TABLE copie; UPDATE magasin SET "
            "valeur = '" +
            Cas.pszFormat + "' WHERE cle = 'format'; COMMIT;";
        EXPECT_EQ(sqlite3_exec(pBase, sSql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(pBase);
        ULONG n = 0;
        ASSERT_NO_FATAL_FAILURE(CompteMagasins(n));
        EXPECT_EQ(n, Cas.nMagasins);
    }
    // The first format's store: its message read, changed and saved, a new one added, both read
    // back after reopening.
    for (int nPasse = 0; nPasse < 2; ++nPasse)
    {
        // The first pass reads, changes and adds, then restarts the library so that the second
        // pass reads everything back from the file.
        CMapi<IMsgStore> pMagasin;
        ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_SECOND, pMagasin));
        CMapi<IMAPIFolder> pInbox;
        ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
        CMapi<IMAPITable> pTable;
        ASSERT_EQ(pInbox->GetContentsTable(MAPI_UNICODE, &pTable), S_OK);
        const auto tabLignes = Lignes(pTable.get(), {PR_ENTRYID, PR_SUBJECT_W});
        // Pass 0 sees the old message alone; pass 1 sees it and the one added.
        ASSERT_EQ(tabLignes.size(), nPasse == 0 ? 1u : 2u);
        CMapi<IMessage> pMessage;
        ASSERT_EQ(pInbox->OpenEntry(
                      static_cast<ULONG>(tabLignes[0][0].o.size()),
                      reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(tabLignes[0][0].o.data())),
                      nullptr, MAPI_MODIFY, nullptr, pMessage.pp()),
                  S_OK);
        // The 100000 bytes read back in both passes, now stored in the row.
        EXPECT_TRUE(Lit(pMessage.get(), PR_DONNEES).o == Donnees);
        if (nPasse == 1)
        {
            EXPECT_EQ(tabLignes[0][1].s, u"changé");
            EXPECT_EQ(tabLignes[1][1].s, u"nouveau");
            // Pass 1 only checks what pass 0 wrote.
            break;
        }
        SPropValue Sujet = Texte(PR_SUBJECT_W, u"changé");
        EXPECT_EQ(pMessage->SetProps(1, &Sujet, nullptr), S_OK);
        EXPECT_EQ(pMessage->SaveChanges(0), S_OK);
        Message(pInbox.get(), u"nouveau");
        pMessage.Libere();
        pTable.Libere();
        pInbox.Libere();
        pMagasin.Libere();
        m_pSession.Libere();
        // Everything held is released before MAPIUninitialize, so nothing keeps the store open
        // into the next pass.
        MAPIUninitialize();
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
    }
}

TEST_F(MapiTest, FoldersCreatedMovedCopiedDeleted)
{
    CMapi<IMsgStore> pMagasin;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
    CMapi<IMAPIFolder> pRacine;
    DossierDuMagasin(pMagasin.get(), PR_IPM_SUBTREE_ENTRYID, pRacine);
    CMapi<IMAPIFolder> pA;
    CMapi<IMAPIFolder> pB;
    ASSERT_EQ(pRacine->CreateFolder(FOLDER_GENERIC, const_cast<LPWSTR>(u"Projets"), nullptr,
                                    nullptr, MAPI_UNICODE, &pA),
              S_OK);
    ASSERT_EQ(pA->CreateFolder(FOLDER_GENERIC, const_cast<LPWSTR>(u"Été"), nullptr, nullptr,
                               MAPI_UNICODE, &pB),
              S_OK);
    Message(pB.get(), u"dans B");
    CMapi<IMAPIFolder> pAutre;
    // A name that differs only by case collides with "Projets".
    EXPECT_EQ(pRacine->CreateFolder(FOLDER_GENERIC, const_cast<LPWSTR>(u"PROJETS"), nullptr,
                                    nullptr, MAPI_UNICODE, &pAutre),
              MAPI_E_COLLISION);
    // An empty name is refused.
    EXPECT_EQ(pRacine->CreateFolder(FOLDER_GENERIC, const_cast<LPWSTR>(u""), nullptr, nullptr,
                                    MAPI_UNICODE, &pAutre),
              MAPI_E_INVALID_PARAMETER);
    // A holds one subfolder, B.
    EXPECT_EQ(Lit(pA.get(), PR_SUBFOLDERS).n, 1);
    // CONVENIENT_DEPTH lists the whole tree: the eight standard folders, then "Projets" and, one
    // level down, " Été", for 10 rows.
    EXPECT_EQ(SousDossiers(pRacine.get(), CONVENIENT_DEPTH).size(), 10u);
    EXPECT_EQ(SousDossiers(pRacine.get(), CONVENIENT_DEPTH)[8], u"Projets");
    EXPECT_EQ(SousDossiers(pRacine.get(), CONVENIENT_DEPTH)[9], u" Été");

    // A's entry id, reused below to copy, move and delete it.
    const Octets EntreeA = Lit(pA.get(), PR_ENTRYID).o;
    auto pEntreeA = reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(EntreeA.data()));
    const auto cbA = static_cast<ULONG>(EntreeA.size());
    CMapi<IMAPIFolder> pCorbeille;
    DossierDuMagasin(pMagasin.get(), PR_IPM_WASTEBASKET_ENTRYID, pCorbeille);

    // A folder does not go into itself; a folder with subfolders is not deleted without asking.
    EXPECT_EQ(pRacine->CopyFolder(cbA, pEntreeA, nullptr, pB.get(), nullptr, 0, nullptr,
                                  FOLDER_MOVE | COPY_SUBFOLDERS),
              MAPI_E_FOLDER_CYCLE);
    // Just above, moving A into its own subfolder B was refused as a cycle. Here, DEL_MESSAGES
    // alone cannot delete a folder that holds subfolders.
    EXPECT_EQ(pRacine->DeleteFolder(cbA, pEntreeA, 0, nullptr, DEL_MESSAGES), MAPI_E_HAS_FOLDERS);
    // The Outbox, a standard folder, is refused even with both flags.
    const Octets Inbox = Lit(pMagasin.get(), PR_IPM_OUTBOX_ENTRYID).o;
    EXPECT_EQ(pRacine->DeleteFolder(static_cast<ULONG>(Inbox.size()),
                                    reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(Inbox.data())), 0,
                                    nullptr, DEL_MESSAGES | DEL_FOLDERS),
              MAPI_E_NO_ACCESS);

    // Copied with its subfolders and messages, under a new name; the original stays.
    ASSERT_EQ(pRacine->CopyFolder(cbA, pEntreeA, nullptr, pCorbeille.get(),
                                  const_cast<LPWSTR>(u"Copie"), 0, nullptr,
                                  MAPI_UNICODE | COPY_SUBFOLDERS),
              S_OK);
    // The copy made just above, named "Copie", sits at depth 0 of the wastebasket, and B's copy at
    // depth 1.
    EXPECT_EQ(SousDossiers(pCorbeille.get(), CONVENIENT_DEPTH),
              (std::vector<std::u16string>{u"Copie", u" Été"}));
    CMapi<IMAPIFolder> pCopie;
    CMapi<IMAPIFolder> pCopieB;
    SousDossier(pCorbeille.get(), u"Copie", pCopie);
    SousDossier(pCopie.get(), u"Été", pCopieB);
    EXPECT_EQ(Sujets(pCopieB.get()), std::vector<std::u16string>{u"dans B"});
    // The copied B is a new folder with an id of its own.
    EXPECT_NE(Lit(pCopieB.get(), PR_ENTRYID).o, Lit(pB.get(), PR_ENTRYID).o);

    // Moved: the same folder, now elsewhere.
    ASSERT_EQ(pRacine->CopyFolder(cbA, pEntreeA, nullptr, pCorbeille.get(), nullptr, 0, nullptr,
                                  MAPI_UNICODE | FOLDER_MOVE | COPY_SUBFOLDERS),
              S_OK);
    // The move passed no new name, so A keeps "Projets" and only changes parent, leaving the root
    // with its eight folders.
    EXPECT_EQ(SousDossiers(pCorbeille.get()), (std::vector<std::u16string>{u"Projets", u"Copie"}));
    EXPECT_EQ(SousDossiers(pRacine.get()).size(), 8u);
    // The open object pA already answers its new parent.
    EXPECT_EQ(Lit(pA.get(), PR_PARENT_ENTRYID).o, Lit(pCorbeille.get(), PR_ENTRYID).o);
    // A is no longer a child of the root, so deleting it there finds nothing.
    EXPECT_EQ(pRacine->DeleteFolder(cbA, pEntreeA, 0, nullptr, DEL_MESSAGES | DEL_FOLDERS),
              MAPI_E_NOT_FOUND);

    // Deleted for good, with what it holds.
    ASSERT_EQ(pCorbeille->DeleteFolder(cbA, pEntreeA, 0, nullptr, DEL_MESSAGES | DEL_FOLDERS),
              S_OK);
    // Deleted from its real parent with both flags, A takes B and B's message with it.
    EXPECT_EQ(SousDossiers(pCorbeille.get()), std::vector<std::u16string>{u"Copie"});
    const Octets EntreeB = Lit(pB.get(), PR_ENTRYID).o;
    CMapi<IUnknown> pObjet;
    // B went with A, so its id no longer opens.
    EXPECT_EQ(pMagasin->OpenEntry(static_cast<ULONG>(EntreeB.size()),
                                  reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(EntreeB.data())),
                                  nullptr, 0, nullptr, pObjet.pp()),
              MAPI_E_NOT_FOUND);
    // A folder whose changes are saved after it was deleted says so.
    SPropValue Nom = Texte(PR_DISPLAY_NAME_W, u"Renommé");
    // SetProps still works on the open object; only the save finds the folder gone.
    EXPECT_EQ(pB->SetProps(1, &Nom, nullptr), S_OK);
    EXPECT_EQ(pB->SaveChanges(0), MAPI_E_OBJECT_DELETED);
}

TEST_F(MapiTest, MessagesWithRecipientsAndAttachmentsReadBackAfterReopening)
{
    // Zeros inside and at the end, and 0xFF, so any text handling of binary values would show.
    const Octets Donnees = {0, 1, 2, 0xFF, 0x10, 0};
    Octets Entree;
    ULONG nNommee = 0;
    {
        CMapi<IMsgStore> pMagasin;
        OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
        CMapi<IMAPIFolder> pBrouillons;
        DossierDuMagasin(pMagasin.get(), PR_DOSSIER_CREATION, pBrouillons);
        CMapi<IMessage> pMessage;
        ASSERT_EQ(pBrouillons->CreateMessage(nullptr, 0, &pMessage), S_OK);
        // A message has its 24-byte entry id before its first save.
        Entree = Lit(pMessage.get(), PR_ENTRYID).o;
        EXPECT_EQ(Entree.size(), 24u);
        EXPECT_TRUE(Sujets(pBrouillons.get()).empty()) << "not saved yet";

        // Recipients, as a sender builds them.
        std::u16string sAdresses[] = {u"a@exemple.fr", u"b@exemple.fr"};
        SPropValue tabValeurs[2][4];
        CBlocMapi<ADRLIST> pListe;
        // CbNewADRLIST(2) sizes a list of two entries. The block is the library's, and CBlocMapi
        // frees it.
        ASSERT_EQ(MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(2)),
                                     reinterpret_cast<void**>(&pListe)),
                  S_OK);
        pListe->cEntries = 2;
        for (int i = 0; i < 2; ++i)
        {
            tabValeurs[i][0] = Long(PR_RECIPIENT_TYPE, i == 0 ? MAPI_TO : MAPI_CC);
            tabValeurs[i][1] = Texte(PR_ADDRTYPE_W, u"SMTP");
            tabValeurs[i][2] = Texte(PR_EMAIL_ADDRESS_W, sAdresses[i].c_str());
            tabValeurs[i][3] = Texte(PR_DISPLAY_NAME_W, sAdresses[i].c_str());
            // Each entry points into tabValeurs, which must outlive ModifyRecipients; 4 is its
            // count of values.
            pListe->aEntries[i] = {0, 4, tabValeurs[i]};
        }
        ASSERT_EQ(pMessage->ModifyRecipients(MODRECIP_ADD, pListe.get()), S_OK);

        // Values of every kind the system writes.
        LPWSTR tabMots[] = {const_cast<LPWSTR>(u"A"), const_cast<LPWSTR>(u"B")};
        SBinary tabBin[] = {
            {static_cast<ULONG>(Donnees.size()), const_cast<LPBYTE>(Donnees.data())}};
        // An empty binary (0x6005) is kept too, and read back as present.
        std::vector<SPropValue> tab = {
            Texte(PR_SUBJECT_W, u"Sujet é"),
            Long(PR_MESSAGE_FLAGS, 0),
            Binaire(PR_SENTMAIL_ENTRYID, Donnees),
            Binaire(PROP_TAG(PT_BINARY, 0x6005), {}),
        };
        SPropValue v{};
        v.ulPropTag = PROP_TAG(PT_BOOLEAN, 0x6001);
        v.Value.b = 1;
        tab.push_back(v);
        v.ulPropTag = PR_MESSAGE_DELIVERY_TIME;
        // A FILETIME set as its low and high 32-bit halves.
        v.Value.ft = {0x89ABCDEF, 0x01D00000};
        tab.push_back(v);
        v.ulPropTag = PROP_TAG(PT_MV_UNICODE, 0x6002);
        v.Value.MVszW = {2, tabMots};
        tab.push_back(v);
        v.ulPropTag = PROP_TAG(PT_MV_BINARY, 0x6003);
        v.Value.MVbin = {1, tabBin};
        tab.push_back(v);
        CBlocMapi<SPropProblemArray> pProblemes;
        ASSERT_EQ(pMessage->SetProps(static_cast<ULONG>(tab.size()), tab.data(), &pProblemes),
                  S_OK);
        // With no problem, the problems array is left null.
        EXPECT_EQ(pProblemes.get(), nullptr);
        // A computed property and an unknown type are problems; the rest is set.
        SPropValue tabRefus[] = {Long(PROP_TAG(PT_LONG, PROP_ID(PR_ENTRYID)), 1),
                                 Long(PROP_TAG(0x0048, 0x6004), 1)};
        // PR_ENTRYID's id with type PT_LONG is computed and cannot be set, and type 0x0048 is not
        // one the library takes. Both come back in the problems array in order, while the call
        // itself succeeds.
        ASSERT_EQ(pMessage->SetProps(2, tabRefus, &pProblemes), S_OK);
        ASSERT_NE(pProblemes.get(), nullptr);
        EXPECT_EQ(pProblemes->cProblem, 2u);
        EXPECT_EQ(pProblemes->aProblem[0].scode, MAPI_E_COMPUTED);
        EXPECT_EQ(pProblemes->aProblem[1].scode, MAPI_E_INVALID_TYPE);

        // The body through a stream, with its terminator, released without Commit.
        CMapi<IStream> pFlux;
        // MAPI_MODIFY and MAPI_CREATE open the body for writing even though it does not exist yet.
        ASSERT_EQ(
            pMessage->OpenProperty(PR_BODY_W, nullptr, 0, MAPI_MODIFY | MAPI_CREATE, pFlux.pp()),
            S_OK);
        ULONG n = 0;
        // 8 bytes are three characters and their terminator, 2 bytes each. The stream is released
        // without Commit, yet its bytes reach the body, as the read after reopening shows.
        EXPECT_EQ(pFlux->Write(u"abc", 8, &n), S_OK);
        EXPECT_EQ(n, 8u);
        pFlux.Libere();

        // An attachment whose data comes through a stream.
        CMapi<IAttach> pPiece;
        // 99 is overwritten: the first attachment is number 0.
        ULONG nPiece = 99;
        ASSERT_EQ(pMessage->CreateAttach(nullptr, 0, &nPiece, &pPiece), S_OK);
        EXPECT_EQ(nPiece, 0u);
        // The data starts empty and is filled through the stream; PR_ATTACH_SIZE is set by hand to
        // the 6 bytes written.
        SPropValue tabPiece[] = {Long(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
                                 Binaire(PR_ATTACH_DATA_BIN, {}),
                                 Texte(PR_ATTACH_FILENAME_W, u"note.bin"),
                                 Long(PR_ATTACH_SIZE, static_cast<LONG>(Donnees.size()))};
        ASSERT_EQ(pPiece->SetProps(4, tabPiece, nullptr), S_OK);
        ASSERT_EQ(pPiece->OpenProperty(PR_ATTACH_DATA_BIN, nullptr, 0, MAPI_MODIFY | MAPI_CREATE,
                                       pFlux.pp()),
                  S_OK);
        // Two writes of 4 and then 2 bytes make the 6 bytes of Donnees.
        EXPECT_EQ(pFlux->Write(Donnees.data(), 4, &n), S_OK);
        EXPECT_EQ(pFlux->Write(Donnees.data() + 4, 2, &n), S_OK);
        EXPECT_EQ(pFlux->Commit(STGC_DEFAULT), S_OK);
        pFlux.Libere();
        // FORCE_SAVE saves the attachment into its message; the message's own save below puts both
        // in the store.
        ASSERT_EQ(pPiece->SaveChanges(FORCE_SAVE), S_OK);
        pPiece.Libere();
        // A named property, by its number.
        GUID Ensemble = PSETID_Common;
        MAPINAMEID Nom{&Ensemble, MNID_ID, {0x8506}};
        LPMAPINAMEID tabNoms[] = {&Nom};
        CBlocMapi<SPropTagArray> pTags;
        // A known name maps without MAPI_CREATE.
        ASSERT_EQ(pMessage->GetIDsFromNames(1, tabNoms, 0, &pTags), S_OK);
        nNommee = pTags->aulPropTag[0];
        // Named properties get ids from 0x8000 up.
        EXPECT_GE(PROP_ID(nNommee), 0x8000u);
        SPropValue Prive{};
        // The mapped tag comes back with no type (PT_UNSPECIFIED is 0), so OR-ing in PT_BOOLEAN
        // gives a full tag with the same id.
        Prive.ulPropTag = nNommee | PT_BOOLEAN;
        Prive.Value.b = 1;
        ASSERT_EQ(pMessage->SetProps(1, &Prive, nullptr), S_OK);
        // KEEP_OPEN_READWRITE keeps the message open for changes after the save.
        ASSERT_EQ(pMessage->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        EXPECT_EQ(Sujets(pBrouillons.get()), std::vector<std::u16string>{u"Sujet é"});

        // Changes without SaveChanges are lost with the object.
        SPropValue Autre = Texte(PR_SUBJECT_W, u"jamais enregistré");
        // This subject is never saved. The message is released unsaved as the block ends, and
        // after reopening the subject still reads "Sujet é".
        EXPECT_EQ(pMessage->SetProps(1, &Autre, nullptr), S_OK);
    }
    // The library is restarted so that what follows is read from the store, not from objects in
    // memory.
    m_pSession.Libere();
    MAPIUninitialize();
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);

    CMapi<IMessage> pMessage;
    ULONG nType = 0;
    // Opened through the session from the entry id alone; the type comes back as MAPI_MESSAGE.
    ASSERT_EQ(m_pSession->OpenEntry(static_cast<ULONG>(Entree.size()),
                                    reinterpret_cast<LPENTRYID>(Entree.data()), &IID_IMessage,
                                    MAPI_BEST_ACCESS, &nType, pMessage.pp()),
              S_OK);
    EXPECT_EQ(nType, static_cast<ULONG>(MAPI_MESSAGE));
    EXPECT_EQ(Lit(pMessage.get(), PR_SUBJECT_W).s, u"Sujet é");
    EXPECT_EQ(Lit(pMessage.get(), PR_SENTMAIL_ENTRYID).o, Donnees);
    EXPECT_EQ(Lit(pMessage.get(), PROP_TAG(PT_BOOLEAN, 0x6001)).n, 1);
    // The empty binary is present: its tag comes back with PT_BINARY, not PT_ERROR.
    EXPECT_EQ(Lit(pMessage.get(), PROP_TAG(PT_BINARY, 0x6005)).nTag, PROP_TAG(PT_BINARY, 0x6005));
    EXPECT_EQ(Lit(pMessage.get(), nNommee | PT_BOOLEAN).n, 1);
    {
        // 0x6003 asked with PT_UNSPECIFIED comes back with its stored type, PT_MV_BINARY.
        SizedSPropTagArray(4, Tags) = {4,
                                       {PR_MESSAGE_DELIVERY_TIME, PROP_TAG(PT_MV_UNICODE, 0x6002),
                                        PROP_TAG(PT_UNSPECIFIED, 0x6003), PR_BODY_W}};
        ULONG n = 0;
        CBlocMapi<SPropValue> p;
        ASSERT_EQ(
            pMessage->GetProps(reinterpret_cast<LPSPropTagArray>(&Tags), MAPI_UNICODE, &n, &p),
            S_OK);
        ASSERT_EQ(n, 4u);
        EXPECT_EQ(p[0].Value.ft.dwLowDateTime, 0x89ABCDEFu);
        EXPECT_EQ(p[0].Value.ft.dwHighDateTime, 0x01D00000u);
        ASSERT_EQ(p[1].Value.MVszW.cValues, 2u);
        EXPECT_EQ(std::u16string(p[1].Value.MVszW.lppszW[1]), u"B");
        EXPECT_EQ(p[2].ulPropTag, PROP_TAG(PT_MV_BINARY, 0x6003));
        ASSERT_EQ(p[2].Value.MVbin.cValues, 1u);
        const SBinary& Bin = p[2].Value.MVbin.lpbin[0];
        EXPECT_EQ(Octets(Bin.lpb, Bin.lpb + Bin.cb), Donnees);
        // The body holds the terminator written through the stream: four characters, the last one
        // 0.
        EXPECT_EQ(std::u16string(p[3].Value.lpszW, 4), std::u16string(u"abc\0", 4));
    }
    // The body read back through a stream, terminator included.
    CMapi<IStream> pFlux;
    ASSERT_EQ(pMessage->OpenProperty(PR_BODY_W, nullptr, 0, 0, pFlux.pp()), S_OK);
    char16_t szCorps[8] = {};
    ULONG nLus = 0;
    // The buffer takes 16 bytes; the stream gives the 8 it holds.
    EXPECT_EQ(pFlux->Read(szCorps, sizeof szCorps, &nLus), S_OK);
    EXPECT_EQ(nLus, 8u);
    // A stream opened without MAPI_MODIFY refuses writes.
    EXPECT_EQ(pFlux->Write(u"x", 2, &nLus), MAPI_E_NO_ACCESS);
    pFlux.Libere();
    // No HTML body was set, so opening it finds nothing.
    EXPECT_EQ(pMessage->OpenProperty(PR_BODY_HTML_W, nullptr, 0, 0, pFlux.pp()), MAPI_E_NOT_FOUND);

    CMapi<IMAPITable> pTable;
    ASSERT_EQ(pMessage->GetRecipientTable(0, &pTable), S_OK);
    // Recipients come back in the order they were added.
    const auto tabDest = Lignes(pTable.get(), {PR_RECIPIENT_TYPE, PR_EMAIL_ADDRESS_W});
    ASSERT_EQ(tabDest.size(), 2u);
    EXPECT_EQ(tabDest[0][0].n, MAPI_TO);
    EXPECT_EQ(tabDest[1][0].n, MAPI_CC);
    EXPECT_EQ(tabDest[1][1].s, u"b@exemple.fr");

    ASSERT_EQ(pMessage->GetAttachmentTable(0, &pTable), S_OK);
    const auto tabPieces = Lignes(
        pTable.get(), {PR_ATTACH_NUM, PR_ATTACH_FILENAME_W, PR_ATTACH_SIZE, PR_ATTACH_DATA_BIN});
    ASSERT_EQ(tabPieces.size(), 1u);
    EXPECT_EQ(tabPieces[0][1].s, u"note.bin");
    EXPECT_EQ(tabPieces[0][2].n, 6);
    // The attachment table carries no data bytes: that column reads as a PT_ERROR value.
    EXPECT_EQ(PROP_TYPE(tabPieces[0][3].nTag), static_cast<ULONG>(PT_ERROR));
    CMapi<IAttach> pPiece;
    ASSERT_EQ(pMessage->OpenAttach(static_cast<ULONG>(tabPieces[0][0].n), nullptr, 0, &pPiece),
              S_OK);
    // There is no attachment 7.
    EXPECT_EQ(pMessage->OpenAttach(7, nullptr, 0, &pPiece), MAPI_E_NOT_FOUND);
    ASSERT_EQ(pMessage->OpenAttach(0, nullptr, 0, &pPiece), S_OK);
    ASSERT_EQ(pPiece->OpenProperty(PR_ATTACH_DATA_BIN, nullptr, 0, 0, pFlux.pp()), S_OK);
    BYTE tabLus[16] = {};
    EXPECT_EQ(pFlux->Read(tabLus, 4, &nLus), S_OK);
    // Asking for 16 bytes after the first 4 gets only the remaining 2.
    EXPECT_EQ(pFlux->Read(tabLus + 4, 16, &nLus), S_OK);
    EXPECT_EQ(nLus, 2u);
    EXPECT_EQ(Octets(tabLus, tabLus + 6), Donnees);
}

TEST_F(MapiTest, AMessageNeverSavedLeavesNothing)
{
    CMapi<IMsgStore> pMagasin;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
    CMapi<IMAPIFolder> pInbox;
    Reception(pMagasin.get(), pInbox);
    Octets Entree;
    {
        CMapi<IMessage> pMessage;
        ASSERT_EQ(pInbox->CreateMessage(nullptr, 0, &pMessage), S_OK);
        SPropValue v = Texte(PR_SUBJECT_W, u"brouillon");
        EXPECT_EQ(pMessage->SetProps(1, &v, nullptr), S_OK);
        // The id is taken while the unsaved message is open; leaving the block releases the
        // message.
        Entree = Lit(pMessage.get(), PR_ENTRYID).o;
    }
    // With nothing saved, the contents table has no row and the id opens nothing.
    EXPECT_TRUE(Sujets(pInbox.get()).empty());
    CMapi<IUnknown> pObjet;
    EXPECT_EQ(m_pSession->OpenEntry(static_cast<ULONG>(Entree.size()),
                                    reinterpret_cast<LPENTRYID>(Entree.data()), nullptr, 0, nullptr,
                                    pObjet.pp()),
              MAPI_E_NOT_FOUND);
}

// Recipients replaced on a saved message are gone from the store, not only from its table: no
// object of theirs, no property left behind.
TEST_F(MapiTest, RecipientsReplacedOnASavedMessageAreGoneFromTheStore)
{
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    Octets Entree = Message(pInbox.get(), u"destinataires");
    // Each call opens the saved message anew, sets the listed addresses with the given flags, and
    // saves. MODRECIP_ADD adds to the list; flags 0 replace the whole recipient list.
    auto Destinataires = [&](const std::vector<std::u16string>& tabAdresses, ULONG nDrapeaux) {
        CMapi<IMessage> pMessage;
        ASSERT_EQ(pInbox->OpenEntry(static_cast<ULONG>(Entree.size()),
                                    reinterpret_cast<LPENTRYID>(Entree.data()), nullptr,
                                    MAPI_MODIFY, nullptr, pMessage.pp()),
                  S_OK);
        const auto n = static_cast<ULONG>(tabAdresses.size());
        // Each entry's two values live in tabValeurs for the length of the call.
        std::vector<std::array<SPropValue, 2>> tabValeurs(n);
        CBlocMapi<ADRLIST> pListe;
        ASSERT_EQ(MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(n)),
                                     reinterpret_cast<void**>(&pListe)),
                  S_OK);
        pListe->cEntries = n;
        for (ULONG i = 0; i < n; ++i)
        {
            tabValeurs[i] = {Long(PR_RECIPIENT_TYPE, MAPI_TO),
                             Texte(PR_EMAIL_ADDRESS_W, tabAdresses[i].c_str())};
            pListe->aEntries[i] = {0, 2, tabValeurs[i].data()};
        }
        ASSERT_EQ(pMessage->ModifyRecipients(nDrapeaux, pListe.get()), S_OK);
        ASSERT_EQ(pMessage->SaveChanges(0), S_OK);
    };
    // Three recipients are added and saved, then replaced by one, so only d@x may remain.
    ASSERT_NO_FATAL_FAILURE(Destinataires({u"a@x", u"b@x", u"c@x"}, MODRECIP_ADD));
    ASSERT_NO_FATAL_FAILURE(Destinataires({u"d@x"}, 0));

    CMapi<IMessage> pMessage;
    ASSERT_EQ(pInbox->OpenEntry(static_cast<ULONG>(Entree.size()),
                                reinterpret_cast<LPENTRYID>(Entree.data()), nullptr, 0, nullptr,
                                pMessage.pp()),
              S_OK);
    CMapi<IMAPITable> pTable;
    ASSERT_EQ(pMessage->GetRecipientTable(0, &pTable), S_OK);
    const auto tabLignes = Lignes(pTable.get(), {PR_EMAIL_ADDRESS_W});
    ASSERT_EQ(tabLignes.size(), 1u);
    EXPECT_EQ(tabLignes[0][0].s, u"d@x");
    uint32_t nNumero = 0;
    // Bytes 20 to 23 of the 24-byte entry id hold the message's number in the objets table, copied
    // in memory order.
    std::memcpy(&nNumero, Entree.data() + 20, 4);
    const std::string sDestinataires =
        "SELECT count(*) FROM objets WHERE genre = 6 AND parent = " + std::to_string(nNumero);
    // sDestinataires counts the message's child objects of genre 6; one row, for d@x, must be
    // left.
    EXPECT_EQ(nLignesMagasin("1", sDestinataires.c_str()), 1);
    // No property row may belong to an object that no longer exists.
    EXPECT_EQ(nLignesMagasin("1", "SELECT count(*) FROM proprietes WHERE objet NOT IN (SELECT id "
                                  "FROM objets)"),
              0);
}

TEST_F(MapiTest, DeletedPropertiesGoWithTheSaveAndComputedOnesStay)
{
    CMapi<IMsgStore> pMagasin;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
    CMapi<IMAPIFolder> pInbox;
    Reception(pMagasin.get(), pInbox);
    // 0x6001 = 7 is a property the deletion leaves alone.
    Octets Entree = Message(pInbox.get(), u"sujet", {Long(PROP_TAG(PT_LONG, 0x6001), 7)});
    auto Ouvre = [&](CMapi<IMessage>& pMessage) {
        ULONG nType = 0;
        ASSERT_EQ(pInbox->OpenEntry(static_cast<ULONG>(Entree.size()),
                                    reinterpret_cast<LPENTRYID>(Entree.data()), &IID_IMessage,
                                    MAPI_BEST_ACCESS, &nType, pMessage.pp()),
                  S_OK);
    };
    // The type of a tag does not matter; a computed or missing property is a problem.
    SizedSPropTagArray(3, Tags) = {
        3,
        {PROP_TAG(PT_UNSPECIFIED, PROP_ID(PR_SUBJECT_W)), PR_ENTRYID, PROP_TAG(PT_LONG, 0x6002)}};
    // Each round opens the message anew; the first round releases it unsaved and the second saves
    // it. The second round still finds the subject to delete, which shows the first round's
    // deletion was lost.
    for (const bool bEnregistre : {false, true})
    {
        CMapi<IMessage> pMessage;
        Ouvre(pMessage);
        CBlocMapi<SPropProblemArray> pProblemes;
        ASSERT_EQ(pMessage->DeleteProps(reinterpret_cast<LPSPropTagArray>(&Tags), &pProblemes),
                  S_OK);
        ASSERT_NE(pProblemes.get(), nullptr);
        // Two problems: the computed PR_ENTRYID at index 1 and the missing 0x6002. The subject,
        // asked with no type, is deleted.
        ASSERT_EQ(pProblemes->cProblem, 2u);
        EXPECT_EQ(pProblemes->aProblem[0].ulIndex, 1u);
        EXPECT_EQ(pProblemes->aProblem[0].scode, MAPI_E_COMPUTED);
        EXPECT_EQ(pProblemes->aProblem[1].scode, MAPI_E_NOT_FOUND);
        // On the open object the subject is gone at once, while the entry id stays.
        EXPECT_EQ(PROP_TYPE(Lit(pMessage.get(), PR_SUBJECT_W).nTag), ULONG{PT_ERROR});
        EXPECT_EQ(Lit(pMessage.get(), PR_ENTRYID).o, Entree);
        if (bEnregistre)
        {
            ASSERT_EQ(pMessage->SaveChanges(0), S_OK);
        }
    }
    // Released unsaved, the first deletion was lost; the saved one holds.
    CMapi<IMessage> pMessage;
    Ouvre(pMessage);
    // After the saved round the subject is gone for good, and 0x6001 still holds 7.
    EXPECT_EQ(PROP_TYPE(Lit(pMessage.get(), PR_SUBJECT_W).nTag), ULONG{PT_ERROR});
    EXPECT_EQ(Lit(pMessage.get(), PROP_TAG(PT_LONG, 0x6001)).n, 7);
    // A null tag array is refused.
    EXPECT_EQ(pMessage->DeleteProps(nullptr, nullptr), MAPI_E_INVALID_PARAMETER);
}

TEST_F(MapiTest, MessagesMovedCopiedAndDeleted)
{
    CMapi<IMsgStore> pMagasin;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
    CMapi<IMAPIFolder> pInbox;
    CMapi<IMAPIFolder> pCorbeille;
    Reception(pMagasin.get(), pInbox);
    DossierDuMagasin(pMagasin.get(), PR_IPM_WASTEBASKET_ENTRYID, pCorbeille);
    Octets Un = Message(pInbox.get(), u"un");
    Octets Deux = Message(pInbox.get(), u"deux");
    Octets Ailleurs = Message(pCorbeille.get(), u"ailleurs");
    // Un lies in the Inbox and Ailleurs in the wastebasket.
    SBinary tabEntrees[] = {{static_cast<ULONG>(Un.size()), Un.data()},
                            {static_cast<ULONG>(Ailleurs.size()), Ailleurs.data()}};
    // Moving both out of the Inbox moves Un and passes over Ailleurs, which is not there, so the
    // call answers MAPI_W_PARTIAL_COMPLETION.
    ENTRYLIST Liste{2, tabEntrees};
    // A message of another folder is passed over, and said so.
    EXPECT_EQ(pInbox->CopyMessages(&Liste, nullptr, pCorbeille.get(), 0, nullptr, MESSAGE_MOVE),
              MAPI_W_PARTIAL_COMPLETION);
    EXPECT_EQ(Sujets(pInbox.get()), std::vector<std::u16string>{u"deux"});
    EXPECT_EQ(Sujets(pCorbeille.get()), (std::vector<std::u16string>{u"un", u"ailleurs"}));
    // Only the first entry, Un, which now lies in the wastebasket. Copied back to the Inbox with
    // flags 0, it also stays in the wastebasket.
    ENTRYLIST Seul{1, tabEntrees};
    EXPECT_EQ(pCorbeille->CopyMessages(&Seul, nullptr, pInbox.get(), 0, nullptr, 0), S_OK);
    EXPECT_EQ(Sujets(pInbox.get()), (std::vector<std::u16string>{u"deux", u"un"}));
    // Both entries are in the wastebasket now, so both are deleted and the call succeeds fully.
    EXPECT_EQ(pCorbeille->DeleteMessages(&Liste, 0, nullptr, 0), S_OK);
    EXPECT_TRUE(Sujets(pCorbeille.get()).empty());
    // A folder of the second store is no destination.
    CMapi<IMsgStore> pSecond;
    CMapi<IMAPIFolder> pAutre;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_SECOND, pSecond);
    Reception(pSecond.get(), pAutre);
    SBinary EntreeDeux{static_cast<ULONG>(Deux.size()), Deux.data()};
    ENTRYLIST ListeDeux{1, &EntreeDeux};
    // A move into a folder of another store is refused with MAPI_E_NO_SUPPORT.
    EXPECT_EQ(pInbox->CopyMessages(&ListeDeux, nullptr, pAutre.get(), 0, nullptr, MESSAGE_MOVE),
              MAPI_E_NO_SUPPORT);
}

// Twenty messages for the restriction cases: subjects, senders, recipients, flags, a date.
class MapiRestrictionTest : public MapiTest
{
protected:
    // Message i (0 to 19) has a subject ending in the letter 'A' + i. Its traits: "Réunion" when i
    // % 4 is 0 (A, E, I, M, Q), else "Note"; sender Marie Dupont for even i; keyword Travail when
    // i % 5 is 0 (A, F, K, P); read when i % 3 is 0 (A, D, G, J, M, P, S); class IPM.Contact for T
    // alone; the chef address and name for A, B, C only.
    void SetUp() override
    {
        MapiTest::SetUp();
        OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, m_pMagasin);
        Reception(m_pMagasin.get(), m_pInbox);
        for (int i = 0; i < 20; ++i)
        {
            CMapi<IMessage> pMessage;
            ASSERT_EQ(m_pInbox->CreateMessage(nullptr, 0, &pMessage), S_OK);
            const std::u16string sSujet = (i % 4 == 0 ? u"Réunion " : u"Note ") +
                                          std::u16string(1, static_cast<char16_t>(u'A' + i));
            const std::u16string sExpediteur = i % 2 == 0 ? u"Marie Dupont" : u"Paul Martin";
            LPWSTR tabMots[] = {const_cast<LPWSTR>(i % 5 == 0 ? u"Travail" : u"Perso")};
            SPropValue tab[] = {Texte(PR_SUBJECT_W, sSujet.c_str()),
                                Texte(PR_SENDER_NAME_W, sExpediteur.c_str()),
                                Texte(PR_MESSAGE_CLASS_W, i == 19 ? u"IPM.Contact" : u"IPM.Note"),
                                Long(PR_MESSAGE_FLAGS, i % 3 == 0 ? MSGFLAG_READ : 0),
                                SPropValue{PROP_TAG(PT_MV_UNICODE, 0x6100), 0, {}}};
            // The multi-valued text's union member is set after the array has been built.
            tab[4].Value.MVszW = {1, tabMots};
            ASSERT_EQ(pMessage->SetProps(5, tab, nullptr), S_OK);
            const std::u16string sAdresse = i < 3 ? u"chef@bureau.fr" : u"ami@maison.fr";
            SPropValue tabDest[] = {Long(PR_RECIPIENT_TYPE, MAPI_TO),
                                    Texte(PR_EMAIL_ADDRESS_W, sAdresse.c_str()),
                                    Texte(PR_DISPLAY_NAME_W, i < 3 ? u"Le Chef" : u"Un Ami")};
            // One inline entry with three values.
            ADRLIST Liste{1, {{0, 3, tabDest}}};
            ASSERT_EQ(pMessage->ModifyRecipients(MODRECIP_ADD, &Liste), S_OK);
            ASSERT_EQ(pMessage->SaveChanges(0), S_OK);
        }
    }
    void TearDown() override
    {
        // The objects held are released before the base TearDown counts what is still alive.
        m_pInbox.Libere();
        m_pMagasin.Libere();
        MapiTest::TearDown();
    }

    // The subjects' last letters a restriction keeps, or the failure of Restrict.
    std::u16string Garde(SRestriction& r, HRESULT* phr = nullptr)
    {
        // Restricts a fresh contents table and returns the last letter of each subject kept, in
        // table order; "AGMS" means the messages ending in those letters. If Restrict fails, it
        // returns an empty string and passes the result out through phr when given.
        CMapi<IMAPITable> pTable;
        EXPECT_EQ(m_pInbox->GetContentsTable(MAPI_UNICODE, &pTable), S_OK);
        const HRESULT hr = pTable->Restrict(&r, 0);
        if (phr != nullptr)
            *phr = hr;
        std::u16string s;
        if (FAILED(hr))
            return s;
        for (const auto& Ligne : Lignes(pTable.get(), {PR_SUBJECT_W}))
            s += Ligne[0].s.back();
        ULONG n = 0;
        EXPECT_EQ(pTable->GetRowCount(0, &n), S_OK);
        // GetRowCount must agree with the rows read after the restriction.
        EXPECT_EQ(n, s.size());
        return s;
    }

    CMapi<IMsgStore> m_pMagasin;
    CMapi<IMAPIFolder> m_pInbox;
};

// The restriction points at v, which must outlive every use of it; nFlou holds the fuzzy level and
// flags.
SRestriction Contenu(ULONG nTag, SPropValue& v, ULONG nFlou)
{
    SRestriction r{};
    r.rt = RES_CONTENT;
    r.res.resContent = {nFlou, nTag, &v};
    return r;
}

// The same for a comparison with relational operator nRelop.
SRestriction Propriete(ULONG nRelop, ULONG nTag, SPropValue& v)
{
    SRestriction r{};
    r.rt = RES_PROPERTY;
    r.res.resProperty = {nRelop, nTag, &v};
    return r;
}

TEST_F(MapiRestrictionTest, EachKindOnTwentyMessages)
{
    SPropValue Reunion = Texte(PR_SUBJECT_W, u"reunion");
    SPropValue NoteA = Texte(PR_SUBJECT_W, u"Note B");
    SPropValue Marie = Texte(PR_SENDER_NAME_W, u"marie");
    SPropValue Chef = Texte(PR_EMAIL_ADDRESS_W, u"CHEF@");
    SPropValue NomChef = Texte(PR_DISPLAY_NAME_W, u"chef");
    SPropValue Travail = Texte(PROP_TAG(PT_UNICODE, 0x6100), u"travail");
    SPropValue Lu = Long(PR_MESSAGE_FLAGS, MSGFLAG_READ);
    SPropValue Classe = Texte(PR_MESSAGE_CLASS_W, u"IPM.Contact");
    struct stCas
    {
        const char* pszNom;
        SRestriction r;
        std::u16string sGarde;
    };
    // This AND keeps read messages whose sender loosely contains "marie".
    SRestriction tabEt[2] = {Contenu(PR_SENDER_NAME_W, Marie, FL_SUBSTRING | FL_LOOSE),
                             Propriete(RELOP_EQ, PR_MESSAGE_FLAGS, Lu)};
    // Inside the recipients: an address starting with "CHEF@" in any case, or a display name
    // containing "chef" with case. "Le Chef" fails the second test, so the address alone catches
    // A, B and C.
    SRestriction tabDest[2] = {Contenu(PR_EMAIL_ADDRESS_W, Chef, FL_PREFIX | FL_IGNORECASE),
                               Contenu(PR_DISPLAY_NAME_W, NomChef, FL_SUBSTRING)};
    SRestriction Ou{};
    Ou.rt = RES_OR;
    Ou.res.resOr = {2, tabDest};
    SRestriction Sous{};
    Sous.rt = RES_SUBRESTRICTION;
    Sous.res.resSub = {PR_MESSAGE_RECIPIENTS, &Ou};
    SRestriction Et{};
    Et.rt = RES_AND;
    Et.res.resAnd = {2, tabEt};
    // tabOu takes copies of Et and Sous, whose pointers still reach tabEt, Ou and tabDest; all of
    // them live until the test ends.
    SRestriction tabOu[2] = {Et, Sous};
    SRestriction OuHaut{};
    OuHaut.rt = RES_OR;
    OuHaut.res.resOr = {2, tabOu};
    // Worked results: "reunion" loose matches A, E, I, M, Q and fails without FL_LOOSE. Read-flag
    // equality keeps A, D, G, J, M, P, S; not-equal and less-than keep the other thirteen, whose
    // flags are 0. The AND keeps multiples of 6 (0, 6, 12, 18), giving AGMS. The top OR adds A, B,
    // C, giving ABCGMS.
    stCas tabCas[] = {
        // Accents and case dropped only when loose.
        {"content loose substring", Contenu(PR_SUBJECT_W, Reunion, FL_SUBSTRING | FL_LOOSE),
         u"AEIMQ"},
        {"content exact substring", Contenu(PR_SUBJECT_W, Reunion, FL_SUBSTRING), u""},
        {"content full string", Contenu(PR_SUBJECT_W, NoteA, FL_FULLSTRING), u"B"},
        {"content full string ignoring case", Contenu(PR_SUBJECT_W, NoteA, FL_IGNORECASE), u"B"},
        {"content prefix", Contenu(PR_SENDER_NAME_W, Marie, FL_PREFIX | FL_LOOSE), u"ACEGIKMOQS"},
        {"content on a multi-valued text",
         Contenu(PROP_TAG(PT_MV_UNICODE, 0x6100), Travail, FL_FULLSTRING | FL_IGNORECASE), u"AFKP"},
        {"property equal", Propriete(RELOP_EQ, PR_MESSAGE_FLAGS, Lu), u"ADGJMPS"},
        {"property not equal", Propriete(RELOP_NE, PR_MESSAGE_FLAGS, Lu), u"BCEFHIKLNOQRT"},
        {"property less", Propriete(RELOP_LT, PR_MESSAGE_FLAGS, Lu), u"BCEFHIKLNOQRT"},
        {"property text equal", Propriete(RELOP_EQ, PR_MESSAGE_CLASS_W, Classe), u"T"},
        {"and", Et, u"AGMS"},
        {"sub-restriction on recipients", Sous, u"ABC"},
        {"or of and and sub-restriction", OuHaut, u"ABCGMS"},
    };
    for (stCas& Cas : tabCas)
        EXPECT_EQ(Garde(Cas.r), Cas.sGarde) << Cas.pszNom;
}

TEST_F(MapiRestrictionTest, WhatCannotBeEvaluatedIsRefused)
{
    SPropValue Texte1 = Texte(PR_SUBJECT_W, u"x");
    SPropValue Nombre = Long(PR_MESSAGE_FLAGS, 1);
    SPropValue TexteNul = Texte(PR_SUBJECT_W, nullptr);
    SRestriction Non{};
    // Kind 2, which the first case names as a kind not evaluated.
    Non.rt = 2;
    SRestriction SousAutre{};
    SousAutre.rt = RES_SUBRESTRICTION;
    SRestriction Interne = Contenu(PR_SUBJECT_W, Texte1, FL_SUBSTRING);
    // A sub-restriction on object property 0x0E13, a sub-object other than the recipients.
    SousAutre.res.resSub = {PROP_TAG(PT_OBJECT, 0x0E13), &Interne};
    SRestriction EtVide{};
    EtVide.rt = RES_AND;
    // A count of 3 with no array.
    EtVide.res.resAnd = {3, nullptr};
    struct stCas
    {
        const char* pszNom;
        SRestriction r;
        HRESULT hr;
    } tabCas[] = {
        {"a kind it does not evaluate", Non, MAPI_E_TOO_COMPLEX},
        {"content on a number", Contenu(PR_MESSAGE_FLAGS, Nombre, FL_SUBSTRING),
         MAPI_E_TOO_COMPLEX},
        {"content with a type not its tag's",
         Contenu(PROP_TAG(PT_BINARY, 0x0C19), Texte1, FL_SUBSTRING), MAPI_E_TOO_COMPLEX},
        {"unknown fuzzy level", Contenu(PR_SUBJECT_W, Texte1, 3), MAPI_E_TOO_COMPLEX},
        {"unknown fuzzy flag", Contenu(PR_SUBJECT_W, Texte1, FL_SUBSTRING | 0x00100000),
         MAPI_E_TOO_COMPLEX},
        {"regular expression", Propriete(6, PR_SUBJECT_W, Texte1), MAPI_E_TOO_COMPLEX},
        {"property of mismatched types", Propriete(RELOP_EQ, PR_SUBJECT_W, Nombre),
         MAPI_E_TOO_COMPLEX},
        {"sub-restriction of another sub-object", SousAutre, MAPI_E_TOO_COMPLEX},
        {"null text", Contenu(PR_SUBJECT_W, TexteNul, FL_SUBSTRING), MAPI_E_INVALID_PARAMETER},
        {"and without its restrictions", EtVide, MAPI_E_INVALID_PARAMETER},
    };
    for (stCas& Cas : tabCas)
    {
        HRESULT hr = S_OK;
        Garde(Cas.r, &hr);
        EXPECT_EQ(hr, Cas.hr) << Cas.pszNom;
    }
    // Nested past the bound.
    std::vector<SRestriction> tabNids(40);
    // Forty levels: 39 ANDs with one child each, ending in a plain content restriction. The depth
    // alone gets it refused.
    for (size_t i = 0; i + 1 < tabNids.size(); ++i)
    {
        tabNids[i].rt = RES_AND;
        tabNids[i].res.resAnd = {1, &tabNids[i + 1]};
    }
    tabNids.back() = Interne;
    HRESULT hr = S_OK;
    Garde(tabNids[0], &hr);
    EXPECT_EQ(hr, MAPI_E_TOO_COMPLEX);
    // A sub-restriction on a table without sub-objects.
    CMapi<IMAPITable> pTable;
    // The hierarchy table has no recipients to descend into. The sub-restriction that works on
    // contents is refused here, and GetLastError gives the text checked below.
    ASSERT_EQ(m_pInbox->GetHierarchyTable(0, &pTable), S_OK);
    SRestriction Sous{};
    Sous.rt = RES_SUBRESTRICTION;
    Sous.res.resSub = {PR_MESSAGE_RECIPIENTS, &Interne};
    EXPECT_EQ(pTable->Restrict(&Sous, 0), MAPI_E_TOO_COMPLEX);
    CBlocMapi<MAPIERROR> pErreur;
    ASSERT_EQ(pTable->GetLastError(MAPI_E_TOO_COMPLEX, MAPI_UNICODE, &pErreur), S_OK);
    EXPECT_EQ(std::u16string(pErreur->lpszError), u"Restrict: the restriction cannot be evaluated");
}

TEST_F(MapiTest, NamedPropertiesMappedBothWays)
{
    CMapi<IMsgStore> pMagasin;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
    GUID Adresse = PSETID_Address;
    GUID Publiques = PS_PUBLIC_STRINGS;
    // A property set no store knows, with made-up values.
    GUID Inconnu = {0x12345678, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    MAPINAMEID Email1{&Adresse, MNID_ID, {0x8083}};
    MAPINAMEID MotsCles{&Publiques, MNID_STRING, {}};
    MotsCles.Kind.lpwstrName = const_cast<LPWSTR>(u"Keywords");
    MAPINAMEID Nouveau{&Inconnu, MNID_STRING, {}};
    Nouveau.Kind.lpwstrName = const_cast<LPWSTR>(u"Perso");
    LPMAPINAMEID tabNoms[] = {&Email1, &MotsCles, &Nouveau};
    CBlocMapi<SPropTagArray> pTags;
    // Known names map; an unknown one does not without MAPI_CREATE.
    ASSERT_EQ(pMagasin->GetIDsFromNames(3, tabNoms, 0, &pTags), MAPI_W_ERRORS_RETURNED);
    // Without MAPI_CREATE the two known names map and the unknown one comes back as
    // PT_ERROR_TAG_NON_RESOLU; the call answers MAPI_W_ERRORS_RETURNED rather than failing.
    ASSERT_EQ(pTags->cValues, 3u);
    const ULONG nEmail1 = pTags->aulPropTag[0];
    const ULONG nMotsCles = pTags->aulPropTag[1];
    // Mapped tags carry no type, and their ids start at 0x8000.
    EXPECT_EQ(PROP_TYPE(nEmail1), static_cast<ULONG>(PT_UNSPECIFIED));
    EXPECT_GE(PROP_ID(nEmail1), 0x8000u);
    EXPECT_NE(nEmail1, nMotsCles);
    EXPECT_EQ(pTags->aulPropTag[2], PT_ERROR_TAG_NON_RESOLU);
    // With MAPI_CREATE the unknown name gets an id and the known ones keep theirs.
    ASSERT_EQ(pMagasin->GetIDsFromNames(3, tabNoms, MAPI_CREATE, &pTags), S_OK);
    const ULONG nNouveau = pTags->aulPropTag[2];
    EXPECT_NE(nNouveau, PT_ERROR_TAG_NON_RESOLU);
    EXPECT_EQ(pTags->aulPropTag[0], nEmail1);
    // A name without a property set is refused, and pTags is set back to null.
    MAPINAMEID Mauvais{nullptr, MNID_ID, {1}};
    LPMAPINAMEID tabMauvais[] = {&Mauvais};
    EXPECT_EQ(pMagasin->GetIDsFromNames(1, tabMauvais, 0, &pTags), MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(pTags.get(), nullptr);

    // The mapping stays with the store; the second store knows the made name not.
    pMagasin.Libere();
    // Reopened, the store maps the created name to the same tag.
    OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
    ASSERT_EQ(pMagasin->GetIDsFromNames(3, tabNoms, 0, &pTags), S_OK);
    EXPECT_EQ(pTags->aulPropTag[2], nNouveau);
    CMapi<IMsgStore> pSecond;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_SECOND, pSecond);
    // The second store keeps its own names, so there the created one is still unknown.
    ASSERT_EQ(pSecond->GetIDsFromNames(3, tabNoms, 0, &pTags), MAPI_W_ERRORS_RETURNED);
    EXPECT_EQ(pTags->aulPropTag[2], PT_ERROR_TAG_NON_RESOLU);
}

TEST_F(MapiTest, SendAndReceiveMoveSubmittedMessagesAndDeliverQueuedMail)
{
    // Two messages wait in the device's incoming queue; the first names two recipients separated
    // by ';'.
    CDeviceMessagerie::CourrierEntrant(u"Alice", u"alice@exemple.fr", u"moi@ici.fr;autre@ici.fr",
                                       u"Bonjour", u"Le corps");
    stCourrierEntrant AvecPiece{u"Bob",
                                u"bob@exemple.fr",
                                u"moi@ici.fr",
                                u"Pièce",
                                u"",
                                u"a.txt",
                                reinterpret_cast<const BYTE*>("abc"),
                                3};
    ASSERT_TRUE(PlatformMapiCourrierEntrant(&AvecPiece));
    SYSTEMTIME Heure{2026, 12, 2, 15, 10, 30, 0, 0};
    // The clock is fixed so the delivery time can be compared; it is unfixed right after the
    // flush.
    PlatformFixeHorloge(&Heure);

    CMapi<IMsgStore> pMagasin;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
    CMapi<IMAPIFolder> pBrouillons, pSortie, pEnvoyes, pInbox;
    DossierDuMagasin(pMagasin.get(), PR_DOSSIER_CREATION, pBrouillons);
    DossierDuMagasin(pMagasin.get(), PR_IPM_OUTBOX_ENTRYID, pSortie);
    DossierDuMagasin(pMagasin.get(), PR_IPM_SENTMAIL_ENTRYID, pEnvoyes);
    Reception(pMagasin.get(), pInbox);
    EXPECT_TRUE(Sujets(pInbox.get()).empty()) << "nothing arrives before send and receive";

    CMapi<IMessage> pMessage;
    ASSERT_EQ(pBrouillons->CreateMessage(nullptr, 0, &pMessage), S_OK);
    const Octets Envoyes = Lit(pMagasin.get(), PR_IPM_SENTMAIL_ENTRYID).o;
    // The message is submitted from Drafts with PR_SENTMAIL_ENTRYID naming Sent Items, where the
    // flush will move it.
    SPropValue tab[] = {Texte(PR_SUBJECT_W, u"Envoi"), Long(PR_MSG_STATUS, MSGSTATUS_SMTP),
                        Binaire(PR_SENTMAIL_ENTRYID, Envoyes)};
    ASSERT_EQ(pMessage->SetProps(3, tab, nullptr), S_OK);
    ASSERT_EQ(pMessage->SubmitMessage(0), S_OK);
    pMessage.Libere();
    // SubmitMessage moves the message from Drafts to the Outbox; nothing is sent yet.
    EXPECT_TRUE(Sujets(pBrouillons.get()).empty());
    EXPECT_EQ(Sujets(pSortie.get()), std::vector<std::u16string>{u"Envoi"});

    // The spooler's row of the status table opens its status object.
    CMapi<IMAPITable> pTable;
    ASSERT_EQ(m_pSession->GetStatusTable(MAPI_UNICODE, &pTable), S_OK);
    SPropValue Spooler = Long(PR_RESOURCE_TYPE, MAPI_SPOOLER);
    SRestriction r = Propriete(RELOP_EQ, PR_RESOURCE_TYPE, Spooler);
    // The restriction keeps the spooler's row alone.
    ASSERT_EQ(pTable->Restrict(&r, 0), S_OK);
    const auto tabLignes = Lignes(pTable.get(), {PR_ENTRYID, PR_RESOURCE_TYPE});
    ASSERT_EQ(tabLignes.size(), 1u);
    CMapi<IMAPIStatus> pStatut;
    ULONG nType = 0;
    ASSERT_EQ(m_pSession->OpenEntry(
                  static_cast<ULONG>(tabLignes[0][0].o.size()),
                  reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(tabLignes[0][0].o.data())),
                  &IID_IMAPIStatus, MAPI_BEST_ACCESS, &nType, pStatut.pp()),
              S_OK);
    EXPECT_EQ(nType, static_cast<ULONG>(MAPI_STATUS));
    // A single flush sends what waits in the Outbox and delivers the incoming mail.
    ASSERT_EQ(pStatut->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD | FLUSH_DOWNLOAD | FLUSH_NO_UI),
              S_OK);
    PlatformFixeHorloge(nullptr);

    EXPECT_TRUE(Sujets(pSortie.get()).empty());
    EXPECT_EQ(Sujets(pEnvoyes.get()), std::vector<std::u16string>{u"Envoi"});
    // Both queued messages arrive, in the order they were queued.
    EXPECT_EQ(Sujets(pInbox.get()), (std::vector<std::u16string>{u"Bonjour", u"Pièce"}));
    ASSERT_EQ(pInbox->GetContentsTable(0, &pTable), S_OK);
    const auto tabRecus = Lignes(pTable.get(), {PR_ENTRYID, PR_MESSAGE_DELIVERY_TIME,
                                                PR_SENDER_EMAIL_ADDRESS_W, PR_MESSAGE_FLAGS});
    ASSERT_EQ(tabRecus.size(), 2u);
    EXPECT_EQ(tabRecus[0][2].s, u"alice@exemple.fr");
    EXPECT_EQ(tabRecus[0][3].n, 0);
    FILETIME Attendu;
    SystemTimeToFileTime(&Heure, &Attendu);
    // Only the low 32 bits of the delivery time are compared with the fixed clock's FILETIME.
    EXPECT_EQ(static_cast<DWORD>(tabRecus[0][1].n), Attendu.dwLowDateTime);
    ASSERT_NO_FATAL_FAILURE([&] {
        ASSERT_EQ(pInbox->OpenEntry(
                      static_cast<ULONG>(tabRecus[0][0].o.size()),
                      reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(tabRecus[0][0].o.data())),
                      nullptr, 0, &nType, pMessage.pp()),
                  S_OK);
    }());
    ASSERT_EQ(pMessage->GetRecipientTable(0, &pTable), S_OK);
    // The first message's ';'-separated recipients become two rows.
    EXPECT_EQ(Lignes(pTable.get(), {PR_EMAIL_ADDRESS_W}).size(), 2u);

    // The sent message is marked read; a second flush has nothing more to do.
    ASSERT_EQ(pEnvoyes->GetContentsTable(0, &pTable), S_OK);
    EXPECT_EQ(Lignes(pTable.get(), {PR_MESSAGE_FLAGS})[0][0].n, static_cast<LONG>(MSGFLAG_READ));
    // A second flush sends and delivers nothing more, so the counts stay unchanged.
    ASSERT_EQ(pStatut->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD | FLUSH_DOWNLOAD), S_OK);
    EXPECT_EQ(Sujets(pInbox.get()).size(), 2u);
    EXPECT_EQ(Sujets(pEnvoyes.get()).size(), 1u);
}

// A save killed between its writes and its end: the store is as before it.
TEST_F(MapiTest, AKillInTheMiddleOfASaveLeavesTheStoreAsBefore)
{
    CMapi<IMsgStore> pMagasin;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
    CMapi<IMAPIFolder> pInbox;
    Reception(pMagasin.get(), pInbox);
    // "avant" is saved, then everything is closed so each child opens the store through its own
    // connections.
    Octets Entree = Message(pInbox.get(), u"avant");
    pInbox.Libere();
    pMagasin.Libere();
    m_pSession.Libere();
    MAPIUninitialize();

    // In the first round the child changes the existing message; in the second it makes a new one
    // in the same folder.
    for (bool bNouveau : {false, true})
    {
        // The child's exit code: 2 means it could not set up, 3 that the save ended without the
        // hook firing, 9 that the hook ended it.
        const pid_t nFils = fork();
        ASSERT_GE(nFils, 0);
        if (nFils == 0)
        {
            // The child opens its own connections, changes the message or makes one, and dies
            // in the middle of the save.
            IMAPISession* pSession = nullptr;
            IUnknown* pObjet = nullptr;
            if (MAPIInitialize(nullptr) != S_OK ||
                MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &pSession) != S_OK ||
                pSession->OpenEntry(static_cast<ULONG>(Entree.size()),
                                    reinterpret_cast<LPENTRYID>(Entree.data()), nullptr,
                                    MAPI_BEST_ACCESS, nullptr, &pObjet) != S_OK)
                _exit(2);
            auto* pMessage = static_cast<IMessage*>(pObjet);
            if (bNouveau)
            {
                CMapi<IMAPIFolder> pDossier;
                SizedSPropTagArray(1, Tags) = {1, {PR_PARENT_ENTRYID}};
                ULONG n = 0;
                LPSPropValue pValeurs = nullptr;
                // The message's parent folder id is read so the new message can be made in that
                // folder.
                pMessage->GetProps(reinterpret_cast<LPSPropTagArray>(&Tags), 0, &n, &pValeurs);
                pSession->OpenEntry(pValeurs[0].Value.bin.cb,
                                    reinterpret_cast<LPENTRYID>(pValeurs[0].Value.bin.lpb), nullptr,
                                    0, nullptr, pDossier.pp());
                if (!pDossier || pDossier->CreateMessage(nullptr, 0, &pMessage) != S_OK)
                    _exit(2);
            }
            SPropValue v = Texte(PR_SUBJECT_W, u"après");
            pMessage->SetProps(1, &v, nullptr);
            // The hook runs in the middle of the save's writes and ends the child with _exit(9),
            // skipping destructors and the commit.
            PlatformMapiMilieuEcriture([] { _exit(9); });
            pMessage->SaveChanges(0);
            _exit(3);
        }
        int nEtat = 0;
        ASSERT_EQ(waitpid(nFils, &nEtat, 0), nFils);
        ASSERT_TRUE(WIFEXITED(nEtat));
        // Only exit code 9 proves the kill came during the save.
        ASSERT_EQ(WEXITSTATUS(nEtat), 9);
    }
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
    OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
    Reception(pMagasin.get(), pInbox);
    // Neither the change nor the new message left a trace: the folder holds "avant" alone.
    EXPECT_EQ(Sujets(pInbox.get()), std::vector<std::u16string>{u"avant"});
}

// In a child process: its own logon, and the default store's Inbox (null on failure).
IMAPIFolder* pReceptionDuFils()
{
    IMAPISession* pSession = nullptr;
    IMsgStore* pMagasin = nullptr;
    ULONG cb = 0;
    LPENTRYID pEntree = nullptr;
    IUnknown* pObjet = nullptr;
    // Five steps in one chain that stops at the first failure. Nothing is released, since the
    // children that call it end with _exit. The folder comes from OpenEntry with no interface
    // asked and is cast to IMAPIFolder.
    if (MAPIInitialize(nullptr) != S_OK ||
        MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &pSession) != S_OK ||
        pSession->OpenMsgStore(0, 0, nullptr, nullptr, MAPI_BEST_ACCESS, &pMagasin) != S_OK ||
        pMagasin->GetReceiveFolder(nullptr, 0, &cb, &pEntree, nullptr) != S_OK ||
        pMagasin->OpenEntry(cb, pEntree, nullptr, MAPI_BEST_ACCESS, nullptr, &pObjet) != S_OK)
        return nullptr;
    return static_cast<IMAPIFolder*>(pObjet);
}

// Processes killed between CreateMessage and SaveChanges leave rows nothing sees: the next opening
// of the store removes them, but never the one a running process is still making, which it then
// saves whole.
TEST_F(MapiTest, UnsavedMessagesOfKilledProcessesGoAndALiveOnesStays)
{
    m_pSession.Libere();
    MAPIUninitialize();
    // NON_SAUVES counts objects in etat 3, made and never saved; CLES counts the 'nouveau:' keys
    // that name their owners.
    constexpr const char* NON_SAUVES = "SELECT count(*) FROM objets WHERE etat = 3";
    constexpr const char* CLES = "SELECT count(*) FROM magasin WHERE cle LIKE 'nouveau:%'";
    int tabPret[2];
    int tabSuite[2];
    // tabPret carries the live child's "ready" to the parent; tabSuite carries the parent's "go
    // on" to the child.
    ASSERT_EQ(pipe(tabPret), 0);
    ASSERT_EQ(pipe(tabSuite), 0);
    // A writer that waits for the parent's word before its save, then three killed ones (each
    // opening of the store removes what the one before left).
    std::vector<pid_t> tabFils;
    // i = 0 is the live writer; i = 1 to 3 make a message and die by SIGKILL, each one starting
    // after the previous is dead. That leaves two unsaved rows for the check below: the live
    // writer's and the last killed one's.
    for (int i = 0; i < 4; ++i)
    {
        const bool bVivant = i == 0;
        const pid_t nFils = fork();
        ASSERT_GE(nFils, 0);
        if (nFils == 0)
        {
            IMAPIFolder* pInbox = pReceptionDuFils();
            IMessage* pMessage = nullptr;
            SPropValue Sujet = Texte(PR_SUBJECT_W, bVivant ? u"vivant" : u"tué");
            if (pInbox == nullptr || pInbox->CreateMessage(nullptr, 0, &pMessage) != S_OK ||
                pMessage->SetProps(1, &Sujet, nullptr) != S_OK)
                _exit(2);
            if (!bVivant)
                raise(SIGKILL);
            char c = 0;
            if (write(tabPret[1], &c, 1) != 1 || read(tabSuite[0], &c, 1) != 1)
                _exit(4);
            // Exit 0 only when the final save succeeds; 2 means setup failed, 4 a pipe failed, 3
            // the save failed.
            _exit(pMessage->SaveChanges(0) == S_OK ? 0 : 3);
        }
        tabFils.push_back(nFils);
        char c = 0;
        int nEtat = 0;
        // The parent waits for the live child to be ready, or for a killed one to be dead, before
        // the next fork.
        if (bVivant)
            ASSERT_EQ(read(tabPret[0], &c, 1), 1);
        else
        {
            ASSERT_EQ(waitpid(nFils, &nEtat, 0), nFils);
            ASSERT_TRUE(WIFSIGNALED(nEtat)) << nEtat;
        }
    }
    // If the test stops early, the destructor kills the live child and reaps it.
    struct stFils
    {
        pid_t nPid;
        ~stFils()
        {
            if (nPid > 0)
            {
                kill(nPid, SIGKILL);
                waitpid(nPid, nullptr, 0);
            }
        }
    } Vivant{tabFils.front()};
    char c = 0;
    EXPECT_EQ(nLignesMagasin("1", NON_SAUVES), 2);

    // This opening removes the last killed writer's row and key and keeps the live writer's.
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    EXPECT_EQ(nLignesMagasin("1", NON_SAUVES), 1);
    EXPECT_EQ(nLignesMagasin("1", CLES), 1);
    // The live writer is told to save.
    ASSERT_EQ(write(tabSuite[1], &c, 1), 1);
    int nEtat = 0;
    ASSERT_EQ(waitpid(Vivant.nPid, &nEtat, 0), Vivant.nPid);
    // Set to 0 once reaped, so the destructor never kills a pid that may have been reused.
    Vivant.nPid = 0;
    EXPECT_TRUE(WIFEXITED(nEtat) && WEXITSTATUS(nEtat) == 0) << nEtat;
    for (int n : {tabPret[0], tabPret[1], tabSuite[0], tabSuite[1]})
        close(n);
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    // The live writer's message is saved whole, and no unsaved row or key is left.
    EXPECT_EQ(Sujets(pInbox.get()), std::vector<std::u16string>{u"vivant"});
    EXPECT_EQ(nLignesMagasin("1", NON_SAUVES), 0);
    EXPECT_EQ(nLignesMagasin("1", CLES), 0);
}

// An unsaved message's owner is gone only when it is known to be: a running process whose start
// time could not be read when it made the message keeps it; one whose process id was given to
// another process since loses it.
TEST_F(MapiTest, AnUnsavedMessageStaysWhileItsOwnerMayRunStill)
{
    // The key's value is "<pid>:<start time>" with this running process's pid. With an empty start
    // time the owner's death cannot be known, so the row stays (1). With "0", which cannot be this
    // process's start time, the pid is taken as reused and the row goes (0).
    struct stCas
    {
        const char* pszDebut;
        int64_t nReste;
    } tabCas[] = {{"", 1}, {"0", 0}};
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(std::string("start time '") + Cas.pszDebut + "'");
        m_pSession.Libere();
        MAPIUninitialize();
        sqlite3* pBase = nullptr;
        const std::string sChemin = PlatformRacineDevice() + "/.mapi/1.store";
        ASSERT_EQ(sqlite3_open(sChemin.c_str(), &pBase), SQLITE_OK);
        // A made-up object 90000 of kind MAPI_MESSAGE in etat 3, with its key, written straight
        // into the closed store.
        const std::string sSql =
            "BEGIN; INSERT INTO objets(id, genre, parent, etat) VALUES(90000, " +
            std::to_string(MAPI_MESSAGE) +
            ", 0, 3); INSERT INTO magasin(cle, valeur) VALUES("
            "'nouveau:90000', '" +
            std::to_string(getpid()) + ":" + Cas.pszDebut + "'); COMMIT;";
        EXPECT_EQ(sqlite3_exec(pBase, sSql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(pBase);
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
        CMapi<IMsgStore> pMagasin;
        ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
        // Opening the store through the library is what runs the sweep.
        EXPECT_EQ(nLignesMagasin("1", "SELECT count(*) FROM objets WHERE id = 90000"), Cas.nReste);
        pMagasin.Libere();
        m_pSession.Libere();
        MAPIUninitialize();
        ASSERT_EQ(sqlite3_open(sChemin.c_str(), &pBase), SQLITE_OK);
        // The row and key are removed and the library started again, so the next case and TearDown
        // begin clean.
        EXPECT_EQ(sqlite3_exec(pBase,
                               "DELETE FROM objets WHERE id = 90000; DELETE FROM magasin WHERE "
                               "cle = 'nouveau:90000'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(pBase);
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
    }
}

// The store's write-ahead log is copied into the store as it grows: while a message's large value
// is changed and saved again and again, it never holds more than its bound beyond one save.
TEST_F(MapiTest, TheLogStaysWithinItsBoundWhileAMessageIsChangedAgainAndAgain)
{
    constexpr ULONG PR_DONNEES = PROP_TAG(PT_BINARY, 0x6100);
    // BORNE is the 4 MiB bound on the log.
    constexpr std::uintmax_t BORNE = 4 * 1024 * 1024;
    // UNE_SAUVEGARDE is the 1 MiB margin allowed for one save: each save here writes a 256 KiB
    // value, well within it.
    constexpr std::uintmax_t UNE_SAUVEGARDE = 1024 * 1024;
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    CMapi<IMessage> pMessage;
    ASSERT_EQ(pInbox->CreateMessage(nullptr, 0, &pMessage), S_OK);
    const std::string sJournal = PlatformRacineDevice() + "/.mapi/1.store-wal";
    std::uintmax_t nPlusGrand = 0;
    // Refilled with byte i before each save, so every save changes every byte.
    Octets Donnees(256 * 1024);
    // 12 MiB written in all, three times the bound.
    for (int i = 0; i < 48; ++i)
    {
        std::fill(Donnees.begin(), Donnees.end(), static_cast<BYTE>(i));
        SPropValue v = Binaire(PR_DONNEES, Donnees);
        ASSERT_EQ(pMessage->SetProps(1, &v, nullptr), S_OK);
        ASSERT_EQ(pMessage->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        // file_size throws if the log does not exist, so the log must be there after every save.
        nPlusGrand = std::max(nPlusGrand, std::filesystem::file_size(sJournal));
    }
    // 48 saves of 256 KiB write 12 MiB, yet the log's largest size must stay within 4 MiB plus 1
    // MiB.
    EXPECT_LE(nPlusGrand, BORNE + UNE_SAUVEGARDE);
    // The value holds the last save's bytes, all 47.
    EXPECT_TRUE(Lit(pMessage.get(), PR_DONNEES).o == Donnees);
}

// The files of a store's large values, the journal left out: each name with its file's inode.
std::map<std::string, ino_t> FichiersValeurs(const char* pszNumero)
{
    // The error_code overloads make a missing folder give an empty map instead of throwing. stat
    // follows links, so a name that is a link reports its target's inode.
    std::map<std::string, ino_t> map;
    std::error_code ec;
    const std::string sDossier = PlatformRacineDevice() + "/.mapi/" + pszNumero + ".store.valeurs";
    for (std::filesystem::directory_iterator it(sDossier, ec), fin; !ec && it != fin;
         it.increment(ec))
    {
        struct stat Etat
        {
        };
        if (it->path().filename() != "journal" && stat(it->path().c_str(), &Etat) == 0)
            map[it->path().filename().string()] = Etat.st_ino;
    }
    return map;
}

// The inodes of those files, each once.
std::set<ino_t> Inodes(const std::map<std::string, ino_t>& map)
{
    // Hard links share one inode, so copies that are second names add no element.
    std::set<ino_t> set;
    for (const auto& [sNom, nInode] : map)
        set.insert(nInode);
    return set;
}

// A large binary is a file of its own, written once: a save that does not change it leaves it as
// it is, the copy of its message and the copy a send delivers are second names of it, and it goes
// with its last name; what a writer killed before its commit made goes at the next write.
TEST_F(MapiTest, ALargeValueIsAFileWrittenOnceSharedByItsCopiesAndGoneWithItsLastName)
{
    constexpr ULONG PR_DONNEES = PROP_TAG(PT_BINARY, 0x6100);
    const Octets Donnees(200000, 0x3C);
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox, pBrouillons, pEnvoyes;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    ASSERT_NO_FATAL_FAILURE(DossierDuMagasin(pMagasin.get(), PR_DOSSIER_CREATION, pBrouillons));
    ASSERT_NO_FATAL_FAILURE(DossierDuMagasin(pMagasin.get(), PR_IPM_SENTMAIL_ENTRYID, pEnvoyes));
    Octets Entree = Message(pInbox.get(), u"grand", {Binaire(PR_DONNEES, Donnees)});
    SBinary Binaire{static_cast<ULONG>(Entree.size()), Entree.data()};
    ENTRYLIST Liste{1, &Binaire};
    const auto Un = FichiersValeurs("1");
    // The 200000-byte value made one file.
    ASSERT_EQ(Un.size(), 1u);
    auto Ouvre = [](IMAPIFolder* pDossier, Octets& e, CMapi<IMessage>& pMessage) {
        ASSERT_EQ(pDossier->OpenEntry(static_cast<ULONG>(e.size()),
                                      reinterpret_cast<LPENTRYID>(e.data()), nullptr, MAPI_MODIFY,
                                      nullptr, pMessage.pp()),
                  S_OK);
    };
    {
        CMapi<IMessage> pMessage;
        ASSERT_NO_FATAL_FAILURE(Ouvre(pInbox.get(), Entree, pMessage));
        SPropValue Sujet = Texte(PR_SUBJECT_W, u"grand, encore");
        ASSERT_EQ(pMessage->SetProps(1, &Sujet, nullptr), S_OK);
        ASSERT_EQ(pMessage->SaveChanges(0), S_OK);
    }
    // Saving only a new subject keeps the same file: same name and same inode.
    EXPECT_EQ(FichiersValeurs("1"), Un) << "saved unchanged: the same file";
    ASSERT_EQ(pInbox->CopyMessages(&Liste, nullptr, pBrouillons.get(), 0, nullptr, 0), S_OK);
    // The copy's value is a second name: two names, one inode.
    EXPECT_EQ(FichiersValeurs("1").size(), 2u);
    EXPECT_EQ(Inodes(FichiersValeurs("1")), Inodes(Un)) << "a copy: a second name";

    // Sent to the store itself from the copy: the sent message and the delivered one name it too.
    CMapi<IMAPITable> pTable;
    ASSERT_EQ(pBrouillons->GetContentsTable(0, &pTable), S_OK);
    // at(0) throws if Drafts is empty.
    Octets Copie = Lignes(pTable.get(), {PR_ENTRYID}).at(0)[0].o;
    {
        CMapi<IMessage> pMessage;
        ASSERT_NO_FATAL_FAILURE(Ouvre(pBrouillons.get(), Copie, pMessage));
        SPropValue tabDestinataire[] = {Long(PR_RECIPIENT_TYPE, MAPI_TO),
                                        Texte(PR_EMAIL_ADDRESS_W, u"moi@Boîte locale")};
        ADRLIST Adresses{1, {{0, 2, tabDestinataire}}};
        ASSERT_EQ(pMessage->ModifyRecipients(MODRECIP_ADD, &Adresses), S_OK);
        ASSERT_EQ(pMessage->SubmitMessage(0), S_OK);
    }
    ASSERT_EQ(m_pSession->GetStatusTable(MAPI_UNICODE, &pTable), S_OK);
    SPropValue Spooler = Long(PR_RESOURCE_TYPE, MAPI_SPOOLER);
    SRestriction r = Propriete(RELOP_EQ, PR_RESOURCE_TYPE, Spooler);
    ASSERT_EQ(pTable->Restrict(&r, 0), S_OK);
    Octets Statut = Lignes(pTable.get(), {PR_ENTRYID}).at(0)[0].o;
    CMapi<IMAPIStatus> pStatut;
    ASSERT_EQ(m_pSession->OpenEntry(static_cast<ULONG>(Statut.size()),
                                    reinterpret_cast<LPENTRYID>(Statut.data()), &IID_IMAPIStatus, 0,
                                    nullptr, pStatut.pp()),
              S_OK);
    ASSERT_EQ(pStatut->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD | FLUSH_DOWNLOAD), S_OK);
    EXPECT_EQ(Sujets(pInbox.get()).size(), 2u);
    EXPECT_EQ(Sujets(pEnvoyes.get()).size(), 1u);
    // Three names now (original, sent message, delivered copy), still one inode.
    EXPECT_EQ(FichiersValeurs("1").size(), 3u);
    EXPECT_EQ(Inodes(FichiersValeurs("1")), Inodes(Un)) << "sent and delivered: more names";

    // A writer killed before its commit leaves its file to the next write.
    const pid_t nFils = fork();
    // The child makes a message with another large value and is ended by the hook during its save,
    // leaving that value's file behind.
    ASSERT_GE(nFils, 0);
    if (nFils == 0)
    {
        IMAPIFolder* pDossier = pReceptionDuFils();
        IMessage* pMessage = nullptr;
        const Octets Autres(100000, 0x11);
        SPropValue v = ::Binaire(PR_DONNEES, Autres);
        if (pDossier == nullptr || pDossier->CreateMessage(nullptr, 0, &pMessage) != S_OK ||
            pMessage->SetProps(1, &v, nullptr) != S_OK)
            _exit(2);
        PlatformMapiMilieuEcriture([] { _exit(9); });
        pMessage->SaveChanges(0);
        _exit(3);
    }
    int nEtat = 0;
    ASSERT_EQ(waitpid(nFils, &nEtat, 0), nFils);
    ASSERT_TRUE(WIFEXITED(nEtat) && WEXITSTATUS(nEtat) == 9) << nEtat;
    // The killed writer's file is still there: four files.
    EXPECT_EQ(FichiersValeurs("1").size(), 4u);
    // The next write removes it, leaving three.
    Message(pInbox.get(), u"petit");
    EXPECT_EQ(FichiersValeurs("1").size(), 3u);

    // Every message deleted but the delivered one: its bytes are still there, then gone with it.
    ASSERT_EQ(pInbox->DeleteMessages(&Liste, 0, nullptr, 0), S_OK);
    // The original is deleted just above. The sent message goes next, which leaves one name: the
    // delivered copy's.
    ASSERT_EQ(pEnvoyes->GetContentsTable(0, &pTable), S_OK);
    Octets Envoye = Lignes(pTable.get(), {PR_ENTRYID}).at(0)[0].o;
    SBinary BinaireEnvoye{static_cast<ULONG>(Envoye.size()), Envoye.data()};
    ENTRYLIST ListeEnvoye{1, &BinaireEnvoye};
    ASSERT_EQ(pEnvoyes->DeleteMessages(&ListeEnvoye, 0, nullptr, 0), S_OK);
    EXPECT_EQ(FichiersValeurs("1").size(), 1u);
    ASSERT_EQ(pInbox->GetContentsTable(0, &pTable), S_OK);
    const auto tabRecus = Lignes(pTable.get(), {PR_ENTRYID, PR_SUBJECT_W});
    ASSERT_EQ(tabRecus.size(), 2u);
    // Of the two Inbox messages, the one not named "petit" is the delivered copy.
    Octets Recu = tabRecus[0][1].s == u"petit" ? tabRecus[1][0].o : tabRecus[0][0].o;
    {
        CMapi<IMessage> pMessage;
        ASSERT_NO_FATAL_FAILURE(Ouvre(pInbox.get(), Recu, pMessage));
        // Its bytes are the 200000 bytes sent.
        EXPECT_TRUE(Lit(pMessage.get(), PR_DONNEES).o == Donnees);
    }
    SBinary BinaireRecu{static_cast<ULONG>(Recu.size()), Recu.data()};
    ENTRYLIST ListeRecu{1, &BinaireRecu};
    ASSERT_EQ(pInbox->DeleteMessages(&ListeRecu, 0, nullptr, 0), S_OK);
    // Deleting it removes the last name, and the file goes with it.
    EXPECT_TRUE(FichiersValeurs("1").empty());
}

// What lies in the folder of a store's values is read from outside: a pipe in place of a value's
// file or of the folder's journal fails the read or the save, and never waits for a writer.
TEST_F(MapiTest, APipeAmongAStoresValueFilesFailsAndNeverWaits)
{
    constexpr ULONG PR_DONNEES = PROP_TAG(PT_BINARY, 0x6100);
    const Octets Donnees(200000, 0x3C);
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    Octets Entree = Message(pInbox.get(), u"grand", {Binaire(PR_DONNEES, Donnees)});
    // The single file of the 200000-byte value.
    const auto Fichiers = FichiersValeurs("1");
    ASSERT_EQ(Fichiers.size(), 1u);
    // Just below, alarm(60) is armed: if a read or write ever blocked on a FIFO, SIGALRM would end
    // the process, since its default action terminates.
    const std::string sDossier = PlatformRacineDevice() + "/.mapi/1.store.valeurs/";
    // A test that waits is ended by the alarm.
    alarm(60);
    for (const std::string& sNom : {Fichiers.begin()->first, std::string("journal")})
    {
        SCOPED_TRACE(sNom);
        // The first round replaces the value's file with a FIFO, and the message must then fail to
        // open. The second round does the same to the journal, and saving a large value must fail.
        ASSERT_EQ(unlink((sDossier + sNom).c_str()), 0);
        ASSERT_EQ(mkfifo((sDossier + sNom).c_str(), 0600), 0);
        CMapi<IMessage> pMessage;
        if (sNom != "journal")
            EXPECT_NE(pInbox->OpenEntry(static_cast<ULONG>(Entree.size()),
                                        reinterpret_cast<LPENTRYID>(Entree.data()), nullptr, 0,
                                        nullptr, pMessage.pp()),
                      S_OK);
        else
        {
            ASSERT_EQ(pInbox->CreateMessage(nullptr, 0, &pMessage), S_OK);
            SPropValue v = Binaire(PR_DONNEES, Donnees);
            ASSERT_EQ(pMessage->SetProps(1, &v, nullptr), S_OK);
            EXPECT_NE(pMessage->SaveChanges(0), S_OK);
        }
    }
    // The alarm is cancelled once both rounds are through.
    alarm(0);
}

// A link in place of the folder of a store's values is never followed: its values are not read
// through it, a save writes nothing through it, and the next writer removes nothing through it.
TEST_F(MapiTest, ALinkInPlaceOfTheValuesFolderIsRefusedAndNeverFollowed)
{
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(ReceptionAvecGrandeValeur(pInbox));
    CMapi<IMAPITable> pTable;
    ASSERT_EQ(pInbox->GetContentsTable(0, &pTable), S_OK);
    // The entry id of the one message, the one with the large value.
    Octets Entree = Lignes(pTable.get(), {PR_ENTRYID}).at(0)[0].o;
    namespace fs = std::filesystem;
    const std::string sDossier = PlatformRacineDevice() + "/.mapi/1.store.valeurs";
    const std::string sAilleurs =
        (fs::temp_directory_path() / ("valeurs-ailleurs-" + std::to_string(getpid()))).string();
    // The real folder is moved outside the device, and a symbolic link takes its place.
    ASSERT_EQ(std::rename(sDossier.c_str(), sAilleurs.c_str()), 0);
    ASSERT_EQ(symlink(sAilleurs.c_str(), sDossier.c_str()), 0);
    // Outside: a file the journal names and no row does.
    std::ofstream(sAilleurs + "/999-24832-0123456789abcdef") << "ailleurs";
    // Outside, a file the journal names and no row does: the next writer would remove it if it
    // followed the link.
    std::ofstream(sAilleurs + "/journal", std::ios::app) << "999-24832-0123456789abcdef\n";
    // Names and sizes of what lies outside, to compare before and after.
    auto Contenu = [&] {
        std::map<std::string, uintmax_t> map;
        for (const auto& e : fs::directory_iterator(sAilleurs))
            map[e.path().filename().string()] = e.file_size();
        return map;
    };
    const auto Avant = Contenu();
    CMapi<IMessage> pMessage;
    // The value is not read through the link, so opening the message fails.
    EXPECT_NE(pInbox->OpenEntry(static_cast<ULONG>(Entree.size()),
                                reinterpret_cast<LPENTRYID>(Entree.data()), nullptr, 0, nullptr,
                                pMessage.pp()),
              S_OK);
    pMessage.Libere();
    ASSERT_EQ(pInbox->CreateMessage(nullptr, 0, &pMessage), S_OK);
    const Octets Donnees(100000, 0x11);
    SPropValue v = Binaire(PROP_TAG(PT_BINARY, 0x6100), Donnees);
    ASSERT_EQ(pMessage->SetProps(1, &v, nullptr), S_OK);
    // A save of a large value through the link fails too.
    EXPECT_NE(pMessage->SaveChanges(0), S_OK);
    // A small message still saves, and the sweep of that write must remove nothing outside.
    Message(pInbox.get(), u"petit");
    EXPECT_EQ(Contenu(), Avant);
    // The link and the outside folder are removed before TearDown.
    unlink(sDossier.c_str());
    fs::remove_all(sAilleurs);
}

// The journal of a store's values is read from outside too: a line longer than any name (4 MiB
// without an end) is skipped without being held, and every name after it is handled however many
// come before, so that a file a killed writer left is removed at the next write.
TEST_F(MapiTest, EveryNameOfAJournalIsHandledPastAnOverlongLineAndAnyNumberOfNames)
{
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(ReceptionAvecGrandeValeur(pInbox));
    const auto Valeurs = FichiersValeurs("1");
    ASSERT_EQ(Valeurs.size(), 1u);
    const std::string sDossier = PlatformRacineDevice() + "/.mapi/1.store.valeurs/";
    // A file no row names, noted last.
    const std::string sLaisse = "999-24832-0123456789abcdef";
    // A file in the values folder that no row names.
    std::ofstream(sDossier + sLaisse) << "laissé";
    {
        // The journal is truncated and refilled: a 4 MiB line ending only at its newline, 100001
        // names of files that do not exist, then the file left.
        std::ofstream Journal(sDossier + "journal", std::ios::binary | std::ios::trunc);
        Journal << std::string(4 * 1024 * 1024, 'x') << "\n";
        char szNom[40];
        for (unsigned n = 0; n < 100001; ++n)
        {
            // The names are "998-1-" and 16 hex digits, from 998-1-0000000000000000 to
            // 998-1-00000000000186a0.
            std::snprintf(szNom, sizeof szNom, "998-1-%016x\n", n);
            Journal << szNom;
        }
        Journal << sLaisse << "\n";
    }
    // Saving a small message is a write, and writes handle the journal.
    Message(pInbox.get(), u"petit");
    // The file left is removed; the original value's file is kept.
    EXPECT_EQ(FichiersValeurs("1"), Valeurs);
    // Once handled, the journal is emptied.
    EXPECT_EQ(std::filesystem::file_size(sDossier + "journal"), 0u);
}

// A store whose file is there but cannot be opened now (no descriptor left) is a failure, never
// a missing one: the stores table fails rather than list fewer, and a creation never takes its
// number nor removes its files, however few descriptors are left.
TEST_F(MapiTest, AStoreThatCannotBeOpenedNowIsNeverTakenForAMissingOne)
{
    {
        CMapi<IMAPIFolder> pInbox;
        ASSERT_NO_FATAL_FAILURE(ReceptionAvecGrandeValeur(pInbox));
    }
    m_pSession.Libere();
    MAPIUninitialize();
    const auto Valeurs = FichiersValeurs("1");
    ASSERT_EQ(Valeurs.size(), 1u);
    // lstat does not follow a link; the answer is 0 when the file is absent.
    auto Inode = [](const char* pszNumero) {
        struct stat Etat
        {
        };
        const std::string s = PlatformRacineDevice() + "/.mapi/" + pszNumero + ".store";
        return lstat(s.c_str(), &Etat) == 0 ? Etat.st_ino : 0;
    };
    const ino_t nUn = Inode("1");
    const ino_t nDeux = Inode("2");
    // Rounds run from no free descriptor up to 12.
    for (int nLibres = 0; nLibres <= 12; ++nLibres)
    {
        SCOPED_TRACE(nLibres);
        // An earlier round's creation may have made store 3, which is then expected in the table
        // too.
        const ULONG nAttendus = Inode("3") != 0 ? 3 : 2;
        // Every descriptor taken but nLibres.
        std::vector<int> tabPris;
        // Opening /dev/null until it fails takes every free descriptor; O_CLOEXEC keeps them from
        // passing to a program run by exec.
        for (int n; (n = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            tabPris.push_back(n);
        for (int n = 0; n < nLibres && !tabPris.empty(); ++n)
        {
            close(tabPris.back());
            tabPris.pop_back();
        }
        HRESULT hrTable = E_FAIL;
        ULONG nLignes = 0;
        // With few descriptors any step may fail; only a table actually obtained is checked.
        if (MAPIInitialize(nullptr) == S_OK)
        {
            CMapi<IMAPISession> pSession;
            CMapi<IMAPITable> pTable;
            if (MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &pSession) == S_OK &&
                (hrTable = pSession->GetMsgStoresTable(MAPI_UNICODE, &pTable)) == S_OK)
                pTable->GetRowCount(0, &nLignes);
            pTable.Libere();
            pSession.Libere();
            MAPIUninitialize();
        }
        // Whatever it can open, the creation must not take store 1's or store 2's number, nor
        // remove their files.
        PlatformMapiCreeMagasin(u"Nouveau");
        // The descriptors are given back before the checks, which need some to stat files and list
        // the folder.
        for (const int n : tabPris)
            close(n);
        if (hrTable == S_OK)
        {
            EXPECT_EQ(nLignes, nAttendus);
        }
        EXPECT_EQ(Inode("1"), nUn);
        EXPECT_EQ(Inode("2"), nDeux);
        EXPECT_EQ(FichiersValeurs("1"), Valeurs);
    }
    ULONG n = 0;
    // The creation succeeded in some round, so there are three stores.
    ASSERT_NO_FATAL_FAILURE(CompteMagasins(n));
    EXPECT_EQ(n, 3u);
}

// An attachment's SaveChanges hands its values to its message: it still answers them, a change
// after it reaches the message only at its next save, and a large one reopened reads through a
// stream from its file.
TEST_F(MapiTest, AnAttachmentSavedStillAnswersItsValuesAndLaterChangesWaitForItsNextSave)
{
    const Octets Premiers(100000, 0x41);
    const Octets Seconds(150000, 0x42);
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    CMapi<IMessage> pMessage;
    ASSERT_EQ(pInbox->CreateMessage(nullptr, 0, &pMessage), S_OK);
    CMapi<IAttach> pPiece;
    ULONG nPiece = 0;
    ASSERT_EQ(pMessage->CreateAttach(nullptr, 0, &nPiece, &pPiece), S_OK);
    SPropValue tab[] = {Binaire(PR_ATTACH_DATA_BIN, Premiers), Texte(PR_ATTACH_FILENAME_W, u"a")};
    ASSERT_EQ(pPiece->SetProps(2, tab, nullptr), S_OK);
    // The attachment's save hands its values to the message, and the attachment still answers them
    // afterwards.
    ASSERT_EQ(pPiece->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    EXPECT_TRUE(Lit(pPiece.get(), PR_ATTACH_DATA_BIN).o == Premiers);
    SPropValue Nom = Texte(PR_ATTACH_FILENAME_W, u"b");
    // The new name stays with the attachment until its next save, so the message's save just below
    // still writes "a".
    ASSERT_EQ(pPiece->SetProps(1, &Nom, nullptr), S_OK);
    ASSERT_EQ(pMessage->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    auto NomEnregistre = [&] {
        CMapi<IMAPITable> pTable;
        EXPECT_EQ(pMessage->GetAttachmentTable(0, &pTable), S_OK);
        return Lignes(pTable.get(), {PR_ATTACH_FILENAME_W}).at(0)[0].s;
    };
    EXPECT_EQ(NomEnregistre(), u"a");
    // The attachment's second save hands "b" to the message.
    ASSERT_EQ(pPiece->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    EXPECT_EQ(NomEnregistre(), u"b");
    // A stream opened before the save writes on after it; the next save takes its bytes.
    CMapi<IStream> pFlux;
    // The 150000 bytes written from the start cover the 100000 set before.
    ASSERT_EQ(
        pPiece->OpenProperty(PR_ATTACH_DATA_BIN, nullptr, 0, MAPI_MODIFY | MAPI_CREATE, pFlux.pp()),
        S_OK);
    ULONG n = 0;
    ASSERT_EQ(pFlux->Write(Seconds.data(), 50000, &n), S_OK);
    // A save between two writes takes the first 50000 bytes; the stream goes on writing, and the
    // next save takes all 150000.
    ASSERT_EQ(pPiece->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    ASSERT_EQ(pFlux->Write(Seconds.data() + 50000, 100000, &n), S_OK);
    ASSERT_EQ(pPiece->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    pFlux.Libere();
    pPiece.Libere();
    // The message is saved after its stream and attachment are released.
    ASSERT_EQ(pMessage->SaveChanges(0), S_OK);
    const Octets Entree = Lit(pMessage.get(), PR_ENTRYID).o;
    pMessage.Libere();

    ASSERT_EQ(m_pSession->OpenEntry(static_cast<ULONG>(Entree.size()),
                                    reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(Entree.data())),
                                    nullptr, 0, nullptr, pMessage.pp()),
              S_OK);
    ASSERT_EQ(pMessage->OpenAttach(0, nullptr, 0, &pPiece), S_OK);
    ASSERT_EQ(pPiece->OpenProperty(PR_ATTACH_DATA_BIN, nullptr, 0, 0, pFlux.pp()), S_OK);
    Octets Lus;
    BYTE tabBloc[4096];
    // Reads 4 KiB blocks until a read gives no bytes or fails.
    while (pFlux->Read(tabBloc, sizeof tabBloc, &n) == S_OK && n > 0)
        Lus.insert(Lus.end(), tabBloc, tabBloc + n);
    EXPECT_TRUE(Lus == Seconds) << Lus.size();
    // Read whole through GetProps, the bytes are the same.
    EXPECT_TRUE(Lit(pPiece.get(), PR_ATTACH_DATA_BIN).o == Seconds);
}

// A stream's writes reach its property as they are made: a text keeps whole characters (an odd
// byte waits for the next write), a binary written block by block holds every block.
TEST_F(MapiTest, StreamWritesReachTheirPropertyBlockByBlock)
{
    constexpr ULONG PR_DONNEES = PROP_TAG(PT_BINARY, 0x6100);
    CMapi<IMsgStore> pMagasin;
    OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin);
    CMapi<IMAPIFolder> pInbox;
    Reception(pMagasin.get(), pInbox);
    CMapi<IMessage> pMessage;
    ASSERT_EQ(pInbox->CreateMessage(nullptr, 0, &pMessage), S_OK);
    CMapi<IStream> pFlux;
    ASSERT_EQ(pMessage->OpenProperty(PR_BODY_W, nullptr, 0, MAPI_MODIFY | MAPI_CREATE, pFlux.pp()),
              S_OK);
    // "abcd" as 8 bytes, 2 per character.
    const auto* pTexte = reinterpret_cast<const BYTE*>(u"abcd");
    struct stCas
    {
        ULONG nDebut, nOctets;
        const char16_t* pszAttendu;
    } tabCas[] = {{0, 3, u"a"}, {3, 1, u"ab"}, {4, 3, u"abc"}, {7, 1, u"abcd"}};
    // Writes of 3, 1, 3 and 1 bytes. After 3 bytes the body is "a", with half of "b" waiting. One
    // more byte completes "ab". Three more give "abc" plus half of "d", and the last byte
    // completes "abcd".
    for (const stCas& Cas : tabCas)
    {
        ULONG n = 0;
        ASSERT_EQ(pFlux->Write(pTexte + Cas.nDebut, Cas.nOctets, &n), S_OK);
        EXPECT_EQ(Lit(pMessage.get(), PR_BODY_W).s, Cas.pszAttendu);
    }

    // A new stream, now on a binary property, written in 4096-byte blocks.
    ASSERT_EQ(pMessage->OpenProperty(PR_DONNEES, nullptr, 0, MAPI_MODIFY | MAPI_CREATE, pFlux.pp()),
              S_OK);
    Octets Attendu;
    for (int nBloc = 0; nBloc < 3; ++nBloc)
    {
        const Octets Bloc(4096, static_cast<BYTE>(nBloc + 1));
        ULONG n = 0;
        ASSERT_EQ(pFlux->Write(Bloc.data(), 4096, &n), S_OK);
        Attendu.insert(Attendu.end(), Bloc.begin(), Bloc.end());
        // After each write the property already holds every block so far.
        EXPECT_EQ(Lit(pMessage.get(), PR_DONNEES).o, Attendu);
    }
}

// A value of the largest size a property takes (16 MiB) is saved and read back whole, and so are
// multi-valued binaries past the 64 KiB a row reads in place, in one value or over several.
TEST_F(MapiTest, AValueOfTheLargestSizeIsSavedAndReadBack)
{
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    // Sizes: one value of 16 MiB; four values of 3, 65537, 0 and 9 bytes, one of them 1 byte past
    // 64 KiB; three values of 70000 bytes in all, each under 64 KiB.
    const struct
    {
        const char* pszCas;
        ULONG nTag;
        std::vector<size_t> tabTailles;
    } tabCas[] = {
        {"a binary of 16 MiB", PROP_TAG(PT_BINARY, 0x6100), {16 * 1024 * 1024}},
        {"one binary of 64 KiB + 1 among several",
         PROP_TAG(PT_MV_BINARY, 0x6101),
         {3, 65537, 0, 9}},
        {"binaries of 70,000 bytes in all", PROP_TAG(PT_MV_BINARY, 0x6102), {30000, 30000, 10000}},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        std::vector<Octets> tabValeurs;
        for (size_t nTaille : Cas.tabTailles)
        {
            // The fill byte is 0x30 plus the value's index, taken before the value is added (0x30,
            // 0x31, and so on).
            Octets& o =
                tabValeurs.emplace_back(nTaille, static_cast<BYTE>(0x30 + tabValeurs.size()));
            // The last byte becomes 0x44, so a cut or shifted value would show; an empty value has
            // no last byte to change.
            if (!o.empty())
                o.back() = 0x44;
        }
        std::vector<SBinary> tabBin;
        for (Octets& o : tabValeurs)
            tabBin.push_back({static_cast<ULONG>(o.size()), o.data()});
        SPropValue Valeur{};
        Valeur.ulPropTag = Cas.nTag;
        // PT_BINARY takes the single value; otherwise the whole array goes in as a multi-valued
        // property.
        if (PROP_TYPE(Cas.nTag) == PT_BINARY)
            Valeur.Value.bin = tabBin.front();
        else
            Valeur.Value.MVbin = {static_cast<ULONG>(tabBin.size()), tabBin.data()};
        const Octets Entree = Message(pInbox.get(), u"grand", {Valeur});
        CMapi<IMessage> pMessage;
        ASSERT_EQ(pInbox->OpenEntry(static_cast<ULONG>(Entree.size()),
                                    reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(Entree.data())),
                                    nullptr, 0, nullptr, pMessage.pp()),
                  S_OK);
        SizedSPropTagArray(1, Tags) = {1, {Cas.nTag}};
        ULONG n = 0;
        CBlocMapi<SPropValue> p;
        ASSERT_EQ(
            pMessage->GetProps(reinterpret_cast<LPSPropTagArray>(&Tags), MAPI_UNICODE, &n, &p),
            S_OK);
        ASSERT_EQ(p[0].ulPropTag, Cas.nTag);
        std::vector<Octets> tabLus;
        if (PROP_TYPE(Cas.nTag) == PT_BINARY)
            tabLus.emplace_back(p[0].Value.bin.lpb, p[0].Value.bin.lpb + p[0].Value.bin.cb);
        for (ULONG i = 0; PROP_TYPE(Cas.nTag) != PT_BINARY && i < p[0].Value.MVbin.cValues; ++i)
        {
            const SBinary& Bin = p[0].Value.MVbin.lpbin[i];
            tabLus.emplace_back(Bin.lpb, Bin.lpb + Bin.cb);
        }
        EXPECT_TRUE(tabLus == tabValeurs);
    }
}

// The stores table's names and default flags, read through a logon of its own.
std::vector<std::pair<std::u16string, LONG>> MagasinsDuDevice()
{
    // This function logs on its own session, separate from the fixture's m_pSession.
    CMapi<IMAPISession> pSession;
    EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &pSession), S_OK);
    CMapi<IMAPITable> pTable;
    EXPECT_EQ(pSession->GetMsgStoresTable(MAPI_UNICODE, &pTable), S_OK);
    std::vector<std::pair<std::u16string, LONG>> tab;
    for (const auto& Ligne : Lignes(pTable.get(), {PR_DISPLAY_NAME_W, PR_DEFAULT_STORE}))
        tab.emplace_back(Ligne[0].s, Ligne[1].n);
    CMapi<IMsgStore> pMagasin;
    // The default store must also open before the session is released at return.
    EXPECT_EQ(pSession->OpenMsgStore(0, 0, nullptr, nullptr, MAPI_BEST_ACCESS, &pMagasin), S_OK);
    return tab;
}

// A countdown read by the kill hook; a captureless lambda can only reach it as a global.
int gnPointArret = 0;

// A first logon killed at each point of its making of the default store, or finding what an
// older version's kill left (an empty store file): the next logon has the default store, whole.
TEST_F(MapiTest, AFirstLogonKilledWhileItMakesTheDefaultStoreLeavesALaterOneAWholeStore)
{
    m_pSession.Libere();
    MAPIUninitialize();
    const std::string sDossier = PlatformRacineDevice() + "/.mapi";
    // 1: the file begun, 2: before its commit, 3: before its rename; 0: no kill, an empty store
    // file and a temporary one left beside it.
    for (int nPoint : {1, 2, 3, 0})
    {
        SCOPED_TRACE(nPoint);
        // Each round begins with PlatformMapiEfface, and the logon that follows is expected to
        // make the default store.
        PlatformMapiEfface();
        if (nPoint == 0)
        {
            std::filesystem::create_directories(sDossier);
            // A store file of no bytes, and a half-written temporary file beside it.
            std::ofstream(sDossier + "/1.store");
            std::ofstream(sDossier + "/creation.tmp") << "à moitié";
        }
        else
        {
            // Set before the fork so the child inherits the count; the hook's nPoint-th call ends
            // the child with code 9.
            gnPointArret = nPoint;
            const pid_t nFils = fork();
            ASSERT_GE(nFils, 0);
            if (nFils == 0)
            {
                PlatformMapiMilieuEcriture([] {
                    if (--gnPointArret == 0)
                        _exit(9);
                });
                IMAPISession* pSession = nullptr;
                IMAPITable* pTable = nullptr;
                if (MAPIInitialize(nullptr) != S_OK ||
                    MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &pSession) != S_OK)
                    _exit(2);
                // The kill may come during the logon or during the stores table; either way the
                // child must end with 9.
                pSession->GetMsgStoresTable(MAPI_UNICODE, &pTable);
                _exit(3);
            }
            int nEtat = 0;
            ASSERT_EQ(waitpid(nFils, &nEtat, 0), nFils);
            ASSERT_TRUE(WIFEXITED(nEtat));
            // Exit code 3 would mean the child ran through without reaching that point.
            ASSERT_EQ(WEXITSTATUS(nEtat), 9) << "the kill point was reached";
        }
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        // The next logon finds one store, "Messages", marked default.
        EXPECT_EQ(MagasinsDuDevice(),
                  (std::vector<std::pair<std::u16string, LONG>>{{u"Messages", 1}}));
        MAPIUninitialize();
        std::vector<std::string> tabFichiers;
        // Apart from lock files, only 1.store is left: no temporary file and no second store.
        for (const auto& Entree : std::filesystem::directory_iterator(sDossier))
        {
            if (Entree.path().extension() != ".verrou")
                tabFichiers.push_back(Entree.path().filename().string());
        }
        EXPECT_EQ(tabFichiers, std::vector<std::string>{"1.store"});
    }
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
}

// A store another process is writing (its whole transaction, a large attachment among it, not yet
// committed) opens at once: it is neither missing nor taken for a damaged file, and the other
// process's message is there once it commits.
TEST_F(MapiTest, AStoreAnotherProcessIsWritingOpensAndIsNeverReportedMissing)
{
    m_pSession.Libere();
    int tabPret[2];
    int tabSuite[2];
    ASSERT_EQ(pipe(tabPret), 0);
    ASSERT_EQ(pipe(tabSuite), 0);
    const pid_t nFils = fork();
    ASSERT_GE(nFils, 0);
    if (nFils == 0)
    {
        // Statics, since the captureless hook cannot capture the pipe ends.
        static int nPret;
        static int nSuite;
        nPret = tabPret[1];
        nSuite = tabSuite[0];
        IMAPIFolder* pInbox = pReceptionDuFils();
        IMessage* pMessage = nullptr;
        IAttach* pPiece = nullptr;
        ULONG nPiece = 0;
        if (pInbox == nullptr || pInbox->CreateMessage(nullptr, 0, &pMessage) != S_OK ||
            pMessage->CreateAttach(nullptr, 0, &nPiece, &pPiece) != S_OK)
            _exit(2);
        // A 4 MiB attachment is saved into the message, so the commit that follows is large.
        const Octets Donnees(4 * 1024 * 1024, 0x5A);
        SPropValue tabPiece[] = {Binaire(PR_ATTACH_DATA_BIN, Donnees)};
        SPropValue Sujet = Texte(PR_SUBJECT_W, u"en cours");
        if (pPiece->SetProps(1, tabPiece, nullptr) != S_OK ||
            pPiece->SaveChanges(FORCE_SAVE) != S_OK ||
            pMessage->SetProps(1, &Sujet, nullptr) != S_OK)
            _exit(2);
        // In the middle of the write: tell the parent, wait for its word.
        PlatformMapiMilieuEcriture([] {
            char c = 0;
            if (write(nPret, &c, 1) != 1 || read(nSuite, &c, 1) != 1)
                _exit(4);
        });
        // The save runs the hook midway: the child tells the parent and waits for its word before
        // finishing. Exit code 0 means the save succeeded.
        _exit(pMessage->SaveChanges(0) == S_OK ? 0 : 3);
    }
    // Each side closes the pipe ends it does not use.
    close(tabPret[1]);
    close(tabSuite[0]);
    // Whatever happens here, the child does not outlive the test.
    struct stFils
    {
        // The pid the destructor kills; set to 0 once the child is reaped.
        pid_t nPid;
        int nPret, nSuite;
        ~stFils()
        {
            close(nPret);
            close(nSuite);
            if (nPid > 0)
            {
                kill(nPid, SIGKILL);
                waitpid(nPid, nullptr, 0);
            }
        }
    } Fils{nFils, tabPret[0], tabSuite[1]};
    char c = 0;
    // Waits until the child is inside its write.
    ASSERT_EQ(read(tabPret[0], &c, 1), 1);
    // While the other process holds its write, a fresh logon lists both stores.
    EXPECT_EQ(MagasinsDuDevice().size(), 2u);
    CMapi<IMsgStore> pMagasin;
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    // The uncommitted message is not seen.
    EXPECT_TRUE(Sujets(pInbox.get()).empty());
    // The child is let go to commit.
    ASSERT_EQ(write(tabSuite[1], &c, 1), 1);
    int nEtat = 0;
    ASSERT_EQ(waitpid(nFils, &nEtat, 0), nFils);
    // Reaped, so the destructor must not kill.
    Fils.nPid = 0;
    EXPECT_TRUE(WIFEXITED(nEtat) && WEXITSTATUS(nEtat) == 0) << nEtat;
    // Once committed, the message is there, read through the same open Inbox.
    EXPECT_EQ(Sujets(pInbox.get()), std::vector<std::u16string>{u"en cours"});
}

// Two processes saving messages into one folder at the same time: each waits while the other
// writes, none fails, and every message is there once. It takes some seconds under the sanitizers,
// but fewer saves let two writers pass without ever meeting a long hold of the lock.
TEST_F(MapiTest, TwoProcessesSavingAtOnceWaitForEachOtherAndLoseNothing)
{
    // 1000 messages per process.
    const int NOMBRE = 1000;
    m_pSession.Libere();
    std::vector<pid_t> tabFils;
    for (int nFils = 0; nFils < 2; ++nFils)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            IMAPIFolder* pDossier = pReceptionDuFils();
            if (pDossier == nullptr)
                _exit(2);
            for (int n = 0; n < NOMBRE; ++n)
            {
                IMessage* pMessage = nullptr;
                // Subjects run from "0-0" to "1-999", each unique across both writers.
                const std::u16string sSujet =
                    PlatformDepuisUtf8(std::to_string(nFils) + "-" + std::to_string(n));
                SPropValue Sujet = Texte(PR_SUBJECT_W, sSujet.c_str());
                if (pDossier->CreateMessage(nullptr, 0, &pMessage) != S_OK ||
                    pMessage->SetProps(1, &Sujet, nullptr) != S_OK ||
                    pMessage->SaveChanges(0) != S_OK)
                    _exit(3);
                // Released at once, so the child never holds a thousand open messages.
                pMessage->Release();
            }
            _exit(0);
        }
        tabFils.push_back(pid);
    }
    for (pid_t pid : tabFils)
    {
        int nEtat = 0;
        ASSERT_EQ(waitpid(pid, &nEtat, 0), pid);
        EXPECT_TRUE(WIFEXITED(nEtat) && WEXITSTATUS(nEtat) == 0) << nEtat;
    }
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    std::vector<std::u16string> tabSujets = Sujets(pInbox.get());
    // Sorted, since the two writers' saves interleave in any order.
    std::sort(tabSujets.begin(), tabSujets.end());
    std::vector<std::u16string> tabAttendus;
    for (int nFils = 0; nFils < 2; ++nFils)
    {
        for (int n = 0; n < NOMBRE; ++n)
            tabAttendus.push_back(
                PlatformDepuisUtf8(std::to_string(nFils) + "-" + std::to_string(n)));
    }
    std::sort(tabAttendus.begin(), tabAttendus.end());
    // Every subject appears once: none lost and none doubled.
    EXPECT_EQ(tabSujets, tabAttendus);
}

// The spooler's status object of a session, through its row of the status table (null when it
// cannot be had).
IMAPIStatus* pSpooler(IMAPISession* pSession)
{
    // Raw pointers, since this also runs in children that end with _exit. It reads up to 10 rows
    // of the status table and opens the first whose resource type is MAPI_SPOOLER. It returns null
    // when the table fails or no row matches.
    IMAPITable* pTable = nullptr;
    if (pSession->GetStatusTable(MAPI_UNICODE, &pTable) != S_OK)
        return nullptr;
    SizedSPropTagArray(2, Colonnes) = {2, {PR_ENTRYID, PR_RESOURCE_TYPE}};
    LPSRowSet pLignes = nullptr;
    IUnknown* pStatut = nullptr;
    if (pTable->SetColumns(reinterpret_cast<LPSPropTagArray>(&Colonnes), 0) == S_OK &&
        pTable->QueryRows(10, 0, &pLignes) == S_OK)
    {
        for (ULONG i = 0; i < pLignes->cRows && pStatut == nullptr; ++i)
        {
            const SPropValue* p = pLignes->aRow[i].lpProps;
            // The tag check makes sure the column holds a real value, not an error in place of the
            // resource type.
            if (p[1].ulPropTag == PR_RESOURCE_TYPE && p[1].Value.l == MAPI_SPOOLER)
                pSession->OpenEntry(p[0].Value.bin.cb,
                                    reinterpret_cast<LPENTRYID>(p[0].Value.bin.lpb),
                                    &IID_IMAPIStatus, 0, nullptr, &pStatut);
        }
    }
    // FreeProws accepts the null a failed QueryRows leaves.
    FreeProws(pLignes);
    pTable->Release();
    return static_cast<IMAPIStatus*>(pStatut);
}

// The largest value a store keeps.
constexpr off_t TAILLE_VALEUR_MAX = 16 * 1024 * 1024;

// The writes a child process lets through before it dies.
int gnEcrituresAvantArret = 0;

// A send killed at each of its writes in turn (the copy for another store, the sender's commit
// that moves the message and queues its copy for its own store, the keys removed after it, the
// receiving), then finished by FlushQueues in another process: each copy arrives once, with its
// bytes, and the sent message is kept once.
TEST_F(MapiTest, MailSentArrivesOnceWhereverItsSendIsKilled)
{
    constexpr ULONG PR_DONNEES = PROP_TAG(PT_BINARY, 0x6100);
    const Octets Donnees(150000, 0x6B);
    m_pSession.Libere();
    MAPIUninitialize();
    bool bFini = false;
    // nArret moves the kill one write later each round; the loop stops at the first round whose
    // send runs to its end.
    for (int nArret = 1; !bFini && nArret < 16; ++nArret)
    {
        // A subject per round ("envoi b", "envoi c", and so on), so each round counts only its own
        // copies.
        const std::u16string sSujet = u"envoi " + std::u16string(1, u'a' + nArret);
        SCOPED_TRACE(nArret);
        const pid_t nFils = fork();
        ASSERT_GE(nFils, 0);
        if (nFils == 0)
        {
            // A message to the store itself and to the other one, submitted, then sent and
            // received by a process killed at its nArret-th write.
            IMAPIFolder* pDossier = pReceptionDuFils();
            IMAPISession* pSession = nullptr;
            IMessage* pMessage = nullptr;
            SPropValue tab[] = {Texte(PR_SUBJECT_W, sSujet.c_str()), Binaire(PR_DONNEES, Donnees)};
            SPropValue tabMoi[] = {Long(PR_RECIPIENT_TYPE, MAPI_TO),
                                   Texte(PR_EMAIL_ADDRESS_W, u"moi@Boîte locale")};
            SPropValue tabToi[] = {Long(PR_RECIPIENT_TYPE, MAPI_CC),
                                   Texte(PR_EMAIL_ADDRESS_W, u"toi@carte mémoire")};
            // An ADRLIST laid out with two inline entries, cast to LPADRLIST below.
            struct
            {
                ULONG cEntries;
                ADRENTRY aEntries[2];
            } Adresses{2, {{0, 2, tabMoi}, {0, 2, tabToi}}};
            if (pDossier == nullptr ||
                MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &pSession) != S_OK ||
                pDossier->CreateMessage(nullptr, 0, &pMessage) != S_OK ||
                pMessage->SetProps(2, tab, nullptr) != S_OK ||
                pMessage->ModifyRecipients(MODRECIP_ADD, reinterpret_cast<LPADRLIST>(&Adresses)) !=
                    S_OK ||
                pMessage->SubmitMessage(0) != S_OK)
                _exit(2);
            IMAPIStatus* pStatut = pSpooler(pSession);
            if (pStatut == nullptr)
                _exit(2);
            gnEcrituresAvantArret = nArret;
            PlatformMapiMilieuEcriture([] {
                if (--gnEcrituresAvantArret == 0)
                    _exit(9);
            });
            // Exit code 3 means the flush ran to its end before the nArret-th write; 4 means it
            // failed.
            _exit(pStatut->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD | FLUSH_DOWNLOAD) == S_OK ? 3
                                                                                             : 4);
        }
        int nEtat = 0;
        ASSERT_EQ(waitpid(nFils, &nEtat, 0), nFils);
        ASSERT_TRUE(WIFEXITED(nEtat) && (WEXITSTATUS(nEtat) == 9 || WEXITSTATUS(nEtat) == 3))
            << nEtat;
        bFini = WEXITSTATUS(nEtat) == 3;

        // Another process finishes the send, through a new session's flush.
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
        {
            CMapi<IMAPIStatus> pStatut(pSpooler(m_pSession.get()));
            ASSERT_TRUE(pStatut);
            ASSERT_EQ(pStatut->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD | FLUSH_DOWNLOAD), S_OK);
            auto nFois = [&](IMAPIFolder* pDossier) {
                const auto tab = Sujets(pDossier);
                return std::count(tab.begin(), tab.end(), sSujet);
            };
            CMapi<IMsgStore> pMagasin, pAutre;
            CMapi<IMAPIFolder> pInbox, pSortie, pEnvoyes, pAutreInbox;
            ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
            ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_SECOND, pAutre));
            ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
            ASSERT_NO_FATAL_FAILURE(Reception(pAutre.get(), pAutreInbox));
            ASSERT_NO_FATAL_FAILURE(
                DossierDuMagasin(pMagasin.get(), PR_IPM_OUTBOX_ENTRYID, pSortie));
            ASSERT_NO_FATAL_FAILURE(
                DossierDuMagasin(pMagasin.get(), PR_IPM_SENTMAIL_ENTRYID, pEnvoyes));
            // One copy in each Inbox, one sent message, and nothing left in the Outbox.
            EXPECT_EQ(nFois(pInbox.get()), 1);
            EXPECT_EQ(nFois(pAutreInbox.get()), 1);
            EXPECT_EQ(nFois(pEnvoyes.get()), 1);
            EXPECT_TRUE(Sujets(pSortie.get()).empty());
            // The copy in the other store holds the bytes sent.
            CMapi<IMAPITable> pTable;
            ASSERT_EQ(pAutreInbox->GetContentsTable(0, &pTable), S_OK);
            for (const auto& Ligne : Lignes(pTable.get(), {PR_ENTRYID, PR_SUBJECT_W}))
            {
                if (Ligne[1].s != sSujet)
                    continue;
                CMapi<IMessage> pCopie;
                ASSERT_EQ(pAutreInbox->OpenEntry(
                              static_cast<ULONG>(Ligne[0].o.size()),
                              reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(Ligne[0].o.data())),
                              nullptr, 0, nullptr, pCopie.pp()),
                          S_OK);
                EXPECT_TRUE(Lit(pCopie.get(), PR_DONNEES).o == Donnees);
            }
        }
        // No key of a sending is left once it is over.
        EXPECT_EQ(nLignesMagasin("1", "SELECT count(*) FROM magasin WHERE cle LIKE 'envoi:%' "
                                      "OR cle LIKE 'recu:%'"),
                  bFini ? 0
                        : nLignesMagasin("1", "SELECT count(*) FROM magasin WHERE cle LIKE "
                                              "'recu:%'"));
        // The key count just above: once the child finished, neither 'envoi:' nor 'recu:' keys are
        // left. After a kill, the parent's flush leaves no 'envoi:' key, though 'recu:' keys may
        // remain.
        m_pSession.Libere();
        MAPIUninitialize();
    }
    EXPECT_TRUE(bFini) << "the send never ran to its end";
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
}

// A writer killed inside its commit, at each sync of the store's log in turn (at the commit's, its
// frames are written and never answered), while another process holds the store, then writes
// once (a FlushQueues that receives, with nothing to receive: its transactions write nothing but
// what the sweep of the value files does) and leaves without closing it: the first process to open
// the store afterwards rebuilds its index from the log. The message submitted, or saved, is
// absent there, or whole with its attachment's file.
TEST_F(MapiTest, ACommitKilledOnceItsLogFramesAreWrittenComesBackWholeOrNotAtAll)
{
    const Octets Donnees(200000, 0x5E);
    m_pSession.Libere();
    MAPIUninitialize();
    for (bool bSoumis : {true, false})
    {
        SCOPED_TRACE(bSoumis ? "SubmitMessage" : "SaveChanges");
        bool bFini = false;
        for (int nArret = 1; !bFini && nArret < 10; ++nArret)
        {
            SCOPED_TRACE(nArret);
            const std::u16string sSujet =
                (bSoumis ? u"soumis " : u"gardé ") + std::u16string(1, u'a' + nArret);
            int tabPret[2];
            int tabSuite[2];
            ASSERT_EQ(pipe(tabPret), 0);
            ASSERT_EQ(pipe(tabSuite), 0);
            // The holder keeps its own connection to the store open, signals it is ready and
            // waits. It then flushes once, receiving only, and exits without closing anything.
            const pid_t nTeneur = fork();
            ASSERT_GE(nTeneur, 0);
            if (nTeneur == 0)
            {
                // Holds the store open, writes once when told, and leaves it open.
                IMAPIFolder* pInbox = pReceptionDuFils();
                IMAPISession* pSession = nullptr;
                IMAPIStatus* pStatut = nullptr;
                char c = 0;
                if (pInbox == nullptr ||
                    MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &pSession) != S_OK ||
                    (pStatut = pSpooler(pSession)) == nullptr || write(tabPret[1], &c, 1) != 1 ||
                    read(tabSuite[0], &c, 1) != 1)
                    _exit(2);
                _exit(pStatut->FlushQueues(0, 0, nullptr, FLUSH_DOWNLOAD) == S_OK ? 0 : 3);
            }
            close(tabPret[1]);
            close(tabSuite[0]);
            char c = 0;
            // Waits until the holder has the store open.
            ASSERT_EQ(read(tabPret[0], &c, 1), 1);
            close(tabPret[0]);
            const pid_t nFils = fork();
            ASSERT_GE(nFils, 0);
            if (nFils == 0)
            {
                // The writer makes a message with a 200000-byte attachment. Its save or submit is
                // killed by SIGKILL at the nArret-th sync of the log, with no cleanup at all.
                IMAPIFolder* pInbox = pReceptionDuFils();
                IMessage* pMessage = nullptr;
                IAttach* pPiece = nullptr;
                ULONG nPiece = 0;
                SPropValue Piece = Binaire(PR_ATTACH_DATA_BIN, Donnees);
                SPropValue Sujet = Texte(PR_SUBJECT_W, sSujet.c_str());
                if (pInbox == nullptr || pInbox->CreateMessage(nullptr, 0, &pMessage) != S_OK ||
                    pMessage->CreateAttach(nullptr, 0, &nPiece, &pPiece) != S_OK ||
                    pPiece->SetProps(1, &Piece, nullptr) != S_OK ||
                    pPiece->SaveChanges(0) != S_OK ||
                    pMessage->SetProps(1, &Sujet, nullptr) != S_OK)
                    _exit(2);
                gnEcrituresAvantArret = nArret;
                PlatformMapiSynchroLog([] {
                    if (--gnEcrituresAvantArret == 0)
                        raise(SIGKILL);
                });
                // Exit code 3 means the call ended before the nArret-th sync.
                _exit((bSoumis ? pMessage->SubmitMessage(0) : pMessage->SaveChanges(0)) == S_OK
                          ? 3
                          : 4);
            }
            int nEtat = 0;
            ASSERT_EQ(waitpid(nFils, &nEtat, 0), nFils);
            ASSERT_TRUE((WIFSIGNALED(nEtat) && WTERMSIG(nEtat) == SIGKILL) ||
                        (WIFEXITED(nEtat) && WEXITSTATUS(nEtat) == 3))
                << nEtat;
            // The round counts as finished only when the writer exited by itself.
            bFini = WIFEXITED(nEtat);
            // The holder is let go only once the writer is dead, and must exit 0.
            ASSERT_EQ(write(tabSuite[1], &c, 1), 1);
            close(tabSuite[1]);
            ASSERT_EQ(waitpid(nTeneur, &nEtat, 0), nTeneur);
            ASSERT_TRUE(WIFEXITED(nEtat) && WEXITSTATUS(nEtat) == 0) << nEtat;

            // This process is the first to open the store after the holder left it unclosed.
            ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
            ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
            {
                CMapi<IMsgStore> pMagasin;
                CMapi<IMAPIFolder> pDossier;
                ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
                // A submitted message waits in the Outbox, since the holder's flush only receives;
                // a saved one is in the Inbox.
                if (bSoumis)
                    ASSERT_NO_FATAL_FAILURE(
                        DossierDuMagasin(pMagasin.get(), PR_IPM_OUTBOX_ENTRYID, pDossier));
                else
                    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pDossier));
                CMapi<IMAPITable> pTable;
                ASSERT_EQ(pDossier->GetContentsTable(MAPI_UNICODE, &pTable), S_OK);
                int nFois = 0;
                for (const auto& Ligne : Lignes(pTable.get(), {PR_ENTRYID, PR_SUBJECT_W}))
                {
                    if (Ligne[1].s != sSujet)
                        continue;
                    ++nFois;
                    CMapi<IMessage> pMessage;
                    CMapi<IAttach> pPiece;
                    ASSERT_EQ(pDossier->OpenEntry(
                                  static_cast<ULONG>(Ligne[0].o.size()),
                                  reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(Ligne[0].o.data())),
                                  nullptr, 0, nullptr, pMessage.pp()),
                              S_OK);
                    ASSERT_EQ(pMessage->OpenAttach(0, nullptr, 0, &pPiece), S_OK);
                    // Whole means with the attachment's 200000 bytes.
                    EXPECT_TRUE(Lit(pPiece.get(), PR_ATTACH_DATA_BIN).o == Donnees);
                }
                // The message is never there twice, and once the writer finished, exactly once.
                EXPECT_LE(nFois, 1);
                EXPECT_TRUE(nFois == 1 || !bFini);
            }
            m_pSession.Libere();
            MAPIUninitialize();
        }
        EXPECT_TRUE(bFini) << "the write never ran to its end";
    }
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
}

// The message SubmitMessage submits again from FlushQueues' seam, once.
IMessage* gpResoumis = nullptr;
// A value file FlushQueues' seam moves aside, once, and where it goes.
std::pair<std::string, std::string> gEcarte;
// The values folder of the second store, and its files before the copy whose file the seam
// removes, once (with "fait" until it is done).
std::string gsValeursAutre;
// Its "fait" entry serves as a one-shot flag: erase answers 1 only the first time.
std::map<std::string, ino_t> gmapAvantCopie;

// FlushQueues with one message that cannot go among others, each way in turn (those that cannot be
// read last: they wait for good): the others are sent and received, the message waits (the call
// fails, naming it when it cannot be read), and a second call, the cause gone, finishes it with
// each copy written once. A message submitted again between the two phases of one call (after its
// copies for other stores are written) waits for the next call, which sends it anew; one that can
// no longer be read then waits too, and the next call writes none of its copies again.
TEST_F(MapiTest, AMessageThatCannotGoWaitsAloneWhileTheOthersAreSentAndReceived)
{
    constexpr ULONG PR_DONNEES = PROP_TAG(PT_BINARY, 0x6100);
    const Octets Donnees(150000, 0x4D);
    CMapi<IMsgStore> pMagasin, pAutre;
    CMapi<IMAPIFolder> pBrouillons, pInbox, pSortie, pEnvoyes, pAutreInbox;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_SECOND, pAutre));
    ASSERT_NO_FATAL_FAILURE(DossierDuMagasin(pMagasin.get(), PR_DOSSIER_CREATION, pBrouillons));
    ASSERT_NO_FATAL_FAILURE(DossierDuMagasin(pMagasin.get(), PR_IPM_OUTBOX_ENTRYID, pSortie));
    ASSERT_NO_FATAL_FAILURE(DossierDuMagasin(pMagasin.get(), PR_IPM_SENTMAIL_ENTRYID, pEnvoyes));
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    ASSERT_NO_FATAL_FAILURE(Reception(pAutre.get(), pAutreInbox));
    // One status object serves every case.
    CMapi<IMAPIStatus> pStatut(pSpooler(m_pSession.get()));
    ASSERT_TRUE(pStatut);
    // sBouchon is the second store's values folder. The first case puts a plain file there:
    // "partout", addressed to both stores, waits while "ici" goes. Once the file is removed, the
    // second flush sends "partout" too.
    const std::string sBouchon = PlatformRacineDevice() + "/.mapi/2.store.valeurs";
    const std::string sValeurs = PlatformRacineDevice() + "/.mapi/1.store.valeurs/";
    using Sujets_ = std::vector<std::u16string>;
    // The messages submitted, held open; the files each one's submission made.
    std::map<std::u16string, CMapi<IMessage>> mapMessages;
    // For each subject, the value files that appeared while it was submitted.
    std::map<std::u16string, std::vector<std::string>> mapFichiers;
    struct stAttendu
    {
        Sujets_ Sortie, Envoyes, Inbox, AutreInbox;
    };
    // hr and hrEnsuite are the results of the first and second flush. Apres and Ensuite give the
    // case's subjects expected in the Outbox, Sent Items, the Inbox and the second store's Inbox
    // after each flush.
    struct
    {
        const char* pszCas;
        // Subject, addresses.
        std::vector<std::pair<const char16_t*, std::vector<const char16_t*>>> tabMessages;
        std::function<void()> Empeche;
        std::function<void()> Permet;
        HRESULT hr, hrEnsuite;
        // The message the failure names.
        const char16_t* pszNomme;
        stAttendu Apres, Ensuite;
    } tabCas[] = {
        {"a copy that cannot be written (the other store's values folder replaced by a file)",
         {{u"partout", {u"moi@Boîte locale", u"toi@Carte mémoire"}},
          {u"ici", {u"moi@Boîte locale"}}},
         [&] { std::ofstream(sBouchon) << "pas un dossier"; },
         [&] { std::remove(sBouchon.c_str()); },
         MAPI_E_CALL_FAILED,
         S_OK,
         nullptr,
         {{u"partout"}, {u"ici"}, {u"ici"}, {}},
         {{}, {u"partout", u"ici"}, {u"ici", u"partout"}, {u"partout"}}},
        {"a message submitted again once its copy for another store is written",
         {{u"encore", {u"toi@Carte mémoire"}}},
         [&] {
             // On the hook's first call, "encore" is submitted again after its copy for the other
             // store is written; std::exchange makes that happen once. The first flush succeeds
             // yet leaves it in the Outbox, and the second sends it anew, so the second store ends
             // with two copies.
             gpResoumis = mapMessages[u"encore"].get();
             PlatformMapiMilieuEcriture([] {
                 if (IMessage* p = std::exchange(gpResoumis, nullptr))
                 {
                     EXPECT_EQ(p->SubmitMessage(0), S_OK);
                 }
             });
         },
         [] { PlatformMapiMilieuEcriture(nullptr); },
         S_OK,
         S_OK,
         nullptr,
         {{u"encore"}, {}, {}, {u"encore"}},
         {{}, {u"encore"}, {}, {u"encore", u"encore"}}},
        {"a message that can no longer be read once its copy for another store is written",
         {{u"écarté", {u"toi@Carte mémoire"}}},
         [&] {
             // On the hook's first call, "écarté"'s value file is moved outside, so the message
             // cannot be read once its copy for the other store is written. The flush fails and
             // names it; with the file put back, the next flush moves it to Sent Items without
             // writing that copy again.
             gEcarte = {sValeurs + mapFichiers[u"écarté"].at(0),
                        PlatformRacineDevice() + "/écarté"};
             PlatformMapiMilieuEcriture([] {
                 if (!gEcarte.first.empty())
                     std::rename(gEcarte.first.c_str(), gEcarte.second.c_str());
                 gEcarte.first.clear();
             });
         },
         [&] {
             PlatformMapiMilieuEcriture(nullptr);
             std::rename(gEcarte.second.c_str(), (sValeurs + mapFichiers[u"écarté"].at(0)).c_str());
         },
         MAPI_E_CALL_FAILED,
         S_OK,
         u"écarté",
         {{u"écarté"}, {}, {}, {u"écarté"}},
         {{}, {u"écarté"}, {}, {u"écarté"}}},
        {"a copy queued for another store whose file is missing, among another",
         {{u"perdu", {u"toi@Carte mémoire"}}, {u"trouvé", {u"toi@Carte mémoire"}}},
         [&] {
             // The second store's files are noted first. The hook's first call removes any file
             // made since, the first copy's, before its commit. Both messages then go to Sent
             // Items and "trouvé" arrives, while "perdu"'s copy lacks its file and fails both
             // flushes.
             gsValeursAutre = sBouchon + "/";
             gmapAvantCopie = FichiersValeurs("2");
             gmapAvantCopie["fait"] = 0;
             // Before the first copy's commit, its file is made: it goes.
             PlatformMapiMilieuEcriture([] {
                 if (gmapAvantCopie.erase("fait") == 0)
                     return;
                 for (const auto& [sFichier, nInode] : FichiersValeurs("2"))
                 {
                     if (gmapAvantCopie.count(sFichier) == 0)
                         std::remove((gsValeursAutre + sFichier).c_str());
                 }
             });
         },
         [] { PlatformMapiMilieuEcriture(nullptr); },
         MAPI_E_CALL_FAILED,
         MAPI_E_CALL_FAILED,
         nullptr,
         {{}, {u"perdu", u"trouvé"}, {}, {u"trouvé"}},
         {{}, {u"perdu", u"trouvé"}, {}, {u"trouvé"}}},
        {"a waiting message whose file is missing, among two others",
         {{u"un", {u"moi@Boîte locale", u"toi@Carte mémoire"}},
          {u"manquant", {u"moi@Boîte locale", u"toi@Carte mémoire"}},
          {u"deux", {u"moi@Boîte locale", u"toi@Carte mémoire"}}},
         [&] { std::remove((sValeurs + mapFichiers[u"manquant"].at(0)).c_str()); },
         nullptr,
         MAPI_E_CALL_FAILED,
         MAPI_E_CALL_FAILED,
         u"manquant",
         {{u"manquant"}, {u"un", u"deux"}, {u"un", u"deux"}, {u"un", u"deux"}},
         {{u"manquant"}, {u"un", u"deux"}, {u"un", u"deux"}, {u"un", u"deux"}}},
    };
    // The last case removes "manquant"'s file before the flush. It stays waiting and is named by
    // each failure, while "un" and "deux" reach both stores.
    for (auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        Sujets_ tabDuCas;
        // Each message is made in Drafts with a 150000-byte value, given its addresses one at a
        // time, and submitted; files that appear meanwhile are recorded as its own.
        for (const auto& [pszSujet, tabAdresses] : Cas.tabMessages)
        {
            tabDuCas.push_back(pszSujet);
            const auto Avant = FichiersValeurs("1");
            CMapi<IMessage>& pMessage = mapMessages[pszSujet];
            ASSERT_EQ(pBrouillons->CreateMessage(nullptr, 0, &pMessage), S_OK);
            SPropValue tab[] = {Texte(PR_SUBJECT_W, pszSujet), Binaire(PR_DONNEES, Donnees)};
            ASSERT_EQ(pMessage->SetProps(2, tab, nullptr), S_OK);
            for (const char16_t* pszAdresse : tabAdresses)
            {
                SPropValue tabDestinataire[] = {Long(PR_RECIPIENT_TYPE, MAPI_TO),
                                                Texte(PR_EMAIL_ADDRESS_W, pszAdresse)};
                ADRLIST Adresses{1, {{0, 2, tabDestinataire}}};
                ASSERT_EQ(pMessage->ModifyRecipients(MODRECIP_ADD, &Adresses), S_OK);
            }
            ASSERT_EQ(pMessage->SubmitMessage(0), S_OK);
            for (const auto& [sFichier, nInode] : FichiersValeurs("1"))
            {
                if (Avant.count(sFichier) == 0)
                    mapFichiers[pszSujet].push_back(sFichier);
            }
        }
        // The subjects of the case a folder holds, in order.
        auto Du = [&](IMAPIFolder* pDossier) {
            // Only this case's subjects are kept, in the folder's order, since earlier cases leave
            // messages behind.
            Sujets_ tab;
            for (const std::u16string& s : Sujets(pDossier))
            {
                if (std::find(tabDuCas.begin(), tabDuCas.end(), s) != tabDuCas.end())
                    tab.push_back(s);
            }
            return tab;
        };
        // Checks the four folders against one expected state.
        auto Verifie = [&](const stAttendu& Attendu) {
            // A folder holding a message that cannot be read has no contents table: the messages
            // that wait are those whose sending keeps its key.
            if (Cas.pszNomme != nullptr)
                EXPECT_EQ(nLignesMagasin("1", "SELECT count(*) FROM magasin WHERE cle LIKE "
                                              "'envoi:%'"),
                          static_cast<int64_t>(Attendu.Sortie.size()));
            else
                EXPECT_EQ(Du(pSortie.get()), Attendu.Sortie);
            EXPECT_EQ(Du(pEnvoyes.get()), Attendu.Envoyes);
            EXPECT_EQ(Du(pInbox.get()), Attendu.Inbox);
            EXPECT_EQ(Du(pAutreInbox.get()), Attendu.AutreInbox);
        };
        // Empeche sets up the obstacle just before the first flush.
        Cas.Empeche();
        EXPECT_EQ(pStatut->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD | FLUSH_DOWNLOAD), Cas.hr);
        if (Cas.pszNomme != nullptr)
        {
            CBlocMapi<MAPIERROR> pErreur;
            ASSERT_EQ(pStatut->GetLastError(Cas.hr, MAPI_UNICODE, &pErreur), S_OK);
            std::u16string sEntree;
            // The entry id as uppercase hex, two digits per byte: byte 0x3C gives "3C".
            for (BYTE n : Lit(mapMessages[Cas.pszNomme].get(), PR_ENTRYID).o)
            {
                sEntree += u"0123456789ABCDEF"[n >> 4];
                sEntree += u"0123456789ABCDEF"[n & 0xF];
            }
            EXPECT_NE(std::u16string(pErreur->lpszError).find(sEntree), std::u16string::npos)
                << PlatformVersUtf8(pErreur->lpszError);
        }
        // The last case has no Permet, so its file stays missing.
        if (Cas.Permet)
            Cas.Permet();
        ASSERT_NO_FATAL_FAILURE(Verifie(Cas.Apres));
        EXPECT_EQ(pStatut->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD | FLUSH_DOWNLOAD),
                  Cas.hrEnsuite);
        ASSERT_NO_FATAL_FAILURE(Verifie(Cas.Ensuite));
    }
}

// A waiting message deleted from the Outbox, or moved out of it, takes the key of its sending with
// it; a key left by an earlier version for a message that no longer waits goes when the store is
// opened.
TEST_F(MapiTest, AMessageThatNoLongerWaitsLeavesNoKeyOfItsSending)
{
    const char* pszEnvois = "SELECT count(*) FROM magasin WHERE cle LIKE 'envoi:%'";
    {
        CMapi<IMsgStore> pMagasin;
        CMapi<IMAPIFolder> pBrouillons, pSortie, pCorbeille;
        ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
        ASSERT_NO_FATAL_FAILURE(DossierDuMagasin(pMagasin.get(), PR_DOSSIER_CREATION, pBrouillons));
        ASSERT_NO_FATAL_FAILURE(DossierDuMagasin(pMagasin.get(), PR_IPM_OUTBOX_ENTRYID, pSortie));
        ASSERT_NO_FATAL_FAILURE(
            DossierDuMagasin(pMagasin.get(), PR_IPM_WASTEBASKET_ENTRYID, pCorbeille));
        std::vector<Octets> tabEntrees;
        // Each submission leaves an 'envoi:' key, three in all.
        for (int i = 0; i < 3; ++i)
        {
            CMapi<IMessage> pMessage;
            ASSERT_EQ(pBrouillons->CreateMessage(nullptr, 0, &pMessage), S_OK);
            ASSERT_EQ(pMessage->SubmitMessage(0), S_OK);
            tabEntrees.push_back(Lit(pMessage.get(), PR_ENTRYID).o);
        }
        EXPECT_EQ(nLignesMagasin("1", pszEnvois), 3);
        // The first message is deleted from the Outbox and the second moved out of it, so only the
        // third's key is left.
        for (int i = 0; i < 2; ++i)
        {
            SBinary Binaire{static_cast<ULONG>(tabEntrees[i].size()), tabEntrees[i].data()};
            ENTRYLIST Liste{1, &Binaire};
            EXPECT_EQ(i == 0 ? pSortie->DeleteMessages(&Liste, 0, nullptr, 0)
                             : pSortie->CopyMessages(&Liste, nullptr, pCorbeille.get(), 0, nullptr,
                                                     MESSAGE_MOVE),
                      S_OK);
        }
        EXPECT_EQ(nLignesMagasin("1", pszEnvois), 1);
    }
    m_pSession.Libere();
    MAPIUninitialize();
    // Keys an earlier version left: one of a message gone, one of a message that was sent.
    sqlite3* pBase = nullptr;
    ASSERT_EQ(sqlite3_open((PlatformRacineDevice() + "/.mapi/1.store").c_str(), &pBase), SQLITE_OK);
    // Two stale keys. 'envoi:999999' names no object. The other names the lowest-numbered object
    // in etat 0 of the same genre as the highest-numbered object, a message that is not waiting.
    EXPECT_EQ(
        sqlite3_exec(
            pBase,
            "INSERT INTO magasin(cle, valeur) VALUES('envoi:999999', 'a'), "
            "('envoi:' || (SELECT min(id) FROM objets WHERE genre = "
            "(SELECT genre FROM objets WHERE id = (SELECT max(id) FROM objets)) AND etat = 0), "
            "'b')",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(pBase);
    // 1 + 2 = 3 keys in the file.
    EXPECT_EQ(nLignesMagasin("1", pszEnvois), 3);
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    // Opening the store drops both stale keys and keeps the third message's, since it still waits.
    EXPECT_EQ(nLignesMagasin("1", pszEnvois), 1);
}

// A message of the default store's Inbox with an attachment of its own bytes; the name of the
// file that keeps them.
void PieceEnFichier(IMAPIFolder* pInbox, const Octets& Donnees, Octets& Entree, std::string& sNom)
{
    // The new file is found by comparing the folder's files before and after. If several appear,
    // the last in name order is kept. Callers wrap it in ASSERT_NO_FATAL_FAILURE.
    const auto Avant = FichiersValeurs("1");
    CMapi<IMessage> pMessage;
    ASSERT_EQ(pInbox->CreateMessage(nullptr, 0, &pMessage), S_OK);
    CMapi<IAttach> pPiece;
    ULONG nPiece = 0;
    ASSERT_EQ(pMessage->CreateAttach(nullptr, 0, &nPiece, &pPiece), S_OK);
    SPropValue v = Binaire(PR_ATTACH_DATA_BIN, Donnees);
    ASSERT_EQ(pPiece->SetProps(1, &v, nullptr), S_OK);
    ASSERT_EQ(pPiece->SaveChanges(0), S_OK);
    pPiece.Libere();
    ASSERT_EQ(pMessage->SaveChanges(0), S_OK);
    Entree = Lit(pMessage.get(), PR_ENTRYID).o;
    for (const auto& [sFichier, nInode] : FichiersValeurs("1"))
    {
        if (Avant.count(sFichier) == 0)
            sNom = sFichier;
    }
    ASSERT_FALSE(sNom.empty());
}

// A value's file damaged from outside, each way in turn: every read of it, whole through GetProps
// or through a stream, answers MAPI_E_CORRUPT_DATA, never other bytes, also when the damage comes
// once the stream is open, or once the value was read whole through the same open message. The
// size checked when the file is opened catches the first ones; the checksum kept with its row,
// the others.
TEST_F(MapiTest, AValueFileDamagedFromOutsideAnswersAnErrorToEveryRead)
{
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox, pBrouillons;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    ASSERT_NO_FATAL_FAILURE(DossierDuMagasin(pMagasin.get(), PR_DOSSIER_CREATION, pBrouillons));
    const std::string sDossier = PlatformRacineDevice() + "/.mapi/1.store.valeurs/";
    const std::string sDehors = PlatformRacineDevice() + "/dehors";
    constexpr size_t TAILLE = 200000;
    // Writes o at sChemin in binary, appending or truncating as nMode says.
    auto Ecrit = [](const std::string& sChemin, const Octets& o, std::ios::openmode nMode) {
        std::ofstream Flux(sChemin, std::ios::binary | nMode);
        Flux.write(reinterpret_cast<const char*>(o.data()), static_cast<std::streamsize>(o.size()));
    };
    // When the damage comes: before the message is opened; once the stream is open (before its
    // first read; the read whole comes after it); once the value was read whole, through the same
    // open message (the damage undone after each read, which opens the message anew).
    enum
    {
        AVANT,
        FLUX_OUVERT,
        APRES_LECTURE
    };
    // A byte in the middle changed in place; twice, as it was.
    auto Bascule = [](const std::string& s, IMAPIFolder*, BYTE) {
        // XOR with 0x10 twice gives the byte back (0x21, then 0x31, then 0x21 again), so one call
        // damages and the next undoes.
        std::fstream Flux(s, std::ios::binary | std::ios::in | std::ios::out);
        Flux.seekg(TAILLE / 3);
        const int n = Flux.get();
        Flux.seekp(TAILLE / 3);
        Flux.put(static_cast<char>(n ^ 0x10));
    };
    struct
    {
        const char* pszCas;
        std::function<void(const std::string& sFichier, IMAPIFolder* pDossier, BYTE nOctet)> Abime;
        // Unless a case says otherwise, its damage comes before the message is opened.
        int nMoment = AVANT;
    } tabCas[] = {
        {"intact", nullptr},
        {"cut in half",
         [](const std::string& s, IMAPIFolder*, BYTE) { truncate(s.c_str(), TAILLE / 2); }},
        {"emptied", [](const std::string& s, IMAPIFolder*, BYTE) { truncate(s.c_str(), 0); }},
        {"grown",
         [&](const std::string& s, IMAPIFolder*, BYTE) { Ecrit(s, Octets(10, 1), std::ios::app); }},
        {"one bit flipped",
         [](const std::string& s, IMAPIFolder*, BYTE n) {
             // n is the byte every position holds, so this put leaves exactly one bit changed.
             std::fstream Flux(s, std::ios::binary | std::ios::in | std::ios::out);
             Flux.seekp(TAILLE / 3);
             Flux.put(static_cast<char>(n ^ 0x10));
         }},
        {"swapped with another value's file",
         [&](const std::string& s, IMAPIFolder* pDossier, BYTE n) {
             // A second value of the same size and other bytes is made, and the two files trade
             // names through a temporary one. The sizes match, so only the checksum can tell them
             // apart.
             Octets Entree;
             std::string sAutre;
             PieceEnFichier(pDossier, Octets(TAILLE, static_cast<BYTE>(n + 1)), Entree, sAutre);
             const std::string sTemporaire = s + ".tmp";
             std::rename(s.c_str(), sTemporaire.c_str());
             std::rename((sDossier + sAutre).c_str(), s.c_str());
             std::rename(sTemporaire.c_str(), (sDossier + sAutre).c_str());
         }},
        {"replaced by other bytes",
         [&](const std::string& s, IMAPIFolder*, BYTE n) {
             // The same size with other bytes.
             std::remove(s.c_str());
             Ecrit(s, Octets(TAILLE, static_cast<BYTE>(n + 2)), std::ios::trunc);
         }},
        {"a second name of a file outside the store",
         [&](const std::string& s, IMAPIFolder*, BYTE n) {
             // The value's name becomes a hard link to a file outside the store.
             Ecrit(sDehors, Octets(TAILLE, static_cast<BYTE>(n + 3)), std::ios::trunc);
             std::remove(s.c_str());
             link(sDehors.c_str(), s.c_str());
         }},
        {"changed in place through the name of a copy",
         [&](const std::string&, IMAPIFolder* pDossier, BYTE n) {
             // The message copied: its copy's file is a second name of the same bytes.
             const auto Avant = FichiersValeurs("1");
             // The Inbox's last listed message is copied within the Inbox. The file that appears
             // is the copy's second name of the same bytes, so changing its first byte also
             // changes what the original reads.
             CMapi<IMAPITable> pTable;
             EXPECT_EQ(pDossier->GetContentsTable(0, &pTable), S_OK);
             Octets Entree = Lignes(pTable.get(), {PR_ENTRYID}).back()[0].o;
             SBinary Binaire{static_cast<ULONG>(Entree.size()), Entree.data()};
             ENTRYLIST Liste{1, &Binaire};
             EXPECT_EQ(pDossier->CopyMessages(&Liste, nullptr, pDossier, 0, nullptr, 0), S_OK);
             for (const auto& [sFichier, nInode] : FichiersValeurs("1"))
             {
                 if (Avant.count(sFichier) == 0)
                 {
                     std::fstream Flux(sDossier + sFichier,
                                       std::ios::binary | std::ios::in | std::ios::out);
                     Flux.seekp(0);
                     Flux.put(static_cast<char>(n ^ 0xFF));
                 }
             }
         }},
        {"grown past the largest value",
         [](const std::string& s, IMAPIFolder*, BYTE) {
             // The file is extended to 16 MiB + 4096 bytes, past the largest value a store keeps.
             truncate(s.c_str(), TAILLE_VALEUR_MAX + 4096);
         }},
        {"cut short once its stream is open",
         [](const std::string& s, IMAPIFolder*, BYTE) { truncate(s.c_str(), TAILLE / 2); },
         FLUX_OUVERT},
        {"changed in place once read whole, read again through the same open message", Bascule,
         APRES_LECTURE},
    };
    // nOctet grows each case, from 0x21 on, so no two cases' files hold the same bytes.
    BYTE nOctet = 0x20;
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        const Octets Donnees(TAILLE, ++nOctet);
        Octets Entree;
        std::string sNom;
        ASSERT_NO_FATAL_FAILURE(PieceEnFichier(pInbox.get(), Donnees, Entree, sNom));
        // Damage that comes before any opening is done once and serves both reads.
        if (Cas.Abime && Cas.nMoment == AVANT)
            Cas.Abime(sDossier + sNom, pInbox.get(), nOctet);
        // Any damage must answer MAPI_E_CORRUPT_DATA; an intact file must read back exactly.
        const HRESULT hrAttendu = Cas.Abime ? MAPI_E_CORRUPT_DATA : S_OK;
        for (bool bFlux : {true, false})
        {
            SCOPED_TRACE(bFlux ? "stream" : "GetProps");
            CMapi<IMessage> pMessage;
            CMapi<IAttach> pPiece;
            ASSERT_EQ(pInbox->OpenEntry(static_cast<ULONG>(Entree.size()),
                                        reinterpret_cast<LPENTRYID>(Entree.data()), nullptr, 0,
                                        nullptr, pMessage.pp()),
                      S_OK);
            ASSERT_EQ(pMessage->OpenAttach(0, nullptr, 0, &pPiece), S_OK);
            // The value is read whole through this open message, then damaged, then the attachment
            // is opened again from the same message.
            if (Cas.nMoment == APRES_LECTURE)
            {
                EXPECT_TRUE(Lit(pPiece.get(), PR_ATTACH_DATA_BIN).o == Donnees);
                Cas.Abime(sDossier + sNom, pInbox.get(), nOctet);
                pPiece.Libere();
                ASSERT_EQ(pMessage->OpenAttach(0, nullptr, 0, &pPiece), S_OK);
            }
            Octets Lus;
            HRESULT hr = S_OK;
            if (bFlux)
            {
                CMapi<IStream> pFlux;
                ASSERT_EQ(pPiece->OpenProperty(PR_ATTACH_DATA_BIN, nullptr, 0, 0, pFlux.pp()),
                          S_OK);
                if (Cas.nMoment == FLUX_OUVERT)
                    Cas.Abime(sDossier + sNom, pInbox.get(), nOctet);
                BYTE tabBloc[4096];
                ULONG n = 0;
                // Reads until a read gives no bytes or fails; hr keeps the last result.
                while ((hr = pFlux->Read(tabBloc, sizeof tabBloc, &n)) == S_OK && n > 0)
                    Lus.insert(Lus.end(), tabBloc, tabBloc + n);
            }
            else
            {
                SizedSPropTagArray(1, Tags) = {1, {PR_ATTACH_DATA_BIN}};
                ULONG n = 0;
                CBlocMapi<SPropValue> pValeurs;
                hr = pPiece->GetProps(reinterpret_cast<LPSPropTagArray>(&Tags), 0, &n, &pValeurs);
                if (hr == S_OK)
                    Lus = OctetsDe(pValeurs[0]);
            }
            EXPECT_EQ(hr, hrAttendu);
            if (hr == S_OK)
            {
                EXPECT_TRUE(Lus == Donnees) << Lus.size();
            }
            // The damage is undone after each read, so the GetProps round starts from intact
            // bytes.
            if (Cas.nMoment == APRES_LECTURE)
                Cas.Abime(sDossier + sNom, pInbox.get(), nOctet);
        }
    }
}

// What the last round of mutations showed no test checks: a value kept in a file and saved again
// small leaves no file behind; a file grown past the largest value from outside is neither linked
// nor copied by a copy of its message, which fails.
TEST_F(MapiTest, AValueSavedSmallLeavesNoFileAndOneGrownPastTheBoundIsNeitherLinkedNorCopied)
{
    constexpr ULONG PR_DONNEES = PROP_TAG(PT_BINARY, 0x6100);
    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox, pBrouillons;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    ASSERT_NO_FATAL_FAILURE(DossierDuMagasin(pMagasin.get(), PR_DOSSIER_CREATION, pBrouillons));
    Octets Entree = Message(pInbox.get(), u"grand", {Binaire(PR_DONNEES, Octets(200000, 0x3C))});
    ASSERT_EQ(FichiersValeurs("1").size(), 1u);
    {
        CMapi<IMessage> pMessage;
        ASSERT_EQ(pInbox->OpenEntry(static_cast<ULONG>(Entree.size()),
                                    reinterpret_cast<LPENTRYID>(Entree.data()), nullptr,
                                    MAPI_MODIFY, nullptr, pMessage.pp()),
                  S_OK);
        const Octets Petit(10, 0x3D);
        SPropValue v = Binaire(PR_DONNEES, Petit);
        ASSERT_EQ(pMessage->SetProps(1, &v, nullptr), S_OK);
        ASSERT_EQ(pMessage->SaveChanges(0), S_OK);
        // Saved small, the value moves back into its row and no file is left.
        EXPECT_TRUE(FichiersValeurs("1").empty());
        EXPECT_TRUE(Lit(pMessage.get(), PR_DONNEES).o == Petit);
    }

    Entree = Message(pInbox.get(), u"grandi", {Binaire(PR_DONNEES, Octets(200000, 0x3E))});
    const auto Fichiers = FichiersValeurs("1");
    ASSERT_EQ(Fichiers.size(), 1u);
    const std::string sFichier =
        PlatformRacineDevice() + "/.mapi/1.store.valeurs/" + Fichiers.begin()->first;
    // The file is grown from outside past 16 MiB.
    ASSERT_EQ(truncate(sFichier.c_str(), TAILLE_VALEUR_MAX + 1), 0);
    SBinary Binaire{static_cast<ULONG>(Entree.size()), Entree.data()};
    ENTRYLIST Liste{1, &Binaire};
    // The copy fails rather than linking or copying the oversized file, and both the files and
    // Drafts stay unchanged.
    EXPECT_TRUE(FAILED(pInbox->CopyMessages(&Liste, nullptr, pBrouillons.get(), 0, nullptr, 0)));
    EXPECT_EQ(FichiersValeurs("1"), Fichiers);
    EXPECT_TRUE(Sujets(pBrouillons.get()).empty());
}

// A store of format 3, made by the version before the checks of value files: its rows name their
// files alone. It opens, its values read back unchecked, and the values saved into it are named
// the same way, so that the version that made it still reads them.
TEST_F(MapiTest, AStoreOfTheThirdFormatStaysReadableAndKeepsItsRowsForm)
{
    constexpr ULONG PR_DONNEES = PROP_TAG(PT_BINARY, 0x6100);
    const Octets Ancien(200000, 0x51);
    const Octets Nouveau(300000, 0x52);
    {
        CMapi<IMsgStore> pMagasin;
        ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
        CMapi<IMAPIFolder> pInbox;
        ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
        Message(pInbox.get(), u"ancien", {Binaire(PR_DONNEES, Ancien)});
    }
    m_pSession.Libere();
    MAPIUninitialize();
    sqlite3* pBase = nullptr;
    ASSERT_EQ(sqlite3_open((PlatformRacineDevice() + "/.mapi/1.store").c_str(), &pBase), SQLITE_OK);
    // Each file row keeps only its file's name, dropping ':' and what follows, and the format
    // marker is set to 3.
    EXPECT_EQ(sqlite3_exec(pBase,
                           "UPDATE proprietes SET valeur = substr(valeur, 1, instr(valeur, ':') - "
                           "1) WHERE type = 0x10000102; UPDATE magasin SET valeur = 'qz-mapistore "
                           "3' WHERE cle = 'format'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(pBase);
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &m_pSession), S_OK);

    CMapi<IMsgStore> pMagasin;
    ASSERT_NO_FATAL_FAILURE(OuvreMagasin(CDeviceMessagerie::MAGASIN_DEFAUT, pMagasin));
    CMapi<IMAPIFolder> pInbox;
    ASSERT_NO_FATAL_FAILURE(Reception(pMagasin.get(), pInbox));
    // A new large value is saved into this store.
    Message(pInbox.get(), u"nouveau", {Binaire(PR_DONNEES, Nouveau)});
    CMapi<IMAPITable> pTable;
    ASSERT_EQ(pInbox->GetContentsTable(0, &pTable), S_OK);
    const auto tabLignes = Lignes(pTable.get(), {PR_ENTRYID});
    ASSERT_EQ(tabLignes.size(), 2u);
    for (size_t i = 0; i < tabLignes.size(); ++i)
    {
        CMapi<IMessage> pMessage;
        ASSERT_EQ(pInbox->OpenEntry(
                      static_cast<ULONG>(tabLignes[i][0].o.size()),
                      reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(tabLignes[i][0].o.data())),
                      nullptr, 0, nullptr, pMessage.pp()),
                  S_OK);
        EXPECT_TRUE(Lit(pMessage.get(), PR_DONNEES).o == (i == 0 ? Ancien : Nouveau));
    }
    // Both file rows, old and new, name their file alone.
    EXPECT_EQ(nLignesMagasin("1", "SELECT count(*) FROM proprietes WHERE type = 0x10000102 AND "
                                  "instr(valeur, ':') = 0"),
              2);
    // The marker stays at format 3.
    EXPECT_EQ(nLignesMagasin("1", "SELECT count(*) FROM magasin WHERE valeur = 'qz-mapistore 3'"),
              1);
}

TEST_F(MapiTest, TheAllocatorChainsBlocksToTheirParent)
{
    const unsigned long nBlocs = PlatformMapiBlocsVivants();
    void* pParent = nullptr;
    ASSERT_EQ(MAPIAllocateBuffer(16, &pParent), S_OK);
    void* pEnfant = nullptr;
    void* pAutre = nullptr;
    // Blocks chained to pParent; a size of 0 still makes a block.
    ASSERT_EQ(MAPIAllocateMore(100, pParent, &pEnfant), S_OK);
    ASSERT_EQ(MAPIAllocateMore(0, pParent, &pAutre), S_OK);
    std::memset(pEnfant, 0xAB, 100);
    // The parent and its two children make three blocks.
    EXPECT_EQ(PlatformMapiBlocsVivants(), nBlocs + 3);
    // A null parent is refused.
    EXPECT_EQ(MAPIAllocateMore(8, nullptr, &pAutre), MAPI_E_INVALID_PARAMETER);
    // Freeing the parent frees every block chained to it.
    EXPECT_EQ(MAPIFreeBuffer(pParent), static_cast<ULONG>(S_OK));
    EXPECT_EQ(PlatformMapiBlocsVivants(), nBlocs);
    // Freeing null succeeds, and FreeProws accepts null.
    EXPECT_EQ(MAPIFreeBuffer(nullptr), static_cast<ULONG>(S_OK));
    FreeProws(nullptr);
    {
        // While this guard is in scope the allocation fails and sets its output to null.
        CGardePanne Garde(PANNE_MEMOIRE, 1);
        EXPECT_EQ(MAPIAllocateBuffer(16, &pParent), MAPI_E_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(pParent, nullptr);
    }
}

// Each call of a whole session failed in turn: every failure answers the result the test chose,
// and whatever failed, every block and object handed out is given back.
TEST_F(MapiTest, EachCallFailedInTurnAnswersItsResultAndLeaksNothing)
{
    constexpr HRESULT RESULTAT = static_cast<HRESULT>(0x80040999);
    // Injected failures answer this result, which Appel checks.
    PlatformMapiResultatPanne(RESULTAT);
    // One incoming message, so FlushQueues has something to receive.
    CDeviceMessagerie::CourrierEntrant(u"A", u"a@b.c", u"moi@ici.fr", u"Arrivé", u"corps");
    const unsigned long nObjets = PlatformMapiObjetsVivants();
    int nTour = 0;
    // ParcoursPannes runs this body under PANNE_MAPI failures and returns a count, which must
    // exceed 30.
    const long nEchecs = ParcoursPannes(PANNE_MAPI, [&] {
        bool bReussi = true;
        // A failed call must answer RESULTAT. It marks the run as failed, and its false stops the
        // && chain there.
        auto Appel = [&](HRESULT hr) {
            if (FAILED(hr))
            {
                EXPECT_EQ(hr, RESULTAT);
                bReussi = false;
            }
            return SUCCEEDED(hr);
        };
        {
            CMapi<IMAPISession> pSession;
            CMapi<IMAPITable> pTable;
            CMapi<IMsgStore> pMagasin;
            CMapi<IMAPIFolder> pInbox;
            CMapi<IMAPIFolder> pDossier;
            CMapi<IMessage> pMessage;
            CMapi<IAttach> pPiece;
            CMapi<IStream> pFlux;
            CMapi<IMAPIStatus> pStatut;
            CLignesMapi pLignes;
            CBlocMapi<SPropValue> pValeurs;
            CBlocMapi<ENTRYID> pEntree;
            CBlocMapi<MAPIERROR> pErreur;
            CBlocMapi<SPropTagArray> pTags;
            ULONG n = 0;
            ULONG cb = 0;
            SizedSPropTagArray(2, Colonnes) = {2, {PR_ENTRYID, PR_DISPLAY_NAME_W}};
            auto* pColonnes = reinterpret_cast<LPSPropTagArray>(&Colonnes);
            SPropValue Sujet = Texte(PR_SUBJECT_W, u"sujet");
            SRestriction r = Contenu(PR_SUBJECT_W, Sujet, FL_SUBSTRING | FL_LOOSE);
            GUID Ensemble = PSETID_Task;
            MAPINAMEID Nom{&Ensemble, MNID_ID, {0x8104}};
            LPMAPINAMEID tabNoms[] = {&Nom};
            SPropValue tabDest[] = {Long(PR_RECIPIENT_TYPE, MAPI_TO),
                                    Texte(PR_EMAIL_ADDRESS_W, u"x@y.z")};
            ADRLIST Liste{1, {{0, 2, tabDest}}};
            // A new folder name each time, so that no run meets the folder of another.
            const std::string sTour = std::to_string(nTour);
            // A new folder name for each run.
            const std::u16string sSous = u"Sous " + std::u16string(sTour.begin(), sTour.end());
            ++nTour;
            SPropValue Spooler = Long(PR_RESOURCE_TYPE, MAPI_SPOOLER);
            SRestriction rSpooler = Propriete(RELOP_EQ, PR_RESOURCE_TYPE, Spooler);
            CLignesMapi pStatuts;
            const std::u16string sCopie = u"Copie " + std::u16string(sTour.begin(), sTour.end());
            SizedSPropTagArray(1, Entree1) = {1, {PR_ENTRYID}};
            auto* pEntree1 = reinterpret_cast<LPSPropTagArray>(&Entree1);
            CBlocMapi<SPropValue> pMessageId;
            CBlocMapi<SPropValue> pDossierId;
            SBinary EntreeMessage{};
            // EntreeMessage is filled inside the chain from the message's PR_ENTRYID, before the
            // copy uses ListeMessage. The chain then runs the whole session, each call only if
            // every earlier one succeeded.
            ENTRYLIST ListeMessage{1, &EntreeMessage};
            (void)(Appel(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &pSession)) &&
                   Appel(pSession->GetMsgStoresTable(MAPI_UNICODE, &pTable)) &&
                   Appel(pTable->SetColumns(pColonnes, 0)) && Appel(pTable->GetRowCount(0, &n)) &&
                   Appel(pTable->Restrict(nullptr, 0)) &&
                   Appel(pTable->QueryRows(10, 0, &pLignes)) &&
                   Appel(pSession->OpenMsgStore(
                       0, pLignes->aRow[0].lpProps[0].Value.bin.cb,
                       reinterpret_cast<LPENTRYID>(pLignes->aRow[0].lpProps[0].Value.bin.lpb),
                       nullptr, MAPI_BEST_ACCESS, &pMagasin)) &&
                   Appel(
                       pMagasin->GetReceiveFolder(nullptr, MAPI_UNICODE, &cb, &pEntree, nullptr)) &&
                   Appel(pMagasin->OpenEntry(cb, pEntree.get(), &IID_IMAPIFolder, MAPI_BEST_ACCESS,
                                             nullptr, pInbox.pp())) &&
                   Appel(pInbox->GetProps(pColonnes, MAPI_UNICODE, &n, &pValeurs)) &&
                   Appel(pInbox->GetIDsFromNames(1, tabNoms, 0, &pTags)) &&
                   Appel(pInbox->GetHierarchyTable(MAPI_UNICODE, &pTable)) &&
                   Appel(pInbox->CreateFolder(FOLDER_GENERIC, const_cast<LPWSTR>(sSous.c_str()),
                                              nullptr, nullptr, MAPI_UNICODE, &pDossier)) &&
                   Appel(pInbox->CreateMessage(nullptr, 0, &pMessage)) &&
                   Appel(pMessage->SetProps(1, &Sujet, nullptr)) &&
                   Appel(pMessage->ModifyRecipients(MODRECIP_ADD, &Liste)) &&
                   Appel(pMessage->OpenProperty(PR_BODY_W, nullptr, 0, MAPI_MODIFY | MAPI_CREATE,
                                                pFlux.pp())) &&
                   Appel(pFlux->Write(u"ab", 6, &n)) && Appel(pFlux->Commit(0)) &&
                   Appel(pMessage->CreateAttach(nullptr, 0, &n, &pPiece)) &&
                   Appel(pPiece->SetProps(1, &Sujet, nullptr)) && Appel(pPiece->SaveChanges(0)) &&
                   Appel(pMessage->OpenAttach(n, nullptr, 0, &pPiece)) &&
                   Appel(pPiece->OpenProperty(PR_SUBJECT_W, nullptr, 0, 0, pFlux.pp())) &&
                   Appel(pFlux->Read(&cb, 4, &n)) &&
                   Appel(pMessage->GetRecipientTable(0, &pTable)) &&
                   Appel(pMessage->GetAttachmentTable(0, &pTable)) &&
                   Appel(pMessage->SaveChanges(0)) &&
                   Appel(pInbox->GetContentsTable(MAPI_UNICODE, &pTable)) &&
                   Appel(pTable->Restrict(&r, 0)) &&
                   Appel(pTable->GetLastError(S_OK, MAPI_UNICODE, &pErreur)) &&
                   Appel(pMessage->GetProps(pEntree1, 0, &n, &pMessageId)) &&
                   ((EntreeMessage = pMessageId[0].Value.bin), true) &&
                   Appel(pInbox->CopyMessages(&ListeMessage, nullptr, pDossier.get(), 0, nullptr,
                                              0)) &&
                   Appel(pDossier->GetProps(pEntree1, 0, &n, &pDossierId)) &&
                   Appel(pInbox->OpenEntry(pDossierId[0].Value.bin.cb,
                                           reinterpret_cast<LPENTRYID>(pDossierId[0].Value.bin.lpb),
                                           &IID_IMAPIFolder, MAPI_BEST_ACCESS, nullptr,
                                           pDossier.pp())) &&
                   Appel(
                       pInbox->CopyFolder(pDossierId[0].Value.bin.cb,
                                          reinterpret_cast<LPENTRYID>(pDossierId[0].Value.bin.lpb),
                                          nullptr, pInbox.get(), const_cast<LPWSTR>(sCopie.c_str()),
                                          0, nullptr, MAPI_UNICODE | COPY_SUBFOLDERS)) &&
                   Appel(pInbox->DeleteFolder(
                       pDossierId[0].Value.bin.cb,
                       reinterpret_cast<LPENTRYID>(pDossierId[0].Value.bin.lpb), 0, nullptr,
                       DEL_MESSAGES | DEL_FOLDERS)) &&
                   Appel(pMessage->SubmitMessage(0)) &&
                   Appel(pSession->GetStatusTable(MAPI_UNICODE, &pTable)) &&
                   Appel(pTable->Restrict(&rSpooler, 0)) &&
                   Appel(pTable->QueryRows(1, 0, &pStatuts)) &&
                   Appel(pSession->OpenEntry(
                       pStatuts->aRow[0].lpProps[0].Value.bin.cb,
                       reinterpret_cast<LPENTRYID>(pStatuts->aRow[0].lpProps[0].Value.bin.lpb),
                       &IID_IMAPIStatus, 0, nullptr, pStatut.pp())) &&
                   Appel(pStatut->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD | FLUSH_DOWNLOAD)) &&
                   // The message left the Inbox: passed over, and said so.
                   Appel(pInbox->DeleteMessages(&ListeMessage, 0, nullptr, 0)) &&
                   Appel(pSession->Logoff(0, 0, 0)));
        }
        // Whatever call failed, every object is released once this scope's holders are gone.
        EXPECT_EQ(PlatformMapiObjetsVivants(), nObjets);
        return bReussi;
    });
    EXPECT_GT(nEchecs, 30);
    // The injected result is set to MAPI_E_CALL_FAILED for what follows.
    PlatformMapiResultatPanne(MAPI_E_CALL_FAILED);
}
} // namespace
