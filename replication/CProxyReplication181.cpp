/*
 * Creates this replication proxy only for identifier 181; Detruit deletes it.
 */
#include "CProxyReplication181.h"

void CProxyReplication181::Detruit()
{
    delete this;
}

void* CProxyReplication181::pFabrique(int32_t nId)
{
    if (nId == 181)
        return new CProxyReplication181;
    return nullptr;
}
