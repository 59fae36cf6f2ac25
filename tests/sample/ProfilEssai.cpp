// Profile of QZEssai, a version-14 sample component.
#include "CComposanteEssai.h"
#include "ErreursEssai.h"
#include "FonctionsEssai.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/ProfilComposante.h>
#include <runtime/values/CXValeur.h>

namespace
{
// Component number 99, folded into every function number, constant type word and property number
// below.
constexpr uint32_t NUMERO = 99;

// Each signature lists the return type first, then the argument types, ending with 0: this one
// returns TYPE_ENTIER4 from two TYPE_ENTIER4.
constexpr uint32_t gtabSigAddition2[] = {TYPE_ENTIER4, TYPE_ENTIER4, TYPE_ENTIER4, 0};
constexpr uint32_t gtabSigAddition3[] = {TYPE_ENTIER4, TYPE_ENTIER4, TYPE_ENTIER4, TYPE_ENTIER4, 0};
constexpr uint32_t gtabSigAdditionTextes[] = {TYPE_ENTIER8, TYPE_TEXTE, TYPE_TEXTE, 0};
// Only one integer is listed; further ones come from PARAMETRE_REPETE in the syntax row and are
// fetched by EssaiSomme through the host.
constexpr uint32_t gtabSigSomme[] = {TYPE_ENTIER4, TYPE_ENTIER4, 0};
constexpr uint32_t gtabSigVerifie[] = {TYPE_BOOLEEN, TYPE_ENTIER4, 0};
constexpr uint32_t gtabSigErreur[] = {TYPE_BOOLEEN, TYPE_TEXTE, 0};
constexpr uint32_t gtabSigLibShop[] = {TYPE_BOOLEEN, 0};
// The separator and the first two texts of the list; EssaiJoint reads all of them through the
// host.
constexpr uint32_t gtabSigJoint[] = {TYPE_ENTIER4, TYPE_TEXTE, TYPE_TEXTE, TYPE_TEXTE, 0};
constexpr uint32_t gtabSigInfoVM[] = {TYPE_ENTIER8, TYPE_ENTIER4, 0};
constexpr uint32_t gtabSigCompareTables[] = {TYPE_ENTIER4, TYPE_TEXTE, TYPE_TEXTE, 0};
// A TYPE_VALEUR argument reaches the function as a CXValeur object.
constexpr uint32_t gtabSigTypeValeur[] = {TYPE_ENTIER4, TYPE_VALEUR, 0};
constexpr uint32_t gtabSigConvertit[] = {TYPE_BOOLEEN, TYPE_VALEUR, TYPE_ENTIER4, 0};
constexpr uint32_t gtabSigCopie[] = {TYPE_ENTIER8, TYPE_ENTIER4, 0};

// Three syntaxes of one function; the last field of each row is its argument count, 2, 3 and 2,
// matching the signatures.
const stDefSyntaxe gtabSynAddition[] = {
    {EssaiAddition2, 0, gtabSigAddition2, 2},
    {EssaiAddition3, 0, gtabSigAddition3, 3},
    {EssaiAdditionTextes, 0, gtabSigAdditionTextes, 2},
};
// Count 1 with the repeat flag: one listed argument, any number after it.
const stDefSyntaxe gtabSynSomme[] = {{EssaiSomme, 0, gtabSigSomme, 1 | PARAMETRE_REPETE}};
const stDefSyntaxe gtabSynVerifie[] = {{EssaiVerifie<ERREUR_ESSAI_NEGATIF>, 0, gtabSigVerifie, 1}};
const stDefSyntaxe gtabSynErreur[] = {{EssaiErreur, 0, gtabSigErreur, 1}};
const stDefSyntaxe gtabSynLibShop[] = {{EssaiLibShop, 0, gtabSigLibShop, 0}};
// Three listed texts, then repeats.
const stDefSyntaxe gtabSynJoint[] = {{EssaiJoint, 0, gtabSigJoint, 3 | PARAMETRE_REPETE}};
const stDefSyntaxe gtabSynInfoVM[] = {{EssaiInfoVM, 0, gtabSigInfoVM, 1}};
const stDefSyntaxe gtabSynCompareTables[] = {{EssaiCompareTables, 0, gtabSigCompareTables, 2}};
const stDefSyntaxe gtabSynTypeValeur[] = {{EssaiTypeValeur, 0, gtabSigTypeValeur, 1}};
const stDefSyntaxe gtabSynConvertit[] = {{EssaiConvertit, 0, gtabSigConvertit, 2}};
const stDefSyntaxe gtabSynCopie[] = {{EssaiCopie, 0, gtabSigCopie, 1}};

// The first nNumeroFonction argument equals the row's syntax count (3 for the addition table, 1
// elsewhere) and the last is the function's index; EssaiAjoute shares index 0 and the syntax table
// of EssaiAddition, giving one function two names.
const stDefFonction gtabFonctions[] = {
    {"EssaiAddition", "TestAdd", 0x28400, nNumeroFonction(3, NUMERO, 0), gtabSynAddition},
    {"EssaiSomme", "TestSum", 0x28418, nNumeroFonction(1, NUMERO, 1), gtabSynSomme},
    {"EssaiVerifie", "TestCheck", 0x28600, nNumeroFonction(1, NUMERO, 2), gtabSynVerifie},
    {"EssaiErreur", "TestError", 0x28601, nNumeroFonction(1, NUMERO, 3), gtabSynErreur},
    {"EssaiLibShop", "TestLibShop", 0x20600, nNumeroFonction(1, NUMERO, 4), gtabSynLibShop},
    {"EssaiAjoute", "TestAdd", 0x428601, nNumeroFonction(3, NUMERO, 0), gtabSynAddition},
    {"EssaiJoint", "TestJoin", 0x28618, nNumeroFonction(1, NUMERO, 6), gtabSynJoint},
    {"EssaiInfoVM", "TestVMInfo", 0x28619, nNumeroFonction(1, NUMERO, 7), gtabSynInfoVM},
    {"EssaiCompareTables", "TestCompareTables", 0x28600, nNumeroFonction(1, NUMERO, 8),
     gtabSynCompareTables},
    {"EssaiTypeValeur", "TestValueType", 0x28600, nNumeroFonction(1, NUMERO, 9), gtabSynTypeValeur},
    {"EssaiConvertit", "TestConvert", 0x28600, nNumeroFonction(1, NUMERO, 10), gtabSynConvertit},
    {"EssaiCopie", "TestCopy", 0x28600, nNumeroFonction(1, NUMERO, 11), gtabSynCopie},
};

// The last field packs the type above the component number, e.g. TYPE_ENTIER4 << 8 | 99; the text
// constant stores the address of its UTF-16 literal as an integer.
const stDefConstante gtabConstantes[] = {
    {"essaiUn", "testOne", 0x10, 1, TYPE_ENTIER4 << 8 | NUMERO},
    {"essaiTexte", "testText", 0x218, reinterpret_cast<uintptr_t>(u"bonjour"),
     TYPE_TEXTE << 8 | NUMERO},
    {"essaiVide", "testEmpty", 0x610, 0, TYPE_AUCUN << 8 | NUMERO},
};

// Property numbers combine type, component number and an index from 1 to 4; index 4 is the
// TYPE_VALEUR property.
const stDefPropriete gtabProprietes[] = {
    {"EssaiCompteur", "TestCounter", 0x10, nNumeroPropriete(TYPE_ENTIER4, NUMERO, 1)},
    {"EssaiActif", "TestActive", 0x18, nNumeroPropriete(TYPE_BOOLEEN, NUMERO, 2)},
    {"EssaiLecture", "TestReadOnly", 0x210, nNumeroPropriete(TYPE_ENTIER4, NUMERO, 3)},
    {"EssaiValeur", "TestValue", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 4)},
};

