// Loading a synchronisation file of 10^6 snapshot records (header read and checked against the
// database, the operation set's block read, its records entered into the set's dictionary)
// against reading the same bytes and inserting the records' keys into
// std::unordered_map<std::string_view>, in the same run. The file is written once before anything
// is timed; each benchmark runs once untimed, then five times, and the ratio after the table
// compares the medians.
#include "ContexteEssai.h"
#include "RapporteurMedianes.h"

#include <CComposanteReplication.h>
#include <CFichierSynchro.h>
#include <CGenerationSynchro.h>
#include <CJeuOperations.h>

#include <runtime/strings/CXChaineW.h>

#include <platform/DeviceRoot.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr uint32_t NOMBRE = 1000000;
constexpr int32_t NUMERO = 5;

struct stBanc
{
    essai::CContexteEssai Contexte;
    CComposanteReplication* pComposante = nullptr;
    CXChaineW sNom;
    std::string sCheminNatif;
    uint64_t nPositionBloc = 0;
    int32_t nTailleBloc = 0;
};

stBanc& Banc()
{
    static stBanc b;
    return b;
}

// A key record of the integer key n: no stamp, type 1, the key flag and a 4-byte integer.
void Enreg(uint32_t n, uint8_t* p)
{
    const uint8_t tab[20] = {0, 0, 0, 0, 1, 20, 0, 0, 0, 1, 8, 0, 4, 0, 0, 0};
    std::memcpy(p, tab, sizeof(tab));
    std::memcpy(p + 16, &n, sizeof(n));
}

void PrepareFichier()
{
    stBanc& b = Banc();
    std::error_code ec;
    const fs::path racine =
        (fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("qz-banc-synchro-" + std::to_string(::getpid()));
    fs::create_directories(racine, ec);
    setenv("QZ_DEVICE_ROOT", racine.c_str(), 1);

    essai::stFichier& F = b.Contexte.Fichier(u"PRODUIT");
    F.nGenre = 51;
    F.tabRubriques = {{u"REF", 8, 4, true, true}, {u"LIBELLE", 18, 30}};
    b.pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());
    b.pComposante->SetContexteTQ(&b.Contexte);
    b.pComposante->bSetNomReplica(u"Banc");

    static const stFichierListe tabListe[] = {{u"PRODUIT", nullptr}};
    auto* pFichier = new CFichierSynchro(b.pComposante);
    pFichier->AjouteReference();
    if (!pFichier->bCreeNouveau(u"\\", b.sNom, NUMERO, 0, tabListe, 1) ||
        !pFichier->bAjouteGeneration())
        std::abort();
    CJeuOperations& Jeu = *pFichier->pGetGeneration(0)->pGetJeu(0);
    // Identifiers as a database hands them out: increasing, with gaps.
    uint8_t tab[20];
    for (uint32_t i = 0; i < NOMBRE; ++i)
    {
        Enreg(1000 + i * 3, tab);
        if (!Jeu.bAjoute(tab, sizeof(tab)))
            std::abort();
    }
    if (!pFichier->bSauveTout(SAUVE_ECRIT, -1))
        std::abort();
    b.nPositionBloc = Jeu.nGetPositionEcriture();
    b.nTailleBloc = Jeu.nGetTailleBloc();
    pFichier->Libere();
    b.sCheminNatif = PlatformCheminNatif((u"\\" + std::u16string(b.sNom.pszGet())).c_str());
}

void NettoieFichier()
{
    stBanc& b = Banc();
    b.pComposante->SetContexteTQ(nullptr);
    b.pComposante->Libere();
    std::error_code ec;
    if (const char* psz = std::getenv("QZ_DEVICE_ROOT"))
        fs::remove_all(psz, ec);
}

uint32_t nPasseFichierSynchro()
{
    stBanc& b = Banc();
    auto* pFichier = new CFichierSynchro(b.pComposante);
    pFichier->AjouteReference();
    uint32_t nNombre = 0;
    if (pFichier->bOuvreLecture(u"\\", b.sNom.pszGet(), NUMERO))
    {
        CJeuOperations& Jeu = *pFichier->pGetGeneration(0)->pGetJeu(0);
        if (Jeu.bCharge())
            nNombre = Jeu.nGetNombre();
    }
    pFichier->LibereTout();
    pFichier->Libere();
    return nNombre;
}

// The file's bytes read whole, then every record of the block entered by its key (the bytes
// after the record's head).
size_t nPasseUnorderedMap()
{
    const stBanc& b = Banc();
    const int h = ::open(b.sCheminNatif.c_str(), O_RDONLY);
    if (h < 0)
        return 0;
    std::vector<uint8_t> tabOctets(static_cast<size_t>(::lseek(h, 0, SEEK_END)));
    const ssize_t nLus = ::pread(h, tabOctets.data(), tabOctets.size(), 0);
    ::close(h);
    if (nLus != static_cast<ssize_t>(tabOctets.size()))
        return 0;
    std::unordered_map<std::string_view, const uint8_t*> m;
    const uint8_t* p = tabOctets.data() + b.nPositionBloc;
    const uint8_t* pFin = p + b.nTailleBloc;
    while (p < pFin)
    {
        uint32_t n = 0;
        std::memcpy(&n, p + 5, sizeof(n));
        m.emplace(std::string_view(reinterpret_cast<const char*>(p) + 9, n - 9), p);
        p += n;
    }
    return m.size();
}

void Repete(benchmark::internal::Benchmark* pBench)
{
    pBench->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

void FichierSynchro(benchmark::State& Etat)
{
    for (auto _ : Etat)
        if (nPasseFichierSynchro() != NOMBRE)
            Etat.SkipWithError("the file did not load whole");
}
BENCHMARK(FichierSynchro)->Apply(Repete);

void UnorderedMap(benchmark::State& Etat)
{
    for (auto _ : Etat)
        if (nPasseUnorderedMap() != NOMBRE)
            Etat.SkipWithError("the bytes did not read whole");
}
BENCHMARK(UnorderedMap)->Apply(Repete);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PrepareFichier();
    // One untimed pass of each, so that the first timed run does not pay for the heap's growth.
    benchmark::DoNotOptimize(nPasseFichierSynchro());
    benchmark::DoNotOptimize(nPasseUnorderedMap());
    CXRapporteurMedianes Rapporteur;
    benchmark::RunSpecifiedBenchmarks(&Rapporteur);
    std::printf("\nRatio (time of the synchronisation file's load / time of the baseline, "
                "medians):\n  %.2fx reading the bytes into std::unordered_map<std::string_view>\n",
                Rapporteur.nRapport("UnorderedMap", "FichierSynchro") > 0
                    ? 1.0 / Rapporteur.nRapport("UnorderedMap", "FichierSynchro")
                    : 0.0);
    NettoieFichier();
    benchmark::Shutdown();
    return 0;
}
