// The IDispatch an automation object connects to one event interface of its server: each event
// runs the first language procedure registered for its DISPID, through the virtual machine. It is
// counted: the automation object holds one reference, the server's connection point another, so
// a server still holding it when the object lets it go (in the middle of an event, or because
// Unadvise failed) never calls freed memory.
#pragma once

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXTableau.h>

#include <platform/Automation.h>

class CPuitsEvenementAutomation final : public IDispatch
{
public:
    QZ_ALLOCATION_TAS

    explicit CPuitsEvenementAutomation(const IID& iid) : m_Iid(iid) {}
    CPuitsEvenementAutomation(const CPuitsEvenementAutomation&) = delete;
    CPuitsEvenementAutomation& operator=(const CPuitsEvenementAutomation&) = delete;

    const IID& Iid() const { return m_Iid; }
    DWORD nGetCookie() const { return m_nCookie; }

    // Advise on the server's point of the interface; false (no cookie) on any failure.
    bool bConnecte(IDispatch* pServeur);
    // Unadvise; false when the server refused (it may then call the sink again).
    bool bDeconnecte(IDispatch* pServeur);
    // One more handler; false when memory runs out.
    bool bAjouteGestionnaire(DISPID nIdentifiant, void* pProcedure);
    // The owner's reference dropped.
    void Detruit() { Release(); }

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override;
    ULONG AddRef() override { return static_cast<ULONG>(++m_nReferences); }
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID nIdentifiant, REFIID iid, LCID nLocale, WORD nDrapeaux,
                   DISPPARAMS* pParametres, VARIANT* pResultat, EXCEPINFO* pException,
                   UINT* pnArgumentErreur) override;

private:
    ~CPuitsEvenementAutomation();

    struct stGestionnaire
    {
        DISPID nIdentifiant;
        void* pProcedure;
    };
    static void Appelle(void* pProcedure, DISPPARAMS* pParametres, VARIANT* pResultat);

    IID m_Iid;
    DWORD m_nCookie = 0;
    CXTableauType<stGestionnaire*> m_tabGestionnaires;
    int32_t m_nReferences = 1;
};
