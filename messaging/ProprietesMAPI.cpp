/*
 * Wraps the messaging library's property, container and folder interfaces so that each call
 * reports failures into the CXError given at construction. CProprietesMAPI holds an IMAPIProp and
 * the last GetProps result. CConteneurMAPI and CDossierMAPI add the container and folder
 * interfaces. Setting a folder sets all three pointers to the same object, and each pointer keeps
 * its own reference. Values are read with bLit and found by index or tag until the next read or
 * interface change frees them. nTagNomme resolves named properties into tags that bLit and writers
 * recognise when unresolved.
 */
#include "ProprietesMAPI.h"

#include "CCurseurLignes.h"
#include "LiaisonMAPI.h"
#include "ProprietesNommees.h"
#include "RapportMAPI.h"

#include <runtime/base/Memoire.h>

#include <cstring>

namespace
{
// Adds the new reference before dropping the old one, so passing the pointer already held never
// lets its count reach zero in between.
template <typename I> void Remplace(I*& pChamp, I* pNouveau)
{
    if (pNouveau != nullptr)
        pNouveau->AddRef();
    if (pChamp != nullptr)
        pChamp->Release();
    pChamp = pNouveau;
}
} // namespace

// --- Properties ----------------------------------------------------------------------------------

CProprietesMAPI::~CProprietesMAPI()
{
    // Releases the interface and frees any fetched values.
    SetInterface(nullptr);
}

void CProprietesMAPI::Detruit(uint32_t nDrapeaux)
{
    // Runs only this class's destructor, qualified by name. Bit 1 of the flags then decides
    // whether the memory is also freed.
    this->CProprietesMAPI::~CProprietesMAPI();
    if (nDrapeaux & 1)
        operator delete(this);
}

void CProprietesMAPI::SetInterface(IMAPIProp* pInterface)
{
    // Fetched values belonged to the previous object, so they are freed. The names-failure flag
    // starts over for the new one.
    Remplace(m_pInterface, pInterface);
    LibereValeurs();
    m_bEchecNoms = false;
}

void CProprietesMAPI::LibereValeurs()
{
    // The pointer and count are reset together, so pValeur and pValeurTag see an empty set
    // afterwards.
    LibereMAPI(m_pValeurs);
    m_pValeurs = nullptr;
    m_nValeurs = 0;
}

bool CProprietesMAPI::bLit(const SPropTagArray* pTags, bool bStrict)
{
    // Earlier values are freed even when this call fails, so a failed read never leaves stale
    // values to be found.
    LibereValeurs();
    if (m_pInterface == nullptr || pTags == nullptr)
        return false;
    SPropTagArray* pDemande = const_cast<SPropTagArray*>(pTags);
    SPropTagArray* pCopie = nullptr;
    if (!bStrict)
    {
        // One extra slot on top of cValues. Only filtered tags are copied, so the count can only
        // shrink.
        pCopie = static_cast<SPropTagArray*>(pAlloue(CbNewSPropTagArray(pTags->cValues + 1)));
        if (pCopie == nullptr)
        {
            RapporteEchecMAPI(m_pErreur, m_pInterface, MAPI_E_NOT_ENOUGH_MEMORY, 0);
            return false;
        }
        pCopie->cValues = 0;
        for (ULONG i = 0; i < pTags->cValues; ++i)
        {
            // Drops unresolved named tags. For example, tags {A, unresolved, B} become {A, B} with
            // cValues 2, so value indices no longer match the caller's array and pValeurTag must
            // be used.
            if (pTags->aulPropTag[i] != PT_ERROR_TAG_NON_RESOLU)
                pCopie->aulPropTag[pCopie->cValues++] = pTags->aulPropTag[i];
        }
        pDemande = pCopie;
    }
    ULONG nValeurs = 0;
    SPropValue* pValeurs = nullptr;
    const HRESULT nResultat = m_pInterface->GetProps(pDemande, MAPI_UNICODE, &nValeurs, &pValeurs);
    // The copy is only needed for the GetProps call itself.
    LibereMemoire(pCopie);
    // A non-strict read accepts MAPI_W_ERRORS_RETURNED, where some values come back with type
    // PT_ERROR. Those values are kept and left for the readers to reject.
    if (nResultat == S_OK || (!bStrict && nResultat == MAPI_W_ERRORS_RETURNED))
    {
        // A null array is stored with a count of 0, so indexing stays within bounds.
        m_nValeurs = pValeurs != nullptr ? nValeurs : 0;
        m_pValeurs = pValeurs;
        return true;
    }
    // On failure, whatever the library returned is freed before the result is reported.
    LibereMAPI(pValeurs);
    RapporteEchecMAPI(m_pErreur, m_pInterface, nResultat, 0);
    return false;
}

