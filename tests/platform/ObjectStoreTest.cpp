// Tests of the object store: typed properties, sort orders and seeks, the read buffer's rules,
// mounting (and refusing) volume files, listings, change bits, and a writer killed mid-stream.
#include "platform/ObjectStore.h"
#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/Memory.h"
#include "platform/Testing.h"
#include <ConstructeurVolume.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr CEPROPID PROP_NOM = (1 << 16) | CEVT_LPWSTR;
constexpr CEPROPID PROP_AGE = (2 << 16) | CEVT_I4;

CEPROPVAL Texte(CEPROPID propid, const char16_t* psz)
{
    return ValeurTexte(propid, psz);
}

CEPROPVAL Entier(CEPROPID propid, int32_t n)
{
    return ValeurEntier(propid, n);
}

// In a child process: the database of a volume mounted anew, or the end of the child (status 2).
HANDLE OuvreDansFils(const char16_t* pszVolume, CEOID oidBase)
{
    CEGUID Guid;
    if (!CeMountDBVol(&Guid, const_cast<LPWSTR>(pszVolume), OPEN_EXISTING))
        _exit(2);
    HANDLE h = CeOpenDatabaseEx(&Guid, &oidBase, nullptr, 0, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        _exit(2);
    return h;
}

// Lowers the cell count of a volume's page (of 1 KiB, not the first) by n.
void BaisseCellules(std::fstream& f, int64_t nPage, int n)
{
    char c = 0;
    f.seekg((nPage - 1) * 1024 + 4);
    f.get(c);
    f.seekp((nPage - 1) * 1024 + 4);
    f.put(static_cast<char>(c - n));
}

class ObjectStoreTest : public ::testing::Test
{
protected:
    // A device root of the test's own, so that the system store starts empty.
    void SetUp() override
    {
        const char* pszRacine = std::getenv("QZ_DEVICE_ROOT");
        m_sRacineAvant = pszRacine != nullptr ? pszRacine : "";
        const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Racine = fs::path(PlatformRacineDevice()) / "objectstore" / pInfo->name();
        fs::remove_all(m_Racine);
        fs::create_directories(m_Racine);
        setenv("QZ_DEVICE_ROOT", m_Racine.c_str(), 1);
    }
    void TearDown() override
    {
        for (HANDLE h : m_tabHandles)
            CloseHandle(h);
        if (m_bMonte)
            CeUnmountDBVol(&m_Guid);
        PlatformEchecAllocationApres(-1);
        PlatformVolumeInactivite(0);
        if (m_sRacineAvant.empty())
            unsetenv("QZ_DEVICE_ROOT");
        else
            setenv("QZ_DEVICE_ROOT", m_sRacineAvant.c_str(), 1);
    }

    void Monte(const char16_t* pszVolume = u"\\essai.vol", DWORD nDisposition = CREATE_ALWAYS)
    {
        ASSERT_TRUE(CeMountDBVol(&m_Guid, const_cast<LPWSTR>(pszVolume), nDisposition))
            << GetLastError();
        m_bMonte = true;
    }
    // A volume of its own for each case of a table: its name, and the file's path.
    std::u16string sVolumeCas(const char* pszGenre, int nCas, fs::path& Fichier)
    {
        const std::string sFichier = pszGenre + std::to_string(nCas) + ".vol";
        Fichier = m_Racine / sFichier;
        return u"\\" + PlatformDepuisUtf8(sFichier);
    }
    // A new volume holding the database "Clients" (identifier 1), ordered by name, with a record
    // of each name (identifiers from 2), left unmounted.
    void FaitVolume(const std::u16string& sVolume, const std::vector<std::u16string>& tabNoms)
    {
        Monte(sVolume.c_str());
        ASSERT_EQ(Cree(u"Clients", {{PROP_NOM, 0}}), 1u);
        HANDLE h = Ouvre(1);
        CEOID oid = 2;
        for (const std::u16string& sNom : tabNoms)
        {
            CEPROPVAL v = Texte(PROP_NOM, sNom.c_str());
            ASSERT_EQ(CeWriteRecordProps(h, 0, 1, &v), oid++);
        }
        Demonte();
    }
    // A new volume holding one empty database, left unmounted (no connection of the test's
    // crosses a fork): the database's identifier, 0 when it could not be made.
    CEOID FaitBase(const char16_t* pszVolume, const char16_t* pszBase,
                   std::vector<SORTORDERSPEC> tabTris = {})
    {
        Monte(pszVolume);
        const CEOID oidBase = Cree(pszBase, std::move(tabTris));
        Demonte();
        return oidBase;
    }
    // The volume unmounted, with the handles the test opened on it.
    void Demonte()
    {
        for (HANDLE h : m_tabHandles)
            CloseHandle(h);
        m_tabHandles.clear();
        CeUnmountDBVol(&m_Guid);
        m_bMonte = false;
    }
    CEOID Cree(const char16_t* pszNom, std::vector<SORTORDERSPEC> tabTris = {})
    {
        CEDBASEINFO Info{};
        Info.dwFlags = CEDB_VALIDNAME | CEDB_VALIDTYPE | CEDB_VALIDSORTSPEC;
        std::u16string(pszNom).copy(Info.szDbaseName, CEDB_MAXDBASENAMELEN - 1);
        Info.dwDbaseType = 7;
        Info.wNumSortOrder = static_cast<WORD>(tabTris.size());
        for (size_t i = 0; i < tabTris.size(); ++i)
            Info.rgSortSpecs[i] = tabTris[i];
        return CeCreateDatabaseEx(&m_Guid, &Info);
    }
    HANDLE Ouvre(CEOID oid, CEPROPID propTri = 0)
    {
        HANDLE h = CeOpenDatabaseEx(&m_Guid, &oid, nullptr, propTri, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            m_tabHandles.push_back(h);
        return h;
    }
    // The current record's properties, read with a buffer the store grows.
    std::vector<CEPROPVAL> Lit(HANDLE h, CEOID* pOid = nullptr)
    {
        WORD nProps = 0;
        CEOID oid =
            CeReadRecordProps(h, CEDB_ALLOWREALLOC, &nProps, nullptr, &m_pBuffer, &m_nOctets);
        if (pOid != nullptr)
            *pOid = oid;
        if (oid == 0)
            return {};
        auto* p = reinterpret_cast<CEPROPVAL*>(m_pBuffer);
        return std::vector<CEPROPVAL>(p, p + nProps);
    }
    // Names along the open order, from the beginning (or from the end, backwards).
    std::vector<std::u16string> Parcours(HANDLE h, bool bDepuisFin = false)
    {
        std::vector<std::u16string> tab;
        for (CEOID oid =
                 CeSeekDatabase(h, bDepuisFin ? CEDB_SEEK_END : CEDB_SEEK_BEGINNING, 0, nullptr);
             oid != 0; oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT,
                                            bDepuisFin ? static_cast<DWORD>(-1) : 1, nullptr))
        {
            std::u16string s = u"-";
            for (const CEPROPVAL& v : Lit(h))
            {
                if (v.propid == PROP_NOM)
                    s = v.val.lpwstr;
            }
            tab.push_back(s);
        }
        return tab;
    }
    ~ObjectStoreTest() override { LocalFree(m_pBuffer); }

    CEGUID m_Guid{};
    bool m_bMonte = false;
    std::vector<HANDLE> m_tabHandles;
    BYTE* m_pBuffer = nullptr;
    DWORD m_nOctets = 0;
    fs::path m_Racine;
    std::string m_sRacineAvant;
};

TEST_F(ObjectStoreTest, EveryPropertyTypeRoundTripsAndDeleteRemovesOne)
{
    Monte();
    const CEOID oidBase = Cree(u"Types");
    ASSERT_NE(oidBase, 0u);
    HANDLE h = Ouvre(oidBase);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    BYTE tabOctets[] = {0, 1, 0xFF, 7};
    std::vector<CEPROPVAL> tab(9);
    tab[0].propid = (1 << 16) | CEVT_I2, tab[0].val.iVal = -1234;
    tab[1].propid = (2 << 16) | CEVT_UI2, tab[1].val.uiVal = 65535;
    tab[2].propid = (3 << 16) | CEVT_I4, tab[2].val.lVal = INT32_MIN;
    tab[3].propid = (4 << 16) | CEVT_UI4, tab[3].val.ulVal = 0xFFFFFFFF;
    tab[4].propid = (5 << 16) | CEVT_R8, tab[4].val.dblVal = -2.5e300;
    tab[5].propid = (6 << 16) | CEVT_BOOL, tab[5].val.boolVal = TRUE;
    tab[6].propid = (7 << 16) | CEVT_FILETIME, tab[6].val.filetime = {0x89ABCDEF, 0xFEDCBA98};
    tab[7] = Texte((8 << 16) | CEVT_LPWSTR, u"Dubois \u00e9\u20ac");
    tab[8].propid = (9 << 16) | CEVT_BLOB, tab[8].val.blob = {4, tabOctets};
    const CEOID oid = CeWriteRecordProps(h, 0, static_cast<WORD>(tab.size()), tab.data());
    ASSERT_NE(oid, 0u);

    ASSERT_EQ(CeSeekDatabase(h, CEDB_SEEK_CEOID, oid, nullptr), oid);
    std::vector<CEPROPVAL> tabLu = Lit(h);
    ASSERT_EQ(tabLu.size(), tab.size());
    EXPECT_EQ(tabLu[0].val.iVal, -1234);
    EXPECT_EQ(tabLu[1].val.uiVal, 65535);
    EXPECT_EQ(tabLu[2].val.lVal, INT32_MIN);
    EXPECT_EQ(tabLu[3].val.ulVal, 0xFFFFFFFFu);
    EXPECT_EQ(tabLu[4].val.dblVal, -2.5e300);
    EXPECT_EQ(tabLu[5].val.boolVal, TRUE);
    EXPECT_EQ(tabLu[6].val.filetime.dwLowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(tabLu[6].val.filetime.dwHighDateTime, 0xFEDCBA98u);
    EXPECT_EQ(std::u16string(tabLu[7].val.lpwstr), u"Dubois \u00e9\u20ac");
    ASSERT_EQ(tabLu[8].val.blob.dwCount, 4u);
    EXPECT_EQ(std::memcmp(tabLu[8].val.blob.lpb, tabOctets, 4), 0);
    for (size_t i = 0; i < tab.size(); ++i)
        EXPECT_EQ(tabLu[i].propid, tab[i].propid);

    // Deleting one property and changing another keeps the others in place.
    CEPROPVAL tabModif[2] = {Entier((3 << 16) | CEVT_I4, 0), Texte((8 << 16) | CEVT_LPWSTR, u"")};
    tabModif[0].wFlags = CEDB_PROPDELETE;
    ASSERT_EQ(CeWriteRecordProps(h, oid, 2, tabModif), oid);
    tabLu = Lit(h);
    ASSERT_EQ(tabLu.size(), 8u);
    EXPECT_EQ(tabLu[2].propid, tab[3].propid);
    EXPECT_EQ(std::u16string(tabLu[6].val.lpwstr), u"");

    // A property of an unknown type is refused and nothing of the write is kept.
    CEPROPVAL tabMauvais[2] = {Entier((1 << 16) | CEVT_I2, 5), Entier((10 << 16) | 99, 1)};
    EXPECT_EQ(CeWriteRecordProps(h, oid, 2, tabMauvais), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Lit(h)[0].val.iVal, -1234);
}

TEST_F(ObjectStoreTest, SeeksFollowTheOpenSortOrder)
{
    Monte();
    const CEOID oidBase = Cree(
        u"Personnes", {{PROP_NOM, CEDB_SORT_CASEINSENSITIVE}, {PROP_AGE, CEDB_SORT_DESCENDING}});
    ASSERT_NE(oidBase, 0u);
    HANDLE hEcrit = Ouvre(oidBase);
    const struct
    {
        const char16_t* pszNom;
        int32_t nAge;
    } tabPersonnes[] = {{u"Martin", 40}, {u"dubois", 30}, {u"Durand", 30},
                        {u"Du", 50},     {u"Dubois", 20}, {nullptr, 10}};
    std::vector<CEOID> tabOids;
    for (const auto& p : tabPersonnes)
    {
        std::vector<CEPROPVAL> tab = {Entier(PROP_AGE, p.nAge)};
        if (p.pszNom != nullptr)
            tab.push_back(Texte(PROP_NOM, p.pszNom));
        tabOids.push_back(CeWriteRecordProps(hEcrit, 0, static_cast<WORD>(tab.size()), tab.data()));
        ASSERT_NE(tabOids.back(), 0u);
    }

    // Without a sort property: the first sort order.
    EXPECT_EQ(Parcours(hEcrit), (std::vector<std::u16string>{u"-", u"Du", u"dubois", u"Dubois",
                                                             u"Durand", u"Martin"}));
    // Case-insensitive text order: a record without the property first, equal keys by identifier.
    HANDLE hNom = Ouvre(oidBase, PROP_NOM);
    ASSERT_NE(hNom, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Parcours(hNom), (std::vector<std::u16string>{u"-", u"Du", u"dubois", u"Dubois",
                                                           u"Durand", u"Martin"}));
    // Descending integer order: the whole order reversed, equal keys too.
    HANDLE hAge = Ouvre(oidBase, PROP_AGE);
    EXPECT_EQ(Parcours(hAge), (std::vector<std::u16string>{u"Du", u"Martin", u"Durand", u"dubois",
                                                           u"Dubois", u"-"}));
    // A property that is no sort order of the database cannot order a handle.
    CEOID oid = oidBase;
    EXPECT_EQ(CeOpenDatabaseEx(&m_Guid, &oid, nullptr, (3 << 16) | CEVT_I4, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    CEPROPVAL Du = Texte(PROP_NOM, u"DU");
    CEPROPVAL Dubois = Texte(PROP_NOM, u"dubois");
    DWORD nIndex = 99;
    const struct
    {
        DWORD nGenre;
        DWORD_PTR nValeur;
        CEOID oidAttendu; // 0: ERROR_SEEK
        DWORD nIndex;
    } tabCas[] = {
        {CEDB_SEEK_BEGINNING, 0, tabOids[5], 0},
        {CEDB_SEEK_BEGINNING, 2, tabOids[1], 2},
        {CEDB_SEEK_CURRENT, 2, tabOids[2], 4},
        {CEDB_SEEK_CURRENT, static_cast<DWORD>(-3), tabOids[3], 1},
        {CEDB_SEEK_CURRENT, static_cast<DWORD>(-2), 0, 1},
        {CEDB_SEEK_END, 0, tabOids[0], 5},
        {CEDB_SEEK_END, 1, tabOids[2], 4},
        {CEDB_SEEK_CURRENT, 1, tabOids[0], 5},
        {CEDB_SEEK_CURRENT, 1, 0, 5},
        {CEDB_SEEK_BEGINNING, 6, 0, 5},
        {CEDB_SEEK_CEOID, tabOids[4], tabOids[4], 3},
        {CEDB_SEEK_CEOID, oidBase, 0, 3},
        {CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<DWORD_PTR>(&Dubois), tabOids[1], 2},
        {CEDB_SEEK_VALUENEXTEQUAL, reinterpret_cast<DWORD_PTR>(&Dubois), tabOids[4], 3},
        {CEDB_SEEK_VALUENEXTEQUAL, reinterpret_cast<DWORD_PTR>(&Dubois), 0, 3},
        // Strictly greater: "Du" itself is passed over.
        {CEDB_SEEK_VALUEGREATER, reinterpret_cast<DWORD_PTR>(&Du), tabOids[1], 2},
        {CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<DWORD_PTR>(&Du), tabOids[3], 1},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(std::to_string(Cas.nGenre) + " " + std::to_string(Cas.nValeur));
        EXPECT_EQ(CeSeekDatabase(hNom, Cas.nGenre, Cas.nValeur, &nIndex), Cas.oidAttendu);
        if (Cas.oidAttendu == 0)
        {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEEK));
        }
        // A failed seek leaves the position where it was.
        EXPECT_EQ(nIndex, Cas.nIndex);
    }
    // A database without sort orders follows its record identifiers, and has no value seeks.
    HANDLE hSansTri = Ouvre(Cree(u"SansTri"));
    for (const char16_t* psz : {u"b", u"a", u"c"})
    {
        CEPROPVAL v = Texte(PROP_NOM, psz);
        ASSERT_NE(CeWriteRecordProps(hSansTri, 0, 1, &v), 0u);
    }
    EXPECT_EQ(Parcours(hSansTri), (std::vector<std::u16string>{u"b", u"a", u"c"}));
    EXPECT_EQ(CeSeekDatabase(hSansTri, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<DWORD_PTR>(&Du),
                             nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A key written later moves the record.
    CEPROPVAL Renomme = Texte(PROP_NOM, u"Aaron");
    ASSERT_EQ(CeWriteRecordProps(hEcrit, tabOids[0], 1, &Renomme), tabOids[0]);
    EXPECT_EQ(Parcours(hNom)[1], u"Aaron");
    ASSERT_TRUE(CeDeleteRecord(hEcrit, tabOids[5]));
    EXPECT_EQ(Parcours(hNom).front(), u"Aaron");
    EXPECT_FALSE(CeDeleteRecord(hEcrit, tabOids[5]));
}

TEST_F(ObjectStoreTest, ReadBufferRules)
{
    Monte();
    HANDLE h = Ouvre(Cree(u"Tampon"));
    CEPROPVAL tab[2] = {Texte(PROP_NOM, u"un texte assez long pour ne pas tenir"),
                        Entier(PROP_AGE, 7)};
    const CEOID oid = CeWriteRecordProps(h, 0, 2, tab);
    ASSERT_EQ(CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr), oid);

    // Without reallocation a small buffer is refused and told the size it needs.
    BYTE* pBuffer = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, 16));
    DWORD nOctets = 16;
    WORD nProps = 0;
    EXPECT_EQ(CeReadRecordProps(h, 0, &nProps, nullptr, &pBuffer, &nOctets), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    const DWORD nBesoin = nOctets;
    EXPECT_GT(nBesoin, 2 * sizeof(CEPROPVAL));
    // With reallocation the buffer grows to that size and the texts point into it.
    nOctets = 16;
    EXPECT_EQ(CeReadRecordProps(h, CEDB_ALLOWREALLOC, &nProps, nullptr, &pBuffer, &nOctets), oid);
    EXPECT_EQ(nOctets, nBesoin);
    EXPECT_EQ(LocalSize(pBuffer), nBesoin);
    auto* pValeurs = reinterpret_cast<CEPROPVAL*>(pBuffer);
    ASSERT_EQ(nProps, 2);
    EXPECT_GE(reinterpret_cast<BYTE*>(pValeurs[0].val.lpwstr), pBuffer);
    EXPECT_LT(reinterpret_cast<BYTE*>(pValeurs[0].val.lpwstr), pBuffer + nOctets);
    // A large enough buffer is kept as it is.
    BYTE* pAvant = pBuffer;
    EXPECT_EQ(CeReadRecordProps(h, CEDB_ALLOWREALLOC, &nProps, nullptr, &pBuffer, &nOctets), oid);
    EXPECT_EQ(pBuffer, pAvant);
    // A failed reallocation leaves the caller's buffer as it was.
    LocalFree(pBuffer);
    pBuffer = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, 8));
    nOctets = 8;
    PlatformEchecAllocationApres(0);
    EXPECT_EQ(CeReadRecordProps(h, CEDB_ALLOWREALLOC, &nProps, nullptr, &pBuffer, &nOctets), 0u);
    PlatformEchecAllocationApres(-1);
    EXPECT_EQ(nOctets, 8u);
    EXPECT_EQ(LocalSize(pBuffer), 8u);

    // Properties asked by identifier come in the order asked, missing ones marked.
    CEPROPID tabDemande[2] = {PROP_AGE, (9 << 16) | CEVT_I2};
    nProps = 2;
    EXPECT_EQ(CeReadRecordProps(h, CEDB_ALLOWREALLOC, &nProps, tabDemande, &pBuffer, &nOctets),
              oid);
    pValeurs = reinterpret_cast<CEPROPVAL*>(pBuffer);
    EXPECT_EQ(pValeurs[0].val.lVal, 7);
    EXPECT_EQ(pValeurs[1].wFlags, CEDB_PROPNOTFOUND);
    LocalFree(pBuffer);

    // No current record after it was deleted.
    ASSERT_TRUE(CeDeleteRecord(h, oid));
    CEOID oidLu = 1;
    EXPECT_TRUE(Lit(h, &oidLu).empty());
    EXPECT_EQ(oidLu, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
}

TEST_F(ObjectStoreTest, MountRefusesWhatIsNotAVolume)
{
    {
        std::ofstream(m_Racine / "texte.vol") << "ceci n'est pas un volume";
        std::ofstream(m_Racine / "vide.vol");
    }
    // A sound SQLite file whose schema is ours plus a trigger.
    Monte(u"\\etranger.vol");
    CeUnmountDBVol(&m_Guid);
    {
        sqlite3* pBase = nullptr;
        ASSERT_EQ(sqlite3_open((m_Racine / "etranger.vol").c_str(), &pBase), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(pBase,
                               "CREATE TRIGGER t AFTER INSERT ON objets BEGIN DELETE FROM bases; "
                               "END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(pBase);
    }
    // A damaged one.
    Monte(u"\\autre.vol");
    CeUnmountDBVol(&m_Guid);
    m_bMonte = false;
    {
        std::fstream f(m_Racine / "autre.vol", std::ios::in | std::ios::out | std::ios::binary);
        // Damage the page holding the schema, whose rows sit at its end.
        f.seekp(1000);
        f << std::string(3000, 'Z');
    }
    const struct
    {
        const char16_t* pszVolume;
        DWORD nDisposition;
        DWORD nErreur;
    } tabCas[] = {
        {u"\\texte.vol", OPEN_EXISTING, ERROR_BAD_FORMAT},
        {u"\\autre.vol", OPEN_EXISTING, ERROR_BAD_FORMAT},
        {u"\\etranger.vol", OPEN_EXISTING, ERROR_BAD_FORMAT},
        {u"\\absent.vol", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {u"\\dossier absent\\a.vol", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"\\..\\dehors.vol", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"sans racine.vol", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"\\texte.vol", CREATE_NEW, ERROR_FILE_EXISTS},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(PlatformVersUtf8(Cas.pszVolume));
        CEGUID Guid{};
        EXPECT_FALSE(CeMountDBVol(&Guid, const_cast<LPWSTR>(Cas.pszVolume), Cas.nDisposition));
        EXPECT_EQ(GetLastError(), Cas.nErreur);
    }
    EXPECT_FALSE(fs::exists(m_Racine.parent_path() / "dehors.vol"));
    // The refused file is left as it was.
    EXPECT_EQ(fs::file_size(m_Racine / "texte.vol"), 24u);
    // An empty file holds nothing to lose: it is made a volume, as a peer creating it would.
    Monte(u"\\vide.vol", OPEN_EXISTING);
    EXPECT_NE(Cree(u"Clients"), 0u);
}

// A sort index giving a record another key than its properties. A file the store made and
// closed mounts without being read whole, and a walk along that order, going on from a new
// statement or not, ends with a clear error at the record without answering any twice. A file the
// store never checked, or one whose last writer left its log, is read whole: its index is rebuilt
// and every record is there.
TEST_F(ObjectStoreTest, AnIndexThatDisagreesWithItsRecordsEndsWalksOrIsRebuilt)
{
    const auto Abime = [&](const char16_t* pszVolume, const char* pszFichier, bool bMarque,
                           bool bLog) {
        Monte(pszVolume);
        const CEOID oidBase = Cree(u"Clients", {{PROP_NOM, 0}});
        ASSERT_NE(Cree(u"Autre"), 0u);
        HANDLE h = Ouvre(oidBase);
        for (const char16_t* pszNom : {u"Dubois", u"Martin", u"Durand"})
        {
            CEPROPVAL v = Texte(PROP_NOM, pszNom);
            ASSERT_NE(CeWriteRecordProps(h, 0, 1, &v), 0u);
        }
        Demonte();
        sqlite3* pBase = nullptr;
        ASSERT_EQ(sqlite3_open((m_Racine / pszFichier).c_str(), &pBase), SQLITE_OK);
        if (!bMarque)
        {
            ASSERT_EQ(sqlite3_exec(pBase, "DELETE FROM volume WHERE cle <> 'format'", nullptr,
                                   nullptr, nullptr),
                      SQLITE_OK);
        }
        sqlite3_stmt* pRacine = nullptr;
        sqlite3_prepare_v2(pBase, "SELECT rootpage FROM sqlite_schema WHERE name = 'objets_tri1'",
                           -1, &pRacine, nullptr);
        ASSERT_EQ(sqlite3_step(pRacine), SQLITE_ROW);
        const auto nPage = sqlite3_column_int64(pRacine, 0);
        sqlite3_finalize(pRacine);
        sqlite3_close(pBase);
        // Martin's index entry says Zartin: still in order, last.
        std::fstream f(m_Racine / pszFichier, std::ios::in | std::ios::out | std::ios::binary);
        std::string sPage(1024, '\0');
        f.seekg((nPage - 1) * 1024);
        f.read(sPage.data(), 1024);
        const size_t n = sPage.find("Martin");
        ASSERT_NE(n, std::string::npos);
        f.seekp((nPage - 1) * 1024 + static_cast<std::streamoff>(n));
        f << "Zartin";
        if (bLog)
            std::ofstream(m_Racine / (std::string(pszFichier) + "-wal")) << "journal laisse";
    };
    Abime(u"\\jamais.vol", "jamais.vol", false, false);
    Abime(u"\\laisse.vol", "laisse.vol", true, true);
    for (const char16_t* pszVolume : {u"\\jamais.vol", u"\\laisse.vol"})
    {
        Monte(pszVolume, OPEN_EXISTING);
        CEOID oidBase = 0;
        HANDLE h =
            CeOpenDatabaseEx(&m_Guid, &oidBase, const_cast<LPWSTR>(u"Clients"), 0, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Parcours(h), (std::vector<std::u16string>{u"Dubois", u"Durand", u"Martin"}));
        CloseHandle(h);
        CeUnmountDBVol(&m_Guid);
        m_bMonte = false;
    }

    Abime(u"\\index.vol", "index.vol", true, false);
    Monte(u"\\index.vol", OPEN_EXISTING);
    CEOID oidBase = 0;
    HANDLE h = CeOpenDatabaseEx(&m_Guid, &oidBase, const_cast<LPWSTR>(u"Clients"), 0, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    m_tabHandles.push_back(h);
    CEOID oidAutre = 0;
    HANDLE hAutre =
        CeOpenDatabaseEx(&m_Guid, &oidAutre, const_cast<LPWSTR>(u"Autre"), 0, 0, nullptr);
    ASSERT_NE(hAutre, INVALID_HANDLE_VALUE);
    m_tabHandles.push_back(hAutre);
    // A write between two steps makes each step a new statement from the current record.
    for (const bool bEcritEntre : {false, true})
    {
        SCOPED_TRACE(bEcritEntre);
        std::vector<std::u16string> tabNoms;
        CEOID oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr);
        for (int nReste = 10; oid != 0 && nReste > 0; --nReste)
        {
            for (const CEPROPVAL& v : Lit(h))
                tabNoms.push_back(v.val.lpwstr);
            if (bEcritEntre)
            {
                CEPROPVAL v = Entier(PROP_AGE, 1);
                ASSERT_NE(CeWriteRecordProps(hAutre, 0, 1, &v), 0u);
            }
            oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr);
        }
        EXPECT_EQ(oid, 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_EQ(tabNoms, (std::vector<std::u16string>{u"Dubois", u"Durand"}));
    }
    // From the end the disagreement comes first.
    EXPECT_EQ(CeSeekDatabase(h, CEDB_SEEK_END, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

// Damage of a marked volume's pages, behind the store's back. The mount does not read the file
// whole, so the damage is met by the first walk: that walk, from either end, ends with
// ERROR_INVALID_DATA and never with a short count. Having met it, the walk has the next mount read
// the file whole: a damaged index is rebuilt from its table and every record is there; a damaged
// table is refused.
TEST_F(ObjectStoreTest, DamageOfAMarkedVolumeEndsTheFirstWalkNeverAShortCount)
{
    constexpr int NOMBRE = 12;
    constexpr int PAGE = 1024;
    std::vector<std::u16string> tabNoms;
    for (int i = 0; i < NOMBRE; ++i)
        tabNoms.push_back(u"Client " + PlatformDepuisUtf8(std::to_string(10 + i)));
    // The page an object's tree starts at; the store's trees of a dozen records fit one page.
    const auto nRacine = [&](const fs::path& Fichier, const char* pszNom) {
        sqlite3* pBase = nullptr;
        sqlite3_open(Fichier.c_str(), &pBase);
        sqlite3_stmt* p = nullptr;
        sqlite3_prepare_v2(pBase, "SELECT rootpage FROM sqlite_schema WHERE name = ?1", -1, &p,
                           nullptr);
        sqlite3_bind_text(p, 1, pszNom, -1, SQLITE_STATIC);
        const int64_t n = sqlite3_step(p) == SQLITE_ROW ? sqlite3_column_int64(p, 0) : 0;
        sqlite3_finalize(p);
        sqlite3_close(pBase);
        return n;
    };
    using Abime = void (*)(std::fstream & f, int64_t nIndex, int64_t nProprietes, std::string & s);
    const struct
    {
        const char* pszNom;
        Abime pfnAbime;
        bool bMonte;      // the first mount succeeds: the damage is met by the walk
        bool bRepare;     // the next mount rebuilds the index and holds every record
        int nCoupees = 0; // pages cut off the file's end
    } tabCas[] = {
        {"a key's bits flipped in the order's index",
         [](std::fstream& f, int64_t nIndex, int64_t, std::string& sPage) {
             f.seekg((nIndex - 1) * PAGE);
             f.read(sPage.data(), PAGE);
             const size_t n = sPage.find("Client 15");
             f.seekp((nIndex - 1) * PAGE + static_cast<std::streamoff>(n) + 7);
             f.put(static_cast<char>(sPage[n + 7] ^ 0x04));
         },
         true, true},
        {"the index leaf's cell count lowered by one",
         [](std::fstream& f, int64_t nIndex, int64_t, std::string&) {
             BaisseCellules(f, nIndex, 1);
         },
         true, true},
        {"the index leaf's cell count lowered by five",
         [](std::fstream& f, int64_t nIndex, int64_t, std::string&) {
             BaisseCellules(f, nIndex, 5);
         },
         true, true},
        {"the property table's cell count lowered",
         [](std::fstream& f, int64_t, int64_t nProprietes, std::string&) {
             BaisseCellules(f, nProprietes, 2);
         },
         true, false},
        {"bits of the property table's page type",
         [](std::fstream& f, int64_t, int64_t nProprietes, std::string&) {
             f.seekp((nProprietes - 1) * PAGE);
             f.put(static_cast<char>(0x0A ^ 0x07));
         },
         true, false},
        {"the last page cut off", [](std::fstream&, int64_t, int64_t, std::string&) {}, false,
         false, 1},
        {"half the file cut off", [](std::fstream&, int64_t, int64_t, std::string&) {}, false,
         false, 7},
    };
    int nVolume = 0;
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszNom);
        fs::path Fichier;
        const std::u16string sVolume = sVolumeCas("abime", nVolume++, Fichier);
        const CEOID oidBase = 1;
        FaitVolume(sVolume, tabNoms);
        {
            std::string sPage(PAGE, '\0');
            std::fstream f(Fichier, std::ios::in | std::ios::out | std::ios::binary);
            Cas.pfnAbime(f, nRacine(Fichier, "objets_tri1"), nRacine(Fichier, "proprietes"), sPage);
        }
        fs::resize_file(Fichier, fs::file_size(Fichier) - Cas.nCoupees * PAGE);
        CEGUID Guid{};
        if (!CeMountDBVol(&Guid, const_cast<LPWSTR>(sVolume.c_str()), OPEN_EXISTING))
        {
            EXPECT_FALSE(Cas.bMonte);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
            continue;
        }
        m_Guid = Guid;
        m_bMonte = true;
        EXPECT_TRUE(Cas.bMonte);
        HANDLE h = Ouvre(oidBase);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // From the beginning, from the end, and from the beginning with its read transaction
        // renewed at each step: the walk never ends as if it were whole.
        const struct
        {
            DWORD nDepart;
            DWORD nPas;
            bool bRenouvelle;
        } tabMarches[] = {
            {CEDB_SEEK_BEGINNING, 1, false},
            {CEDB_SEEK_END, static_cast<DWORD>(-1), false},
            {CEDB_SEEK_BEGINNING, 1, true},
        };
        for (const auto& Marche : tabMarches)
        {
            int nRecords = 0;
            CEOID oid = CeSeekDatabase(h, Marche.nDepart, 0, nullptr);
            for (; oid != 0 && nRecords <= NOMBRE; ++nRecords)
            {
                if (Marche.bRenouvelle)
                    PlatformAvanceTicks(200);
                oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, Marche.nPas, nullptr);
            }
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << nRecords;
            EXPECT_LT(nRecords, NOMBRE);
        }
        Demonte();
        if (!Cas.bRepare)
        {
            EXPECT_FALSE(CeMountDBVol(&Guid, const_cast<LPWSTR>(sVolume.c_str()), OPEN_EXISTING));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
            continue;
        }
        Monte(sVolume.c_str(), OPEN_EXISTING);
        EXPECT_EQ(Parcours(Ouvre(oidBase)), tabNoms);
        CeUnmountDBVol(&m_Guid);
        m_bMonte = false;
    }
}

// Rows no write of the store leaves, written into a marked volume behind its back: an identifier
// past 32 bits is refused at the mount; a record whose key disagrees with its property ends a
// walk going on from it, rather than the walk starting from the key.
TEST_F(ObjectStoreTest, RowsNoWriteLeavesAreMetAtTheMountOrByTheWalk)
{
    const struct
    {
        const char* pszSql;
        bool bMonte;
    } tabCas[] = {
        {"INSERT INTO objets(oid, base, cle1) SELECT 4294967301, base, 'Zola' FROM objets WHERE "
         "oid = 2",
         false},
        {"UPDATE objets SET cle1 = 'Aaron' WHERE oid = 3", true},
    };
    int nVolume = 0;
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszSql);
        fs::path Fichier;
        const std::u16string sVolume = sVolumeCas("ligne", nVolume++, Fichier);
        const CEOID oidBase = 1;
        FaitVolume(sVolume, {u"Dubois", u"Martin", u"Durand"});
        sqlite3* pBase = nullptr;
        ASSERT_EQ(sqlite3_open(Fichier.c_str(), &pBase), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(pBase, Cas.pszSql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(pBase);
        CEGUID Guid{};
        const bool bMonte =
            CeMountDBVol(&Guid, const_cast<LPWSTR>(sVolume.c_str()), OPEN_EXISTING) != FALSE;
        ASSERT_EQ(bMonte, Cas.bMonte);
        if (!bMonte)
        {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
            continue;
        }
        m_Guid = Guid;
        m_bMonte = true;
        HANDLE h = Ouvre(oidBase);
        ASSERT_EQ(CeSeekDatabase(h, CEDB_SEEK_CEOID, 3, nullptr), 3u);
        EXPECT_EQ(CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        Demonte();
    }
}

// An index of the store replaced, behind its back, by one over other rows: the table `autre` of
// the objets' columns and the records' negated identifiers, whose rows sAutre then changes, and the
// index sDefinition on it (of the replaced index's width or wider; the identifier is read as its
// last column). The mount reads neither.
void RemplaceIndex(const fs::path& Fichier, const char* pszIndex, const std::string& sAutre,
                   const std::string& sDefinition)
{
    sqlite3* pBase = nullptr;
    ASSERT_EQ(sqlite3_open(Fichier.c_str(), &pBase), SQLITE_OK);
    const std::string sSql =
        "CREATE TABLE autre(oid INTEGER PRIMARY KEY, base, cle1, neg); INSERT INTO autre SELECT "
        "oid, base, cle1, -oid FROM objets; " +
        sAutre + "; CREATE INDEX autre_i ON autre(" + sDefinition +
        "); PRAGMA writable_schema = ON; UPDATE sqlite_schema SET rootpage = CASE name WHEN "
        "'autre_i' THEN (SELECT rootpage FROM sqlite_schema WHERE name = '" +
        pszIndex +
        "') ELSE (SELECT rootpage FROM sqlite_schema WHERE name = 'autre_i') END WHERE name IN "
        "('autre_i', '" +
        pszIndex +
        "'); DELETE FROM sqlite_schema WHERE tbl_name = 'autre'; PRAGMA writable_schema = OFF";
    char* pszErreur = nullptr;
    EXPECT_EQ(sqlite3_exec(pBase, sSql.c_str(), nullptr, nullptr, &pszErreur), SQLITE_OK)
        << pszErreur;
    sqlite3_free(pszErreur);
    sqlite3_close(pBase);
}

// What a walk meets in an index it cannot trust: an identifier past 32 bits, or records of equal
// keys out of the order of their identifiers. It ends with ERROR_INVALID_DATA there, going on
// from a new statement at times, and never answers a record twice.
TEST_F(ObjectStoreTest, AWalkEndsAtWhatAnIndexCannotHoldAndNeverAnswersARecordTwice)
{
    const struct
    {
        const char* pszIndex;
        const char* pszAutre;
        const char* pszDefinition;
        CEPROPID propTri;
    } tabCas[] = {
        // The last identifier past 32 bits, its properties beside it: cut to 32 bits it would
        // still come after the others.
        {"objets_tri1",
         "UPDATE autre SET oid = 4294967301 WHERE oid = 4; INSERT INTO proprietes SELECT "
         "4294967301, propid, rang, valeur FROM proprietes WHERE enreg = 4",
         "base, cle1", PROP_NOM},
        // Equal keys, identifiers in descending order.
        {"objets_tri1", "SELECT 1", "base, cle1, neg", PROP_NOM},
    };
    int nVolume = 0;
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszIndex);
        fs::path Fichier;
        const std::u16string sVolume = sVolumeCas("marche", nVolume++, Fichier);
        const CEOID oidBase = 1;
        FaitVolume(sVolume, {u"Meme", u"Meme", u"Meme"});
        RemplaceIndex(Fichier, Cas.pszIndex, Cas.pszAutre, Cas.pszDefinition);
        Monte(sVolume.c_str(), OPEN_EXISTING);
        CEOID oid = oidBase;
        HANDLE h = CeOpenDatabaseEx(&m_Guid, &oid, nullptr, Cas.propTri, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        m_tabHandles.push_back(h);
        std::vector<CEOID> tabVus;
        oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr);
        for (int nPas = 0; oid != 0 && nPas < 10; ++nPas)
        {
            EXPECT_EQ(std::count(tabVus.begin(), tabVus.end(), oid), 0) << oid;
            tabVus.push_back(oid);
            // Every second step goes on from a new statement.
            if (nPas % 2 == 1)
                PlatformAvanceTicks(200);
            oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr);
        }
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        Demonte();
    }
}

// Two processes making one volume under CREATE_NEW: the second passed the check that the file
// does not exist when the first makes it; it finds the volume made under the file's lock and
// fails with ERROR_FILE_EXISTS, as it would have had it come later.
TEST_F(ObjectStoreTest, TwoProcessesMakingOneVolumeUnderCreateNewMakeItOnce)
{
    static int tabSignal[2];
    static int tabSuite[2];
    ASSERT_EQ(pipe(tabSignal), 0);
    ASSERT_EQ(pipe(tabSuite), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // Stops between the checks until the parent has made the volume.
        PlatformVolumeEtape([] {
            char c = 0;
            if (write(tabSignal[1], &c, 1) != 1 || read(tabSuite[0], &c, 1) != 1)
                _exit(3);
        });
        CEGUID Guid;
        if (CeMountDBVol(&Guid, const_cast<LPWSTR>(u"\\nouveau.vol"), CREATE_NEW))
            _exit(0);
        _exit(GetLastError() == ERROR_FILE_EXISTS ? 1 : 2);
    }
    char c = 0;
    ASSERT_EQ(read(tabSignal[0], &c, 1), 1);
    Monte(u"\\nouveau.vol", CREATE_NEW);
    EXPECT_NE(Cree(u"Clients"), 0u);
    ASSERT_EQ(write(tabSuite[1], &c, 1), 1);
    int nStatut = 0;
    waitpid(pid, &nStatut, 0);
    EXPECT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 1) << nStatut;
    for (int n : {tabSignal[0], tabSignal[1], tabSuite[0], tabSuite[1]})
        close(n);
}

TEST_F(ObjectStoreTest, VolumesAndTheSystemStoreListTheirDatabases)
{
    Monte();
    const CEOID oidA = Cree(u"Alpha");
    const CEOID oidB = Cree(u"Beta", {{PROP_NOM, 0}});
    EXPECT_EQ(Cree(u"ALPHA"), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DUP_NAME));
    HANDLE h = Ouvre(oidB);
    CEPROPVAL v = Texte(PROP_NOM, u"x");
    const CEOID oidEnr = CeWriteRecordProps(h, 0, 1, &v);

    HANDLE hListe = CeFindFirstDatabaseEx(&m_Guid, 0);
    ASSERT_NE(hListe, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CeFindNextDatabaseEx(hListe, &m_Guid), oidA);
    EXPECT_EQ(CeFindNextDatabaseEx(hListe, &m_Guid), oidB);
    EXPECT_EQ(CeFindNextDatabaseEx(hListe, &m_Guid), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_TRUE(CloseHandle(hListe));
    EXPECT_FALSE(CloseHandle(hListe));

    CEOIDINFO Info{};
    ASSERT_TRUE(CeOidGetInfoEx(&m_Guid, oidB, &Info));
    EXPECT_EQ(Info.wObjType, OBJTYPE_DATABASE);
    EXPECT_EQ(std::u16string(Info.infDatabase.szDbaseName), u"Beta");
    EXPECT_EQ(Info.infDatabase.wNumRecords, 1);
    EXPECT_EQ(Info.infDatabase.wNumSortOrder, 1);
    EXPECT_EQ(Info.infDatabase.dwDbaseType, 7u);
    ASSERT_TRUE(CeOidGetInfoEx(&m_Guid, oidEnr, &Info));
    EXPECT_EQ(Info.wObjType, OBJTYPE_RECORD);
    EXPECT_EQ(Info.infRecord.oidParent, oidB);
    EXPECT_FALSE(CeOidGetInfoEx(&m_Guid, 999999, &Info));

    // The system store by name, and by the all-0xFF GUID; an all-zero GUID names nothing.
    CEGUID Systeme;
    CREATE_SYSTEMGUID(&Systeme);
    CEDBASEINFO InfoSys{};
    InfoSys.dwFlags = CEDB_VALIDNAME;
    std::u16string(u"Magasin").copy(InfoSys.szDbaseName, 31);
    const CEOID oidSys = CeCreateDatabaseEx(&Systeme, &InfoSys);
    ASSERT_NE(oidSys, 0u);
    ASSERT_TRUE(CeOidGetInfo(oidSys, &Info));
    EXPECT_EQ(std::u16string(Info.infDatabase.szDbaseName), u"Magasin");
    CEOID oidNom = 0;
    HANDLE hSys =
        CeOpenDatabaseEx(&Systeme, &oidNom, const_cast<LPWSTR>(u"magasin"), 0, 0, nullptr);
    ASSERT_NE(hSys, INVALID_HANDLE_VALUE);
    EXPECT_EQ(oidNom, oidSys);
    CloseHandle(hSys);
    CEGUID Zero;
    CREATE_INVALIDGUID(&Zero);
    oidNom = 0;
    EXPECT_EQ(CeOpenDatabaseEx(&Zero, &oidNom, const_cast<LPWSTR>(u"Magasin"), 0, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // Change bits accumulate on the object they are set on.
    DWORD nMasque = 0;
    ASSERT_TRUE(CeGetReplChangeMask(&nMasque));
    EXPECT_NE(nMasque, 0u);
    DWORD nBits = 99;
    ASSERT_TRUE(CeGetReplChangeBitsEx(&m_Guid, oidEnr, &nBits));
    EXPECT_EQ(nBits, 0u);
    ASSERT_TRUE(CeSetReplChangeBitsEx(&m_Guid, oidEnr, nMasque));
    ASSERT_TRUE(CeSetReplChangeBitsEx(&m_Guid, oidEnr, 4));
    ASSERT_TRUE(CeGetReplChangeBitsEx(&m_Guid, oidEnr, &nBits));
    EXPECT_EQ(nBits, nMasque | 4);
    EXPECT_FALSE(CeSetReplChangeBitsEx(&m_Guid, 999999, nMasque));

    // Unmounting leaves the volume's handles dead but safe to close.
    ASSERT_TRUE(CeUnmountDBVol(&m_Guid));
    m_bMonte = false;
    EXPECT_EQ(CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CeUnmountDBVol(&m_Guid));
    // Mounted again, everything is still there.
    Monte(u"\\ESSAI.VOL", OPEN_EXISTING);
    EXPECT_TRUE(CeOidGetInfoEx(&m_Guid, oidEnr, &Info));
}

// Two processes mount one volume at the same moment, each with a disposition that may make it:
// whichever makes it, the other finds it made (never a damaged file), and both write in it.
TEST_F(ObjectStoreTest, TwoProcessesMountingAVolumeBeingMadeBothGetIt)
{
    const struct
    {
        DWORD tabDispositions[2];
        bool bFichierVide;
    } tabCas[] = {
        {{OPEN_ALWAYS, OPEN_ALWAYS}, false},
        {{OPEN_ALWAYS, OPEN_ALWAYS}, true},
        {{OPEN_ALWAYS, OPEN_EXISTING}, true},
    };
    int nCourse = 0;
    for (int nTour = 0; nTour < 2; ++nTour)
    {
        for (const auto& Cas : tabCas)
        {
            const std::u16string sVolume =
                u"\\course" + PlatformDepuisUtf8(std::to_string(nCourse)) + u".vol";
            const fs::path Fichier = m_Racine / ("course" + std::to_string(nCourse++) + ".vol");
            SCOPED_TRACE(Fichier.string());
            if (Cas.bFichierVide)
                std::ofstream{Fichier};
            int tabDepart[2];
            ASSERT_EQ(pipe(tabDepart), 0);
            std::vector<pid_t> tabFils;
            for (int nFils = 0; nFils < 2; ++nFils)
            {
                const pid_t pid = fork();
                ASSERT_GE(pid, 0);
                if (pid == 0)
                {
                    // Both start when the parent closes the pipe.
                    close(tabDepart[1]);
                    char c;
                    while (read(tabDepart[0], &c, 1) > 0)
                    {
                    }
                    CEGUID Guid;
                    if (!CeMountDBVol(&Guid, const_cast<LPWSTR>(sVolume.c_str()),
                                      Cas.tabDispositions[nFils]))
                        _exit(10 + static_cast<int>(GetLastError() % 100));
                    CEDBASEINFO Info{};
                    Info.dwFlags = CEDB_VALIDNAME;
                    Info.szDbaseName[0] = static_cast<WCHAR>(u'A' + nFils);
                    _exit(CeCreateDatabaseEx(&Guid, &Info) != 0 ? 0 : 3);
                }
                tabFils.push_back(pid);
            }
            close(tabDepart[0]);
            close(tabDepart[1]);
            for (pid_t pid : tabFils)
            {
                int nStatut = 0;
                waitpid(pid, &nStatut, 0);
                EXPECT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0) << nStatut;
            }
            // One volume holding both databases.
            Monte(sVolume.c_str(), OPEN_EXISTING);
            HANDLE hListe = CeFindFirstDatabaseEx(&m_Guid, 0);
            ASSERT_NE(hListe, INVALID_HANDLE_VALUE);
            int nBases = 0;
            while (CeFindNextDatabaseEx(hListe, &m_Guid) != 0)
                ++nBases;
            CloseHandle(hListe);
            EXPECT_EQ(nBases, 2);
            CeUnmountDBVol(&m_Guid);
            m_bMonte = false;
        }
    }
}

// A child writes records of ten properties, each write reported on a pipe once it returned; the
// parent kills it in the middle and mounts the volume again: every reported record is there and
// no record is partly written.
TEST_F(ObjectStoreTest, AWriterKilledMidStreamLosesNoWrittenRecordAndLeavesNoneHalfWritten)
{
    const CEOID oidBase = FaitBase(u"\\tue.vol", u"Flux");
    ASSERT_NE(oidBase, 0u);

    int tabTube[2];
    ASSERT_EQ(pipe(tabTube), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        close(tabTube[0]);
        HANDLE h = OuvreDansFils(u"\\tue.vol", oidBase);
        for (int32_t n = 1;; ++n)
        {
            CEPROPVAL tab[10];
            for (int k = 0; k < 10; ++k)
                tab[k] = Entier(static_cast<CEPROPID>(((k + 1) << 16) | CEVT_I4), n);
            if (CeWriteRecordProps(h, 0, 10, tab) == 0)
                _exit(3);
            if (write(tabTube[1], &n, sizeof(n)) != sizeof(n))
                _exit(4);
        }
    }
    close(tabTube[1]);
    int32_t nDernier = 0;
    int32_t n;
    while (nDernier < 40 && read(tabTube[0], &n, sizeof(n)) == sizeof(n))
        nDernier = n;
    kill(pid, SIGKILL);
    int nStatut = 0;
    waitpid(pid, &nStatut, 0);
    close(tabTube[0]);
    ASSERT_TRUE(WIFSIGNALED(nStatut)) << nStatut;
    ASSERT_GE(nDernier, 40);

    Monte(u"\\tue.vol", OPEN_EXISTING);
    HANDLE h = Ouvre(oidBase);
    int32_t nAttendu = 1;
    for (CEOID oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr); oid != 0;
         oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr), ++nAttendu)
    {
        const std::vector<CEPROPVAL> tab = Lit(h);
        ASSERT_EQ(tab.size(), 10u) << "record " << nAttendu;
        for (const CEPROPVAL& v : tab)
            ASSERT_EQ(v.val.lVal, nAttendu);
    }
    EXPECT_GE(nAttendu - 1, nDernier);
}
// Two processes add records to one database at the same time: each writer waits while the other
// writes, so that none fails and every record is there.
TEST_F(ObjectStoreTest, TwoWritingProcessesWaitForEachOtherAndLoseNothing)
{
    constexpr int32_t NOMBRE = 1000;
    const CEOID oidBase = FaitBase(u"\\deux.vol", u"Ecritures");
    ASSERT_NE(oidBase, 0u);
    std::vector<pid_t> tabFils;
    for (int32_t nFils = 1; nFils <= 2; ++nFils)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            HANDLE hFils = OuvreDansFils(u"\\deux.vol", oidBase);
            for (int32_t n = 0; n < NOMBRE; ++n)
            {
                CEPROPVAL tab[2] = {Entier(PROP_AGE, nFils), Entier((3 << 16) | CEVT_I4, n)};
                if (CeWriteRecordProps(hFils, 0, 2, tab) == 0)
                    _exit(10 + static_cast<int>(GetLastError() % 100));
            }
            _exit(0);
        }
        tabFils.push_back(pid);
    }
    for (pid_t pid : tabFils)
    {
        int nStatut = 0;
        waitpid(pid, &nStatut, 0);
        EXPECT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0) << nStatut;
    }
    // Every record of each writer, once.
    std::vector<std::vector<int>> tabVus(3, std::vector<int>(NOMBRE, 0));
    Monte(u"\\deux.vol", OPEN_EXISTING);
    HANDLE h = Ouvre(oidBase);
    for (CEOID oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr); oid != 0;
         oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr))
    {
        const std::vector<CEPROPVAL> tab = Lit(h);
        ASSERT_EQ(tab.size(), 2u);
        ASSERT_TRUE(tab[0].val.lVal >= 1 && tab[0].val.lVal <= 2 && tab[1].val.lVal >= 0 &&
                    tab[1].val.lVal < NOMBRE);
        ++tabVus[tab[0].val.lVal][tab[1].val.lVal];
    }
    for (int32_t nFils = 1; nFils <= 2; ++nFils)
        EXPECT_EQ(std::count(tabVus[nFils].begin(), tabVus[nFils].end(), 1), NOMBRE) << nFils;
}

