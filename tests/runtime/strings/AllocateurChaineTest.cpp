#include <runtime/base/Memoire.h>
#include <runtime/frame/ModuleComposante.h>
#include <runtime/strings/CXAllocateurChaine.h>
#include <runtime/strings/CXChaineVM.h>

#include <common/Pannes.h>
#include <platform/Thread.h>

#include <common/AppelSlot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
// A host allocator that only counts what the module does to it.
class CAllocateurHoteEssai final : public IXAllocateurChaine
{
public:
    void* pPrendBloc(uint32_t) override { return nullptr; }
    int32_t bRendBloc(void*) override { return 0; }
    void VideCache() override {}
    IXAllocateurChaine* Detruit(uint32_t) override
    {
        ++m_nDestructions;
        return this;
    }
    int32_t nUn() override { return 1; }
    int32_t nAlloue(void*, uint32_t) override { return 100; }
    int32_t nRealloue(void*, uint32_t) override { return 100; }
    void Libere(void*) override {}
    void LibereBloc(void*) override {}

    int m_nDestructions = 0;
};

// An allocator named in the header of blocks another allocator caches: gives their memory back
// and remembers which blocks it was handed.
class CAllocateurCompteur final : public IXAllocateurChaine
{
public:
    void* pPrendBloc(uint32_t) override { return nullptr; }
    int32_t bRendBloc(void*) override { return 0; }
    void VideCache() override {}
    IXAllocateurChaine* Detruit(uint32_t) override { return this; }
    int32_t nUn() override { return 1; }
    int32_t nAlloue(void*, uint32_t) override { return 100; }
    int32_t nRealloue(void*, uint32_t) override { return 100; }
    void Libere(void* pTexte) override { LibereBloc(pTexte); }
    void LibereBloc(void* pTexte) override
    {
        m_tabLiberes.push_back(pTexte);
        LibereMemoire(pEnteteChaine(pTexte));
    }

    std::vector<void*> m_tabLiberes;
};

class AllocateurChaine : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bInitAllocateurChaine()); }
    void TearDown() override
    {
        for (void* pTexte : m_tabBlocs)
            pGetAllocateurChaine()->Libere(pTexte);
        TermAllocateurChaine();
        gstModule.pnInterrupteurAllocateurs = nullptr;
        gstModule.bIndexTlsDonne = false;
    }

    void* pNouveauBloc(uint32_t nTaille)
    {
        void* pTexte = nullptr;
        EXPECT_EQ(pGetAllocateurChaine()->nAlloue(&pTexte, nTaille), 0);
        return pTexte;
    }
    void* pGarde(uint32_t nTaille)
    {
        m_tabBlocs.push_back(pNouveauBloc(nTaille));
        return m_tabBlocs.back();
    }
    void ActiveCache(int32_t nInterrupteur)
    {
        m_nInterrupteur = nInterrupteur;
        gstModule.pnInterrupteurAllocateurs = &m_nInterrupteur;
    }

    std::vector<void*> m_tabBlocs;
    int32_t m_nInterrupteur = 0;
};
} // namespace