bool CProprietesMAPI::bLitUne(ULONG nTag)
{
    // A one-tag array on the stack, read non-strictly. An unresolved tag therefore yields an empty
    // request rather than an error.
    SizedSPropTagArray(1, Tags) = {1, {nTag}};
    return bLit(reinterpret_cast<SPropTagArray*>(&Tags), false);
}

bool CProprietesMAPI::bIdentifiant(CXChaineVMOctets& sIdentifiant)
{
    // When nothing came back, pValeur(0) is null and bBinaire answers false.
    return bLitUne(PR_ENTRYID) && bBinaire(pValeur(0), sIdentifiant);
}

bool CProprietesMAPI::bIdentifiantParent(CXChaineVMOctets& sIdentifiant)
{
    return bLitUne(PR_PARENT_ENTRYID) && bBinaire(pValeur(0), sIdentifiant);
}

const SPropValue* CProprietesMAPI::pValeur(ULONG i) const
{
    // Any index at or past the count, including any index when nothing was read, gives null.
    return i < m_nValeurs ? &m_pValeurs[i] : nullptr;
}

const SPropValue* CProprietesMAPI::pValeurTag(ULONG nTag) const
{
    for (ULONG i = 0; i < m_nValeurs; ++i)
    {
        // Only the identifier half is compared. A value that came back as PT_ERROR for the tag is
        // still found, and the callers' type checks reject it.
        if (PROP_ID(m_pValeurs[i].ulPropTag) == PROP_ID(nTag))
            return &m_pValeurs[i];
    }
    return nullptr;
}

const char16_t* CProprietesMAPI::pszTexte(const SPropValue* pValeur)
{
    if (pValeur == nullptr || PROP_TYPE(pValeur->ulPropTag) != PT_UNICODE)
        return nullptr;
    // A text value with a null pointer reads as the empty string rather than null.
    return pValeur->Value.lpszW != nullptr ? pValeur->Value.lpszW : u"";
}

bool CProprietesMAPI::bBinaire(const SPropValue* pValeur, CXChaineVMOctets& sOctets)
{
    if (pValeur == nullptr)
        return false;
    switch (PROP_TYPE(pValeur->ulPropTag))
    {
    case PT_BINARY:
    {
        const SBinary& Bin = pValeur->Value.bin;
        // A nonzero length with no bytes is refused rather than copied.
        if (Bin.cb > 0 && Bin.lpb == nullptr)
            return false;
        return sOctets.nAffecte(Bin.lpb, Bin.cb) == STATUT_CHAINE_OK;
    }
    case PT_ERROR:
        // An error value empties the target, so a stale identifier is not kept.
        sOctets.Libere();
        return false;
    default:
        return false;
    }
}

bool CProprietesMAPI::bEcrit(ULONG nValeurs, SPropValue* pValeurs, SPropProblemArray** ppProblemes)
{
    if (m_pInterface == nullptr)
        return false;
    SPropProblemArray* pProblemes = nullptr;
    const HRESULT nResultat = m_pInterface->SetProps(nValeurs, pValeurs, &pProblemes);
    // When the caller asks for the problem array, it takes ownership of it; otherwise it is freed
    // here. Only S_OK counts as success, so a partial write fails.
    if (ppProblemes != nullptr)
        *ppProblemes = pProblemes;
    else
        LibereMAPI(pProblemes);
    if (nResultat == S_OK)
        return true;
    RapporteEchecMAPI(m_pErreur, m_pInterface, nResultat, 0);
    return false;
}

