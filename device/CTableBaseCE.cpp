// The operations a kind of table does not carry yet answer one clear error.
#include "CTableBaseCE.h"

#include "ErreursCE.h"

#include <runtime/errors/CXError.h>

#include <platform/Error.h>

// Sets the shared not-available error, then adds the cdb function's name and the table's name as
// debug detail, for example "cdbAjoute (Contacts)". Every default operation below returns this
// false.
bool CTableBaseCE::bNonDisponible(const char16_t* pszOperation)
{
    m_pErreur->SetErreur(ERREUR_CE_PAS_DISPONIBLE);
    m_pErreur->AjouteInfoDebug(u"%1 (%2)", pszOperation, m_sNom.pszGet());
    return false;
}

// Sets the system out-of-memory code and raises the level to error; it sets no component error id
// of its own.
bool CTableBaseCE::bEchecMemoire()
{
    m_pErreur->SetErreurSysteme(ERROR_NOT_ENOUGH_MEMORY);
    m_pErreur->SetNiveau(NIVEAU_ERREUR);
    return false;
}

bool CTableBaseCE::bLitRecherche(uint32_t, int32_t)
{
    return bNonDisponible(u"cdbLit");
}

// The count has no false to return, so -1 stands for the failure, with the same not-available
// error set.
int32_t CTableBaseCE::nNbCol()
{
    bNonDisponible(u"cdbNbCol");
    return -1;
}

bool CTableBaseCE::bAnnuleRecherche()
{
    return bNonDisponible(u"cdbAnnuleRecherche");
}

bool CTableBaseCE::bModifie(int32_t)
{
    return bNonDisponible(u"cdbModifie");
}

bool CTableBaseCE::bAjoute()
{
    return bNonDisponible(u"cdbAjoute");
}

bool CTableBaseCE::bSupprime(int32_t)
{
    return bNonDisponible(u"cdbSupprime");
}

bool CTableBaseCE::bColonne(const stRefColonneCE&, uint32_t, CXValeur&)
{
    return bNonDisponible(u"cdbCol");
}

// Reports under the same function name as bColonne, cdbCol.
bool CTableBaseCE::bInfoColonne(const stRefColonneCE&, uint32_t, CXValeur&)
{
    return bNonDisponible(u"cdbCol");
}

bool CTableBaseCE::bEcritColonne(const stRefColonneCE&, const CXValeur&, bool)
{
    return bNonDisponible(u"cdbEcritCol");
}

// A search reports under cdbLitRecherche, the name of the read that continues it.
bool CTableBaseCE::bRecherche(const stRefColonneCE&, const CXValeur&, bool, uint32_t)
{
    return bNonDisponible(u"cdbLitRecherche");
}
