// Module loader: shared objects mapped with dlopen, whose entry we run ourselves once their
// static initialisers have declared it.
#include "platform/Module.h"
#include "DonneesFil.h"
#include "Interne.h"
#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/Testing.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct stModulePlateforme
{
    void* pHandle = nullptr;
    // Where it was mapped from.
    std::string sCheminNatif;
    // What GetModuleFileNameW answers: the device form when under the device root.
    std::u16string sChemin;
    long nReferences = 0;
    PFN_ENTREE_MODULE pfnEntree = nullptr;
    // Set while its entry receives DLL_PROCESS_DETACH: from then on the module is gone for
    // FreeLibrary, GetModuleHandleW and GetProcAddress, and cannot be loaded again until unmapped.
    bool bDetache = false;
};

namespace
{
// An entry may load or free other modules, on the same thread, while the table is held.
std::recursive_mutex& Verrou()
{
    static auto* pVerrou = new std::recursive_mutex;
    return *pVerrou;
}

// Never destroyed: a module's static destructor may still free a module at process exit.
std::vector<std::unique_ptr<stModulePlateforme>>& Modules()
{
    static auto* pModules = new std::vector<std::unique_ptr<stModulePlateforme>>;
    return *pModules;
}

std::atomic<PFN_TRACE_PLATEFORME> gpfnTrace{nullptr};

// Entries of modules loaded before, by mapping and path. A module the system loader could not
// unmap (some of its symbols are unique across the process) stays mapped after FreeLibrary, so
// loading it again runs no static initialiser and declares no entry: its entry comes from here.
std::map<std::pair<void*, std::string>, PFN_ENTREE_MODULE>& EntreesConnues()
{
    static auto* pEntrees = new std::map<std::pair<void*, std::string>, PFN_ENTREE_MODULE>;
    return *pEntrees;
}

void Trace(const char* pszEvenement, const std::u16string& sTexte)
{
    if (PFN_TRACE_PLATEFORME pfnTrace = gpfnTrace.load())
    {
        pfnTrace(pszEvenement, sTexte.c_str());
    }
}

// Where the last component of a path starts.
size_t DebutNomFichier(std::u16string_view sChemin)
{
    size_t n = sChemin.size();
    while (n > 0 && !PlatformEstSeparateur(sChemin[n - 1]))
    {
        --n;
    }
    return n;
}

std::u16string NomFichier(std::u16string_view sChemin)
{
    return std::u16string(sChemin.substr(DebutNomFichier(sChemin)));
}

// Modules are ".so" here: a ".dll" name means the ".so" of the same name, and a name without
// extension gets one, as the device adds ".dll".
std::u16string NomModule(std::u16string sNom)
{
    const size_t nDebut = DebutNomFichier(sNom);
    const size_t nPoint = sNom.rfind(u'.');
    if (nPoint == std::u16string::npos || nPoint < nDebut)
    {
        return sNom + u".so";
    }
    if (_wcsicmp(sNom.c_str() + nPoint, u".dll") == 0)
    {
        sNom.replace(nPoint, std::u16string::npos, u".so");
    }
    return sNom;
}

std::string CheminProgramme()
{
    char ac[4096];
    const ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac));
    return n > 0 && static_cast<size_t>(n) < sizeof(ac) ? std::string(ac, static_cast<size_t>(n))
                                                        : std::string();
}

std::u16string CheminAffiche(const std::string& sCheminNatif)
{
    std::u16string sDevice = PlatformCheminDevice(sCheminNatif);
    return sDevice.empty() ? PlatformDepuisUtf8(sCheminNatif) : sDevice;
}

// The program itself: always there, never counted, never unloaded.
stModulePlateforme& Programme()
{
    static stModulePlateforme* pProgramme = [] {
        auto* p = new stModulePlateforme;
        p->pHandle = dlopen(nullptr, RTLD_NOW);
        p->sCheminNatif = CheminProgramme();
        p->nReferences = 1;
        return p;
    }();
    return *pProgramme;
}

// The device's system libraries, which the system loads by name: the platform library itself
// answers for them, never a file of the same name on this machine.
constexpr const char16_t* gtabBibliothequesSysteme[] = {
    u"KERNEL32.DLL", u"COREDLL.DLL", u"PSAPI.DLL", u"CELLCORE.DLL",
    u"AYGSHELL.DLL", u"CEMAPI.DLL",  u"OLE32.DLL", u"OLEAUT32.DLL"};

// System libraries a test has taken away (folded names), as on a device without them.
std::vector<std::u16string>& BibliothequesAbsentes()
{
    static auto* pAbsentes = new std::vector<std::u16string>;
    return *pAbsentes;
}

