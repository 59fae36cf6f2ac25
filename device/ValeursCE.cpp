// Property values of the object store and language values, converted both ways by CE type.
#include "ValeursCE.h"

#include "ErreursCE.h"

#include <runtime/base/Memoire.h>
#include <runtime/dates/DateHeure.h>
#include <runtime/values/CXValeur.h>

#include <platform/Text.h>
#include <platform/Time.h>

#include <cstring>

namespace
{
constexpr uint32_t MS_MIDI = 12u * 3600u * 1000u;

uint64_t nDepuisFileTime(const FILETIME& ft)
{
    // The high half is shifted above the low half, so high 1 and low 5 give 4294967296 + 5 =
    // 4294967301, a count of 100-nanosecond ticks.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FileTimeDe(uint64_t n)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(n);
    // The inverse of nDepuisFileTime: the cast keeps the low 32 bits and the shift keeps the high
    // 32 bits, so the two functions round-trip any 64-bit count.
    ft.dwHighDateTime = static_cast<DWORD>(n >> 32);
    return ft;
}

bool bDateHeureZero(const DATEHEURE& d)
{
    return d.nJour == 0 && d.nMois == 0 && d.nAnnee == 0 && d.nMillisecondes == 0;
}

bool bLocaleVersFileTime(const DATEHEURE& d, uint64_t& nFileTime)
{
    // An all-zero date-time maps to FILETIME 0, the same value bFileTimeVersDateHeure turns back
    // into the empty date-time, so the empty date survives a round trip.
    if (bDateHeureZero(d))
    {
        nFileTime = 0;
        return true;
    }
    SYSTEMTIME Heure;
    DateHeureVersSystemTime(d, Heure);
    FILETIME Locale, Utc;
    // The date-time is first read as local time, then moved to UTC; a date the system calls
    // invalid, or a failed shift, answers false and leaves nFileTime unchanged.
    if (!SystemTimeToFileTime(&Heure, &Locale) || !LocalFileTimeToFileTime(&Locale, &Utc))
        return false;
    nFileTime = nDepuisFileTime(Utc);
    return true;
}

// The value as a wide text the caller frees with LibereMemoire; null when the value has no text
// form or, with bMemoire set, when the heap refused it.
char16_t* pszCopieTexte(const CXValeur& Valeur, bool& bMemoire)
{
    bMemoire = false;
    // The conversion works on a copy, so the caller's value keeps its type.
    CXValeur Texte(Valeur);
    if (Texte.nGetType() != TYPE_CHAINE)
    {
        const int32_t nStatut = Texte.nConvertit(TYPE_CHAINE);
        bMemoire = nStatut == STATUT_VALEUR_MEMOIRE;
        // Only the status equal to STATUT_VALEUR_MEMOIRE sets bMemoire; any higher status means
        // the value has no text form, and the caller gets null with bMemoire false.
        if (nStatut >= STATUT_VALEUR_MEMOIRE)
            return nullptr;
    }
    const char16_t* psz = nullptr;
    // A failed getter or a null text counts as an empty text, so a convertible value always yields
    // a heap copy.
    if (Texte.Slots().pfnGetTexte(&Texte.Conv(), &psz) != 0 || psz == nullptr)
        psz = u"";
    char16_t* pszCopie = pszCopieTas(psz);
    // bMemoire is recomputed here, so it reports only whether the final heap copy was refused.
    bMemoire = pszCopie == nullptr;
    return pszCopie;
}

// The value converted to a language type then read by its typed getter.
template <typename T>
bool bConvertit(const CXValeur& Valeur, uint16_t nType, int32_t (CXValeur::*pfnLit)(T&) const,
                T& Sortie)
{
    CXValeur Copie(Valeur);
    // The value is converted only when its type differs from nType; a status of 100 or more from
    // the conversion answers false without reading.
    if (Copie.nGetType() != nType && Copie.nConvertit(nType) >= 100)
        return false;
    return (Copie.*pfnLit)(Sortie) == 0;
}
} // namespace

int32_t nCodeTypeCE(uint16_t nTypeCE)
{
    switch (nTypeCE)
    {
    case CEVT_I2:
        return 3;
    case CEVT_I4:
        return 5;
    case CEVT_R8:
        return 7;
    case CEVT_BOOL:
        return 27;
    case CEVT_UI2:
        return 9;
    case CEVT_UI4:
        return 22;
    case CEVT_LPWSTR:
        return 2;
    case CEVT_FILETIME:
        return 20;
    case CEVT_BLOB:
        return 18;
    default:
        return 0;
    }
}

bool bFileTimeVersDateHeure(uint64_t nFileTime, CXValeur& Resultat)
{
    DATEHEURE d{};
    if (nFileTime != 0)
    {
        const FILETIME Utc = FileTimeDe(nFileTime);
        FILETIME Locale;
        SYSTEMTIME Heure;
        if (!FileTimeToLocalFileTime(&Utc, &Locale) || !FileTimeToSystemTime(&Locale, &Heure))
            return false;
        DateHeureDepuisSystemTime(d, Heure);
    }
    return Resultat.SetDateHeure(d) == 0;
}

