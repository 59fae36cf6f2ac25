// Messages of the messaging library with their recipients and attachments, and the streams over
// their properties. A message is read whole when it is opened and written whole, in one
// transaction, by SaveChanges or SubmitMessage; a kill in between leaves the store as it was.
#include "MapiFichiersValeurs.h"
#include "MapiObjets.h"

#include <algorithm>

// True for the ids that the objects fill in themselves through Calculees (entry identifiers,
// object type, depth, row id, attachment number and the like). SetProps reports these as
// MAPI_E_COMPUTED, DeleteProps and OpenProperty refuse them, and ModifyRecipients drops them
// without a word.
bool bProprieteCalculee(ULONG nId)
{
    switch (nId)
    {
    case PROP_ID(PR_ENTRYID):
    case PROP_ID(PR_OBJECT_TYPE):
    case PROP_ID(PR_STORE_ENTRYID):
    case PROP_ID(PR_PARENT_ENTRYID):
    case PROP_ID(PR_SUBFOLDERS):
    case PROP_ID(PR_DEPTH):
    case PROP_ID(PR_DISPLAY_TYPE):
    case PROP_ID(PR_DEFAULT_STORE):
    case PROP_ID(PR_ROWID):
    case PROP_ID(PR_ATTACH_NUM):
        return true;
    default:
        return false;
    }
}

// True with nothing allocated when there are no problems or the caller passed no pointer, so
// *ppProblemes keeps whatever the caller set; SetProps and DeleteProps null it first.
bool bProblemes(const std::vector<SPropProblem>& tabProblemes, LPSPropProblemArray* ppProblemes)
{
    if (ppProblemes == nullptr || tabProblemes.empty())
        return true;
    void* p = nullptr;
    // The header up to aProblem, then one SPropProblem per entry: three problems take the header
    // plus three entries.
    const size_t nOctets =
        offsetof(SPropProblemArray, aProblem) + tabProblemes.size() * sizeof(SPropProblem);
    // On failure *ppProblemes is not written, and the caller reports out of memory before changing
    // any property.
    if (MapiAlloue(static_cast<ULONG>(nOctets), &p) != S_OK)
        return false;
    auto* pProblemes = static_cast<SPropProblemArray*>(p);
    pProblemes->cProblem = static_cast<ULONG>(tabProblemes.size());
    std::copy(tabProblemes.begin(), tabProblemes.end(), pProblemes->aProblem);
    *ppProblemes = pProblemes;
    return true;
}

namespace
{
// What a stream reads ahead of a value's file.
constexpr size_t FENETRE_FLUX = 256 * 1024;

// The Outbox, or the Sent Items folder, of a store, from its own properties.
int64_t nDossierDuMagasin(CMagasinSql& Magasin, ULONG nTag)
{
    ProprietesMapi Props;
    UidMagasin Uid;
    int64_t nObjet = 0;
    const stValeurMapi* p = nullptr;
    // Each way of failing gives 0, which is the value SubmitMessage treats as no folder: the
    // store's properties cannot be read, the tag is absent, the entry cannot be parsed, or the
    // entry names another store.
    if (!Magasin.bLitProprietes(OBJET_MAGASIN, Props) ||
        (p = pValeurDeTag(Props, nTag)) == nullptr ||
        !bLitEntree(static_cast<ULONG>(p->o.size()), p->o.data(), Uid, nObjet) ||
        Uid != Magasin.Uid())
        return 0;
    return nObjet;
}
} // namespace

CFluxMapi::CFluxMapi(IUnknown* pProprietaire, ProprietesMapi& Proprietes, ULONG nTag,
                     bool bEcriture, bool bVide, std::function<HRESULT(bool)> Valeurs)
    : m_pProprietaire(pProprietaire), m_Proprietes(Proprietes), m_Valeurs(std::move(Valeurs)),
      m_nTag(nTag), m_bEcriture(bEcriture)
{
    // m_Proprietes is a reference into the owner's map, so the stream keeps the owner alive until
    // its destructor releases it.
    m_pProprietaire->AddRef();
    // MAPI_CREATE replaces any current value with an empty one of the tag's type, whatever type
    // the old value had.
    if (bVide)
    {
        stValeurMapi v;
        v.nType = PROP_TYPE(nTag);
        m_Proprietes[PROP_ID(nTag)] = std::move(v);
    }
    else if (const stValeurMapi* p = pValeurDeTag(m_Proprietes, nTag); p != nullptr)
    {
        // A text is copied as UTF-16 with the low byte first, so u'A' (0x0041) gives the bytes
        // 0x41 then 0x00. A binary is not copied here, because Octets works on the property's own
        // bytes.
        for (char16_t c : p->s)
        {
            m_Octets.push_back(static_cast<BYTE>(c));
            m_Octets.push_back(static_cast<BYTE>(c >> 8));
        }
    }
}

