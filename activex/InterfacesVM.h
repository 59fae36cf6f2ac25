// What the virtual machine lends an automation call: the operation context and, through it, its
// value and object interfaces, its arrays, its object values and its reference variables, all
// reached by slot or by the fixed header of docs/binary-interface.md.
#pragma once

#include <runtime/base/CXObjetCompte.h>
#include <runtime/errors/CXError.h>
#include <runtime/values/CXValeur.h>

#include <platform/Automation.h>

#include <cstddef>
#include <cstdint>

// Type words of values the converters do not know: read through the raw payload.
constexpr uint16_t TYPE_MOT_OBJET = 32;         // payload: address of an object value
constexpr uint16_t TYPE_MOT_VALEUR = 31;        // array element: a value record
constexpr uint16_t TYPE_MOT_TABLEAU = 0x1022;   // payload: address of an array, null for none
constexpr uint16_t TYPE_MOT_REF_OBJET = 0x1020; // array element: an object value address
constexpr uint16_t TYPE_MOT_REFERENCE = 0xFE00; // payload: address of a reference variable
constexpr uint16_t TYPE_MOT_VARIANT = 71;       // payload: a VARIANT (16 bytes)

// Kinds of object values made around an IDispatch.
constexpr int32_t GENRE_OBJET_LU = 3;
constexpr int32_t GENRE_OBJET_REFERENCE = 0;

// Value interface (word 1 of the operation context).
class IXValeursVM
{
public:
    // 0, 1: a temporary record, type 0; freed with what it holds.
    virtual CXValeur* pCreeValeur() = 0;
    virtual void LibereValeur(CXValeur* pValeur) = 0;
    // 2: a new array of the element type and sizes (every size counted from 1) made the value
    // of the record (type 0x1022, what it held released); answers the array, null on failure.
    virtual void* pCreeTableau(CXValeur* pDestination, uint16_t nTypeElement, int32_t nDimensions,
                               const int32_t* tabTailles) = 0;
    // 3: bytes of one element.
    virtual int32_t nTailleElement(void* pTableau) = 0;
    // 4: the element at the indexes (each from 1); null, the error object filled, outside.
    virtual void* pAdresseElement(void* pTableau, int32_t nDimensions, const int32_t* tabIndices,
                                  CXError* pErreur) = 0;

protected:
    IXValeursVM() = default;
    ~IXValeursVM() = default;
};

// Object interface (word 3 of the operation context): slot 10 alone is called.
class IXObjetsVM
{
public:
    virtual void Reserve_0() = 0;
    virtual void Reserve_1() = 0;
    virtual void Reserve_2() = 0;
    virtual void Reserve_3() = 0;
    virtual void Reserve_4() = 0;
    virtual void Reserve_5() = 0;
    virtual void Reserve_6() = 0;
    virtual void Reserve_7() = 0;
    virtual void Reserve_8() = 0;
    virtual void Reserve_9() = 0;
    // 10: an object value of the kind around the IDispatch (one reference of its own on it);
    // with a record, the record's value (type 32, what it held released) and answered without a
    // reference for the caller; without one, answered with one reference for the caller. A null
    // IDispatch gives a null object (null answer). Null as well when memory runs out.
    virtual CXObjetCompte* pCreeObjet(CXValeur* pDestination, IDispatch* pDispatch,
                                      int32_t nGenre) = 0;

protected:
    IXObjetsVM() = default;
    ~IXObjetsVM() = default;
};

// An object value: a counted object whose slot 7 answers its IDispatch (no reference added).
class IXObjetVM : public CXObjetCompte
{
public:
    virtual void Reserve_2() = 0;
    virtual void Reserve_3() = 0;
    virtual void Reserve_4() = 0;
    virtual void Reserve_5() = 0;
    virtual void Reserve_6() = 0;
    virtual IDispatch* pGetDispatch() = 0; // 7

protected:
    IXObjetVM() = default;
    ~IXObjetVM() = default;
};

// A language variable passed by reference.
class IXReferenceVM
{
public:
    virtual int32_t nGenre() = 0;                     // 0: 1 and 10 expose their storage
    virtual int32_t nType() = 0;                      // 1: the variable's type word
    virtual void* pStockage() = 0;                    // 2: its storage (kinds 1 and 10)
    virtual int32_t bLit(CXValeur* pDestination) = 0; // 3: its value into a record
    virtual int32_t bEcrit(CXValeur* pSource) = 0;    // 4: its value from a record
    virtual int32_t bRefuseEcriture() = 0;            // 5

protected:
    IXReferenceVM() = default;
    ~IXReferenceVM() = default;
};
constexpr int32_t GENRE_REFERENCE_DIRECTE_1 = 1;
constexpr int32_t GENRE_REFERENCE_DIRECTE_10 = 10;

// The head of an array: a counted object, then its element type word, its dimensions and their
// sizes. The elements are reached through slot 4 of the value interface only.
constexpr int32_t NB_DIMENSIONS_MAX = 10;
struct stEnteteTableauVM
{
    const void* pTable;
    int32_t nReferences;
    uint16_t nTypeElement;
    uint16_t nDimensions;
    int32_t tabTailles[NB_DIMENSIONS_MAX];
};
// Device: type @8, dimensions @10, sizes @12, 52 bytes.
static_assert(offsetof(stEnteteTableauVM, nTypeElement) == 12);
static_assert(offsetof(stEnteteTableauVM, tabTailles) == 16);
static_assert(sizeof(stEnteteTableauVM) == 56);

// The operation context the virtual machine passes by address to each call with values.
struct stContexteOperation
{
    void* pMot0; // not read
    IXValeursVM* pValeurs;
    CXError* pErreur;
    IXObjetsVM* pObjets;
};
// Device: 16 bytes, four words.
static_assert(sizeof(stContexteOperation) == 32);

// The event connection record of bConnecteEvenement.
struct stConnexionEvenement
{
    int32_t nMot0; // not read
    const char16_t* pszTexte;
    int32_t nIdentifiant; // -1: find the event by name; the DISPID found is written back
    void* pProcedure;     // its slot 0 answers the IXVM the procedure runs through
    CXError* pErreur;     // null: failures go nowhere
};
// Device: five 32-bit words, 20 bytes.
static_assert(offsetof(stConnexionEvenement, pszTexte) == 8);
static_assert(offsetof(stConnexionEvenement, nIdentifiant) == 16);
static_assert(offsetof(stConnexionEvenement, pProcedure) == 24);
static_assert(offsetof(stConnexionEvenement, pErreur) == 32);
static_assert(sizeof(stConnexionEvenement) == 40);

// The raw payload word of a value the converters do not know.
inline void* pMotCharge(const CXValeur& Valeur)
{
    void* p;
    __builtin_memcpy(&p, Valeur.pCharge(), sizeof(p));
    return p;
}
