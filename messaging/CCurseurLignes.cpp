/*
 * Reads one table of the messaging library into a single row set and walks it by index. SetTable
 * holds the table and resets the client filters. bColonnes and bRestreint pass straight to the
 * table, and bAjouteFiltre keeps heap copies of wide-text values that each fetched row must match.
 * bCharge queries batches, moves the rows that pass into a growing array and copies them once into
 * one allocated row set. A pinned identifier stands in for the current row's entry identifier
 * until the index next moves. Failures are reported through the error object given at
 * construction.
 */
#include "CCurseurLignes.h"

#include "LiaisonMAPI.h"
#include "RapportMAPI.h"

#include <runtime/base/Memoire.h>
#include <runtime/text/Collation.h>

#include <cstring>

namespace
{
// bCharge asks the table for its count only when DRAPEAU_COMPTE is set and DRAPEAU_FILTRES is not.
constexpr uint32_t DRAPEAU_COMPTE = 1;
constexpr uint32_t DRAPEAU_FILTRES = 2;
// Texts equal for the user: case and non-spacing marks ignored.
constexpr uint32_t OPTIONS_EGAL = 3;

bool bMemesOctets(const SBinary& Bin, const CXChaineVMOctets& s)
{
    // Sizes must match; a zero length matches without reading the pointer, and null data with a
    // nonzero length never matches.
    return Bin.cb == s.nLongueur() &&
           (Bin.cb == 0 || (Bin.lpb != nullptr && std::memcmp(Bin.lpb, s.pGet(), Bin.cb) == 0));
}
} // namespace

CCurseurLignes::~CCurseurLignes()
{
    Ferme();
}

void CCurseurLignes::Detruit(uint32_t nDrapeaux)
{
    this->CCurseurLignes::~CCurseurLignes();
    if (nDrapeaux & 1)
        operator delete(this);
}

void CCurseurLignes::SetTable(IMAPITable* pTable, bool bCompte)
{
    // AddRef comes before Release, so passing the table already held does not free it in between.
    if (pTable != nullptr)
        pTable->AddRef();
    if (m_pTable != nullptr)
        m_pTable->Release();
    m_pTable = pTable;
    // The flags are replaced, not combined, so the counting choice is reset at each table.
    m_nDrapeaux = bCompte ? DRAPEAU_COMPTE : 0;
    LibereFiltres();
}

bool CCurseurLignes::bColonnes(const SPropTagArray* pTags)
{
    if (m_pTable == nullptr)
        return false;
    const HRESULT nResultat = m_pTable->SetColumns(const_cast<SPropTagArray*>(pTags), 0);
    if (nResultat == S_OK)
        return true;
    RapporteEchecMAPI(m_pErreur, m_pTable, nResultat, 0);
    return false;
}

bool CCurseurLignes::bRestreint(SRestriction* pRestriction)
{
    if (m_pTable == nullptr)
        return false;
    const HRESULT nResultat = m_pTable->Restrict(pRestriction, 0);
    if (nResultat == S_OK)
        return true;
    RapporteEchecMAPI(m_pErreur, m_pTable, nResultat, 0);
    return false;
}

bool CCurseurLignes::bAjouteFiltre(const SPropValue& Filtre)
{
    SPropValue Copie = Filtre;
    if (PROP_TYPE(Filtre.ulPropTag) == PT_UNICODE)
    {
        // Wide text is copied to the heap so the filter outlives the caller's string; a null text
        // becomes empty. Other types are copied as they stand.
        Copie.Value.lpszW = pszCopieTas(Filtre.Value.lpszW != nullptr ? Filtre.Value.lpszW : u"");
        if (Copie.Value.lpszW == nullptr)
            return false;
    }
    auto* pFiltres = static_cast<SPropValue*>(
        pRealloue(m_pFiltres, sizeof(SPropValue) * static_cast<size_t>(m_nFiltres + 1)));
    if (pFiltres == nullptr)
    {
        // Only the copy made above is freed; the filter array and count are left as they were.
        if (PROP_TYPE(Copie.ulPropTag) == PT_UNICODE)
            LibereMemoire(Copie.Value.lpszW);
        return false;
    }
    m_pFiltres = pFiltres;
    m_pFiltres[m_nFiltres++] = Copie;
    m_nDrapeaux |= DRAPEAU_FILTRES;
    return true;
}

void CCurseurLignes::LibereFiltres()
{
    for (int32_t i = 0; i < m_nFiltres; ++i)
    {
        if (PROP_TYPE(m_pFiltres[i].ulPropTag) == PT_UNICODE)
            LibereMemoire(m_pFiltres[i].Value.lpszW);
    }
    LibereMemoire(m_pFiltres);
    m_pFiltres = nullptr;
    m_nFiltres = 0;
    m_nDrapeaux &= ~DRAPEAU_FILTRES;
}

