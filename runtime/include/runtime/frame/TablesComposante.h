// Records of the function, syntax, signature, constant and property tables a component hands
// the host through InfoComposante. Names are 8-bit texts in code page 1252.
#pragma once

#include <cstddef>
#include <cstdint>

class CXComposante;
struct stContexteAppel;

// Entry point of a syntax: answers 0; the result goes through IXVM::SetRetour.
using PFN_POINT_ENTREE = int32_t (*)(stContexteAppel* pContexte, CXComposante* pComposante,
                                     void** ppParametres);

// Language type codes used in signatures and property rows.
enum eTypeLangage : uint32_t
{
    TYPE_AUCUN = 0,
    TYPE_BOOLEEN = 1,
    TYPE_ENTIER4 = 8,
    TYPE_ENTIER8 = 9,
    TYPE_TEXTE = 18,
    TYPE_CHAINEVM = 19,
    TYPE_DATEHEURE = 26,
    TYPE_OBJET = 30,
    TYPE_VALEUR = 31,
    TYPE_RETOUR13 = 32,
};

// Parameter count bit: the last listed parameter may repeat.
constexpr uint32_t PARAMETRE_REPETE = 0x80;
constexpr uint32_t MASQUE_NB_PARAMETRES = 0x7f;

// A row with this flag repeats another row's function under a second French name.
constexpr uint32_t FONCTION_SYNONYME = 0x400000;

struct stDefSyntaxe
{
    PFN_POINT_ENTREE pfnPointEntree; // null when the syntax has no code in this build
    uint32_t nZero;
    const uint32_t* pSignature; // stSignature: return type, parameter types, 0
    uint32_t nNbParametres;     // low 7 bits; PARAMETRE_REPETE
};
// Device layout: 16 bytes.
static_assert(offsetof(stDefSyntaxe, pSignature) == 16);
static_assert(offsetof(stDefSyntaxe, nNbParametres) == 24);
static_assert(sizeof(stDefSyntaxe) == 32);

// Syntax record of version-13 tables (table layout 3).
struct stDefSyntaxe13
{
    PFN_POINT_ENTREE pfnPointEntree;
    uint16_t tabTypesParametres[10]; // unused ones 0
    uint16_t nZero;
    uint8_t nNbParametres;
    uint8_t nTypeRetour;
};
// Device layout: 28 bytes.
static_assert(offsetof(stDefSyntaxe13, tabTypesParametres) == 8);
static_assert(offsetof(stDefSyntaxe13, nZero) == 28);
static_assert(offsetof(stDefSyntaxe13, nNbParametres) == 30);
static_assert(offsetof(stDefSyntaxe13, nTypeRetour) == 31);
static_assert(sizeof(stDefSyntaxe13) == 32);

struct stDefFonction
{
    const char* pszNomFrancais;
    const char* pszNomAnglais;
    uint32_t nDrapeaux;
    uint32_t nNumero;      // syntax count << 24 | component number << 16 | function index
    const void* pSyntaxes; // stDefSyntaxe[], or stDefSyntaxe13[] in version-13 tables
};
// Device layout: 20 bytes.
static_assert(offsetof(stDefFonction, nDrapeaux) == 16);
static_assert(offsetof(stDefFonction, nNumero) == 20);
static_assert(offsetof(stDefFonction, pSyntaxes) == 24);
static_assert(sizeof(stDefFonction) == 32);

constexpr uint32_t nNumeroFonction(uint32_t nNbSyntaxes, uint32_t nComposante, uint32_t nIndex)
{
    return nNbSyntaxes << 24 | (nComposante & 0xff) << 16 | (nIndex & 0xffff);
}

struct stDefConstante
{
    const char* pszNomFrancais;
    const char* pszNomAnglais;
    uint32_t nDrapeaux;
    uintptr_t nValeur;    // the integer, or the address of a wide text for value type 18
    uint32_t nTypeNumero; // value type << 8 | component number
};
// Device layout: 20 bytes.
static_assert(offsetof(stDefConstante, nDrapeaux) == 16);
static_assert(offsetof(stDefConstante, nValeur) == 24);
static_assert(offsetof(stDefConstante, nTypeNumero) == 32);
static_assert(sizeof(stDefConstante) == 40);

struct stDefPropriete
{
    const char* pszNomFrancais;
    const char* pszNomAnglais;
    uint32_t nDrapeaux;
    uint32_t nNumero; // value type << 24 | component number << 16 | property index (from 1)
};
// Device layout: 16 bytes.
static_assert(offsetof(stDefPropriete, nDrapeaux) == 16);
static_assert(offsetof(stDefPropriete, nNumero) == 20);
static_assert(sizeof(stDefPropriete) == 24);

constexpr uint32_t nNumeroPropriete(uint32_t nType, uint32_t nComposante, uint32_t nIndex)
{
    return nType << 24 | (nComposante & 0xff) << 16 | (nIndex & 0xffff);
}
