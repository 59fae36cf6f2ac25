// An in-memory messaging library for the messaging component's fuzz targets: one store whose
// folders, names and property values the input decides, reached through a session the logon
// hands out. Everything the component frees comes from the library's own allocator.
#pragma once

#include "LiaisonMAPI.h"

#include <runtime/strings/CXAllocateurChaine.h>

#include <platform/Mapi.h>
#include <platform/Testing.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace factice
{
// Reads the input a byte at a time; 0 once it runs out.
class CLecteur
{
public:
    CLecteur(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    // Stores only the pointer and the length, so the input bytes must outlive the reader.
    uint8_t nOctet() { return m_i < m_n ? m_p[m_i++] : 0; }
    // Past the end it returns 0 and does not advance: with 2 bytes, the third and every later call
    // give 0 and m_i stays at 2.
    bool bFini() const { return m_i >= m_n; }

private:
    const uint8_t* m_p;
    size_t m_n;
    // Grows only while below m_n, so it never passes m_n. On empty input bFini is true from the
    // start.
    size_t m_i = 0;
};

// Makes a root block with MAPIAllocateBuffer and returns whatever pointer it left, starting from
// null. The size is cut to ULONG.
inline LPVOID pAlloue(size_t n)
{
    void* p = nullptr;
    MAPIAllocateBuffer(static_cast<ULONG>(n), &p);
    return p;
}

// Chains a copy of s to pParent's block, so freeing the parent frees it too. It takes two bytes
// per UTF-16 unit plus the terminator: u"ab" takes 6 bytes. The text is copied only when the
// allocation gave a block.
inline LPWSTR pszCopie(const std::u16string& s, void* pParent)
{
    void* p = nullptr;
    MAPIAllocateMore(static_cast<ULONG>((s.size() + 1) * 2), pParent, &p);
    if (p != nullptr)
        std::memcpy(p, s.c_str(), (s.size() + 1) * 2);
    return static_cast<LPWSTR>(p);
}

// A property value as the store answers it; its text or bytes live beside it.
struct stValeur
{
    // The full property tag; its type part alone chooses which field Remplit fills.
    ULONG nTag = 0;
    // Used for every type other than Unicode and binary, including PT_ERROR, where it holds the
    // error code.
    LONG nEntier = 0;
    std::u16string sTexte;
    std::vector<uint8_t> tabOctets;
};

// Fills a value of a block the caller frees (texts and bytes chained to pParent).
inline void Remplit(const stValeur& v, SPropValue& p, void* pParent)
{
    // Unicode copies sTexte, binary copies tabOctets, and every other type stores nEntier in
    // Value.l.
    p.ulPropTag = v.nTag;
    p.dwAlignPad = 0;
    // Zeroing the whole union means a type read through a field wider than l sees no leftover
    // bytes.
    std::memset(&p.Value, 0, sizeof(p.Value));
    switch (PROP_TYPE(v.nTag))
    {
    case PT_UNICODE:
        p.Value.lpszW = pszCopie(v.sTexte, pParent);
        break;
    case PT_BINARY:
        // The count is set before the bytes are allocated. It is reset to 0 if that allocation
        // gives no block, so the count matches a null lpb. An empty vector keeps cb 0 and the lpb
        // zeroed just above.
        p.Value.bin.cb = static_cast<ULONG>(v.tabOctets.size());
        if (!v.tabOctets.empty())
        {
            void* pOctets = nullptr;
            MAPIAllocateMore(p.Value.bin.cb, pParent, &pOctets);
            if (pOctets != nullptr)
                std::memcpy(pOctets, v.tabOctets.data(), v.tabOctets.size());
            else
                p.Value.bin.cb = 0;
            p.Value.bin.lpb = static_cast<LPBYTE>(pOctets);
        }
        break;
    default:
        p.Value.l = v.nEntier;
        break;
    }
}

// Counted objects of the fake library; every one answers GetLastError the same way.
template <typename I> struct CCompte : I
{
    // Every object refuses every interface; callers reach them only through the pointers the fake
    // hands out.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count starts at 1 (m_nCompte), so whoever creates an object holds its first reference.
    ULONG AddRef() override { return ++m_nCompte; }
    // Deletes at zero through the virtual destructor, so the derived object's vectors are
    // destroyed as well.
    ULONG Release() override
    {
        const ULONG n = --m_nCompte;
        if (n == 0)
            delete this;
        return n;
    }
    // Ignores the code it is given and builds one root block with the message chained to it, so a
    // single MAPIFreeBuffer frees both. It returns S_OK even when the allocation gave nothing,
    // leaving *pp null.
    HRESULT GetLastError(HRESULT, ULONG, LPMAPIERROR* pp) override
    {
        auto* p = static_cast<MAPIERROR*>(pAlloue(sizeof(MAPIERROR)));
        if (p != nullptr)
        {
            std::memset(p, 0, sizeof(*p));
            p->lpszError = pszCopie(u"refused by the fake store", p);
        }
        *pp = p;
        return S_OK;
    }
    virtual ~CCompte() = default;
    ULONG m_nCompte = 1;
};

// A table of rows made once; QueryRows hands out copies.
struct CTable : CCompte<IMAPITable>
{
    // Rows in column order. SetColumns and Restrict are ignored, so the columns are always these.
    std::vector<std::vector<stValeur>> tabLignes;
    // Index of the next row QueryRows hands out. It only moves forward, so once every row is read,
    // each call gives an empty set.
    size_t nPosition = 0;
    // When not S_OK, GetRowCount still writes the count but returns this code, and QueryRows
    // returns it with a null set.
    HRESULT nEchec = S_OK;

    HRESULT SetColumns(LPSPropTagArray, ULONG) override { return S_OK; }
    HRESULT GetRowCount(ULONG, ULONG* pn) override
    {
        *pn = static_cast<ULONG>(tabLignes.size());
        return nEchec;
    }
    HRESULT Restrict(LPSRestriction, ULONG) override { return S_OK; }
    // Worked example: 3 rows at position 1 with n = 5 gives min(5, 2) = 2 rows and moves to
    // position 3. The next call gives a set with cRows 0. A negative n becomes a huge size_t, so
    // the rest of the table is returned.
    HRESULT QueryRows(LONG n, ULONG, LPSRowSet* pp) override
    {
        *pp = nullptr;
        if (nEchec != S_OK)
            return nEchec;
        const size_t nLignes =
            std::min<size_t>(static_cast<size_t>(n), tabLignes.size() - nPosition);
        // The set and each row's value array are separate root blocks, as FreeProws expects. Texts
        // and bytes are chained to their row's array.
        auto* pLignes = static_cast<SRowSet*>(pAlloue(CbNewSRowSet(nLignes)));
        if (pLignes == nullptr)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        pLignes->cRows = static_cast<ULONG>(nLignes);
        for (size_t i = 0; i < nLignes; ++i)
        {
            const std::vector<stValeur>& Ligne = tabLignes[nPosition + i];
            // One slot more than the row holds is allocated; cValues still counts only the row's
            // own values.
            auto* pValeurs =
                static_cast<SPropValue*>(pAlloue(sizeof(SPropValue) * (Ligne.size() + 1)));
            pLignes->aRow[i].ulAdrEntryPad = 0;
            // A row whose array could not be allocated is reported with no values, instead of
            // failing the whole call.
            pLignes->aRow[i].cValues = pValeurs != nullptr ? static_cast<ULONG>(Ligne.size()) : 0;
            pLignes->aRow[i].lpProps = pValeurs;
            for (size_t j = 0; pValeurs != nullptr && j < Ligne.size(); ++j)
                Remplit(Ligne[j], pValeurs[j], pValeurs);
        }
        nPosition += nLignes;
        *pp = pLignes;
        return S_OK;
    }
};

// Answers GetProps from a list of values (by property id; missing ones as errors).
template <typename I> struct CProprietes : CCompte<I>
{
    // Looked up by property id. When two values share an id, the later one is answered.
    std::vector<stValeur> tabValeurs;
    HRESULT nEchecProprietes = S_OK;

    HRESULT SaveChanges(ULONG) override { return S_OK; }
    // Gives one result per requested tag, in request order, in one root block. Asking for every
    // property (null tags) is refused. Example: requesting PR_ENTRYID and an absent tag gives *pn
    // = 2, the second result a PT_ERROR holding MAPI_E_NOT_FOUND, and the call returns
    // MAPI_W_ERRORS_RETURNED.
    HRESULT GetProps(LPSPropTagArray pTags, ULONG, ULONG* pn, LPSPropValue* pp) override
    {
        *pn = 0;
        *pp = nullptr;
        if (nEchecProprietes != S_OK)
            return nEchecProprietes;
        if (pTags == nullptr)
            return MAPI_E_NO_SUPPORT;
        auto* pValeurs =
            static_cast<SPropValue*>(pAlloue(sizeof(SPropValue) * (pTags->cValues + 1)));
        if (pValeurs == nullptr)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        bool bErreurs = false;
        for (ULONG i = 0; i < pTags->cValues; ++i)
        {
            const stValeur* pTrouve = nullptr;
            for (const stValeur& v : tabValeurs)
            {
                // Only ids are compared, so a stored value of another type is returned with its
                // own type. The loop does not stop at a match, so the last one wins.
                if (PROP_ID(v.nTag) == PROP_ID(pTags->aulPropTag[i]))
                    pTrouve = &v;
            }
            if (pTrouve != nullptr)
                Remplit(*pTrouve, pValeurs[i], pValeurs);
            else
            {
                // The error code goes into nEntier, and Remplit's default branch stores it in
                // Value.l.
                stValeur Erreur{PROP_TAG(PT_ERROR, PROP_ID(pTags->aulPropTag[i])),
                                MAPI_E_NOT_FOUND};
                Remplit(Erreur, pValeurs[i], pValeurs);
                bErreurs = true;
            }
        }
        *pn = pTags->cValues;
        *pp = pValeurs;
        return bErreurs ? MAPI_W_ERRORS_RETURNED : S_OK;
    }
    HRESULT OpenProperty(ULONG, const IID*, ULONG, ULONG, IUnknown**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT SetProps(ULONG, LPSPropValue, LPSPropProblemArray* pp) override
    {
        if (pp != nullptr)
            *pp = nullptr;
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT DeleteProps(LPSPropTagArray, LPSPropProblemArray* pp) override
    {
        if (pp != nullptr)
            *pp = nullptr;
        return MAPI_E_NO_SUPPORT;
    }
    // Ignores the names: every one maps to the first stored value's tag, or to
    // PT_ERROR_TAG_NON_RESOLU when there is none. It allocates n + 1 slots and reports n.
    HRESULT GetIDsFromNames(ULONG n, LPMAPINAMEID*, ULONG, LPSPropTagArray* pp) override
    {
        auto* pTags = static_cast<SPropTagArray*>(pAlloue(CbNewSPropTagArray(n + 1)));
        if (pTags == nullptr)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        pTags->cValues = n;
        for (ULONG i = 0; i < n; ++i)
            pTags->aulPropTag[i] =
                tabValeurs.empty() ? PT_ERROR_TAG_NON_RESOLU : tabValeurs[0].nTag;
        *pp = pTags;
        return S_OK;
    }
};

struct CMonde;

struct CDossier : CProprietes<IMAPIFolder>
{
    // Not owned; every lookup and opening goes through this shared world.
    CMonde* pMonde = nullptr;
    // Position in CMonde::tabDossiers, which is also the number encoded in the entry id.
    int nIndex = 0;

    HRESULT GetContentsTable(ULONG, IMAPITable** pp) override;
    HRESULT GetHierarchyTable(ULONG, IMAPITable** pp) override;
    HRESULT OpenEntry(ULONG cb, LPENTRYID p, const IID*, ULONG, ULONG* pnType,
                      IUnknown** pp) override;
    HRESULT CreateMessage(const IID*, ULONG, IMessage**) override { return MAPI_E_NO_SUPPORT; }
    HRESULT CopyMessages(LPENTRYLIST, const IID*, LPVOID, ULONG, LPMAPIPROGRESS, ULONG) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT DeleteMessages(LPENTRYLIST, ULONG, LPMAPIPROGRESS, ULONG) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT CreateFolder(ULONG, LPWSTR pszNom, LPWSTR, const IID*, ULONG,
                         IMAPIFolder** pp) override;
    HRESULT CopyFolder(ULONG, LPENTRYID, const IID*, LPVOID, LPWSTR, ULONG, LPMAPIPROGRESS,
                       ULONG) override;
    HRESULT DeleteFolder(ULONG, LPENTRYID, ULONG, LPMAPIPROGRESS, ULONG) override;
};

struct CMagasin : CProprietes<IMsgStore>
{
    CMonde* pMonde = nullptr;
    HRESULT OpenEntry(ULONG cb, LPENTRYID p, const IID*, ULONG, ULONG* pnType,
                      IUnknown** pp) override;
    HRESULT GetReceiveFolder(LPWSTR, ULONG, ULONG* pcb, LPENTRYID* pp, LPWSTR*) override;
};

struct CSession : CCompte<IMAPISession>
{
    CMonde* pMonde = nullptr;
    HRESULT GetMsgStoresTable(ULONG, IMAPITable** pp) override;
    HRESULT OpenMsgStore(ULONG_PTR, ULONG, LPENTRYID, const IID*, ULONG, IMsgStore** pp) override;
    HRESULT GetStatusTable(ULONG, IMAPITable**) override { return MAPI_E_NO_SUPPORT; }
    HRESULT OpenEntry(ULONG cb, LPENTRYID p, const IID*, ULONG, ULONG* pnType,
                      IUnknown** pp) override;
    HRESULT Logoff(ULONG_PTR, ULONG, ULONG) override { return S_OK; }
};

// One folder of the store: its parent (any folder, itself included), name and class, and a
// second folder whose hierarchy lists it too (-1: none), so that a hierarchy can loop below its
// root.
struct stDossier
{
    // Index in tabDossiers. It may be the folder itself; such a folder is not listed under itself.
    int nParent = 0;
    std::u16string sNom;
    std::u16string sClasse;
    // Deleted folders stay in the vector, so indices and ids stay stable, but nDossier no longer
    // resolves them.
    bool bSupprime = false;
    int nAutreParent = -1;
};

// The store: folder 0 is the root of the paths, folder 1 the inbox, folder 2 Deleted Items.
struct CMonde
{
    std::u16string sNomMagasin = u"S";
    // Never shrinks: deletion only sets bSupprime.
    std::vector<stDossier> tabDossiers;
    // Extra values every folder and the store answer (a hostile store's).
    std::vector<stValeur> tabHostiles;
    // Rows of the hierarchy tables get these after their own.
    std::vector<stValeur> tabColonnesHostiles;
    // Openings of entries left before they fail (-1: no limit): a walk that loops without end
    // fails instead of running on.
    int nOuverturesRestantes = -1;

    // An 8-byte id carrying the low 16 bits of n in bytes 4 and 5, low byte first, and the folder
    // marker in byte 7. For n = 258, bytes 4 and 5 are 0x02 and 0x01.
    static std::vector<uint8_t> Identifiant(int n)
    {
        std::vector<uint8_t> tab(8, 0);
        tab[4] = static_cast<uint8_t>(n);
        tab[5] = static_cast<uint8_t>(n >> 8);
        tab[7] = 0xEE;
        return tab;
    }
    // Byte 7 is 0, so nDossier never takes the store's id for a folder.
    static std::vector<uint8_t> IdentifiantMagasin() { return {0, 0, 0, 0, 'M', 'A', 'G', 0}; }
    // Reverses Identifiant. It checks only the length and the marker; bytes 0–3 and 6 are ignored.
    // An index past the end, or a deleted folder, gives -1.
    int nDossier(ULONG cb, const void* p) const
    {
        if (cb != 8 || p == nullptr)
            return -1;
        const auto* pOctets = static_cast<const uint8_t*>(p);
        if (pOctets[7] != 0xEE)
            return -1;
        // << binds tighter than |, so n = b4 + 256 × b5, which is never negative; only the upper
        // bound needs a check.
        const int n = pOctets[4] | pOctets[5] << 8;
        return n < static_cast<int>(tabDossiers.size()) && !tabDossiers[n].bSupprime ? n : -1;
    }
    // Returns a new folder with count 1 that the caller owns. n must be a valid index, since it is
    // not checked here.
    CDossier* pOuvre(int n)
    {
        auto* p = new CDossier;
        p->pMonde = this;
        p->nIndex = n;
        const stDossier& D = tabDossiers[n];
        p->tabValeurs = {{PR_ENTRYID, 0, u"", Identifiant(n)},
                         {PR_PARENT_ENTRYID, 0, u"", Identifiant(D.nParent)},
                         {PR_STORE_ENTRYID, 0, u"", IdentifiantMagasin()},
                         {PR_DISPLAY_NAME_W, 0, D.sNom, {}}};
        // The contact id wraps by the folder count: with 3 folders it names folder 0, with 2
        // folders the inbox itself.
        if (n == 1)
            p->tabValeurs.push_back(
                {PR_IPM_CONTACT_ENTRYID, 0, u"", Identifiant(3 % tabDossiers.size())});
        // The hostile values come after the folder's own. Since GetProps keeps the last match, a
        // hostile value with the same id replaces the real one.
        p->tabValeurs.insert(p->tabValeurs.end(), tabHostiles.begin(), tabHostiles.end());
        return p;
    }
    // Every call makes a new store object. With fewer than 3 folders, its wastebasket id opens as
    // not found.
    CMagasin* pMagasin()
    {
        auto* p = new CMagasin;
        p->pMonde = this;
        p->tabValeurs = {{PR_ENTRYID, 0, u"", IdentifiantMagasin()},
                         {PR_IPM_SUBTREE_ENTRYID, 0, u"", Identifiant(0)},
                         {PR_IPM_WASTEBASKET_ENTRYID, 0, u"", Identifiant(2)},
                         {PR_DISPLAY_NAME_W, 0, sNomMagasin, {}}};
        // Same as for folders: a hostile value with a matching id overrides the store's own.
        p->tabValeurs.insert(p->tabValeurs.end(), tabHostiles.begin(), tabHostiles.end());
        return p;
    }
    // Session, store and folders all open through here, so they draw on one shared budget. The
    // budget is spent before the id is checked, so failed lookups use it up too. With a budget of
    // 2, the third opening fails; -1 is never decremented.
    HRESULT nOuvreEntree(ULONG cb, LPENTRYID pId, ULONG* pnType, IUnknown** pp)
    {
        *pp = nullptr;
        if (nOuverturesRestantes == 0)
            return MAPI_E_CALL_FAILED;
        if (nOuverturesRestantes > 0)
            --nOuverturesRestantes;
        const int n = nDossier(cb, pId);
        if (n < 0)
            return MAPI_E_NOT_FOUND;
        if (pnType != nullptr)
            *pnType = MAPI_FOLDER;
        *pp = pOuvre(n);
        return S_OK;
    }
};

inline HRESULT CDossier::GetContentsTable(ULONG, IMAPITable** pp)
{
    *pp = new CTable;
    return S_OK;
}

// Lists the folders that are not deleted, not this folder, and have this folder as nParent or
// nAutreParent. A folder can therefore appear in two hierarchies. PR_SUBFOLDERS uses the same test
// against every folder, which costs n² checks.
inline HRESULT CDossier::GetHierarchyTable(ULONG, IMAPITable** pp)
{
    auto* pTable = new CTable;
    const std::vector<stDossier>& tab = pMonde->tabDossiers;
    auto bListe = [&tab](size_t i, int nSous) {
        return !tab[i].bSupprime && static_cast<int>(i) != nSous &&
               (tab[i].nParent == nSous || tab[i].nAutreParent == nSous);
    };
    for (size_t i = 0; i < tab.size(); ++i)
    {
        const stDossier& D = tab[i];
        if (!bListe(i, nIndex))
            continue;
        // True when any other folder would be listed under folder i; being its own parent does not
        // count.
        bool bSous = false;
        for (size_t j = 0; j < tab.size(); ++j)
            bSous = bSous || bListe(j, static_cast<int>(i));
        std::vector<stValeur> Ligne = {
            {PR_ENTRYID, 0, u"", CMonde::Identifiant(static_cast<int>(i))},
            {PR_DISPLAY_NAME_W, 0, D.sNom, {}},
            {PR_SUBFOLDERS, bSous ? 1 : 0, u"", {}},
            D.sClasse.empty() ? stValeur{PROP_TAG(PT_ERROR, 0x3613), MAPI_E_NOT_FOUND, u"", {}}
                              : stValeur{PR_CONTAINER_CLASS_W, 0, D.sClasse, {}}};
        // Unlike in GetProps, the row keeps a hostile column even when its tag repeats one of the
        // row's own.
        Ligne.insert(Ligne.end(), pMonde->tabColonnesHostiles.begin(),
                     pMonde->tabColonnesHostiles.end());
        pTable->tabLignes.push_back(Ligne);
    }
    *pp = pTable;
    return S_OK;
}

inline HRESULT CDossier::OpenEntry(ULONG cb, LPENTRYID p, const IID*, ULONG, ULONG* pnType,
                                   IUnknown** pp)
{
    return pMonde->nOuvreEntree(cb, p, pnType, pp);
}

// Adds a child of this folder and opens it. The store is capped at 200 folders; beyond that the
// call returns out of memory.
inline HRESULT CDossier::CreateFolder(ULONG, LPWSTR pszNom, LPWSTR, const IID*, ULONG,
                                      IMAPIFolder** pp)
{
    *pp = nullptr;
    if (pMonde->tabDossiers.size() >= 200)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    pMonde->tabDossiers.push_back({nIndex, pszNom, u"", false});
    *pp = pMonde->pOuvre(static_cast<int>(pMonde->tabDossiers.size() - 1));
    return S_OK;
}

// Copies nothing: it makes the destination folder the parent of folder n. pDestination must be a
// CDossier of this library. Nothing stops a move from making the hierarchy loop.
inline HRESULT CDossier::CopyFolder(ULONG cb, LPENTRYID p, const IID*, LPVOID pDestination, LPWSTR,
                                    ULONG, LPMAPIPROGRESS, ULONG)
{
    const int n = pMonde->nDossier(cb, p);
    if (n < 0 || pDestination == nullptr)
        return MAPI_E_NOT_FOUND;
    pMonde->tabDossiers[n].nParent = static_cast<CDossier*>(pDestination)->nIndex;
    return S_OK;
}

// Marks only this folder. Its children keep pointing to it, so a walk from above no longer reaches
// them, but they still open by id.
inline HRESULT CDossier::DeleteFolder(ULONG cb, LPENTRYID p, ULONG, LPMAPIPROGRESS, ULONG)
{
    const int n = pMonde->nDossier(cb, p);
    if (n < 0)
        return MAPI_E_NOT_FOUND;
    pMonde->tabDossiers[n].bSupprime = true;
    return S_OK;
}

inline HRESULT CMagasin::OpenEntry(ULONG cb, LPENTRYID p, const IID*, ULONG, ULONG* pnType,
                                   IUnknown** pp)
{
    return pMonde->nOuvreEntree(cb, p, pnType, pp);
}

// Answers the inbox (folder 1) whatever class is asked, in a root block the caller frees; the
// class output is left untouched.
inline HRESULT CMagasin::GetReceiveFolder(LPWSTR, ULONG, ULONG* pcb, LPENTRYID* pp, LPWSTR*)
{
    const std::vector<uint8_t> tab = CMonde::Identifiant(1);
    *pp = static_cast<LPENTRYID>(pAlloue(tab.size()));
    if (*pp == nullptr)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    std::memcpy(*pp, tab.data(), tab.size());
    *pcb = static_cast<ULONG>(tab.size());
    return S_OK;
}

// A single row, the one store.
inline HRESULT CSession::GetMsgStoresTable(ULONG, IMAPITable** pp)
{
    auto* pTable = new CTable;
    pTable->tabLignes.push_back({{PR_ENTRYID, 0, u"", CMonde::IdentifiantMagasin()},
                                 {PR_DISPLAY_NAME_W, 0, pMonde->sNomMagasin, {}}});
    *pp = pTable;
    return S_OK;
}

// Ignores the id and makes a new store each time.
inline HRESULT CSession::OpenMsgStore(ULONG_PTR, ULONG, LPENTRYID, const IID*, ULONG,
                                      IMsgStore** pp)
{
    *pp = pMonde->pMagasin();
    return S_OK;
}

inline HRESULT CSession::OpenEntry(ULONG cb, LPENTRYID p, const IID*, ULONG, ULONG* pnType,
                                   IUnknown** pp)
{
    return pMonde->nOuvreEntree(cb, p, pnType, pp);
}

// The world the next logon opens.
inline CMonde*& MondeCourant()
{
    // The target sets this before logon. Each session copies it when logging on, so changing it
    // later does not affect sessions already open.
    static CMonde* p = nullptr;
    return p;
}

// Each logon creates a new session with count 1, which the caller releases.
inline HRESULT LogonFactice(ULONG_PTR, LPWSTR, LPWSTR, ULONG, LPMAPISESSION* pp)
{
    auto* p = new CSession;
    p->pMonde = MondeCourant();
    *pp = p;
    return S_OK;
}
// Initialisation and termination do nothing here.
inline HRESULT InitialiseFactice(LPVOID)
{
    return S_OK;
}
inline void TermineFactice() {}

// Start of a run: the module's string allocator (made once) and the blocks live before the run.
inline unsigned long nDebutEssai()
{
    // The static is initialised once per process. If that failed, every later run aborts.
    static const bool bPret = bInitAllocateurChaine();
    if (!bPret)
        std::abort();
    // The count taken before the run is compared with the one after it to find kept blocks.
    return PlatformBlocsVivants();
}

// The component's binding pointed at the fake library (its allocator is the platform's).
inline void Lie()
{
    // Points the component's global binding at this library. Its free and allocate functions are
    // the platform's own, the same ones pAlloue uses.
    stLiaisonMAPI& L = gstLiaisonMAPI;
    L.bLie = 1;
    L.pfnInitialize = InitialiseFactice;
    L.pfnUninitialize = TermineFactice;
    L.pfnLogonEx = LogonFactice;
    L.pfnFreeProws = FreeProws;
    L.pfnFreeBuffer = MAPIFreeBuffer;
    L.pfnAllocateBuffer = MAPIAllocateBuffer;
}
} // namespace factice
