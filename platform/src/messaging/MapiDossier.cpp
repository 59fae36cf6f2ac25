// Folders of the messaging library: their contents and hierarchy tables, and the changes made
// through them (messages made, moved, copied, deleted; folders made, moved, copied, deleted),
// each of which is one transaction of the store.
#include "MapiObjets.h"

#include <algorithm>
#include <functional>

namespace
{
// Bounds both the number of parent links bDessous follows and the depth at which GetHierarchyTable
// stops listing children, so a damaged chain of parents cannot make either loop run forever.
constexpr int PROFONDEUR_MAX = 64;

// The properties a folder computes, for the folder and for its rows in hierarchy tables.
void CalculeesDossier(CMagasinSql& Magasin, int64_t nObjet, int64_t nParent, ProprietesMapi& Props)
{
    // These values overwrite any stored ones under the same ids, so entry identifiers and the type
    // always come from object numbers rather than from saved properties.
    Props[PROP_ID(PR_ENTRYID)] = ValeurOctets(Magasin.Entree(nObjet));
    // The root's parent is the root itself.
    Props[PROP_ID(PR_PARENT_ENTRYID)] =
        ValeurOctets(Magasin.Entree(nParent != 0 ? nParent : nObjet));
    // The store's own entry comes from OBJET_MAGASIN, the same object whose properties
    // bEstStandard reads.
    Props[PROP_ID(PR_STORE_ENTRYID)] = ValeurOctets(Magasin.Entree(OBJET_MAGASIN));
    Props[PROP_ID(PR_OBJECT_TYPE)] = ValeurNombre(PT_LONG, MAPI_FOLDER);
    Props[PROP_ID(PR_DISPLAY_TYPE)] = ValeurNombre(PT_LONG, DT_FOLDER);
    std::vector<int64_t> tab;
    // True only when the listing of child folders succeeds and is not empty; a listing that fails
    // reports no subfolders.
    Props[PROP_ID(PR_SUBFOLDERS)] = ValeurNombre(
        PT_BOOLEAN, Magasin.bEnfants(nObjet, GENRE_DOSSIER, tab) && !tab.empty() ? 1 : 0);
}

// Yields an empty name when the folder's properties cannot be read or hold no Unicode display
// name.
std::u16string sNomDossier(CMagasinSql& Magasin, int64_t nDossier)
{
    ProprietesMapi Props;
    const stValeurMapi* p = nullptr;
    if (Magasin.bLitProprietes(nDossier, Props) &&
        (p = pValeurDeTag(Props, PR_DISPLAY_NAME_W)) != nullptr)
        return p->s;
    return {};
}

// Whether a folder below nParent already has this name (names compare ignoring case).
bool bNomPris(CMagasinSql& Magasin, int64_t nParent, const std::u16string& sNom, int64_t nSauf = 0)
{
    std::vector<int64_t> tab;
    Magasin.bEnfants(nParent, GENRE_DOSSIER, tab);
    // The wanted name is folded once, and each sibling's name is folded as it is read. nSauf skips
    // one folder, so a folder moved into the parent it already has does not collide with itself:
    // moving folder 9, named "Notes", under its own parent finds 9 and passes over it.
    const std::u16string sPlie = PlatformPlie(sNom);
    return std::any_of(tab.begin(), tab.end(), [&](int64_t n) {
        return n != nSauf && PlatformPlie(sNomDossier(Magasin, n)) == sPlie;
    });
}

// Whether nDossier is nAncetre or lies below it.
bool bDessous(CMagasinSql& Magasin, int64_t nDossier, int64_t nAncetre)
{
    // Walks up one parent per step until it meets nAncetre, reaches 0 (above the root) or has
    // taken PROFONDEUR_MAX steps. For folder 7 under 5 under the root, bDessous(7, 5) is true at
    // the second step, and bDessous(5, 7) is false once the root's parent 0 is reached. An
    // unreadable row ends the walk with false.
    for (int i = 0; i < PROFONDEUR_MAX && nDossier != 0; ++i)
    {
        if (nDossier == nAncetre)
            return true;
        stObjetSql Objet;
        if (!Magasin.bLitObjet(nDossier, Objet))
            return false;
        nDossier = Objet.nParent;
    }
    // A chain of parents that does not end is treated as a cycle.
    return nDossier != 0;
}

// Reads the whole property set, replaces only the display name and writes the set back, so callers
// run it inside their open transaction and roll back if it fails.
bool bRenomme(CMagasinSql& Magasin, int64_t nDossier, const std::u16string& sNom)
{
    ProprietesMapi Props;
    if (!Magasin.bLitProprietes(nDossier, Props))
        return false;
    stValeurMapi v;
    v.nType = PT_UNICODE;
    v.s = sNom;
    Props[PROP_ID(PR_DISPLAY_NAME_W)] = std::move(v);
    return Magasin.bEcritProprietes(nDossier, Props);
}

// Accepts 1 to 256 characters. A 256-character name reaches its terminator at n == 256 and passes,
// while a 257th character is refused. A null pointer or an empty text gives false and leaves s
// empty.
bool bTexteBorne(LPCWSTR psz, std::u16string& s)
{
    s.clear();
    if (psz == nullptr)
        return false;
    for (size_t n = 0; psz[n] != 0; ++n)
    {
        if (n >= 256)
            return false;
        s += psz[n];
    }
    return !s.empty();
}
} // namespace

