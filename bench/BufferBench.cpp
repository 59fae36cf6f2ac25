// Block compression and the buffer ciphers against their baselines, on the same data in the same
// run: compression and expansion against zlib at level 1 and the classic Unix `compress` program
// (LZW, run as a process on a file, so its start-up is part of its time: the inputs are large
// enough for that to be small), each cipher against memcpy. After the table, the ratios.
#include <runtime/buffers/CXCompresseur.h>
#include <runtime/buffers/CXCryptageRC5.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using Octets = std::vector<uint8_t>;
// 4 << 20 is 4,194,304 bytes, the size of each of the three inputs.
constexpr size_t TAILLE = 4 << 20;

uint32_t nSuivant(uint32_t& x)
{
    // This is a linear congruential step with the constants of the classic C rand. The top 16 bits
    // are returned because the low bits of such a generator repeat with short periods.
    x = x * 1103515245u + 12345u;
    return x >> 16;
}

// Words of a small vocabulary with numbers, as the records' texts and logs look.
Octets Texte()
{
    static const char* const MOTS[] = {
        "synchronisation", "fichier",  "abonne",  "maitre", "table", "operation",
        "valeur",          "de",       "la",      "le",     "une",   "et",
        "client",          "commande", "produit", "date",   "\r\n"};
    Octets v;
    // Fixed seeds (1, 2 and 3 in the three generators) make every run compress and cipher the same
    // bytes.
    uint32_t x = 1;
    while (v.size() < TAILLE)
    {
        const uint32_t n = nSuivant(x);
        // About one draw in seven becomes a number of up to five digits and the others a word.
        // "\r\n" among the words supplies line breaks, and every item is followed by a space.
        if (n % 7 == 0)
        {
            const std::string nombre = std::to_string(n % 100000);
            v.insert(v.end(), nombre.begin(), nombre.end());
        }
        else
        {
            const char* psz = MOTS[n % std::size(MOTS)];
            v.insert(v.end(), psz, psz + std::strlen(psz));
        }
        v.push_back(' ');
    }
    // The last item is cut so the input is exactly TAILLE bytes.
    v.resize(TAILLE);
    return v;
}

// Fixed-size records: an increasing id, a small type, an amount, a code of four letters.
Octets Binaire()
{
    Octets v;
    uint32_t x = 2;
    for (uint32_t nId = 1; v.size() < TAILLE; ++nId)
    {
        // Record layout: bytes 0-3 hold the id, byte 4 a type from 0 to 4, bytes 5-7 zero, bytes
        // 8-15 a double, and bytes 16-19 letters from A to F.
        uint8_t ab[20] = {};
        std::memcpy(ab, &nId, 4);
        ab[4] = static_cast<uint8_t>(nSuivant(x) % 5);
        // Amounts run from 0.00 to 999.99; a draw of 12345 gives 123.45.
        const double dMontant = (nSuivant(x) % 100000) / 100.0;
        std::memcpy(ab + 8, &dMontant, 8);
        for (int i = 16; i < 20; ++i)
            ab[i] = static_cast<uint8_t>('A' + nSuivant(x) % 6);
        v.insert(v.end(), ab, ab + 20);
    }
    // 4,194,304 is not a multiple of 20. 209,715 whole records fill 4,194,300 bytes, and the last
    // record keeps only its 4-byte id.
    v.resize(TAILLE);
    return v;
}

Octets Aleatoire()
{
    Octets v(TAILLE);
    uint32_t x = 3;
    for (uint8_t& b : v)
        b = static_cast<uint8_t>(nSuivant(x) >> 3);
    return v;
}

const Octets& Donnees(int nGenre)
{
    // Each input is generated once, on first use, and shared by every benchmark. Any kind other
    // than 0 or 1 gives the random input.
    static const Octets texte = Texte();
    static const Octets binaire = Binaire();
    static const Octets aleatoire = Aleatoire();
    return nGenre == 0 ? texte : (nGenre == 1 ? binaire : aleatoire);
}

