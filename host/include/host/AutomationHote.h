// What the host lends the ActiveX/OLE component's automation calls (docs/binary-interface.md):
// the operation context with its value and object interfaces, object values around an
// IDispatch, arrays, variables passed by reference and a value stack; and the event callback of
// hosted controls, which records what it gets.
#pragma once

#include "host/ConversionHote.h"
#include "host/VMHote.h"
#include "host/ValeurHote.h"

#include <platform/Automation.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hote
{

// The 16-byte (device) operation context: word 0, value interface, error object, object
// interface.
struct stContexteOperationHote
{
    void* pMot0;
    void* pValeurs;
    void* pErreur;
    void* pObjets;
};
static_assert(sizeof(stContexteOperationHote) == 32);
stContexteOperationHote ContexteOperation(void* pErreur);
void* pInterfaceValeurs();
void* pInterfaceObjets();

// Object values: made around an IDispatch (one reference of their own on it), with a kind.
void* pCreeObjetHote(IDispatch* pDispatch, int32_t nGenre);
IDispatch* pDispatchObjetHote(const void* pObjet);
int32_t nGenreObjetHote(const void* pObjet);
// A record holding an object value (null: a null object); the record takes a reference.
void PoseObjet(void* pValeur, void* pObjet);

// Arrays: element type (a language type code, 0x1020 for object references), 1 to 10
// dimensions of the given sizes; null for another type or count, or when memory runs out.
void* pCreeTableauHote(uint16_t nTypeElement, const std::vector<int32_t>& tabTailles);
// The element at the indexes (each from 1), null outside; its layout is the type's value form
// (a host record for type 31, an object value's address for 32 and 0x1020).
void* pElementHote(void* pTableau, const std::vector<int32_t>& tabIndices);
uint16_t nTypeElementHote(const void* pTableau);
std::vector<int32_t> TaillesHote(const void* pTableau);
// A record holding the array (null: the null array); the record takes a reference.
void PoseTableau(void* pValeur, void* pTableau);
// Counted objects alive (object values and arrays), for reference counts back to their start.
int nComptesVivants();

// A variable passed by reference: its kind (1 and 10 show their storage), its type word and
// value (the value's record is the variable; for type 31 the record it contains), and whether
// it refuses writing. The variable lives until DetruitReferenceHote.
void* pCreeReferenceHote(int32_t nGenre, uint16_t nType, bool bRefuse = false);
// The record that is the variable's value.
void* pValeurReferenceHote(void* pReference);
void DetruitReferenceHote(void* pReference);
// A record referring to the variable (type 0xFE00); the record does not own it.
void PoseReference(void* pValeur, void* pReference);

// A stack of value records, in the order they are pushed; the top is the address just above
// the last.
class CPileHote
{
public:
    CPileHote() = default;
    ~CPileHote();
    CPileHote(const CPileHote&) = delete;
    CPileHote& operator=(const CPileHote&) = delete;

    // A new empty record on top (the host's converter, type 0).
    void* pEmpile();
    void* pSommet();
    // The k-th record below the top (k from 1).
    void* pValeur(size_t k);
    size_t nTaille() const { return m_nNombre; }

private:
    static constexpr size_t CAPACITE = 1024;
    uint8_t* pRecord(size_t i) { return m_pValeurs.get() + i * valeur::TAILLE; }

    std::unique_ptr<uint8_t[]> m_pValeurs{new uint8_t[CAPACITE * valeur::TAILLE]()};
    size_t m_nNombre = 0;
};

// The event record of a hosted control as the callback receives it (packed; device 18 bytes).
#pragma pack(push, 1)
struct stEvenementControleHote
{
    uintptr_t nContexte;
    int32_t nIdentifiant;
    uint16_t nNombre;
    VARIANT* tabArguments;
    VARIANT* pResultat;
};
#pragma pack(pop)
static_assert(sizeof(stEvenementControleHote) == 30);

// What the callback recorded of one event: the record's words, and its arguments in call order
// as the host reads them.
struct stEvenementRecu
{
    uintptr_t nContexte;
    int32_t nIdentifiant;
    uint16_t nNombre;
    const VARIANT* tabArguments;
    bool bResultat;
    std::vector<std::u16string> tabTextes;
};
// The callback to hand to control slot 14; it writes nReponseEvenement as a VT_I4 into the
// result VARIANT when the record asks for one and the value is set.
void RappelEvenementHote(stEvenementControleHote* pEvenement);
std::vector<stEvenementRecu>& EvenementsRecus();
void FixeReponseEvenement(bool bReponse, int32_t nReponse);

// A VARIANT as the host reads it (by reference read through); false for a type it does not
// take. And a script value into a VARIANT.
bool bValeurDeVariant(const VARIANT& v, stValeurHote& Valeur);
void VariantDeValeur(const stValeurHote& Valeur, VARIANT& v);

// IXVM slots 56, 66 and 67.
void DebutArguments(void* pVM);
int32_t bEmpileVariant(void* pVM, void* pVariant, void* pErreur);
void SetVariantRetour(void* pVM, void* pVariant);
// The result VARIANT slot 67 gave for the next run (taken, so cleared), null when none.
VARIANT* pPrendVariantRetour();

} // namespace hote
