// Fuzz target of the record-body decoders: any bytes as an operation record, loaded into the
// current record and turned into its key record, by a full description and by a key-only one
// of a composite key. Nothing may be read outside the record.
#include "ReplicationEssai.h"

#include "Verifie.h"

#include <CDescriptionFichier.h>
#include <CPaquetEnreg.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 16))
        return 0;
    essai::CContexteEssai* pContexte = nullptr;
    CComposanteReplication& Composante = ComposanteEssai(pContexte);
    // A copy of exactly the input's size, so that any read past it is seen.
    std::vector<uint8_t> tabEnreg(pDonnees, pDonnees + nTaille);
    const auto nEnreg = static_cast<uint32_t>(nTaille);
    for (bool bCleSeule : {false, true})
    {
        auto* pDescription = new CDescriptionFichier(&Composante);
        pDescription->AjouteReference();
        Verifie(pDescription->bConstruit(u"CLIENT", nullptr, true, 0, bCleSeule, false));
        pDescription->SetVerifieIdentifiants(true);
        pDescription->SetPlage(10, 20);
        bool bPlage = false;
        if (!bCleSeule)
            pDescription->bCharge(tabEnreg.data(), nEnreg, bPlage);
        CPaquetEnreg Paquet(&Composante);
        if (pDescription->bDeriveCle(tabEnreg.data(), nEnreg, Paquet))
            Verifie(Paquet.nGetEtat() == CPaquetEnreg::COMPLET);
        pDescription->Libere();
    }
    Verifie(pContexte->nObjetsVivants() == 0 && pContexte->nAccesVivants() == 0);
    // Values keep their texts at addresses a leak checker cannot follow: none outlives the run.
    pContexte->Fichier(u"CLIENT").Valeurs.clear();
    return 0;
}
