// The FTP client over the internet library. Process-wide: the root handle, the client lock and
// the two tables (connection handles, and the mutex each connection holds while it is closed).
// Lock order: a connection's mutex before the client lock.
#include "launcher/ClientFTP.h"

#include <runtime/files/CXStream.h>

#include <platform/Error.h>
#include <platform/Kernel.h>
#include <platform/Memory.h>
#include <platform/Text.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
constexpr char16_t AGENT[] = u"Orvane 14.0";

// Process-wide state reached only through Etat(); the two tables are always changed together, so
// that one connection number indexes both its internet handle and its mutex.
struct stEtatClient
{
    // Root internet handle, opened by the first nConnecte and closed by FermeRacineSiInutile once
    // no connection is left, or by bFerme.
    HINTERNET hRacine = nullptr;
    // Client lock. It is created on demand under gCreationVerrou by the constructor or Initialise,
    // and bFerme closes it and sets it back to null.
    HANDLE hVerrou = nullptr;
    CTableHandles Connexions;
    CTableHandles Verrous;
};

stEtatClient& Etat()
{
    // Allocated once and never deleted, so the state stays reachable even while static objects are
    // being destroyed at exit.
    static auto* pEtat = new stEtatClient;
    return *pEtat;
}

// Only the creation of the client lock itself needs a lock of its own.
std::mutex gCreationVerrou;

// Scoped hold on the client lock for one block. Etat().hVerrou must already exist, which the
// public methods ensure by calling Initialise first.
class CVerrouClient
{
public:
    CVerrouClient() { WaitForSingleObject(Etat().hVerrou, INFINITE); }
    ~CVerrouClient() { ReleaseMutex(Etat().hVerrou); }
    CVerrouClient(const CVerrouClient&) = delete;
    CVerrouClient& operator=(const CVerrouClient&) = delete;
};

// The caller must hold the client lock. The root is closed only when no connection number is in
// use, and a later nConnecte reopens it.
void FermeRacineSiInutile()
{
    stEtatClient& Etat_ = Etat();
    if (Etat_.Connexions.nUtilises() == 0 && Etat_.hRacine != nullptr)
    {
        InternetCloseHandle(Etat_.hRacine);
        Etat_.hRacine = nullptr;
    }
}

// Names holding '*' or '?' are refused by the lookups below, whose listing pattern is built by
// appending '*' to the name.
bool bContientJoker(const char16_t* psz)
{
    for (; *psz != 0; ++psz)
    {
        if (*psz == u'*' || *psz == u'?')
            return true;
    }
    return false;
}
} // namespace

// Returns the slot number given to pHandle, or -1 when the table cannot grow. Freed slots are
// reused last-freed first: after bSupprime(1) then bSupprime(3), the next two calls return 3 then
// 1.
int32_t CTableHandles::nAjoute(void* pHandle)
{
    // The free list is empty, so a fresh slot at the end is needed, and the array first grows by
    // PAS entries if it is full.
    if (m_nLibre < 0)
    {
        if (m_nNombre == m_nCapacite)
        {
            const int32_t nCapacite = m_nCapacite + PAS;
            auto* pNouvelles =
                static_cast<stEntree*>(LocalAlloc(LMEM_FIXED, sizeof(stEntree) * nCapacite));
            if (pNouvelles == nullptr)
                return -1;
            // New space is filled with all-ones bytes before the live entries are copied over. A
            // failed allocation returns before this and leaves the old array and counts untouched.
            std::memset(pNouvelles, 0xFF, sizeof(stEntree) * nCapacite);
            if (m_pEntrees != nullptr)
            {
                std::memcpy(pNouvelles, m_pEntrees, sizeof(stEntree) * m_nNombre);
                LocalFree(m_pEntrees);
            }
            m_pEntrees = pNouvelles;
            m_nCapacite = nCapacite;
        }
        // The new slot becomes the only free one, and its nLien of -1 ends the free list.
        m_nLibre = m_nNombre++;
        m_pEntrees[m_nLibre].nLien = -1;
    }
    const int32_t nNumero = m_nLibre;
    // Pops the head of the free list. A used entry holds UTILISE in nLien instead of a link, which
    // is how bUtilise tells the two apart.
    m_nLibre = m_pEntrees[nNumero].nLien;
    m_pEntrees[nNumero] = {UTILISE, pHandle};
    ++m_nUtilises;
    return nNumero;
}

