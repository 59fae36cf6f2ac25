// Fuzz target of the resource-file reader: any bytes as a resource file; every resource it keeps
// is read whole, and every version resource that passes the block check is queried.
#include "platform/ResourceFile.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/Version.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Holds the byte sums, so that the reads of each resource and version value are not optimised
// away.
volatile uint32_t gnPuits = 0;

void Verifie(bool bCondition)
{
    if (!bCondition)
    {
        std::abort();
    }
}

// Only a block that PlatformBlocVersionValide accepts is queried. Each path that VerQueryValueW
// finds must give a value pointer inside the copied block, not inside the resource's own bytes.
void InterrogeVersion(const stRessourceModule& ressource)
{
    // In a block of its exact size, so that reading past it is caught.
    const auto* p = static_cast<const uint8_t*>(ressource.pDonnees);
    const std::vector<uint8_t> bloc(p, p + ressource.nTaille);
    if (!PlatformBlocVersionValide(bloc.data(), bloc.size()))
    {
        return;
    }
    for (LPCWSTR pszChemin :
         {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904E4\\VersionVI",
          u"\\StringFileInfo", u"\\\\StringFileInfo\\\\040904e4\\FileDescription"})
    {
        void* pValeur = nullptr;
        UINT nLongueur = 0;
        if (!VerQueryValueW(bloc.data(), pszChemin, &pValeur, &nLongueur))
        {
            continue;
        }
        const auto* pOctets = static_cast<const uint8_t*>(pValeur);
        Verifie(pOctets >= bloc.data() && pOctets < bloc.data() + bloc.size());
        uint32_t nCumul = 0;
        // Stops at whichever comes first, the length returned or the end of the block, so a length
        // that runs past the block is not followed.
        for (UINT i = 0; i < nLongueur && pOctets + i < bloc.data() + bloc.size(); ++i)
        {
            nCumul += pOctets[i];
        }
        gnPuits = nCumul;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    CXFichierRessources fichier;
    // A refused file must report ERROR_INVALID_DATA and keep no resource from the partial read.
    if (!fichier.bLit(pDonnees, nTaille))
    {
        Verifie(GetLastError() == ERROR_INVALID_DATA);
        Verifie(fichier.Ressources().empty());
        return 0;
    }
    uint32_t nCumul = 0;
    for (const stRessourceModule& ressource : fichier.Ressources())
    {
        // A type or name may be an integer identifier rather than a string, so only real strings
        // are measured.
        for (LPCWSTR psz : {ressource.pszType, ressource.pszNom})
        {
            if (!IS_INTRESOURCE(psz))
            {
                nCumul += static_cast<uint32_t>(wcslen(psz));
            }
        }
        const auto* p = static_cast<const uint8_t*>(ressource.pDonnees);
        for (DWORD i = 0; i < ressource.nTaille; ++i)
        {
            nCumul += p[i];
        }
        // Every resource listed must be found again by its own name and type.
        Verifie(fichier.pTrouve(ressource.pszNom, ressource.pszType) != nullptr);
        // RT_VERSION is an integer identifier, so comparing the pointers picks out version
        // resources by type.
        if (ressource.pszType == RT_VERSION)
        {
            InterrogeVersion(ressource);
        }
    }
    gnPuits = nCumul;
    return 0;
}
