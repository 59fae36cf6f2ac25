// Component object and extra object of the sample components.
#include "CComposanteEssai.h"

#include "ErreursEssai.h"

#include <runtime/errors/CXError.h>

void* CComposanteEssai::pAdressePropriete(int32_t nIndex)
{
    switch (nIndex)
    {
    case 1:
        return &m_nCompteur;
    case 2:
        return &m_bActif;
    case 3:
        return &m_nLecture;
    case 4:
        return &m_Valeur;
    default:
        return nullptr;
    }
}

void CComposanteEssai::EcritPropriete(int32_t nIndex, uintptr_t nValeur)
{
    EffaceErreur();
    const int32_t* pnValeur = reinterpret_cast<const int32_t*>(nValeur);
    switch (nIndex)
    {
    case 1:
        if (pnValeur != nullptr)
            m_nCompteur = *pnValeur;
        break;
    case 2:
        if (pnValeur != nullptr)
            m_bActif = *pnValeur != 0;
        break;
    case 4:
        // The host has set the record in place; anything else is not this property's storage.
        if (reinterpret_cast<CXValeur*>(nValeur) == &m_Valeur)
            ++m_nValeursValidees;
        else
            SetErreur(ERREUR_ESSAI_LECTURE_SEULE, u"EssaiValeur");
        break;
    default:
        SetErreur(ERREUR_ESSAI_LECTURE_SEULE, nIndex == 3 ? u"EssaiLecture" : u"?");
        break;
    }
}

namespace
{
class CProxyEssai final : public IXProxy
{
public:
    int32_t nGetNumeroInterface() override { return 181; }
    int32_t nGetVersionInterface() override { return 1; }
    int32_t nGetNumeroComposante() override { return 99; }
    int32_t Libere() override
    {
        delete this;
        return 0;
    }
};
} // namespace

void* pFabriqueEssai(int32_t nId)
{
    return nId == 181 ? new CProxyEssai : nullptr;
}