// A handle in the middle of a scan keeps its read transaction between calls, which holds no
// writer back: another process writes at once, and the scan's calls see what it wrote once the
// kept transaction has reached its age bound (100 ms, made to pass on the tick count).
// Another process adds and deletes records while a walk from the beginning is under way: the
// walk, in its snapshot or going on in a new one, ends normally, its count never tripped.
TEST_F(ObjectStoreTest, AnotherWriterNeverTripsAWalksCount)
{
    std::vector<std::u16string> tabNoms;
    for (int i = 0; i < 8; ++i)
        tabNoms.push_back(u"Nom " + PlatformDepuisUtf8(std::to_string(i)));
    FaitVolume(u"\\compte.vol", tabNoms);
    Monte(u"\\compte.vol", OPEN_EXISTING);
    HANDLE h = Ouvre(1);
    for (const bool bRenouvelle : {false, true})
    {
        SCOPED_TRACE(bRenouvelle);
        CEOID oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr);
        for (int i = 0; i < 3 && oid != 0; ++i)
            oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr);
        ASSERT_NE(oid, 0u);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            HANDLE hAutre = OuvreDansFils(u"\\compte.vol", 1);
            CEPROPVAL tabNouveaux[] = {Texte(PROP_NOM, u"A"), Texte(PROP_NOM, u"Y"),
                                       Texte(PROP_NOM, u"Z")};
            _exit(CeWriteRecordProps(hAutre, 0, 1, &tabNouveaux[0]) != 0 &&
                          CeWriteRecordProps(hAutre, 0, 1, &tabNouveaux[1]) != 0 &&
                          CeWriteRecordProps(hAutre, 0, 1, &tabNouveaux[2]) != 0 &&
                          CeDeleteRecord(hAutre, 9 - (bRenouvelle ? 1 : 0))
                      ? 0
                      : 3);
        }
        int nStatut = 0;
        waitpid(pid, &nStatut, 0);
        ASSERT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0) << nStatut;
        for (int nPas = 0; oid != 0 && nPas < 20; ++nPas)
        {
            if (bRenouvelle)
                PlatformAvanceTicks(200);
            oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr);
        }
        EXPECT_EQ(oid, 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEEK));
        PlatformAvanceTicks(200);
    }
}