const char* const GENRES[] = {"text", "binary", "random"};

// The block's size; the output area is the caller's, made once.
size_t nCompresseLZW(const Octets& entree, Octets& sortie)
{
    // A compressor is constructed on every call, so its setup is part of the measured compression
    // time.
    CXCompresseur compresseur(METHODE_LZW);
    sortie.resize(static_cast<size_t>(compresseur.nTailleMax(static_cast<int32_t>(entree.size()))));
    compresseur.SetEntree(entree.data(), static_cast<int32_t>(entree.size()));
    compresseur.SetSortie(sortie.data(), static_cast<int32_t>(sortie.size()));
    return static_cast<size_t>(compresseur.nCompresse());
}

void Compression(benchmark::State& etat)
{
    const Octets& entree = Donnees(static_cast<int>(etat.range(0)));
    Octets bloc;
    size_t nBloc = 0;
    for (auto _ : etat)
    {
        nBloc = nCompresseLZW(entree, bloc);
        benchmark::DoNotOptimize(bloc.data());
    }
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * entree.size()));
    // The ratio is compressed size over original size from the last iteration. It is the same
    // every time, since the input does not change.
    etat.counters["ratio"] = static_cast<double>(nBloc) / entree.size();
}

void Expansion(benchmark::State& etat)
{
    const Octets& entree = Donnees(static_cast<int>(etat.range(0)));
    Octets bloc;
    // The block is cut to its compressed length, so expansion reads exactly what compression
    // produced.
    bloc.resize(nCompresseLZW(entree, bloc));
    Octets sortie(entree.size());
    CXCompresseur compresseur(METHODE_LZW);
    for (auto _ : etat)
    {
        // Input and output are set again before each nDecompresse, on a compressor made once
        // outside the loop.
        compresseur.SetEntree(bloc.data(), static_cast<int32_t>(bloc.size()));
        compresseur.SetSortie(sortie.data(), static_cast<int32_t>(sortie.size()));
        if (compresseur.nDecompresse() != static_cast<int32_t>(entree.size()))
            etat.SkipWithError("expansion failed");
        benchmark::DoNotOptimize(sortie.data());
    }
    // The output is compared with the original once, after timing, so the comparison is not
    // measured.
    if (sortie != entree)
        etat.SkipWithError("expansion differs");
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * entree.size()));
}

size_t nCompresseZlib(const Octets& entree, Octets& sortie)
{
    uLongf nTaille = compressBound(entree.size());
    sortie.resize(nTaille);
    // Level 1 is zlib's fastest. compressBound guarantees the output fits, and nTaille comes back
    // as the size actually written.
    compress2(sortie.data(), &nTaille, entree.data(), entree.size(), 1);
    return nTaille;
}

void CompressionZlib1(benchmark::State& etat)
{
    const Octets& entree = Donnees(static_cast<int>(etat.range(0)));
    Octets bloc;
    size_t nBloc = 0;
    for (auto _ : etat)
    {
        nBloc = nCompresseZlib(entree, bloc);
        benchmark::DoNotOptimize(bloc.data());
    }
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * entree.size()));
    etat.counters["ratio"] = static_cast<double>(nBloc) / entree.size();
}

void ExpansionZlib(benchmark::State& etat)
{
    const Octets& entree = Donnees(static_cast<int>(etat.range(0)));
    Octets bloc;
    bloc.resize(nCompresseZlib(entree, bloc));
    Octets sortie(entree.size());
    for (auto _ : etat)
    {
        // uncompress reads the room available from nTaille and overwrites it with the length
        // produced, so it is reset on each iteration.
        uLongf nTaille = sortie.size();
        if (uncompress(sortie.data(), &nTaille, bloc.data(), bloc.size()) != Z_OK)
            etat.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(sortie.data());
    }
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * entree.size()));
}

