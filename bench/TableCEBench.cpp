// A scan of 10^5 records of a mounted volume reading one column by name: through the device
// component as the host calls it (entry points, argument records, the result through the host's
// slot), against the same scan on the object store directly, in the same run.
#include <ConstructeurVolume.h>

#include <host/HoteComposante.h>

#include <platform/DeviceRoot.h>
#include <platform/Memory.h>
#include <platform/ObjectStore.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using namespace hote;

constexpr int NOMBRE = 100000;
constexpr CEPROPID PROP_NOM = (1 << 16) | CEVT_LPWSTR;
constexpr CEPROPID PROP_AGE = (2 << 16) | CEVT_I4;
constexpr CEPROPID PROP_VILLE = (3 << 16) | CEVT_LPWSTR;
constexpr const char16_t* VOLUME = u"\\banc.cdb";

stValeurHote T(std::u16string s)
{
    return {stValeurHote::TEXTE, 0, std::move(s)};
}

// The device root in memory when the machine has one: the volume is written a record per
// transaction.
void PrepareRacine()
{
    std::error_code ec;
    const fs::path racine =
        (fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("qz-banc-" + std::to_string(::getpid()));
    fs::create_directories(racine, ec);
    setenv("QZ_DEVICE_ROOT", racine.c_str(), 1);
}

void NettoieRacine()
{
    std::error_code ec;
    if (const char* psz = std::getenv("QZ_DEVICE_ROOT"))
        fs::remove_all(psz, ec);
}

bool bConstruit()
{
    std::vector<std::u16string> tabNoms(NOMBRE);
    stTableEssai Table{
        u"Clients", {{u"Ville", PROP_VILLE}, {u"Age", PROP_AGE}, {u"Nom", PROP_NOM}}, {}, 0};
    Table.tabEnregistrements.reserve(NOMBRE);
    for (int i = 0; i < NOMBRE; ++i)
    {
        const std::string s = "Client " + std::to_string(i);
        tabNoms[i].assign(s.begin(), s.end());
        Table.tabEnregistrements.push_back({ValeurTexte(PROP_VILLE, u"Lyon"),
                                            ValeurEntier(PROP_AGE, i % 90),
                                            ValeurTexte(PROP_NOM, tabNoms[i].c_str())});
    }
    return bConstruitVolume(VOLUME, {Table});
}

void ParLeComposant(benchmark::State& Etat)
{
    CHoteComposante Composante;
    if (!Composante.bCharge(PlatformDepuisUtf8(QZ_BIN_DIR "/ZN140CE.so")))
    {
        Etat.SkipWithError(Composante.sGetErreur().c_str());
        return;
    }
    const stFonctionHote& Ouvre = *Composante.pTrouveFonction(u"cdbOpen");
    const stFonctionHote& Premier = *Composante.pTrouveFonction(u"cdbReadFirst");
    const stFonctionHote& Suivant = *Composante.pTrouveFonction(u"cdbReadNext");
    const stFonctionHote& Col = *Composante.pTrouveFonction(u"cdbCol");
    const std::vector<stValeurHote> tabTable = {T(u"Banc"), T(u"Clients")};
    const std::vector<stValeurHote> tabCol = {T(u"Banc"), T(u"Clients"), T(u"Nom")};
    stResultatHote Resultat;
    std::string sErreur;
    if (!Composante.bAppelle(Ouvre, {T(u"Banc"), T(VOLUME)}, Resultat, sErreur) ||
        Resultat.nEntier != 1)
    {
        Etat.SkipWithError("the volume does not open");
        return;
    }
    for (auto _ : Etat)
    {
        size_t nCaracteres = 0;
        int nLus = 0;
        bool bLu = Composante.bAppelle(Premier, tabTable, Resultat, sErreur) && Resultat.nEntier;
        while (bLu)
        {
            Composante.bAppelle(Col, tabCol, Resultat, sErreur);
            nCaracteres += Resultat.sTexte.size();
            ++nLus;
            bLu = Composante.bAppelle(Suivant, tabTable, Resultat, sErreur) && Resultat.nEntier;
        }
        if (nLus != NOMBRE)
            Etat.SkipWithError("the scan did not read every record");
        benchmark::DoNotOptimize(nCaracteres);
    }
    Composante.Decharge();
}

// The same reads on the store: seek, read into a kept buffer, find the property, take its text.
void SurLeMagasin(benchmark::State& Etat)
{
    CEGUID Guid;
    if (!CeMountDBVol(&Guid, const_cast<LPWSTR>(VOLUME), OPEN_EXISTING))
    {
        Etat.SkipWithError("the volume does not mount");
        return;
    }
    CEOID oid = 0;
    HANDLE h = CeOpenDatabaseEx(&Guid, &oid, const_cast<LPWSTR>(u"Clients"), 0, 0, nullptr);
    BYTE* pBuffer = nullptr;
    DWORD nTaille = 0;
    for (auto _ : Etat)
    {
        size_t nCaracteres = 0;
        int nLus = 0;
        std::u16string sNom;
        for (bool bLu = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr) != 0; bLu;
             bLu = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr) != 0)
        {
            WORD nProps = 0;
            if (CeReadRecordProps(h, CEDB_ALLOWREALLOC, &nProps, nullptr, &pBuffer, &nTaille) == 0)
                break;
            const auto* pValeurs = reinterpret_cast<const CEPROPVAL*>(pBuffer);
            for (WORD i = 0; i < nProps; ++i)
            {
                if (pValeurs[i].propid == PROP_NOM)
                    sNom = pValeurs[i].val.lpwstr;
            }
            nCaracteres += sNom.size();
            ++nLus;
        }
        if (nLus != NOMBRE)
            Etat.SkipWithError("the scan did not read every record");
        benchmark::DoNotOptimize(nCaracteres);
    }
    LocalFree(pBuffer);
    CloseHandle(h);
    CeUnmountDBVol(&Guid);
}

BENCHMARK(SurLeMagasin)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ParLeComposant)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PrepareRacine();
    if (!bConstruit())
    {
        NettoieRacine();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    NettoieRacine();
    return 0;
}
