// Growth and shrinking are best effort: when the heap refuses a new bucket array the table keeps
// the one it has, which only makes its chains longer.
#include "runtime/containers/CXTableHachage.h"

#include <platform/Text.h>

#include <new>

// Sums the code units, so null and empty text both give 0, and texts with the same units in any
// order hash alike.
uint32_t nHacheTexte(const char16_t* psz)
{
    uint32_t n = 0;
    for (; psz != nullptr && *psz != 0; ++psz)
        n += *psz;
    return n;
}

// Each unit is upper-cased first, so texts that differ only in case hash alike.
uint32_t nHacheTexteSansCasse(const char16_t* psz)
{
    uint32_t n = 0;
    for (; psz != nullptr && *psz != 0; ++psz)
        n += towupper16(*psz);
    return n;
}

bool bEstPremier(uint32_t n)
{
    // Even numbers are prime only when equal to 2. Odd numbers are trial-divided by odd d while d
    // <= n / d, which bounds d by the square root without computing d * d. Example: 25 passes d =
    // 3 and stops at d = 5.
    if (n % 2 == 0)
        return n == 2;
    for (uint32_t d = 3; d <= n / d; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

namespace
{
// This floor applies only when the table shrinks; the constructor can still start with fewer
// buckets.
constexpr uint32_t ALVEOLES_MIN_REDUCTION = 43;

// The first prime at or above n (n at most the largest 32-bit prime).
uint32_t nPremierDepuis(uint64_t n)
{
    // The clamp keeps the ++m search from wrapping past the 32-bit range. Example: 86 rises to 89.
    if (n > 4294967291u)
        return 4294967291u;
    auto m = static_cast<uint32_t>(n < 2 ? 2 : n);
    while (!bEstPremier(m))
        ++m;
    return m;
}
} // namespace

CXListe* CXTableHachage::pNouvellesAlveoles(uint32_t n)
{
    // Only a 32-bit build can overflow here; the 64-bit product is checked either way.
    const uint64_t nOctets = static_cast<uint64_t>(n) * sizeof(CXListe);
    if (nOctets > SIZE_MAX / 2)
        return nullptr;
    // The buckets are built with placement new on raw heap bytes, so LibereAlveoles must run each
    // destructor itself before freeing the block. Every list stores stPaireHachage elements.
    auto* p = static_cast<CXListe*>(pAlloue(static_cast<size_t>(nOctets)));
    for (uint32_t i = 0; p != nullptr && i < n; ++i)
        new (p + i) CXListe(static_cast<int32_t>(sizeof(stPaireHachage)));
    return p;
}

void CXTableHachage::LibereAlveoles(CXListe* pAlveoles, uint32_t n)
{
    for (uint32_t i = 0; pAlveoles != nullptr && i < n; ++i)
        pAlveoles[i].~CXListe();
    LibereMemoire(pAlveoles);
}

CXTableHachage::CXTableHachage(uint32_t nAlveoles)
{
    // A table the heap refused its buckets keeps none and refuses every pair.
    m_pAlveoles = pNouvellesAlveoles(nAlveoles > 0 ? nAlveoles : 2);
    // Asking for 0 buckets gives 2.
    m_nAlveoles = m_pAlveoles != nullptr ? (nAlveoles > 0 ? nAlveoles : 2) : 0;
}

CXTableHachage::~CXTableHachage()
{
    LibereAlveoles(m_pAlveoles, m_nAlveoles);
}

void CXTableHachage::Detruit(uint32_t nDrapeaux)
{
    // Runs the destructor; when bit 0 of nDrapeaux is set, it also frees the object's own storage.
    this->CXTableHachage::~CXTableHachage();
    if (nDrapeaux & 1)
        operator delete(this);
}

bool CXTableHachage::bAffecte(uintptr_t nCle, uintptr_t nValeur)
{
    // Growth is checked before every insert: when count >= buckets × m_nChargeMax, the table grows
    // to the first prime at or above twice the bucket count. Example: 43 buckets with a maximum
    // load of 3 grow to 89 at the 129th pair. No search is made first, so a key already present
    // gets a second pair.
    if (static_cast<uint64_t>(m_nNombre) >= static_cast<uint64_t>(m_nAlveoles) * m_nChargeMax)
        Redimensionne(nPremierDepuis(uint64_t{m_nAlveoles} * 2));
    return Insere(nCle, nValeur) != 0;
}

uint32_t CXTableHachage::Insere(uintptr_t nCle, uintptr_t nValeur)
{
    // Returns the new count, or 0 when there are no buckets, the count is saturated, or the node
    // allocation fails. The pair goes before the bucket's cursor.
    if (m_nAlveoles == 0 || m_nNombre == UINT32_MAX)
        return 0;
    const stPaireHachage Paire{nCle, nValeur};
    if (!Alveole(nCle).Insere(&Paire, true))
        return 0;
    return ++m_nNombre;
}

stNoeudListe* CXTableHachage::pTrouve(const CXListe& Liste, uintptr_t nCle, int32_t& nIndex) const
{
    // nIndex comes back as the found node's position, so callers can set the bucket's cursor
    // without walking the list again.
    nIndex = 0;
    for (stNoeudListe* p = Liste.pPremier(); p != nullptr; p = p->pSuivant, ++nIndex)
        if (bCleEgale(static_cast<stPaireHachage*>(CXListe::pElementDeNoeud(p))->nCle, nCle))
            return p;
    return nullptr;
}

bool CXTableHachage::bChercheFixe(uintptr_t nCle, uintptr_t* pValeur, uintptr_t* pCleTrouvee) const
{
    if (m_nAlveoles == 0)
        return false;
    int32_t nIndex = 0;
    stNoeudListe* pNoeud = pTrouve(Alveole(nCle), nCle, nIndex);
    if (pNoeud == nullptr)
        return false;
    const auto* pPaire = static_cast<const stPaireHachage*>(CXListe::pElementDeNoeud(pNoeud));
    // The key written back is the stored one, which bCleEgale may match without it being the same
    // value as nCle.
    if (pValeur != nullptr)
        *pValeur = pPaire->nValeur;
    if (pCleTrouvee != nullptr)
        *pCleTrouvee = pPaire->nCle;
    return true;
}

bool CXTableHachage::bCherche(uintptr_t nCle, uintptr_t* pValeur, uintptr_t* pCleTrouvee)
{
    if (m_nAlveoles == 0)
        return false;
    CXListe& Liste = Alveole(nCle);
    int32_t nIndex = 0;
    stNoeudListe* pNoeud = pTrouve(Liste, nCle, nIndex);
    if (pNoeud == nullptr)
        return false;
    // Unlike bChercheFixe, this leaves the bucket's cursor on the found pair.
    Liste.FixeCurseur(pNoeud, nIndex);
    return bChercheFixe(nCle, pValeur, pCleTrouvee);
}

bool CXTableHachage::bSupprime(uintptr_t nCle)
{
    if (m_nAlveoles == 0)
        return false;
    CXListe& Liste = Alveole(nCle);
    int32_t nIndex = 0;
    stNoeudListe* pNoeud = pTrouve(Liste, nCle, nIndex);
    if (pNoeud == nullptr)
        return false;
    // Supprime frees the cursor's node, so the cursor must first be set on the match.
    Liste.FixeCurseur(pNoeud, nIndex);
    Liste.Supprime();
    --m_nNombre;
    // The table shrinks to the first prime at or above half its buckets, never below 43. Example:
    // 89 buckets give 47. At 43 buckets, 21 rises to 23 and then to 43, which Redimensionne
    // ignores.
    if (static_cast<uint64_t>(m_nNombre) < static_cast<uint64_t>(m_nAlveoles) * m_nChargeMin)
    {
        uint32_t n = nPremierDepuis(m_nAlveoles / 2);
        if (n < ALVEOLES_MIN_REDUCTION)
            n = ALVEOLES_MIN_REDUCTION;
        Redimensionne(n);
    }
    return true;
}

void CXTableHachage::ExtraitPremier(uint32_t& nAlveole, uintptr_t* pValeur, uintptr_t* pCle)
{
    // nAlveole is both input and output: the scan resumes there and stays on the bucket it emptied
    // from, so repeated calls drain the table. The pair is copied before Supprime frees its node.
    // When nothing is left, only *pValeur is zeroed and nAlveole ends at m_nAlveoles. This path
    // never shrinks the table.
    for (; nAlveole < m_nAlveoles; ++nAlveole)
    {
        CXListe& Liste = m_pAlveoles[nAlveole];
        if (Liste.nGetNombre() == 0)
            continue;
        const stPaireHachage Paire = *static_cast<stPaireHachage*>(Liste.pVa(0));
        Liste.Supprime();
        --m_nNombre;
        if (pValeur != nullptr)
            *pValeur = Paire.nValeur;
        if (pCle != nullptr)
            *pCle = Paire.nCle;
        return;
    }
    if (pValeur != nullptr)
        *pValeur = 0;
}

void CXTableHachage::Redimensionne(uint32_t n)
{
    if (n < 1 || n == m_nAlveoles)
        return;
    CXListe* pNouvelles = pNouvellesAlveoles(n);
    if (pNouvelles == nullptr)
        return;
    // Nodes would have to be reallocated one by one, any of which may fail: they are relinked
    // instead, so the rebuild itself cannot fail once the new array is there.
    for (uint32_t i = 0; i < m_nAlveoles; ++i)
    {
        CXListe& Ancienne = m_pAlveoles[i];
        while (Ancienne.nGetNombre() > 0)
        {
            // pVa(0) puts the cursor on the head, which is the node pDetache unlinks. The key is
            // read from it first to pick the new bucket. The count does not change.
            const auto Paire = *static_cast<stPaireHachage*>(Ancienne.pVa(0));
            stNoeudListe* pNoeud = Ancienne.pDetache();
            pNouvelles[nHache(Paire.nCle) % n].Accroche(pNoeud, true);
        }
    }
    LibereAlveoles(m_pAlveoles, m_nAlveoles);
    m_pAlveoles = pNouvelles;
    m_nAlveoles = n;
}

void CXTableHachage::Vide()
{
    // The bucket array and its size stay as they are.
    for (uint32_t i = 0; i < m_nAlveoles; ++i)
        m_pAlveoles[i].SupprimeTout();
    m_nNombre = 0;
}