// The default allocator reached as the host reaches any allocator: by slot number only.
TEST_F(AllocateurChaine, NineSlotsByNumberAnswerAsTheInterfaceSays)
{
    ActiveCache(0);
    void* p = pGetAllocateurChaine();
    const unsigned long nBlocs = PlatformBlocsVivants();
    EXPECT_EQ(nSlot<int32_t>(p, 4), 1);

    // 5: a new block, its header filled and the holder given its text.
    unsigned char tabDetenteur[1 + sizeof(void*)] = {};
    void* pDetenteur = tabDetenteur + 1;
    ASSERT_EQ(nSlot<int32_t>(p, 5, pDetenteur, uint32_t{10}), 0);
    void* pTexte = pLitDetenteur(pDetenteur);
    ASSERT_NE(pTexte, nullptr);
    EXPECT_EQ(pEnteteChaine(pTexte)->pAllocateur, p);
    EXPECT_EQ(pEnteteChaine(pTexte)->nCapacite, 104u);
    EXPECT_EQ(pEnteteChaine(pTexte)->nCompteur, 1);
    // 6: grown to the next size, content kept.
    std::memcpy(pTexte, u"ab", 4);
    pEnteteChaine(pTexte)->nLongueur = 2;
    ASSERT_EQ(nSlot<int32_t>(p, 6, pDetenteur, uint32_t{500}), 0);
    pTexte = pLitDetenteur(pDetenteur);
    EXPECT_EQ(pEnteteChaine(pTexte)->nCapacite, 1000u);
    EXPECT_EQ(std::memcmp(pTexte, u"ab", 4), 0);
    EXPECT_EQ(nSlot<int32_t>(p, 5, static_cast<void*>(nullptr), uint32_t{10}), 100);

    // 0 and 1: nothing cached of that capacity; a block kept is the next one handed out.
    EXPECT_EQ(nSlot<void*>(p, 0, uint32_t{1000}), nullptr);
    EXPECT_EQ(nSlot<int32_t>(p, 1, pTexte), 1);
    EXPECT_EQ(nSlot<void*>(p, 0, uint32_t{1000}), pTexte);
    EXPECT_EQ(nSlot<void*>(p, 0, uint32_t{1000}), nullptr);
    EXPECT_EQ(nSlot<void*>(p, 0, uint32_t{500}), nullptr) << "only the two cached sizes";
    // 7: a block nobody refers to goes to the cache; 2 frees the cache.
    nSlot<void>(p, 7, pTexte);
    EXPECT_EQ(PlatformBlocsVivants(), nBlocs + 1);
    nSlot<void>(p, 2);
    EXPECT_EQ(PlatformBlocsVivants(), nBlocs);
    EXPECT_EQ(nSlot<void*>(p, 0, uint32_t{1000}), nullptr);
    // 8: the memory back at once, whatever the cache.
    ASSERT_EQ(nSlot<int32_t>(p, 5, pDetenteur, uint32_t{10}), 0);
    nSlot<void>(p, 8, pLitDetenteur(pDetenteur));
    EXPECT_EQ(PlatformBlocsVivants(), nBlocs);

    // 3: deleting destructor, answering the object (another one: the module's is destroyed at
    // detach), its cached blocks freed with it.
    void* pAutre = new CXAllocateurChaine(u"Autre");
    ASSERT_NE(pAutre, nullptr);
    ASSERT_EQ(nSlot<int32_t>(pAutre, 5, pDetenteur, uint32_t{10}), 0);
    EXPECT_EQ(nSlot<int32_t>(pAutre, 1, pLitDetenteur(pDetenteur)), 1);
    EXPECT_EQ(nSlot<void*>(pAutre, 3, uint32_t{1}), pAutre);
    EXPECT_EQ(PlatformBlocsVivants(), nBlocs);
}

TEST_F(AllocateurChaine, SizeClassesAndGrowthRule)
{
    struct stCas
    {
        uint32_t nTaille;
        uint32_t nCapacite;
    };
    for (const stCas& Cas : {stCas{1, 104}, {104, 104}, {105, 1000}, {1000, 1000}, {1001, 2002}})
    {
        const stEnteteChaineVM* pEntete = pEnteteChaine(pGarde(Cas.nTaille));
        EXPECT_EQ(pEntete->nCapacite, Cas.nCapacite) << Cas.nTaille;
        EXPECT_EQ(pEntete->nCompteur, 1);
        EXPECT_EQ(pEntete->nLongueur, 0u);
        EXPECT_EQ(pEntete->pAllocateur, pGetAllocateurChaine());
    }
    EXPECT_EQ(nTailleCroissance(1050, 1000), 1200u);
    EXPECT_EQ(nTailleCroissance(1150, 1000), 1500u);
    EXPECT_EQ(nTailleCroissance(1400, 1000), 2000u);
    EXPECT_EQ(nTailleCroissance(1600, 1000), 3200u);
}

TEST_F(AllocateurChaine, GrowingKeepsTextAndUnalignedHolder)
{
    void* pTexte = pNouveauBloc(8);
    std::memcpy(pTexte, u"abcd", 8);
    pEnteteChaine(pTexte)->nLongueur = 4;
    // A holder at an odd address inside a record the host packed.
    alignas(8) uint8_t tabRecord[16] = {};
    EcritDetenteur(tabRecord + 1, pTexte);
    ASSERT_EQ(pGetAllocateurChaine()->nRealloue(tabRecord + 1, 1001), 0);
    void* pNouveau = pLitDetenteur(tabRecord + 1);
    m_tabBlocs.push_back(pNouveau);
    EXPECT_EQ(pEnteteChaine(pNouveau)->nCapacite, 2002u);
    EXPECT_EQ(std::memcmp(pNouveau, u"abcd", 8), 0);
    EXPECT_EQ(pEnteteChaine(pNouveau)->nLongueur, 4u);
}

