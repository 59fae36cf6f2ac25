// National-language functions on ICU: collators for comparisons, simple case mappings and
// normalisation for LCMapStringW.
#include "platform/Locale.h"
#include "DonneesFil.h"
#include "Interne.h"
#include "platform/Error.h"
#include "platform/Testing.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace
{
// The language used whenever the user default, the system default or no language is asked for; it
// maps to "fr_FR" in the table below.
constexpr LCID LOCALE_DEFAUT = 0x040C;

// A locale that NomLocale refuses, set by PlatformRefuseLocale; 0 refuses none. It is atomic
// because any thread may read it while another sets it.
std::atomic<LCID> gnLocaleRefusee{0};

// Pairs a Windows language identifier with the ICU locale name it maps to.
struct stLocale
{
    WORD nLangue;
    const char* pszNom;
};
// Exact language identifiers first, then primary languages (low 10 bits).
constexpr stLocale gtabLocales[] = {
    {0x0404, "zh_TW"}, {0x0804, "zh_CN"}, {0x0409, "en_US"}, {0x0809, "en_GB"},
    {0x040C, "fr_FR"}, {0x080C, "fr_BE"}, {0x0C0C, "fr_CA"}, {0x100C, "fr_CH"},
    {0x0416, "pt_BR"}, {0x0816, "pt_PT"}, {0x041A, "hr_HR"}, {0x0C1A, "sr_Cyrl"},
};
// Keyed by primary language only, so a sublanguage without an exact entry above falls back to the
// bare language name.
constexpr stLocale gtabLangues[] = {
    {1, "ar"},  {2, "bg"},  {4, "zh"},  {5, "cs"},  {6, "da"},  {7, "de"},  {8, "el"},
    {9, "en"},  {10, "es"}, {11, "fi"}, {12, "fr"}, {13, "he"}, {14, "hu"}, {16, "it"},
    {17, "ja"}, {18, "ko"}, {19, "nl"}, {20, "nb"}, {21, "pl"}, {22, "pt"}, {24, "ro"},
    {25, "ru"}, {26, "hr"}, {27, "sk"}, {28, "sq"}, {29, "sv"}, {30, "th"}, {31, "tr"},
    {34, "uk"}, {35, "be"}, {36, "sl"}, {37, "et"}, {38, "lv"}, {39, "lt"}, {42, "vi"},
};

// The ICU name of a locale; null for one the layer does not know (or a test refuses).
const char* NomLocale(LCID nLocale)
{
    if (nLocale != 0 && nLocale == gnLocaleRefusee.load())
    {
        return nullptr;
    }
    // Only the language identifier in the low 16 bits counts; the bits above it are ignored.
    WORD nLangue = static_cast<WORD>(nLocale & 0xFFFF);
    if (nLangue == 0 || nLangue == LOCALE_USER_DEFAULT || nLangue == LOCALE_SYSTEM_DEFAULT)
    {
        nLangue = LOCALE_DEFAUT;
    }
    for (const stLocale& l : gtabLocales)
    {
        if (l.nLangue == nLangue)
        {
            return l.pszNom;
        }
    }
    for (const stLocale& l : gtabLangues)
    {
        // Example: 0x140C has no exact entry, and 0x140C & 0x3FF = 0x0C = 12 finds "fr".
        if (l.nLangue == (nLangue & 0x3FF))
        {
            return l.pszNom;
        }
    }
    return nullptr;
}

// The only flags CompareStringW accepts; any other bit fails with ERROR_INVALID_FLAGS.
constexpr DWORD DRAPEAUX_COMPARAISON =
    NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_STRINGSORT;
// The only flags LCMapStringW accepts; at least one is required, and the two case flags exclude
// each other.
constexpr DWORD DRAPEAUX_MAPPAGE =
    LCMAP_LOWERCASE | LCMAP_UPPERCASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS;

struct FermeCollateur
{
    void operator()(UCollator* p) const { ucol_close(p); }
};

// Collators are costly to open: each thread keeps one per locale and flag set.
UCollator* Collateur(const char* pszLocale, DWORD nDrapeaux)
{
    using Collateurs_t =
        std::map<std::pair<std::string, DWORD>, std::unique_ptr<UCollator, FermeCollateur>>;
    // The map belongs to the calling thread. Each entry closes its collator through FermeCollateur
    // when it is destroyed.
    Collateurs_t& Collateurs = PlatformPieceFil<Collateurs_t>(PIECE_COLLATEURS);
    // operator[] creates an empty entry on first use. After a failed open the entry stays empty,
    // and the next call tries again.
    auto& p = Collateurs[{pszLocale, nDrapeaux}];
    if (p == nullptr)
    {
        UErrorCode nErreur = U_ZERO_ERROR;
        std::unique_ptr<UCollator, FermeCollateur> pNouveau(ucol_open(pszLocale, &nErreur));
        if (U_FAILURE(nErreur))
        {
            return nullptr;
        }
        // Flags map to strength as follows. With neither flag, tertiary strength keeps case and
        // accents significant. Ignoring case drops to secondary. Ignoring accents drops to
        // primary, with the separate case level switched on when case must still count. Example:
        // NORM_IGNORENONSPACE alone makes "é" equal "e" but not "E".
        const bool bCasse = (nDrapeaux & NORM_IGNORECASE) == 0;
        const bool bAccents = (nDrapeaux & NORM_IGNORENONSPACE) == 0;
        UColAttributeValue nForce = UCOL_TERTIARY;
        if (!bAccents)
        {
            // Accents ignored, case still counting: the case level alone is kept above letters.
            nForce = UCOL_PRIMARY;
            ucol_setAttribute(pNouveau.get(), UCOL_CASE_LEVEL, bCasse ? UCOL_ON : UCOL_OFF,
                              &nErreur);
        }
        else if (!bCasse)
        {
            nForce = UCOL_SECONDARY;
        }
        ucol_setAttribute(pNouveau.get(), UCOL_STRENGTH, nForce, &nErreur);
        if ((nDrapeaux & NORM_IGNORESYMBOLS) != 0)
        {
            // Shifted handling makes spaces and punctuation ignorable at these strengths, so
            // "co-op" and "coop" compare equal.
            ucol_setAttribute(pNouveau.get(), UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &nErreur);
        }
        // The attribute calls share nErreur, so one check covers them all. On failure pNouveau
        // closes the collator, and the cache entry stays empty.
        if (U_FAILURE(nErreur))
        {
            return nullptr;
        }
        p = std::move(pNouveau);
    }
    return p.get();
}

// Decides what NORM_IGNORESYMBOLS removes in LCMapStringW: punctuation, symbols and space
// separators. Letters, digits, marks, controls and line or paragraph separators stay.
bool EstSymbole(UChar32 c)
{
    switch (u_charType(c))
    {
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
    case U_SPACE_SEPARATOR:
        return true;
    default:
        return false;
    }
}

// Each code point through f (UChar32 -> UChar32, or -1 to drop it).
template <typename Fonction> std::u16string Transforme(std::u16string_view s, Fonction f)
{
    std::u16string sResultat;
    sResultat.reserve(s.size());
    for (size_t i = 0; i < s.size();)
    {
        UChar32 c;
        // U16_NEXT advances i by one or two units, so a surrogate pair reaches f as a single code
        // point.
        U16_NEXT(s.data(), i, s.size(), c);
        const UChar32 cNouveau = f(c);
        if (cNouveau >= 0)
        {
            char16_t ac[2];
            // PlatformEncodeUtf16 fills ac, and its result is the number of units appended.
            sResultat.append(ac, PlatformEncodeUtf16(static_cast<char32_t>(cNouveau), ac));
        }
    }
    return sResultat;
}

// Accents removed: decomposed, non-spacing marks dropped, composed again.
bool SansAccents(std::u16string& s)
{
    UErrorCode nErreur = U_ZERO_ERROR;
    const UNormalizer2* pNfd = unorm2_getNFDInstance(&nErreur);
    const UNormalizer2* pNfc = unorm2_getNFCInstance(&nErreur);
    if (U_FAILURE(nErreur))
    {
        return false;
    }
    // Decomposition can lengthen the text, so the buffer allows four units per input unit plus a
    // margin. A text needing more makes ICU report an overflow, and SansAccents returns false.
    std::u16string sDecompose(s.size() * 4 + 4, u'\0');
    const int32_t n =
        unorm2_normalize(pNfd, s.data(), static_cast<int32_t>(s.size()), sDecompose.data(),
                         static_cast<int32_t>(sDecompose.size()), &nErreur);
    if (U_FAILURE(nErreur))
    {
        return false;
    }
    sDecompose.resize(static_cast<size_t>(n));
    // After NFD an accented letter is a base plus a combining mark, e.g. "é" becomes "e" + U+0301,
    // so dropping non-spacing marks leaves "e".
    sDecompose = Transforme(sDecompose,
                            [](UChar32 c) { return u_charType(c) == U_NON_SPACING_MARK ? -1 : c; });
    s.assign(sDecompose.size() + 4, u'\0');
    const int32_t nCompose =
        unorm2_normalize(pNfc, sDecompose.data(), static_cast<int32_t>(sDecompose.size()), s.data(),
                         static_cast<int32_t>(s.size()), &nErreur);
    if (U_FAILURE(nErreur))
    {
        return false;
    }
    s.resize(static_cast<size_t>(nCompose));
    return true;
}

UChar32 Majuscule(UChar32 c)
{
    return u_toupper(c);
}

UChar32 Minuscule(UChar32 c)
{
    return u_tolower(c);
}

// The case change of a text in place; surrogate pairs change as one character when their
// mapping stays in the same plane.
LPWSTR ChangeCasse(LPWSTR psz, UChar32 (*pfn)(UChar32))
{
    // A value below 0x10000 is not a pointer but one character carried in the pointer itself. The
    // mapped character comes back the same way, or as 0 when it lies outside the Basic
    // Multilingual Plane.
    if (reinterpret_cast<uintptr_t>(psz) < 0x10000)
    {
        const UChar32 c = pfn(static_cast<UChar32>(reinterpret_cast<uintptr_t>(psz)));
        return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(c <= 0xFFFF ? c : 0));
    }
    for (size_t i = 0; psz[i] != 0;)
    {
        const size_t nDebut = i;
        UChar32 c;
        U16_NEXT_UNSAFE(psz, i, c);
        const UChar32 cNouveau = pfn(c);
        // A mapping is written back only when it takes as many units as the original, so the text
        // never changes length. A character whose mapping would cross planes is left as it was.
        if (static_cast<size_t>(U16_LENGTH(cNouveau)) == i - nDebut)
        {
            size_t j = nDebut;
            U16_APPEND_UNSAFE(psz, j, cNouveau);
        }
    }
    return psz;
}
} // namespace