CFluxMapi::~CFluxMapi()
{
    m_pProprietaire->Release();
}

// For a text this returns the stream's copy. For a binary it returns the bytes inside the map
// entry, so reads and writes work on the property directly.
OctetsMapi& CFluxMapi::Octets()
{
    if (PROP_TYPE(m_nTag) != PT_BINARY)
        return m_Octets;
    // The object's value, made again if a SetProps gave the property another type meanwhile.
    stValeurMapi& v = m_Proprietes[PROP_ID(m_nTag)];
    if (v.nType != PT_BINARY)
        v = ValeurOctets({});
    return v.o;
}

HRESULT CFluxMapi::Read(void* pv, ULONG cb, ULONG* pcbLus)
{
    if (pcbLus != nullptr)
        *pcbLus = 0;
    // A null buffer is accepted only for a read of zero bytes.
    if (pv == nullptr && cb > 0)
        return MAPI_E_INVALID_PARAMETER;
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    // false: the object gets its values back without loading bytes left in files, so a deferred
    // binary takes the windowed path below.
    if (FAILED(hr = m_Valeurs(false)))
        return Echec(hr, u"Read: the value cannot be read");
    // Bytes left in their file are read from it.
    const auto it = m_Proprietes.find(PROP_ID(m_nTag));
    size_t n = 0;
    if (PROP_TYPE(m_nTag) == PT_BINARY && it != m_Proprietes.end() && it->second.bDiffere)
    {
        // The stream's checksum is of its own reads of that file, from its first byte.
        if (m_sFenetre != it->second.sFichier)
            m_Somme = CSommeValeur{};
        // The window is filled again when the value now points to another file, or when the
        // position lies outside [m_nFenetre, m_nFenetre + size). Example: a window of 262144 bytes
        // from 0 and a position of 262144 gives a new read at 262144.
        if (m_sFenetre != it->second.sFichier || m_nPosition < m_nFenetre ||
            m_nPosition >= m_nFenetre + m_Fenetre.size())
        {
            // Read through the same check as a read of the whole value: the file's size checked
            // when it was opened, its checksum by the read that reaches its end.
            size_t nLus = 0;
            bool bCorrompu = false;
            // At least cb, so a single call is always served by one window. A read of 1 MiB makes
            // a window of 1 MiB.
            m_Fenetre.resize(std::max<size_t>(cb, FENETRE_FLUX));
            if (it->second.pOuvert == nullptr ||
                !it->second.pOuvert->bLitA(m_nPosition, m_Fenetre.data(), m_Fenetre.size(), nLus,
                                           bCorrompu, m_Somme))
            {
                // An emptied window means the next Read goes back to the file instead of serving
                // stale bytes.
                m_Fenetre.clear();
                return bCorrompu ? Echec(MAPI_E_CORRUPT_DATA, u"Read: the value's file is damaged")
                                 : Echec(MAPI_E_CALL_FAILED, u"Read: the value cannot be read");
            }
            // Near the end of the file fewer bytes come back. A window that ends at the file's
            // end, asked for the next position, is filled again with 0 bytes.
            m_Fenetre.resize(nLus);
            m_nFenetre = m_nPosition;
            m_sFenetre = it->second.sFichier;
        }
        const size_t nDans = m_nPosition - m_nFenetre;
        // When the position is at or past the window's end, 0 bytes are copied. Read then returns
        // S_OK with 0 read, which marks the end of the stream.
        n = nDans < m_Fenetre.size() ? std::min<size_t>(cb, m_Fenetre.size() - nDans) : 0;
        std::copy_n(m_Fenetre.begin() + static_cast<std::ptrdiff_t>(nDans), n,
                    static_cast<BYTE*>(pv));
    }
    else
    {
        const OctetsMapi& o = Octets();
        // Reading past the end is not an error: it gives 0 bytes and the position does not move.
        n = m_nPosition < o.size() ? std::min<size_t>(cb, o.size() - m_nPosition) : 0;
        std::copy_n(o.begin() + static_cast<std::ptrdiff_t>(m_nPosition), n,
                    static_cast<BYTE*>(pv));
    }
    // The position moves by the bytes actually copied, never by cb.
    m_nPosition += n;
    if (pcbLus != nullptr)
        *pcbLus = static_cast<ULONG>(n);
    return S_OK;
}

