// Reference-counted string holders: copy before change, growth through the block's own allocator,
// new blocks from the module's current one.
#include "runtime/strings/CXChaineVM.h"

#include "runtime/text/TransformeTable.h"

#include <platform/Text.h>

#include <cstring>

namespace
{
// Empty texts point here from pGet, so a caller always gets a readable pointer whose first unit is
// zero, even with no block.
constexpr char16_t gszVide[1] = {0};
// Same role for byte strings: pGet on an empty holder returns this table, never a null pointer.
constexpr uint8_t gtabOctetsVides[2] = {0, 0};

// Reduces any comparison result to -1, 0 or 1; for example -37 gives 0 - 1 = -1.
int32_t nSigne(int n)
{
    return (n > 0) - (n < 0);
}

// Ordinal rule: the common prefix byte by byte in memory order, then the shorter first.
int32_t nCompareOctets(const void* p1, size_t n1, const void* p2, size_t n2)
{
    // Both sizes are in bytes. Example: "ab" against "abc" as bytes shares a 2-byte prefix, memcmp
    // gives 0, then the shorter comes first and the result is -1.
    const size_t nCommun = n1 < n2 ? n1 : n2;
    // memcmp is not called when the common part is empty, so a null pointer with size zero (an
    // empty text) never reaches it.
    const int n = nCommun != 0 ? std::memcmp(p1, p2, nCommun) : 0;
    if (n != 0)
        return nSigne(n);
    return n1 < n2 ? -1 : (n1 > n2 ? 1 : 0);
}

uint32_t nGenre(bool bTexte)
{
    return bTexte ? DRAPEAU_CHAINE_TEXTE : DRAPEAU_CHAINE_OCTETS;
}

// Where a source lying inside a block is found again after the block moved.
template <typename U> struct stSource
{
    // The source address as given, used unchanged when it lies outside the block.
    const U* p;
    // Offset in units from the block start, meaningful only when bInterne is set.
    size_t nDecalage;
    bool bInterne;

    // The position is taken before any growth; once the block may have moved, the old address is
    // no longer valid.
    stSource(const U* pSource, const void* pBloc, uint32_t nCapacite)
        : p(pSource), nDecalage(0), bInterne(bDansBlocOctets(pBloc, nCapacite, pSource))
    {
        if (bInterne)
            nDecalage = static_cast<size_t>(pSource - static_cast<const U*>(pBloc));
    }
    // An inside source is re-based on the block's current address. Example: a source 3 units into
    // the block is read at the new block + 3 after a move.
    const U* pApres(const void* pBloc) const
    {
        return bInterne ? static_cast<const U*>(pBloc) + nDecalage : p;
    }
};
} // namespace

// A null holder counts as text. The flags are tried in a fixed order, so when several kind bits
// are set, text wins over converted, which wins over bytes; with none set the answer is text.
int32_t nTypeChaineVM(const void* pTexte)
{
    if (pTexte == nullptr)
        return TYPE_CHAINE_TEXTE;
    const uint32_t nDrapeaux = pEnteteChaine(const_cast<void*>(pTexte))->nDrapeaux;
    if (nDrapeaux & DRAPEAU_CHAINE_TEXTE)
        return TYPE_CHAINE_TEXTE;
    if (nDrapeaux & DRAPEAU_CHAINE_CONVERTIE)
        return TYPE_CHAINE_CONVERTIE;
    if (nDrapeaux & DRAPEAU_CHAINE_OCTETS)
        return TYPE_CHAINE_OCTETS;
    return TYPE_CHAINE_TEXTE;
}

// An unknown type or a null block leaves the flags as they were.
void FixeTypeChaineVM(void* pTexte, int32_t nType)
{
    if (pTexte == nullptr)
        return;
    uint32_t nGenreType;
    switch (nType)
    {
    case TYPE_CHAINE_CONVERTIE:
        nGenreType = DRAPEAU_CHAINE_CONVERTIE;
        break;
    case TYPE_CHAINE_TEXTE:
        nGenreType = DRAPEAU_CHAINE_TEXTE;
        break;
    case TYPE_CHAINE_OCTETS:
        nGenreType = DRAPEAU_CHAINE_OCTETS;
        break;
    default:
        return;
    }
    uint32_t& nDrapeaux = pEnteteChaine(pTexte)->nDrapeaux;
    // Only the bits under MASQUE_CHAINE_GENRE are replaced; every other flag, the marker included,
    // is kept.
    nDrapeaux = (nDrapeaux & ~MASQUE_CHAINE_GENRE) | nGenreType;
}

// A null pointer counts as an empty text. Lengths are in units and are doubled into bytes, so the
// order follows the bytes as stored in memory and can differ from the order of the unit values.
int32_t nCompareTexteBinaire(const char16_t* psz1, const char16_t* psz2)
{
    const size_t n1 = psz1 != nullptr ? wcslen(psz1) : 0;
    const size_t n2 = psz2 != nullptr ? wcslen(psz2) : 0;
    return nCompareOctets(psz1, n1 * 2, psz2, n2 * 2);
}

// ---- What texts and byte strings share ----

template <typename D, typename U> CXChaineVMBase<D, U>::CXChaineVMBase(const CXChaineVMBase& Autre)
{
    // One more reference is taken on the other's block before this holder points at it; an empty
    // other leaves this one empty.
    void* pTexte = Autre.pGetBloc();
    if (pTexte != nullptr)
        ++pEnteteChaine(pTexte)->nCompteur;
    Pose(pTexte);
}

