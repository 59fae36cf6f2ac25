// Error information objects and the one each thread keeps for its caller.
#include "CompteCom.h"
#include "DonneesFil.h"
#include "platform/Automation.h"

#include <new>

namespace
{
// One object serves both interfaces on a single reference count. It starts at one, as set by
// CCompte.
class CInfoErreur final : public CCompte<ICreateErrorInfo>, public IErrorInfo
{
public:
    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        // IErrorInfo is answered here because hrInterface only casts to the ICreateErrorInfo side.
        // IUnknown therefore resolves to that side.
        if (ppObjet != nullptr && iid == IID_IErrorInfo)
        {
            AddRef();
            *ppObjet = static_cast<IErrorInfo*>(this);
            return S_OK;
        }
        return hrInterface(iid, ppObjet, {&IID_ICreateErrorInfo});
    }
    // These forwarders route both bases' AddRef and Release to the one shared count.
    ULONG AddRef() override { return CCompte::AddRef(); }
    ULONG Release() override { return CCompte::Release(); }

    HRESULT SetGUID(REFGUID guid) override
    {
        m_guid = guid;
        return S_OK;
    }
    HRESULT SetSource(LPCWSTR psz) override { return hrFixe(m_bstrSource, psz); }
    HRESULT SetDescription(LPCWSTR psz) override { return hrFixe(m_bstrDescription, psz); }
    HRESULT SetHelpFile(LPCWSTR psz) override { return hrFixe(m_bstrFichierAide, psz); }
    HRESULT SetHelpContext(DWORD nContexte) override
    {
        m_nContexteAide = nContexte;
        return S_OK;
    }

    HRESULT GetGUID(GUID* pGuid) override
    {
        if (pGuid == nullptr)
            return E_INVALIDARG;
        *pGuid = m_guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* p) override { return hrCopie(m_bstrSource, p); }
    HRESULT GetDescription(BSTR* p) override { return hrCopie(m_bstrDescription, p); }
    HRESULT GetHelpFile(BSTR* p) override { return hrCopie(m_bstrFichierAide, p); }
    HRESULT GetHelpContext(DWORD* pnContexte) override
    {
        if (pnContexte == nullptr)
            return E_INVALIDARG;
        *pnContexte = m_nContexteAide;
        return S_OK;
    }

private:
    ~CInfoErreur() override
    {
        SysFreeString(m_bstrSource);
        SysFreeString(m_bstrDescription);
        SysFreeString(m_bstrFichierAide);
    }

    // The new copy is made before the old text is freed, so a failed allocation leaves the old
    // text in place. A null text clears the field.
    static HRESULT hrFixe(BSTR& bstr, LPCWSTR psz)
    {
        BSTR bstrNouveau = nullptr;
        if (psz != nullptr && (bstrNouveau = SysAllocString(psz)) == nullptr)
            return E_OUTOFMEMORY;
        SysFreeString(bstr);
        bstr = bstrNouveau;
        return S_OK;
    }
    static HRESULT hrCopie(BSTR bstr, BSTR* pCopie)
    {
        if (pCopie == nullptr)
            return E_INVALIDARG;
        *pCopie = nullptr;
        // The copy is made by stored length, so embedded zeros survive. An unset field gives a
        // null copy with S_OK, and the caller owns any copy.
        if (bstr != nullptr && (*pCopie = SysAllocStringLen(bstr, SysStringLen(bstr))) == nullptr)
            return E_OUTOFMEMORY;
        return S_OK;
    }

    GUID m_guid{};
    BSTR m_bstrSource = nullptr;
    BSTR m_bstrDescription = nullptr;
    BSTR m_bstrFichierAide = nullptr;
    DWORD m_nContexteAide = 0;
};

// The thread's error information; its reference goes with the thread.
struct stInfoThread
{
    IErrorInfo* pInfo = nullptr;
    ~stInfoThread()
    {
        if (pInfo != nullptr)
            pInfo->Release();
    }
};

stInfoThread& InfoThread()
{
    return PlatformPieceFil<stInfoThread>(PIECE_INFO_ERREUR);
}
} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** ppCreation)
{
    if (ppCreation == nullptr)
        return E_INVALIDARG;
    *ppCreation = new (std::nothrow) CInfoErreur;
    return *ppCreation != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(DWORD, IErrorInfo* pInfo)
{
    // The new object is referenced before the old one is released, so setting the same object
    // again cannot free it.
    if (pInfo != nullptr)
        pInfo->AddRef();
    stInfoThread& Info = InfoThread();
    IErrorInfo* pAncienne = Info.pInfo;
    Info.pInfo = pInfo;
    if (pAncienne != nullptr)
        pAncienne->Release();
    return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** ppInfo)
{
    if (ppInfo == nullptr)
        return E_INVALIDARG;
    stInfoThread& Info = InfoThread();
    *ppInfo = Info.pInfo;
    // The thread's reference passes to the caller and the slot is cleared. A second call returns
    // null with S_FALSE.
    Info.pInfo = nullptr;
    return *ppInfo != nullptr ? S_OK : S_FALSE;
}
