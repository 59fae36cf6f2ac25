// Reference-counted string blocks of value payloads, on the current string allocator.
#include "ChainesValeur.h"

#include "runtime/base/Memoire.h"
#include "runtime/strings/CXAllocateurChaine.h"
#include "runtime/strings/CXChaineVM.h"
#include "runtime/text/TexteNombre.h"

#include <platform/CodePage.h>

#include <cstring>

// Empty input returns 0 with *ppTexte null, so a caller gets no block at all rather than an empty
// one. Byte strings (TYPE_CHAINE_OCTETS) go through CXChaineVMOctets. Every other type goes
// through CXChaineVM, and nType is stamped on its block, so one path serves every wide string
// code. The status from nAlloue comes back as it is. In both branches the block is taken out of
// the local holder with pAbandonne before that holder leaves scope.
int32_t nCreeChaineValeur(void** ppTexte, const void* pUnites, uint32_t nUnites, int32_t nType)
{
    *ppTexte = nullptr;
    if (nUnites == 0)
        return 0;
    if (nType == TYPE_CHAINE_OCTETS)
    {
        CXChaineVMOctets Octets;
        const int32_t nStatut =
            Octets.nAlloue(nUnites, static_cast<const uint8_t*>(pUnites), nUnites);
        *ppTexte = Octets.pAbandonne();
        return nStatut;
    }
    CXChaineVM Texte;
    const int32_t nStatut = Texte.nAlloue(nUnites, static_cast<const char16_t*>(pUnites), nUnites);
    FixeTypeChaineVM(Texte.pGetBloc(), nType);
    *ppTexte = Texte.pAbandonne();
    return nStatut;
}

void AjouteReferenceChaine(void* pTexte)
{
    // A null text is accepted and ignored, just as nLongueurChaineValeur reads null as length 0.
    if (pTexte != nullptr)
        ++pEnteteChaine(pTexte)->nCompteur;
}

void LibereReferenceChaine(void* pTexte)
{
    LibereChaineVM(pTexte);
}

uint32_t nLongueurChaineValeur(const void* pTexte)
{
    return pTexte != nullptr ? pEnteteChaine(const_cast<void*>(pTexte))->nLongueur : 0;
}

char16_t* pszDepuisAnsi(const char* psz, uint32_t nOctets, uint32_t nPage, uint32_t& nLongueur,
                        bool& bEchec)
{
    nLongueur = 0;
    bEchec = false;
    // Null, empty, and longer than 0x3FFFFFFF bytes all give null with bEchec false, so callers
    // treat them as the empty text; the bound also keeps the int32_t cast below positive.
    if (psz == nullptr || nOctets == 0 || nOctets > 0x3FFFFFFF)
        return nullptr;
    char16_t* pszTexte =
        pAnsiVersTexte(psz, static_cast<int32_t>(nOctets), nPage == 0 ? CP_1252 : nPage);
    if (pszTexte == nullptr)
    {
        bEchec = true;
        return nullptr;
    }
    nLongueur = nLongueurLarge(pszTexte);
    return pszTexte;
}

uint32_t nLongueurAnsi(const char* psz)
{
    return psz != nullptr ? static_cast<uint32_t>(std::strlen(psz)) : 0;
}

uint32_t nLongueurLarge(const char16_t* psz)
{
    uint32_t n = 0;
    if (psz != nullptr)
    {
        while (psz[n] != 0)
            ++n;
    }
    return n;
}