// Runs `compress` with the file as standard input and another as standard output.
bool bLanceCompress(const char* pszOption, const std::string& entree, const std::string& sortie)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input and output are the two files. O_TRUNC makes each run overwrite
    // the previous output.
    posix_spawn_file_actions_addopen(&actions, 0, entree.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    char szProgramme[] = "compress";
    char szOption[8];
    // argv needs writable strings, so the option is copied; "-c" and "-dc" both fit in 8 bytes.
    std::snprintf(szOption, sizeof(szOption), "%s", pszOption);
    char* argv[] = {szProgramme, szOption, nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for compress. When it is missing, the spawn fails and
    // bLanceCompress returns false.
    const int nErreur = posix_spawnp(&pid, "compress", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int nEtat = 0;
    // compress answers 2 when the output would be larger than the input: still a result.
    return nErreur == 0 && waitpid(pid, &nEtat, 0) == pid && WIFEXITED(nEtat) &&
           WEXITSTATUS(nEtat) != 1;
}

std::string Ecrit(const std::string& nom, const Octets& donnees)
{
    const std::string chemin = (std::filesystem::temp_directory_path() /
                                ("qz-bench-" + std::to_string(getpid()) + "-" + nom))
                                   .string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before compress reads it.
    std::ofstream(chemin, std::ios::binary)
        .write(reinterpret_cast<const char*>(donnees.data()), static_cast<long>(donnees.size()));
    return chemin;
}

void CompressionCompress(benchmark::State& etat)
{
    const Octets& entree = Donnees(static_cast<int>(etat.range(0)));
    const std::string chemin = Ecrit("in", entree);
    const std::string sortie = chemin + ".Z";
    for (auto _ : etat)
    {
        if (!bLanceCompress("-c", chemin, sortie))
            etat.SkipWithError("compress failed");
    }
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * entree.size()));
    // The ratio is read from the size of the last output file, before both files are removed.
    etat.counters["ratio"] =
        static_cast<double>(std::filesystem::file_size(sortie)) / entree.size();
    std::filesystem::remove(chemin);
    std::filesystem::remove(sortie);
}

void ExpansionCompress(benchmark::State& etat)
{
    const Octets& entree = Donnees(static_cast<int>(etat.range(0)));
    const std::string chemin = Ecrit("in", entree);
    const std::string compresse = chemin + ".Z";
    const std::string sortie = chemin + ".out";
    // The .Z file is made once, before timing. Each iteration expands it to another file with -dc.
    bLanceCompress("-c", chemin, compresse);
    for (auto _ : etat)
    {
        if (!bLanceCompress("-dc", compresse, sortie))
            etat.SkipWithError("uncompress failed");
    }
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * entree.size()));
    for (const std::string& s : {chemin, compresse, sortie})
        std::filesystem::remove(s);
}

void Memcpy(benchmark::State& etat)
{
    const Octets& entree = Donnees(0);
    Octets sortie(entree.size());
    for (auto _ : etat)
    {
        std::memcpy(sortie.data(), entree.data(), entree.size());
        benchmark::DoNotOptimize(sortie.data());
        benchmark::ClobberMemory();
    }
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * entree.size()));
}

template <typename Cryptage> void Chiffre(benchmark::State& etat, Cryptage& cryptage)
{
    // The text is copied into a writable vector, since Donnees gives a const reference and Chiffre
    // is handed a non-const pointer.
    Octets donnees = Donnees(0);
    // Keying happens before the loop, so key setup is outside the measured time.
    cryptage.ReCle(u"a pass phrase");
    for (auto _ : etat)
    {
        cryptage.Chiffre(donnees.data(), static_cast<int32_t>(donnees.size()), nullptr);
        benchmark::DoNotOptimize(donnees.data());
    }
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * donnees.size()));
}

void Cryptage(benchmark::State& etat)
{
    CXCryptage cryptage;
    Chiffre(etat, cryptage);
}

void CryptageRC5(benchmark::State& etat)
{
    CXCryptageRC5 cryptage(16);
    Chiffre(etat, cryptage);
}