// Null when the holder has no block; every accessor below relies on this to answer 0 or false for
// an empty holder.
template <typename D, typename U> stEnteteChaineVM* CXChaineVMBase<D, U>::pEntete() const
{
    void* pTexte = pGetBloc();
    return pTexte != nullptr ? pEnteteChaine(pTexte) : nullptr;
}

// Never null: an empty holder gets the shared empty table of its kind.
template <typename D, typename U> const U* CXChaineVMBase<D, U>::pGet() const
{
    const void* pTexte = pGetBloc();
    if (pTexte != nullptr)
        return static_cast<const U*>(pTexte);
    if constexpr (TEXTE)
        return gszVide;
    else
        return gtabOctetsVides;
}

// The header keeps the length in units of U.
template <typename D, typename U> uint32_t CXChaineVMBase<D, U>::nLongueur() const
{
    const stEnteteChaineVM* p = pEntete();
    return p != nullptr ? p->nLongueur : 0;
}

// The header keeps the room in bytes; it is divided into units, so 64 bytes of room are 32 text
// units or 64 bytes.
template <typename D, typename U> uint32_t CXChaineVMBase<D, U>::nCapacite() const
{
    const stEnteteChaineVM* p = pEntete();
    return p != nullptr ? p->nCapacite / sizeof(U) : 0;
}

template <typename D, typename U> bool CXChaineVMBase<D, U>::bMarque() const
{
    const stEnteteChaineVM* p = pEntete();
    return p != nullptr && (p->nDrapeaux & DRAPEAU_CHAINE_MARQUE) != 0;
}

template <typename D, typename U> int32_t CXChaineVMBase<D, U>::nCompteur() const
{
    const stEnteteChaineVM* p = pEntete();
    return p != nullptr ? p->nCompteur : 0;
}

// The holder is emptied before the block goes to LibereChaineVM, so it never keeps pointing at a
// block it has handed over.
template <typename D, typename U> void CXChaineVMBase<D, U>::Libere()
{
    void* pTexte = pGetBloc();
    if (pTexte == nullptr)
        return;
    Pose(nullptr);
    LibereChaineVM(pTexte);
}

// The block must exist. For texts the zero terminator goes right after the last unit, at byte
// offset 2n; byte strings get no terminator.
template <typename D, typename U> void CXChaineVMBase<D, U>::EcritLongueur(uint32_t n)
{
    void* pTexte = pGetBloc();
    pEnteteChaine(pTexte)->nLongueur = n;
    if constexpr (TEXTE)
        std::memset(static_cast<uint8_t*>(pTexte) + 2 * size_t{n}, 0, 2);
}

template <typename D, typename U> void CXChaineVMBase<D, U>::EffaceMarque()
{
    if (stEnteteChaineVM* p = pEntete())
        p->nDrapeaux &= ~DRAPEAU_CHAINE_MARQUE;
}

// The holder's block is replaced without being released: every caller shown calls Libere first.
// The limit is checked before multiplying, so the byte count stays within 32 bits.
template <typename D, typename U> int32_t CXChaineVMBase<D, U>::nNouveauBloc(uint32_t n)
{
    if (n >= LONGUEUR_MAX_CHAINE_VM)
        return STATUT_CHAINE_TROP_LONGUE;
    IXAllocateurChaine* pAllocateur = pGetAllocateurChaine();
    if (pAllocateur == nullptr)
        return STATUT_CHAINE_MEMOIRE;
    const uint32_t nOctets = n * static_cast<uint32_t>(sizeof(U));
    void* pTexte = nullptr;
    const int32_t nStatut = nAlloueBlocChaine(pAllocateur, &pTexte, nOctets);
    if (nStatut != STATUT_CHAINE_OK || pTexte == nullptr)
        return nStatut != STATUT_CHAINE_OK ? nStatut : STATUT_CHAINE_MEMOIRE;
    // The allocator's answer is checked against the request instead of being trusted to have the
    // asked size.
    stEnteteChaineVM* pNouvel = pEnteteChaine(pTexte);
    // A block smaller than asked would be written past: it goes back.
    if (pNouvel->nCapacite < nOctets)
    {
        LibereChaineVM(pTexte);
        return STATUT_CHAINE_MEMOIRE;
    }
    // The kind follows the holder type; every other flag is kept as the allocator left it.
    pNouvel->nDrapeaux = (pNouvel->nDrapeaux & ~MASQUE_CHAINE_GENRE) | nGenre(TEXTE);
    Pose(pTexte);
    return STATUT_CHAINE_OK;
}

// The block must exist, as the header is read without a check. Enough room returns at once, before
// the limit is tested.
template <typename D, typename U> int32_t CXChaineVMBase<D, U>::nAgrandit(uint32_t n)
{
    stEnteteChaineVM* p = pEntete();
    if (size_t{n} * sizeof(U) <= p->nCapacite)
        return STATUT_CHAINE_OK;
    if (n >= LONGUEUR_MAX_CHAINE_VM)
        return STATUT_CHAINE_TROP_LONGUE;
    const uint32_t nOctets = n * static_cast<uint32_t>(sizeof(U));
    // Growth goes through the allocator recorded in the block's own header, and the holder's
    // pointer is passed so that it follows a move.
    const int32_t nStatut = nRealloueBlocChaine(p->pAllocateur, m_tabMot, nOctets);
    if (nStatut != STATUT_CHAINE_OK)
        return nStatut;
    // The header is read again, because the reallocation may have moved the block.
    return pEntete()->nCapacite >= nOctets ? STATUT_CHAINE_OK : STATUT_CHAINE_MEMOIRE;
}

