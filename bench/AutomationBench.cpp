// Automation through the ActiveX/OLE component as the host calls it: 10^6-element arrays of 4-byte
// integers and of reals made into SAFEARRAYs and back (against memcpy of the same bytes), and a
// 5-argument method call with values on the test automation server (against the server's own
// Invoke with a known DISPID, and with its name looked up each time, which says what the DISPIDs
// an automation object keeps save), in the same run.
#include "com/FixturesCom.h"

#include <host/AutomationHote.h>
#include <host/ErreurHote.h>
#include <host/HoteComposante.h>
#include <host/Slots.h>

#include <platform/DeviceRoot.h>

#include <benchmark/benchmark.h>

#include "RapporteurMedianes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using namespace hote;

// NOMBRE is the number of elements per array. The memcpy baseline copies this many elements of 4
// or 8 bytes, so its items per second compare directly with the conversions'.
constexpr int32_t NOMBRE = 1000000;

struct stEtat
{
    CHoteComposante Composante;
    void* pService = nullptr;
    void* pObjet = nullptr;
    void* pErreur = nullptr;
    stContexteOperationHote Contexte{};
    void* tabTableaux[2] = {}; // language arrays of types 8 and 12
    // These hold the same values as tabTableaux, laid out as SAFEARRAYs of VT_I4 and VT_R8 with
    // lower bound 0. VariantVersValeur converts them.
    SAFEARRAY* tabSafeArrays[2] = {};
};
// gpEtat is made by bPrepare, shared by every benchmark and freed by Termine.
stEtat* gpEtat = nullptr;

template <typename R, typename... A> R Slot(void* pObjet, int nSlot, A... a)
{
    return nAppelleSlot<R>(pObjet, nSlot, a...);
}

bool bPrepare()
{
    std::error_code ec;
    // The directory is named after the process id, so concurrent runs do not share it.
    // QZ_DEVICE_ROOT is set before the server is registered and the component loaded, and Termine
    // removes whatever directory it names.
    const fs::path racine =
        fs::temp_directory_path() / ("qz-banc-ole-" + std::to_string(::getpid()));
    fs::create_directories(racine, ec);
    setenv("QZ_DEVICE_ROOT", racine.c_str(), 1);
    if (!EnregistreServeurEssai())
        return false;
    gpEtat = new stEtat;
    CVMHote::Instance().SetModule(nullptr);
    if (!gpEtat->Composante.bCharge(PlatformDepuisUtf8(std::string(QZ_BIN_DIR) + "/ZN130OLE.so")))
    {
        std::fprintf(stderr, "%s\n", gpEtat->Composante.sGetErreur().c_str());
        return false;
    }
    gpEtat->pService = gpEtat->Composante.Entrees().pfnQueryProxy(111);
    // The automation object is built from the test server's ProgID. Whether this pointer is
    // non-null decides bPrepare's return.
    gpEtat->pObjet = Slot<void*>(gpEtat->pService, 9, gszProgIDServeur);
    gpEtat->pErreur = pCreeErreurHote();
    gpEtat->Contexte = ContexteOperation(gpEtat->pErreur);
    const VARTYPE tabVt[2] = {VT_I4, VT_R8};
    const uint16_t tabTypes[2] = {8, 12};
    for (int n = 0; n < 2; ++n)
    {
        // Host arrays index from 1 and the SAFEARRAYs from 0, so the same value sits at each
        // position. For i = 3, host element 4 and SAFEARRAY element 3 both hold 3, or 1.5 in the
        // real arrays.
        gpEtat->tabTableaux[n] = pCreeTableauHote(tabTypes[n], {NOMBRE});
        SAFEARRAYBOUND Borne{NOMBRE, 0};
        gpEtat->tabSafeArrays[n] = SafeArrayCreate(tabVt[n], 1, &Borne);
        void* pDonnees = nullptr;
        SafeArrayAccessData(gpEtat->tabSafeArrays[n], &pDonnees);
        for (int32_t i = 0; i < NOMBRE; ++i)
        {
            if (n == 0)
            {
                std::memcpy(pElementHote(gpEtat->tabTableaux[n], {i + 1}), &i, 4);
                static_cast<int32_t*>(pDonnees)[i] = i;
            }
            else
            {
                const double d = i * 0.5;
                std::memcpy(pElementHote(gpEtat->tabTableaux[n], {i + 1}), &d, 8);
                static_cast<double*>(pDonnees)[i] = d;
            }
        }
        SafeArrayUnaccessData(gpEtat->tabSafeArrays[n]);
    }
    return gpEtat->pObjet != nullptr;
}

