// The SIM card: phonebooks of numbered slots, kept in memory for the process, filled by tests.
#include "platform/Sim.h"
#include "Interne.h"
#include "platform/Testing.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace
{
struct stRepertoireSIM
{
    // Slots run from 1 to nTotal. mapEntrees holds only filled slots, so its size is the used
    // count.
    DWORD nTotal = 0;
    std::map<DWORD, SIMPHONEBOOKENTRY> mapEntrees; // by slot, 1 to nTotal
};

struct stCarteSIM
{
    // The answer SimInitialize gives. bSessionMalgreEchec lets a failing SimInitialize still open
    // a session.
    HRESULT nInitialisation = S_OK;
    bool bSessionMalgreEchec = false;
    std::map<DWORD, stRepertoireSIM> mapRepertoires;
    // One injected HRESULT per operation, where S_OK means no failure.
    HRESULT tabPannes[SIM_OPERATION_NOMBRE] = {};
    std::set<uintptr_t> setSessions;
    // Handles are this counter's values from 1 up, so a session handle is never null.
    // Reinitialising keeps the counter, so a handle is never reused.
    uintptr_t nDerniereSession = 0;

    stCarteSIM()
    {
        // The defaults are four phonebooks of 10 slots and the SIM phonebook of 100. Any other
        // phonebook number is unknown and answers E_INVALIDARG.
        for (DWORD n : {SIM_PBSTORAGE_EMERGENCY, SIM_PBSTORAGE_FIXEDDIALING,
                        SIM_PBSTORAGE_LASTDIALING, SIM_PBSTORAGE_OWNNUMBERS})
            mapRepertoires[n].nTotal = 10;
        mapRepertoires[SIM_PBSTORAGE_SIM].nTotal = 100;
    }
};

std::mutex gVerrou;

// Never destroyed: a module may still end a session at process exit.
stCarteSIM& Carte()
{
    static auto* pCarte = new stCarteSIM;
    return *pCarte;
}

// The phonebook a session call names; null for a bad session or phonebook.
stRepertoireSIM* pRepertoire(HSIM hSim, DWORD nRepertoire)
{
    // Callers hold gVerrou while they use the pointer returned.
    stCarteSIM& C = Carte();
    if (C.setSessions.count(reinterpret_cast<uintptr_t>(hSim)) == 0)
        return nullptr;
    auto it = C.mapRepertoires.find(nRepertoire);
    return it == C.mapRepertoires.end() ? nullptr : &it->second;
}

// An entry as stored: the size set, both texts terminated within their fields.
SIMPHONEBOOKENTRY Normalise(const SIMPHONEBOOKENTRY& Entree)
{
    SIMPHONEBOOKENTRY e = Entree;
    e.cbSize = sizeof(SIMPHONEBOOKENTRY);
    // Forces a terminator into the last place of each text field, so an unterminated caller text
    // is cut there.
    e.lpszAddress[MAX_LENGTH_ADDRESS - 1] = 0;
    e.lpszText[MAX_LENGTH_PHONEBOOKENTRYTEXT - 1] = 0;
    return e;
}

// Checks common to the slot calls: E_INVALIDARG, SIM_E_INVALIDINDEX or an injected failure.
HRESULT nVerifieSlot(HSIM hSim, DWORD nRepertoire, DWORD nSlot, eOperationSIM nOperation,
                     stRepertoireSIM*& pR, bool bPremierLibre = false)
{
    // Checks run in order: session and phonebook, then an injected failure, then the slot. A bad
    // session therefore wins over an injected failure, which wins over a bad slot.
    pR = pRepertoire(hSim, nRepertoire);
    if (pR == nullptr)
        return E_INVALIDARG;
    if (Carte().tabPannes[nOperation] != S_OK)
        return Carte().tabPannes[nOperation];
    // SIM_PBINDEX_FIRSTAVAILABLE passes only for writes, which pick the slot themselves.
    if (bPremierLibre && nSlot == SIM_PBINDEX_FIRSTAVAILABLE)
        return S_OK;
    // Slot 0, or any slot past nTotal, answers SIM_E_INVALIDINDEX.
    return nSlot >= 1 && nSlot <= pR->nTotal ? S_OK : SIM_E_INVALIDINDEX;
}
} // namespace

HRESULT SimInitialize(DWORD, void*, DWORD, HSIM* phSim)
{
    if (phSim == nullptr)
        return E_INVALIDARG;
    std::lock_guard verrou(gVerrou);
    stCarteSIM& C = Carte();
    *phSim = nullptr;
    // A session opens when the configured answer is S_OK or when one is forced. The call still
    // returns the configured answer, so a failure code may come with a valid handle.
    if (C.nInitialisation == S_OK || C.bSessionMalgreEchec)
    {
        C.setSessions.insert(++C.nDerniereSession);
        *phSim = reinterpret_cast<HSIM>(C.nDerniereSession);
    }
    return C.nInitialisation;
}

HRESULT SimDeinitialize(HSIM hSim)
{
    std::lock_guard verrou(gVerrou);
    // Closing an unknown or already closed session answers E_INVALIDARG.
    return Carte().setSessions.erase(reinterpret_cast<uintptr_t>(hSim)) == 1 ? S_OK : E_INVALIDARG;
}

HRESULT SimGetPhonebookStatus(HSIM hSim, DWORD nRepertoire, LPDWORD pnUtilises, LPDWORD pnTotal)
{
    std::lock_guard verrou(gVerrou);
    stRepertoireSIM* pR = pRepertoire(hSim, nRepertoire);
    if (pR == nullptr || pnUtilises == nullptr || pnTotal == nullptr)
        return E_INVALIDARG;
    if (Carte().tabPannes[SIM_OPERATION_ETAT] != S_OK)
        return Carte().tabPannes[SIM_OPERATION_ETAT];
    *pnUtilises = static_cast<DWORD>(pR->mapEntrees.size());
    *pnTotal = pR->nTotal;
    return S_OK;
}