// Leaves the holder with a block of its own with room for n units: with no block a fresh one is
// made, a sole owner grows in place, and a shared block is copied.
template <typename D, typename U> int32_t CXChaineVMBase<D, U>::nUnique(uint32_t n)
{
    const stEnteteChaineVM* p = pEntete();
    if (p == nullptr)
        return nAlloue(n, nullptr, 0);
    if (p->nCompteur <= 1)
        return nAgrandit(n);
    if (n >= LONGUEUR_MAX_CHAINE_VM)
        return STATUT_CHAINE_TROP_LONGUE;
    // The sharers keep the old block; this holder gets a copy with the same flags.
    const uint32_t nLongueurActuelle = p->nLongueur;
    const uint32_t nDrapeaux = p->nDrapeaux;
    // Ancien holds a reference on the old block, so it stays readable after Libere until its
    // contents are copied.
    D Ancien(static_cast<const D&>(*this));
    Libere();
    // The copy never gets less room than the current length. Example: n = 3 with 10 units held
    // gives a block of 10 units.
    const int32_t nStatut = nNouveauBloc(n > nLongueurActuelle ? n : nLongueurActuelle);
    if (nStatut != STATUT_CHAINE_OK)
        return nStatut;
    CopieUnites(Ancien.pGet(), nLongueurActuelle, 0);
    // The whole flag word comes back from the old header, kind and marker included, over what
    // nNouveauBloc wrote.
    pEntete()->nDrapeaux = nDrapeaux;
    return STATUT_CHAINE_OK;
}

template <typename D, typename U>
void CXChaineVMBase<D, U>::CopieUnites(const U* pSource, uint32_t n, uint32_t nPosition)
{
    // memmove allows the source to overlap the destination block. The length becomes nPosition +
    // n, so units past that point are dropped: copying 3 units at position 5 leaves a length of 8.
    const stEnteteChaineVM* p = pEntete();
    // The caller makes room; a copy that would not fit is not made.
    if (pSource == nullptr || p == nullptr || (uint64_t{nPosition} + n) * sizeof(U) > p->nCapacite)
        return;
    U* pTexte = static_cast<U*>(pGetBloc());
    if (n != 0)
        std::memmove(pTexte + nPosition, pSource, size_t{n} * sizeof(U));
    EcritLongueur(nPosition + n);
}

template <typename D, typename U> void CXChaineVMBase<D, U>::Affecte(const D& Autre, int32_t n)
{
    // The new reference first: the other may be this holder or share its block.
    void* pTexte = Autre.pGetBloc();
    // The count goes up before Libere, so when the other holds the same block, that block is not
    // given up.
    if (pTexte != nullptr)
        ++pEnteteChaine(pTexte)->nCompteur;
    Libere();
    Pose(pTexte);
    // n == 0 empties the holder; a negative n makes Tronque do nothing, so -1 keeps the whole
    // text.
    if (n == 0)
        Libere();
    else
        Tronque(n);
}

template <typename D, typename U> void CXChaineVMBase<D, U>::Adopte(D& Autre)
{
    // Taking over its own block would release the very block it then posed.
    if (static_cast<void*>(&Autre) == static_cast<void*>(this))
        return;
    // The reference moves as it is: the count is unchanged and the other is left empty.
    void* pTexte = Autre.pAbandonne();
    Libere();
    Pose(pTexte);
}

template <typename D, typename U> void* CXChaineVMBase<D, U>::pAbandonne()
{
    // The caller inherits the reference; the count is not touched.
    void* pTexte = pGetBloc();
    Pose(nullptr);
    return pTexte;
}

template <typename D, typename U>
int32_t CXChaineVMBase<D, U>::nAlloue(uint32_t n, const U* pSource, uint32_t m)
{
    // The source may be this holder's own text: its block stays alive until copied.
    D Garde(static_cast<const D&>(*this));
    // n == 0 leaves the holder empty and answers success.
    Libere();
    if (n == 0)
        return STATUT_CHAINE_OK;
    const int32_t nStatut = nNouveauBloc(n);
    if (nStatut != STATUT_CHAINE_OK)
        return nStatut;
    // At most n units are copied, so the copy always fits the new block.
    if (m > n)
        m = n;
    if (pSource != nullptr)
        CopieUnites(pSource, m, 0);
    else if constexpr (!TEXTE)
        EcritLongueur(m);
    return STATUT_CHAINE_OK;
}

template <typename D, typename U>
int32_t CXChaineVMBase<D, U>::nInitialise(const U* pSource, uint32_t n)
{
    // A null or empty source empties the holder instead of making a block of length 0.
    if (pSource == nullptr || n == 0)
    {
        Libere();
        return STATUT_CHAINE_OK;
    }
    return nAlloue(n, pSource, n);
}

template <typename D, typename U>
int32_t CXChaineVMBase<D, U>::nAffecte(const U* pSource, uint32_t n)
{
    if (pSource == nullptr || n == 0)
    {
        Libere();
        return STATUT_CHAINE_OK;
    }
    if (n >= LONGUEUR_MAX_CHAINE_VM)
        return STATUT_CHAINE_TROP_LONGUE;
    const stEnteteChaineVM* p = pEntete();
    // An empty holder or a shared block gets a fresh block, so no sharer sees the change.
    if (p == nullptr || p->nCompteur > 1)
        return nAlloue(n, pSource, n);
    // Taken before growth: the source may be this holder's own text and move with it.
    const stSource<U> Source(pSource, pGetBloc(), p->nCapacite);
    const int32_t nStatut = nAgrandit(n);
    if (nStatut != STATUT_CHAINE_OK)
        return nStatut;
    CopieUnites(Source.pApres(pGetBloc()), n, 0);
    return STATUT_CHAINE_OK;
}

