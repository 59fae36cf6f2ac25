// Shared strings against their baselines: 104-byte blocks through the module's default allocator
// (switch address given, switch 0, so its free lists serve) against a malloc/free pair, and
// appends to a holder against std::u16string::append.
#include <runtime/frame/ModuleComposante.h>
#include <runtime/strings/CXChaineVM.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
constexpr uint32_t TAILLE_BLOC = 104;
constexpr int AJOUTS = 1000;
constexpr char16_t gszMorceau[] = u"abcdefgh";
constexpr uint32_t LONGUEUR_MORCEAU = 8;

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
        pAllocateur->nAlloue(&pTexte, TAILLE_BLOC);
        benchmark::DoNotOptimize(pTexte);
        pAllocateur->Libere(pTexte);
    }
}
BENCHMARK(AllocateurChaine);

void MallocFree(benchmark::State& Etat)
{
    for (auto _ : Etat)
    {
        void* p = std::malloc(TAILLE_BLOC + TAILLE_SUPPLEMENT_BLOC);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(MallocFree);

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
BENCHMARK(AjoutsChaineVM);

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
BENCHMARK(AjoutsU16String);
} // namespace

BENCHMARK_MAIN();
