// Entry points components find by name in the host module: conversions, host values, factories.
#include "host/EntreesHote.h"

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
constexpr size_t TAILLE_ZONE_RESULTAT = 20;

template <typename T> T Lit(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The texts conversions made and FinConversion has not released yet: the only pointers it may
// free, whatever a component hands it.
std::set<const char16_t*>& TextesVivants()
{
    static std::set<const char16_t*> Vivants;
    return Vivants;
}

bool bLitSource(const void* pSource, int32_t nType, stEntier& Entier)
{
    switch (nType)
    {
    case TYPE_BOOLEEN:
        Entier = {false, Lit<uint32_t>(pSource) != 0 ? 1u : 0u};
        return true;
    case TYPE_NAT1:
        Entier = {false, Lit<uint8_t>(pSource)};
        return true;
    case TYPE_NAT2:
        Entier = {false, Lit<uint16_t>(pSource)};
        return true;
    case TYPE_NAT4:
        Entier = {false, Lit<uint32_t>(pSource)};
        return true;
    case TYPE_NAT8:
        Entier = {false, Lit<uint64_t>(pSource)};
        return true;
    case TYPE_ENT1:
        Entier = EntierSigne(Lit<int8_t>(pSource));
        return true;
    case TYPE_ENT2:
        Entier = EntierSigne(Lit<int16_t>(pSource));
        return true;
    case TYPE_ENTIER4:
        Entier = EntierSigne(Lit<int32_t>(pSource));
        return true;
    case TYPE_ENTIER8:
        Entier = EntierSigne(Lit<int64_t>(pSource));
        return true;
    case TYPE_TEXTE:
    {
        const auto* psz = Lit<const char16_t*>(pSource);
        return psz != nullptr && bLitEntier(psz, Entier);
    }
    default:
        return false;
    }
}

// Writes an integer of the target's width when it fits.
template <typename T> bool bEcritEntier(const stEntier& Entier, void* pResultat)
{
    using Limites = std::numeric_limits<T>;
    T v;
    if (Entier.bNegatif)
    {
        if constexpr (!Limites::is_signed)
            return false;
        else
        {
            if (Entier.nValeur > static_cast<uint64_t>(Limites::max()) + 1)
                return false;
            // Through nValeur - 1 so that the most negative value does not overflow.
            v = static_cast<T>(-static_cast<int64_t>(Entier.nValeur - 1) - 1);
        }
    }
    else
    {
        if (Entier.nValeur > static_cast<uint64_t>(Limites::max()))
            return false;
        v = static_cast<T>(Entier.nValeur);
    }
    std::memcpy(pResultat, &v, sizeof(v));
    return true;
}

// A new text in the area's first word, to be given back through FinConversion; false when memory
// runs out.
bool bEcritTexte(const stEntier& Entier, void* pResultat)
{
    char16_t* psz = nullptr;
    try
    {
        const std::u16string sTexte = sTexteEntier(Entier);
        psz = new char16_t[sTexte.size() + 1];
        sTexte.copy(psz, sTexte.size());
        psz[sTexte.size()] = 0;
        TextesVivants().insert(psz);
    }
    catch (const std::bad_alloc&)
    {
        delete[] psz;
        return false;
    }
    std::memcpy(pResultat, &psz, sizeof(psz));
    ++CVMHote::Instance().Compteurs().nTextesConversion;
    return true;
}

bool bEcritCible(const stEntier& Entier, void* pResultat, int32_t nType)
{
    switch (nType)
    {
    case TYPE_BOOLEEN:
    {
        const uint32_t nMot = Entier.nValeur != 0 ? 1 : 0;
        std::memcpy(pResultat, &nMot, sizeof(nMot));
        return true;
    }
    case TYPE_NAT1:
        return bEcritEntier<uint8_t>(Entier, pResultat);
    case TYPE_NAT2:
        return bEcritEntier<uint16_t>(Entier, pResultat);
    case TYPE_NAT4:
        return bEcritEntier<uint32_t>(Entier, pResultat);
    case TYPE_NAT8:
        return bEcritEntier<uint64_t>(Entier, pResultat);
    case TYPE_ENT1:
        return bEcritEntier<int8_t>(Entier, pResultat);
    case TYPE_ENT2:
        return bEcritEntier<int16_t>(Entier, pResultat);
    case TYPE_ENTIER4:
        return bEcritEntier<int32_t>(Entier, pResultat);
    case TYPE_ENTIER8:
        return bEcritEntier<int64_t>(Entier, pResultat);
    case TYPE_TEXTE:
        return bEcritTexte(Entier, pResultat);
    default:
        return false;
    }
}
} // namespace

int32_t nConversionDepassement(const void* pSource, int32_t nTypeSource, void* pResultat,
                               int32_t nTypeCible)
{
    ++CVMHote::Instance().Compteurs().nConversions;
    if (pSource == nullptr || pResultat == nullptr)
        return STATUT_INDISPONIBLE;
    stEntier Entier;
    if (!bLitSource(pSource, nTypeSource, Entier))
        return STATUT_INDISPONIBLE;
    uint8_t tabZone[TAILLE_ZONE_RESULTAT] = {};
    if (!bEcritCible(Entier, tabZone, nTypeCible))
        return STATUT_INDISPONIBLE;
    std::memcpy(pResultat, tabZone, sizeof(tabZone));
    return STATUT_OK;
}

int32_t nConversionDepassementEx(const void* pSource, int32_t nTypeSource, void* pResultat,
                                 int32_t nTypeCible, int32_t nUn)
{
    CVMHote& VM = CVMHote::Instance();
    ++VM.Compteurs().nConversionsEx;
    if (nUn != 1)
        VM.Journalise("nConversionDepassementEx: last argument " + std::to_string(nUn));
    return nConversionDepassement(pSource, nTypeSource, pResultat, nTypeCible);
}

void FinConversion(void* pResultat, int32_t nTypeCible)
{
    CVMHote& VM = CVMHote::Instance();
    ++VM.Compteurs().nFinConversions;
    if (pResultat == nullptr || nTypeCible != TYPE_TEXTE)
        return;
    char16_t* psz = Lit<char16_t*>(pResultat);
    if (psz == nullptr)
        return;
    if (TextesVivants().erase(psz) == 0)
    {
        VM.Journalise("FinConversion: release of a text the host did not make");
        return;
    }
    delete[] psz;
    std::memset(pResultat, 0, sizeof(psz));
    --VM.Compteurs().nTextesConversion;
}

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
