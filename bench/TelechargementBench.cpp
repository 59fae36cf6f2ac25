// The download client's throughput from a loopback FTP server against a bare RETR of the same
// file from the same server over a raw socket, in the same run. Both log in, fetch the whole
// file and leave each time. The bare RETR runs twice: writing what it receives to a local file
// with plain writes, as the client must, and only counting the bytes.
#include <common/ServeurFtp.h>

#include "launcher/ClientFTP.h"

#include <platform/DeviceRoot.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// 67,108,864 bytes (64 MiB): the served file's size, the byte count each raw transfer must reach
// and the count every benchmark reports per iteration.
constexpr size_t TAILLE = 64 << 20;

struct stBanc
{
    std::string sRacine;
    std::unique_ptr<CServeurFtp> pServeur;
};

stBanc& Banc()
{
    // Built on the first call only and never deleted; main stops the server and removes the folder
    // itself at the end of the run.
    static stBanc* pBanc = [] {
        auto* p = new stBanc;
        p->sRacine = std::filesystem::temp_directory_path() /
                     ("bench_telechargement_" + std::to_string(getpid()));
        std::filesystem::create_directories(p->sRacine + "/serveur");
        setenv("QZ_DEVICE_ROOT", p->sRacine.c_str(), 1);
        std::vector<char> octets(TAILLE);
        // Fills the file from a linear congruential sequence seeded with 7, keeping bits 16 to 23
        // of each state: the first state is 3429651764 (mod 2^32), >> 16 gives 52332, so the first
        // byte is 108. Every run gets the same content.
        uint32_t x = 7;
        for (char& c : octets)
            c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
        std::ofstream(p->sRacine + "/serveur/runtime.cab", std::ios::binary)
            .write(octets.data(), static_cast<std::streamsize>(octets.size()));
        p->pServeur =
            std::make_unique<CServeurFtp>(p->sRacine + "/serveur", "zivazavad", "zivazavad");
        return p;
    }();
    return *pBanc;
}

int32_t nProgression(uint32_t, uint32_t, void*)
{
    return 1;
}

// A fresh client per iteration, so connecting and logging in are timed along with the transfer, as
// in RetrBrut.
void Client(benchmark::State& etat)
{
    const uint16_t nPort = Banc().pServeur->nPort();
    for (auto _ : etat)
    {
        CClientFTP client;
        const int32_t n =
            client.nConnecte(u"127.0.0.1", u"zivazavad", u"zivazavad", nPort, true, 5);
        // A negative nConnecte result is a failure, otherwise it is passed on to bRecupereFichier;
        // either failure skips the benchmark, but bFerme still runs.
        if (n < 0 ||
            !client.bRecupereFichier(n, u"runtime.cab", u"\\recu.cab", nProgression, 2, nullptr))
            etat.SkipWithError("download failed");
        client.bFerme();
    }
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * TAILLE));
}

// One reply line (or the last line of one) from the control socket.
std::string Reponse(int nSocket)
{
    std::string sLigne;
    // Reads a line a byte at a time, dropping '\n' but keeping any '\r'. A line with '-' as its
    // fourth character, such as "230-Welcome", continues a multi-line reply and is skipped. On end
    // of stream or error the line comes back short and is returned, so this never loops forever.
    for (;;)
    {
        std::string s;
        char c;
        while (recv(nSocket, &c, 1, 0) == 1 && c != '\n')
            s += c;
        if (s.size() < 4 || s[3] != '-')
            return s;
    }
}

int nConnecteLocal(uint16_t nPort)
{
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(nPort);
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(nSocket, reinterpret_cast<sockaddr*>(&adresse), sizeof(adresse)) != 0)
    {
        close(nSocket);
        return -1;
    }
    return nSocket;
}

void Commande(int nSocket, const std::string& s)
{
    const std::string sLigne = s + "\r\n";
    // MSG_NOSIGNAL turns a send on a closed connection into an error return instead of a SIGPIPE
    // that would end the process; the result is not checked.
    send(nSocket, sLigne.data(), sLigne.size(), MSG_NOSIGNAL);
}