bool CCurseurLignes::bPasseFiltres(const SRow& Ligne) const
{
    for (int32_t i = 0; i < m_nFiltres; ++i)
    {
        const SPropValue* pColonne = CCurseurLignes::pColonne(Ligne, m_pFiltres[i].ulPropTag);
        // A row missing the column, or a column or filter that is not wide text, fails. Every
        // filter must match for the row to pass.
        if (pColonne == nullptr || PROP_TYPE(pColonne->ulPropTag) != PT_UNICODE ||
            PROP_TYPE(m_pFiltres[i].ulPropTag) != PT_UNICODE)
            return false;
        // A null column text compares as empty.
        const char16_t* pszColonne = pColonne->Value.lpszW != nullptr ? pColonne->Value.lpszW : u"";
        if (nCompareChaine(pszColonne, m_pFiltres[i].Value.lpszW, OPTIONS_EGAL) != 0)
            return false;
    }
    return true;
}

bool CCurseurLignes::bNombreLignes(ULONG& nNombre)
{
    nNombre = 0;
    if (m_pTable == nullptr)
        return false;
    const HRESULT nResultat = m_pTable->GetRowCount(0, &nNombre);
    if (nResultat == S_OK)
        return true;
    // Cleared again because GetRowCount may have written before failing.
    nNombre = 0;
    RapporteEchecMAPI(m_pErreur, m_pTable, nResultat, 0);
    return false;
}

bool CCurseurLignes::bPrendLot(SRowSet* pLot, CXTableauType<SRow>& tabLignes)
{
    // Rows are taken over one by one, so a failure part-way leaves each row with one owner.
    bool bReussi = true;
    for (ULONG i = 0; i < pLot->cRows; ++i)
    {
        SRow& Ligne = pLot->aRow[i];
        if (bReussi && ((m_nDrapeaux & DRAPEAU_FILTRES) == 0 || bPasseFiltres(Ligne)))
        {
            if (tabLignes.nAjoute(Ligne) != 0)
            {
                Ligne.lpProps = nullptr;
                continue;
            }
            bReussi = false;
        }
        // Rows filtered out, and every row after a failed append, are freed here. Each row is thus
        // either moved into the array or freed, so freeing the batch then releases only its own
        // block.
        LibereMAPI(Ligne.lpProps);
        Ligne.lpProps = nullptr;
    }
    LibereMAPI(pLot);
    return bReussi;
}

bool CCurseurLignes::bCharge(ULONG n)
{
    LibereLignes();
    if (m_pTable == nullptr)
        return false;
    ULONG nVoulu = n;
    // Example: a counted, unfiltered table of 250 rows gives nVoulu 250, so one batch of 250 is
    // asked. Without the count, nVoulu stays 0 and batches of LOT_LIGNES are asked until one comes
    // back empty.
    if (n == 0 && (m_nDrapeaux & DRAPEAU_COMPTE) != 0 && (m_nDrapeaux & DRAPEAU_FILTRES) == 0)
    {
        if (!bNombreLignes(nVoulu))
            return false;
        // An empty table needs no query: success with no rows.
        if (nVoulu == 0)
        {
            Premier();
            return true;
        }
    }
    // Batches gather in one array, copied once into the row set at the end.
    CXTableauType<SRow> tabLignes(64);
    bool bReussi = true;
    for (;;)
    {
        const ULONG nCharges = static_cast<ULONG>(tabLignes.nGetNombre());
        ULONG nDemande = LOT_LIGNES;
        if (nVoulu != 0)
        {
            if (nCharges >= nVoulu)
                break;
            // Example: with nVoulu 100000, the first request asks 65535 and the second asks 34465;
            // the next pass breaks.
            nDemande = nVoulu - nCharges < LOT_LIGNES ? nVoulu - nCharges : LOT_LIGNES;
        }
        SRowSet* pLot = nullptr;
        const HRESULT nResultat = m_pTable->QueryRows(static_cast<LONG>(nDemande), 0, &pLot);
        if (FAILED(nResultat))
        {
            LibereLignesMAPI(pLot);
            RapporteEchecMAPI(m_pErreur, m_pTable, nResultat, 0);
            bReussi = false;
            break;
        }
        // An empty batch means the table is exhausted.
        if (pLot == nullptr || pLot->cRows == 0)
        {
            LibereLignesMAPI(pLot);
            break;
        }
        if (!bPrendLot(pLot, tabLignes))
        {
            RapporteEchecMAPI(m_pErreur, m_pTable, MAPI_E_NOT_ENOUGH_MEMORY, 0);
            bReussi = false;
            break;
        }
    }
    const ULONG nLignes = static_cast<ULONG>(tabLignes.nGetNombre());
    if (bReussi && nLignes > 0)
    {
        m_pLignes = static_cast<SRowSet*>(pAlloueMAPI(static_cast<ULONG>(CbNewSRowSet(nLignes))));
        if (m_pLignes != nullptr)
        {
            m_pLignes->cRows = nLignes;
            // The rows are copied bitwise, so their property blocks now belong to m_pLignes.
            std::memcpy(m_pLignes->aRow, tabLignes.pDebut(), sizeof(SRow) * nLignes);
            tabLignes.Libere();
        }
        else
        {
            RapporteEchecMAPI(m_pErreur, m_pTable, MAPI_E_NOT_ENOUGH_MEMORY, 0);
            bReussi = false;
        }
    }
    // On failure the rows still held by the array are freed here.
    for (const SRow* pLigne = tabLignes.pDebut(); pLigne != tabLignes.pFin(); ++pLigne)
        LibereMAPI(pLigne->lpProps);
    // The index and pin are reset even when the load failed.
    Premier();
    return bReussi;
}

