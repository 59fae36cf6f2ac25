// Entry points of the replication component: each unpacks the host's arguments, runs one
// operation of the component object, hands the result to the host through IXVM slot 149 and
// leaves failures in the component's error object. Functions whose engine this build does not
// carry answer false (or 0) with error 180023.
#include "FonctionsRPL.h"

#include "CComposanteReplication.h"
#include "CReplicaUniverselle.h"
#include "ContexteTQ.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/ArgumentsEntree.h>
#include <runtime/frame/IXVM.h>
#include <runtime/frame/TablesComposante.h>
#include <runtime/values/CXValeur.h>

#include <cstddef>

namespace
{
// Every entry point reaches the component through this cast, so the object the host passes must be
// the one CComposanteReplication::pCree made, which the profile registers as the component's
// factory.
CComposanteReplication& Composante(CXComposante* pComposante)
{
    return *static_cast<CComposanteReplication*>(pComposante);
}

// An operation with the call's context current, its error cleared first; an error it leaves
// goes to the database context too, so that the engine's own error functions report it.
template <typename F> auto Execute(stContexteAppel* pContexte, CXComposante* pComposante, F Fn)
{
    // Built first and destroyed only after the error has been copied, so the whole operation and
    // VersContexte run with this call's context current.
    CXContexteCourant Courant(pComposante, pContexte);
    CComposanteReplication& C = Composante(pComposante);
    // Cleared before the operation so that the check below sees only what this call left, and a
    // failure from an earlier call is not copied to the database context again.
    C.EffaceErreur();
    // Resultat takes the lambda's own type, so the same wrapper gives a bool to the
    // RetourneBooleen callers and an integer to the RetourneEntier ones.
    const auto Resultat = Fn(C);
    if (C.pGetErreur()->nGetNiveau() != NIVEAU_AUCUNE_ERREUR)
        C.VersContexte();
    return Resultat;
}

// IXVM slot 21: the application's default folder, into a buffer of that many characters.
constexpr size_t LONGUEUR_REPERTOIRE_VM = 262;
constexpr int32_t GENRE_REPERTOIRE_DEFAUT = 6;
// Kinds of ReplicInfo.
constexpr int32_t INFO_REPLICA_EXISTE = 1;
// These four values equal the replicExiste to replicDateDemandeSynchronisation constants (1 to 4)
// of the profile; EntreeReplicInfo switches on the raw integer argument, so the two lists must
// change together.
constexpr int32_t INFO_REPLICA_INITIALISE = 2;
constexpr int32_t INFO_REPLICA_DATE_SYNCHRO = 3;
constexpr int32_t INFO_REPLICA_DATE_DEMANDE = 4;

// The universal replica of that name, its paths worked out anew from the directory given or,
// when none, the application's default folder. With bOuvre, one without a mode is opened from
// its description file, after the host has been told through its open database context.
CReplicaUniverselle* pReplicaAppel(CComposanteReplication& C, const char16_t* pszNom,
                                   const char16_t* pszRepertoire, bool bOuvre)
{
    // An unknown name yields null before any directory is read, and every caller treats null as
    // failure.
    CReplicaUniverselle* p = C.pTrouveReplica(pszNom);
    if (p == nullptr)
        return nullptr;
    IXVM* pVM = C.pGetContexte()->pVM;
    char16_t szDefaut[LONGUEUR_REPERTOIRE_VM] = {};
    if (pszRepertoire == nullptr || pszRepertoire[0] == 0)
    {
        // A failed query leaves an empty directory rather than whatever the host wrote into the
        // buffer.
        if (pVM->GetRepertoire(szDefaut, GENRE_REPERTOIRE_DEFAUT, 0) == 0)
            szDefaut[0] = 0;
        // Forced terminator: a directory that fills all 262 characters still ends inside the
        // buffer.
        szDefaut[LONGUEUR_REPERTOIRE_VM - 1] = 0;
        // pszRepertoire now points at this stack buffer, so it is used only by the SetRepertoire
        // call below, while this function runs.
        pszRepertoire = szDefaut;
    }
    // Set on every call, so the replica's paths follow the directory this call gives, not one an
    // earlier call gave.
    p->SetRepertoire(pszRepertoire);
    // Only a closed replica is opened; one already open in any mode is left as it is, whatever
    // directory was just set.
    if (bOuvre && p->nGetMode() == MODE_UNIVERSEL_FERME)
    {
        // The host's database context is told first when it has one; without one, or if nPrepare
        // fails, the file is still opened.
        if (IXContexteTQ* pTQ = pVM->pGetContexteTQ(); pTQ != nullptr)
            pTQ->nPrepare();
        // The open's outcome is not returned: callers learn it by testing nGetMode against
        // MODE_UNIVERSEL_FERME afterwards.
        p->bOuvreFichier(p->sCheminDescription().pszGet(), MODE_UNIVERSEL_LOCAL);
    }
    return p;
}

} // namespace