LCID GetThreadLocale()
{
    // The thread's data may be absent; a thread with no data, or with locale 0 recorded, gets the
    // default.
    const stDonneesFil* pDonnees = PlatformDonneesFilLues();
    return pDonnees != nullptr && pDonnees->nLocale != 0 ? pDonnees->nLocale : LOCALE_DEFAUT;
}

WORD GetUserDefaultLangID()
{
    // Always the language of the default locale, whatever the thread has set.
    return static_cast<WORD>(LOCALE_DEFAUT & 0xFFFF);
}

BOOL SetThreadLocale(LCID nLocale)
{
    // Only locales NomLocale can map are accepted, so a locale refused by PlatformRefuseLocale
    // fails here too.
    if (NomLocale(nLocale) == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    const WORD nLangue = static_cast<WORD>(nLocale & 0xFFFF);
    // The user and system defaults are stored as 0x040C, so GetThreadLocale reports a concrete
    // locale.
    PlatformDonneesFil().nLocale =
        nLangue == LOCALE_USER_DEFAULT || nLangue == LOCALE_SYSTEM_DEFAULT ? LOCALE_DEFAUT
                                                                           : nLocale;
    return TRUE;
}

int CompareStringW(LCID nLocale, DWORD nDrapeaux, LPCWSTR psz1, int n1, LPCWSTR psz2, int n2)
{
    const char* pszLocale = NomLocale(nLocale);
    // A length of -1 means the text runs to its terminating zero, which ucol_strcoll accepts as
    // is; any lower length fails.
    if (pszLocale == nullptr || psz1 == nullptr || psz2 == nullptr || n1 < -1 || n2 < -1)
    {
        return Echec(ERROR_INVALID_PARAMETER, 0);
    }
    if ((nDrapeaux & ~DRAPEAUX_COMPARAISON) != 0)
    {
        return Echec(ERROR_INVALID_FLAGS, 0);
    }
    try
    {
        // SORT_STRINGSORT changes nothing in the collator, so it is removed from the cache key and
        // both forms share one collator.
        UCollator* pCollateur = Collateur(pszLocale, nDrapeaux & ~SORT_STRINGSORT);
        if (pCollateur == nullptr)
        {
            return Echec(ERROR_INVALID_PARAMETER, 0);
        }
        // ucol_strcoll answers -1, 0 or 1; adding 2 gives CSTR_LESS_THAN, CSTR_EQUAL or
        // CSTR_GREATER_THAN (1, 2, 3).
        return 2 + ucol_strcoll(pCollateur, psz1, n1, psz2, n2);
    }
    catch (...)
    {
        // Growing the collator map or building its key string can throw std::bad_alloc, which this
        // turns into a plain failure.
        return Echec(ERROR_NOT_ENOUGH_MEMORY, 0);
    }
}

int LCMapStringW(LCID nLocale, DWORD nDrapeaux, LPCWSTR pszSource, int nSource, LPWSTR pszDest,
                 int nDest)
{
    if (NomLocale(nLocale) == nullptr || pszSource == nullptr || nSource == 0 || nSource < -1 ||
        nDest < 0 || (nDest > 0 && pszDest == nullptr))
    {
        return Echec(ERROR_INVALID_PARAMETER, 0);
    }
    // Example: LCMAP_UPPERCASE | NORM_IGNORESYMBOLS is valid. Zero flags, both case flags
    // together, or any flag outside DRAPEAUX_MAPPAGE fail.
    if ((nDrapeaux & ~DRAPEAUX_MAPPAGE) != 0 || nDrapeaux == 0 ||
        (nDrapeaux & (LCMAP_LOWERCASE | LCMAP_UPPERCASE)) == (LCMAP_LOWERCASE | LCMAP_UPPERCASE))
    {
        return Echec(ERROR_INVALID_FLAGS, 0);
    }
    try
    {
        // With -1 the terminating zero is counted and mapped too, so it reaches the destination
        // and the returned count. With an explicit length no zero is added.
        const size_t n = nSource == -1 ? wcslen(pszSource) + 1 : static_cast<size_t>(nSource);
        std::u16string s(pszSource, n);
        // Accents go first, then symbols, then case, so a letter stripped of its accent is cased
        // like the plain letter.
        if ((nDrapeaux & NORM_IGNORENONSPACE) != 0 && !SansAccents(s))
        {
            return Echec(ERROR_INVALID_PARAMETER, 0);
        }
        if ((nDrapeaux & NORM_IGNORESYMBOLS) != 0)
        {
            s = Transforme(s, [](UChar32 c) { return EstSymbole(c) ? -1 : c; });
        }
        if ((nDrapeaux & LCMAP_UPPERCASE) != 0)
        {
            s = Transforme(s, Majuscule);
        }
        else if ((nDrapeaux & LCMAP_LOWERCASE) != 0)
        {
            s = Transforme(s, Minuscule);
        }
        if (s.size() > static_cast<size_t>(INT32_MAX))
        {
            return Echec(ERROR_INVALID_PARAMETER, 0);
        }
        // The result is counted in UTF-16 units and may be shorter than the source once accents or
        // symbols are dropped.
        const int nResultat = static_cast<int>(s.size());
        // A destination size of 0 asks only for the length needed.
        if (nDest == 0)
        {
            return nResultat;
        }
        if (nResultat > nDest)
        {
            return Echec(ERROR_INSUFFICIENT_BUFFER, 0);
        }
        s.copy(pszDest, s.size());
        return nResultat;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, 0);
    }
}

LPWSTR CharUpperW(LPWSTR psz)
{
    return ChangeCasse(psz, Majuscule);
}

LPWSTR CharLowerW(LPWSTR psz)
{
    return ChangeCasse(psz, Minuscule);
}

void PlatformRefuseLocale(LCID nLocale)
{
    gnLocaleRefusee = nLocale;
}