bool bDateHeureDepuisValeur(const CXValeur& Valeur, DATEHEURE& d, bool& bDateSeule)
{
    // Both outputs are reset first, so a null value answers true with the all-zero date-time,
    // which the callers treat as the empty one.
    d = DATEHEURE{};
    bDateSeule = false;
    if (Valeur.bEstNull())
        return true;
    if (Valeur.nGetType() == TYPE_DATEHEURE)
        return Valeur.nGetDateHeure(d) == 0;
    // Flag bits are masked off before the text and date types are compared.
    const uint16_t nType = Valeur.nGetType() & ~MASQUE_MARQUES;
    if (nType != TYPE_DATE && nType != TYPE_CHAINE && nType != TYPE_CHAINEVM &&
        nType != TYPE_CHAINEVM_ANSI && nType != TYPE_CHAINE_UNICODE)
        return false;
    bool bMemoire = false;
    char16_t* psz = pszCopieTexte(Valeur, bMemoire);
    if (psz == nullptr)
        return false;
    const size_t n = wcslen(psz);
    const bool bLu = nDateHeureDepuisTexte(d, psz) == 0;
    LibereMemoire(psz);
    // A text no longer than LONGUEUR_DATE holds a date without a time. The flag is set even when
    // parsing failed, but the caller then receives false.
    bDateSeule = n > 0 && n <= LONGUEUR_DATE;
    return bLu;
}

bool bDateHeureVersFileTime(const CXValeur& Valeur, uint64_t& nFileTime)
{
    DATEHEURE d{};
    bool bDateSeule = false;
    if (!bDateHeureDepuisValeur(Valeur, d, bDateSeule))
        return false;
    // A date alone stands for noon of that day.
    if (bDateSeule)
        d.nMillisecondes = MS_MIDI;
    return bLocaleVersFileTime(d, nFileTime);
}

uint32_t nValeurDepuisCE(const CEPROPVAL* p, uint16_t nTypeCE, uint32_t nOption, CXValeur& Resultat)
{
    // A null property reads from this zeroed union, so each numeric type yields 0 and the text and
    // blob types yield empty values, and the result is then marked null at the end.
    const CEVALUNION Zero = ValeurCEVide();
    const CEVALUNION& v = p != nullptr ? p->val : Zero;
    int32_t nStatut = 0;
    switch (nTypeCE)
    {
    case CEVT_I2:
        nStatut = Resultat.SetEntier_2(v.iVal);
        break;
    case CEVT_I4:
        nStatut = Resultat.SetEntier_4(v.lVal);
        break;
    case CEVT_R8:
        nStatut = Resultat.SetReel_8(v.dblVal);
        break;
    case CEVT_BOOL:
        nStatut = Resultat.SetBooleen(v.boolVal != 0 ? 1 : 0);
        break;
    case CEVT_UI2:
        nStatut = Resultat.SetEntierSansSigne_2(v.uiVal);
        break;
    case CEVT_UI4:
        nStatut = Resultat.SetEntierSansSigne_4(v.ulVal);
        break;
    case CEVT_LPWSTR:
        nStatut = Resultat.SetChaine(p != nullptr && v.lpwstr != nullptr ? v.lpwstr : u"");
        break;
    case CEVT_FILETIME:
        if (nOption & 0x100)
        {
            // This branch sets no status, so a FILETIME that cannot become a local date-time
            // answers incompatible directly.
            if (!bFileTimeVersDateHeure(nDepuisFileTime(v.filetime), Resultat))
                return ERREUR_CE_VALEUR_INCOMPATIBLE;
        }
        else
        {
            // Without the option, the raw UTC tick count is stored unchanged as an unsigned 8-byte
            // integer.
            nStatut = Resultat.SetEntierSansSigne_8(nDepuisFileTime(v.filetime));
        }
        break;
    case CEVT_BLOB:
        nStatut = Resultat.SetChaineBinaireOctets(p != nullptr ? v.blob.lpb : nullptr,
                                                  p != nullptr ? v.blob.dwCount : 0);
        break;
    default:
        return ERREUR_CE_VALEUR_INCOMPATIBLE;
    }
    // A refused allocation is told apart from the other failures so the caller can report memory
    // rather than a type mismatch.
    if (nStatut == STATUT_VALEUR_MEMOIRE)
        return VALEUR_CE_MEMOIRE;
    if (nStatut != 0)
        return ERREUR_CE_VALEUR_INCOMPATIBLE;
    // Null is set after the typed zero, so an absent property keeps the column's type and is only
    // flagged null.
    if (p == nullptr)
        Resultat.SetNull(true);
    return 0;
}

