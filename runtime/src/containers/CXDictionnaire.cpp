// The pool and the buckets grow and shrink along the prime table. Each change of size allocates
// before it touches anything, so a refusal leaves the dictionary as it was.
#include "runtime/containers/CXDictionnaire.h"

#include <cstring>

// Bucket counts, each a prime roughly double the previous one, and the final 0 ends the table.
// bAgrandit and bReduit size the node pool at half the chosen count.
const uint32_t gtnTaillesPremieres[30] = {
    17,        53,        97,         193,        389,        769,      1543,      3079,
    6151,      12289,     24593,      49157,      98317,      196613,   393241,    786433,
    1572869,   3145739,   6291469,    12582917,   25165843,   50331653, 100663319, 201326611,
    402653189, 805306457, 1610612741, 3221225473, 4294967291, 0};

namespace
{
// Index of 4294967291, the last real entry. The growth loops read the entry after the current one,
// so they stop here.
constexpr uint32_t INDICE_PREMIER_MAX = 28;

// Blocks beyond this many bytes are never asked for: sizes can then never wrap.
constexpr uint64_t OCTETS_MAX = uint64_t{1} << 40;

// Compares by division so the test itself cannot overflow. nTaille must be nonzero, as every
// sizeof passed here is.
bool bTailleSure(uint64_t nElements, uint64_t nTaille)
{
    return nElements <= OCTETS_MAX / nTaille;
}
} // namespace

CXDictionnaire::CXDictionnaire(uint32_t n)
{
    Init(n, false);
}

CXDictionnaire::~CXDictionnaire()
{
    LibereMemoire(m_pNoeuds);
    LibereMemoire(m_pAlveoles);
}

// Runs the destructor, which frees both blocks. Bit 0 of nDrapeaux also releases the object's own
// storage with operator delete, so the object must then have come from new.
void CXDictionnaire::Detruit(uint32_t nDrapeaux)
{
    this->CXDictionnaire::~CXDictionnaire();
    if (nDrapeaux & 1)
        operator delete(this);
}

// Chains slots nDebut through nFin as free, each pointing to the next and the last pointing to
// nSuite. Testing i against 0 stops the loop if nFin is the largest uint32_t and i wraps. Slot 0
// is never written because index 0 means no node.
void CXDictionnaire::ChaineLibres(uint32_t nDebut, uint32_t nFin, uint32_t nSuite)
{
    for (uint32_t i = nDebut; i <= nFin && i != 0; ++i)
    {
        Noeud(i).nPrecedent = LIBRE;
        Noeud(i).nSuivant = i < nFin ? i + 1 : nSuite;
    }
}

// With bAfresh, everything is released and sizing restarts from the first prime; otherwise the
// index only climbs from where it is. The bucket count is the entry whose successor still holds
// 2n: n 7 keeps 17 buckets, while n 100 climbs through 53 and 97 to 193. The pool gets exactly n
// slots, all chained as free from slot 1.
void CXDictionnaire::Init(uint32_t n, bool bAfresh)
{
    if (bAfresh)
    {
        LibereMemoire(m_pNoeuds);
        LibereMemoire(m_pAlveoles);
        m_pNoeuds = nullptr;
        m_pAlveoles = nullptr;
        m_nCapacite = m_nLibre = m_nNombre = 0;
        FixeAlveoles(0);
        m_nIndicePremier = 0;
    }
    while (m_nIndicePremier < INDICE_PREMIER_MAX &&
           uint64_t{n} * 2 > gtnTaillesPremieres[m_nIndicePremier + 1])
        ++m_nIndicePremier;
    const uint32_t nAlveoles = gtnTaillesPremieres[m_nIndicePremier];
    // A pool too large for OCTETS_MAX is not attempted; n drops to 0 and only the buckets are
    // allocated.
    if (!bTailleSure(n, sizeof(stNoeudDictionnaire)))
        n = 0;
    auto* pNoeuds = static_cast<stNoeudDictionnaire*>(pAlloue(n * sizeof(stNoeudDictionnaire)));
    auto* pAlveoles = static_cast<uint32_t*>(pAlloue(size_t{nAlveoles} * sizeof(uint32_t)));
    // With n 0, a null pool is accepted. Only a missing bucket table, or a missing pool when n is
    // nonzero, aborts.
    if ((n > 0 && pNoeuds == nullptr) || pAlveoles == nullptr)
    {
        // Nothing kept: the first addition grows from an empty pool.
        LibereMemoire(pNoeuds);
        LibereMemoire(pAlveoles);
        return;
    }
    // Zeroed because 0 marks an empty chain.
    memset(pAlveoles, 0, size_t{nAlveoles} * sizeof(uint32_t));
    m_pNoeuds = pNoeuds;
    m_pAlveoles = pAlveoles;
    m_nCapacite = n;
    FixeAlveoles(nAlveoles);
    ChaineLibres(1, n, 0);
    m_nLibre = n > 0 ? 1 : 0;
}

