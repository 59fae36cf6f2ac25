// Conversion of values between types, which only the host does: the result comes back in a
// 20-byte area that the value loads through its new converter and hands back.
#include "runtime/values/CXValeur.h"

#include "runtime/frame/ModuleComposante.h"
#include "runtime/frame/ProfilComposante.h"

#include <cstring>

namespace
{
int32_t nAppelleHote(const void* pSource, uint16_t nTypeSource,
                     uint8_t (&tabResultat)[TAILLE_CHARGE], uint16_t nTypeCible)
{
    // No value has type 110, nor type 13 in builds without it: the host's answer could not be
    // loaded.
    if (nTypeCible == TYPE_CHAINE_UNICODE ||
        (nTypeCible == TYPE_NUMERIQUE && gstProfilComposante.bSansTypeNumerique) ||
        gstModule.pfnConversionDepassement == nullptr)
        return STATUT_INDISPONIBLE;
    std::memset(tabResultat, 0, TAILLE_CHARGE);
    if (gstModule.pfnConversionDepassementEx != nullptr)
        return gstModule.pfnConversionDepassementEx(pSource, nTypeSource, tabResultat, nTypeCible,
                                                    1);
    return gstModule.pfnConversionDepassement(pSource, nTypeSource, tabResultat, nTypeCible);
}
} // namespace

int32_t CXValeur::nConvertit(uint16_t nTypeCible)
{
    if (nTypeCible == m_Conv.nCode())
        return 0;
    uint8_t tabResultat[TAILLE_CHARGE];
    const int32_t nReponse =
        nAppelleHote(m_Conv.m_tabCharge, m_Conv.nCode(), tabResultat, nTypeCible);
    if (nReponse >= 100)
        return nReponse;
    const uint16_t nMarques = m_Conv.m_nType & MASQUE_MARQUES;
    SetType(nTypeCible, false);
    void* pPointeur;
    std::memcpy(&pPointeur, tabResultat, sizeof(pPointeur));
    const bool bParPointeur = nTypeCible == TYPE_CHAINE || nTypeCible == TYPE_NUMERIQUE;
    const int32_t nChargement =
        SetBuffer(bParPointeur ? pPointeur : static_cast<void*>(tabResultat));
    m_Conv.m_nType |= nMarques;
    FinConversionHote(tabResultat, nTypeCible);
    // A result the value could not take (memory) is a failure, the host's answer otherwise.
    return nChargement >= 100 ? nChargement : nReponse;
}

int32_t nConvertitTexte(const char16_t* psz, uint8_t (&tabResultat)[TAILLE_CHARGE],
                        uint16_t nTypeCible)
{
    uint8_t tabSource[TAILLE_CHARGE] = {};
    std::memcpy(tabSource, &psz, sizeof(psz));
    return nAppelleHote(tabSource, TYPE_CHAINE, tabResultat, nTypeCible);
}

void FinConversionHote(uint8_t (&tabResultat)[TAILLE_CHARGE], uint16_t nTypeCible)
{
    if (gstModule.pfnFinConversion != nullptr)
        gstModule.pfnFinConversion(tabResultat, nTypeCible);
}