uint32_t nValeurVersCE(const CXValeur& Valeur, uint16_t nTypeCE, bool bCopieTexte, CEVALUNION& r)
{
    // Zeroing first means any failure below leaves null pointers and zero numbers in r.
    std::memset(&r, 0, sizeof(r));
    bool bOk = false;
    switch (nTypeCE)
    {
    case CEVT_I2:
        bOk = bConvertit<int16_t>(Valeur, TYPE_ENTIER_2, &CXValeur::nGetEntier2, r.iVal);
        break;
    case CEVT_I4:
        bOk = bConvertit<int32_t>(Valeur, TYPE_ENTIER_4, &CXValeur::nGetEntier4, r.lVal);
        break;
    case CEVT_R8:
        bOk = bConvertit<double>(Valeur, TYPE_REEL_8, &CXValeur::nGetReel8, r.dblVal);
        break;
    case CEVT_BOOL:
    {
        int32_t b = 0;
        bOk = bConvertit<int32_t>(Valeur, TYPE_BOOLEEN, &CXValeur::nGetBooleen, b);
        // When the conversion fails, b stays 0, so boolVal is written as false.
        r.boolVal = b != 0 ? 1 : 0;
        break;
    }
    case CEVT_UI2:
        bOk = bConvertit<uint16_t>(Valeur, TYPE_ENTIER_SANS_SIGNE_2, &CXValeur::nGetNonSigne2,
                                   r.uiVal);
        break;
    case CEVT_UI4:
        bOk = bConvertit<uint32_t>(Valeur, TYPE_ENTIER_SANS_SIGNE_4, &CXValeur::nGetNonSigne4,
                                   r.ulVal);
        break;
    case CEVT_LPWSTR:
    {
        // Without the host's leave to copy, the stored text is empty rather than undefined.
        bool bMemoire = true;
        // bMemoire starts true so that a null result from pszCopieTas counts as a memory failure.
        // A null result from pszCopieTexte with bMemoire false means the value has no text form
        // and answers incompatible.
        r.lpwstr = bCopieTexte ? pszCopieTexte(Valeur, bMemoire) : pszCopieTas(u"");
        if (r.lpwstr == nullptr && bMemoire)
            return VALEUR_CE_MEMOIRE;
        bOk = r.lpwstr != nullptr;
        break;
    }
    case CEVT_FILETIME:
    {
        uint64_t n = 0;
        const uint16_t nType = Valeur.nGetType() & ~MASQUE_MARQUES;
        // Dates and texts are parsed as local date-times and shifted to UTC; any other type is
        // read as a raw unsigned 8-byte tick count.
        if (nType == TYPE_DATEHEURE || nType == TYPE_DATE || nType == TYPE_CHAINE ||
            nType == TYPE_CHAINEVM || nType == TYPE_CHAINEVM_ANSI || nType == TYPE_CHAINE_UNICODE)
            bOk = bDateHeureVersFileTime(Valeur, n);
        else
            bOk =
                bConvertit<uint64_t>(Valeur, TYPE_ENTIER_SANS_SIGNE_8, &CXValeur::nGetNonSigne8, n);
        // On failure n is still 0, so the stored FILETIME is zero.
        r.filetime = FileTimeDe(n);
        break;
    }
    case CEVT_BLOB:
    {
        CXValeur Copie(Valeur);
        uint32_t nTaille = 0;
        void* pOctets = nullptr;
        // A value whose raw size cannot be read leaves bOk false and answers incompatible.
        if (Copie.Slots().pfnGetTailleBrute(&Copie.Conv(), &nTaille) != 0)
            break;
        // A zero size stores a blob with count 0 and a null pointer, and still succeeds.
        if (nTaille > 0)
        {
            pOctets = pAlloue(nTaille);
            if (pOctets == nullptr)
                return VALEUR_CE_MEMOIRE;
            if (Copie.Slots().pfnGetBrut(&Copie.Conv(), pOctets) != 0)
            {
                // The buffer is freed before leaving, so a failed read does not leave r owning it.
                LibereMemoire(pOctets);
                break;
            }
        }
        r.blob.dwCount = nTaille;
        r.blob.lpb = static_cast<BYTE*>(pOctets);
        bOk = true;
        break;
    }
    default:
        return ERREUR_CE_TYPE_COLONNE;
    }
    return bOk ? 0 : ERREUR_CE_VALEUR_INCOMPATIBLE;
}

void LibereValeurCE(uint16_t nTypeCE, CEVALUNION& v)
{
    // Only text and blob values own heap memory; every other type is just zeroed, and the zeroing
    // leaves the value empty afterwards.
    if (nTypeCE == CEVT_LPWSTR)
        LibereMemoire(v.lpwstr);
    else if (nTypeCE == CEVT_BLOB)
        LibereMemoire(v.blob.lpb);
    std::memset(&v, 0, sizeof(v));
}