// Out-of-range and freed numbers are both reported as unused, so callers may pass any number,
// including -1.
bool CTableHandles::bUtilise(int32_t nNumero) const
{
    return nNumero >= 0 && nNumero < m_nNombre && m_pEntrees[nNumero].nLien == UTILISE;
}

void* CTableHandles::pHandle(int32_t nNumero) const
{
    return bUtilise(nNumero) ? m_pEntrees[nNumero].pHandle : nullptr;
}

// The freed slot joins the head of the free list. m_nNombre does not shrink, so the numbers of
// other live entries stay the same.
bool CTableHandles::bSupprime(int32_t nNumero)
{
    if (!bUtilise(nNumero))
        return false;
    m_pEntrees[nNumero] = {m_nLibre, nullptr};
    m_nLibre = nNumero;
    --m_nUtilises;
    return true;
}

// Releases the array and returns to the empty state, so numbering restarts at 0 afterwards.
void CTableHandles::Vide()
{
    if (m_pEntrees != nullptr)
        LocalFree(m_pEntrees);
    m_pEntrees = nullptr;
    m_nLibre = -1;
    m_nNombre = m_nCapacite = m_nUtilises = 0;
}

// Only makes sure the client lock exists; every client shares that lock, the root and the tables.
CClientFTP::CClientFTP()
{
    std::lock_guard verrou(gCreationVerrou);
    if (Etat().hVerrou == nullptr)
        Etat().hVerrou = CreateMutexW(nullptr, FALSE, nullptr);
}

// Called at the top of each public method, so the client lock exists again after bFerme has closed
// it.
void CClientFTP::Initialise()
{
    {
        std::lock_guard verrou(gCreationVerrou);
        if (Etat().hVerrou == nullptr)
            Etat().hVerrou = CreateMutexW(nullptr, FALSE, nullptr);
    }
    CVerrouClient verrou;
    m_bInitialise = true;
}

// Returns null for a number that is not connected, or no longer connected.
HINTERNET CClientFTP::hConnexion(int32_t nConnexion) const
{
    CVerrouClient verrou;
    return Etat().Connexions.pHandle(nConnexion);
}

// Returns the new connection number, or -1. The timeout applies to connecting on the root, and to
// connecting, receiving and sending on the connection.
int32_t CClientFTP::nConnecte(const char16_t* pszServeur, const char16_t* pszUtilisateur,
                              const char16_t* pszMotDePasse, uint16_t nPort, bool bPassif,
                              uint32_t nDelaiSecondes)
{
    Initialise();
    if (pszServeur == nullptr)
        return -1;
    stEtatClient& Etat_ = Etat();
    HINTERNET hRacine = nullptr;
    {
        CVerrouClient verrou;
        if (Etat_.hRacine == nullptr)
            Etat_.hRacine = InternetOpenW(AGENT, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        hRacine = Etat_.hRacine;
    }
    if (hRacine == nullptr)
        return -1;
    // Seconds to milliseconds: 30 becomes 30000.
    DWORD nDelai = nDelaiSecondes * 1000;
    InternetSetOptionW(hRacine, INTERNET_OPTION_CONNECT_TIMEOUT, &nDelai, sizeof(nDelai));

    // "server/folder": the folder keeps its "/".
    CXChaineW sServeur(pszServeur);
    CXChaineW sDossier;
    // "host/pub" connects to "host" and then changes to "/pub" once connected. With no '/', the
    // whole string is the server and no folder change is made.
    if (const char16_t* pszBarre = wcschr(pszServeur, u'/'))
    {
        sServeur.AffecteN(pszServeur, static_cast<size_t>(pszBarre - pszServeur));
        sDossier = pszBarre;
    }
    HINTERNET hConnexion_ =
        InternetConnectW(hRacine, sServeur, nPort, pszUtilisateur, pszMotDePasse,
                         INTERNET_SERVICE_FTP, bPassif ? INTERNET_FLAG_PASSIVE : 0, 0);
    if (hConnexion_ == nullptr)
    {
        // The error is saved because closing the root could overwrite it.
        const DWORD nErreur = GetLastError();
        CVerrouClient verrou;
        FermeRacineSiInutile();
        SetLastError(nErreur);
        return -1;
    }
    for (DWORD nOption : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                          INTERNET_OPTION_SEND_TIMEOUT})
        InternetSetOptionW(hConnexion_, nOption, &nDelai, sizeof(nDelai));

    int32_t nConnexion = -1;
    {
        CVerrouClient verrou;
        // Each connection gets its own mutex, which bDeconnecte holds while it closes that
        // connection.
        HANDLE hMutex = CreateMutexW(nullptr, FALSE, nullptr);
        // Both tables grow and shrink together, so the second nAjoute is expected to hand back the
        // same free slot as the first.
        nConnexion = hMutex != nullptr ? Etat_.Connexions.nAjoute(hConnexion_) : -1;
        if (nConnexion >= 0 && Etat_.Verrous.nAjoute(hMutex) != nConnexion)
        {
            // The two tables always number alike; anything else is running out of memory.
            Etat_.Connexions.bSupprime(nConnexion);
            nConnexion = -1;
        }
        if (nConnexion < 0)
        {
            if (hMutex != nullptr)
                CloseHandle(hMutex);
            InternetCloseHandle(hConnexion_);
            FermeRacineSiInutile();
            return -1;
        }
    }
    // A folder that cannot be entered undoes the whole connection.
    if (!sDossier.bEstVide() && !bChangeRepertoire(nConnexion, sDossier))
    {
        bDeconnecte(nConnexion);
        return -1;
    }
    return nConnexion;
}

