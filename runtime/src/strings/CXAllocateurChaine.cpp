// The default string allocator: size classes, two capped free lists and the growth rule.
#include "runtime/strings/CXAllocateurChaine.h"

#include "runtime/frame/ModuleComposante.h"
#include "runtime/frame/ProfilComposante.h"

#include <platform/Thread.h>

#include <cstring>
#include <initializer_list>

namespace
{
IXAllocateurChaine* gpAllocateur = nullptr;
bool gbAllocateurHote = false;

constexpr uint32_t STATUT_OK = 0;
constexpr uint32_t STATUT_MEMOIRE = 100;
// Requests from here on would overflow the 32-bit size arithmetic of blocks.
constexpr uint32_t TAILLE_MAX_DEMANDE = 0x7fffff00u;

uint32_t nCapacitePour(uint32_t nTaille, uint32_t nActuelle)
{
    if (nTaille <= TAILLE_PETIT_BLOC)
        return TAILLE_PETIT_BLOC;
    if (nTaille <= TAILLE_GRAND_BLOC)
        return TAILLE_GRAND_BLOC;
    return nTailleCroissance(nTaille, nActuelle);
}

void* pTexteDe(void* pBloc)
{
    return static_cast<uint8_t*>(pBloc) + sizeof(stEnteteChaineVM);
}

void MarqueFin(void* pTexte, uint32_t nCapacite)
{
    std::memset(static_cast<uint8_t*>(pTexte) + nCapacite, 0, 2);
}
} // namespace

CXAllocateurChaine* gpAllocateurPropre = nullptr;

uint32_t nTailleCroissance(uint32_t nBesoin, uint32_t nActuelle)
{
    const uint32_t d = nBesoin - nActuelle;
    if (d < nActuelle / 10)
        return nActuelle + nActuelle / 5;
    if (d < nActuelle / 5)
        return nActuelle + nActuelle / 2;
    if (d < nActuelle / 2)
        return 2 * nActuelle;
    return 2 * nBesoin;
}

void* CXCacheChaine::pPrendBloc(uint32_t nCapacite)
{
    return __pPrend(nCapacite);
}

int32_t CXCacheChaine::bRendBloc(void* pTexte)
{
    return __bRend(pTexte) ? 1 : 0;
}

void CXCacheChaine::VideCache()
{
    for (uintptr_t* pPremier : {&m_pPremierPetit, &m_pPremierGrand})
    {
        while (*pPremier != 0)
        {
            void* pTexte = reinterpret_cast<void*>(*pPremier);
            *pPremier = __nSuivant(pTexte);
            // A block goes back through the allocator whose memory it is, whoever cached it.
            pEnteteChaine(pTexte)->pAllocateur->LibereBloc(pTexte);
        }
    }
    m_nNbPetits = 0;
    m_nNbGrands = 0;
}

CXAllocateurChaine::~CXAllocateurChaine()
{
    VideCache();
}

IXAllocateurChaine* CXAllocateurChaine::Detruit(uint32_t nDrapeaux)
{
    this->CXAllocateurChaine::~CXAllocateurChaine();
    if (nDrapeaux & 1)
        CXAllocateurChaine::operator delete(this);
    return this;
}

IXAllocateurChaine* CXAllocateurChaine::__pCache()
{
    const volatile int32_t* pnInterrupteur = gstModule.pnInterrupteurAllocateurs;
    if (pnInterrupteur == nullptr)
        return nullptr;
    if (*pnInterrupteur == 0)
        return this;
    if (!gstModule.bIndexTlsDonne)
        return nullptr;
    return static_cast<IXAllocateurChaine*>(TlsGetValue(gstModule.nIndexTlsAllocateurs));
}

inline void* CXAllocateurChaine::__pPrendEnCache(IXAllocateurChaine* pCache, uint32_t nCapacite)
{
    if (pCache == this)
        return __pPrend(nCapacite);
    return pCache != nullptr ? pCache->pPrendBloc(nCapacite) : nullptr;
}

int32_t CXAllocateurChaine::nAlloue(void* pDetenteur, uint32_t nTaille)
{
    if (pDetenteur == nullptr || nTaille >= TAILLE_MAX_DEMANDE)
        return STATUT_MEMOIRE;
    const uint32_t nCapacite = nCapacitePour(nTaille, 0);
    void* pTexte = __pPrendEnCache(__pCache(), nCapacite);
    if (pTexte == nullptr)
    {
        void* pBloc = pAlloue(size_t{nCapacite} + TAILLE_SUPPLEMENT_BLOC);
        if (pBloc == nullptr)
            return STATUT_MEMOIRE;
        pTexte = pTexteDe(pBloc);
        pEnteteChaine(pTexte)->pAllocateur = this;
        pEnteteChaine(pTexte)->nCapacite = nCapacite;
    }
    __Prepare(pTexte);
    EcritDetenteur(pDetenteur, pTexte);
    return STATUT_OK;
}

