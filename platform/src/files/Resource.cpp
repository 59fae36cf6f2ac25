// Resource tables of modules, kept by the loaded object they lie in, and the lookups over them.
#include "Interne.h"
#include "RessourceInterne.h"
#include "platform/Error.h"
#include "platform/Text.h"

#include "platform/DeviceRoot.h"
#include "platform/ResourceFile.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// A declared table and the object it lies in. The object's base and name tell a table left by an
// object since unloaded from one of an object loaded later at the same place.
struct stTableDeclaree
{
    const link_map* pCarte;
    ElfW(Addr) nBase;
    std::string sNomObjet;
    const stRessourceModule* pTable;
    DWORD nNombre;
};

std::mutex& Verrou()
{
    static auto* pVerrou = new std::mutex;
    return *pVerrou;
}

// Never destroyed: a module's static destructor may still look a resource up at process exit.
std::vector<stTableDeclaree>& Tables()
{
    static auto* pTables = new std::vector<stTableDeclaree>;
    return *pTables;
}

// The loaded object behind a module handle; null with the last error set when there is none.
const link_map* CarteModule(HMODULE hModule)
{
    const link_map* pCarte = PlatformCarteModule(hModule);
    return pCarte != nullptr ? pCarte : Echec(ERROR_INVALID_HANDLE, nullptr);
}

// The tables of a loaded object in declaration order; those an earlier object left at the same
// place are forgotten on the way.
std::vector<stTableDeclaree> TablesDe(const link_map* pCarte)
{
    std::vector<stTableDeclaree> resultat;
    std::lock_guard verrou(Verrou());
    auto& tables = Tables();
    for (auto it = tables.begin(); it != tables.end();)
    {
        if (it->pCarte != pCarte)
        {
            ++it;
        }
        else if (it->nBase == pCarte->l_addr && it->sNomObjet == pCarte->l_name)
        {
            resultat.push_back(*it++);
        }
        else
        {
            it = tables.erase(it);
        }
    }
    return resultat;
}

// Resource files read so far, by path: the current reading and the earlier ones, which stay
// because handles to their resources may still be held.
struct stFichierLu
{
    dev_t nPeripherique = 0;
    ino_t nInode = 0;
    timespec dateModif{};
    off_t nTaille = -1;
    std::shared_ptr<const CXFichierRessources> pFichier;
    DWORD nErreur = ERROR_SUCCESS;
    std::vector<std::shared_ptr<const CXFichierRessources>> anciens;
};

std::map<std::string, stFichierLu>& FichiersLus()
{
    static auto* pFichiers = new std::map<std::string, stFichierLu>;
    return *pFichiers;
}

// The resource file beside the module ("X.so" -> "X.res"), read again when it changed. Null with
// nErreur 0 when there is none, with the reading's error when it is malformed. Called with the
// tables' lock held.
std::shared_ptr<const CXFichierRessources> FichierDe(HMODULE hModule, DWORD& nErreur)
{
    nErreur = ERROR_SUCCESS;
    const std::string sChemin = PlatformFichierRessourcesDe(PlatformFichierModule(hModule));
    struct stat infos;
    if (sChemin.empty() || stat(sChemin.c_str(), &infos) != 0)
    {
        return nullptr;
    }
    stFichierLu& lu = FichiersLus()[sChemin];
    if (lu.nTaille != infos.st_size || lu.nInode != infos.st_ino ||
        lu.nPeripherique != infos.st_dev || lu.dateModif.tv_sec != infos.st_mtim.tv_sec ||
        lu.dateModif.tv_nsec != infos.st_mtim.tv_nsec)
    {
        auto pFichier = std::make_shared<CXFichierRessources>();
        lu.nErreur = pFichier->bCharge(sChemin) ? ERROR_SUCCESS : GetLastError();
        if (lu.pFichier != nullptr)
        {
            lu.anciens.push_back(std::move(lu.pFichier));
        }
        lu.pFichier = lu.nErreur == ERROR_SUCCESS ? std::move(pFichier) : nullptr;
        lu.nPeripherique = infos.st_dev;
        lu.nInode = infos.st_ino;
        lu.dateModif = infos.st_mtim;
        lu.nTaille = infos.st_size;
    }
    nErreur = lu.nErreur;
    return lu.pFichier;
}

