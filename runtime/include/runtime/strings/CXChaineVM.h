// Reference-counted strings shared with the host: a holder is one word, the text address of a
// block whose header both sides know (stEnteteChaineVM), or 0 for the empty string. Sharing is by
// reference count; a block another holder shares is copied before any change; the last reference
// goes back to the allocator named in the block, whichever side drops it.
#pragma once

#include "runtime/strings/CXAllocateurChaine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Status codes of the operations.
constexpr int32_t STATUT_CHAINE_OK = 0;
constexpr int32_t STATUT_CHAINE_MEMOIRE = 100;
constexpr int32_t STATUT_CHAINE_CONVERSION = 105;
constexpr int32_t STATUT_CHAINE_TROP_LONGUE = 108;
// Lengths from here on are refused before anything is allocated.
constexpr uint32_t LONGUEUR_MAX_CHAINE_VM = 0x7fffff00u;

// Flags word: bit 0 says the last unit is an end marker (0xFFFF, 0xFF); bits 1-3 the kind.
constexpr uint32_t DRAPEAU_CHAINE_MARQUE = 1;
constexpr uint32_t DRAPEAU_CHAINE_TEXTE = 2;
constexpr uint32_t DRAPEAU_CHAINE_CONVERTIE = 4;
constexpr uint32_t MASQUE_CHAINE_GENRE = 0xE;
// Language type codes of the kinds.
constexpr int32_t TYPE_CHAINE_CONVERTIE = 16;
constexpr int32_t TYPE_CHAINE_TEXTE = 19;
constexpr int32_t TYPE_CHAINE_OCTETS = 28;

// Drops one reference to a block (null: nothing); the last goes to slot 7 of its allocator.
inline void LibereChaineVM(void* pTexte)
{
    if (pTexte == nullptr)
        return;
    stEnteteChaineVM* pEntete = pEnteteChaine(pTexte);
    if (pEntete->nCompteur > 1)
    {
        --pEntete->nCompteur;
        return;
    }
    pEntete->nCompteur = 0;
    LibereBlocChaine(pEntete->pAllocateur, pTexte);
}
int32_t nTypeChaineVM(const void* pTexte);
// 16, 19 and 28 set the kind; any other type and a null text change nothing.
void FixeTypeChaineVM(void* pTexte, int32_t nType);
// Two NUL-terminated wide texts by the ordinal rule (bytes in memory order, then length).
int32_t nCompareTexteBinaire(const char16_t* psz1, const char16_t* psz2);

