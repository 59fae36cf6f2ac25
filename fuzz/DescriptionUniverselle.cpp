// Fuzz target of the universal description parser: the input is element 1 of a description
// file. Whatever it holds, the parse ends, reads nothing outside it, and what it answers holds
// together (every file's connection is one of the description's).
#include "Verifie.h"

#include <CDescriptionUniverselle.h>

#include <runtime/errors/CXError.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 16))
        return 0;
    CXError* pErreur = new CXError;
    pErreur->AjouteReference();
    CDescriptionUniverselle Description;
    const bool bLu =
        Description.bLitOctets(pDonnees, static_cast<int32_t>(nTaille), u"\\d.dru", pErreur);
    Verifie(bLu || pErreur->nGetIdErreur() != 0);
    // Each entry takes at least its 4-byte block length.
    Verifie(static_cast<size_t>(Description.nGetNombreParametres() +
                                Description.nGetNombreConnexions() +
                                Description.nGetNombreFichiers() +
                                Description.nGetNombreLiaisons()) <= nTaille / 4);
    for (int32_t i = 0; i < Description.nGetNombreFichiers(); ++i)
    {
        const stConnexionUniverselle* p = Description.pFichier(i)->pConnexion;
        bool bTrouvee = p == nullptr;
        for (int32_t j = 0; !bTrouvee && j < Description.nGetNombreConnexions(); ++j)
            bTrouvee = Description.pConnexion(j) == p;
        Verifie(bTrouvee);
    }
    pErreur->Libere();
    return 0;
}
