// Digit fields of date, time and duration texts.
#include "ChiffresTexte.h"

#include <cstring>

// Reads and writes the fixed-width digit fields of date, time and duration texts in UTF-16 code
// units. nLitChiffres takes the text's length and gives 0 for a field past its end, so short texts
// parse to zero fields rather than being read past. Writes put digits from the right and add no
// terminator, which the callers add. The two buffer helpers copy by bytes so a caller's text may
// sit at any address, and each ends its copy with a terminator.
size_t nLongueurTexteDate(const char16_t* psz)
{
    size_t n = 0;
    if (psz != nullptr)
    {
        while (psz[n] != 0)
            ++n;
    }
    return n;
}

int64_t nLitChiffres(const char16_t* psz, size_t nLongueur, size_t nPosition, size_t nNombre,
                     bool bPartiel)
{
    size_t nDisponibles = nNombre;
    if (nPosition + nNombre > nLongueur)
    {
        if (!bPartiel || nPosition >= nLongueur)
            return 0;
        nDisponibles = nLongueur - nPosition;
    }
    int64_t n = 0;
    size_t i = 0;
    for (; i < nDisponibles; ++i)
    {
        const char16_t c = psz[nPosition + i];
        if (c < u'0' || c > u'9')
            break;
        n = n * 10 + (c - u'0');
    }
    // Scales only when the field ran to the end of the text; a non-digit stops the reading
    // unscaled. With "12" and a 3-digit partial field the answer is 120.
    if (i == nDisponibles)
    {
        for (size_t j = nDisponibles; j < nNombre; ++j)
            n *= 10;
    }
    return n;
}

bool bChiffres(const char16_t* psz, size_t nPosition, size_t nNombre)
{
    // Checks no length: the range must lie inside the text.
    for (size_t i = nPosition; i < nPosition + nNombre; ++i)
    {
        if (psz[i] < u'0' || psz[i] > u'9')
            return false;
    }
    return true;
}

void EcritChiffres(char16_t* p, uint64_t n, int nChiffres)
{
    for (int i = nChiffres - 1; i >= 0; --i)
    {
        p[i] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    }
}

int EcritNombre(char16_t* p, uint64_t n)
{
    char16_t sz[20];
    int i = 20;
    do
    {
        sz[--i] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
    std::memcpy(p, sz + i, static_cast<size_t>(20 - i) * sizeof(char16_t));
    return 20 - i;
}

void CopieVersTampon(char16_t* pszBuffer, int32_t nCapacite, const char16_t* psz, size_t n)
{
    if (pszBuffer == nullptr || nCapacite <= 0)
        return;
    if (n > static_cast<size_t>(nCapacite) - 1)
        n = static_cast<size_t>(nCapacite) - 1;
    // Byte copies: the buffer may sit at an odd address.
    const char16_t cFin = 0;
    std::memcpy(static_cast<void*>(pszBuffer), psz, n * sizeof(char16_t));
    std::memcpy(reinterpret_cast<uint8_t*>(pszBuffer) + n * sizeof(char16_t), &cFin, sizeof(cFin));
}

size_t nLitTampon(const char16_t* psz, char16_t* pszCopie, size_t nMax)
{
    size_t n = 0;
    if (psz != nullptr)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(psz);
        for (; n < nMax; ++n)
        {
            char16_t c;
            std::memcpy(&c, p + n * sizeof(char16_t), sizeof(c));
            if (c == 0)
                break;
            pszCopie[n] = c;
        }
    }
    pszCopie[n] = 0;
    return n;
}
