// A table of the messaging library read into memory: its rows loaded in batches (kept by client
// filters on wide texts), walked by index, with an entry identifier that can be pinned over the
// current row and rows removed once their item is gone.
#pragma once

#include <runtime/base/CXObjetCompte.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineVM.h>

#include <platform/Mapi.h>

#include <cstdint>

class CXError;

class CCurseurLignes : public CXObjetCompte
{
public:
    // Rows asked for per call when the table cannot tell its count.
    static constexpr ULONG LOT_LIGNES = 0xFFFF;

    explicit CCurseurLignes(CXError* pErreur) : m_pErreur(pErreur) {}
    ~CCurseurLignes();
    CCurseurLignes(const CCurseurLignes&) = delete;
    CCurseurLignes& operator=(const CCurseurLignes&) = delete;
    void Detruit(uint32_t nDrapeaux) override;

    // Holds the table (null allowed) and drops the client filters; bCompte: its row count tells
    // how many rows to load.
    void SetTable(IMAPITable* pTable, bool bCompte);
    IMAPITable* pGetTable() const { return m_pTable; }
    bool bColonnes(const SPropTagArray* pTags);
    bool bRestreint(SRestriction* pRestriction);
    // A copy of the value joins the filters; false when memory runs out.
    bool bAjouteFiltre(const SPropValue& Filtre);
    bool bPasseFiltres(const SRow& Ligne) const;

    // Loads n rows (0: all) and goes to the first; false when the table failed.
    bool bCharge(ULONG n);
    bool bNombreLignes(ULONG& nNombre);

    void Premier();
    void Dernier();
    void Suivant();
    void Precedent();
    // Before the first or past the last row, or no rows: no current row.
    bool bEnFin() const;
    ULONG nGetNbLignes() const { return m_pLignes != nullptr ? m_pLignes->cRows : 0; }
    int32_t nGetIndex() const { return m_nIndex; }
    const SRow* pLigne(ULONG i) const;
    const SRow* pLigneCourante() const;
    const SPropValue* pColonne(ULONG nTag) const;
    static const SPropValue* pColonne(const SRow& Ligne, ULONG nTag);

    // The pinned identifier, else the current row's PR_ENTRYID; false with neither.
    bool bIdentifiantCourant(CXChaineVMOctets& sIdentifiant) const;
    void Epingle(const CXChaineVMOctets& sIdentifiant);
    // The first loaded row of that PR_ENTRYID goes; the index stays where it was.
    void RetireLigne(const CXChaineVMOctets& sIdentifiant);

    void LibereLignes();
    void Ferme();

private:
    void LibereFiltres();
    // Rows of the batch that fail the filters go; the others move to the pending rows.
    bool bPrendLot(SRowSet* pLot, CXTableauType<SRow>& tabLignes);

    CXError* m_pErreur;
    IMAPITable* m_pTable = nullptr;
    SRowSet* m_pLignes = nullptr;
    int32_t m_nIndex = 0;
    CXChaineVMOctets m_sEpingle;
    int32_t m_nFiltres = 0;
    SPropValue* m_pFiltres = nullptr;
    uint32_t m_nDrapeaux = 0;
};
