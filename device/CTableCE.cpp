// Tables of the object store: opening with the catalog's columns, reads with a seek into the
// kept buffer, and the counts.
#include "CTableCE.h"

#include "ErreursCE.h"

#include "CVolumeBaseCE.h"
#include "NomsCE.h"
#include "ValeursCE.h"

#include <runtime/base/Memoire.h>
#include <runtime/errors/CXError.h>
#include <runtime/values/CXValeur.h>

#include <platform/Error.h>
#include <platform/Kernel.h>
#include <platform/Locale.h>
#include <platform/Memory.h>
#include <platform/Text.h>

#include <cstring>
#include <string_view>

namespace
{
// Catalog properties of a column row.
constexpr CEPROPID PROP_CATALOGUE_TABLE = 0x00000003;
// A catalog row holds the column's name (NOM), its property id with extra bits in the high byte
// (COLONNE) and a 16-bit word (MOT). The row belongs to the table whose object id is in
// PROP_CATALOGUE_TABLE.
constexpr CEPROPID PROP_CATALOGUE_NOM = 0x0001001F;
constexpr CEPROPID PROP_CATALOGUE_COLONNE = 0x00020003;
constexpr CEPROPID PROP_CATALOGUE_MOT = 0x00030002;

// Search options: the text starts with the value; the next greater values.
constexpr uint32_t OPTION_COMMENCE_PAR = 0x200;
// With either option, each later step of a search moves to the next record in sort order instead
// of seeking an equal value, because the matching records are not all equal to the searched value.
constexpr uint32_t OPTION_SUPERIEUR = 0x400;

// The value type is the low word of the property id. For PROP_CATALOGUE_NOM, 0x0001001F, the type
// word is 0x001F.
constexpr uint16_t nTypeCE(CEPROPID propid)
{
    return static_cast<uint16_t>(propid & 0xFFFF);
}

// Size of a first record buffer per column.
constexpr DWORD OCTETS_PAR_COLONNE = 16;

// A GUID whose fields are all zero is what the table treats as unset. bOuvre and bPlusDe16Bits
// then use the system store's GUID in its place.
bool bGuidZero(const CEGUID& g)
{
    return g.Data1 == 0 && g.Data2 == 0 && g.Data3 == 0 && g.Data4 == 0;
}

// Linear search for an exact propid, type bits included. It returns nullptr when nNombre is 0 or
// nothing matches, and the first match when a propid repeats.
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

// Only keeps the GUID and the name; nothing touches the store until bOuvre.
CTableCE::CTableCE(CVolumeBaseCE* pVolume, CXError* pErreur, const char16_t* pszNom,
                   const CEGUID& Guid)
    : CTableBaseCE(pVolume, pErreur, pszNom), m_Guid(Guid)
{
}

// Ferme closes the handle and frees the buffer, the search value and the column descriptions, so
// the destructor releases everything the table holds.
CTableCE::~CTableCE()
{
    Ferme();
}

// Destroys in place and frees the memory only when bit 0 of nDrapeaux is set. The base destructor
// is protected, so this virtual is how a table is destroyed through a CTableBaseCE pointer.
void CTableCE::Detruit(uint32_t nDrapeaux)
{
    this->CTableCE::~CTableCE();
    if (nDrapeaux & 1)
        operator delete(this);
}

// True when every field is all ones. nNbEnr and bTrieSur then use the store calls that take no
// GUID, and bTrieSur reopens by name rather than by object id.
bool CTableCE::bSystemeObjets() const
{
    return m_Guid.Data1 == 0xFFFFFFFF && m_Guid.Data2 == 0xFFFFFFFF && m_Guid.Data3 == 0xFFFFFFFF &&
           m_Guid.Data4 == 0xFFFFFFFF;
}

// Opens by name with the table's GUID. CeOpenDatabaseEx fills oid with the table's object id,
// which is kept in m_oidBase for counts, catalog lookups and reopening.
bool CTableCE::bOuvre(CTableCE* pCatalogue)
{
    CEOID oid = 0;
    LPWSTR pszNom = const_cast<LPWSTR>(m_sNom.pszGet());
    m_hBase = CeOpenDatabaseEx(&m_Guid, &oid, pszNom, 0, 0, nullptr);
    if (m_hBase == INVALID_HANDLE_VALUE && bGuidZero(m_Guid))
    {
        // An unset GUID stands for the system store for this one attempt.
        CREATE_SYSTEMGUID(&m_Guid);
        // oid goes back to 0 so that the retry opens by name, as the first call did.
        oid = 0;
        m_hBase = CeOpenDatabaseEx(&m_Guid, &oid, pszNom, 0, 0, nullptr);
        // Whether or not the retry opened, m_Guid leaves the all-zero state, so a later open of
        // this object makes no second retry.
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
        // Ferme frees the columns already loaded and clears m_bOuverte, so a failed open leaves no
        // half-described table behind.
        Ferme();
        m_pErreur->SetErreur(ERREUR_CE_OUVERTURE_TABLE, m_sNom.pszGet());
        m_pErreur->SetErreurSysteme(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// Seeks the catalog row by row on the rows whose table property equals this table's object id.
// Each row becomes one stColonneCE in catalog order, so a column's position is its rank among
// these rows. The catalog is read through its own bLit, which moves its current record.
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
        // The low 24 bits are the property id used for reads and writes; the high byte is kept
        // apart. For example, 0x0A12001F gives nPropId 0x0012001F and nMotHaut 0x0A000000.
        pDescription->nPropId = pColonne->val.ulVal & 0x00FFFFFF;
        pDescription->nMotHaut = pColonne->val.ulVal & 0xFF000000;
        pDescription->nMotCatalogue = pMot->val.iVal;
        pDescription->sNom = pNom->val.lpwstr;
        // An empty source name is accepted. A non-empty name that ends up empty means the copy
        // into sNom failed, and that fails the whole load.
        const bool bNom = pNom->val.lpwstr[0] == 0 || !pDescription->sNom.bEstVide();
        // A return of 0 from nAjoute means the array did not take the pointer, so the description
        // is deleted here.
        if (!bNom || m_tabColonnes.nAjoute(&pDescription) == 0)
        {
            delete pDescription;
            return false;
        }
    }
    // Running off the catalog's rows is how the loading ends.
    if (m_pErreur->nGetIdErreur() == ERREUR_CE_ENREGISTREMENT_INTROUVABLE)
        m_pErreur->Efface();
    // A table with no catalog rows has no known columns. Positions then come from the properties
    // of the current record.
    m_bColonnesConnues = m_tabColonnes.nGetNombre() > 0;
    return true;
}

// Deleting each description also frees any written value through its destructor. The array is
// re-initialised so the table can reopen. The name cache is dropped because its index pointed into
// this array.
void CTableCE::VideColonnes()
{
    for (int32_t i = 0; i < m_tabColonnes.nGetNombre(); ++i)
        delete m_tabColonnes.Element<stColonneCE*>(i);
    m_tabColonnes.Libere();
    m_tabColonnes.Init(sizeof(stColonneCE*), 10, 30);
    m_bColonnesConnues = false;
    m_nIndiceResolu = -1;
}

// Tests the cache of the last resolved name. With bCopie false, a cache whose index was dropped
// (-1) never matches. With bCopie true it only checks that m_sNomResolu holds exactly pszNom,
// which is how bResoutColonne sees whether the copy succeeded. A null name compares as empty, and
// the comparison is exact, unlike bMemeNomCE.
bool CTableCE::bNomResolu(const char16_t* pszNom, bool bCopie) const
{
    if (!bCopie && m_nIndiceResolu < 0)
        return false;
    return std::u16string_view(m_sNomResolu.pszGet()) ==
           std::u16string_view(pszNom != nullptr ? pszNom : u"");
}

// A cached name answers with its stored OID flag; any other name is compared with OID directly.
bool CTableCE::bNomOID(const char16_t* pszNom) const
{
    return bNomResolu(pszNom) ? m_bNomResoluOID : bMemeNomCE(pszNom, u"OID");
}

// Each step leaves its resource reset, so a second call, such as the destructor's after a close,
// finds nothing left to release.
void CTableCE::Ferme()
{
    if (m_hBase != INVALID_HANDLE_VALUE)
        CloseHandle(m_hBase);
    m_hBase = INVALID_HANDLE_VALUE;
    m_oidCourant = 0;
    m_nPropTri = 0;
    FinRecherche();
    LocalFree(m_pBuffer);
    m_pBuffer = nullptr;
    m_nTailleBuffer = 0;
    m_nNbProprietes = 0;
    VideColonnes();
    m_bOuverte = false;
}

// Any seek other than the current kind ends a running search. While a search runs,
// CEDB_SEEK_CURRENT may only step forward by one, and that step becomes the search's next match.
bool CTableCE::bLitRecherche(uint32_t nGenre, int32_t nValeur)
{
    if (!m_bOuverte)
    {
        m_pErreur->SetErreur(ERREUR_CE_TABLE_PAS_OUVERTE, m_sNom.pszGet());
        return false;
    }
    if (nGenre != CEDB_SEEK_CURRENT)
        FinRecherche();
    else if (m_Recherche.propid != 0)
    {
        if (nValeur != 1)
        {
            m_pErreur->SetErreur(ERREUR_CE_PRECEDENT_EN_RECHERCHE, m_sNom.pszGet());
            return false;
        }
        // Prefix and greater-than searches step to the next record in sort order. An equality
        // search seeks the next equal value through m_Recherche.
        const bool bLu =
            (m_nOptionRecherche & (OPTION_COMMENCE_PAR | OPTION_SUPERIEUR))
                ? bLit(CEDB_SEEK_CURRENT, 1)
                : bLit(CEDB_SEEK_VALUENEXTEQUAL, reinterpret_cast<DWORD_PTR>(&m_Recherche));
        // bCommencePar ends a prefix search at the first record that no longer starts with the
        // prefix.
        return bLu && bCommencePar();
    }
    // Kind 1 with identifier 0 reads the current record again.
    DWORD_PTR nMot = static_cast<DWORD>(nValeur);
    if (nGenre == CEDB_SEEK_CEOID && nValeur == 0)
        nMot = m_oidCourant;
    return bLit(nGenre, nMot);
}

// Seeks, then reads the whole record into m_pBuffer, which is kept between reads so that columns
// are served from it. m_oidCourant names the record read, or is 0 after a seek or read failure.
bool CTableCE::bLit(uint32_t nGenre, DWORD_PTR nValeur)
{
    if (CeSeekDatabase(m_hBase, nGenre, nValeur, nullptr) == 0)
    {
        const DWORD nSysteme = GetLastError();
        // ERROR_SEEK means there is no record at that position. The not-found error lets
        // bChargeColonnes and bRecherche tell the end of the rows apart from a real failure.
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
    // Values written into columns belong to the record left behind, so they are dropped once the
    // seek succeeds.
    OublieEcritures();
    if (m_pBuffer == nullptr)
    {
        // The first buffer is sized from the known column count, else the last record's property
        // count, else one column. For example, 5 catalog columns give 80 bytes. CEDB_ALLOWREALLOC
        // lets the store enlarge it.
        const int32_t nColonnes = m_tabColonnes.nGetNombre() > 0
                                      ? m_tabColonnes.nGetNombre()
                                      : (m_nNbProprietes > 0 ? m_nNbProprietes : 1);
        m_nTailleBuffer = OCTETS_PAR_COLONNE * static_cast<DWORD>(nColonnes);
        m_pBuffer = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, m_nTailleBuffer));
        // An allocation failure is not an error here. The read below then gets a null buffer of
        // size 0, which CEDB_ALLOWREALLOC lets the store allocate itself.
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
        // The buffer is freed on failure, so the next read starts from a fresh allocation.
        LocalFree(m_pBuffer);
        m_pBuffer = nullptr;
        m_nTailleBuffer = 0;
        m_oidCourant = 0;
        m_pErreur->SetErreur(ERREUR_CE_LECTURE, m_sNom.pszGet());
        m_pErreur->SetErreurSysteme(static_cast<int32_t>(nSysteme));
        return false;
    }
    m_oidCourant = oid;
    // The count tells how many CEPROPVAL entries at the start of m_pBuffer describe this record.
    m_nNbProprietes = nProprietes;
    return true;
}

// Returns the record count from the store's object info. It returns -1, with the system error set,
// when the info fails or the object is not a database.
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
    // The store counts in 16 bits and answers 65535 for any larger count, which must not pass
    // for the count: a record after the 65535th makes it a failure.
    if (Info.infDatabase.wNumRecords == UINT16_MAX && bPlusDe16Bits())
    {
        m_pErreur->SetErreur(ERREUR_CE_LECTURE, m_sNom.pszGet());
        m_pErreur->SetErreurSysteme(ERROR_ARITHMETIC_OVERFLOW);
        return -1;
    }
    return Info.infDatabase.wNumRecords;
}

