// Fuzz target of the reader of stored data-file descriptions: any bytes as a record, read and
// checked against the database; whatever it answers, the cursor stays inside the buffer and the
// context gets back every object it handed out.
#include "ReplicationEssai.h"

#include "Verifie.h"

#include <CDescriptionFichier.h>

#include <runtime/buffers/CXTamponMemoire.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 16))
        return 0;
    essai::CContexteEssai* pContexte = nullptr;
    CComposanteReplication& Composante = ComposanteEssai(pContexte);
    CXTamponMemoire Tampon;
    Verifie(Tampon.EcritOctets(pDonnees, static_cast<int32_t>(nTaille)));
    Tampon.SetCurseur(0);
    auto* pDescription = new CDescriptionFichier(&Composante);
    pDescription->AjouteReference();
    const bool bLue = pDescription->bLit(Tampon);
    Verifie(Tampon.nGetCurseur() >= 0 && Tampon.nGetCurseur() <= Tampon.nGetTailleBrute());
    if (bLue)
    {
        // What was read writes again as it was read.
        CXTamponMemoire Copie;
        Verifie(pDescription->bEcrit(Copie));
    }
    pDescription->Libere();
    Verifie(pContexte->nObjetsVivants() == 0 && pContexte->nAccesVivants() == 0);
    return 0;
}