TEST_F(ObjectStoreTest, AScanSeesAnotherProcessWritesAndDoesNotHoldItBack)
{
    Monte(u"\\partage.vol");
    const CEOID oidBase = Cree(u"Clients");
    HANDLE h = Ouvre(oidBase);
    CEPROPVAL Nom = Texte(PROP_NOM, u"Ada");
    const CEOID oidPremier = CeWriteRecordProps(h, 0, 1, &Nom);
    ASSERT_NE(oidPremier, 0u);
    ASSERT_EQ(CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr), oidPremier);
    ASSERT_EQ(Lit(h).size(), 1u);
    EXPECT_EQ(CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr), 0u);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        HANDLE hAutre = OuvreDansFils(u"\\partage.vol", oidBase);
        CEPROPVAL Renomme = Texte(PROP_NOM, u"Berthe");
        CEPROPVAL Nouveau = Texte(PROP_NOM, u"Claude");
        _exit(CeWriteRecordProps(hAutre, oidPremier, 1, &Renomme) != 0 &&
                      CeWriteRecordProps(hAutre, 0, 1, &Nouveau) != 0
                  ? 0
                  : 3);
    }
    int nStatut = 0;
    waitpid(pid, &nStatut, 0);
    ASSERT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0) << nStatut;
    PlatformAvanceTicks(100);

    const std::vector<CEPROPVAL> tab = Lit(h);
    ASSERT_EQ(tab.size(), 1u);
    EXPECT_EQ(std::u16string(tab[0].val.lpwstr), u"Berthe");
    EXPECT_NE(CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr), 0u);
    EXPECT_EQ(Parcours(h), (std::vector<std::u16string>{u"Berthe", u"Claude"}));
}

