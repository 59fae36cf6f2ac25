// Object-store volumes: their catalogs, the list of their tables, and unmounting.
#include "CVolumeCE.h"

#include "CTableCE.h"
#include "ErreursCE.h"

#include <runtime/errors/CXError.h>

#include <platform/Error.h>
#include <platform/Text.h>

namespace
{
constexpr CEPROPID PROP_TABLES_NOM = 0x0000001F;

// Appends a name, after CR LF unless it is the first; false when the heap refused (the list is
// then lost, never silently cut).
bool bAjouteNom(CXChaineW& sListe, const char16_t* pszNom, bool bPremier)
{
    const size_t nAttendu = sListe.nLongueur() + (bPremier ? 0 : 2) + wcslen(pszNom);
    if (!bPremier)
        sListe.Ajoute(u"\r\n");
    sListe.Ajoute(pszNom);
    return sListe.nLongueur() == nAttendu;
}
} // namespace

CVolumeCE::CVolumeCE() : CVolumeBaseCE(u""), m_bSystemeObjets(true), m_bMonte(false)
{
    CREATE_SYSTEMGUID(&m_Guid);
}

CVolumeCE::CVolumeCE(const CEGUID& Guid, const char16_t* pszNom)
    : CVolumeBaseCE(pszNom), m_bSystemeObjets(false), m_bMonte(true), m_Guid(Guid)
{
}

CVolumeCE::~CVolumeCE()
{
    Ferme();
}

void CVolumeCE::Detruit(uint32_t nDrapeaux)
{
    this->CVolumeCE::~CVolumeCE();
    if (nDrapeaux & 1)
        operator delete(this);
}

bool CVolumeCE::bOuvre()
{
    // The system store normally has no catalogs: it then works without them, silently.
    m_pCatalogueColonnes = static_cast<CTableCE*>(pTrouveOuOuvreTable(u"MSysFields"));
    m_pCatalogueTables = m_pCatalogueColonnes != nullptr
                             ? static_cast<CTableCE*>(pTrouveOuOuvreTable(u"MSysTables"))
                             : nullptr;
    if (m_pCatalogueColonnes == nullptr || m_pCatalogueTables == nullptr)
    {
        m_pCatalogueColonnes = nullptr;
        m_pCatalogueTables = nullptr;
        m_pErreur->Efface();
        return false;
    }
    return true;
}

CTableBaseCE* CVolumeCE::pCreeTable(const char16_t* pszNom)
{
    return new CTableCE(this, m_pErreur, pszNom, m_Guid);
}

bool CVolumeCE::bOuvreTable(CTableBaseCE& Table)
{
    return static_cast<CTableCE&>(Table).bOuvre(m_pCatalogueColonnes);
}

bool CVolumeCE::bListeTables(CXChaineW& sListe)
{
    sListe.Vide();
    bool bMemoire = true;
    if (m_bSystemeObjets)
    {
        HANDLE hListe = CeFindFirstDatabaseEx(&m_Guid, 0);
        if (hListe == INVALID_HANDLE_VALUE)
        {
            m_pErreur->SetErreurSysteme(static_cast<int32_t>(GetLastError()));
            return false;
        }
        bool bPremier = true;
        for (CEOID oid; bMemoire && (oid = CeFindNextDatabaseEx(hListe, &m_Guid)) != 0;)
        {
            CEOIDINFO Info{};
            if (!CeOidGetInfoEx(&m_Guid, oid, &Info) || Info.wObjType != OBJTYPE_DATABASE)
                continue;
            bMemoire = bAjouteNom(sListe, Info.infDatabase.szDbaseName, bPremier);
            bPremier = false;
        }
        CloseHandle(hListe);
    }
    else
    {
        if (m_pCatalogueTables == nullptr)
            return false;
        const int32_t nLignes = m_pCatalogueTables->nNbEnr();
        if (nLignes < 0)
            return false;
        for (int32_t i = 0; i < nLignes && bMemoire; ++i)
        {
            if (!m_pCatalogueTables->bLitRecherche(CEDB_SEEK_BEGINNING, i))
                return false;
            int32_t nNombre = 0;
            const CEPROPVAL* pValeurs = m_pCatalogueTables->pGetProprietes(nNombre);
            for (int32_t k = 0; k < nNombre; ++k)
            {
                if (pValeurs[k].propid == PROP_TABLES_NOM)
                {
                    bMemoire = bAjouteNom(sListe, pValeurs[k].val.lpwstr, i == 0);
                    break;
                }
            }
        }
    }
    if (!bMemoire)
    {
        sListe.Vide();
        m_pErreur->SetErreurSysteme(ERROR_NOT_ENOUGH_MEMORY);
        m_pErreur->SetNiveau(NIVEAU_ERREUR);
    }
    return bMemoire;
}

bool CVolumeCE::bApresEcriture(CTableBaseCE&)
{
    // The catalog's time stamp goes with the writes, which this build does not carry yet.
    return true;
}

void CVolumeCE::Ferme()
{
    FermeTables();
    m_pCatalogueColonnes = nullptr;
    m_pCatalogueTables = nullptr;
    if (m_bMonte)
    {
        m_bMonte = false;
        m_sNom.Vide();
        CeUnmountDBVol(&m_Guid);
        CREATE_SYSTEMGUID(&m_Guid);
    }
    m_bSystemeObjets = false;
}
