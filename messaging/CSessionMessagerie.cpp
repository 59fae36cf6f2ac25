/*
 * Holds one messaging logon and the message stores it opened. The constructor gives five folder
 * cursors, each bound to a container class. Logging on is deferred. The first bOuvreMagasin calls
 * bConnecte, then opens either the default store or every store whose display name equals
 * m_sNomMagasin. It records each one in m_tabMagasins, copies it into m_MagasinCourant, and points
 * the e-mail cursor at the default store's inbox. Ferme undoes this in order: cursors, their
 * folders, stores, address-book objects, then the logon. The store lookups scan m_tabMagasins in
 * order.
 */
#include "CSessionMessagerie.h"

#include "ErreursMessagerie.h"
#include "LiaisonMAPI.h"
#include "RapportMAPI.h"

#include <runtime/errors/CXError.h>
#include <runtime/text/Collation.h>

#include <cstring>
#include <string_view>

namespace
{
// Case and non-spacing marks ignored.
constexpr uint32_t OPTIONS_EGAL = 3;
} // namespace

// Contacts and lists both get "IPF.Contact", so both resolve to the same standard folder.
CSessionMessagerie::CSessionMessagerie(CXError* pErreur)
    : m_CurseurContacts(this, pErreur, u"IPF.Contact"),
      m_CurseurListes(this, pErreur, u"IPF.Contact"),
      m_CurseurRendezVous(this, pErreur, u"IPF.Appointment"),
      m_CurseurTaches(this, pErreur, u"IPF.Task"), m_CurseurMessages(this, pErreur, u"IPF.Note"),
      m_MagasinCourant(pErreur), m_pErreurRapport(pErreur), m_pErreur(pErreur)
{
}

CSessionMessagerie* CSessionMessagerie::pCree(CXError* pErreur)
{
    auto* pSession = new CSessionMessagerie(pErreur);
    if (pSession == nullptr)
        return nullptr;
    // A cursor without its class could never find its folder.
    if (pSession->m_CurseurContacts.Classe().bEstVide() ||
        pSession->m_CurseurListes.Classe().bEstVide() ||
        pSession->m_CurseurRendezVous.Classe().bEstVide() ||
        pSession->m_CurseurTaches.Classe().bEstVide() ||
        pSession->m_CurseurMessages.Classe().bEstVide())
    {
        // The session takes one reference and drops it around Ferme, so whatever it may have
        // opened is closed and the object is disposed of through its own count.
        pSession->AjouteReference();
        pSession->Ferme();
        pSession->Libere();
        return nullptr;
    }
    return pSession;
}

CSessionMessagerie::~CSessionMessagerie()
{
    Ferme();
}

// The destructor runs explicitly; only bit 1 of nDrapeaux also frees the storage.
void CSessionMessagerie::Detruit(uint32_t nDrapeaux)
{
    this->CSessionMessagerie::~CSessionMessagerie();
    if (nDrapeaux & 1)
        operator delete(this);
}

bool CSessionMessagerie::bSetNomMagasin(const char16_t* pszNom)
{
    m_sNomMagasin = pszNom != nullptr ? pszNom : u"";
    // True when no name was given (null or empty) or when the copy holds text. A non-empty name
    // that leaves the copy empty means the assignment could not allocate.
    return pszNom == nullptr || pszNom[0] == 0 || !m_sNomMagasin.bEstVide();
}

bool CSessionMessagerie::bConnecte()
{
    // Already logged on: nothing to do, so repeated calls are cheap.
    if (m_pSession != nullptr)
        return true;
    if (!bLieMAPI(m_pErreur))
        return false;
    IMAPISession* pSession = nullptr;
    const HRESULT nResultat =
        gstLiaisonMAPI.pfnLogonEx(0, nullptr, nullptr, MAPI_UNICODE | MAPI_EXTENDED, &pSession);
    // Success needs both S_OK and a session pointer; a pointer given back with a failure code is
    // released below.
    if (nResultat == S_OK && pSession != nullptr)
    {
        m_pSession = pSession;
        return true;
    }
    if (pSession != nullptr)
        pSession->Release();
    if (m_pErreur != nullptr)
    {
        m_pErreur->SetErreur(ERREUR_MESS_OUVERTURE_SESSION, u"");
        // A logon that answered S_OK without a session is recorded as MAPI_E_LOGON_FAILED, so the
        // system code is never S_OK here.
        m_pErreur->SetErreurSysteme(nResultat != S_OK ? nResultat : MAPI_E_LOGON_FAILED);
    }
    return false;
}

