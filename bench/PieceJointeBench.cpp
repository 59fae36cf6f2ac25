// A message with a 16 MiB attachment sent to the device's own store and read back through the
// messaging component as the host calls it (send, send and receive, read, save the attachment to
// a file), against writing the same bytes to a file and reading them back through the platform,
// in the same run: the attachment's bytes cross the store in time proportional to their size.
#include <host/CourrielHote.h>
#include <host/ErreurHote.h>
#include <host/HoteComposante.h>
#include <host/Slots.h>

#include <platform/DeviceRoot.h>
#include <platform/File.h>
#include <platform/Kernel.h>
#include <platform/Testing.h>

#include <benchmark/benchmark.h>

#include "RapporteurMedianes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using namespace hote;

constexpr DWORD TAILLE = 16 * 1024 * 1024;
constexpr DWORD BLOC = 4096;
constexpr const char16_t* SOURCE = u"\\Pièce.bin";
constexpr const char16_t* COPIE = u"\\Copie.bin";

// Service object slots.
enum : int
{
    SERVICE_AJOUTE_REFERENCE = 6,
    SERVICE_RELACHE = 7,
    SERVICE_OUVRE = 10,
    SERVICE_FERME = 12,
    COURRIEL_ENVOIE = 13,
    COURRIEL_PREMIER = 14,
    COURRIEL_SAUVE_PIECE = 17,
    SERVICE_ENVOIE_RECOIT = 64,
};

struct stEtat
{
    CHoteComposante Composante;
    void* pService = nullptr;
    void* pErreur = nullptr;
    int32_t nSession = 0;
};
stEtat* gpEtat = nullptr;

template <typename R, typename... A> R Slot(void* pObjet, int nSlot, A... a)
{
    return nAppelleSlot<R>(pObjet, nSlot, a...);
}

