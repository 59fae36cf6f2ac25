// The internet library's FTP client over sockets: the control connection is read reply by reply,
// data connections are passive and go to the control connection's peer, and every wait is bounded
// by the handle's time-outs. Handles live in a table of their own; an object stays alive while a
// call uses it, so closing a handle from another thread only shuts its sockets down.
#include "platform/Internet.h"
#include "Interne.h"
#include "ReponseFtp.h"
#include "platform/DeviceRoot.h"
#include "platform/Time.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Handles given out by InternetOpenW, InternetConnectW, FtpFindFirstFileW and FtpOpenFileW are
// keys into one process-wide table of shared objects, which Objet looks up and type-checks on
// every call. A root holds only time-outs, which each connection copies when it is made. A
// connection serializes its exchanges with its mutex and, while a file opened on it is unread,
// refuses other commands through bTransfert. A file keeps its connection alive and ends either on
// a confirmed end of data or on close, which aborts it. A listing is read whole by
// FtpFindFirstFileW and then served from memory. Each time-out defaults to 60000 milliseconds.
constexpr DWORD DELAI_DEFAUT = 60000;
// Replies "1xx" accepted before the greeting.
constexpr int REPONSES_PRELIMINAIRES_MAX = 8;

// Indexes into anDelais, in the order the three time-out options set them.
enum eDelai
{
    DELAI_CONNEXION,
    DELAI_ENVOI,
    DELAI_RECEPTION,
};

// Base of every object behind a handle: InternetCloseHandle calls Ferme on it once it is out of
// the table.
struct stObjet
{
    virtual ~stObjet() = default;
    virtual void Ferme() {}
    // Atomic because InternetSetOptionW may change a time-out while another thread reads it in the
    // middle of an exchange.
    std::atomic<DWORD> anDelais[3] = {DELAI_DEFAUT, DELAI_DEFAUT, DELAI_DEFAUT};
};

struct stRacine : stObjet
{
};

struct stConnexion : stObjet
{
    ~stConnexion() override
    {
        if (nSocket >= 0)
            close(nSocket);
    }
    // Sockets are only shut down here, never closed, so a call still running on another thread
    // wakes from its poll with an error and never uses a descriptor number that close has freed;
    // the destructor closes them once the last owner is gone.
    void Ferme() override
    {
        bFermee = true;
        shutdown(nSocket, SHUT_RDWR);
        std::lock_guard verrouDonnees(verrouDonnees_);
        if (nSocketDonnees >= 0)
            shutdown(nSocketDonnees, SHUT_RDWR);
    }
    // Registers the data socket so Ferme can cut it, or unregisters it with -1. A socket
    // registered after Ferme already ran is shut at once, which covers a close that lands between
    // connecting and registering.
    void DonneSocketDonnees(int n)
    {
        std::lock_guard verrouDonnees(verrouDonnees_);
        nSocketDonnees = n;
        if (n >= 0 && bFermee)
            shutdown(n, SHUT_RDWR);
    }

    int nSocket = -1;
    std::atomic<bool> bFermee{false};
    // One exchange at a time on the control connection.
    std::mutex verrou;
    // Bytes received past the last parsed reply, kept for the next bLitReponse.
    std::string sRecu;
    // Address of the control connection's peer, and its length in nTaillePair, reused for every
    // passive data connection.
    sockaddr_storage pair{};
    socklen_t nTaillePair = 0;
    // A file being read keeps the connection busy until its transfer is confirmed.
    bool bTransfert = false;

private:
    std::mutex verrouDonnees_;
    int nSocketDonnees = -1;
};

// A file being read holds a shared pointer to its connection, so the connection stays alive even
// after its own handle is closed.
struct stFichier : stObjet
{
    ~stFichier() override
    {
        if (nSocket >= 0)
            close(nSocket);
    }
    // Only the data socket is cut, which ends a read in progress on another thread; the control
    // connection stays open for the abort.
    void Ferme() override
    {
        if (nSocket >= 0)
            shutdown(nSocket, SHUT_RDWR);
    }
    std::shared_ptr<stConnexion> pConnexion;
    int nSocket = -1;
    // bFini is set once the server confirmed the end of the transfer, and bEchoue after any failed
    // read; either one stops further reads.
    bool bFini = false;
    bool bEchoue = false;
};

struct stRecherche : stObjet
{
    std::vector<WIN32_FIND_DATAW> entrees;
    // Index of the entry InternetFindNextFileW returns next; the first entry is returned by
    // FtpFindFirstFileW.
    size_t nSuivante = 0;
};