HRESULT SimReadPhonebookEntry(HSIM hSim, DWORD nRepertoire, DWORD nSlot, SIMPHONEBOOKENTRY* pEntree)
{
    if (pEntree == nullptr || pEntree->cbSize != sizeof(SIMPHONEBOOKENTRY))
        return E_INVALIDARG;
    std::lock_guard verrou(gVerrou);
    stRepertoireSIM* pR = nullptr;
    if (const HRESULT n = nVerifieSlot(hSim, nRepertoire, nSlot, SIM_OPERATION_LECTURE, pR);
        n != S_OK)
        return n;
    auto it = pR->mapEntrees.find(nSlot);
    if (it == pR->mapEntrees.end())
        return SIM_E_EMPTYINDEX;
    *pEntree = it->second;
    return S_OK;
}

HRESULT SimWritePhonebookEntry(HSIM hSim, DWORD nRepertoire, DWORD nSlot,
                               const SIMPHONEBOOKENTRY* pEntree)
{
    if (pEntree == nullptr || pEntree->cbSize != sizeof(SIMPHONEBOOKENTRY))
        return E_INVALIDARG;
    std::lock_guard verrou(gVerrou);
    stRepertoireSIM* pR = nullptr;
    if (const HRESULT n = nVerifieSlot(hSim, nRepertoire, nSlot, SIM_OPERATION_ECRITURE, pR, true);
        n != S_OK)
        return n;
    if (nSlot == SIM_PBINDEX_FIRSTAVAILABLE)
    {
        nSlot = 1;
        // Takes the lowest empty slot. With 3 slots and slots 1 and 2 filled, the entry goes to 3;
        // with all slots filled, the call answers SIM_E_MEMORYFULL.
        while (nSlot <= pR->nTotal && pR->mapEntrees.count(nSlot) != 0)
            ++nSlot;
        if (nSlot > pR->nTotal)
            return SIM_E_MEMORYFULL;
    }
    // A filled slot is overwritten without complaint.
    pR->mapEntrees[nSlot] = Normalise(*pEntree);
    return S_OK;
}

HRESULT SimDeletePhonebookEntry(HSIM hSim, DWORD nRepertoire, DWORD nSlot)
{
    std::lock_guard verrou(gVerrou);
    stRepertoireSIM* pR = nullptr;
    if (const HRESULT n = nVerifieSlot(hSim, nRepertoire, nSlot, SIM_OPERATION_SUPPRESSION, pR);
        n != S_OK)
        return n;
    // Deleting an empty slot still succeeds.
    pR->mapEntrees.erase(nSlot);
    return S_OK;
}

void PlatformSimReinitialise()
{
    std::lock_guard verrou(gVerrou);
    // Open sessions stay valid: a module may hold one across tests.
    std::set<uintptr_t> setSessions = std::move(Carte().setSessions);
    // The session counter is carried over too, so new handles do not collide with ones still held.
    const uintptr_t nDerniere = Carte().nDerniereSession;
    // Everything else returns to its default: phonebook sizes, no entries, no injected failures
    // and S_OK for initialisation.
    Carte() = stCarteSIM{};
    Carte().setSessions = std::move(setSessions);
    Carte().nDerniereSession = nDerniere;
}

void PlatformSimInitialisation(HRESULT nReponse, BOOL bSessionMalgreEchec)
{
    std::lock_guard verrou(gVerrou);
    Carte().nInitialisation = nReponse;
    Carte().bSessionMalgreEchec = bSessionMalgreEchec != FALSE;
}

BOOL PlatformSimRepertoire(DWORD nRepertoire, DWORD nTotal)
{
    std::lock_guard verrou(gVerrou);
    auto it = Carte().mapRepertoires.find(nRepertoire);
    if (it == Carte().mapRepertoires.end())
        return FALSE;
    it->second.nTotal = nTotal;
    // upper_bound finds the first slot above the new total, so shrinking from 100 to 5 drops slots
    // 6 to 100. A total of 0 empties the phonebook and makes every slot invalid.
    it->second.mapEntrees.erase(it->second.mapEntrees.upper_bound(nTotal),
                                it->second.mapEntrees.end());
    return TRUE;
}

BOOL PlatformSimPoseEntree(DWORD nRepertoire, DWORD nSlot, const SIMPHONEBOOKENTRY* pEntree)
{
    std::lock_guard verrou(gVerrou);
    auto it = Carte().mapRepertoires.find(nRepertoire);
    // Bypasses sessions and injected failures, but the slot must still lie within the phonebook's
    // size.
    if (it == Carte().mapRepertoires.end() || nSlot < 1 || nSlot > it->second.nTotal)
        return FALSE;
    // A null entry clears the slot instead of filling it.
    if (pEntree == nullptr)
        it->second.mapEntrees.erase(nSlot);
    else
        it->second.mapEntrees[nSlot] = Normalise(*pEntree);
    return TRUE;
}

void PlatformSimPanne(int nOperation, HRESULT nReponse)
{
    // An out-of-range operation is ignored, and S_OK clears the injected failure.
    if (nOperation < 0 || nOperation >= SIM_OPERATION_NOMBRE)
        return;
    std::lock_guard verrou(gVerrou);
    Carte().tabPannes[nOperation] = nReponse;
}

unsigned long PlatformSimSessions()
{
    std::lock_guard verrou(gVerrou);
    // Counts sessions opened and not yet closed.
    return static_cast<unsigned long>(Carte().setSessions.size());
}