// Returns false for a number that is not in use, or that another thread closed meanwhile. The wait
// on the connection's mutex happens outside the client lock, following the lock order.
bool CClientFTP::bDeconnecte(int32_t nConnexion)
{
    Initialise();
    stEtatClient& Etat_ = Etat();
    HANDLE hMutex = nullptr;
    {
        CVerrouClient verrou;
        hMutex = Etat_.Verrous.pHandle(nConnexion);
    }
    if (hMutex == nullptr)
        return false;
    // Blocks while another thread is closing the same connection.
    WaitForSingleObject(hMutex, INFINITE);
    HINTERNET hConnexion_ = nullptr;
    {
        CVerrouClient verrou;
        // Another thread may have closed it while this one waited.
        if (Etat_.Verrous.pHandle(nConnexion) != hMutex)
        {
            ReleaseMutex(hMutex);
            return false;
        }
        hConnexion_ = Etat_.Connexions.pHandle(nConnexion);
        // Both slots are freed under one hold of the client lock, so no other thread can see one
        // table changed without the other.
        Etat_.Connexions.bSupprime(nConnexion);
        Etat_.Verrous.bSupprime(nConnexion);
    }
    // The close runs outside the client lock while this connection's mutex is still held.
    InternetCloseHandle(hConnexion_);
    ReleaseMutex(hMutex);
    // From here on the number may be handed to a new connection with a new mutex.
    CloseHandle(hMutex);
    CVerrouClient verrou;
    FermeRacineSiInutile();
    return true;
}

// Closes every connection, the root and the client lock, and empties both tables. A later call to
// any method recreates the lock through Initialise.
bool CClientFTP::bFerme()
{
    Initialise();
    stEtatClient& Etat_ = Etat();
    int32_t nNombre = 0;
    {
        CVerrouClient verrou;
        // nNombre() is read once. Every number below it is then tried, and bDeconnecte returns
        // false for the free ones.
        nNombre = Etat_.Connexions.nNombre();
    }
    for (int32_t i = 0; i < nNombre; ++i)
        bDeconnecte(i);
    {
        CVerrouClient verrou;
        if (Etat_.hRacine != nullptr)
            InternetCloseHandle(Etat_.hRacine);
        Etat_.hRacine = nullptr;
        Etat_.Connexions.Vide();
        Etat_.Verrous.Vide();
    }
    // The client lock is closed under gCreationVerrou, the same mutex that guards its creation.
    std::lock_guard verrou(gCreationVerrou);
    if (Etat_.hVerrou != nullptr)
        CloseHandle(Etat_.hVerrou);
    Etat_.hVerrou = nullptr;
    m_bInitialise = false;
    return true;
}

// The trailing flag is ignored. Fails for an unknown connection or a null folder.
bool CClientFTP::bChangeRepertoire(int32_t nConnexion, const char16_t* pszDossier, bool)
{
    Initialise();
    const HINTERNET h = hConnexion(nConnexion);
    return h != nullptr && pszDossier != nullptr && FtpSetCurrentDirectoryW(h, pszDossier);
}

bool CClientFTP::bRepertoireCourant(int32_t nConnexion, char16_t* pszDossier)
{
    Initialise();
    const HINTERNET h = hConnexion(nConnexion);
    // pszDossier must have room for MAX_PATH + 1 characters, the capacity passed to the library.
    DWORD nCapacite = MAX_PATH + 1;
    return h != nullptr && pszDossier != nullptr &&
           FtpGetCurrentDirectoryW(h, pszDossier, &nCapacite);
}