// Deletions met by walks: a record deleted before a walk, or during one, ahead of the record the
// walk stands on or behind it. The database's count follows each deletion, so that a walk that goes
// on after it, and walks from either end in this mount and the next, end normally with every
// record left.
TEST_F(ObjectStoreTest, AWalkToTheEndAfterADeletionEndsNormally)
{
    const std::vector<std::u16string> tabNoms = {u"Ada", u"Berthe", u"Claude", u"Denis", u"Emile"};
    const struct
    {
        const char* pszNom;
        size_t nPris; // records the walk took before the deletion (0: none begun)
        size_t nRang; // rank of the record deleted, in name order
    } tabCas[] = {
        {"before the walk", 0, 2},
        {"ahead of the walk", 2, 3},
        {"behind the walk", 3, 0},
    };
    int nVolume = 0;
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszNom);
        fs::path Fichier;
        const std::u16string sVolume = sVolumeCas("suppression", nVolume++, Fichier);
        FaitVolume(sVolume, tabNoms);
        Monte(sVolume.c_str(), OPEN_EXISTING);
        HANDLE h = Ouvre(1);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CEOID oid = 0;
        for (size_t i = 0; i < Cas.nPris; ++i)
            oid = CeSeekDatabase(h, i == 0 ? CEDB_SEEK_BEGINNING : CEDB_SEEK_CURRENT,
                                 i == 0 ? 0 : 1, nullptr);
        // Records have identifiers from 2 in name order.
        ASSERT_TRUE(CeDeleteRecord(h, static_cast<CEOID>(2 + Cas.nRang)));
        std::vector<std::u16string> tabReste = tabNoms;
        tabReste.erase(tabReste.begin() + static_cast<std::ptrdiff_t>(Cas.nRang));
        if (Cas.nPris > 0)
        {
            ASSERT_NE(oid, 0u);
            std::vector<std::u16string> tabSuite;
            while ((oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr)) != 0)
                tabSuite.push_back(Lit(h).front().val.lpwstr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEEK));
            const size_t nVus = Cas.nPris - (Cas.nRang < Cas.nPris ? 1 : 0);
            EXPECT_EQ(tabSuite,
                      std::vector<std::u16string>(tabReste.begin() + nVus, tabReste.end()));
        }
        for (int nMontage = 0; nMontage < 2; ++nMontage)
        {
            std::vector<std::u16string> tabInverse(tabReste.rbegin(), tabReste.rend());
            EXPECT_EQ(Parcours(h), tabReste) << nMontage;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEEK));
            EXPECT_EQ(Parcours(h, true), tabInverse) << nMontage;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEEK));
            Demonte();
            if (nMontage == 0)
            {
                Monte(sVolume.c_str(), OPEN_EXISTING);
                h = Ouvre(1);
            }
        }
    }
}

