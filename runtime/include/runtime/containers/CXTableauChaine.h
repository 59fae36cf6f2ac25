// Array of owned wide strings with the operations of a string list: search, sorts, join, split.
// Each element is the address of a heap string that the array owns.
#pragma once

#include "runtime/containers/CXTableau.h"
#include "runtime/strings/CXChaineW.h"

#include <cstdarg>
#include <cstdint>

class CXTableauChaine : public CXTableau
{
public:
    QZ_ALLOCATION_TAS

    explicit CXTableauChaine(int32_t nPas = 10)
        : CXTableau(static_cast<int32_t>(sizeof(CXChaineW*)), nPas, 0)
    {
    }
    ~CXTableauChaine() { SupprimeTout(); }
    void Detruit(uint32_t nDrapeaux) override;

    // Copies of the other's strings at the end, in order; false when one could not be made.
    virtual bool AjouteTableau(const CXTableauChaine& Autre);
    // New count, 0 when the string could not be made (nothing added).
    virtual int32_t nAjoute(const char16_t* psz);
    virtual int32_t nAjouteChaine(const CXChaineW& s) { return nAjoute(s.pszGet()); }
    virtual int32_t nInsere(const char16_t* psz, int32_t nIndex);
    virtual int32_t nInsereChaine(const CXChaineW& s, int32_t nIndex)
    {
        return nInsere(s.pszGet(), nIndex);
    }
    // The string there is deleted; false (nothing changed) when the copy could not be made.
    virtual bool Remplace(const char16_t* psz, int32_t nIndex);
    virtual bool RemplaceChaine(const CXChaineW& s, int32_t nIndex)
    {
        return Remplace(s.pszGet(), nIndex);
    }
    virtual void Supprime(int32_t nIndex);
    virtual void SupprimeTout();
    virtual CXChaineW* pGet(int32_t nIndex) const { return Element<CXChaineW*>(nIndex); }
    // From nDebut: bExact compares code units, else case and accents are ignored; -1 when none.
    virtual int32_t nCherche(const char16_t* psz, bool bExact, int32_t nDebut) const;
    virtual void Trie();
    virtual void TrieSansCasse();
    virtual void TrieInverse();
    // One allocation; an empty array answers true and leaves sSortie as it was.
    virtual bool bJoint(CXChaineW& sSortie, const char16_t* pszSeparateur) const;
    virtual bool DecoupeTexte(const char16_t* psz, const char16_t* pszSeparateur);
    virtual bool Decoupe(const CXChaineW& sSource, const char16_t* pszSeparateur);

    int32_t nAjouteFormate(const char16_t* pszFormat, ...);
    // Appends the message formatting of the format text ("%1", "%2!u!"...) with the arguments:
    // the new count, 0 (nothing added) when the text is null, the formatting fails or gives
    // nothing, or the string cannot be placed.
    int32_t nAjouteMessage(const char16_t* pszFormat, const CXListeArguments& Arguments);
    template <typename... T> int32_t nAjouteMessage(const char16_t* pszFormat, const T&... tab)
    {
        return nAjouteMessage(pszFormat, CXListeArguments(tab...));
    }
    // The new element takes over the other's block (the other becomes empty); null when refused.
    CXChaineW* pAjouteAdopte(CXChaineW& s);

private:
    static CXChaineW* pNouvelle(const char16_t* psz);
    static void Detruit(CXChaineW* p);
    // Appends an element the array takes over (deleted when it cannot be placed).
    int32_t nPlace(CXChaineW* p, int32_t nIndex);
};
