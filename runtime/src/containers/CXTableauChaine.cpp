// Strings live in heap blocks of the process heap so that a refused allocation is an answer; the
// sorts order the element addresses only.
#include "runtime/containers/CXTableauChaine.h"
#include "runtime/frame/MessagesModule.h"

#include <platform/Text.h>

#include <algorithm>
#include <new>
#include <utility>

namespace
{
bool bAvant(const char16_t* a, const char16_t* b)
{
    // Compares code unit by code unit. A shorter text that is a prefix sorts first, because its
    // terminator 0 is below any unit.
    for (; *a != 0 && *a == *b; ++a, ++b)
    {
    }
    return *a < *b;
}

bool bAvantSansCasse(const char16_t* a, const char16_t* b)
{
    // Same order, after both units go through towlower16.
    for (; *a != 0 && towlower16(*a) == towlower16(*b); ++a, ++b)
    {
    }
    return towlower16(*a) < towlower16(*b);
}
} // namespace

CXChaineW* CXTableauChaine::pNouvelle(const char16_t* psz)
{
    void* p = pAlloue(sizeof(CXChaineW));
    if (p == nullptr)
        return nullptr;
    // A null psz gives an empty string. Each string made here must be released through Detruit,
    // which runs the destructor and frees the heap block.
    auto* s = new (p) CXChaineW(psz);
    // An empty copy of a non-empty text is the heap's refusal.
    if (s->bEstVide() && psz != nullptr && psz[0] != 0)
    {
        Detruit(s);
        return nullptr;
    }
    return s;
}

void CXTableauChaine::Detruit(CXChaineW* p)
{
    if (p == nullptr)
        return;
    p->~CXChaineW();
    LibereMemoire(p);
}

void CXTableauChaine::Detruit(uint32_t nDrapeaux)
{
    this->CXTableauChaine::~CXTableauChaine();
    if (nDrapeaux & 1)
        operator delete(this);
}

int32_t CXTableauChaine::nPlace(CXChaineW* p, int32_t nIndex)
{
    // The array takes ownership: if the pointer cannot be stored, the string is destroyed. A null
    // p, from a refused pNouvelle, returns 0.
    if (p == nullptr)
        return 0;
    const int32_t n = CXTableau::nInsere(&p, nIndex);
    if (n == 0)
        Detruit(p);
    return n;
}

int32_t CXTableauChaine::nAjoute(const char16_t* psz)
{
    return nPlace(pNouvelle(psz), m_nNombre);
}

int32_t CXTableauChaine::nInsere(const char16_t* psz, int32_t nIndex)
{
    // The index is checked before allocating, so a bad index allocates nothing.
    if (nIndex < 0 || nIndex > m_nNombre)
        return 0;
    return nPlace(pNouvelle(psz), nIndex);
}

int32_t CXTableauChaine::nAjouteFormate(const char16_t* pszFormat, ...)
{
    CXChaineW* p = pNouvelle(nullptr);
    if (p == nullptr)
        return 0;
    va_list Arguments;
    va_start(Arguments, pszFormat);
    p->FormateListe(pszFormat, Arguments);
    va_end(Arguments);
    return nPlace(p, m_nNombre);
}

int32_t CXTableauChaine::nAjouteMessage(const char16_t* pszFormat,
                                        const CXListeArguments& Arguments)
{
    // Formatted apart first, so that a failure leaves no empty element behind.
    CXChaineW sTexte;
    if (pszFormat == nullptr || nFormateTexte(pszFormat, sTexte, Arguments) == 0)
        return 0;
    // Returns the new count, or 0 on failure.
    return pAjouteAdopte(sTexte) != nullptr ? m_nNombre : 0;
}

CXChaineW* CXTableauChaine::pAjouteAdopte(CXChaineW& s)
{
    CXChaineW* p = pNouvelle(nullptr);
    if (p == nullptr || m_nNombre == INT32_MAX)
    {
        Detruit(p);
        return nullptr;
    }
    // The slot is stored before the text is taken, so s keeps its text if anything fails.
    if (CXTableau::nInsere(&p, m_nNombre) == 0)
    {
        Detruit(p);
        return nullptr;
    }
    p->Adopte(s.pszAbandonne());
    return p;
}

