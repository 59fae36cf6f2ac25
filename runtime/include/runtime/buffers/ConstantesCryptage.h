// Fixed values of the library's byte-chaining buffer cipher. Every deliverable derives keys and
// enciphers with these same values, and stored files depend on them: they never change.
// Layout and derivation: docs/buffer-ciphers.md.
#pragma once

#include <cstdint>

// What a key derived from a pass phrase starts from.
constexpr uint8_t CRYPTAGE_MODELE_CLE[16] = {0x5A, 0x17, 0xC3, 0x8E, 0x21, 0xF4, 0x6B, 0x90,
                                             0x3D, 0xA8, 0x72, 0x0F, 0xE5, 0x4C, 0xB1, 0x36};
// The key a pass phrase is enciphered under during the derivation.
constexpr uint8_t CRYPTAGE_CLE_INTERNE[16] = {0x9C, 0x2B, 0x67, 0xD0, 0x14, 0x83, 0xEF, 0x5A,
                                              0xC8, 0x31, 0x7E, 0xA5, 0x0B, 0xD6, 0x49, 0xF2};
// Applied to the first byte of a pass phrase, taken as a signed byte.
constexpr int8_t CRYPTAGE_MODULE = 61;
// Added to the only byte of a one-byte range, and to the middle byte of an odd range.
constexpr uint8_t CRYPTAGE_AJOUT_UNIQUE = 0x5D;
constexpr uint8_t CRYPTAGE_AJOUT_MILIEU = 0xA3;
