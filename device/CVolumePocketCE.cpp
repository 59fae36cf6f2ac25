// The Pocket Outlook volume without its object model: every table is "not available".
#include "CVolumePocketCE.h"

#include "ErreursCE.h"

#include <runtime/errors/CXError.h>

#include <platform/Error.h>

// Runs the destructor in place, then frees the storage only when bit 1 of the flags is set, so the
// caller chooses whether the memory is released.
void CVolumePocketCE::Detruit(uint32_t nDrapeaux)
{
    this->CVolumePocketCE::~CVolumePocketCE();
    if (nDrapeaux & 1)
        operator delete(this);
}

bool CVolumePocketCE::bListeTables(CXChaineW& sListe)
{
    // The list is emptied first, so a failure never hands back earlier text.
    sListe.Vide();
    m_pErreur->SetErreur(ERREUR_CE_PAS_DISPONIBLE);
    m_pErreur->SetErreurSysteme(ERROR_NOT_SUPPORTED);
    return false;
}

CTableBaseCE* CVolumePocketCE::pCreeTable(const char16_t* pszNom)
{
    m_pErreur->SetErreur(ERREUR_CE_OUVERTURE_TABLE, pszNom);
    m_pErreur->SetErreurSysteme(ERROR_NOT_SUPPORTED);
    return nullptr;
}