HRESULT CFluxMapi::Write(const void* pv, ULONG cb, ULONG* pcbEcrits)
{
    if (pcbEcrits != nullptr)
        *pcbEcrits = 0;
    if (pv == nullptr && cb > 0)
        return MAPI_E_INVALID_PARAMETER;
    if (!m_bEcriture)
        return Echec(MAPI_E_NO_ACCESS, u"Write: the stream was opened for reading");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    // The order avoids unsigned overflow. Example with a limit M: position M-10 and cb 20 gives 20
    // > 10, so the write is refused before any byte changes.
    if (m_nPosition > TAILLE_VALEUR_MAPI_MAX || cb > TAILLE_VALEUR_MAPI_MAX - m_nPosition)
        return Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"Write: the property would be too large");
    // true: deferred bytes are loaded into memory, because the write changes them in place.
    if (FAILED(hr = m_Valeurs(true)))
        return Echec(hr, u"Write: the value cannot be read");
    OctetsMapi& o = Octets();
    // Its bytes change: no longer those of the file it was read from.
    if (PROP_TYPE(m_nTag) == PT_BINARY)
        m_Proprietes[PROP_ID(m_nTag)].sFichier.clear();
    const size_t nDebut = m_nPosition;
    // What lies past the end is appended (no zeroes written first, the growth geometric).
    const auto* p = static_cast<const BYTE*>(pv);
    // The part of the write that overwrites existing bytes. Example: size 10, position 8, cb 5
    // gives 2 bytes overwritten and 3 appended.
    const size_t nDedans =
        m_nPosition < o.size() ? std::min<size_t>(cb, o.size() - m_nPosition) : 0;
    // If the value shrank under the stream, for example through a SetProps, the gap up to the
    // position is filled with zero bytes.
    if (m_nPosition > o.size())
        o.resize(m_nPosition);
    std::copy_n(p, nDedans, o.begin() + static_cast<std::ptrdiff_t>(m_nPosition));
    // Past a mebibyte the room grows fourfold, within the largest value: a value of megabytes
    // written block by block is moved twice rather than four times. Room never written is
    // never touched.
    if (const size_t nFin = o.size() + (cb - nDedans);
        nFin > o.capacity() && o.capacity() >= 1 << 20)
        o.reserve(
            std::max<size_t>(nFin, std::min<size_t>(o.capacity() * 4, TAILLE_VALEUR_MAPI_MAX)));
    o.insert(o.end(), p + nDedans, p + cb);
    m_nPosition += cb;
    if (PROP_TYPE(m_nTag) != PT_BINARY)
    {
        // The text follows the stream with the characters this write touched: whole ones only,
        // an odd last byte waits for the next write.
        stValeurMapi& v = m_Proprietes[PROP_ID(m_nTag)];
        // All of it when a SetProps changed the property meanwhile.
        const size_t nPremier = v.nType == PT_UNICODE && v.s.size() >= nDebut / 2 ? nDebut / 2 : 0;
        if (v.nType != PT_UNICODE)
            v = ValeurTexte(u"");
        // Only whole characters count. With 9 bytes the text has 4 characters, and byte 8 waits
        // for the next write.
        v.s.resize(o.size() / 2);
        // With the example above, m_nPosition is 9, so characters 2 and 3 are rebuilt from bytes 4
        // to 7.
        for (size_t i = nPremier; i < v.s.size() && 2 * i < m_nPosition; ++i)
            v.s[i] = static_cast<char16_t>(o[2 * i] | (o[2 * i + 1] << 8));
    }
    if (pcbEcrits != nullptr)
        *pcbEcrits = cb;
    return S_OK;
}

