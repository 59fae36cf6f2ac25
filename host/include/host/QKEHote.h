// The host's library-call interface: a native module binds it, opens a compiled library carried
// in its resources and calls the library's procedures by name with pushed values. The stand-in's
// libraries carry no code: their procedures are the ones declared here (docs/platform.md).
#pragma once

#include "host/ProceduresHote.h"

#include <cstdint>
#include <string>

namespace hote
{

// A procedure of the opened libraries; names compare without regard to case.
void DeclareProcedureQZL(const std::u16string& sNom, PFN_PROCEDURE pfn);
// The declared procedure of that name, as a call through the library finds it; empty when none.
PFN_PROCEDURE ProcedureQZL(const std::u16string& sNom);
// The replication library's twelve procedures, talking to the replication server that bInit
// names (docs/platform.md); its instances start anew.
void DeclareBibliothequeRPL();
// The answer nQKEInitEx gives from now on (0: success).
void FixeReponseInitQKE(int32_t nReponse);

struct stEtatQKE
{
    int nInits = 0;
    int nTermes = 0;
    int nOuvertures = 0; // libraries opened with nQKEOuvreQZLRes
    int nReprises = 0;
    bool bOuverte = false;
};
const stEtatQKE& EtatQKE();
// No library, no procedure, no pushed value, counts at 0, nQKEInitEx answering 0.
void ReinitialiseQKE();

} // namespace hote
