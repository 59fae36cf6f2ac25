// Applying a received exchange file to the data: every entry's tables checked first, then the
// operations applied with their keys left in the sets of every generation the next
// synchronisation file keeps, whose header is written again.
#pragma once

class CComposanteReplication;
class CFichierEchange;
class CFichierSynchro;
class IXContexteTQ;

// Every entry's tables and records and every snapshot block the application reads, checked
// before anything is written; the entries' tables are let go again.
bool bVerifieEchange(CComposanteReplication& C, IXContexteTQ* pContexte, CFichierSynchro& Suivant,
                     CFichierEchange& Echange);
// bRecree: the first exchange of a recreated subscriber, whose records are the replica's own.
// pCourant: the synchronisation file Suivant is made from, whose acknowledged generations the
// application reads too (none in a first synchronisation).
bool bAppliqueEchange(CComposanteReplication& C, IXContexteTQ* pContexte, CFichierSynchro& Suivant,
                      CFichierEchange& Echange, bool bRecree = false,
                      CFichierSynchro* pCourant = nullptr);
