// Events of a hosted control: its default source interface and event table, the connection of
// the two sinks, the record handed to the event callback and the property-change message.
#include "CSiteControleActiveX.h"
#include "GlobalesOLE.h"
#include "PointConnexion.h"

#include <runtime/base/Memoire.h>

#include <platform/Window.h>

namespace
{
// Default and source, not restricted.
constexpr int32_t DRAPEAUX_SOURCE_DEFAUT = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
// The mask covers the default, source and restricted bits, so only flags equal to 3 after masking
// pass: 7 (restricted as well) and 2 (source only) are both skipped.
constexpr int32_t MASQUE_DRAPEAUX = 7;
} // namespace

HRESULT CPuitsEvenementControle::QueryInterface(REFIID iid, void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_POINTER;
    // Besides IUnknown and IDispatch, the sink answers for the event interface found by
    // bTrouveInterfaceEvenements. Every answer hands out the same IDispatch pointer, with a
    // reference taken on the site.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_pSite->IidEvenements())
    {
        *ppObjet = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppObjet = nullptr;
    return E_NOINTERFACE;
}

ULONG CPuitsEvenementControle::AddRef()
{
    return m_pSite->AddRef();
}

ULONG CPuitsEvenementControle::Release()
{
    return m_pSite->Release();
}

ULONG CPuitsNotificationPropriete::AddRef()
{
    return m_pSite->AddRef();
}

ULONG CPuitsNotificationPropriete::Release()
{
    return m_pSite->Release();
}

HRESULT CPuitsEvenementControle::Invoke(DISPID nIdentifiant, REFIID iid, LCID, WORD,
                                        DISPPARAMS* pParametres, VARIANT* pResultat, EXCEPINFO*,
                                        UINT*)
{
    if (!(iid == IID_NULL))
        return E_INVALIDARG;
    // The result is emptied before the callback, so a callback that writes nothing leaves VT_EMPTY
    // rather than whatever the caller passed in.
    if (pResultat != nullptr)
        VariantInit(pResultat);
    // The callback may destroy the control handle: the site outlives this call.
    AddRef();
    const HRESULT hr = m_pSite->hrEvenement(nIdentifiant, pParametres, pResultat);
    Release();
    return hr;
}

HRESULT CPuitsNotificationPropriete::QueryInterface(REFIID iid, void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPropertyNotifySink || iid == m_pSite->IidEvenements())
    {
        *ppObjet = static_cast<IPropertyNotifySink*>(this);
        AddRef();
        return S_OK;
    }
    *ppObjet = nullptr;
    return E_NOINTERFACE;
}

HRESULT CPuitsNotificationPropriete::OnChanged(DISPID)
{
    // The site is held across NotifieChangement, as Invoke holds it. SendMessageW is synchronous,
    // so the window's handler runs inside this call.
    AddRef();
    m_pSite->NotifieChangement();
    Release();
    return S_OK;
}

void CSiteControleActiveX::SetRappel(PFN_RAPPEL_EVENEMENT pfnRappel, uintptr_t nContexte)
{
    // With a null callback, hrEvenement swallows every event and answers S_OK. nContexte comes
    // back unchanged in each record's nContexte.
    m_pfnRappel = pfnRappel;
    m_nContexteRappel = nContexte;
}

const stEntreeEvenement* CSiteControleActiveX::pGetEvenement(int32_t nIndex) const
{
    // Valid indexes run from 0 to m_nNbEvenements - 1. With 3 entries, -1 and 3 both give null.
    return nIndex >= 0 && nIndex < m_nNbEvenements ? &m_tabEvenements[nIndex] : nullptr;
}

HRESULT CSiteControleActiveX::hrEvenement(DISPID nIdentifiant, DISPPARAMS* pParametres,
                                          VARIANT* pResultat)
{
    if (m_pfnRappel == nullptr)
        return S_OK;
    // The record is zeroed first, so an event without DISPPARAMS reaches the callback with a count
    // of 0 and a null argument pointer.
    stEvenementControle Evenement = {};
    Evenement.nContexte = m_nContexteRappel;
    Evenement.nIdentifiant = nIdentifiant;
    if (pParametres != nullptr)
    {
        // cArgs is narrowed to 16 bits for the packed record. rgvarg is passed as is, so the
        // callback reads the arguments in COM's order, last argument first.
        Evenement.nNombre = static_cast<uint16_t>(pParametres->cArgs);
        Evenement.tabArguments = pParametres->rgvarg;
    }
    Evenement.pResultat = pResultat;
    m_pfnRappel(&Evenement);
    return S_OK;
}

void CSiteControleActiveX::NotifieChangement()
{
    // Registering the same name again yields the same message number, so every property change
    // arrives as one fixed message. It is sent only when the site has a window.
    const UINT nMessage = RegisterWindowMessageW(MESSAGE_PROPRIETE_CHANGEE);
    if (hGetFenetre() != nullptr)
        SendMessageW(hGetFenetre(), nMessage, 0, 0);
}

