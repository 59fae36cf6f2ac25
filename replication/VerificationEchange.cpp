// Everything a received exchange is applied from, read and checked before the first write: each
// entry's tables and records, and each snapshot block of the synchronisation file the
// application builds on. A damaged file is then refused with the database as it was, where
// finding the damage while applying would leave the files before it written.
#include "AppliqueEchange.h"

#include "CApplicationEchange.h"
#include "CCibleLiaison.h"
#include "CComposanteReplication.h"
#include "CDescriptionFichier.h"
#include "CFichierEchange.h"
#include "CFichierSynchro.h"
#include "CGenerationSynchro.h"
#include "CJeuOperations.h"
#include "CJournalFichier.h"
#include "CPaquetEnreg.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"
#include "VueTemporaire.h"

#include <runtime/errors/CXError.h>
#include <runtime/values/CXValeur.h>

namespace
{
// The first value of a key record, which the application searches the record by.
bool bPremiereValeur(CComposanteReplication& C, const uint8_t* pCle)
{
    const uint32_t nLongueur = CJeuOperations::nLongueur(pCle);
    CXValeur Valeur;
    if (nLongueur > TAILLE_ENTETE_OPERATION + 1 &&
        CXValeur::LitDepuisTampon(pCle + TAILLE_ENTETE_OPERATION + 1,
                                  nLongueur - TAILLE_ENTETE_OPERATION - 1, Valeur) != nullptr)
        return true;
    C.Echec(u"FJ1155", ERREUR_RPL_INCOHERENT);
    return false;
}

// Each key entry of a table (conflicts or deletions) made into a key record, as applied.
bool bVerifieCles(CComposanteReplication& C, CTableCles& Table, bool bRecherche)
{
    CPaquetEnreg Paquet(&C);
    for (const uint8_t* p = Table.bDebut() ? Table.pSuivant() : nullptr; p != nullptr;
         p = Table.pSuivant())
    {
        Paquet.Libere();
        const uint8_t* pCle = Paquet.pDepuisEntreeCourte(p, OPERATION_INCHANGEE, 0);
        if (pCle == nullptr || (bRecherche && !bPremiereValeur(C, pCle)))
            return false;
    }
    return true;
}

// Each record of the operation table loaded as the application loads it, into a view of the file
// (which writes nothing to the file), and its key derived.
bool bVerifieOperations(CComposanteReplication& C, IXContexteTQ* pContexte, CJournalFichier& Entree)
{
    const char16_t* pszFichier = Entree.sGetFichier().pszGet();
    // The stamp item a record's stamp is read from when it is found.
    const CXChaineW& sEstampille = Entree.sGetRubriqueEstampille();
    if (!sEstampille.bEstVide() &&
        pContexte->bRubriqueDuFichier(pszFichier, sEstampille.pszGet()) == 0)
    {
        C.Echec(u"FD210", ERREUR_RPL_RUBRIQUE_HORS_FICHIER, sEstampille.pszGet(), pszFichier);
        return false;
    }
    CXChaineW sVue;
    if (!bCreeVueTemporaire(C, pContexte, pszFichier, u"Verif", sVue))
    {
        EchecContexte(C, u"FJ1182");
        return false;
    }
    CDescriptionFichier& Description = Entree;
    CPaquetEnreg Cle(&C);
    CTableOperations& Table = Entree.Operations();
    bool bFait = true;
    for (const uint8_t* p = Table.bDebut() ? Table.pSuivant() : nullptr; bFait && p != nullptr;
         p = Table.pSuivant())
    {
        const uint8_t nType = p[4] & 0x0F;
        if (nType != OPERATION_AJOUT && nType != OPERATION_MODIFICATION &&
            nType != OPERATION_ETAT_2)
            continue;
        const uint32_t nTaille = CJeuOperations::nLongueur(p);
        bool bDansPlage = false;
        Cle.Libere();
        bFait = Description.bDeriveCle(p, nTaille, Cle) && bPremiereValeur(C, Cle.pGetTampon()) &&
                pContexte->bRAZ(sVue.pszGet(), u"*") != 0 &&
                Description.bCharge(p, nTaille, bDansPlage, sVue.pszGet());
        if (!bFait && C.pGetErreur()->nGetNiveau() == NIVEAU_AUCUNE_ERREUR)
            EchecContexte(C, u"FJ1184");
    }
    if (pContexte->bSupprimeVue(sVue.pszGet()) == 0 && bFait)
    {
        EchecContexte(C, u"FJ1186");
        return false;
    }
    return bFait;
}
} // namespace

bool bVerifieEchange(CComposanteReplication& C, IXContexteTQ* pContexte, CFichierSynchro& Suivant,
                     CFichierEchange& Echange)
{
    for (int32_t i = 0; i < Echange.nGetNbEntrees(); ++i)
    {
        if (!Echange.bChoisitEntreeLecture(i))
            return false;
        CJournalFichier* pEntree = Echange.pGetEntreeCourante();
        if (pEntree == nullptr || !bVerifieOperations(C, pContexte, *pEntree) ||
            !bVerifieCles(C, pEntree->Conflits(), false) ||
            !bVerifieCles(C, pEntree->Suppressions(), true))
            return false;
    }
    if (!Echange.bChoisitEntreeLecture(-1))
        return false;
    Echange.ReinitialiseTables();
    // Every data file of the synchronisation file is applied from its entry.
    for (int32_t d = 0; d < Suivant.nGetNbDescriptions(); ++d)
    {
        if (Echange.nChercheEntree(d) < 0)
        {
            C.Echec(u"FJ1215", ERREUR_RPL_INCOHERENT);
            return false;
        }
    }
    for (int32_t g = 0; g < Suivant.nGetNbGenerations(); ++g)
    {
        CGenerationSynchro* pGeneration = Suivant.pGetGeneration(g);
        for (int32_t d = 0; pGeneration != nullptr && d < Suivant.nGetNbDescriptions(); ++d)
        {
            if (!pGeneration->pGetJeu(d)->bVerifie())
                return false;
        }
    }
    return true;
}
