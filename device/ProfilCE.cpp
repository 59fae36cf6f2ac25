// Profile of ZN140CE, the device access component: its numbers, texts, function, constant and
// property tables, error definitions and message block.
#include "CComposanteCE.h"
#include "FonctionsCE.h"
#include "MessagesCE.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/ProfilComposante.h>

namespace
{
// The component number. It appears again in every function number, in the low byte of every
// constant's last field and in every property number. The error ids of gstErrorDef all lie between
// 410001 and 410505, which is 41 * 10000 plus an offset.
constexpr uint32_t NUMERO = 41;

// Each signature lists codes and ends with an extra 0; the array name spells the codes in order.
// The syntax rows do not count the first code: their last field equals the number of codes after
// it, so gtabSig1 goes with 0 and gtabSig1_8 with 1.
constexpr uint32_t gtabSig1[] = {1, 0};
constexpr uint32_t gtabSig1_8[] = {1, 8, 0};
constexpr uint32_t gtabSig1_18[] = {1, 18, 0};
constexpr uint32_t gtabSig1_18_18[] = {1, 18, 18, 0};
constexpr uint32_t gtabSig1_8_18_18[] = {1, 8, 18, 18, 0};
// Used only by the longer syntax of ceCopieFichier, which adds a 67 after the three parameters of
// the short one.
constexpr uint32_t gtabSig1_8_18_18_67[] = {1, 8, 18, 18, 67, 0};
constexpr uint32_t gtabSig1_18_8[] = {1, 18, 8, 0};
constexpr uint32_t gtabSig31_18_18_8[] = {31, 18, 18, 8, 0};
constexpr uint32_t gtabSig31_18_18_8_8[] = {31, 18, 18, 8, 8, 0};
constexpr uint32_t gtabSig31_18_18_18[] = {31, 18, 18, 18, 0};
constexpr uint32_t gtabSig31_18_18_18_8[] = {31, 18, 18, 18, 8, 0};
constexpr uint32_t gtabSig1_18_18_8_31[] = {1, 18, 18, 8, 31, 0};
constexpr uint32_t gtabSig1_18_18_8_31_8[] = {1, 18, 18, 8, 31, 8, 0};
constexpr uint32_t gtabSig1_18_18_18_31[] = {1, 18, 18, 18, 31, 0};
constexpr uint32_t gtabSig8_18_18[] = {8, 18, 18, 0};
constexpr uint32_t gtabSig1_18_18_8[] = {1, 18, 18, 8, 0};
constexpr uint32_t gtabSig8_18[] = {8, 18, 0};
constexpr uint32_t gtabSig19_18[] = {19, 18, 0};
constexpr uint32_t gtabSig19_18_18[] = {19, 18, 18, 0};
constexpr uint32_t gtabSig19_18_18_8[] = {19, 18, 18, 8, 0};
constexpr uint32_t gtabSig1_18_18_18_31_8[] = {1, 18, 18, 18, 31, 8, 0};
constexpr uint32_t gtabSig8_18_67[] = {8, 18, 67, 0};
constexpr uint32_t gtabSig8_18_67_8[] = {8, 18, 67, 8, 0};
constexpr uint32_t gtabSig8[] = {8, 0};
constexpr uint32_t gtabSig19[] = {19, 0};
constexpr uint32_t gtabSig19_8[] = {19, 8, 0};
constexpr uint32_t gtabSig31_18_18[] = {31, 18, 18, 0};
// 16385 occurs only in this list and gtabSig31_18_8_16385, both in ceRegistreLit, as an optional
// fourth code.
constexpr uint32_t gtabSig31_18_18_16385[] = {31, 18, 18, 16385, 0};
constexpr uint32_t gtabSig31_18_8[] = {31, 18, 8, 0};
constexpr uint32_t gtabSig31_18_8_16385[] = {31, 18, 8, 16385, 0};
constexpr uint32_t gtabSig1_18_18_31[] = {1, 18, 18, 31, 0};
constexpr uint32_t gtabSig1_18_18_8_8[] = {1, 18, 18, 8, 8, 0};
constexpr uint32_t gtabSig1_18_8_31[] = {1, 18, 8, 31, 0};
constexpr uint32_t gtabSig1_18_8_8_8[] = {1, 18, 8, 8, 8, 0};
constexpr uint32_t gtabSig19_18_8[] = {19, 18, 8, 0};
constexpr uint32_t gtabSig19_18_1[] = {19, 18, 1, 0};
// Mirror images: 26 then 9 serves cdbEntierVersDateHeure, and 9 then 26 serves
// cdbDateHeureVersEntier.
constexpr uint32_t gtabSig26_9[] = {26, 9, 0};
constexpr uint32_t gtabSig9_26[] = {9, 26, 0};
// A leading 0 here is a code, not the end of the list: rows using gtabSig0_18 still count one code
// after it. So the closing 0 can mark the end only from the second code on.
constexpr uint32_t gtabSig0_18[] = {0, 18, 0};
constexpr uint32_t gtabSig31_8[] = {31, 8, 0};
constexpr uint32_t gtabSig31_8_1[] = {31, 8, 1, 0};
constexpr uint32_t gtabSig0_18_18[] = {0, 18, 18, 0};
constexpr uint32_t gtabSig1_1[] = {1, 1, 0};
constexpr uint32_t gtabSig19_1[] = {19, 1, 0};
constexpr uint32_t gtabSig0_8_18_18[] = {0, 8, 18, 18, 0};
constexpr uint32_t gtabSig0_8_18[] = {0, 8, 18, 0};
constexpr uint32_t gtabSig19_8_8[] = {19, 8, 8, 0};
constexpr uint32_t gtabSig30[] = {30, 0};
constexpr uint32_t gtabSig0_18_18_8[] = {0, 18, 18, 8, 0};
constexpr uint32_t gtabSig0_8_18_18_8[] = {0, 8, 18, 18, 8, 0};
constexpr uint32_t gtabSig0_8[] = {0, 8, 0};
constexpr uint32_t gtabSig0_8_8[] = {0, 8, 8, 0};
constexpr uint32_t gtabSig8_8[] = {8, 8, 0};
constexpr uint32_t gtabSig8_8_8[] = {8, 8, 8, 0};
// Syntax tables hold one row per accepted form of a function: the entry, a 0 field, the signature
// and its parameter count. A null entry means FonctionsCE.h has no function for that form. Rows of
// different functions may match exactly, as gtabSyn20 and gtabSyn21 do, yet each function keeps
// its own table, so editing one leaves the others as they are.
const stDefSyntaxe gtabSyn0[] = {{nullptr, 0, gtabSig1, 0}, {nullptr, 0, gtabSig1_8, 1}};
// ceDéconnecte takes no parameter; its lone row counts 0.
const stDefSyntaxe gtabSyn1[] = {{nullptr, 0, gtabSig1, 0}};
const stDefSyntaxe gtabSyn2[] = {{nullptr, 0, gtabSig1_18, 1}, {nullptr, 0, gtabSig1_18_18, 2}};
// The second row of ceCopieFichier accepts the same parameters plus a trailing 67.
const stDefSyntaxe gtabSyn3[] = {{nullptr, 0, gtabSig1_8_18_18, 3},
                                 {nullptr, 0, gtabSig1_8_18_18_67, 4}};
// gtabSyn4, gtabSyn6, gtabSyn34, gtabSyn35 and gtabSyn51 each hold the single list 1, 18 with no
// entry.
const stDefSyntaxe gtabSyn4[] = {{nullptr, 0, gtabSig1_18, 1}};
// ceRepSupprime adds an optional 8, where ceLanceAppli in gtabSyn2 adds a second 18.
const stDefSyntaxe gtabSyn5[] = {{nullptr, 0, gtabSig1_18, 1}, {nullptr, 0, gtabSig1_18_8, 2}};
const stDefSyntaxe gtabSyn6[] = {{nullptr, 0, gtabSig1_18, 1}};
// cdbOuvre, cdbLitPremier, cdbLitSuivant, cdbEnDehors, cdbLitPrécédent, cdbLitDernier, cdbAjoute,
// cdbAnnuleRecherche and cdbTrouve all use the single list 1, 18, 18. cdbFerme takes only one 18.
const stDefSyntaxe gtabSyn7[] = {{EntreeCdbOuvre, 0, gtabSig1_18_18, 2}};
const stDefSyntaxe gtabSyn8[] = {{EntreeCdbFerme, 0, gtabSig1_18, 1}};
const stDefSyntaxe gtabSyn9[] = {{EntreeCdbLitPremier, 0, gtabSig1_18_18, 2}};
// Two entries share cdbCol, and the fourth code, 8 or 18, chooses which one. A call with parameter
// codes 18, 18, 8 matches the first row, and 18, 18, 18, 8 matches the last.
const stDefSyntaxe gtabSyn10[] = {{EntreeCdbColNumero, 0, gtabSig31_18_18_8, 3},
                                  {EntreeCdbColNumero, 0, gtabSig31_18_18_8_8, 4},
                                  {EntreeCdbColNom, 0, gtabSig31_18_18_18, 3},
                                  {EntreeCdbColNom, 0, gtabSig31_18_18_18_8, 4}};
const stDefSyntaxe gtabSyn11[] = {{EntreeCdbLitSuivant, 0, gtabSig1_18_18, 2}};
const stDefSyntaxe gtabSyn12[] = {{EntreeCdbEnDehors, 0, gtabSig1_18_18, 2}};
const stDefSyntaxe gtabSyn13[] = {{EntreeCdbLitPrecedent, 0, gtabSig1_18_18, 2}};
const stDefSyntaxe gtabSyn14[] = {{EntreeCdbLitDernier, 0, gtabSig1_18_18, 2}};
// cdbEcritCol has no name row with a trailing 8: no row here lists 18, 18, 18, 31, 8.
const stDefSyntaxe gtabSyn15[] = {{EntreeCdbEcritColNumero, 0, gtabSig1_18_18_8_31, 4},
                                  {EntreeCdbEcritColNumero, 0, gtabSig1_18_18_8_31_8, 5},
                                  {EntreeCdbEcritColNom, 0, gtabSig1_18_18_18_31, 4}};
// cdbNumEnr returns code 8 rather than 1, as cdbNbEnr and cdbNbCol also do.
const stDefSyntaxe gtabSyn16[] = {{EntreeCdbNumEnr, 0, gtabSig8_18_18, 2}};
// cdbModifie, cdbSupprime and cdbLit share one pattern: the same entry in both rows, with the
// second row adding an 8.
const stDefSyntaxe gtabSyn17[] = {{EntreeCdbModifie, 0, gtabSig1_18_18, 2},
                                  {EntreeCdbModifie, 0, gtabSig1_18_18_8, 3}};
const stDefSyntaxe gtabSyn18[] = {{EntreeCdbAjoute, 0, gtabSig1_18_18, 2}};
// gtabSyn19 to gtabSyn21 name no entries. ceDateFichier and ceHeureFichier accept one, two or
// three parameters.
const stDefSyntaxe gtabSyn19[] = {{nullptr, 0, gtabSig8_18, 1}};
const stDefSyntaxe gtabSyn20[] = {{nullptr, 0, gtabSig19_18, 1},
                                  {nullptr, 0, gtabSig19_18_18, 2},
                                  {nullptr, 0, gtabSig19_18_18_8, 3}};
const stDefSyntaxe gtabSyn21[] = {{nullptr, 0, gtabSig19_18, 1},
                                  {nullptr, 0, gtabSig19_18_18, 2},
                                  {nullptr, 0, gtabSig19_18_18_8, 3}};
const stDefSyntaxe gtabSyn22[] = {{EntreeCdbSupprime, 0, gtabSig1_18_18, 2},
                                  {EntreeCdbSupprime, 0, gtabSig1_18_18_8, 3}};
const stDefSyntaxe gtabSyn23[] = {{EntreeCdbLit, 0, gtabSig1_18_18, 2},
                                  {EntreeCdbLit, 0, gtabSig1_18_18_8, 3}};
// Split like cdbCol, with 8 or 18 in fourth place, but with a 31 after the column and an optional
// trailing 8 for both entries.
const stDefSyntaxe gtabSyn24[] = {{EntreeCdbLitRechercheNumero, 0, gtabSig1_18_18_8_31, 4},
                                  {EntreeCdbLitRechercheNumero, 0, gtabSig1_18_18_8_31_8, 5},
                                  {EntreeCdbLitRechercheNom, 0, gtabSig1_18_18_18_31, 4},
                                  {EntreeCdbLitRechercheNom, 0, gtabSig1_18_18_18_31_8, 5}};
const stDefSyntaxe gtabSyn25[] = {{EntreeCdbAnnuleRecherche, 0, gtabSig1_18_18, 2}};
const stDefSyntaxe gtabSyn26[] = {{EntreeCdbNbEnr, 0, gtabSig8_18_18, 2}};
// ceListeFichier takes two or three parameters; the second is code 67 in both rows.
const stDefSyntaxe gtabSyn27[] = {{nullptr, 0, gtabSig8_18_67, 2},
                                  {nullptr, 0, gtabSig8_18_67_8, 3}};
// ceXRes, ceYRes and ceEtatConnexion (gtabSyn42) take nothing and return 8.
const stDefSyntaxe gtabSyn28[] = {{nullptr, 0, gtabSig8, 0}};
const stDefSyntaxe gtabSyn29[] = {{nullptr, 0, gtabSig8, 0}};
// ceVersionWindows takes an optional 8; ceTypeProcesseur in gtabSyn31 has only the bare form.
const stDefSyntaxe gtabSyn30[] = {{nullptr, 0, gtabSig19, 0}, {nullptr, 0, gtabSig19_8, 1}};
const stDefSyntaxe gtabSyn31[] = {{nullptr, 0, gtabSig19, 0}};
// In ceRegistreLit the third code, 18 or 8, separates two pairs of rows. Each pair has one row
// with a trailing 16385 and one without.
const stDefSyntaxe gtabSyn32[] = {{nullptr, 0, gtabSig31_18_18, 2},
                                  {nullptr, 0, gtabSig31_18_18_16385, 3},
                                  {nullptr, 0, gtabSig31_18_8, 2},
                                  {nullptr, 0, gtabSig31_18_8_16385, 3}};
// ceRegistreEcrit follows the same 18-or-8 split in third place, then ends with either a 31 or two
// 8s.
const stDefSyntaxe gtabSyn33[] = {{nullptr, 0, gtabSig1_18_18_31, 3},
                                  {nullptr, 0, gtabSig1_18_18_8_8, 4},
                                  {nullptr, 0, gtabSig1_18_8_31, 3},
                                  {nullptr, 0, gtabSig1_18_8_8_8, 4}};
const stDefSyntaxe gtabSyn34[] = {{nullptr, 0, gtabSig1_18, 1}};
const stDefSyntaxe gtabSyn35[] = {{nullptr, 0, gtabSig1_18, 1}};
const stDefSyntaxe gtabSyn36[] = {{nullptr, 0, gtabSig1_18_18, 2}};
// ceRegistreExiste accepts a second parameter of either 18 or 8, and both rows count 2.
const stDefSyntaxe gtabSyn37[] = {
    {nullptr, 0, gtabSig1_18, 1}, {nullptr, 0, gtabSig1_18_18, 2}, {nullptr, 0, gtabSig1_18_8, 2}};
// gtabSyn38 returns 19 with zero or one 18, gtabSyn40 goes up to 18 then 8, and gtabSyn39 takes
// exactly one 18.
const stDefSyntaxe gtabSyn38[] = {{nullptr, 0, gtabSig19, 0}, {nullptr, 0, gtabSig19_18, 1}};
const stDefSyntaxe gtabSyn39[] = {{nullptr, 0, gtabSig19_18, 1}};
const stDefSyntaxe gtabSyn40[] = {
    {nullptr, 0, gtabSig19, 0}, {nullptr, 0, gtabSig19_18, 1}, {nullptr, 0, gtabSig19_18_8, 2}};
const stDefSyntaxe gtabSyn41[] = {{nullptr, 0, gtabSig19_18, 1}, {nullptr, 0, gtabSig19_18_1, 2}};
const stDefSyntaxe gtabSyn42[] = {{nullptr, 0, gtabSig8, 0}};
const stDefSyntaxe gtabSyn43[] = {{EntreeCdbEntierVersDateHeure, 0, gtabSig26_9, 1}};
const stDefSyntaxe gtabSyn44[] = {{EntreeCdbDateHeureVersEntier, 0, gtabSig9_26, 1}};
const stDefSyntaxe gtabSyn45[] = {{nullptr, 0, gtabSig19_18, 1}, {nullptr, 0, gtabSig19_18_8, 2}};
const stDefSyntaxe gtabSyn46[] = {{EntreeCdbNbCol, 0, gtabSig8_18_18, 2}};
// cdbRAZ returns 0 and cdbListeFichier returns 19, each with one 18 parameter.
const stDefSyntaxe gtabSyn47[] = {{EntreeCdbRAZ, 0, gtabSig0_18, 1}};
const stDefSyntaxe gtabSyn48[] = {{EntreeCdbListeFichier, 0, gtabSig19_18, 1}};
// ceEtatAlimentation has no entry; gtabSyn67 lists the same codes with one.
const stDefSyntaxe gtabSyn49[] = {{nullptr, 0, gtabSig31_8, 1}, {nullptr, 0, gtabSig31_8_1, 2}};
const stDefSyntaxe gtabSyn50[] = {{nullptr, 0, gtabSig19_8, 1}};
const stDefSyntaxe gtabSyn51[] = {{nullptr, 0, gtabSig1_18, 1}};
const stDefSyntaxe gtabSyn52[] = {{nullptr, 0, gtabSig0_18_18, 2}};
// Each Clavier function accepts no parameter or one: code 1 for ClavierVisible, 18 for ClavierMode
// and 1 for ClavierListe.
const stDefSyntaxe gtabSyn53[] = {{EntreeClavierVisible, 0, gtabSig1, 0},
                                  {EntreeClavierVisible, 0, gtabSig1_1, 1}};
const stDefSyntaxe gtabSyn54[] = {{EntreeClavierMode, 0, gtabSig19, 0},
                                  {EntreeClavierMode, 0, gtabSig19_18, 1}};
const stDefSyntaxe gtabSyn55[] = {{EntreeClavierListe, 0, gtabSig19, 0},
                                  {EntreeClavierListe, 0, gtabSig19_1, 1}};
// The three-parameter row comes first and has no entry, so only 0, 8, 18 reaches
// EntreeAutoLanceAjoute. AutoLanceSupprime takes that same list.
const stDefSyntaxe gtabSyn56[] = {{nullptr, 0, gtabSig0_8_18_18, 3},
                                  {EntreeAutoLanceAjoute, 0, gtabSig0_8_18, 2}};
const stDefSyntaxe gtabSyn57[] = {{EntreeAutoLanceSupprime, 0, gtabSig0_8_18, 2}};
// SIMLit, SIMSupprime and SIMNbContact each add one optional trailing 8 to their base form.
const stDefSyntaxe gtabSyn58[] = {{EntreeSIMLit, 0, gtabSig19_8, 1},
                                  {EntreeSIMLit, 0, gtabSig19_8_8, 2}};
// PhotoCapture has code 30, no parameters and no entry; it is the only function flagged 0x2841d.
const stDefSyntaxe gtabSyn59[] = {{nullptr, 0, gtabSig30, 0}};
// An 8 right after the 0 selects EntreeSIMEcritIndex, and its absence selects EntreeSIMEcritNom.
// Each entry also accepts a trailing 8, which makes four rows.
const stDefSyntaxe gtabSyn60[] = {{EntreeSIMEcritNom, 0, gtabSig0_18_18, 2},
                                  {EntreeSIMEcritNom, 0, gtabSig0_18_18_8, 3},
                                  {EntreeSIMEcritIndex, 0, gtabSig0_8_18_18, 3},
                                  {EntreeSIMEcritIndex, 0, gtabSig0_8_18_18_8, 4}};
const stDefSyntaxe gtabSyn61[] = {{EntreeSIMSupprime, 0, gtabSig0_8, 1},
                                  {EntreeSIMSupprime, 0, gtabSig0_8_8, 2}};
const stDefSyntaxe gtabSyn62[] = {{EntreeSIMNbContact, 0, gtabSig8, 0},
                                  {EntreeSIMNbContact, 0, gtabSig8_8, 1}};
const stDefSyntaxe gtabSyn63[] = {{EntreeCdbTrouve, 0, gtabSig1_18_18, 2}};
// ceSupprimeRaccourci returns 0 with one 18; ceCréeRaccourci in gtabSyn52 returns 0 with two.
const stDefSyntaxe gtabSyn64[] = {{nullptr, 0, gtabSig0_18, 1}};
// ceFenEnumère takes zero, one or two 8s, one row per count, and every row returns 8.
const stDefSyntaxe gtabSyn65[] = {
    {nullptr, 0, gtabSig8, 0}, {nullptr, 0, gtabSig8_8, 1}, {nullptr, 0, gtabSig8_8_8, 2}};
// ceFenTitre and ceSysRep (gtabSyn50) share the list 19, 8.
const stDefSyntaxe gtabSyn66[] = {{nullptr, 0, gtabSig19_8, 1}};
// EtatAlimentation uses the same two lists as ceEtatAlimentation in gtabSyn49, but here both rows
// name an entry.
const stDefSyntaxe gtabSyn67[] = {{EntreeEtatAlimentation, 0, gtabSig31_8, 1},
                                  {EntreeEtatAlimentation, 0, gtabSig31_8_1, 2}};
// cePlateforme, ceNomMachine and ceInfoOEM each take nothing and return code 19, in three
// identical tables.
const stDefSyntaxe gtabSyn68[] = {{nullptr, 0, gtabSig19, 0}};
const stDefSyntaxe gtabSyn69[] = {{nullptr, 0, gtabSig19, 0}};
const stDefSyntaxe gtabSyn70[] = {{nullptr, 0, gtabSig19, 0}};

// Each row gives a French name, an English name, a flags word, a number and a syntax table. In
// every row, the first argument of nNumeroFonction equals the number of rows in that syntax table,
// which arrives only as a pointer. The last argument runs from 0 to 70 in row order and matches
// the table's suffix. Families share a flags word: 0x28618 for ce, 0x28418 for cdb and AutoLance,
// 0x2841c for Clavier, SIM and EtatAlimentation.
const stDefFonction gtabFonctions[] = {
    {"ceConnecte", "ceConnect", 0x28618, nNumeroFonction(2, NUMERO, 0), gtabSyn0},
    {"ceD\xE9"
     "connecte",
     "ceDisconnect", 0x28618, nNumeroFonction(1, NUMERO, 1), gtabSyn1},
    {"ceLanceAppli", "ceRunExe", 0x28618, nNumeroFonction(2, NUMERO, 2), gtabSyn2},
    {"ceCopieFichier", "ceCopyFile", 0x28618, nNumeroFonction(2, NUMERO, 3), gtabSyn3},
    {"ceRepCr\xE9"
     "e",
     "ceMakeDir", 0x28618, nNumeroFonction(1, NUMERO, 4), gtabSyn4},
    {"ceRepSupprime", "ceRemoveDir", 0x28618, nNumeroFonction(2, NUMERO, 5), gtabSyn5},
    {"ceSupprimeFichier", "ceDeleteFile", 0x28618, nNumeroFonction(1, NUMERO, 6), gtabSyn6},
    {"cdbOuvre", "cdbOpen", 0x28418, nNumeroFonction(1, NUMERO, 7), gtabSyn7},
    {"cdbFerme", "cdbClose", 0x28418, nNumeroFonction(1, NUMERO, 8), gtabSyn8},
    {"cdbLitPremier", "cdbReadFirst", 0x28418, nNumeroFonction(1, NUMERO, 9), gtabSyn9},
    {"cdbCol", "cdbCol", 0x28418, nNumeroFonction(4, NUMERO, 10), gtabSyn10},
    {"cdbLitSuivant", "cdbReadNext", 0x28418, nNumeroFonction(1, NUMERO, 11), gtabSyn11},
    {"cdbEnDehors", "cdbOut", 0x28418, nNumeroFonction(1, NUMERO, 12), gtabSyn12},
    {"cdbLitPr\xE9"
     "c\xE9"
     "dent",
     "cdbReadPrevious", 0x28418, nNumeroFonction(1, NUMERO, 13), gtabSyn13},
    {"cdbLitDernier", "cdbReadLast", 0x28418, nNumeroFonction(1, NUMERO, 14), gtabSyn14},
    {"cdbEcritCol", "cdbWriteCol", 0x28418, nNumeroFonction(3, NUMERO, 15), gtabSyn15},
    {"cdbNumEnr", "cdbRecNum", 0x28418, nNumeroFonction(1, NUMERO, 16), gtabSyn16},
    {"cdbModifie", "cdbModify", 0x28418, nNumeroFonction(2, NUMERO, 17), gtabSyn17},
    {"cdbAjoute", "cdbAdd", 0x28418, nNumeroFonction(1, NUMERO, 18), gtabSyn18},
    {"ceTailleFichier", "ceFileSize", 0x28618, nNumeroFonction(1, NUMERO, 19), gtabSyn19},
    {"ceDateFichier", "ceFileDate", 0x28618, nNumeroFonction(3, NUMERO, 20), gtabSyn20},
    {"ceHeureFichier", "ceFileTime", 0x28618, nNumeroFonction(3, NUMERO, 21), gtabSyn21},
    {"cdbSupprime", "cdbDelete", 0x28418, nNumeroFonction(2, NUMERO, 22), gtabSyn22},
    {"cdbLit", "cdbRead", 0x28418, nNumeroFonction(2, NUMERO, 23), gtabSyn23},
    {"cdbLitRecherche", "cdbReadSeek", 0x28418, nNumeroFonction(4, NUMERO, 24), gtabSyn24},
    {"cdbAnnuleRecherche", "cdbCancelSearch", 0x28418, nNumeroFonction(1, NUMERO, 25), gtabSyn25},
    {"cdbNbEnr", "cdbNbRec", 0x28418, nNumeroFonction(1, NUMERO, 26), gtabSyn26},
    {"ceListeFichier", "ceListFile", 0x28618, nNumeroFonction(2, NUMERO, 27), gtabSyn27},
    {"ceXRes", "ceXRes", 0x28618, nNumeroFonction(1, NUMERO, 28), gtabSyn28},
    {"ceYRes", "ceYRes", 0x28618, nNumeroFonction(1, NUMERO, 29), gtabSyn29},
    {"ceVersionWindows", "ceWindowsVersion", 0x28618, nNumeroFonction(2, NUMERO, 30), gtabSyn30},
    {"ceTypeProcesseur", "ceProcessorType", 0x28618, nNumeroFonction(1, NUMERO, 31), gtabSyn31},
    {"ceRegistreLit", "ceRegistryQueryValue", 0x28618, nNumeroFonction(4, NUMERO, 32), gtabSyn32},
    {"ceRegistreEcrit", "ceRegistrySetValue", 0x28618, nNumeroFonction(4, NUMERO, 33), gtabSyn33},
    {"ceRegistreCr\xE9"
     "eCl\xE9"
     "",
     "ceRegistryCreateKey", 0x28618, nNumeroFonction(1, NUMERO, 34), gtabSyn34},
    {"ceRegistreSupprimeCl\xE9"
     "",
     "ceRegistryDeleteKey", 0x28618, nNumeroFonction(1, NUMERO, 35), gtabSyn35},
    {"ceRegistreSupprimeValeur", "ceRegistryDeleteValue", 0x28618, nNumeroFonction(1, NUMERO, 36),
     gtabSyn36},
    {"ceRegistreExiste", "ceRegistryExist", 0x28618, nNumeroFonction(3, NUMERO, 37), gtabSyn37},
    {"ceRegistrePremi\xE8"
     "reSousCl\xE9"
     "",
     "ceRegistryFirstSubKey", 0x28618, nNumeroFonction(2, NUMERO, 38), gtabSyn38},
    {"ceRegistreCl\xE9"
     "Suivante",
     "ceRegistryNextKey", 0x28618, nNumeroFonction(1, NUMERO, 39), gtabSyn39},
    {"ceRegistreSousCl\xE9"
     "",
     "ceRegistrySubKey", 0x28618, nNumeroFonction(3, NUMERO, 40), gtabSyn40},
    {"ceRegistreListeValeur", "ceRegistryListValue", 0x28618, nNumeroFonction(2, NUMERO, 41),
     gtabSyn41},
    {"ceEtatConnexion", "ceConnectionStatus", 0x28618, nNumeroFonction(1, NUMERO, 42), gtabSyn42},
    {"cdbEntierVersDateHeure", "cdbIntegerToDateTime", 0x28418, nNumeroFonction(1, NUMERO, 43),
     gtabSyn43},
    {"cdbDateHeureVersEntier", "cdbDateTimeToInteger", 0x28418, nNumeroFonction(1, NUMERO, 44),
     gtabSyn44},
    {"ceRep", "ceDir", 0x28618, nNumeroFonction(2, NUMERO, 45), gtabSyn45},
    {"cdbNbCol", "cdbNbCol", 0x28418, nNumeroFonction(1, NUMERO, 46), gtabSyn46},
    {"cdbRAZ", "cdbReset", 0x28418, nNumeroFonction(1, NUMERO, 47), gtabSyn47},
    {"cdbListeFichier", "cdbListFile", 0x28418, nNumeroFonction(1, NUMERO, 48), gtabSyn48},
    {"ceEtatAlimentation", "cePowerStatus", 0x28618, nNumeroFonction(2, NUMERO, 49), gtabSyn49},
    {"ceSysRep", "ceSysDir", 0x28618, nNumeroFonction(1, NUMERO, 50), gtabSyn50},
    {"ceFichierExiste", "ceFileExist", 0x28618, nNumeroFonction(1, NUMERO, 51), gtabSyn51},
    {"ceCr\xE9"
     "eRaccourci",
     "ceCreateShortcut", 0x28618, nNumeroFonction(1, NUMERO, 52), gtabSyn52},
    {"ClavierVisible", "SIPVisible", 0x2841c, nNumeroFonction(2, NUMERO, 53), gtabSyn53},
    {"ClavierMode", "SIPMode", 0x2841c, nNumeroFonction(2, NUMERO, 54), gtabSyn54},
    {"ClavierListe", "SIPList", 0x2841c, nNumeroFonction(2, NUMERO, 55), gtabSyn55},
    {"AutoLanceAjoute", "AutoRunAdd", 0x28418, nNumeroFonction(2, NUMERO, 56), gtabSyn56},
    {"AutoLanceSupprime", "AutoRunDelete", 0x28418, nNumeroFonction(1, NUMERO, 57), gtabSyn57},
    {"SIMLit", "SIMRead", 0x2841c, nNumeroFonction(2, NUMERO, 58), gtabSyn58},
    {"PhotoCapture", "PhotoCapture", 0x2841d, nNumeroFonction(1, NUMERO, 59), gtabSyn59},
    {"SIMEcrit", "SIMWrite", 0x2841c, nNumeroFonction(4, NUMERO, 60), gtabSyn60},
    {"SIMSupprime", "SIMDelete", 0x2841c, nNumeroFonction(2, NUMERO, 61), gtabSyn61},
    {"SIMNbContact", "SIMNbContact", 0x2841c, nNumeroFonction(2, NUMERO, 62), gtabSyn62},
    {"cdbTrouve", "cdbFound", 0x28418, nNumeroFonction(1, NUMERO, 63), gtabSyn63},
    {"ceSupprimeRaccourci", "ceDeleteShortcut", 0x28618, nNumeroFonction(1, NUMERO, 64), gtabSyn64},
    {"ceFenEnum\xE8"
     "re",
     "ceWinEnum", 0x28618, nNumeroFonction(3, NUMERO, 65), gtabSyn65},
    {"ceFenTitre", "ceWinTitle", 0x28618, nNumeroFonction(1, NUMERO, 66), gtabSyn66},
    {"EtatAlimentation", "PowerStatus", 0x2841c, nNumeroFonction(2, NUMERO, 67), gtabSyn67},
    {"cePlateforme", "cePlatform", 0x28618, nNumeroFonction(1, NUMERO, 68), gtabSyn68},
    {"ceNomMachine", "ceMachineName", 0x28618, nNumeroFonction(1, NUMERO, 69), gtabSyn69},
    {"ceInfoOEM", "ceOEMInfo", 0x28618, nNumeroFonction(1, NUMERO, 70), gtabSyn70},
};

// Each row gives names, a flags word, a value and a type word whose low byte is NUMERO. The upper
// byte is 8 on rows with an integer value, 18 on the four rows whose value is a u"" literal cast
// to uintptr_t, and 0 where the value is 0. Literals have static storage, so those pointers stay
// valid for the life of the program. The ce-prefixed power constants are all 0, while the
// unprefixed ones run from 1 to 6.
const stDefConstante gtabConstantes[] = {
    {"cePCVersPocket", "cePCToPocket", 0x618, 1, 8 << 8 | NUMERO},
    {"cePocketVersPC", "cePocketToPC", 0x618, 2, 8 << 8 | NUMERO},
    {"cePocketVersPocket", "cePocketToPocket", 0x618, 4, 8 << 8 | NUMERO},
    {"ceEcrase", "ceOverwrite", 0x618, 16, 8 << 8 | NUMERO},
    {"cdbValeur", "cdbValue", 0x418, 0, 8 << 8 | NUMERO},
    {"cdbType", "cdbType", 0x418, 1, 8 << 8 | NUMERO},
    {"cdbIdentifiant", "cdbIdentifier", 0x418, 2, 8 << 8 | NUMERO},
    {"cdbNom", "cdbName", 0x418, 3, 8 << 8 | NUMERO},
    {"cdbParIdentifiant", "cdbFromIdentifier", 0x418, 16, 8 << 8 | NUMERO},
    {"cePremierFichier", "ceFirstFile", 0x618, 0, 0 << 8 | NUMERO},
    {"ceChangeR\xE9"
     "pertoire",
     "ceChangeDir", 0x618, 0, 0 << 8 | NUMERO},
    {"ceFichier", "ceFile", 0x618, 0, 0 << 8 | NUMERO},
    {"ceProcesseurIntel", "ceProcessorIntel", 0x618, 0, 0 << 8 | NUMERO},
    {"ceProcesseurMIPS", "ceProcessorMIPS", 0x618, 0, 0 << 8 | NUMERO},
    {"ceProcesseurAlpha", "ceProcessorAlpha", 0x618, 0, 0 << 8 | NUMERO},
    {"ceProcesseurPPC", "ceProcessorPPC", 0x618, 0, 0 << 8 | NUMERO},
    {"ceProcesseurSHX", "ceProcessorSHX", 0x618, 0, 0 << 8 | NUMERO},
    {"ceProcesseurARM", "ceProcessorARM", 0x618, 0, 0 << 8 | NUMERO},
    {"ceProcesseurIA64", "ceProcessorIA64", 0x618, 0, 0 << 8 | NUMERO},
    {"ceProcesseurAlpha64", "ceProcessorAlpha64", 0x618, 0, 0 << 8 | NUMERO},
    {"ceVersionNum\xE9"
     "ro",
     "ceVersionNumber", 0x618, 0, 0 << 8 | NUMERO},
    {"ceVersionCompil", "ceCompileVersion", 0x618, 0, 0 << 8 | NUMERO},
    {"ceEtatD\xE9"
     "connect\xE9"
     "",
     "ceStatusDisconnected", 0x618, 1, 8 << 8 | NUMERO},
    {"ceEtatConnect\xE9"
     "",
     "ceStatusConnected", 0x618, 0, 8 << 8 | NUMERO},
    {"ceEtatConnexionInvalide", "ceStatusInvalidConnection", 0x618, 2, 8 << 8 | NUMERO},
    {"cdbContact", "cdbContact", 0x418, reinterpret_cast<uintptr_t>(u"Contacts Database"),
     18 << 8 | NUMERO},
    {"ceR\xE9"
     "pertoire",
     "ceDirectory", 0x618, 3, 8 << 8 | NUMERO},
    {"cdbRendezVous", "cdbAppointment", 0x418,
     reinterpret_cast<uintptr_t>(u"Appointments Database"), 18 << 8 | NUMERO},
    {"cdbT\xE2"
     "che",
     "cdbTask", 0x418, reinterpret_cast<uintptr_t>(u"Tasks Database"), 18 << 8 | NUMERO},
    {"ceR\xE9"
     "cursif",
     "ceRecursive", 0x618, 32, 8 << 8 | NUMERO},
    {"cdbCommencePar", "cdbStartsWith", 0x418, 512, 8 << 8 | NUMERO},
    {"ceSurSecteur", "ceACLineStatus", 0x618, 0, 0 << 8 | NUMERO},
    {"ceNiveauCharge", "ceChargeLevel", 0x618, 0, 0 << 8 | NUMERO},
    {"ceEnRecharge", "ceCharging", 0x618, 0, 0 << 8 | NUMERO},
    {"cePourcentageCharge", "ceChargePercentage", 0x618, 0, 0 << 8 | NUMERO},
    {"ceVieRestante", "ceRemainingLife", 0x618, 0, 0 << 8 | NUMERO},
    {"ceVieTotale", "ceTotalLife", 0x618, 0, 0 << 8 | NUMERO},
    {"alD\xE9"
     "marrage",
     "alStartup", 0x418, 1, 8 << 8 | NUMERO},
    {"alConnexionPocket", "alConnectionPocket", 0x618, 2, 8 << 8 | NUMERO},
    {"alFinSynchro", "alEndSynchro", 0x418, 8, 8 << 8 | NUMERO},
    {"alD\xE9"
     "connexionPocket",
     "alDisconnectionPocket", 0x618, 4, 8 << 8 | NUMERO},
    {"alSortieVeille", "alExitHibernate", 0x418, 16, 8 << 8 | NUMERO},
    {"simDernierAppel", "simLastCall", 0x41c, 4, 8 << 8 | NUMERO},
    {"simPersonnel", "simPersonal", 0x41c, 16, 8 << 8 | NUMERO},
    {"ceSuivant", "ceNext", 0x618, 0, 0 << 8 | NUMERO},
    {"ceFils", "ceChild", 0x618, 0, 0 << 8 | NUMERO},
    {"EnRecharge", "Charging", 0x41c, 3, 8 << 8 | NUMERO},
    {"NiveauCharge", "ChargeLevel", 0x41c, 2, 8 << 8 | NUMERO},
    {"PourcentageCharge", "ChargePercentage", 0x41c, 4, 8 << 8 | NUMERO},
    {"SurSecteur", "ACLineStatus", 0x41c, 1, 8 << 8 | NUMERO},
    {"VieRestante", "RemainingLife", 0x41c, 5, 8 << 8 | NUMERO},
    {"VieTotale", "TotalLife", 0x41c, 6, 8 << 8 | NUMERO},
    {"ceLectureSeule", "ceReadOnly", 0x618, 16, 8 << 8 | NUMERO},
    {"ceProcesseurARMv4T", "ceProcessorARMv4T", 0x618, reinterpret_cast<uintptr_t>(u"ARMv4T"),
     18 << 8 | NUMERO},
};

// Every row has flags 0x18 and type TYPE_VALEUR, and the last argument runs from 1 to 69 in row
// order. The three Catégorie rows sit at 67 to 69, after the task rows rather than inside their
// own groups. Placing one inside its group would shift every later number by one.
const stDefPropriete gtabProprietes[] = {
    {"cdbContact.Nom", "cdbContact.Name", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 1)},
    {"cdbContact.Pr\xE9"
     "nom",
     "cdbContact.FirstName", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 2)},
    {"cdbContact.Pr\xE9"
     "nom2",
     "cdbContact.FirstName2", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 3)},
    {"cdbContact.Titre", "cdbContact.Title", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 4)},
    {"cdbContact.Civilit\xE9"
     "",
     "cdbContact.CivilStatus", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 5)},
    {"cdbContact.NomEnfants", "cdbContact.Children", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 6)},
    {"cdbContact.NomConjoint", "cdbContact.Spouse", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 7)},
    {"cdbContact.NomAffich\xE9"
     "",
     "cdbContact.DisplayedName", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 8)},
    {"cdbContact.Soci\xE9"
     "t\xE9"
     "",
     "cdbContact.Company", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 9)},
    {"cdbContact.Service", "cdbContact.Department", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 10)},
    {"cdbContact.Bureau", "cdbContact.Office", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 11)},
    {"cdbContact.AdresseBureau", "cdbContact.OfficeAddress", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 12)},
    {"cdbContact.CodePostalBureau", "cdbContact.OfficeZipCode", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 13)},
    {"cdbContact.VilleBureau", "cdbContact.OfficeCity", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 14)},
    {"cdbContact.EtatBureau", "cdbContact.OfficeState", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 15)},
    {"cdbContact.PaysBureau", "cdbContact.OfficeCountry", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 16)},
    {"cdbContact.T\xE9"
     "l\xE9"
     "phoneBureau",
     "cdbContact.OfficePhone", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 17)},
    {"cdbContact.T\xE9"
     "l\xE9"
     "phoneBureau2",
     "cdbContact.OfficePhone2", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 18)},
    {"cdbContact.FaxBureau", "cdbContact.OfficeFax", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 19)},
    {"cdbContact.AdresseDomicile", "cdbContact.HomeAddress", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 20)},
    {"cdbContact.CodePostalDomicile", "cdbContact.HomeZipCode", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 21)},
    {"cdbContact.VilleDomicile", "cdbContact.HomeCity", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 22)},
    {"cdbContact.EtatDomicile", "cdbContact.HomeState", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 23)},
    {"cdbContact.PaysDomicile", "cdbContact.HomeCountry", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 24)},
    {"cdbContact.T\xE9"
     "l\xE9"
     "phoneDomicile",
     "cdbContact.HomePhone", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 25)},
    {"cdbContact.T\xE9"
     "l\xE9"
     "phoneDomicile2",
     "cdbContact.HomePhone2", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 26)},
    {"cdbContact.FaxDomicile", "cdbContact.HomeFax", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 27)},
    {"cdbContact.T\xE9"
     "l\xE9"
     "phoneMobile",
     "cdbContact.Cell", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 28)},
    {"cdbContact.T\xE9"
     "l\xE9"
     "phonePager",
     "cdbContact.Pager", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 29)},
    {"cdbContact.PageWeb", "cdbContact.WebSite", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 30)},
    {"cdbContact.T\xE9"
     "l\xE9"
     "phoneVoiture",
     "cdbContact.CarPhone", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 31)},
    {"cdbContact.Email", "cdbContact.Email", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 32)},
    {"cdbContact.Email2", "cdbContact.Email2", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 33)},
    {"cdbContact.Email3", "cdbContact.Email3", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 34)},
    {"cdbContact.NomAssistant", "cdbContact.Assistant", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 35)},
    {"cdbContact.T\xE9"
     "l\xE9"
     "phoneAssistant",
     "cdbContact.AssistantPhone", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 36)},
    {"cdbContact.AdresseAutre", "cdbContact.OtherAddress", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 37)},
    {"cdbContact.CodePostalAutre", "cdbContact.OtherZipCode", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 38)},
    {"cdbContact.VilleAutre", "cdbContact.OtherCity", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 39)},
    {"cdbContact.EtatAutre", "cdbContact.OtherState", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 40)},
    {"cdbContact.PaysAutre", "cdbContact.OtherCountry", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 41)},
    {"cdbContact.Notes", "cdbContact.Notes", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 42)},
    {"cdbContact.T\xE9"
     "l\xE9"
     "phoneRadio",
     "cdbContact.Radio", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 43)},
    {"cdbContact.DateAnniversaire", "cdbContact.Birthday", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 44)},
    {"cdbContact.DateF\xEA"
     "te",
     "cdbContact.SaintsDay", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 45)},
    {"cdbContact.Profession", "cdbContact.Occupation", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 46)},
    {"cdbRendezVous.Objet", "cdbAppointment.Subject", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 47)},
    {"cdbRendezVous.Lieu", "cdbAppointment.Location", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 48)},
    {"cdbRendezVous.Date", "cdbAppointment.Date", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 49)},
    {"cdbRendezVous.Dur\xE9"
     "e",
     "cdbAppointment.Duration", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 50)},
    {"cdbRendezVous.Journ\xE9"
     "eEnti\xE8"
     "re",
     "cdbAppointment.Day", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 51)},
    {"cdbRendezVous.AvecRappel", "cdbAppointment.Reminder", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 52)},
    {"cdbRendezVous.Etat", "cdbAppointment.Status", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 53)},
    {"cdbRendezVous.Sensibilit\xE9"
     "",
     "cdbAppointment.Sensitivity", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 54)},
    {"cdbRendezVous.Notes", "cdbAppointment.Notes", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 55)},
    {"cdbRendezVous.IntervalleRappel", "cdbAppointment.ReminderInterval", 0x18,
     nNumeroPropriete(TYPE_VALEUR, NUMERO, 56)},
    {"cdbRendezVous.AvecR\xE9"
     "p\xE9"
     "tition",
     "cdbAppointment.Repeat", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 57)},
    {"cdbT\xE2"
     "che.Objet",
     "cdbTask.Subject", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 58)},
    {"cdbT\xE2"
     "che.Notes",
     "cdbTask.Notes", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 59)},
    {"cdbT\xE2"
     "che.DateD\xE9"
     "but",
     "cdbTask.StartDate", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 60)},
    {"cdbT\xE2"
     "che.DateEch\xE9"
     "ance",
     "cdbTask.Deadline", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 61)},
    {"cdbT\xE2"
     "che.DateFin",
     "cdbTask.EndDate", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 62)},
    {"cdbT\xE2"
     "che.AvecRappel",
     "cdbTask.Reminder", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 63)},
    {"cdbT\xE2"
     "che.Priorit\xE9"
     "",
     "cdbTask.Priority", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 64)},
    {"cdbT\xE2"
     "che.Etat",
     "cdbTask.Status", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 65)},
    {"cdbT\xE2"
     "che.Sensiblit\xE9"
     "",
     "cdbTask.Sensitivity", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 66)},
    {"cdbContact.Cat\xE9"
     "gorie",
     "cdbContact.Category", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 67)},
    {"cdbRendezVous.Cat\xE9"
     "gorie",
     "cdbAppointment.Category", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 68)},
    {"cdbT\xE2"
     "che.Cat\xE9"
     "gorie",
     "cdbTask.Category", 0x18, nNumeroPropriete(TYPE_VALEUR, NUMERO, 69)},
};

