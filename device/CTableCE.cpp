// Tables of the object store: opening with the catalog's columns, reads with a seek into the
// kept buffer, and the counts.
#include "CTableCE.h"

#include "ErreursCE.h"

#include "NomsCE.h"
#include <runtime/errors/CXError.h>

#include <platform/Error.h>
#include <platform/Memory.h>

#include <cstring>

namespace
{
// Catalog properties of a column row.
constexpr CEPROPID PROP_CATALOGUE_TABLE = 0x00000003;
constexpr CEPROPID PROP_CATALOGUE_NOM = 0x0001001F;
constexpr CEPROPID PROP_CATALOGUE_COLONNE = 0x00020003;
constexpr CEPROPID PROP_CATALOGUE_MOT = 0x00030002;

// Size of a first record buffer per column.
constexpr DWORD OCTETS_PAR_COLONNE = 16;

bool bGuidZero(const CEGUID& g)
{
    return g.Data1 == 0 && g.Data2 == 0 && g.Data3 == 0 && g.Data4 == 0;
}

const CEPROPVAL* pPropriete(const CEPROPVAL* pValeurs, int32_t nNombre, CEPROPID propid)
{
    for (int32_t i = 0; i < nNombre; ++i)
    {
        if (pValeurs[i].propid == propid)
            return &pValeurs[i];
    }
    return nullptr;
}
} // namespace

CTableCE::CTableCE(CVolumeBaseCE* pVolume, CXError* pErreur, const char16_t* pszNom,
                   const CEGUID& Guid)
    : CTableBaseCE(pVolume, pErreur, pszNom), m_Guid(Guid)
{
}

CTableCE::~CTableCE()
{
    Ferme();
}

void CTableCE::Detruit(uint32_t nDrapeaux)
{
    this->CTableCE::~CTableCE();
    if (nDrapeaux & 1)
        operator delete(this);
}

bool CTableCE::bSystemeObjets() const
{
    return m_Guid.Data1 == 0xFFFFFFFF && m_Guid.Data2 == 0xFFFFFFFF && m_Guid.Data3 == 0xFFFFFFFF &&
           m_Guid.Data4 == 0xFFFFFFFF;
}

