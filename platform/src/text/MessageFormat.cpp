// FormatMessageW: numbered inserts with printf conversions, escapes, and the system's texts of
// the error codes the stand-in sets.
#include "platform/MessageFormat.h"
#include "Interne.h"
#include "platform/Error.h"
#include "platform/Memory.h"

#include <cstring>

namespace
{
// Longer output fails: nothing the system formats comes near it, and it bounds the work a bad
// width or a runaway text can cause.
constexpr size_t gnLongueurMax = 65535;

// The formatter answers an error code; this one means it succeeded.
constexpr DWORD gnSucces = 0;

// One entry of the built-in message table: an error code and its English text.
struct stMessageSysteme
{
    DWORD nId;
    const char16_t* pszTexte;
};

// Every text ends with CR LF. The last one holds inserts %1 and %2, which are formatted like any
// others, so it needs two arguments unless FORMAT_MESSAGE_IGNORE_INSERTS is set.
constexpr stMessageSysteme gaMessagesSysteme[] = {
    {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough storage is available to process this command.\r\n"},
    {ERROR_OUTOFMEMORY, u"Not enough storage is available to complete this operation.\r\n"},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found.\r\n"},
    {ERROR_DLL_INIT_FAILED, u"A dynamic link library (DLL) initialization routine failed.\r\n"},
    {ERROR_INVALID_FLAGS, u"Invalid flags.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION,
     u"No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {ERROR_NOT_SAME_DEVICE, u"The system cannot move the file to a different disk drive.\r\n"},
    {ERROR_NO_MORE_FILES, u"There are no more files.\r\n"},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device.\r\n"},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning.\r\n"},
    {ERROR_FILE_EXISTS, u"The file exists.\r\n"},
    {ERROR_DISK_FULL, u"There is not enough space on the disk.\r\n"},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_NEGATIVE_SEEK,
     u"An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty.\r\n"},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long.\r\n"},
    {ERROR_DIRECTORY, u"The directory name is invalid.\r\n"},
    {ERROR_INVALID_DATA, u"The data is invalid.\r\n"},
    {ERROR_BAD_FORMAT, u"An attempt was made to load a program with an incorrect format.\r\n"},
    {ERROR_SEEK, u"The drive cannot locate a specific area or track on the disk.\r\n"},
    {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by "
                              u"another process.\r\n"},
    {ERROR_NOT_SUPPORTED, u"The request is not supported.\r\n"},
    {ERROR_DUP_NAME, u"A duplicate name exists on the network.\r\n"},
    {ERROR_NO_DATA, u"The pipe is being closed.\r\n"},
    {ERROR_NO_MORE_ITEMS, u"No more data is available.\r\n"},
    {ERROR_MR_MID_NOT_FOUND, u"The system cannot find message text for message number 0x%1 in "
                             u"the message file for %2.\r\n"},
};

// A linear search; an unknown code gives null, which FormatMessageW reports as
// ERROR_MR_MID_NOT_FOUND.
const char16_t* TexteSysteme(DWORD nId)
{
    for (const stMessageSysteme& message : gaMessagesSysteme)
    {
        if (message.nId == nId)
        {
            return message.pszTexte;
        }
    }
    return nullptr;
}

// Counts the output and writes what fits in the destination, if any: the same formatting runs
// once to measure and once to write, and cannot overrun even if a text changed in between.
class Sortie
{
public:
    // pDest may be null when nCapacite is 0; the measuring pass then stores nothing and only
    // counts.
    Sortie(char16_t* pDest, size_t nCapacite) : m_pDest(pDest), m_nCapacite(nCapacite) {}

    // Fails once gnLongueurMax units have been counted, whatever the capacity. Below that limit a
    // character is always counted, but stored only while it fits the capacity.
    bool Ajoute(char16_t c)
    {
        if (m_nLongueur >= gnLongueurMax)
        {
            return false;
        }
        if (m_nLongueur < m_nCapacite)
        {
            m_pDest[m_nLongueur] = c;
        }
        ++m_nLongueur;
        return true;
    }

    bool Repete(char16_t c, size_t n)
    {
        for (; n > 0; --n)
        {
            if (!Ajoute(c))
            {
                return false;
            }
        }
        return true;
    }