// Fills m_Donnees for one named file or folder and returns whether it exists. If the connection's
// current folder was changed for the lookup, it is set back before return.
bool CClientFTP::bChercheFichier(int32_t nConnexion, const char16_t* pszNom)
{
    Initialise();
    if (pszNom == nullptr || *pszNom == 0 || bContientJoker(pszNom))
        return false;
    m_Donnees = WIN32_FIND_DATAW{};
    // The root has no entry in any listing, so it is answered as a folder without asking the
    // server.
    if ((pszNom[0] == u'/' || pszNom[0] == u'\\') && pszNom[1] == 0)
    {
        m_Donnees.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
        m_Donnees.cFileName[0] = pszNom[0];
        return true;
    }
    const HINTERNET h = hConnexion(nConnexion);
    if (h == nullptr)
        return false;
    CXChaineW sNom(pszNom);
    size_t nLongueur = sNom.nLongueur();
    // One trailing separator is dropped: "pub/" is looked up as "pub".
    if (nLongueur > 1 &&
        (sNom.pszGet()[nLongueur - 1] == u'/' || sNom.pszGet()[nLongueur - 1] == u'\\'))
        sNom.AffecteN(pszNom, --nLongueur);
    // Folder and file name.
    size_t nSeparateur = nLongueur;
    // Finds the last separator. For "/pub/a.txt" it is at 4, so the folder is "/pub" and the file
    // "a.txt"; for "/a.txt" it is at 0, so the folder is "/".
    for (size_t i = 0; i < nLongueur; ++i)
    {
        if (sNom.pszGet()[i] == u'/' || sNom.pszGet()[i] == u'\\')
            nSeparateur = i;
    }
    CXChaineW sFichier(sNom);
    CXChaineW sMotif;
    char16_t acCourant[MAX_PATH + 1] = {};
    bool bChange = false;
    bool bDepuisIci = false;
    // A bare name with no separator is listed in the current folder.
    if (nSeparateur < nLongueur)
    {
        CXChaineW sDossier;
        sDossier.AffecteN(sNom.pszGet(), nSeparateur == 0 ? 1 : nSeparateur);
        sFichier = sNom.pszGet() + nSeparateur + 1;
        // A current folder that cannot be read could not be come back to: the folder is then
        // listed from here.
        if (!bRepertoireCourant(nConnexion, acCourant))
        {
            // The pattern then carries the folder, so "/pub/a.txt" is listed as "/pub/a.txt*".
            sMotif.AffecteN(sNom.pszGet(), nSeparateur + 1);
            bDepuisIci = true;
        }
        else if (wcscmp(sDossier, acCourant) != 0)
        {
            if (!FtpSetCurrentDirectoryW(h, sDossier))
                return false;
            bChange = true;
        }
    }
    sMotif.Ajoute(sFichier);
    // The listing returns names starting with the file name, and the loop below keeps only an
    // exact, case-sensitive match.
    sMotif.Ajoute(u"*");
    WIN32_FIND_DATAW Donnees{};
    bool bTrouve = false;
    if (HINTERNET hRecherche = FtpFindFirstFileW(h, sMotif, &Donnees, INTERNET_FLAG_RELOAD, 0))
    {
        do
        {
            bTrouve = wcscmp(Donnees.cFileName, sFichier) == 0;
        } while (!bTrouve && InternetFindNextFileW(hRecherche, &Donnees));
        InternetCloseHandle(hRecherche);
    }
    if (bTrouve)
    {
        m_Donnees = Donnees;
        char16_t acIci[MAX_PATH + 1] = {};
        DWORD nCapacite = MAX_PATH + 1;
        // An entry counts as a folder when the server lets the connection change into it, and the
        // folder that was current is restored right after. This needs the listing's folder to be
        // current, so it is skipped when listing from here.
        if (!bDepuisIci && FtpGetCurrentDirectoryW(h, acIci, &nCapacite) &&
            FtpSetCurrentDirectoryW(h, sFichier))
        {
            m_Donnees.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
            FtpSetCurrentDirectoryW(h, acIci);
        }
    }
    // Goes back to the folder that was current on entry.
    if (bChange)
        FtpSetCurrentDirectoryW(h, acCourant);
    return bTrouve;
}

