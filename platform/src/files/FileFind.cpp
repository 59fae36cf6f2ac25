// Directory listings and temporary files of the device. A listing is taken whole when the search
// starts, so files made or removed while it runs do not disturb it.
#include "FichierInterne.h"
#include "Interne.h"
#include "ObjetNoyau.h"
#include "platform/DeviceRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A listing in progress.
class CXRechercheOuverte : public CXObjetNoyau
{
public:
    // Sorted snapshot of the matching entries; nSuivante is the index of the next one to hand out,
    // and it starts at 1 because FindFirstFileW returns entry 0 itself.
    std::vector<WIN32_FIND_DATAW> tabEntrees;
    size_t nSuivante = 0;
};

// Case ignored; "*.*" also matches names without a dot, as on the device.
bool Correspond(std::u16string_view sMotif, std::u16string_view sNom)
{
    // The "*.*" test comes first so that "README" is listed too; every other pattern goes through
    // the general matcher with case ignored.
    return sMotif == u"*.*" || PlatformCorrespondMotif(sMotif, sNom, false);
}

void CopieEntree(const WIN32_FIND_DATAW& Entree, WIN32_FIND_DATAW* pDonnees)
{
    *pDonnees = Entree;
}
} // namespace

bool PlatformCorrespondMotif(std::u16string_view sMotif, std::u16string_view sNom, bool bCasse)
{
    // Iterative matching that backtracks to the last star only.
    const auto egal = [bCasse](char16_t a, char16_t b) {
        return bCasse ? a == b : towlower16(a) == towlower16(b);
    };
    size_t m = 0;
    size_t n = 0;
    size_t nEtoile = std::u16string_view::npos;
    size_t nReprise = 0;
    while (n < sNom.size())
    {
        if (m < sMotif.size() && (sMotif[m] == u'?' || egal(sMotif[m], sNom[n])))
        {
            ++m;
            ++n;
        }
        else if (m < sMotif.size() && sMotif[m] == u'*')
        {
            nEtoile = m++;
            nReprise = n;
        }
        else if (nEtoile != std::u16string_view::npos)
        {
            m = nEtoile + 1;
            n = ++nReprise;
        }
        else
        {
            return false;
        }
    }
    while (m < sMotif.size() && sMotif[m] == u'*')
    {
        ++m;
    }
    return m == sMotif.size();
}

