// Component object of the sample components: three properties, one of them read-only.
#pragma once

#include <runtime/frame/CXComposante.h>

class CComposanteEssai : public CXComposante
{
public:
    QZ_DESTRUCTEUR_COMPOSANTE(CComposanteEssai)

    void* pAdressePropriete(int32_t nIndex) override;
    void EcritPropriete(int32_t nIndex, uintptr_t nValeur) override;

private:
    int32_t m_nCompteur = 0;
    int32_t m_bActif = 0;
    int32_t m_nLecture = 42;
};

// An object of the sample's own identifier 181.
void* pFabriqueEssai(int32_t nId);
