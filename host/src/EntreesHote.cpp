// Entry points components find by name in the host module: conversions, host values, factories.
#include "host/EntreesHote.h"

#include "host/ObjetsHote.h"
#include "host/VMHote.h"

#include <cstring>
#include <limits>
#include <string>

using namespace hote;

namespace
{
constexpr size_t TAILLE_ZONE_RESULTAT = 20;

// An integer of any source width: sign and magnitude, so that 64-bit unsigned values fit.
struct stEntier
{
    bool bNegatif = false;
    uint64_t nValeur = 0;
};

template <typename T> T Lit(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

stEntier EntierSigne(int64_t n)
{
    return n < 0 ? stEntier{true, 0 - static_cast<uint64_t>(n)}
                 : stEntier{false, static_cast<uint64_t>(n)};
}

bool bLitTexte(const char16_t* psz, stEntier& Entier)
{
    if (psz == nullptr)
        return false;
    std::u16string_view s(psz);
    Entier = stEntier{};
    if (!s.empty() && (s[0] == u'-' || s[0] == u'+'))
    {
        Entier.bNegatif = s[0] == u'-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.size() > 20)
        return false;
    for (char16_t c : s)
    {
        if (c < u'0' || c > u'9')
            return false;
        const uint64_t nChiffre = c - u'0';
        if (Entier.nValeur > (std::numeric_limits<uint64_t>::max() - nChiffre) / 10)
            return false;
        Entier.nValeur = Entier.nValeur * 10 + nChiffre;
    }
    if (Entier.nValeur == 0)
        Entier.bNegatif = false;
    return true;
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
        return bLitTexte(Lit<const char16_t*>(pSource), Entier);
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
    {
        const std::string s = (Entier.bNegatif ? "-" : "") + std::to_string(Entier.nValeur);
        auto* psz = new (std::nothrow) char16_t[s.size() + 1];
        if (psz == nullptr)
            return false;
        for (size_t i = 0; i <= s.size(); ++i)
            psz[i] = static_cast<unsigned char>(s.c_str()[i]);
        std::memcpy(pResultat, &psz, sizeof(psz));
        ++CVMHote::Instance().Compteurs().nTextesConversion;
        return true;
    }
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