void CCurseurLignes::Premier()
{
    m_nIndex = 0;
    m_sEpingle.Libere();
}

void CCurseurLignes::Dernier()
{
    const ULONG n = nGetNbLignes();
    // With no rows the index stays 0, which bEnFin reports as the end.
    m_nIndex = n > 0 ? static_cast<int32_t>(n - 1) : 0;
    m_sEpingle.Libere();
}

void CCurseurLignes::Suivant()
{
    // Suivant stops one past the last row and Precedent stops at -1, so bEnFin holds on either
    // side. With 3 rows the index never passes 3. Each move drops the pin.
    if (m_nIndex < static_cast<int32_t>(nGetNbLignes()))
        ++m_nIndex;
    m_sEpingle.Libere();
}

void CCurseurLignes::Precedent()
{
    if (m_nIndex >= 0)
        --m_nIndex;
    m_sEpingle.Libere();
}

bool CCurseurLignes::bEnFin() const
{
    return m_nIndex < 0 || m_nIndex >= static_cast<int32_t>(nGetNbLignes());
}

const SRow* CCurseurLignes::pLigne(ULONG i) const
{
    return i < nGetNbLignes() ? &m_pLignes->aRow[i] : nullptr;
}

const SRow* CCurseurLignes::pLigneCourante() const
{
    return bEnFin() ? nullptr : &m_pLignes->aRow[m_nIndex];
}

const SPropValue* CCurseurLignes::pColonne(const SRow& Ligne, ULONG nTag)
{
    if (Ligne.lpProps == nullptr)
        return nullptr;
    for (ULONG i = 0; i < Ligne.cValues; ++i)
    {
        if (Ligne.lpProps[i].ulPropTag == nTag)
            return &Ligne.lpProps[i];
    }
    return nullptr;
}

const SPropValue* CCurseurLignes::pColonne(ULONG nTag) const
{
    const SRow* pLigne = pLigneCourante();
    return pLigne != nullptr ? pColonne(*pLigne, nTag) : nullptr;
}

bool CCurseurLignes::bIdentifiantCourant(CXChaineVMOctets& sIdentifiant) const
{
    // A pinned identifier wins even when there is no current row.
    if (!m_sEpingle.bEstVide())
    {
        sIdentifiant = m_sEpingle;
        return true;
    }
    const SPropValue* pValeur = pColonne(PR_ENTRYID);
    // A nonzero length with null data is refused; a zero-length identifier is accepted.
    if (pValeur == nullptr || (pValeur->Value.bin.cb > 0 && pValeur->Value.bin.lpb == nullptr))
        return false;
    return sIdentifiant.nAffecte(pValeur->Value.bin.lpb, pValeur->Value.bin.cb) == STATUT_CHAINE_OK;
}

void CCurseurLignes::Epingle(const CXChaineVMOctets& sIdentifiant)
{
    m_sEpingle = sIdentifiant;
}

void CCurseurLignes::RetireLigne(const CXChaineVMOctets& sIdentifiant)
{
    const ULONG n = nGetNbLignes();
    for (ULONG i = 0; i < n; ++i)
    {
        const SPropValue* pValeur = pColonne(m_pLignes->aRow[i], PR_ENTRYID);
        if (pValeur == nullptr || !bMemesOctets(pValeur->Value.bin, sIdentifiant))
            continue;
        LibereMAPI(m_pLignes->aRow[i].lpProps);
        // Later rows shift down one place. Example: with 5 rows and i = 1, rows 2 to 4 move to 1
        // to 3 and cRows becomes 4. The index is unchanged, so it now points at the row that
        // followed.
        std::memmove(&m_pLignes->aRow[i], &m_pLignes->aRow[i + 1], sizeof(SRow) * (n - i - 1));
        --m_pLignes->cRows;
        return;
    }
}

void CCurseurLignes::LibereLignes()
{
    LibereLignesMAPI(m_pLignes);
    m_pLignes = nullptr;
    m_nIndex = 0;
    m_sEpingle.Libere();
}

void CCurseurLignes::Ferme()
{
    LibereLignes();
    // The table and filters go after the rows.
    SetTable(nullptr, false);
}