// What texts and byte strings share; U is the unit (char16_t or uint8_t), D the holder class.
// Counts and positions are in units; -1 as a count means "all" where said.
template <typename D, typename U> class CXChaineVMBase
{
public:
    CXChaineVMBase() = default;
    CXChaineVMBase(const CXChaineVMBase& Autre);
    ~CXChaineVMBase() { Libere(); }
    CXChaineVMBase& operator=(const CXChaineVMBase& Autre)
    {
        Affecte(static_cast<const D&>(Autre), -1);
        return *this;
    }

    // Text address held (null for the empty string).
    void* pGetBloc() const { return pLitDetenteur(m_tabMot); }
    // Never null: an empty holder reads as a static empty text.
    const U* pGet() const;
    uint32_t nLongueur() const;
    uint32_t nCapacite() const; // in units
    bool bEstVide() const { return nLongueur() == 0; }
    bool bMarque() const;
    int32_t nCompteur() const;

    // Drops the held reference; the holder becomes empty.
    void Libere();
    // Shares the other's block, then cuts it to n units (0: empty).
    void Affecte(const D& Autre, int32_t n);
    // Takes the other's block and its reference; the other becomes empty.
    void Adopte(D& Autre);
    // Gives the block away with its reference; the holder becomes empty.
    void* pAbandonne();
    int32_t nAlloue(uint32_t n, const U* pSource, uint32_t m);
    int32_t nInitialise(const U* pSource, uint32_t n);
    int32_t nAffecte(const U* pSource, uint32_t n);
    void Tronque(int32_t n);
    // Option bit 0: A is a temporary whose block may be reused (A may end empty).
    int32_t nConcatene(D& A, const D& B, uint32_t nOptions);
    int32_t nAjouteAvecSeparateur(const D& Separateur, const D* pElement, uint32_t nOptions);
    int32_t nExtrait(D& Dest, uint32_t nDebut, int32_t nNombre) const;
    D Milieu(uint32_t nDebut, int32_t nNombre) const;
    int32_t nCompare(const D& Autre) const;
    int32_t nCompareN(const D& Autre, uint32_t n) const;
    bool bCommencePar(const D& Autre) const;
    // Leading and trailing blanks (U+0020, 0x20) ignored, then unit by unit in upper case without
    // accents; an empty remainder sorts first.
    int32_t nCompareSansBlancs(const D& Autre) const;

protected:
    static constexpr bool TEXTE = sizeof(U) == 2;

    stEnteteChaineVM* pEntete() const;
    void Pose(void* pTexte) { EcritDetenteur(m_tabMot, pTexte); }
    // Length (and, for texts, the terminator) after a change.
    void EcritLongueur(uint32_t n);
    // A new block from the module's current allocator for n units, typed with the holder's kind.
    int32_t nNouveauBloc(uint32_t n);
    // An unshared block of at least n units; a shared one is copied with its flags first. On
    // failure of the copy the holder ends empty.
    int32_t nUnique(uint32_t n);
    // The block from the allocator's point of view: growth through its own allocator.
    int32_t nAgrandit(uint32_t n);
    void EffaceMarque();
    // Tronque, with the status of the copy a shared block needs.
    int32_t nTronque(int32_t n);
    // Appends another holder's units and takes its marker flag.
    int32_t nAjouteBloc(const D& Autre);
    // Appends raw units; texts lose their marker flag.
    int32_t nAjouteUnites(const U* pSource, uint32_t n);
    // Takes the block of a holder of the other kind (moved when unshared, else copied).
    template <typename A> int32_t nAdopteAutreGenre(A& Autre, uint32_t nNouvelleLongueur);
    void CopieUnites(const U* pSource, uint32_t n, uint32_t nPosition);

private:
    // The holder may sit at any byte address inside a packed record.
    uint8_t m_tabMot[sizeof(void*)] = {};
};

// Text holder (kind 19, UTF-16 units, 2-byte terminator after the length).
class CXChaineVM : public CXChaineVMBase<CXChaineVM, char16_t>
{
public:
    CXChaineVM() = default;
    CXChaineVM(const CXChaineVM&) = default;
    // A null or empty text gives an empty holder, as does an allocation failure.
    CXChaineVM(const char16_t* psz);
    CXChaineVM(const char16_t* pSource, uint32_t n) { nAlloue(n, pSource, n); }
    CXChaineVM& operator=(const CXChaineVM&) = default;

    const char16_t* pszGet() const { return pGet(); }

