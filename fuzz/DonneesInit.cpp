// Fuzz target of controls' initialisation data: any bytes as the block; what is read stays
// within the block, and each blob taken is a copy of the block's bytes.
#include "CDonneesInitControle.h"
#include "Verifie.h"

#include <platform/Memory.h>

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    HLOCAL hBloc = nTaille != 0 ? LocalAlloc(LMEM_MOVEABLE, nTaille) : nullptr;
    if (nTaille != 0 && hBloc == nullptr)
        return 0;
    if (hBloc != nullptr)
        std::memcpy(hBloc, pDonnees, nTaille);
    CDonneesInitControle Donnees;
    Donnees.Lit(hBloc);
    for (int n = 0; n < 2; ++n)
    {
        HLOCAL hBlob = Donnees.hGetPersistant(n);
        if (hBlob == nullptr)
            continue;
        const size_t nBlob = LocalSize(hBlob);
        Verifie(nBlob <= nTaille);
        const auto* pBlob = static_cast<const uint8_t*>(hBlob);
        Verifie(std::search(pDonnees, pDonnees + nTaille, pBlob, pBlob + nBlob) !=
                pDonnees + nTaille);
    }
    LocalFree(hBloc);
    return 0;
}
