// Entry points components find by name in the host module: conversions, host values, factories.
#include "host/EntreesHote.h"

#include "host/ConversionHote.h"
#include "host/ObjetsHote.h"
#include "host/TexteEntier.h"
#include "host/VMHote.h"

#include <cstring>
#include <limits>
#include <new>
#include <set>
#include <string>

using namespace hote;

namespace
{
// Size of the scratch area a conversion writes into. All of it is copied to the caller's result,
// so pResultat must have room for this many bytes.
constexpr size_t TAILLE_ZONE_RESULTAT = 20;

} // namespace

// Every call is counted, even when it fails. The value is read into a stPivot and then written for
// the target type; a failure at either step returns its status and leaves pResultat untouched.
int32_t nConversionDepassement(const void* pSource, int32_t nTypeSource, void* pResultat,
                               int32_t nTypeCible)
{
    ++CVMHote::Instance().Compteurs().nConversions;
    if (pSource == nullptr || pResultat == nullptr)
        return STATUT_INDISPONIBLE;
    stPivot Valeur;
    int32_t nStatut = nLitPayload(pSource, nTypeSource, Valeur);
    if (nStatut != STATUT_OK)
        return nStatut;
    uint8_t tabZone[TAILLE_ZONE_RESULTAT] = {};
    nStatut = nEcritPayload(Valeur, nTypeCible, tabZone);
    if (nStatut != STATUT_OK)
        return nStatut;
    std::memcpy(pResultat, tabZone, sizeof(tabZone));
    return STATUT_OK;
}

// Logs any last argument other than 1, then runs nConversionDepassement, so each such call is
// counted in both counters.
int32_t nConversionDepassementEx(const void* pSource, int32_t nTypeSource, void* pResultat,
                                 int32_t nTypeCible, int32_t nUn)
{
    CVMHote& VM = CVMHote::Instance();
    ++VM.Compteurs().nConversionsEx;
    if (nUn != 1)
        VM.Journalise("nConversionDepassementEx: last argument " + std::to_string(nUn));
    return nConversionDepassement(pSource, nTypeSource, pResultat, nTypeCible);
}

// Counted even for a null result, which is then ignored.
void FinConversion(void* pResultat, int32_t nTypeCible)
{
    ++CVMHote::Instance().Compteurs().nFinConversions;
    if (pResultat != nullptr)
        LibereResultat(pResultat, nTypeCible);
}

// EXECUTION_VM_VALEUR returns the host value for nParametre, EXECUTION_VM_DETACHE is counted and
// logged, and any other code is logged and gives 0.
uintptr_t Execution(int32_t nCode, uintptr_t nParametre)
{
    CVMHote& VM = CVMHote::Instance();
    switch (nCode)
    {
    case EXECUTION_VM_VALEUR:
        return nValeurHote(nParametre);
    case EXECUTION_VM_DETACHE:
        ++VM.Compteurs().nDetache3052;
        VM.Journalise("Execution 3052");
        return 0;
    default:
        VM.Journalise("Execution " + std::to_string(nCode) + ": unknown code");
        return 0;
    }
}

// Only PROXY_VM_NUMERIQUE yields a factory; any other identifier is logged and gives nullptr.
void* pQueryProxy(int32_t nId)
{
    if (nId == PROXY_VM_NUMERIQUE)
    {
        ++CVMHote::Instance().Compteurs().nFabriqueNumeriqueDemandee;
        return pFabriqueNumerique();
    }
    CVMHote::Instance().Journalise("pQueryProxy " + std::to_string(nId) + ": unknown identifier");
    return nullptr;
}
