// Profile of ZN130OLE, the ActiveX/OLE component (version-13 build): its numbers, texts,
// function and constant tables, error definitions, factory and attach and detach work.
#include "AtlHote.h"
#include "CComposanteOLE.h"
#include "GlobalesOLE.h"
#include "ParametresAutomation.h"
#include "ProxyOLE.h"
#include "TextesOLE.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/ProfilComposante.h>

#include <platform/Com.h>
#include <platform/Module.h>

namespace
{
// The component number 13, also reported by the proxies' nGetNumeroComposante and passed into each
// function number and constant type below.
constexpr uint32_t NUMERO = NUMERO_COMPOSANTE_OLE;
constexpr uint32_t DRAPEAUX_FONCTION = 0x28618;

// Each syntax row lists a handler, the parameter types, a count equal to the number of those
// types, and the return type. Rows with a null handler carry no code in this file.
const stDefSyntaxe13 gtabSyn0[] = {{nullptr, {TYPE_TEXTE, TYPE_TEXTE}, 0, 2, TYPE_BOOLEEN}};
const stDefSyntaxe13 gtabSyn1[] = {{nullptr, {TYPE_TEXTE}, 0, 1, TYPE_BOOLEEN}};
const stDefSyntaxe13 gtabSyn3[] = {
    {nullptr, {TYPE_TEXTE, TYPE_TEXTE}, 0, 2, TYPE_BOOLEEN},
    {nullptr, {TYPE_TEXTE, TYPE_TEXTE, TYPE_BOOLEEN}, 0, 3, TYPE_BOOLEEN}};
const stDefSyntaxe13 gtabSyn5[] = {{nullptr, {TYPE_TEXTE}, 0, 1, TYPE_BOOLEEN},
                                   {nullptr, {TYPE_TEXTE, TYPE_BOOLEEN}, 0, 2, TYPE_BOOLEEN}};
const stDefSyntaxe13 gtabSyn6[] = {{nullptr, {TYPE_TEXTE, TYPE_TEXTE}, 0, 2, TYPE_BOOLEEN},
                                   {nullptr, {TYPE_TEXTE}, 0, 1, TYPE_CHAINEVM}};
const stDefSyntaxe13 gtabSyn8[] = {{nullptr, {}, 0, 0, TYPE_CHAINEVM}};
const stDefSyntaxe13 gtabSyn9[] = {{nullptr, {TYPE_TEXTE}, 0, 1, TYPE_RETOUR13}};
// The two syntaxes of AutomationParameter: one integer reads an option, while an integer and any
// value set it.
const stDefSyntaxe13 gtabSyn10[] = {
    {pGetFonctionAutomationParametre, {TYPE_ENTIER4}, 0, 1, TYPE_VALEUR},
    {SetFonctionAutomationParametre, {TYPE_ENTIER4, TYPE_VALEUR}, 0, 2, TYPE_VALEUR}};

// The first argument of nNumeroFonction equals the number of rows in that function's syntax table
// (1 or 2). The third argument is the row's position in this table, 0 to 10. Names split right
// after "\xE9" keep the next "e", itself a hex digit, out of the escape, which would otherwise
// absorb it into one value.
const stDefFonction gtabFonctions[] = {
    {"OLECharge", "OLELoad", DRAPEAUX_FONCTION, nNumeroFonction(1, NUMERO, 0), gtabSyn0},
    {"OLEColle", "OLEPaste", DRAPEAUX_FONCTION, nNumeroFonction(1, NUMERO, 1), gtabSyn1},
    {"OLECopie", "OLECopy", DRAPEAUX_FONCTION, nNumeroFonction(1, NUMERO, 2), gtabSyn1},
    {"OLECr\xE9"
     "eCopie",
     "OLECreateCopy", DRAPEAUX_FONCTION, nNumeroFonction(2, NUMERO, 3), gtabSyn3},
    {"OLECr\xE9"
     "eVide",
     "OLECreateEmpty", DRAPEAUX_FONCTION, nNumeroFonction(2, NUMERO, 4), gtabSyn3},
    {"OLEEdite", "OLEActivate", DRAPEAUX_FONCTION, nNumeroFonction(2, NUMERO, 5), gtabSyn5},
    {"OLEJoue", "OLEPlay", DRAPEAUX_FONCTION, nNumeroFonction(2, NUMERO, 6), gtabSyn6},
    {"OLESauve", "OLESave", DRAPEAUX_FONCTION, nNumeroFonction(1, NUMERO, 7), gtabSyn0},
    {"OLEServeur", "OLEServer", DRAPEAUX_FONCTION, nNumeroFonction(1, NUMERO, 8), gtabSyn8},
    {"ObjetActif", "GetActiveObject", DRAPEAUX_FONCTION, nNumeroFonction(1, NUMERO, 9), gtabSyn9},
    {"AutomationParam\xE8"
     "tre",
     "AutomationParameter", DRAPEAUX_FONCTION, nNumeroFonction(2, NUMERO, 10), gtabSyn10},
};

// Values 1 and 2 are the option numbers AutomationParameter accepts. The type field puts
// TYPE_ENTIER4 above the low byte and the component number in it, as TYPE_ENTIER4 << 8 | 13.
const stDefConstante gtabConstantes[] = {
    {"apIndiceBaseTableau", "apArrayBaseSubscript", 0x218, 1, TYPE_ENTIER4 << 8 | NUMERO},
    {"apTableauParValeur", "apArrayByValue", 0x218, 2, TYPE_ENTIER4 << 8 | NUMERO},
};

// Each row ties an error number from 130001 to 130008 to a message number of gtabMessages below;
// for example, 130003 goes with 1235.
const STErrorDef gstErrorDef[] = {
    {130001, 1189, 130001, 3}, {130002, 1186, 130002, 3}, {130003, 1235, 130003, 3},
    {130004, 1194, 130004, 3}, {130005, 3653, 130005, 3}, {130006, 3685, 130006, 3},
    {130007, 3686, 130007, 3}, {130008, 3693, 130008, 3},
};

// Texts of the error definitions; the raising code gives the inserts.
const stMessageModule gtabMessages[] = {
    {1186, u"Le type de la valeur n'a pas de forme OLE : elle ne peut pas \u00eatre pass\u00e9e.",
     u"The value's type has no OLE form: it cannot be passed."},
    {1187, u"Le param\u00e8tre %1!d! n'a pas pu \u00eatre converti.",
     u"Parameter %1!d! could not be converted."},
    {1189, u"L'appel de %1 sur l'objet d'automation a \u00e9chou\u00e9.",
     u"The call of %1 on the automation object failed."},
    {1194, u"La propri\u00e9t\u00e9 index\u00e9e %1 n'a pas pu \u00eatre lue ou affect\u00e9e.",
     u"The indexed property %1 could not be read or assigned."},
    {1204, u"%1 (%2 lu comme m\u00e9thode ou propri\u00e9t\u00e9)",
     u"%1 (%2 read as a method or property)"},
    {1205, u"%1 (propri\u00e9t\u00e9 %2 lue)", u"%1 (property %2 read)"},
    {1206, u"%1 (m\u00e9thode %2 appel\u00e9e)", u"%1 (method %2 called)"},
    {1207, u"%1 (propri\u00e9t\u00e9 %2 affect\u00e9e)", u"%1 (property %2 assigned)"},
    {1235, u"La valeur OLE n'a pas de forme dans le langage.",
     u"The OLE value has no form in the language."},
    {3653, u"La valeur OLE est une erreur sans code.",
     u"The OLE value is an error without a code."},
    {3685, u"L'\u00e9v\u00e9nement %1 n'existe pas sur l'objet d'automation.",
     u"The event %1 does not exist on the automation object."},
    {3686, u"Impossible de se connecter aux \u00e9v\u00e9nements de l'objet d'automation.",
     u"Cannot connect to the events of the automation object."},
    {3693, u"L'identifiant d'interface %1 n'est pas valide.",
     u"The interface identifier %1 is not valid."},
};

// COM is set up for the multithreaded apartment before the ATL module is initialised, and the text
// language is reset to 0.
void AttacheOLE()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    AtlModuleInit();
    gnLangueTexteOLE = 0;
}

