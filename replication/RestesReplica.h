// What a run stopped on the way (a kill, a device switched off) leaves of a replica beside its
// description, removed by the replica's next synchronisation.
#pragma once

#include <runtime/strings/CXChaineW.h>

// In the description's directory: the replica's synchronisation files of that side that the
// description does not name (pszSynchroNomme, a file name), the provisional files ("~") of its
// exchanges made on that side, and the description's own provisional file. Several replicas may
// share the directory: only names built from this replica's file-name form are touched.
void SupprimeRestesReplica(const CXChaineW& sRepertoire, const char16_t* pszNomFichier,
                           bool bMaitre, const char16_t* pszSynchroNomme,
                           const char16_t* pszDescription);
