/*
 * Enumerates processes and their modules through functions looked up at run time, from the process
 * status library and the kernel snapshot functions. CXListeProcessus loads those pointers in its
 * constructor. A call to pProcessusSuivant with bPremier true refills its table from the chosen
 * source, and later calls with false walk that table. Each CXProcessus and CXModule keeps a
 * pointer back to the list for the function pointers, so the list must outlive them.
 * pModuleSuivant(true) fills a per-process module table the same way. The returned pointers stay
 * owned by the tables and are destroyed by the next refill, by Vide, or by the owner's destructor.
 */
#include "runtime/system/CXListeProcessus.h"

#include <platform/Module.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// The cast result is null when the module lacks that export; every caller tests the pointer before
// use.
template <typename T> T Adresse(HMODULE hModule, const char* pszNom)
{
    return reinterpret_cast<T>(GetProcAddress(hModule, pszNom));
}
} // namespace

CXModule::CXModule(CXListeProcessus* pListe, HMODULE hModule, HANDLE hProcessus)
    : m_pListe(pListe), m_hModule(hModule), m_hProcessus(hProcessus)
{
}

// The buffer is cleared first, so a failed call returns an empty name. The same buffer is reused
// by every call.
const char16_t* CXModule::pszGetNomFichier()
{
    m_szNomFichier[0] = u'\0';
    if (m_pListe->m_pfnGetModuleFileNameEx != nullptr)
    {
        m_pListe->m_pfnGetModuleFileNameEx(m_hProcessus, m_hModule, m_szNomFichier, MAX_PATH);
    }
    else
    {
        // Without the status library only the own process's modules can be named.
        GetModuleFileNameW(m_hModule, m_szNomFichier, MAX_PATH);
    }
    return m_szNomFichier;
}

CXProcessus::CXProcessus(CXListeProcessus* pListe, DWORD nId, DWORD nParent, HANDLE hProcessus)
    : m_pListe(pListe), m_nId(nId), m_nParent(nParent), m_hProcessus(hProcessus)
{
}

// Only processes read through the status library hold a handle. Snapshot entries carry nullptr and
// close nothing.
CXProcessus::~CXProcessus()
{
    if (m_hProcessus != nullptr)
    {
        CloseHandle(m_hProcessus);
    }
}

// With bPremier true the table is rebuilt; each later call hands out the next module. Without
// EnumProcessModules every call returns nullptr.
CXModule* CXProcessus::pModuleSuivant(bool bPremier)
{
    if (m_pListe->m_pfnEnumProcessModules == nullptr)
    {
        return nullptr;
    }
    if (bPremier)
    {
        std::for_each(m_tabModules, m_tabModules + m_nModules, [](auto& p) { p.reset(); });
        m_nModules = 0;
        m_nModuleCourant = 0;
        // 1024 / sizeof(DWORD) gives room for 256 handles, and its byte size is what is passed.
        HMODULE tabModules[1024 / sizeof(DWORD)] = {};
        DWORD nOctets = 0;
        // With no handle or a failed enumeration the table stays empty, so later calls with false
        // also return nullptr.
        if (m_hProcessus == nullptr || !m_pListe->m_pfnEnumProcessModules(
                                           m_hProcessus, tabModules, sizeof(tabModules), &nOctets))
        {
            return nullptr;
        }
        // The count reported is in bytes and may exceed the buffer, so it is clamped to the 256
        // slots.
        const size_t n = std::min<size_t>(nOctets / sizeof(HMODULE), std::size(tabModules));
        for (size_t i = 0; i < n; ++i)
        {
            // A module whose address does not read is kept without its handle.
            DWORD nMot = 0;
            // A one-word read at the module's address decides whether its handle is kept.
            const bool bLisible = ReadProcessMemory(m_hProcessus, tabModules[i], &nMot,
                                                    sizeof(nMot), nullptr) != FALSE;
            m_tabModules[m_nModules] = std::unique_ptr<CXModule>(new (std::nothrow) CXModule(
                m_pListe, bLisible ? tabModules[i] : nullptr, m_hProcessus));
            // An allocation failure stops filling, but the modules already built are still handed
            // out.
            if (m_tabModules[m_nModules] == nullptr)
            {
                break;
            }
            ++m_nModules;
        }
    }
    return m_nModuleCourant < m_nModules ? m_tabModules[m_nModuleCourant++].get() : nullptr;
}

// The lookup runs at most once, because the flag is set before it. The base name is taken from the
// first module returned by a one-handle enumeration, and a failed lookup is not retried.
const char16_t* CXProcessus::pszGetNom()
{
    if (!m_bNomCherche && m_pListe->m_pfnEnumProcessModules != nullptr &&
        m_pListe->m_pfnGetModuleBaseName != nullptr && m_hProcessus != nullptr)
    {
        m_bNomCherche = true;
        HMODULE hPremier = nullptr;
        DWORD nOctets = 0;
        if (m_pListe->m_pfnEnumProcessModules(m_hProcessus, &hPremier, sizeof(hPremier), &nOctets))
        {
            m_pListe->m_pfnGetModuleBaseName(m_hProcessus, hPremier, m_szNom, MAX_PATH);
        }
    }
    return m_szNom;
}