template <typename D, typename U> int32_t CXChaineVMBase<D, U>::nTronque(int32_t n)
{
    const stEnteteChaineVM* p = pEntete();
    // A negative length or one beyond the present length leaves the holder unchanged and answers
    // success.
    if (p == nullptr || n < 0)
        return STATUT_CHAINE_OK;
    // A byte string cut to its present length still loses its marker.
    const auto nCoupe = static_cast<uint32_t>(n);
    if (nCoupe > p->nLongueur || (TEXTE && nCoupe == p->nLongueur))
        return STATUT_CHAINE_OK;
    // Example: a shared block of 10 units cut to 4 gives this holder a new 4-unit block and leaves
    // the sharers' 10 units intact; a cut to 0 leaves the holder empty.
    if (p->nCompteur > 1)
    {
        // A new block of the holder's kind, without the marker.
        return nAlloue(nCoupe, pGet(), nCoupe);
    }
    EffaceMarque();
    EcritLongueur(nCoupe);
    return STATUT_CHAINE_OK;
}

template <typename D, typename U> void CXChaineVMBase<D, U>::Tronque(int32_t n)
{
    // The status is dropped.
    nTronque(n);
}

template <typename D, typename U> int32_t CXChaineVMBase<D, U>::nAjouteBloc(const D& Autre)
{
    // An empty holder just shares the other's block; -1 makes Affecte keep its whole length.
    if (bEstVide())
    {
        Affecte(Autre, -1);
        return STATUT_CHAINE_OK;
    }
    const uint32_t nAutre = Autre.nLongueur();
    if (nAutre == 0)
        return STATUT_CHAINE_OK;
    // Held here, the other's block counts as shared even when it is this holder's own: the
    // append then works on a copy and reads the other intact.
    const D Source(Autre);
    const uint32_t nActuelle = nLongueur();
    // The sum is taken in 64 bits so that two large lengths cannot wrap below the limit.
    if (uint64_t{nActuelle} + nAutre >= LONGUEUR_MAX_CHAINE_VM)
        return STATUT_CHAINE_TROP_LONGUE;
    const int32_t nStatut = nUnique(nActuelle + nAutre);
    if (nStatut != STATUT_CHAINE_OK)
        return nStatut;
    stEnteteChaineVM* p = pEntete();
    // The result's marker is replaced by that of the appended part; Source is not empty here, so
    // its header exists.
    p->nDrapeaux = (p->nDrapeaux & ~DRAPEAU_CHAINE_MARQUE) |
                   (pEnteteChaine(Source.pGetBloc())->nDrapeaux & DRAPEAU_CHAINE_MARQUE);
    CopieUnites(Source.pGet(), nAutre, nActuelle);
    return STATUT_CHAINE_OK;
}

template <typename D, typename U>
int32_t CXChaineVMBase<D, U>::nConcatene(D& A, const D& B, uint32_t nOptions)
{
    // B survives whatever happens to this holder, which may be B.
    const D SourceB(B);
    // Appending to itself goes through nAjouteBloc, which copies before writing.
    if (static_cast<void*>(&A) == static_cast<void*>(this))
        return nAjouteBloc(SourceB);
    // Released before A is read; A differs from this holder here, so its block is still held by A.
    Libere();
    if (A.bEstVide())
    {
        Affecte(SourceB, -1);
        return STATUT_CHAINE_OK;
    }
    if (nOptions & 1)
    {
        // A is a temporary: its block is reused, moved when nobody else holds it.
        void* pTexte = A.pGetBloc();
        // Shared, A's block gains a reference for this holder and stays with A; the append then
        // copies it through nUnique. Alone, it leaves A, which ends empty.
        if (pEnteteChaine(pTexte)->nCompteur > 1)
            ++pEnteteChaine(pTexte)->nCompteur;
        else
            A.pAbandonne();
        Pose(pTexte);
        return nAjouteBloc(SourceB);
    }
    if (SourceB.bEstVide())
    {
        Affecte(A, -1);
        return STATUT_CHAINE_OK;
    }
    const uint32_t nA = A.nLongueur();
    const uint32_t nB = SourceB.nLongueur();
    if (uint64_t{nA} + nB >= LONGUEUR_MAX_CHAINE_VM)
        return STATUT_CHAINE_TROP_LONGUE;
    // Example: A = "ab" and B = "cde" give a fresh 5-unit block, A copied at 0 and B at 2.
    const int32_t nStatut = nNouveauBloc(nA + nB);
    if (nStatut != STATUT_CHAINE_OK)
        return nStatut;
    CopieUnites(A.pGet(), nA, 0);
    // Only B's marker is carried over, and it is set before B's units are copied.
    pEntete()->nDrapeaux |= pEnteteChaine(SourceB.pGetBloc())->nDrapeaux & DRAPEAU_CHAINE_MARQUE;
    CopieUnites(SourceB.pGet(), nB, nA);
    return STATUT_CHAINE_OK;
}

