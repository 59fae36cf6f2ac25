// The temporary views the engine loads received records into while it checks and applies an
// exchange.
#pragma once

#include <runtime/strings/CXChaineW.h>

class CComposanteReplication;
class IXContexteTQ;

// A view over every item of the file named after it, the kind ("Vue", "Verif") and the
// component's next number, so that no earlier view holds the name: a view whose deletion failed
// stays declared, and one made later under its name would be refused. A view of that name that
// is there all the same (left by an earlier component on the context) is dropped first. False
// when the view cannot be made (the context's error is left for the caller).
bool bCreeVueTemporaire(CComposanteReplication& C, IXContexteTQ* pContexte,
                        const char16_t* pszFichier, const char16_t* pszGenre, CXChaineW& sVue);
