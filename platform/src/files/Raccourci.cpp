// Shortcut files: the target's length in characters, '#', then the target in UTF-8
// (docs/shortcuts.md).
#include "Interne.h"
#include "platform/CodePage.h"
#include "platform/DeviceRoot.h"
#include "platform/File.h"
#include "platform/Kernel.h"
#include "platform/Shell.h"

#include <string>
#include <vector>

namespace
{
// A target holds at most this many characters, so a shortcut file is never longer than the
// count, '#' and three UTF-8 bytes per character.
constexpr size_t LONGUEUR_MAX_CIBLE = MAX_PATH - 1;
// The 4 is three count digits and the '#': LONGUEUR_MAX_CIBLE is MAX_PATH - 1, so the count has at
// most three digits, and each UTF-16 unit takes at most three UTF-8 bytes.
constexpr DWORD TAILLE_MAX_RACCOURCI = 4 + LONGUEUR_MAX_CIBLE * 3;

// The target the bytes of a shortcut file name; false when they are no shortcut.
bool bLitCible(const std::vector<uint8_t>& octets, std::u16string& sCible)
{
    size_t i = 0;
    size_t nLongueur = 0;
    // At most four digits are read, so the count cannot overflow. For "12#…" the loop stops at i =
    // 2 with nLongueur 12.
    while (i < octets.size() && i < 4 && octets[i] >= '0' && octets[i] <= '9')
    {
        nLongueur = nLongueur * 10 + (octets[i] - '0');
        ++i;
    }
    // Refused cases: no digit, a fourth digit, nothing after the digits, a byte other than '#', a
    // zero or too long count, and a leading zero. Each count thus has one spelling, and "0#" and
    // "012#" both fail.
    if (i == 0 || i == 4 || i >= octets.size() || octets[i] != '#' || nLongueur == 0 ||
        nLongueur > LONGUEUR_MAX_CIBLE || (octets[0] == '0'))
    {
        return false;
    }
    ++i;
    // The '#' has been skipped. Whatever remains is the UTF-8 target, and an empty rest means no
    // target.
    const int nOctets = static_cast<int>(octets.size() - i);
    if (nOctets <= 0)
    {
        return false;
    }
    const auto* psz = reinterpret_cast<const char*>(octets.data() + i);
    // The first call only counts UTF-16 units. That count must equal the declared length, so a
    // shortcut cut short or with bytes added fails here.
    const int n = MultiByteToWideChar(CP_UTF8, 0, psz, nOctets, nullptr, 0);
    if (n <= 0 || static_cast<size_t>(n) != nLongueur)
    {
        return false;
    }
    sCible.assign(static_cast<size_t>(n), u'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, psz, nOctets, sCible.data(), n) != n)
    {
        return false;
    }
    // A NUL inside the target is refused, because SHGetShortcutTarget copies it out with wcscpy,
    // which would stop at the first NUL.
    return sCible.find(u'\0') == std::u16string::npos;
}

// Closes the handle on every path out.
struct stFichier
{
    HANDLE h;
    ~stFichier()
    {
        if (h != INVALID_HANDLE_VALUE)
        {
            CloseHandle(h);
        }
    }
};
} // namespace

BOOL SHCreateShortcut(LPWSTR pszRaccourci, LPWSTR pszCible)
{
    if (pszRaccourci == nullptr || pszCible == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    // The length is counted in UTF-16 units, the unit bLitCible compares the stored count against.
    const size_t nLongueur = wcslen(pszCible);
    if (nLongueur == 0 || nLongueur > LONGUEUR_MAX_CIBLE)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    try
    {
        // For the four-unit target C:\a the file holds "4#C:\a".
        const std::string sContenu =
            std::to_string(nLongueur) + '#' + PlatformVersUtf8(std::u16string_view(pszCible));
        bool bEcrit = false;
        {
            // CREATE_NEW fails when the file exists, so an existing shortcut is never overwritten.
            // On that failure CreateFileW's own error is left as the last error.
            stFichier Fichier{
                CreateFileW(pszRaccourci, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)};
            if (Fichier.h == INVALID_HANDLE_VALUE)
            {
                return FALSE;
            }
            DWORD nEcrits = 0;
            bEcrit = WriteFile(Fichier.h, sContenu.data(), static_cast<DWORD>(sContenu.size()),
                               &nEcrits, nullptr) &&
                     nEcrits == sContenu.size();
        }
        if (!bEcrit)
        {
            // Half a shortcut would name another target.
            const DWORD nErreur = GetLastError();
            // The inner scope has already closed the handle before the delete. The write's error
            // was saved first because DeleteFileW may change it.
            DeleteFileW(pszRaccourci);
            return Echec(nErreur, FALSE);
        }
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL SHGetShortcutTarget(LPCWSTR pszRaccourci, LPWSTR pszCible, int nMax)
{
    if (pszRaccourci == nullptr || pszCible == nullptr || nMax <= 0)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    try
    {
        stFichier Fichier{CreateFileW(pszRaccourci, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr)};
        if (Fichier.h == INVALID_HANDLE_VALUE)
        {
            return FALSE;
        }
        // One byte more than a shortcut may hold tells a longer file.
        std::vector<uint8_t> octets(TAILLE_MAX_RACCOURCI + 1);
        // One ReadFile may return fewer bytes than asked, so reads go on until end of file or a
        // full buffer.
        DWORD nTotal = 0;
        for (;;)
        {
            DWORD nLus = 0;
            if (!ReadFile(Fichier.h, octets.data() + nTotal,
                          static_cast<DWORD>(octets.size()) - nTotal, &nLus, nullptr))
            {
                return FALSE;
            }
            nTotal += nLus;
            if (nLus == 0 || nTotal == octets.size())
            {
                break;
            }
        }
        octets.resize(nTotal);
        std::u16string sCible;
        // A total above TAILLE_MAX_RACCOURCI means the file holds more than any shortcut can.
        if (nTotal > TAILLE_MAX_RACCOURCI || !bLitCible(octets, sCible))
        {
            return Echec(ERROR_INVALID_DATA, FALSE);
        }
        // Room is needed for the terminator: a five-unit target needs nMax of at least 6.
        if (sCible.size() >= static_cast<size_t>(nMax))
        {
            return Echec(ERROR_INSUFFICIENT_BUFFER, FALSE);
        }
        wcscpy(pszCible, sCible.c_str());
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}