template <typename D, typename U>
int32_t CXChaineVMBase<D, U>::nAjouteAvecSeparateur(const D& Separateur, const D* pElement,
                                                    uint32_t nOptions)
{
    // Copies by reference: either may be this holder.
    const D Sep(Separateur);
    D Element;
    if (pElement != nullptr)
        Element = *pElement;
    // An empty holder with a non-zero option takes the element with no separator before it.
    if (bEstVide() && nOptions != 0)
        return pElement != nullptr ? nAjouteBloc(Element) : STATUT_CHAINE_OK;
    const uint32_t nSep = Sep.nLongueur();
    const uint32_t nActuelle = nLongueur();
    // An empty separator counts as already present at the end.
    const bool bFinitParSep =
        nSep == 0 || (nActuelle >= nSep && std::memcmp(pGet() + (nActuelle - nSep), Sep.pGet(),
                                                       size_t{nSep} * sizeof(U)) == 0);
    if (bFinitParSep)
        return pElement != nullptr ? nAjouteBloc(Element) : STATUT_CHAINE_OK;
    int32_t nStatut = STATUT_CHAINE_OK;
    // The separator goes in unless the element is empty or already begins with it; with no element
    // only the separator is added. Example with "/": "a" and "b" give "a/b", "a" and "/b" give
    // "a/b", "a/" and "b" give "a/b".
    if (pElement == nullptr || !(Element.bEstVide() || Element.bCommencePar(Sep)))
        nStatut = nAjouteBloc(Sep);
    if (pElement != nullptr)
    {
        const int32_t n = nAjouteBloc(Element);
        // The first failure is the one returned.
        if (nStatut == STATUT_CHAINE_OK)
            nStatut = n;
    }
    return nStatut;
}

template <typename D, typename U>
int32_t CXChaineVMBase<D, U>::nExtrait(D& Dest, uint32_t nDebut, int32_t nNombre) const
{
    // Source keeps the text alive while Dest is emptied.
    const D Source(static_cast<const D&>(*this)); // Dest may be this holder
    Dest.Libere();
    const uint32_t nTotal = Source.nLongueur();
    // A start at or past the end, or a count of 0, leaves Dest empty.
    if (nDebut >= nTotal || nNombre == 0)
        return STATUT_CHAINE_OK;
    // A negative count runs to the end. Example: 10 units, start 3, count 4 gives units 3 to 6;
    // count -1 gives 7 units.
    uint32_t n = nTotal - nDebut;
    if (nNombre > 0 && static_cast<uint32_t>(nNombre) < n)
        n = static_cast<uint32_t>(nNombre);
    return Dest.nAffecte(Source.pGet() + nDebut, n);
}

template <typename D, typename U>
D CXChaineVMBase<D, U>::Milieu(uint32_t nDebut, int32_t nNombre) const
{
    D Resultat;
    // A failure gives an empty result rather than a partial one.
    if (nExtrait(Resultat, nDebut, nNombre) != STATUT_CHAINE_OK)
        Resultat.Libere();
    return Resultat;
}

template <typename D, typename U> int32_t CXChaineVMBase<D, U>::nCompare(const D& Autre) const
{
    // Byte order as stored, through nCompareOctets, with the shorter of two equal prefixes first.
    return nCompareOctets(pGet(), size_t{nLongueur()} * sizeof(U), Autre.pGet(),
                          size_t{Autre.nLongueur()} * sizeof(U));
}

template <typename D, typename U>
int32_t CXChaineVMBase<D, U>::nCompareN(const D& Autre, uint32_t n) const
{
    // A count beyond the shorter length falls back to the full comparison. Example: "ab" against
    // "abc" with n = 3 compares in full and gives -1, where a 2-unit comparison would give 0.
    const uint32_t nCourte = nLongueur() < Autre.nLongueur() ? nLongueur() : Autre.nLongueur();
    if (n > nCourte)
        return nCompare(Autre);
    return nCompareOctets(pGet(), size_t{n} * sizeof(U), Autre.pGet(), size_t{n} * sizeof(U));
}

template <typename D, typename U> bool CXChaineVMBase<D, U>::bCommencePar(const D& Autre) const
{
    // A prefix longer than this holder fails through the full comparison.
    return nCompareN(Autre, Autre.nLongueur()) == 0;
}