bool CProprietesMAPI::bEfface(SPropTagArray* pTags)
{
    if (m_pInterface == nullptr)
        return false;
    // No problem array is requested from DeleteProps.
    const HRESULT nResultat = m_pInterface->DeleteProps(pTags, nullptr);
    if (nResultat == S_OK)
        return true;
    RapporteEchecMAPI(m_pErreur, m_pInterface, nResultat, 0);
    return false;
}

ULONG CProprietesMAPI::nTagNomme(const stProprieteNommee& Propriete)
{
    if (m_pInterface == nullptr)
        return PT_ERROR_TAG_NON_RESOLU;
    // The set is copied locally because MAPINAMEID points to a non-const GUID.
    GUID Ensemble = *Propriete.pEnsemble;
    MAPINAMEID Nom{};
    Nom.lpguid = &Ensemble;
    // A nonzero number selects lookup by numeric identifier; only a number of 0 falls back to the
    // name.
    if (Propriete.nIdentifiant != 0)
    {
        Nom.ulKind = MNID_ID;
        Nom.Kind.lID = static_cast<LONG>(Propriete.nIdentifiant);
    }
    else
    {
        Nom.ulKind = MNID_STRING;
        Nom.Kind.lpwstrName = const_cast<LPWSTR>(Propriete.pszNom);
    }
    MAPINAMEID* pNom = &Nom;
    SPropTagArray* pTags = nullptr;
    // Flags 0: the store only looks the name up and creates none.
    const HRESULT nResultat = m_pInterface->GetIDsFromNames(1, &pNom, 0, &pTags);
    ULONG nTag = PT_ERROR_TAG_NON_RESOLU;
    if (nResultat == S_OK && pTags != nullptr && pTags->cValues == 1 &&
        PROP_TYPE(pTags->aulPropTag[0]) != PT_ERROR)
        nTag = pTags->aulPropTag[0] & 0xFFFF0000u;
    LibereMAPI(pTags);
    // Only a real failure sets m_bEchecNoms and is reported. A warning for an unknown name leaves
    // the flag clear and just yields PT_ERROR_TAG_NON_RESOLU.
    if (FAILED(nResultat))
    {
        m_bEchecNoms = true;
        RapporteEchecMAPI(m_pErreur, m_pInterface, nResultat, 0);
    }
    return nTag;
}

// --- Containers ----------------------------------------------------------------------------------

CConteneurMAPI::~CConteneurMAPI()
{
    // Releases the container pointer, which also clears the base interface. The base destructor
    // then finds it already null.
    SetConteneur(nullptr);
}

void CConteneurMAPI::Detruit(uint32_t nDrapeaux)
{
    this->CConteneurMAPI::~CConteneurMAPI();
    if (nDrapeaux & 1)
        operator delete(this);
}

void CConteneurMAPI::SetConteneur(IMAPIContainer* pConteneur)
{
    // This class's pointer takes its own reference before the base class takes the same object as
    // IMAPIProp.
    Remplace(m_pConteneur, pConteneur);
    SetInterface(pConteneur);
}

bool CConteneurMAPI::bOuvreEntree(const CXChaineVMOctets& sIdentifiant, const IID* pInterface,
                                  ULONG* pnType, IUnknown** ppObjet)
{
    *ppObjet = nullptr;
    if (m_pConteneur == nullptr)
        return false;
    ULONG nType = 0;
    // MAPI_BEST_ACCESS asks for the highest access the store grants.
    const HRESULT nResultat =
        m_pConteneur->OpenEntry(sIdentifiant.nLongueur(), pEntree(sIdentifiant), pInterface,
                                MAPI_BEST_ACCESS, &nType, ppObjet);
    // The type is passed back even when the open fails.
    if (pnType != nullptr)
        *pnType = nType;
    // S_OK with no object is treated as failure and reported as MAPI_E_CALL_FAILED.
    if (nResultat == S_OK && *ppObjet != nullptr)
        return true;
    // An object returned along with a failure is released, so the caller always gets null on a
    // false return.
    if (*ppObjet != nullptr)
        (*ppObjet)->Release();
    *ppObjet = nullptr;
    RapporteEchecMAPI(m_pErreur, m_pConteneur, nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED,
                      0);
    return false;
}