bool CSiteControleActiveX::bTrouveInterfaceEvenements()
{
    // The IID is cleared first, so a failed or interrupted search returns false. The result rests
    // only on whether a GUID was stored.
    m_IidEvenements = IID_NULL;
    IProvideClassInfo* pFournisseur = nullptr;
    ITypeInfo* pClasse = nullptr;
    TYPEATTR* pAttributsClasse = nullptr;
    // Foreign type information that throws ends the search with what it had found.
    try
    {
        if (FAILED(m_pObjet->QueryInterface(IID_IProvideClassInfo,
                                            reinterpret_cast<void**>(&pFournisseur))) ||
            pFournisseur == nullptr)
            return false;
        if (SUCCEEDED(pFournisseur->GetClassInfo(&pClasse)) && pClasse != nullptr &&
            SUCCEEDED(pClasse->GetTypeAttr(&pAttributsClasse)) && pAttributsClasse != nullptr)
        {
            // The scan looks for the first implemented interface flagged default source. The break
            // below is reached only for that entry and stops the scan even when its type
            // information cannot be read, so a later candidate is never tried.
            for (UINT i = 0; i < pAttributsClasse->cImplTypes; ++i)
            {
                int32_t nDrapeaux = 0;
                if (FAILED(pClasse->GetImplTypeFlags(i, &nDrapeaux)) ||
                    (nDrapeaux & MASQUE_DRAPEAUX) != DRAPEAUX_SOURCE_DEFAUT)
                    continue;
                HREFTYPE hType = 0;
                ITypeInfo* pEvenements = nullptr;
                if (SUCCEEDED(pClasse->GetRefTypeOfImplType(i, &hType)) &&
                    SUCCEEDED(pClasse->GetRefTypeInfo(hType, &pEvenements)) &&
                    pEvenements != nullptr)
                {
                    TYPEATTR* pAttributs = nullptr;
                    if (SUCCEEDED(pEvenements->GetTypeAttr(&pAttributs)) && pAttributs != nullptr)
                    {
                        // The GUID is stored before the table is built. The table is built even
                        // when these attributes could not be read; in that case the IID stays null
                        // and the search reports failure.
                        m_IidEvenements = pAttributs->guid;
                        pEvenements->ReleaseTypeAttr(pAttributs);
                    }
                    ConstruitTableEvenements(pEvenements);
                    pEvenements->Release();
                }
                break;
            }
        }
    }
    catch (...)
    {
    }
    try
    {
        // Cleanup has its own try, so the references taken above are given back even after an
        // exception, in reverse order: attributes, class information, provider.
        if (pAttributsClasse != nullptr)
            pClasse->ReleaseTypeAttr(pAttributsClasse);
        if (pClasse != nullptr)
            pClasse->Release();
        if (pFournisseur != nullptr)
            pFournisseur->Release();
    }
    catch (...)
    {
    }
    return !(m_IidEvenements == IID_NULL);
}

void CSiteControleActiveX::ConstruitTableEvenements(ITypeInfo* pInfo)
{
    // Built once: a second search leaves the first table.
    if (m_tabEvenements != nullptr)
        return;
    pInfo->AddRef();
    TYPEATTR* pAttributs = nullptr;
    int32_t nNombre = 0;
    if (SUCCEEDED(pInfo->GetTypeAttr(&pAttributs)) && pAttributs != nullptr)
    {
        // cFuncs gives one table entry per function of the source interface; for example, 3
        // functions give a block of 3 entries from pAlloue.
        nNombre = pAttributs->cFuncs;
        pInfo->ReleaseTypeAttr(pAttributs);
    }
    auto* tab = nNombre > 0 ? static_cast<stEntreeEvenement*>(
                                  pAlloue(sizeof(stEntreeEvenement) * static_cast<size_t>(nNombre)))
                            : nullptr;
    // A failed allocation leaves the count at 0 and the table null. pGetEvenement then finds
    // nothing, and a later search may build again, since the built-once test looks only at the
    // table pointer.
    if (tab == nullptr)
        nNombre = 0;
    for (int32_t i = 0; i < nNombre; ++i)
    {
        tab[i] = {0, nullptr};
        FUNCDESC* pFonction = nullptr;
        if (FAILED(pInfo->GetFuncDesc(static_cast<UINT>(i), &pFonction)) || pFonction == nullptr)
            continue;
        tab[i].nIdentifiant = pFonction->memid;
        UINT nNoms = 0;
        // With room for one name, GetNames returns the member's own name. The BSTR it allocates is
        // kept in the entry.
        if (FAILED(pInfo->GetNames(pFonction->memid, &tab[i].bstrNom, 1, &nNoms)) || nNoms != 1)
            tab[i].bstrNom = nullptr;
        pInfo->ReleaseFuncDesc(pFonction);
    }
    m_tabEvenements = tab;
    m_nNbEvenements = nNombre;
    pInfo->Release();
}

DWORD CSiteControleActiveX::nConnecte(const IID& iid, IUnknown* pPuits)
{
    // A cookie of 0 stands for no connection. It is returned when the control has no connection
    // point for iid or Advise fails, and Deconnecte ignores it.
    IConnectionPoint* pPoint = pPointConnexion(m_pObjet, iid);
    if (pPoint == nullptr)
        return 0;
    DWORD nCookie = 0;
    if (FAILED(pPoint->Advise(pPuits, &nCookie)))
        nCookie = 0;
    pPoint->Release();
    return nCookie;
}

void CSiteControleActiveX::Deconnecte(const IID& iid, DWORD& nCookie)
{
    if (nCookie == 0 || m_pObjet == nullptr)
        return;
    try
    {
        IConnectionPoint* pPoint = pPointConnexion(m_pObjet, iid);
        if (pPoint != nullptr)
        {
            pPoint->Unadvise(nCookie);
            pPoint->Release();
        }
    }
    catch (...)
    {
    }
    // The cookie is cleared even when the point was not found or Unadvise threw, so a second call
    // does nothing.
    nCookie = 0;
}

void CSiteControleActiveX::DeconnectePuits()
{
    Deconnecte(m_IidEvenements, m_nCookieEvenements);
    Deconnecte(IID_IPropertyNotifySink, m_nCookieNotification);
}
