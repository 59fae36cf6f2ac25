// Fuzz target of the exchange-file reader: the first byte chooses the receiver's pass phrase
// (bit 0: "cle", else none), the rest is the file. Whatever the file holds, a refused file keeps
// no entry, every table read holds its recorded count of entries inside the recorded bytes, and
// the context gets back every object it handed out.
#include "ReplicationEssai.h"

#include "FichierDevice.h"
#include "Verifie.h"

#include <CFichierEchange.h>
#include <CJournalFichier.h>

#include <runtime/errors/CXError.h>

#include <cstdint>

namespace
{
// Entries whose lengths add up to the table's size, each at least the kind's shortest.
void VerifieTable(CTableOperations& Table, int32_t nNombre)
{
    Verifie(Table.nGetNombre() == nNombre);
    int64_t nTotal = 0;
    Table.bDebut();
    for (const uint8_t* p = Table.pSuivant(); p != nullptr; p = Table.pSuivant())
    {
        const uint32_t n = Table.nLongueur(p);
        Verifie(n >= static_cast<uint32_t>(Table.nTailleMin()));
        nTotal += n;
    }
    Verifie(nTotal == Table.nGetTaille());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1 || nTaille > (1u << 16))
        return 0;
    EcritFichierDevice(u"\\echange.RPA", pDonnees + 1, nTaille - 1);

    essai::CContexteEssai* pContexte = nullptr;
    CComposanteReplication& Composante = ComposanteEssai(pContexte);
    Composante.bPasse((pDonnees[0] & 1) != 0 ? u"cle" : u"");
    Composante.EffaceErreur();
    auto* pEchange = new CFichierEchange(&Composante);
    pEchange->AjouteReference();
    if (!pEchange->bOuvreLecture(u"\\", u"echange.RPA"))
    {
        Verifie(pEchange->nGetEtat() == CFichierEchange::NOUVEAU);
        Verifie(pEchange->nGetNbEntrees() == 0);
        Verifie(Composante.pGetErreur()->nGetNiveau() != NIVEAU_AUCUNE_ERREUR);
    }
    else
    {
        for (int32_t i = 0; i < pEchange->nGetNbEntrees(); ++i)
        {
            if (!pEchange->bChoisitEntreeLecture(i))
                break;
            CJournalFichier& J = *pEchange->pGetEntreeCourante();
            VerifieTable(J.Operations(), J.nGetNbOperations());
            VerifieTable(J.Conflits(), J.nGetNbConflits());
            VerifieTable(J.Suppressions(), J.nGetNbSuppressions());
            Verifie(J.Operations().nGetTaille() + J.Conflits().nGetTaille() +
                        J.Suppressions().nGetTaille() ==
                    J.nGetTailleTables());
        }
        pEchange->bFermeLecture();
    }
    pEchange->Libere();
    Verifie(pContexte->nObjetsVivants() == 0 && pContexte->nAccesVivants() == 0);
    return 0;
}
