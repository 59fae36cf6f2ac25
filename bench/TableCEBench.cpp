// A scan of 10^5 records of a mounted volume reading one column by name: through the device
// component as the host calls it (entry points, argument records, the result through the host's
// slot), against the same scan on the object store directly, in the same run; and, for scale,
// the same texts read in one statement from the volume file under the store. Then the mount of
// that volume against the mount of an empty one: a mount must not cost more with the volume.
#include <ConstructeurVolume.h>

#include <host/HoteComposante.h>

#include <platform/DeviceRoot.h>
#include <platform/Memory.h>
#include <platform/ObjectStore.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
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
constexpr const char16_t* VOLUME_VIDE = u"\\vide.cdb";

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
    return bConstruitVolume(VOLUME, {Table}) && bConstruitVolume(VOLUME_VIDE, {});
}

// Every record read once, and the texts kept from the optimiser.
void FinScan(benchmark::State& Etat, int nLus, size_t nCaracteres)
{
    if (nLus != NOMBRE)
        Etat.SkipWithError("the scan did not read every record");
    benchmark::DoNotOptimize(nCaracteres);
}

// One scan before the timed ones: every scan is measured with the volume's pages in the
// connection's cache, as after any first walk (a mount reads no more than its ends).
template <typename F> void Prechauffe(const F& Parcours)
{
    size_t nCaracteres = 0;
    Parcours(nCaracteres);
    benchmark::DoNotOptimize(nCaracteres);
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
    const auto Parcours = [&](size_t& nCaracteres) {
        int nLus = 0;
        bool bLu = Composante.bAppelle(Premier, tabTable, Resultat, sErreur) && Resultat.nEntier;
        while (bLu)
        {
            Composante.bAppelle(Col, tabCol, Resultat, sErreur);
            nCaracteres += Resultat.sTexte.size();
            ++nLus;
            bLu = Composante.bAppelle(Suivant, tabTable, Resultat, sErreur) && Resultat.nEntier;
        }
        return nLus;
    };
    Prechauffe(Parcours);
    for (auto _ : Etat)
    {
        size_t nCaracteres = 0;
        const int nLus = Parcours(nCaracteres);
        FinScan(Etat, nLus, nCaracteres);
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
    if (h == INVALID_HANDLE_VALUE)
    {
        Etat.SkipWithError("the table does not open");
        CeUnmountDBVol(&Guid);
        return;
    }
    BYTE* pBuffer = nullptr;
    DWORD nTaille = 0;
    const auto Parcours = [&](size_t& nCaracteres) {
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
        return nLus;
    };
    Prechauffe(Parcours);
    for (auto _ : Etat)
    {
        size_t nCaracteres = 0;
        const int nLus = Parcours(nCaracteres);
        FinScan(Etat, nLus, nCaracteres);
    }
    LocalFree(pBuffer);
    CloseHandle(h);
    CeUnmountDBVol(&Guid);
}

// The same texts taken by one statement straight from the volume file, for scale: what the
// store's own record-by-record calls cost over the database under it.
void SurLeFichier(benchmark::State& Etat)
{
    const std::string sFichier = std::string(std::getenv("QZ_DEVICE_ROOT")) + "/banc.cdb";
    sqlite3* pBase = nullptr;
    sqlite3_stmt* pRequete = nullptr;
    if (sqlite3_open_v2(sFichier.c_str(), &pBase, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(pBase,
                           "SELECT p.valeur FROM objets o JOIN proprietes p ON p.enreg = o.oid "
                           "AND p.propid = ?2 WHERE o.base = (SELECT oid FROM bases WHERE nom "
                           "= 'Clients') ORDER BY o.oid",
                           -1, &pRequete, nullptr) != SQLITE_OK)
    {
        Etat.SkipWithError("the volume file does not open");
        sqlite3_close(pBase);
        return;
    }
    sqlite3_bind_int64(pRequete, 2, PROP_NOM);
    const auto Parcours = [&](size_t& nCaracteres) {
        int nLus = 0;
        std::u16string sNom;
        sqlite3_reset(pRequete);
        while (sqlite3_step(pRequete) == SQLITE_ROW)
        {
            sNom.assign(static_cast<const char16_t*>(sqlite3_column_text16(pRequete, 0)),
                        static_cast<size_t>(sqlite3_column_bytes16(pRequete, 0)) / 2);
            nCaracteres += sNom.size();
            ++nLus;
        }
        return nLus;
    };
    Prechauffe(Parcours);
    for (auto _ : Etat)
    {
        size_t nCaracteres = 0;
        const int nLus = Parcours(nCaracteres);
        FinScan(Etat, nLus, nCaracteres);
    }
    sqlite3_finalize(pRequete);
    sqlite3_close(pBase);
}

// A mount and its unmount, as the device component makes at each cdbOpen and cdbClose.
void Monte(benchmark::State& Etat, const char16_t* pszVolume)
{
    for (auto _ : Etat)
    {
        CEGUID Guid;
        if (!CeMountDBVol(&Guid, const_cast<LPWSTR>(pszVolume), OPEN_EXISTING))
        {
            Etat.SkipWithError("the volume does not mount");
            return;
        }
        CeUnmountDBVol(&Guid);
    }
}

void MontePlein(benchmark::State& Etat)
{
    Monte(Etat, VOLUME);
}

void MonteVide(benchmark::State& Etat)
{
    Monte(Etat, VOLUME_VIDE);
}

BENCHMARK(SurLeFichier)->Unit(benchmark::kMillisecond);
BENCHMARK(SurLeMagasin)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ParLeComposant)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(MonteVide)->Unit(benchmark::kMicrosecond);
BENCHMARK(MontePlein)->Unit(benchmark::kMicrosecond);

// Keeps each scan's times for the ratios printed after the table.
class CRapporteurScan : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            m_mapTemps[run.run_name.function_name] = {run.GetAdjustedCPUTime(),
                                                      run.GetAdjustedRealTime()};
    }

    void Resume() const
    {
        std::printf("\nRatios (CPU time, then real time):\n");
        std::printf("  component / store:    %.2fx, %.2fx\n",
                    nRapport("ParLeComposant", "SurLeMagasin", 0),
                    nRapport("ParLeComposant", "SurLeMagasin", 1));
        std::printf("  store / volume file:  %.2fx, %.2fx\n",
                    nRapport("SurLeMagasin", "SurLeFichier", 0),
                    nRapport("SurLeMagasin", "SurLeFichier", 1));
        std::printf("  component / file:     %.2fx, %.2fx\n",
                    nRapport("ParLeComposant", "SurLeFichier", 0),
                    nRapport("ParLeComposant", "SurLeFichier", 1));
        // The aim: the component's scan within a small factor of SQLite's own. CPU time: the
        // scans are single-threaded and in memory, and on a shared machine the real time also
        // counts the waits for a processor.
        std::printf("component / bare SQLite scan: %.2f\n",
                    nRapport("ParLeComposant", "SurLeFichier", 0));
        // The aim: at most a small factor, whatever the volume holds.
        std::printf("mount 10^5 records / mount empty: %.2f\n",
                    nRapport("MontePlein", "MonteVide", 0));
    }

private:
    double nRapport(const std::string& a, const std::string& b, int n) const
    {
        const auto itA = m_mapTemps.find(a);
        const auto itB = m_mapTemps.find(b);
        if (itA == m_mapTemps.end() || itB == m_mapTemps.end())
            return 0.0;
        const double nB = n == 0 ? itB->second.first : itB->second.second;
        return nB > 0 ? (n == 0 ? itA->second.first : itA->second.second) / nB : 0.0;
    }

    std::map<std::string, std::pair<double, double>> m_mapTemps;
};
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
    CRapporteurScan Rapporteur;
    benchmark::RunSpecifiedBenchmarks(&Rapporteur);
    Rapporteur.Resume();
    benchmark::Shutdown();
    NettoieRacine();
    return 0;
}