void CDossierMapi::Calculees(ProprietesMapi& Props) const
{
    stObjetSql Objet;
    m_pMagasin->bLitObjet(m_nObjet, Objet);
    // The parent is taken from the stored row, so after a move by CopyFolder the folder reports
    // its new parent.
    CalculeesDossier(*m_pMagasin, m_nObjet, Objet.nParent, Props);
}

// The folder must still exist inside the same transaction that writes its properties; each failure
// after bDebut calls Annule, so no transaction is left open.
HRESULT CDossierMapi::hrEnregistre()
{
    stObjetSql Objet;
    if (!m_pMagasin->bDebut())
        return Echec(MAPI_E_CALL_FAILED, u"SaveChanges: the store is busy");
    if (!m_pMagasin->bLitObjet(m_nObjet, Objet))
    {
        m_pMagasin->Annule();
        return Echec(MAPI_E_OBJECT_DELETED, u"SaveChanges: the folder was deleted");
    }
    if (!m_pMagasin->bEcritProprietes(m_nObjet, m_Proprietes) || !m_pMagasin->bValide())
    {
        m_pMagasin->Annule();
        return Echec(MAPI_E_CALL_FAILED, u"SaveChanges: the folder cannot be written");
    }
    return S_OK;
}

HRESULT CDossierMapi::GetContentsTable(ULONG nDrapeaux, IMAPITable** ppTable)
{
    HRESULT hr;
    if (!bDebutSortie(ppTable, nDrapeaux, MAPI_UNICODE, hr))
        return hr;
    std::vector<int64_t> tabMessages;
    // One message that cannot be read fails the whole table rather than leaving a row out.
    if (!m_pMagasin->bEnfants(m_nObjet, GENRE_MESSAGE, tabMessages))
        return Echec(MAPI_E_CALL_FAILED, u"GetContentsTable: the store cannot be read");
    std::vector<stLigneMapi> tabLignes;
    for (int64_t n : tabMessages)
    {
        stContenuMessage Contenu;
        if (!m_pMagasin->bLitMessage(n, Contenu, false))
            return Echec(MAPI_E_CORRUPT_DATA, u"GetContentsTable: a message cannot be read");
        stLigneMapi Ligne;
        Ligne.Proprietes = std::move(Contenu.Proprietes);
        // Entry identifiers are computed and overwrite whatever the message's stored properties
        // hold under those ids; recipients go to the row's own list, not into its properties.
        Ligne.Proprietes[PROP_ID(PR_ENTRYID)] = ValeurOctets(m_pMagasin->Entree(n));
        Ligne.Proprietes[PROP_ID(PR_PARENT_ENTRYID)] = ValeurOctets(m_pMagasin->Entree(m_nObjet));
        Ligne.Proprietes[PROP_ID(PR_STORE_ENTRYID)] =
            ValeurOctets(m_pMagasin->Entree(OBJET_MAGASIN));
        Ligne.Proprietes[PROP_ID(PR_OBJECT_TYPE)] = ValeurNombre(PT_LONG, MAPI_MESSAGE);
        for (stSousObjet& Destinataire : Contenu.tabDestinataires)
            Ligne.tabDestinataires.push_back(std::move(Destinataire.Proprietes));
        tabLignes.push_back(std::move(Ligne));
    }
    *ppTable = pNouvelleTable(std::move(tabLignes),
                              {PR_ENTRYID, PR_OBJECT_TYPE, PR_MESSAGE_CLASS_W, PR_SUBJECT_W,
                               PR_MESSAGE_FLAGS, PR_MESSAGE_DELIVERY_TIME, PR_SENDER_NAME_W},
                              true);
    // A null table is taken as an allocation failure.
    return *ppTable != nullptr ? S_OK : Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"out of memory");
}

