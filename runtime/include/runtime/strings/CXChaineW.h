// Owned UTF-16 string: one heap block of exactly length + 1 units, or null for the empty string.
// Reading never yields null.
#pragma once

#include "runtime/base/ListeArguments.h"

#include <cstddef>
#include <cstdint>

class CXChaineW
{
public:
    CXChaineW() = default;
    CXChaineW(const char16_t* psz) { Affecte(psz); }
    CXChaineW(const CXChaineW& s) { Affecte(s.m_psz); }
    CXChaineW(CXChaineW&& s) noexcept : m_psz(s.m_psz) { s.m_psz = nullptr; }
    ~CXChaineW() { Vide(); }
    CXChaineW& operator=(const CXChaineW& s)
    {
        Affecte(s.m_psz);
        return *this;
    }
    CXChaineW& operator=(const char16_t* psz)
    {
        Affecte(psz);
        return *this;
    }

    const char16_t* pszGet() const { return m_psz != nullptr ? m_psz : u""; }
    operator const char16_t*() const { return pszGet(); }
    char16_t* pszGetBuffer() const { return m_psz; }
    size_t nLongueur() const;
    bool bEstVide() const { return m_psz == nullptr || m_psz[0] == 0; }

    // Block of exactly n + 1 units, keeping the content; null (and the string emptied) when the
    // heap refuses.
    char16_t* Alloue(size_t n);
    // Takes a heap block the caller made as the new text.
    void Adopte(char16_t* pszBuffer);
    // Gives the block away; the string becomes empty.
    char16_t* pszAbandonne();
    void Vide();

    // Each change answers false when the heap refused it (the string is then empty), so that a
    // caller building a text can tell a short result from a complete one.
    bool Affecte(const char16_t* psz);
    bool AffecteN(const char16_t* psz, size_t n);
    // Exactly n units from a buffer (no terminator needed).
    bool AffecteN_(const char16_t* pBuffer, size_t n);
    // An 8-bit text converted from a code page (1252 for tables and plain message blocks); false
    // too when the text does not convert.
    bool AffecteMultiOctet(const char* psz, uint32_t nPage);
    bool Ajoute(const char16_t* psz);
    bool AjouteN(const char16_t* pBuffer, size_t n);
    bool Prefixe(const char16_t* psz);

private:
    char16_t* m_psz = nullptr;
};
static_assert(sizeof(CXChaineW) == sizeof(void*));
