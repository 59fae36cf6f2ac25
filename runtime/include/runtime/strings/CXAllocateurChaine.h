// The module's default string allocator: blocks of 104 and 1000 bytes are recycled through two
// short free lists, larger ones grow geometrically.
#pragma once

#include "runtime/base/Memoire.h"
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

    uintptr_t m_pPremierPetit = 0; // text address of the first cached 104-byte block
    uintptr_t m_pPremierGrand = 0;
    uint32_t m_nNbPetits = 0;
    uint32_t m_nNbGrands = 0;
};

class CXAllocateurChaine : public CXCacheChaine
{
public:
    explicit CXAllocateurChaine(const char16_t* pszNomModule) : m_pszNomModule(pszNomModule) {}

    IXAllocateurChaine* Detruit(uint32_t nDrapeaux) override;
    int32_t nUn() override { return 1; }
    int32_t nAlloue(void* pDetenteur, uint32_t nTaille) override;
    int32_t nRealloue(void* pDetenteur, uint32_t nTaille) override;
    void Libere(void* pTexte) override;
    void LibereBloc(void* pTexte) override;

private:
    ~CXAllocateurChaine();
    IXAllocateurChaine* __pCache();
    void* __pPrendEnCache(IXAllocateurChaine* pCache, uint32_t nCapacite);

    // The module's short name, kept for whoever inspects the allocator; the library reads it not.
    [[maybe_unused]] const char16_t* m_pszNomModule;
};

// Module attach and detach (the default allocator's life).
bool bInitAllocateurChaine();
void TermAllocateurChaine();
// The host's allocator replaces the current one for good (the module's own is destroyed).
void InstalleAllocateurHote(IXAllocateurChaine* pAllocateur);
// The allocator new blocks come from (null when none could be made).
IXAllocateurChaine* pGetAllocateurChaine();
bool bAllocateurFourniParHote();