// Writes reach the property as they are made, so there is nothing to flush. The value is stored
// only by the owner's SaveChanges.
HRESULT CFluxMapi::Commit(DWORD)
{
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    return m_bEcriture ? S_OK
                       : Echec(MAPI_E_NO_ACCESS, u"Commit: the stream was opened for reading");
}

bool CMessageMapi::bCharge()
{
    // A message reserved by CreateMessage has no content stored yet, so there is nothing to read.
    if (m_bNouveau)
        return true;
    // Attachments' bytes kept in files are read when the attachment is opened.
    stContenuMessage Contenu;
    if (!m_pMagasin->bLitMessage(m_nObjet, Contenu, true, true))
        return false;
    m_Proprietes = std::move(Contenu.Proprietes);
    m_tabDestinataires = std::move(Contenu.tabDestinataires);
    m_tabPieces = std::move(Contenu.tabPieces);
    // New attachments are numbered after the highest loaded one. With numbers 0 and 3 the next is
    // 4; numbers are never reused.
    for (const stSousObjet& Piece : m_tabPieces)
        m_nProchainePiece = std::max(m_nProchainePiece, Piece.nNumero + 1);
    return true;
}

CMessageMapi::~CMessageMapi()
{
    // A message made and never saved leaves nothing behind.
    if (m_bNouveau && m_pMagasin->bDebut())
    {
        // The deletion and its commit are one transaction, which is rolled back on failure. If
        // bDebut fails the reserved message stays in the store.
        if (!m_pMagasin->bSupprime(m_nObjet) || !m_pMagasin->bValide())
            m_pMagasin->Annule();
    }
}

void CMessageMapi::Calculees(ProprietesMapi& Props) const
{
    // Computed on each request from the object's numbers; these values never go into m_Proprietes.
    Props[PROP_ID(PR_ENTRYID)] = ValeurOctets(m_pMagasin->Entree(m_nObjet));
    Props[PROP_ID(PR_PARENT_ENTRYID)] = ValeurOctets(m_pMagasin->Entree(m_nDossier));
    Props[PROP_ID(PR_STORE_ENTRYID)] = ValeurOctets(m_pMagasin->Entree(OBJET_MAGASIN));
    Props[PROP_ID(PR_OBJECT_TYPE)] = ValeurNombre(PT_LONG, MAPI_MESSAGE);
}

bool CMessageMapi::bEcrit(int64_t nDossier, int nEtat)
{
    stObjetSql Objet;
    // Checked inside the caller's transaction: a message that was deleted, or whose object is no
    // longer a message, is not written.
    if (!m_pMagasin->bLitObjet(m_nObjet, Objet) || Objet.nGenre != GENRE_MESSAGE)
        return false;
    // The whole message is written (properties, recipients and attachments), then placed in the
    // folder with the given state. The caller commits or rolls back both together.
    return m_pMagasin->bEcritMessage(m_nObjet, m_Proprietes, m_tabDestinataires, m_tabPieces) &&
           m_pMagasin->bDeplace(m_nObjet, nDossier, nEtat);
}

HRESULT CMessageMapi::hrEnregistre()
{
    if (!m_pMagasin->bDebut())
        return Echec(MAPI_E_CALL_FAILED, u"SaveChanges: the store is busy");
    stObjetSql Objet;
    // The message was deleted while it was open. The empty transaction is rolled back so the store
    // is free again.
    if (!m_pMagasin->bLitObjet(m_nObjet, Objet))
    {
        m_pMagasin->Annule();
        return Echec(MAPI_E_OBJECT_DELETED, u"SaveChanges: the message was deleted");
    }
    // A new message goes into its reserved folder with the normal state. A saved one stays in the
    // folder and state the store now holds, which may have changed since it was opened.
    const int nEtat = m_bNouveau ? ETAT_NORMAL : Objet.nEtat;
    if (!bEcrit(m_bNouveau ? m_nDossier : Objet.nParent, nEtat) || !m_pMagasin->bValide())
    {
        m_pMagasin->Annule();
        return Echec(MAPI_E_CALL_FAILED, u"SaveChanges: the message cannot be written");
    }
    // Updated only after the commit, so a failed save leaves the object as it was.
    m_nDossier = m_bNouveau ? m_nDossier : Objet.nParent;
    m_bNouveau = false;
    return S_OK;
}