// Sorted by id: searched by binary search.
const STErrorDef gstErrorDef[] = {
    {410001, 0, 0, 1},    {410209, 3838, 0, 2}, {410300, 3726, 0, 3}, {410301, 3727, 0, 3},
    {410302, 3728, 0, 2}, {410303, 3729, 0, 2}, {410304, 3730, 0, 3}, {410305, 3731, 0, 2},
    {410306, 3732, 0, 2}, {410307, 3746, 0, 2}, {410308, 3734, 0, 2}, {410309, 3735, 0, 3},
    {410310, 3736, 0, 3}, {410311, 3738, 0, 2}, {410312, 3739, 0, 2}, {410313, 3745, 0, 2},
    {410314, 3733, 0, 2}, {410315, 3747, 0, 2}, {410316, 3748, 0, 2}, {410317, 3749, 0, 2},
    {410318, 3750, 0, 2}, {410319, 3751, 0, 2}, {410320, 3753, 0, 2}, {410321, 3754, 0, 2},
    {410322, 3755, 0, 3}, {410323, 5242, 0, 2}, {410324, 5243, 0, 2}, {410325, 3839, 0, 3},
    {410326, 4825, 0, 3}, {410327, 4829, 0, 2}, {410328, 4828, 0, 2}, {410500, 3880, 0, 2},
    {410501, 3882, 0, 2}, {410502, 3881, 0, 2}, {410503, 3887, 0, 2}, {410504, 3888, 0, 2},
    {410505, 3889, 0, 2},
};
} // namespace