// 990001 stands twice: the first row is the one used.
const STErrorDef gstErrorDef[] = {
    {ERREUR_ESSAI_NEGATIF, 1, 0, 2},
    {ERREUR_ESSAI_DEMANDEE, 2, 0, 3},
    {ERREUR_ESSAI_LECTURE_SEULE, 3, 0, 2},
    {ERREUR_ESSAI_NEGATIF, 2, 0, 3},
    {ERREUR_ESSAI_SANS_ERREUR, 0, 0, 1},
    {ERREUR_ESSAI_PAS_NOMBRE, 5, 0, 2},
    {ERREUR_ESSAI_CONVERSION, ID_MESSAGE_CONVERSION_VALEUR, 0, 2},
};

// Message number, French text, English text; %1!d! inserts argument 1 formatted as a decimal
// integer.
const stMessageModule gtabMessages[] = {
    {1, u"La valeur %1!d! est négative.", u"The value %1!d! is negative."},
    {2, u"Erreur demandée par %2 : %1", u"Error asked by %2: %1"},
    {3, u"La propriété %1 est en lecture seule.", u"Property %1 is read-only."},
    {4, u"abcdefghijklmnopqrstuvwxyz0123", u"abcdefghijklmnopqrstuvwxyz0123"},
    {5, u"Le texte %1 n'est pas un nombre.", u"The text %1 is not a number."},
};
} // namespace

// Row counts come from nNombreLignes, so a new table row needs no count change; bErreursTriees is
// false because the error rows repeat an id and follow no order; CComposanteEssai::pCree creates
// the object EssaiConvertit's cast relies on.
const stProfilComposante gstProfilComposante = {
    .nNumero = NUMERO,
    .nValeur = 200,
    .nDisposition = 5,
    .pszNomCourt = u"QZEssai",
    .pszNomComposante = u"QZESSAI.DLL",
    .pszVersion = u"14.00Zz",
    .tabDescription = {u"Fonctions d'essai", u"Test functions"},
    .nLibShop = 9,
    .bRappelMessages = true,
    .bFabriqueNumerique = true,
    .bValeurHote9 = true,
    .bPrevientDetache = true,
    .bCopieType16Stricte = false,
    .bSansTypeNumerique = false,
    .pFonctions = gtabFonctions,
    .nNbFonctions = nNombreLignes(gtabFonctions),
    .pConstantes = gtabConstantes,
    .nNbConstantes = nNombreLignes(gtabConstantes),
    .pProprietes = gtabProprietes,
    .nNbProprietes = nNombreLignes(gtabProprietes),
    .pErreurs = gstErrorDef,
    .nNbErreurs = nNombreLignes(gstErrorDef),
    .bErreursTriees = false,
    .pMessages = gtabMessages,
    .nNbMessages = nNombreLignes(gtabMessages),
    .pMessagesAnsi = nullptr,
    .nNbMessagesAnsi = 0,
    .pfnCreeComposante = CComposanteEssai::pCree,
    .pfnFabrique = pFabriqueEssai,
    .pfnAttache = nullptr,
};
