// Fuzz target of the text conversions and the table-driven transforms, over any bytes and any
// capacities.
//
// Input: one byte choosing the operation, one the code page (or mode), two the capacity in
// units (little-endian, at most 4095), then the text: bytes, or UTF-16 units read little-endian.
// Every output buffer has exactly the capacity given, so a write past it is caught.
#include <runtime/text/Collation.h>
#include <runtime/text/ConversionCodePage.h>
#include <runtime/text/JeuCaracteres.h>
#include <runtime/text/TexteSimple.h>
#include <runtime/text/TexteUtf8.h>
#include <runtime/text/TransformeTable.h>

#include <platform/CodePage.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Sixteen entries, so that each four-bit half of the choice byte picks one: the low half gives the
// page converted from, the high half the other page of bConvertitCodePage. A choice of 0x31 picks
// entries 1 and 3.
constexpr uint32_t gtabPages[] = {1252, 65001, 932, 936, 949, 950, 1361, 1250,
                                  1251, 1253, 1254, 1255, 1256, 1257, 1258, 874};

// Puts the same text through each conversion entry point with the same page; every result is
// dropped, and only the reads and writes the callees make are exercised.
void Conversions(uint32_t nPage, uint32_t nAutrePage, int32_t nCapacite, const std::string& s,
                 const std::u16string& sTexte)
{
    const int n = static_cast<int>(s.size());
    // Both buffers hold exactly nCapacite units, never rounded up, so any write past the capacity
    // given to a callee goes past the vector's storage.
    std::vector<char16_t> tabTexte(static_cast<size_t>(nCapacite));
    std::vector<char> tabOctets(static_cast<size_t>(nCapacite));
    if (n > 0)
    {
        // The first call passes no buffer and a zero size, the form that only asks for the needed
        // length; the second converts into the bounded buffer with flag 8.
        MultiByteToWideChar(nPage, 0, s.data(), n, nullptr, 0);
        MultiByteToWideChar(nPage, 8, s.data(), n, tabTexte.data(), nCapacite);
    }
    if (!sTexte.empty())
    {
        WideCharToMultiByte(nPage, 0, sTexte.data(), static_cast<int>(sTexte.size()),
                            tabOctets.data(), nCapacite, nullptr, nullptr);
    }
    char* psz = nullptr;
    int32_t nLongueur = 0;
    if (bConvertitCodePage(s.c_str(), n, nPage, &psz, &nLongueur, nAutrePage))
        LibereChaine(psz);
    char16_t* pszTexte = nullptr;
    // A length of -1 makes the callee stop at the first zero byte, while the calls above were
    // given all n bytes, embedded zeros included.
    if (bMultiOctetVersUnicodeCP(s.c_str(), -1, nPage, &pszTexte, &nLongueur, 0))
        LibereChaine(pszTexte);
    // The host character set is changed only around the two host conversions and put back to 0
    // right after, so every run starts from the same set; 128 is used only with page 932.
    FixeJeuCaracteresHote(nPage == 932 ? 128 : 0, nullptr);
    nUtf8VersAnsiHote(tabOctets.data(), nCapacite, s.c_str());
    nAnsiHoteVersUtf8(tabOctets.data(), nCapacite, s.c_str());
    FixeJeuCaracteresHote(0, nullptr);
    // The UTF-8 length is asked at every byte offset, so also from inside a sequence and from the
    // last byte before the terminator.
    for (size_t i = 0; i < s.size(); ++i)
        nLongueurCaractereUtf8(s.c_str() + i);
}

