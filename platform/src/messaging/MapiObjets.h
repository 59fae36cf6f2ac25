// The objects the messaging library hands out: the properties every one of them shares (kept in
// memory from its opening, written by SaveChanges), and the store, folder, message, attachment,
// stream, status and session classes.
#pragma once

#include "Interne.h"
#include "MapiFichiersValeurs.h"
#include "MapiInterne.h"

#include <functional>
#include <memory>
#include <set>

// A name of a named property: not null, at most 255 characters.
inline bool bNomBorne(LPCWSTR psz)
{
    if (psz == nullptr)
        return false;
    for (size_t n = 0; psz[n] != 0; ++n)
    {
        if (n >= 255)
            return false;
    }
    return true;
}

// Properties that the store computes and callers cannot set.
bool bProprieteCalculee(ULONG nId);
// The problems into a block of the allocator for the caller (none, or no caller's pointer:
// nothing); false when memory runs out.
bool bProblemes(const std::vector<SPropProblem>& tabProblemes, LPSPropProblemArray* ppProblemes);

template <typename I> class TProprietesMapi : public TObjetMapi<I>
{
public:
    HRESULT GetLastError(HRESULT hr, ULONG nDrapeaux, LPMAPIERROR* ppErreur) override
    {
        return this->hrDerniereErreur(hr, nDrapeaux, ppErreur);
    }
    HRESULT SaveChanges(ULONG nDrapeaux) override;
    HRESULT GetProps(LPSPropTagArray pTags, ULONG nDrapeaux, ULONG* pnValeurs,
                     LPSPropValue* ppValeurs) override;
    HRESULT OpenProperty(ULONG nTag, const IID* pIid, ULONG nOptions, ULONG nDrapeaux,
                         IUnknown** ppFlux) override;
    HRESULT SetProps(ULONG nValeurs, LPSPropValue pValeurs,
                     LPSPropProblemArray* ppProblemes) override;
    HRESULT DeleteProps(LPSPropTagArray pTags, LPSPropProblemArray* ppProblemes) override;
    HRESULT GetIDsFromNames(ULONG nNoms, LPMAPINAMEID* ppNoms, ULONG nDrapeaux,
                            LPSPropTagArray* ppTags) override;

    // Every property, the computed ones included.
    ProprietesMapi Toutes() const
    {
        ProprietesMapi Props = m_Proprietes;
        Calculees(Props);
        return Props;
    }

protected:
    explicit TProprietesMapi(std::shared_ptr<CMagasinSql> pMagasin)
        : m_pMagasin(std::move(pMagasin))
    {
    }
    virtual void Calculees(ProprietesMapi&) const {}
    virtual HRESULT hrEnregistre() = 0;
    // Before a call uses the values: an object whose values are elsewhere for now has them back,
    // with the bytes of those left in their files when bOctets; the result of a failure.
    virtual HRESULT hrValeurs(bool /*bOctets*/) { return S_OK; }

    std::shared_ptr<CMagasinSql> m_pMagasin;
    ProprietesMapi m_Proprietes;
};

// A property's data as a stream over the property of its object: writes reach the property as
// they are made, in place (a binary's bytes are the stream's own, a text takes the characters a
// write completes), so that writing a value block by block costs its size; the object keeps
// them until its own SaveChanges.
class CFluxMapi final : public TObjetMapi<IStream>
{
public:
    // bVide: the property starts empty (MAPI_CREATE). Valeurs: the object's hrValeurs, called
    // before each read and write.
    CFluxMapi(IUnknown* pProprietaire, ProprietesMapi& Proprietes, ULONG nTag, bool bEcriture,
              bool bVide, std::function<HRESULT(bool)> Valeurs);
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbLus) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbEcrits) override;
    HRESULT Commit(DWORD nDrapeaux) override;

protected:
    ~CFluxMapi() override;
    bool bRepond(REFIID iid) const override { return iid == IID_IStream; }