bool CTableCE::bOuvre(CTableCE* pCatalogue)
{
    CEOID oid = 0;
    LPWSTR pszNom = const_cast<LPWSTR>(m_sNom.pszGet());
    m_hBase = CeOpenDatabaseEx(&m_Guid, &oid, pszNom, 0, 0, nullptr);
    if (m_hBase == INVALID_HANDLE_VALUE && bGuidZero(m_Guid))
    {
        // An unset GUID stands for the system store for this one attempt.
        CREATE_SYSTEMGUID(&m_Guid);
        oid = 0;
        m_hBase = CeOpenDatabaseEx(&m_Guid, &oid, pszNom, 0, 0, nullptr);
        CREATE_INVALIDGUID(&m_Guid);
    }
    if (m_hBase == INVALID_HANDLE_VALUE)
    {
        const DWORD nSysteme = GetLastError();
        m_pErreur->SetErreur(ERREUR_CE_OUVERTURE_TABLE, m_sNom.pszGet());
        m_pErreur->SetErreurSysteme(static_cast<int32_t>(nSysteme));
        return false;
    }
    m_oidBase = oid;
    m_bOuverte = true;
    // The column catalog describes itself.
    if (pCatalogue == nullptr && bMemeNomCE(m_sNom, u"MSysFields"))
        pCatalogue = this;
    // Columns the heap cut short would describe another table: the open fails instead.
    if (pCatalogue != nullptr && !bChargeColonnes(*pCatalogue))
    {
        Ferme();
        m_pErreur->SetErreur(ERREUR_CE_OUVERTURE_TABLE, m_sNom.pszGet());
        m_pErreur->SetErreurSysteme(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

bool CTableCE::bChargeColonnes(CTableCE& Catalogue)
{
    CEPROPVAL Cherche{};
    Cherche.propid = PROP_CATALOGUE_TABLE;
    Cherche.val.lVal = static_cast<int32_t>(m_oidBase);
    const DWORD_PTR nCherche = reinterpret_cast<DWORD_PTR>(&Cherche);
    for (bool bLu = Catalogue.bLit(CEDB_SEEK_VALUEFIRSTEQUAL, nCherche); bLu;
         bLu = Catalogue.bLit(CEDB_SEEK_VALUENEXTEQUAL, nCherche))
    {
        int32_t nNombre = 0;
        const CEPROPVAL* pValeurs = Catalogue.pGetProprietes(nNombre);
        const CEPROPVAL* pColonne = pPropriete(pValeurs, nNombre, PROP_CATALOGUE_COLONNE);
        const CEPROPVAL* pMot = pPropriete(pValeurs, nNombre, PROP_CATALOGUE_MOT);
        const CEPROPVAL* pNom = pPropriete(pValeurs, nNombre, PROP_CATALOGUE_NOM);
        // A row lacking one of the three ends the columns.
        if (pColonne == nullptr || pMot == nullptr || pNom == nullptr)
            break;
        auto* pDescription = new stColonneCE;
        if (pDescription == nullptr)
            return false;
        pDescription->nPropId = pColonne->val.ulVal & 0x00FFFFFF;
        pDescription->nMotHaut = pColonne->val.ulVal & 0xFF000000;
        pDescription->nMotCatalogue = pMot->val.iVal;
        pDescription->sNom = pNom->val.lpwstr;
        const bool bNom = pNom->val.lpwstr[0] == 0 || !pDescription->sNom.bEstVide();
        if (!bNom || m_tabColonnes.nAjoute(&pDescription) == 0)
        {
            delete pDescription;
            return false;
        }
    }
    // Running off the catalog's rows is how the loading ends.
    if (m_pErreur->nGetIdErreur() == ERREUR_CE_ENREGISTREMENT_INTROUVABLE)
        m_pErreur->Efface();
    m_bColonnesConnues = m_tabColonnes.nGetNombre() > 0;
    return true;
}

void CTableCE::VideColonnes()
{
    for (int32_t i = 0; i < m_tabColonnes.nGetNombre(); ++i)
        delete m_tabColonnes.Element<stColonneCE*>(i);
    m_tabColonnes.Libere();
    m_tabColonnes.Init(sizeof(stColonneCE*), 10, 30);
    m_bColonnesConnues = false;
}

void CTableCE::Ferme()
{
    if (m_hBase != INVALID_HANDLE_VALUE)
        CloseHandle(m_hBase);
    m_hBase = INVALID_HANDLE_VALUE;
    m_oidCourant = 0;
    m_nPropTri = 0;
    LocalFree(m_pBuffer);
    m_pBuffer = nullptr;
    m_nTailleBuffer = 0;
    m_nNbProprietes = 0;
    VideColonnes();
    m_bOuverte = false;
}

bool CTableCE::bLitRecherche(uint32_t nGenre, int32_t nValeur)
{
    if (!m_bOuverte)
    {
        m_pErreur->SetErreur(ERREUR_CE_TABLE_PAS_OUVERTE, m_sNom.pszGet());
        return false;
    }
    // Kind 1 with identifier 0 reads the current record again.
    DWORD_PTR nMot = static_cast<DWORD>(nValeur);
    if (nGenre == CEDB_SEEK_CEOID && nValeur == 0)
        nMot = m_oidCourant;
    return bLit(nGenre, nMot);
}

bool CTableCE::bLit(uint32_t nGenre, DWORD_PTR nValeur)
{
    if (CeSeekDatabase(m_hBase, nGenre, nValeur, nullptr) == 0)
    {
        const DWORD nSysteme = GetLastError();
        if (nSysteme == ERROR_SEEK)
        {
            m_oidCourant = 0;
            m_pErreur->SetErreur(ERREUR_CE_ENREGISTREMENT_INTROUVABLE, m_sNom.pszGet());
        }
        else
        {
            m_pErreur->SetErreur(ERREUR_CE_POSITIONNEMENT, m_sNom.pszGet());
            m_pErreur->AjouteInfoDebug(u"cdbLit %1!d!, %2!d!", static_cast<int32_t>(nGenre),
                                       static_cast<int32_t>(nValeur));
        }
        m_pErreur->SetErreurSysteme(static_cast<int32_t>(nSysteme));
        return false;
    }
    if (m_pBuffer == nullptr)
    {
        const int32_t nColonnes = m_tabColonnes.nGetNombre() > 0
                                      ? m_tabColonnes.nGetNombre()
                                      : (m_nNbProprietes > 0 ? m_nNbProprietes : 1);
        m_nTailleBuffer = OCTETS_PAR_COLONNE * static_cast<DWORD>(nColonnes);
        m_pBuffer = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, m_nTailleBuffer));
        if (m_pBuffer == nullptr)
            m_nTailleBuffer = 0;
    }
    WORD nProprietes = 0;
    BYTE* pBuffer = m_pBuffer;
    DWORD nTaille = m_nTailleBuffer;
    const CEOID oid =
        CeReadRecordProps(m_hBase, CEDB_ALLOWREALLOC, &nProprietes, nullptr, &pBuffer, &nTaille);
    // The store may have moved the buffer, even when the read then failed.
    m_pBuffer = pBuffer;
    m_nTailleBuffer = nTaille;
    if (oid == 0)
    {
        const DWORD nSysteme = GetLastError();
        LocalFree(m_pBuffer);
        m_pBuffer = nullptr;
        m_nTailleBuffer = 0;
        m_oidCourant = 0;
        m_pErreur->SetErreur(ERREUR_CE_LECTURE, m_sNom.pszGet());
        m_pErreur->SetErreurSysteme(static_cast<int32_t>(nSysteme));
        return false;
    }
    m_oidCourant = oid;
    m_nNbProprietes = nProprietes;
    return true;
}

int32_t CTableCE::nNbEnr()
{
    CEOIDINFO Info{};
    const BOOL bInfo = bSystemeObjets() ? CeOidGetInfo(m_oidBase, &Info)
                                        : CeOidGetInfoEx(&m_Guid, m_oidBase, &Info);
    if (!bInfo || Info.wObjType != OBJTYPE_DATABASE)
    {
        m_pErreur->SetErreurSysteme(static_cast<int32_t>(GetLastError()));
        return -1;
    }
    return Info.infDatabase.wNumRecords;
}

int32_t CTableCE::nNbCol()
{
    if (m_bColonnesConnues)
        return m_tabColonnes.nGetNombre();
    if (m_oidCourant != 0)
        return m_nNbProprietes;
    m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT, m_sNom.pszGet());
    return -1;
}
