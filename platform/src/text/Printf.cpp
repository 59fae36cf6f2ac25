// printf-style formatting for UTF-16 and 8-bit text, written once for both widths. Numbers are
// converted by the C library one conversion at a time, with the width and precision already
// taken from the arguments, so that only text and argument reading are done here.
#include "platform/Printf.h"
#include "Interne.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Writes what fits in the caller's buffer, always leaving room for the terminator.
template <typename C> class Sortie
{
public:
    // nTaille counts the terminator's unit; with 0 nothing is ever written, not even the
    // terminator.
    Sortie(C* pBuffer, size_t nTaille) : m_pBuffer(pBuffer), m_nTaille(nTaille) {}

    // Fails, and marks the output as overflowed, once only the terminator's unit is left: with
    // nTaille 4, three units fit and the fourth call fails.
    bool bAjoute(C c)
    {
        if (m_nLongueur + 1 >= m_nTaille)
        {
            m_bDeborde = true;
            return false;
        }
        m_pBuffer[m_nLongueur++] = c;
        return true;
    }
    // Stops at the first unit that does not fit; the units written before it stay.
    bool bRepete(C c, size_t n)
    {
        for (; n > 0; --n)
        {
            if (!bAjoute(c))
            {
                return false;
            }
        }
        return true;
    }
    // Room for units before the terminator: nTaille 8 with 5 written leaves 2, and nTaille 0 or a
    // full buffer leaves 0.
    size_t nPlace() const { return m_nLongueur + 1 < m_nTaille ? m_nTaille - m_nLongueur - 1 : 0; }
    // Terminates what was written even after an overflow, so the caller still gets the truncated
    // text; the result is then -1, otherwise the count without terminator. Writing at m_nLongueur
    // stays in bounds because bAjoute keeps it below nTaille.
    int nTermine()
    {
        if (m_nTaille > 0)
        {
            m_pBuffer[m_nLongueur] = 0;
        }
        return m_bDeborde ? -1 : static_cast<int>(m_nLongueur);
    }
    // Lets the formatter fail the whole call for a reason other than a full buffer, as for %n or a
    // library error.
    void Deborde() { m_bDeborde = true; }

private:
    C* m_pBuffer;
    size_t m_nTaille;
    size_t m_nLongueur = 0;
    bool m_bDeborde = false;
};

// Argument size from the length prefix: only Court and Long64 change how an integer is read, while
// Court and Long choose the text width for c and s.
enum class eTaille
{
    Defaut,
    Court,
    Long,
    Long64
};

// One parsed conversion; nPrecision -1 means no precision, which the C library also reads that way
// when it is passed through '*'.
struct stConversion
{
    // Up to five of '+', ' ', '#' and '0' in the order written; the sixth element stays zero
    // because the array is pasted into the library's format with %s.
    char acDrapeaux[6] = {};
    bool bGauche = false;
    long long nLargeur = 0;
    long long nPrecision = -1;
    eTaille Taille = eTaille::Defaut;
    char cType = 0;
    char16_t cBrut = 0; // the conversion's unit as written, printed when unknown
};

// Lets %g with a huge precision go through cut to this value rather than fail the room check.
constexpr long long PRECISION_MAX_G = 1100;

template <typename C> bool bChiffre(C c)
{
    return c >= '0' && c <= '9';
}

// Saturates: a width beyond any buffer only has to overflow it.
template <typename C> long long nLitNombre(const C*& p)
{
    long long n = 0;
    for (; bChiffre(*p); ++p)
    {
        // Once past 0x7fffffff the value stops growing, so any run of digits stays far inside long
        // long while every digit is still consumed.
        n = n > 0x7fffffff ? n : n * 10 + (*p - '0');
    }
    return n;
}