void Termine()
{
    // gpEtat is null when bPrepare stopped at the server's registration; in that case only the
    // directory is removed.
    if (gpEtat != nullptr)
    {
        for (int n = 0; n < 2; ++n)
        {
            // The arrays go first, then the object before the service that made it. The component
            // is unloaded only after both slot calls.
            LibereCompteHote(gpEtat->tabTableaux[n]);
            SafeArrayDestroy(gpEtat->tabSafeArrays[n]);
        }
        if (gpEtat->pObjet != nullptr)
            Slot<int32_t>(gpEtat->pObjet, 6);
        if (gpEtat->pService != nullptr)
            Slot<int32_t>(gpEtat->pService, 6);
        LibereErreurHote(gpEtat->pErreur);
        gpEtat->Composante.Decharge();
        delete gpEtat;
    }
    std::error_code ec;
    if (const char* psz = std::getenv("QZ_DEVICE_ROOT"))
        fs::remove_all(psz, ec);
}

void Memcpy(benchmark::State& Etat)
{
    // range(0) is the element size: 4 gives 4,000,000 bytes and 8 gives 8,000,000.
    const size_t nOctets = static_cast<size_t>(Etat.range(0)) * NOMBRE;
    std::vector<uint8_t> tabSource(nOctets, 1);
    std::vector<uint8_t> tabCible(nOctets);
    for (auto _ : Etat)
    {
        std::memcpy(tabCible.data(), tabSource.data(), nOctets);
        benchmark::DoNotOptimize(tabCible.data());
        // ClobberMemory keeps the copy from being dropped or merged across iterations.
        benchmark::ClobberMemory();
    }
    Etat.SetItemsProcessed(Etat.iterations() * NOMBRE);
}
BENCHMARK(Memcpy)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// A language array into a SAFEARRAY (service slot 12), then the VARIANT cleared.
void ValeurVersVariant(benchmark::State& Etat)
{
    // Argument 4 picks the integer arrays (index 0) and 8 the real ones (index 1).
    const auto n = static_cast<size_t>(Etat.range(0) == 4 ? 0 : 1);
    alignas(8) uint8_t tabValeur[valeur::TAILLE];
    InitialiseValeur(tabValeur);
    // The value wraps the host array once, outside the timed loop, so each iteration measures one
    // conversion of 10^6 elements.
    PoseTableau(tabValeur, gpEtat->tabTableaux[n]);
    for (auto _ : Etat)
    {
        VARIANT v;
        VariantInit(&v);
        if (!Slot<int32_t>(gpEtat->pService, 12, static_cast<void*>(tabValeur), &v,
                           &gpEtat->Contexte))
            Etat.SkipWithError("conversion refused");
        // VariantClear destroys the SAFEARRAY the slot built, so each iteration pays for its
        // release and nothing piles up.
        VariantClear(&v);
    }
    LibereValeur(tabValeur);
    Etat.SetItemsProcessed(Etat.iterations() * NOMBRE);
}
BENCHMARK(ValeurVersVariant)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// A SAFEARRAY into a language array (service slot 13), then the value released.
void VariantVersValeur(benchmark::State& Etat)
{
    const auto n = static_cast<size_t>(Etat.range(0) == 4 ? 0 : 1);
    VARIANT v;
    VariantInit(&v);
    v.vt = static_cast<VARTYPE>(VT_ARRAY | (n == 0 ? VT_I4 : VT_R8));
    // v only points at the prepared SAFEARRAY and is never cleared here. Clearing it would destroy
    // the array that later runs and Termine still use.
    v.parray = gpEtat->tabSafeArrays[n];
    for (auto _ : Etat)
    {
        alignas(8) uint8_t tabValeur[valeur::TAILLE];
        InitialiseValeur(tabValeur);
        if (!Slot<int32_t>(gpEtat->pService, 13, static_cast<void*>(tabValeur), &v,
                           &gpEtat->Contexte))
            Etat.SkipWithError("conversion refused");
        // Releasing the value on each iteration keeps the converted host arrays from accumulating.
        LibereValeur(tabValeur);
    }
    Etat.SetItemsProcessed(Etat.iterations() * NOMBRE);
}
BENCHMARK(VariantVersValeur)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Somme(1, 2, 3, 4, 5) with values from the host's stack (slot 16), the result into its record.
void AppelValeurs(benchmark::State& Etat)
{
    CPileHote Pile;
    // The result slot is pushed first, below the five values 1 to 5. Those values are set once and
    // reused by every call.
    void* pResultat = Pile.pEmpile();
    for (int i = 1; i <= 5; ++i)
    {
        int32_t nStatut;
        bPoseValeur(Pile.pEmpile(), PivotDe({stValeurHote::ENTIER, i, {}}), 8, nStatut);
    }
    for (auto _ : Etat)
    {
        if (!Slot<int32_t>(gpEtat->pObjet, 16, u"Somme", Pile.pSommet(), 5, 1, &gpEtat->Contexte))
            Etat.SkipWithError("call refused");
        benchmark::DoNotOptimize(pResultat);
    }
}
BENCHMARK(AppelValeurs);