// The font library is freed while its handle is still held, before the reset below replaces every
// global with a freshly constructed stGlobalesOLE. ATL is terminated last.
void DetacheOLE()
{
    // Atoms of a host that never released its services, and the font library, go with the
    // module.
    if (gstGlobalesOLE.nUtilisateursAtomes > 0)
    {
        GlobalDeleteAtom(gstGlobalesOLE.nAtomeConteneur);
        GlobalDeleteAtom(gstGlobalesOLE.nAtomeOCX);
    }
    if (gstGlobalesOLE.hModulePolice != nullptr)
        FreeLibrary(gstGlobalesOLE.hModulePolice);
    gstGlobalesOLE = stGlobalesOLE();
    AtlModuleTerm();
}

// Each binding adds both global atoms again, which raises their system reference counts, and
// counts one more user. ServicesLiberes undoes one binding.
void ServicesLies()
{
    gstGlobalesOLE.nAtomeConteneur = GlobalAddAtomW(u"QZContainer");
    gstGlobalesOLE.nAtomeOCX = GlobalAddAtomW(u"QZOCX");
    ++gstGlobalesOLE.nUtilisateursAtomes;
}

void ServicesLiberes()
{
    // With no user left, a surplus release does not delete the atoms another time.
    if (gstGlobalesOLE.nUtilisateursAtomes == 0)
        return;
    GlobalDeleteAtom(gstGlobalesOLE.nAtomeConteneur);
    GlobalDeleteAtom(gstGlobalesOLE.nAtomeOCX);
    --gstGlobalesOLE.nUtilisateursAtomes;
}
} // namespace

