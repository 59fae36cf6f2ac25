// The Pocket Outlook volume: opening the object model, its tables and the property cache.
#include "CVolumePOOM.h"

#include "CTablePOOM.h"
#include "ErreursCE.h"

#include <runtime/errors/CXError.h>

#include <platform/PocketOutlook.h>
#include <platform/Text.h>

void CVolumePOOM::Detruit(uint32_t nDrapeaux)
{
    // Same pattern as the other volumes: explicit destruction, with bit 1 also freeing the memory.
    this->CVolumePOOM::~CVolumePOOM();
    if (nDrapeaux & 1)
        operator delete(this);
}

CVolumePOOM::~CVolumePOOM()
{
    Ferme();
}

void CVolumePOOM::Ferme()
{
    // The tables go first, because each one was handed m_pApplication.
    FermeTables();
    if (m_pApplication != nullptr)
    {
        m_pApplication->Logoff();
        m_pApplication->Release();
        m_pApplication = nullptr;
    }
    // CoUninitialize is called only when bOuvre's CoInitializeEx succeeded, and m_bCOM makes a
    // second Ferme skip it.
    if (m_bCOM)
        CoUninitialize();
    m_bCOM = false;
}

bool CVolumePOOM::bOuvre()
{
    // A previous error is cleared so that a success leaves none behind.
    if (m_pErreur->nGetNiveau() != NIVEAU_AUCUNE_ERREUR)
        m_pErreur->Efface();
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE means COM was already initialised on this thread; it still needs the matching
    // CoUninitialize, so it is flagged the same way.
    if (hr == S_OK || hr == S_FALSE)
    {
        m_bCOM = true;
        void* pApplication = nullptr;
        hr = CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                              &pApplication);
        // COM sets the output to null when creation fails, so m_pApplication is then null and
        // Logon is not called.
        m_pApplication = static_cast<IPOutlookApp*>(pApplication);
        if (SUCCEEDED(hr))
            hr = m_pApplication->Logon(0);
    }
    if (SUCCEEDED(hr))
        return true;
    // Any failing HRESULT, from initialisation, creation or logon, becomes the system error.
    m_pErreur->SetErreurSysteme(hr);
    return false;
}

bool CVolumePOOM::bListeTables(CXChaineW& sListe)
{
    // The three kinds are fixed names and are always listed, whatever is open.
    sListe = u"Appointments Database\r\nTasks Database\r\nContacts Database";
    return true;
}

CTableBaseCE* CVolumePOOM::pCreeTable(const char16_t* pszNom)
{
    const stGenrePOOM* pGenre = pGenrePOOM(pszNom);
    // An unknown kind, or an application that never started, gives no table.
    if (pGenre == nullptr || m_pApplication == nullptr)
        return nullptr;
    return new CTablePOOM(this, m_pErreur, pszNom, *pGenre, m_pApplication);
}

bool CVolumePOOM::bOuvreTable(CTableBaseCE& Table)
{
    return static_cast<CTablePOOM&>(Table).bOuvre();
}

void* CVolumePOOM::pLitPropriete(int32_t nIndex)
{
    if (m_pErreur->nGetNiveau() != NIVEAU_AUCUNE_ERREUR)
        m_pErreur->Efface();
    CEPROPID nPropId = 0;
    const char16_t* pszTable = nullptr;
    // Property indices run from 1 and map to a column id and the name of the table that holds it.
    if (!bProprietePOOM(nIndex, nPropId, pszTable))
    {
        m_pErreur->SetErreur(ERREUR_CE_PAS_DISPONIBLE);
        return nullptr;
    }
    CTableBaseCE* pTable = pTrouveOuOuvreTable(pszTable);
    if (pTable == nullptr)
        return nullptr;
    // The value is written into the property's cache record and that record's address is returned,
    // so the host reads a record that stays valid until VideCache empties it.
    CXValeur& Valeur = m_tabCache[nIndex - 1];
    stRefColonneCE Ref;
    Ref.nGenre = stRefColonneCE::IDENTIFIANT;
    Ref.nPropId = nPropId;
    // Without a current item the property is an empty value of its type, without an error.
    if (!pTable->bColonne(Ref, 0x8100, Valeur))
        return nullptr;
    Valeur.SetNull(false);
    return &Valeur;
}

int32_t CVolumePOOM::bEcritPropriete(int32_t nIndex, uintptr_t nValeur)
{
    CEPROPID nPropId = 0;
    const char16_t* pszTable = nullptr;
    if (!bProprietePOOM(nIndex, nPropId, pszTable))
    {
        m_pErreur->SetErreur(ERREUR_CE_PAS_DISPONIBLE);
        return 0;
    }
    // The host has set the value in the property's own record, whose address comes back here.
    if (nValeur != reinterpret_cast<uintptr_t>(&m_tabCache[nIndex - 1]))
    {
        m_pErreur->SetErreur(ERREUR_CE_VALEUR_INCOMPATIBLE);
        return 0;
    }
    CTableBaseCE* pTable = pTrouveOuOuvreTable(pszTable);
    if (pTable == nullptr)
        return 0;
    stRefColonneCE Ref;
    Ref.nGenre = stRefColonneCE::IDENTIFIANT;
    Ref.nPropId = nPropId;
    // The text is copied into the table's pending value.
    return pTable->bEcritColonne(Ref, m_tabCache[nIndex - 1], true) ? 1 : 0;
}

void CVolumePOOM::RAZTable(const char16_t* pszTable)
{
    // Only an open table can have a current item to drop.
    if (CTableBaseCE* pTable = pChercheTable(pszTable); pTable != nullptr && pTable->bOuverte())
        static_cast<CTablePOOM*>(pTable)->LacheCourant();
    VideCache(pszTable);
}

void CVolumePOOM::VideCache(const char16_t* pszTable)
{
    for (int32_t i = 1; i <= NB_PROPRIETES_POOM; ++i)
    {
        CEPROPID nPropId = 0;
        const char16_t* pszTableProp = nullptr;
        // Only entries of the named table are emptied, and wcscmp makes that name match exact and
        // case-sensitive.
        if (bProprietePOOM(i, nPropId, pszTableProp) && wcscmp(pszTableProp, pszTable) == 0)
            m_tabCache[i - 1].Vide();
    }
}