// Returns the slot of the first node in the key's chain that m_pfnComparaison reports as equal
// (0), or 0 when there is none.
uint32_t CXDictionnaire::nTrouve(uintptr_t nCle) const
{
    if (m_nNombre == 0 || m_nAlveoles == 0)
        return 0;
    uint32_t n = m_pAlveoles[nAlveole(nCle)];
    while (n != 0 && m_pfnComparaison(nCle, Noeud(n).nCle) != 0)
        n = Noeud(n).nSuivant;
    return n;
}

// Takes the head of the free list, growing first if the list is empty, and pushes the node at the
// head of its bucket chain. No lookup is made, so adding a key already present puts a second node
// in front, and nTrouve finds that one from then on.
bool CXDictionnaire::bAjoute(uintptr_t nCle, uintptr_t nValeur)
{
    if (m_nLibre == 0 && !bAgrandit())
        return false;
    const uint32_t n = m_nLibre;
    stNoeudDictionnaire& Nouveau = Noeud(n);
    m_nLibre = Nouveau.nSuivant;
    Nouveau.nCle = nCle;
    Nouveau.nValeur = nValeur;
    uint32_t& nTete = m_pAlveoles[nAlveole(nCle)];
    Nouveau.nPrecedent = 0;
    Nouveau.nSuivant = nTete;
    if (nTete != 0)
        Noeud(nTete).nPrecedent = n;
    nTete = n;
    ++m_nNombre;
    return true;
}

bool CXDictionnaire::bCherche(uintptr_t nCle, uintptr_t* pValeur, uintptr_t* pCleTrouvee) const
{
    const uint32_t n = nTrouve(nCle);
    if (n == 0)
        return false;
    if (pValeur != nullptr)
        *pValeur = Noeud(n).nValeur;
    if (pCleTrouvee != nullptr)
        *pCleTrouvee = Noeud(n).nCle;
    return true;
}

// The address points into m_pNoeuds, which bAjoute and bSupprime may reallocate or compact.
uintptr_t* CXDictionnaire::pValeur(uintptr_t nCle) const
{
    const uint32_t n = nTrouve(nCle);
    return n == 0 ? nullptr : &Noeud(n).nValeur;
}

// Unlinks slot n from its bucket chain. A node with no predecessor is the chain head, so the
// bucket entry moves on instead. The node's own links are left as they were.
void CXDictionnaire::Delie(uint32_t n)
{
    stNoeudDictionnaire& Ancien = Noeud(n);
    if (Ancien.nPrecedent != 0)
        Noeud(Ancien.nPrecedent).nSuivant = Ancien.nSuivant;
    else
        m_pAlveoles[nAlveole(Ancien.nCle)] = Ancien.nSuivant;
    if (Ancien.nSuivant != 0)
        Noeud(Ancien.nSuivant).nPrecedent = Ancien.nPrecedent;
}

// Pushes the slot on the free list. LIBRE in nPrecedent is what traversal, compaction and
// rehashing test to tell free slots from live ones.
void CXDictionnaire::Libere(uint32_t n)
{
    Delie(n);
    Noeud(n).nPrecedent = LIBRE;
    Noeud(n).nSuivant = m_nLibre;
    m_nLibre = n;
    --m_nNombre;
}

bool CXDictionnaire::bSupprime(uintptr_t nCle, uintptr_t* pValeur, uintptr_t* pCleTrouvee)
{
    const uint32_t n = nTrouve(nCle);
    if (n == 0)
        return false;
    if (pValeur != nullptr)
        *pValeur = Noeud(n).nValeur;
    if (pCleTrouvee != nullptr)
        *pCleTrouvee = Noeud(n).nCle;
    Libere(n);
    // Shrinks when the count falls below a quarter of the next smaller bucket count, for example
    // below 97/4 = 24 nodes at 193 buckets. It never shrinks while a traversal is open, because
    // shrinking moves nodes.
    if (m_nParcours == 0 && m_nIndicePremier >= 1 &&
        m_nNombre < gtnTaillesPremieres[m_nIndicePremier - 1] / 4)
        bReduit();
    return true;
}

