// Exchange files against plain file calls on the same bytes, in the same run: writing an exchange
// of 10^5 operations (the records added to the entry's table, the file created, the table and the
// header written) against one write() of the file's bytes, and reading it back (the header and
// entry checked, the table read and every record's length checked) against one read() into new
// memory. Plain and under a pass phrase: under a pass phrase the baseline also runs the runtime's
// cipher over the same bytes in memory (keyed from the phrase, before the write() and after the
// read()), so that the ratio measures what the exchange file adds to the cipher. After the table,
// the ratios.
#include "ContexteEssai.h"
#include "RapporteurMedianes.h"

#include <CComposanteReplication.h>
#include <CFichierEchange.h>
#include <CJournalFichier.h>

#include <runtime/buffers/CXCryptage.h>

#include <platform/DeviceRoot.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int NOMBRE = 100000;

essai::CContexteEssai* g_pContexte = nullptr;
CComposanteReplication* g_pComposante = nullptr;
CDescriptionFichier* g_pSource = nullptr;
CFichierRPL* g_pSynchro = nullptr;
std::vector<std::string> g_tabOperations;
// The bytes of each exchange file as written, for the baselines.
std::string g_tabOctets[2];

std::string M32(uint32_t n)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &n, 4);
    return s;
}
std::string Texte(const std::string& s)
{
    return std::string("\x12\x00", 2) + M32(static_cast<uint32_t>(s.size() + 1)) + s +
           std::string(1, '\0');
}

// Operation records of a client: its name and town, as a full record of two text items.
void Operations()
{
    char sz[32];
    for (int i = 0; i < NOMBRE; ++i)
    {
        std::snprintf(sz, sizeof(sz), "client-%06d", i);
        const std::string sCorps =
            std::string(1, '\1') + Texte(sz) + std::string(1, '\0') + Texte("Lyon");
        g_tabOperations.push_back(M32(static_cast<uint32_t>(i)) + std::string(1, '\x13') +
                                  M32(static_cast<uint32_t>(9 + sCorps.size())) + sCorps);
    }
}

const char16_t* Phrase(int nPhrase)
{
    return nPhrase != 0 ? u"une phrase de passe" : u"";
}
const char16_t* Nom(int nPhrase)
{
    return nPhrase != 0 ? u"p.RPA" : u"c.RPA";
}
std::string Chemin(const char* pszNom)
{
    return PlatformRacineDevice() + "/bench/" + pszNom;
}

bool bEcritEchange(int nPhrase)
{
    g_pComposante->bPasse(Phrase(nPhrase));
    auto* pEchange = new CFichierEchange(g_pComposante);
    pEchange->AjouteReference();
    const stOrigineEchange Origine{g_pSynchro, 7, 1, 10, 4, 1111, &g_pSource, 1};
    CXChaineW sNom(Nom(nPhrase));
    bool b = pEchange->bLieEcriture(&Origine) && pEchange->bCreeFichier(u"\\bench", sNom) &&
             pEchange->bChoisitEntreeEcriture(0);
    CTableOperations& Table = pEchange->pGetEntreeCourante()->Operations();
    for (const std::string& s : g_tabOperations)
        b = b && Table.bAjoute(reinterpret_cast<const uint8_t*>(s.data()));
    b = b && pEchange->bTermineEcriture();
    pEchange->Libere();
    return b;
}

int64_t nLitEchange(int nPhrase)
{
    g_pComposante->bPasse(Phrase(nPhrase));
    auto* pEchange = new CFichierEchange(g_pComposante);
    pEchange->AjouteReference();
    // The records in memory, each checked, as read() gives the bytes: visiting them is the
    // caller's work and no part of either time.
    int64_t nTotal = -1;
    if (pEchange->bOuvreLecture(u"\\bench", Nom(nPhrase)) && pEchange->bChoisitEntreeLecture(0))
        nTotal = pEchange->pGetEntreeCourante()->Operations().nGetNombre();
    pEchange->bFermeLecture();
    pEchange->Libere();
    return nTotal;
}

// The runtime's cipher over bytes in place, keyed from the pass phrase as the exchange keys it.
bool bChiffre(int nPhrase, char* p, size_t nTaille, bool bChiffrer)
{
    if (nPhrase == 0)
        return true;
    CXCryptage Cryptage;
    auto* pOctets = reinterpret_cast<uint8_t*>(p);
    const auto n = static_cast<int32_t>(nTaille);
    return Cryptage.ReCle(Phrase(nPhrase)) != 0 &&
           (bChiffrer ? Cryptage.Chiffre(pOctets, n, nullptr)
                      : Cryptage.Dechiffre(pOctets, n, nullptr));
}

