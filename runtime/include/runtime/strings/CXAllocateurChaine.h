// The module's default string allocator: blocks of 104 and 1000 bytes are recycled through two
// short free lists, larger ones grow geometrically.
#pragma once

#include "runtime/base/Memoire.h"
#include "runtime/frame/ModuleComposante.h"
#include "runtime/strings/IXAllocateurChaine.h"

#include <bit>
#include <cstdint>
#include <cstring>

// Header in front of the text of every shared string block.
struct stEnteteChaineVM
{
    IXAllocateurChaine* pAllocateur; // the allocator whose memory the block is
    uint32_t nDrapeaux;
    int32_t nCompteur;  // reference count; chains cached blocks
    uint32_t nCapacite; // bytes
    uint32_t nLongueur;
};
// Block memory: header, capacity, two zero bytes and two spare bytes.
constexpr uint32_t TAILLE_SUPPLEMENT_BLOC = sizeof(stEnteteChaineVM) + 4;
// Kind bits of the flags word: byte strings keep no terminator after their length.
constexpr uint32_t DRAPEAU_CHAINE_OCTETS = 8;

inline stEnteteChaineVM* pEnteteChaine(void* pTexte)
{
    return reinterpret_cast<stEnteteChaineVM*>(static_cast<uint8_t*>(pTexte) -
                                               sizeof(stEnteteChaineVM));
}
// Start of the block's memory.
inline void* pBlocChaine(void* pTexte)
{
    return static_cast<uint8_t*>(pTexte) - sizeof(stEnteteChaineVM);
}
// Holders may be unaligned: a byte copy, which the compiler turns into one unaligned load or
// store of a little-endian word.
static_assert(std::endian::native == std::endian::little, "holders are little-endian words");
inline void* pLitDetenteur(const void* pDetenteur)
{
    void* pTexte;
    std::memcpy(&pTexte, pDetenteur, sizeof(pTexte));
    return pTexte;
}
inline void EcritDetenteur(void* pDetenteur, const void* pTexte)
{
    std::memcpy(pDetenteur, &pTexte, sizeof(pTexte));
}
// Device layout: 20 bytes.
static_assert(sizeof(stEnteteChaineVM) == 24);

constexpr uint32_t TAILLE_PETIT_BLOC = 104;
constexpr uint32_t TAILLE_GRAND_BLOC = 1000;
constexpr uint32_t MAX_BLOCS_CACHES = 20;

// Growth rule of blocks above 1000 bytes (32-bit arithmetic).
uint32_t nTailleCroissance(uint32_t nBesoin, uint32_t nActuelle);

class CXCacheChaine : public IXAllocateurChaine
{
public:
    QZ_ALLOCATION_TAS
    void* pPrendBloc(uint32_t nCapacite) override;
    int32_t bRendBloc(void* pTexte) override;
    void VideCache() override;

protected:
    CXCacheChaine() = default;
    ~CXCacheChaine() = default;
    void* __pPrend(uint32_t nCapacite);
    bool __bRend(void* pTexte);

    // Cached blocks are chained through the first bytes of their text: on this build the
    // reference-count word cannot hold an address.
    static uintptr_t __nSuivant(void* pTexte)
    {
        uintptr_t n;
        std::memcpy(&n, pTexte, sizeof(n));
        return n;
    }
    static void __SetSuivant(void* pTexte, uintptr_t n) { std::memcpy(pTexte, &n, sizeof(n)); }

    uintptr_t m_pPremierPetit = 0; // text address of the first cached 104-byte block
    uintptr_t m_pPremierGrand = 0;
    uint32_t m_nNbPetits = 0;
    uint32_t m_nNbGrands = 0;
};

class CXAllocateurChaine final : public CXCacheChaine
{
public:
    explicit CXAllocateurChaine(const char16_t* pszNomModule) : m_pszNomModule(pszNomModule) {}

    IXAllocateurChaine* Detruit(uint32_t nDrapeaux) override;
    int32_t nUn() override { return 1; }
    int32_t nAlloue(void* pDetenteur, uint32_t nTaille) override;
    int32_t nRealloue(void* pDetenteur, uint32_t nTaille) override;
    void Libere(void* pTexte) override;
    void LibereBloc(void* pTexte) override;

    // Slots 5 and 7 as the module calls them on its own allocator: without the table, and
    // inline while the allocator is its own cache (the host's switch 0) and a small block waits.
    int32_t nAlloueDirect(void* pDetenteur, uint32_t nTaille);
    void LibereDirect(void* pTexte);

private:
    ~CXAllocateurChaine();
    IXAllocateurChaine* __pCache();
    void* __pPrendEnCache(IXAllocateurChaine* pCache, uint32_t nCapacite);
    // Whether the selected cache would keep a 1000-byte block given back now.
    bool __bCacheGarde(IXAllocateurChaine* pCache) const;
    // The held block's used bytes, flags and length into pNouveau (capacity nCapacite, allocator
    // word set); the old block goes to slot 7 and the holder receives the new one.
    void __Deplace(void* pDetenteur, void* pNouveau, uint32_t nCapacite);
    static bool __bSonPropreCache()
    {
        const volatile int32_t* pnInterrupteur = gstModule.pnInterrupteurAllocateurs;
        return pnInterrupteur != nullptr && *pnInterrupteur == 0;
    }
    // A block handed out: one reference, untyped, empty, its terminators written.
    static void __Prepare(void* pTexte)
    {
        stEnteteChaineVM* pEntete = pEnteteChaine(pTexte);
        pEntete->nCompteur = 1;
        pEntete->nDrapeaux = 0;
        pEntete->nLongueur = 0;
        std::memset(pTexte, 0, 2);
        std::memset(static_cast<uint8_t*>(pTexte) + pEntete->nCapacite, 0, 2);
    }