HRESULT CDossierMapi::GetHierarchyTable(ULONG nDrapeaux, IMAPITable** ppTable)
{
    HRESULT hr;
    if (!bDebutSortie(ppTable, nDrapeaux, MAPI_UNICODE | CONVENIENT_DEPTH, hr))
        return hr;
    // Children in order, each followed by its own when the whole depth is asked for.
    std::vector<stLigneMapi> tabLignes;
    // A depth-first walk with an explicit stack. The start entry is this folder at depth -1, which
    // gives no row, so its children appear at depth 0.
    struct stAFaire
    {
        int64_t nDossier;
        int nProfondeur;
    };
    std::vector<stAFaire> tabPile{{m_nObjet, -1}};
    while (!tabPile.empty())
    {
        const stAFaire Courant = tabPile.back();
        tabPile.pop_back();
        if (Courant.nProfondeur >= 0)
        {
            stLigneMapi Ligne;
            if (!m_pMagasin->bLitProprietes(Courant.nDossier, Ligne.Proprietes))
                return Echec(MAPI_E_CORRUPT_DATA, u"GetHierarchyTable: a folder cannot be read");
            stObjetSql Objet;
            m_pMagasin->bLitObjet(Courant.nDossier, Objet);
            CalculeesDossier(*m_pMagasin, Courant.nDossier, Objet.nParent, Ligne.Proprietes);
            Ligne.Proprietes[PROP_ID(PR_DEPTH)] = ValeurNombre(PT_LONG, Courant.nProfondeur);
            tabLignes.push_back(std::move(Ligne));
        }
        // Without CONVENIENT_DEPTH only the start entry is expanded, giving just the direct
        // children. With it, each folder is expanded until depth PROFONDEUR_MAX, so no row lies
        // deeper than 64.
        const bool bDescend = Courant.nProfondeur < 0 || (nDrapeaux & CONVENIENT_DEPTH) != 0;
        if (!bDescend || Courant.nProfondeur >= PROFONDEUR_MAX)
            continue;
        std::vector<int64_t> tabEnfants;
        if (!m_pMagasin->bEnfants(Courant.nDossier, GENRE_DOSSIER, tabEnfants))
            return Echec(MAPI_E_CALL_FAILED, u"GetHierarchyTable: the store cannot be read");
        // Pushed in reverse so that they are popped in the store's order. With children A and B,
        // and A1 under A, the whole depth gives rows A (0), A1 (1), B (0).
        for (auto it = tabEnfants.rbegin(); it != tabEnfants.rend(); ++it)
            tabPile.push_back({*it, Courant.nProfondeur + 1});
    }
    *ppTable = pNouvelleTable(std::move(tabLignes),
                              {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEPTH, PR_OBJECT_TYPE,
                               PR_SUBFOLDERS, PR_CONTAINER_CLASS_W},
                              false);
    return *ppTable != nullptr ? S_OK : Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"out of memory");
}

HRESULT CDossierMapi::OpenEntry(ULONG cb, LPENTRYID pEntree, const IID* pIid, ULONG, ULONG* pnType,
                                IUnknown** ppObjet)
{
    if (!bSortiesOuverture(pnType, ppObjet))
        return MAPI_E_INVALID_PARAMETER;
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    UidMagasin Uid;
    int64_t nObjet = m_nObjet;
    // A zero-length entry opens this folder itself. Any other entry must parse and carry this
    // store's uid, but it may name any object of the store, not only one below this folder.
    if (cb != 0 && (!bLitEntree(cb, pEntree, Uid, nObjet) || Uid != m_pMagasin->Uid()))
        return Echec(MAPI_E_INVALID_ENTRYID, u"OpenEntry: not an entry of this store");
    hr = hrOuvreObjetMapi(m_pMagasin, nObjet, pIid, pnType, ppObjet);
    // Failures are wrapped with a message of their own; success codes, warnings included, pass
    // through unchanged.
    return FAILED(hr) ? Echec(hr, u"OpenEntry: the entry cannot be opened") : hr;
}

