// A file stream of a function's own, released when it goes out of scope.
#pragma once

#include "runtime/files/IXStream.h"

class CFluxLocal
{
public:
    CFluxLocal() : m_pFlux(new IXStream)
    {
        if (m_pFlux != nullptr)
            m_pFlux->AjouteReference();
    }
    ~CFluxLocal()
    {
        if (m_pFlux != nullptr)
            m_pFlux->Libere();
    }
    CFluxLocal(const CFluxLocal&) = delete;
    CFluxLocal& operator=(const CFluxLocal&) = delete;
    IXStream* operator->() const { return m_pFlux; }
    IXStream* pGet() const { return m_pFlux; }

private:
    IXStream* m_pFlux;
};