// Seeks 65535 records from the beginning, which lands on the 65536th record if it exists. With
// exactly 65535 records the seek fails and the count of 65535 stands; with 65536 it succeeds and
// the count is refused.
bool CTableCE::bPlusDe16Bits()
{
    // On a handle of its own, so that the table's position stays where it is.
    CEOID oid = m_oidBase;
    CEGUID Guid = m_Guid;
    if (bGuidZero(Guid))
        CREATE_SYSTEMGUID(&Guid);
    HANDLE h = CeOpenDatabaseEx(&Guid, &oid, nullptr, 0, 0, nullptr);
    // A handle that cannot be opened counts as more than 16 bits, so the count is refused rather
    // than trusted.
    if (h == INVALID_HANDLE_VALUE)
        return true;
    const bool bPlus = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, UINT16_MAX, nullptr) != 0;
    CloseHandle(h);
    return bPlus;
}

// Returns the catalog's columns when there are any. Otherwise it returns the current record's
// property count, which can differ from one record to the next.
int32_t CTableCE::nNbCol()
{
    if (m_bColonnesConnues)
        return m_tabColonnes.nGetNombre();
    if (m_oidCourant != 0)
        return m_nNbProprietes;
    m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT, m_sNom.pszGet());
    return -1;
}

stColonneCE::~stColonneCE()
{
    OublieValeur();
}

