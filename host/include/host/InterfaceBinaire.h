// The host's own declarations of what it shares with component modules (docs/binary-interface.md).
#pragma once

#include <platform/Types.h>

#include <cstddef>
#include <cstdint>

namespace hote
{

// Language type codes.
enum eTypeHote : uint32_t
{
    TYPE_AUCUN = 0,
    TYPE_BOOLEEN = 1,
    TYPE_NAT1 = 2,
    TYPE_NAT2 = 3,
    TYPE_NAT4 = 4,
    TYPE_NAT8 = 5,
    TYPE_ENT1 = 6,
    TYPE_ENT2 = 7,
    TYPE_ENTIER4 = 8,
    TYPE_ENTIER8 = 9,
    TYPE_MONETAIRE = 10,
    TYPE_REEL4 = 11,
    TYPE_REEL8 = 12,
    TYPE_NUMERIQUE = 13,
    TYPE_14 = 14,
    TYPE_15 = 15,
    TYPE_CHAINEVM_ANSI = 16,
    TYPE_CARACTERE = 17,
    TYPE_TEXTE = 18,
    TYPE_CHAINEVM = 19,
    TYPE_DATE = 24,
    TYPE_HEURE = 25,
    TYPE_DATEHEURE = 26,
    TYPE_DUREE = 27,
    TYPE_OCTETS = 28,
    TYPE_VALEUR = 31,
};

enum eStatutHote : int32_t
{
    STATUT_OK = 0,
    STATUT_MEMOIRE = 100,
    STATUT_SANS_FORME = 102,
    STATUT_MAUVAIS_TYPE = 104,
    STATUT_INDISPONIBLE = 105,
    STATUT_DATE = 110,
};

// Component entry points.
using PFN_INIT_CONVERSION = int32_t (*)(HMODULE hModuleVM, int32_t a, int32_t b);
using PFN_GENERAL_PARAM = int32_t (*)(int32_t nCode, uintptr_t nValeur);
using PFN_COMMANDE = void (*)(int32_t nCommande, uintptr_t nBloc);
using PFN_EXECUTION = int32_t (*)(int32_t nCode, void* pBloc);
using PFN_INFO = uintptr_t (*)(int32_t nRequete, int32_t nIndex);
using PFN_QUERY_PROXY = void* (*)(int32_t nId);
using PFN_DECLARE_PROXY = void (*)(void** ppTable1, uint16_t* pn1, void** ppTable2, uint16_t* pn2);

// The codes of this enum belong to different component entry points and their values overlap (0,
// 2, 3 here are Commande codes, 2005 to 2008 GeneralParam codes, 3985 to 4963 Execution codes, 60
// a QueryProxy identifier); a value only means something to the entry point that receives it.
enum eCodeComposante : int32_t
{
    PARAM_INDEX_TLS = 2005,
    PARAM_INTERRUPTEUR = 2006,
    PARAM_ALLOCATEUR = 2008,

    COMMANDE_LANGUE = 0,
    COMMANDE_RAPPEL_MESSAGES = 2,
    COMMANDE_TEXTE_MESSAGE = 3,

    EXECUTION_SERVICES = 3985,
    EXECUTION_FIN_SERVICES = 4875,
    // Which of these two goes out depends on whether a character-set interface is handed over;
    // stBlocJeuCaracteres::pJeu is only filled for 4877.
    EXECUTION_JEU = 4876,
    EXECUTION_JEU_EX = 4877,
    EXECUTION_4963 = 4963,