TEST_F(AllocateurChaine, CachesTwentyBlocksOnlyWithSwitchOff)
{
    // Without the switch address nothing is ever cached.
    void* pAvant = pNouveauBloc(10);
    pGetAllocateurChaine()->Libere(pAvant);
    EXPECT_EQ(pGetAllocateurChaine()->pPrendBloc(104), nullptr);

    ActiveCache(0);
    std::vector<void*> tab;
    for (int i = 0; i < 21; ++i)
        tab.push_back(pNouveauBloc(50));
    for (void* p : tab)
        pGetAllocateurChaine()->Libere(p);
    // The twenty-first went back to the heap; the next request takes the last one kept.
    void* pRepris = pGarde(80);
    EXPECT_EQ(pRepris, tab[19]);
    EXPECT_EQ(pEnteteChaine(pRepris)->nCompteur, 1);
    // A block of another capacity is never cached.
    void* pGrand = pNouveauBloc(3000);
    EXPECT_EQ(pGetAllocateurChaine()->bRendBloc(pGrand), 0);
    pGetAllocateurChaine()->Libere(pGrand);
}

TEST_F(AllocateurChaine, SwitchOnUsesThePerThreadAllocator)
{
    const DWORD nIndex = TlsAlloc();
    ASSERT_NE(nIndex, TLS_OUT_OF_INDEXES);
    gstModule.nIndexTlsAllocateurs = nIndex;
    gstModule.bIndexTlsDonne = true;
    ActiveCache(1);

    // Empty per-thread slot: no cache at all.
    void* p = pNouveauBloc(20);
    pGetAllocateurChaine()->Libere(p);
    EXPECT_EQ(pGetAllocateurChaine()->pPrendBloc(104), nullptr);

    // The thread's allocator caches the block; emptying it frees the block through the
    // allocator named in the block's header.
    CXAllocateurChaine* pParThread = new CXAllocateurChaine(u"fil");
    ASSERT_NE(pParThread, nullptr);
    TlsSetValue(nIndex, pParThread);
    p = pNouveauBloc(20);
    pGetAllocateurChaine()->Libere(p);
    EXPECT_EQ(pParThread->pPrendBloc(104), p);
    EXPECT_EQ(pParThread->bRendBloc(p), 1);
    pParThread->VideCache();
    EXPECT_EQ(pParThread->pPrendBloc(104), nullptr);
    pParThread->Detruit(1);
    TlsFree(nIndex);
}

TEST_F(AllocateurChaine, HeapFailureLeavesHolderAndBlock)
{
    void* pTexte = pNouveauBloc(10);
    void* pDetenteur = pTexte;
    CGardePanne Garde(PANNE_MEMOIRE, 1);
    void* pNouveau = nullptr;
    EXPECT_EQ(pGetAllocateurChaine()->nAlloue(&pNouveau, 10), 100);
    EXPECT_EQ(pNouveau, nullptr);
    EXPECT_EQ(pGetAllocateurChaine()->nRealloue(&pDetenteur, 5000), 100);
    EXPECT_EQ(pDetenteur, pTexte);
    Garde.nDesarme();
    // Sizes whose capacity would wrap the 32-bit arithmetic are refused with the heap working.
    for (uint32_t nTaille : {0x7fffff00u, 0x80000000u, 0xffffffffu})
    {
        EXPECT_EQ(pGetAllocateurChaine()->nAlloue(&pNouveau, nTaille), 100) << nTaille;
        EXPECT_EQ(pGetAllocateurChaine()->nRealloue(&pDetenteur, nTaille), 100) << nTaille;
    }
    EXPECT_EQ(pNouveau, nullptr);
    EXPECT_EQ(pDetenteur, pTexte);
    m_tabBlocs.push_back(pTexte);
}

TEST_F(AllocateurChaine, HostAllocatorReplacesDefaultOnce)
{
    CAllocateurHoteEssai Hote1, Hote2;
    InstalleAllocateurHote(&Hote1);
    EXPECT_EQ(pGetAllocateurChaine(), &Hote1);
    EXPECT_TRUE(bAllocateurFourniParHote());
    InstalleAllocateurHote(&Hote2);
    EXPECT_EQ(pGetAllocateurChaine(), &Hote2);
    TermAllocateurChaine();
    EXPECT_EQ(pGetAllocateurChaine(), nullptr);
    EXPECT_EQ(Hote1.m_nDestructions, 0);
    EXPECT_EQ(Hote2.m_nDestructions, 0);
}

