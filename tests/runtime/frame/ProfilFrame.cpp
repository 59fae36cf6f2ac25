// The profile the frame's own tests run under: no tables, and a component class that overrides
// only what every component must, so that its objects answer with the base slots.
#include <runtime/frame/CXComposante.h>
#include <runtime/frame/ProfilComposante.h>

namespace
{
class CComposanteCadre final : public CXComposante
{
public:
    QZ_DESTRUCTEUR_COMPOSANTE(CComposanteCadre)
};
} // namespace

const stProfilComposante gstProfilComposante = {
    .nNumero = 96,
    .nValeur = 1,
    .nDisposition = 5,
    .pszNomCourt = u"QZCadre",
    .pszNomComposante = u"QZCADRE.DLL",
    .pszVersion = u"14.00Zx",
    .tabDescription = {u"Cadre", u"Frame"},
    .nLibShop = 9,
    .bValeurHote9 = true,
    .bPrevientDetache = true,
    .pfnCreeComposante = CComposanteCadre::pCree,
};