HRESULT CDossierMapi::CreateMessage(const IID* pIid, ULONG, IMessage** ppMessage)
{
    if (ppMessage == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppMessage = nullptr;
    // A null interface id is accepted as asking for a message.
    if (pIid != nullptr && !(*pIid == IID_IMessage) && !(*pIid == IID_IMAPIProp))
        return Echec(MAPI_E_INTERFACE_NOT_SUPPORTED, u"CreateMessage: not a message interface");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    // The number is taken now, so the message has its identifier before it is saved; until then
    // nothing sees it.
    if (!m_pMagasin->bDebut())
        return Echec(MAPI_E_CALL_FAILED, u"CreateMessage: the store is busy");
    // The new row is committed at once, in its own transaction, with state ETAT_NOUVEAU. nMessage
    // refuses that state, so the message cannot be copied, moved or deleted through a folder while
    // it keeps that state.
    const int64_t n = m_pMagasin->nInsere(GENRE_MESSAGE, m_nObjet, ETAT_NOUVEAU);
    if (n == 0 || !m_pMagasin->bValide())
    {
        m_pMagasin->Annule();
        return Echec(MAPI_E_CALL_FAILED, u"CreateMessage: the store cannot be written");
    }
    auto* p = new (std::nothrow) CMessageMapi(m_pMagasin, n, m_nObjet, true);
    if (p == nullptr)
    {
        // The row is removed again only when a second transaction can be begun; if deleting or
        // committing fails, that transaction is rolled back.
        if (m_pMagasin->bDebut() && (!m_pMagasin->bSupprime(n) || !m_pMagasin->bValide()))
            m_pMagasin->Annule();
        return Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"out of memory");
    }
    *ppMessage = p;
    return S_OK;
}

CDossierMapi* CDossierMapi::pDestination(LPVOID p) const
{
    // The pointer is taken to be an IMAPIFolder and accepted only if it is one of these folders
    // over the very same store object; a folder of another store gives null.
    auto* pDossier = dynamic_cast<CDossierMapi*>(static_cast<IMAPIFolder*>(p));
    return pDossier != nullptr && pDossier->m_pMagasin == m_pMagasin ? pDossier : nullptr;
}

HRESULT CDossierMapi::CopyMessages(LPENTRYLIST pListe, const IID*, LPVOID pDestination, ULONG,
                                   LPMAPIPROGRESS, ULONG nDrapeaux)
{
    if (pListe == nullptr || pDestination == nullptr ||
        (pListe->cValues > 0 && pListe->lpbin == nullptr))
        return MAPI_E_INVALID_PARAMETER;
    // MESSAGE_MOVE is the only flag allowed; without it the messages are copied.
    if ((nDrapeaux & ~MESSAGE_MOVE) != 0)
        return Echec(MAPI_E_UNKNOWN_FLAGS, u"CopyMessages: unknown flags");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    CDossierMapi* pVers = this->pDestination(pDestination);
    if (pVers == nullptr)
        return Echec(MAPI_E_NO_SUPPORT, u"CopyMessages: the destination is in another store");
    if (!m_pMagasin->bDebut())
        return Echec(MAPI_E_CALL_FAILED, u"CopyMessages: the store is busy");
    stObjetSql Destination;
    // Checked inside the transaction, so the destination is known to be a folder row when the copy
    // or move begins.
    if (!m_pMagasin->bLitObjet(pVers->m_nObjet, Destination) || Destination.nGenre != GENRE_DOSSIER)
    {
        m_pMagasin->Annule();
        return Echec(MAPI_E_OBJECT_DELETED, u"CopyMessages: the destination was deleted");
    }
    const bool bDeplace = (nDrapeaux & MESSAGE_MOVE) != 0;
    // The transaction opened above is closed by hrMessages. A move gives each message state
    // ETAT_NORMAL in the destination, and a copy counts as failed when nCopie returns 0.
    return hrMessages(pListe, u"CopyMessages: the store cannot be written", [&](int64_t n) {
        return bDeplace ? m_pMagasin->bDeplace(n, pVers->m_nObjet, ETAT_NORMAL)
                        : m_pMagasin->nCopie(n, pVers->m_nObjet, false) != 0;
    });
}

