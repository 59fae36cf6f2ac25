// Object-store volumes: their catalogs, the list of their tables, and unmounting.
#include "CVolumeCE.h"

#include "CTableCE.h"
#include "ErreursCE.h"

#include <runtime/errors/CXError.h>

#include <platform/Error.h>
#include <platform/Memory.h>
#include <platform/Text.h>
#include <platform/Time.h>

namespace
{
// Property ids of MSysTables rows: the table name read by bListeTables, and the table's object id
// and write time used by bApresEcriture.
constexpr CEPROPID PROP_TABLES_NOM = 0x0000001F;
constexpr CEPROPID PROP_TABLES_OID = 0x00010003;
constexpr CEPROPID PROP_TABLES_ECRITURE = 0x00050040;

// Appends a name, after CR LF unless it is the first; false when the heap refused (the list is
// then lost, never silently cut).
bool bAjouteNom(CXChaineW& sListe, const char16_t* pszNom, bool bPremier)
{
    // The expected length is taken before appending: with "A" in the list, adding "BC" expects 1 +
    // 2 + 2 = 5, and any shorter result means an append was refused.
    const size_t nAttendu = sListe.nLongueur() + (bPremier ? 0 : 2) + wcslen(pszNom);
    if (!bPremier)
        sListe.Ajoute(u"\r\n");
    sListe.Ajoute(pszNom);
    return sListe.nLongueur() == nAttendu;
}
} // namespace

// The system store has an empty name and is never mounted, so Ferme never unmounts it.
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
    // The destructor runs explicitly; bit 1 of the flags also frees the memory.
    this->CVolumeCE::~CVolumeCE();
    if (nDrapeaux & 1)
        operator delete(this);
}

bool CVolumeCE::bOuvre()
{
    // The system store normally has no catalogs: it then works without them, silently.
    m_pCatalogueColonnes = static_cast<CTableCE*>(pTrouveOuOuvreTable(u"MSysFields"));
    // MSysTables is looked up only when MSysFields opened, so the volume keeps either both
    // catalogs or neither.
    m_pCatalogueTables = m_pCatalogueColonnes != nullptr
                             ? static_cast<CTableCE*>(pTrouveOuOuvreTable(u"MSysTables"))
                             : nullptr;
    if (m_pCatalogueColonnes == nullptr || m_pCatalogueTables == nullptr)
    {
        m_pCatalogueColonnes = nullptr;
        m_pCatalogueTables = nullptr;
        // Catalogs the heap could not load are no sign of a volume without catalogs: that
        // failure keeps its error, and the caller drops the volume.
        if (m_pErreur->nGetErreurSysteme() != ERROR_NOT_ENOUGH_MEMORY)
            m_pErreur->Efface();
        return false;
    }
    return true;
}

CTableBaseCE* CVolumeCE::pCreeTable(const char16_t* pszNom)
{
    // The table shares the volume's error object and GUID.
    return new CTableCE(this, m_pErreur, pszNom, m_Guid);
}

bool CVolumeCE::bOuvreTable(CTableBaseCE& Table)
{
    // The column catalog is null on the system store.
    return static_cast<CTableCE&>(Table).bOuvre(m_pCatalogueColonnes);
}

