// The connection point of an interface on an object that offers connection points.
#pragma once

#include <platform/Automation.h>

// With one reference for the caller; null when the object has no container or no such point.
inline IConnectionPoint* pPointConnexion(IUnknown* pObjet, const IID& iid)
{
    IConnectionPointContainer* pConteneur = nullptr;
    if (pObjet == nullptr ||
        FAILED(pObjet->QueryInterface(IID_IConnectionPointContainer,
                                      reinterpret_cast<void**>(&pConteneur))) ||
        pConteneur == nullptr)
        return nullptr;
    IConnectionPoint* pPoint = nullptr;
    if (FAILED(pConteneur->FindConnectionPoint(iid, &pPoint)))
        pPoint = nullptr;
    pConteneur->Release();
    return pPoint;
}