bool EstAbsente(std::u16string_view sNom)
{
    const auto& tab = BibliothequesAbsentes();
    return std::find(tab.begin(), tab.end(), PlatformPlie(NomModule(std::u16string(sNom)))) !=
           tab.end();
}

// Whether a name (no folder, any case, extension optional) is a system library's.
bool EstBibliothequeSysteme(std::u16string_view sNom)
{
    if (DebutNomFichier(sNom) != 0)
    {
        return false;
    }
    const std::u16string sPlie = PlatformPlie(NomModule(std::u16string(sNom)));
    return std::any_of(std::begin(gtabBibliothequesSysteme), std::end(gtabBibliothequesSysteme),
                       [&](const char16_t* psz) { return PlatformPlie(NomModule(psz)) == sPlie; });
}

// The platform library as a module: always there, never counted, never unloaded.
stModulePlateforme& Systeme()
{
    static stModulePlateforme* pSysteme = [] {
        auto* p = new stModulePlateforme;
        Dl_info infos{};
        if (dladdr(reinterpret_cast<void*>(&LoadLibraryW), &infos) != 0 &&
            infos.dli_fname != nullptr)
        {
            p->sCheminNatif = infos.dli_fname;
            p->pHandle = dlopen(infos.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        }
        p->sChemin = std::u16string(u"\\Windows\\") + gtabBibliothequesSysteme[0];
        p->nReferences = 1;
        return p;
    }();
    return *pSysteme;
}

// The module a handle names, the program included; one detaching is still found.
stModulePlateforme* Trouve(HMODULE hModule)
{
    if (hModule == &Programme() || hModule == &Systeme())
    {
        return hModule;
    }
    for (const auto& pModule : Modules())
    {
        if (pModule.get() == hModule)
        {
            return hModule;
        }
    }
    return nullptr;
}

// The module a handle names, unless it is detaching.
stModulePlateforme* TrouveVivant(HMODULE hModule)
{
    stModulePlateforme* pModule = Trouve(hModule);
    return pModule != nullptr && !pModule->bDetache ? pModule : nullptr;
}

void Oublie(stModulePlateforme* pModule)
{
    auto& modules = Modules();
    for (auto it = modules.begin(); it != modules.end(); ++it)
    {
        if (it->get() == pModule)
        {
            modules.erase(it);
            return;
        }
    }
}

bool EstFichier(const std::string& sChemin)
{
    struct stat infos;
    return !sChemin.empty() && stat(sChemin.c_str(), &infos) == 0 && S_ISREG(infos.st_mode);
}

// Search order of a bare name: beside the program, then the device's "\Windows".
std::string Resous(const std::u16string& sNom)
{
    if (sNom[0] == u'\\')
    {
        return PlatformCheminNatif(sNom.c_str());
    }
    if (sNom[0] == u'/')
    {
        return PlatformVersUtf8(sNom);
    }
    std::string sDossier = CheminProgramme();
    sDossier.erase(sDossier.rfind('/') + 1);
    std::string sBeside;
    if (NomFichier(sNom).size() == sNom.size())
    {
        sBeside = PlatformTrouveDansDossier(sDossier, sNom);
    }
    else
    {
        sBeside = PlatformVersUtf8(sNom);
        for (char& c : sBeside)
        {
            c = c == '\\' ? '/' : c;
        }
    }
    if (!sBeside.empty() && EstFichier(sDossier + sBeside))
    {
        return sDossier + sBeside;
    }
    return PlatformCheminNatif((u"\\Windows\\" + sNom).c_str());
}

HMODULE Charge(LPCWSTR pszChemin)
{
    std::lock_guard verrou(Verrou());
    if (EstBibliothequeSysteme(pszChemin))
    {
        return EstAbsente(pszChemin) ? Echec(ERROR_MOD_NOT_FOUND, HMODULE{}) : &Systeme();
    }
    const std::string sFichier = Resous(NomModule(pszChemin));
    if (!EstFichier(sFichier))
    {
        return Echec(ERROR_MOD_NOT_FOUND, HMODULE{});
    }
    auto pNouveau = std::make_unique<stModulePlateforme>();
    pNouveau->sCheminNatif = sFichier;
    pNouveau->sChemin = CheminAffiche(sFichier);
    Modules().reserve(Modules().size() + 1);

    // The module whose static initialisers run now receives DeclareEntreeModule's entry.
    stModulePlateforme*& pEnChargement = PlatformDonneesFil().pModuleEnChargement;
    stModulePlateforme* pPrecedent = pEnChargement;
    pEnChargement = pNouveau.get();
    void* pHandle = dlopen(sFichier.c_str(), RTLD_NOW | RTLD_LOCAL);
    pEnChargement = pPrecedent;
    if (pHandle == nullptr)
    {
        // The file is there but cannot be mapped: the reason only dlerror knows.
        std::fprintf(stderr, "LoadLibraryW: %s\n", dlerror());
        return Echec(ERROR_MOD_NOT_FOUND, HMODULE{});
    }
    for (const auto& pModule : Modules())
    {
        if (pModule->pHandle == pHandle)
        {
            dlclose(pHandle);
            // Its detach has begun and its unmapping will follow: a reference taken now would
            // name an unmapped module.
            if (pModule->bDetache)
            {
                return Echec(ERROR_DLL_INIT_FAILED, HMODULE{});
            }
            ++pModule->nReferences;
            return pModule.get();
        }
    }

    pNouveau->pHandle = pHandle;
    pNouveau->nReferences = 1;
    const auto Cle = std::make_pair(pHandle, sFichier);
    if (pNouveau->pfnEntree != nullptr)
    {
        EntreesConnues()[Cle] = pNouveau->pfnEntree;
    }
    else if (const auto it = EntreesConnues().find(Cle); it != EntreesConnues().end())
    {
        pNouveau->pfnEntree = it->second;
    }
    stModulePlateforme* pModule = pNouveau.get();
    Modules().push_back(std::move(pNouveau));
    const std::u16string sNom = NomFichier(pModule->sChemin);
    Trace("load", sNom);
    Trace("attach", sNom);
    if (pModule->pfnEntree != nullptr && !pModule->pfnEntree(pModule, DLL_PROCESS_ATTACH, nullptr))
    {
        Oublie(pModule);
        dlclose(pHandle);
        Trace("unload", sNom);
        return Echec(ERROR_DLL_INIT_FAILED, HMODULE{});
    }
    return pModule;
}
} // namespace

