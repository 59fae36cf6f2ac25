// Processes and modules over /proc, the process launcher and the random source.
#include "platform/Process.h"

#include "Interne.h"
#include "ObjetNoyau.h"
#include "platform/DeviceRoot.h"
#include "platform/Error.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

extern char** environ;

namespace
{
// A process named by id; a started one also answers its exit code.
class CXProcessusNoyau : public CXObjetNoyau
{
public:
    // m_bEnfant is true only for processes this one started. Only those can be reaped with
    // waitpid; others answer STILL_ACTIVE and hand waits to the base object.
    explicit CXProcessusNoyau(DWORD nPid, bool bEnfant = false) : m_nPid(nPid), m_bEnfant(bEnfant)
    {
    }

    DWORD nPid() const { return m_nPid; }

    // STILL_ACTIVE while it runs; a child is reaped once, its code kept.
    DWORD nCode(DWORD nMillisecondes)
    {
        std::lock_guard verrou(m_verrou);
        // A process not started here never finishes in this object's view, so an opened process
        // always answers STILL_ACTIVE.
        if (!m_bEnfant || m_bFini)
        {
            return m_bFini ? m_nCode : STILL_ACTIVE;
        }
        // Polls every 10 ms until the child exits or the budget is spent. With 25 ms it checks at
        // 0, 10, 20 and 30 ms, then gives up; with 0 it checks once without sleeping.
        for (DWORD nAttendu = 0;; nAttendu += 10)
        {
            int nEtat = 0;
            const pid_t n = waitpid(static_cast<pid_t>(m_nPid), &nEtat, WNOHANG);
            if (n == static_cast<pid_t>(m_nPid))
            {
                // waitpid reaps the child, so a second call would fail; the code is kept and
                // m_bFini answers later calls. The lock keeps two waiters from racing on that
                // single reap.
                m_bFini = true;
                // A child ended by a signal answers 1.
                m_nCode = WIFEXITED(nEtat) ? static_cast<DWORD>(WEXITSTATUS(nEtat)) : 1u;
                return m_nCode;
            }
            // A waitpid error, such as the child having been reaped elsewhere, answers
            // STILL_ACTIVE rather than a code.
            if (n < 0 || nAttendu >= nMillisecondes)
            {
                return STILL_ACTIVE;
            }
            usleep(10000);
        }
    }