void Transformations(uint32_t nMode, int32_t nCapacite, const std::string& s,
                     const std::u16string& sTexte)
{
    // With bit 0x80 every callee reads up to the terminator; otherwise the length is half the unit
    // count. With 21 text bytes, sTexte has 10 units and the length is 5; the byte versions get
    // the same 5 over s.
    const int32_t nLongueur = (nMode & 0x80) != 0 ? -1 : static_cast<int32_t>(sTexte.size() / 2);
    // Bits 0 to 3 choose the table mode; bit 6 adds the host-set option here and is also the last
    // argument of nCleTri.
    const uint32_t nModeTable = (nMode & 0x0F) | ((nMode & 0x40) != 0 ? OPTION_JEU_HOTE : 0);
    std::vector<char16_t> tabTexte(static_cast<size_t>(nCapacite) + 0);
    std::vector<char> tabOctets(static_cast<size_t>(nCapacite));
    std::vector<uint16_t> tabCle(static_cast<size_t>(nCapacite));
    nTransformeChaine(nModeTable, tabTexte.data(), nCapacite, sTexte.c_str(), nLongueur,
                      (nMode & 0x20) != 0);
    nTransformeChaineA(nModeTable, tabOctets.data(), nCapacite, s.c_str(), nLongueur);
    // The low two bits of nMode pick one of four modes starting at MODE_SANS_BLANCS.
    nTransformeSansBlancs(MODE_SANS_BLANCS + (nMode & 3), tabTexte.data(), nCapacite,
                          sTexte.c_str(), nLongueur);
    nTailleTransformee(nModeTable, sTexte.c_str(), nLongueur);
    nCleTri(tabCle.data(), nCapacite, sTexte.c_str(), nLongueur, (nMode & 0x40) != 0);
    nCleTriA(reinterpret_cast<uint8_t*>(tabOctets.data()), nCapacite, s.c_str(), nLongueur,
             false);
    // With 7 units, sA holds 3 and sB 4. When nLongueur is not -1 it equals sA's size, so
    // nCompareTable bounds sA and reads sB to its terminator, and nCompareOptions swaps those
    // roles.
    const size_t nMoitie = sTexte.size() / 2;
    const std::u16string sA = sTexte.substr(0, nMoitie);
    const std::u16string sB = sTexte.substr(nMoitie);
    nCompareTable(nModeTable, sA.c_str(), nLongueur, sB.c_str(), -1);
    nCompareOptions(sA.c_str(), -1, sB.c_str(), nLongueur, nMode);
    nTransformeLCMap(nMode & 7, tabTexte.data(), nCapacite, sTexte.c_str(), nLongueur);
    char16_t* psz = nullptr;
    // The callee allocates the result; it is freed only when the return is not negative.
    if (nTransformeAlloue(nModeTable, &psz, sTexte.c_str()) >= 0)
        LibereChaine(psz);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 4)
        return 0;
    const uint8_t nOperation = pDonnees[0];
    const uint8_t nChoix = pDonnees[1];
    // Bytes 2 and 3 read little-endian and cut to 12 bits: 0xFF, 0x1F give 0x1FFF, masked to 4095.
    const int32_t nCapacite = (pDonnees[2] | (pDonnees[3] << 8)) & 0x0FFF;
    // The text as bytes and as UTF-16 units, each cut at its first terminator by the callers
    // that read up to one.
    const std::string s(reinterpret_cast<const char*>(pDonnees + 4), nTaille - 4);
    // Units come from whole byte pairs; with an odd count the last byte is only in s, e.g. 5 text
    // bytes give 2 units.
    std::u16string sTexte((nTaille - 4) / 2, u'\0');
    for (size_t i = 0; i < sTexte.size(); ++i)
        sTexte[i] = static_cast<char16_t>(pDonnees[4 + 2 * i] | (pDonnees[5 + 2 * i] << 8));
    // A zero capacity ends the run before any operation.
    if (nCapacite == 0)
        return 0;
    // An even operation byte runs the conversions with two pages; an odd one runs the transforms
    // with the choice byte as their mode.
    if (nOperation % 2 == 0)
        Conversions(gtabPages[nChoix % 16], gtabPages[(nChoix >> 4) % 16], nCapacite, s, sTexte);
    else
        Transformations(nChoix, nCapacite, s, sTexte);
    return 0;
}