// Frees what the value holds according to the type word of nPropId, then marks the column as
// unwritten (nEtat 0) and not null.
void stColonneCE::OublieValeur()
{
    LibereValeurCE(nTypeCE(nPropId), Valeur);
    nEtat = 0;
    bNull = false;
}

// VALEUR_CE_MEMOIRE becomes the heap refusal. Any other conversion code is itself the error id,
// set with the table name and the type word.
bool CTableCE::bEchecConversion(uint32_t nErreur, uint16_t nType)
{
    if (nErreur == VALEUR_CE_MEMOIRE)
        return bEchecMemoire();
    m_pErreur->SetErreur(nErreur, m_sNom.pszGet(), static_cast<int32_t>(nType));
    return false;
}

bool CTableCE::bVerifieOuverte()
{
    if (!m_bOuverte)
        m_pErreur->SetErreur(ERREUR_CE_TABLE_PAS_OUVERTE, m_sNom.pszGet());
    return m_bOuverte;
}

// Matches on the full property id, type included, and returns -1 when it is absent.
int32_t CTableCE::nIndiceColonne(CEPROPID nPropId) const
{
    for (int32_t i = 0; i < m_tabColonnes.nGetNombre(); ++i)
    {
        if (Colonne(i).nPropId == nPropId)
            return i;
    }
    return -1;
}