HRESULT CMessageMapi::SubmitMessage(ULONG)
{
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    // Looked up before the transaction begins; a store with no Outbox changes nothing.
    const int64_t nSortie = nDossierDuMagasin(*m_pMagasin, PR_IPM_OUTBOX_ENTRYID);
    if (nSortie == 0)
        return Echec(MAPI_E_NOT_FOUND, u"SubmitMessage: the store has no Outbox");
    if (!m_pMagasin->bDebut())
        return Echec(MAPI_E_CALL_FAILED, u"SubmitMessage: the store is busy");
    // Written into the Outbox with the submitted state, and marked by bMarqueEnvoi, all in one
    // transaction; any failure rolls back all three.
    if (!bEcrit(nSortie, ETAT_SOUMIS) || !bMarqueEnvoi(*m_pMagasin, m_nObjet) ||
        !m_pMagasin->bValide())
    {
        m_pMagasin->Annule();
        return Echec(MAPI_E_CALL_FAILED, u"SubmitMessage: the message cannot be written");
    }
    m_nDossier = nSortie;
    m_bNouveau = false;
    return S_OK;
}

HRESULT CMessageMapi::GetRecipientTable(ULONG nDrapeaux, IMAPITable** ppTable)
{
    HRESULT hr;
    if (!bDebutSortie(ppTable, nDrapeaux, MAPI_UNICODE, hr))
        return hr;
    std::vector<stLigneMapi> tabLignes;
    for (const stSousObjet& Destinataire : m_tabDestinataires)
    {
        // Rows come from the in-memory list, so changes not yet saved appear.
        stLigneMapi Ligne{Destinataire.Proprietes, {}};
        // The row id is the recipient's number, which stays the same when other recipients are
        // added.
        Ligne.Proprietes[PROP_ID(PR_ROWID)] = ValeurNombre(PT_LONG, Destinataire.nNumero);
        Ligne.Proprietes[PROP_ID(PR_OBJECT_TYPE)] = ValeurNombre(PT_LONG, MAPI_MAILUSER);
        tabLignes.push_back(std::move(Ligne));
    }
    *ppTable = pNouvelleTable(
        std::move(tabLignes),
        {PR_ROWID, PR_RECIPIENT_TYPE, PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS_W, PR_ADDRTYPE_W}, false);
    return *ppTable != nullptr ? S_OK : Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"out of memory");
}

HRESULT CMessageMapi::ModifyRecipients(ULONG nDrapeaux, LPADRLIST pListe)
{
    // cEntries is bounded before it is used in the loop below.
    if (pListe == nullptr || pListe->cEntries > VALEURS_MULTIPLES_MAX)
        return MAPI_E_INVALID_PARAMETER;
    // Adding to the list, or replacing it (0).
    if (nDrapeaux != 0 && nDrapeaux != MODRECIP_ADD)
        return Echec(MAPI_E_NO_SUPPORT, u"ModifyRecipients: only adding or replacing");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    // Replacing (0) starts from nothing; MODRECIP_ADD starts from a copy of the current list.
    std::vector<stSousObjet> tabNouveaux =
        nDrapeaux == 0 ? std::vector<stSousObjet>{} : m_tabDestinataires;
    // New recipients are numbered after the highest kept one. Numbers 0, 1 and 5 give 6.
    LONG nNumero = 0;
    for (const stSousObjet& Destinataire : tabNouveaux)
        nNumero = std::max(nNumero, Destinataire.nNumero + 1);
    for (ULONG i = 0; i < pListe->cEntries; ++i)
    {
        const ADRENTRY& Entree = pListe->aEntries[i];
        // Each entry is checked before its values are read, so a malformed entry stops the call.
        if ((Entree.cValues > 0 && Entree.rgPropVals == nullptr) ||
            Entree.cValues > VALEURS_MULTIPLES_MAX)
            return Echec(MAPI_E_INVALID_PARAMETER, u"ModifyRecipients: a malformed entry");
        stSousObjet Destinataire;
        Destinataire.nNumero = nNumero++;
        for (ULONG k = 0; k < Entree.cValues; ++k)
        {
            const SPropValue& Valeur = Entree.rgPropVals[k];
            // Errors, nulls and computed properties are skipped, not reported.
            if (PROP_TYPE(Valeur.ulPropTag) == PT_ERROR || PROP_TYPE(Valeur.ulPropTag) == PT_NULL ||
                bProprieteCalculee(PROP_ID(Valeur.ulPropTag)))
                continue;
            stValeurMapi v;
            hr = hrValeurDepuis(Valeur, v);
            if (FAILED(hr))
                return Echec(hr, u"ModifyRecipients: a value is malformed");
            Destinataire.Proprietes[PROP_ID(Valeur.ulPropTag)] = std::move(v);
        }
        tabNouveaux.push_back(std::move(Destinataire));
    }
    m_tabDestinataires = std::move(tabNouveaux);
    return S_OK;
}