// A volume made by the previous version carries the mark 1 and no record counts. Its first mount
// by this version reads it whole and writes, with the new mark, the count of each of its databases
// (an empty one too); the counts then follow its writes, so that walks from either end check them.
TEST_F(ObjectStoreTest, AVolumeOfThePreviousVersionGetsItsCountsAtItsFirstMount)
{
    fs::path Fichier;
    const std::u16string sVolume = sVolumeCas("ancien", 0, Fichier);
    FaitVolume(sVolume, {u"Ada", u"Berthe", u"Claude"});
    Monte(sVolume.c_str(), OPEN_EXISTING);
    ASSERT_EQ(Cree(u"Vide"), 5u);
    Demonte();
    // The volume table's rows of marks and counts, as "key=value;".
    const auto sMarques = [&] {
        sqlite3* pBase = nullptr;
        std::string s;
        if (sqlite3_open(Fichier.c_str(), &pBase) == SQLITE_OK)
        {
            sqlite3_exec(
                pBase,
                "SELECT cle, valeur FROM volume WHERE cle LIKE 'compte %' OR cle = 'verifie' "
                "ORDER BY cle",
                [](void* p, int, char** tabValeurs, char**) {
                    *static_cast<std::string*>(p) +=
                        std::string(tabValeurs[0]) + "=" + tabValeurs[1] + ";";
                    return 0;
                },
                &s, nullptr);
        }
        sqlite3_close(pBase);
        return s;
    };
    ASSERT_EQ(sMarques(), "compte 1=3;compte 5=0;verifie=2;");
    {
        sqlite3* pBase = nullptr;
        ASSERT_EQ(sqlite3_open(Fichier.c_str(), &pBase), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(pBase,
                               "DELETE FROM volume WHERE cle LIKE 'compte %'; UPDATE volume SET "
                               "valeur = 1 WHERE cle = 'verifie'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(pBase);
    }
    Monte(sVolume.c_str(), OPEN_EXISTING);
    Demonte();
    EXPECT_EQ(sMarques(), "compte 1=3;compte 5=0;verifie=2;");
    Monte(sVolume.c_str(), OPEN_EXISTING);
    HANDLE h = Ouvre(1);
    ASSERT_TRUE(CeDeleteRecord(h, 3));
    EXPECT_EQ(Parcours(h, true), (std::vector<std::u16string>{u"Claude", u"Ada"}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEEK));
    Demonte();
    EXPECT_EQ(sMarques(), "compte 1=2;compte 5=0;verifie=2;");
}

// A process that mounted one volume twice reads through one mount, keeping its read transaction,
// and writes large records through the other: each time the log reaches its bound, the writer
// lets go of the other mount's transaction, which only a call of its own would otherwise end, and
// empties the log at once; the reader then goes on in a new transaction.
TEST_F(ObjectStoreTest, TheLogStaysWithinItsBoundBesideAReadOfTheSameProcess)
{
    // 4 MiB of 1 KiB pages, each with its frame's header, and one transaction more.
    constexpr std::uintmax_t BORNE = 4096 * (1024 + 24) + 160 * 1024;
    FaitVolume(u"\\deux-montages.vol", {u"Ada", u"Berthe"});
    Monte(u"\\deux-montages.vol", OPEN_EXISTING);
    CEGUID GuidLecture{};
    ASSERT_TRUE(
        CeMountDBVol(&GuidLecture, const_cast<LPWSTR>(u"\\deux-montages.vol"), OPEN_EXISTING));
    CEOID oidBase = 1;
    HANDLE hLecture = CeOpenDatabaseEx(&GuidLecture, &oidBase, nullptr, 0, 0, nullptr);
    ASSERT_NE(hLecture, INVALID_HANDLE_VALUE);
    ASSERT_EQ(CeSeekDatabase(hLecture, CEDB_SEEK_BEGINNING, 0, nullptr), 2u);
    HANDLE h = Ouvre(1);
    const std::u16string sGrand = u"Z" + std::u16string(50000, u'x');
    std::uintmax_t nPlusGrand = 0;
    // 8 MiB written in all, twice the bound.
    for (int i = 0; i < 80; ++i)
    {
        CEPROPVAL v = Texte(PROP_NOM, sGrand.c_str());
        ASSERT_NE(CeWriteRecordProps(h, 0, 1, &v), 0u);
        std::error_code ec;
        nPlusGrand = std::max(nPlusGrand, fs::file_size(m_Racine / "deux-montages.vol-wal", ec));
    }
    EXPECT_LE(nPlusGrand, BORNE);
    EXPECT_EQ(CeSeekDatabase(hLecture, CEDB_SEEK_CURRENT, 1, nullptr), 3u);
    CloseHandle(hLecture);
    CeUnmountDBVol(&GuidLecture);
}

// One process writes a record per transaction, until more than three times the log's bound has
// gone through the log (about 8 KiB a record), while another walks the database from either end
// again and again, each walk keeping its snapshot across its calls, and every third walk writing
// a record of its own on the way: the write-ahead log beside the volume is copied in and started
// over each time it reaches its bound (4 MiB), never growing with the writes; every walk ends
// normally, the walker's writes never wait for good, and every record written is there. A slow
// machine takes longer; the writes stop after DELAI only if they never get that far.
TEST_F(ObjectStoreTest, TheLogStaysWithinItsBoundWhileAProcessWritesBesideAWalk)
{
    constexpr auto DELAI = std::chrono::seconds(150);
    // 4 MiB of 1 KiB pages, each with its frame's header, and one transaction more.
    constexpr std::uintmax_t BORNE = 4096 * (1024 + 24) + 64 * 1024;
    constexpr std::uintmax_t ECRITURE = 8 * 1024;
    const CEOID oidBase = FaitBase(u"\\journal.vol", u"Journal", {{PROP_AGE, 0}});
    ASSERT_NE(oidBase, 0u);
    const fs::path Journal = m_Racine / "journal.vol-wal";
    // What a child reports once done: its writes, and the largest log it saw.
    struct stMesure
    {
        int32_t nEcritures = 0;
        std::uintmax_t nPlusGrand = 0;
    };
    const auto Rapporte = [](int nTube, const stMesure& Mesure) {
        _exit(write(nTube, &Mesure, sizeof(Mesure)) == sizeof(Mesure) ? 0 : 4);
    };

    // The walker writes ages below zero, the writer from zero up.
    int tabArret[2];
    int tabMarche[2];
    ASSERT_EQ(pipe(tabArret), 0);
    ASSERT_EQ(pipe(tabMarche), 0);
    const pid_t pidMarche = fork();
    ASSERT_GE(pidMarche, 0);
    if (pidMarche == 0)
    {
        close(tabArret[1]);
        HANDLE h = OuvreDansFils(u"\\journal.vol", oidBase);
        pollfd Arret{tabArret[0], POLLIN, 0};
        stMesure Mesure;
        for (int nMarche = 0; poll(&Arret, 1, 0) == 0; ++nMarche)
        {
            const bool bMonte = nMarche % 2 == 0;
            CEOID oid = CeSeekDatabase(h, bMonte ? CEDB_SEEK_BEGINNING : CEDB_SEEK_END, 0, nullptr);
            if (oid != 0 && nMarche % 3 == 2)
            {
                CEPROPVAL v = Entier(PROP_AGE, -1 - Mesure.nEcritures);
                if (CeWriteRecordProps(h, 0, 1, &v) == 0)
                    _exit(3);
                ++Mesure.nEcritures;
            }
            while (oid != 0)
                oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, bMonte ? 1 : static_cast<DWORD>(-1),
                                     nullptr);
            if (GetLastError() != ERROR_SEEK)
                _exit(3);
        }
        Rapporte(tabMarche[1], Mesure);
    }
    close(tabArret[0]);
    close(tabMarche[1]);

    int tabMesure[2];
    ASSERT_EQ(pipe(tabMesure), 0);
    const pid_t pidEcrit = fork();
    ASSERT_GE(pidEcrit, 0);
    if (pidEcrit == 0)
    {
        close(tabMesure[0]);
        HANDLE h = OuvreDansFils(u"\\journal.vol", oidBase);
        stMesure Mesure;
        for (const auto Fin = std::chrono::steady_clock::now() + DELAI;
             static_cast<std::uintmax_t>(Mesure.nEcritures) * ECRITURE <= 3 * BORNE &&
             std::chrono::steady_clock::now() < Fin;)
        {
            CEPROPVAL v = Entier(PROP_AGE, Mesure.nEcritures);
            if (CeWriteRecordProps(h, 0, 1, &v) == 0)
                _exit(3);
            ++Mesure.nEcritures;
            std::error_code ec;
            Mesure.nPlusGrand = std::max(Mesure.nPlusGrand, fs::file_size(Journal, ec));
        }
        Rapporte(tabMesure[1], Mesure);
    }
    close(tabMesure[1]);
    stMesure Ecrit;
    const bool bEcrit = read(tabMesure[0], &Ecrit, sizeof(Ecrit)) == sizeof(Ecrit);
    close(tabMesure[0]);
    // The walker is asked to stop and has 60 s to finish its walk.
    close(tabArret[1]);
    pollfd Fin{tabMarche[0], POLLIN, 0};
    const bool bFini = poll(&Fin, 1, 60000) == 1;
    stMesure Marche;
    const bool bMarche = bFini && read(tabMarche[0], &Marche, sizeof(Marche)) == sizeof(Marche);
    close(tabMarche[0]);
    if (!bFini)
        kill(pidMarche, SIGKILL);
    for (const pid_t pid : {pidEcrit, pidMarche})
    {
        int nStatut = 0;
        waitpid(pid, &nStatut, 0);
        EXPECT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0)
            << (pid == pidEcrit ? "writer " : "walker ") << nStatut;
    }
    ASSERT_TRUE(bEcrit);
    ASSERT_TRUE(bMarche);
    EXPECT_GT(Marche.nEcritures, 0);
    // Several times the bound written, which the log would have held with nothing copied.
    EXPECT_GT(static_cast<std::uintmax_t>(Ecrit.nEcritures) * ECRITURE, 3 * BORNE);
    EXPECT_LE(Ecrit.nPlusGrand, BORNE);

    Monte(u"\\journal.vol", OPEN_EXISTING);
    HANDLE h = Ouvre(oidBase);
    int32_t nAttendu = -Marche.nEcritures;
    for (CEOID oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr); oid != 0;
         oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr), ++nAttendu)
    {
        const std::vector<CEPROPVAL> tab = Lit(h);
        ASSERT_EQ(tab.size(), 1u);
        ASSERT_EQ(tab[0].val.lVal, nAttendu);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEEK));
    EXPECT_EQ(nAttendu, Ecrit.nEcritures);
}

