// Dates and times as the locale writes them, and the reading back the object model's restrictions
// need. The layer knows one locale for these forms: the user default, French (France).
#include "platform/Locale.h"

#include "Interne.h"
#include "PocketOutlookInterne.h"

#include <string>

namespace
{
// Only the user default, the system default and 0x040C pass; the callers fail any other locale
// with ERROR_INVALID_PARAMETER.
bool bLocaleConnue(LCID nLocale)
{
    return nLocale == LOCALE_USER_DEFAULT || nLocale == LOCALE_SYSTEM_DEFAULT || nLocale == 0x040C;
}

// Appends n as exactly nChiffres digits, zero-padded on the left and cut to its low digits if
// longer: 7 with 2 digits gives "07", and 123 with 2 gives "23". nChiffres must stay within the 8
// units of tab.
void AjouteNombre(std::u16string& s, unsigned n, int nChiffres)
{
    char16_t tab[8];
    for (int i = nChiffres - 1; i >= 0; --i, n /= 10)
        tab[i] = static_cast<char16_t>(u'0' + n % 10);
    s.append(tab, static_cast<size_t>(nChiffres));
}

// Follows the API's buffer convention: a size of 0 asks only for the length, and every count
// includes the terminating zero.
int nRendTexte(const std::u16string& s, LPWSTR pszSortie, int nSortie)
{
    const int nUnites = static_cast<int>(s.size()) + 1;
    if (nSortie == 0)
        return nUnites;
    // A buffer one unit short fails instead of truncating; "05/03/2024" needs 11 units.
    if (pszSortie == nullptr || nSortie < nUnites)
        return Echec(ERROR_INSUFFICIENT_BUFFER, 0);
    s.copy(pszSortie, s.size());
    pszSortie[s.size()] = 0;
    return nUnites;
}

// The time to format: the one given, checked, or now.
bool bHeureAFormater(LCID nLocale, LPCWSTR pszFormat, const SYSTEMTIME* pSysteme, int nSortie,
                     SYSTEMTIME& Heure)
{
    // A format supplied by the caller is never accepted; only the fixed forms below exist.
    if (!bLocaleConnue(nLocale) || pszFormat != nullptr || nSortie < 0)
        return Echec(ERROR_INVALID_PARAMETER, false);
    if (pSysteme == nullptr)
    {
        GetLocalTime(&Heure);
        return true;
    }
    FILETIME ft;
    // SystemTimeToFileTime serves as the validity check and rejects fields such as month 13 or 31
    // April. The converted value itself is discarded.
    if (!SystemTimeToFileTime(pSysteme, &ft))
        return Echec(ERROR_INVALID_PARAMETER, false);
    Heure = *pSysteme;
    return true;
}

// Exactly nChiffres digits.
bool bLitNombre(std::u16string_view s, size_t& n, int nChiffres, unsigned& nValeur)
{
    nValeur = 0;
    for (int i = 0; i < nChiffres; ++i, ++n)
    {
        if (n >= s.size() || s[n] < u'0' || s[n] > u'9')
            return false;
        nValeur = nValeur * 10 + static_cast<unsigned>(s[n] - u'0');
    }
    return true;
}
} // namespace

int GetDateFormatW(LCID nLocale, DWORD, const SYSTEMTIME* pSysteme, LPCWSTR pszFormat,
                   LPWSTR pszDate, int nDate)
{
    SYSTEMTIME h;
    if (!bHeureAFormater(nLocale, pszFormat, pSysteme, nDate, h))
        return 0;
    std::u16string s;
    AjouteNombre(s, h.wDay, 2);
    s += u'/';
    AjouteNombre(s, h.wMonth, 2);
    s += u'/';
    AjouteNombre(s, h.wYear, 4);
    return nRendTexte(s, pszDate, nDate);
}

int GetTimeFormatW(LCID nLocale, DWORD nDrapeaux, const SYSTEMTIME* pSysteme, LPCWSTR pszFormat,
                   LPWSTR pszHeure, int nHeure)
{
    SYSTEMTIME h;
    if (!bHeureAFormater(nLocale, pszFormat, pSysteme, nHeure, h))
        return 0;
    std::u16string s;
    AjouteNombre(s, h.wHour, 2);
    s += u':';
    AjouteNombre(s, h.wMinute, 2);
    // TIME_NOSECONDS drops the ":ss" part, giving "14:07" instead of "14:07:09".
    if (!(nDrapeaux & TIME_NOSECONDS))
    {
        s += u':';
        AjouteNombre(s, h.wSecond, 2);
    }
    return nRendTexte(s, pszHeure, nHeure);
}

// Reads back exactly what the two formatters write: "dd/mm/yyyy", optionally followed by " hh:mm"
// or " hh:mm:ss". Any other character, missing digit or trailing text fails, and bHeure tells
// whether a time was present. Example: "05/03/2024 14:07" gives day 5, month 3, year 2024 and
// 14:07:00, with bHeure true.
bool PlatformLitDateHeureLocale(std::u16string_view s, SYSTEMTIME& Heure, bool& bHeure)
{
    Heure = SYSTEMTIME{};
    unsigned j, m, a, h = 0, mn = 0, sec = 0;
    size_t n = 0;
    // Each separator test checks n against the size first, so s[n++] never reads past the end.
    if (!bLitNombre(s, n, 2, j) || n >= s.size() || s[n++] != u'/' || !bLitNombre(s, n, 2, m) ||
        n >= s.size() || s[n++] != u'/' || !bLitNombre(s, n, 4, a))
        return false;
    bHeure = n < s.size();
    if (bHeure)
    {
        if (s[n++] != u' ' || !bLitNombre(s, n, 2, h) || n >= s.size() || s[n++] != u':' ||
            !bLitNombre(s, n, 2, mn))
            return false;
        if (n < s.size() && (s[n++] != u':' || !bLitNombre(s, n, 2, sec)))
            return false;
        if (n != s.size())
            return false;
    }
    Heure.wYear = static_cast<WORD>(a);
    Heure.wMonth = static_cast<WORD>(m);
    Heure.wDay = static_cast<WORD>(j);
    Heure.wHour = static_cast<WORD>(h);
    Heure.wMinute = static_cast<WORD>(mn);
    Heure.wSecond = static_cast<WORD>(sec);
    FILETIME ft;
    // The fields are only syntax-checked above; the conversion rejects impossible dates and times,
    // so "31/02/2024" fails here.
    return SystemTimeToFileTime(&Heure, &ft) != 0;
}