// Whether the handle is a resource of a resource file read so far.
bool bRessourceDeFichier(HRSRC hRessource)
{
    const auto bDans = [hRessource](const std::shared_ptr<const CXFichierRessources>& pFichier) {
        const auto& ressources = pFichier->Ressources();
        return !ressources.empty() && hRessource >= ressources.data() &&
               hRessource < ressources.data() + ressources.size();
    };
    for (const auto& [sChemin, lu] : FichiersLus())
    {
        if ((lu.pFichier != nullptr && bDans(lu.pFichier)) ||
            std::any_of(lu.anciens.begin(), lu.anciens.end(), bDans))
        {
            return true;
        }
    }
    return false;
}

// The row the handle names, when it is one of the module's; null with the last error set else.
const stRessourceModule* Ligne(HMODULE hModule, HRSRC hRessource)
{
    const link_map* pCarte = CarteModule(hModule);
    if (pCarte == nullptr)
    {
        return nullptr;
    }
    {
        std::lock_guard verrou(Verrou());
        if (bRessourceDeFichier(hRessource))
        {
            return hRessource;
        }
    }
    const uintptr_t nAdresse = reinterpret_cast<uintptr_t>(hRessource);
    for (const stTableDeclaree& table : TablesDe(pCarte))
    {
        const uintptr_t nDebut = reinterpret_cast<uintptr_t>(table.pTable);
        const uintptr_t nDecalage = nAdresse - nDebut;
        if (nAdresse >= nDebut && nDecalage / sizeof(stRessourceModule) < table.nNombre &&
            nDecalage % sizeof(stRessourceModule) == 0)
        {
            return table.pTable + nDecalage / sizeof(stRessourceModule);
        }
    }
    return Echec(ERROR_INVALID_HANDLE, nullptr);
}
} // namespace

void DeclareRessourcesModule(const stRessourceModule* pTable, DWORD nNombre)
{
    Dl_info infos;
    link_map* pCarte = nullptr;
    if (pTable == nullptr || nNombre == 0 ||
        dladdr1(pTable, &infos, reinterpret_cast<void**>(&pCarte), RTLD_DL_LINKMAP) == 0 ||
        pCarte == nullptr)
    {
        return;
    }
    try
    {
        stTableDeclaree nouvelle{pCarte, pCarte->l_addr, pCarte->l_name, pTable, nNombre};
        std::lock_guard verrou(Verrou());
        // The same address again is the object reloaded at the same place: its table replaces
        // the one it left.
        for (stTableDeclaree& table : Tables())
        {
            if (table.pTable == pTable)
            {
                table = std::move(nouvelle);
                return;
            }
        }
        Tables().push_back(std::move(nouvelle));
    }
    catch (...)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR pszNom, LPCWSTR pszType)
{
    if (PlatformPanne(PANNE_RESSOURCE))
    {
        return nullptr;
    }
    try
    {
        const link_map* pCarte = CarteModule(hModule);
        if (pCarte == nullptr)
        {
            return nullptr;
        }
        // The resource file beside the module comes first: it is what was written for this copy.
        bool bTypeTrouve = false;
        bool bFichier = false;
        {
            std::lock_guard verrou(Verrou());
            DWORD nErreur = ERROR_SUCCESS;
            std::shared_ptr<const CXFichierRessources> pFichier = FichierDe(hModule, nErreur);
            if (nErreur != ERROR_SUCCESS)
            {
                return Echec(nErreur, HRSRC{});
            }
            bFichier = pFichier != nullptr;
            if (bFichier)
            {
                if (HRSRC hRessource = pFichier->pTrouve(pszNom, pszType))
                {
                    return hRessource;
                }
                bTypeTrouve = GetLastError() == ERROR_RESOURCE_NAME_NOT_FOUND;
            }
        }
        const std::vector<stTableDeclaree> tables = TablesDe(pCarte);
        if (tables.empty() && !bFichier)
        {
            return Echec(ERROR_RESOURCE_DATA_NOT_FOUND, HRSRC{});
        }
        for (const stTableDeclaree& table : tables)
        {
            for (DWORD i = 0; i < table.nNombre; ++i)
            {
                const stRessourceModule& ligne = table.pTable[i];
                if (PlatformMemeNomRessource(ligne.pszType, pszType))
                {
                    bTypeTrouve = true;
                    if (PlatformMemeNomRessource(ligne.pszNom, pszNom))
                    {
                        return &ligne;
                    }
                }
            }
        }
        return Echec(bTypeTrouve ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND,
                     HRSRC{});
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HRSRC{});
    }
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hRessource)
{
    try
    {
        const stRessourceModule* pLigne = Ligne(hModule, hRessource);
        return pLigne != nullptr ? const_cast<void*>(pLigne->pDonnees) : nullptr;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HGLOBAL{});
    }
}