HANDLE FindFirstFileW(LPCWSTR pszMotif, WIN32_FIND_DATAW* pDonnees)
{
    if (pszMotif == nullptr || pDonnees == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    const std::u16string_view sMotifComplet(pszMotif);
    // The folder part, separator included, goes through PlatformNatifFichier, so a wildcard in a
    // folder name fails as ERROR_INVALID_NAME. Only the last part is a pattern, and an empty one
    // matches no name.
    const size_t nSeparateur = sMotifComplet.find_last_of(u"\\/");
    if (nSeparateur == std::u16string_view::npos)
    {
        return Echec(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
    const std::u16string sDossier(sMotifComplet.substr(0, nSeparateur + 1));
    const std::u16string_view sMotif = sMotifComplet.substr(nSeparateur + 1);
    std::string sNatif;
    if (!PlatformNatifFichier(sDossier.c_str(), sNatif))
    {
        return INVALID_HANDLE_VALUE;
    }
    struct stat etat;
    if (stat(sNatif.c_str(), &etat) != 0 || !S_ISDIR(etat.st_mode))
    {
        return Echec(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
    std::shared_ptr<CXRechercheOuverte> pRecherche;
    try
    {
        pRecherche = std::make_shared<CXRechercheOuverte>();
        std::error_code ec;
        // directory_iterator never yields "." or "..". An error stops the scan quietly, keeping
        // what was already gathered.
        for (fs::directory_iterator it(sNatif, ec), fin; !ec && it != fin; it.increment(ec))
        {
            const std::u16string sNom = PlatformDepuisUtf8(it->path().filename().string());
            struct stat etatEntree;
            // A name the device could not hold (a backslash in it would read as a separator
            // once joined to its folder) is not listed.
            if (sNom.size() >= MAX_PATH || sNom.find(u'\\') != std::u16string::npos ||
                !Correspond(sMotif, sNom) || lstat(it->path().c_str(), &etatEntree) != 0)
            {
                continue;
            }
            WIN32_FIND_DATAW Entree{};
            Entree.dwFileAttributes = PlatformAttributsEtat(etatEntree);
            Entree.ftCreationTime = PlatformFiletimeEtat(etatEntree.st_ctim);
            Entree.ftLastAccessTime = PlatformFiletimeEtat(etatEntree.st_atim);
            Entree.ftLastWriteTime = PlatformFiletimeEtat(etatEntree.st_mtim);
            if (!S_ISDIR(etatEntree.st_mode))
            {
                const auto nTaille = static_cast<uint64_t>(etatEntree.st_size);
                Entree.nFileSizeHigh = static_cast<DWORD>(nTaille >> 32);
                Entree.nFileSizeLow = static_cast<DWORD>(nTaille);
            }
            std::copy(sNom.begin(), sNom.end(), Entree.cFileName);
            pRecherche->tabEntrees.push_back(Entree);
        }
        // Sorted by raw code units, case counted: "B" comes before "a". The order does not depend
        // on the system's directory order.
        std::sort(pRecherche->tabEntrees.begin(), pRecherche->tabEntrees.end(),
                  [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
                      return std::u16string_view(a.cFileName) < std::u16string_view(b.cFileName);
                  });
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
    }
    if (pRecherche->tabEntrees.empty())
    {
        return Echec(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
    // Copied out before pRecherche is moved into the handle. The caller's buffer is written only
    // once the handle exists.
    const WIN32_FIND_DATAW Premiere = pRecherche->tabEntrees[0];
    pRecherche->nSuivante = 1;
    HANDLE h = PlatformNouveauHandle(std::move(pRecherche));
    if (h == nullptr)
    {
        return INVALID_HANDLE_VALUE;
    }
    CopieEntree(Premiere, pDonnees);
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL FindNextFileW(HANDLE hRecherche, WIN32_FIND_DATAW* pDonnees)
{
    const std::shared_ptr<CXRechercheOuverte> pRecherche =
        PlatformObjetHandle<CXRechercheOuverte>(hRecherche);
    if (pRecherche == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    if (pDonnees == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    // After the last entry, every further call fails with ERROR_NO_MORE_FILES and the handle stays
    // open.
    if (pRecherche->nSuivante >= pRecherche->tabEntrees.size())
    {
        return Echec(ERROR_NO_MORE_FILES, FALSE);
    }
    CopieEntree(pRecherche->tabEntrees[pRecherche->nSuivante++], pDonnees);
    return TRUE;
}

BOOL FindClose(HANDLE hRecherche)
{
    // Only a search handle: a file handle closes through CloseHandle.
    if (PlatformObjetHandle<CXRechercheOuverte>(hRecherche) == nullptr)
    {
        return FALSE;
    }
    return CloseHandle(hRecherche);
}

DWORD GetTempPathW(DWORD nTaille, LPWSTR pszChemin)
{
    // Six characters. With no buffer, or one of six units or fewer, it returns 7, the room needed
    // with the terminator. On success it returns 6, the length without the terminator.
    constexpr std::u16string_view sTemp = u"\\Temp\\";
    if (pszChemin == nullptr || nTaille <= sTemp.size())
    {
        return static_cast<DWORD>(sTemp.size() + 1);
    }
    std::copy(sTemp.begin(), sTemp.end(), pszChemin);
    pszChemin[sTemp.size()] = 0;
    return static_cast<DWORD>(sTemp.size());
}

UINT GetTempFileNameW(LPCWSTR pszDossier, LPCWSTR pszPrefixe, UINT nUnique, LPWSTR pszNom)
{
    if (pszDossier == nullptr || pszNom == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, 0u);
    }
    std::u16string sBase(pszDossier);
    // The name is folder, at most three prefix characters, four uppercase hex digits and ".tmp".
    // Folder "\Temp\", prefix "abc" and number 0x1A2 give "\Temp\abc01A2.tmp".
    if (sBase.empty() || !PlatformEstSeparateur(sBase.back()))
    {
        sBase += u'\\';
    }
    if (pszPrefixe != nullptr)
    {
        sBase.append(pszPrefixe, wcsnlen(pszPrefixe, 3));
    }
    // Folder, prefix, four digits and ".tmp" must fit MAX_PATH with the terminator.
    if (sBase.size() + 8 >= MAX_PATH)
    {
        return Echec(ERROR_INVALID_NAME, 0u);
    }
    std::string sDossierNatif;
    // The native folder is everything up to the last separator, so the prefix is excluded.
    if (!PlatformNatifFichier(sBase.substr(0, sBase.find_last_of(u"\\/") + 1).c_str(),
                              sDossierNatif))
    {
        return 0;
    }
    auto Nom = [&](UINT n) {
        static const char16_t szHex[] = u"0123456789ABCDEF";
        std::u16string s = sBase;
        for (int nDecalage = 12; nDecalage >= 0; nDecalage -= 4)
        {
            s += szHex[(n >> nDecalage) & 0xF];
        }
        return s + u".tmp";
    };
    if (nUnique != 0)
    {
        // A given number only builds the name: no file is created and the folder is not checked.
        // Only its low 16 bits are used.
        const std::u16string s = Nom(nUnique & 0xFFFF);
        std::copy(s.begin(), s.end(), pszNom);
        pszNom[s.size()] = 0;
        return nUnique & 0xFFFF;
    }
    struct stat etat;
    if (stat(sDossierNatif.c_str(), &etat) != 0 || !S_ISDIR(etat.st_mode))
    {
        return Echec(ERROR_PATH_NOT_FOUND, 0u);
    }
    // Start at a number that differs from one call to the next, then take the first free one;
    // O_EXCL makes the name ours even when another process races for it.
    static std::atomic<UINT> gnDepart{static_cast<UINT>(getpid())};
    const UINT nDepart = gnDepart.fetch_add(1);
    for (UINT i = 0; i < 0xFFFF; ++i)
    {
        // n runs over 1 to 0xFFFF, never 0, with each tried once. Start 0xFFFF with i 0 gives
        // (0xFFFF % 0xFFFF) + 1 = 1.
        const UINT n = ((nDepart + i) % 0xFFFF) + 1;
        const std::u16string s = Nom(n);
        std::string sNatif;
        if (!PlatformNatifFichier(s.c_str(), sNatif))
        {
            return 0;
        }
        // The empty file is left in place, so the name stays taken until the caller removes it.
        const int fd = open(sNatif.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            close(fd);
            std::copy(s.begin(), s.end(), pszNom);
            pszNom[s.size()] = 0;
            SetLastError(ERROR_SUCCESS);
            return n;
        }
        // Any failure other than a name already taken stops the search at once.
        if (errno != EEXIST)
        {
            return Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), 0u);
        }
    }
    return Echec(ERROR_FILE_EXISTS, 0u);
}
