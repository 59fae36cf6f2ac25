// Conversions between language types through the pivot.
#include "host/ConversionHote.h"

#include "host/ObjetsHote.h"
#include "host/TexteEntier.h"
#include "host/VMHote.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <set>
#include <vector>

namespace hote
{

namespace
{
// Converts values between the host's typed payloads and a common pivot value. Numbers are held in
// the pivot as exact millionths in an i128, or as a double for reals; texts, dates, times,
// date-times and durations are held in their own fields. nLitPayload decodes a raw area into a
// pivot, and nEcritPayload encodes a pivot into a raw area of the requested type. Results that
// allocate must then be handed to LibereResultat with the same type, which undoes the allocation
// and the nTextesConversion counter. sTextePivot gives each genre a digit-text form that
// nEcritPayload parses back.
constexpr i128 UN = 1'000'000;
// Largest magnitude that fits the 80-bit two's-complement monetary payload; the range is kept
// symmetric, so -(2^79) itself is refused.
constexpr i128 MAX_MONETAIRE = (i128{1} << 79) - 1;

// memcpy is used so that payload areas with any alignment can be read and written without aliasing
// problems.
template <typename T> T Lit(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template <typename T> void Ecrit(void* p, T v)
{
    std::memcpy(p, &v, sizeof(v));
}

// Registry of every UTF-16 buffer handed out by nEcritTexte, so LibereResultat deletes only
// pointers that came from here.
std::set<const char16_t*>& TextesVivants()
{
    static std::set<const char16_t*> Vivants;
    return Vivants;
}

// Scales a whole number to millionths, for example 3 becomes 3000000; n must stay small enough
// that the product fits i128.
stPivot Nombre(i128 n)
{
    stPivot v;
    v.nMillioniemes = n * UN;
    return v;
}

stPivot Texte(std::u16string s, stPivot::eGenre nGenre = stPivot::TEXTE)
{
    stPivot v;
    v.nGenre = nGenre;
    v.sTexte = std::move(s);
    return v;
}

// Widens each byte to one UTF-16 unit, so it is only correct for ASCII input such as the digit
// strings built here.
std::u16string sDepuisAscii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Rejects NUL and anything above 0x7f; characters are appended to sAscii, which is expected to
// start empty.
bool bAscii(const std::u16string& s, std::string& sAscii)
{
    for (char16_t c : s)
    {
        if (c == 0 || c > 0x7f)
            return false;
        sAscii += static_cast<char>(c);
    }
    return true;
}

// A text as a number: an integer exactly, else a decimal real read whole.
bool bTexteVersNombre(const std::u16string& s, stPivot& v)
{
    stEntier Entier;
    // Integer text is tried first so that large integers stay exact instead of passing through
    // double.
    if (bLitEntier(s, Entier))
    {
        v = Nombre(Entier.bNegatif ? -static_cast<i128>(Entier.nValeur)
                                   : static_cast<i128>(Entier.nValeur));
        return true;
    }
    std::string sAscii;
    // strtod skips leading whitespace, so blanks are rejected here to make the whole text, and
    // only the text, the number.
    if (s.empty() || !bAscii(s, sAscii) || sAscii.find_first_of(" \t\n") != std::string::npos)
        return false;
    // Up to 6 decimals after a point stay exact.
    const size_t nPoint = sAscii.find('.');
    const size_t nDebut = sAscii[0] == '-' || sAscii[0] == '+' ? 1 : 0;
    // The exact path needs a sign or none, at least one digit before the point, 1 to 6 digits
    // after it, and at most 24 integer digits so the value stays far inside i128. For example,
    // "-12.5" gives nDebut 1 and nPoint 3, digits 125, then five multiplications by 10 give
    // 12500000, negated to -12500000.
    if (nPoint != std::string::npos && nPoint > nDebut && sAscii.size() - nPoint - 1 <= 6 &&
        sAscii.size() - nPoint > 1 && nPoint - nDebut <= 24 &&
        sAscii.find_first_not_of("0123456789", nDebut) == nPoint &&
        sAscii.find_first_not_of("0123456789", nPoint + 1) == std::string::npos)
    {
        i128 n = 0;
        for (size_t i = nDebut; i < sAscii.size(); ++i)
        {
            if (i != nPoint)
                n = n * 10 + (sAscii[i] - '0');
        }
        // Pads the missing decimal places; with one decimal written, five more factors of 10 are
        // applied.
        for (size_t i = sAscii.size() - nPoint - 1; i < 6; ++i)
            n *= 10;
        v = stPivot{};
        v.nMillioniemes = sAscii[0] == '-' ? -n : n;
        return true;
    }
    // Anything else, such as ".5", "1." or exponent forms, falls back to a real; trailing
    // characters, infinities, NaN and overflow are refused.
    char* pFin = nullptr;
    const double d = std::strtod(sAscii.c_str(), &pFin);
    if (*pFin != 0 || !std::isfinite(d))
        return false;
    v = stPivot{};
    v.nGenre = stPivot::REEL;
    v.d = d;
    return true;
}

// The pivot as a number (exact or real); false for texts that are not numbers, dates and times.
bool bEnNombre(const stPivot& Valeur, stPivot& v)
{
    // Durations become their millisecond count as a whole number, so a duration written to an
    // integer type yields milliseconds.
    switch (Valeur.nGenre)
    {
    case stPivot::NOMBRE:
    case stPivot::REEL:
        v = Valeur;
        return true;
    case stPivot::DUREE:
        v = Nombre(Valeur.nMs);
        return true;
    case stPivot::TEXTE:
        return bTexteVersNombre(Valeur.sTexte, v);
    default:
        return false;
    }
}

// Exact values divide by 1e6, so 2500000 gives 2.5.
double dReel(const stPivot& v)
{
    return v.nGenre == stPivot::REEL ? v.d : static_cast<double>(v.nMillioniemes) / 1e6;
}

// Integer part, toward zero; false when it leaves [nMin, nMax].
bool bEntier(const stPivot& v, i128 nMin, i128 nMax, i128& n)
{
    if (v.nGenre == stPivot::REEL)
    {
        // The 1e30 bound keeps the truncated double inside i128 before the cast. For exact values,
        // integer division truncates toward zero as well, so -2500000 gives -2.
        if (!std::isfinite(v.d) || std::fabs(v.d) >= 1e30)
            return false;
        n = static_cast<i128>(std::trunc(v.d));
    }
    else
        n = v.nMillioniemes / UN;
    return n >= nMin && n <= nMax;
}

bool bMillioniemes(const stPivot& v, i128& n)
{
    if (v.nGenre != stPivot::REEL)
    {
        n = v.nMillioniemes;
        return true;
    }
    // Reals are rounded to the nearest millionth, so 0.1234567 becomes 123457; the 1e18 bound
    // keeps d * 1e6 far inside i128.
    if (!std::isfinite(v.d) || std::fabs(v.d) >= 1e18)
        return false;
    n = static_cast<i128>(std::round(v.d * 1e6));
    return true;
}

bool bBissextile(int a)
{
    return a % 4 == 0 && (a % 100 != 0 || a % 400 == 0);
}

bool bDateValide(int a, int m, int j)
{
    static constexpr int tab[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An all-zero date is accepted as the empty date. February has 29 days only in leap years, so
    // 1900 is refused and 2000 is accepted.
    if (a == 0 && m == 0 && j == 0)
        return true;
    return a >= 1 && a <= 9999 && m >= 1 && m <= 12 && j >= 1 &&
           j <= (m == 2 && bBissextile(a) ? 29 : tab[m - 1]);
}

bool bChiffres(const std::u16string& s)
{
    for (char16_t c : s)
    {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int nChamp(const std::u16string& s, size_t nPosition, size_t nNombre)
{
    int n = 0;
    // Reads nNombre decimal digits from nPosition and stops at the end of the string; callers
    // check beforehand that the characters are digits.
    for (size_t i = nPosition; i < nPosition + nNombre && i < s.size(); ++i)
        n = n * 10 + (s[i] - u'0');
    return n;
}

// Date text (8 digits) and time text (6 to 9 digits, padded to 9) checked.
bool bDateTexte(const std::u16string& s, stDateHeure& d)
{
    if (s.size() != 8 || !bChiffres(s))
        return false;
    const int a = nChamp(s, 0, 4), m = nChamp(s, 4, 2), j = nChamp(s, 6, 2);
    if (!bDateValide(a, m, j))
        return false;
    d.nAnnee = static_cast<uint16_t>(a);
    d.nMois = static_cast<uint8_t>(m);
    d.nJour = static_cast<uint8_t>(j);
    return true;
}

bool bHeureTexte(std::u16string s, uint32_t& nMs)
{
    if (s.size() < 6 || s.size() > 9 || !bChiffres(s))
        return false;
    // Missing digits are padded on the right, so extra digits act as fractions of a second:
    // "1230451" becomes "123045100", giving 100 ms.
    s.resize(9, u'0');
    const int h = nChamp(s, 0, 2), m = nChamp(s, 2, 2), sec = nChamp(s, 4, 2);
    if (h > 23 || m > 59 || sec > 59)
        return false;
    // For "123045", (12*60+30)*60+45 gives 45045 s, so 45045000 ms; the largest accepted time,
    // 235959999, stays below 86400000 and fits int.
    nMs = static_cast<uint32_t>(((h * 60 + m) * 60 + sec) * 1000 + nChamp(s, 6, 3));
    return true;
}

std::u16string sChiffres(long long n, int nLargeur)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%0*lld", nLargeur, n);
    return sDepuisAscii(sz);
}

std::u16string sDate(const stDateHeure& d)
{
    return sChiffres(d.nAnnee, 4) + sChiffres(d.nMois, 2) + sChiffres(d.nJour, 2);
}

std::u16string sHeure(uint32_t n)
{
    return sChiffres(n / 3600000, 2) + sChiffres(n / 60000 % 60, 2) + sChiffres(n / 1000 % 60, 2) +
           sChiffres(n % 1000, 3);
}

// Durations as days, hours, minutes, seconds and milliseconds digits.
std::u16string sDuree(int64_t nMs)
{
    // The magnitude is taken in unsigned arithmetic so that the minimum int64 does not overflow
    // when negated. For -90061001, one day remains plus 3661001 ms, which is written as
    // "-1010101001".
    const uint64_t m = nMs < 0 ? 0 - static_cast<uint64_t>(nMs) : static_cast<uint64_t>(nMs);
    return (nMs < 0 ? u"-" : u"") + sDepuisAscii(std::to_string(m / 86400000)) +
           sHeure(static_cast<uint32_t>(m % 86400000));
}

bool bDureeTexte(const std::u16string& s, int64_t& nMs)
{
    const bool bNegatif = !s.empty() && s[0] == u'-';
    const std::u16string sChiffresDuree =
        !s.empty() && (s[0] == u'-' || s[0] == u'+') ? s.substr(1) : s;
    // The last 9 digits are the time of day and the rest are whole days, so at least one day digit
    // is required and 20 digits at most are allowed.
    if (sChiffresDuree.size() < 10 || sChiffresDuree.size() > 20 || !bChiffres(sChiffresDuree))
        return false;
    uint32_t nJour;
    if (!bHeureTexte(sChiffresDuree.substr(sChiffresDuree.size() - 9), nJour))
        return false;
    int64_t nJours;
    // The bound on days keeps nJours * 86400000 plus a time below 86400000 inside int64.
    // "1010101001" gives one day and 3661001 ms, so 90061001, the inverse of sDuree.
    if (!bLitEntier(sChiffresDuree.substr(0, sChiffresDuree.size() - 9), nJours) ||
        nJours > std::numeric_limits<int64_t>::max() / 86400000 - 1)
        return false;
    nMs = nJours * 86400000 + nJour;
    nMs = bNegatif ? -nMs : nMs;
    return true;
}

std::u16string sNombre(const stPivot& v)
{
    if (v.nGenre == stPivot::REEL)
    {
        char sz[64];
        std::snprintf(sz, sizeof(sz), "%.15g", v.d);
        return sDepuisAscii(sz);
    }
    const i128 n = v.nMillioniemes;
    const bool bNegatif = n < 0;
    // Negates through n + 1 so that the minimum i128 converts without overflow.
    u128 m = bNegatif ? static_cast<u128>(-(n + 1)) + 1 : static_cast<u128>(n);
    std::string s;
    u128 e = m / 1'000'000;
    do
    {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(e % 10)));
        e /= 10;
    } while (e != 0);
    // The fraction is left-padded to six digits and its trailing zeros are dropped. For -1500000,
    // the integer part "1" and the fraction "500000" become "-1.5"; 7 millionths gives "0.000007".
    int nDecimales = static_cast<int>(m % 1'000'000);
    if (nDecimales != 0)
    {
        std::string sDec = std::to_string(1'000'000 + nDecimales).substr(1);
        sDec.erase(sDec.find_last_not_of('0') + 1);
        s += "." + sDec;
    }
    return sDepuisAscii((bNegatif ? "-" : "") + s);
}

int32_t nEcritTexte(const std::u16string& s, void* pResultat)
{
    // A nothrow allocation turns memory exhaustion into a status rather than an exception; the
    // buffer is NUL-terminated for the caller.
    char16_t* psz = new (std::nothrow) char16_t[s.size() + 1];
    if (psz == nullptr)
        return STATUT_MEMOIRE;
    s.copy(psz, s.size());
    psz[s.size()] = 0;
    try
    {
        // If the registry cannot record the buffer, the buffer is freed at once, because
        // LibereResultat would otherwise refuse to free it.
        TextesVivants().insert(psz);
    }
    catch (const std::bad_alloc&)
    {
        delete[] psz;
        return STATUT_MEMOIRE;
    }
    Ecrit<char16_t*>(pResultat, psz);
    ++CVMHote::Instance().Compteurs().nTextesConversion;
    return STATUT_OK;
}

template <typename T> int32_t nEcritEntier(const stPivot& Nb, void* pResultat)
{
    i128 n;
    // Truncates toward zero and refuses values outside T, so 300 into a one-byte unsigned type is
    // unavailable while -0.5 gives 0.
    if (!bEntier(Nb, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), n))
        return STATUT_INDISPONIBLE;
    Ecrit<T>(pResultat, static_cast<T>(n));
    return STATUT_OK;
}
} // namespace

int32_t nLitPayload(const void* p, int32_t nType, stPivot& v)
{
    switch (nType)
    {
    case TYPE_BOOLEEN:
        // Any non-zero 32-bit value reads as 1.
        v = Nombre(Lit<uint32_t>(p) != 0 ? 1 : 0);
        return STATUT_OK;
    case TYPE_NAT1:
        v = Nombre(Lit<uint8_t>(p));
        return STATUT_OK;
    case TYPE_NAT2:
        v = Nombre(Lit<uint16_t>(p));
        return STATUT_OK;
    case TYPE_NAT4:
        v = Nombre(Lit<uint32_t>(p));
        return STATUT_OK;
    case TYPE_NAT8:
        v = Nombre(Lit<uint64_t>(p));
        return STATUT_OK;
    case TYPE_ENT1:
        v = Nombre(Lit<int8_t>(p));
        return STATUT_OK;
    case TYPE_ENT2:
        v = Nombre(Lit<int16_t>(p));
        return STATUT_OK;
    case TYPE_ENTIER4:
    case TYPE_14:
    case TYPE_15:
        v = Nombre(Lit<int32_t>(p));
        return STATUT_OK;
    case TYPE_ENTIER8:
        v = Nombre(Lit<int64_t>(p));
        return STATUT_OK;
    case TYPE_MONETAIRE:
    {
        const auto* b = static_cast<const uint8_t*>(p);
        // Ten little-endian bytes, with the top byte sign-extended, form an 80-bit
        // two's-complement count of millionths; ten 0xff bytes give -1.
        i128 n = static_cast<int8_t>(b[9]);
        for (int i = 8; i >= 0; --i)
            n = n * 256 + b[i];
        v = stPivot{};
        v.nMillioniemes = n;
        return STATUT_OK;
    }
    case TYPE_REEL4:
    case TYPE_REEL8:
        v = stPivot{};
        v.nGenre = stPivot::REEL;
        // Both widths are widened to double, so a real read as four bytes keeps float precision.
        v.d = nType == TYPE_REEL4 ? Lit<float>(p) : Lit<double>(p);
        return STATUT_OK;
    case TYPE_NUMERIQUE:
    {
        int64_t n;
        // The value from bLitNumerique is stored directly as millionths.
        if (!bLitNumerique(Lit<void*>(p), n))
            return STATUT_INDISPONIBLE;
        v = stPivot{};
        v.nMillioniemes = n;
        return STATUT_OK;
    }
    case TYPE_CARACTERE:
        v = Texte(std::u16string(1, Lit<char16_t>(p)));
        return STATUT_OK;
    case TYPE_TEXTE:
    {
        const auto* psz = Lit<const char16_t*>(p);
        // A null text pointer reads as the empty text.
        v = Texte(psz != nullptr ? psz : u"");
        return STATUT_OK;
    }
    case TYPE_CHAINEVM_ANSI:
    case TYPE_CHAINEVM:
    {
        std::u16string s;
        if (!bLitChaineVM(p, s))
            return STATUT_INDISPONIBLE;
        v = Texte(s);
        return STATUT_OK;
    }
    case TYPE_DATE:
    case TYPE_HEURE:
    {
        // Dates and times are inline UTF-16 digit arrays of up to 8 or 9 units, stopping early at
        // a NUL; they are not validated until they are written.
        const size_t nMax = nType == TYPE_DATE ? 8 : 9;
        std::u16string s;
        for (size_t i = 0; i < nMax && Lit<char16_t>(static_cast<const uint8_t*>(p) + 2 * i) != 0;
             ++i)
            s += Lit<char16_t>(static_cast<const uint8_t*>(p) + 2 * i);
        v = Texte(s, nType == TYPE_DATE ? stPivot::DATE : stPivot::HEURE);
        return STATUT_OK;
    }
    case TYPE_DATEHEURE:
        v = stPivot{};
        v.nGenre = stPivot::DATEHEURE;
        v.DateHeure = Lit<stDateHeure>(p);
        return STATUT_OK;
    case TYPE_DUREE:
        v = stPivot{};
        v.nGenre = stPivot::DUREE;
        v.nMs = Lit<int64_t>(p);
        return STATUT_OK;
    default:
        return STATUT_MAUVAIS_TYPE;
    }
}

int32_t nEcritPayload(const stPivot& Valeur, int32_t nType, void* pResultat)
{
    stPivot Nb;
    // The numeric view is computed once up front; it is used by the boolean and number targets,
    // and also by the duration target for durations.
    const bool bNombre = bEnNombre(Valeur, Nb);
    const bool bTexte = Valeur.nGenre == stPivot::TEXTE;
    switch (nType)
    {
    case TYPE_BOOLEEN:
    {
        // Only these four exact words are recognised; any other text must read as a number or is
        // reported unavailable, while dates and times are the wrong type.
        if (bTexte && (Valeur.sTexte == u"true" || Valeur.sTexte == u"vrai"))
            Nb = Nombre(1);
        else if (bTexte && (Valeur.sTexte == u"false" || Valeur.sTexte == u"faux"))
            Nb = Nombre(0);
        else if (!bNombre)
            return bTexte ? STATUT_INDISPONIBLE : STATUT_MAUVAIS_TYPE;
        Ecrit<uint32_t>(pResultat,
                        (Nb.nGenre == stPivot::REEL ? Nb.d != 0 : Nb.nMillioniemes != 0) ? 1 : 0);
        return STATUT_OK;
    }
    case TYPE_NAT1:
    case TYPE_NAT2:
    case TYPE_NAT4:
    case TYPE_NAT8:
    case TYPE_ENT1:
    case TYPE_ENT2:
    case TYPE_ENTIER4:
    case TYPE_ENTIER8:
    case TYPE_14:
    case TYPE_15:
    case TYPE_MONETAIRE:
    case TYPE_REEL4:
    case TYPE_REEL8:
    case TYPE_NUMERIQUE:
        // The number targets share this gate, so the second switch can rely on Nb holding a
        // number.
        if (!bNombre)
            return bTexte ? STATUT_INDISPONIBLE : STATUT_MAUVAIS_TYPE;
        break;
    default:
        break;
    }
    switch (nType)
    {
    case TYPE_NAT1:
        return nEcritEntier<uint8_t>(Nb, pResultat);
    case TYPE_NAT2:
        return nEcritEntier<uint16_t>(Nb, pResultat);
    case TYPE_NAT4:
        return nEcritEntier<uint32_t>(Nb, pResultat);
    case TYPE_NAT8:
        return nEcritEntier<uint64_t>(Nb, pResultat);
    case TYPE_ENT1:
        return nEcritEntier<int8_t>(Nb, pResultat);
    case TYPE_ENT2:
        return nEcritEntier<int16_t>(Nb, pResultat);
    case TYPE_ENTIER4:
    case TYPE_14:
    case TYPE_15:
        return nEcritEntier<int32_t>(Nb, pResultat);
    case TYPE_ENTIER8:
        return nEcritEntier<int64_t>(Nb, pResultat);
    case TYPE_MONETAIRE:
    {
        i128 n;
        // The value is written in ten little-endian bytes; shifting a negative i128 keeps its
        // two's-complement bits.
        if (!bMillioniemes(Nb, n) || n > MAX_MONETAIRE || n < -MAX_MONETAIRE)
            return STATUT_INDISPONIBLE;
        auto* b = static_cast<uint8_t*>(pResultat);
        for (int i = 0; i < 10; ++i)
            b[i] = static_cast<uint8_t>(n >> (8 * i));
        return STATUT_OK;
    }
    case TYPE_REEL4:
    {
        const double d = dReel(Nb);
        // Only overflow is refused; a loss of precision when narrowing to float is accepted.
        if (std::fabs(d) > std::numeric_limits<float>::max())
            return STATUT_INDISPONIBLE;
        Ecrit<float>(pResultat, static_cast<float>(d));
        return STATUT_OK;
    }
    case TYPE_REEL8:
        Ecrit<double>(pResultat, dReel(Nb));
        return STATUT_OK;
    case TYPE_NUMERIQUE:
    {
        i128 n;
        // Reals are rounded to millionths first, and the count must fit int64 before the host
        // value is created.
        if (!bMillioniemes(Nb, n) || n > std::numeric_limits<int64_t>::max() ||
            n < std::numeric_limits<int64_t>::min())
            return STATUT_INDISPONIBLE;
        void* pNumerique = pCreeNumeriqueHote(static_cast<int64_t>(n));
        if (pNumerique == nullptr)
            return STATUT_MEMOIRE;
        Ecrit<void*>(pResultat, pNumerique);
        return STATUT_OK;
    }
    case TYPE_CARACTERE:
    {
        const std::u16string s = sTextePivot(Valeur);
        // Only the first UTF-16 unit of the text form is kept; an empty text writes NUL.
        Ecrit<char16_t>(pResultat, s.empty() ? u'\0' : s[0]);
        return STATUT_OK;
    }
    case TYPE_TEXTE:
        return nEcritTexte(sTextePivot(Valeur), pResultat);
    case TYPE_CHAINEVM_ANSI:
    case TYPE_CHAINEVM:
    case TYPE_OCTETS:
    {
        // A new string of the host's allocator; the holder goes in the area.
        const std::u16string sTexte = sTextePivot(Valeur);
        void* pTexte = nullptr;
        if (nType == TYPE_OCTETS)
        {
            // Bytes of the code-page-1252 range, one per character.
            std::vector<uint8_t> tabOctets;
            // Any unit above 0xff makes the whole conversion unavailable rather than being
            // truncated.
            for (char16_t c : sTexte)
            {
                if (c > 0xff)
                    return STATUT_INDISPONIBLE;
                tabOctets.push_back(static_cast<uint8_t>(c));
            }
            pTexte = pOctetsHote(tabOctets.data(), tabOctets.size());
        }
        else
            pTexte = pChaineHote(sTexte);
        if (pTexte == nullptr)
            return STATUT_MEMOIRE;
        // The 20-byte area is cleared before the holder pointer is placed at its start.
        std::memset(pResultat, 0, 20);
        Ecrit<void*>(pResultat, pTexte);
        ++CVMHote::Instance().Compteurs().nTextesConversion;
        return STATUT_OK;
    }
    case TYPE_DATE:
    case TYPE_HEURE:
    case TYPE_DATEHEURE:
    {
        stDateHeure d{};
        if (Valeur.nGenre == stPivot::DATEHEURE)
            d = Valeur.DateHeure;
        else if (bTexte || Valeur.nGenre == stPivot::DATE)
        {
            const std::u16string& s = Valeur.sTexte;
            // A combined value is 8 date digits followed by 6 to 9 time digits, so 14 to 17
            // characters. Only plain text may carry a time part, so a DATE pivot must be exactly 8
            // characters.
            const bool bAvecHeure =
                s.size() >= 14 && Valeur.nGenre == stPivot::TEXTE && nType != TYPE_HEURE;
            // For a time target, the whole text is parsed as a time. For a date target, a trailing
            // time is parsed but then dropped when the 8 date digits are written.
            if (nType == TYPE_HEURE)
            {
                if (!bHeureTexte(s, d.nMillisecondes))
                    return STATUT_DATE;
            }
            else if (!bDateTexte(s.substr(0, 8), d) || (s.size() != 8 && !bAvecHeure) ||
                     (bAvecHeure && !bHeureTexte(s.substr(8), d.nMillisecondes)))
                return STATUT_DATE;
        }
        else if (Valeur.nGenre == stPivot::HEURE && nType == TYPE_HEURE)
        {
            if (!bHeureTexte(Valeur.sTexte, d.nMillisecondes))
                return STATUT_DATE;
        }
        else
            return STATUT_MAUVAIS_TYPE;
        // Date and time targets receive 8 or 9 UTF-16 digits in a zeroed 20-byte area, so a
        // terminating NUL always follows them.
        if (nType == TYPE_DATEHEURE)
            Ecrit<stDateHeure>(pResultat, d);
        else
        {
            const std::u16string s = nType == TYPE_DATE ? sDate(d) : sHeure(d.nMillisecondes);
            std::memset(pResultat, 0, 20);
            std::memcpy(pResultat, s.data(), s.size() * 2);
        }
        return STATUT_OK;
    }
    case TYPE_DUREE:
    {
        int64_t nMs = 0;
        // Texts use the day-digits plus 9-digit time form. Numbers give whole milliseconds, so 2.7
        // gives 2, and reals are the wrong type here.
        if (bTexte)
        {
            if (!bDureeTexte(Valeur.sTexte, nMs))
                return STATUT_DATE;
        }
        else if (Valeur.nGenre == stPivot::DUREE)
            nMs = Valeur.nMs;
        else if (Valeur.nGenre == stPivot::NOMBRE)
        {
            i128 n;
            if (!bEntier(Valeur, std::numeric_limits<int64_t>::min(),
                         std::numeric_limits<int64_t>::max(), n))
                return STATUT_INDISPONIBLE;
            nMs = static_cast<int64_t>(n);
        }
        else
            return STATUT_MAUVAIS_TYPE;
        Ecrit<int64_t>(pResultat, nMs);
        return STATUT_OK;
    }
    default:
        return STATUT_MAUVAIS_TYPE;
    }
}

void LibereResultat(void* pResultat, int32_t nType)
{
    CVMHote& VM = CVMHote::Instance();
    // Each branch undoes what nEcritPayload allocated for the same type; other types allocate
    // nothing, so they return without doing anything.
    if (nType == TYPE_NUMERIQUE)
    {
        LibereNumeriqueHote(Lit<void*>(pResultat));
        return;
    }
    if (nType == TYPE_CHAINEVM || nType == TYPE_CHAINEVM_ANSI || nType == TYPE_OCTETS)
    {
        // The caller took its own reference when it loaded the result.
        void* pTexte = Lit<void*>(pResultat);
        // The slot is nulled after release, so a second call on the same area returns here without
        // freeing or counting again.
        if (pTexte == nullptr)
            return;
        LibereChaineHote(pTexte);
        Ecrit<void*>(pResultat, nullptr);
        --VM.Compteurs().nTextesConversion;
        return;
    }
    if (nType != TYPE_TEXTE)
        return;
    char16_t* psz = Lit<char16_t*>(pResultat);
    if (psz == nullptr)
        return;
    // A pointer missing from the registry is logged and left alone rather than deleted.
    if (TextesVivants().erase(psz) == 0)
    {
        VM.Journalise("FinConversion: release of a text the host did not make");
        return;
    }
    delete[] psz;
    Ecrit<char16_t*>(pResultat, nullptr);
    --VM.Compteurs().nTextesConversion;
}

std::u16string sTextePivot(const stPivot& v)
{
    // A date-time becomes 8 date digits plus 9 time digits, 17 characters that the date-time
    // target reads back. Dates, times and texts return their stored text.
    switch (v.nGenre)
    {
    case stPivot::NOMBRE:
    case stPivot::REEL:
        return sNombre(v);
    case stPivot::DATEHEURE:
        return sDate(v.DateHeure) + sHeure(v.DateHeure.nMillisecondes);
    case stPivot::DUREE:
        return sDuree(v.nMs);
    default:
        return v.sTexte;
    }
}

} // namespace hote