stGlobalesOLE gstGlobalesOLE;

// Looks up the font function once. bPoliceCherchee is set before loading, so a missing library or
// export is not searched for again, and the result stays null until the globals are reset.
PFN_CREE_POLICE pfnCreePolice()
{
    if (!gstGlobalesOLE.bPoliceCherchee)
    {
        gstGlobalesOLE.bPoliceCherchee = true;
        gstGlobalesOLE.hModulePolice = LoadLibraryW(u"OLEAUT32.DLL");
        if (gstGlobalesOLE.hModulePolice != nullptr)
            gstGlobalesOLE.pfnCreePolice = reinterpret_cast<PFN_CREE_POLICE>(
                GetProcAddress(gstGlobalesOLE.hModulePolice, "OleCreateFontIndirect"));
    }
    return gstGlobalesOLE.pfnCreePolice;
}

// Table counts come from nNombreLignes, so a row added to any table needs no count edit here. The
// factory, attach, detach and service callbacks are the functions above.
const stProfilComposante gstProfilComposante = {
    .nNumero = NUMERO,
    .nValeur = 12,
    .nDisposition = 3,
    .pszNomCourt = u"ZN130OLE",
    .pszNomComposante = u"ZN130OLE.DLL",
    .pszVersion = u"13.00Aa",
    .tabDescription = {u"Gestion des ActiveX", u"ActiveX management"},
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
    .pfnTexteAnsi = nullptr,
    .pfnCreeComposante = CComposanteOLE::pCree,
    .pfnFabrique = pFabriqueOLE,
    .pfnAttache = AttacheOLE,
    .pfnDetache = DetacheOLE,
    .pfnServicesLies = ServicesLies,
    .pfnServicesLiberes = ServicesLiberes,
};