    // The number of units produced so far, including those that did not fit.
    size_t Longueur() const { return m_nLongueur; }

private:
    char16_t* m_pDest;
    size_t m_nCapacite;
    size_t m_nLongueur = 0;
};

// Integer size from the conversion prefix: Defaut and Long read 32 bits, Court reads 16 (h), and
// Long64 reads 64 (I64 or ll).
enum class eTaille
{
    Defaut,
    Court,
    Long,
    Long64
};

// One "!...!" printf conversion.
struct stConversion
{
    bool bGauche = false;
    bool bSigne = false;
    bool bEspace = false;
    bool bAlterne = false;
    bool bZeros = false;
    size_t nLargeur = 0;
    // -1 means no precision was given; LitConversion only ever stores 0 or more.
    long nPrecision = -1;
    eTaille taille = eTaille::Defaut;
    // bLarge is set by l or w and bEtroit by h; EcritTexte uses them to choose between wide and
    // 8-bit text.
    bool bLarge = false;
    bool bEtroit = false;
    // An insert without "!...!" keeps this default and prints as a wide string.
    char16_t cType = u's';
};

bool EstChiffre(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Beyond the output limit a width or precision can only fail, so saturating keeps it exact.
size_t LitNombre(const char16_t*& p)
{
    // The value saturates: once n exceeds gnLongueurMax it stops growing. So "9999999999" yields
    // 99999, never overflows, and still fails when written.
    size_t n = 0;
    for (; EstChiffre(*p); ++p)
    {
        n = n > gnLongueurMax ? n : n * 10 + static_cast<size_t>(*p - u'0');
    }
    return n;
}

// p just past the opening '!'; on success p just past the closing one.
bool LitConversion(const char16_t*& p, stConversion& conversion)
{
    // Flags may come in any order and may repeat. A leading '0' is always taken here as a flag, so
    // a width never starts with zero.
    for (;; ++p)
    {
        if (*p == u'-')
        {
            conversion.bGauche = true;
        }
        else if (*p == u'+')
        {
            conversion.bSigne = true;
        }
        else if (*p == u' ')
        {
            conversion.bEspace = true;
        }
        else if (*p == u'#')
        {
            conversion.bAlterne = true;
        }
        else if (*p == u'0')
        {
            conversion.bZeros = true;
        }
        else
        {
            break;
        }
    }
    // Widths and precisions taken from the arguments would shift every later insert.
    if (*p == u'*')
    {
        return false;
    }
    // No digits give a width of 0, which means no padding.
    conversion.nLargeur = LitNombre(p);
    if (*p == u'.')
    {
        ++p;
        if (*p == u'*')
        {
            return false;
        }
        // A '.' with no digits gives precision 0.
        conversion.nPrecision = static_cast<long>(LitNombre(p));
    }
    // I64 and ll select 64 bits, and I32 is accepted but changes nothing. l or w mean long and
    // wide text, and h means short and 8-bit text.
    if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
    {
        conversion.taille = eTaille::Long64;
        p += 3;
    }
    else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2')
    {
        p += 3;
    }
    else if (p[0] == u'l' && p[1] == u'l')
    {
        conversion.taille = eTaille::Long64;
        p += 2;
    }
    else if (*p == u'l' || *p == u'w')
    {
        conversion.taille = eTaille::Long;
        conversion.bLarge = true;
        ++p;
    }
    else if (*p == u'h')
    {
        conversion.taille = eTaille::Court;
        conversion.bEtroit = true;
        ++p;
    }
    conversion.cType = *p;
    // The two extra tests keep only ASCII types, because memchr compares just the low byte: U+0164
    // would otherwise match 'd'.
    if (std::memchr("diuxXocCsSp", static_cast<int>(conversion.cType), 11) == nullptr ||
        conversion.cType == 0 || conversion.cType > 0x7F)
    {
        return false;
    }
    ++p;
    // The type must be followed directly by the closing '!', so "!dx!" fails.
    if (*p != u'!')
    {
        return false;
    }
    ++p;
    return true;
}

// Padding around a conversion of nLongueur characters.
bool Remplit(Sortie& sortie, const stConversion& conversion, size_t nLongueur, bool bAvant)
{
    // Called once before the text (bAvant true) and once after it. Right alignment pads before,
    // '-' pads after, and nothing is added when the width does not exceed nLongueur. Example:
    // width 5 with 2 characters gives 3 spaces.
    if (conversion.nLargeur <= nLongueur || conversion.bGauche == bAvant)
    {
        return true;
    }
    return sortie.Repete(u' ', conversion.nLargeur - nLongueur);
}

// conversion is taken by value because 'p' sets its own default precision in it.
bool EcritEntier(Sortie& sortie, stConversion conversion, DWORD_PTR nValeur)
{
    unsigned long long nAbsolu;
    const char* pszPrefixe = "";
    unsigned nBase = 10;
    const char* pszChiffres = "0123456789abcdef";
    switch (conversion.cType)
    {
    case u'd':
    case u'i':
    {
        // The argument slot is cut to the size and then sign-extended, so 0xFFFF prints -1 with h
        // and 65535 with no prefix.
        long long nSigne = conversion.taille == eTaille::Court    ? static_cast<int16_t>(nValeur)
                           : conversion.taille == eTaille::Long64 ? static_cast<int64_t>(nValeur)
                                                                  : static_cast<int32_t>(nValeur);
        // Negating in unsigned arithmetic keeps the most negative 64-bit value exact.
        nAbsolu = nSigne < 0 ? 0ULL - static_cast<unsigned long long>(nSigne)
                             : static_cast<unsigned long long>(nSigne);
        pszPrefixe = nSigne < 0 ? "-" : conversion.bSigne ? "+" : conversion.bEspace ? " " : "";
        break;
    }
    case u'p':
        nAbsolu = nValeur;
        nBase = 16;
        pszChiffres = "0123456789ABCDEF";
        if (conversion.nPrecision < 0)
        {
            // A pointer always shows all its digits, in upper case: 16 on a 64-bit build, 8 on a
            // 32-bit one.
            conversion.nPrecision = static_cast<long>(2 * sizeof(void*));
        }
        break;
    default:
        nAbsolu = conversion.taille == eTaille::Court    ? static_cast<uint16_t>(nValeur)
                  : conversion.taille == eTaille::Long64 ? static_cast<uint64_t>(nValeur)
                                                         : static_cast<uint32_t>(nValeur);
        if (conversion.cType == u'o')
        {
            nBase = 8;
        }
        else if (conversion.cType == u'x' || conversion.cType == u'X')
        {
            nBase = 16;
            if (conversion.cType == u'X')
            {
                pszChiffres = "0123456789ABCDEF";
            }
            // '#' adds 0x or 0X only to a non-zero value.
            if (conversion.bAlterne && nAbsolu != 0)
            {
                pszPrefixe = conversion.cType == u'x' ? "0x" : "0X";
            }
        }
        break;
    }

    // 24 places cover the longest case, a 64-bit value in octal, which takes 22 digits.
    char acChiffres[24];
    size_t nChiffres = 0;
    for (unsigned long long n = nAbsolu; n != 0; n /= nBase)
    {
        acChiffres[nChiffres++] = pszChiffres[n % nBase];
    }
    // Without a precision at least one digit; with precision 0 a zero prints nothing.
    size_t nMinimum = conversion.nPrecision < 0 ? 1 : static_cast<size_t>(conversion.nPrecision);
    // '#' with octal guarantees a leading 0 by asking for one digit more than the value has,
    // unless the precision already pads.
    if (conversion.cType == u'o' && conversion.bAlterne && nMinimum <= nChiffres)
    {
        nMinimum = nChiffres + 1;
    }
    size_t nZeros = nMinimum > nChiffres ? nMinimum - nChiffres : 0;
    const size_t nPrefixe = std::strlen(pszPrefixe);
    // The '0' flag fills the width with zeros after the sign or prefix, and only when neither a
    // precision nor '-' is given. Example: -42 with "+06d" gives prefix "-", digits "42" and 6 - 1
    // - 2 = 3 zeros, so "-00042".
    if (conversion.bZeros && !conversion.bGauche && conversion.nPrecision < 0 &&
        conversion.nLargeur > nPrefixe + nZeros + nChiffres)
    {
        nZeros = conversion.nLargeur - nPrefixe - nChiffres;
    }
    const size_t nLongueur = nPrefixe + nZeros + nChiffres;
    if (!Remplit(sortie, conversion, nLongueur, true))
    {
        return false;
    }
    for (const char* p = pszPrefixe; *p; ++p)
    {
        if (!sortie.Ajoute(static_cast<char16_t>(*p)))
        {
            return false;
        }
    }
    if (!sortie.Repete(u'0', nZeros))
    {
        return false;
    }
    // Digits were collected least significant first, so they are emitted in reverse.
    while (nChiffres > 0)
    {
        if (!sortie.Ajoute(static_cast<char16_t>(acChiffres[--nChiffres])))
        {
            return false;
        }
    }
    return Remplit(sortie, conversion, nLongueur, false);
}

// Text and character inserts: wide unless the conversion says 8-bit (code page 1252).
bool EcritTexte(Sortie& sortie, const stConversion& conversion, DWORD_PTR nValeur)
{
    // Upper-case S and C swap the default: they are 8-bit unless l or w is given, while s and c
    // are wide unless h is given.
    const bool bMajuscule = conversion.cType == u'S' || conversion.cType == u'C';
    const bool bEtroit = bMajuscule ? !conversion.bLarge : conversion.bEtroit;
    const bool bCaractere = conversion.cType == u'c' || conversion.cType == u'C';

    char16_t cCaractere = 0;
    const void* pTexte = reinterpret_cast<const void*>(nValeur);
    size_t nLongueur;
    bool bLarge = !bEtroit;
    if (bCaractere)
    {
        // An 8-bit character uses only the low byte of the argument, converted from code page
        // 1252. The single unit is then written like a one-character wide text.
        cCaractere = bEtroit ? PlatformCaractere1252(static_cast<unsigned char>(nValeur))
                             : static_cast<char16_t>(nValeur);
        pTexte = &cCaractere;
        bLarge = true;
        nLongueur = 1;
    }
    else
    {
        if (pTexte == nullptr)
        {
            // A null text prints "(null)", always read as wide.
            pTexte = u"(null)";
            bLarge = true;
        }
        // Never read further than the precision, nor than the output could hold.
        const size_t nMax = conversion.nPrecision >= 0 ? static_cast<size_t>(conversion.nPrecision)
                                                       : gnLongueurMax + 1;
        // The precision limits how many units are read and printed. Without one, reading stops at
        // gnLongueurMax + 1 units, just enough for Ajoute to fail on an over-long text.
        nLongueur = bLarge ? wcsnlen(static_cast<const char16_t*>(pTexte), nMax)
                           : strnlen(static_cast<const char*>(pTexte), nMax);
    }
    if (!Remplit(sortie, conversion, nLongueur, true))
    {
        return false;
    }
    for (size_t i = 0; i < nLongueur; ++i)
    {
        const char16_t c =
            bLarge ? static_cast<const char16_t*>(pTexte)[i]
                   : PlatformCaractere1252(static_cast<const unsigned char*>(pTexte)[i]);
        if (!sortie.Ajoute(c))
        {
            return false;
        }
    }
    return Remplit(sortie, conversion, nLongueur, false);
}

// Answers gnSucces or the error to report.
DWORD Formate(const char16_t* pszFormat, bool bSansInserts, const DWORD_PTR* pArguments,
              DWORD nArguments, Sortie& sortie)
{
    // Every failure of Sortie is reported as a buffer too small.
    const DWORD nDebordement = ERROR_INSUFFICIENT_BUFFER;
    for (const char16_t* p = pszFormat; *p;)
    {
        if (*p != u'%')
        {
            if (!sortie.Ajoute(*p++))
            {
                return nDebordement;
            }
            continue;
        }
        const char16_t* pDebut = p++;
        // An insert number has one or two digits, 1 to 99. A third digit is ordinary text, so
        // "%123" is insert 12 followed by "3".
        if (*p >= u'1' && *p <= u'9')
        {
            DWORD nInsert = static_cast<DWORD>(*p++ - u'0');
            if (EstChiffre(*p))
            {
                nInsert = nInsert * 10 + static_cast<DWORD>(*p++ - u'0');
            }
            stConversion conversion;
            if (bSansInserts)
            {
                // Ignoring inserts copies "%n" and any "!...!" after it verbatim; a '!' that is
                // never closed copies to the end of the text.
                if (*p == u'!')
                {
                    for (++p; *p && *p != u'!'; ++p)
                    {
                    }
                    p += *p == u'!' ? 1 : 0;
                }
                for (; pDebut != p; ++pDebut)
                {
                    if (!sortie.Ajoute(*pDebut))
                    {
                        return nDebordement;
                    }
                }
                continue;
            }
            // LitConversion starts just past the '!' and leaves p after the closing one; a
            // malformed conversion fails the whole call.
            if (*p == u'!' && !LitConversion(++p, conversion))
            {
                return ERROR_INVALID_PARAMETER;
            }
            // nInsert is at least 1, so this check alone keeps pArguments[nInsert - 1] within the
            // nArguments given.
            if (pArguments == nullptr || nInsert > nArguments)
            {
                return ERROR_INVALID_PARAMETER;
            }
            // Each insert takes one DWORD_PTR slot, whatever its conversion size.
            const DWORD_PTR nValeur = pArguments[nInsert - 1];
            const bool bTexte = conversion.cType == u's' || conversion.cType == u'S' ||
                                conversion.cType == u'c' || conversion.cType == u'C';
            if (!(bTexte ? EcritTexte(sortie, conversion, nValeur)
                         : EcritEntier(sortie, conversion, nValeur)))
            {
                return nDebordement;
            }
            continue;
        }
        // A '%' ending the text is dropped; before any other character it stands for that
        // character, so "%%", "%.", "%!" and "% " need no case of their own.
        bool bAjoute = true;
        switch (*p)
        {
        case 0:
            return gnSucces;
        // %0 ends the output at once, without the rest of the text.
        case u'0':
            return gnSucces;
        case u'n':
            // %n gives CR LF.
            bAjoute = sortie.Ajoute(u'\r') && sortie.Ajoute(u'\n');
            break;
        case u'r':
            bAjoute = sortie.Ajoute(u'\r');
            break;
        case u't':
            bAjoute = sortie.Ajoute(u'\t');
            break;
        default:
            bAjoute = sortie.Ajoute(*p);
            break;
        }
        if (!bAjoute)
        {
            return nDebordement;
        }
        ++p;
    }
    return gnSucces;
}

// Records nErreur as the thread's last error and answers 0, the failure value of FormatMessageW.
DWORD Echec(DWORD nErreur)
{
    SetLastError(nErreur);
    return 0;
}
} // namespace

DWORD FormatMessageW(DWORD nDrapeaux, LPCVOID pSource, DWORD nIdMessage, DWORD, LPWSTR pszBuffer,
                     DWORD nTaille, const DWORD_PTR* pArguments, DWORD nArguments)
{
    const bool bChaine = (nDrapeaux & FORMAT_MESSAGE_FROM_STRING) != 0;
    const bool bSysteme = (nDrapeaux & FORMAT_MESSAGE_FROM_SYSTEM) != 0;
    const bool bAlloue = (nDrapeaux & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
    const bool bSansInserts = (nDrapeaux & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    // Exactly one of FROM_STRING and FROM_SYSTEM must be set. pszBuffer is required in both modes,
    // since with ALLOCATE_BUFFER it receives the new buffer's address.
    if (bChaine == bSysteme || pszBuffer == nullptr || (bChaine && pSource == nullptr))
    {
        return Echec(ERROR_INVALID_PARAMETER);
    }
    const char16_t* pszFormat =
        bChaine ? static_cast<const char16_t*>(pSource) : TexteSysteme(nIdMessage);
    if (pszFormat == nullptr)
    {
        return Echec(ERROR_MR_MID_NOT_FOUND);
    }

    // The first pass only measures: it checks the whole format and counts the result before
    // anything is written or allocated.
    Sortie mesure(nullptr, 0);
    const DWORD nErreur = Formate(pszFormat, bSansInserts, pArguments, nArguments, mesure);
    if (nErreur != gnSucces)
    {
        return Echec(nErreur);
    }
    const size_t nLongueur = mesure.Longueur();
    char16_t* pDest = pszBuffer;
    size_t nCapacite = nTaille;
    if (bAlloue)
    {
        // With ALLOCATE_BUFFER, nTaille is a minimum: the buffer holds the message and its
        // terminator, or nTaille units if that is more.
        nCapacite = nLongueur + 1 > nTaille ? nLongueur + 1 : nTaille;
        pDest = static_cast<char16_t*>(LocalAlloc(LMEM_FIXED, nCapacite * sizeof(char16_t)));
        if (pDest == nullptr)
        {
            return Echec(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    else if (nLongueur + 1 > nCapacite)
    {
        // Without allocation, the text and its terminator must fit entirely; nothing is written on
        // failure.
        return Echec(ERROR_INSUFFICIENT_BUFFER);
    }
    // Capacity minus one keeps a unit for the terminator. The second pass formats the same inputs,
    // so its result is not checked again.
    Sortie ecriture(pDest, nCapacite - 1);
    Formate(pszFormat, bSansInserts, pArguments, nArguments, ecriture);
    // The terminator goes right after the text, or at the last unit if the text grew since the
    // first pass.
    pDest[nLongueur < nCapacite - 1 ? nLongueur : nCapacite - 1] = 0;
    // With ALLOCATE_BUFFER, pszBuffer is really an LPWSTR* and receives the LocalAlloc buffer,
    // which the caller then owns.
    if (bAlloue)
    {
        *reinterpret_cast<LPWSTR*>(pszBuffer) = pDest;
    }
    // The count excludes the terminator.
    return static_cast<DWORD>(nLongueur);
}