HRESULT CDossierMapi::DeleteMessages(LPENTRYLIST pListe, ULONG, LPMAPIPROGRESS, ULONG nDrapeaux)
{
    if (pListe == nullptr || (pListe->cValues > 0 && pListe->lpbin == nullptr))
        return MAPI_E_INVALID_PARAMETER;
    // Any flag is refused.
    if (nDrapeaux != 0)
        return Echec(MAPI_E_UNKNOWN_FLAGS, u"DeleteMessages: unknown flags");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    if (!m_pMagasin->bDebut())
        return Echec(MAPI_E_CALL_FAILED, u"DeleteMessages: the store is busy");
    return hrMessages(pListe, u"DeleteMessages: the store cannot be written",
                      [&](int64_t n) { return m_pMagasin->bSupprime(n); });
}

// Needs a transaction already begun by the caller. Entries that do not resolve to a message of
// this folder are skipped and turn the result into MAPI_W_PARTIAL_COMPLETION, while the first
// failing action rolls back all earlier ones. For three entries where the second belongs to
// another folder, the first and third are acted on and committed, and the warning is returned. An
// empty list still commits and returns S_OK.
HRESULT CDossierMapi::hrMessages(LPENTRYLIST pListe, const char16_t* pszEchec,
                                 const std::function<bool(int64_t)>& Action)
{
    bool bPartiel = false;
    for (ULONG i = 0; i < pListe->cValues; ++i)
    {
        const int64_t n = nMessage(pListe->lpbin[i]);
        if (n == 0)
            bPartiel = true;
        else if (!Action(n))
        {
            m_pMagasin->Annule();
            return Echec(MAPI_E_CALL_FAILED, pszEchec);
        }
    }
    if (!m_pMagasin->bValide())
        return Echec(MAPI_E_CALL_FAILED, pszEchec);
    return bPartiel ? MAPI_W_PARTIAL_COMPLETION : S_OK;
}

