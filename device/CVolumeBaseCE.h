// A volume of the cdb functions: its own error object, its name, its open tables and the table
// last used. The kinds (object store, mounted volume, Pocket Outlook) answer its operations.
#pragma once

#include "CTableBaseCE.h"

#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>
#include <string>

class CXError;

class CVolumeBaseCE
{
public:
    QZ_ALLOCATION_TAS

    explicit CVolumeBaseCE(const char16_t* pszNom);

    // Operations of every kind, in this order.
    virtual void Detruit(uint32_t nDrapeaux) = 0;
    virtual bool bSystemeObjets() = 0;
    virtual bool bPocketOutlook() = 0;
    virtual bool bOuvre() = 0;
    // Names of the volume's tables, separated by CR LF.
    virtual bool bListeTables(CXChaineW& sListe) = 0;
    virtual void* pLitPropriete(int32_t /*nIndex*/) { return nullptr; }
    virtual int32_t bEcritPropriete(int32_t /*nIndex*/, uintptr_t /*nValeur*/) { return 0; }
    virtual void RAZTable(const char16_t* /*pszTable*/) {}
    virtual CTableBaseCE* pCreeTable(const char16_t* pszNom) = 0;
    virtual bool bOuvreTable(CTableBaseCE& Table) = 0;
    virtual bool bApresEcriture(CTableBaseCE& Table) = 0;

    // False when the heap refused the error object or the name.
    bool bValide() const { return m_pErreur != nullptr && m_bNomGarde; }
    CXError* pGetErreur() const { return m_pErreur; }
    const char16_t* pszNom() const { return m_sNom; }
    // The table of that name among the open ones (empty: the current table); null when none.
    CTableBaseCE* pChercheTable(const char16_t* pszNom);
    // The same, opening it when it is not open yet; null with error 410303.
    CTableBaseCE* pTrouveOuOuvreTable(const char16_t* pszNom);
    void SetTableCourante(CTableBaseCE* pTable) { m_pTableCourante = pTable; }

protected:
    ~CVolumeBaseCE();
    // Closes and deletes every open table.
    void FermeTables();

    CXError* m_pErreur = nullptr;
    CXChaineW m_sNom;
    bool m_bNomGarde;
    CXTableau m_tabTables{sizeof(CTableBaseCE*), 5, 30};
    CTableBaseCE* m_pTableCourante = nullptr;
};