// Connects the tables to the runtime, and each count comes from the same array as its pointer.
// bErreursTriees matches gstErrorDef, whose ids ascend from 410001 to 410505. Every nonzero
// message id in that table, such as 3838 for 410209, is a row of the message block. Texts come
// only from pszTexteMessageCE through pfnTexteAnsi, since both message arrays are null with a
// count of 0.
const stProfilComposante gstProfilComposante = {
    .nNumero = NUMERO,
    .nValeur = 158,
    .nDisposition = 5,
    .pszNomCourt = u"QZCE",
    .pszNomComposante = u"DU130ZE.DLL",
    .pszVersion = u"14.00Ac",
    .tabDescription = {u"Fonctions d'acc\u00e8s au cdb", u"cdb access functions"},
    .nLibShop = 9,
    .bRappelMessages = false,
    .bFabriqueNumerique = false,
    .bValeurHote9 = true,
    .bPrevientDetache = false,
    .bCopieType16Stricte = true,
    .bSansTypeNumerique = false,
    .pFonctions = gtabFonctions,
    .nNbFonctions = nNombreLignes(gtabFonctions),
    .pConstantes = gtabConstantes,
    .nNbConstantes = nNombreLignes(gtabConstantes),
    .pProprietes = gtabProprietes,
    .nNbProprietes = nNombreLignes(gtabProprietes),
    .pErreurs = gstErrorDef,
    .nNbErreurs = nNombreLignes(gstErrorDef),
    .bErreursTriees = true,
    .pMessages = nullptr,
    .nNbMessages = 0,
    .pMessagesAnsi = nullptr,
    .nNbMessagesAnsi = 0,
    .pfnTexteAnsi = pszTexteMessageCE,
    .pfnCreeComposante = CComposanteCE::pCree,
    .pfnFabrique = nullptr,
    .pfnAttache = nullptr,
};
