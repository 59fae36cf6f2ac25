// Reference-counted string blocks of value payloads, on the current string allocator.
#include "ChainesValeur.h"

#include "runtime/base/Memoire.h"
#include "runtime/strings/CXAllocateurChaine.h"
#include "runtime/text/TexteNombre.h"

#include <platform/CodePage.h>

#include <cstring>

int32_t nCreeChaineValeur(void** ppTexte, const void* pOctets, uint32_t nOctets, uint32_t nLongueur,
                          uint32_t nGenre)
{
    *ppTexte = nullptr;
    if (nOctets == 0)
        return 0;
    IXAllocateurChaine* pAllocateur = pGetAllocateurChaine();
    void* pTexte = nullptr;
    if (pAllocateur == nullptr || pAllocateur->nAlloue(&pTexte, nOctets) != 0 || pTexte == nullptr)
        return 100;
    std::memcpy(pTexte, pOctets, nOctets);
    stEnteteChaineVM* pEntete = pEnteteChaine(pTexte);
    pEntete->nDrapeaux = nGenre;
    pEntete->nLongueur = nLongueur;
    // Texts keep a terminator after their length; the two bytes past the capacity are zero.
    if (nGenre != GENRE_OCTETS && nOctets < pEntete->nCapacite)
        std::memset(static_cast<uint8_t*>(pTexte) + nOctets, 0, 2);
    *ppTexte = pTexte;
    return 0;
}

void AjouteReferenceChaine(void* pTexte)
{
    if (pTexte != nullptr)
        ++pEnteteChaine(pTexte)->nCompteur;
}

void LibereReferenceChaine(void* pTexte)
{
    if (pTexte == nullptr)
        return;
    stEnteteChaineVM* pEntete = pEnteteChaine(pTexte);
    if (--pEntete->nCompteur <= 0 && pEntete->pAllocateur != nullptr)
        pEntete->pAllocateur->Libere(pTexte);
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
