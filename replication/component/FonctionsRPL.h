// Entry points of the replication component's language functions.
#pragma once

#include <runtime/frame/ContexteAppel.h>

#include <cstdint>

// Declared only, since the entry points take it by pointer.
class CXComposante;

// Gives every entry point the one signature the profile's syntax rows hold; the #undef below keeps
// the macro out of files that include this header.
#define QZ_ENTREE_RPL(Nom)                                                                         \
    int32_t Nom(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);

QZ_ENTREE_RPL(EntreeHCreeReplicaMaitre)
QZ_ENTREE_RPL(EntreeHCreeReplicaAbonne)
QZ_ENTREE_RPL(EntreeHSynchroniseReplica)
QZ_ENTREE_RPL(EntreeHSynchroniseReplicaPolitique)
QZ_ENTREE_RPL(EntreeHCreeReplicaTransportable)
QZ_ENTREE_RPL(EntreeHGereReplication)
QZ_ENTREE_RPL(EntreeHRplProcedureFiltre)
QZ_ENTREE_RPL(EntreeHRplDeclareLiaison)
QZ_ENTREE_RPL(EntreeHRplPasse)
QZ_ENTREE_RPL(EntreeHRecreeReplicaAbonne)
QZ_ENTREE_RPL(EntreeReplicOuvre)
QZ_ENTREE_RPL(EntreeReplicInitialise)
QZ_ENTREE_RPL(EntreeReplicSynchronise)
QZ_ENTREE_RPL(EntreeReplicInfo)
QZ_ENTREE_RPL(EntreeHRplGestionFichier)
QZ_ENTREE_RPL(EntreeHRplGestionRubrique)

#undef QZ_ENTREE_RPL
