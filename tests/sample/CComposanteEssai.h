// Component object of the sample components: three properties, one of them read-only, and a
// language value the host writes in place.
#pragma once

#include <runtime/frame/CXComposante.h>
#include <runtime/values/CXValeur.h>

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

public:
    CXValeur m_Valeur;              // property 4: written in place by the host
    int32_t m_nValeursValidees = 0; // writes of property 4 committed
};

// An object of the sample's own identifier 181.
void* pFabriqueEssai(int32_t nId);
