// The dictionary against std::unordered_map (insert, find, remove of 10^6 integer keys) and the
// string list's sort against std::sort of the same texts, in the same run. The keys and texts are
// made before anything is timed, each benchmark runs once untimed to warm the heap, then five
// times, and the ratios after the table compare the medians.
#include <runtime/containers/CXDictionnaire.h>
#include <runtime/containers/CXTableauChaine.h>

#include "RapporteurMedianes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int NOMBRE = 1000000;

const std::vector<uintptr_t>& Cles()
{
    static const std::vector<uintptr_t> v = [] {
        std::vector<uintptr_t> w(NOMBRE);
        std::mt19937_64 Generateur(7);
        for (auto& n : w)
            n = Generateur() & 0xFFFFFFFF;
        return w;
    }();
    return v;
}

const std::vector<std::u16string>& Textes()
{
    static const std::vector<std::u16string> v = [] {
        std::vector<std::u16string> w(NOMBRE);
        std::mt19937 Generateur(11);
        for (auto& s : w)
        {
            s.resize(4 + Generateur() % 16);
            for (auto& c : s)
                c = static_cast<char16_t>(u'a' + Generateur() % 26);
        }
        return w;
    }();
    return v;
}

void Repete(benchmark::internal::Benchmark* pBench)
{
    pBench->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

int32_t nCompare(uintptr_t a, uintptr_t b)
{
    return a == b ? 0 : 1;
}

uint32_t nHache(uintptr_t n)
{
    return static_cast<uint32_t>(n);
}

// One pass: every key added, found and removed.
uintptr_t nPasseDictionnaire()
{
    const auto& v = Cles();
    CXDictionnaire Dico(7);
    Dico.FixeComparaison(nCompare);
    Dico.FixeHachage(nHache);
    for (uintptr_t n : v)
        Dico.bAjoute(n, n);
    uintptr_t nSomme = 0;
    for (uintptr_t n : v)
    {
        uintptr_t nValeur = 0;
        Dico.bCherche(n, &nValeur, nullptr);
        nSomme += nValeur;
    }
    for (uintptr_t n : v)
        Dico.bSupprime(n, nullptr, nullptr);
    return nSomme;
}

uintptr_t nPasseUnorderedMap()
{
    const auto& v = Cles();
    std::unordered_map<uintptr_t, uintptr_t> m;
    for (uintptr_t n : v)
        m.emplace(n, n);
    uintptr_t nSomme = 0;
    for (uintptr_t n : v)
    {
        auto it = m.find(n);
        nSomme += it != m.end() ? it->second : 0;
    }
    for (uintptr_t n : v)
        m.erase(n);
    return nSomme;
}

void Dictionnaire(benchmark::State& Etat)
{
    for (auto _ : Etat)
        benchmark::DoNotOptimize(nPasseDictionnaire());
}
BENCHMARK(Dictionnaire)->Apply(Repete);

void UnorderedMap(benchmark::State& Etat)
{
    for (auto _ : Etat)
        benchmark::DoNotOptimize(nPasseUnorderedMap());
}
BENCHMARK(UnorderedMap)->Apply(Repete);

void TriTableauChaine(benchmark::State& Etat)
{
    CXTableauChaine tab(NOMBRE);
    for (const auto& s : Textes())
        tab.nAjoute(s.c_str());
    CXTableauChaine Copie(NOMBRE);
    for (auto _ : Etat)
    {
        Etat.PauseTiming();
        Copie.SupprimeTout();
        Copie.AjouteTableau(tab);
        Etat.ResumeTiming();
        Copie.Trie();
    }
}
BENCHMARK(TriTableauChaine)->Apply(Repete);

void StdSort(benchmark::State& Etat)
{
    for (auto _ : Etat)
    {
        Etat.PauseTiming();
        std::vector<std::u16string> v = Textes();
        Etat.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(StdSort)->Apply(Repete);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Cles();
    Textes();
    // One untimed pass of each, so that the first timed run does not pay for the heap's growth.
    benchmark::DoNotOptimize(nPasseDictionnaire());
    benchmark::DoNotOptimize(nPasseUnorderedMap());
    CXRapporteurMedianes Rapporteur;
    benchmark::RunSpecifiedBenchmarks(&Rapporteur);
    std::printf("\nRatios (speed of the library's code / speed of the baseline, medians):\n"
                "  dictionary %.2fx std::unordered_map, string list sort %.2fx std::sort\n",
                Rapporteur.nRapport("UnorderedMap", "Dictionnaire"),
                Rapporteur.nRapport("StdSort", "TriTableauChaine"));
    benchmark::Shutdown();
    return 0;
}