private:
    // The bytes the stream reads and writes: a binary property's own, a text's copy.
    OctetsMapi& Octets();

    IUnknown* m_pProprietaire;
    ProprietesMapi& m_Proprietes;
    std::function<HRESULT(bool)> m_Valeurs;
    ULONG m_nTag;
    bool m_bEcriture;
    OctetsMapi m_Octets;
    size_t m_nPosition = 0;
    // Bytes read ahead from a value's file, from m_nFenetre on: a caller reading small blocks
    // makes one read of the file every FENETRE_FLUX bytes.
    OctetsMapi m_Fenetre;
    size_t m_nFenetre = 0;
    std::string m_sFenetre;
    // The checksum of the bytes this stream read of that file, in order from its start.
    CSommeValeur m_Somme;
};

class CMagasinMapi final : public TProprietesMapi<IMsgStore>
{
public:
    static HRESULT hrOuvre(std::shared_ptr<CMagasinSql> pMagasin, IMsgStore** ppMagasin);
    HRESULT OpenEntry(ULONG cb, LPENTRYID pEntree, const IID* pIid, ULONG nDrapeaux, ULONG* pnType,
                      IUnknown** ppObjet) override;
    HRESULT GetReceiveFolder(LPWSTR pszClasse, ULONG nDrapeaux, ULONG* pcb, LPENTRYID* ppEntree,
                             LPWSTR* ppszClasse) override;

protected:
    using TProprietesMapi::TProprietesMapi;
    bool bRepond(REFIID iid) const override { return iid == IID_IMsgStore || iid == IID_IMAPIProp; }
    void Calculees(ProprietesMapi& Props) const override;
    HRESULT hrEnregistre() override;
};

class CDossierMapi final : public TProprietesMapi<IMAPIFolder>
{
public:
    CDossierMapi(std::shared_ptr<CMagasinSql> pMagasin, int64_t nObjet)
        : TProprietesMapi(std::move(pMagasin)), m_nObjet(nObjet)
    {
    }
    bool bCharge() { return m_pMagasin->bLitProprietes(m_nObjet, m_Proprietes); }

    HRESULT GetContentsTable(ULONG nDrapeaux, IMAPITable** ppTable) override;
    HRESULT GetHierarchyTable(ULONG nDrapeaux, IMAPITable** ppTable) override;
    HRESULT OpenEntry(ULONG cb, LPENTRYID pEntree, const IID* pIid, ULONG nDrapeaux, ULONG* pnType,
                      IUnknown** ppObjet) override;
    HRESULT CreateMessage(const IID* pIid, ULONG nDrapeaux, IMessage** ppMessage) override;
    HRESULT CopyMessages(LPENTRYLIST pListe, const IID* pIid, LPVOID pDestination, ULONG nUI,
                         LPMAPIPROGRESS pProgression, ULONG nDrapeaux) override;
    HRESULT DeleteMessages(LPENTRYLIST pListe, ULONG nUI, LPMAPIPROGRESS pProgression,
                           ULONG nDrapeaux) override;
    HRESULT CreateFolder(ULONG nType, LPWSTR pszNom, LPWSTR pszCommentaire, const IID* pIid,
                         ULONG nDrapeaux, IMAPIFolder** ppDossier) override;
    HRESULT CopyFolder(ULONG cb, LPENTRYID pEntree, const IID* pIid, LPVOID pDestination,
                       LPWSTR pszNouveauNom, ULONG nUI, LPMAPIPROGRESS pProgression,
                       ULONG nDrapeaux) override;
    HRESULT DeleteFolder(ULONG cb, LPENTRYID pEntree, ULONG nUI, LPMAPIPROGRESS pProgression,
                         ULONG nDrapeaux) override;

protected:
    bool bRepond(REFIID iid) const override
    {
        return iid == IID_IMAPIFolder || iid == IID_IMAPIContainer || iid == IID_IMAPIProp;
    }
    void Calculees(ProprietesMapi& Props) const override;
    HRESULT hrEnregistre() override;

private:
    // The folder of a destination argument when it is one of this store's.
    CDossierMapi* pDestination(LPVOID p) const;
    // Acts on each message of the list that lies in this folder, in one transaction begun by
    // the caller; MAPI_W_PARTIAL_COMPLETION when some did not.
    HRESULT hrMessages(LPENTRYLIST pListe, const char16_t* pszEchec,
                       const std::function<bool(int64_t)>& Action);
    // A saved or waiting message of this folder named by an entry identifier; 0 when there is
    // none.
    int64_t nMessage(const SBinary& Entree);
    // A direct subfolder named by an entry identifier; 0 when there is none.
    int64_t nSousDossier(ULONG cb, LPENTRYID pEntree);
    bool bEstStandard(int64_t nDossier);

