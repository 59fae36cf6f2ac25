// Fuzz target of FormatMessageW over any format text and argument values.
//
// Input: one control byte (bit 0: ignore inserts; bits 1-3: argument count; bits 4-7: buffer
// size / 16), the format text as bytes up to a zero byte, then 8 little-endian bytes per argument.
#include "platform/Platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr size_t gnArgumentsMax = 7;

// Readable as wide text and as 8-bit text alike, so any text insert stays inside it.
const char16_t gszTexte[] = u"texte fixe";

// The inserts the format uses as text get the fixed text's address, as the caller's contract
// asks; the others keep their number. Errs towards text: a text printed as a number is harmless.
void MarqueTextes(const std::u16string& sFormat, bool abTexte[gnArgumentsMax])
{
    for (size_t i = 0; i + 1 < sFormat.size(); ++i)
    {
        if (sFormat[i] != u'%')
        {
            continue;
        }
        const char16_t c = sFormat[++i];
        if (c < u'1' || c > u'9')
        {
            continue;
        }
        size_t nInsert = c - u'0';
        if (i + 1 < sFormat.size() && sFormat[i + 1] >= u'0' && sFormat[i + 1] <= u'9')
        {
            nInsert = nInsert * 10 + (sFormat[++i] - u'0');
        }
        bool bTexte = true;
        if (i + 1 < sFormat.size() && sFormat[i + 1] == u'!')
        {
            size_t nFin = sFormat.find(u'!', i + 2);
            nFin = nFin == std::u16string::npos ? sFormat.size() : nFin;
            bTexte =
                sFormat.substr(i + 2, nFin - i - 2).find_first_of(u"sS") != std::u16string::npos;
            i = nFin;
        }
        if (bTexte && nInsert <= gnArgumentsMax)
        {
            abTexte[nInsert - 1] = true;
        }
    }
}

void Verifie(bool bCondition)
{
    if (!bCondition)
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille == 0)
    {
        return 0;
    }
    const uint8_t nControle = pDonnees[0];
    const DWORD nDrapeaux = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY |
                            ((nControle & 1) != 0 ? FORMAT_MESSAGE_IGNORE_INSERTS : 0);
    const DWORD nArguments = (nControle >> 1) & 7;
    const DWORD nTailleTampon = 1 + (nControle >> 4) * 16;

    const uint8_t* p = pDonnees + 1;
    const uint8_t* pFin = pDonnees + nTaille;
    std::u16string sFormat;
    while (p < pFin && *p != 0)
    {
        sFormat += static_cast<char16_t>(*p++);
    }
    p += p < pFin ? 1 : 0;

    DWORD_PTR aArguments[gnArgumentsMax] = {};
    for (DWORD i = 0; i < nArguments; ++i)
    {
        for (int nOctet = 0; nOctet < 8 && p < pFin; ++nOctet)
        {
            aArguments[i] |= static_cast<DWORD_PTR>(*p++) << (8 * nOctet);
        }
    }
    bool abTexte[gnArgumentsMax] = {};
    MarqueTextes(sFormat, abTexte);
    for (size_t i = 0; i < gnArgumentsMax; ++i)
    {
        if (abTexte[i])
        {
            aArguments[i] = reinterpret_cast<DWORD_PTR>(gszTexte);
        }
    }

    // Exactly the size announced, so a write past it is caught.
    std::vector<char16_t> tampon(nTailleTampon);
    const DWORD n = FormatMessageW(nDrapeaux, sFormat.c_str(), 0, 0, tampon.data(), nTailleTampon,
                                   nArguments != 0 ? aArguments : nullptr, nArguments);
    Verifie(n == 0 || (n < nTailleTampon && tampon[n] == 0));

    LPWSTR pszAlloue = nullptr;
    const DWORD nAlloue =
        FormatMessageW(nDrapeaux | FORMAT_MESSAGE_ALLOCATE_BUFFER, sFormat.c_str(), 0, 0,
                       reinterpret_cast<LPWSTR>(&pszAlloue), 0,
                       nArguments != 0 ? aArguments : nullptr, nArguments);
    if (pszAlloue != nullptr)
    {
        Verifie(pszAlloue[nAlloue] == 0 && LocalSize(pszAlloue) >= (nAlloue + 1) * 2);
        Verifie(n == 0 || (nAlloue == n && std::memcmp(pszAlloue, tampon.data(), n * 2) == 0));
        LocalFree(pszAlloue);
    }
    return 0;
}