// Under a pass phrase the bytes are enciphered in a block of their own first, as the exchange
// enciphers its tables in memory before writing them.
bool bEcritSimple(int nPhrase)
{
    const std::string& s = g_tabOctets[nPhrase];
    std::unique_ptr<char[]> pChiffre;
    const char* p = s.data();
    if (nPhrase != 0)
    {
        pChiffre.reset(new char[s.size()]);
        std::memcpy(pChiffre.get(), s.data(), s.size());
        if (!bChiffre(nPhrase, pChiffre.get(), s.size(), true))
            return false;
        p = pChiffre.get();
    }
    const int f = open(Chemin("simple.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool b = f >= 0 && write(f, p, s.size()) == static_cast<ssize_t>(s.size());
    return close(f) == 0 && b;
}

// Into new memory, as the exchange reads its tables into a block of its own, deciphered there
// under a pass phrase.
int64_t nLitSimple(int nPhrase)
{
    const size_t nTaille = g_tabOctets[nPhrase].size();
    std::unique_ptr<char[]> p(new char[nTaille]);
    const int f = open(Chemin("simple.bin").c_str(), O_RDONLY);
    const ssize_t n = f >= 0 ? read(f, p.get(), nTaille) : -1;
    close(f);
    if (!bChiffre(nPhrase, p.get(), nTaille, false))
        return -1;
    benchmark::DoNotOptimize(p.get());
    return n;
}

void Ecriture(benchmark::State& Etat)
{
    const int nPhrase = static_cast<int>(Etat.range(0));
    for (auto _ : Etat)
        if (!bEcritEchange(nPhrase))
            Etat.SkipWithError("exchange not written");
}
void EcritureSimple(benchmark::State& Etat)
{
    const int nPhrase = static_cast<int>(Etat.range(0));
    for (auto _ : Etat)
        if (!bEcritSimple(nPhrase))
            Etat.SkipWithError("write() failed");
}
void Lecture(benchmark::State& Etat)
{
    const int nPhrase = static_cast<int>(Etat.range(0));
    bEcritEchange(nPhrase);
    for (auto _ : Etat)
        if (nLitEchange(nPhrase) <= 0)
            Etat.SkipWithError("exchange not read");
}
void LectureSimple(benchmark::State& Etat)
{
    const int nPhrase = static_cast<int>(Etat.range(0));
    bEcritSimple(nPhrase);
    for (auto _ : Etat)
        benchmark::DoNotOptimize(nLitSimple(nPhrase));
}

void Repete(benchmark::internal::Benchmark* b)
{
    b->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
        benchmark::kMillisecond);
}
BENCHMARK(Ecriture)->Apply(Repete);
BENCHMARK(EcritureSimple)->Apply(Repete);
BENCHMARK(Lecture)->Apply(Repete);
BENCHMARK(LectureSimple)->Apply(Repete);

void Prepare()
{
    g_pContexte = new essai::CContexteEssai;
    essai::stFichier& F = g_pContexte->Fichier(u"CLIENT");
    F.nGenre = 51;
    F.tabRubriques = {{u"NOM", 18, 20, true}, {u"VILLE", 18, 20}};
    g_pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());
    g_pComposante->SetContexteTQ(g_pContexte);
    g_pSource = new CDescriptionFichier(g_pComposante);
    g_pSource->AjouteReference();
    g_pSource->bConstruit(u"CLIENT", nullptr, false, 0, true, false);
    g_pSynchro = new CFichierRPL(g_pComposante);
    g_pSynchro->AjouteReference();
    std::filesystem::create_directories(PlatformRacineDevice() + "/bench");
    Operations();
    for (int nPhrase : {0, 1})
    {
        if (!bEcritEchange(nPhrase) || nLitEchange(nPhrase) <= 0)
        {
            std::fprintf(stderr, "the exchange cannot be written and read back\n");
            std::exit(1);
        }
        std::ifstream f(Chemin(nPhrase != 0 ? "p.RPA" : "c.RPA"), std::ios::binary);
        g_tabOctets[nPhrase].assign(std::istreambuf_iterator<char>(f),
                                    std::istreambuf_iterator<char>());
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Prepare();
    CXRapporteurMedianes Rapporteur;
    benchmark::RunSpecifiedBenchmarks(&Rapporteur);
    std::printf("\nRatios (time of the exchange file / time of write() or read() of its %zu "
                "bytes, enciphered: plus the cipher over them in memory; medians; aim: at most "
                "2):\n",
                g_tabOctets[0].size());
    for (const char* pszCas : {"0", "1"})
    {
        const std::string s = std::string("/") + pszCas;
        const double nEcriture = 1 / Rapporteur.nRapport("EcritureSimple" + s, "Ecriture" + s);
        const double nLecture = 1 / Rapporteur.nRapport("LectureSimple" + s, "Lecture" + s);
        std::printf("  %s: writing %.2f, reading %.2f\n",
                    pszCas[0] == '0' ? "plain     " : "enciphered", nEcriture, nLecture);
    }
    benchmark::Shutdown();
    return 0;
}
