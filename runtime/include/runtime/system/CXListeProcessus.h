// The processes of the device and the modules of each, through the process status library
// ("PSAPI.DLL") or the snapshot functions of "KERNEL32.DLL", both bound at run time: a missing
// library or function leaves that source empty.
#pragma once

#include <platform/Process.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class CXListeProcessus;
class CXProcessus;

class CXModule
{
public:
    CXModule(CXListeProcessus* pListe, HMODULE hModule, HANDLE hProcessus);

    HMODULE hModule() const { return m_hModule; }
    // The module's file; empty when it cannot be named.
    const char16_t* pszGetNomFichier();

private:
    CXListeProcessus* m_pListe;
    HMODULE m_hModule;
    HANDLE m_hProcessus;
    char16_t m_szNomFichier[MAX_PATH] = {};
};

class CXProcessus
{
public:
    CXProcessus(CXListeProcessus* pListe, DWORD nId, DWORD nParent, HANDLE hProcessus);
    ~CXProcessus();
    CXProcessus(const CXProcessus&) = delete;
    CXProcessus& operator=(const CXProcessus&) = delete;

    DWORD nId() const { return m_nId; }
    // 0 when the source gives none.
    DWORD nParent() const { return m_nParent; }
    // The next module (process status library only); null at the end.
    CXModule* pModuleSuivant(bool bPremier);
    // The base name of the first module, looked up once; empty when unknown.
    const char16_t* pszGetNom();

private:
    static constexpr size_t nMaxModules = 1024;

    CXListeProcessus* m_pListe;
    DWORD m_nId;
    DWORD m_nParent;
    HANDLE m_hProcessus;
    char16_t m_szNom[MAX_PATH] = {};
    bool m_bNomCherche = false;
    size_t m_nModuleCourant = 0;
    size_t m_nModules = 0;
    std::unique_ptr<CXModule> m_tabModules[nMaxModules];
};

class CXListeProcessus
{
public:
    enum eSource
    {
        SOURCE_PSAPI = 0,
        SOURCE_TOOLHELP = 1
    };

    CXListeProcessus();
    ~CXListeProcessus();
    CXListeProcessus(const CXListeProcessus&) = delete;
    CXListeProcessus& operator=(const CXListeProcessus&) = delete;

    // With bPremier the list is read anew from the source; null at the end, or when the source
    // is missing or fails.
    CXProcessus* pProcessusSuivant(bool bPremier, int nSource);

private:
    friend class CXProcessus;
    friend class CXModule;
    static constexpr size_t nMaxProcessus = 1024;

    void Vide();
    bool bLitPsapi();
    bool bLitToolhelp();

    using PFN_ENUMPROCESSES = BOOL (*)(DWORD*, DWORD, DWORD*);
    using PFN_ENUMMODULES = BOOL (*)(HANDLE, HMODULE*, DWORD, DWORD*);
    using PFN_NOMMODULE = DWORD (*)(HANDLE, HMODULE, LPWSTR, DWORD);
    using PFN_INSTANTANE = HANDLE (*)(DWORD, DWORD);
    using PFN_ENTREE = BOOL (*)(HANDLE, PROCESSENTRY32*);

    HMODULE m_hPsapi = nullptr;
    PFN_NOMMODULE m_pfnGetModuleFileNameEx = nullptr;
    PFN_ENUMPROCESSES m_pfnEnumProcesses = nullptr;
    PFN_ENUMMODULES m_pfnEnumProcessModules = nullptr;
    PFN_NOMMODULE m_pfnGetModuleBaseName = nullptr;
    HMODULE m_hToolhelp = nullptr;
    PFN_INSTANTANE m_pfnCreateToolhelp32Snapshot = nullptr;
    PFN_ENTREE m_pfnProcess32First = nullptr;
    PFN_ENTREE m_pfnProcess32Next = nullptr;
    size_t m_nCourant = 0;
    size_t m_nProcessus = 0;
    std::unique_ptr<CXProcessus> m_tabProcessus[nMaxProcessus];
};

// The parent of a process, from a snapshot; 0 when the process is not listed.
DWORD nGetProcessusParent(DWORD nProcessus);