void CSessionMessagerie::Ferme()
{
    // Cursors close before their folders are dropped, and stores go before Logoff. Every pointer
    // is nulled, so Ferme can run again from the destructor after pCree's failure path or an
    // explicit call.
    m_CurseurContacts.Ferme();
    m_CurseurListes.Ferme();
    m_CurseurRendezVous.Ferme();
    m_CurseurTaches.Ferme();
    m_CurseurMessages.Ferme();
    // Folders hold objects of the logon: they go with it.
    m_CurseurContacts.Dossier().SetDossier(nullptr);
    m_CurseurListes.Dossier().SetDossier(nullptr);
    m_CurseurRendezVous.Dossier().SetDossier(nullptr);
    m_CurseurTaches.Dossier().SetDossier(nullptr);
    m_CurseurMessages.Dossier().SetDossier(nullptr);
    m_MagasinCourant.Ferme();
    LibereMagasins();
    if (m_pConteneurPersonnel != nullptr)
        m_pConteneurPersonnel->Release();
    m_pConteneurPersonnel = nullptr;
    if (m_pCarnet != nullptr)
        m_pCarnet->Release();
    m_pCarnet = nullptr;
    if (m_pSession != nullptr)
    {
        m_pSession->Logoff(0, 0, 0);
        m_pSession->Release();
        m_pSession = nullptr;
    }
}

void CSessionMessagerie::LibereMagasins()
{
    for (int32_t i = 0; i < m_tabMagasins.nGetNombre(); ++i)
        pMagasin(i)->Detruit(1);
    // After each record is destroyed, the whole count is removed from the end, leaving the array
    // empty.
    m_tabMagasins.RetireFin(m_tabMagasins.nGetNombre());
}

bool CSessionMessagerie::bAjouteMagasin(IMsgStore* pMagasin)
{
    auto* pRecord = new CMagasinMAPI(m_pErreur);
    if (pRecord == nullptr)
        return false;
    pRecord->SetMagasin(pMagasin);
    // An array that refuses the entry returns 0; the new record is destroyed, so nothing leaks.
    if (m_tabMagasins.nAjoute(pRecord) == 0)
    {
        pRecord->Detruit(1);
        return false;
    }
    // The current store is a copy of the last record added.
    m_MagasinCourant.bCopie(*pRecord);
    return true;
}

bool CSessionMessagerie::bOuvreMagasin()
{
    // Any recorded store counts as opened, so changing the name after the first opening reopens
    // nothing until Ferme empties the list.
    if (m_tabMagasins.nGetNombre() > 0)
        return true;
    // A session registered by its identifier logs on when it first needs its store.
    if (!bConnecte())
        return false;
    return m_sNomMagasin.bEstVide() ? bOuvreMagasinParDefaut() : bOuvreMagasinParNom();
}

void CSessionMessagerie::OuvreDossierCourriel()
{
    // Cleared first, so a failed lookup leaves the cursor without a folder rather than with an old
    // one.
    m_CurseurMessages.Dossier().SetDossier(nullptr);
    // Called only after a store is recorded, so the bOuvreMagasin inside pDossierStandard returns
    // at once instead of opening again.
    if (IMAPIFolder* pDossier = pDossierStandard(m_CurseurMessages.Classe()))
    {
        m_CurseurMessages.Dossier().SetDossier(pDossier);
        pDossier->Release();
    }
}