// A child of the test, killed and waited for when the test ends before it did (a failed assertion
// would otherwise leave it waiting on its pipe).
struct stFils
{
    pid_t pid = -1;
    ~stFils()
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Its status once it ended by itself.
    int nStatut()
    {
        int n = -1;
        waitpid(std::exchange(pid, -1), &n, 0);
        return n;
    }
};

// The size of a file, 0 when it is not there.
std::uintmax_t nTaille(const fs::path& Fichier)
{
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(Fichier, ec);
    return ec ? 0 : n;
}

// A walk of this process stops half-way and makes no call: the store ends its read transaction by
// itself (after 50 ms here), so that a checkpoint of another connection starts the log over (it is
// tried again until then, for a minute at most); the walk then goes on from where it stood, every
// record once.
TEST_F(ObjectStoreTest, AWalkLeftWithoutACallLetsGoOfTheLogAndGoesOnWhereItStood)
{
    std::vector<std::u16string> tabNoms;
    for (int i = 0; i < 12; ++i)
        tabNoms.push_back(u"Nom " + PlatformDepuisUtf8(std::to_string(10 + i)));
    fs::path Fichier;
    const std::u16string sVolume = sVolumeCas("sans-appel", 0, Fichier);
    FaitVolume(sVolume, tabNoms);
    PlatformVolumeInactivite(50);
    Monte(sVolume.c_str(), OPEN_EXISTING);
    HANDLE h = Ouvre(1);
    // A record written first, so that the walk's snapshot lies in the log.
    CEPROPVAL Nouveau = Texte(PROP_NOM, u"Nom 99");
    ASSERT_NE(CeWriteRecordProps(h, 0, 1, &Nouveau), 0u);
    tabNoms.emplace_back(u"Nom 99");
    std::vector<std::u16string> tabLus;
    const auto bSuivant = [&](bool bPremier) {
        const CEOID oid = CeSeekDatabase(h, bPremier ? CEDB_SEEK_BEGINNING : CEDB_SEEK_CURRENT,
                                         bPremier ? 0 : 1, nullptr);
        const std::vector<CEPROPVAL> tab = oid != 0 ? Lit(h) : std::vector<CEPROPVAL>{};
        if (!tab.empty())
            tabLus.emplace_back(tab[0].val.lpwstr);
        return oid != 0;
    };
    ASSERT_TRUE(bSuivant(true));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(bSuivant(false));

    // The connection reads first: until then it does not know the file keeps a log.
    sqlite3* pBase = nullptr;
    ASSERT_EQ(sqlite3_open(Fichier.c_str(), &pBase), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pBase, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr),
              SQLITE_OK);
    int nCode = SQLITE_BUSY;
    for (const auto Fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         (nCode & 0xFF) == SQLITE_BUSY && std::chrono::steady_clock::now() < Fin;)
    {
        nCode =
            sqlite3_wal_checkpoint_v2(pBase, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if ((nCode & 0xFF) == SQLITE_BUSY)
            usleep(10000);
    }
    sqlite3_close(pBase);
    EXPECT_EQ(nCode, SQLITE_OK);
    EXPECT_EQ(nTaille(Fichier.string() + "-wal"), 0u);

    while (bSuivant(false))
    {
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEEK));
    EXPECT_EQ(tabLus, tabNoms);
}

