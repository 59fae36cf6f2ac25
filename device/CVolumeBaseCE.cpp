// What every kind of volume shares: its error object and the search of its open tables.
#include "CVolumeBaseCE.h"

#include "ErreursCE.h"

#include "NomsCE.h"
#include <runtime/errors/CXError.h>

#include <platform/Error.h>

// The name counts as kept only when the stored copy is as long as the source, so a name the heap
// cut short leaves bValide false.
CVolumeBaseCE::CVolumeBaseCE(const char16_t* pszNom)
    : m_sNom(pszNom), m_bNomGarde(m_sNom.nLongueur() == std::char_traits<char16_t>::length(pszNom))
{
    // The heap may refuse the error object; bValide then reports false, and the reference taken
    // here is given back by Libere in the destructor.
    m_pErreur = new CXError;
    if (m_pErreur != nullptr)
        m_pErreur->AjouteReference();
}

CVolumeBaseCE::~CVolumeBaseCE()
{
    // The tables are closed before the error object is released, because every table is created
    // with this volume's m_pErreur.
    FermeTables();
    if (m_pErreur != nullptr)
        m_pErreur->Libere();
}

void CVolumeBaseCE::FermeTables()
{
    // From the newest table to the oldest, each table is closed first and then destroyed with flag
    // 1.
    for (int32_t i = m_tabTables.nGetNombre() - 1; i >= 0; --i)
    {
        CTableBaseCE* pTable = m_tabTables.Element<CTableBaseCE*>(i);
        pTable->Ferme();
        pTable->Detruit(1);
    }
    // The array is rebuilt with the same element size and growth as its initialiser, so the volume
    // can open tables again.
    m_tabTables.Libere();
    m_tabTables.Init(sizeof(CTableBaseCE*), 5, 30);
    // The current table was among those just deleted.
    m_pTableCourante = nullptr;
}

CTableBaseCE* CVolumeBaseCE::pChercheTable(const char16_t* pszNom)
{
    const bool bVide = pszNom == nullptr || pszNom[0] == 0;
    // An empty name means the current table, which is also tried first for a name because it is
    // the likeliest match.
    if (m_pTableCourante != nullptr && (bVide || bMemeNomCE(m_pTableCourante->pszNom(), pszNom)))
        return m_pTableCourante;
    for (int32_t i = m_tabTables.nGetNombre() - 1; i >= 0; --i)
    {
        CTableBaseCE* pTable = m_tabTables.Element<CTableBaseCE*>(i);
        if (bMemeNomCE(pTable->pszNom(), pszNom))
            return pTable;
    }
    return nullptr;
}

CTableBaseCE* CVolumeBaseCE::pTrouveOuOuvreTable(const char16_t* pszNom)
{
    if (CTableBaseCE* pTable = pChercheTable(pszNom); pTable != nullptr)
        return pTable;
    CTableBaseCE* pTable = pCreeTable(pszNom);
    // A table that failed its own construction is deleted here and is then reported as a heap
    // failure.
    if (pTable != nullptr && !pTable->bValide())
    {
        pTable->Detruit(1);
        pTable = nullptr;
    }
    // A table the heap refused is told apart from a table the volume lacks.
    bool bMemoire = pTable == nullptr;
    if (pTable != nullptr && bOuvreTable(*pTable))
    {
        // A zero from nAjoute means the array could not grow, so the opened table is closed and
        // dropped as a heap failure.
        if (m_tabTables.nAjoute(&pTable) != 0)
            return pTable;
        pTable->Ferme();
        bMemoire = true;
    }
    if (pTable != nullptr)
        pTable->Detruit(1);
    // Set only when another id is current, so an error of this id already recorded while opening
    // is not overwritten.
    if (m_pErreur->nGetIdErreur() != ERREUR_CE_OUVERTURE_TABLE)
        m_pErreur->SetErreur(ERREUR_CE_OUVERTURE_TABLE, pszNom);
    if (bMemoire)
        m_pErreur->SetErreurSysteme(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}