bool CConteneurMAPI::bTableContenu(CCurseurLignes& Curseur)
{
    if (m_pConteneur == nullptr)
        return false;
    IMAPITable* pTable = nullptr;
    // Rows come with wide text through MAPI_UNICODE.
    const HRESULT nResultat = m_pConteneur->GetContentsTable(MAPI_UNICODE, &pTable);
    if (nResultat != S_OK || pTable == nullptr)
    {
        RapporteEchecMAPI(m_pErreur, m_pConteneur,
                          nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED, 0);
        return false;
    }
    Curseur.SetTable(pTable, true);
    // This function's reference to the table is dropped after the cursor has been given the table.
    pTable->Release();
    return true;
}

bool CConteneurMAPI::bTableHierarchie(CCurseurLignes& Curseur, bool bProfondeur)
{
    if (m_pConteneur == nullptr)
        return false;
    IMAPITable* pTable = nullptr;
    const HRESULT nResultat = m_pConteneur->GetHierarchyTable(
        MAPI_UNICODE | (bProfondeur ? CONVENIENT_DEPTH : 0), &pTable);
    if (nResultat != S_OK || pTable == nullptr)
    {
        RapporteEchecMAPI(m_pErreur, m_pConteneur,
                          nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED, 0);
        return false;
    }
    Curseur.SetTable(pTable, false);
    pTable->Release();
    return true;
}

// --- Folders -------------------------------------------------------------------------------------

CDossierMAPI::~CDossierMAPI()
{
    SetDossier(nullptr);
}

void CDossierMAPI::Detruit(uint32_t nDrapeaux)
{
    this->CDossierMAPI::~CDossierMAPI();
    if (nDrapeaux & 1)
        operator delete(this);
}

void CDossierMAPI::SetDossier(IMAPIFolder* pDossier)
{
    // One folder ends up held three times, as folder, container and property interface, with one
    // reference each; the destructors release each in turn.
    Remplace(m_pDossier, pDossier);
    SetConteneur(pDossier);
}

IMessage* CDossierMAPI::pOuvreMessage(const CXChaineVMOctets& sIdentifiant)
{
    IUnknown* pObjet = nullptr;
    // No type is asked for. A true return hands the caller the reference to the opened object.
    if (!bOuvreEntree(sIdentifiant, &IID_IMessage, nullptr, &pObjet))
        return nullptr;
    return reinterpret_cast<IMessage*>(pObjet);
}

bool CDossierMAPI::bCreeMessage(IMessage** ppMessage)
{
    *ppMessage = nullptr;
    if (m_pDossier == nullptr)
        return false;
    // No interface or flags are passed. On success the caller owns the new message.
    const HRESULT nResultat = m_pDossier->CreateMessage(nullptr, 0, ppMessage);
    if (nResultat == S_OK && *ppMessage != nullptr)
        return true;
    RapporteEchecMAPI(m_pErreur, m_pDossier, nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED, 0);
    return false;
}

bool CDossierMAPI::bSupprimeMessage(const CXChaineVMOctets& sIdentifiant, ULONG nDrapeaux)
{
    if (m_pDossier == nullptr)
        return false;
    // The identifier is passed as a one-entry list built on the stack; the caller's bytes are not
    // copied.
    SBinary Entree{sIdentifiant.nLongueur(), const_cast<uint8_t*>(sIdentifiant.pGet())};
    ENTRYLIST Liste{1, &Entree};
    const HRESULT nResultat = m_pDossier->DeleteMessages(&Liste, 0, nullptr, nDrapeaux);
    if (nResultat == S_OK)
        return true;
    RapporteEchecMAPI(m_pErreur, m_pDossier, nResultat, 0);
    return false;
}

