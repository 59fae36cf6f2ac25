// Component objects of the sample components: one performs property writes itself from the
// value the host passes, the other commits what the host wrote into its storage.
#pragma once

#include <runtime/frame/CXComposante.h>
#include <runtime/strings/CXChaineW.h>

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

// QZEssaiAnsi's: a 64-bit total that refuses negative values, and a name.
class CComposanteCache : public CXComposante
{
public:
    QZ_DESTRUCTEUR_COMPOSANTE(CComposanteCache)

    void* pAdressePropriete(int32_t nIndex) override;
    void EcritPropriete(int32_t nIndex, uintptr_t nValeur) override;

private:
    int64_t m_nTotal = 0;
    CXChaineW m_sNom;
    int64_t m_nTotalCache = 0;
    const char16_t* m_pszNomCache = nullptr;
};

// An object of the sample's own identifier 181.
void* pFabriqueEssai(int32_t nId);
