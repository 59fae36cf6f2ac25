// Tests of the device's files: handles, attributes, moves and copies, folders, listings,
// temporary files, free space and file times.
#include "platform/DeviceRoot.h"
#include "platform/Platform.h"
#include <common/DossierEssai.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
class FileTest : public FixtureFichiers
{
};

TEST_F(FileTest, CreationModesAnswerAsTheDeviceDoes)
{
    struct stCas
    {
        bool bExiste;
        DWORD nCreation;
        bool bSucces;
        DWORD nErreur;
        const char* pszContenuApres;
    };
    // As on the device: CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file but report
    // ERROR_ALREADY_EXISTS. CREATE_ALWAYS and TRUNCATE_EXISTING empty it, and OPEN_EXISTING and
    // TRUNCATE_EXISTING fail on a missing one.
    const stCas aCas[] = {
        {false, CREATE_NEW, true, 0, ""},
        {true, CREATE_NEW, false, ERROR_FILE_EXISTS, "ancien"},
        {false, CREATE_ALWAYS, true, 0, ""},
        {true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {true, OPEN_EXISTING, true, 0, "ancien"},
        {false, OPEN_ALWAYS, true, 0, ""},
        {true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "ancien"},
        {false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {true, TRUNCATE_EXISTING, true, 0, ""},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(std::to_string(cas.nCreation) + (cas.bExiste ? " existing" : " missing"));
        fs::remove(N("f"));
        fs::remove(N("F"));
        if (cas.bExiste)
        {
            Ecrit("f", "ancien");
        }
        // A stale value is set first, so an expected 0 proves that a successful call clears the
        // last error itself.
        SetLastError(1234);
        // The upper-case name must find the lower-case file "f".
        HANDLE h = CreateFileW(D("\\F").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               cas.nCreation, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, cas.bSucces);
        EXPECT_EQ(GetLastError(), cas.nErreur);
        if (h != INVALID_HANDLE_VALUE)
        {
            EXPECT_TRUE(CloseHandle(h));
        }
        if (cas.pszContenuApres != nullptr)
        {
            EXPECT_EQ(Lit("f"), cas.pszContenuApres);
        }
        else
        {
            // A failed open must create the file under neither spelling.
            EXPECT_FALSE(fs::exists(N("f")) || fs::exists(N("F")));
        }
    }
    // A missing parent folder is told apart from a missing file: ERROR_PATH_NOT_FOUND instead of
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(
        CreateFileW(D("\\absent\\f").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileTest, ReadsWritesSeeksAndSizesThroughAHandle)
{
    HANDLE h = CreateFileW(D("\\data.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    // Starts at 7, so the 0 checked below shows the high half was written.
    DWORD nHaut = 7;
    EXPECT_EQ(GetFileSize(h, &nHaut), 10u);
    EXPECT_EQ(nHaut, 0u);

    // 10 bytes minus 4 from the end gives position 6, so the read gets the last four bytes.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char ac[16] = {};
    ASSERT_TRUE(ReadFile(h, ac, sizeof ac, &n, nullptr));
    EXPECT_EQ(std::string(ac, n), "6789");
    ASSERT_TRUE(ReadFile(h, ac, sizeof ac, &n, nullptr));
    EXPECT_EQ(n, 0u) << "the end of the file is no failure";

    // From position 10, moving back 20 would give -10, so the pointer is refused and left where it
    // was.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    LONG nHautPos = 1;
    // With a high half of 1 the position is 2^32 + 5. The call answers only the low half, 5, and
    // clears the last error, so a caller can tell a real low half from INVALID_SET_FILE_POINTER.
    EXPECT_EQ(SetFilePointer(h, 5, &nHautPos, FILE_BEGIN), 5u);
    EXPECT_EQ(GetLastError(), 0u);
    nHautPos = 0;
    EXPECT_EQ(SetFilePointer(h, 0, &nHautPos, FILE_CURRENT), 5u);
    EXPECT_EQ(nHautPos, 1) << "a 64-bit position keeps its high half";
    // Moving back to 4 and cutting there leaves "0123".
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    ASSERT_TRUE(SetEndOfFile(h));
    ASSERT_TRUE(FlushFileBuffers(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 4u);
    ASSERT_TRUE(CloseHandle(h));
    EXPECT_EQ(Lit("data.bin"), "0123");

    // A closed handle is dead for every call, not only for a second close.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(h, ac, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileTest, AccessIsEnforcedOnTheHandle)
{
    Ecrit("f", "abc");
    // Both handles open at once although each asks for share mode 0.
    HANDLE hLecture =
        CreateFileW(D("\\f").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE hEcriture =
        CreateFileW(D("\\f").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hLecture, INVALID_HANDLE_VALUE);
    ASSERT_NE(hEcriture, INVALID_HANDLE_VALUE);
    DWORD n = 9;
    char c = 0;
    // A refused write still sets the count to 0; it started at 9.
    EXPECT_FALSE(WriteFile(hLecture, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(SetEndOfFile(hLecture));
    EXPECT_FALSE(ReadFile(hEcriture, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(hLecture);
    CloseHandle(hEcriture);
    EXPECT_EQ(Lit("f"), "abc");
}

TEST_F(FileTest, TheReadOnlyAttributeHoldsUntilCleared)
{
    Ecrit("lecture", "garde");
    fs::create_directory(N("dossier"));
    // The name matches ignoring case, and a plain file reports FILE_ATTRIBUTE_NORMAL.
    EXPECT_EQ(GetFileAttributesW(D("\\LECTURE").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(D("\\dossier").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(D("\\absent").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    ASSERT_TRUE(SetFileAttributesW(D("\\lecture").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(D("\\lecture").c_str()), FILE_ATTRIBUTE_READONLY);
    // A read-only file refuses every opening for writing, whether it would truncate or not, while
    // reading stays allowed.
    for (DWORD nCreation : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING})
    {
        EXPECT_EQ(
            CreateFileW(D("\\lecture").c_str(), GENERIC_WRITE, 0, nullptr, nCreation, 0, nullptr),
            INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    HANDLE h =
        CreateFileW(D("\\lecture").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_FALSE(DeleteFileW(D("\\lecture").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A folder cannot be the source of a copy, and no copy or replacing move may overwrite the
    // read-only file.
    EXPECT_FALSE(CopyFileW(D("\\dossier").c_str(), D("\\lecture").c_str(), FALSE));
    Ecrit("autre", "autre");
    EXPECT_FALSE(CopyFileW(D("\\autre").c_str(), D("\\lecture").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(
        MoveFileExW(D("\\autre").c_str(), D("\\lecture").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Lit("lecture"), "garde");

    // TRUE refuses an existing destination; copie is new.
    ASSERT_TRUE(CopyFileW(D("\\lecture").c_str(), D("\\copie").c_str(), TRUE));
    EXPECT_EQ(GetFileAttributesW(D("\\copie").c_str()), FILE_ATTRIBUTE_READONLY)
        << "a copy keeps the read-only bit";
    ASSERT_TRUE(SetFileAttributesW(D("\\lecture").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(D("\\lecture").c_str()));
    // DeleteFileW does not remove folders and answers ERROR_ACCESS_DENIED for one.
    EXPECT_FALSE(DeleteFileW(D("\\dossier").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileTest, MovesRefuseAnExistingDestinationUnlessAskedToReplace)
{
    Ecrit("source", "nouveau");
    Ecrit("cible", "ancien");
    // The existing destination is found ignoring case, and neither file changes.
    EXPECT_FALSE(MoveFileW(D("\\source").c_str(), D("\\CIBLE").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Lit("source"), "nouveau");
    EXPECT_EQ(Lit("cible"), "ancien");

    ASSERT_TRUE(
        MoveFileExW(D("\\source").c_str(), D("\\cible").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(N("source")));
    EXPECT_EQ(Lit("cible"), "nouveau");

    fs::create_directory(N("d"));
    // A file can move into a subfolder, and a folder can be renamed with its content.
    ASSERT_TRUE(MoveFileW(D("\\cible").c_str(), D("\\d\\deplace").c_str()));
    ASSERT_TRUE(MoveFileW(D("\\d").c_str(), D("\\e").c_str()));
    EXPECT_EQ(Lit("e/deplace"), "nouveau");
    EXPECT_FALSE(MoveFileW(D("\\absent").c_str(), D("\\x").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileTest, CopiesOverwriteOrRefuseAndLeaveNothingBeside)
{
    Ecrit("source", std::string(200000, 'x'));
    Ecrit("cible", "ancien");
    // TRUE refuses the existing destination and keeps its content.
    EXPECT_FALSE(CopyFileW(D("\\source").c_str(), D("\\cible").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(Lit("cible"), "ancien");
    ASSERT_TRUE(CopyFileW(D("\\source").c_str(), D("\\cible").c_str(), FALSE));
    EXPECT_EQ(Lit("cible"), Lit("source"));
    EXPECT_FALSE(CopyFileW(D("\\absent").c_str(), D("\\cible2").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CopyFileW(D("\\source").c_str(), D("\\absent\\cible").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Only source and cible remain: the failed copies made nothing, and the successful one left no
    // file beside them.
    size_t nEntrees = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(m_dossier))
    {
        ++nEntrees;
    }
    EXPECT_EQ(nEntrees, 2u);
}

// A copy killed while it wrote leaves its hidden file: the next copy into that folder removes it,
// but not the one a running copy holds (locked), nor another name.
TEST_F(FileTest, TheNextCopyRemovesWhatAKilledCopyLeft)
{
    Ecrit("source", "texte");
    Ecrit(".copie-Ab12Cd", "moitie");
    Ecrit(".copie-EnCour", "vivante");
    Ecrit(".copie-autre-nom", "garde");
    // The lock stands for a copy still running. O_CLOEXEC keeps the descriptor out of child
    // processes, and the lock holds until the close at the end.
    const int fd = open(N(".copie-EnCour").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    ASSERT_TRUE(CopyFileW(D("\\source").c_str(), D("\\cible").c_str(), FALSE));
    EXPECT_FALSE(fs::exists(N(".copie-Ab12Cd")));
    EXPECT_TRUE(fs::exists(N(".copie-EnCour")));
    // The removed name and the locked one both have six characters after ".copie-"; the kept name
    // does not.
    EXPECT_TRUE(fs::exists(N(".copie-autre-nom")));
    EXPECT_EQ(Lit("cible"), "texte");
    close(fd);
}

TEST_F(FileTest, FoldersAreCreatedAndRemovedOneLevelAtATime)
{
    // Only the last component is made: with a missing parent the call fails with
    // ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectoryW(D("\\a\\b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    ASSERT_TRUE(CreateDirectoryW(D("\\a").c_str(), nullptr));
    // An existing folder is found ignoring case.
    EXPECT_FALSE(CreateDirectoryW(D("\\A").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(CreateDirectoryW(D("\\a\\b").c_str(), nullptr));
    EXPECT_FALSE(RemoveDirectoryW(D("\\a").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    Ecrit("f", "");
    // RemoveDirectoryW refuses a file with ERROR_DIRECTORY.
    EXPECT_FALSE(RemoveDirectoryW(D("\\f").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_TRUE(RemoveDirectoryW(D("\\a\\b").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(D("\\a").c_str()));
    // Once the folder is gone, its path reports ERROR_PATH_NOT_FOUND rather than a file error.
    EXPECT_FALSE(RemoveDirectoryW(D("\\a").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileTest, PathsOutsideTheRootOrWithWildcardsAreRefused)
{
    struct stCas
    {
        std::u16string sChemin;
        DWORD nErreur;
    };
    // Paths that climb out or are relative report ERROR_PATH_NOT_FOUND. A drive letter, or a
    // wildcard in a name to create, reports ERROR_INVALID_NAME.
    const stCas aCas[] = {
        {D("\\..\\..\\etc"), ERROR_PATH_NOT_FOUND},
        {u"relatif.txt", ERROR_PATH_NOT_FOUND},
        {u"C:\\x", ERROR_INVALID_NAME},
        {D("\\*.txt"), ERROR_INVALID_NAME},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(PlatformVersUtf8(cas.sChemin));
        EXPECT_EQ(
            CreateFileW(cas.sChemin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), cas.nErreur);
        EXPECT_FALSE(CreateDirectoryW(cas.sChemin.c_str(), nullptr));
        EXPECT_EQ(GetFileAttributesW(cas.sChemin.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // The root itself can never be removed.
    EXPECT_FALSE(RemoveDirectoryW(u"\\"));
}

TEST_F(FileTest, ListingsMatchPatternsIgnoringCase)
{
    Ecrit("Un.TXT", "1");
    Ecrit("deux.txt", "22");
    Ecrit("trois", "333");
    // A native name holding a backslash cannot be written as a device path, so no listing may show
    // it.
    Ecrit("sous\\cache", "pas un nom du device");
    fs::create_directory(N("Sous.d"));
    struct stCas
    {
        const char* pszMotif;
        std::vector<std::u16string> tabNoms;
    };
    // "*.*" also matches names without a dot, and "?" stands for exactly one character. The
    // expected order puts capitals first, as an ordinal sort by code unit would.
    const stCas aCas[] = {
        {"\\*.*", {u"Sous.d", u"Un.TXT", u"deux.txt", u"trois"}},
        {"\\*", {u"Sous.d", u"Un.TXT", u"deux.txt", u"trois"}},
        {"\\*.txt", {u"Un.TXT", u"deux.txt"}},
        {"\\?????", {u"trois"}},
        {"\\UN.txt", {u"Un.TXT"}},
        {"\\s*.?", {u"Sous.d"}},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(cas.pszMotif);
        WIN32_FIND_DATAW donnees;
        HANDLE h = FindFirstFileW(D(cas.pszMotif).c_str(), &donnees);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::vector<std::u16string> tabNoms;
        do
        {
            tabNoms.emplace_back(donnees.cFileName);
        } while (FindNextFileW(h, &donnees));
        // A listing ends with FindNextFileW failing and ERROR_NO_MORE_FILES as the last error.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        EXPECT_EQ(tabNoms, cas.tabNoms);
    }
    WIN32_FIND_DATAW donnees;
    HANDLE h = FindFirstFileW(D("\\trois").c_str(), &donnees);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The found entry carries the file's size of 3 bytes and its attributes.
    EXPECT_EQ(donnees.nFileSizeLow, 3u);
    EXPECT_EQ(donnees.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));

    // A pattern with no match reports ERROR_FILE_NOT_FOUND, and a missing folder reports
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstFileW(D("\\*.zip").c_str(), &donnees), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(D("\\absent\\*").c_str(), &donnees), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileTest, SymbolicLinksAreEntriesOfTheirOwnNeverFollowed)
{
    fs::create_directories(N("cible"));
    Ecrit("cible/garde", "garde");
    fs::create_directory_symlink(N("cible"), N("lien"));
    // A link to a folder is reported as a plain file, not as a folder.
    EXPECT_EQ(GetFileAttributesW(D("\\lien").c_str()), FILE_ATTRIBUTE_NORMAL);
    WIN32_FIND_DATAW donnees;
    HANDLE h = FindFirstFileW(D("\\lien").c_str(), &donnees);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(donnees.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(h);
    // A link is removed with DeleteFileW, never with RemoveDirectoryW, and the target's content
    // survives.
    EXPECT_FALSE(RemoveDirectoryW(D("\\lien").c_str()));
    EXPECT_TRUE(DeleteFileW(D("\\lien").c_str()));
    // symlink_status looks at the link itself, not at its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(N("lien"))));
    EXPECT_EQ(Lit("cible/garde"), "garde");
}

TEST_F(FileTest, TemporaryNamesAreMadeExclusively)
{
    WCHAR szTemp[MAX_PATH];
    // The answer is 6, the length without terminator. With a 6-unit buffer the call instead
    // answers 7, the size needed with the terminator.
    EXPECT_EQ(GetTempPathW(MAX_PATH, szTemp), 6u);
    EXPECT_EQ(std::u16string(szTemp), u"\\Temp\\");
    EXPECT_EQ(GetTempPathW(6, szTemp), 7u);

    WCHAR szPremier[MAX_PATH];
    WCHAR szSecond[MAX_PATH];
    // With 0, each call picks an unused name and creates the file, so two calls give two files.
    const UINT n1 = GetTempFileNameW(D().c_str(), u"prefixe", 0, szPremier);
    const UINT n2 = GetTempFileNameW(D().c_str(), u"prefixe", 0, szSecond);
    ASSERT_NE(n1, 0u);
    ASSERT_NE(n2, 0u);
    EXPECT_NE(std::u16string(szPremier), std::u16string(szSecond));
    // Only the first three characters of the prefix are used.
    EXPECT_EQ(std::u16string(szPremier).substr(0, D().size() + 4), D() + u"\\pre");
    EXPECT_EQ(GetFileAttributesW(szPremier), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(szSecond), FILE_ATTRIBUTE_NORMAL);

    // A number of its own becomes the name in upper-case hex with ".tmp", and the call answers
    // that number.
    EXPECT_EQ(GetTempFileNameW(D().c_str(), u"ab", 0x1A2B, szPremier), 0x1A2Bu);
    EXPECT_EQ(std::u16string(szPremier), D() + u"\\ab1A2B.tmp");
    EXPECT_EQ(GetFileAttributesW(szPremier), INVALID_FILE_ATTRIBUTES) << "only the name is made";
    EXPECT_EQ(GetTempFileNameW(D("\\absent").c_str(), u"x", 0, szPremier), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A prefix holding a separator is refused.
    EXPECT_EQ(GetTempFileNameW(D().c_str(), u"..\\", 0, szPremier), 0u);
}

TEST_F(FileTest, FreeSpaceIsThatOfTheVolume)
{
    ULARGE_INTEGER nAppelant{};
    ULARGE_INTEGER nTotal{};
    ULARGE_INTEGER nLibres{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(D().c_str(), &nAppelant, &nTotal, &nLibres));
    EXPECT_GT(nTotal.QuadPart, 0u);
    // The caller's share can never exceed the free space, nor the free space the total.
    EXPECT_LE(nAppelant.QuadPart, nLibres.QuadPart);
    EXPECT_LE(nLibres.QuadPart, nTotal.QuadPart);
    // A null folder and null out-parameters are accepted.
    EXPECT_TRUE(GetDiskFreeSpaceExW(nullptr, nullptr, &nTotal, nullptr));
    EXPECT_FALSE(GetDiskFreeSpaceExW(D("\\absent").c_str(), &nAppelant, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileTest, TimesConvertBothWaysAndSetOnAHandle)
{
    // The fields run year, month, day of week, day, hour, minute, second, millisecond. The day of
    // week given, 0, is ignored on input.
    const SYSTEMTIME st = {2008, 11, 0, 4, 10, 39, 47, 123};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // Counted in 100-nanosecond steps since 1601; the 123 milliseconds give the trailing 1230000.
    EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime,
              128702687871230000ULL);
    SYSTEMTIME retour;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &retour));
    EXPECT_EQ(retour.wYear, 2008);
    EXPECT_EQ(retour.wMonth, 11);
    EXPECT_EQ(retour.wDay, 4);
    // On output the day of week is computed.
    EXPECT_EQ(retour.wDayOfWeek, 2) << "a Tuesday";
    EXPECT_EQ(retour.wHour, 10);
    EXPECT_EQ(retour.wMinute, 39);
    EXPECT_EQ(retour.wSecond, 47);
    EXPECT_EQ(retour.wMilliseconds, 123);

    // The refused cases: February 29 of a non-leap year, month 13, a year before 1601, hour 24 and
    // 1000 milliseconds. Each reports ERROR_INVALID_PARAMETER.
    const SYSTEMTIME aMauvais[] = {{2009, 2, 0, 29, 0, 0, 0, 0},
                                   {2008, 13, 0, 1, 0, 0, 0, 0},
                                   {1600, 12, 0, 31, 0, 0, 0, 0},
                                   {2008, 1, 0, 1, 24, 0, 0, 0},
                                   {2008, 1, 0, 1, 0, 0, 0, 1000}};
    for (const SYSTEMTIME& mauvais : aMauvais)
    {
        EXPECT_FALSE(SystemTimeToFileTime(&mauvais, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // February 29 of a leap year, at its last millisecond, is accepted.
    const SYSTEMTIME bissextile = {2008, 2, 0, 29, 23, 59, 59, 999};
    EXPECT_TRUE(SystemTimeToFileTime(&bissextile, &ft));

    FILETIME local;
    FILETIME utc;
    // Converting to local time and back must give the same UTC value.
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ(utc.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(utc.dwHighDateTime, ft.dwHighDateTime);

    Ecrit("date", "x");
    HANDLE h =
        CreateFileW(D("\\date").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // Only the last-write time is set. Reading it back through the same handle must give the exact
    // value.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    FILETIME lu;
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &lu));
    EXPECT_EQ(lu.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(lu.dwHighDateTime, ft.dwHighDateTime);
    CloseHandle(h);
}
} // namespace
