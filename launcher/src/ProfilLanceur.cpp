// The launcher's profile for the runtime library it is built on: a program with no language
// tables and no component object.
#include <runtime/frame/ProfilComposante.h>

const stProfilComposante gstProfilComposante = {
    .nNumero = 0,
    .nValeur = 0,
    .nDisposition = 5,
    .pszNomCourt = u"QZExe",
    .pszNomComposante = u"QZEXE.EXE",
    .pszVersion = u"14.00Zx",
    .tabDescription = {u"Lanceur", u"Launcher"},
};