    PROXY_COMPOSANTE = 60,
};

// Codes the host's own Execution and pQueryProxy answer.
enum eCodeHote : int32_t
{
    // Unlike eCodeComposante, these are answered by the host's own exported Execution and
    // pQueryProxy when a component calls them.
    EXECUTION_VM_DETACHE = 3052,
    EXECUTION_VM_VALEUR = 3053,
    PROXY_VM_NUMERIQUE = 102,
};

enum eRequeteInfo : int32_t
{
    // The table requests come in pairs, a table's address then its entry count: 23/24 constants,
    // 25/26 properties, 33/34 functions, with 21/22 the function pair for the version-13 layout.
    INFO_DISPOSITION = 0,
    INFO_NUMERO = 1,
    INFO_VALEUR = 2,
    INFO_UN = 3,
    INFO_TEXTE = 4,
    INFO_FONCTIONS13 = 21,
    INFO_NB_FONCTIONS13 = 22,
    INFO_CONSTANTES = 23,
    INFO_NB_CONSTANTES = 24,
    INFO_PROPRIETES = 25,
    INFO_NB_PROPRIETES = 26,
    INFO_FONCTIONS = 33,
    INFO_NB_FONCTIONS = 34,
};

constexpr int32_t DISPOSITION_VERSION13 = 3;

// The static_asserts pin the 64-bit layout while the Device comments give the device's 32-bit one;
// here nTaille sits at 0, then 4 bytes of padding put the pointer at 8, and the two words at 16
// and 20 end exactly at 24.
struct stBlocServicesHote
{
    int32_t nTaille;
    HMODULE hModuleVM;
    int32_t nMot2;
    int32_t nMot3;
};
// Device: 16 bytes.
static_assert(offsetof(stBlocServicesHote, hModuleVM) == 8);
static_assert(offsetof(stBlocServicesHote, nMot2) == 16);
static_assert(offsetof(stBlocServicesHote, nMot3) == 20);
static_assert(sizeof(stBlocServicesHote) == 24);

struct stTablesCaracteres
{
    // Five 8-byte pointers fill offsets 0 to 39, so nLocale lands at 40 and the struct pads to 48
    // for pointer alignment; on the device the same five pointers plus the word make 24.
    const uint16_t* pMajuscules;
    const uint16_t* pMinuscules;
    const uint16_t* pSansAccents;
    const uint8_t* pClasses;
    const uint16_t* pPoids;
    uint32_t nLocale;
};
// Device: 24 bytes.
static_assert(offsetof(stTablesCaracteres, nLocale) == 40);
static_assert(sizeof(stTablesCaracteres) == 48);

struct stBlocJeuCaracteres
{
    // The pointer after nJeu forces 4 bytes of padding, which is why pTables is at 8 rather than
    // 4.
    int32_t nJeu;
    const stTablesCaracteres* pTables;
    void* pJeu; // IXJeuCaracteres (4877 only)
};
// Device: 12 bytes.
static_assert(offsetof(stBlocJeuCaracteres, pTables) == 8);
static_assert(offsetof(stBlocJeuCaracteres, pJeu) == 16);
static_assert(sizeof(stBlocJeuCaracteres) == 24);

struct stBlocTexteMessage
{
    // The component writes the message text into pszBuffer, at most nCapacite characters, and its
    // answer word into nResultat.
    int32_t nMot0;
    int32_t nIdMessage;
    char16_t* pszBuffer;
    int32_t nCapacite;
    int32_t nResultat;
};
// Device: 20 bytes.
static_assert(offsetof(stBlocTexteMessage, nIdMessage) == 4);
static_assert(offsetof(stBlocTexteMessage, pszBuffer) == 8);
static_assert(offsetof(stBlocTexteMessage, nCapacite) == 16);
static_assert(offsetof(stBlocTexteMessage, nResultat) == 20);
static_assert(sizeof(stBlocTexteMessage) == 24);

// Language tables.
constexpr uint32_t PARAMETRE_REPETE = 0x80;
// A count word: the low seven bits give the listed parameters (at most 127) and 0x80 says the last
// one repeats; for example 0x82 is two listed parameters with the second repeated.
constexpr uint32_t MASQUE_NB_PARAMETRES = 0x7f;
constexpr uint32_t FONCTION_SYNONYME = 0x400000;

struct stDefFonction
{
    const char* pszNomFrancais;
    const char* pszNomAnglais;
    uint32_t nDrapeaux;
    // For example 0x02030005 decodes as 2 syntaxes, component 3, function 5.
    uint32_t nNumero; // syntax count << 24 | component << 16 | function index
    const void* pSyntaxes;
};
// Device: 20 bytes.
static_assert(offsetof(stDefFonction, nDrapeaux) == 16);
static_assert(offsetof(stDefFonction, nNumero) == 20);
static_assert(offsetof(stDefFonction, pSyntaxes) == 24);
static_assert(sizeof(stDefFonction) == 32);

struct stDefSyntaxe
{
    // pSignature ends at a 0 entry, and nZero sits at 8 after the 8-byte entry pointer, so
    // pSignature takes the next pointer-aligned offset, 16.
    void* pfnPointEntree;
    uint32_t nZero;
    const uint32_t* pSignature; // return type, parameter types, 0
    uint32_t nNbParametres;
};
// Device: 16 bytes.
static_assert(offsetof(stDefSyntaxe, nZero) == 8);
static_assert(offsetof(stDefSyntaxe, pSignature) == 16);
static_assert(offsetof(stDefSyntaxe, nNbParametres) == 24);
static_assert(sizeof(stDefSyntaxe) == 32);

struct stDefSyntaxe13
{
    // The parameter types are held inline, so a syntax of this layout lists at most 10 parameters
    // and its return type fits in one byte.
    void* pfnPointEntree;
    uint16_t tabTypes[10];
    uint16_t nZero;
    uint8_t nNbParametres;
    uint8_t nTypeRetour;
};
// Device: 28 bytes.
static_assert(offsetof(stDefSyntaxe13, tabTypes) == 8);
static_assert(offsetof(stDefSyntaxe13, nZero) == 28);
static_assert(offsetof(stDefSyntaxe13, nNbParametres) == 30);
static_assert(offsetof(stDefSyntaxe13, nTypeRetour) == 31);
static_assert(sizeof(stDefSyntaxe13) == 32);

struct stDefConstante
{
    const char* pszNomFrancais;
    const char* pszNomAnglais;
    uint32_t nDrapeaux;
    // nDrapeaux ends at 20, so 4 bytes of padding put the pointer-sized nValeur at 24; for example
    // a nTypeNumero of 0x1203 is type 18 (text) of component 3.
    uintptr_t nValeur;
    uint32_t nTypeNumero; // value type << 8 | component number
};
// Device: 20 bytes.
static_assert(offsetof(stDefConstante, nDrapeaux) == 16);
static_assert(offsetof(stDefConstante, nValeur) == 24);
static_assert(offsetof(stDefConstante, nTypeNumero) == 32);
static_assert(sizeof(stDefConstante) == 40);

struct stDefPropriete
{
    const char* pszNomFrancais;
    const char* pszNomAnglais;
    uint32_t nDrapeaux;
    // For example 0x08020001 is a property of type 8 (4-byte integer) of component 2 with index 1.
    uint32_t nNumero; // value type << 24 | component << 16 | property index
};
// Device: 16 bytes.
static_assert(offsetof(stDefPropriete, nDrapeaux) == 16);
static_assert(offsetof(stDefPropriete, nNumero) == 20);
static_assert(sizeof(stDefPropriete) == 24);

struct stContexteAppel
{
    // Entry points receive this first; nIndexMembre carries the nIndex of the function or property
    // being reached.
    void* pVM; // IXVM
    uintptr_t nMot1;
    int32_t nIndexMembre;
    uintptr_t nMotSupp;
    int32_t nNbParametres;
};
// Device: 20 bytes.
static_assert(offsetof(stContexteAppel, nMot1) == 8);
static_assert(offsetof(stContexteAppel, nIndexMembre) == 16);
static_assert(offsetof(stContexteAppel, nMotSupp) == 24);
static_assert(offsetof(stContexteAppel, nNbParametres) == 32);
static_assert(sizeof(stContexteAppel) == 40);

using PFN_POINT_ENTREE = int32_t (*)(stContexteAppel* pContexte, void* pComposante,
                                     void** ppArguments);

struct stDateHeure
{
    // It holds no pointer, so the device and the host share the same 8-byte layout.
    uint8_t nJour;
    uint8_t nMois;
    uint16_t nAnnee;
    uint32_t nMillisecondes;
};
static_assert(offsetof(stDateHeure, nAnnee) == 2);
static_assert(offsetof(stDateHeure, nMillisecondes) == 4);
static_assert(sizeof(stDateHeure) == 8);

struct stEnteteChaineVM
{
    // One pointer and four 32-bit words: 24 bytes here, 20 on the device, with no padding in
    // either.
    void* pAllocateur; // IXAllocateurChaine
    uint32_t nDrapeaux;
    int32_t nCompteur;
    uint32_t nCapacite;
    uint32_t nLongueur;
};
// Device: 20 bytes.
static_assert(offsetof(stEnteteChaineVM, nDrapeaux) == 8);
static_assert(offsetof(stEnteteChaineVM, nCompteur) == 12);
static_assert(offsetof(stEnteteChaineVM, nCapacite) == 16);
static_assert(offsetof(stEnteteChaineVM, nLongueur) == 20);
static_assert(sizeof(stEnteteChaineVM) == 24);

// Array of string holders the host makes and a component may grow through the array's own
// table (slots 0 deleting destructor, 1 Init, 2 AgranditJusqua, 3 Agrandit, 4 Libere).
struct stTableauChaineVM
{
    // Three pointer-sized-aligned fields put the three counts at 16, 20 and 24; the struct then
    // pads to 32.
    void* const* pTable;
    void* pElements; // pointer-sized holders; slots past the count are 0
    int32_t nCapacite;
    int32_t nNombre;
    int32_t nPas;
};
// Device: offsets 4, 8, 12, 16; 20 bytes.
static_assert(offsetof(stTableauChaineVM, pElements) == 8);
static_assert(offsetof(stTableauChaineVM, nCapacite) == 16);
static_assert(offsetof(stTableauChaineVM, nNombre) == 20);
static_assert(offsetof(stTableauChaineVM, nPas) == 24);
static_assert(sizeof(stTableauChaineVM) == 32);

// Error object: offsets the host reads (device offsets in comments).
namespace erreur
{
// Each host offset past the first string is larger than the device one because the strings before
// it are pointer-sized; LitErreur and LitObjetErreur read through these.
constexpr size_t NIVEAU = 12;         // 8
constexpr size_t ID = 16;             // 12
constexpr size_t MESSAGE = 24;        // 16
constexpr size_t CODE_SYSTEME = 152;  // 100
constexpr size_t TEXTE_SYSTEME = 160; // 104
} // namespace erreur

enum eSlotErreur : int
{
    SLOT_ERREUR_SET_TEXTE = 4,
};

// Component object slots.
enum eSlotComposante : int
{
    // Indexes into the component object's table; NB_SLOTS_COMPOSANTE is one past the highest slot,
    // 41.
    SLOT_NUMERO_INTERFACE = 0,
    SLOT_VERSION_INTERFACE = 1,
    SLOT_NUMERO_COMPOSANTE = 2,
    SLOT_LIBERE = 6,
    SLOT_RESERVE_7 = 7,
    SLOT_INFO_NUMERO = 9,
    SLOT_INFO_2 = 10,
    SLOT_INFO_3 = 11,
    SLOT_COPIE_DESCRIPTION = 12,
    SLOT_COPIE_TEXTE_LANGUE = 13,
    SLOT_TEXTE_LANGUE = 14,
    SLOT_PAIRES_VIDES_3 = 15,
    SLOT_PAIRES_VIDES_2 = 16,
    SLOT_ERREUR = 17,
    SLOT_SET_HOTE = 18,
    SLOT_SET_LANGUE = 19,
    SLOT_LIBSHOP = 20,
    SLOT_RELAIS_CROCHET = 21,
    SLOT_JEU_CARACTERES = 25,
    SLOT_PAIRES_VIDES_3_BIS = 26,
    SLOT_INFO_COMPOSANTE = 30,
    SLOT_SET_CONTEXTE = 31,
    SLOT_LIT_PROPRIETE = 32,
    SLOT_ECRIT_PROPRIETE = 33,
    SLOT_DETRUIT = 37,
    SLOT_APRES_LIBSHOP = 38,
    SLOT_CROCHET = 39,
    SLOT_ADRESSE_PROPRIETE = 40,
    SLOT_ECRIT_PROPRIETE_INDEX = 41,
    NB_SLOTS_COMPOSANTE = 42,
};

// Slots of the host's interfaces that components call.
enum eSlotHote : int
{
    // Several host interfaces share this enum, so numbers repeat between groups (0 is a slot of
    // the factory, the numeric and the parameters interfaces); each NB_ value is one past its
    // group's highest slot, e.g. 192 after 191 and 8 after the factory's slot 7.
    SLOT_VM_INFO = 13,
    SLOT_VM_REPERTOIRE = 21,
    SLOT_VM_DEBUT_ARGUMENTS = 56,
    SLOT_VM_RECEVEUR_RETOUR = 58,
    SLOT_VM_EMPILE_VARIANT = 66,
    SLOT_VM_VARIANT_RETOUR = 67,
    SLOT_VM_TROUVE_PROCEDURE = 76,
    SLOT_VM_APPELLE_PROCEDURE = 77,
    SLOT_VM_FENETRE = 140,
    SLOT_VM_PARAMETRE = 142,
    SLOT_VM_LIT_PARAMETRE = 143,
    SLOT_VM_PARAMETRE_TYPE = 144,
    // What a component passes through this slot becomes the result the host reads after calling
    // one of its functions.
    SLOT_VM_SET_RETOUR = 149,
    SLOT_VM_CONTEXTE = 151,
    SLOT_VM_CONTEXTE_ERREUR = 191,
    NB_SLOTS_VM = 192,
    SLOT_HOTE_DEMANDE_OBJET = 9,
    NB_SLOTS_HOTE = 10,
    SLOT_SERVICE_NIVEAU = 0,
    NB_SLOTS_FABRIQUE_HOTE = 8,
    SLOT_NUMERIQUE_CREE = 0,
    SLOT_NUMERIQUE_LIBERE = 1,
    SLOT_NUMERIQUE_FORME = 5,
    SLOT_NUMERIQUE_SET_FORME = 6,
    SLOT_NUMERIQUE_COPIE = 9,
    SLOT_NUMERIQUE_NEGATIF = 23,
    NB_SLOTS_NUMERIQUE = 24,
    SLOT_JEU_NUMERO = 1,
    SLOT_JEU_TABLES = 3,
    NB_SLOTS_JEU = 4,
    NB_SLOTS_ALLOCATEUR = 9,
    SLOT_PARAMETRES_INTERFACE = 0,
    SLOT_PARAMETRES_VERSION = 1,
    SLOT_PARAMETRES_COMPOSANTE = 2,
    SLOT_PARAMETRES_LIBERE = 6,
    SLOT_PARAMETRES_CHEMIN = 7,
    SLOT_PARAMETRES_HOTE_8 = 8,
    SLOT_PARAMETRES_PHRASE = 13,
    SLOT_PARAMETRES_HOTE_18 = 18,
    NB_SLOTS_PARAMETRES = 19,
};

} // namespace hote
