// Owned 8-bit string: one heap block of exactly length + 1 bytes, or null for the empty string.
#pragma once

#include "runtime/strings/CXChaineT.h"

class CXChaineA : public CXChaineT<CXChaineA, char>
{
public:
    CXChaineA() = default;
    CXChaineA(const char* psz) { Affecte(psz); }
    // A wide text in the system's default code page.
    explicit CXChaineA(const char16_t* psz) { AffecteUnicode(psz); }
    CXChaineA(const CXChaineA&) = default;
    CXChaineA(CXChaineA&&) noexcept = default;
    CXChaineA& operator=(const CXChaineA&) = default;
    CXChaineA& operator=(CXChaineA&&) noexcept = default;
    CXChaineA& operator=(const char* psz)
    {
        Affecte(psz);
        return *this;
    }
    CXChaineA& operator=(char c)
    {
        AffecteCaractere(c);
        return *this;
    }

    // Into a buffer of wide length + 1 bytes: a text that needs more does not convert and the
    // string is left empty.
    void AffecteUnicode(const char16_t* psz);
    // Every occurrence, case-sensitive, from the start.
    void Remplace(const char* pszCherche, const char* pszRemplace)
    {
        RemplaceTout(pszCherche, pszRemplace, 0, false);
    }
    // ASCII case ignored; an empty string equals only an empty text.
    bool bEgalSansCasse(const char* psz) const;
};
static_assert(sizeof(CXChaineA) == sizeof(void*));

// In place on plain 8-bit texts: trailing, or leading, white space (the C library's class);
// null is ignored.
void SupprimeEspacesFinA(char* psz);
void SupprimeEspacesDebutA(char* psz);