bool CSessionMessagerie::bOuvreMagasinParDefaut()
{
    IMsgStore* pMagasin = nullptr;
    const HRESULT nResultat =
        m_pSession->OpenMsgStore(0, 0, nullptr, nullptr, MAPI_BEST_ACCESS, &pMagasin);
    if (nResultat != S_OK || pMagasin == nullptr)
    {
        if (pMagasin != nullptr)
            pMagasin->Release();
        RapporteEchecMAPI(m_pErreur, m_pSession, nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED,
                          ERREUR_MESS_MAGASINS);
        return false;
    }
    // The local reference is dropped whether or not the record was added.
    const bool bAjoute = bAjouteMagasin(pMagasin);
    pMagasin->Release();
    if (!bAjoute)
    {
        RapporteEchecMAPI(m_pErreur, m_pSession, MAPI_E_NOT_ENOUGH_MEMORY, ERREUR_MESS_MAGASINS);
        return false;
    }
    OuvreDossierCourriel();
    return true;
}

bool CSessionMessagerie::bOuvreMagasinParNom()
{
    IMAPITable* pTable = nullptr;
    const HRESULT nResultat = m_pSession->GetMsgStoresTable(MAPI_UNICODE, &pTable);
    if (nResultat != S_OK || pTable == nullptr)
    {
        if (pTable != nullptr)
            pTable->Release();
        RapporteEchecMAPI(m_pErreur, m_pSession, nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED,
                          ERREUR_MESS_MAGASINS);
        return false;
    }
    CCurseurLignes Lignes(m_pErreur);
    Lignes.SetTable(pTable, true);
    // The local table reference is released once it has been handed to Lignes.
    pTable->Release();
    SizedSPropTagArray(3, Colonnes) = {3, {PR_ENTRYID, PR_DEFAULT_STORE, PR_DISPLAY_NAME_W}};
    if (!Lignes.bColonnes(reinterpret_cast<SPropTagArray*>(&Colonnes)) || !Lignes.bCharge(0))
        return false;
    bool bMemoire = true;
    for (ULONG i = 0; i < Lignes.nGetNbLignes() && bMemoire; ++i)
    {
        // Rows without an entry identifier are skipped without an error.
        const SPropValue* pIdentifiant = CCurseurLignes::pColonne(*Lignes.pLigne(i), PR_ENTRYID);
        if (pIdentifiant == nullptr)
            continue;
        IMsgStore* pMagasin = nullptr;
        const HRESULT nOuverture = m_pSession->OpenMsgStore(
            0, pIdentifiant->Value.bin.cb, reinterpret_cast<ENTRYID*>(pIdentifiant->Value.bin.lpb),
            nullptr, MAPI_BEST_ACCESS, &pMagasin);
        if (nOuverture != S_OK || pMagasin == nullptr)
        {
            if (pMagasin != nullptr)
                pMagasin->Release();
            // A store that cannot be opened is reported but skipped, so one bad store does not
            // stop the search.
            RapporteEchecMAPI(m_pErreur, m_pSession,
                              nOuverture != S_OK ? nOuverture : MAPI_E_CALL_FAILED,
                              ERREUR_MESS_MAGASIN_INTROUVABLE, m_sNomMagasin.pszGet(), 0);
            continue;
        }
        CProprietesMAPI Nom(m_pErreur);
        Nom.SetInterface(pMagasin);
        const char16_t* pszNom =
            Nom.bLitUne(PR_DISPLAY_NAME_W) ? CProprietesMAPI::pszTexte(Nom.pValeur(0)) : nullptr;
        // Exactly the name asked for: the store's own spelling.
        if (pszNom != nullptr && std::u16string_view(pszNom) == m_sNomMagasin.pszGet())
            bMemoire = bAjouteMagasin(pMagasin);
        Nom.SetInterface(nullptr);
        pMagasin->Release();
    }
    if (!bMemoire)
    {
        RapporteEchecMAPI(m_pErreur, m_pSession, MAPI_E_NOT_ENOUGH_MEMORY, ERREUR_MESS_MAGASINS);
        return false;
    }
    if (m_tabMagasins.nGetNombre() == 0 || m_MagasinCourant.pGetMagasin() == nullptr)
    {
        if (m_pErreur != nullptr)
            m_pErreur->SetErreur(ERREUR_MESS_MAGASIN_INTROUVABLE, m_sNomMagasin.pszGet(),
                                 m_tabMagasins.nGetNombre());
        return false;
    }
    OuvreDossierCourriel();
    return true;
}

