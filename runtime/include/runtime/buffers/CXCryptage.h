// The library's byte-chaining buffer cipher, keyed by 16 bytes or by a pass phrase. It keeps
// stored records unreadable at a glance; it is obfuscation, not protection, and nothing may rely
// on it to keep a secret. Algorithm: docs/buffer-ciphers.md.
#pragma once

#include "runtime/base/CXObjetCompte.h"

#include <cstdint>

constexpr int32_t TAILLE_CLE_CRYPTAGE = 16;

// The 32-bit little-endian word sum of a range (remaining bytes one by one), folded to 16 bits.
uint16_t nSomme16(const uint8_t* p, int32_t n);

class CXCryptage : public CXObjetCompte
{
public:
    CXCryptage() = default;
    ~CXCryptage() = default;
    CXCryptage(const CXCryptage&) = delete;
    CXCryptage& operator=(const CXCryptage&) = delete;

    void Detruit(uint32_t nDrapeaux) override;
    virtual void SetCle(const uint8_t* pCle);
    // The first n bytes (at most 16), the rest zero.
    virtual void SetCleOctets(const uint8_t* p, int32_t n);
    // Derives a key from a wide pass phrase (taken in code page 1252) into the place; 0 for an
    // empty phrase (the place unchanged) or when the heap refuses, else 1.
    virtual int32_t SetClePhraseW(uint8_t* pPlace, const char16_t* pszPhrase);
    // The object's own key from a pass phrase; the answer of SetClePhraseW.
    virtual int32_t ReCle(const char16_t* pszPhrase);
    // In place, under the given key or (null) the object's; false when the cipher cannot run.
    virtual bool Chiffre(uint8_t* p, int32_t n, const uint8_t* pCle);
    virtual bool Dechiffre(uint8_t* p, int32_t n, const uint8_t* pCle);
    // Derives a key from an 8-bit pass phrase; 0 for an empty phrase (the place then holds the
    // key template) or when the heap refuses, else 1.
    virtual int32_t CleDepuisTexte(uint8_t* pPlace, const char* pszPhrase);

    const uint8_t* pGetCle() const { return m_abCle; }

    // The cipher itself, for callers holding their own key.
    static void ChiffreAvec(uint8_t* p, int32_t n, const uint8_t* pCle);
    static void DechiffreAvec(uint8_t* p, int32_t n, const uint8_t* pCle);

protected:
    uint8_t m_abCle[TAILLE_CLE_CRYPTAGE] = {};
};