TEST_F(AllocateurChaine, EmptyingTheCacheFreesEachBlockThroughItsOwnAllocator)
{
    ActiveCache(0);
    IXAllocateurChaine* pCache = pGetAllocateurChaine();
    CAllocateurCompteur Autre;
    void* tabBlocs[] = {pNouveauBloc(10), pNouveauBloc(20), pNouveauBloc(500), pNouveauBloc(600)};
    // Blocks recycled through per-thread caches keep the allocator of their first allocation.
    pEnteteChaine(tabBlocs[1])->pAllocateur = &Autre;
    pEnteteChaine(tabBlocs[3])->pAllocateur = &Autre;
    for (void* p : tabBlocs)
        EXPECT_EQ(pCache->bRendBloc(p), 1);
    pCache->VideCache();
    std::sort(Autre.m_tabLiberes.begin(), Autre.m_tabLiberes.end());
    std::vector<void*> tabAttendus{tabBlocs[1], tabBlocs[3]};
    std::sort(tabAttendus.begin(), tabAttendus.end());
    EXPECT_EQ(Autre.m_tabLiberes, tabAttendus);
    EXPECT_EQ(pCache->pPrendBloc(104), nullptr);
    EXPECT_EQ(pCache->pPrendBloc(1000), nullptr);
}

TEST_F(AllocateurChaine, GrowingThroughTheCacheMovesTheUsedBytesAndRecyclesTheOldBlock)
{
    struct stCas
    {
        uint32_t nDrapeaux;
        uint32_t nLongueur;
        size_t nOctetsCopies; // characters of texts, bytes of byte strings
    };
    ActiveCache(0);
    IXAllocateurChaine* pCache = pGetAllocateurChaine();
    for (const stCas& Cas : {stCas{2, 10, 20}, stCas{DRAPEAU_CHAINE_OCTETS, 10, 10}})
    {
        SCOPED_TRACE(Cas.nDrapeaux);
        void* pRecycle = pNouveauBloc(500);
        std::memset(pRecycle, 'y', 1000);
        pCache->Libere(pRecycle);
        void* pAncien = pNouveauBloc(50);
        std::memset(pAncien, 'x', 104);
        pEnteteChaine(pAncien)->nDrapeaux = Cas.nDrapeaux;
        pEnteteChaine(pAncien)->nLongueur = Cas.nLongueur;

        alignas(8) uint8_t tabRecord[16] = {};
        EcritDetenteur(tabRecord + 3, pAncien);
        ASSERT_EQ(pCache->nRealloue(tabRecord + 3, 600), 0);
        void* pNouveau = pLitDetenteur(tabRecord + 3);
        m_tabBlocs.push_back(pNouveau);
        EXPECT_EQ(pNouveau, pRecycle);
        const stEnteteChaineVM* pEntete = pEnteteChaine(pNouveau);
        EXPECT_EQ(pEntete->pAllocateur, pCache);
        EXPECT_EQ(pEntete->nDrapeaux, Cas.nDrapeaux);
        EXPECT_EQ(pEntete->nCompteur, 1);
        EXPECT_EQ(pEntete->nCapacite, 1000u);
        EXPECT_EQ(pEntete->nLongueur, Cas.nLongueur);
        const auto* pOctets = static_cast<const uint8_t*>(pNouveau);
        EXPECT_EQ(std::count(pOctets, pOctets + Cas.nOctetsCopies, 'x'),
                  static_cast<std::ptrdiff_t>(Cas.nOctetsCopies));
        EXPECT_EQ(pOctets[Cas.nOctetsCopies], 'y') << "only the used bytes move";
        EXPECT_EQ(pOctets[1000], 0);
        EXPECT_EQ(pOctets[1001], 0);
        // The old block went to slot 7, which with the switch off keeps it in the free list.
        void* pRepris = pCache->pPrendBloc(104);
        EXPECT_EQ(pRepris, pAncien);
        if (pRepris != nullptr)
            m_tabBlocs.push_back(pRepris);
    }
}

