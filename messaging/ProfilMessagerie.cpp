// Profile of ZN140MESS, the messaging component: its numbers, texts, the language rows it declares
// without serving them, its error definitions and messages, and its service object.
#include "CComposanteMessagerie.h"
#include "CServiceMessagerie.h"
#include "MessagesMessagerie.h"

#include <runtime/buffers/CXMoteurLZW.h>
#include <runtime/errors/CXError.h>
#include <runtime/frame/ProfilComposante.h>

namespace
{
// The component's number, carried in every function, constant and property number below and in the
// profile's nNumero.
constexpr uint32_t NUMERO = 52;
// Rows declared for the host's sake: no entry point serves them.
constexpr uint32_t SANS_CODE = 0x28600;

// Each signature is a list of codes ended by 0, and its name spells those codes; the syntax rows
// below refer to these arrays, some of which are shared by several rows.
constexpr uint32_t gtabSig1_8[] = {1, 8, 0};
constexpr uint32_t gtabSig1_8_18[] = {1, 8, 18, 0};
constexpr uint32_t gtabSig31_8_18[] = {31, 8, 18, 0};
constexpr uint32_t gtabSig31_8_18_8[] = {31, 8, 18, 8, 0};
// Shared by the third syntax of gtabSynChamp and the second syntax of gtabSynModifieChamp.
constexpr uint32_t gtabSig1_8_18_100[] = {1, 8, 18, 100, 0};
// Used by both gtabSynDimension and gtabSynNbPiece, whose single rows are identical.
constexpr uint32_t gtabSig8_8_18[] = {8, 8, 18, 0};
constexpr uint32_t gtabSig1_8_18_31[] = {1, 8, 18, 31, 0};
constexpr uint32_t gtabSig19_8[] = {19, 8, 0};
// The second syntax of gtabSynListeChamp: one code more than gtabSig19_8, so its count is 2.
constexpr uint32_t gtabSig19_8_8[] = {19, 8, 8, 0};
constexpr uint32_t gtabSig1_8_18_8_18[] = {1, 8, 18, 8, 18, 0};
constexpr uint32_t gtabSig8_8_18_18[] = {8, 8, 18, 18, 0};
constexpr uint32_t gtabSig1_8_8_31[] = {1, 8, 8, 31, 0};
constexpr uint32_t gtabSig19_8_18[] = {19, 8, 18, 0};
constexpr uint32_t gtabSig1_8_18_8[] = {1, 8, 18, 8, 0};
// The only signature with a single code; its syntax row below counts 0.
constexpr uint32_t gtabSig8[] = {8, 0};
constexpr uint32_t gtabSig0_8[] = {0, 8, 0};
constexpr uint32_t gtabSig1_8_18_18[] = {1, 8, 18, 18, 0};

// A syntax row names a signature and a count that, in every row here, equals the codes after the
// first one before the terminator: {1, 8, 0} gives 1, and {1, 8, 18, 8, 18, 0} gives 4.
const stDefSyntaxe gtabSynDocument[] = {{nullptr, 0, gtabSig1_8, 1}};
const stDefSyntaxe gtabSynCherche[] = {{nullptr, 0, gtabSig1_8_18, 2}};
// Three syntaxes for one function; the row that uses this table passes 3 as the first argument of
// nNumeroFonction.
const stDefSyntaxe gtabSynChamp[] = {{nullptr, 0, gtabSig31_8_18, 2},
                                     {nullptr, 0, gtabSig31_8_18_8, 3},
                                     {nullptr, 0, gtabSig1_8_18_100, 3}};
const stDefSyntaxe gtabSynDimension[] = {{nullptr, 0, gtabSig8_8_18, 2}};
const stDefSyntaxe gtabSynModifieChamp[] = {{nullptr, 0, gtabSig1_8_18_31, 3},
                                            {nullptr, 0, gtabSig1_8_18_100, 3}};
// Shared by functions 11 and 31 and by the synonym of function 11.
const stDefSyntaxe gtabSynListeChamp[] = {{nullptr, 0, gtabSig19_8, 1},
                                          {nullptr, 0, gtabSig19_8_8, 2}};
// The largest count, 4, shared by functions 15 and 16.
const stDefSyntaxe gtabSynPieceJointe[] = {{nullptr, 0, gtabSig1_8_18_8_18, 4}};
// Used by function 17 alone, with a count of 3.
const stDefSyntaxe gtabSynAjoutePiece[] = {{nullptr, 0, gtabSig8_8_18_18, 3}};
// PARAMETRE_REPETE is or-ed onto the count here and in the last syntax table, the only two
// syntaxes that carry it.
const stDefSyntaxe gtabSynVueCherche[] = {{nullptr, 0, gtabSig1_8_8_31, 3 | PARAMETRE_REPETE}};
const stDefSyntaxe gtabSynListePiece[] = {{nullptr, 0, gtabSig19_8_18, 2}};
const stDefSyntaxe gtabSynNbPiece[] = {{nullptr, 0, gtabSig8_8_18, 2}};
const stDefSyntaxe gtabSynSupprimePiece[] = {{nullptr, 0, gtabSig1_8_18_8, 3}};
// Identical to the first row of gtabSynListeChamp; used by functions 30 and 32.
const stDefSyntaxe gtabSynListeVue[] = {{nullptr, 0, gtabSig19_8, 1}};
// Count 0 over the one-code signature {8, 0}, used by function 34 alone.
const stDefSyntaxe gtabSynSapConnecte[] = {{nullptr, 0, gtabSig8, 0}};
// Count 1 over {0, 8, 0}, used by function 35 alone.
const stDefSyntaxe gtabSynSapDeconnecte[] = {{nullptr, 0, gtabSig0_8, 1}};
const stDefSyntaxe gtabSynSapExecute[] = {{nullptr, 0, gtabSig1_8_18_18, 3 | PARAMETRE_REPETE}};

// Each row gives the French name, the English name, flags, the number and the syntax table. In
// every row the first argument of nNumeroFonction equals the row count of that syntax table, and
// the third is the function's index. Literals are split after \xE9 because a following hexadecimal
// letter such as c or d would otherwise be read into the escape. The five synonym rows reuse the
// number, English name and syntax of indices 7, 11, 8, 6 and 9. Indices 18 and 19 carry 0x20600
// instead of SANS_CODE, and indices 12 and 13 add 1 to it.
const stDefFonction gtabFonctions[] = {
    {"NotesDocumentPremier", "NotesDocumentFirst", SANS_CODE, nNumeroFonction(1, NUMERO, 0),
     gtabSynDocument},
    {"NotesDocumentSuivant", "NotesDocumentNext", SANS_CODE, nNumeroFonction(1, NUMERO, 1),
     gtabSynDocument},
    {"NotesDocumentPr\xE9"
     "c\xE9"
     "dent",
     "NotesDocumentPrevious", SANS_CODE, nNumeroFonction(1, NUMERO, 2), gtabSynDocument},
    {"NotesDocumentDernier", "NotesDocumentLast", SANS_CODE, nNumeroFonction(1, NUMERO, 3),
     gtabSynDocument},
    {"NotesDocumentCherche", "NotesDocumentSeek", SANS_CODE, nNumeroFonction(1, NUMERO, 4),
     gtabSynCherche},
    {"NotesRAZ", "NotesReset", SANS_CODE, nNumeroFonction(1, NUMERO, 5), gtabSynDocument},
    {"NotesChamp", "NotesItem", SANS_CODE, nNumeroFonction(3, NUMERO, 6), gtabSynChamp},
    {"NotesDimensionChamp", "NotesItemDimension", SANS_CODE, nNumeroFonction(1, NUMERO, 7),
     gtabSynDimension},
    {"NotesModifieChamp", "NotesModifyItem", SANS_CODE, nNumeroFonction(2, NUMERO, 8),
     gtabSynModifieChamp},
    {"NotesSupprimeChamp", "NotesDeleteItem", SANS_CODE, nNumeroFonction(1, NUMERO, 9),
     gtabSynCherche},
    {"NotesEnregistre", "NotesSave", SANS_CODE, nNumeroFonction(1, NUMERO, 10), gtabSynDocument},
    {"NotesListeChamp", "NotesListItem", SANS_CODE, nNumeroFonction(2, NUMERO, 11),
     gtabSynListeChamp},
    {"NotesOuvre", "NotesOpen", SANS_CODE | 1, nNumeroFonction(1, NUMERO, 12), gtabSynDocument},
    {"NotesFerme", "NotesClose", SANS_CODE | 1, nNumeroFonction(1, NUMERO, 13), gtabSynDocument},
    {"NotesEnDehors", "NotesOut", SANS_CODE, nNumeroFonction(1, NUMERO, 14), gtabSynDocument},
    {"NotesExtraitFichierAttach\xE9", "NotesExtractAttachment", SANS_CODE,
     nNumeroFonction(1, NUMERO, 15), gtabSynPieceJointe},
    {"NotesModifieFichierAttach\xE9", "NotesModifyAttachment", SANS_CODE,
     nNumeroFonction(1, NUMERO, 16), gtabSynPieceJointe},
    {"NotesAjouteFichierAttach\xE9", "NotesAddAttachment", SANS_CODE,
     nNumeroFonction(1, NUMERO, 17), gtabSynAjoutePiece},
    {"NotesActiveVue", "NotesActivateView", 0x20600, nNumeroFonction(1, NUMERO, 18),
     gtabSynCherche},
    {"NotesD\xE9"
     "sactiveVue",
     "NotesDeactivateView", 0x20600, nNumeroFonction(1, NUMERO, 19), gtabSynCherche},
    {"NotesVueCherchePremier", "NotesViewSeekFirst", SANS_CODE, nNumeroFonction(1, NUMERO, 20),
     gtabSynVueCherche},
    {"NotesVueChercheDernier", "NotesViewSeekLast", SANS_CODE, nNumeroFonction(1, NUMERO, 21),
     gtabSynVueCherche},
    {"NotesListeFichierAttach\xE9", "NotesListAttachment", SANS_CODE,
     nNumeroFonction(1, NUMERO, 22), gtabSynListePiece},
    {"NotesNbFichierAttach\xE9", "NotesNbAttachment", SANS_CODE, nNumeroFonction(1, NUMERO, 23),
     gtabSynNbPiece},
    {"NotesSupprimeFichierAttach\xE9", "NotesDeleteAttachment", SANS_CODE,
     nNumeroFonction(1, NUMERO, 24), gtabSynSupprimePiece},
    // Synonyms: the same functions under a second French name.
    {"NotesDimensionPropri\xE9t\xE9", "NotesItemDimension", FONCTION_SYNONYME | SANS_CODE | 1,
     nNumeroFonction(1, NUMERO, 7), gtabSynDimension},
    {"NotesListePropri\xE9t\xE9", "NotesListItem", FONCTION_SYNONYME | SANS_CODE | 1,
     nNumeroFonction(2, NUMERO, 11), gtabSynListeChamp},
    {"NotesModifiePropri\xE9t\xE9", "NotesModifyItem", FONCTION_SYNONYME | SANS_CODE | 1,
     nNumeroFonction(2, NUMERO, 8), gtabSynModifieChamp},
    {"NotesPropri\xE9t\xE9", "NotesItem", FONCTION_SYNONYME | SANS_CODE | 1,
     nNumeroFonction(3, NUMERO, 6), gtabSynChamp},
    {"NotesSupprimePropri\xE9t\xE9", "NotesDeleteItem", FONCTION_SYNONYME | SANS_CODE | 1,
     nNumeroFonction(1, NUMERO, 9), gtabSynCherche},
    {"NotesListeVue", "NotesListView", SANS_CODE, nNumeroFonction(1, NUMERO, 30), gtabSynListeVue},
    {"NotesVueListeColonne", "NotesViewListColumn", SANS_CODE, nNumeroFonction(2, NUMERO, 31),
     gtabSynListeChamp},
    {"NotesDocumentIdentifiant", "NotesDocumentIdentifier", SANS_CODE,
     nNumeroFonction(1, NUMERO, 32), gtabSynListeVue},
    {"NotesDocumentSupprime", "NotesDocumentDelete", SANS_CODE, nNumeroFonction(1, NUMERO, 33),
     gtabSynDocument},
    {"SAPConnecte", "SAPConnect", SANS_CODE, nNumeroFonction(1, NUMERO, 34), gtabSynSapConnecte},
    {"SAPD\xE9"
     "connecte",
     "SAPDisconnect", SANS_CODE, nNumeroFonction(1, NUMERO, 35), gtabSynSapDeconnecte},
    {"SAPEx\xE9"
     "cute",
     "SAPExecute", SANS_CODE, nNumeroFonction(1, NUMERO, 36), gtabSynSapExecute},
};

// A type code shifted left 8 bits over the component number; with type 0 this is just NUMERO, 52.
constexpr uint32_t SANS_TYPE = 0 << 8 | NUMERO;
// Every row shares 0x610; only the two folder rows carry a type, TYPE_ENTIER4, and a value other
// than 0 (11 and 12).
const stDefConstante gtabConstantes[] = {
    {"notesEgal", "notesEqual", 0x610, 0, SANS_TYPE},
    {"notesSup\xE9rieur", "notesGreater", 0x610, 0, SANS_TYPE},
    {"notesInf\xE9rieur", "notesLess", 0x610, 0, SANS_TYPE},
    {"notesCommencePar", "notesStartsWith", 0x610, 0, SANS_TYPE},
    {"dossierJournal", "folderLog", 0x610, 11, TYPE_ENTIER4 << 8 | NUMERO},
    {"dossierNote", "folderNote", 0x610, 12, TYPE_ENTIER4 << 8 | NUMERO},
    {"notesInf\xE9rieurOuEgal", "notesLessOrEqual", 0x610, 0, SANS_TYPE},
    {"notesSup\xE9rieurOuEgal", "notesGreaterOrEqual", 0x610, 0, SANS_TYPE},
    {"notesLstColonneTriable", "notesLstColumnSortable", 0x610, 0, SANS_TYPE},
    {"notesLstColonneTous", "notesLstColumnAll", 0x610, 0, SANS_TYPE},
    {"notesTypeTexte", "notesTypeText", 0x610, 0, SANS_TYPE},
    {"notesTypeNombre", "notesTypeNumber", 0x610, 0, SANS_TYPE},
    {"notesTypeDateHeure", "notesTypeDateTime", 0x610, 0, SANS_TYPE},
    {"notesTypeTexteRiche", "notesTypeRichText", 0x610, 0, SANS_TYPE},
    {"notesTypeInconnu", "notesTypeUnknown", 0x610, 0, SANS_TYPE},
    {"notesLstType", "notesLstType", 0x610, 0, SANS_TYPE},
};

// No storage: reads answer no value and writes change nothing (the frame's hooks).
const stDefPropriete gtabProprietes[] = {
    {"SAP.Adresse", "SAP.Address", 0x210, nNumeroPropriete(TYPE_CHAINEVM, NUMERO, 1)},
    {"SAP.Num\xE9roSyst\xE8me", "SAP.SystemNumber", 0x210,
     nNumeroPropriete(TYPE_ENTIER4, NUMERO, 2)},
    {"SAP.NumClient", "SAP.NumClient", 0x211, nNumeroPropriete(TYPE_CHAINEVM, NUMERO, 3)},
    {"SAP.Num\xE9roClient", "SAP.ClientNumber", 0x210, nNumeroPropriete(TYPE_CHAINEVM, NUMERO, 3)},
    {"SAP.Utilisateur", "SAP.User", 0x210, nNumeroPropriete(TYPE_CHAINEVM, NUMERO, 4)},
    {"SAP.MotDePasse", "SAP.Password", 0x210, nNumeroPropriete(TYPE_CHAINEVM, NUMERO, 5)},
    {"SAP.Langue", "SAP.Language", 0x210, nNumeroPropriete(TYPE_CHAINEVM, NUMERO, 6)},
    {"SAP.Connexion", "SAP.Connection", 0x210, nNumeroPropriete(TYPE_CHAINEVM, NUMERO, 7)},
};

// Searched linearly: the first row of an id wins, so 520058 resolves to message 1572.
const STErrorDef gstErrorDef[] = {
    {520001, 4884, 0, 3}, {520002, 4885, 0, 2}, {520003, 4887, 0, 3}, {520004, 4888, 0, 2},
    {520005, 4889, 0, 3}, {520006, 4890, 0, 2}, {520007, 4895, 0, 3}, {520008, 4896, 0, 3},
    {520009, 4897, 0, 3}, {520010, 4898, 0, 2}, {520011, 4899, 0, 2}, {520012, 4900, 0, 3},
    {520013, 4907, 0, 3}, {520014, 4908, 0, 3}, {520015, 4910, 0, 3}, {520016, 4911, 0, 3},
    {520017, 4912, 0, 3}, {520018, 4921, 0, 3}, {520019, 4926, 0, 2}, {520020, 4928, 0, 2},
    {520021, 4927, 0, 2}, {520022, 4930, 0, 2}, {520023, 4932, 0, 3}, {520024, 4933, 0, 3},
    {520025, 5028, 0, 2}, {520058, 1572, 0, 2}, {520165, 3819, 0, 2}, {520166, 3822, 0, 2},
    {520167, 3823, 0, 2}, {520168, 3824, 0, 2}, {520169, 3825, 0, 2}, {520170, 3834, 0, 2},
    {520171, 3836, 0, 3}, {520044, 3836, 0, 2}, {520172, 3854, 0, 2}, {520039, 5177, 0, 2},
    {520040, 5180, 0, 2}, {520041, 5182, 0, 2}, {520045, 5198, 0, 2}, {520026, 4985, 0, 3},
    {520027, 4986, 0, 3}, {520028, 4987, 0, 3}, {520029, 4988, 0, 3}, {520030, 4989, 0, 3},
    {520031, 5018, 0, 3}, {520032, 5021, 0, 3}, {520033, 5022, 0, 3}, {520034, 5023, 0, 2},
    {520035, 5039, 0, 3}, {520036, 5040, 0, 3}, {520037, 5048, 0, 2}, {520038, 5049, 0, 2},
    {520042, 5195, 0, 2}, {520043, 5196, 0, 2}, {520046, 5205, 0, 2}, {520047, 5227, 0, 2},
    {520048, 5226, 0, 2}, {520049, 5232, 0, 2}, {520050, 5233, 0, 2}, {520051, 5234, 0, 2},
    {520052, 5235, 0, 2}, {520053, 5236, 0, 2}, {520054, 5237, 0, 2}, {520055, 5238, 0, 3},
    {520056, 5268, 0, 3}, {520057, 5269, 0, 3}, {520058, 5271, 0, 3}, {520059, 5273, 0, 3},
    {520060, 5272, 0, 3}, {520061, 5275, 0, 3}, {520062, 5274, 0, 2},
};
// The error rows are neither sorted (520044 follows 520171) nor unique: 520058 has two rows, with
// messages 1572 and 5271, and the linear search keeps the first. 520171 and 520044 share message
// 3836 but have different last fields. The assertion pins the count at 71, so adding or removing a
// row means changing it too, and nNombreLignes must be usable at compile time for the assertion to
// build.
static_assert(nNombreLignes(gstErrorDef) == 71);

// The module's compression engine is one of its static objects: attaching makes sure the module
// carries it.
void AttacheMessagerie()
{
    // Reached through pfnAttache in the profile below; null zones with zero sizes are passed.
    gclMoteurLZW.SetZones(nullptr, 0, nullptr, 0);
}
} // namespace

// Every count except the messages comes from nNombreLignes over its table, so each follows its
// table. The message count is NB_MESSAGES_MESSAGERIE, which also sizes the array the header
// declares. bErreursTriees is false, matching the unsorted error table. In the property table, two
// names share number 3, one flagged 0x211 rather than 0x210. No ANSI messages are given.
const stProfilComposante gstProfilComposante = {
    .nNumero = NUMERO,
    .nValeur = 68,
    .nDisposition = 6,
    .pszNomCourt = u"QZMESS",
    .pszNomComposante = u"RI130RERA.DLL",
    .pszVersion = u"14.00Ad",
    .tabDescription = {u"Fonctions de messagerie", u"Messaging functions"},
    .nLibShop = 10,
    .bRappelMessages = false,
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
    .pMessages = gtabMessagesMessagerie,
    .nNbMessages = NB_MESSAGES_MESSAGERIE,
    .pMessagesAnsi = nullptr,
    .nNbMessagesAnsi = 0,
    .pfnTexteAnsi = nullptr,
    .pfnCreeComposante = CComposanteMessagerie::pCree,
    .pfnFabrique = pFabriqueMessagerie,
    .pfnAttache = AttacheMessagerie,
};