void RetrBrut(benchmark::State& etat)
{
    const bool bFichier = etat.range(0) != 0;
    const std::string sLocal = Banc().sRacine + "/brut.cab";
    const uint16_t nPort = Banc().pServeur->nPort();
    std::vector<char> tampon(64000);
    for (auto _ : etat)
    {
        const int nControle = nConnecteLocal(nPort);
        // Each reply, the greeting first, is read before the next command is sent.
        Reponse(nControle);
        Commande(nControle, "USER zivazavad");
        Reponse(nControle);
        Commande(nControle, "PASS zivazavad");
        Reponse(nControle);
        Commande(nControle, "TYPE I");
        Reponse(nControle);
        Commande(nControle, "PASV");
        const std::string sPassif = Reponse(nControle);
        unsigned a[6] = {};
        // The last two PASV numbers after '(' give the data port: "(127,0,0,1,195,80)" gives 195
        // << 8 | 80 = 50000. Without '(' the parse starts at the reply's beginning.
        const size_t nOuvre = sPassif.find('(');
        std::sscanf(sPassif.c_str() + (nOuvre == std::string::npos ? 0 : nOuvre + 1),
                    "%u,%u,%u,%u,%u,%u", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
        const int nDonnees = nConnecteLocal(static_cast<uint16_t>(a[4] << 8 | a[5]));
        Commande(nControle, "RETR runtime.cab");
        Reponse(nControle);
        const int nLocal =
            bFichier ? open(sLocal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
        size_t nTotal = 0;
        ssize_t n;
        // The file ends when the server closes the data connection and recv returns 0; the
        // transfer's closing reply is read on the control socket next.
        while ((n = recv(nDonnees, tampon.data(), tampon.size(), 0)) > 0)
        {
            nTotal += static_cast<size_t>(n);
            if (nLocal >= 0 && write(nLocal, tampon.data(), static_cast<size_t>(n)) != n)
                etat.SkipWithError("write failed");
        }
        if (nLocal >= 0)
            close(nLocal);
        close(nDonnees);
        Reponse(nControle);
        Commande(nControle, "QUIT");
        Reponse(nControle);
        close(nControle);
        if (nTotal != TAILLE)
            etat.SkipWithError("short transfer");
    }
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * TAILLE));
}

// Real time, since the time goes to waiting on the network and the server rather than to this
// thread's CPU. These options shape the run names that Resume looks up.
BENCHMARK(Client)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RetrBrut)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

class CXRapporteur : public benchmark::ConsoleReporter
{
public:
    // Prints as usual, then keeps each run's bytes_per_second by run name.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                m_mapDebit[run.benchmark_name()] = it->second.value;
        }
    }
    void Resume() const
    {
        const auto debit = [this](const char* pszNom) {
            const auto it = m_mapDebit.find(pszNom);
            return it != m_mapDebit.end() ? it->second : 0.0;
        };
        // A name not found gives 0, and a ratio whose denominator is 0 prints as 0.
        const double nClient = debit("Client/min_time:2.000/real_time");
        const double nFichier = debit("RetrBrut/1/min_time:2.000/real_time");
        const double nMemoire = debit("RetrBrut/0/min_time:2.000/real_time");
        std::printf("\nRatios: download client / bare RETR into a file %.3f; / bare RETR counting "
                    "bytes only %.3f\n",
                    nFichier > 0 ? nClient / nFichier : 0.0,
                    nMemoire > 0 ? nClient / nMemoire : 0.0);
    }

private:
    std::map<std::string, double> m_mapDebit;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Built here, before any benchmark, so generating the file and starting the server stay out of
    // every measurement.
    Banc();
    CXRapporteur rapporteur;
    benchmark::RunSpecifiedBenchmarks(&rapporteur);
    rapporteur.Resume();
    benchmark::Shutdown();
    Banc().pServeur.reset();
    std::filesystem::remove_all(Banc().sRacine);
    return 0;
}
