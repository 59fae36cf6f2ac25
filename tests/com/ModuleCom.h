// What each test server module shares: its counts of live objects and locks, the class factory
// of its one class, and its two exports. Included once by the module's source.
#pragma once

#include <platform/Automation.h>

#include <atomic>
#include <new>

#define EXPORT_MODULE extern "C" __attribute__((visibility("default")))

namespace module_com
{
// Objects alive, and references on the factory plus LockServer locks: the module may go when
// both are 0.
inline std::atomic<long> gnObjets{0};
inline std::atomic<long> gnVerrous{0};

// The factory of class T (made with new (std::nothrow) T(); T counts itself in gnObjets).
template <typename T> class CFabrique final : public IClassFactory
{
public:
    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        if (ppObjet == nullptr)
            return E_POINTER;
        *ppObjet = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory))
            return E_NOINTERFACE;
        *ppObjet = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++gnVerrous); }
    ULONG Release() override { return static_cast<ULONG>(--gnVerrous); }
    HRESULT CreateInstance(IUnknown* pExterieur, REFIID iid, void** ppObjet) override
    {
        if (ppObjet == nullptr)
            return E_POINTER;
        *ppObjet = nullptr;
        if (pExterieur != nullptr)
            return CLASS_E_NOAGGREGATION;
        T* pObjet = new (std::nothrow) T();
        if (pObjet == nullptr)
            return E_OUTOFMEMORY;
        const HRESULT hr = pObjet->Initialise();
        if (FAILED(hr))
        {
            pObjet->Release();
            return hr;
        }
        const HRESULT hrInterface = pObjet->QueryInterface(iid, ppObjet);
        pObjet->Release();
        return hrInterface;
    }
    HRESULT LockServer(BOOL bVerrou) override
    {
        if (bVerrou)
            ++gnVerrous;
        else
            --gnVerrous;
        return S_OK;
    }
};

// DllGetClassObject of a module serving class clsid with factory fabrique.
template <typename T>
HRESULT ObjetClasse(CFabrique<T>& fabrique, REFCLSID clsidServi, REFCLSID clsid, REFIID iid,
                    void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_POINTER;
    *ppObjet = nullptr;
    if (!(clsid == clsidServi))
        return CLASS_E_CLASSNOTAVAILABLE;
    return fabrique.QueryInterface(iid, ppObjet);
}

// Invoke(nIdentifiant) as a method on every sink connected to the point of iid, in the order of
// their connection: the last sink's answer, S_FALSE when none is connected; *pnPuits receives
// how many were called.
inline HRESULT Declenche(IConnectionPointContainer* pPoints, REFIID iid, DISPID nIdentifiant,
                         DISPPARAMS& parametres, VARIANT* pResultat, UINT* pnPuits = nullptr)
{
    IUnknown* tabPuits[16] = {};
    const UINT n = PlatformPuitsConnectes(pPoints, iid, tabPuits, 16);
    HRESULT hr = S_FALSE;
    for (UINT i = 0; i < n && i < 16; ++i)
    {
        hr = static_cast<IDispatch*>(tabPuits[i])
                 ->Invoke(nIdentifiant, IID_NULL, 0, DISPATCH_METHOD, &parametres, pResultat,
                          nullptr, nullptr);
        tabPuits[i]->Release();
    }
    if (pnPuits != nullptr)
        *pnPuits = n < 16 ? n : 16;
    return hr;
}

inline HRESULT PeutDecharger()
{
    return gnObjets == 0 && gnVerrous == 0 ? S_OK : S_FALSE;
}
} // namespace module_com