// Describes, without a name, a column that has no description, so that a written value has a
// place. It returns the new, last index, or -1 when the heap refuses.
int32_t CTableCE::nAjouteColonne(CEPROPID nPropId, int16_t nMot)
{
    auto* pDescription = new stColonneCE;
    if (pDescription == nullptr)
        return -1;
    pDescription->nPropId = nPropId;
    pDescription->nMotCatalogue = nMot;
    if (m_tabColonnes.nAjoute(&pDescription) == 0)
    {
        delete pDescription;
        return -1;
    }
    return m_tabColonnes.nGetNombre() - 1;
}

// Turns a reference into an index in m_tabColonnes (-1 when the column has no description) and a
// property id. For reads, a position or id without a description resolves with index -1. For
// writes, a description is added, and having no index is a failure.
bool CTableCE::bResoutColonne(const stRefColonneCE& Ref, bool bEcriture, int32_t& nIndice,
                              CEPROPID& nPropId)
{
    nIndice = -1;
    switch (Ref.nGenre)
    {
    case stRefColonneCE::NOM:
        if (bNomResolu(Ref.pszNom))
        {
            nIndice = m_nIndiceResolu;
            nPropId = Colonne(nIndice).nPropId;
            return true;
        }
        // Names are only looked up among catalog columns; without a catalog, no name matches.
        for (int32_t i = 0; m_bColonnesConnues && i < m_tabColonnes.nGetNombre(); ++i)
        {
            if (bMemeNomCE(Colonne(i).sNom, Ref.pszNom))
            {
                nIndice = i;
                nPropId = Colonne(i).nPropId;
                // Kept only when the copy could be made.
                m_sNomResolu = Ref.pszNom;
                // The OID flag is cached along with the name, so bNomOID can answer for it later
                // without comparing again.
                m_bNomResoluOID = bMemeNomCE(Ref.pszNom, u"OID");
                m_nIndiceResolu = bNomResolu(Ref.pszNom, true) ? i : -1;
                return true;
            }
        }
        // A write by name without a catalog has nothing to name.
        if (bEcriture && !m_bColonnesConnues)
            return false;
        m_pErreur->SetErreur(ERREUR_CE_COLONNE_INCONNUE, m_sNom.pszGet(), Ref.pszNom);
        return false;
    case stRefColonneCE::POSITION:
    {
        const int32_t nPosition = Ref.nPosition;
        if (m_bColonnesConnues)
        {
            // Positions are 0-based here but reported 1-based: position 5 of a 5-column table is
            // reported as 6 of 5.
            if (nPosition < 0 || nPosition >= m_tabColonnes.nGetNombre())
            {
                m_pErreur->SetErreur(ERREUR_CE_INDICE_COLONNE, m_sNom.pszGet(), nPosition + 1,
                                     m_tabColonnes.nGetNombre());
                return false;
            }
            nIndice = nPosition;
            nPropId = Colonne(nPosition).nPropId;
            return true;
        }
        // Without a catalog, a position indexes the current record's properties, so a record must
        // have been read first.
        if (m_oidCourant == 0)
        {
            m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT_POSITION, m_sNom.pszGet(), nPosition + 1);
            return false;
        }
        if (nPosition < 0 || nPosition >= m_nNbProprietes)
        {
            m_pErreur->SetErreur(ERREUR_CE_INDICE_COLONNE, m_sNom.pszGet(), nPosition + 1,
                                 static_cast<int32_t>(m_nNbProprietes));
            return false;
        }
        // The first m_nNbProprietes entries of the buffer are the record's CEPROPVAL array, in the
        // order the store returned them.
        nPropId = reinterpret_cast<const CEPROPVAL*>(m_pBuffer)[nPosition].propid;
        nIndice = nIndiceColonne(nPropId);
        // A column added this way takes its position in the record as its catalog word.
        if (nIndice < 0 && bEcriture)
            nIndice = nAjouteColonne(nPropId, static_cast<int16_t>(nPosition));
        break;
    }
    case stRefColonneCE::IDENTIFIANT:
        nPropId = Ref.nPropId;
        nIndice = nIndiceColonne(nPropId);
        if (nIndice < 0 && bEcriture)
        {
            // With a catalog, only the ids it lists can be written.
            if (m_bColonnesConnues)
                return false;
            nIndice = nAjouteColonne(nPropId, 0);
        }
        break;
    }
    // Only a refused description can leave a write without an index, so the failure is reported as
    // the heap's.
    if (bEcriture && nIndice < 0)
        return bEchecMemoire();
    return true;
}