template <typename C> class Formateur
{
public:
    Formateur(C* pBuffer, size_t nTaille, va_list Arguments) : m_Sortie(pBuffer, nTaille)
    {
        // The formatter reads its own copy, leaving the caller's list where it was; the destructor
        // ends that copy.
        va_copy(m_Arguments, Arguments);
    }
    ~Formateur() { va_end(m_Arguments); }
    // Copying is deleted because a va_list copy needs va_copy and a matching va_end.
    Formateur(const Formateur&) = delete;
    Formateur& operator=(const Formateur&) = delete;

    // Copies text units up to each '%', parses and writes the conversion, and stops at the first
    // failure; the output is terminated in every case, and a null format gives the empty text.
    int nFormate(const C* pszFormat)
    {
        if (pszFormat == nullptr)
        {
            return m_Sortie.nTermine();
        }
        for (const C* p = pszFormat; *p;)
        {
            if (*p != '%')
            {
                if (!m_Sortie.bAjoute(*p++))
                {
                    break;
                }
                continue;
            }
            ++p;
            stConversion Conversion;
            // p points just after '%'; parsing leaves it on the type unit.
            LitConversion(p, Conversion);
            if (Conversion.cType == 0)
            {
                break; // a '%' ending the format
            }
            ++p;
            // %n is never written through: the output is marked overflowed and formatting stops,
            // so the call returns -1.
            if (Conversion.cType == 'n')
            {
                m_Sortie.Deborde();
                break;
            }
            if (!bEcrit(Conversion))
            {
                break;
            }
        }
        return m_Sortie.nTermine();
    }

private:
    // Parses flags, width, precision and length prefixes in that order. Example: for "-08.3llx"
    // bGauche is set, flags are "0", width 8, precision 3, Taille Long64 and cType 'x'.
    void LitConversion(const C*& p, stConversion& Conversion)
    {
        size_t nDrapeaux = 0;
        // A flag beyond the fifth is consumed without being kept.
        for (;; ++p)
        {
            if (*p == '-')
            {
                Conversion.bGauche = true;
            }
            else if ((*p == '+' || *p == ' ' || *p == '#' || *p == '0') && nDrapeaux < 5)
            {
                Conversion.acDrapeaux[nDrapeaux++] = static_cast<char>(*p);
            }
            else if (*p != '+' && *p != ' ' && *p != '#' && *p != '0')
            {
                break;
            }
        }
        if (*p == '*')
        {
            ++p;
            // A negative '*' width means left alignment with its magnitude, so -6 gives width 6
            // and bGauche; reading the int into long long keeps the negation of INT_MIN
            // representable.
            const long long n = va_arg(m_Arguments, int);
            Conversion.bGauche = Conversion.bGauche || n < 0;
            Conversion.nLargeur = n < 0 ? -n : n;
        }
        else
        {
            Conversion.nLargeur = nLitNombre(p);
        }
        if (*p == '.')
        {
            ++p;
            if (*p == '*')
            {
                ++p;
                const int n = va_arg(m_Arguments, int);
                // A negative '*' precision counts as no precision at all.
                Conversion.nPrecision = n < 0 ? -1 : n;
            }
            else
            {
                // A '.' with no digits reads as precision 0.
                Conversion.nPrecision = nLitNombre(p);
            }
        }
        // Prefixes may follow one another and the last size read wins; F, L and N are skipped
        // without changing the size.
        for (bool bSuite = true; bSuite;)
        {
            if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
            {
                Conversion.Taille = eTaille::Long64;
                p += 3;
            }
            else if (p[0] == 'I' && p[1] == '3' && p[2] == '2')
            {
                Conversion.Taille = eTaille::Long;
                p += 3;
            }
            else if (p[0] == 'l' && p[1] == 'l')
            {
                Conversion.Taille = eTaille::Long64;
                p += 2;
            }
            else if (*p == 'l' || *p == 'w')
            {
                Conversion.Taille = eTaille::Long;
                ++p;
            }
            else if (*p == 'h')
            {
                Conversion.Taille = eTaille::Court;
                ++p;
            }
            else if (*p == 'F' || *p == 'L' || *p == 'N')
            {
                ++p;
            }
            else
            {
                bSuite = false;
            }
        }
        // Non-ASCII units become '?', which no case in bEcrit takes, so the default prints cBrut,
        // the unit as written; the end of the format gives cType 0.
        Conversion.cBrut = static_cast<char16_t>(*p);
        Conversion.cType = *p > 0 && *p < 0x80 ? static_cast<char>(*p) : '?';
        if (*p == 0)
        {
            Conversion.cType = 0;
        }
    }

    bool bEcrit(const stConversion& Conversion)
    {
        // Unknown types, '%' among them, print their own unit: "%%" gives one '%' and consumes no
        // argument.
        switch (Conversion.cType)
        {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'p':
            return bEcritEntier(Conversion);
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            return bEcritBibliotheque(Conversion, va_arg(m_Arguments, double));
        case 'c':
        case 'C':
        case 's':
        case 'S':
            return bEcritTexte(Conversion);
        default:
            return m_Sortie.bAjoute(static_cast<C>(Conversion.cBrut));
        }
    }

    // Integers are read as int unless ll or I64 was given; for h the int is cut to 16 bits here
    // and printed with the plain type, so %hu of 70000 prints 4464.
    bool bEcritEntier(stConversion Conversion)
    {
        if (Conversion.cType == 'p')
        {
            // %p reads a pointer and leaves its look to the library.
            return bEcritBibliotheque(Conversion, va_arg(m_Arguments, void*));
        }
        const bool bSigne = Conversion.cType == 'd' || Conversion.cType == 'i';
        if (Conversion.Taille == eTaille::Long64)
        {
            const long long n = va_arg(m_Arguments, long long);
            return bEcritBibliotheque(Conversion, n, "ll");
        }
        const int n = va_arg(m_Arguments, int);
        if (Conversion.Taille == eTaille::Court)
        {
            return bSigne ? bEcritBibliotheque(Conversion, static_cast<int>(static_cast<short>(n)))
                          : bEcritBibliotheque(Conversion,
                                               static_cast<int>(static_cast<unsigned short>(n)));
        }
        return bEcritBibliotheque(Conversion, n);
    }

    // One conversion through the C library, then copied out widened.
    template <typename T>
    bool bEcritBibliotheque(const stConversion& Conversion, T Valeur, const char* pszTaille = "")
    {
        // Width and precision go to the library through '*'. Example: bGauche, flags "+" and size
        // ll with type 'd' give "%-+*.*lld"; the longest spec needs 14 bytes with its terminator.
        char acSpec[32];
        std::snprintf(acSpec, sizeof(acSpec), "%%%s%s*.*%s%c", Conversion.bGauche ? "-" : "",
                      Conversion.acDrapeaux, pszTaille, Conversion.cType);
        // Every conversion but %g prints at least as many units as its precision: a width or
        // precision beyond the room left fails before the library sizes a work buffer for it, so
        // what is built below stays near the buffer's size. %g drops trailing zeros, and no
        // double has more significant digits than the cap.
        const bool bG = (Conversion.cType == 'g' || Conversion.cType == 'G') &&
                        std::strchr(Conversion.acDrapeaux, '#') == nullptr;
        long long nPrecisionUtile = Conversion.nPrecision;
        if (bG && nPrecisionUtile > PRECISION_MAX_G)
        {
            nPrecisionUtile = PRECISION_MAX_G;
        }
        // Example: with 10 units of room, %20d or %.15f fail at once and the whole call returns
        // -1.
        const auto nPlace = static_cast<long long>(m_Sortie.nPlace());
        if (Conversion.nLargeur > nPlace || (!bG && nPrecisionUtile > nPlace))
        {
            m_Sortie.Deborde();
            return false;
        }
        const int nLargeur = static_cast<int>(Conversion.nLargeur);
        const int nPrecision = static_cast<int>(nPrecisionUtile);
        // A first call with no buffer measures the text; a negative count is a library error and
        // fails the call.
        const int nLongueur = std::snprintf(nullptr, 0, acSpec, nLargeur, nPrecision, Valeur);
        if (nLongueur < 0)
        {
            m_Sortie.Deborde();
            return false;
        }
        char acLocal[128];
        // Short texts use the stack, longer ones a heap block of the measured length plus the
        // terminator, freed below.
        char* pTexte = static_cast<size_t>(nLongueur) < sizeof(acLocal)
                           ? acLocal
                           : static_cast<char*>(std::malloc(static_cast<size_t>(nLongueur) + 1));
        if (pTexte == nullptr)
        {
            m_Sortie.Deborde();
            return false;
        }
        std::snprintf(pTexte, static_cast<size_t>(nLongueur) + 1, acSpec, nLargeur, nPrecision,
                      Valeur);
        bool bOk = true;
        for (int i = 0; i < nLongueur && bOk; ++i)
        {
            // Each byte is widened through unsigned char, so bytes from 0x80 keep their value
            // instead of turning negative.
            bOk = m_Sortie.bAjoute(static_cast<C>(static_cast<unsigned char>(pTexte[i])));
        }
        if (pTexte != acLocal)
        {
            std::free(pTexte);
        }
        return bOk;
    }

    // Whether a text or character conversion reads wide text in this form.
    static bool bLarge(const stConversion& Conversion)
    {
        // h always means 8-bit and l or w 16-bit text; with no prefix, lowercase c and s take the
        // form's own width and uppercase the other: %s reads char16_t text in the char16_t form,
        // %S in the char form.
        if (Conversion.Taille == eTaille::Court)
        {
            return false;
        }
        if (Conversion.Taille == eTaille::Long)
        {
            return true;
        }
        const bool bMinuscule = Conversion.cType == 's' || Conversion.cType == 'c';
        return bMinuscule == (sizeof(C) == sizeof(char16_t));
    }

    static C cVers(char16_t c)
    {
        if constexpr (sizeof(C) == sizeof(char16_t))
        {
            return c;
        }
        else
        {
            // A negative result from PlatformOctet1252 prints as '?'.
            const int n = PlatformOctet1252(c);
            return static_cast<C>(n < 0 ? '?' : n);
        }
    }
    static C cVers(char c)
    {
        if constexpr (sizeof(C) == sizeof(char16_t))
        {
            // The byte is passed unsigned, so values from 0x80 reach PlatformCaractere1252 as 0x80
            // to 0xFF.
            return PlatformCaractere1252(static_cast<unsigned char>(c));
        }
        else
        {
            return c;
        }
    }

    // Pads with spaces to the width, before the text or after it when left-aligned; the '0' flag
    // has no effect here. Example: width 5 and "ab" give "   ab", or "ab   " with '-'.
    template <typename S> bool bEcritUnites(const stConversion& Conversion, const S* p, size_t n)
    {
        const size_t nBlancs = static_cast<unsigned long long>(Conversion.nLargeur) > n
                                   ? static_cast<size_t>(Conversion.nLargeur) - n
                                   : 0;
        if (!Conversion.bGauche && !m_Sortie.bRepete(' ', nBlancs))
        {
            return false;
        }
        for (size_t i = 0; i < n; ++i)
        {
            if (!m_Sortie.bAjoute(cVers(p[i])))
            {
                return false;
            }
        }
        return !Conversion.bGauche || m_Sortie.bRepete(' ', nBlancs);
    }

    bool bEcritTexte(const stConversion& Conversion)
    {
        const bool bTexteLarge = bLarge(Conversion);
        if (Conversion.cType == 'c' || Conversion.cType == 'C')
        {
            // A character argument arrives promoted to int and is cut to the unit width chosen by
            // bLarge.
            const int n = va_arg(m_Arguments, int);
            if (bTexteLarge)
            {
                const char16_t c = static_cast<char16_t>(n);
                return bEcritUnites(Conversion, &c, 1);
            }
            const char c = static_cast<char>(n);
            return bEcritUnites(Conversion, &c, 1);
        }
        const void* pTexte = va_arg(m_Arguments, const void*);
        // Never read further than the precision asks, nor than the buffer could take.
        const size_t nMax = Conversion.nPrecision >= 0 ? static_cast<size_t>(Conversion.nPrecision)
                                                       : m_Sortie.nPlace() + 1;
        // A null string prints "(null)" cut by the precision like any text, so %.3s gives "(nu".
        if (pTexte == nullptr)
        {
            const char* pszNul = "(null)";
            return bEcritUnites(Conversion, pszNul, strnlen(pszNul, nMax));
        }
        if (bTexteLarge)
        {
            const auto* psz = static_cast<const char16_t*>(pTexte);
            return bEcritUnites(Conversion, psz, wcsnlen(psz, nMax));
        }
        const auto* psz = static_cast<const char*>(pTexte);
        return bEcritUnites(Conversion, psz, strnlen(psz, nMax));
    }

    Sortie<C> m_Sortie;
    va_list m_Arguments;
};
} // namespace

