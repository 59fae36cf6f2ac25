// The host's string allocators (GeneralParam 2008) and its per-thread caches (2005 / 2006): the
// shared block header, capacities of 104 and 1000 bytes recycled through free lists of at most 20,
// larger blocks grown geometrically. Blocks of any allocator pass through the caches; each is
// grown, freed and given back through the allocator named in its own header, by slot number.
#include "host/ObjetsHote.h"
#include "host/Slots.h"
#include "host/VMHote.h"

#include <platform/Thread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace hote
{

namespace
{
constexpr uint32_t LONGUEUR_MAX = 0x7fffff00u;
// Two zero bytes after the capacity, and two spare ones.
constexpr size_t MARGE_FIN = 4;
constexpr uint32_t PETIT_BLOC = 104;
constexpr uint32_t GRAND_BLOC = 1000;
constexpr uint32_t MAX_EN_CACHE = 20;
constexpr uint32_t GENRE_OCTETS = 8;

// An allocator of the host: its table, then its two free lists (text addresses chained through
// the first word of each cached text).
struct stAllocateurHote
{
    stObjetHote Objet;
    void* tabPremier[2] = {};
    uint32_t tabNombre[2] = {};
};

int32_t gnInterrupteur = 0;

uint8_t* pBlocDe(void* pTexte)
{
    return static_cast<uint8_t*>(pTexte) - sizeof(stEnteteChaineVM);
}

stEnteteChaineVM* pEnteteDe(void* pTexte)
{
    return reinterpret_cast<stEnteteChaineVM*>(pBlocDe(pTexte));
}

void* pLitDetenteur(const void* pDetenteur)
{
    void* p;
    std::memcpy(&p, pDetenteur, sizeof(p));
    return p;
}

void EcritDetenteur(void* pDetenteur, const void* pTexte)
{
    std::memcpy(pDetenteur, &pTexte, sizeof(pTexte));
}

void MarqueFin(void* pTexte, uint32_t nCapacite)
{
    std::memset(static_cast<uint8_t*>(pTexte) + nCapacite, 0, 2);
}

uint32_t nCapacitePour(uint32_t nTaille, uint32_t nActuelle)
{
    if (nTaille <= PETIT_BLOC)
        return PETIT_BLOC;
    if (nTaille <= GRAND_BLOC)
        return GRAND_BLOC;
    const uint32_t d = nTaille - nActuelle;
    if (d < nActuelle / 10)
        return nActuelle + nActuelle / 5;
    if (d < nActuelle / 5)
        return nActuelle + nActuelle / 2;
    if (d < nActuelle / 2)
        return 2 * nActuelle;
    return 2 * nTaille;
}

int nListe(uint32_t nCapacite)
{
    return nCapacite == PETIT_BLOC ? 0 : nCapacite == GRAND_BLOC ? 1 : -1;
}

void* pPrendBloc(stObjetHote* pObjet, uint32_t nCapacite)
{
    auto* pAllocateur = reinterpret_cast<stAllocateurHote*>(pObjet);
    const int n = nListe(nCapacite);
    if (n < 0 || pAllocateur->tabPremier[n] == nullptr)
        return nullptr;
    void* pTexte = pAllocateur->tabPremier[n];
    pAllocateur->tabPremier[n] = pLitDetenteur(pTexte);
    --pAllocateur->tabNombre[n];
    return pTexte;
}

int32_t bRendBloc(stObjetHote* pObjet, void* pTexte)
{
    auto* pAllocateur = reinterpret_cast<stAllocateurHote*>(pObjet);
    if (pTexte == nullptr)
        return 0;
    const int n = nListe(pEnteteDe(pTexte)->nCapacite);
    if (n < 0 || pAllocateur->tabNombre[n] >= MAX_EN_CACHE)
        return 0;
    pEnteteDe(pTexte)->nCompteur = 0;
    EcritDetenteur(pTexte, pAllocateur->tabPremier[n]);
    pAllocateur->tabPremier[n] = pTexte;
    ++pAllocateur->tabNombre[n];
    return 1;
}

void VideCache(stObjetHote* pObjet)
{
    auto* pAllocateur = reinterpret_cast<stAllocateurHote*>(pObjet);
    for (int n = 0; n < 2; ++n)
    {
        while (pAllocateur->tabPremier[n] != nullptr)
        {
            void* pTexte = pAllocateur->tabPremier[n];
            pAllocateur->tabPremier[n] = pLitDetenteur(pTexte);
            nAppelleSlot<void>(pEnteteDe(pTexte)->pAllocateur, 8, pTexte);
        }
        pAllocateur->tabNombre[n] = 0;
    }
}

// Host allocators belong to the host: a component destroying one is a fault, reported.
stObjetHote* Detruit(stObjetHote* pObjet, uint32_t nDrapeaux)
{
    CVMHote& VM = CVMHote::Instance();
    ++VM.Compteurs().nAllocateurDetruit;
    VM.Journalise("host allocator destroyed by a component (flags " + std::to_string(nDrapeaux) +
                  ")");
    return pObjet;
}

int32_t nUn(stObjetHote*)
{
    return 1;
}

// Switch on: the calling thread's allocator (none when its slot is empty); off: this one.
void* pCache(stObjetHote* pObjet)
{
    if (gnInterrupteur == 0)
        return pObjet;
    return TlsGetValue(nIndexTlsAllocateurs());
}

int32_t nAlloue(stObjetHote* pObjet, void* pDetenteur, uint32_t nTaille)
{
    if (pDetenteur == nullptr || nTaille >= LONGUEUR_MAX)
        return STATUT_MEMOIRE;
    const uint32_t nCapacite = nCapacitePour(nTaille, 0);
    void* pCacheFil = pCache(pObjet);
    void* pTexte = pCacheFil != nullptr ? nAppelleSlot<void*>(pCacheFil, 0, nCapacite) : nullptr;
    if (pTexte == nullptr)
    {
        auto* pBloc =
            static_cast<uint8_t*>(std::malloc(sizeof(stEnteteChaineVM) + nCapacite + MARGE_FIN));
        if (pBloc == nullptr)
            return STATUT_MEMOIRE;
        ++CVMHote::Instance().Compteurs().nBlocsChaines;
        pTexte = pBloc + sizeof(stEnteteChaineVM);
        pEnteteDe(pTexte)->pAllocateur = pObjet;
        pEnteteDe(pTexte)->nCapacite = nCapacite;
    }
    stEnteteChaineVM* pEntete = pEnteteDe(pTexte);
    pEntete->nDrapeaux = 0;
    pEntete->nCompteur = 1;
    pEntete->nLongueur = 0;
    std::memset(pTexte, 0, 2);
    MarqueFin(pTexte, pEntete->nCapacite);
    EcritDetenteur(pDetenteur, pTexte);
    return STATUT_OK;
}

void Libere(stObjetHote* pObjet, void* pTexte);

int32_t nRealloue(stObjetHote* pObjet, void* pDetenteur, uint32_t nTaille)
{
    if (pDetenteur == nullptr || nTaille >= LONGUEUR_MAX)
        return STATUT_MEMOIRE;
    void* pTexte = pLitDetenteur(pDetenteur);
    if (pTexte == nullptr)
        return STATUT_MEMOIRE;
    stEnteteChaineVM* pAncien = pEnteteDe(pTexte);
    if (nTaille <= pAncien->nCapacite)
        return STATUT_OK;
    const uint32_t nCapacite = nCapacitePour(nTaille, pAncien->nCapacite);
    void* pCacheFil = pCache(pObjet);
    void* pNouveau = pCacheFil != nullptr ? nAppelleSlot<void*>(pCacheFil, 0, nCapacite) : nullptr;
    if (pNouveau != nullptr)
    {
        stEnteteChaineVM* pEntete = pEnteteDe(pNouveau);
        pEntete->nCompteur = 1;
        pEntete->nDrapeaux = pAncien->nDrapeaux;
        pEntete->nLongueur = pAncien->nLongueur;
        size_t nUtilise = pAncien->nLongueur;
        if ((pAncien->nDrapeaux & GENRE_OCTETS) == 0)
            nUtilise *= 2;
        std::memcpy(pNouveau, pTexte, nUtilise < nCapacite ? nUtilise : nCapacite);
        pAncien->nCompteur = 0;
        Libere(pObjet, pTexte);
        MarqueFin(pNouveau, nCapacite);
        EcritDetenteur(pDetenteur, pNouveau);
        return STATUT_OK;
    }
    auto* pBloc = static_cast<uint8_t*>(
        std::realloc(pBlocDe(pTexte), sizeof(stEnteteChaineVM) + nCapacite + MARGE_FIN));
    if (pBloc == nullptr)
        return STATUT_MEMOIRE;
    pTexte = pBloc + sizeof(stEnteteChaineVM);
    pEnteteDe(pTexte)->nCapacite = nCapacite;
    MarqueFin(pTexte, nCapacite);
    EcritDetenteur(pDetenteur, pTexte);
    return STATUT_OK;
}

void LibereBloc(stObjetHote*, void* pTexte)
{
    if (pTexte == nullptr)
        return;
    std::free(pBlocDe(pTexte));
    --CVMHote::Instance().Compteurs().nBlocsChaines;
}

void Libere(stObjetHote* pObjet, void* pTexte)
{
    if (pTexte == nullptr)
        return;
    void* pCacheFil = pCache(pObjet);
    if (pCacheFil != nullptr && nAppelleSlot<int32_t>(pCacheFil, 1, pTexte) != 0)
        return;
    LibereBloc(pObjet, pTexte);
}

const PFN_SLOT* pTableAllocateur()
{
    static const CTableSlots<NB_SLOTS_ALLOCATEUR> Table = [] {
        CTableSlots<NB_SLOTS_ALLOCATEUR> t;
        t.Pose(0, pfnSlot(&pPrendBloc))
            .Pose(1, pfnSlot(&bRendBloc))
            .Pose(2, pfnSlot(&VideCache))
            .Pose(3, pfnSlot(&Detruit))
            .Pose(4, pfnSlot(&nUn))
            .Pose(5, pfnSlot(&nAlloue))
            .Pose(6, pfnSlot(&nRealloue))
            .Pose(7, pfnSlot(&Libere))
            .Pose(8, pfnSlot(&LibereBloc));
        return t;
    }();
    return Table.pGet();
}

// A thread's cache, and the list of them all.
struct stCacheFil
{
    stAllocateurHote Cache;
    stCacheFil* pSuivant;
};
std::atomic<stCacheFil*> gpCachesFils{nullptr};

// Only the cache's address lives in the threads' initial block: a module loaded at run time finds
// little room there (the C library keeps a few hundred bytes for all such modules), and thread
// data of its own made at first use is what GCC 12's leak checker cannot find the bounds of (it
// guesses them from the bytes before the block, and scans garbage when the block starts 16 bytes
// into a page).
[[gnu::tls_model("initial-exec")]] constinit thread_local stCacheFil* tpCacheFil = nullptr;

// The calling thread's cache, made on first use; its blocks go back at unbinding. Caches are never
// freed and stay listed, so that the texts a cache holds when its thread ends are still reachable.
stAllocateurHote& CacheFil()
{
    if (tpCacheFil == nullptr)
    {
        auto* pCache = new stCacheFil{{{pTableAllocateur(), "host per-thread allocator"}},
                                      gpCachesFils.load()};
        while (!gpCachesFils.compare_exchange_weak(pCache->pSuivant, pCache))
        {
        }
        tpCacheFil = pCache;
    }
    return tpCacheFil->Cache;
}
} // namespace

void* pAllocateurHote(int nIndex)
{
    static stAllocateurHote tabAllocateurs[2] = {{{pTableAllocateur(), "host allocator 1"}},
                                                 {{pTableAllocateur(), "host allocator 2"}}};
    return &tabAllocateurs[nIndex != 0 ? 1 : 0];
}

uint32_t nIndexTlsAllocateurs()
{
    // One slot for the whole process, as the components keep the index they are given.
    static const uint32_t nIndex = TlsAlloc();
    return nIndex;
}

void* pCacheFilHote()
{
    stAllocateurHote& Cache = CacheFil();
    TlsSetValue(nIndexTlsAllocateurs(), &Cache);
    return &Cache;
}

const int32_t* pInterrupteurAllocateurs()
{
    return &gnInterrupteur;
}

void FixeInterrupteurAllocateurs(int32_t nValeur)
{
    gnInterrupteur = nValeur;
}

void VideCachesHote()
{
    VideCache(&CacheFil().Objet);
    for (int i = 0; i < 2; ++i)
        VideCache(static_cast<stObjetHote*>(pAllocateurHote(i)));
}

void* pChaineHote(std::u16string_view sTexte, uint32_t nGenre)
{
    void* pTexte = nullptr;
    if (sTexte.size() >= LONGUEUR_MAX / 2 ||
        nAlloue(static_cast<stObjetHote*>(pAllocateurHote(0)), &pTexte,
                static_cast<uint32_t>(sTexte.size() * 2)) != STATUT_OK)
        return nullptr;
    std::memcpy(pTexte, sTexte.data(), sTexte.size() * 2);
    pEnteteDe(pTexte)->nDrapeaux = nGenre;
    pEnteteDe(pTexte)->nLongueur = static_cast<uint32_t>(sTexte.size());
    static_cast<char16_t*>(pTexte)[sTexte.size()] = 0;
    return pTexte;
}

void* pOctetsHote(const uint8_t* pOctets, size_t nTaille)
{
    void* pTexte = nullptr;
    if (nTaille >= LONGUEUR_MAX || nAlloue(static_cast<stObjetHote*>(pAllocateurHote(0)), &pTexte,
                                           static_cast<uint32_t>(nTaille)) != STATUT_OK)
        return nullptr;
    if (nTaille != 0)
        std::memcpy(pTexte, pOctets, nTaille);
    pEnteteDe(pTexte)->nDrapeaux = 8;
    pEnteteDe(pTexte)->nLongueur = static_cast<uint32_t>(nTaille);
    return pTexte;
}

void PrendChaineHote(void* pTexte)
{
    if (pTexte != nullptr)
        ++pEnteteDe(pTexte)->nCompteur;
}

bool bLitOctetsVM(const void* pDetenteur, std::vector<uint8_t>& tabOctets)
{
    tabOctets.clear();
    void* pTexte = pLitDetenteur(pDetenteur);
    if (pTexte == nullptr)
        return true;
    stEnteteChaineVM Entete;
    std::memcpy(&Entete, pBlocDe(pTexte), sizeof(Entete));
    // A text block counts characters, a byte block bytes.
    const uint64_t nOctets = (Entete.nDrapeaux & 8) != 0 && (Entete.nDrapeaux & 6) == 0
                                 ? uint64_t{Entete.nLongueur}
                                 : uint64_t{Entete.nLongueur} * 2;
    if (Entete.nLongueur >= LONGUEUR_MAX || nOctets > Entete.nCapacite)
        return false;
    tabOctets.assign(static_cast<const uint8_t*>(pTexte),
                     static_cast<const uint8_t*>(pTexte) + nOctets);
    return true;
}

void LibereChaineHote(void* pTexte)
{
    if (pTexte == nullptr)
        return;
    stEnteteChaineVM* pEntete = pEnteteDe(pTexte);
    if (pEntete->nCompteur > 1)
    {
        --pEntete->nCompteur;
        return;
    }
    pEntete->nCompteur = 0;
    nAppelleSlot<void>(pEntete->pAllocateur, 7, pTexte);
}

int32_t nAjouteChaineHote(void* pDetenteur, std::u16string_view sAjout)
{
    void* pTexte = pLitDetenteur(pDetenteur);
    if (pTexte == nullptr)
    {
        pTexte = pChaineHote(sAjout);
        EcritDetenteur(pDetenteur, pTexte);
        return pTexte != nullptr ? STATUT_OK : STATUT_MEMOIRE;
    }
    const stEnteteChaineVM Ancien = *pEnteteDe(pTexte);
    const uint64_t nLongueur = uint64_t{Ancien.nLongueur} + sAjout.size();
    if (nLongueur >= LONGUEUR_MAX / 2)
        return STATUT_MEMOIRE;
    if (Ancien.nCompteur > 1)
    {
        // Shared: a copy of the host's own, the sharers keep the old block.
        void* pCopie = pChaineHote(
            std::u16string_view(static_cast<const char16_t*>(pTexte), Ancien.nLongueur));
        if (pCopie == nullptr)
            return STATUT_MEMOIRE;
        pEnteteDe(pCopie)->nDrapeaux = Ancien.nDrapeaux;
        LibereChaineHote(pTexte);
        EcritDetenteur(pDetenteur, pCopie);
    }
    else
    {
        // Unshared: grown by the allocator whose memory it is.
        const int32_t nStatut = nAppelleSlot<int32_t>(Ancien.pAllocateur, 6, pDetenteur,
                                                      static_cast<uint32_t>(nLongueur * 2));
        if (nStatut != STATUT_OK)
            return nStatut;
    }
    pTexte = pLitDetenteur(pDetenteur);
    std::memcpy(static_cast<char16_t*>(pTexte) + Ancien.nLongueur, sAjout.data(),
                sAjout.size() * 2);
    pEnteteDe(pTexte)->nLongueur = static_cast<uint32_t>(nLongueur);
    static_cast<char16_t*>(pTexte)[nLongueur] = 0;
    return STATUT_OK;
}

bool bLitChaineVM(const void* pDetenteur, std::u16string& sTexte)
{
    sTexte.clear();
    void* pTexte = pLitDetenteur(pDetenteur);
    if (pTexte == nullptr)
        return true;
    stEnteteChaineVM Entete;
    std::memcpy(&Entete, pBlocDe(pTexte), sizeof(Entete));
    if (Entete.nLongueur >= LONGUEUR_MAX || Entete.nLongueur > Entete.nCapacite / 2)
        return false;
    sTexte.resize(Entete.nLongueur);
    std::memcpy(sTexte.data(), pTexte, Entete.nLongueur * sizeof(char16_t));
    return true;
}

} // namespace hote