// The order is: the OID shortcut, then resolution, the current-record check, the written value or
// the buffer's property, the type check, and finally the conversion with nOption.
bool CTableCE::bColonne(const stRefColonneCE& Ref, uint32_t nOption, CXValeur& Resultat)
{
    if (!bVerifieOuverte())
        return false;
    const bool bNom = Ref.nGenre == stRefColonneCE::NOM;
    if (bNom && bNomOID(Ref.pszNom))
    {
        if (m_oidCourant == 0)
        {
            m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT_NOM, m_sNom.pszGet(), Ref.pszNom);
            return false;
        }
        // OID yields m_oidCourant as a 4-byte signed integer; a return of 0 from SetEntier_4 is
        // success.
        return Resultat.SetEntier_4(static_cast<int32_t>(m_oidCourant)) == 0;
    }
    int32_t nIndice = -1;
    CEPROPID nPropId = 0;
    if (!bResoutColonne(Ref, false, nIndice, nPropId))
        return false;
    if (m_oidCourant == 0)
    {
        if (bNom)
            m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT_NOM, m_sNom.pszGet(), Ref.pszNom);
        else if (Ref.nGenre == stRefColonneCE::POSITION)
            m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT_POSITION, m_sNom.pszGet(),
                                 Ref.nPosition + 1);
        else
            m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT_IDENTIFIANT, m_sNom.pszGet(),
                                 static_cast<int32_t>(nPropId));
        return false;
    }
    // A value written or saved since the last read is the column's value.
    CEPROPVAL Ecrite{};
    const CEPROPVAL* pValeur = nullptr;
    // nEtat 2 (written) and 1 (saved by bModifie or bAjoute) both take the column's own value. A
    // null write gives nullptr, the same as a property the record lacks.
    if (nIndice >= 0 && Colonne(nIndice).nEtat != 0)
    {
        Ecrite.propid = nPropId;
        Ecrite.val = Colonne(nIndice).Valeur;
        pValeur = Colonne(nIndice).bNull ? nullptr : &Ecrite;
    }
    else
    {
        pValeur =
            pPropriete(reinterpret_cast<const CEPROPVAL*>(m_pBuffer), m_nNbProprietes, nPropId);
    }
    // The type is checked even when the property is absent, so a column of unknown type always
    // fails.
    if (!bTypeConnu(Ref, nIndice, nPropId))
        return false;
    if (const uint32_t nErreur = nValeurDepuisCE(pValeur, nTypeCE(nPropId), nOption, Resultat);
        nErreur != 0)
        return bEchecConversion(nErreur, nTypeCE(nPropId));
    return true;
}

// A type word that nCodeTypeCE maps to 0 has no language type. The reported 1-based position is
// the description index when there is one, else Ref.nPosition.
bool CTableCE::bTypeConnu(const stRefColonneCE& Ref, int32_t nIndice, CEPROPID nPropId)
{
    if (nCodeTypeCE(nTypeCE(nPropId)) != 0)
        return true;
    const int32_t nPosition = nIndice >= 0 ? nIndice : Ref.nPosition;
    m_pErreur->SetErreur(ERREUR_CE_TYPE_COLONNE, m_sNom.pszGet(), nPosition + 1,
                         static_cast<int32_t>(nTypeCE(nPropId)));
    return false;
}

bool CTableCE::bInfoColonne(const stRefColonneCE& Ref, uint32_t nGenre, CXValeur& Resultat)
{
    if (!bVerifieOuverte())
        return false;
    int32_t nIndice = -1;
    CEPROPID nPropId = 0;
    if (!bResoutColonne(Ref, false, nIndice, nPropId))
        return false;
    // Any nGenre other than type or identifier, INFO_COLONNE_NOM included, asks for the name.
    switch (nGenre)
    {
    case INFO_COLONNE_TYPE:
        if (!bTypeConnu(Ref, nIndice, nPropId))
            return false;
        // A failing Set is reported as the heap's refusal.
        return Resultat.SetEntier_4(nCodeTypeCE(nTypeCE(nPropId))) == 0 || bEchecMemoire();
    case INFO_COLONNE_IDENTIFIANT:
        return Resultat.SetEntierSansSigne_4(nPropId) == 0 || bEchecMemoire();
    default:
        // Names come from the catalog only: a column it does not give has none, and that is
        // no error.
        if (!m_bColonnesConnues || nIndice < 0)
            return false;
        return Resultat.SetChaine(Colonne(nIndice).sNom.pszGet()) == 0 || bEchecMemoire();
    }
}

// Converts now and keeps the result in the column's description with nEtat 2. Nothing reaches the
// store until bModifie or bAjoute.
bool CTableCE::bEcritColonne(const stRefColonneCE& Ref, const CXValeur& Valeur, bool bCopieTexte)
{
    if (!bVerifieOuverte())
        return false;
    int32_t nIndice = -1;
    CEPROPID nPropId = 0;
    if (!bResoutColonne(Ref, true, nIndice, nPropId))
        return false;
    const uint16_t nType = nTypeCE(nPropId);
    CEVALUNION Converti = ValeurCEVide();
    const bool bNull = Valeur.bEstNull();
    // The type is checked before conversion, so a null write to an unknown type fails too. This
    // error gives the property id, where bTypeConnu gives a position.
    if (nCodeTypeCE(nType) == 0)
    {
        m_pErreur->SetErreur(ERREUR_CE_TYPE_COLONNE, m_sNom.pszGet(), static_cast<int32_t>(nPropId),
                             static_cast<int32_t>(nType));
        return false;
    }
    if (!bNull)
    {
        if (const uint32_t nErreur = nValeurVersCE(Valeur, nType, bCopieTexte, Converti);
            nErreur != 0)
            return bEchecConversion(nErreur, nType);
    }
    // nIndice is valid here: on a write, bResoutColonne returns true only with an index.
    stColonneCE& Col = *m_tabColonnes.Element<stColonneCE*>(nIndice);
    // The previous written value is released before it is replaced, so rewriting a column leaves
    // nothing behind.
    Col.OublieValeur();
    Col.Valeur = Converti;
    Col.bNull = bNull;
    Col.nTypeLangage = Valeur.nGetType();
    Col.nEtat = 2;
    return true;
}