    DWORD nAttend(DWORD nMillisecondes) override
    {
        if (!m_bEnfant)
        {
            return CXObjetNoyau::nAttend(nMillisecondes);
        }
        return nCode(nMillisecondes) == STILL_ACTIVE ? WAIT_TIMEOUT : WAIT_OBJECT_0;
    }

private:
    std::mutex m_verrou;
    DWORD m_nPid;
    bool m_bEnfant;
    bool m_bFini = false;
    DWORD m_nCode = 0;
};

struct stEntreeInstantane
{
    DWORD nPid;
    DWORD nParent;
    std::u16string sNom;
};

class CXInstantane : public CXObjetNoyau
{
public:
    std::vector<stEntreeInstantane> m_tabEntrees;
    // Index of the next entry Process32Next hands out; Process32First sets it back to 0.
    size_t m_nSuivante = 0;
};

// Ids of all running processes, taken from the purely numeric names in /proc and sorted ascending;
// empty when /proc cannot be opened.
std::vector<DWORD> ProcessusListes()
{
    std::vector<DWORD> tab;
    DIR* pDossier = opendir("/proc");
    if (pDossier == nullptr)
    {
        return tab;
    }
    while (const dirent* pEntree = readdir(pDossier))
    {
        char* pFin = nullptr;
        const unsigned long n = std::strtoul(pEntree->d_name, &pFin, 10);
        // strtoul must consume the whole name, so "self" and "1a" are skipped. Id 0 and values
        // beyond 32 bits are dropped.
        if (pFin != pEntree->d_name && *pFin == '\0' && n > 0 && n <= 0xFFFFFFFFul)
        {
            tab.push_back(static_cast<DWORD>(n));
        }
    }
    closedir(pDossier);
    std::sort(tab.begin(), tab.end());
    return tab;
}

// Parent id from /proc/<pid>/stat: the field after the name, which may hold spaces and ')'.
bool LitParent(DWORD nPid, DWORD& nParent)
{
    std::ifstream flux("/proc/" + std::to_string(nPid) + "/stat");
    std::string sLigne;
    if (!std::getline(flux, sLigne))
    {
        return false;
    }
    // rfind finds the name's closing parenthesis even when the name holds ')'. For "12 (a) b) S 1
    // ..." the rest is " S 1 ...", giving state S and parent 1.
    const size_t nFin = sLigne.rfind(')');
    if (nFin == std::string::npos)
    {
        return false;
    }
    std::istringstream champs(sLigne.substr(nFin + 1));
    std::string sEtat;
    long nValeur = 0;
    if (!(champs >> sEtat >> nValeur) || nValeur < 0)
    {
        return false;
    }
    nParent = static_cast<DWORD>(nValeur);
    return true;
}

std::string LienProgramme(DWORD nPid)
{
    char ac[4096];
    const std::string sLien = "/proc/" + std::to_string(nPid) + "/exe";
    // readlink does not terminate and truncates silently, so a result that fills the whole buffer
    // is dropped. A failed read, for a process that ended or cannot be inspected, also gives empty
    // text.
    const ssize_t n = readlink(sLien.c_str(), ac, sizeof(ac));
    return n > 0 && static_cast<size_t>(n) < sizeof(ac) ? std::string(ac, static_cast<size_t>(n))
                                                        : std::string();
}

// The files mapped into a process, each at its lowest address, the program first.
std::vector<std::pair<uintptr_t, std::string>> ModulesDe(DWORD nPid)
{
    std::map<std::string, uintptr_t> adresses;
    std::ifstream flux("/proc/" + std::to_string(nPid) + "/maps");
    std::string sLigne;
    while (std::getline(flux, sLigne))
    {
        // Lines without a path are skipped, such as anonymous or bracketed regions like [heap].
        // The path runs from the first slash to the end of the line.
        const size_t nChemin = sLigne.find('/');
        if (nChemin == std::string::npos)
        {
            continue;
        }
        // The start address ends at the '-' of the range, where strtoull stops.
        const uintptr_t nAdresse = std::strtoull(sLigne.c_str(), nullptr, 16);
        const std::string sChemin = sLigne.substr(nChemin);
        // The map keeps each file once, at the lowest address any of its regions starts.
        auto [it, bNouveau] = adresses.emplace(sChemin, nAdresse);
        it->second = std::min(it->second, nAdresse);
    }
    std::vector<std::pair<uintptr_t, std::string>> tab;
    const std::string sProgramme = LienProgramme(nPid);
    for (const auto& [sChemin, nAdresse] : adresses)
    {
        tab.emplace_back(nAdresse, sChemin);
    }
    // The program's own file sorts first, and the rest follow by ascending address.
    std::sort(tab.begin(), tab.end(), [&](const auto& a, const auto& b) {
        const bool bA = a.second == sProgramme;
        const bool bB = b.second == sProgramme;
        return bA != bB ? bA : a.first < b.first;
    });
    return tab;
}

std::u16string NomAffiche(const std::string& sNatif)
{
    // Falls back to the native path in UTF-16 when PlatformCheminDevice gives empty text.
    std::u16string s = PlatformCheminDevice(sNatif);
    return s.empty() ? PlatformDepuisUtf8(sNatif) : s;
}

DWORD Copie(const std::u16string& s, LPWSTR pszNom, DWORD nCapacite)
{
    if (pszNom == nullptr || nCapacite == 0)
    {
        return Echec(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    }
    // Truncates to fit and always terminates, returning the characters copied without the
    // terminator: "kernel" into a capacity of 5 gives "kern" and 4.
    const size_t n = std::min<size_t>(s.size(), nCapacite - 1);
    std::copy_n(s.data(), n, pszNom);
    pszNom[n] = u'\0';
    return static_cast<DWORD>(n);
}

// The file of a module of the process; empty with the last error when there is none.
std::string FichierModule(HANDLE hProcessus, HMODULE hModule)
{
    auto pProcessus = PlatformObjetHandle<CXProcessusNoyau>(hProcessus);
    if (pProcessus == nullptr)
    {
        return {};
    }
    // A null module names the program itself, through the /proc exe link. Any other module must
    // equal the lowest address ModulesDe reports for a file.
    if (hModule == nullptr)
    {
        std::string s = LienProgramme(pProcessus->nPid());
        return s.empty() ? Echec(ERROR_ACCESS_DENIED, std::string()) : s;
    }
    for (const auto& [nAdresse, sChemin] : ModulesDe(pProcessus->nPid()))
    {
        if (nAdresse == reinterpret_cast<uintptr_t>(hModule))
        {
            return sChemin;
        }
    }
    return Echec(ERROR_INVALID_HANDLE, std::string());
}

BOOL Entree(HANDLE hInstantane, PROCESSENTRY32* pEntree, bool bPremiere)
{
    auto pInstantane = PlatformObjetHandle<CXInstantane>(hInstantane);
    if (pInstantane == nullptr)
    {
        return FALSE;
    }
    // Smaller structure sizes are refused. A larger one is accepted, but only the PROCESSENTRY32
    // part is written.
    if (pEntree == nullptr || pEntree->dwSize < sizeof(PROCESSENTRY32))
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    if (bPremiere)
    {
        pInstantane->m_nSuivante = 0;
    }
    if (pInstantane->m_nSuivante >= pInstantane->m_tabEntrees.size())
    {
        return Echec(ERROR_NO_MORE_FILES, FALSE);
    }
    const stEntreeInstantane& entree = pInstantane->m_tabEntrees[pInstantane->m_nSuivante++];
    const DWORD nTaille = pEntree->dwSize;
    // Clears the fields not set below, then puts back the caller's size, which the memset erased.
    std::memset(pEntree, 0, sizeof(PROCESSENTRY32));
    pEntree->dwSize = nTaille;
    // No count is known here, so the usage and thread counts are fixed at 1.
    pEntree->cntUsage = 1;
    pEntree->th32ProcessID = entree.nPid;
    pEntree->cntThreads = 1;
    pEntree->th32ParentProcessID = entree.nParent;
    Copie(entree.sNom, pEntree->szExeFile, MAX_PATH);
    return TRUE;
}
} // namespace

// Splits on spaces and tabs outside quotes. A quote toggles quoting and is dropped; inside quotes
// \" gives a literal quote, and other backslashes are kept. Quoted parts join their neighbours: x
// "say \"hi\"" y gives x, say "hi" and y; a"b c" gives ab c; "" gives an empty argument.
std::vector<std::string> PlatformArgumentsLigne(std::u16string_view sLigne)
{
    std::vector<std::string> tab;
    size_t i = 0;
    while (i < sLigne.size())
    {
        while (i < sLigne.size() && (sLigne[i] == u' ' || sLigne[i] == u'\t'))
        {
            ++i;
        }
        if (i >= sLigne.size())
        {
            break;
        }
        std::u16string sArgument;
        bool bGuillemets = false;
        for (; i < sLigne.size() && (bGuillemets || (sLigne[i] != u' ' && sLigne[i] != u'\t')); ++i)
        {
            if (bGuillemets && sLigne[i] == u'\\' && i + 1 < sLigne.size() && sLigne[i + 1] == u'"')
            {
                sArgument += u'"';
                ++i;
            }
            else if (sLigne[i] == u'"')
            {
                bGuillemets = !bGuillemets;
            }
            else
            {
                sArgument += sLigne[i];
            }
        }
        tab.push_back(PlatformVersUtf8(sArgument));
    }
    return tab;
}

// The access and inherit arguments are not used. The object is not marked as a child, so its exit
// code stays STILL_ACTIVE.
HANDLE OpenProcess(DWORD, BOOL, DWORD nProcessus)
{
    try
    {
        if (nProcessus == 0 || !PlatformProcessusVivant(nProcessus))
        {
            return Echec(ERROR_INVALID_PARAMETER, HANDLE{});
        }
        return PlatformNouveauHandle(std::make_shared<CXProcessusNoyau>(nProcessus));
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HANDLE{});
    }
}