HRESULT CDossierMapi::CreateFolder(ULONG nType, LPWSTR pszNom, LPWSTR, const IID* pIid,
                                   ULONG nDrapeaux, IMAPIFolder** ppDossier)
{
    if (ppDossier == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppDossier = nullptr;
    std::u16string sNom;
    // The name is checked first, so an empty or over-long name is reported before a wrong type,
    // flags or interface.
    if (!bTexteBorne(pszNom, sNom))
        return Echec(MAPI_E_INVALID_PARAMETER, u"CreateFolder: the name is empty or too long");
    if (nType != FOLDER_GENERIC)
        return Echec(MAPI_E_NO_SUPPORT, u"CreateFolder: only generic folders");
    if ((nDrapeaux & ~MAPI_UNICODE) != 0)
        return Echec(MAPI_E_UNKNOWN_FLAGS, u"CreateFolder: unknown flags");
    if (pIid != nullptr && !(*pIid == IID_IMAPIFolder) && !(*pIid == IID_IMAPIContainer) &&
        !(*pIid == IID_IMAPIProp))
        return Echec(MAPI_E_INTERFACE_NOT_SUPPORTED, u"CreateFolder: not a folder interface");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    if (!m_pMagasin->bDebut())
        return Echec(MAPI_E_CALL_FAILED, u"CreateFolder: the store is busy");
    // The name test and the insertion share one transaction, and siblings' names are compared
    // folded, so "Projets" and "PROJETS" collide.
    if (bNomPris(*m_pMagasin, m_nObjet, sNom))
    {
        m_pMagasin->Annule();
        return Echec(MAPI_E_COLLISION, u"CreateFolder: a folder of that name exists");
    }
    const int64_t n = m_pMagasin->nInsere(GENRE_DOSSIER, m_nObjet, ETAT_NORMAL);
    // The row is inserted, named and committed before it is opened; if opening then fails, the
    // folder stays in the store.
    if (n == 0 || !bRenomme(*m_pMagasin, n, sNom) || !m_pMagasin->bValide())
    {
        m_pMagasin->Annule();
        return Echec(MAPI_E_CALL_FAILED, u"CreateFolder: the store cannot be written");
    }
    IUnknown* pObjet = nullptr;
    hr = hrOuvreObjetMapi(m_pMagasin, n, &IID_IMAPIFolder, nullptr, &pObjet);
    if (FAILED(hr))
        return Echec(hr, u"CreateFolder: the new folder cannot be opened");
    *ppDossier = static_cast<IMAPIFolder*>(pObjet);
    return S_OK;
}

int64_t CDossierMapi::nMessage(const SBinary& Entree)
{
    UidMagasin Uid;
    int64_t n;
    stObjetSql Objet;
    // Returns 0 for any entry that does not parse, belongs to another store, is not a message,
    // lies in another folder, or has a state other than ETAT_NORMAL or ETAT_SOUMIS. A message made
    // by CreateMessage and still in ETAT_NOUVEAU is therefore treated as not found.
    if (!bLitEntree(Entree.cb, Entree.lpb, Uid, n) || Uid != m_pMagasin->Uid() ||
        !m_pMagasin->bLitObjet(n, Objet) || Objet.nGenre != GENRE_MESSAGE ||
        Objet.nParent != m_nObjet || (Objet.nEtat != ETAT_NORMAL && Objet.nEtat != ETAT_SOUMIS))
        return 0;
    return n;
}

bool CDossierMapi::bEstStandard(int64_t nDossier)
{
    if (nDossier == m_pMagasin->nReception())
        return true;
    ProprietesMapi Props;
    // When the store's own properties cannot be read, every folder counts as standard, so deleting
    // or moving it is refused.
    if (!m_pMagasin->bLitProprietes(OBJET_MAGASIN, Props))
        return true;
    for (ULONG nTag : {PR_IPM_SUBTREE_ENTRYID, PR_IPM_OUTBOX_ENTRYID, PR_IPM_SENTMAIL_ENTRYID,
                       PR_IPM_WASTEBASKET_ENTRYID})
    {
        const stValeurMapi* p = pValeurDeTag(Props, nTag);
        // Compared by entry bytes, because the store keeps these folders as entry identifiers; the
        // folder's own entry is computed for each comparison.
        if (p != nullptr && p->o == m_pMagasin->Entree(nDossier))
            return true;
    }
    return false;
}

// Only a folder directly below this one is accepted; unlike nMessage, no state is checked.
int64_t CDossierMapi::nSousDossier(ULONG cb, LPENTRYID pEntree)
{
    UidMagasin Uid;
    int64_t n;
    stObjetSql Objet;
    if (!bLitEntree(cb, pEntree, Uid, n) || Uid != m_pMagasin->Uid() ||
        !m_pMagasin->bLitObjet(n, Objet) || Objet.nGenre != GENRE_DOSSIER ||
        Objet.nParent != m_nObjet)
        return 0;
    return n;
}

HRESULT CDossierMapi::DeleteFolder(ULONG cb, LPENTRYID pEntree, ULONG, LPMAPIPROGRESS,
                                   ULONG nDrapeaux)
{
    if ((nDrapeaux & ~(DEL_MESSAGES | DEL_FOLDERS)) != 0)
        return Echec(MAPI_E_UNKNOWN_FLAGS, u"DeleteFolder: unknown flags");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    if (!m_pMagasin->bDebut())
        return Echec(MAPI_E_CALL_FAILED, u"DeleteFolder: the store is busy");
    // The lookup and the checks run inside the transaction begun above. Each failure below only
    // sets hr, and the single Annule at the end closes the transaction.
    const int64_t n = nSousDossier(cb, pEntree);
    std::vector<int64_t> tabDossiers;
    std::vector<int64_t> tabMessages;
    // The checks run in order, and the first that fails decides the code. A folder holding
    // messages but no subfolders needs DEL_MESSAGES, and a standard folder is refused whatever the
    // flags.
    hr = S_OK;
    if (n == 0)
        hr = Echec(MAPI_E_NOT_FOUND, u"DeleteFolder: not a subfolder of this folder");
    else if (bEstStandard(n))
        hr = Echec(MAPI_E_NO_ACCESS, u"DeleteFolder: a standard folder stays");
    else if (!m_pMagasin->bEnfants(n, GENRE_DOSSIER, tabDossiers) ||
             !m_pMagasin->bEnfants(n, GENRE_MESSAGE, tabMessages))
        hr = Echec(MAPI_E_CALL_FAILED, u"DeleteFolder: the store cannot be read");
    else if (!tabDossiers.empty() && (nDrapeaux & DEL_FOLDERS) == 0)
        hr = Echec(MAPI_E_HAS_FOLDERS, u"DeleteFolder: the folder has subfolders");
    else if (!tabMessages.empty() && (nDrapeaux & DEL_MESSAGES) == 0)
        hr = Echec(MAPI_E_HAS_MESSAGES, u"DeleteFolder: the folder has messages");
    else if (!m_pMagasin->bSupprime(n) || !m_pMagasin->bValide())
        hr = Echec(MAPI_E_CALL_FAILED, u"DeleteFolder: the store cannot be written");
    if (FAILED(hr))
        m_pMagasin->Annule();
    return hr;
}

HRESULT CDossierMapi::CopyFolder(ULONG cb, LPENTRYID pEntree, const IID*, LPVOID pDestination,
                                 LPWSTR pszNouveauNom, ULONG, LPMAPIPROGRESS, ULONG nDrapeaux)
{
    if (pDestination == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    if ((nDrapeaux & ~(MAPI_UNICODE | COPY_SUBFOLDERS | FOLDER_MOVE)) != 0)
        return Echec(MAPI_E_UNKNOWN_FLAGS, u"CopyFolder: unknown flags");
    std::u16string sNouveau;
    // A new name, when given, must meet the same bounds as in CreateFolder; without one, the copy
    // or the moved folder keeps the source's name.
    if (pszNouveauNom != nullptr && !bTexteBorne(pszNouveauNom, sNouveau))
        return Echec(MAPI_E_INVALID_PARAMETER, u"CopyFolder: the new name is empty or too long");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    CDossierMapi* pVers = this->pDestination(pDestination);
    if (pVers == nullptr)
        return Echec(MAPI_E_NO_SUPPORT, u"CopyFolder: the destination is in another store");
    if (!m_pMagasin->bDebut())
        return Echec(MAPI_E_CALL_FAILED, u"CopyFolder: the store is busy");
    const bool bDeplace = (nDrapeaux & FOLDER_MOVE) != 0;
    const int64_t n = nSousDossier(cb, pEntree);
    // Read only when n is not zero; the empty value for a missing folder is never used, because
    // that case fails first.
    const std::u16string sNom = n == 0                     ? u""
                                : pszNouveauNom != nullptr ? sNouveau
                                                           : sNomDossier(*m_pMagasin, n);
    stObjetSql Destination;
    int64_t nCopie = 0;
    hr = S_OK;
    if (n == 0)
        hr = Echec(MAPI_E_NOT_FOUND, u"CopyFolder: not a subfolder of this folder");
    else if (!m_pMagasin->bLitObjet(pVers->m_nObjet, Destination) ||
             Destination.nGenre != GENRE_DOSSIER)
        hr = Echec(MAPI_E_OBJECT_DELETED, u"CopyFolder: the destination was deleted");
    else if (bDeplace && bEstStandard(n))
        hr = Echec(MAPI_E_NO_ACCESS, u"CopyFolder: a standard folder stays");
    else if (bDessous(*m_pMagasin, pVers->m_nObjet, n))
        hr = Echec(MAPI_E_FOLDER_CYCLE, u"CopyFolder: the destination lies in the folder");
    else if (bNomPris(*m_pMagasin, pVers->m_nObjet, sNom, bDeplace ? n : 0))
        hr = Echec(MAPI_E_COLLISION, u"CopyFolder: a folder of that name exists there");
    else if (bDeplace ? !m_pMagasin->bDeplace(n, pVers->m_nObjet, ETAT_NORMAL)
                      : (nCopie = m_pMagasin->nCopie(n, pVers->m_nObjet,
                                                     (nDrapeaux & COPY_SUBFOLDERS) != 0)) == 0)
        hr = Echec(MAPI_E_CALL_FAILED, u"CopyFolder: the store cannot be written");
    else if (!bRenomme(*m_pMagasin, bDeplace ? n : nCopie, sNom) || !m_pMagasin->bValide())
        hr = Echec(MAPI_E_CALL_FAILED, u"CopyFolder: the store cannot be written");
    // A failure at any step above leaves the transaction open, so one Annule here closes it.
    if (FAILED(hr))
        m_pMagasin->Annule();
    return hr;
}