template <typename D, typename U>
int32_t CXChaineVMBase<D, U>::nAjouteUnites(const U* pSource, uint32_t n)
{
    // Nothing to add leaves the holder as it is, even without a block.
    if (pSource == nullptr || n == 0)
        return STATUT_CHAINE_OK;
    const stEnteteChaineVM* p = pEntete();
    if (p == nullptr)
        return nAffecte(pSource, n);
    const uint32_t nActuelle = p->nLongueur;
    if (uint64_t{nActuelle} + n >= LONGUEUR_MAX_CHAINE_VM)
        return STATUT_CHAINE_TROP_LONGUE;
    // The copy made by nUnique keeps every unit at its offset, so a source inside the old block is
    // found at the same offset in the new one.
    if (p->nCompteur > 1)
    {
        const stSource<U> Source(pSource, pGetBloc(), p->nCapacite);
        const int32_t nStatut = nUnique(nActuelle + n);
        if (nStatut != STATUT_CHAINE_OK)
            return nStatut;
        // Cleared once the block is this holder's alone, so that no sharer sees it change.
        if constexpr (TEXTE)
            EffaceMarque();
        CopieUnites(Source.pApres(pGetBloc()), n, nActuelle);
        return STATUT_CHAINE_OK;
    }
    // Unshared: below the 2^31 limit the byte count fits in 32 bits.
    const auto nOctets = static_cast<uint32_t>((nActuelle + n) * sizeof(U));
    void* pBloc = pGetBloc();
    if (nOctets > p->nCapacite)
    {
        // Growth goes straight to the block's allocator; a refusal leaves the block untouched.
        const stSource<U> Source(pSource, pBloc, p->nCapacite);
        const int32_t nStatut = nRealloueBlocChaine(p->pAllocateur, m_tabMot, nOctets);
        if (nStatut != STATUT_CHAINE_OK)
            return nStatut;
        pBloc = pGetBloc();
        if (pEnteteChaine(pBloc)->nCapacite < nOctets)
            return STATUT_CHAINE_MEMOIRE;
        // A source inside the block follows its move.
        pSource = Source.pApres(pBloc);
    }
    // Written in place with no further call.
    stEnteteChaineVM* pEcrit = pEnteteChaine(pBloc);
    U* pTexte = static_cast<U*>(pBloc);
    // memmove, since the source may be this holder's own text.
    std::memmove(pTexte + nActuelle, pSource, size_t{n} * sizeof(U));
    pEcrit->nLongueur = nActuelle + n;
    if constexpr (TEXTE)
    {
        // Written only when set: the short appends that follow read the flags with the count as
        // one word, which a fresh narrower store would hold up.
        if (pEcrit->nDrapeaux & DRAPEAU_CHAINE_MARQUE)
            pEcrit->nDrapeaux &= ~DRAPEAU_CHAINE_MARQUE;
        // The terminator follows the new last unit.
        pTexte[nActuelle + n] = 0;
    }
    return STATUT_CHAINE_OK;
}

template <typename D, typename U>
template <typename A>
int32_t CXChaineVMBase<D, U>::nAdopteAutreGenre(A& Autre, uint32_t nNouvelleLongueur)
{
    // The holder is emptied first, whatever the other holds.
    Libere();
    void* pTexte = Autre.pGetBloc();
    if (pTexte == nullptr)
        return STATUT_CHAINE_OK;
    // A shared block stays with its sharers; this holder gets a copy of the first
    // nNouvelleLongueur units, read from the other's block.
    if (Autre.nCompteur() > 1)
        return nAffecte(static_cast<const U*>(pTexte), nNouvelleLongueur);
    // The block only changes holders, with its reference and its flags.
    Pose(Autre.pAbandonne());
    // The length is written in this holder's units.
    EcritLongueur(nNouvelleLongueur);
    return STATUT_CHAINE_OK;
}

// Leading and trailing spaces (0x20 only) of both sides are skipped, the rest compared unit by
// unit through nCompareCaractere, then the shorter remainder comes first. Example: " ab " against
// "ab" gives 0.
template <typename D, typename U>
int32_t CXChaineVMBase<D, U>::nCompareSansBlancs(const D& Autre) const
{
    const U* p1 = pGet();
    const U* p2 = Autre.pGet();
    uint32_t nDebut1 = 0, nFin1 = nLongueur(), nDebut2 = 0, nFin2 = Autre.nLongueur();
    while (nFin1 > nDebut1 && p1[nFin1 - 1] == 0x20)
        --nFin1;
    while (nDebut1 < nFin1 && p1[nDebut1] == 0x20)
        ++nDebut1;
    while (nFin2 > nDebut2 && p2[nFin2 - 1] == 0x20)
        --nFin2;
    while (nDebut2 < nFin2 && p2[nDebut2] == 0x20)
        ++nDebut2;
    for (; nDebut1 < nFin1 && nDebut2 < nFin2; ++nDebut1, ++nDebut2)
    {
        const int32_t n = nCompareCaractere(p1[nDebut1], p2[nDebut2]);
        if (n != 0)
            return nSigne(n);
    }
    const uint32_t nReste1 = nFin1 - nDebut1;
    const uint32_t nReste2 = nFin2 - nDebut2;
    return nReste1 < nReste2 ? -1 : (nReste1 > nReste2 ? 1 : 0);
}

template class CXChaineVMBase<CXChaineVM, char16_t>;
template class CXChaineVMBase<CXChaineVMOctets, uint8_t>;

// ---- Texts ----

CXChaineVM::CXChaineVM(const char16_t* psz)
{
    // A null or empty text leaves no block; a length at or above the limit also leaves the holder
    // empty, with no status.
    if (psz == nullptr || psz[0] == 0)
        return;
    const size_t n = wcslen(psz);
    if (n < LONGUEUR_MAX_CHAINE_VM)
        nAlloue(static_cast<uint32_t>(n), psz, static_cast<uint32_t>(n));
}

int32_t CXChaineVM::nAdopteOctets(CXChaineVMOctets& Octets)
{
    // Bytes become units by halving, so an odd last byte is dropped: 7 bytes give 3 units.
    return nAdopteAutreGenre(Octets, Octets.nLongueur() / 2);
}

int32_t CXChaineVM::nAjouteCourtAgrandi(const char16_t* pSource, uint32_t n)
{
    // The block must exist, and n may not exceed AJOUT_COURT, the size of the local buffer.
    const uint32_t nActuelle = pEntete()->nLongueur;
    // The units may lie in the block that the growth can move: they are taken first.
    char16_t tabUnites[AJOUT_COURT];
    CopieCourte(tabUnites, pSource, n);
    const int32_t nStatut = nAgrandit(nActuelle + n);
    if (nStatut != STATUT_CHAINE_OK)
        return nStatut;
    void* pTexte = pGetBloc();
    EcritCourt(static_cast<char16_t*>(pTexte) + nActuelle, tabUnites, n);
    pEnteteChaine(pTexte)->nLongueur = nActuelle + n;
    return STATUT_CHAINE_OK;
}

