// For the length of one engine step of a universal replica: a database context made the component
// object's current one, in replication mode 2. The previous context and mode come back as they
// were, without going through the mode function that would forget the links and file settings.
#pragma once

#include "CComposanteReplication.h"

class CContexteInstalle
{
public:
    CContexteInstalle(CComposanteReplication& Composante, IXContexteTQ* pContexte)
        : m_Composante(Composante), m_pAvant(Composante.pGetContexteInstalle()),
          m_nModeAvant(Composante.nGetMode())
    {
        m_Composante.SetContexteTQ(pContexte);
        m_Composante.SetModeSeul(MODE_RPL_HETEROGENE);
    }
    ~CContexteInstalle()
    {
        m_Composante.SetContexteTQ(m_pAvant);
        m_Composante.SetModeSeul(m_nModeAvant);
    }
    CContexteInstalle(const CContexteInstalle&) = delete;
    CContexteInstalle& operator=(const CContexteInstalle&) = delete;

private:
    CComposanteReplication& m_Composante;
    IXContexteTQ* m_pAvant;
    int32_t m_nModeAvant;
};
