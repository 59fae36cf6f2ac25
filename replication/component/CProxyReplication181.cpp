/*
 * Deletes the proxy and builds objects for identifiers 181 and 182, null for any other.
 */
#include "CProxyReplication181.h"

#include "CReplicaUniverselle.h"

void CProxyReplication181::Detruit()
{
    delete this;
}

void* CProxyReplication181::pFabrique(int32_t nId)
{
    if (nId == 181)
        return new CProxyReplication181;
    if (nId == 182)
        return CReplicaUniverselle::pCreeObjet();
    return nullptr;
}