    int64_t m_nObjet;
};

class CMessageMapi final : public TProprietesMapi<IMessage>
{
public:
    // An existing message (bNouveau false) or one CreateMessage reserved in a folder.
    CMessageMapi(std::shared_ptr<CMagasinSql> pMagasin, int64_t nObjet, int64_t nDossier,
                 bool bNouveau)
        : TProprietesMapi(std::move(pMagasin)), m_nObjet(nObjet), m_nDossier(nDossier),
          m_bNouveau(bNouveau)
    {
    }
    bool bCharge();

    HRESULT GetAttachmentTable(ULONG nDrapeaux, IMAPITable** ppTable) override;
    HRESULT OpenAttach(ULONG nNumero, const IID* pIid, ULONG nDrapeaux, IAttach** ppPiece) override;
    HRESULT CreateAttach(const IID* pIid, ULONG nDrapeaux, ULONG* pnNumero,
                         IAttach** ppPiece) override;
    HRESULT GetRecipientTable(ULONG nDrapeaux, IMAPITable** ppTable) override;
    HRESULT ModifyRecipients(ULONG nDrapeaux, LPADRLIST pListe) override;
    HRESULT SubmitMessage(ULONG nDrapeaux) override;

    // An attachment's saved properties become part of the message; the message's copy of them.
    void PosePiece(LONG nNumero, ProprietesMapi Props);
    const ProprietesMapi* pProprietesPiece(LONG nNumero) const;

protected:
    ~CMessageMapi() override;
    bool bRepond(REFIID iid) const override { return iid == IID_IMessage || iid == IID_IMAPIProp; }
    void Calculees(ProprietesMapi& Props) const override;
    HRESULT hrEnregistre() override;

private:
    // Within a transaction: the message as it stands now, in the given folder and state.
    bool bEcrit(int64_t nDossier, int nEtat);

    int64_t m_nObjet;
    int64_t m_nDossier;
    bool m_bNouveau;
    std::vector<stSousObjet> m_tabDestinataires;
    std::vector<stSousObjet> m_tabPieces;
    LONG m_nProchainePiece = 0;
};

class CPieceMapi final : public TProprietesMapi<IAttach>
{
public:
    CPieceMapi(CMessageMapi* pMessage, LONG nNumero, ProprietesMapi Props);

protected:
    ~CPieceMapi() override;
    bool bRepond(REFIID iid) const override
    {
        return iid == IID_IAttachment || iid == IID_IMAPIProp;
    }
    void Calculees(ProprietesMapi& Props) const override;
    // Its values go into its message, not copied (an attachment's bytes may be megabytes): a
    // later call takes the message's copy back.
    HRESULT hrEnregistre() override;
    HRESULT hrValeurs(bool bOctets) override;

private:
    CMessageMapi* m_pMessage;
    LONG m_nNumero;
    // The values are the message's since the last SaveChanges.
    bool m_bRendues = false;
};