int32_t EntreeHCreeReplicaMaitre(stContexteAppel* pContexte, CXComposante* pComposante,
                                 void** ppParams)
{
    // The profile allows zero or one argument; an absent path is passed as an empty string.
    const char16_t* pszChemin = pContexte->nNbParametres >= 1 ? pszArgumentTexte(ppParams, 0) : u"";
    return RetourneBooleen(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                               return C.bCreeReplicaMaitre(pszChemin);
                           }));
}

int32_t EntreeHCreeReplicaAbonne(stContexteAppel* pContexte, CXComposante* pComposante,
                                 void** ppParams)
{
    const int32_t n = pContexte->nNbParametres;
    // The two names are always present, since the shortest syntax has two parameters; the optional
    // ones fall back to an empty name, -1 and an empty file list. Example: with four arguments
    // pszFichiers is empty and nPortee is the fourth argument widened to 64 bits.
    const char16_t* pszNom = n >= 3 ? pszArgumentTexte(ppParams, 2) : u"";
    const int64_t nPortee = n >= 4 ? int64_t{nArgumentEntier(ppParams, 3)} : -1;
    const char16_t* pszFichiers = n >= 5 ? pszArgumentTexte(ppParams, 4) : u"";
    return RetourneEntier(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                              return C.nCreeReplicaAbonne(pszArgumentTexte(ppParams, 0),
                                                          pszArgumentTexte(ppParams, 1), pszNom,
                                                          nPortee, pszFichiers);
                          }));
}

int32_t EntreeHSynchroniseReplica(stContexteAppel* pContexte, CXComposante* pComposante,
                                  void** ppParams)
{
    // An absent procedure name becomes an empty string, the same form the policy variant below
    // passes.
    const char16_t* pszProcedure =
        pContexte->nNbParametres >= 4 ? pszArgumentTexte(ppParams, 3) : u"";
    return RetourneBooleen(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                               return C.bSynchroniseReplica(
                                   pszArgumentTexte(ppParams, 0), pszArgumentTexte(ppParams, 1),
                                   nArgumentEntier(ppParams, 2), pszProcedure, nullptr);
                           }));
}

int32_t EntreeHSynchroniseReplicaPolitique(stContexteAppel* pContexte, CXComposante* pComposante,
                                           void** ppParams)
{
    // Read before the lambda so that its address stays valid for the whole call; passing it
    // instead of nullptr is what tells bSynchroniseReplica a policy was given. The profile routes
    // here the syntax whose fourth parameter is an integer rather than a procedure name.
    const int32_t nPolitique = nArgumentEntier(ppParams, 3);
    return RetourneBooleen(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                               return C.bSynchroniseReplica(
                                   pszArgumentTexte(ppParams, 0), pszArgumentTexte(ppParams, 1),
                                   nArgumentEntier(ppParams, 2), u"", &nPolitique);
                           }));
}

int32_t EntreeHCreeReplicaTransportable(stContexteAppel* pContexte, CXComposante* pComposante,
                                        void** ppParams)
{
    const char16_t* pszProcedure =
        pContexte->nNbParametres >= 4 ? pszArgumentTexte(ppParams, 3) : u"";
    return RetourneBooleen(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                               return C.bCreeReplicaTransportable(pszArgumentTexte(ppParams, 0),
                                                                  pszArgumentTexte(ppParams, 1),
                                                                  pszProcedure);
                           }));
}

int32_t EntreeHGereReplication(stContexteAppel* pContexte, CXComposante* pComposante,
                               void** ppParams)
{
    return RetourneEntier(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                              return C.nGereReplication(nArgumentEntier(ppParams, 0));
                          }));
}

int32_t EntreeHRplProcedureFiltre(stContexteAppel* pContexte, CXComposante* pComposante,
                                  void** ppParams)
{
    return RetourneBooleen(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                               return C.bProcedureFiltre(pszArgumentTexte(ppParams, 0),
                                                         pszArgumentTexte(ppParams, 1));
                           }));
}