LPVOID LockResource(HGLOBAL hDonnees)
{
    return hDonnees;
}

DWORD SizeofResource(HMODULE hModule, HRSRC hRessource)
{
    try
    {
        const stRessourceModule* pLigne = Ligne(hModule, hRessource);
        return pLigne != nullptr ? pLigne->nTaille : 0;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

bool PlatformOctetsRessource(HMODULE hModule, LPCWSTR pszNom, LPCWSTR pszType,
                             const uint8_t*& pOctets, size_t& nTaille)
{
    HRSRC hRessource = FindResourceW(hModule, pszNom, pszType);
    if (hRessource == nullptr)
    {
        return false;
    }
    pOctets = static_cast<const uint8_t*>(hRessource->pDonnees);
    nTaille = pOctets != nullptr ? hRessource->nTaille : 0;
    return true;
}

int LoadStringW(HINSTANCE hModule, UINT nId, LPWSTR pszBuffer, int nCapacite)
{
    if (pszBuffer == nullptr || nCapacite <= 0)
    {
        return Echec(ERROR_INVALID_PARAMETER, 0);
    }
    pszBuffer[0] = 0;
    // Sixteen strings a block, block n + 1 holding ids 16n to 16n + 15; a missing string is an
    // empty one.
    if (nId > 0xFFFF)
    {
        return Echec(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    }
    const uint8_t* pOctets = nullptr;
    size_t nTaille = 0;
    if (!PlatformOctetsRessource(hModule, MAKEINTRESOURCEW(nId / 16 + 1), RT_STRING, pOctets,
                                 nTaille))
    {
        return 0;
    }
    CXLecteurOctets lecteur(pOctets, nTaille);
    uint16_t nLongueur = 0;
    for (UINT i = 0; i <= nId % 16; ++i)
    {
        if ((i > 0 && !lecteur.bSaute(size_t{nLongueur} * 2)) || !lecteur.bLit16(nLongueur))
        {
            return Echec(ERROR_INVALID_DATA, 0);
        }
    }
    if (nLongueur == 0)
    {
        return Echec(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    }
    if (lecteur.nReste() < size_t{nLongueur} * 2)
    {
        return Echec(ERROR_INVALID_DATA, 0);
    }
    const int nCopie = nLongueur < nCapacite ? nLongueur : nCapacite - 1;
    for (int i = 0; i < nCopie; ++i)
    {
        uint16_t c = 0;
        lecteur.bLit16(c);
        pszBuffer[i] = c;
    }
    pszBuffer[nCopie] = 0;
    return nCopie;
}
