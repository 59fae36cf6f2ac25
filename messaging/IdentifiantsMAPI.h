// Entry identifiers as the language shows them (two upper-case hexadecimal digits a byte, no
// separator) and a set of them for walks that must not meet a folder twice.
#pragma once

#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineVM.h>
#include <runtime/strings/CXChaineW.h>

class CXError;

// False when memory runs out (the text is then empty).
bool bTexteIdentifiant(const CXChaineVMOctets& sIdentifiant, CXChaineW& sTexte);
// The reverse, upper- or lower-case digits (null: empty). A pair with a character that is no
// digit (an odd length pairs the last one with the terminator) sets 520039 naming the pair's
// first character; memory refused sets 520034.
bool bIdentifiantDepuisTexte(const char16_t* pszTexte, CXChaineVMOctets& sIdentifiant,
                             CXError* pErreur);

class CListeIdentifiants
{
public:
    CListeIdentifiants() = default;
    ~CListeIdentifiants();
    CListeIdentifiants(const CListeIdentifiants&) = delete;
    CListeIdentifiants& operator=(const CListeIdentifiants&) = delete;

    // False when memory runs out.
    bool bAjoute(const CXChaineVMOctets& sIdentifiant);
    bool bContient(const CXChaineVMOctets& sIdentifiant) const;

private:
    // Heap blocks: a 32-bit length, then the bytes.
    CXTableauPointeur m_tab{8};
};
