// The reference count every COM object of the stand-in carries, and its answer to QueryInterface
// for the identifiers it serves.
#pragma once

#include "platform/Com.h"

#include <atomic>
#include <initializer_list>

template <typename Base> class CCompte : public Base
{
public:
    ULONG AddRef() override { return ++m_nReferences; }
    ULONG Release() override
    {
        const ULONG n = --m_nReferences;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    virtual ~CCompte() = default;
    // Answers this object for IUnknown and the identifiers given.
    HRESULT hrInterface(REFIID iid, void** ppObjet, std::initializer_list<const IID*> tabIid)
    {
        if (ppObjet == nullptr)
            return E_POINTER;
        *ppObjet = nullptr;
        bool bConnue = iid == IID_IUnknown;
        for (const IID* p : tabIid)
            bConnue = bConnue || iid == *p;
        if (!bConnue)
            return E_NOINTERFACE;
        AddRef();
        *ppObjet = static_cast<Base*>(this);
        return S_OK;
    }

private:
    std::atomic<ULONG> m_nReferences{1};
};