// Drops written and saved values from every column, so reads come from the record just read.
void CTableCE::OublieEcritures()
{
    for (int32_t i = 0; i < m_tabColonnes.nGetNombre(); ++i)
        m_tabColonnes.Element<stColonneCE*>(i)->OublieValeur();
}

// Fills tab with each column whose nEtat is non-zero and at least nEtatMin, with a null value
// becoming a property delete. tab must hold one entry per column. bModifie passes 2 (unsaved
// writes only) and bAjoute passes 1 (saved ones too).
WORD CTableCE::nValeursEcrites(CEPROPVAL* tab, int32_t nEtatMin) const
{
    WORD n = 0;
    for (int32_t i = 0; i < m_tabColonnes.nGetNombre(); ++i)
    {
        const stColonneCE& Col = Colonne(i);
        if (Col.nEtat == 0 || Col.nEtat < nEtatMin)
            continue;
        CEPROPVAL& v = tab[n++];
        v = CEPROPVAL{};
        v.propid = Col.nPropId;
        // The union is copied, not what it points to. The column keeps ownership, and tab only
        // lives until the store call returns.
        v.wFlags = Col.bNull ? CEDB_PROPDELETE : 0;
        v.val = Col.Valeur;
    }
    return n;
}

// After a save, written values become saved (2 becomes 1). Later modifies skip them, but reads and
// adds still use them until the next read.
void CTableCE::MarqueEnregistrees()
{
    for (int32_t i = 0; i < m_tabColonnes.nGetNombre(); ++i)
    {
        stColonneCE& Col = *m_tabColonnes.Element<stColonneCE*>(i);
        if (Col.nEtat == 2)
            Col.nEtat = 1;
    }
}

// Identifier 0 means the current record. Only unsaved values are written; when there are none, it
// succeeds without calling the store.
bool CTableCE::bModifie(int32_t nIdentifiant)
{
    if (!bVerifieOuverte())
        return false;
    const CEOID oid = nIdentifiant != 0 ? static_cast<CEOID>(nIdentifiant) : m_oidCourant;
    // Without a catalog, a record must have been read, because the columns come from its
    // properties.
    if (oid == 0 || (!m_bColonnesConnues && m_pBuffer == nullptr))
    {
        m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT_IDENTIFIANT, m_sNom.pszGet(), nIdentifiant);
        return false;
    }
    const int32_t nColonnes = m_tabColonnes.nGetNombre();
    // One entry per described column is enough, since each gives at most one value. There is at
    // least one entry, so the allocation is never of size 0.
    auto* tabValeurs = static_cast<CEPROPVAL*>(
        pAlloue(sizeof(CEPROPVAL) * static_cast<size_t>(nColonnes > 0 ? nColonnes : 1)));
    if (tabValeurs == nullptr)
        return bEchecMemoire();
    const WORD nNombre = nValeursEcrites(tabValeurs, 2);
    bool bResultat = true;
    if (nNombre > 0)
    {
        DWORD nMasque = 0;
        // The replication mask is read before the write. When it is available, the change bits of
        // both the table and the record are set after a successful write.
        const bool bMasque = CeGetReplChangeMask(&nMasque) == 1;
        if (CeWriteRecordProps(m_hBase, oid, nNombre, tabValeurs) == 0)
        {
            const DWORD nSysteme = GetLastError();
            m_pErreur->SetErreur(ERREUR_CE_ECRITURE, m_sNom.pszGet());
            m_pErreur->SetErreurSysteme(static_cast<int32_t>(nSysteme));
            bResultat = false;
        }
        else
        {
            if (bMasque)
            {
                CeSetReplChangeBitsEx(&m_Guid, m_oidBase, nMasque);
                CeSetReplChangeBitsEx(&m_Guid, oid, nMasque);
            }
            MarqueEnregistrees();
            // The volume is told of every successful write; its answer is not used.
            m_pVolume->bApresEcriture(*this);
        }
    }
    LibereMemoire(tabValeurs);
    return bResultat;
}