bool CVolumeCE::bListeTables(CXChaineW& sListe)
{
    sListe.Vide();
    bool bMemoire = true;
    if (m_bSystemeObjets)
    {
        // The system store enumerates its databases directly; a mounted volume reads the rows of
        // its MSysTables catalog instead.
        HANDLE hListe = CeFindFirstDatabaseEx(&m_Guid, 0);
        if (hListe == INVALID_HANDLE_VALUE)
        {
            m_pErreur->SetErreurSysteme(static_cast<int32_t>(GetLastError()));
            return false;
        }
        bool bPremier = true;
        // The loop ends at a zero object id or at the first refused append.
        for (CEOID oid; bMemoire && (oid = CeFindNextDatabaseEx(hListe, &m_Guid)) != 0;)
        {
            CEOIDINFO Info{};
            // Objects whose info cannot be read or that are not databases are skipped, and
            // bPremier stays true until a name is added, so the list never starts with CR LF.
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
            // Each row is reached by a seek of i records from the beginning, and its first name
            // property is taken.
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
    // A list cut short by the heap is emptied rather than returned in part.
    if (!bMemoire)
    {
        sListe.Vide();
        m_pErreur->SetErreurSysteme(ERROR_NOT_ENOUGH_MEMORY);
        m_pErreur->SetNiveau(NIVEAU_ERREUR);
    }
    return bMemoire;
}

bool CVolumeCE::bApresEcriture(CTableBaseCE& Table)
{
    // Without a tables catalog there is no row to stamp, which counts as success.
    if (m_pCatalogueTables == nullptr)
        return true;
    // A handle of its own: the catalog table a program may have open keeps its current record,
    // and stamping never goes back through a table's write.
    CEOID oidCatalogue = 0;
    HANDLE hCatalogue =
        CeOpenDatabaseEx(&m_Guid, &oidCatalogue, const_cast<LPWSTR>(u"MSysTables"), 0, 0, nullptr);
    if (hCatalogue == INVALID_HANDLE_VALUE)
        return false;
    const CEOID oidTable = static_cast<CTableCE&>(Table).oidBase();
    CEPROPID nPropTable = PROP_TABLES_OID;
    // The buffer starts with room for one property; CEDB_ALLOWREALLOC lets each read enlarge it,
    // updating pBuffer and nTaille, so the final LocalFree frees whatever buffer is current.
    DWORD nTaille = sizeof(CEPROPVAL);
    auto* pBuffer = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, nTaille));
    bool bEcrit = false;
    // Rows are visited from the first, one forward each time, until a seek fails or a read returns
    // no row.
    for (bool bLigne =
             pBuffer != nullptr && CeSeekDatabase(hCatalogue, CEDB_SEEK_BEGINNING, 0, nullptr) != 0;
         bLigne; bLigne = CeSeekDatabase(hCatalogue, CEDB_SEEK_CURRENT, 1, nullptr) != 0)
    {
        WORD nProprietes = 1; // the count of asked properties, then of those read
        const CEOID oidLigne = CeReadRecordProps(hCatalogue, CEDB_ALLOWREALLOC, &nProprietes,
                                                 &nPropTable, &pBuffer, &nTaille);
        if (oidLigne == 0)
            break;
        const auto* pValeur = reinterpret_cast<const CEPROPVAL*>(pBuffer);
        // Rows lacking the object id property, or belonging to another table, are skipped.
        if (nProprietes == 0 || pValeur->propid != PROP_TABLES_OID ||
            static_cast<CEOID>(pValeur->val.ulVal) != oidTable)
            continue;
        SYSTEMTIME Maintenant;
        GetSystemTime(&Maintenant);
        CEPROPVAL Estampille{};
        Estampille.propid = PROP_TABLES_ECRITURE;
        // Only the first matching row gets the current UTC time; false is returned when no row
        // matches or the write fails.
        SystemTimeToFileTime(&Maintenant, &Estampille.val.filetime);
        bEcrit = CeWriteRecordProps(hCatalogue, oidLigne, 1, &Estampille) != 0;
        break;
    }
    LocalFree(pBuffer);
    CloseHandle(hCatalogue);
    return bEcrit;
}

void CVolumeCE::Ferme()
{
    // The catalogs are among the open tables, so their pointers are cleared once those tables are
    // deleted.
    FermeTables();
    m_pCatalogueColonnes = nullptr;
    m_pCatalogueTables = nullptr;
    if (m_bMonte)
    {
        // The flag is cleared first so that the Ferme in the destructor does not unmount a second
        // time; the GUID then returns to the system store's.
        m_bMonte = false;
        m_sNom.Vide();
        CeUnmountDBVol(&m_Guid);
        CREATE_SYSTEMGUID(&m_Guid);
    }
    // After Ferme the volume is neither mounted nor the system store.
    m_bSystemeObjets = false;
}
