// Component objects of the sample components: one performs property writes itself from the
// value the host passes (with a language value the host writes in place), the other commits
// what the host wrote into its storage.
#pragma once

#include <runtime/frame/CXComposante.h>
#include <runtime/strings/CXChaineW.h>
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