    // Takes an unshared byte block (the byte holder becomes empty), or copies a shared one.
    int32_t nAdopteOctets(class CXChaineVMOctets& Octets);
    void CopieTexte(const char16_t* pSource, uint32_t n, uint32_t nPosition)
    {
        CopieUnites(pSource, n, nPosition);
    }
    int32_t nAjoute(const char16_t* pSource, uint32_t n)
    {
        // Short appends to an unshared, unmarked block with room left are most appends: done
        // here, with one read of the header, a copy of fixed size and no call. Anything else,
        // a marker to clear included, takes the general path.
        void* pTexte = pGetBloc();
        if (n - 1 < AJOUT_COURT && pSource != nullptr && pTexte != nullptr)
        {
            stEnteteChaineVM* p = pEnteteChaine(pTexte);
            const uint32_t nActuelle = p->nLongueur;
            // A length stays below the maximum, so the new one and its bytes fit in 32 bits.
            const uint32_t nNouvelle = nActuelle + n;
            if (bSeulSansMarque(p) && nNouvelle < LONGUEUR_MAX_CHAINE_VM)
            {
                if (2 * nNouvelle <= p->nCapacite) [[likely]]
                {
                    EcritCourt(static_cast<char16_t*>(pTexte) + nActuelle, pSource, n);
                    p->nLongueur = nNouvelle;
                    return STATUT_CHAINE_OK;
                }
                return nAjouteCourtAgrandi(pSource, n);
            }
        }
        return nAjouteUnites(pSource, n);
    }
    int32_t nAjouteChaine(const CXChaineVM& Autre);
    void SupprimeBlancsFin();
    void SupprimeEspaces();
    void SupprimeCaractere(char16_t c);
    int32_t nComplete(uint32_t n, char16_t c);
    int32_t nRemplit(uint32_t nDebut, uint32_t n, char16_t c);
    int32_t nReserve(uint32_t n);
    int32_t nReserveUnique(uint32_t n);
    // For callers that wrote into reserved room of an unshared block.
    void FixeLongueur(uint32_t n, bool bLiberer);
    int32_t nCherche(const char16_t* pszMotif, uint32_t nDebut) const;
    int32_t nChercheChaine(const CXChaineVM& Motif, uint32_t nDebut) const;
    int32_t nChercheArriere(const CXChaineVM& Motif, uint32_t nDebut) const;
    int32_t nCompteOccurrences(const char16_t* pszMotif) const;
    int32_t nCompareTexte(const char16_t* psz) const;
    // Both in upper case, without accents or ignorable symbols (library tables), then by unit.
    int32_t nCompareSansCasse(const CXChaineVM& Autre) const;
    // The same, except that an empty string sorts before every other without transformation.
    int32_t nCompareNormalise(const CXChaineVM& Autre) const;

    // 8-bit text in a code page (options of the platform conversion) to a type-16 text; n -1:
    // up to the NUL. Nothing converted: 105, the holder keeps an empty type-16 block.
    int32_t nAffecteAnsi(const char* pSource, int32_t n, uint32_t nCodePage, uint32_t nOptions);
    // A byte string read as 8-bit text; a marked one keeps its marker as U+FFFF.
    int32_t nDepuisOctetsCP(const class CXChaineVMOctets& Octets, uint32_t nCodePage,
                            uint32_t nOptions);
    int32_t nAjouteMarqueur();

private:
    static constexpr uint32_t AJOUT_COURT = 8;

    // The flags and the reference count are adjacent words of the header, read as one: held once
    // (count 0 or 1) and no end marker is a single test of the pair.
    static bool bSeulSansMarque(const stEnteteChaineVM* p)
    {
        static_assert(offsetof(stEnteteChaineVM, nCompteur) ==
                      offsetof(stEnteteChaineVM, nDrapeaux) + sizeof(uint32_t));
        constexpr uint64_t MASQUE = uint64_t{~1u} << 32 | DRAPEAU_CHAINE_MARQUE;
        uint64_t nPaire;
        std::memcpy(&nPaire, &p->nDrapeaux, sizeof(nPaire));
        return (nPaire & MASQUE) == 0;
    }

    // The short append of an unshared, unmarked block that has no room left: the block grows
    // first, then the units go in as on the inline path.
    int32_t nAjouteCourtAgrandi(const char16_t* pSource, uint32_t n);
    // 1 to 8 units and the terminator after them.
    static void EcritCourt(char16_t* pFin, const char16_t* pSource, uint32_t n)
    {
        CopieCourte(pFin, pSource, n);
        pFin[n] = 0;
    }
    // 1 to 8 units; every unit is read before any is written, so the source may lie in the
    // destination's block.
    static void CopieCourte(char16_t* pDestination, const char16_t* pSource, uint32_t n)
    {
        if (n >= 4)
            CopieBords<uint64_t>(pDestination, pSource, n);
        else if (n >= 2)
            CopieBords<uint32_t>(pDestination, pSource, n);
        else
            pDestination[0] = pSource[0];
    }
    // n units, from one to two words W: the first and the last word (overlapping when n is
    // shorter than two), both loaded before either is stored.
    template <typename W>
    static void CopieBords(char16_t* pDestination, const char16_t* pSource, uint32_t n)
    {
        constexpr uint32_t UNITES = sizeof(W) / sizeof(char16_t);
        W nDebut;
        W nFin;
        std::memcpy(&nDebut, pSource, sizeof(W));
        std::memcpy(&nFin, pSource + n - UNITES, sizeof(W));
        std::memcpy(pDestination, &nDebut, sizeof(W));
        std::memcpy(pDestination + n - UNITES, &nFin, sizeof(W));
    }

