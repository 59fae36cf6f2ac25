// A side restored from a copy: once an exchange between a replica's two sides shows that one of
// them went back to older files, every later exchange between them is refused, made or applied,
// until the subscriber is recreated. The headers show it once (a sequence met again with another
// time, an acknowledgement of a generation the receiver never kept) but not always again: the
// restored side's numbering steps past the partner's. So the side that saw it keeps it, in a file
// of its own beside its description that no partner reads: "<replica>_M.rst" on the master,
// "<replica>_A.rst" on a subscriber.
#pragma once

#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CComposanteReplication;
class CFichierSynchro;

// The file that keeps the state for the replica of that file-name form, in the description's
// directory, on the master's side or a subscriber's.
CXChaineW sCheminRestauration(const CXChaineW& sRepertoire, const char16_t* pszNomFichier,
                              bool bMaitre);
bool bRestauree(const CXChaineW& sChemin);
// The state kept, naming the exchange that showed it (a file that cannot be written leaves the
// refusal of this exchange, which the headers give again while nothing changed).
void MarqueRestauree(const CXChaineW& sChemin, const char16_t* pszEchange);
// The state forgotten: the subscriber was recreated.
void OublieRestauration(const CXChaineW& sChemin);
// The refusal: error 180060 naming the replica, with the recovery.
void EchecRestauree(CComposanteReplication& C, const char16_t* pszTag, const char16_t* pszReplica);

// Whether an exchange's acknowledgement (the sequence and time of an exchange this side made) is
// one of the generations the current synchronisation file keeps. A generation takes its time
// when its exchange is made: the exchange's own time, up to a second later for files written by
// earlier versions. An acknowledgement of sequence 0 (nothing received yet) is always known.
bool bAcquittementConnu(CFichierSynchro& Courant, int32_t nSequence, uint32_t nTemps);
