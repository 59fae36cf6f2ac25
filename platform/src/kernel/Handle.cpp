// The process's table of kernel handles. Handles are small numbers, never addresses, so a stale
// or forged one is refused instead of followed.
#include "Interne.h"
#include "ObjetNoyau.h"
#include "platform/DeviceRoot.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
struct stTableHandles
{
    std::mutex verrou;
    std::unordered_map<uintptr_t, std::shared_ptr<CXObjetNoyau>> objets;
    uintptr_t nSuivant = 4;
};

// Never destroyed: a module's static destructor may still close a handle at process exit.
stTableHandles& Table()
{
    static auto* pTable = new stTableHandles;
    return *pTable;
}
} // namespace

DWORD CXObjetNoyau::nAttend(DWORD)
{
    return Echec(ERROR_INVALID_HANDLE, DWORD{WAIT_FAILED});
}

HANDLE PlatformNouveauHandle(std::shared_ptr<CXObjetNoyau> pObjet)
{
    try
    {
        stTableHandles& table = Table();
        std::lock_guard verrou(table.verrou);
        const uintptr_t nHandle = table.nSuivant;
        table.objets.emplace(nHandle, std::move(pObjet));
        table.nSuivant += 4;
        return reinterpret_cast<HANDLE>(nHandle);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HANDLE{});
    }
}

std::shared_ptr<CXObjetNoyau> PlatformObjetHandle(HANDLE hObjet)
{
    stTableHandles& table = Table();
    std::lock_guard verrou(table.verrou);
    const auto it = table.objets.find(reinterpret_cast<uintptr_t>(hObjet));
    if (it == table.objets.end())
    {
        return Echec(ERROR_INVALID_HANDLE, std::shared_ptr<CXObjetNoyau>());
    }
    return it->second;
}

BOOL CloseHandle(HANDLE hObjet)
{
    std::shared_ptr<CXObjetNoyau> pObjet;
    {
        stTableHandles& table = Table();
        std::lock_guard verrou(table.verrou);
        const auto it = table.objets.find(reinterpret_cast<uintptr_t>(hObjet));
        if (it == table.objets.end())
        {
            return Echec(ERROR_INVALID_HANDLE, FALSE);
        }
        pObjet = std::move(it->second);
        table.objets.erase(it);
    }
    // The object may end here, outside the table's lock.
    pObjet.reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hObjet, DWORD nMillisecondes)
{
    std::shared_ptr<CXObjetNoyau> pObjet = PlatformObjetHandle(hObjet);
    return pObjet != nullptr ? pObjet->nAttend(nMillisecondes) : WAIT_FAILED;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(syscall(SYS_gettid));
}

LPCWSTR GetCommandLineW()
{
    static const std::u16string* psLigne = [] {
        auto* p = new std::u16string;
        std::ifstream flux("/proc/self/cmdline", std::ios::binary);
        std::vector<std::string> tabArguments;
        std::string sArgument;
        for (bool bProgramme = true; std::getline(flux, sArgument, '\0'); bProgramme = false)
        {
            if (!bProgramme)
            {
                tabArguments.push_back(sArgument);
            }
        }
        // Started by CreateProcessW: the line as the starter gave it, when it is the one these
        // arguments came from (the variable may also have been inherited from further up).
        const char* pszDonnee = std::getenv(VARIABLE_LIGNE_COMMANDE);
        if (pszDonnee != nullptr)
        {
            *p = PlatformDepuisUtf8(pszDonnee);
            if (PlatformArgumentsLigne(*p) == tabArguments)
            {
                return p;
            }
            p->clear();
        }
        for (const std::string& s : tabArguments)
        {
            const std::u16string sLarge = PlatformDepuisUtf8(s);
            const bool bGuillemets =
                sLarge.empty() || sLarge.find_first_of(u" \t\"") != std::u16string::npos;
            *p += p->empty() ? u"" : u" ";
            if (!bGuillemets)
            {
                *p += sLarge;
                continue;
            }
            *p += u'"';
            for (const char16_t c : sLarge)
            {
                *p += c == u'"' ? u"\\\"" : std::u16string(1, c);
            }
            *p += u'"';
        }
        return p;
    }();
    return psLigne->c_str();
}
