// The application's procedures as the host keeps them: objects whose address is the handle
// components get from IXVM slot 76 and give back to slot 77.
#include "host/ProceduresHote.h"

#include "host/AutomationHote.h"
#include "host/ObjetsHote.h"
#include "host/SchemaBase.h"
#include "host/Slots.h"
#include "host/ValeurHote.h"

#include <platform/DeviceRoot.h>

#include <memory>

namespace hote
{

namespace
{
// Objet comes first, so the handle is also the object whose only slot answers the VM object.
struct stProcedureHote
{
    stObjetHote Objet;
    std::u16string sNom;
    PFN_PROCEDURE pfn; // empty once withdrawn
};

std::vector<std::unique_ptr<stProcedureHote>>& Procedures()
{
    // Objects are kept for the life of the host: a handle once given stays an address of one.
    static std::vector<std::unique_ptr<stProcedureHote>> tab;
    return tab;
}
// Arguments pushed in order; each call takes the last ones pushed off the top.
std::vector<stValeurHote>& ArgumentsEmpiles()
{
    static std::vector<stValeurHote> tab;
    return tab;
}
// Set by SetReceveurRetour and consumed by the next bAppelleProcedure.
void* gpReceveur = nullptr;
int gnLancees = 0;

void* pVMDeProcedure(stProcedureHote*)
{
    return pObjetVM();
}

// Withdrawn entries are found too, so declaring a name again reuses the same object and therefore
// the same handle.
stProcedureHote* pTrouve(std::u16string_view sNom)
{
    for (auto& p : Procedures())
    {
        if (bMemeNom(p->sNom, sNom))
            return p.get();
    }
    return nullptr;
}

// A handle is accepted only when it equals the address of a kept object, so an arbitrary integer
// gives null instead of being dereferenced.
stProcedureHote* pDepuisHandle(uintptr_t h)
{
    for (auto& p : Procedures())
    {
        if (reinterpret_cast<uintptr_t>(p.get()) == h)
            return p.get();
    }
    return nullptr;
}
} // namespace

// A name that is already known keeps its object and only gets the new function; a new name appends
// an object that is never freed while the host runs.
void DeclareProcedure(const std::u16string& sNom, PFN_PROCEDURE pfn)
{
    static const CTableSlots<1> Table = [] {
        CTableSlots<1> t;
        t.Pose(0, pfnSlot(&pVMDeProcedure));
        return t;
    }();
    if (stProcedureHote* p = pTrouve(sNom))
    {
        p->pfn = std::move(pfn);
        return;
    }
    Procedures().push_back(std::make_unique<stProcedureHote>(
        stProcedureHote{{Table.pGet(), "procedure"}, sNom, std::move(pfn)}));
}

void RetireProcedure(const std::u16string& sNom)
{
    if (stProcedureHote* p = pTrouve(sNom))
        p->pfn = nullptr;
}

void EmpileArgumentProcedure(const stValeurHote& Valeur)
{
    ArgumentsEmpiles().push_back(Valeur);
}

void VideArgumentsEmpiles()
{
    ArgumentsEmpiles().clear();
}

// Objects are kept and only their functions are cleared, so old handles still point to objects,
// which then refuse calls.
void VideProcedures()
{
    for (auto& p : Procedures())
        p->pfn = nullptr;
    ArgumentsEmpiles().clear();
    gpReceveur = nullptr;
    gnLancees = 0;
}

int nProceduresLancees()
{
    return gnLancees;
}

// Copies the configured directory when it fits in 262 units with its terminator, answering 1. An
// empty or too long directory leaves an empty buffer and answers 0. The kind is journaled even
// when the buffer is null.
int32_t nRepertoireVM(void*, char16_t* pszBuffer, int32_t nGenre, int32_t)
{
    constexpr size_t CAPACITE = 262;
    const std::u16string& sRepertoire = CVMHote::Instance().Config().sRepertoire;
    CVMHote::Instance().Journalise("IXVM slot 21: kind " + std::to_string(nGenre));
    if (pszBuffer == nullptr)
        return 0;
    pszBuffer[0] = 0;
    if (sRepertoire.empty() || sRepertoire.size() >= CAPACITE)
        return 0;
    sRepertoire.copy(pszBuffer, sRepertoire.size());
    pszBuffer[sRepertoire.size()] = 0;
    return 1;
}

void SetReceveurRetour(void*, void* pReceveur)
{
    gpReceveur = pReceveur;
}

// Both answers are zeroed first. A return of 1 means the search ran, and *pbTrouve tells whether
// the name was found. A withdrawn procedure counts as not found.
int32_t bTrouveProcedure(void*, const char16_t* pszNom, int32_t, uintptr_t* phProcedure,
                         void* pErreur, int32_t* pbTrouve)
{
    if (phProcedure != nullptr)
        *phProcedure = 0;
    if (pbTrouve != nullptr)
        *pbTrouve = 0;
    if (pszNom == nullptr || phProcedure == nullptr || pbTrouve == nullptr)
    {
        RenseigneErreur(pErreur, 3, u"procedure search without a name or answers");
        return 0;
    }
    stProcedureHote* p = pTrouve(pszNom);
    if (p != nullptr && p->pfn)
    {
        *phProcedure = reinterpret_cast<uintptr_t>(p);
        *pbTrouve = 1;
    }
    return 1;
}

int32_t bAppelleProcedure(void*, uintptr_t hProcedure, void* pErreur, int32_t nNbArguments,
                          int32_t* pnMot)
{
    if (pnMot != nullptr)
        *pnMot = 0;
    // The receiver is this run's: a run inside the procedure gets its own.
    void* pReceveur = gpReceveur;
    gpReceveur = nullptr;
    VARIANT* pVariantRetour = pPrendVariantRetour();
    stProcedureHote* p = pDepuisHandle(hProcedure);
    if (p == nullptr || !p->pfn)
    {
        RenseigneErreur(pErreur, 3, u"no such procedure");
        return 0;
    }
    std::vector<stValeurHote>& tabEmpiles = ArgumentsEmpiles();
    // With a stack of [a, b, c] and two arguments, the procedure gets [b, c] and the stack keeps
    // [a].
    if (nNbArguments < 0 || static_cast<size_t>(nNbArguments) > tabEmpiles.size())
    {
        RenseigneErreur(pErreur, 3, u"procedure " + p->sNom + u": arguments missing");
        return 0;
    }
    const std::vector<stValeurHote> tabArguments(tabEmpiles.end() - nNbArguments, tabEmpiles.end());
    tabEmpiles.resize(tabEmpiles.size() - static_cast<size_t>(nNbArguments));
    // A launch is counted before the procedure runs, so runs that fail are counted too.
    ++gnLancees;
    std::optional<stValeurHote> Retour;
    std::u16string sErreur;
    // A copy: the procedure may declare procedures again.
    const PFN_PROCEDURE pfn = p->pfn;
    if (!pfn(tabArguments, Retour, sErreur))
    {
        RenseigneErreur(pErreur, 3, u"procedure " + p->sNom + u": " + sErreur);
        return 0;
    }
    // Only a procedure that gives a value sets *pnMot to 1. That value goes to the return variant
    // when there is one, and to the receiver, where a refused value turns the call into an error.
    if (Retour)
    {
        if (pnMot != nullptr)
            *pnMot = 1;
        if (pVariantRetour != nullptr)
            VariantDeValeur(*Retour, *pVariantRetour);
        int32_t nStatut;
        if (pReceveur != nullptr &&
            !bPoseValeur(pReceveur, PivotDe(*Retour), nTypeNaturel(*Retour), nStatut))
        {
            RenseigneErreur(pErreur, 3, u"procedure " + p->sNom + u": its result cannot be kept");
            return 0;
        }
    }
    CVMHote::Instance().Journalise("procedure " + PlatformVersUtf8(p->sNom) + " ran");
    return 1;
}

} // namespace hote
