// Profile of ZN140RPL, the replication component: its numbers, texts, function, constant and
// property tables, error definitions and messages.
#include "CComposanteReplication.h"
#include "CProxyReplication181.h"
#include "ErreursRPL.h"
#include "FonctionsRPL.h"
#include "MessagesRPL.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/ProfilComposante.h>

namespace
{
// One number ties the component together: it is the profile's nNumero and goes into every function
// number, property number and the ENTIER type of the constants.
constexpr uint32_t NUMERO = 18;
// A string with the mark bit, and the parameter kinds of a file, an item and a procedure name.
constexpr uint32_t TEXTE_MARQUE = 0x8012;
constexpr uint32_t FICHIER = 47;
constexpr uint32_t RUBRIQUE = 49;
constexpr uint32_t PROCEDURE = 67;

// Each signature is a leading value, then one kind per parameter, ended by a 0, so no parameter
// kind may be 0. In every row the leading value matches how the entry answers: 1 for
// RetourneBooleen, 8 for RetourneEntier, 0 for entries that give nothing, 31 for ReplicInfo's
// generic value.
constexpr uint32_t gtabSig1[] = {1, 0};
constexpr uint32_t gtabSig1_18[] = {1, 18, 0};
constexpr uint32_t gtabSig8_18_18[] = {8, 18, 18, 0};
constexpr uint32_t gtabSig8_18_18_M[] = {8, 18, 18, TEXTE_MARQUE, 0};
constexpr uint32_t gtabSig8_18_18_M_8[] = {8, 18, 18, TEXTE_MARQUE, 8, 0};
constexpr uint32_t gtabSig8_18_18_M_8_18[] = {8, 18, 18, TEXTE_MARQUE, 8, 18, 0};
constexpr uint32_t gtabSig1_18_18_8[] = {1, 18, 18, 8, 0};
constexpr uint32_t gtabSig1_18_18_8_P[] = {1, 18, 18, 8, PROCEDURE, 0};
constexpr uint32_t gtabSig1_18_18_8_8[] = {1, 18, 18, 8, 8, 0};
constexpr uint32_t gtabSig1_18_M_18[] = {1, 18, TEXTE_MARQUE, 18, 0};
constexpr uint32_t gtabSig1_18_M_18_P[] = {1, 18, TEXTE_MARQUE, 18, PROCEDURE, 0};
constexpr uint32_t gtabSig1_18_8[] = {1, 18, 8, 0};
constexpr uint32_t gtabSig8_8[] = {8, 8, 0};
constexpr uint32_t gtabSig31_18_8[] = {31, 18, 8, 0};
constexpr uint32_t gtabSig31_18_8_M[] = {31, 18, 8, TEXTE_MARQUE, 0};
constexpr uint32_t gtabSig1_F_18[] = {1, FICHIER, 18, 0};
constexpr uint32_t gtabSig1_18_18[] = {1, 18, 18, 0};
constexpr uint32_t gtabSig1_18_18_18[] = {1, 18, 18, 18, 0};
constexpr uint32_t gtabSig1_18_18_18_18[] = {1, 18, 18, 18, 18, 0};
constexpr uint32_t gtabSig1_F_R_F_R[] = {1, FICHIER, RUBRIQUE, FICHIER, RUBRIQUE, 0};
constexpr uint32_t gtabSig0[] = {0, 0};
constexpr uint32_t gtabSig0_18[] = {0, 18, 0};
constexpr uint32_t gtabSig1_18_18_18_18_18[] = {1, 18, 18, 18, 18, 18, 0};
constexpr uint32_t gtabSig0_F_8[] = {0, FICHIER, 8, 0};
constexpr uint32_t gtabSig0_F_8_8[] = {0, FICHIER, 8, 8, 0};
constexpr uint32_t gtabSig0_F_R_8[] = {0, FICHIER, RUBRIQUE, 8, 0};

// Each row gives the entry point, a field left 0, the signature and its parameter count, which is
// the number of kinds between the leading value and the terminator (gtabSig1_18 holds one).
const stDefSyntaxe gtabSyn0[] = {{EntreeHCreeReplicaMaitre, 0, gtabSig1, 0},
                                 {EntreeHCreeReplicaMaitre, 0, gtabSig1_18, 1}};
// Two to five parameters; EntreeHCreeReplicaAbonne fills the third to fifth with defaults when a
// shorter row matches.
const stDefSyntaxe gtabSyn1[] = {{EntreeHCreeReplicaAbonne, 0, gtabSig8_18_18, 2},
                                 {EntreeHCreeReplicaAbonne, 0, gtabSig8_18_18_M, 3},
                                 {EntreeHCreeReplicaAbonne, 0, gtabSig8_18_18_M_8, 4},
                                 {EntreeHCreeReplicaAbonne, 0, gtabSig8_18_18_M_8_18, 5}};
// The procedure row and the policy row both take four parameters; only the fourth kind, a
// procedure name or an integer, sends the call to EntreeHSynchroniseReplica or to
// EntreeHSynchroniseReplicaPolitique.
const stDefSyntaxe gtabSyn2[] = {{EntreeHSynchroniseReplica, 0, gtabSig1_18_18_8, 3},
                                 {EntreeHSynchroniseReplica, 0, gtabSig1_18_18_8_P, 4},
                                 {EntreeHSynchroniseReplicaPolitique, 0, gtabSig1_18_18_8_8, 4}};
const stDefSyntaxe gtabSyn3[] = {{EntreeHCreeReplicaTransportable, 0, gtabSig1_18_M_18, 3},
                                 {EntreeHCreeReplicaTransportable, 0, gtabSig1_18_M_18_P, 4}};
// The integer result and one integer argument, the one EntreeHGereReplication reads.
const stDefSyntaxe gtabSyn4[] = {{EntreeHGereReplication, 0, gtabSig8_8, 1}};
// These rows, and those of the next three tables, name no entry point: no function of FonctionsRPL
// serves HInfoReplica, HChangeRplDir, HInitSubscriber or hCopieFicReplica.
const stDefSyntaxe gtabSyn5[] = {{nullptr, 0, gtabSig31_18_8, 2},
                                 {nullptr, 0, gtabSig31_18_8_M, 3}};
const stDefSyntaxe gtabSyn6[] = {{nullptr, 0, gtabSig1_18, 1}};
const stDefSyntaxe gtabSyn7[] = {{nullptr, 0, gtabSig1_F_18, 2}};
const stDefSyntaxe gtabSyn8[] = {{nullptr, 0, gtabSig1_18_18, 2},
                                 {nullptr, 0, gtabSig1_18_18_18, 3},
                                 {nullptr, 0, gtabSig1_18_18_18_18, 4}};
const stDefSyntaxe gtabSyn9[] = {{EntreeHRplProcedureFiltre, 0, gtabSig1_F_18, 2}};
// Two file-and-item pairs, which EntreeHRplDeclareLiaison passes to bDeclareLiaison in the same
// order.
const stDefSyntaxe gtabSyn10[] = {{EntreeHRplDeclareLiaison, 0, gtabSig1_F_R_F_R, 4}};
// Zero or one parameter, matching the nNbParametres test in EntreeHRplPasse.
const stDefSyntaxe gtabSyn11[] = {{EntreeHRplPasse, 0, gtabSig0, 0},
                                  {EntreeHRplPasse, 0, gtabSig0_18, 1}};
const stDefSyntaxe gtabSyn12[] = {{EntreeHRecreeReplicaAbonne, 0, gtabSig8_18_18_M, 3}};
// One, two or five parameters: EntreeReplicOuvre reads a directory from two on and a distant
// library only at five.
const stDefSyntaxe gtabSyn13[] = {{EntreeReplicOuvre, 0, gtabSig1_18, 1},
                                  {EntreeReplicOuvre, 0, gtabSig1_18_18, 2},
                                  {EntreeReplicOuvre, 0, gtabSig1_18_18_18_18_18, 5}};
// PARAMETRE_REPETE lets the value after the name repeat, which EntreeReplicInitialise walks by
// nNbParametres.
const stDefSyntaxe gtabSyn14[] = {{EntreeReplicInitialise, 0, gtabSig1_18, 1 | PARAMETRE_REPETE}};
const stDefSyntaxe gtabSyn15[] = {{EntreeReplicSynchronise, 0, gtabSig1_18, 1},
                                  {EntreeReplicSynchronise, 0, gtabSig1_18_8, 2}};
// The second parameter is the ReplicInfo kind, one of the replic constants further down.
const stDefSyntaxe gtabSyn16[] = {{EntreeReplicInfo, 0, gtabSig31_18_8, 2}};
// The optional third integer defaults to 3 in the entry when this two-parameter row matches.
const stDefSyntaxe gtabSyn17[] = {{EntreeHRplGestionFichier, 0, gtabSig0_F_8, 2},
                                  {EntreeHRplGestionFichier, 0, gtabSig0_F_8_8, 3}};
const stDefSyntaxe gtabSyn18[] = {{EntreeHRplGestionRubrique, 0, gtabSig0_F_R_8, 3}};

// Each name is given in French, then English. A literal is split after a hex escape so that a
// following letter such as e or d is not read as more hex digits. The first argument of
// nNumeroFonction is the row count of that line's syntax table (2 for gtabSyn0, 4 for gtabSyn1)
// and the third is the function's position, 0 to 18: adding a syntax or a function means changing
// them.
const stDefFonction gtabFonctions[] = {
    {"HCr\xE9"
     "eR\xE9"
     "plicaMa\xEEtre",
     "HCreateMasterReplica", 0x28400, nNumeroFonction(2, NUMERO, 0), gtabSyn0},
    {"HCr\xE9"
     "eR\xE9"
     "plicaAbonn\xE9",
     "HCreateSubscriberReplica", 0x28400, nNumeroFonction(4, NUMERO, 1), gtabSyn1},
    {"HSynchroniseR\xE9"
     "plica",
     "HSynchronizeReplica", 0x28400, nNumeroFonction(3, NUMERO, 2), gtabSyn2},
    {"HCr\xE9"
     "eR\xE9"
     "plicaTransportable",
     "HCreateMoveableReplica", 0x28400, nNumeroFonction(2, NUMERO, 3), gtabSyn3},
    {"HG\xE8"
     "reR\xE9"
     "plication",
     "HSetReplication", 0x28400, nNumeroFonction(1, NUMERO, 4), gtabSyn4},
    {"HInfoR\xE9"
     "plica",
     "HInfoReplica", 0x28600, nNumeroFonction(2, NUMERO, 5), gtabSyn5},
    {"HChangeRepRpl", "HChangeRplDir", 0x28600, nNumeroFonction(1, NUMERO, 6), gtabSyn6},
    {"HInitAbonn\xE9", "HInitSubscriber", 0x28600, nNumeroFonction(1, NUMERO, 7), gtabSyn7},
    {"hCopieFicR\xE9"
     "plica",
     "hCopieFicReplica", 0x28619, nNumeroFonction(3, NUMERO, 8), gtabSyn8},
    {"HRplProc\xE9"
     "dureFiltre",
     "HRplFilterProcedure", 0x28400, nNumeroFonction(1, NUMERO, 9), gtabSyn9},
    {"HRplD\xE9"
     "clareLiaison",
     "HRplDeclareLink", 0x28400, nNumeroFonction(1, NUMERO, 10), gtabSyn10},
    {"HRplPasse", "HRplPass", 0x28400, nNumeroFonction(2, NUMERO, 11), gtabSyn11},
    {"HRecr\xE9"
     "eR\xE9"
     "plicaAbonn\xE9",
     "HRecreateSubscriberReplica", 0x28400, nNumeroFonction(1, NUMERO, 12), gtabSyn12},
    {"R\xE9"
     "plicOuvre",
     "ReplicOpen", 0x28400, nNumeroFonction(3, NUMERO, 13), gtabSyn13},
    {"R\xE9"
     "plicInitialise",
     "ReplicInitialize", 0x28400, nNumeroFonction(1, NUMERO, 14), gtabSyn14},
    {"R\xE9"
     "plicSynchronise",
     "ReplicSynchronize", 0x28400, nNumeroFonction(2, NUMERO, 15), gtabSyn15},
    {"R\xE9"
     "plicInfo",
     "ReplicInfo", 0x28400, nNumeroFonction(1, NUMERO, 16), gtabSyn16},
    {"HRplGestionFichier", "HRplManageFile", 0x28400, nNumeroFonction(2, NUMERO, 17), gtabSyn17},
    {"HRplGestionRubrique", "HRplManageItem", 0x28400, nNumeroFonction(1, NUMERO, 18), gtabSyn18},
};

// The value's type sits above the low byte and the component number in it; NUMERO, 18, fits in
// that byte.
constexpr uint32_t ENTIER = TYPE_ENTIER4 << 8 | NUMERO;

// replicExiste to replicDateDemandeSynchronisation carry 1 to 4, the kinds EntreeReplicInfo
// compares its second argument with; constants of different groups share the values 0 to 3, so a
// value alone does not say which constant it came from.
const stDefConstante gtabConstantes[] = {
    {"rplVersMa\xEEtre", "rplToMaster", 0x10, 1, ENTIER},
    {"rplVersAbonn\xE9", "rplToSubscriber", 0x10, 2, ENTIER},
    {"rplBidirectionnel", "rplBidirectional", 0x210, 3, ENTIER},
    {"rplHAjoute", "rplHAdd", 0x10, 0, ENTIER},
    {"rplHModifie", "rplHModify", 0x10, 16, ENTIER},
    {"rplHSupprime", "rplHDelete", 0x10, 21, ENTIER},
    {"rplMa\xEEtrePrioritaire", "rplMasterFirst", 0x10, 1, ENTIER},
    {"rplAbonn\xE9"
     "Prioritaire",
     "rplSubscriberFirst", 0x10, 2, ENTIER},
    {"rplPlusR\xE9"
     "centPrioritaire",
     "rplMostRecentFirst", 0x10, 3, ENTIER},
    {"rplDateSynchroVersAbonn\xE9", "rplDateSynchroToSubscriber", 0x210, 1, ENTIER},
    {"rplDateSynchroDepuisAbonn\xE9", "rplDateSynchroFromSubscriber", 0x210, 2, ENTIER},
    {"rplAbonn\xE9"
     "EstAJour",
     "rplSubscriberIsUpToDate", 0x210, 3, ENTIER},
    {"rplDateSynchroVersMa\xEEtre", "rplDateSynchroToMaster", 0x210, 4, ENTIER},
    {"rplDateSynchroDepuisMa\xEEtre", "rplDateSynchroFromMaster", 0x210, 5, ENTIER},
    {"rplMa\xEEtreEstAJour", "rplMasterIsUpToDate", 0x210, 6, ENTIER},
    {"rplConflitSuppression", "rplDeleteConflict", 0x10, 3, ENTIER},
    {"rplPasDeConflit", "rplNoConflict", 0x10, 0, ENTIER},
    {"rplConflitModification", "rplModifyConflict", 0x10, 2, ENTIER},
    {"rplNumReplicaTransportable", "rplNumMoveableReplica", 0x210, 7, ENTIER},
    {"rplR\xE9"
     "plicationJournalis\xE9",
     "rplReplicationLogged", 0x210, 1, ENTIER},
    {"rplR\xE9"
     "plicationH\xE9"
     "t\xE9"
     "rog\xE8"
     "ne",
     "rplReplicationHeterogeneous", 0x10, 2, ENTIER},
    {"rplR\xE9"
     "plicationD\xE9"
     "sactiv\xE9",
     "rplReplicationDisabled", 0x10, 0, ENTIER},
    {"rplR\xE9"
     "plicationUniverselle",
     "rplReplicationUniversal", 0x10, 2, ENTIER},
    {"replicExiste", "replicExist", 0x10, 1, ENTIER},
    {"replicInitialis\xE9"
     "e",
     "replicInitialized", 0x10, 2, ENTIER},
    {"replicDateSynchronisation", "replicSynchronizationDate", 0x10, 3, ENTIER},
    {"replicDateDemandeSynchronisation", "replicSynchronizationRequestDate", 0x10, 4, ENTIER},
    {"ReplicaP\xE9"
     "riodique",
     "ReplicaPeriodic", 0x10, 2, ENTIER},
    {"ReplicaImm\xE9"
     "diat",
     "ReplicaImmediate", 0x10, 4, ENTIER},
    {"rplGestionConflitR\xE9"
     "plication",
     "rplReplicationConflictManagement", 0x10, 0, ENTIER},
    {"rplRubriqueR\xE9"
     "pliqu\xE9"
     "e",
     "rplReplicatedItem", 0x10, 0, ENTIER},
    {"rplRubriqueNonR\xE9"
     "pliqu\xE9"
     "e",
     "rplUnreplicatedItem", 0x10, 1, ENTIER},
};

// Each property number combines the value's type, the component number and an index from 1 to 8,
// in this table's order.
const stDefPropriete gtabProprietes[] = {
    {"RPL.Fichier", "RPL.File", 0x10, nNumeroPropriete(TYPE_TEXTE, NUMERO, 1)},
    {"RPL.Op\xE9"
     "ration",
     "RPL.Operation", 0x10, nNumeroPropriete(TYPE_ENTIER4, NUMERO, 2)},
    {"RPL.Sens", "RPL.Direction", 0x10, nNumeroPropriete(TYPE_ENTIER4, NUMERO, 3)},
    {"RPL.Conflit", "RPL.Conflict", 0x10, nNumeroPropriete(TYPE_ENTIER4, NUMERO, 4)},
    {"RPL.AliasSource", "RPL.SourceAlias", 0x10, nNumeroPropriete(TYPE_TEXTE, NUMERO, 5)},
    {"RPL.AliasDestination", "RPL.TargetAlias", 0x10, nNumeroPropriete(TYPE_TEXTE, NUMERO, 6)},
    {"RPL.NumOperation", "RPL.OperationNum", 0x10, nNumeroPropriete(TYPE_ENTIER4, NUMERO, 7)},
    {"RPL.MaxOperation", "RPL.OperationMax", 0x10, nNumeroPropriete(TYPE_ENTIER4, NUMERO, 8)},
};

// In this order (180320 to 180324 before 180048); searched linearly.
const STErrorDef gstErrorDef[] = {
    {180002, 2483, 0, 2},  {180003, 2485, 0, 3},  {180004, 2486, 0, 3},  {180005, 2493, 0, 3},
    {180006, 2495, 0, 3},  {180007, 2496, 0, 3},  {180008, 2497, 0, 3},  {180009, 2498, 0, 3},
    {180010, 2499, 0, 2},  {180011, 2500, 0, 2},  {180012, 2501, 0, 3},  {180013, 2505, 0, 2},
    {180014, 2506, 0, 2},  {180015, 2507, 0, 3},  {180016, 2516, 0, 3},  {180017, 2520, 0, 3},
    {180018, 2522, 0, 3},  {180019, 2523, 0, 3},  {180020, 2529, 0, 2},  {180021, 2530, 0, 3},
    {180022, 2532, 0, 3},  {180023, 2511, 0, 3},  {180024, 2535, 0, 3},  {180025, 2537, 0, 3},
    {180026, 2546, 0, 3},  {180027, 2557, 0, 3},  {180028, 2628, 0, 3},  {180029, 3115, 0, 3},
    {180030, 3120, 0, 2},  {180031, 3145, 0, 3},  {180032, 3626, 0, 3},  {180033, 4185, 0, 3},
    {180034, 4186, 0, 3},  {180035, 4187, 0, 2},  {180036, 4188, 0, 2},  {180037, 4190, 0, 3},
    {180038, 4194, 0, 3},  {180039, 4195, 0, 3},  {180040, 4203, 0, 2},  {180041, 4209, 0, 2},
    {180042, 4230, 0, 3},  {180043, 4516, 0, 2},  {180044, 4541, 0, 2},  {180045, 4717, 0, 2},
    {180046, 4812, 0, 3},  {180047, 4934, 0, 2},  {180320, 28005, 0, 2}, {180321, 28003, 0, 2},
    {180322, 28008, 0, 2}, {180323, 28139, 0, 2}, {180324, 28140, 0, 2}, {180048, 5657, 0, 3},
    {180049, 5658, 0, 3},  {180050, 5659, 0, 3},  {180051, 5653, 0, 3},  {180052, 5652, 0, 3},
    {180053, 5654, 0, 3},  {180054, 5655, 0, 3},  {180055, 5656, 0, 3},  {180056, 5707, 0, 3},
    {180057, 5708, 0, 3},  {180058, 5709, 0, 3},  {180059, 5710, 0, 2},  {180060, 5711, 0, 2},
    {180061, 5712, 0, 2},
};
} // namespace

