// Frames of the replication server's wire over POSIX sockets.
#include "host/EchangeRPL.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace hote
{
namespace
{
// Four-byte marker that opens every frame; bLitTeteRPL rejects any header that does not start with
// it.
constexpr char MARQUE[4] = {'Q', 'R', 'S', '1'};

// Appends n little-endian, lowest byte first: 0x01020304 becomes the bytes 04 03 02 01.
void Ajoute32(std::string& s, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(n >> (8 * i) & 0xFF);
}

// Inverse of Ajoute32; the top byte is cast first so that shifting it by 24 stays within uint32_t.
uint32_t Lit32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

using Horloge = std::chrono::steady_clock;

// Retries poll when a signal interrupts it; returns true only when the event is ready within the
// delay, and false on timeout or error.
bool bAttend(int nSocket, short nEvenement, int nDelaiMs)
{
    pollfd Attente{nSocket, nEvenement, 0};
    int n;
    do
        n = poll(&Attente, 1, nDelaiMs);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

// A wait that ends at a fixed moment: a peer sending a byte now and then gains no time.
bool bAttendJusqua(int nSocket, short nEvenement, Horloge::time_point Fin)
{
    // The remaining time is rounded down to milliseconds; once nothing is left, the wait fails
    // without polling.
    const auto nReste =
        std::chrono::duration_cast<std::chrono::milliseconds>(Fin - Horloge::now()).count();
    return nReste > 0 && bAttend(nSocket, nEvenement, static_cast<int>(nReste));
}

// Reads exactly nTaille bytes before Fin. A closed peer (recv returning 0) or any error other than
// EINTR fails, and bytes already read stay in p.
bool bLitTout(int nSocket, uint8_t* p, size_t nTaille, Horloge::time_point Fin)
{
    while (nTaille > 0)
    {
        if (!bAttendJusqua(nSocket, POLLIN, Fin))
            return false;
        const ssize_t n = recv(nSocket, p, nTaille, 0);
        if (n <= 0)
        {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += n;
        nTaille -= static_cast<size_t>(n);
    }
    return true;
}

// Owns one descriptor and closes it on destruction, so every return path of bRequeteRPL closes the
// socket. A negative value means no descriptor, and copying is forbidden so the descriptor is
// never closed twice.
class CSocket
{
public:
    explicit CSocket(int n) : m_n(n) {}
    ~CSocket()
    {
        if (m_n >= 0)
            close(m_n);
    }
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;
    int n() const { return m_n; }

private:
    int m_n;
};
} // namespace

// Builds a frame: the marker, the body length, the field count, then each field as its 32-bit
// length and its bytes. For {"ab"} the body is 02 00 00 00 'a' 'b', six bytes, and the frame is
// the marker, 06 00 00 00, 01 00 00 00, then the body, 18 bytes in all.
std::string sTrameRPL(const ChampsRPL& tabChamps)
{
    std::string sCorps;
    for (const std::string& s : tabChamps)
    {
        Ajoute32(sCorps, static_cast<uint32_t>(s.size()));
        sCorps += s;
    }
    std::string s(MARQUE, sizeof(MARQUE));
    Ajoute32(s, static_cast<uint32_t>(sCorps.size()));
    Ajoute32(s, static_cast<uint32_t>(tabChamps.size()));
    return s + sCorps;
}

bool bLitTeteRPL(const uint8_t* p, size_t nTaille, uint32_t& nCorps, uint32_t& nChamps)
{
    // The header must hold the marker, then the body length at offset 4 and the field count at
    // offset 8.
    if (nTaille < RPL_TETE || std::memcmp(p, MARQUE, sizeof(MARQUE)) != 0)
        return false;
    nCorps = Lit32(p + 4);
    nChamps = Lit32(p + 8);
    // The limits are checked here, before any body is read, so a declared size cannot make the
    // receiver wait for or keep more than RPL_TAILLE_MAX bytes.
    return nCorps <= RPL_TAILLE_MAX && nChamps <= RPL_CHAMPS_MAX;
}

bool bLitCorpsRPL(const uint8_t* p, size_t nTaille, uint32_t nChamps, ChampsRPL& tabChamps)
{
    tabChamps.clear();
    size_t n = 0;
    for (uint32_t i = 0; i < nChamps; ++i)
    {
        // n never passes nTaille, so nTaille - n cannot wrap; a field length that runs past the
        // body fails.
        if (nTaille - n < 4)
            return false;
        const uint32_t nChamp = Lit32(p + n);
        n += 4;
        if (nChamp > nTaille - n)
            return false;
        tabChamps.emplace_back(reinterpret_cast<const char*>(p + n), nChamp);
        n += nChamp;
    }
    // Trailing bytes after the last field make the body invalid, and zero fields require an empty
    // body.
    return n == nTaille;
}

bool bNomEchangeRPL(const std::string& sNom)
{
    constexpr size_t EXTENSION = 4;
    if (sNom.size() <= EXTENSION || sNom.size() > 255 || sNom.find("..") != std::string::npos ||
        sNom.compare(sNom.size() - EXTENSION, EXTENSION, ".RPA") != 0)
        return false;
    for (const char c : sNom)
    {
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr)
            return false;
    }
    return true;
}

bool bEnvoieTrameRPL(int nSocket, const ChampsRPL& tabChamps, int nDelaiMs)
{
    const std::string s = sTrameRPL(tabChamps);
    // One deadline covers the whole frame, however many partial sends it takes.
    const auto Fin = Horloge::now() + std::chrono::milliseconds(nDelaiMs);
    size_t nFait = 0;
    while (nFait < s.size())
    {
        if (!bAttendJusqua(nSocket, POLLOUT, Fin))
            return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        const ssize_t n = send(nSocket, s.data() + nFait, s.size() - nFait, MSG_NOSIGNAL);
        if (n <= 0)
        {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        nFait += static_cast<size_t>(n);
    }
    return true;
}

bool bRecoitTrameRPL(int nSocket, ChampsRPL& tabChamps, int nDelaiMs, int nDelaiTeteMs)
{
    const auto Debut = Horloge::now();
    const auto Fin = Debut + std::chrono::milliseconds(nDelaiMs);
    // The header has its own deadline, never later than the overall one, while the body may use
    // all of nDelaiMs.
    const auto FinTete = std::min(Fin, Debut + std::chrono::milliseconds(nDelaiTeteMs));
    uint8_t tabTete[RPL_TETE];
    uint32_t nCorps = 0;
    uint32_t nChamps = 0;
    if (!bLitTout(nSocket, tabTete, sizeof(tabTete), FinTete) ||
        !bLitTeteRPL(tabTete, sizeof(tabTete), nCorps, nChamps))
        return false;
    std::vector<uint8_t> tabCorps;
    // The body is read in 64 KiB pieces, so the vector grows only as bytes arrive rather than
    // being sized up front from the declared length.
    uint8_t tabMorceau[65536];
    while (tabCorps.size() < nCorps)
    {
        const size_t n = std::min(sizeof(tabMorceau), nCorps - tabCorps.size());
        if (!bLitTout(nSocket, tabMorceau, n, Fin))
            return false;
        tabCorps.insert(tabCorps.end(), tabMorceau, tabMorceau + n);
    }
    return bLitCorpsRPL(tabCorps.data(), nCorps, nChamps, tabChamps);
}

bool bRequeteRPL(const std::string& sAdresse, const ChampsRPL& Requete, ChampsRPL& Reponse,
                 std::string& sErreur)
{
    // Reponse is cleared first, before any parsing or network step can fail.
    Reponse.clear();
    const size_t nDeuxPoints = sAdresse.rfind(':');
    std::string sHote = sAdresse.substr(0, nDeuxPoints);
    // inet_pton with AF_INET parses only dotted IPv4 addresses, so localhost is the only name
    // accepted.
    if (sHote == "localhost")
        sHote = "127.0.0.1";
    sockaddr_in Adresse{};
    Adresse.sin_family = AF_INET;
    char* pFin = nullptr;
    const long nPort = nDeuxPoints == std::string::npos
                           ? 0
                           : std::strtol(sAdresse.c_str() + nDeuxPoints + 1, &pFin, 10);
    // pFin must reach the end of the string, so "host:90x" and "host:" both fail.
    if (nPort <= 0 || nPort > 65535 || pFin == nullptr || *pFin != 0 ||
        inet_pton(AF_INET, sHote.c_str(), &Adresse.sin_addr) != 1)
    {
        sErreur = "not a server address: " + sAdresse;
        return false;
    }
    Adresse.sin_port = htons(static_cast<uint16_t>(nPort));
    // The socket is non-blocking so that connect can be bounded by RPL_DELAI_MS.
    CSocket Socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (Socket.n() < 0)
    {
        sErreur = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    int nConnexion =
        connect(Socket.n(), reinterpret_cast<const sockaddr*>(&Adresse), sizeof(Adresse));
    // A pending connect is waited on for writability, then SO_ERROR gives its outcome; errno is
    // set to that code so the message below reports the real cause.
    if (nConnexion != 0 && errno == EINPROGRESS && bAttend(Socket.n(), POLLOUT, RPL_DELAI_MS))
    {
        int nCode = 0;
        socklen_t nLongueur = sizeof(nCode);
        getsockopt(Socket.n(), SOL_SOCKET, SO_ERROR, &nCode, &nLongueur);
        nConnexion = nCode == 0 ? 0 : -1;
        errno = nCode;
    }
    if (nConnexion != 0)
    {
        sErreur = "server " + sAdresse + " not reached: " + std::strerror(errno);
        return false;
    }
    // An empty reply counts as no answer.
    if (!bEnvoieTrameRPL(Socket.n(), Requete, RPL_DELAI_MS) ||
        !bRecoitTrameRPL(Socket.n(), Reponse, RPL_DELAI_MS) || Reponse.empty())
    {
        sErreur = "server " + sAdresse + " gave no answer";
        return false;
    }
    return true;
}

} // namespace hote
