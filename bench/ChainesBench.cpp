// Shared strings against their baselines: 104-byte blocks through the module's default allocator
// (switch address given, switch 0, so its free lists serve) against a malloc/free pair, as the
// library's strings take and drop them and as the host does through the allocator's table; and
// appends to a holder against std::u16string::append. After the table, the ratios.
#include <runtime/frame/ModuleComposante.h>
#include <runtime/strings/CXChaineVM.h>

#include "RapporteurMedianes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr uint32_t TAILLE_BLOC = 104;
constexpr int AJOUTS = 1000;
constexpr char16_t gszMorceau[] = u"abcdefgh";
constexpr uint32_t LONGUEUR_MORCEAU = 8;

// Five runs of each, reported by their median: the machine is shared.
void Repete(benchmark::internal::Benchmark* pBench)
{
    pBench->Repetitions(5)->ReportAggregatesOnly(true);
}

// The module as a component runs it with the host's switch off.
class CModuleEssai
{
public:
    CModuleEssai()
    {
        bInitAllocateurChaine();
        gstModule.pnInterrupteurAllocateurs = &m_nInterrupteur;
    }
    ~CModuleEssai()
    {
        TermAllocateurChaine();
        gstModule.pnInterrupteurAllocateurs = nullptr;
    }

private:
    int32_t m_nInterrupteur = 0;
};

void AllocateurChaine(benchmark::State& Etat)
{
    CModuleEssai Module;
    IXAllocateurChaine* pAllocateur = pGetAllocateurChaine();
    void* pTexte = nullptr;
    for (auto _ : Etat)
    {
        nAlloueBlocChaine(pAllocateur, &pTexte, TAILLE_BLOC);
        benchmark::DoNotOptimize(pTexte);
        LibereChaineVM(pTexte);
    }
}
BENCHMARK(AllocateurChaine)->Apply(Repete);

void AllocateurChaineParTable(benchmark::State& Etat)
{
    CModuleEssai Module;
    IXAllocateurChaine* pAllocateur = pGetAllocateurChaine();
    void* pTexte = nullptr;
    for (auto _ : Etat)
    {
        pAllocateur->nAlloue(&pTexte, TAILLE_BLOC);
        benchmark::DoNotOptimize(pTexte);
        pAllocateur->Libere(pTexte);
    }
}
BENCHMARK(AllocateurChaineParTable)->Apply(Repete);

void MallocFree(benchmark::State& Etat)
{
    for (auto _ : Etat)
    {
        void* p = std::malloc(TAILLE_BLOC + TAILLE_SUPPLEMENT_BLOC);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(MallocFree)->Apply(Repete);

void AjoutsChaineVM(benchmark::State& Etat)
{
    CModuleEssai Module;
    for (auto _ : Etat)
    {
        CXChaineVM s;
        for (int i = 0; i < AJOUTS; ++i)
            s.nAjoute(gszMorceau, LONGUEUR_MORCEAU);
        benchmark::DoNotOptimize(s.pszGet());
    }
}
BENCHMARK(AjoutsChaineVM)->Apply(Repete);

void AjoutsU16String(benchmark::State& Etat)
{
    for (auto _ : Etat)
    {
        std::u16string s;
        for (int i = 0; i < AJOUTS; ++i)
            s.append(gszMorceau, LONGUEUR_MORCEAU);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(AjoutsU16String)->Apply(Repete);
void Resume(const CXRapporteurMedianes& Rapporteur)
{
    std::printf("\nRatios (speed of the library's code / speed of the baseline, medians):\n");
    std::printf("  104-byte blocks: %.2fx malloc/free as the strings take them, %.2fx through the "
                "allocator's table\n",
                Rapporteur.nRapport("MallocFree", "AllocateurChaine"),
                Rapporteur.nRapport("MallocFree", "AllocateurChaineParTable"));
    std::printf("  8-unit appends: %.2fx std::u16string::append\n",
                Rapporteur.nRapport("AjoutsU16String", "AjoutsChaineVM"));
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CXRapporteurMedianes Rapporteur;
    benchmark::RunSpecifiedBenchmarks(&Rapporteur);
    Resume(Rapporteur);
    benchmark::Shutdown();
    return 0;
}
