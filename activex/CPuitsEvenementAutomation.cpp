// Automation event sink: connection to the server and the run of the language procedures.
#include "CPuitsEvenementAutomation.h"

#include "PointConnexion.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/IXVM.h>

// The destructor is private and reached only through Release, so the handlers are freed when the
// last reference goes.
CPuitsEvenementAutomation::~CPuitsEvenementAutomation()
{
    for (int32_t i = 0; i < m_tabGestionnaires.nGetNombre(); ++i)
        delete m_tabGestionnaires[i];
}

// The connection point is released as soon as Advise returns. A failed Advise is stored as cookie
// 0, which bDeconnecte treats as nothing to undo.
bool CPuitsEvenementAutomation::bConnecte(IDispatch* pServeur)
{
    IConnectionPoint* p = pPointConnexion(pServeur, m_Iid);
    if (p == nullptr)
        return false;
    DWORD nCookie = 0;
    if (FAILED(p->Advise(static_cast<IDispatch*>(this), &nCookie)))
        nCookie = 0;
    p->Release();
    m_nCookie = nCookie;
    return m_nCookie != 0;
}

// The cookie is kept when Unadvise fails, so a later call can try again.
bool CPuitsEvenementAutomation::bDeconnecte(IDispatch* pServeur)
{
    if (m_nCookie == 0)
        return true;
    IConnectionPoint* p = pPointConnexion(pServeur, m_Iid);
    if (p == nullptr)
        return false;
    const bool bOk = SUCCEEDED(p->Unadvise(m_nCookie));
    p->Release();
    if (bOk)
        m_nCookie = 0;
    return bOk;
}

// A handler the table refuses (nAjoute returning 0) is deleted at once, so the table owns every
// handler it holds.
bool CPuitsEvenementAutomation::bAjouteGestionnaire(DISPID nIdentifiant, void* pProcedure)
{
    auto* pGestionnaire = new stGestionnaire{nIdentifiant, pProcedure};
    if (pGestionnaire == nullptr)
        return false;
    if (m_tabGestionnaires.nAjoute(pGestionnaire) == 0)
    {
        delete pGestionnaire;
        return false;
    }
    return true;
}

// The count is copied before the delete, since the members go with the object.
ULONG CPuitsEvenementAutomation::Release()
{
    const int32_t n = --m_nReferences;
    if (n == 0)
        delete this;
    return static_cast<ULONG>(n);
}

// The event interface's own IID is answered too, with the same IDispatch pointer.
HRESULT CPuitsEvenementAutomation::QueryInterface(REFIID iid, void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_Iid)
    {
        *ppObjet = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppObjet = nullptr;
    return E_NOINTERFACE;
}

// Only IID_NULL is accepted. An event without a handler still returns S_OK, and when handlers
// share a DISPID only the first one runs.
HRESULT CPuitsEvenementAutomation::Invoke(DISPID nIdentifiant, REFIID iid, LCID, WORD,
                                          DISPPARAMS* pParametres, VARIANT* pResultat, EXCEPINFO*,
                                          UINT*)
{
    if (!(iid == IID_NULL))
        return E_INVALIDARG;
    for (int32_t i = 0; i < m_tabGestionnaires.nGetNombre(); ++i)
    {
        if (m_tabGestionnaires[i]->nIdentifiant != nIdentifiant)
            continue;
        // The procedure may let the automation object go: the sink outlives this call.
        AddRef();
        Appelle(m_tabGestionnaires[i]->pProcedure, pParametres, pResultat);
        Release();
        break;
    }
    return S_OK;
}

void CPuitsEvenementAutomation::Appelle(void* pProcedure, DISPPARAMS* pParametres,
                                        VARIANT* pResultat)
{
    if (pProcedure == nullptr)
        return;
    using PFN_VM = IXVM* (*)(void*);
    // The procedure's first word points to a table of functions. The first of these, called with
    // the procedure, gives its virtual machine; a null machine skips the event.
    IXVM* pVM = (*static_cast<PFN_VM* const*>(pProcedure))[0](pProcedure);
    if (pVM == nullptr)
        return;
    CXError* pErreur = new CXError;
    if (pErreur == nullptr)
        return;
    pErreur->AjouteReference();
    const UINT nArguments =
        pParametres != nullptr && pParametres->rgvarg != nullptr ? pParametres->cArgs : 0;
    pVM->DebutArguments();
    // In call order: the array's last element is the first argument.
    bool bEmpiles = true;
    // The first failed push stops the loop, and the procedure is then not called. The return
    // VARIANT is set only when the server asked for a result.
    for (UINT i = nArguments; i > 0 && bEmpiles; --i)
        bEmpiles = pVM->bEmpileVariant(&pParametres->rgvarg[i - 1], pErreur) != 0;
    if (bEmpiles)
    {
        if (pResultat != nullptr)
            pVM->SetVariantRetour(pResultat);
        pVM->bAppelleProcedure(reinterpret_cast<uintptr_t>(pProcedure), nullptr,
                               static_cast<int32_t>(nArguments), nullptr);
    }
    pErreur->Libere();
}
