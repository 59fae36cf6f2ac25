// Value records (type 31) as the host makes and reads them: its own converters for the values it
// hands out, and every other record read through its converter's slots only.
#pragma once

#include "host/ConversionHote.h"

#include <cstdint>
#include <string>

namespace hote
{

// Record offsets (docs/binary-interface.md; device offsets in comments).
namespace valeur
{
constexpr size_t CONVERTISSEUR = 8; // 4
constexpr size_t TYPE = 16;         // 8
constexpr size_t CHARGE = 20;       // 12
constexpr size_t TAILLE = 40;       // 32
constexpr int SLOT_DETRUIT = 0;
constexpr int SLOT_ADRESSE_VALEUR = 3;
} // namespace valeur

// The marks a type word may carry: null (0x100) and second (0x400).
constexpr int32_t MARQUES_VALEUR = 0x500;
// The pivot as a value of type nType (1, 8, 9, 12, 18 or 26, or the shared strings 16 and 19
// made from its text; marks kept) in a record: what the record held is released through its own
// slot 0 first, then the host's converter is installed. False for another type or a pivot that
// does not convert (nStatut then says why).
bool bPoseValeur(void* pValeur, const stPivot& Valeur, int32_t nType, int32_t& nStatut);
// A fresh record holding nothing (type 0, the host's converter).
void InitialiseValeur(void* pValeur);
// Releases a record through its slot 0.
void LibereValeur(void* pValeur);
// The type word and the value of any record, through its slots; false when its payload is not
// one the host reads.
bool bLitValeur(const void* pValeur, uint16_t& nTypeMot, stPivot& Valeur);

} // namespace hote