HRESULT CMessageMapi::GetAttachmentTable(ULONG nDrapeaux, IMAPITable** ppTable)
{
    HRESULT hr;
    if (!bDebutSortie(ppTable, nDrapeaux, MAPI_UNICODE, hr))
        return hr;
    std::vector<stLigneMapi> tabLignes;
    for (const stSousObjet& Piece : m_tabPieces)
    {
        // The data is read through the attachment, never through its table (nor copied for it).
        stLigneMapi Ligne;
        for (const auto& [nId, v] : Piece.Proprietes)
        {
            // Only the attachment's bytes are left out; they can be large.
            if (nId != PROP_ID(PR_ATTACH_DATA_BIN))
                Ligne.Proprietes.emplace(nId, v);
        }
        // The row id and the attachment number are the same, so a row's number can be passed
        // directly to OpenAttach.
        Ligne.Proprietes[PROP_ID(PR_ROWID)] = ValeurNombre(PT_LONG, Piece.nNumero);
        Ligne.Proprietes[PROP_ID(PR_ATTACH_NUM)] = ValeurNombre(PT_LONG, Piece.nNumero);
        Ligne.Proprietes[PROP_ID(PR_OBJECT_TYPE)] = ValeurNombre(PT_LONG, MAPI_ATTACH);
        tabLignes.push_back(std::move(Ligne));
    }
    *ppTable = pNouvelleTable(
        std::move(tabLignes),
        {PR_ROWID, PR_ATTACH_NUM, PR_ATTACH_FILENAME_W, PR_ATTACH_SIZE, PR_ATTACH_METHOD}, false);
    return *ppTable != nullptr ? S_OK : Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"out of memory");
}

HRESULT CMessageMapi::OpenAttach(ULONG nNumero, const IID* pIid, ULONG, IAttach** ppPiece)
{
    if (ppPiece == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppPiece = nullptr;
    // A null interface id is accepted and treated as IAttachment.
    if (pIid != nullptr && !(*pIid == IID_IAttachment) && !(*pIid == IID_IMAPIProp))
        return Echec(MAPI_E_INTERFACE_NOT_SUPPORTED, u"OpenAttach: not an attachment interface");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    const auto it = std::find_if(m_tabPieces.begin(), m_tabPieces.end(), [&](const stSousObjet& p) {
        return static_cast<ULONG>(p.nNumero) == nNumero;
    });
    if (it == m_tabPieces.end())
        return Echec(MAPI_E_NOT_FOUND, u"OpenAttach: no attachment of that number");
    // Bytes left in their files stay there until a call needs them.
    *ppPiece = new (std::nothrow) CPieceMapi(this, it->nNumero, it->Proprietes);
    return *ppPiece != nullptr ? S_OK : Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"out of memory");
}

