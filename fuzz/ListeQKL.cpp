// Fuzz target of the component list: any bytes as a list block. A list read whole has only
// bare file names.
#include "launcher/InfoExe.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    const std::vector<uint8_t> octets(pDonnees, pDonnees + nTaille);
    std::vector<stEntreeListeQKL> entrees;
    const eEtatListeQKL nEtat = nLitListeQKL(octets.data(), octets.size(), entrees);
    if (nEtat != LISTE_QKL_LUE && !entrees.empty())
        std::abort();
    for (const stEntreeListeQKL& Entree : entrees)
    {
        if (!bNomFichierNu(Entree.sNom) || Entree.sNom.size() >= nTaille)
            std::abort();
    }
    return 0;
}