int vswprintf(char16_t* pszBuffer, size_t nTaille, const char16_t* pszFormat, va_list Arguments)
{
    // A null buffer counts as size 0: nothing is written, any output makes the result -1, and a
    // format producing nothing returns 0.
    Formateur<char16_t> Formateur(pszBuffer, pszBuffer != nullptr ? nTaille : 0, Arguments);
    return Formateur.nFormate(pszFormat);
}

int swprintf(char16_t* pszBuffer, size_t nTaille, const char16_t* pszFormat, ...)
{
    va_list Arguments;
    va_start(Arguments, pszFormat);
    // The list is handed on and only read through the formatter's own copy.
    const int n = vswprintf(pszBuffer, nTaille, pszFormat, Arguments);
    va_end(Arguments);
    return n;
}

int _vsnprintf(char* pszBuffer, size_t nTaille, const char* pszFormat, va_list Arguments)
{
    Formateur<char> Formateur(pszBuffer, pszBuffer != nullptr ? nTaille : 0, Arguments);
    return Formateur.nFormate(pszFormat);
}

int _snprintf(char* pszBuffer, size_t nTaille, const char* pszFormat, ...)
{
    va_list Arguments;
    va_start(Arguments, pszFormat);
    const int n = _vsnprintf(pszBuffer, nTaille, pszFormat, Arguments);
    va_end(Arguments);
    return n;
}