HRESULT CMessageMapi::CreateAttach(const IID* pIid, ULONG, ULONG* pnNumero, IAttach** ppPiece)
{
    if (ppPiece == nullptr || pnNumero == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppPiece = nullptr;
    *pnNumero = 0;
    if (pIid != nullptr && !(*pIid == IID_IAttachment) && !(*pIid == IID_IMAPIProp))
        return Echec(MAPI_E_INTERFACE_NOT_SUPPORTED, u"CreateAttach: not an attachment interface");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    *ppPiece = new (std::nothrow) CPieceMapi(this, m_nProchainePiece, {});
    if (*ppPiece == nullptr)
        return Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"out of memory");
    *pnNumero = static_cast<ULONG>(m_nProchainePiece++);
    return S_OK;
}

void CMessageMapi::PosePiece(LONG nNumero, ProprietesMapi Props)
{
    // Replaces the attachment with the same number, or appends a new one.
    for (stSousObjet& Piece : m_tabPieces)
    {
        if (Piece.nNumero == nNumero)
        {
            Piece.Proprietes = std::move(Props);
            return;
        }
    }
    m_tabPieces.push_back({nNumero, std::move(Props)});
}

const ProprietesMapi* CMessageMapi::pProprietesPiece(LONG nNumero) const
{
    // The pointer is into m_tabPieces: an append in PosePiece can move the vector and leave it
    // dangling.
    for (const stSousObjet& Piece : m_tabPieces)
    {
        if (Piece.nNumero == nNumero)
            return &Piece.Proprietes;
    }
    return nullptr;
}

CPieceMapi::CPieceMapi(CMessageMapi* pMessage, LONG nNumero, ProprietesMapi Props)
    : TProprietesMapi(nullptr), m_pMessage(pMessage), m_nNumero(nNumero)
{
    m_Proprietes = std::move(Props);
    // The message must outlive the attachment, which calls PosePiece and pProprietesPiece on it.
    m_pMessage->AddRef();
}

CPieceMapi::~CPieceMapi()
{
    m_pMessage->Release();
}

void CPieceMapi::Calculees(ProprietesMapi& Props) const
{
    Props[PROP_ID(PR_ATTACH_NUM)] = ValeurNombre(PT_LONG, m_nNumero);
    Props[PROP_ID(PR_OBJECT_TYPE)] = ValeurNombre(PT_LONG, MAPI_ATTACH);
}

HRESULT CPieceMapi::hrEnregistre()
{
    // A second SaveChanges with no call in between is a no-op; the values are already the
    // message's.
    if (!m_bRendues)
    {
        m_pMessage->PosePiece(m_nNumero, std::move(m_Proprietes));
        // Moved-from maps are left in an unspecified state, so the map is cleared to make it
        // empty.
        m_Proprietes.clear();
        m_bRendues = true;
    }
    return S_OK;
}