// The counts come from nNombreLignes over each array, so adding a row updates them; the message
// count is NB_MESSAGES_RPL, the size gtabMessagesRPL is declared with. bErreursTriees is false
// because 180320 to 180324 sit before 180048. Creation goes through CComposanteReplication::pCree,
// the object the entry points cast their component pointer to.
const stProfilComposante gstProfilComposante = {
    .nNumero = NUMERO,
    .nValeur = 94,
    .nDisposition = 5,
    .pszNomCourt = u"QZRPL",
    .pszNomComposante = u"ZN130RPL.DLL",
    .pszVersion = u"14.00Aa",
    .tabDescription = {u"R\u00e9plication TQ", u"TQ Replication"},
    .nLibShop = 9,
    .bRappelMessages = true,
    .bFabriqueNumerique = true,
    .bValeurHote9 = true,
    .bPrevientDetache = true,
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
    .bErreursTriees = false,
    .pMessages = gtabMessagesRPL,
    .nNbMessages = NB_MESSAGES_RPL,
    .pMessagesAnsi = nullptr,
    .nNbMessagesAnsi = 0,
    .pfnTexteAnsi = nullptr,
    .pfnCreeComposante = CComposanteReplication::pCree,
    .pfnFabrique = CProxyReplication181::pFabrique,
    .pfnAttache = nullptr,
};