struct stTable
{
    std::mutex verrou;
    std::map<uintptr_t, std::shared_ptr<stObjet>> objets;
    // Starts at 0x1000 and grows by 4 before each use, so the first handle is 0x1004 and a value
    // is not handed out twice unless it wraps.
    uintptr_t nDernier = 0x1000;
};

stTable& Table()
{
    // Made once and never deleted, so it stays usable however late a handle is closed;
    // initialization of the local static is thread-safe.
    static auto* pTable = new stTable;
    return *pTable;
}

HINTERNET Ajoute(std::shared_ptr<stObjet> pObjet)
{
    stTable& table = Table();
    std::lock_guard verrou(table.verrou);
    table.nDernier += 4;
    table.objets[table.nDernier] = std::move(pObjet);
    return reinterpret_cast<HINTERNET>(table.nDernier);
}

// The returned pointer keeps the object alive for the caller even if InternetCloseHandle removes
// it from the table meanwhile. An unknown handle gives ERROR_INVALID_HANDLE and a handle of
// another kind gives ERROR_INTERNET_INCORRECT_HANDLE_TYPE, both with nullptr.
template <typename T> std::shared_ptr<T> Objet(HINTERNET h)
{
    stTable& table = Table();
    std::lock_guard verrou(table.verrou);
    auto it = table.objets.find(reinterpret_cast<uintptr_t>(h));
    if (it == table.objets.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::shared_ptr<T> p = std::dynamic_pointer_cast<T>(it->second);
    if (p == nullptr)
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return p;
}

// A text argument as it goes on the wire: UTF-8, never holding a line end that would start a
// command of its own.
bool bArgument(LPCWSTR psz, std::string& s)
{
    if (psz == nullptr)
        return false;
    s = PlatformVersUtf8(psz);
    // The explicit length 3 makes the NUL one of the characters searched for.
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// Ready (1), time-out (0) or error (-1).
int nAttend(int nSocket, short nEvenements, DWORD nDelai)
{
    // The deadline is fixed once, so retries after EINTR only use what is left of the wait.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(nDelai);
    for (;;)
    {
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
            limite - std::chrono::steady_clock::now());
        pollfd attente{nSocket, nEvenements, 0};
        const int n =
            poll(&attente, 1, static_cast<int>(std::clamp<long long>(reste.count(), 0, INT_MAX)));
        if (n > 0)
            return (attente.revents & (nEvenements | POLLHUP | POLLERR)) != 0 ? 1 : -1;
        if (n == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

DWORD nErreurCoupure(const stConnexion& connexion)
{
    // Tells a cut made by InternetCloseHandle apart from the server dropping the connection.
    return connexion.bFermee ? ERROR_INTERNET_OPERATION_CANCELLED
                             : ERROR_INTERNET_CONNECTION_ABORTED;
}

// Connects a non-blocking socket within the time-out; -1 with the last error set.
int nConnecte(const sockaddr* pAdresse, socklen_t nTaille, DWORD nDelai)
{
    const int nSocket =
        socket(pAdresse->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (nSocket < 0)
        return Echec(ERROR_INTERNET_CANNOT_CONNECT, -1);
    // A non-blocking connect normally answers EINPROGRESS, and the result is then read from
    // SO_ERROR once the socket is writable.
    if (connect(nSocket, pAdresse, nTaille) != 0 && errno != EINPROGRESS)
    {
        close(nSocket);
        return Echec(ERROR_INTERNET_CANNOT_CONNECT, -1);
    }
    const int nPret = nAttend(nSocket, POLLOUT, nDelai);
    int nErreur = 0;
    socklen_t nTailleErreur = sizeof(nErreur);
    if (nPret <= 0 || getsockopt(nSocket, SOL_SOCKET, SO_ERROR, &nErreur, &nTailleErreur) != 0 ||
        nErreur != 0)
    {
        close(nSocket);
        // Only a time-out of the wait gives ERROR_INTERNET_TIMEOUT; a refused connection or a poll
        // error gives ERROR_INTERNET_CANNOT_CONNECT.
        return Echec(nPret == 0 ? ERROR_INTERNET_TIMEOUT : ERROR_INTERNET_CANNOT_CONNECT, -1);
    }
    const int nUn = 1;
    // Each command is one short line, so it is not held back; a failure here is ignored.
    setsockopt(nSocket, IPPROTO_TCP, TCP_NODELAY, &nUn, sizeof(nUn));
    return nSocket;
}

bool bEnvoie(stConnexion& connexion, const std::string& sCommande)
{
    const std::string sLigne = sCommande + "\r\n";
    size_t nEnvoyes = 0;
    while (nEnvoyes < sLigne.size())
    {
        if (connexion.bFermee)
            return Echec(ERROR_INTERNET_OPERATION_CANCELLED, false);
        // Each wait gets the whole send time-out afresh, so a line sent in several pieces may take
        // longer than one time-out.
        const int nPret = nAttend(connexion.nSocket, POLLOUT, connexion.anDelais[DELAI_ENVOI]);
        if (nPret <= 0)
            return Echec(nPret == 0 ? ERROR_INTERNET_TIMEOUT : nErreurCoupure(connexion), false);
        const ssize_t n = send(connexion.nSocket, sLigne.data() + nEnvoyes,
                               sLigne.size() - nEnvoyes, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return Echec(nErreurCoupure(connexion), false);
        if (n > 0)
            nEnvoyes += static_cast<size_t>(n);
    }
    return true;
}

// The whole reply within the time-out: a server sending it a byte at a time cannot hold the
// exchange longer than one wait.
bool bLitReponse(stConnexion& connexion, DWORD nDelai, stReponseFtp& reponse)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(nDelai);
    for (;;)
    {
        // The buffer is parsed before any wait, so a reply already received with an earlier one is
        // returned without touching the socket. A positive result is the number of bytes the reply
        // took, 0 means incomplete and a negative value means unusable.
        const long nPris =
            nAnalyseReponseFtp(connexion.sRecu.data(), connexion.sRecu.size(), reponse);
        if (nPris < 0)
            return Echec(ERROR_INTERNET_INTERNAL_ERROR, false);
        if (nPris > 0)
        {
            // Only the reply's bytes are dropped: a "226" that came in the same segment as a "150"
            // stays for the next call.
            connexion.sRecu.erase(0, static_cast<size_t>(nPris));
            return true;
        }
        if (connexion.bFermee)
            return Echec(ERROR_INTERNET_OPERATION_CANCELLED, false);
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
            limite - std::chrono::steady_clock::now());
        // A deadline already reached counts as a time-out without polling again.
        const int nPret = reste.count() <= 0 ? 0
                                             : nAttend(connexion.nSocket, POLLIN,
                                                       static_cast<DWORD>(reste.count()));
        if (nPret <= 0)
            return Echec(nPret == 0 ? ERROR_INTERNET_TIMEOUT : nErreurCoupure(connexion), false);
        char ac[4096];
        const ssize_t n = recv(connexion.nSocket, ac, sizeof(ac), 0);
        // A recv of 0 means the server closed the control connection.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return Echec(nErreurCoupure(connexion), false);
        if (n > 0)
            connexion.sRecu.append(ac, static_cast<size_t>(n));
    }
}

// A command and its reply; false (with the last error) when the exchange fails, whatever the
// code.
bool bCommande(stConnexion& connexion, const std::string& sCommande, stReponseFtp& reponse)
{
    // The reply is read only if the command went out whole, within the receive time-out.
    return bEnvoie(connexion, sCommande) &&
           bLitReponse(connexion, connexion.anDelais[DELAI_RECEPTION], reponse);
}

bool bCommandeAttendue(stConnexion& connexion, const std::string& sCommande, int nClasse)
{
    stReponseFtp reponse;
    if (!bCommande(connexion, sCommande, reponse))
        return false;
    // nClasse is the first digit of the code: 250 / 100 = 2.
    return reponse.nCode / 100 == nClasse ? true : Echec(ERROR_INTERNET_EXTENDED_ERROR, false);
}

// Opens the data connection of a transfer command ("RETR x", "MLSD x"): type, passive address,
// connection, command, preliminary reply. The data socket, or -1 with the last error.
int nOuvreDonnees(stConnexion& connexion, bool bAscii, const std::string& sCommande)
{
    // The type is set again before every transfer, since a listing uses "TYPE I" and a file may
    // use either.
    if (!bCommandeAttendue(connexion, bAscii ? "TYPE A" : "TYPE I", 2))
        return -1;
    const bool bIPv6 = connexion.pair.ss_family == AF_INET6;
    stReponseFtp reponse;
    // The family of the control peer picks the command: EPSV with a 229 reply for IPv6, PASV with
    // a 227 reply otherwise.
    if (!bCommande(connexion, bIPv6 ? "EPSV" : "PASV", reponse))
        return -1;
    uint16_t nPort = 0;
    if (reponse.nCode != (bIPv6 ? 229 : 227) ||
        !(bIPv6 ? bAnalysePassifEtendu(reponse.sTexte, nPort)
                : bAnalysePassif(reponse.sTexte, nPort)))
        return Echec(ERROR_INTERNET_EXTENDED_ERROR, -1);
    // The server's address in the reply is not followed: data goes to the same peer.
    sockaddr_storage adresse = connexion.pair;
    // Only the port changes; the address stays that of the control connection's peer.
    if (bIPv6)
        reinterpret_cast<sockaddr_in6*>(&adresse)->sin6_port = htons(nPort);
    else
        reinterpret_cast<sockaddr_in*>(&adresse)->sin_port = htons(nPort);
    const int nSocket = nConnecte(reinterpret_cast<const sockaddr*>(&adresse),
                                  connexion.nTaillePair, connexion.anDelais[DELAI_CONNEXION]);
    if (nSocket < 0)
        return -1;
    // Registered before the transfer command, so a close from another thread during the
    // preliminary reply also cuts the data socket.
    connexion.DonneSocketDonnees(nSocket);
    if (!bCommande(connexion, sCommande, reponse) || reponse.nCode / 100 != 1)
    {
        const DWORD nErreur = reponse.nCode / 100 != 1 && reponse.nCode != 0
                                  ? ERROR_INTERNET_EXTENDED_ERROR
                                  : GetLastError();
        // Unregistered before close, so Ferme never shuts a descriptor number that may already be
        // reused.
        connexion.DonneSocketDonnees(-1);
        close(nSocket);
        return Echec(nErreur, -1);
    }
    return nSocket;
}

// Up to nTaille bytes of a data connection, waiting for all of them unless it ends: the count,
// 0 at its end, -1 with the last error.
ssize_t nRecoit(stConnexion& connexion, int nSocket, char* p, size_t nTaille)
{
    // Keeps reading until the buffer is full or the data connection ends: with 16384 bytes asked
    // and 1000 left before the end, this call returns 1000 and the next one 0.
    size_t nLus = 0;
    while (nLus < nTaille)
    {
        if (connexion.bFermee)
            return Echec(ERROR_INTERNET_OPERATION_CANCELLED, -1);
        // What has arrived is taken at once; the wait comes only when nothing is there.
        const ssize_t n = recv(nSocket, p + nLus, nTaille - nLus, 0);
        if (n == 0)
            break;
        if (n > 0)
        {
            nLus += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Echec(nErreurCoupure(connexion), -1);
        // bFermee is checked again after the wait because a shutdown from Ferme is what wakes it.
        const int nPret = nAttend(nSocket, POLLIN, connexion.anDelais[DELAI_RECEPTION]);
        if (connexion.bFermee)
            return Echec(ERROR_INTERNET_OPERATION_CANCELLED, -1);
        if (nPret <= 0)
            return Echec(nPret == 0 ? ERROR_INTERNET_TIMEOUT : nErreurCoupure(connexion), -1);
    }
    return static_cast<ssize_t>(nLus);
}

// After the data connection ended: the server must confirm the transfer.
bool bFinTransfert(stConnexion& connexion, int nSocket)
{
    // The data socket is unregistered and closed before the confirmation is read, and the
    // confirmation must be of class 2; any other class gives ERROR_INTERNET_CONNECTION_ABORTED.
    connexion.DonneSocketDonnees(-1);
    close(nSocket);
    stReponseFtp reponse;
    if (!bLitReponse(connexion, connexion.anDelais[DELAI_RECEPTION], reponse))
        return false;
    return reponse.nCode / 100 == 2 ? true : Echec(ERROR_INTERNET_CONNECTION_ABORTED, false);
}

WIN32_FIND_DATAW DonneesEntree(const stEntreeListe& entree, const std::u16string& sNom)
{
    WIN32_FIND_DATAW donnees{};
    donnees.dwFileAttributes = entree.bDossier ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // The size is split into halves: 5 GiB is 0x140000000, so nFileSizeHigh is 1 and nFileSizeLow
    // is 0x40000000.
    donnees.nFileSizeHigh = static_cast<DWORD>(entree.nTaille >> 32);
    donnees.nFileSizeLow = static_cast<DWORD>(entree.nTaille);
    // In SYSTEMTIME order: year, month, day of week left at 0, day, hour, minute, second, and 0
    // milliseconds.
    const SYSTEMTIME heure{
        entree.anDate[0], entree.anDate[1], 0, entree.anDate[2], entree.anDate[3],
        entree.anDate[4], entree.anDate[5], 0};
    SystemTimeToFileTime(&heure, &donnees.ftLastWriteTime);
    // The structure is zeroed and callers keep names under MAX_PATH, so the name always ends with
    // a NUL.
    std::copy(sNom.begin(), sNom.end(), donnees.cFileName);
    return donnees;
}
} // namespace

HINTERNET InternetOpenW(LPCWSTR, DWORD nAcces, LPCWSTR, LPCWSTR, DWORD)
{
    // Only direct access is supported; the agent, proxy and flag arguments are ignored.
    if (nAcces != INTERNET_OPEN_TYPE_DIRECT)
        return Echec(ERROR_NOT_SUPPORTED, HINTERNET{});
    try
    {
        // The root only carries time-outs, which InternetConnectW copies into each connection.
        return Ajoute(std::make_shared<stRacine>());
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HINTERNET{});
    }
}

BOOL InternetSetOptionW(HINTERNET hInternet, DWORD nOption, LPVOID pTampon, DWORD nTaille)
{
    const std::shared_ptr<stObjet> pObjet = Objet<stObjet>(hInternet);
    if (pObjet == nullptr)
        return FALSE;
    // The value must be exactly one DWORD; memcpy reads it from the buffer without assuming its
    // alignment.
    if (pTampon == nullptr || nTaille != sizeof(DWORD))
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    DWORD nValeur = 0;
    std::memcpy(&nValeur, pTampon, sizeof(nValeur));
    // Set on a root, a time-out affects only connections made afterwards; set on a connection or
    // file, it affects that object's next waits.
    switch (nOption)
    {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        pObjet->anDelais[DELAI_CONNEXION] = nValeur;
        return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT:
        pObjet->anDelais[DELAI_ENVOI] = nValeur;
        return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
        pObjet->anDelais[DELAI_RECEPTION] = nValeur;
        return TRUE;
    default:
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
}

HINTERNET InternetConnectW(HINTERNET hRacine, LPCWSTR pszServeur, WORD nPort,
                           LPCWSTR pszUtilisateur, LPCWSTR pszMotDePasse, DWORD nService,
                           DWORD nDrapeaux, DWORD_PTR)
{
    try
    {
        const std::shared_ptr<stRacine> pRacine = Objet<stRacine>(hRacine);
        if (pRacine == nullptr)
            return nullptr;
        std::string sServeur, sUtilisateur, sMotDePasse;
        // Only passive FTP is served. A null user becomes "anonymous" and a null password an empty
        // one.
        if (nService != INTERNET_SERVICE_FTP || (nDrapeaux & INTERNET_FLAG_PASSIVE) == 0 ||
            !bArgument(pszServeur, sServeur) || sServeur.empty() ||
            !bArgument(pszUtilisateur != nullptr ? pszUtilisateur : u"anonymous", sUtilisateur) ||
            !bArgument(pszMotDePasse != nullptr ? pszMotDePasse : u"", sMotDePasse))
            return Echec(ERROR_INVALID_PARAMETER, HINTERNET{});
        auto pConnexion = std::make_shared<stConnexion>();
        for (int i = 0; i < 3; ++i)
            pConnexion->anDelais[i] = pRacine->anDelais[i].load();
        const DWORD nDelai = pConnexion->anDelais[DELAI_CONNEXION];

        addrinfo indices{};
        indices.ai_family = AF_UNSPEC;
        indices.ai_socktype = SOCK_STREAM;
        addrinfo* pAdresses = nullptr;
        // Port 0 means the default FTP port.
        const std::string sPort = std::to_string(nPort != 0 ? nPort : INTERNET_DEFAULT_FTP_PORT);
        if (getaddrinfo(sServeur.c_str(), sPort.c_str(), &indices, &pAdresses) != 0)
            return Echec(ERROR_INTERNET_NAME_NOT_RESOLVED, HINTERNET{});
        // Each resolved address is tried in turn until one connects; if none does, the last
        // attempt's error stays set.
        for (addrinfo* p = pAdresses; p != nullptr && pConnexion->nSocket < 0; p = p->ai_next)
        {
            pConnexion->nSocket = nConnecte(p->ai_addr, p->ai_addrlen, nDelai);
            if (pConnexion->nSocket >= 0)
            {
                std::memcpy(&pConnexion->pair, p->ai_addr, p->ai_addrlen);
                pConnexion->nTaillePair = p->ai_addrlen;
            }
        }
        freeaddrinfo(pAdresses);
        // Any return before Ajoute drops pConnexion, whose destructor closes the socket.
        if (pConnexion->nSocket < 0)
            return nullptr;

        // Greeting and login are part of connecting: their replies are bounded by its time-out.
        stConnexion& connexion = *pConnexion;
        // A few "wait" replies may come before the greeting; a server that only ever says wait
        // would otherwise hold the connection for good, each reply within its time-out.
        stReponseFtp reponse;
        int nPreliminaires = 0;
        do
        {
            if (!bLitReponse(connexion, nDelai, reponse))
                return nullptr;
        } while (reponse.nCode / 100 == 1 && ++nPreliminaires < REPONSES_PRELIMINAIRES_MAX);
        if (reponse.nCode != 220)
            return Echec(ERROR_INTERNET_CANNOT_CONNECT, HINTERNET{});
        if (!bEnvoie(connexion, std::string("USER ").append(sUtilisateur)) ||
            !bLitReponse(connexion, nDelai, reponse))
            return nullptr;
        // 331 asks for the password; after it, 230 means logged in and 202 that no login was
        // needed.
        if (reponse.nCode == 331)
        {
            if (!bEnvoie(connexion, std::string("PASS ").append(sMotDePasse)) ||
                !bLitReponse(connexion, nDelai, reponse))
                return nullptr;
        }
        if (reponse.nCode != 230 && reponse.nCode != 202)
            return Echec(ERROR_INTERNET_LOGIN_FAILURE, HINTERNET{});
        // The connection gets a handle only after the login succeeded.
        return Ajoute(pConnexion);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HINTERNET{});
    }
}

BOOL InternetCloseHandle(HINTERNET hInternet)
{
    std::shared_ptr<stObjet> pObjet;
    {
        stTable& table = Table();
        std::lock_guard verrou(table.verrou);
        auto it = table.objets.find(reinterpret_cast<uintptr_t>(hInternet));
        if (it == table.objets.end())
            return Echec(ERROR_INVALID_HANDLE, FALSE);
        // Taken out of the table first, so no later call finds the handle; calls already holding
        // the object keep it alive.
        pObjet = std::move(it->second);
        table.objets.erase(it);
    }
    try
    {
        if (auto pConnexion = std::dynamic_pointer_cast<stConnexion>(pObjet))
        {
            // Idle: say goodbye; busy on another thread: only cut it, which ends that call.
            std::unique_lock verrou(pConnexion->verrou, std::try_to_lock);
            if (verrou.owns_lock() && !pConnexion->bTransfert)
            {
                stReponseFtp reponse;
                if (bEnvoie(*pConnexion, "QUIT"))
                    bLitReponse(*pConnexion,
                                std::min<DWORD>(pConnexion->anDelais[DELAI_RECEPTION], 1000),
                                reponse);
            }
        }
        else if (auto pFichier = std::dynamic_pointer_cast<stFichier>(pObjet))
        {
            stConnexion& connexion = *pFichier->pConnexion;
            // The data socket is cut first, so a read running on another thread ends and releases
            // the connection's lock taken next.
            pFichier->Ferme();
            std::lock_guard verrou(connexion.verrou);
            if (!pFichier->bFini && !pFichier->bEchoue && !connexion.bFermee)
            {
                // A transfer left before its end is aborted. The server may have confirmed the
                // transfer before it saw the abort: every reply up to that of a NOOP is dropped,
                // so the next command reads its own.
                stReponseFtp reponse;
                connexion.DonneSocketDonnees(-1);
                if (bEnvoie(connexion, "ABOR") && bEnvoie(connexion, "NOOP"))
                {
                    // At most four replies are read, for example 426 for the cut transfer, 226 for
                    // the abort and 200 for the NOOP; reading stops at the 200 or at any failure.
                    for (int i = 0; i < 4; ++i)
                    {
                        if (!bLitReponse(connexion, connexion.anDelais[DELAI_RECEPTION], reponse) ||
                            reponse.nCode == 200)
                            break;
                    }
                }
            }
            // Always unregistered and the busy flag cleared, so the connection takes commands
            // again even if the abort failed.
            connexion.DonneSocketDonnees(-1);
            connexion.bTransfert = false;
        }
    }
    catch (...)
    {
    }
    // For a connection this sets bFermee and shuts its sockets, ending any call still using it;
    // roots and searches have nothing to shut.
    pObjet->Ferme();
    return TRUE;
}

BOOL FtpSetCurrentDirectoryW(HINTERNET hConnexion, LPCWSTR pszDossier)
{
    const std::shared_ptr<stConnexion> pConnexion = Objet<stConnexion>(hConnexion);
    if (pConnexion == nullptr)
        return FALSE;
    try
    {
        std::string sDossier;
        if (!bArgument(pszDossier, sDossier) || sDossier.empty())
            return Echec(ERROR_INVALID_PARAMETER, FALSE);
        std::lock_guard verrou(pConnexion->verrou);
        // While a file is open on the connection, no other command may be sent.
        if (pConnexion->bTransfert)
            return Echec(ERROR_FTP_TRANSFER_IN_PROGRESS, FALSE);
        return bCommandeAttendue(*pConnexion, std::string("CWD ").append(sDossier), 2) ? TRUE
                                                                                       : FALSE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL FtpGetCurrentDirectoryW(HINTERNET hConnexion, LPWSTR pszDossier, DWORD* pnCapacite)
{
    const std::shared_ptr<stConnexion> pConnexion = Objet<stConnexion>(hConnexion);
    if (pConnexion == nullptr)
        return FALSE;
    if (pszDossier == nullptr || pnCapacite == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    try
    {
        std::lock_guard verrou(pConnexion->verrou);
        if (pConnexion->bTransfert)
            return Echec(ERROR_FTP_TRANSFER_IN_PROGRESS, FALSE);
        stReponseFtp reponse;
        std::string sDossier;
        if (!bCommande(*pConnexion, "PWD", reponse))
            return FALSE;
        if (reponse.nCode != 257 || !bAnalyseDossier(reponse.sTexte, sDossier))
            return Echec(ERROR_INTERNET_EXTENDED_ERROR, FALSE);
        const std::u16string s = PlatformDepuisUtf8(sDossier);
        // The capacity counts the terminator: for "/pub" a capacity of 4 fails and is set to 5. On
        // success it is set to the length without the terminator.
        if (s.size() + 1 > *pnCapacite)
        {
            *pnCapacite = static_cast<DWORD>(s.size() + 1);
            return Echec(ERROR_INSUFFICIENT_BUFFER, FALSE);
        }
        std::copy(s.begin(), s.end(), pszDossier);
        pszDossier[s.size()] = 0;
        *pnCapacite = static_cast<DWORD>(s.size());
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

HINTERNET FtpFindFirstFileW(HINTERNET hConnexion, LPCWSTR pszMotif, WIN32_FIND_DATAW* pDonnees,
                            DWORD, DWORD_PTR)
{
    const std::shared_ptr<stConnexion> pConnexion = Objet<stConnexion>(hConnexion);
    if (pConnexion == nullptr)
        return nullptr;
    try
    {
        std::string sTout;
        if (pDonnees == nullptr || !bArgument(pszMotif != nullptr ? pszMotif : u"*", sTout))
            return Echec(ERROR_INVALID_PARAMETER, HINTERNET{});
        const std::u16string sMotifTout = PlatformDepuisUtf8(sTout);
        const size_t nSeparateur = sMotifTout.find_last_of(u"/\\");
        std::u16string sMotif = sMotifTout;
        std::string sCommande = "MLSD";
        if (nSeparateur != std::u16string::npos)
        {
            sMotif = sMotifTout.substr(nSeparateur + 1);
            const std::u16string sDossier =
                nSeparateur == 0 ? u"/" : sMotifTout.substr(0, nSeparateur);
            sCommande.append(" ").append(PlatformVersUtf8(sDossier));
        }
        if (sMotif.empty())
            sMotif.push_back(u'*');

        auto pRecherche = std::make_shared<stRecherche>();
        CLecteurListeFtp lecteur([&pRecherche, &sMotif](const stEntreeListe& entree) {
            const std::u16string sNom = PlatformDepuisUtf8(entree.sNom);
            // Names that are empty or do not fit cFileName with its terminator are left out, as
            // are names the pattern does not match.
            if (!sNom.empty() && sNom.size() < MAX_PATH &&
                PlatformCorrespondMotif(sMotif, sNom, true))
                pRecherche->entrees.push_back(DonneesEntree(entree, sNom));
        });
        {
            std::lock_guard verrou(pConnexion->verrou);
            if (pConnexion->bTransfert)
                return Echec(ERROR_FTP_TRANSFER_IN_PROGRESS, HINTERNET{});
            const int nSocket = nOuvreDonnees(*pConnexion, false, sCommande);
            if (nSocket < 0)
                return nullptr;
            char ac[16384];
            ssize_t n;
            // Each full buffer goes to the list reader; its refusal of the data fails the listing
            // with the extended error.
            while ((n = nRecoit(*pConnexion, nSocket, ac, sizeof(ac))) > 0)
            {
                if (!lecteur.bAjoute(ac, static_cast<size_t>(n)))
                {
                    n = -1;
                    SetLastError(ERROR_INTERNET_EXTENDED_ERROR);
                    break;
                }
            }
            if (n < 0)
            {
                const DWORD nErreur = GetLastError();
                pConnexion->DonneSocketDonnees(-1);
                close(nSocket);
                // What is left of the transfer's replies makes the connection unusable.
                pConnexion->Ferme();
                return Echec(nErreur, HINTERNET{});
            }
            if (!bFinTransfert(*pConnexion, nSocket))
                return nullptr;
        }
        // Called only after the server confirmed the transfer, outside the connection's lock.
        lecteur.Termine();
        // A listing with no matching entry gives no handle and ERROR_NO_MORE_FILES.
        if (pRecherche->entrees.empty())
            return Echec(ERROR_NO_MORE_FILES, HINTERNET{});
        *pDonnees = pRecherche->entrees[0];
        pRecherche->nSuivante = 1;
        return Ajoute(pRecherche);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HINTERNET{});
    }
}

BOOL InternetFindNextFileW(HINTERNET hRecherche, LPVOID pDonnees)
{
    const std::shared_ptr<stRecherche> pRecherche = Objet<stRecherche>(hRecherche);
    if (pRecherche == nullptr)
        return FALSE;
    if (pDonnees == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    if (pRecherche->nSuivante >= pRecherche->entrees.size())
        return Echec(ERROR_NO_MORE_FILES, FALSE);
    *static_cast<WIN32_FIND_DATAW*>(pDonnees) = pRecherche->entrees[pRecherche->nSuivante++];
    return TRUE;
}

HINTERNET FtpOpenFileW(HINTERNET hConnexion, LPCWSTR pszFichier, DWORD nAcces, DWORD nDrapeaux,
                       DWORD_PTR)
{
    const std::shared_ptr<stConnexion> pConnexion = Objet<stConnexion>(hConnexion);
    if (pConnexion == nullptr)
        return nullptr;
    try
    {
        std::string sFichier;
        // Files can only be opened for reading.
        if (nAcces != GENERIC_READ || !bArgument(pszFichier, sFichier) || sFichier.empty())
            return Echec(ERROR_INVALID_PARAMETER, HINTERNET{});
        auto pFichier = std::make_shared<stFichier>();
        pFichier->pConnexion = pConnexion;
        std::lock_guard verrou(pConnexion->verrou);
        if (pConnexion->bTransfert)
            return Echec(ERROR_FTP_TRANSFER_IN_PROGRESS, HINTERNET{});
        // Only the low two bits of the flags choose the type: FTP_TRANSFER_TYPE_ASCII gives "TYPE
        // A", any other value "TYPE I".
        const bool bAscii = (nDrapeaux & 3u) == FTP_TRANSFER_TYPE_ASCII;
        pFichier->nSocket =
            nOuvreDonnees(*pConnexion, bAscii, std::string("RETR ").append(sFichier));
        if (pFichier->nSocket < 0)
            return nullptr;
        // Set only once the preliminary reply arrived; it stays set until the data ends or the
        // file handle is closed.
        pConnexion->bTransfert = true;
        return Ajoute(pFichier);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HINTERNET{});
    }
}

BOOL InternetReadFile(HINTERNET hFichier, LPVOID pTampon, DWORD nALire, DWORD* pnLus)
{
    const std::shared_ptr<stFichier> pFichier = Objet<stFichier>(hFichier);
    if (pFichier == nullptr)
        return FALSE;
    if (pTampon == nullptr || pnLus == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    *pnLus = 0;
    stConnexion& connexion = *pFichier->pConnexion;
    // Each read holds the connection's lock, so reads and the abort on close never run at the same
    // time.
    std::lock_guard verrou(connexion.verrou);
    if (pFichier->bEchoue)
        return Echec(ERROR_INTERNET_CONNECTION_ABORTED, FALSE);
    // After the confirmed end, and for a request of 0 bytes, the call succeeds with 0 bytes read.
    if (pFichier->bFini || nALire == 0)
        return TRUE;
    const ssize_t n = nRecoit(connexion, pFichier->nSocket, static_cast<char*>(pTampon), nALire);
    if (n < 0)
    {
        pFichier->bEchoue = true;
        return FALSE;
    }
    if (n == 0)
    {
        // The data connection ended: a whole file only when the server says so.
        const int nSocket = pFichier->nSocket;
        // The socket is cleared before bFinTransfert closes it, so neither Ferme nor the
        // destructor touches it again. The connection is freed for other commands whether or not
        // the confirmation comes.
        pFichier->nSocket = -1;
        connexion.bTransfert = false;
        if (!bFinTransfert(connexion, nSocket))
        {
            pFichier->bEchoue = true;
            return FALSE;
        }
        // From now on reads return 0 bytes, and closing the file sends no abort.
        pFichier->bFini = true;
        return TRUE;
    }
    *pnLus = static_cast<DWORD>(n);
    return TRUE;
}
