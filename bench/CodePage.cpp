// Code page 1252 and UTF-8 to UTF-16 through the platform layer, beside glibc's iconv and a
// plain copy of the same bytes, on 1 MB of mostly-ASCII text (French words, one accented letter
// or symbol in about twenty characters). After the table, the ratios.
#include "RapporteurMedianes.h"

#include <platform/CodePage.h>

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr size_t TAILLE = 1 << 20;

// 1 MB of text in the page: ASCII words, and now and then a letter of the page's upper half.
std::string Texte(bool bUtf8)
{
    const char* tabMots1252[] = {
        "le ",   "caf\xE9 ", "est ",        "pr\xEAt ", "pour ",  "l'\xE9quipe ", "du ", "matin, ",
        "avec ", "des ",     "croissants ", "\x80 ",    "deux. ", "Tout ",        "va ", "bien "};
    const char* tabMotsUtf8[] = {
        "le ",    "caf\xC3\xA9 ", "est ",  "pr\xC3\xAAt ", "pour ",       "l'\xC3\xA9quipe ",
        "du ",    "matin, ",      "avec ", "des ",         "croissants ", "\xE2\x82\xAC ",
        "deux. ", "Tout ",        "va ",   "bien "};
    std::string s;
    s.reserve(TAILLE + 32);
    // Stepping i by 7 modulo 16 visits all sixteen words before any repeats, since 7 and 16 share
    // no factor (0, 7, 14, 5, 12, 3, …); the 32 spare bytes let the last word run past TAILLE
    // without the string growing.
    for (size_t i = 0; s.size() < TAILLE; i = (i + 7) % 16)
        s += bUtf8 ? tabMotsUtf8[i] : tabMots1252[i];
    // Cut on a character boundary.
    s.resize(TAILLE);
    // After the cut a UTF-8 text may end inside a character: its trailing continuation bytes
    // (10xxxxxx) are dropped, then a lead byte (0xC0 and up) if one is left, so the converter is
    // never given a cut-off sequence; the 1252 text needs none of this, one byte being one
    // character.
    while (bUtf8 && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80)
        s.pop_back();
    if (bUtf8 && static_cast<unsigned char>(s.back()) >= 0xC0)
        s.pop_back();
    return s;
}

void Plateforme(benchmark::State& Etat, UINT nPage)
{
    const std::string s = Texte(nPage == CP_UTF8);
    // One char16_t per input byte is room enough here, since every character of this text, of one
    // to three bytes, gives a single UTF-16 unit.
    std::vector<char16_t> tab(s.size());
    for (auto _ : Etat)
    {
        const int n = MultiByteToWideChar(nPage, 0, s.data(), static_cast<int>(s.size()),
                                          tab.data(), static_cast<int>(tab.size()));
        if (n <= 0)
            Etat.SkipWithError("conversion refused");
        benchmark::DoNotOptimize(tab.data());
        benchmark::ClobberMemory();
    }
    // The rate counts source bytes, so the conversions and the copy are read on the same scale.
    Etat.SetBytesProcessed(static_cast<int64_t>(Etat.iterations() * s.size()));
}

void Iconv(benchmark::State& Etat, const char* pszPage)
{
    const std::string s = Texte(std::strcmp(pszPage, "UTF-8") == 0);
    std::vector<char16_t> tab(s.size());
    iconv_t cd = iconv_open("UTF-16LE", pszPage);
    for (auto _ : Etat)
    {
        // The call with null buffers puts the descriptor back in its initial state, so each pass
        // starts as the first did.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* pEntree = const_cast<char*>(s.data());
        size_t nEntree = s.size();
        char* pSortie = reinterpret_cast<char*>(tab.data());
        // iconv counts its output room in bytes: twice the number of units.
        size_t nSortie = tab.size() * sizeof(char16_t);
        if (iconv(cd, &pEntree, &nEntree, &pSortie, &nSortie) == static_cast<size_t>(-1))
            Etat.SkipWithError("iconv refused");
        benchmark::DoNotOptimize(tab.data());
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    Etat.SetBytesProcessed(static_cast<int64_t>(Etat.iterations() * s.size()));
}

// Moving the 1252 bytes unchanged gives the speed a conversion could at best approach.
void Copie(benchmark::State& Etat)
{
    const std::string s = Texte(false);
    std::vector<char> tab(s.size());
    for (auto _ : Etat)
    {
        std::memcpy(tab.data(), s.data(), s.size());
        benchmark::DoNotOptimize(tab.data());
        benchmark::ClobberMemory();
    }
    Etat.SetBytesProcessed(static_cast<int64_t>(Etat.iterations() * s.size()));
}

void BM_1252_Plateforme(benchmark::State& Etat)
{
    Plateforme(Etat, CP_1252);
}
void BM_1252_Iconv(benchmark::State& Etat)
{
    Iconv(Etat, "CP1252");
}
void BM_Utf8_Plateforme(benchmark::State& Etat)
{
    Plateforme(Etat, CP_UTF8);
}
void BM_Utf8_Iconv(benchmark::State& Etat)
{
    Iconv(Etat, "UTF-8");
}
void BM_Memcpy(benchmark::State& Etat)
{
    Copie(Etat);
}
} // namespace

BENCHMARK(BM_1252_Plateforme);
BENCHMARK(BM_1252_Iconv);
BENCHMARK(BM_Utf8_Plateforme);
BENCHMARK(BM_Utf8_Iconv);
BENCHMARK(BM_Memcpy);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CXRapporteurMedianes Rapporteur;
    benchmark::RunSpecifiedBenchmarks(&Rapporteur);
    // As in the other two ratios, the baseline's name comes first; in the last one the 1252
    // conversion stands as the baseline and memcpy as the measured code.
    std::printf("\nRatios (speed of the platform's conversion / speed of the baseline):\n"
                "  code page 1252 %.2fx iconv, UTF-8 %.2fx iconv; memcpy %.2fx the 1252 "
                "conversion\n",
                Rapporteur.nRapport("BM_1252_Iconv", "BM_1252_Plateforme"),
                Rapporteur.nRapport("BM_Utf8_Iconv", "BM_Utf8_Plateforme"),
                Rapporteur.nRapport("BM_1252_Plateforme", "BM_Memcpy"));
    benchmark::Shutdown();
    return 0;
}