int32_t CXAllocateurChaine::nRealloue(void* pDetenteur, uint32_t nTaille)
{
    if (pDetenteur == nullptr)
        return STATUT_MEMOIRE;
    void* pAncien = pLitDetenteur(pDetenteur);
    // An empty holder has no block to grow: it gets a new one.
    if (pAncien == nullptr)
        return nAlloue(pDetenteur, nTaille);
    stEnteteChaineVM* pAncienEntete = pEnteteChaine(pAncien);
    if (nTaille <= pAncienEntete->nCapacite)
        return STATUT_OK;
    if (nTaille >= TAILLE_MAX_DEMANDE)
        return STATUT_MEMOIRE;
    const uint32_t nCapacite = nCapacitePour(nTaille, pAncienEntete->nCapacite);
    // Blocks beyond the listed sizes go straight to the heap.
    IXAllocateurChaine* pCache =
        pAncienEntete->nCapacite <= TAILLE_GRAND_BLOC ? __pCache() : nullptr;

    // Only the two listed sizes can come from a cache.
    void* pNouveau = nCapacite <= TAILLE_GRAND_BLOC ? __pPrendEnCache(pCache, nCapacite) : nullptr;
    if (pNouveau != nullptr)
    {
        __Deplace(pDetenteur, pNouveau, nCapacite);
        return STATUT_OK;
    }
    // A 1000-byte block outgrowing its class goes back to the cache rather than to a
    // reallocation: the next string to reach that size takes it without the heap, and the heap
    // need not look for room next to a block that rarely has any.
    if (pAncienEntete->nCapacite == TAILLE_GRAND_BLOC && __bCacheGarde(pCache))
    {
        void* pBloc = pAlloue(size_t{nCapacite} + TAILLE_SUPPLEMENT_BLOC);
        if (pBloc == nullptr)
            return STATUT_MEMOIRE;
        pNouveau = pTexteDe(pBloc);
        pEnteteChaine(pNouveau)->pAllocateur = this;
        __Deplace(pDetenteur, pNouveau, nCapacite);
        return STATUT_OK;
    }

    void* pBloc = pRealloue(pBlocChaine(pAncien), size_t{nCapacite} + TAILLE_SUPPLEMENT_BLOC);
    if (pBloc == nullptr)
        return STATUT_MEMOIRE;
    pNouveau = pTexteDe(pBloc);
    pEnteteChaine(pNouveau)->nCapacite = nCapacite;
    MarqueFin(pNouveau, nCapacite);
    EcritDetenteur(pDetenteur, pNouveau);
    return STATUT_OK;
}

bool CXAllocateurChaine::__bCacheGarde(IXAllocateurChaine* pCache) const
{
    // Another allocator's cache may refuse the block: it is then freed, as a moving
    // reallocation would have done.
    return pCache != this ? pCache != nullptr : m_nNbGrands < MAX_BLOCS_CACHES;
}

void CXAllocateurChaine::__Deplace(void* pDetenteur, void* pNouveau, uint32_t nCapacite)
{
    void* pAncien = pLitDetenteur(pDetenteur);
    stEnteteChaineVM* pAncienEntete = pEnteteChaine(pAncien);
    stEnteteChaineVM* pEntete = pEnteteChaine(pNouveau);
    pEntete->nCompteur = 1;
    pEntete->nDrapeaux = pAncienEntete->nDrapeaux;
    pEntete->nCapacite = nCapacite;
    pEntete->nLongueur = pAncienEntete->nLongueur;
    size_t nUtilise = pAncienEntete->nLongueur;
    if (!(pAncienEntete->nDrapeaux & DRAPEAU_CHAINE_OCTETS))
        nUtilise *= 2;
    if (nUtilise > pAncienEntete->nCapacite)
        nUtilise = pAncienEntete->nCapacite;
    std::memcpy(pNouveau, pAncien, nUtilise);
    pAncienEntete->nCompteur = 0;
    Libere(pAncien);
    MarqueFin(pNouveau, nCapacite);
    EcritDetenteur(pDetenteur, pNouveau);
}

void CXAllocateurChaine::Libere(void* pTexte)
{
    if (pTexte == nullptr)
        return;
    IXAllocateurChaine* pCache = __pCache();
    // The allocator's own lists (switch 0) are reached without the indirect call.
    if (pCache == this ? __bRend(pTexte) : pCache != nullptr && pCache->bRendBloc(pTexte))
        return;
    LibereMemoire(pBlocChaine(pTexte));
}

void CXAllocateurChaine::LibereBloc(void* pTexte)
{
    if (pTexte == nullptr)
        return;
    LibereMemoire(pBlocChaine(pTexte));
}

bool bInitAllocateurChaine()
{
    gpAllocateurPropre = new CXAllocateurChaine(gstProfilComposante.pszNomCourt);
    gpAllocateur = gpAllocateurPropre;
    gbAllocateurHote = false;
    return gpAllocateur != nullptr;
}

void TermAllocateurChaine()
{
    if (gpAllocateur != nullptr && !gbAllocateurHote)
        gpAllocateur->Detruit(1);
    gpAllocateur = nullptr;
    gpAllocateurPropre = nullptr;
    gbAllocateurHote = false;
}

void InstalleAllocateurHote(IXAllocateurChaine* pAllocateur)
{
    if (gpAllocateur != nullptr && !gbAllocateurHote)
        gpAllocateur->Detruit(1);
    gpAllocateur = pAllocateur;
    gpAllocateurPropre = nullptr;
    gbAllocateurHote = true;
}

IXAllocateurChaine* pGetAllocateurChaine()
{
    return gpAllocateur;
}

bool bAllocateurFourniParHote()
{
    return gbAllocateurHote;
}