int32_t CXChaineVM::nAjouteChaine(const CXChaineVM& Autre)
{
    return nAjouteBloc(Autre);
}

// Keeps units nDebut to nFin - 1. Example: "  ab " with 2 and 4 gives "ab".
void CXChaineVM::Garde(uint32_t nDebut, uint32_t nFin)
{
    if (nDebut == 0)
    {
        Tronque(static_cast<int32_t>(nFin));
        return;
    }
    // A shared block is left to its sharers; the kept part goes to a new block.
    if (nCompteur() > 1)
    {
        nAlloue(nFin - nDebut, pGet() + nDebut, nFin - nDebut);
        return;
    }
    char16_t* pTexte = static_cast<char16_t*>(pGetBloc());
    // memmove, since the kept part overlaps its destination when it moves to the front.
    std::memmove(pTexte, pTexte + nDebut, size_t{nFin - nDebut} * 2);
    EffaceMarque();
    EcritLongueur(nFin - nDebut);
}

// The end is trimmed before the start, and the start never passes the end, so a text made only of
// removable units ends with length 0 and keeps its block.
template <typename F> void CXChaineVM::SupprimeBords(F bASupprimer)
{
    const char16_t* pTexte = pGet();
    uint32_t nFin = nLongueur();
    while (nFin > 0 && bASupprimer(pTexte[nFin - 1]))
        --nFin;
    uint32_t nDebut = 0;
    while (nDebut < nFin && bASupprimer(pTexte[nDebut]))
        ++nDebut;
    // With no block there is nothing to trim.
    if (pGetBloc() != nullptr)
        Garde(nDebut, nFin);
}

void CXChaineVM::SupprimeBlancsFin()
{
    const char16_t* pTexte = pGet();
    uint32_t nFin = nLongueur();
    while (nFin > 0 && pTexte[nFin - 1] == u' ')
        --nFin;
    Tronque(static_cast<int32_t>(nFin));
}

void CXChaineVM::SupprimeEspaces()
{
    SupprimeBords([](char16_t c) { return iswspace16(c) != 0; });
}

void CXChaineVM::SupprimeCaractere(char16_t c)
{
    SupprimeBords([c](char16_t x) { return x == c; });
}

// A length of at least n cuts the text to n; a shorter one is padded with c up to n. An empty
// holder with n = 0 goes to nRemplit, which answers success.
int32_t CXChaineVM::nComplete(uint32_t n, char16_t c)
{
    const uint32_t nActuelle = nLongueur();
    if (nActuelle >= n && pGetBloc() != nullptr)
        return nTronque(static_cast<int32_t>(n));
    return nRemplit(nActuelle, n, c);
}

// Fills from nDebut up to n with c after making the block unshared with room for n.
int32_t CXChaineVM::nRemplit(uint32_t nDebut, uint32_t n, char16_t c)
{
    if (pGetBloc() == nullptr && n == 0)
        return STATUT_CHAINE_OK;
    const uint32_t nActuelle = nLongueur();
    int32_t nStatut = nActuelle > n ? nTronque(static_cast<int32_t>(n)) : STATUT_CHAINE_OK;
    if (nStatut == STATUT_CHAINE_OK)
        nStatut = nUnique(n);
    if (nStatut != STATUT_CHAINE_OK)
        return nStatut;
    if (nDebut > n)
        nDebut = n;
    // Units between the old length and the start have no content yet: they get c too.
    char16_t* pTexte = static_cast<char16_t*>(pGetBloc());
    // The fill starts at the smaller of the start and the old length. Example: 3 units, start 5, n
    // = 8 fills units 3 to 7; 6 units, start 2 fills units 2 to 7.
    for (uint32_t i = nDebut < nActuelle ? nDebut : nActuelle; i < n; ++i)
        pTexte[i] = c;
    EcritLongueur(n);
    return STATUT_CHAINE_OK;
}

// A block that already has room answers success even when shared; only growth makes it unshared.
int32_t CXChaineVM::nReserve(uint32_t n)
{
    if (pGetBloc() == nullptr)
        return nAlloue(n, nullptr, n);
    if (nCapacite() >= n)
        return STATUT_CHAINE_OK;
    return nUnique(n);
}

int32_t CXChaineVM::nReserveUnique(uint32_t n)
{
    return nUnique(n);
}

// nUnique is asked for the current length only, so a larger n stops at the present room. n = 0
// with bLiberer unset keeps an empty block.
void CXChaineVM::FixeLongueur(uint32_t n, bool bLiberer)
{
    if (pGetBloc() == nullptr)
        return;
    if (n == 0 && bLiberer)
    {
        Libere();
        return;
    }
    // A shared block is copied first; a length beyond the room stops at the room.
    if (nUnique(nLongueur()) != STATUT_CHAINE_OK)
        return;
    EcritLongueur(n < nCapacite() ? n : nCapacite());
}

