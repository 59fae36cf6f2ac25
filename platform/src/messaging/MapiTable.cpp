// Tables of the messaging library and their restrictions. The rows are taken when the table is
// made; a restriction is checked whole before it is applied, and one the evaluator cannot answer
// is refused (MAPI_E_TOO_COMPLEX) rather than ignored.
#include "MapiInterne.h"
#include "platform/Locale.h"

#include <algorithm>

namespace
{
// Bounds of a restriction: its depth, and its nodes in all.
constexpr int PROFONDEUR_RESTRICTION_MAX = 32;
constexpr ULONG NOEUDS_RESTRICTION_MAX = 4096;

constexpr ULONG FL_NIVEAUX = FL_IGNORECASE | FL_IGNORENONSPACE | FL_LOOSE;

// Accepts a non-null text of at most TAILLE_VALEUR_MAPI_MAX / 2 characters, the same bound bTexte
// uses when a value is copied. The scan stops one character past the bound rather than measuring
// the whole string.
bool bTexteBorne(LPCWSTR psz)
{
    if (psz == nullptr)
        return false;
    for (size_t n = 0; psz[n] != 0; ++n)
    {
        if (n >= TAILLE_VALEUR_MAPI_MAX / 2)
            return false;
    }
    return true;
}

// A value of a restriction: a text or a binary within bounds.
HRESULT hrVerifieValeur(const SPropValue* pValeur, ULONG nType)
{
    if (pValeur == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    // Only texts and binaries carry pointers or sizes to check. Longs, booleans and times pass as
    // they are.
    switch (nType)
    {
    case PT_UNICODE:
        return bTexteBorne(pValeur->Value.lpszW) ? S_OK : MAPI_E_INVALID_PARAMETER;
    case PT_BINARY:
        // A binary with a null pointer is accepted only when it is empty.
        return pValeur->Value.bin.cb > TAILLE_VALEUR_MAPI_MAX ||
                       (pValeur->Value.bin.cb > 0 && pValeur->Value.bin.lpb == nullptr)
                   ? MAPI_E_INVALID_PARAMETER
                   : S_OK;
    default:
        return S_OK;
    }
}

// Walks the whole tree before anything is evaluated, so bSatisfaitProps can follow every pointer
// without checks. nNoeuds is shared across the recursion and counts every node visited, so width
// and depth are bounded together: an AND of three content restrictions counts four nodes.
HRESULT hrVerifie(const SRestriction* p, bool bSousObjets, int nProfondeur, ULONG& nNoeuds)
{
    if (p == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    // The root is at depth 0, so a node at depth 33 is refused.
    if (nProfondeur > PROFONDEUR_RESTRICTION_MAX || ++nNoeuds > NOEUDS_RESTRICTION_MAX)
        return MAPI_E_TOO_COMPLEX;
    switch (p->rt)
    {
    case RES_AND:
    case RES_OR:
    {
        const ULONG n = p->rt == RES_AND ? p->res.resAnd.cRes : p->res.resOr.cRes;
        const SRestriction* pSous = p->rt == RES_AND ? p->res.resAnd.lpRes : p->res.resOr.lpRes;
        // A count above the node bound could never pass the node check anyway, and refusing it
        // here avoids walking that many children.
        if (n > NOEUDS_RESTRICTION_MAX)
            return MAPI_E_TOO_COMPLEX;
        if (n > 0 && pSous == nullptr)
            return MAPI_E_INVALID_PARAMETER;
        for (ULONG i = 0; i < n; ++i)
        {
            const HRESULT hr = hrVerifie(&pSous[i], bSousObjets, nProfondeur + 1, nNoeuds);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
    case RES_CONTENT:
    {
        const SContentRestriction& r = p->res.resContent;
        if (r.lpProp == nullptr)
            return MAPI_E_INVALID_PARAMETER;
        const ULONG nType = PROP_TYPE(r.lpProp->ulPropTag);
        // The column may be multi-valued, since MV_FLAG is dropped before comparing, but it must
        // have the searched value's base type. The low word of the fuzzy level must be full
        // string, substring or prefix, and only the FL_NIVEAUX flags may appear in the high word.
        if ((nType != PT_UNICODE && nType != PT_BINARY) ||
            (PROP_TYPE(r.ulPropTag) & ~MV_FLAG) != nType || (r.ulFuzzyLevel & 0xFFFF) > FL_PREFIX ||
            (r.ulFuzzyLevel & 0xFFFF0000u & ~FL_NIVEAUX) != 0)
            return MAPI_E_TOO_COMPLEX;
        return hrVerifieValeur(r.lpProp, nType);
    }
    case RES_PROPERTY:
    {
        const SPropertyRestriction& r = p->res.resProperty;
        if (r.lpProp == nullptr)
            return MAPI_E_INVALID_PARAMETER;
        const ULONG nType = PROP_TYPE(r.lpProp->ulPropTag);
        // RELOP_LT to RELOP_NE are the operators bPropriete handles. The column type must equal
        // the value's type exactly, so the values compared are always of one type.
        if (r.relop > RELOP_NE || PROP_TYPE(r.ulPropTag) != nType ||
            (nType != PT_LONG && nType != PT_BOOLEAN && nType != PT_SYSTIME &&
             nType != PT_UNICODE && nType != PT_BINARY))
            return MAPI_E_TOO_COMPLEX;
        return hrVerifieValeur(r.lpProp, nType);
    }
    case RES_SUBRESTRICTION:
        // Recipients are the only sub-objects rows carry.
        if (!bSousObjets || p->res.resSub.ulSubObject != PR_MESSAGE_RECIPIENTS)
            return MAPI_E_TOO_COMPLEX;
        // Inside the recipients bSousObjets is false, so a sub-restriction nested in another is
        // refused. bSatisfaitProps relies on this when it gives recipients an empty list.
        return hrVerifie(p->res.resSub.lpRes, false, nProfondeur + 1, nNoeuds);
    default:
        // Any other restriction type is refused rather than evaluated as false.
        return MAPI_E_TOO_COMPLEX;
    }
}

// A text as the fuzzy level compares it: case and accents dropped as asked.
std::u16string sTexteFlou(std::u16string_view s, ULONG nFlou)
{
    // Case folding and accent dropping are asked for separately, and FL_LOOSE asks for both.
    DWORD nDrapeaux = 0;
    if ((nFlou & (FL_IGNORECASE | FL_LOOSE)) != 0)
        nDrapeaux |= LCMAP_LOWERCASE;
    if ((nFlou & (FL_IGNORENONSPACE | FL_LOOSE)) != 0)
        nDrapeaux |= NORM_IGNORENONSPACE;
    if (nDrapeaux == 0 || s.empty())
        return std::u16string(s);
    const int nTaille = static_cast<int>(s.size());
    // The first call measures the result and the second fills it. If either call fails, the
    // original text is returned unfolded.
    const int nBesoin = LCMapStringW(1024, nDrapeaux, s.data(), nTaille, nullptr, 0);
    std::u16string sResultat(static_cast<size_t>(std::max(nBesoin, 0)), u'\0');
    if (nBesoin <= 0 ||
        LCMapStringW(1024, nDrapeaux, s.data(), nTaille, sResultat.data(), nBesoin) != nBesoin)
        return std::u16string(s);
    return sResultat;
}

// Chooses by the low word of the fuzzy level. Under substring, an empty searched value matches any
// non-empty value; under prefix it matches every value. Anything else compares the whole values.
template <typename T> bool bCorrespond(const T& Valeur, const T& Cherche, ULONG nFlou)
{
    switch (nFlou & 0xFFFF)
    {
    case FL_SUBSTRING:
        return std::search(Valeur.begin(), Valeur.end(), Cherche.begin(), Cherche.end()) !=
               Valeur.end();
    case FL_PREFIX:
        return Valeur.size() >= Cherche.size() &&
               std::equal(Cherche.begin(), Cherche.end(), Valeur.begin());
    default:
        return Valeur == Cherche;
    }
}

// The column is looked up by id alone, so single and multi-valued properties of the base type are
// both searched. A row value of any other type gives an empty list and no match.
bool bContenu(const SContentRestriction& r, const ProprietesMapi& Props)
{
    const auto it = Props.find(PROP_ID(r.ulPropTag));
    if (it == Props.end())
        return false;
    const stValeurMapi& v = it->second;
    if (PROP_TYPE(r.lpProp->ulPropTag) == PT_UNICODE)
    {
        std::vector<std::u16string> tab;
        if (v.nType == PT_UNICODE)
            tab.push_back(v.s);
        else if (v.nType == PT_MV_UNICODE)
            tab = v.tabS;
        // The searched text is folded once, and each row text is folded with the same flags, so
        // both sides follow the same rules.
        const std::u16string sCherche = sTexteFlou(r.lpProp->Value.lpszW, r.ulFuzzyLevel);
        return std::any_of(tab.begin(), tab.end(), [&](const std::u16string& s) {
            return bCorrespond(sTexteFlou(s, r.ulFuzzyLevel), sCherche, r.ulFuzzyLevel);
        });
    }
    // Binaries are compared byte by byte, and the high-word flags change nothing here.
    std::vector<OctetsMapi> tab;
    if (v.nType == PT_BINARY)
        tab.push_back(v.o);
    else if (v.nType == PT_MV_BINARY)
        tab = v.tabO;
    const SBinary& Bin = r.lpProp->Value.bin;
    const OctetsMapi Cherche(Bin.lpb, Bin.lpb + Bin.cb);
    return std::any_of(tab.begin(), tab.end(), [&](const OctetsMapi& o) {
        return bCorrespond(o, Cherche, r.ulFuzzyLevel);
    });
}

// A missing column, or one of another type, satisfies no operator, RELOP_NE included.
bool bPropriete(const SPropertyRestriction& r, const ProprietesMapi& Props)
{
    const stValeurMapi* pValeur = pValeurDeTag(Props, r.ulPropTag);
    if (pValeur == nullptr)
        return false;
    stValeurMapi Reference;
    // A value that cannot be copied is treated as not satisfied.
    if (FAILED(hrValeurDepuis(*r.lpProp, Reference)))
        return false;
    int nOrdre;
    // Texts compare code unit by code unit, without the folding that content restrictions use.
    // Binaries compare lexicographically. Longs, booleans and times compare as the 64-bit number
    // hrValeurDepuis stored.
    switch (pValeur->nType)
    {
    case PT_UNICODE:
        nOrdre = pValeur->s.compare(Reference.s);
        break;
    case PT_BINARY:
        nOrdre = pValeur->o < Reference.o ? -1 : pValeur->o == Reference.o ? 0 : 1;
        break;
    default:
        nOrdre = pValeur->n < Reference.n ? -1 : pValeur->n == Reference.n ? 0 : 1;
        break;
    }
    switch (r.relop)
    {
    case RELOP_LT:
        return nOrdre < 0;
    case RELOP_LE:
        return nOrdre <= 0;
    case RELOP_GT:
        return nOrdre > 0;
    case RELOP_GE:
        return nOrdre >= 0;
    case RELOP_EQ:
        return nOrdre == 0;
    // Only RELOP_NE is left here, since hrVerifie refused every operator above it.
    default:
        return nOrdre != 0;
    }
}

// Expects a restriction already accepted by hrVerifie, because child arrays and sub-restrictions
// are followed without null checks. An empty AND is true and an empty OR is false.
bool bSatisfaitProps(const SRestriction& r, const ProprietesMapi& Props,
                     const std::vector<ProprietesMapi>& tabDestinataires)
{
    switch (r.rt)
    {
    case RES_AND:
        return std::all_of(
            r.res.resAnd.lpRes, r.res.resAnd.lpRes + r.res.resAnd.cRes,
            [&](const SRestriction& s) { return bSatisfaitProps(s, Props, tabDestinataires); });
    case RES_OR:
        return std::any_of(
            r.res.resOr.lpRes, r.res.resOr.lpRes + r.res.resOr.cRes,
            [&](const SRestriction& s) { return bSatisfaitProps(s, Props, tabDestinataires); });
    case RES_CONTENT:
        return bContenu(r.res.resContent, Props);
    case RES_PROPERTY:
        return bPropriete(r.res.resProperty, Props);
    // A message matches when any one recipient satisfies the inner restriction. With no recipients
    // it never matches.
    case RES_SUBRESTRICTION:
        return std::any_of(tabDestinataires.begin(), tabDestinataires.end(),
                           [&](const ProprietesMapi& Destinataire) {
                               return bSatisfaitProps(*r.res.resSub.lpRes, Destinataire, {});
                           });
    default:
        return false;
    }
}

class CTableMapi final : public TObjetMapi<IMAPITable>
{
public:
    // Every row starts visible, and reading starts at the first one.
    CTableMapi(std::vector<stLigneMapi> tabLignes, std::vector<ULONG> tabColonnes, bool bSousObjets)
        : m_tabLignes(std::move(tabLignes)), m_tabColonnes(std::move(tabColonnes)),
          m_bSousObjets(bSousObjets)
    {
        for (size_t i = 0; i < m_tabLignes.size(); ++i)
            m_tabVisibles.push_back(i);
    }

    HRESULT GetLastError(HRESULT hr, ULONG nDrapeaux, LPMAPIERROR* ppErreur) override
    {
        return hrDerniereErreur(hr, nDrapeaux, ppErreur);
    }
    HRESULT SetColumns(LPSPropTagArray pTags, ULONG) override;
    HRESULT GetRowCount(ULONG nDrapeaux, ULONG* pnLignes) override;
    HRESULT Restrict(LPSRestriction pRestriction, ULONG) override;
    HRESULT QueryRows(LONG nLignes, ULONG, LPSRowSet* ppLignes) override;

protected:
    bool bRepond(REFIID iid) const override { return iid == IID_IMAPITable; }

private:
    // The rows taken when the table is made. Restrict only changes which of them are visible,
    // never the rows themselves.
    std::vector<stLigneMapi> m_tabLignes;
    // The tags that each row returned by QueryRows holds, in this order.
    std::vector<ULONG> m_tabColonnes;
    // Whether rows carry recipients, and so whether sub-restrictions on them are accepted.
    bool m_bSousObjets;
    // The rows the restriction keeps, and the position among them.
    std::vector<size_t> m_tabVisibles;
    // Index into m_tabVisibles of the next row QueryRows returns; it never passes the list's size.
    size_t m_nPosition = 0;
};

HRESULT CTableMapi::SetColumns(LPSPropTagArray pTags, ULONG)
{
    // The tags are checked before bPanne, so a bad argument is reported as such. The reading
    // position is kept.
    if (pTags == nullptr || pTags->cValues == 0 || pTags->cValues > VALEURS_MULTIPLES_MAX)
        return MAPI_E_INVALID_PARAMETER;
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    m_tabColonnes.assign(pTags->aulPropTag, pTags->aulPropTag + pTags->cValues);
    return S_OK;
}

HRESULT CTableMapi::GetRowCount(ULONG nDrapeaux, ULONG* pnLignes)
{
    if (pnLignes == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *pnLignes = 0;
    // Any flag is refused. The count covers all visible rows, whatever the reading position.
    if (nDrapeaux != 0)
        return Echec(MAPI_E_UNKNOWN_FLAGS, u"GetRowCount: unknown flags");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    *pnLignes = static_cast<ULONG>(m_tabVisibles.size());
    return S_OK;
}

// The whole restriction is verified before the view changes, so a refused one leaves the visible
// rows and the position as they were. A null restriction makes every row visible again.
HRESULT CTableMapi::Restrict(LPSRestriction pRestriction, ULONG)
{
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    std::vector<size_t> tabVisibles;
    if (pRestriction != nullptr)
    {
        hr = hrVerifieRestriction(pRestriction, m_bSousObjets);
        if (hr == MAPI_E_TOO_COMPLEX)
            return Echec(hr, u"Restrict: the restriction cannot be evaluated");
        if (FAILED(hr))
            return Echec(hr, u"Restrict: the restriction is malformed");
    }
    for (size_t i = 0; i < m_tabLignes.size(); ++i)
    {
        if (pRestriction == nullptr || bSatisfait(*pRestriction, m_tabLignes[i]))
            tabVisibles.push_back(i);
    }
    m_tabVisibles = std::move(tabVisibles);
    // Each successful Restrict rewinds to the first visible row.
    m_nPosition = 0;
    return S_OK;
}

// Returns up to nLignes rows from the current position and moves past them. Each row's values form
// one block with their texts and binaries chained to it, so FreeProws on the set frees everything.
HRESULT CTableMapi::QueryRows(LONG nLignes, ULONG, LPSRowSet* ppLignes)
{
    if (ppLignes == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppLignes = nullptr;
    if (nLignes < 0)
        return Echec(MAPI_E_INVALID_PARAMETER, u"QueryRows: rows are read forward only");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    // Reading past the end is not an error. With 5 visible rows and the position at 3, asking for
    // 10 returns 2, and the next call returns an empty set.
    const size_t n =
        std::min<size_t>(static_cast<size_t>(nLignes), m_tabVisibles.size() - m_nPosition);
    void* p = nullptr;
    // Room for at least one row, so an empty answer is still a set the caller frees.
    if (MapiAlloue(static_cast<ULONG>(CbNewSRowSet(std::max<size_t>(n, 1))), &p) != S_OK)
        return Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"QueryRows: out of memory");
    auto* pLignes = static_cast<SRowSet*>(p);
    pLignes->cRows = 0;
    // With no columns set, one value's room is still allocated, while cValues stays 0.
    const size_t nColonnes = std::max<size_t>(m_tabColonnes.size(), 1);
    for (size_t i = 0; i < n; ++i)
    {
        const ProprietesMapi& Props = m_tabLignes[m_tabVisibles[m_nPosition + i]].Proprietes;
        void* pValeurs = nullptr;
        if (MapiAlloue(static_cast<ULONG>(nColonnes * sizeof(SPropValue)), &pValeurs) != S_OK)
        {
            FreeProws(pLignes);
            return Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"QueryRows: out of memory");
        }
        // cRows counts the row before its values are filled, so a failure below also frees this
        // row's block.
        SRow& Ligne = pLignes->aRow[pLignes->cRows++];
        Ligne.ulAdrEntryPad = 0;
        Ligne.cValues = static_cast<ULONG>(m_tabColonnes.size());
        Ligne.lpProps = static_cast<SPropValue*>(pValeurs);
        for (size_t k = 0; k < m_tabColonnes.size(); ++k)
        {
            const stValeurMapi* pValeur = pValeurDeTag(Props, m_tabColonnes[k]);
            // A column that a row lacks, or holds under another type, comes back as a PT_ERROR
            // value carrying MAPI_E_NOT_FOUND.
            if (pValeur == nullptr)
                ValeurErreur(m_tabColonnes[k], MAPI_E_NOT_FOUND, Ligne.lpProps[k]);
            else if (!bValeurVers(m_tabColonnes[k], *pValeur, pValeurs, Ligne.lpProps[k]))
            {
                FreeProws(pLignes);
                return Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"QueryRows: out of memory");
            }
        }
    }
    // The position moves only after every row is built, so a failure leaves it where it was.
    m_nPosition += n;
    *ppLignes = pLignes;
    return S_OK;
}
} // namespace

// Depth and node count start at zero for each restriction checked.
HRESULT hrVerifieRestriction(const SRestriction* pRestriction, bool bSousObjets)
{
    ULONG nNoeuds = 0;
    return hrVerifie(pRestriction, bSousObjets, 0, nNoeuds);
}

// Precondition: Restriction was accepted by hrVerifieRestriction.
bool bSatisfait(const SRestriction& Restriction, const stLigneMapi& Ligne)
{
    return bSatisfaitProps(Restriction, Ligne.Proprietes, Ligne.tabDestinataires);
}

IMAPITable* pNouvelleTable(std::vector<stLigneMapi> tabLignes, std::vector<ULONG> tabColonnes,
                           bool bSousObjets)
{
    // Returns null when the table cannot be allocated.
    return new (std::nothrow) CTableMapi(std::move(tabLignes), std::move(tabColonnes), bSousObjets);
}