class CStatutMapi final : public TProprietesMapi<IMAPIStatus>
{
public:
    CStatutMapi();
    HRESULT FlushQueues(ULONG nUI, ULONG cb, LPENTRYID pTransport, ULONG nDrapeaux) override;

protected:
    bool bRepond(REFIID iid) const override
    {
        return iid == IID_IMAPIStatus || iid == IID_IMAPIProp;
    }
    HRESULT hrEnregistre() override { return MAPI_E_NO_SUPPORT; }
};

// The spooler's status object is named by this store identifier.
inline constexpr UidMagasin UID_STATUT = {0x51, 0x5A, 0x53, 0x54, 0x41, 0x54, 0x55, 0x54,
                                          0x53, 0x50, 0x4F, 0x4F, 0x4C, 0x45, 0x52, 0x00};
constexpr int64_t STATUT_SPOOLER = 1;
constexpr int64_t STATUT_MAGASINS = 2;
// The store object's number in its file.
constexpr int64_t OBJET_MAGASIN = 1;

// Opens an object of a store by number: a folder, a message or the store, as asked.
HRESULT hrOuvreObjetMapi(const std::shared_ptr<CMagasinSql>& pMagasin, int64_t nObjet,
                         const IID* pIid, ULONG* pnType, IUnknown** ppObjet);
// The store of an identifier among the device's files; null when none has it.
std::shared_ptr<CMagasinSql> pMagasinDeUid(const UidMagasin& Uid);
// The out arguments of an OpenEntry emptied; false when there is none to receive the object.
inline bool bSortiesOuverture(ULONG* pnType, IUnknown** ppObjet)
{
    if (pnType != nullptr)
        *pnType = 0;
    if (ppObjet == nullptr)
        return false;
    *ppObjet = nullptr;
    return true;
}
// The properties of a row of the status table, which are also its status object's.
ProprietesMapi ProprietesStatut(int64_t nStatut);
// A block holding an entry identifier.
HRESULT hrEntreeVers(const OctetsMapi& o, ULONG* pcb, LPENTRYID* ppEntree);

// TProprietesMapi's methods, shared by every object with properties.

template <typename I> HRESULT TProprietesMapi<I>::SaveChanges(ULONG)
{
    HRESULT hr;
    if (this->bPanne(hr))
        return hr;
    return hrEnregistre();
}

template <typename I>
HRESULT TProprietesMapi<I>::GetProps(LPSPropTagArray pTags, ULONG nDrapeaux, ULONG* pnValeurs,
                                     LPSPropValue* ppValeurs)
{
    if (pnValeurs == nullptr || ppValeurs == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *pnValeurs = 0;
    *ppValeurs = nullptr;
    if ((nDrapeaux & ~MAPI_UNICODE) != 0)
        return this->Echec(MAPI_E_UNKNOWN_FLAGS, u"GetProps: unknown flags");
    HRESULT hr;
    if (this->bPanne(hr))
        return hr;
    if (FAILED(hr = hrValeurs(true)))
        return this->Echec(hr, u"GetProps: the values cannot be read");
    bool bManque = false;
    hr = hrValeursVers(Toutes(), pTags, pnValeurs, ppValeurs, &bManque);
    if (FAILED(hr))
        return this->Echec(hr, u"GetProps: the values cannot be handed out");
    return bManque ? MAPI_W_ERRORS_RETURNED : S_OK;
}

template <typename I>
HRESULT TProprietesMapi<I>::SetProps(ULONG nValeurs, LPSPropValue pValeurs,
                                     LPSPropProblemArray* ppProblemes)
{
    if (ppProblemes != nullptr)
        *ppProblemes = nullptr;
    if ((nValeurs > 0 && pValeurs == nullptr) || nValeurs > VALEURS_MULTIPLES_MAX)
        return MAPI_E_INVALID_PARAMETER;
    HRESULT hr;
    if (this->bPanne(hr))
        return hr;
    if (FAILED(hr = hrValeurs(false)))
        return this->Echec(hr, u"SetProps: the values cannot be read");
    // Everything is checked before anything changes; the values kept are not copied (an
    // attachment's may be megabytes).
    ProprietesMapi Nouvelles;
    std::vector<SPropProblem> tabProblemes;
    for (ULONG i = 0; i < nValeurs; ++i)
    {
        const ULONG nTag = pValeurs[i].ulPropTag;
        stValeurMapi v;
        hr = bProprieteCalculee(PROP_ID(nTag)) ? MAPI_E_COMPUTED : hrValeurDepuis(pValeurs[i], v);
        if (hr == MAPI_E_INVALID_PARAMETER)
            return this->Echec(hr, u"SetProps: a value is malformed or too large");
        if (FAILED(hr) || PROP_ID(nTag) == 0 || PROP_ID(nTag) == 0xFFFF)
            tabProblemes.push_back({i, nTag, FAILED(hr) ? hr : MAPI_E_INVALID_PARAMETER});
        else
            Nouvelles[PROP_ID(nTag)] = std::move(v);
    }
    if (!bProblemes(tabProblemes, ppProblemes))
        return this->Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"SetProps: out of memory");
    for (auto& [nId, v] : Nouvelles)
        m_Proprietes[nId] = std::move(v);
    return S_OK;
}