bool CXTableauChaine::Remplace(const char16_t* psz, int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_nNombre)
        return false;
    // The replacement is built before the old string is destroyed, so a refusal leaves the element
    // untouched.
    CXChaineW* p = pNouvelle(psz);
    if (p == nullptr)
        return false;
    Detruit(pGet(nIndex));
    Element<CXChaineW*>(nIndex) = p;
    return true;
}

void CXTableauChaine::Supprime(int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_nNombre)
        return;
    Detruit(pGet(nIndex));
    CXTableau::Supprime(nIndex);
}

void CXTableauChaine::SupprimeTout()
{
    // The pointer buffer and its capacity are kept.
    for (int32_t i = 0; i < m_nNombre; ++i)
        Detruit(pGet(i));
    m_nNombre = 0;
}

bool CXTableauChaine::AjouteTableau(const CXTableauChaine& Autre)
{
    // The other may be this array: its count is taken once.
    const int32_t n = Autre.m_nNombre;
    // Stops at the first refusal; the copies added before it stay in the array.
    for (int32_t i = 0; i < n; ++i)
        if (nAjoute(Autre.pGet(i)->pszGet()) == 0)
            return false;
    return true;
}

int32_t CXTableauChaine::nCherche(const char16_t* psz, bool bExact, int32_t nDebut) const
{
    // A null text is searched as empty text, and a negative start counts as 0.
    if (psz == nullptr)
        psz = u"";
    for (int32_t i = nDebut < 0 ? 0 : nDebut; i < m_nNombre; ++i)
        if (bExact ? pGet(i)->bEgal(psz) : pGet(i)->bEgalSansCasse(psz))
            return i;
    return -1;
}