// A traversal opens when nPosition is 0 and closes when it runs off the end, skipping free slots
// on the way. A caller that stops early must call FinParcours, or m_nParcours stays raised and
// bSupprime stops shrinking.
bool CXDictionnaire::bParcourt(uint32_t& nPosition, bool bSupprimer, uintptr_t* pValeur,
                               uintptr_t* pCle)
{
    if (nPosition == 0)
        ++m_nParcours;
    while (nPosition < m_nCapacite && m_pNoeuds[nPosition].nPrecedent == LIBRE)
        ++nPosition;
    if (nPosition >= m_nCapacite)
    {
        FinParcours();
        return false;
    }
    const stNoeudDictionnaire& Trouve = m_pNoeuds[nPosition];
    if (pValeur != nullptr)
        *pValeur = Trouve.nValeur;
    if (pCle != nullptr)
        *pCle = Trouve.nCle;
    ++nPosition;
    if (bSupprimer)
        Libere(nPosition);
    return true;
}

// Never goes below zero, so an extra call does nothing.
void CXDictionnaire::FinParcours()
{
    if (m_nParcours > 0)
        --m_nParcours;
}

// Steps one table entry up; going from 17 buckets to 53 makes the pool 26 slots. The buckets are
// allocated before the pool is reallocated, and a failure at either step returns false before any
// member changes.
bool CXDictionnaire::bAgrandit()
{
    if (m_nIndicePremier >= INDICE_PREMIER_MAX)
        return false;
    const uint32_t nIndice = m_nIndicePremier + 1;
    const uint32_t nAlveoles = gtnTaillesPremieres[nIndice];
    const uint32_t nCapacite = nAlveoles / 2;
    // Refuses when half the new bucket count does not exceed the current pool, which can happen
    // after Init sized the pool directly from n.
    if (nCapacite <= m_nCapacite || !bTailleSure(nCapacite, sizeof(stNoeudDictionnaire)))
        return false;
    auto* pAlveoles = static_cast<uint32_t*>(pAlloue(size_t{nAlveoles} * sizeof(uint32_t)));
    if (pAlveoles == nullptr)
        return false;
    auto* pNoeuds = static_cast<stNoeudDictionnaire*>(
        pRealloue(m_pNoeuds, size_t{nCapacite} * sizeof(stNoeudDictionnaire)));
    if (pNoeuds == nullptr)
    {
        LibereMemoire(pAlveoles);
        return false;
    }
    // Free nodes of the old pool stay chained ahead of the new ones.
    m_pNoeuds = pNoeuds;
    // New slots from nAncienne+1 up to the new capacity are chained free, then appended behind the
    // existing free list by walking to its tail.
    const uint32_t nAncienne = m_nCapacite;
    m_nCapacite = nCapacite;
    ChaineLibres(nAncienne + 1, nCapacite, 0);
    if (m_nLibre == 0)
        m_nLibre = nAncienne + 1;
    else
    {
        uint32_t n = m_nLibre;
        while (Noeud(n).nSuivant != 0)
            n = Noeud(n).nSuivant;
        Noeud(n).nSuivant = nAncienne + 1;
    }
    LibereMemoire(m_pAlveoles);
    m_pAlveoles = pAlveoles;
    FixeAlveoles(nAlveoles);
    m_nIndicePremier = nIndice;
    // Rehache also zeroes the new bucket array, which pAlloue left uninitialised.
    Rehache();
    return true;
}

