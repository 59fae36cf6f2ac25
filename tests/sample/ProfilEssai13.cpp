// Profile of QZEssai13, a sample component of the version-13 build (table layout 3).
#include "CComposanteEssai.h"
#include "ErreursEssai.h"
#include "FonctionsEssai.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/ProfilComposante.h>

namespace
{
// Component number 98, folded into this profile's function numbers and constant words.
constexpr uint32_t NUMERO = 98;

// Layout-3 syntax rows hold the function, its argument types inline, 0, the argument count and the
// return type last, instead of a zero-ended list with the return type first.
const stDefSyntaxe13 gtabSynAddition[] = {
    {EssaiAddition2, {TYPE_ENTIER4, TYPE_ENTIER4}, 0, 2, TYPE_ENTIER4}};
const stDefSyntaxe13 gtabSynVerifie[] = {
    {EssaiVerifie<ERREUR_ESSAI13_NEGATIF>, {TYPE_ENTIER4}, 0, 1, TYPE_BOOLEEN}};
const stDefSyntaxe13 gtabSynCopie[] = {{EssaiCopie, {TYPE_ENTIER4}, 0, 1, TYPE_ENTIER8}};
// EssaiConvertitTexte takes a text and a target type word and returns an integer.
const stDefSyntaxe13 gtabSynConvertit[] = {
    {EssaiConvertitTexte, {TYPE_TEXTE, TYPE_ENTIER4}, 0, 2, TYPE_ENTIER4}};

// Each function has one syntax, so every nNumeroFonction starts with 1.
const stDefFonction gtabFonctions[] = {
    {"Essai13Addition", "Test13Add", 0x28400, nNumeroFonction(1, NUMERO, 0), gtabSynAddition},
    {"Essai13Verifie", "Test13Check", 0x28600, nNumeroFonction(1, NUMERO, 1), gtabSynVerifie},
    {"Essai13Copie", "Test13Copy", 0x28600, nNumeroFonction(1, NUMERO, 2), gtabSynCopie},
    {"Essai13Convertit", "Test13Convert", 0x28600, nNumeroFonction(1, NUMERO, 3), gtabSynConvertit},
};

const stDefConstante gtabConstantes[] = {
    {"essai13Un", "test13One", 0x10, 1, TYPE_ENTIER4 << 8 | NUMERO},
    {"essai13Deux", "test13Two", 0x10, 2, TYPE_ENTIER4 << 8 | NUMERO},
};

// The third field repeats the error id, where the QZEssai rows hold 0.
const STErrorDef gstErrorDef[] = {
    {ERREUR_ESSAI13_NEGATIF, 1, ERREUR_ESSAI13_NEGATIF, 2},
};

const stMessageModule gtabMessages[] = {
    {1, u"La valeur %1!d! est négative.", u"The value %1!d! is negative."},
};
} // namespace

// Table layout 3, no properties and no factory; components are still created by
// CComposanteEssai::pCree.
const stProfilComposante gstProfilComposante = {
    .nNumero = NUMERO,
    .nValeur = 12,
    .nDisposition = 3,
    .pszNomCourt = u"QZEssai13",
    .pszNomComposante = u"QZESSAI13.DLL",
    .pszVersion = u"13.00Zz",
    .tabDescription = {u"Essai 13", u"Test 13"},
    .nLibShop = 9,
    .bRappelMessages = true,
    .bFabriqueNumerique = false,
    .bValeurHote9 = false,
    .bPrevientDetache = true,
    .bCopieType16Stricte = false,
    .bSansTypeNumerique = true,
    .pFonctions = gtabFonctions,
    .nNbFonctions = nNombreLignes(gtabFonctions),
    .pConstantes = gtabConstantes,
    .nNbConstantes = nNombreLignes(gtabConstantes),
    .pProprietes = nullptr,
    .nNbProprietes = 0,
    .pErreurs = gstErrorDef,
    .nNbErreurs = nNombreLignes(gstErrorDef),
    .bErreursTriees = false,
    .pMessages = gtabMessages,
    .nNbMessages = nNombreLignes(gtabMessages),
    .pMessagesAnsi = nullptr,
    .nNbMessagesAnsi = 0,
    .pfnCreeComposante = CComposanteEssai::pCree,
    .pfnFabrique = nullptr,
    .pfnAttache = nullptr,
};
