// Entry identifiers as the language shows them (two upper-case hexadecimal digits a byte, no
// separator) and a set of them for walks that must not meet a folder twice.
#pragma once

#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineVM.h>
#include <runtime/strings/CXChaineW.h>

// False when memory runs out (the text is then empty).
bool bTexteIdentifiant(const CXChaineVMOctets& sIdentifiant, CXChaineW& sTexte);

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

class CXError;
// The identifier text back to its bytes (either case of digit); an empty text gives no bytes.
// A pair with a character that is no digit (an odd length ends on the terminator) sets 520039
// with the pair's first character and answers false; memory running out sets 520003.
bool bIdentifiantDepuisTexte(const char16_t* psz, CXChaineVMOctets& sIdentifiant, CXError* pErreur);
