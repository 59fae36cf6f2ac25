// The library's second buffer cipher: RC5 blocks chained from a zero vector, the tail enciphered
// by the same rounds on 4-bit words, keyed by 16 bytes or by a pass phrase through the library's
// own digest. Like the first cipher it only obfuscates: nothing may rely on it to keep a secret.
// Algorithm: docs/buffer-ciphers.md.
#pragma once

#include "runtime/buffers/CXCryptage.h"

#include <cstdint>

class CXCryptageRC5 : public CXCryptage
{
public:
    explicit CXCryptageRC5(int32_t nTours);
    ~CXCryptageRC5();

    void Detruit(uint32_t nDrapeaux) override;
    void SetCle(const uint8_t* pCle) override;
    void SetCleOctets(const uint8_t* p, int32_t n) override;
    int32_t ReCle(const char16_t* pszPhrase) override;
    // False when the subkey table cannot be made.
    bool Chiffre(uint8_t* p, int32_t n, const uint8_t* pCle) override;
    bool Dechiffre(uint8_t* p, int32_t n, const uint8_t* pCle) override;
    int32_t CleDepuisTexte(uint8_t* pPlace, const char* pszPhrase) override;

    int32_t nGetTours() const { return m_nTours; }
    // One RC5 block: A and B in, enciphered in place. False without a subkey table.
    bool ChiffreBloc(uint32_t& A, uint32_t& B);
    bool DechiffreBloc(uint32_t& A, uint32_t& B);

private:
    bool bEtendCle();
    // The subkeys to run with: those of the given key (then set), else of the object's own;
    // null when the table cannot be made.
    const uint32_t* pSousClesPour(const uint8_t* pCle);

    int32_t m_nTours;
    uint32_t* m_pSousCles = nullptr; // 2 x (rounds + 1) words
};