// The same call on the server's IDispatch, DISPID known; and with the name looked up first.
void Invoke(benchmark::State& Etat)
{
    IDispatch* pDispatch = Slot<IDispatch*>(gpEtat->pObjet, 7);
    const bool bNom = Etat.range(0) != 0;
    for (auto _ : Etat)
    {
        // Arguments are rebuilt on each iteration. COM passes them last-first, so tab[0] = 5 down
        // to tab[4] = 1 reaches the server as 1, 2, 3, 4, 5, the same call as AppelValeurs.
        VARIANT tab[5];
        for (int i = 0; i < 5; ++i)
        {
            VariantInit(&tab[i]);
            tab[i].vt = VT_I4;
            tab[i].lVal = 5 - i;
        }
        DISPID nIdentifiant = DISPID_SOMME;
        if (bNom)
        {
            char16_t szNom[] = u"Somme";
            LPWSTR tabNoms[1] = {szNom};
            // With argument 1, the lookup overwrites DISPID_SOMME on each iteration, adding one
            // name resolution per call.
            pDispatch->GetIDsOfNames(IID_NULL, tabNoms, 1, 2048, &nIdentifiant);
        }
        DISPPARAMS Parametres{tab, nullptr, 5, 0};
        VARIANT Resultat;
        VariantInit(&Resultat);
        EXCEPINFO Exception{};
        UINT nArgument = 0;
        pDispatch->Invoke(nIdentifiant, IID_NULL, 2048, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                          &Parametres, &Resultat, &Exception, &nArgument);
        benchmark::DoNotOptimize(Resultat.dblVal);
    }
}
BENCHMARK(Invoke)->Arg(0)->Arg(1);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!bPrepare())
    {
        // Termine runs on failure too, to remove the directory and whatever bPrepare had set up.
        Termine();
        return 1;
    }
    CXRapporteurMedianes Rapporteur;
    benchmark::RunSpecifiedBenchmarks(&Rapporteur);
    for (const char* pszTaille : {"4", "8"})
    {
        const std::string sBase = std::string("Memcpy/") + pszTaille;
        std::printf("%s-byte elements: to SAFEARRAY %.1fx memcpy's time, back %.1fx\n", pszTaille,
                    1 / Rapporteur.nRapport(sBase, std::string("ValeurVersVariant/") + pszTaille),
                    1 / Rapporteur.nRapport(sBase, std::string("VariantVersValeur/") + pszTaille));
    }
    std::printf("5-argument call with values: %.2fx the server's Invoke with a known DISPID; "
                "looking the name up each time costs %.2fx that Invoke\n",
                1 / Rapporteur.nRapport("Invoke/0", "AppelValeurs"),
                1 / Rapporteur.nRapport("Invoke/0", "Invoke/1"));
    benchmark::Shutdown();
    // Termine follows Shutdown, after every benchmark has used gpEtat.
    Termine();
    return 0;
}
