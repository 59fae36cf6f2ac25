// Fuzz target of the launcher's reads of its own file: the input gives an offset and a size as
// the settings give them for the trailer and the splash image, then the file's bytes. Whatever
// they say, the read takes exactly the bytes inside the file or fails with an empty block, and
// never allocates more than the file holds.
#include "FichierDevice.h"

#include "launcher/EnvironnementExe.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 12 || nTaille > (1u << 16))
        return 0;
    uint64_t nDecalage = 0;
    uint32_t nLongueur = 0;
    std::memcpy(&nDecalage, pDonnees, 8);
    std::memcpy(&nLongueur, pDonnees + 8, 4);
    const uint8_t* pFichier = pDonnees + 12;
    const size_t nFichier = nTaille - 12;
    EcritFichierDevice(u"\\application.exe", pFichier, nFichier);

    CXBlocMemoire Bloc;
    const bool bLu = bLitFichier(u"\\application.exe", nDecalage, nLongueur, Bloc);
    const bool bDedans = nDecalage <= nFichier && nLongueur <= nFichier - nDecalage;
    Verifie(bLu == bDedans);
    if (bLu)
        Verifie(Bloc.nGetTaille() == nLongueur &&
                (nLongueur == 0 ||
                 std::memcmp(Bloc.pGetDonnees(), pFichier + nDecalage, nLongueur) == 0));
    else
        Verifie(Bloc.nGetTaille() == 0);
    Verifie(!bLitFichier(u"\\absent.exe", 0, 0, Bloc) && Bloc.nGetTaille() == 0);
    return 0;
}