// Goes down at least one entry, and further while the count stays under half of the entry below.
// At 193 buckets with 10 nodes it stops at 53, since 10 is not under 17/2 = 8, and the pool
// becomes 26 slots.
bool CXDictionnaire::bReduit()
{
    if (m_nIndicePremier == 0)
        return false;
    uint32_t nIndice = m_nIndicePremier - 1;
    while (nIndice > 0 && m_nNombre < gtnTaillesPremieres[nIndice - 1] / 2)
        --nIndice;
    const uint32_t nAlveoles = gtnTaillesPremieres[nIndice];
    const uint32_t nCapacite = nAlveoles / 2;
    // The smaller pool must still hold every live node.
    if (nCapacite < m_nNombre)
        return false;
    auto* pAlveoles = static_cast<uint32_t*>(pAlloue(size_t{nAlveoles} * sizeof(uint32_t)));
    if (pAlveoles == nullptr)
        return false;
    // Runs while the old buckets and their count are still in place, since it rewrites the chain
    // heads of the nodes it moves.
    Compacte(nCapacite);
    // Shrinking a block in place: a refusal keeps the larger pool, whose top is now free.
    auto* pNoeuds = static_cast<stNoeudDictionnaire*>(
        pRealloue(m_pNoeuds, size_t{nCapacite} * sizeof(stNoeudDictionnaire)));
    if (pNoeuds != nullptr)
    {
        m_pNoeuds = pNoeuds;
        m_nCapacite = nCapacite;
        // The free list may have run through the dropped top.
        m_nLibre = 0;
        // Rebuilt from the top down, so the list runs in ascending slot order.
        for (uint32_t n = nCapacite; n >= 1; --n)
            if (Noeud(n).nPrecedent == LIBRE)
            {
                Noeud(n).nSuivant = m_nLibre;
                m_nLibre = n;
            }
    }
    // The new buckets are installed and rechained whether or not the pool itself shrank.
    LibereMemoire(m_pAlveoles);
    m_pAlveoles = pAlveoles;
    FixeAlveoles(nAlveoles);
    m_nIndicePremier = nIndice;
    Rehache();
    return true;
}

// Moves live nodes above slot n into free slots at or below n, highest first into lowest free. It
// repoints each moved node's neighbours or bucket head, and stops early once no free slot at or
// below n remains.
void CXDictionnaire::Compacte(uint32_t n)
{
    if (n > m_nCapacite)
        n = m_nCapacite;
    uint32_t nLibre = 1;
    for (uint32_t nHaut = m_nCapacite; nHaut > n; --nHaut)
    {
        if (Noeud(nHaut).nPrecedent == LIBRE)
            continue;
        while (nLibre <= n && Noeud(nLibre).nPrecedent != LIBRE)
            ++nLibre;
        if (nLibre > n)
            break;
        stNoeudDictionnaire& Deplace = Noeud(nHaut);
        Noeud(nLibre) = Deplace;
        if (Deplace.nPrecedent != 0)
            Noeud(Deplace.nPrecedent).nSuivant = nLibre;
        else
            m_pAlveoles[nAlveole(Deplace.nCle)] = nLibre;
        if (Deplace.nSuivant != 0)
            Noeud(Deplace.nSuivant).nPrecedent = nLibre;
        Deplace.nPrecedent = LIBRE;
    }
    // The free list: free slots low first, those above n after them.
    m_nLibre = 0;
    for (uint32_t i = m_nCapacite; i >= 1; --i)
        if (Noeud(i).nPrecedent == LIBRE)
        {
            Noeud(i).nSuivant = m_nLibre;
            m_nLibre = i;
        }
}

// Rechains every live slot in ascending order, each pushed at its chain head, so within a bucket
// higher slots come first.
void CXDictionnaire::Rehache()
{
    if (m_nAlveoles == 0)
        return;
    memset(m_pAlveoles, 0, size_t{m_nAlveoles} * sizeof(uint32_t));
    for (uint32_t n = 1; n <= m_nCapacite; ++n)
    {
        stNoeudDictionnaire& Courant = Noeud(n);
        if (Courant.nPrecedent == LIBRE)
            continue;
        uint32_t& nTete = m_pAlveoles[nAlveole(Courant.nCle)];
        Courant.nPrecedent = 0;
        Courant.nSuivant = nTete;
        if (nTete != 0)
            Noeud(nTete).nPrecedent = n;
        nTete = n;
    }
}

// Only a non-empty dictionary is reset, to 7 slots and 17 buckets.
void CXDictionnaire::Vide()
{
    if (m_nNombre != 0)
        Init(7, true);
}

// Addresses a slot directly, from 1 to m_nCapacite. Index 0 or a larger index returns false
// without writing pAncienne.
bool CXDictionnaire::bFixeValeur(uint32_t nIndice, uintptr_t nValeur, uintptr_t* pAncienne)
{
    if (nIndice == 0 || nIndice > m_nCapacite)
        return false;
    if (pAncienne != nullptr)
        *pAncienne = Noeud(nIndice).nValeur;
    Noeud(nIndice).nValeur = nValeur;
    return true;
}

// Same bounds as bFixeValeur. The node stays in the chain it was already in.
bool CXDictionnaire::bFixeCle(uint32_t nIndice, uintptr_t nCle, uintptr_t* pAncienne)
{
    if (nIndice == 0 || nIndice > m_nCapacite)
        return false;
    if (pAncienne != nullptr)
        *pAncienne = Noeud(nIndice).nCle;
    Noeud(nIndice).nCle = nCle;
    return true;
}
