// The replication server's steps of a universal replica, until they are built: they fail.
#include "CComposanteReplication.h"
#include "CReplicaUniverselle.h"
#include "ErreursRPL.h"

bool CReplicaUniverselle::bPremiereSynchroServeur()
{
    if (m_pComposante != nullptr)
        m_pComposante->SetErreur(ERREUR_RPL_INTERNE);
    return false;
}

bool CReplicaUniverselle::bSynchroniseServeur(int32_t)
{
    if (m_pComposante != nullptr)
        m_pComposante->SetErreur(ERREUR_RPL_INTERNE);
    return false;
}