HMODULE LoadLibraryW(LPCWSTR pszChemin)
{
    if (pszChemin == nullptr || pszChemin[0] == 0)
    {
        return Echec(ERROR_INVALID_PARAMETER, HMODULE{});
    }
    if (PlatformPanne(PANNE_MODULE))
    {
        return nullptr;
    }
    try
    {
        return Charge(pszChemin);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HMODULE{});
    }
}

BOOL FreeLibrary(HMODULE hModule)
{
    std::lock_guard verrou(Verrou());
    stModulePlateforme* pModule = TrouveVivant(hModule);
    if (pModule == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    if (pModule == &Programme() || pModule == &Systeme())
    {
        return TRUE;
    }
    if (pModule->nReferences > 1)
    {
        --pModule->nReferences;
        return TRUE;
    }
    std::u16string sNom;
    try
    {
        sNom = NomFichier(pModule->sChemin);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
    // The entry may call the loader again, on this module too: it must find it gone already.
    pModule->nReferences = 0;
    pModule->bDetache = true;
    Trace("detach", sNom);
    if (pModule->pfnEntree != nullptr)
    {
        pModule->pfnEntree(pModule, DLL_PROCESS_DETACH, nullptr);
    }
    void* pHandle = pModule->pHandle;
    Oublie(pModule);
    dlclose(pHandle);
    Trace("unload", sNom);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR pszNom)
{
    std::lock_guard verrou(Verrou());
    stModulePlateforme* pModule = TrouveVivant(hModule);
    if (pModule == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, FARPROC{});
    }
    // Small values are ordinals, which modules here do not export.
    if (reinterpret_cast<uintptr_t>(pszNom) < 0x10000)
    {
        return Echec(ERROR_PROC_NOT_FOUND, FARPROC{});
    }
    if (PlatformPanne(PANNE_SYMBOLE))
    {
        return nullptr;
    }
    void* pSymbole = dlsym(pModule->pHandle, pszNom);
    // dlsym also searches the libraries the module depends on; the device looks in the module only.
    link_map* pCarteModule = nullptr;
    link_map* pCarteSymbole = nullptr;
    Dl_info infos;
    if (pSymbole == nullptr || dlinfo(pModule->pHandle, RTLD_DI_LINKMAP, &pCarteModule) != 0 ||
        dladdr1(pSymbole, &infos, reinterpret_cast<void**>(&pCarteSymbole), RTLD_DL_LINKMAP) == 0 ||
        pCarteSymbole != pCarteModule)
    {
        return Echec(ERROR_PROC_NOT_FOUND, FARPROC{});
    }
    return pSymbole;
}

HMODULE GetModuleHandleW(LPCWSTR pszNom)
{
    try
    {
        if (pszNom == nullptr)
        {
            return &Programme();
        }
        std::lock_guard verrou(Verrou());
        if (EstBibliothequeSysteme(pszNom))
        {
            return EstAbsente(pszNom) ? Echec(ERROR_MOD_NOT_FOUND, HMODULE{}) : &Systeme();
        }
        const std::u16string sCherche = PlatformPlie(NomModule(NomFichier(pszNom)));
        for (const auto& pModule : Modules())
        {
            if (!pModule->bDetache &&
                PlatformPlie(NomModule(NomFichier(pModule->sChemin))) == sCherche)
            {
                return pModule.get();
            }
        }
        const std::u16string sProgramme = PlatformDepuisUtf8(Programme().sCheminNatif);
        if (PlatformPlie(NomFichier(sProgramme)) == PlatformPlie(NomFichier(pszNom)))
        {
            return &Programme();
        }
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HMODULE{});
    }
    return Echec(ERROR_MOD_NOT_FOUND, HMODULE{});
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR pszChemin, DWORD nTaille)
{
    try
    {
        std::lock_guard verrou(Verrou());
        stModulePlateforme* pModule = hModule == nullptr ? &Programme() : Trouve(hModule);
        if (pModule == nullptr)
        {
            return Echec(ERROR_MOD_NOT_FOUND, DWORD{0});
        }
        if (nTaille == 0)
        {
            return Echec(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
        }
        if (pszChemin == nullptr)
        {
            return Echec(ERROR_INVALID_PARAMETER, DWORD{0});
        }
        const std::u16string sChemin =
            pModule == &Programme() ? CheminAffiche(pModule->sCheminNatif) : pModule->sChemin;
        const size_t nCopie = std::min<size_t>(sChemin.size(), nTaille - 1);
        sChemin.copy(pszChemin, nCopie);
        pszChemin[nCopie] = 0;
        if (nCopie < sChemin.size())
        {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        }
        return static_cast<DWORD>(nCopie);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

const link_map* PlatformCarteModule(HMODULE hModule)
{
    std::lock_guard verrou(Verrou());
    stModulePlateforme* pModule = hModule == nullptr ? &Programme() : Trouve(hModule);
    link_map* pCarte = nullptr;
    if (pModule == nullptr || dlinfo(pModule->pHandle, RTLD_DI_LINKMAP, &pCarte) != 0)
    {
        return nullptr;
    }
    return pCarte;
}

std::string PlatformFichierModule(HMODULE hModule)
{
    std::lock_guard verrou(Verrou());
    stModulePlateforme* pModule = hModule == nullptr ? &Programme() : Trouve(hModule);
    return pModule != nullptr ? pModule->sCheminNatif : std::string();
}

std::string PlatformCheminModule(const std::u16string& sNom)
{
    return sNom.empty() ? std::string() : Resous(NomModule(sNom));
}

void DeclareEntreeModule(PFN_ENTREE_MODULE pfnEntree)
{
    const stDonneesFil* pDonnees = PlatformDonneesFilLues();
    if (pDonnees != nullptr && pDonnees->pModuleEnChargement != nullptr)
    {
        pDonnees->pModuleEnChargement->pfnEntree = pfnEntree;
    }
}

void OutputDebugStringW(LPCWSTR pszTexte)
{
    if (pszTexte == nullptr)
    {
        return;
    }
    PFN_TRACE_PLATEFORME pfnTrace = gpfnTrace.load();
    if (pfnTrace != nullptr)
    {
        pfnTrace("debug", pszTexte);
    }
    // The device shows these texts in its debugger; here a file of this machine gets them.
    const char* pszFichier = std::getenv("QZ_DEBUG_OUTPUT");
    if (pszFichier == nullptr || *pszFichier == 0)
    {
        return;
    }
    try
    {
        std::string sLigne = PlatformVersUtf8(pszTexte);
        while (!sLigne.empty() && (sLigne.back() == '\n' || sLigne.back() == '\r'))
        {
            sLigne.pop_back();
        }
        sLigne += '\n';
        const int fd = open(pszFichier, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            // One write: lines of processes sharing the file do not mix.
            [[maybe_unused]] const ssize_t n = write(fd, sLigne.data(), sLigne.size());
            close(fd);
        }
    }
    catch (...)
    {
    }
}

unsigned long PlatformModulesCharges()
{
    std::lock_guard verrou(Verrou());
    return static_cast<unsigned long>(Modules().size());
}

void PlatformTrace(PFN_TRACE_PLATEFORME pfnTrace)
{
    gpfnTrace = pfnTrace;
}

void PlatformBibliothequeAbsente(LPCWSTR pszNom, BOOL bAbsente)
{
    if (pszNom == nullptr)
    {
        return;
    }
    std::lock_guard verrou(Verrou());
    auto& tab = BibliothequesAbsentes();
    const std::u16string sPlie = PlatformPlie(NomModule(pszNom));
    tab.erase(std::remove(tab.begin(), tab.end(), sPlie), tab.end());
    if (bAbsente)
    {
        tab.push_back(sPlie);
    }
}
