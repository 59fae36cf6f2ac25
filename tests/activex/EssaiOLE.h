// Helpers of the ActiveX/OLE component's tests: the component loaded by the host stand-in over a
// device root of the test's own, and its service objects called by slot.
#pragma once

#include "device/EssaiCE.h"

#include <host/Slots.h>

class CEssaiOLE : public CEssaiHote
{
protected:
    void SetUp() override
    {
        CEssaiHote::SetUp();
        m_pRacine = std::make_unique<CRacineEssai>("ole");
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN130OLE.so"))) << m_Composante.sGetErreur();
    }
    void TearDown() override
    {
        m_Composante.Decharge();
        m_pRacine.reset();
        CEssaiHote::TearDown();
    }

    void* pQueryProxy(int32_t nId) { return m_Composante.Entrees().pfnQueryProxy(nId); }
    template <typename R, typename... A> static R Slot(void* pObjet, int nSlot, A... a)
    {
        return hote::nAppelleSlot<R>(pObjet, nSlot, a...);
    }
    // Interface number, version and component number of an object.
    static std::vector<int32_t> Numeros(void* pObjet)
    {
        return {Slot<int32_t>(pObjet, 0), Slot<int32_t>(pObjet, 1), Slot<int32_t>(pObjet, 2)};
    }

    hote::CHoteComposante m_Composante;
    std::unique_ptr<CRacineEssai> m_pRacine;
};