TEST_F(AllocateurChaine, BadHostInputIsAnsweredNotFollowed)
{
    IXAllocateurChaine* pCache = pGetAllocateurChaine();
    EXPECT_EQ(pCache->nAlloue(nullptr, 10), 100);
    // A holder holding no block gets a new one.
    alignas(8) uint8_t tabRecord[16] = {};
    ASSERT_EQ(pCache->nRealloue(tabRecord + 1, 300), 0);
    void* pTexte = pLitDetenteur(tabRecord + 1);
    ASSERT_NE(pTexte, nullptr);
    m_tabBlocs.push_back(pTexte);
    EXPECT_EQ(pEnteteChaine(pTexte)->pAllocateur, pCache);
    EXPECT_EQ(pEnteteChaine(pTexte)->nCapacite, 1000u);
    EXPECT_EQ(pEnteteChaine(pTexte)->nCompteur, 1);
    EXPECT_EQ(pEnteteChaine(pTexte)->nLongueur, 0u);
    // Null blocks, with and without a cache: nothing kept, nothing freed.
    for (bool bCache : {false, true})
    {
        if (bCache)
            ActiveCache(0);
        pCache->Libere(nullptr);
        pCache->LibereBloc(nullptr);
        EXPECT_EQ(pCache->bRendBloc(nullptr), 0);
        EXPECT_EQ(pCache->pPrendBloc(104), nullptr);
    }
}

TEST_F(AllocateurChaine, OutgrowingTheLargeClassKeepsTheOldBlockForTheNextString)
{
    struct stCas
    {
        const char* pszNom;
        uint32_t nDejaGardes; // 1000-byte blocks in the list before the growth
        bool bPanne;
        bool bGarde; // the old block ends in the list
    };
    ActiveCache(0);
    IXAllocateurChaine* pCache = pGetAllocateurChaine();
    for (const stCas& Cas : {stCas{"room in the list", 0, false, true},
                             stCas{"list full", MAX_BLOCS_CACHES, false, false},
                             stCas{"heap refuses", 0, true, false}})
    {
        SCOPED_TRACE(Cas.pszNom);
        void* pAncien = pNouveauBloc(500);
        std::memcpy(pAncien, u"abcdef", 12);
        pEnteteChaine(pAncien)->nDrapeaux = DRAPEAU_CHAINE_TEXTE | DRAPEAU_CHAINE_MARQUE;
        pEnteteChaine(pAncien)->nLongueur = 6;
        std::vector<void*> tabGardes;
        for (uint32_t i = 0; i < Cas.nDejaGardes; ++i)
            tabGardes.push_back(pNouveauBloc(500));
        for (void* p : tabGardes)
            ASSERT_EQ(pCache->bRendBloc(p), 1);

        alignas(8) uint8_t tabRecord[16] = {};
        EcritDetenteur(tabRecord + 5, pAncien);
        {
            std::optional<CGardePanne> Garde;
            if (Cas.bPanne)
                Garde.emplace(PANNE_MEMOIRE, 1);
            ASSERT_EQ(pCache->nRealloue(tabRecord + 5, 1050), Cas.bPanne ? 100 : 0);
        }
        void* pNouveau = pLitDetenteur(tabRecord + 5);
        m_tabBlocs.push_back(pNouveau);
        if (Cas.bPanne)
        {
            EXPECT_EQ(pNouveau, pAncien) << "a refusal leaves the holder as it was";
        }
        const stEnteteChaineVM* pEntete = pEnteteChaine(pNouveau);
        EXPECT_EQ(pEntete->nCapacite, Cas.bPanne ? 1000u : 1200u);
        EXPECT_EQ(pEntete->pAllocateur, pCache);
        EXPECT_EQ(pEntete->nDrapeaux, DRAPEAU_CHAINE_TEXTE | DRAPEAU_CHAINE_MARQUE);
        EXPECT_EQ(pEntete->nCompteur, 1);
        EXPECT_EQ(pEntete->nLongueur, 6u);
        EXPECT_EQ(std::memcmp(pNouveau, u"abcdef", 12), 0);
        const auto* pFin = static_cast<const uint8_t*>(pNouveau) + pEntete->nCapacite;
        EXPECT_EQ(pFin[0] | pFin[1], 0);

        // The list hands out its last block first; it is the old one only when it was kept.
        std::vector<void*> tabRepris;
        while (void* p = pCache->pPrendBloc(1000))
            tabRepris.push_back(p);
        m_tabBlocs.insert(m_tabBlocs.end(), tabRepris.begin(), tabRepris.end());
        EXPECT_EQ(tabRepris.size(), Cas.nDejaGardes + (Cas.bGarde ? 1u : 0u));
        EXPECT_EQ(!tabRepris.empty() && tabRepris.front() == pAncien, Cas.bGarde);
    }
}