// A process walks half of a database and then makes no call, its read transaction kept, while this
// one writes records of 50,000 characters to another database of the volume: the log is filled to
// just below its bound before the reader's snapshot is taken, and the writes then go on until more
// than three times the bound has gone through the log, and for six times INACTIVE at least (a
// slow machine takes longer). The store ends the idle reader's transaction INACTIVE after its
// last call, and the writer, held back once by that reader, tries again by then: the log never
// holds more than its bound and what was written in the INACTIVE before, counted here over twice
// INACTIVE since a loaded machine may wake the store's thread late. Without that thread the log
// would hold every write of the six INACTIVE. The reader's walk then goes on from where it stood,
// every record once.
TEST_F(ObjectStoreTest, TheLogStaysWithinItsBoundBesideAReaderThatMakesNoCall)
{
    using Horloge = std::chrono::steady_clock;
    constexpr auto INACTIVE = std::chrono::milliseconds(1000);
    constexpr auto DELAI = std::chrono::seconds(150);
    // The log's bound: 4,096 frames of a 1 KiB page and its header.
    constexpr std::uintmax_t BORNE = 4096 * (1024 + 24);
    // What the write of one record puts in the log: its text at least, 64 KiB of frames at most.
    constexpr std::uintmax_t TEXTE = 50000;
    constexpr std::uintmax_t ECRITURE = 64 * 1024;
    std::vector<std::u16string> tabNoms;
    for (int i = 0; i < 10; ++i)
        tabNoms.push_back(u"Nom " + PlatformDepuisUtf8(std::to_string(i)));
    FaitVolume(u"\\inactif.vol", tabNoms);
    Monte(u"\\inactif.vol", OPEN_EXISTING);
    const CEOID oidJournal = Cree(u"Journal");
    Demonte();
    ASSERT_NE(oidJournal, 0u);
    PlatformVolumeInactivite(static_cast<DWORD>(INACTIVE.count()));
    const fs::path Journal = m_Racine / "inactif.vol-wal";

    // The reader is forked before this process opens the volume (no connection crosses the fork),
    // and mounts it before the log holds anything: its snapshot is taken in the log.
    int tabVa[2];
    int tabPret[2];
    ASSERT_EQ(pipe(tabVa), 0);
    ASSERT_EQ(pipe(tabPret), 0);
    stFils Lecteur;
    Lecteur.pid = fork();
    ASSERT_GE(Lecteur.pid, 0);
    if (Lecteur.pid == 0)
    {
        close(tabVa[1]);
        close(tabPret[0]);
        HANDLE h = OuvreDansFils(u"\\inactif.vol", 1);
        char c = 0;
        if (write(tabPret[1], "m", 1) != 1 || read(tabVa[0], &c, 1) != 1)
            _exit(2);
        std::vector<std::u16string> tabLus;
        for (CEOID oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr); oid != 0;
             oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr))
        {
            const std::vector<CEPROPVAL> tab = Lit(h);
            if (tab.size() != 1)
                _exit(3);
            tabLus.emplace_back(tab[0].val.lpwstr);
            if (tabLus.size() == tabNoms.size() / 2 &&
                (write(tabPret[1], "l", 1) != 1 || read(tabVa[0], &c, 1) != 1))
                _exit(2);
        }
        _exit(GetLastError() == ERROR_SEEK && tabLus == tabNoms ? 0 : 3);
    }
    close(tabVa[0]);
    close(tabPret[1]);
    char c = 0;
    ASSERT_EQ(read(tabPret[0], &c, 1), 1);

    Monte(u"\\inactif.vol", OPEN_EXISTING);
    HANDLE h = Ouvre(oidJournal);
    const std::u16string sGrand = u"Z" + std::u16string(TEXTE - 1, u'x');
    const auto bEcrit = [&] {
        CEPROPVAL v = Texte(PROP_NOM, sGrand.c_str());
        return CeWriteRecordProps(h, 0, 1, &v) != 0;
    };
    while (nTaille(Journal) + 2 * ECRITURE < BORNE)
        ASSERT_TRUE(bEcrit());
    ASSERT_EQ(write(tabVa[1], "l", 1), 1);
    ASSERT_EQ(read(tabPret[0], &c, 1), 1);

    // Each write's start, and the log's size once it is done.
    struct stMesure
    {
        Horloge::time_point t;
        std::uintmax_t nLog;
    };
    std::vector<stMesure> tabMesures;
    const Horloge::time_point Debut = Horloge::now();
    for (Horloge::time_point t = Debut;
         (tabMesures.size() * TEXTE <= 3 * BORNE || t - Debut < 6 * INACTIVE) && t - Debut < DELAI;
         t = Horloge::now())
    {
        ASSERT_TRUE(bEcrit());
        tabMesures.push_back({t, nTaille(Journal)});
    }
    EXPECT_GT(tabMesures.size() * TEXTE, 3 * BORNE);
    // Each size of the log against the bound, the write that met it, and the writes begun in the
    // twice INACTIVE before the last one. Starts, not ends: a write that ends late on a loaded
    // machine still committed when it did.
    for (size_t i = 0, k = 0; i < tabMesures.size(); ++i)
    {
        while (tabMesures[i].t - tabMesures[k].t > 2 * INACTIVE)
            ++k;
        const std::uintmax_t nPermis = BORNE + ECRITURE + (i - k + 1) * ECRITURE;
        ASSERT_LE(tabMesures[i].nLog, nPermis) << "write " << i << " of " << tabMesures.size();
    }

    ASSERT_EQ(write(tabVa[1], "l", 1), 1);
    const int nStatut = Lecteur.nStatut();
    EXPECT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0) << nStatut;
    close(tabVa[1]);
    close(tabPret[0]);
}

