// Fuzz target of the replica description readers: the input is a description file, opened as a
// master's and as a subscriber's, and read by a universal replica for its two dates and its
// user. Whatever the file holds, each open ends with an answer or an error, the master holds no
// more entries than the file has bytes and its entries answer for their own sections, and the
// dates a universal replica keeps are real dates.
#include "DeviceEnMemoire.h"
#include "FichierDevice.h"
#include "ReplicationEssai.h"

#include <CDescriptionReplica.h>
#include <CReplicaUniverselle.h>

#include <runtime/errors/CXError.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 14))
        return 0;
    essai::CContexteEssai* pContexte = nullptr;
    CComposanteReplication& Composante = ComposanteEssai(pContexte);
    static const bool bDossier = CreateDirectoryW(u"\\replica", nullptr) ||
                                 GetFileAttributesW(u"\\replica") != INVALID_FILE_ATTRIBUTES;
    Verifie(bDossier);
    constexpr const char16_t* CHEMIN = u"\\replica\\R\\R.RPL";
    CreateDirectoryW(u"\\replica\\R", nullptr);
    EcritFichierDevice(CHEMIN, pDonnees, nTaille);

    CXError* pErreur = new CXError;
    pErreur->AjouteReference();
    {
        CDescriptionMaitre Maitre(pContexte, pErreur);
        if (Maitre.bOuvre(CHEMIN))
        {
            Verifie(static_cast<size_t>(Maitre.nGetNombreEntrees()) <= nTaille);
            for (int32_t i = 0; i < Maitre.nGetNombreEntrees(); ++i)
            {
                const CEntreeAbonneRPM* p = Maitre.pGetEntree(i);
                Verifie(p != nullptr && p->nPosition == i);
                Verifie(Maitre.nChercheAbonne(p->sNom) >= 0);
            }
        }
        else
            Verifie(pErreur->nGetIdErreur() != 0);
    }
    pErreur->Efface();
    {
        CDescriptionAbonne Abonne(pContexte, pErreur);
        Verifie(Abonne.bOuvre(CHEMIN) || pErreur->nGetIdErreur() != 0);
    }
    pErreur->Libere();

    auto* pReplica = new CReplicaUniverselle(&Composante, COMPOSANTE_EMPRUNTEE);
    Verifie(pReplica->bSetNom(u"R"));
    pReplica->SetRepertoire(u"\\replica");
    Composante.pGetErreur()->Efface();
    const int32_t nDates = pReplica->nLitDatesRPL();
    Verifie(nDates >= -1 && nDates <= 1);
    Verifie(nDates >= 0 || Composante.pGetErreur()->nGetIdErreur() != 0);
    for (const DATEHEURE* p : {&pReplica->DateSynchro(), &pReplica->DateDemande()})
    {
        const DATEHEURE Vide{};
        const bool bVide = p->nJour == Vide.nJour && p->nMois == Vide.nMois &&
                           p->nAnnee == Vide.nAnnee && p->nMillisecondes == Vide.nMillisecondes;
        Verifie(bVide || (nValideDate(*p) == 0 && p->nMillisecondes < MS_PAR_JOUR));
    }
    pReplica->bLitUtilisateurRPL();
    pReplica->Detruit();
    return 0;
}
