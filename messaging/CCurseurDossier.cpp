/*
 * Opens an item cursor over one folder of a messaging session. The constructor takes a reference
 * on the session, and Ferme, which the destructor runs, gives it back. bOuvre finds the folder:
 * the session's standard folder for the cursor's class, unless one is already set. It then opens
 * the folder's contents table into the row cursor, sets three columns, adds a message-class filter
 * and a restriction when given, runs the search hook and loads every row.
 */
#include "CCurseurDossier.h"

#include "CSessionMessagerie.h"
#include "RapportMAPI.h"

CCurseurDossier::CCurseurDossier(CSessionMessagerie* pSession, CXError* pErreur,
                                 const char16_t* pszClasse)
    : m_pSession(pSession), m_Lignes(pErreur), m_sClasse(pszClasse), m_Dossier(pErreur)
{
    if (m_pSession != nullptr)
        m_pSession->AjouteReference();
}

CCurseurDossier::~CCurseurDossier()
{
    CCurseurDossier::Ferme();
}

void CCurseurDossier::Detruit(uint32_t nDrapeaux)
{
    this->CCurseurDossier::~CCurseurDossier();
    // Bit 1 of the flags also frees the memory; without it only the destructor runs.
    if (nDrapeaux & 1)
        operator delete(this);
}

void CCurseurMessages::Detruit(uint32_t nDrapeaux)
{
    this->CCurseurMessages::~CCurseurMessages();
    if (nDrapeaux & 1)
        operator delete(this);
}

void CCurseurDossier::Ferme()
{
    m_Lignes.Ferme();
    // The session's destruction may run this again: the pointer is cleared first.
    CSessionMessagerie* pSession = m_pSession;
    m_pSession = nullptr;
    if (pSession != nullptr)
        pSession->Libere();
}

bool CCurseurDossier::bOuvre(const char16_t* pszClasse, SRestriction* pRestriction)
{
    // The table and client filters of an earlier opening are dropped first, so a failure below
    // leaves neither behind.
    m_Lignes.SetTable(nullptr, false);
    if (m_pSession == nullptr || !m_pSession->bConnecte())
        return false;
    if (m_Dossier.pGetDossier() == nullptr)
    {
        IMAPIFolder* pDossier = m_pSession->pDossierStandard(m_sClasse);
        if (pDossier == nullptr)
            return false;
        m_Dossier.SetDossier(pDossier);
        // The reference returned by pDossierStandard is released once the folder is handed to
        // m_Dossier.
        pDossier->Release();
    }
    if (!m_Dossier.bTableContenu(m_Lignes))
        return false;
    SizedSPropTagArray(3, Colonnes) = {3, {PR_OBJECT_TYPE, PR_ENTRYID, PR_MESSAGE_CLASS_W}};
    m_Lignes.bColonnes(reinterpret_cast<SPropTagArray*>(&Colonnes));
    if (pszClasse != nullptr)
    {
        SPropValue Filtre{};
        Filtre.ulPropTag = PR_MESSAGE_CLASS_W;
        Filtre.Value.lpszW = const_cast<LPWSTR>(pszClasse);
        if (!m_Lignes.bAjouteFiltre(Filtre))
        {
            // bAjouteFiltre fails only when memory runs out, so that code is the one reported.
            RapporteEchecMAPI(m_Dossier.pGetErreur(), static_cast<IMAPIProp*>(nullptr),
                              MAPI_E_NOT_ENOUGH_MEMORY, 0);
            return false;
        }
    }
    if (pRestriction != nullptr && !m_Lignes.bRestreint(pRestriction))
        return false;
    // The hook runs after the filter and restriction are in place and before any row is read, so
    // an override can restrict further or stop the opening.
    if (!bCrochetRecherche())
        return false;
    return m_Lignes.bCharge(0);
}
