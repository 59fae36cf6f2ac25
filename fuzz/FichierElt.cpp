// Fuzz target of the product header and element-file readers: one byte chooses the version
// asked for and the type, the rest is the file. Whatever the file holds, the reader ends, keeps
// its reads inside the file, and every element it answers is read whole.
#include "FichierDevice.h"
#include "Verifie.h"

#include <CEltProjetFile.h>

#include <runtime/buffers/CXTamponMemoire.h>

#include <platform/File.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1 || nTaille > (1u << 16))
        return 0;
    EcritFichierDevice(u"\\elements.qz", pDonnees + 1, nTaille - 1);

    CEltProjetFile F((pDonnees[0] & 0x80) != 0 ? 0x140001 : 0);
    F.SetVersionDemandee(pDonnees[0] & 3);
    if (!F.bOuvreQZ(u"\\elements.qz", 0, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0))
    {
        Verifie(!F.bEstOuvert());
        return 0;
    }
    Verifie(F.nGetNombreNoms() <= nTaille / 277);
    for (uint32_t i = 0; i < F.nGetNombreElements() && i < 64; ++i)
    {
        CXTamponMemoire Tampon;
        if (F.bLitElement(i, &Tampon))
        {
            Verifie(static_cast<uint32_t>(Tampon.nGetTaille()) == F.nGetTailleElement(i));
            Verifie(F.nGetPositionElement(i) + F.nGetTailleElement(i) <= nTaille - 1);
        }
    }
    F.bFerme();
    return 0;
}