// Builds a new record from the written and saved values, with the current record's properties
// filling the other columns. An add after a read therefore copies that record with its changes.
bool CTableCE::bAjoute()
{
    if (!bVerifieOuverte())
        return false;
    int32_t nProprietes = 0;
    const CEPROPVAL* pCourant = pGetProprietes(nProprietes);
    // Without a catalog and with no record read, there is nothing to build a record from.
    if (!m_bColonnesConnues && nProprietes == 0)
    {
        m_pErreur->SetErreur(ERREUR_CE_PAS_DE_COLONNES, m_sNom.pszGet());
        return false;
    }
    // The upper bound counts every described column plus every current property, so adding the
    // undescribed properties cannot overrun the array.
    const int32_t nMax = m_tabColonnes.nGetNombre() + nProprietes;
    auto* tabValeurs = static_cast<CEPROPVAL*>(
        pAlloue(sizeof(CEPROPVAL) * static_cast<size_t>(nMax > 0 ? nMax : 1)));
    if (tabValeurs == nullptr)
        return bEchecMemoire();
    // Written values first, then what the current record holds for the other columns.
    WORD nNombre = nValeursEcrites(tabValeurs, 1);
    for (int32_t i = 0; i < m_tabColonnes.nGetNombre(); ++i)
    {
        if (Colonne(i).nEtat != 0)
            continue;
        if (const CEPROPVAL* p = pPropriete(pCourant, nProprietes, Colonne(i).nPropId))
            tabValeurs[nNombre++] = *p;
    }
    // Without a catalog, properties with no description are copied too; with a catalog, only its
    // columns are written.
    if (!m_bColonnesConnues)
    {
        for (int32_t i = 0; i < nProprietes; ++i)
        {
            if (nIndiceColonne(pCourant[i].propid) < 0)
                tabValeurs[nNombre++] = pCourant[i];
        }
    }
    DWORD nMasque = 0;
    const bool bMasque = CeGetReplChangeMask(&nMasque) == 1;
    // Moves to the end before writing; with oid 0, CeWriteRecordProps creates a new record.
    CeSeekDatabase(m_hBase, CEDB_SEEK_END, 1, nullptr);
    const CEOID oid = CeWriteRecordProps(m_hBase, 0, nNombre, tabValeurs);
    // The array only held values pointing into column and buffer data, so it can be freed before
    // the result is examined.
    LibereMemoire(tabValeurs);
    if (oid == 0)
    {
        const DWORD nSysteme = GetLastError();
        m_pErreur->SetErreur(ERREUR_CE_ECRITURE, m_sNom.pszGet());
        m_pErreur->SetErreurSysteme(static_cast<int32_t>(nSysteme));
        return false;
    }
    if (bMasque)
    {
        CeSetReplChangeBitsEx(&m_Guid, m_oidBase, nMasque);
        CeSetReplChangeBitsEx(&m_Guid, oid, nMasque);
    }
    // The new record becomes current, while m_pBuffer keeps the properties of the record read
    // before until the next read.
    m_oidCourant = oid;
    MarqueEnregistrees();
    m_pVolume->bApresEcriture(*this);
    return true;
}

// Identifier 0 deletes the current record. Afterwards no record is current and written values are
// dropped.
bool CTableCE::bSupprime(int32_t nIdentifiant)
{
    if (!bVerifieOuverte())
        return false;
    const CEOID oid = nIdentifiant != 0 ? static_cast<CEOID>(nIdentifiant) : m_oidCourant;
    if (oid == 0)
    {
        m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT, m_sNom.pszGet());
        return false;
    }
    DWORD nMasque = 0;
    const bool bMasque = CeGetReplChangeMask(&nMasque) == 1;
    if (!CeDeleteRecord(m_hBase, oid))
    {
        const DWORD nSysteme = GetLastError();
        m_pErreur->SetErreur(ERREUR_CE_SUPPRESSION, static_cast<int32_t>(oid));
        m_pErreur->SetErreurSysteme(static_cast<int32_t>(nSysteme));
        return false;
    }
    if (bMasque)
        CeSetReplChangeBitsEx(&m_Guid, m_oidBase, nMasque);
    m_oidCourant = 0;
    OublieEcritures();
    m_pVolume->bApresEcriture(*this);
    return true;
}

// Frees the converted search value by its type, then zeroes m_Recherche. A propid of 0 is how
// bLitRecherche knows that no search is running.
void CTableCE::FinRecherche()
{
    LibereValeurCE(nTypeCE(m_Recherche.propid), m_Recherche.val);
    m_Recherche = CEPROPVAL{};
    m_nOptionRecherche = 0;
}

bool CTableCE::bAnnuleRecherche()
{
    if (!bVerifieOuverte())
        return false;
    FinRecherche();
    return true;
}

// Value seeks follow the handle's sort order, so the table is reopened sorted on the column. The
// old handle is closed only once the new one has opened, and the current sort is remembered so the
// same column needs no reopen.
bool CTableCE::bTrieSur(CEPROPID nPropId, int32_t nIndice)
{
    if (m_nPropTri == nPropId)
        return true;
    // A bSystemeObjets table reopens by name with oid 0; any other table reopens by object id.
    CEOID oid = bSystemeObjets() ? 0 : m_oidBase;
    LPWSTR pszNom = bSystemeObjets() ? const_cast<LPWSTR>(m_sNom.pszGet()) : nullptr;
    HANDLE h = CeOpenDatabaseEx(&m_Guid, &oid, pszNom, nPropId, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        const DWORD nSysteme = GetLastError();
        // The error names the column when the catalog gives it a name.
        if (nIndice >= 0 && !Colonne(nIndice).sNom.bEstVide())
            m_pErreur->SetErreur(ERREUR_CE_RECHERCHE_COLONNE_NOMMEE, m_sNom.pszGet(),
                                 Colonne(nIndice).sNom.pszGet());
        else
            m_pErreur->SetErreur(ERREUR_CE_RECHERCHE_COLONNE, m_sNom.pszGet());
        m_pErreur->SetErreurSysteme(static_cast<int32_t>(nSysteme));
        return false;
    }
    CloseHandle(m_hBase);
    m_hBase = h;
    m_nPropTri = nPropId;
    // Whether the order ignores case: a starts-with search then stops the same way.
    m_bTriSansCasse = false;
    CEOIDINFO Info{};
    const BOOL bInfo = bSystemeObjets() ? CeOidGetInfo(m_oidBase, &Info)
                                        : CeOidGetInfoEx(&m_Guid, m_oidBase, &Info);
    // The loop is bounded by both the store's count and the size of the rgSortSpecs array.
    for (WORD i = 0; bInfo && Info.wObjType == OBJTYPE_DATABASE &&
                     i < Info.infDatabase.wNumSortOrder && i < CEDB_MAXSORTORDER;
         ++i)
    {
        if (Info.infDatabase.rgSortSpecs[i].propid == nPropId)
        {
            m_bTriSansCasse =
                (Info.infDatabase.rgSortSpecs[i].dwFlags & CEDB_SORT_CASEINSENSITIVE) != 0;
            break;
        }
    }
    return true;
}