    // The module's short name, kept for whoever inspects the allocator; the library reads it not.
    [[maybe_unused]] const char16_t* m_pszNomModule;
};

// The module's own allocator while it exists (null once the host's replaced it).
extern CXAllocateurChaine* gpAllocateurPropre;

// Module attach and detach (the default allocator's life).
bool bInitAllocateurChaine();
void TermAllocateurChaine();
// The host's allocator replaces the current one for good (the module's own is destroyed).
void InstalleAllocateurHote(IXAllocateurChaine* pAllocateur);
// The allocator new blocks come from (null when none could be made).
IXAllocateurChaine* pGetAllocateurChaine();
bool bAllocateurFourniParHote();

// Slots 5 and 7 of an allocator as the library calls them: the module's own directly, any other
// through its table.
inline int32_t nAlloueBlocChaine(IXAllocateurChaine* pAllocateur, void* pDetenteur,
                                 uint32_t nTaille)
{
    CXAllocateurChaine* pPropre = gpAllocateurPropre;
    if (pPropre != nullptr && pAllocateur == pPropre)
        return pPropre->nAlloueDirect(pDetenteur, nTaille);
    return pAllocateur->nAlloue(pDetenteur, nTaille);
}

inline int32_t nRealloueBlocChaine(IXAllocateurChaine* pAllocateur, void* pDetenteur,
                                   uint32_t nTaille)
{
    CXAllocateurChaine* pPropre = gpAllocateurPropre;
    if (pPropre != nullptr && pAllocateur == pPropre)
        return pPropre->CXAllocateurChaine::nRealloue(pDetenteur, nTaille);
    return pAllocateur->nRealloue(pDetenteur, nTaille);
}

inline void LibereBlocChaine(IXAllocateurChaine* pAllocateur, void* pTexte)
{
    CXAllocateurChaine* pPropre = gpAllocateurPropre;
    if (pPropre != nullptr && pAllocateur == pPropre)
        pPropre->LibereDirect(pTexte);
    else
        pAllocateur->Libere(pTexte);
}

// The list work itself, inlined where the default allocator serves as its own cache: releasing
// and taking blocks is the commonest thing the library does.
inline void* CXCacheChaine::__pPrend(uint32_t nCapacite)
{
    uintptr_t* pPremier;
    uint32_t* pnNombre;
    if (nCapacite == TAILLE_PETIT_BLOC)
    {
        pPremier = &m_pPremierPetit;
        pnNombre = &m_nNbPetits;
    }
    else if (nCapacite == TAILLE_GRAND_BLOC)
    {
        pPremier = &m_pPremierGrand;
        pnNombre = &m_nNbGrands;
    }
    else
        return nullptr;
    if (*pPremier == 0)
        return nullptr;
    void* pTexte = reinterpret_cast<void*>(*pPremier);
    *pPremier = __nSuivant(pTexte);
    --*pnNombre;
    return pTexte;
}

inline bool CXCacheChaine::__bRend(void* pTexte)
{
    if (pTexte == nullptr)
        return false;
    const stEnteteChaineVM* pEntete = pEnteteChaine(pTexte);
    uintptr_t* pPremier;
    uint32_t* pnNombre;
    if (pEntete->nCapacite == TAILLE_PETIT_BLOC)
    {
        pPremier = &m_pPremierPetit;
        pnNombre = &m_nNbPetits;
    }
    else if (pEntete->nCapacite == TAILLE_GRAND_BLOC)
    {
        pPremier = &m_pPremierGrand;
        pnNombre = &m_nNbGrands;
    }
    else
        return false;
    if (*pnNombre >= MAX_BLOCS_CACHES)
        return false;
    pEnteteChaine(pTexte)->nCompteur = 0;
    __SetSuivant(pTexte, *pPremier);
    *pPremier = reinterpret_cast<uintptr_t>(pTexte);
    ++*pnNombre;
    return true;
}

inline int32_t CXAllocateurChaine::nAlloueDirect(void* pDetenteur, uint32_t nTaille)
{
    if (nTaille <= TAILLE_PETIT_BLOC && m_pPremierPetit != 0 && pDetenteur != nullptr &&
        __bSonPropreCache())
    {
        void* pTexte = __pPrend(TAILLE_PETIT_BLOC);
        __Prepare(pTexte);
        EcritDetenteur(pDetenteur, pTexte);
        return 0;
    }
    return CXAllocateurChaine::nAlloue(pDetenteur, nTaille);
}

inline void CXAllocateurChaine::LibereDirect(void* pTexte)
{
    if (pTexte == nullptr)
        return;
    if (!__bSonPropreCache())
        CXAllocateurChaine::Libere(pTexte);
    else if (!__bRend(pTexte))
        LibereMemoire(pBlocChaine(pTexte));
}