CMagasinMAPI* CSessionMessagerie::pMagasinParDefaut() const
{
    for (int32_t i = 0; i < m_tabMagasins.nGetNombre(); ++i)
    {
        // The first record flagged as default, in list order. After opening by name a store that
        // is not the default, this is null, so pDossierStandard gives nothing.
        if (pMagasin(i)->bParDefaut())
            return pMagasin(i);
    }
    return nullptr;
}

IMAPIFolder* CSessionMessagerie::pDossierStandard(const CXChaineW& sClasse)
{
    if (!bOuvreMagasin())
        return nullptr;
    const CMagasinMAPI* pMagasin = pMagasinParDefaut();
    if (pMagasin == nullptr)
        return nullptr;
    struct stClasse
    {
        const char16_t* pszClasse;
        eIdentifiantMagasin nChamp;
    };
    constexpr stClasse tabClasses[] = {
        {u"IPF.Note", ID_RECEPTION},          {u"IPF.Contact", ID_CONTACTS},
        {u"IPF.Appointment", ID_RENDEZ_VOUS}, {u"IPF.Journal", ID_JOURNAL},
        {u"IPF.StickyNote", ID_NOTES},        {u"IPF.Task", ID_TACHES}};
    const CXChaineVMOctets* pIdentifiant = nullptr;
    for (const stClasse& Classe : tabClasses)
    {
        // The class is compared without case, so "ipf.task" selects ID_TACHES. A class outside
        // these six, or a store with that identifier empty, gives null with no error set.
        if (sClasse.bEgalSansCasse(Classe.pszClasse))
        {
            pIdentifiant = &pMagasin->Identifiant(Classe.nChamp);
            break;
        }
    }
    if (pIdentifiant == nullptr || pIdentifiant->bEstVide())
        return nullptr;
    ULONG nType = 0;
    IUnknown* pObjet = nullptr;
    const HRESULT nResultat =
        m_pSession->OpenEntry(pIdentifiant->nLongueur(), pEntree(*pIdentifiant), nullptr,
                              MAPI_BEST_ACCESS, &nType, &pObjet);
    if (nResultat != S_OK || pObjet == nullptr)
    {
        if (pObjet != nullptr)
            pObjet->Release();
        RapporteEchecMAPI(m_pErreur, m_pSession, nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED,
                          0);
        return nullptr;
    }
    // The opened object and its reported type go to pCommeDossier, which makes the folder that is
    // returned.
    return pCommeDossier(pObjet, nType);
}

CMagasinMAPI* CSessionMessagerie::pMagasinDuDossier(CProprietesMAPI& Dossier)
{
    CXChaineVMOctets sMagasin;
    // A folder without PR_STORE_ENTRYID, or with one that is not binary, has no store here.
    if (!Dossier.bLitUne(PR_STORE_ENTRYID) ||
        !CProprietesMAPI::bBinaire(Dossier.pValeur(0), sMagasin))
        return nullptr;
    for (int32_t i = 0; i < m_tabMagasins.nGetNombre(); ++i)
    {
        // Matched byte for byte against each recorded store's ID_MAGASIN identifier.
        if (bMemesOctets(pMagasin(i)->Identifiant(ID_MAGASIN), sMagasin))
            return pMagasin(i);
    }
    return nullptr;
}

CMagasinMAPI* CSessionMessagerie::pMagasinParNom(const char16_t* pszNom) const
{
    for (int32_t i = 0; i < m_tabMagasins.nGetNombre(); ++i)
    {
        // The first recorded store whose name compares equal under OPTIONS_EGAL, so "boîte" finds
        // "Boite"; null when none does.
        if (nCompareChaine(pMagasin(i)->Nom().pszGet(), pszNom, OPTIONS_EGAL) == 0)
            return pMagasin(i);
    }
    return nullptr;
}