// After each read of a prefix search, checks that the record's value still starts with the prefix;
// a mismatch ends the results with the not-found error and no current record. For example, the
// prefix "ab" accepts "abc" and rejects "ac", and under a case-insensitive order "ABc" passes too.
bool CTableCE::bCommencePar()
{
    if (!(m_nOptionRecherche & OPTION_COMMENCE_PAR))
        return true;
    const CEPROPVAL* p = pPropriete(reinterpret_cast<const CEPROPVAL*>(m_pBuffer), m_nNbProprietes,
                                    m_Recherche.propid);
    // A null prefix counts as empty, and an empty prefix accepts any string value.
    const char16_t* pszPrefixe = m_Recherche.val.lpwstr != nullptr ? m_Recherche.val.lpwstr : u"";
    const size_t n = wcslen(pszPrefixe);
    // The first n characters compare as the order does: ignoring case when it does.
    const bool bCommence =
        p != nullptr && p->val.lpwstr != nullptr &&
        (m_bTriSansCasse
             ? wcsnlen(p->val.lpwstr, n) == n &&
                   (n == 0 || CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, p->val.lpwstr,
                                             static_cast<int>(n), pszPrefixe,
                                             static_cast<int>(n)) == CSTR_EQUAL)
             : wcsncmp(p->val.lpwstr, pszPrefixe, n) == 0);
    if (bCommence)
        return true;
    m_oidCourant = 0;
    m_pErreur->SetErreur(ERREUR_CE_ENREGISTREMENT_INTROUVABLE, m_sNom.pszGet());
    return false;
}

// Resolves the column, reorders the table on it and converts the value into m_Recherche, which
// owns it until FinRecherche. It then reads the first match; bLitRecherche continues from there.
bool CTableCE::bRecherche(const stRefColonneCE& Ref, const CXValeur& Valeur, bool bCopieTexte,
                          uint32_t nOption)
{
    if (!bVerifieOuverte())
        return false;
    FinRecherche();
    int32_t nIndice = -1;
    CEPROPID nPropId = 0;
    if (!bResoutColonne(Ref, false, nIndice, nPropId))
        return false;
    const uint16_t nType = nTypeCE(nPropId);
    // A prefix search needs a string column.
    if ((nOption & OPTION_COMMENCE_PAR) && nType != CEVT_LPWSTR)
    {
        m_pErreur->SetErreur(ERREUR_CE_COMMENCE_PAR, m_sNom.pszGet());
        return false;
    }
    // If the conversion fails after this, the table stays sorted on the column; m_Recherche is
    // only set once both steps succeed.
    if (!bTrieSur(nPropId, nIndice))
        return false;
    CEVALUNION Converti = ValeurCEVide();
    if (const uint32_t nErreur = nValeurVersCE(Valeur, nType, bCopieTexte, Converti); nErreur != 0)
        return bEchecConversion(nErreur, nType);
    m_Recherche.propid = nPropId;
    m_Recherche.val = Converti;
    m_nOptionRecherche = nOption;
    // The address of the member is passed, so it stays valid for later VALUENEXTEQUAL steps.
    const auto nCherche = reinterpret_cast<DWORD_PTR>(&m_Recherche);
    bool bLu;
    if (nOption & OPTION_COMMENCE_PAR)
    {
        // The prefix itself first, else the smallest value after it.
        bLu = bLit(CEDB_SEEK_VALUEFIRSTEQUAL, nCherche);
        if (!bLu && m_pErreur->nGetIdErreur() == ERREUR_CE_ENREGISTREMENT_INTROUVABLE)
        {
            m_pErreur->Efface();
            bLu = bLit(CEDB_SEEK_VALUEGREATER, nCherche);
        }
    }
    else
    {
        // OPTION_SUPERIEUR starts at the first value greater than the searched one, otherwise the
        // search starts at the first equal value. bCommencePar accepts every record for these.
        bLu =
            bLit((nOption & OPTION_SUPERIEUR) ? CEDB_SEEK_VALUEGREATER : CEDB_SEEK_VALUEFIRSTEQUAL,
                 nCherche);
    }
    return bLu && bCommencePar();
}