int32_t EntreeHRplDeclareLiaison(stContexteAppel* pContexte, CXComposante* pComposante,
                                 void** ppParams)
{
    return RetourneBooleen(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                               return C.bDeclareLiaison(
                                   pszArgumentTexte(ppParams, 0), pszArgumentTexte(ppParams, 1),
                                   pszArgumentTexte(ppParams, 2), pszArgumentTexte(ppParams, 3));
                           }));
}

int32_t EntreeHRplPasse(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    // The text is read only when the host passed it; otherwise bPasse gets an empty string.
    const bool bTexte = pContexte->nNbParametres >= 1;
    Execute(pContexte, pComposante,
            [&](auto& C) { return C.bPasse(bTexte ? pszArgumentTexte(ppParams, 0) : u""); });
    // The result of bPasse is not handed to the host: this entry gives no value, and a failure
    // shows only through the error Execute leaves.
    return 0;
}

int32_t EntreeHRecreeReplicaAbonne(stContexteAppel* pContexte, CXComposante* pComposante,
                                   void** ppParams)
{
    return RetourneEntier(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                              return C.nRecreeReplicaAbonne(pszArgumentTexte(ppParams, 0),
                                                            pszArgumentTexte(ppParams, 1),
                                                            pszArgumentTexte(ppParams, 2));
                          }));
}

int32_t EntreeReplicOuvre(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    const int32_t n = pContexte->nNbParametres;
    // An absent directory is null, so pReplicaAppel falls back to the application's default
    // folder.
    const char16_t* pszRepertoire = n >= 2 ? pszArgumentTexte(ppParams, 1) : nullptr;
    return RetourneBooleen(
        pContexte, Execute(pContexte, pComposante, [&](auto& C) {
            CReplicaUniverselle* p =
                pReplicaAppel(C, pszArgumentTexte(ppParams, 0), pszRepertoire, false);
            if (p == nullptr)
                return false;
            // Five arguments name a distant library by the third to fifth; one or two open the
            // local description file. The profile offers no three- or four-argument syntax.
            if (n >= 5)
                return p->bOuvreBibliotheque(pszArgumentTexte(ppParams, 2),
                                             pszArgumentTexte(ppParams, 3),
                                             pszArgumentTexte(ppParams, 4), MODE_UNIVERSEL_DISTANT);
            return p->bOuvreFichier(p->sCheminDescription().pszGet(), MODE_UNIVERSEL_LOCAL);
        }));
}

namespace
{
// A value fetched as a reference-counted string, its text copied.
bool bTexteArgument(CXValeur& Valeur, CXChaineW& sTexte)
{
    const char16_t* psz = nullptr;
    uint32_t n = 0;
    // A conversion status at or above STATUT_VALEUR_MEMOIRE, or a non-zero answer from either slot
    // function, counts as failure and leaves sTexte untouched.
    if (Valeur.nConvertit(TYPE_CHAINEVM) >= STATUT_VALEUR_MEMOIRE ||
        Valeur.Slots().pfnGetTexte(&Valeur.Conv(), &psz) != 0 ||
        Valeur.Slots().pfnGetLongueurTexte(&Valeur.Conv(), &n) != 0)
        return false;
    // The length comes from the slot, not from a terminator; a null text gives an empty string
    // whatever length was reported.
    sTexte = CXChaineW(psz != nullptr ? psz : u"", psz != nullptr ? n : 0);
    return true;
}
} // namespace

int32_t EntreeReplicInitialise(stContexteAppel* pContexte, CXComposante* pComposante,
                               void** ppParams)
{
    // n counts the replica name plus every repeated value after it.
    const int32_t n = pContexte->nNbParametres;
    return RetourneBooleen(
        pContexte, Execute(pContexte, pComposante, [&](auto& C) {
            // Opened on demand; a replica still closed afterwards fails the call before any value
            // is read.
            CReplicaUniverselle* p = pReplicaAppel(C, pszArgumentTexte(ppParams, 0), nullptr, true);
            if (p == nullptr || p->nGetMode() == MODE_UNIVERSEL_FERME)
                return false;
            // Server and distant replicas have their description's parameters emptied, so that
            // only this call's values remain; a local one keeps its own.
            if (p->nGetMode() == MODE_UNIVERSEL_SERVEUR || p->nGetMode() == MODE_UNIVERSEL_DISTANT)
                p->pGetDescription()->VideParametres();
            // One pass per value after the name, value i read at host position i + 2. Example:
            // with n = 3, values 0 and 1 come from positions 2 and 3. The first value that cannot
            // be read, turned into text or accepted stops the call before any synchronisation.
            for (int32_t i = 0; i + 1 < n; ++i)
            {
                CXValeur Valeur;
                CXChaineW sTexte;
                if (pContexte->pVM->bLitParametre(i + 2, n, &Valeur, C.pGetErreur()) == 0 ||
                    !bTexteArgument(Valeur, sTexte) ||
                    !p->bValeurInitialisation(i, sTexte.pszGet()))
                    return false;
            }
            // The first synchronisation runs only once every value has been set.
            return p->bPremiereSynchro(nullptr, nullptr);
        }));
}

