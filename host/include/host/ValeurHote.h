// Value records (type 31) as the host makes and reads them: its own converters for the values it
// hands out, and every other record read through its converter's slots only.
#pragma once

#include "host/ConversionHote.h"

#include <cstdint>
#include <string>
#include <vector>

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
// The pivot as a value of type nType (1 to 9, 11, 12, 16, 18, 19, 24 or 26; marks kept) in a
// record: what the record held is released through its own slot 0 first, then the host's
// converter is installed. False for another type or a pivot that does not convert (nStatut then
// says why).
bool bPoseValeur(void* pValeur, const stPivot& Valeur, int32_t nType, int32_t& nStatut);
// A fresh record holding nothing (type 0, the host's converter).
void InitialiseValeur(void* pValeur);
// Releases a record through its slot 0.
void LibereValeur(void* pValeur);
// The type word and the value of any record, through its slots; false when its payload is not
// one the host reads.
bool bLitValeur(const void* pValeur, uint16_t& nTypeMot, stPivot& Valeur);
// Type words of values the host keeps by their raw payload.
constexpr uint16_t TYPE_MOT_OBJET = 32;
constexpr uint16_t TYPE_MOT_VALEUR = 31;
constexpr uint16_t TYPE_MOT_REF_OBJET = 0x1020;
constexpr uint16_t TYPE_MOT_TABLEAU = 0x1022;
constexpr uint16_t TYPE_MOT_REFERENCE = 0xFE00;
constexpr uint16_t TYPE_MOT_VARIANT = 71;
// A record holding a raw payload of those types (taken over: an object value or array with its
// reference, a VARIANT as it stands); what the record held is released first.
void PoseBrut(void* pValeur, uint16_t nTypeMot, const void* pCharge, size_t nTaille);
// The payload's first word.
void* pMotValeur(const void* pValeur);
// Counted objects the host hands out (object values, arrays): one reference more, one less.
void PrendCompteHote(void* pObjet);
void LibereCompteHote(void* pObjet);

// The type's default value (zero payload: 0, the empty text, the empty date) in a record.
bool bPoseVide(void* pValeur, int32_t nType);
// A string (16 or 19: nOctets bytes of UTF-16) or byte string (28) of a new host block in a
// record; false for another type or when memory runs out.
bool bPoseDetenu(void* pValeur, int32_t nType, const void* p, size_t nOctets);
// The raw form of any record (its slots 13 and 14): a text without its terminator, the bytes of
// a byte string, a number's bytes; false when the record has none.
bool bLitOctetsValeur(const void* pValeur, std::vector<uint8_t>& tabOctets);

} // namespace hote