bool bEcritFichier(const char16_t* pszChemin, const std::vector<BYTE>& tab, bool bDurable)
{
    HANDLE h = CreateFileW(pszChemin, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    const bool bReussi = WriteFile(h, tab.data(), static_cast<DWORD>(tab.size()), &n, nullptr) &&
                         n == tab.size() && (!bDurable || FlushFileBuffers(h));
    CloseHandle(h);
    return bReussi;
}

bool bLitFichier(const char16_t* pszChemin, std::vector<BYTE>& tab)
{
    HANDLE h =
        CreateFileW(pszChemin, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    const bool bReussi =
        ReadFile(h, tab.data(), static_cast<DWORD>(tab.size()), &n, nullptr) && n == tab.size();
    CloseHandle(h);
    return bReussi;
}

// A device root in memory when the machine has one, so that neither side waits for a disk.
bool bPrepare()
{
    std::error_code ec;
    const fs::path racine =
        (fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("qz-banc-mess-" + std::to_string(::getpid()));
    fs::create_directories(racine, ec);
    setenv("QZ_DEVICE_ROOT", racine.c_str(), 1);
    std::vector<BYTE> tab(TAILLE);
    for (DWORD i = 0; i < TAILLE; ++i)
        tab[i] = static_cast<BYTE>(i * 7 + (i >> 12));
    if (!bEcritFichier(SOURCE, tab, false))
        return false;
    gpEtat = new stEtat;
    CVMHote::Instance().SetModule(nullptr);
    if (!gpEtat->Composante.bCharge(PlatformDepuisUtf8(std::string(QZ_BIN_DIR) + "/ZN140MESS.so")))
    {
        std::fprintf(stderr, "%s\n", gpEtat->Composante.sGetErreur().c_str());
        return false;
    }
    gpEtat->pService = gpEtat->Composante.Entrees().pfnQueryProxy(522);
    if (gpEtat->pService == nullptr)
        return false;
    Slot<int32_t>(gpEtat->pService, SERVICE_AJOUTE_REFERENCE);
    gpEtat->pErreur = pCreeErreurHote();
    return true;
}

void Termine()
{
    if (gpEtat != nullptr)
    {
        if (gpEtat->pService != nullptr)
            Slot<int32_t>(gpEtat->pService, SERVICE_RELACHE);
        LibereErreurHote(gpEtat->pErreur);
        gpEtat->Composante.Decharge();
        delete gpEtat;
    }
    std::error_code ec;
    if (const char* psz = std::getenv("QZ_DEVICE_ROOT"))
        fs::remove_all(psz, ec);
}

// Each side is timed over a fixed number of rounds, after one round untimed: a first round that
// meets cold caches (the component's pages, the files' blocks) is never the one measured, and no
// slow round cuts the measure short.
constexpr int TOURS = 5;
constexpr int REPETITIONS = 3;

// The same bytes written to a file (made durable, as a store's commit is) and read back.
void FichierSimple(benchmark::State& Etat)
{
    std::vector<BYTE> tab(TAILLE);
    if (!bLitFichier(SOURCE, tab))
        Etat.SkipWithError("source unreadable");
    std::vector<BYTE> tabLu(TAILLE);
    if (!bEcritFichier(COPIE, tab, true) || !bLitFichier(COPIE, tabLu))
        Etat.SkipWithError("file refused");
    for (auto _ : Etat)
    {
        if (!bEcritFichier(COPIE, tab, true) || !bLitFichier(COPIE, tabLu))
            Etat.SkipWithError("file refused");
        benchmark::DoNotOptimize(tabLu.data());
    }
    Etat.SetBytesProcessed(static_cast<int64_t>(Etat.iterations()) * TAILLE);
}
BENCHMARK(FichierSimple)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(TOURS)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);

// Sent to the store's own address, delivered, read from the Inbox, its attachment saved and the
// session closed; each round on new stores, made outside the timing (pEtat null: the round
// untimed). False when the attachment did not come back whole.
bool bTourPiece(benchmark::State* pEtat)
{
    stCourrielHote Contenu;
    Contenu.sSujet = u"Pièce";
    Contenu.tabA = {u"moi@Messages"};
    Contenu.nA = 1;
    Contenu.tabPieces = {SOURCE};
    Contenu.nPieces = 1;
    PlatformMapiEfface();
    void* pEnvoi = pCreeCourrielHote(Contenu);
    void* pLu = pCreeCourrielHote({});
    const int32_t nSession = Slot<int32_t>(gpEtat->pService, SERVICE_OUVRE, u"", gpEtat->pErreur);
    if (pEtat != nullptr)
        pEtat->ResumeTiming();
    const bool bPasse =
        nSession != 0 &&
        Slot<int32_t>(gpEtat->pService, COURRIEL_ENVOIE, nSession, pEnvoi, gpEtat->pErreur) != 0 &&
        Slot<int32_t>(gpEtat->pService, SERVICE_ENVOIE_RECOIT, nSession) != 0 &&
        Slot<int32_t>(gpEtat->pService, COURRIEL_PREMIER, nSession, u"", pLu, gpEtat->pErreur) !=
            0 &&
        Slot<int32_t>(gpEtat->pService, COURRIEL_SAUVE_PIECE, pLu, u"Pièce.bin", COPIE,
                      gpEtat->pErreur) != 0;
    // The close is timed too: the last connection to a store copies its log into it.
    Slot<int32_t>(gpEtat->pService, SERVICE_FERME, nSession, nullptr);
    if (pEtat != nullptr)
        pEtat->PauseTiming();
    std::error_code ec;
    const bool bEntier = bPasse && fs::file_size(PlatformCheminNatif(COPIE), ec) == TAILLE;
    DetruitCourrielHote(pEnvoi);
    DetruitCourrielHote(pLu);
    return bEntier;
}

void PieceJointe(benchmark::State& Etat)
{
    if (!bTourPiece(nullptr))
        Etat.SkipWithError("the attachment did not come back whole");
    for (auto _ : Etat)
    {
        Etat.PauseTiming();
        if (!bTourPiece(&Etat))
        {
            Etat.SkipWithError("the attachment did not come back whole");
            break;
        }
        Etat.ResumeTiming();
    }
    Etat.SetBytesProcessed(static_cast<int64_t>(Etat.iterations()) * TAILLE);
}
BENCHMARK(PieceJointe)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(TOURS)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!bPrepare())
    {
        Termine();
        return 1;
    }
    CXRapporteurMedianes Rapporteur;
    benchmark::RunSpecifiedBenchmarks(&Rapporteur);
    std::printf("attachment / plain file: %.2f\n",
                1 / Rapporteur.nRapport("FichierSimple", "PieceJointe"));
    benchmark::Shutdown();
    Termine();
    return 0;
}