template <typename I>
HRESULT TProprietesMapi<I>::DeleteProps(LPSPropTagArray pTags, LPSPropProblemArray* ppProblemes)
{
    if (ppProblemes != nullptr)
        *ppProblemes = nullptr;
    if (pTags == nullptr || pTags->cValues > VALEURS_MULTIPLES_MAX)
        return MAPI_E_INVALID_PARAMETER;
    HRESULT hr;
    if (this->bPanne(hr))
        return hr;
    if (FAILED(hr = hrValeurs(false)))
        return this->Echec(hr, u"DeleteProps: the values cannot be read");
    std::set<ULONG> Retirees;
    std::vector<SPropProblem> tabProblemes;
    for (ULONG i = 0; i < pTags->cValues; ++i)
    {
        const ULONG nTag = pTags->aulPropTag[i];
        if (bProprieteCalculee(PROP_ID(nTag)))
            tabProblemes.push_back({i, nTag, MAPI_E_COMPUTED});
        else if (m_Proprietes.count(PROP_ID(nTag)) == 0 || !Retirees.insert(PROP_ID(nTag)).second)
            tabProblemes.push_back({i, nTag, MAPI_E_NOT_FOUND});
    }
    if (!bProblemes(tabProblemes, ppProblemes))
        return this->Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"DeleteProps: out of memory");
    for (ULONG nId : Retirees)
        m_Proprietes.erase(nId);
    return S_OK;
}