BOOL EnumProcesses(DWORD* pnProcessus, DWORD nOctets, DWORD* pnOctets)
{
    try
    {
        if (pnProcessus == nullptr || pnOctets == nullptr)
        {
            return Echec(ERROR_INVALID_PARAMETER, FALSE);
        }
        const std::vector<DWORD> tab = ProcessusListes();
        // Copies as many whole ids as fit, so 10 bytes take 2 ids. *pnOctets reports the 8 bytes
        // written, not the size needed.
        const size_t n = std::min<size_t>(tab.size(), nOctets / sizeof(DWORD));
        std::copy_n(tab.begin(), n, pnProcessus);
        *pnOctets = static_cast<DWORD>(n * sizeof(DWORD));
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL EnumProcessModules(HANDLE hProcessus, HMODULE* phModules, DWORD nOctets, DWORD* pnOctets)
{
    try
    {
        auto pProcessus = PlatformObjetHandle<CXProcessusNoyau>(hProcessus);
        if (pProcessus == nullptr)
        {
            return FALSE;
        }
        // A null buffer is allowed with a size of zero, so a caller can ask for the needed size
        // first.
        if ((phModules == nullptr && nOctets != 0) || pnOctets == nullptr)
        {
            return Echec(ERROR_INVALID_PARAMETER, FALSE);
        }
        const auto tab = ModulesDe(pProcessus->nPid());
        if (tab.empty())
        {
            // An empty list means the maps file could not be read, for a process that ended or
            // cannot be inspected.
            return Echec(ERROR_ACCESS_DENIED, FALSE);
        }
        const size_t n = std::min<size_t>(tab.size(), nOctets / sizeof(HMODULE));
        for (size_t i = 0; i < n; ++i)
        {
            phModules[i] = reinterpret_cast<HMODULE>(tab[i].first);
        }
        *pnOctets = static_cast<DWORD>(tab.size() * sizeof(HMODULE));
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

DWORD GetModuleFileNameExW(HANDLE hProcessus, HMODULE hModule, LPWSTR pszNom, DWORD nCapacite)
{
    try
    {
        const std::string s = FichierModule(hProcessus, hModule);
        // The full name goes through NomAffiche, while the base name below keeps only the native
        // text after the last slash.
        return s.empty() ? 0 : Copie(NomAffiche(s), pszNom, nCapacite);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

DWORD GetModuleBaseNameW(HANDLE hProcessus, HMODULE hModule, LPWSTR pszNom, DWORD nCapacite)
{
    try
    {
        const std::string s = FichierModule(hProcessus, hModule);
        // rfind gives npos when there is no slash, and npos + 1 wraps to 0, which keeps the whole
        // text.
        return s.empty() ? 0
                         : Copie(PlatformDepuisUtf8(s.substr(s.rfind('/') + 1)), pszNom, nCapacite);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

BOOL ReadProcessMemory(HANDLE hProcessus, LPCVOID pAdresse, LPVOID pDestination, SIZE_T nOctets,
                       SIZE_T* pnLus)
{
    auto pProcessus = PlatformObjetHandle<CXProcessusNoyau>(hProcessus);
    if (pProcessus == nullptr)
    {
        return FALSE;
    }
    if (pnLus != nullptr)
    {
        *pnLus = 0;
    }
    // The kernel checks the address: an unmapped one fails instead of faulting.
    iovec local{pDestination, nOctets};
    iovec distant{const_cast<void*>(pAdresse), nOctets};
    const ssize_t n =
        process_vm_readv(static_cast<pid_t>(pProcessus->nPid()), &local, 1, &distant, 1, 0);
    // A short read fails with ERROR_PARTIAL_COPY but still reports the bytes read. A request of 0
    // bytes reads nothing and succeeds.
    if (n < 0 || static_cast<SIZE_T>(n) != nOctets)
    {
        if (pnLus != nullptr && n > 0)
        {
            *pnLus = static_cast<SIZE_T>(n);
        }
        return Echec(ERROR_PARTIAL_COPY, FALSE);
    }
    if (pnLus != nullptr)
    {
        *pnLus = nOctets;
    }
    return TRUE;
}

HANDLE CreateToolhelp32Snapshot(DWORD nDrapeaux, DWORD)
{
    try
    {
        // Only process snapshots are built, and the process id argument is not used.
        if ((nDrapeaux & TH32CS_SNAPPROCESS) == 0)
        {
            return Echec(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
        }
        auto pInstantane = std::make_shared<CXInstantane>();
        for (const DWORD nPid : ProcessusListes())
        {
            stEntreeInstantane entree{nPid, 0, {}};
            // A process that ended while the list was read is left out.
            if (!LitParent(nPid, entree.nParent))
            {
                continue;
            }
            // An exe link that cannot be read gives an empty name: rfind is npos, npos + 1 wraps
            // to 0, and the substring of empty text is empty.
            const std::string sProgramme = LienProgramme(nPid);
            entree.sNom = PlatformDepuisUtf8(sProgramme.substr(sProgramme.rfind('/') + 1));
            pInstantane->m_tabEntrees.push_back(std::move(entree));
        }
        HANDLE h = PlatformNouveauHandle(pInstantane);
        // A null from PlatformNouveauHandle becomes INVALID_HANDLE_VALUE, this call's failure
        // value.
        return h != nullptr ? h : INVALID_HANDLE_VALUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
    }
}

// Restarts the walk at the first entry, while Process32Next continues from the cursor.
BOOL Process32First(HANDLE hInstantane, PROCESSENTRY32* pEntree)
{
    return Entree(hInstantane, pEntree, true);
}

BOOL Process32Next(HANDLE hInstantane, PROCESSENTRY32* pEntree)
{
    return Entree(hInstantane, pEntree, false);
}

// Only the program, the line and the result are used; the other arguments are ignored.
BOOL CreateProcessW(LPCWSTR pszProgramme, LPCWSTR pszLigne, void*, void*, BOOL, DWORD, LPVOID,
                    LPCWSTR, void*, PROCESS_INFORMATION* pInfos)
{
    try
    {
        if (pszProgramme == nullptr || pInfos == nullptr)
        {
            return Echec(ERROR_INVALID_PARAMETER, FALSE);
        }
        const std::string sProgramme = PlatformCheminNatif(pszProgramme);
        // The program must map to a native path and be executable by this process.
        if (sProgramme.empty() || access(sProgramme.c_str(), X_OK) != 0)
        {
            return Echec(ERROR_FILE_NOT_FOUND, FALSE);
        }
        const std::u16string_view sLigne = pszLigne != nullptr ? pszLigne : u"";
        std::vector<std::string> tabArguments = PlatformArgumentsLigne(sLigne);
        // The native program path becomes argv[0], ahead of the parsed line. The pointers are
        // taken only after this insert, because inserting may move the strings.
        tabArguments.insert(tabArguments.begin(), sProgramme);
        std::vector<char*> tabPointeurs;
        for (std::string& s : tabArguments)
        {
            tabPointeurs.push_back(s.data());
        }
        tabPointeurs.push_back(nullptr);
        // The line as given goes along, so the program's GetCommandLineW answers it unchanged.
        std::vector<std::string> tabEnvironnement = {std::string(VARIABLE_LIGNE_COMMANDE) + "=" +
                                                     PlatformVersUtf8(std::u16string(sLigne))};
        const size_t nPrefixe = std::strlen(VARIABLE_LIGNE_COMMANDE) + 1;
        for (char** p = environ; *p != nullptr; ++p)
        {
            // nPrefixe covers the name and its '=', so any inherited copy of the variable is
            // dropped and the child sees only the new one.
            if (std::strncmp(*p, tabEnvironnement[0].c_str(), nPrefixe) != 0)
            {
                tabEnvironnement.emplace_back(*p);
            }
        }
        std::vector<char*> tabVariables;
        for (std::string& s : tabEnvironnement)
        {
            tabVariables.push_back(s.data());
        }
        tabVariables.push_back(nullptr);
        pid_t nPid = 0;
        // With null file actions, the child inherits this process's open descriptors.
        if (posix_spawn(&nPid, sProgramme.c_str(), nullptr, nullptr, tabPointeurs.data(),
                        tabVariables.data()) != 0)
        {
            return Echec(ERROR_FILE_NOT_FOUND, FALSE);
        }
        auto pProcessus = std::make_shared<CXProcessusNoyau>(static_cast<DWORD>(nPid), true);
        // The process and thread handles name the same object, and the thread id equals the
        // process id, so either handle can be waited on for the exit.
        pInfos->hProcess = PlatformNouveauHandle(pProcessus);
        pInfos->hThread = PlatformNouveauHandle(pProcessus);
        pInfos->dwProcessId = static_cast<DWORD>(nPid);
        pInfos->dwThreadId = static_cast<DWORD>(nPid);
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL GetExitCodeProcess(HANDLE hProcessus, DWORD* pnCode)
{
    auto pProcessus = PlatformObjetHandle<CXProcessusNoyau>(hProcessus);
    if (pProcessus == nullptr)
    {
        return FALSE;
    }
    if (pnCode == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    *pnCode = pProcessus->nCode(0);
    return TRUE;
}

BOOL CeGenRandom(DWORD nOctets, BYTE* pOctets)
{
    if (pOctets == nullptr && nOctets != 0)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    // getrandom may return fewer bytes than asked or be interrupted, so the loop continues from
    // the bytes already filled. Zero bytes with a null buffer succeeds at once.
    for (DWORD nFait = 0; nFait < nOctets;)
    {
        const ssize_t n = getrandom(pOctets + nFait, nOctets - nFait, 0);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return Echec(ERROR_GEN_FAILURE, FALSE);
        }
        nFait += static_cast<DWORD>(n);
    }
    return TRUE;
}