    int32_t nConvertitAnsi(const char* pSource, int32_t n, uint32_t nCodePage, uint32_t nOptions,
                           bool bMarqueur);

    // Keeps only [nDebut, nFin), moved to the start.
    void Garde(uint32_t nDebut, uint32_t nFin);
    template <typename F> void SupprimeBords(F bASupprimer);
};

// Byte-string holder (kind 28); counts are bytes and no terminator is kept after the length.
class CXChaineVMOctets : public CXChaineVMBase<CXChaineVMOctets, uint8_t>
{
public:
    CXChaineVMOctets() = default;
    CXChaineVMOctets(const CXChaineVMOctets&) = default;
    CXChaineVMOctets(const uint8_t* pSource, uint32_t n) { nAlloue(n, pSource, n); }
    CXChaineVMOctets& operator=(const CXChaineVMOctets&) = default;

    // Takes an unshared text block (the text holder becomes empty), or copies a shared one.
    int32_t nAdopteTexte(CXChaineVM& Texte);
    void CopieOctets(const uint8_t* pSource, uint32_t n, uint32_t nPosition)
    {
        CopieUnites(pSource, n, nPosition);
    }
    int32_t nAjoute(const uint8_t* pSource, uint32_t n) { return nAjouteUnites(pSource, n); }
    int32_t nFixeLongueur(uint32_t n);
    int32_t nReserve(uint32_t n);
    void FixeLongueurBrute(uint32_t n);
    int32_t nCherche(const uint8_t* pMotif, uint32_t nTailleMotif, uint32_t nDebut) const;

    // 8-bit text to its UTF-16 code units, stored as bytes (length 2 x characters).
    int32_t nAffecteAnsiUnicode(const char* pSource, int32_t n, uint32_t nCodePage,
                                uint32_t nOptions);
    // UTF-16 to 8-bit text in a code page, with the default character of the platform conversion.
    int32_t nAffecteUnicodeCP(const char16_t* pSource, int32_t n, uint32_t nCodePage,
                              uint32_t nOptions, const char* pszDefaut, int32_t* pDefautUtilise);
    // A text, or a byte string of UTF-16 units, to 8-bit bytes; a marked one keeps its marker
    // as 0xFF.
    int32_t nDepuisChaineCP(const CXChaineVM& Texte, uint32_t nCodePage, uint32_t nOptions,
                            const char* pszDefaut, int32_t* pDefautUtilise);
    int32_t nDepuisOctetsUnicodeCP(const CXChaineVMOctets& Octets, uint32_t nCodePage,
                                   uint32_t nOptions, const char* pszDefaut,
                                   int32_t* pDefautUtilise);
    int32_t nAjouteMarqueur();

private:
    int32_t nConvertitUnicode(const char16_t* pSource, int32_t n, uint32_t nCodePage,
                              uint32_t nOptions, const char* pszDefaut, int32_t* pDefautUtilise,
                              bool bMarqueur);
    int32_t nDepuisUnites(const char16_t* pSource, uint32_t n, bool bMarque, uint32_t nCodePage,
                          uint32_t nOptions, const char* pszDefaut, int32_t* pDefautUtilise);
};

static_assert(sizeof(CXChaineVM) == sizeof(void*) && alignof(CXChaineVM) == 1);
static_assert(sizeof(CXChaineVMOctets) == sizeof(void*) && alignof(CXChaineVMOctets) == 1);