template <typename I>
HRESULT TProprietesMapi<I>::GetIDsFromNames(ULONG nNoms, LPMAPINAMEID* ppNoms, ULONG nDrapeaux,
                                            LPSPropTagArray* ppTags)
{
    if (ppTags == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppTags = nullptr;
    if ((nDrapeaux & ~MAPI_CREATE) != 0)
        return this->Echec(MAPI_E_UNKNOWN_FLAGS, u"GetIDsFromNames: unknown flags");
    if (nNoms == 0 || ppNoms == nullptr || nNoms > VALEURS_MULTIPLES_MAX)
        return this->Echec(MAPI_E_INVALID_PARAMETER, u"GetIDsFromNames: no names");
    if (m_pMagasin == nullptr)
        return this->Echec(MAPI_E_NO_SUPPORT, u"GetIDsFromNames: the object has no names");
    for (ULONG i = 0; i < nNoms; ++i)
    {
        const MAPINAMEID* pNom = ppNoms[i];
        if (pNom == nullptr || pNom->lpguid == nullptr ||
            (pNom->ulKind != MNID_ID && pNom->ulKind != MNID_STRING) ||
            (pNom->ulKind == MNID_STRING && !bNomBorne(pNom->Kind.lpwstrName)))
            return this->Echec(MAPI_E_INVALID_PARAMETER, u"GetIDsFromNames: a malformed name");
    }
    HRESULT hr;
    if (this->bPanne(hr))
        return hr;
    void* p = nullptr;
    if (MapiAlloue(static_cast<ULONG>(CbNewSPropTagArray(nNoms)), &p) != S_OK)
        return this->Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"GetIDsFromNames: out of memory");
    auto* pTags = static_cast<SPropTagArray*>(p);
    pTags->cValues = nNoms;
    const bool bCree = (nDrapeaux & MAPI_CREATE) != 0;
    if (bCree && !m_pMagasin->bDebut())
    {
        MAPIFreeBuffer(p);
        return this->Echec(MAPI_E_CALL_FAILED, u"GetIDsFromNames: the store is busy");
    }
    bool bManque = false;
    for (ULONG i = 0; i < nNoms; ++i)
    {
        const MAPINAMEID& Nom = *ppNoms[i];
        std::u16string sNom;
        if (Nom.ulKind == MNID_STRING)
            sNom = Nom.Kind.lpwstrName;
        const ULONG nId = m_pMagasin->nIdNom(*Nom.lpguid, Nom.ulKind,
                                             Nom.ulKind == MNID_ID ? Nom.Kind.lID : 0, sNom, bCree);
        pTags->aulPropTag[i] = nId != 0 ? PROP_TAG(PT_UNSPECIFIED, nId) : PT_ERROR_TAG_NON_RESOLU;
        bManque = bManque || nId == 0;
    }
    if (bCree && !m_pMagasin->bValide())
    {
        MAPIFreeBuffer(p);
        return this->Echec(MAPI_E_CALL_FAILED, u"GetIDsFromNames: the names cannot be written");
    }
    *ppTags = pTags;
    return bManque ? MAPI_W_ERRORS_RETURNED : S_OK;
}

template <typename I>
HRESULT TProprietesMapi<I>::OpenProperty(ULONG nTag, const IID* pIid, ULONG, ULONG nDrapeaux,
                                         IUnknown** ppFlux)
{
    if (ppFlux == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppFlux = nullptr;
    if (pIid != nullptr && !(*pIid == IID_IStream))
        return this->Echec(MAPI_E_INTERFACE_NOT_SUPPORTED, u"OpenProperty: only streams");
    if (PROP_TYPE(nTag) != PT_UNICODE && PROP_TYPE(nTag) != PT_BINARY)
        return this->Echec(MAPI_E_NO_SUPPORT, u"OpenProperty: only texts and binaries");
    if ((nDrapeaux & ~(MAPI_MODIFY | MAPI_CREATE)) != 0)
        return this->Echec(MAPI_E_UNKNOWN_FLAGS, u"OpenProperty: unknown flags");
    if (bProprieteCalculee(PROP_ID(nTag)))
        return this->Echec(MAPI_E_NO_ACCESS, u"OpenProperty: a computed property");
    HRESULT hr;
    if (this->bPanne(hr))
        return hr;
    // A stream that writes changes the bytes in place: they are read first. One that only reads
    // reads them from their file.
    if (FAILED(hr = hrValeurs((nDrapeaux & MAPI_MODIFY) != 0)))
        return this->Echec(hr, u"OpenProperty: the values cannot be read");
    const bool bCree = (nDrapeaux & MAPI_CREATE) != 0;
    if (!bCree && pValeurDeTag(m_Proprietes, nTag) == nullptr)
        return this->Echec(MAPI_E_NOT_FOUND, u"OpenProperty: no such property");
    auto* pFlux = new (std::nothrow)
        CFluxMapi(static_cast<I*>(this), m_Proprietes, nTag, (nDrapeaux & MAPI_MODIFY) != 0, bCree,
                  [this](bool bOctets) { return hrValeurs(bOctets); });
    if (pFlux == nullptr)
        return this->Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"OpenProperty: out of memory");
    *ppFlux = pFlux;
    return S_OK;
}