// The snapshot source counts as available only when CreateToolhelp32Snapshot resolved. m_hToolhelp
// records that by holding the kernel module handle.
CXListeProcessus::CXListeProcessus()
{
    m_hPsapi = LoadLibraryW(u"PSAPI.DLL");
    if (m_hPsapi != nullptr)
    {
        m_pfnGetModuleFileNameEx = Adresse<PFN_NOMMODULE>(m_hPsapi, "GetModuleFileNameExW");
        m_pfnEnumProcesses = Adresse<PFN_ENUMPROCESSES>(m_hPsapi, "EnumProcesses");
        m_pfnEnumProcessModules = Adresse<PFN_ENUMMODULES>(m_hPsapi, "EnumProcessModules");
        m_pfnGetModuleBaseName = Adresse<PFN_NOMMODULE>(m_hPsapi, "GetModuleBaseNameW");
    }
    const HMODULE hNoyau = GetModuleHandleW(u"KERNEL32.DLL");
    if (hNoyau != nullptr)
    {
        m_pfnCreateToolhelp32Snapshot = Adresse<PFN_INSTANTANE>(hNoyau, "CreateToolhelp32Snapshot");
        m_pfnProcess32First = Adresse<PFN_ENTREE>(hNoyau, "Process32First");
        m_pfnProcess32Next = Adresse<PFN_ENTREE>(hNoyau, "Process32Next");
        m_hToolhelp = m_pfnCreateToolhelp32Snapshot != nullptr ? hNoyau : nullptr;
    }
}

// The processes, which may call into the library, are destroyed before the library is unloaded.
CXListeProcessus::~CXListeProcessus()
{
    Vide();
    if (m_hPsapi != nullptr)
    {
        FreeLibrary(m_hPsapi);
    }
}

void CXListeProcessus::Vide()
{
    std::for_each(m_tabProcessus, m_tabProcessus + m_nProcessus, [](auto& p) { p.reset(); });
    m_nProcessus = 0;
    m_nCourant = 0;
}

// Reads up to 256 process IDs. A process whose OpenProcess fails is still listed with a null
// handle, and its parent is recorded as 0.
bool CXListeProcessus::bLitPsapi()
{
    if (m_pfnEnumProcesses == nullptr)
    {
        return false;
    }
    DWORD tabIds[1024 / sizeof(DWORD)] = {};
    DWORD nOctets = 0;
    if (!m_pfnEnumProcesses(tabIds, sizeof(tabIds), &nOctets))
    {
        return false;
    }
    const size_t n = std::min<size_t>(nOctets / sizeof(DWORD), std::size(tabIds));
    for (size_t i = 0; i < n; ++i)
    {
        const HANDLE hProcessus =
            OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, tabIds[i]);
        m_tabProcessus[m_nProcessus] = std::unique_ptr<CXProcessus>(
            new (std::nothrow) CXProcessus(this, tabIds[i], 0, hProcessus));
        if (m_tabProcessus[m_nProcessus] == nullptr)
        {
            // The handle is closed here because no CXProcessus took ownership of it.
            if (hProcessus != nullptr)
            {
                CloseHandle(hProcessus);
            }
            break;
        }
        ++m_nProcessus;
    }
    // True even when an allocation cut the table short.
    return true;
}

bool CXListeProcessus::bLitToolhelp()
{
    if (m_hToolhelp == nullptr || m_pfnProcess32First == nullptr || m_pfnProcess32Next == nullptr)
    {
        return false;
    }
    // Both an invalid handle and nullptr are treated as failure.
    const HANDLE hInstantane = m_pfnCreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hInstantane == INVALID_HANDLE_VALUE || hInstantane == nullptr)
    {
        return false;
    }
    // The entry size the device's snapshot functions are given; the record fits in it.
    union
    {
        PROCESSENTRY32 entree;
        unsigned char tabOctets[1076];
    } zone{};
    static_assert(sizeof(PROCESSENTRY32) <= 1076);
    // dwSize announces the whole union, 1076 bytes, not the bare record.
    zone.entree.dwSize = sizeof(zone);
    // Filling stops at nMaxProcessus entries, at the end of the snapshot, or at the first
    // allocation failure.
    for (BOOL b = m_pfnProcess32First(hInstantane, &zone.entree); b && m_nProcessus < nMaxProcessus;
         b = m_pfnProcess32Next(hInstantane, &zone.entree))
    {
        m_tabProcessus[m_nProcessus] = std::unique_ptr<CXProcessus>(new (std::nothrow) CXProcessus(
            this, zone.entree.th32ProcessID, zone.entree.th32ParentProcessID, nullptr));
        if (m_tabProcessus[m_nProcessus] == nullptr)
        {
            break;
        }
        ++m_nProcessus;
    }
    CloseHandle(hInstantane);
    return true;
}

CXProcessus* CXListeProcessus::pProcessusSuivant(bool bPremier, int nSource)
{
    if (bPremier)
    {
        Vide();
        // An unknown source counts as a failed read and leaves the list empty.
        const bool bLu = nSource == SOURCE_PSAPI      ? bLitPsapi()
                         : nSource == SOURCE_TOOLHELP ? bLitToolhelp()
                                                      : false;
        if (!bLu)
        {
            Vide();
            return nullptr;
        }
    }
    return m_nCourant < m_nProcessus ? m_tabProcessus[m_nCourant++].get() : nullptr;
}

// Builds a temporary list from the snapshot source and returns the parent of the matching ID. It
// answers 0 when the ID is absent, the snapshot is unavailable, or allocation fails.
DWORD nGetProcessusParent(DWORD nProcessus)
{
    std::unique_ptr<CXListeProcessus> pListe(new (std::nothrow) CXListeProcessus);
    if (pListe == nullptr)
    {
        return 0;
    }
    for (CXProcessus* p = pListe->pProcessusSuivant(true, CXListeProcessus::SOURCE_TOOLHELP);
         p != nullptr; p = pListe->pProcessusSuivant(false, CXListeProcessus::SOURCE_TOOLHELP))
    {
        if (p->nId() == nProcessus)
        {
            return p->nParent();
        }
    }
    return 0;
}
