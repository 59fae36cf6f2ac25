// Temporary views under names of their own.
#include "VueTemporaire.h"

#include "CComposanteReplication.h"
#include "ContexteTQ.h"

namespace
{
// Views the engine's records are loaded into: every item, no file written.
constexpr int32_t MODE_VUE = 2;
} // namespace

bool bCreeVueTemporaire(CComposanteReplication& C, IXContexteTQ* pContexte,
                        const char16_t* pszFichier, const char16_t* pszGenre, CXChaineW& sVue)
{
    sVue.Formate(u"%s_%s%u", pszFichier, pszGenre, C.nNumeroVue());
    if (sVue.bEstVide())
        return false;
    if (pContexte->bCreeVue(sVue.pszGet(), pszFichier, u"*", 0, 0, MODE_VUE, 0) != 0)
        return true;
    return pContexte->bSupprimeVue(sVue.pszGet()) != 0 &&
           pContexte->bCreeVue(sVue.pszGet(), pszFichier, u"*", 0, 0, MODE_VUE, 0) != 0;
}