namespace
{
// What a sort orders: the first four units packed high first (0 past the end, which sorts
// before any unit, as the terminator does), then the text, then the element.
struct stCleTri
{
    uint64_t nPrefixe;
    const char16_t* psz;
    CXChaineW* pChaine;
};

// Example: "ab" packs 'a' then 'b' and shifts left by 32, which puts 0 where units 3 and 4 would
// be. Ordering the prefixes agrees with fnAvant when fnUnite applies the same case mapping, so
// fnAvant only decides between texts whose prefixes are equal.
template <typename F> uint64_t nPrefixe(const char16_t* psz, F fnUnite)
{
    uint64_t n = 0;
    int i = 0;
    for (; i < 4 && psz[i] != 0; ++i)
        n = (n << 16) | fnUnite(psz[i]);
    return n << (16 * (4 - i));
}

char16_t cMeme(char16_t c)
{
    return c;
}

// Sorts the element addresses by their texts; bInverse for descending order.
template <typename F, typename A>
void TrieElements(CXChaineW** p, int32_t n, F fnUnite, A fnAvant, bool bInverse)
{
    auto* pCles = static_cast<stCleTri*>(pAlloue(static_cast<size_t>(n) * sizeof(stCleTri)));
    if (pCles == nullptr)
    {
        // Without room for the keys, the texts are compared where they are.
        std::sort(p, p + n, [&](const CXChaineW* a, const CXChaineW* b) {
            return bInverse ? fnAvant(b->pszGet(), a->pszGet()) : fnAvant(a->pszGet(), b->pszGet());
        });
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        pCles[i] = {nPrefixe(p[i]->pszGet(), fnUnite), p[i]->pszGet(), p[i]};
    auto bAvantCle = [&](const stCleTri& a, const stCleTri& b) {
        if (a.nPrefixe != b.nPrefixe)
            return a.nPrefixe < b.nPrefixe;
        return fnAvant(a.psz, b.psz);
    };
    // Descending order swaps the arguments, which keeps a strict ordering for std::sort.
    if (bInverse)
        std::sort(pCles, pCles + n,
                  [&](const stCleTri& a, const stCleTri& b) { return bAvantCle(b, a); });
    else
        std::sort(pCles, pCles + n, bAvantCle);
    for (int32_t i = 0; i < n; ++i)
        p[i] = pCles[i].pChaine;
    LibereMemoire(pCles);
}
} // namespace

void CXTableauChaine::Trie()
{
    TrieElements(static_cast<CXChaineW**>(m_pBuffer), m_nNombre, cMeme, bAvant, false);
}

void CXTableauChaine::TrieSansCasse()
{
    // towlower16 builds the prefixes so that they agree with bAvantSansCasse.
    TrieElements(static_cast<CXChaineW**>(m_pBuffer), m_nNombre, towlower16, bAvantSansCasse,
                 false);
}

void CXTableauChaine::TrieInverse()
{
    TrieElements(static_cast<CXChaineW**>(m_pBuffer), m_nNombre, cMeme, bAvant, true);
}

bool CXTableauChaine::bJoint(CXChaineW& sSortie, const char16_t* pszSeparateur) const
{
    // An empty array returns true without touching sSortie; a refused allocation also leaves it
    // unchanged.
    if (m_nNombre == 0)
        return true;
    size_t nSeparateur = 0;
    while (pszSeparateur != nullptr && pszSeparateur[nSeparateur] != 0)
        ++nSeparateur;
    // The total length is summed first so that the output is allocated once.
    size_t nTotal = nSeparateur * static_cast<size_t>(m_nNombre - 1);
    for (int32_t i = 0; i < m_nNombre; ++i)
        nTotal += pGet(i)->nLongueur();
    CXChaineW sJointe;
    char16_t* pszSortie = sJointe.Alloue(nTotal);
    if (pszSortie == nullptr)
        return false;
    for (int32_t i = 0; i < m_nNombre; ++i)
    {
        if (i > 0)
            pszSortie = std::copy_n(pszSeparateur, nSeparateur, pszSortie);
        const CXChaineW* s = pGet(i);
        pszSortie = std::copy_n(s->pszGet(), s->nLongueur(), pszSortie);
    }
    *pszSortie = 0;
    sSortie = std::move(sJointe);
    return true;
}

bool CXTableauChaine::Decoupe(const CXChaineW& sSource, const char16_t* pszSeparateur)
{
    // The array is cleared first. With a null or empty separator, the whole source becomes one
    // element.
    SupprimeTout();
    if (pszSeparateur == nullptr || pszSeparateur[0] == 0)
        return nAjoute(sSource.pszGet()) != 0;
    int32_t nPosition = 0;
    int32_t nLongueur = 0;
    for (int32_t n = 0; sSource.bPositionChamp(n, pszSeparateur, nPosition, nLongueur); ++n)
    {
        // Made from the source's own units, so that a refused copy is seen as one.
        CXChaineW* p = pNouvelle(nullptr);
        // An empty field is added as an empty element. A non-empty field whose copy comes back
        // empty counts as refused, and nPlace(nullptr) then returns false. Elements added before a
        // failure stay in the array.
        if (p != nullptr && nLongueur > 0)
        {
            p->AffecteN_(sSource.pszGet() + nPosition, static_cast<size_t>(nLongueur));
            if (p->bEstVide())
            {
                Detruit(p);
                p = nullptr;
            }
        }
        if (nPlace(p, m_nNombre) == 0)
            return false;
    }
    return true;
}

bool CXTableauChaine::DecoupeTexte(const char16_t* psz, const char16_t* pszSeparateur)
{
    const CXChaineW sSource(psz);
    // A non-empty text that copies as empty means the heap refused it: the array is cleared and
    // false returned.
    if (sSource.bEstVide() && psz != nullptr && psz[0] != 0)
    {
        SupprimeTout();
        return false;
    }
    return Decoupe(sSource, pszSeparateur);
}
