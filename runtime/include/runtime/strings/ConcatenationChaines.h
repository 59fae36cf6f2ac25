// Bringing typed strings and arrays of strings to one kind before the host joins them: a byte
// string makes the result bytes (28), else a type-16 text makes it 16, else it is 19.
#pragma once

#include "runtime/containers/CXTableauChaineVM.h"
#include "runtime/strings/CXChaineVM.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// A holder immediately followed by its type code (16, 19 or 28).
struct stChaineTypee
{
    uint8_t tabDetenteur[sizeof(void*)];
    uint16_t nType;
};
#pragma pack(pop)
static_assert(sizeof(stChaineTypee) == 10); // device: 6

constexpr int32_t MAX_OPERANDES_CONCATENATION = 3;

// Three operand text addresses (borrowed), three holders of converted copies, how many copies
// are in use, and the array handed to the one-array form. The copies belong to the record's
// owner, who drops them with LibereConcatenation once the host has joined the operands.
struct stConcatenationChaines
{
    void* tabTextes[MAX_OPERANDES_CONCATENATION];
    void* tabCopies[MAX_OPERANDES_CONCATENATION];
    int32_t nCopies;
    CXTableauChaineVM* pTableau;
};
// Device layout: eight 4-byte words.
static_assert(offsetof(stConcatenationChaines, nCopies) == 48);
static_assert(sizeof(stConcatenationChaines) == 64);

// Answers of the preparation besides the type codes: more operands than the record has words
// (nothing written), or a conversion the allocator refused (the record holds no copy).
constexpr int32_t CONCATENATION_TROP_D_OPERANDES = 108;
constexpr int32_t CONCATENATION_MEMOIRE = 100;

// Folds a type into the accumulated one (start from 0); true when the two need a conversion.
bool bUnifieTypeChaine(int32_t& nType, int32_t nNouveau);
int32_t nPrepareConcatenation(stConcatenationChaines& Record,
                              const stChaineTypee* const* ppOperandes, int32_t nNombre,
                              CXTableauChaineVM* const* ppTableaux, int32_t nNombreTableaux);
int32_t nPrepareConcatenation2(stConcatenationChaines& Record, const stChaineTypee* pA,
                               const stChaineTypee* pB);
int32_t nPrepareConcatenation3(stConcatenationChaines& Record, const stChaineTypee* pA,
                               const stChaineTypee* pB, const stChaineTypee* pC);
int32_t nPrepareConcatenationTableau(stConcatenationChaines& Record, const stChaineTypee* pA,
                                     CXTableauChaineVM* pTableau);
// Drops the converted copies; the count word becomes 0.
void LibereConcatenation(stConcatenationChaines& Record);