void ParGenre(benchmark::internal::Benchmark* pBench)
{
    // Arguments 0, 1 and 2 select text, binary and random data and appear in names as data:0 to
    // data:2. Wall-clock time is used because compress runs in a child process, whose work this
    // process's CPU timer would not count.
    pBench->ArgName("data")->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(Compression)->Apply(ParGenre);
BENCHMARK(CompressionZlib1)->Apply(ParGenre);
BENCHMARK(CompressionCompress)->Apply(ParGenre);
BENCHMARK(Expansion)->Apply(ParGenre);
BENCHMARK(ExpansionZlib)->Apply(ParGenre);
BENCHMARK(ExpansionCompress)->Apply(ParGenre);
// Memcpy and the ciphers use wall-clock time too, so their names end in /real_time like the names
// Resume looks up.
BENCHMARK(Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Cryptage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CryptageRC5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps each run's throughput and ratio for the summary.
class CXRapporteur : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class prints the usual table first. Each run's throughput is then kept in MB/s,
        // a unit that cancels in every ratio.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // bytes_per_second is present for runs that called SetBytesProcessed. A run with the
            // same name replaces an earlier one.
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                m_mapDebit[run.benchmark_name()] = it->second.value / 1e6;
            const auto itTaux = run.counters.find("ratio");
            if (itTaux != run.counters.end())
                m_mapTaux[run.benchmark_name()] = itTaux->second.value;
        }
    }

    void Resume() const
    {
        std::printf("\nRatios (speed of the library's code / speed of the baseline; sizes as "
                    "compressed / original):\n");
        for (int g = 0; g < 3; ++g)
        {
            // This builds names such as Compression/data:0/real_time, the form that ParGenre's
            // argument name and UseRealTime give.
            const std::string suffixe = "/data:" + std::to_string(g) + "/real_time";
            std::printf("  %-7s compression %.2fx compress, %.2fx zlib-1; expansion %.2fx zlib "
                        "inflate, %.2fx uncompress; size %.3f (compress %.3f, zlib-1 %.3f)\n",
                        GENRES[g],
                        nRapport("Compression" + suffixe, "CompressionCompress" + suffixe),
                        nRapport("Compression" + suffixe, "CompressionZlib1" + suffixe),
                        nRapport("Expansion" + suffixe, "ExpansionZlib" + suffixe),
                        nRapport("Expansion" + suffixe, "ExpansionCompress" + suffixe),
                        nTaux("Compression" + suffixe), nTaux("CompressionCompress" + suffixe),
                        nTaux("CompressionZlib1" + suffixe));
        }
        // Both cipher figures are cipher throughput over memcpy throughput, so values below 1 mean
        // slower than memcpy.
        std::printf("  ciphers: byte-chaining %.3fx memcpy, RC5 %.3fx memcpy\n",
                    nRapport("Cryptage/real_time", "Memcpy/real_time"),
                    nRapport("CryptageRC5/real_time", "Memcpy/real_time"));
    }

private:
    double nRapport(const std::string& a, const std::string& b) const
    {
        const auto itA = m_mapDebit.find(a);
        const auto itB = m_mapDebit.find(b);
        // The result is the throughput of a over the throughput of b, so above 1 means a is
        // faster; 200 MB/s against 50 MB/s gives 4.00. It is 0.0 when either name was not run, for
        // example when it was filtered out.
        return itA != m_mapDebit.end() && itB != m_mapDebit.end() ? itA->second / itB->second : 0.0;
    }
    double nTaux(const std::string& a) const
    {
        const auto it = m_mapTaux.find(a);
        return it != m_mapTaux.end() ? it->second : 0.0;
    }

    std::map<std::string, double> m_mapDebit;
    std::map<std::string, double> m_mapTaux;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CXRapporteur rapporteur;
    benchmark::RunSpecifiedBenchmarks(&rapporteur);
    rapporteur.Resume();
    benchmark::Shutdown();
    return 0;
}
