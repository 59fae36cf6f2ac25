#include "CCollecteOperations.h"

#include "CApplicationEchange.h"
#include "CCibleLiaison.h"
#include "CComposanteReplication.h"
#include "CDescriptionFichier.h"
#include "CJeuOperations.h"
#include "CParcoursFichier.h"
#include "CTableLiaisons.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"
#include "IEntreeEchange.h"

#include <runtime/buffers/PetitBoutiste.h>
#include <runtime/containers/CXTableau.h>

#include <cstring>
#include <memory>

namespace
{
constexpr int32_t CODE_ERREUR_LECTURE = 2000;

struct stElementListe
{
    int32_t nIndex;
    const char16_t* pszFichier;
};

const char16_t* pszNomElement(void* p)
{
    return static_cast<stElementListe*>(p)->pszFichier;
}
} // namespace

CCollecteOperations::CCollecteOperations(CComposanteReplication& Composante,
                                         IXContexteTQ* pContexte, bool bCoteA)
    : m_Composante(Composante), m_pContexte(pContexte), m_bCoteA(bCoteA), m_Cle(&Composante),
      m_Complet(&Composante)
{
}

bool CCollecteOperations::bEchecContexte(const char16_t* pszTag)
{
    EchecContexte(m_Composante, pszTag);
    return false;
}

bool CCollecteOperations::bCollecte(ISourceCollecte& Source)
{
    const int32_t nFichiers = Source.nGetNbFichiers();
    std::unique_ptr<stElementListe[]> tabElements(
        nFichiers > 0 ? new (std::nothrow) stElementListe[static_cast<size_t>(nFichiers)]
                      : nullptr);
    CXTableauType<void*> tabListe{1, 30};
    int32_t nTotal = 0;
    for (int32_t i = 0; i < nFichiers; ++i)
    {
        int32_t nNombre = 0;
        const char16_t* pszFichier = Source.pszFichier(i);
        if (tabElements == nullptr)
        {
            m_Composante.Echec(u"FJ1300", ERREUR_RPL_MEMOIRE);
            return false;
        }
        if (m_pContexte->bNbEnreg(&nNombre, pszFichier, 1) == 0)
            return bEchecContexte(u"FJ1305");
        nTotal += nNombre;
        tabElements[static_cast<size_t>(i)] = {i, pszFichier};
        if (tabListe.nAjoute(&tabElements[static_cast<size_t>(i)]) == 0)
        {
            m_Composante.Echec(u"FJ1310", ERREUR_RPL_MEMOIRE);
            return false;
        }
    }
    stContexteFiltre Bloc{};
    Bloc.nSens = m_bCoteA ? SENS_VERS_MAITRE : SENS_VERS_ABONNE;
    Bloc.nMaxOperation = nTotal;
    m_Composante.InitContexteFiltre(Bloc);
    bool bFait = m_Composante.Liaisons().bOrdonne(tabListe, &pszNomElement);
    for (int32_t n = 0; bFait && n < tabListe.nGetNombre(); ++n)
    {
        const int32_t i = static_cast<stElementListe*>(tabListe[n])->nIndex;
        stFichierCollecte Fichier{};
        bFait = Source.bPrepare(i, Fichier);
        if (bFait && (Fichier.pDescriptionCle == nullptr || Fichier.pInstantane == nullptr ||
                      Fichier.pNouveau == nullptr || Fichier.pDescription == nullptr ||
                      Fichier.pEntree == nullptr))
        {
            m_Composante.Echec(u"FJ1320", ERREUR_RPL_INTERNE);
            bFait = false;
        }
        bFait = bFait && bCollecteFichier(Fichier) && Source.bTermine(i, Fichier);
    }
    // The filter context names no file once the collection is over, whatever its end.
    m_Composante.InitContexteFiltre(Bloc);
    return bFait;
}

bool CCollecteOperations::bCollecteFichier(stFichierCollecte& Fichier)
{
    const char16_t* pszFichier = Fichier.pDescription->sGetFichier().pszGet();
    const bool bEnvoi = bSensPermis(Fichier.pDescription->nGetSens(), m_bCoteA);
    CTableLiaisons& Liaisons = m_Composante.Liaisons();
    // A link target is read through its alias: the records its first files gathered.
    CCibleLiaison* pCible = Liaisons.pCible(pszFichier);
    const char16_t* pszAlias = pCible != nullptr ? pCible->sAlias().pszGet() : nullptr;
    Fichier.pDescriptionCle->SetAlias(pszAlias);
    Fichier.pDescription->SetAlias(pszAlias);
    std::unique_ptr<CChaineLiaisons> pChaine(Liaisons.pFaitChaine(pszFichier));
    if (pChaine == nullptr)
        return false;
    m_Composante.ChoisitFichierFiltre(pszFichier, pszAlias);

    bool bFait = true;
    {
        CParcoursFichier Parcours(&m_Composante, m_pContexte, pCible, pszFichier,
                                  Fichier.pDescriptionCle->pszPremiereCle());
        bool bEnreg = false;
        bFait = Parcours.bDebut(bEnreg);
        while (bFait && bEnreg)
        {
            eClasse nClasse = IGNORE;
            bool bTransmis = false;
            bFait = bClasse(Fichier, nClasse) && bAiguille(Fichier, nClasse, bEnvoi, bTransmis) &&
                    (!bTransmis || pChaine->bEstVide() || pChaine->bSuit(m_pContexte)) &&
                    Parcours.bSuivant(bEnreg);
        }
    }
    Fichier.pDescriptionCle->SetAlias(nullptr);
    Fichier.pDescription->SetAlias(nullptr);
    if (!bFait)
        return false;
    int32_t bErreur = 0;
    if (m_pContexte->bErreurReelle(&bErreur, CODE_ERREUR_LECTURE) == 0 || bErreur != 0)
        return bEchecContexte(u"FJ1330");
    return bListeSuppressions(Fichier, bEnvoi);
}

