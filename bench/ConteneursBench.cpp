// The dictionary against std::unordered_map (insert, find, remove of 10^6 integer keys) and the
// string list's sort against std::sort of the same texts, in the same run.
#include <runtime/containers/CXDictionnaire.h>
#include <runtime/containers/CXTableauChaine.h>

#include <benchmark/benchmark.h>

#include <algorithm>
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

int32_t nCompare(uintptr_t a, uintptr_t b)
{
    return a == b ? 0 : 1;
}

uint32_t nHache(uintptr_t n)
{
    return static_cast<uint32_t>(n);
}

void Dictionnaire(benchmark::State& Etat)
{
    const auto& v = Cles();
    for (auto _ : Etat)
    {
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
        benchmark::DoNotOptimize(nSomme);
    }
}
BENCHMARK(Dictionnaire)->Unit(benchmark::kMillisecond);

void UnorderedMap(benchmark::State& Etat)
{
    const auto& v = Cles();
    for (auto _ : Etat)
    {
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
        benchmark::DoNotOptimize(nSomme);
    }
}
BENCHMARK(UnorderedMap)->Unit(benchmark::kMillisecond);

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
BENCHMARK(TriTableauChaine)->Unit(benchmark::kMillisecond);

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
BENCHMARK(StdSort)->Unit(benchmark::kMillisecond);
} // namespace
BENCHMARK_MAIN();