bool CDossierMAPI::bCopieMessages(ENTRYLIST* pListe, IMAPIFolder* pDestination, bool bDeplace)
{
    if (m_pDossier == nullptr)
        return false;
    const HRESULT nResultat = m_pDossier->CopyMessages(pListe, nullptr, pDestination, 0, nullptr,
                                                       bDeplace ? MESSAGE_MOVE : 0);
    if (nResultat == S_OK)
        return true;
    RapporteEchecMAPI(m_pErreur, m_pDossier, nResultat, 0);
    return false;
}

bool CDossierMAPI::bCreeDossier(const char16_t* pszNom, IMAPIFolder** ppDossier)
{
    *ppDossier = nullptr;
    if (m_pDossier == nullptr)
        return false;
    // A generic folder, with a wide name because of MAPI_UNICODE.
    const HRESULT nResultat = m_pDossier->CreateFolder(FOLDER_GENERIC, const_cast<LPWSTR>(pszNom),
                                                       nullptr, nullptr, MAPI_UNICODE, ppDossier);
    if (nResultat == S_OK && *ppDossier != nullptr)
        return true;
    // As in bOuvreEntree, any object returned with a failure is released before null is handed
    // back.
    if (*ppDossier != nullptr)
        (*ppDossier)->Release();
    *ppDossier = nullptr;
    RapporteEchecMAPI(m_pErreur, m_pDossier, nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED, 0);
    return false;
}

bool CDossierMAPI::bSupprimeDossier(const CXChaineVMOctets& sIdentifiant, bool bMessages,
                                    bool bDossiers)
{
    if (m_pDossier == nullptr)
        return false;
    // Without DEL_MESSAGES or DEL_FOLDERS, only the folder itself is asked to go.
    const ULONG nDrapeaux = (bMessages ? DEL_MESSAGES : 0) | (bDossiers ? DEL_FOLDERS : 0);
    const HRESULT nResultat = m_pDossier->DeleteFolder(
        sIdentifiant.nLongueur(), pEntree(sIdentifiant), 0, nullptr, nDrapeaux);
    if (nResultat == S_OK)
        return true;
    RapporteEchecMAPI(m_pErreur, m_pDossier, nResultat, 0);
    return false;
}

bool CDossierMAPI::bCopieDossier(const CXChaineVMOctets& sIdentifiant, IMAPIFolder* pDestination,
                                 bool bSousDossiers, bool bDeplace, const char16_t* pszNom,
                                 bool* pbCollision)
{
    if (m_pDossier == nullptr)
        return false;
    // FOLDER_MOVE makes it a move; COPY_SUBFOLDERS carries the whole subtree.
    const ULONG nDrapeaux =
        MAPI_UNICODE | (bSousDossiers ? COPY_SUBFOLDERS : 0) | (bDeplace ? FOLDER_MOVE : 0);
    const HRESULT nResultat =
        m_pDossier->CopyFolder(sIdentifiant.nLongueur(), pEntree(sIdentifiant), nullptr,
                               pDestination, const_cast<LPWSTR>(pszNom), 0, nullptr, nDrapeaux);
    if (nResultat == S_OK)
        return true;
    // A name collision, when the caller asks to know, is signalled through the flag and left out
    // of the error object.
    if (pbCollision != nullptr && nResultat == MAPI_E_COLLISION)
    {
        *pbCollision = true;
        return false;
    }
    RapporteEchecMAPI(m_pErreur, m_pDossier, nResultat, 0);
    return false;
}

IMAPIFolder* pCommeDossier(IUnknown* pObjet, ULONG nType)
{
    if (pObjet == nullptr)
        return nullptr;
    // A non-folder object is released here, so on a null return the caller's reference is used up
    // either way.
    if (nType != MAPI_FOLDER)
    {
        pObjet->Release();
        return nullptr;
    }
    // The library hands an object out as its own interface, whose first base is IUnknown.
    return reinterpret_cast<IMAPIFolder*>(pObjet);
}