// Downloads pszNom into pszLocal, truncating any file already there and deleting it again on
// failure. nType 1 asks for an ASCII transfer, and other values leave the type to the library.
// pfnProgression receives the bytes received so far and the listed size, and stops the transfer by
// returning 0.
bool CClientFTP::bRecupereFichier(int32_t nConnexion, const char16_t* pszNom,
                                  const char16_t* pszLocal, PFN_PROGRESSION_FTP pfnProgression,
                                  int32_t nType, void* pObjet)
{
    Initialise();
    if (pszNom == nullptr || pszLocal == nullptr || bContientJoker(pszNom))
        return false;
    auto* pTampon = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, TAILLE_TAMPON_FTP));
    if (pTampon == nullptr)
        return false;
    m_bSucces = false;
    m_nRecus = 0;
    m_nTaille = 0;
    // The size the listing gave bounds a binary transfer (an ASCII one may change its line ends).
    uint32_t nLimite = m_nPlafond;
    bool bTailleListee = false;
    if (bChercheFichier(nConnexion, pszNom))
    {
        // A folder has no size to hold its transfer to: what a server sends for it is refused.
        if ((m_Donnees.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        {
            LocalFree(pTampon);
            SetLastError(ERROR_DIRECTORY);
            return false;
        }
        // A size that does not fit in 32 bits is reported to the progress callback as 0xFFFFFFFF.
        m_nTaille = m_Donnees.nFileSizeHigh != 0 ? 0xFFFFFFFF : m_Donnees.nFileSizeLow;
        if (nType != 1)
        {
            // A file announced larger than this client may bring is not asked for.
            if (m_Donnees.nFileSizeHigh != 0 || m_nTaille > m_nPlafond)
            {
                LocalFree(pTampon);
                SetLastError(ERROR_FILE_TOO_LARGE);
                return false;
            }
            // For a binary transfer of a listed file, neither more nor fewer bytes than listed are
            // accepted. A file missing from the listing, or an ASCII transfer, is bounded only by
            // m_nPlafond.
            nLimite = m_nTaille;
            bTailleListee = true;
        }
    }
    const HINTERNET h = hConnexion(nConnexion);
    HINTERNET hFichier =
        h != nullptr
            ? FtpOpenFileW(h, pszNom, GENERIC_READ,
                           (nType == 1 ? FTP_TRANSFER_TYPE_ASCII : FTP_TRANSFER_TYPE_UNKNOWN) |
                               INTERNET_FLAG_RELOAD,
                           0)
            : nullptr;
    if (hFichier == nullptr)
    {
        LocalFree(pTampon);
        return false;
    }
    CXStream Flux;
    const bool bOuvert =
        Flux.bOuvre(pszLocal, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    OPEN_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr) != 0;
    // What an earlier file held there is not part of this one.
    bool bSucces = bOuvert && Flux.bSetTaille(0, FILE_BEGIN);
    while (bSucces)
    {
        DWORD nLus = 0;
        if (!InternetReadFile(hFichier, pTampon, TAILLE_TAMPON_FTP, &nLus))
        {
            bSucces = false;
            break;
        }
        if (nLus == 0)
        {
            // The end came before the size the listing gave: the file was cut short.
            if (bTailleListee && m_nRecus != nLimite)
            {
                SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
                bSucces = false;
            }
            break;
        }
        // m_nRecus never exceeds nLimite, so this subtraction cannot wrap. A block that would pass
        // the limit fails the whole transfer.
        if (nLus > nLimite - m_nRecus)
        {
            SetLastError(ERROR_FILE_TOO_LARGE);
            bSucces = false;
            break;
        }
        uint32_t nEcrits = 0;
        if (!Flux.bEcrit(pTampon, nLus, &nEcrits) || nEcrits != nLus)
        {
            bSucces = false;
            break;
        }
        m_nRecus += nLus;
        // A callback that returns 0 ends the loop with failure and sets no error code of its own.
        if (pfnProgression != nullptr && pfnProgression(m_nRecus, m_nTaille, pObjet) == 0)
            bSucces = false;
    }
    // The error of the failing step is saved here and restored at return, so the frees and closes
    // below cannot replace it.
    const DWORD nErreur = GetLastError();
    LocalFree(pTampon);
    // A file that cannot be closed may not hold what was received.
    if (bOuvert && !Flux.bFerme())
        bSucces = false;
    // A partial file is not left behind, and a file that could not be opened is not touched.
    if (!bSucces && bOuvert)
        DeleteFileW(pszLocal);
    InternetCloseHandle(hFichier);
    m_bSucces = bSucces;
    SetLastError(nErreur);
    return bSucces;
}
