// The profile the frame's own tests run under: no tables, no objects.
#include <runtime/ProfilComposante.h>

const stProfilComposante gstProfilComposante = {
    .nNumero = 96,
    .nValeur = 1,
    .nDisposition = 5,
    .pszNomCourt = u"QZCadre",
    .pszNomComposante = u"QZCADRE.DLL",
    .pszVersion = u"14.00Zx",
    .tabDescription = {u"Cadre", u"Frame"},
};