int32_t EntreeReplicSynchronise(stContexteAppel* pContexte, CXComposante* pComposante,
                                void** ppParams)
{
    // Without a second argument the default options are used.
    const int32_t nOptions =
        pContexte->nNbParametres >= 2 ? nArgumentEntier(ppParams, 1) : OPTION_SYNCHRO_DEFAUT;
    return RetourneBooleen(pContexte, Execute(pContexte, pComposante, [&](auto& C) {
                               CReplicaUniverselle* p =
                                   pReplicaAppel(C, pszArgumentTexte(ppParams, 0), nullptr, true);
                               if (p == nullptr || p->nGetMode() == MODE_UNIVERSEL_FERME)
                                   return false;
                               // An initialised replica synchronises with the options given; one
                               // never initialised gets its first synchronisation instead, which
                               // does not take nOptions.
                               return p->bEstInitialise() != 0
                                          ? p->bSynchronise(nullptr, nullptr, nOptions)
                                          : p->bPremiereSynchro(nullptr, nullptr);
                           }));
}

int32_t EntreeReplicInfo(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    // Declared outside the lambda so it outlives Execute and reaches SetRetour; an unknown kind
    // returns it untouched.
    CXValeur Valeur;
    Execute(pContexte, pComposante, [&](auto& C) {
        CReplicaUniverselle* p = pReplicaAppel(C, pszArgumentTexte(ppParams, 0), nullptr, true);
        // A replica found but still closed counts as absent for the two yes-or-no kinds.
        const bool bOuvert = p != nullptr && p->nGetMode() != MODE_UNIVERSEL_FERME;
        switch (nArgumentEntier(ppParams, 1))
        {
        case INFO_REPLICA_EXISTE:
            Valeur.SetBooleen(bOuvert);
            break;
        case INFO_REPLICA_INITIALISE:
            // bOuvert is tested first, so p is never dereferenced when null.
            Valeur.SetBooleen(bOuvert && p->bEstInitialise() != 0);
            break;
        case INFO_REPLICA_DATE_SYNCHRO:
            // The dates need only a replica found, open or not; a missing one leaves Valeur unset.
            if (p != nullptr)
                Valeur.SetDateHeure(p->DateSynchro());
            break;
        case INFO_REPLICA_DATE_DEMANDE:
            if (p != nullptr)
                Valeur.SetDateHeure(p->DateDemande());
            break;
        default:
            break;
        }
        // The answer travels in Valeur, so the lambda's own result is a placeholder and is
        // discarded.
        return true;
    });
    // Returned as a generic value, so one function can answer both booleans and dates.
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &Valeur, TYPE_VALEUR);
    return 0;
}

int32_t EntreeHRplGestionFichier(stContexteAppel* pContexte, CXComposante* pComposante,
                                 void** ppParams)
{
    // Without a third argument the direction is 3, the value the profile gives rplBidirectionnel.
    const int32_t nSens = pContexte->nNbParametres >= 3 ? nArgumentEntier(ppParams, 2) : 3;
    // As in the other entries that give no value, the outcome is discarded and only the error is
    // left.
    Execute(pContexte, pComposante, [&](auto& C) {
        return C.bGestionFichier(pszArgumentTexte(ppParams, 0), nArgumentEntier(ppParams, 1),
                                 nSens);
    });
    return 0;
}

int32_t EntreeHRplGestionRubrique(stContexteAppel* pContexte, CXComposante* pComposante,
                                  void** ppParams)
{
    Execute(pContexte, pComposante, [&](auto& C) {
        // All three arguments are required by the only syntax the profile gives.
        return C.bGestionRubrique(pszArgumentTexte(ppParams, 0), pszArgumentTexte(ppParams, 1),
                                  nArgumentEntier(ppParams, 2));
    });
    return 0;
}