bool CCollecteOperations::bClasse(stFichierCollecte& Fichier, eClasse& nClasse)
{
    bool bIgnore = false;
    if (m_Composante.nGetProcedureFichier() != 0)
    {
        int32_t bGarde = 0;
        // A procedure that cannot run skips nothing.
        bIgnore = m_Composante.bAppelleFiltre(bGarde) && bGarde == 0;
    }
    m_Cle.Libere();
    if (!Fichier.pDescriptionCle->bFaitOperation(m_Cle, OPERATION_INCHANGEE, true))
        return false;
    const uint8_t* pCle = m_Cle.pGetTampon();
    const uint8_t* pAncien = Fichier.pInstantane->pTrouve(pCle);
    const uint8_t nTypeAncien = pAncien != nullptr ? pAncien[4] & 0x0F : 0;
    const uint32_t nEstampilleAncienne = pAncien != nullptr ? nLitEntierLE(pAncien) : 0;
    // A record met leaves the kept snapshots: what stays there is what was deleted. A record the
    // procedure skips leaves them too, and stays out of the new snapshot, so that the next
    // exchange offers it again rather than deleting it at the partner.
    if (pAncien != nullptr)
        Fichier.pInstantane->Retire(pAncien);
    for (int32_t i = 0; i < Fichier.nRecents; ++i)
    {
        if (const uint8_t* pRecent = Fichier.ppRecents[i]->pTrouve(pCle))
            Fichier.ppRecents[i]->Retire(pRecent);
    }
    if (bIgnore)
        nClasse = IGNORE;
    else if (pAncien == nullptr)
        nClasse = NOUVEAU;
    else if (nTypeAncien == OPERATION_CONFLIT)
        nClasse = CONFLIT;
    else if ((pCle[4] & 0x0F) == OPERATION_ETAT_2)
        nClasse = ETAT_2;
    else if (nEstampilleAncienne == nLitEntierLE(pCle))
        nClasse = INCHANGE;
    else
        nClasse = MODIFIE;
    return true;
}

bool CCollecteOperations::bAiguille(stFichierCollecte& Fichier, eClasse nClasse, bool bEnvoi,
                                    bool& bTransmis)
{
    bTransmis = false;
    if (nClasse == IGNORE)
        return true;
    uint8_t* pCle = m_Cle.pGetTampon();
    // Snapshot records carry their class as the whole type byte.
    pCle[4] = nClasse;
    if (!Fichier.pNouveau->bAjoute(pCle, CJeuOperations::nLongueur(pCle)))
        return false;
    if (!bEnvoi)
        return true;
    if (nClasse == INCHANGE)
    {
        bTransmis = true;
        return true;
    }
    if (nClasse == CONFLIT)
    {
        const uint8_t* pEntree = m_Cle.pFormeCourte();
        return pEntree != nullptr && Fichier.pEntree->bAjoute(IEntreeEchange::CONFLITS, pEntree);
    }
    m_Complet.Libere();
    if (!Fichier.pDescription->bFaitOperation(m_Complet, nClasse, false))
        return false;
    uint8_t* pOperation = m_Complet.pGetTampon();
    pOperation[4] = static_cast<uint8_t>((pOperation[4] & 0xF0) | nClasse);
    bTransmis = Fichier.pEntree->bAjoute(IEntreeEchange::OPERATIONS, pOperation);
    return bTransmis;
}

bool CCollecteOperations::bListeSuppressions(stFichierCollecte& Fichier, bool bEnvoi)
{
    // A record the partner received after the oldest snapshot and that is gone here is in a newer
    // one only: it joins the oldest, once per key, so that its deletion is sent until the partner
    // acknowledges it.
    for (int32_t i = 0; i < Fichier.nRecents; ++i)
    {
        uint32_t nRecent = 0;
        while (const uint8_t* pRecent = Fichier.ppRecents[i]->pSuivant(nRecent))
        {
            if (Fichier.pInstantane->pTrouve(pRecent) == nullptr &&
                !Fichier.pInstantane->bAjoute(pRecent, CJeuOperations::nLongueur(pRecent)))
                return false;
        }
    }
    uint32_t nPosition = 0;
    while (const uint8_t* pAncien = Fichier.pInstantane->pSuivant(nPosition))
    {
        const uint32_t nLongueur = CJeuOperations::nLongueur(pAncien);
        // A record in conflict that is not here is one the partner sent and this side could not
        // add: deleting it at the partner would lose it. It stays in conflict in the new
        // snapshot until a version of it is written, and each exchange names it so that the
        // partner sends it again.
        const bool bConflit = (pAncien[4] & 0x0F) == OPERATION_CONFLIT;
        if (bConflit && !Fichier.pNouveau->bAjoute(pAncien, nLongueur))
            return false;
        if (!bEnvoi)
            continue;
        m_Cle.Libere();
        if (!m_Cle.bReserve(static_cast<int32_t>(nLongueur), CPaquetEnreg::COMPLET))
            return false;
        std::memcpy(m_Cle.pGetTampon(), pAncien, nLongueur);
        const uint8_t* pEntree = m_Cle.pFormeCourte();
        if (pEntree == nullptr ||
            !Fichier.pEntree->bAjoute(
                bConflit ? IEntreeEchange::CONFLITS : IEntreeEchange::SUPPRESSIONS, pEntree))
            return false;
    }
    return true;
}