HRESULT CPieceMapi::hrValeurs(bool bOctets)
{
    if (m_bRendues)
    {
        // If the message has no entry for the number, the attachment goes on with an empty map.
        if (const ProprietesMapi* p = m_pMessage->pProprietesPiece(m_nNumero))
            m_Proprietes = *p;
        m_bRendues = false;
    }
    for (auto& [nId, v] : m_Proprietes)
    {
        // Without bOctets the loop stops at once; with it, each deferred value is loaded, and the
        // first failure ends the call.
        if (!bOctets)
            break;
        if (const HRESULT hr = CMagasinSql::hrChargeDiffere(v); FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CMagasinMapi::hrOuvre(std::shared_ptr<CMagasinSql> pMagasin, IMsgStore** ppMagasin)
{
    auto* p = new (std::nothrow) CMagasinMapi(std::move(pMagasin));
    if (p == nullptr)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    // The store's properties are read once, at opening. Later calls such as OpenEntry's default
    // root use this copy.
    if (!p->m_pMagasin->bLitProprietes(OBJET_MAGASIN, p->m_Proprietes))
    {
        // Release of the only reference destroys the half-made object.
        p->Release();
        return MAPI_E_CORRUPT_DATA;
    }
    *ppMagasin = p;
    return S_OK;
}

void CMagasinMapi::Calculees(ProprietesMapi& Props) const
{
    // Both identifiers name the store object itself.
    Props[PROP_ID(PR_ENTRYID)] = ValeurOctets(m_pMagasin->Entree(OBJET_MAGASIN));
    Props[PROP_ID(PR_STORE_ENTRYID)] = ValeurOctets(m_pMagasin->Entree(OBJET_MAGASIN));
    Props[PROP_ID(PR_OBJECT_TYPE)] = ValeurNombre(PT_LONG, MAPI_STORE);
    Props[PROP_ID(PR_DEFAULT_STORE)] = ValeurNombre(PT_BOOLEAN, m_pMagasin->bDefaut() ? 1 : 0);
}

HRESULT CMagasinMapi::hrEnregistre()
{
    if (!m_pMagasin->bDebut())
        return Echec(MAPI_E_CALL_FAILED, u"SaveChanges: the store is busy");
    // Only the store object's properties are written; the failure is rolled back.
    if (!m_pMagasin->bEcritProprietes(OBJET_MAGASIN, m_Proprietes) || !m_pMagasin->bValide())
    {
        m_pMagasin->Annule();
        return Echec(MAPI_E_CALL_FAILED, u"SaveChanges: the store cannot be written");
    }
    return S_OK;
}

HRESULT CMagasinMapi::OpenEntry(ULONG cb, LPENTRYID pEntree, const IID* pIid, ULONG, ULONG* pnType,
                                IUnknown** ppObjet)
{
    if (!bSortiesOuverture(pnType, ppObjet))
        return MAPI_E_INVALID_PARAMETER;
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    int64_t nObjet = 0;
    UidMagasin Uid;
    // An empty identifier opens the root folder from PR_IPM_SUBTREE_ENTRYID. Unlike a given
    // identifier, its store id is not compared.
    if (cb == 0)
    {
        // No identifier: the root of the store's folders.
        const stValeurMapi* p = pValeurDeTag(m_Proprietes, PR_IPM_SUBTREE_ENTRYID);
        if (p == nullptr || !bLitEntree(static_cast<ULONG>(p->o.size()), p->o.data(), Uid, nObjet))
            return Echec(MAPI_E_NOT_FOUND, u"OpenEntry: the store has no root folder");
    }
    else if (!bLitEntree(cb, pEntree, Uid, nObjet) || Uid != m_pMagasin->Uid())
        return Echec(MAPI_E_INVALID_ENTRYID, u"OpenEntry: not an entry of this store");
    hr = hrOuvreObjetMapi(m_pMagasin, nObjet, pIid, pnType, ppObjet);
    return FAILED(hr) ? Echec(hr, u"OpenEntry: the entry cannot be opened") : hr;
}

HRESULT CMagasinMapi::GetReceiveFolder(LPWSTR, ULONG nDrapeaux, ULONG* pcb, LPENTRYID* ppEntree,
                                       LPWSTR* ppszClasse)
{
    if (pcb == nullptr || ppEntree == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *pcb = 0;
    *ppEntree = nullptr;
    if (ppszClasse != nullptr)
        *ppszClasse = nullptr;
    // MAPI_UNICODE is the only flag accepted. The message class is not used, so every class gets
    // the same Inbox.
    if ((nDrapeaux & ~MAPI_UNICODE) != 0)
        return Echec(MAPI_E_UNKNOWN_FLAGS, u"GetReceiveFolder: unknown flags");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    // 0 means the store has no Inbox.
    if (m_pMagasin->nReception() == 0)
        return Echec(MAPI_E_NOT_FOUND, u"GetReceiveFolder: the store has no Inbox");
    hr = hrEntreeVers(m_pMagasin->Entree(m_pMagasin->nReception()), pcb, ppEntree);
    return FAILED(hr) ? Echec(hr, u"GetReceiveFolder: out of memory") : hr;
}

HRESULT hrEntreeVers(const OctetsMapi& o, ULONG* pcb, LPENTRYID* ppEntree)
{
    void* p = nullptr;
    // The caller owns the block. On failure *pcb and *ppEntree are left untouched, which
    // GetReceiveFolder has already set to 0 and null.
    if (MapiAlloue(static_cast<ULONG>(o.size()), &p) != S_OK)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    std::copy(o.begin(), o.end(), static_cast<BYTE*>(p));
    *pcb = static_cast<ULONG>(o.size());
    *ppEntree = static_cast<LPENTRYID>(p);
    return S_OK;
}