namespace
{
int32_t nChercheUnites(const char16_t* pTexte, uint32_t nLongueur, const char16_t* pMotif,
                       uint32_t nMotif, uint32_t nDebut)
{
    // An empty pattern or one longer than the text finds nothing.
    if (nMotif == 0 || nLongueur < nMotif)
        return -1;
    // A start beyond the last possible position skips the loop and gives -1.
    for (uint32_t i = nDebut; i <= nLongueur - nMotif; ++i)
    {
        // The first unit is tested before memcmp to skip most positions cheaply.
        if (pTexte[i] == pMotif[0] && std::memcmp(pTexte + i, pMotif, size_t{nMotif} * 2) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}
} // namespace

int32_t CXChaineVM::nCherche(const char16_t* pszMotif, uint32_t nDebut) const
{
    if (pszMotif == nullptr)
        return -1;
    // The pattern length is capped at the limit by wcsnlen.
    return nChercheUnites(pGet(), nLongueur(), pszMotif,
                          static_cast<uint32_t>(wcsnlen(pszMotif, LONGUEUR_MAX_CHAINE_VM)), nDebut);
}

int32_t CXChaineVM::nChercheChaine(const CXChaineVM& Motif, uint32_t nDebut) const
{
    return nChercheUnites(pGet(), nLongueur(), Motif.pGet(), Motif.nLongueur(), nDebut);
}

int32_t CXChaineVM::nChercheArriere(const CXChaineVM& Motif, uint32_t nDebut) const
{
    const uint32_t nTotal = nLongueur();
    const uint32_t nMotif = Motif.nLongueur();
    if (nMotif == 0 || nTotal < nMotif)
        return -1;
    // The search starts at the last position where the pattern fits, or earlier. Example: 10
    // units, pattern 3, start 20 begins at 7.
    uint32_t i = nDebut < nTotal - nMotif ? nDebut : nTotal - nMotif;
    for (;; --i)
    {
        if (std::memcmp(pGet() + i, Motif.pGet(), size_t{nMotif} * 2) == 0)
            return static_cast<int32_t>(i);
        // Tested after the comparison, so position 0 is tried and the unsigned index never wraps.
        if (i == 0)
            return -1;
    }
}

int32_t CXChaineVM::nCompteOccurrences(const char16_t* pszMotif) const
{
    if (pszMotif == nullptr || pszMotif[0] == 0)
        return 0;
    const uint32_t nMotif = static_cast<uint32_t>(wcsnlen(pszMotif, LONGUEUR_MAX_CHAINE_VM));
    int32_t nCompte = 0;
    // Each search resumes after the previous match, so matches never overlap: "aaaa" holds "aa"
    // twice.
    for (int32_t i = nCherche(pszMotif, 0); i >= 0;
         i = nCherche(pszMotif, static_cast<uint32_t>(i) + nMotif))
        ++nCompte;
    return nCompte;
}

int32_t CXChaineVM::nCompareTexte(const char16_t* psz) const
{
    // A null text counts as empty.
    const size_t n = psz != nullptr ? wcslen(psz) : 0;
    return nCompareOctets(pGet(), size_t{nLongueur()} * 2, psz, n * 2);
}

int32_t CXChaineVM::nCompareSansCasse(const CXChaineVM& Autre) const
{
    // The table comparison answers 1, 2 or 3 for less, equal and greater.
    return nCompareTable(MODE_CASSE | MODE_SANS_ACCENTS | MODE_SANS_IGNORABLES, pGet(),
                         static_cast<int32_t>(nLongueur()), Autre.pGet(),
                         static_cast<int32_t>(Autre.nLongueur())) -
           2;
}

int32_t CXChaineVM::nCompareNormalise(const CXChaineVM& Autre) const
{
    // Empty sides are settled first: empty against non-empty gives -1, the reverse 1, both empty
    // 0.
    if (bEstVide() || Autre.bEstVide())
        return Autre.bEstVide() - bEstVide();
    return nCompareSansCasse(Autre);
}

// ---- Byte strings ----

int32_t CXChaineVMOctets::nAdopteTexte(CXChaineVM& Texte)
{
    // Units become bytes by doubling.
    return nAdopteAutreGenre(Texte, Texte.nLongueur() * 2);
}

int32_t CXChaineVMOctets::nFixeLongueur(uint32_t n)
{
    // With no block the new one gets length n; with one, the units past the old length keep
    // whatever the block held.
    if (pGetBloc() == nullptr)
        return nAlloue(n, nullptr, n);
    if (n >= LONGUEUR_MAX_CHAINE_VM)
        return STATUT_CHAINE_TROP_LONGUE;
    const int32_t nStatut = nUnique(n);
    if (nStatut == STATUT_CHAINE_OK)
        EcritLongueur(n);
    return nStatut;
}

int32_t CXChaineVMOctets::nReserve(uint32_t n)
{
    // With no block the new one is made with length 0 and room for n bytes.
    if (pGetBloc() == nullptr)
        return nAlloue(n, nullptr, 0);
    if (nCapacite() >= n)
        return STATUT_CHAINE_OK;
    return nUnique(n);
}

void CXChaineVMOctets::FixeLongueurBrute(uint32_t n)
{
    // An empty or shared holder is left unchanged; the length is clamped to the room.
    if (pGetBloc() == nullptr || nCompteur() > 1)
        return;
    EcritLongueur(n < nCapacite() ? n : nCapacite());
}

int32_t CXChaineVMOctets::nCherche(const uint8_t* pMotif, uint32_t nTailleMotif,
                                   uint32_t nDebut) const
{
    const uint32_t nTotal = nLongueur();
    // The sum is taken in 64 bits so a large start cannot wrap past the check.
    if (pMotif == nullptr || nTailleMotif == 0 || uint64_t{nDebut} + nTailleMotif > nTotal)
        return -1;
    for (uint32_t i = nDebut; i <= nTotal - nTailleMotif; ++i)
    {
        if (std::memcmp(pGet() + i, pMotif, nTailleMotif) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}
