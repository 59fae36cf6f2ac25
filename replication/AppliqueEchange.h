// Applying a received exchange file to the data: every entry's tables checked first, then the
// operations applied with their keys left in the sets of every generation the next
// synchronisation file keeps, whose header is written again.
#pragma once

class CComposanteReplication;
class CFichierEchange;
class CFichierSynchro;
class IXContexteTQ;

bool bAppliqueEchange(CComposanteReplication& C, IXContexteTQ* pContexte, CFichierSynchro& Suivant,
                      CFichierEchange& Echange);