// A reader of another process holds the log past its bound (reads are kept without calls for an
// hour here), so that this process's try to start the log over fails and its next try is put off
// until the log has grown by its bound again. The reader then lets go and writes, which starts the
// log over from that process: this one tries again at the bound of the new log, which never
// reaches twice its bound.
TEST_F(ObjectStoreTest, TheLogStaysWithinItsBoundWhenAnotherProcessStartsItOverAfterAHeldTry)
{
    constexpr std::uintmax_t BORNE = 4096 * (1024 + 24);
    constexpr std::uintmax_t TEXTE = 50000;
    constexpr std::uintmax_t ECRITURE = 64 * 1024;
    FaitVolume(u"\\reprise.vol", {u"Ada"});
    PlatformVolumeInactivite(3600 * 1000);
    const fs::path Journal = m_Racine / "reprise.vol-wal";
    int tabVa[2];
    int tabPret[2];
    ASSERT_EQ(pipe(tabVa), 0);
    ASSERT_EQ(pipe(tabPret), 0);
    stFils Lecteur;
    Lecteur.pid = fork();
    ASSERT_GE(Lecteur.pid, 0);
    if (Lecteur.pid == 0)
    {
        close(tabVa[1]);
        close(tabPret[0]);
        char c = 0;
        if (read(tabVa[0], &c, 1) != 1)
            _exit(2);
        HANDLE h = OuvreDansFils(u"\\reprise.vol", 1);
        if (CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr) == 0)
            _exit(3);
        if (write(tabPret[1], "l", 1) != 1 || read(tabVa[0], &c, 1) != 1)
            _exit(2);
        CEPROPVAL v = Texte(PROP_NOM, u"Berthe");
        _exit(CeWriteRecordProps(h, 0, 1, &v) != 0 ? 0 : 3);
    }
    close(tabVa[0]);
    close(tabPret[1]);
    char c = 0;
    ASSERT_EQ(write(tabVa[1], "l", 1), 1);
    ASSERT_EQ(read(tabPret[0], &c, 1), 1);

    Monte(u"\\reprise.vol", OPEN_EXISTING);
    HANDLE h = Ouvre(1);
    const std::u16string sGrand = u"Z" + std::u16string(TEXTE - 1, u'x');
    const auto bEcrit = [&] {
        CEPROPVAL v = Texte(PROP_NOM, sGrand.c_str());
        return CeWriteRecordProps(h, 0, 1, &v) != 0;
    };
    // Past the bound: the try there found the reader in the log.
    for (int i = 0; i < 200 && nTaille(Journal) <= BORNE + ECRITURE; ++i)
        ASSERT_TRUE(bEcrit());
    ASSERT_GT(nTaille(Journal), BORNE + ECRITURE);
    ASSERT_EQ(write(tabVa[1], "l", 1), 1);
    const int nStatut = Lecteur.nStatut();
    ASSERT_TRUE(WIFEXITED(nStatut) && WEXITSTATUS(nStatut) == 0) << nStatut;
    EXPECT_LE(nTaille(Journal), ECRITURE);

    std::uintmax_t nPlusGrand = 0;
    for (std::uintmax_t nEcrit = 0; nEcrit <= 3 * BORNE; nEcrit += TEXTE)
    {
        ASSERT_TRUE(bEcrit());
        nPlusGrand = std::max(nPlusGrand, nTaille(Journal));
    }
    EXPECT_LE(nPlusGrand, BORNE + ECRITURE);
    close(tabVa[1]);
    close(tabPret[0]);
}
} // namespace
