// Owned UTF-16 string: one heap block of exactly length + 1 units, or null for the empty string.
// Reading never yields null.
#pragma once

#include "runtime/base/ListeArguments.h"
#include "runtime/strings/CXChaineT.h"

class CXChaineW : public CXChaineT<CXChaineW, char16_t>
{
public:
    CXChaineW() = default;
    CXChaineW(const char16_t* psz) { Affecte(psz); }
    CXChaineW(const char16_t* psz, size_t n) { AffecteN(psz, n); }
    // An 8-bit text of code page 1252.
    explicit CXChaineW(const char* psz);
    // printf-style, and numbered inserts through the platform's message formatting.
    CXChaineW(const char16_t* pszFormat, va_list Arguments) { FormateListe(pszFormat, Arguments); }
    CXChaineW(const char16_t* pszFormat, const CXListeArguments& Arguments);
    CXChaineW(const CXChaineW&) = default;
    CXChaineW(CXChaineW&&) noexcept = default;
    CXChaineW& operator=(const CXChaineW&) = default;
    CXChaineW& operator=(CXChaineW&&) noexcept = default;
    CXChaineW& operator=(const char16_t* psz)
    {
        Affecte(psz);
        return *this;
    }
    CXChaineW& operator=(char16_t c)
    {
        AffecteCaractere(c);
        return *this;
    }

    // An 8-bit text converted from a code page (1252 for tables and plain message blocks).
    void AffecteMultiOctet(const char* psz, uint32_t nPage);

    // Through the library's character tables: accents removed, or the transformation of that
    // mode with the upper-case table.
    void SansAccents();
    void Transforme(uint32_t nMode);

    void Remplace(const char16_t* pszCherche, const char16_t* pszRemplace, size_t nDebut)
    {
        RemplaceTout(pszCherche, pszRemplace, nDebut, false);
    }
    void RemplaceSansCasse(const char16_t* pszCherche, const char16_t* pszRemplace, size_t nDebut)
    {
        RemplaceTout(pszCherche, pszRemplace, nDebut, true);
    }
    void RemplaceEspacesInsecables() { RemplaceTout(u" ", u"\u00a0", 0, false); }

    // Case and non-spacing marks ignored (locale comparison); an empty string equals only an
    // empty text.
    bool bEgalSansCasse(const char16_t* psz) const;
    bool bCommenceParSansCasse(const char16_t* psz) const;
    bool bFinitParSansCasse(const char16_t* psz) const;

    // Fields numbered from 0, split by a separator text or character; field n exists when the
    // text holds at least n separators. Outputs are untouched when the field does not exist.
    bool bPositionChamp(int32_t n, const char16_t* pszSeparateur, int32_t& nPosition,
                        int32_t& nLongueurChamp) const;
    bool bExtraitChamp(int32_t n, const char16_t* pszSeparateur, CXChaineW& sSortie) const;
    bool bExtraitChampCaractere(int32_t n, char16_t c, CXChaineW& sSortie) const;
    bool RemplaceChamp(int32_t n, const char16_t* pszSeparateur, const char16_t* psz);
    // Token n of the text cut at any character of the set, runs of separators counting as one.
    bool bExtraitJeton(int32_t n, const char16_t* pszSeparateurs, CXChaineW& sSortie) const;
    // The digits of the extract (nNombre -1: to the end) in the base, 0-9 then letters; no sign.
    int64_t nVersEntier(uint32_t nBase, size_t nDebut, int32_t nNombre) const;

    // Numbered inserts ("%1", "%2!d!"); on failure the string is unchanged.
    void FormateMessage(const char16_t* pszFormat, const CXListeArguments& Arguments);

    // A new file in the platform's temporary folder, made under a name of its own from the
    // prefix; the string holds its full name, or is empty when none could be made.
    void NomFichierTemporaire(const char16_t* pszPrefixe);
};
static_assert(sizeof(CXChaineW) == sizeof(void*));
