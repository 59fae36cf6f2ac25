// Profile of QZEssaiAnsi, a sample component whose messages are a plain code page 1252 block,
// whose error table is sorted, whose properties go through a cache and whose values copy as the
// device access build's do.
#include "CComposanteEssai.h"
#include "ErreursEssai.h"
#include "FonctionsEssai.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/ProfilComposante.h>

namespace
{
// Component number 97, folded into this profile's function and property numbers.
constexpr uint32_t NUMERO = 97;

constexpr uint32_t gtabSigVerifie[] = {TYPE_BOOLEEN, TYPE_ENTIER4, 0};
// Each profile instantiates EssaiVerifie with its own error id, here the ANSI one.
const stDefSyntaxe gtabSynVerifie[] = {
    {EssaiVerifie<ERREUR_ESSAI_ANSI_NEGATIF>, 0, gtabSigVerifie, 1}};
constexpr uint32_t gtabSigCopie[] = {TYPE_ENTIER8, TYPE_ENTIER4, 0};
const stDefSyntaxe gtabSynCopie[] = {{EssaiCopie, 0, gtabSigCopie, 1}};

// Only EssaiVerifie and EssaiCopie are listed, so EssaiConvertit's cast to CComposanteEssai never
// meets the cache component created below.
const stDefFonction gtabFonctions[] = {
    {"EssaiAnsiVerifie", "AnsiTestCheck", 0x28600, nNumeroFonction(1, NUMERO, 0), gtabSynVerifie},
    {"EssaiAnsiCopie", "AnsiTestCopy", 0x28600, nNumeroFonction(1, NUMERO, 1), gtabSynCopie},
};

// A 64-bit integer property and a text property, indices 1 and 2.
const stDefPropriete gtabProprietes[] = {
    {"EssaiAnsiTotal", "AnsiTestTotal", 0x10, nNumeroPropriete(TYPE_ENTIER8, NUMERO, 1)},
    {"EssaiAnsiNom", "AnsiTestName", 0x18, nNumeroPropriete(TYPE_TEXTE, NUMERO, 2)},
};

// The rows must stay in the ascending id order that bErreursTriees declares; 970001 has message 0.
const STErrorDef gstErrorDef[] = {
    {970001, 0, 0, 1},
    {ERREUR_ESSAI_ANSI_NEGATIF, 1, 0, 2},
    {ERREUR_ESSAI_ANSI_IMPOSSIBLE, 2, 0, 3},
};

// Narrow byte strings with accented letters escaped as single bytes, read through pMessagesAnsi
// instead of the UTF-16 table.
const stMessageModuleAnsi gtabMessages[] = {
    {1, "La valeur %1!d! est n\xE9gative."},
    {2, "Op\xE9ration impossible."},
};
} // namespace

// Messages come only from the ANSI table, the error table is marked sorted, and components are
// created by CComposanteCache::pCree.
const stProfilComposante gstProfilComposante = {
    .nNumero = NUMERO,
    .nValeur = 158,
    .nDisposition = 5,
    .pszNomCourt = u"QZEssaiAnsi",
    .pszNomComposante = u"QZESSAIANSI.DLL",
    .pszVersion = u"14.00Zy",
    .tabDescription = {u"Essai ansi", u"Ansi test"},
    .nLibShop = 9,
    .bRappelMessages = false,
    .bFabriqueNumerique = false,
    .bValeurHote9 = true,
    .bPrevientDetache = false,
    .bCopieType16Stricte = true,
    .bSansTypeNumerique = false,
    .pFonctions = gtabFonctions,
    .nNbFonctions = nNombreLignes(gtabFonctions),
    .pConstantes = nullptr,
    .nNbConstantes = 0,
    .pProprietes = gtabProprietes,
    .nNbProprietes = nNombreLignes(gtabProprietes),
    .pErreurs = gstErrorDef,
    .nNbErreurs = nNombreLignes(gstErrorDef),
    .bErreursTriees = true,
    .pMessages = nullptr,
    .nNbMessages = 0,
    .pMessagesAnsi = gtabMessages,
    .nNbMessagesAnsi = nNombreLignes(gtabMessages),
    .pfnCreeComposante = CComposanteCache::pCree,
    .pfnFabrique = nullptr,
    .pfnAttache = nullptr,
};
