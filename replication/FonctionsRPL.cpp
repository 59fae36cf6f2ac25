// Entry points of the replication component: each unpacks the host's arguments, runs one
// operation of the component object, hands the result to the host through IXVM slot 149 and
// leaves failures in the component's error object. Functions whose engine this build does not
// carry answer false (or 0) with error 180023.
#include "FonctionsRPL.h"

#include "CComposanteReplication.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/IXVM.h>
#include <runtime/frame/TablesComposante.h>
#include <runtime/values/CXValeur.h>

namespace
{
// Each parameter slot points at a char16_t pointer. A null text comes back as the empty literal,
// so the component's methods never get a null text from these entry points.
const char16_t* pszTexte(void** ppParams, int n)
{
    const char16_t* psz = *static_cast<const char16_t* const*>(ppParams[n]);
    return psz != nullptr ? psz : u"";
}

// Slot n points at a 32-bit integer, which is read as it stands.
int32_t nEntier(void** ppParams, int n)
{
    return *static_cast<const int32_t*>(ppParams[n]);
}

// The host passes its base component pointer. The cast is static and unchecked, so only a
// CComposanteReplication may reach these entry points.
CComposanteReplication& Composante(CXComposante* pComposante)
{
    return *static_cast<CComposanteReplication*>(pComposante);
}

// The boolean goes to the host as a 32-bit word, 1 or 0, at the index equal to the call's
// parameter count. The host is answered 0 whatever the boolean is.
int32_t RetourneBooleen(stContexteAppel* pContexte, bool b)
{
    const int32_t nMot = b ? 1 : 0;
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &nMot, TYPE_BOOLEEN);
    return 0;
}

int32_t RetourneEntier(stContexteAppel* pContexte, int32_t n)
{
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &n, TYPE_ENTIER4);
    return 0;
}

// An operation with the call's context current, its error cleared first; an error it leaves
// goes to the database context too, so that the engine's own error functions report it.
template <typename F> auto Execute(stContexteAppel* pContexte, CXComposante* pComposante, F Fn)
{
    // Courant lives until Execute returns, so both the operation and the copy of its error to the
    // database context run with the call's context current.
    CXContexteCourant Courant(pComposante, pContexte);
    CComposanteReplication& C = Composante(pComposante);
    // Clearing first means the level tested below is the one left by this operation alone, not one
    // left over from an earlier call.
    C.EffaceErreur();
    const auto Resultat = Fn(C);
    if (C.pGetErreur()->nGetNiveau() != NIVEAU_AUCUNE_ERREUR)
        C.VersContexte();
    return Resultat;
}

// The result of bNonDisponible is handed to the host as the function's boolean.
int32_t NonDisponibleBooleen(stContexteAppel* pContexte, CXComposante* pComposante)
{
    return RetourneBooleen(
        pContexte, Execute(pContexte, pComposante, [](auto& C) { return C.bNonDisponible(); }));
}

int32_t NonDisponibleEntier(stContexteAppel* pContexte, CXComposante* pComposante)
{
    // The boolean is dropped: the host always receives the integer 0, with the error set by
    // bNonDisponible.
    Execute(pContexte, pComposante, [](auto& C) { return C.bNonDisponible(); });
    return RetourneEntier(pContexte, 0);
}
} // namespace

int32_t EntreeHCreeReplicaMaitre(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    return NonDisponibleBooleen(pContexte, pComposante);
}

int32_t EntreeHCreeReplicaAbonne(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    return NonDisponibleEntier(pContexte, pComposante);
}

int32_t EntreeHSynchroniseReplica(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    return NonDisponibleBooleen(pContexte, pComposante);
}

int32_t EntreeHCreeReplicaTransportable(stContexteAppel* pContexte, CXComposante* pComposante,
                                        void**)
{
    return NonDisponibleBooleen(pContexte, pComposante);
}

int32_t EntreeHGereReplication(stContexteAppel* pContexte, CXComposante* pComposante,
                               void** ppParams)
{
    // Parameter 0 is nGereReplication's only argument, and its integer result is handed back
    // unchanged.
    return RetourneEntier(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                              return C.nGereReplication(nEntier(ppParams, 0));
                          }));
}

int32_t EntreeHRplProcedureFiltre(stContexteAppel* pContexte, CXComposante* pComposante,
                                  void** ppParams)
{
    return RetourneBooleen(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                               return C.bProcedureFiltre(pszTexte(ppParams, 0),
                                                         pszTexte(ppParams, 1));
                           }));
}

int32_t EntreeHRplDeclareLiaison(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    return NonDisponibleBooleen(pContexte, pComposante);
}

int32_t EntreeHRplPasse(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    // The text is optional: with no argument the empty text is passed. No return value is set for
    // the host.
    const bool bTexte = pContexte->nNbParametres >= 1;
    Execute(pContexte, pComposante,
            [&](auto& C) { return C.bPasse(bTexte ? pszTexte(ppParams, 0) : u""); });
    return 0;
}

int32_t EntreeHRecreeReplicaAbonne(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    return NonDisponibleEntier(pContexte, pComposante);
}

int32_t EntreeReplicOuvre(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    return NonDisponibleBooleen(pContexte, pComposante);
}

int32_t EntreeReplicInitialise(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    return NonDisponibleBooleen(pContexte, pComposante);
}

int32_t EntreeReplicSynchronise(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    return NonDisponibleBooleen(pContexte, pComposante);
}

int32_t EntreeReplicInfo(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    // The host receives a default-constructed CXValeur; the error comes from bNonDisponible.
    Execute(pContexte, pComposante, [](auto& C) { return C.bNonDisponible(); });
    CXValeur Vide;
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &Vide, TYPE_VALEUR);
    return 0;
}

int32_t EntreeHRplGestionFichier(stContexteAppel* pContexte, CXComposante* pComposante,
                                 void** ppParams)
{
    // With fewer than three arguments the direction defaults to 3. Nothing is handed back as a
    // return value.
    const int32_t nSens = pContexte->nNbParametres >= 3 ? nEntier(ppParams, 2) : 3;
    Execute(pContexte, pComposante, [&](auto& C) {
        return C.bGestionFichier(pszTexte(ppParams, 0), nEntier(ppParams, 1), nSens);
    });
    return 0;
}

int32_t EntreeHRplGestionRubrique(stContexteAppel* pContexte, CXComposante* pComposante,
                                  void** ppParams)
{
    // The boolean result of bGestionRubrique is not handed to the host.
    Execute(pContexte, pComposante, [&](auto& C) {
        return C.bGestionRubrique(pszTexte(ppParams, 0), pszTexte(ppParams, 1),
                                  nEntier(ppParams, 2));
    });
    return 0;
}
