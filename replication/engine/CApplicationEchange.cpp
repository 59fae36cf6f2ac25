#include "CApplicationEchange.h"

#include "CCibleLiaison.h"
#include "CComposanteReplication.h"
#include "CDescriptionFichier.h"
#include "CDescriptionRubrique.h"
#include "CJeuOperations.h"
#include "CPaquetEnreg.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"
#include "IEntreeEchange.h"
#include "VueTemporaire.h"

#include <runtime/buffers/PetitBoutiste.h>
#include <runtime/errors/CXError.h>
#include <runtime/values/CXValeur.h>

#include <cstring>
#include <functional>
#include <initializer_list>

namespace
{
constexpr int32_t CODE_ERREUR_LECTURE = 2000;

uint8_t nTypeOperation(const uint8_t* pEnreg)
{
    return pEnreg[4] & 0x0F;
}
// An addition refused as a duplicate before the file's deletions ran.
constexpr uint8_t OPERATION_A_REESSAYER = 0;
} // namespace

namespace
{
// A record changed on both sides: whether the received version wins. A deletion wins under the
// policy of the most recent, having no stamp to compare.
bool bGagneConflit(const stEtatLocal& Local, uint32_t s, int32_t nPolitique, bool bCoteA)
{
    switch (nPolitique)
    {
    case POLITIQUE_MAITRE:
        return !bCoteA;
    case POLITIQUE_ABONNE:
        return bCoteA;
    default:
        return Local.bTrouve && Local.a < s;
    }
}
} // namespace

stDecision nDecideConflit(const stEtatLocal& Local, uint32_t s, int32_t nPolitique, bool bCoteA)
{
    // Sent again before the partner heard of this side: what was done with it stands.
    if (Local.bConnu)
        return {false, CONFLIT_AUCUN};
    if (!Local.bChange)
        return {true, CONFLIT_AUCUN};
    return {bGagneConflit(Local, s, nPolitique, bCoteA),
            Local.bTrouve ? CONFLIT_MODIFICATION : CONFLIT_SUPPRESSION};
}

stDecision nDecideParEstampilles(bool bTrouve, uint32_t a, uint32_t b, uint8_t nType, uint32_t s,
                                 int32_t nPolitique, bool bCoteA)
{
    if (!bTrouve)
    {
        if (nType != OPERATION_MODIFICATION)
            return {true, CONFLIT_AUCUN};
        return {bCoteA && b < s, CONFLIT_SUPPRESSION};
    }
    if (a <= b)
        return {a < s, CONFLIT_AUCUN};
    switch (nPolitique)
    {
    case POLITIQUE_MAITRE:
        return {!bCoteA, CONFLIT_MODIFICATION};
    case POLITIQUE_ABONNE:
        return {bCoteA, CONFLIT_MODIFICATION};
    default:
        return {a < s, CONFLIT_MODIFICATION};
    }
}

bool bPolitiqueDesTrois(int32_t nPolitique)
{
    return nPolitique == POLITIQUE_MAITRE || nPolitique == POLITIQUE_ABONNE ||
           nPolitique == POLITIQUE_PLUS_RECENT;
}

bool bDecideSuppression(const stEtatLocal& Local, int32_t nPolitique, int32_t nSens, bool bCoteA)
{
    // A record the partner never had here is not the one it deleted: it was made here, or made
    // again here after the partner's deletion came.
    if (!Local.bTrouve || !Local.bBase || !bSensPermis(nSens, bCoteA))
        return false;
    // Without a policy of the three (none, or the filter procedure's), a received deletion is
    // offered to the procedure as refused, in conflict, whatever happened here: a procedure
    // written for that keeps its answer, and without one the record stays.
    if (!bPolitiqueDesTrois(nPolitique))
        return false;
    if (!Local.bChange)
        return true;
    return nPolitique == POLITIQUE_PLUS_RECENT || (nPolitique == POLITIQUE_MAITRE && !bCoteA) ||
           (nPolitique == POLITIQUE_ABONNE && bCoteA);
}

bool bSensPermis(int32_t nSens, bool bCoteA)
{
    return bCoteA ? nSens != SENS_VERS_ABONNE : nSens != SENS_VERS_MAITRE;
}

CApplicationEchange::CApplicationEchange(CComposanteReplication& Composante,
                                         IXContexteTQ* pContexte, bool bCoteA,
                                         uint32_t nTempsAcquitte, uint32_t nTemps)
    : m_Composante(Composante), m_pContexte(pContexte), m_bCoteA(bCoteA),
      m_nTempsAcquitte(nTempsAcquitte), m_nTemps(nTemps), m_Cle(&Composante), m_Entree(&Composante),
      m_Local(&Composante), m_Ancienne(&Composante)
{
}

bool CApplicationEchange::bEchecContexte(const char16_t* pszTag)
{
    EchecContexte(m_Composante, pszTag);
    return false;
}

bool CApplicationEchange::bApplique(ISourceApplication& Source, int32_t nOperations)
{
    stContexteFiltre Bloc{};
    Bloc.nSens = m_bCoteA ? SENS_VERS_MAITRE : SENS_VERS_ABONNE;
    Bloc.nMaxOperation = nOperations;
    m_Composante.InitContexteFiltre(Bloc);
    const bool bFait = Source.nGetNbFichiers() <= 0 || bNiveau(Source, 0);
    Source.Termine();
    // The filter context names no file once the application is over, whatever its end.
    m_Composante.InitContexteFiltre(Bloc);
    return bFait;
}

bool CApplicationEchange::bEntree(ISourceApplication& Source, int32_t d,
                                  CDescriptionFichier*& pDescription, IEntreeEchange*& pEntree)
{
    if (Source.bEntree(d, pDescription, pEntree) && pDescription != nullptr && pEntree != nullptr)
        return true;
    // A source that failed without saying why still fails the application.
    if (m_Composante.pGetErreur()->nGetNiveau() == NIVEAU_AUCUNE_ERREUR)
        m_Composante.Echec(u"FJ1210", ERREUR_RPL_INTERNE);
    return false;
}

// Each level handles its file, then the following files, then its file's deletions: additions
// run in description order and deletions in the reverse order, so that a record is removed only
// after the records that refer to it.
bool CApplicationEchange::bNiveau(ISourceApplication& Source, int32_t d)
{
    CDescriptionFichier* pDescription = nullptr;
    IEntreeEchange* pEntree = nullptr;
    CXTableauType<CJeuOperations*> tabJeux{1, 30};
    CXTableauType<CJeuOperations*> tabAcquittes{1, 30};
    if (!bEntree(Source, d, pDescription, pEntree))
        return false;
    m_pAcquittes = &tabAcquittes;
    m_nGardesAcquittees = Source.nGetNbGardesAcquittees();
    if (!Source.bChargeJeux(d, tabJeux) || !Source.bChargeAcquittes(d, tabAcquittes) ||
        !bAppliqueOperations(*pDescription, *pEntree, tabJeux))
        return false;
    if (d + 1 < Source.nGetNbFichiers() && !bNiveau(Source, d + 1))
        return false;
    // The following files made their own entries current: this file's deletions are read again.
    if (!bEntree(Source, d, pDescription, pEntree))
        return false;
    m_pAcquittes = &tabAcquittes;
    const bool bFait =
        bAppliqueSuppressions(*pDescription, *pEntree, tabJeux) && Source.bSauveJeux(d, tabJeux);
    m_pAcquittes = nullptr;
    return bFait;
}

bool CApplicationEchange::bAjouteAuxJeux(CXTableauType<CJeuOperations*>& tabJeux,
                                         const uint8_t* pCle, int32_t nDepuis,
                                         const uint8_t* pGarde)
{
    for (int32_t i = 0; i < tabJeux.nGetNombre(); ++i)
    {
        // A generation that holds the partner's version in conflict does not hold this side's.
        const uint8_t* p =
            i >= nDepuis && pGarde != nullptr ? tabJeux[i]->pTrouve(pGarde) : nullptr;
        if (p != nullptr && nTypeOperation(p) != OPERATION_CONFLIT)
            continue;
        if (!tabJeux[i]->bAjoute(pCle, CJeuOperations::nLongueur(pCle)))
            return false;
    }
    return true;
}

void CApplicationEchange::EtatLocal(const uint8_t* pCle, const uint8_t* pRecu, uint32_t s,
                                    CXTableauType<CJeuOperations*>& tabJeux, stEtatLocal& Local)
{
    // The oldest kept snapshot is what the partner held when it last heard from this side, with
    // what it sent since: a record whose stamp differs from it changed here since. A record in
    // conflict there is one this side could not take: the partner's version is tried again.
    const uint8_t* pBase = tabJeux.nGetNombre() > 0 ? tabJeux[0]->pTrouve(pCle) : nullptr;
    const bool bRefuse = pBase != nullptr && nTypeOperation(pBase) == OPERATION_CONFLIT;
    Local.bBase = pBase != nullptr && !bRefuse;
    Local.bChange =
        Local.bBase ? !Local.bTrouve || nLitEntierLE(pBase) != Local.a : Local.bTrouve && !bRefuse;
    // A local record of the received stamp may be another version made in the same second: the
    // stamps do not tell them apart, and the policy settles it as before.
    Local.bConnu = false;
    for (int32_t i = 0;
         i < tabJeux.nGetNombre() && !Local.bConnu && !(Local.bTrouve && Local.a == s); ++i)
    {
        const uint8_t* p = tabJeux[i]->pTrouve(pRecu);
        Local.bConnu =
            p != nullptr && nTypeOperation(p) != OPERATION_CONFLIT && nLitEntierLE(p) == s;
    }
}

bool CApplicationEchange::bChercheLocal(CDescriptionFichier& Description, const uint8_t* pCle,
                                        bool& bTrouve, uint32_t& nEstampille)
{
    bTrouve = false;
    nEstampille = 0;
    const uint32_t nLongueur = CJeuOperations::nLongueur(pCle);
    if (nLongueur <= TAILLE_ENTETE_OPERATION)
    {
        m_Composante.Echec(u"FJ1150", ERREUR_RPL_INTERNE);
        return false;
    }
    const char16_t* pszCle = Description.pszPremiereCle();
    if (pszCle == nullptr || pszCle[0] == 0)
    {
        m_Composante.Echec(u"FJ605", ERREUR_RPL_INTERNE);
        return false;
    }
    // The body opens with the first key item's flag byte (or the composite mark), then its
    // first value.
    CXValeur Valeur;
    if (CXValeur::LitDepuisTampon(pCle + TAILLE_ENTETE_OPERATION + 1,
                                  nLongueur - TAILLE_ENTETE_OPERATION - 1, Valeur) == nullptr)
    {
        m_Composante.Echec(u"FJ1155", ERREUR_RPL_INCOHERENT);
        return false;
    }
    return bCherche(Description, pszCle, Valeur, bTrouve, nEstampille);
}

bool CApplicationEchange::bCherche(CDescriptionFichier& Description, const char16_t* pszRubrique,
                                   CXValeur& Valeur, bool& bTrouve, uint32_t& nEstampille)
{
    const char16_t* pszFichier = Description.sGetFichier().pszGet();
    if (m_pContexte->bRecherche(pszFichier, pszRubrique, &Valeur, TQ_OPTION_RECHERCHE_EXACTE) == 0)
    {
        // A search that found nothing is no failure, one the engine could not run is.
        int32_t bErreur = 0;
        if (m_pContexte->bErreurReelle(&bErreur, CODE_ERREUR_LECTURE) == 0 || bErreur != 0)
            return bEchecContexte(u"FJ1160");
    }
    int32_t bEnreg = 0;
    if (m_pContexte->bTrouve(&bEnreg, pszFichier) == 0)
        return bEchecContexte(u"FJ1165");
    bTrouve = bEnreg != 0;
    return !bTrouve || Description.bEstampilleCourante(nEstampille);
}

bool CApplicationEchange::bMemeCle(CDescriptionFichier& Description, const uint8_t* pCle,
                                   bool& bMeme)
{
    // The record found by its first key value is the one the key record names only when all its
    // key items agree: an addition of this exchange may have given that record a new key (the
    // same identifier, another name), and deleting it then would lose the record.
    m_Cle.Libere();
    if (!Description.bFaitOperation(m_Cle, OPERATION_INCHANGEE, true))
        return false;
    bMeme = CJeuOperations::bMemesCles(pCle, m_Cle.pGetTampon());
    m_Cle.Libere();
    return true;
}

bool CApplicationEchange::bIdentifiantRecu(CDescriptionFichier& Description, const uint8_t* pCle,
                                           const char16_t*& pszRubrique, CXValeur& Valeur,
                                           stOctets& Octets)
{
    pszRubrique = nullptr;
    Octets = {};
    if (Description.pGetCleComposee() != nullptr)
        return true;
    const uint8_t* p = pCle + TAILLE_ENTETE_OPERATION;
    const uint8_t* pFin = pCle + CJeuOperations::nLongueur(pCle);
    bool bPremiere = true;
    for (int32_t i = 0; i < Description.nGetNbRubriques(); ++i)
    {
        const CDescriptionRubrique* pRubrique = Description.pGetRubrique(i);
        if (pRubrique == nullptr || !pRubrique->bCle())
            continue;
        // Keys are plain values: anything else leaves the record to its first key.
        if (p >= pFin || (*p++ & RUBRIQUE_MEMO_BINAIRE) != 0)
            return true;
        Octets.p = p;
        for (int32_t n = 1; n <= pRubrique->m_nDimension; ++n)
        {
            p = CXValeur::LitDepuisTampon(p, static_cast<size_t>(pFin - p), Valeur);
            if (p == nullptr)
            {
                m_Composante.Echec(u"FJ1156", ERREUR_RPL_INCOHERENT);
                return false;
            }
        }
        // The first key was searched already.
        if (!bPremiere && pRubrique->m_nDimension == 1 &&
            (pRubrique->m_nType == TQ_TYPE_IDENTIFIANT ||
             pRubrique->m_nType == TQ_TYPE_IDENTIFIANT_8))
        {
            pszRubrique = pRubrique->m_sNom.pszGet();
            Octets.n = static_cast<uint32_t>(p - Octets.p);
            return true;
        }
        bPremiere = false;
    }
    return true;
}

bool CApplicationEchange::bParCleSeule(CDescriptionFichier& Description) const
{
    return Description.bVerifieIdentifiants() && !m_bAbonneRecree;
}

namespace
{
// Whether one of the snapshots holds the key record other than in conflict.
bool bConnuSansConflit(const CXTableauType<CJeuOperations*>* pJeux, const uint8_t* pCle)
{
    for (int32_t i = 0; pJeux != nullptr && pCle != nullptr && i < pJeux->nGetNombre(); ++i)
    {
        const uint8_t* p = (*pJeux)[i]->pTrouve(pCle);
        if (p != nullptr && nTypeOperation(p) != OPERATION_CONFLIT)
            return true;
    }
    return false;
}
} // namespace

bool CApplicationEchange::bMontre(CXTableauType<CJeuOperations*>& tabJeux,
                                  const uint8_t* pCle) const
{
    // The generations this exchange acknowledges count too: a record the partner was sent
    // before, and that this side deleted since, shows only there.
    return bConnuSansConflit(&tabJeux, pCle) || bConnuSansConflit(m_pAcquittes, pCle);
}

bool CApplicationEchange::bMontreAcquitte(CXTableauType<CJeuOperations*>& tabJeux,
                                          const uint8_t* pCle) const
{
    for (int32_t i = 0; i < m_nGardesAcquittees && i < tabJeux.nGetNombre(); ++i)
    {
        const uint8_t* p = tabJeux[i]->pTrouve(pCle);
        if (p != nullptr && nTypeOperation(p) != OPERATION_CONFLIT)
            return true;
    }
    return bConnuSansConflit(m_pAcquittes, pCle);
}

bool CApplicationEchange::bConflitNomme(IEntreeEchange& Entree, bool& bNomme,
                                        const std::function<bool(const uint8_t*, bool&)>& Teste)
{
    bNomme = false;
    CPaquetEnreg Paquet(&m_Composante);
    uint32_t nPosition = 0;
    while (!bNomme)
    {
        const uint8_t* pEntree = Entree.pSuivante(IEntreeEchange::CONFLITS, nPosition);
        if (pEntree == nullptr)
            return true;
        Paquet.Libere();
        const uint8_t* pConflit =
            Paquet.pDepuisEntreeCourte(pEntree, OPERATION_INCHANGEE, m_nTempsAcquitte);
        if (pConflit == nullptr || !Teste(pConflit, bNomme))
            return false;
    }
    return true;
}

bool CApplicationEchange::bPartageReconnu(IEntreeEchange& Entree, const uint8_t* pCle,
                                          bool& bPartage)
{
    // Named in the exchange's conflict table: the partner keeps its own version apart from it.
    bool bNomme = false;
    const bool bFait = bConflitNomme(Entree, bNomme, [&](const uint8_t* pConflit, bool& bOui) {
        bOui = CJeuOperations::bMemesCles(pConflit, pCle);
        return true;
    });
    bPartage = !bNomme;
    return bFait;
}

bool CApplicationEchange::bIdentifiantEnConflit(CDescriptionFichier& Description,
                                                IEntreeEchange& Entree, const stOctets& Identifiant,
                                                bool& bNomme)
{
    return bConflitNomme(Entree, bNomme, [&](const uint8_t* pConflit, bool& bOui) {
        const char16_t* pszRubrique = nullptr;
        CXValeur Valeur;
        stOctets Octets;
        if (!bIdentifiantRecu(Description, pConflit, pszRubrique, Valeur, Octets))
            return false;
        bOui = pszRubrique != nullptr && Octets.n == Identifiant.n &&
               std::memcmp(Octets.p, Identifiant.p, Identifiant.n) == 0;
        return true;
    });
}

bool CApplicationEchange::bPreuveIdentifiant(CXTableauType<CJeuOperations*>& tabJeux,
                                             const uint8_t* pCle, const uint8_t* pAncienne) const
{
    return bMontre(tabJeux, pCle) || bMontre(tabJeux, pAncienne);
}

bool CApplicationEchange::bSansPartage(CDescriptionFichier& Description, const uint8_t* pCle,
                                       CXTableauType<CJeuOperations*>& tabJeux, bool& bSans)
{
    bSans = false;
    const uint8_t* pBase = tabJeux.nGetNombre() > 0 ? tabJeux[0]->pTrouve(pCle) : nullptr;
    if (bParCleSeule(Description) || pBase == nullptr ||
        nTypeOperation(pBase) != OPERATION_CONFLIT || bPreuveIdentifiant(tabJeux, pCle, nullptr))
        return true;
    const char16_t* pszRubrique = nullptr;
    CXValeur Valeur;
    stOctets Identifiant;
    if (!bIdentifiantRecu(Description, pCle, pszRubrique, Valeur, Identifiant))
        return false;
    if (pszRubrique == nullptr)
        return true;
    // In a packet of its own: the received key record is in m_Cle.
    CPaquetEnreg Ici(&m_Composante);
    if (!Description.bFaitOperation(Ici, OPERATION_INCHANGEE, true))
        return false;
    bSans = CJeuOperations::bMemesCles(Ici.pGetTampon(), pCle);
    return true;
}

bool CApplicationEchange::bChercheParIdentifiant(CDescriptionFichier& Description,
                                                 IEntreeEchange& Entree, const uint8_t* pCle,
                                                 bool& bTrouve, uint32_t& nEstampille,
                                                 const uint8_t*& pAncienne,
                                                 CXTableauType<CJeuOperations*>& tabJeux,
                                                 bool& bDeux)
{
    pAncienne = nullptr;
    bDeux = false;
    stOctets Identifiant;
    bool bAncienne = false;
    // Found by its key, the record only has its identifier's deletions marked: an earlier run
    // of this exchange that stopped may have written its new key already.
    if (bTrouve)
    {
        const char16_t* pszRubrique = nullptr;
        CXValeur Valeur;
        return bParCleSeule(Description) ||
               (bIdentifiantRecu(Description, pCle, pszRubrique, Valeur, Identifiant) &&
                (pszRubrique == nullptr ||
                 bMarqueSuppressions(Description, Entree, Identifiant, bAncienne)));
    }
    if (!bChercheIdentifiant(Description, pCle, bTrouve, nEstampille, Identifiant) ||
        (Identifiant.p != nullptr &&
         !bMarqueSuppressions(Description, Entree, Identifiant, bAncienne,
                              !bTrouve && tabJeux.nGetNombre() > 0 ? tabJeux[0] : nullptr)))
        return false;
    // The local record of that identifier is the received one when it holds the key the
    // partner's deletion of this exchange carries (re-keyed there: the same key and identifier);
    // when a generation the exchange acknowledges shows it sent under its key here, which the
    // partner did not keep apart (the partner took it as its record of that identifier); or
    // when a snapshot shows the record shared under the received key (changed here since) or
    // under that deleted key (changed on both sides). A generation the partner had not received
    // when it made the exchange (crossing it, or lost) says nothing of what it did with it. Two
    // records under one identifier (a side put back from a copy numbering again, replicas of
    // earlier versions) would otherwise overwrite one another on both sides; a recreated
    // subscriber's first exchange has no such evidence, and keeps them apart too.
    bool bAncienneIci = false;
    // The local record sent under its key here, and not kept apart by the partner: this side
    // tied that key to the identifier in its own exchanges.
    bool bEnvoyeeIci = false;
    if (bTrouve)
    {
        // In a packet of its own: the received key record is in m_Cle.
        CPaquetEnreg Ici(&m_Composante);
        if (!Description.bFaitOperation(Ici, OPERATION_INCHANGEE, true))
            return false;
        const uint8_t* pIci = Ici.pGetTampon();
        bAncienneIci = bAncienne && CJeuOperations::bMemesCles(m_Ancienne.pGetTampon(), pIci);
        bool bPartage = true;
        if (!bAncienneIci && bMontre(tabJeux, pIci) && !bPartageReconnu(Entree, pIci, bPartage))
            return false;
        bEnvoyeeIci = bPartage && bMontre(tabJeux, pIci);
        // The partner keeps apart a version of this identifier it had under another key (the
        // record re-keyed here since, or put back under a key it had before): the record it
        // sends under the identifier is one of its own, not the one this side sent.
        bool bNomme = false;
        if (!bAncienneIci && bPartage && Identifiant.p != nullptr &&
            !bIdentifiantEnConflit(Description, Entree, Identifiant, bNomme))
            return false;
        bAncienneIci = bAncienneIci || (bPartage && !bNomme && bMontreAcquitte(tabJeux, pIci));
    }
    // The partner's deleted key shown shared ties the received record to that key only: the
    // local record under yet another key is that one re-keyed here, or another record given the
    // identifier after that one was deleted here (a side put back numbering again, a third
    // site's record). Only this side's own exchanges of the local key tell the two apart.
    if (bTrouve && !bAncienneIci &&
        !bPreuveIdentifiant(tabJeux, pCle,
                            bAncienne && bEnvoyeeIci ? m_Ancienne.pGetTampon() : nullptr))
    {
        bTrouve = false;
        bDeux = true;
        return true;
    }
    // Gone here: the partner changed the key of a record this side deleted since, which the
    // snapshots know by its old key.
    if (!bTrouve && bAncienne)
        pAncienne = m_Ancienne.pGetTampon();
    return true;
}

bool CApplicationEchange::bChercheIdentifiant(CDescriptionFichier& Description, const uint8_t* pCle,
                                              bool& bTrouve, uint32_t& nEstampille,
                                              stOctets& Identifiant)
{
    // An automatic identifier names one record wherever it goes: every identifier a replica
    // holds once it had its first exchange comes from a range the master handed out (that
    // exchange is refused while the subscriber holds others). A record whose key changed on
    // the other side, on both sides, or here while it changed there, is found by it; added
    // beside the local record, it would be refused on that identifier for good. In a first
    // synchronisation the subscriber's records are the master's own: its key finds them. A
    // recreated subscriber's may have changed on either side since: found by it too.
    Identifiant = {};
    if (bParCleSeule(Description))
        return true;
    const char16_t* pszRubrique = nullptr;
    CXValeur Valeur;
    if (!bIdentifiantRecu(Description, pCle, pszRubrique, Valeur, Identifiant))
        return false;
    if (pszRubrique == nullptr)
    {
        Identifiant = {};
        return true;
    }
    return bCherche(Description, pszRubrique, Valeur, bTrouve, nEstampille);
}

bool CApplicationEchange::bMarqueSuppressions(CDescriptionFichier& Description,
                                              IEntreeEchange& Entree, const stOctets& Identifiant,
                                              bool& bAncienne, const CJeuOperations* pBase)
{
    // A key change comes as a deletion of the old key with the addition of the new one: the
    // deletion is of the record the addition settles, and leaves it alone.
    bAncienne = false;
    CPaquetEnreg& Paquet = m_Entree;
    uint32_t nPosition = 0;
    for (;;)
    {
        const uint32_t nEntree = nPosition;
        const uint8_t* pEntree = Entree.pSuivante(IEntreeEchange::SUPPRESSIONS, nPosition);
        if (pEntree == nullptr)
            return true;
        Paquet.Libere();
        const uint8_t* pCle =
            Paquet.pDepuisEntreeCourte(pEntree, OPERATION_INCHANGEE, m_nTempsAcquitte);
        const char16_t* pszRubrique = nullptr;
        CXValeur Valeur;
        stOctets Octets;
        if (pCle == nullptr || !bIdentifiantRecu(Description, pCle, pszRubrique, Valeur, Octets))
            return false;
        if (pszRubrique == nullptr || Octets.n != Identifiant.n ||
            std::memcmp(Octets.p, Identifiant.p, Octets.n) != 0)
            continue;
        if (m_tabRepris.nAjoute(stRepris{Description.nGetIndex(), nEntree}) == 0)
        {
            m_Composante.Echec(u"FJ1215", ERREUR_RPL_MEMOIRE);
            return false;
        }
        // The partner sends the deletion of every key its kept generations hold: a record it
        // re-keyed twice since it last heard from this side comes with two. The snapshot knows
        // it by the one this side last took.
        if (bAncienne && (pBase == nullptr || pBase->pTrouve(m_Ancienne.pGetTampon()) != nullptr ||
                          pBase->pTrouve(pCle) == nullptr))
            continue;
        const uint32_t nLongueur = CJeuOperations::nLongueur(pCle);
        m_Ancienne.Libere();
        if (!m_Ancienne.bReserve(static_cast<int32_t>(nLongueur), CPaquetEnreg::COMPLET))
            return false;
        std::memcpy(m_Ancienne.pGetTampon(), pCle, nLongueur);
        bAncienne = true;
    }
}

bool CApplicationEchange::bRepris(int32_t nIndex, uint32_t nPosition)
{
    for (int32_t i = 0; i < m_tabRepris.nGetNombre(); ++i)
    {
        if (m_tabRepris[i].nIndex == nIndex && m_tabRepris[i].nPosition == nPosition)
            return true;
    }
    return false;
}

bool CApplicationEchange::bAppliqueOperations(CDescriptionFichier& Description,
                                              IEntreeEchange& Entree,
                                              CXTableauType<CJeuOperations*>& tabJeux)
{
    for (CXTableauType<stRepris>* pTable : {&m_tabRepris, &m_tabAReessayer})
    {
        for (int32_t i = pTable->nGetNombre() - 1; i >= 0; --i)
        {
            if ((*pTable)[i].nIndex == Description.nGetIndex())
                pTable->Supprime(i);
        }
    }
    CXChaineW sVue;
    if (!bCreeVue(Description, sVue))
        return false;

    bool bFait = true;
    uint32_t nPosition = 0;
    while (bFait)
    {
        const uint32_t nOperation = nPosition;
        const uint8_t* pOperation = Entree.pSuivante(IEntreeEchange::OPERATIONS, nPosition);
        if (pOperation == nullptr)
            break;
        const uint8_t nType = nTypeOperation(pOperation);
        if (nType == OPERATION_AJOUT || nType == OPERATION_MODIFICATION ||
            nType == OPERATION_ETAT_2)
            bFait = bAppliqueOperation(Description, Entree, nOperation, pOperation, sVue.pszGet(),
                                       tabJeux);
    }
    SupprimeVue(Description, sVue);

    // Keys in conflict come back as unchanged records stamped with the exchange's time, so that
    // the next exchange sends the partner's record again.
    CPaquetEnreg& Paquet = m_Entree;
    nPosition = 0;
    while (bFait)
    {
        const uint8_t* pEntree = Entree.pSuivante(IEntreeEchange::CONFLITS, nPosition);
        if (pEntree == nullptr)
            break;
        if (m_Composante.nGetProcedureFichier() != 0)
        {
            int32_t bIgnore = 1;
            m_Composante.bAppelleFiltre(bIgnore);
        }
        Paquet.Libere();
        const uint8_t* pCle = Paquet.pDepuisEntreeCourte(pEntree, OPERATION_INCHANGEE, m_nTemps);
        bFait = pCle != nullptr && bAjouteAuxJeux(tabJeux, pCle);
        Paquet.Libere();
    }
    return bFait;
}

bool CApplicationEchange::bCreeVue(CDescriptionFichier& Description, CXChaineW& sVue)
{
    const char16_t* pszFichier = Description.sGetFichier().pszGet();
    if (!bCreeVueTemporaire(m_Composante, m_pContexte, pszFichier, u"Vue", sVue))
        return bEchecContexte(u"FJ1180");
    m_Composante.ChoisitFichierFiltre(pszFichier, sVue.pszGet());
    return true;
}

void CApplicationEchange::SupprimeVue(CDescriptionFichier& Description, const CXChaineW& sVue)
{
    if (m_pContexte->bSupprimeVue(sVue.pszGet()) == 0)
        m_Composante.DepuisContexte(u"FJ1190");
    m_Composante.ChoisitFichierFiltre(Description.sGetFichier().pszGet(), nullptr);
}

bool CApplicationEchange::bReessaieAjouts(CDescriptionFichier& Description, IEntreeEchange& Entree,
                                          CXTableauType<CJeuOperations*>& tabJeux)
{
    // A key change in a file with a second unique item: the new key's record was refused while
    // the old one, deleted by the same exchange, still held that item.
    CXTableauType<uint32_t> tabPositions{1, 30};
    for (int32_t i = 0; i < m_tabAReessayer.nGetNombre(); ++i)
    {
        if (m_tabAReessayer[i].nIndex == Description.nGetIndex() &&
            tabPositions.nAjoute(m_tabAReessayer[i].nPosition) == 0)
        {
            m_Composante.Echec(u"FJ1216", ERREUR_RPL_MEMOIRE);
            return false;
        }
    }
    if (tabPositions.nGetNombre() == 0)
        return true;
    CXChaineW sVue;
    if (!bCreeVue(Description, sVue))
        return false;
    m_bDernierEssai = true;
    bool bFait = true;
    for (int32_t i = 0; bFait && i < tabPositions.nGetNombre(); ++i)
    {
        uint32_t nPosition = tabPositions[i];
        const uint8_t* pOperation = Entree.pSuivante(IEntreeEchange::OPERATIONS, nPosition);
        if (pOperation == nullptr)
        {
            m_Composante.Echec(u"FJ1217", ERREUR_RPL_INTERNE);
            bFait = false;
        }
        else
            bFait = bAppliqueOperation(Description, Entree, tabPositions[i], pOperation,
                                       sVue.pszGet(), tabJeux);
    }
    m_bDernierEssai = false;
    SupprimeVue(Description, sVue);
    return bFait;
}

void CApplicationEchange::SignaleConflits(CDescriptionFichier& Description,
                                          CXTableauType<CJeuOperations*>& tabJeux)
{
    // Every generation holds the records in conflict: the newest tells.
    if (tabJeux.nGetNombre() == 0)
        return;
    uint32_t nPosition = 0;
    while (const uint8_t* p = tabJeux[tabJeux.nGetNombre() - 1]->pSuivant(nPosition))
    {
        if (nTypeOperation(p) == OPERATION_CONFLIT)
        {
            m_Composante.AjouteAvertissement(NIVEAU_AVERTISSEMENT,
                                             Description.sGetFichier().pszGet(), u"FJ1218");
            return;
        }
    }
}

bool CApplicationEchange::bAppliqueOperation(CDescriptionFichier& Description,
                                             IEntreeEchange& Entree, uint32_t nPosition,
                                             const uint8_t* pOperation, const char16_t* pszVue,
                                             CXTableauType<CJeuOperations*>& tabJeux)
{
    const uint32_t nTaille = CJeuOperations::nLongueur(pOperation);
    m_Cle.Libere();
    if (!Description.bDeriveCle(pOperation, nTaille, m_Cle))
        return false;
    uint8_t* pCle = m_Cle.pGetTampon();
    bool bTrouve = false;
    uint32_t a = 0;
    const uint8_t nTypeRecu = nTypeOperation(pOperation);
    const uint8_t* pAncienne = nullptr;
    bool bDeux = false;
    if (!bChercheLocal(Description, pCle, bTrouve, a) ||
        !bChercheParIdentifiant(Description, Entree, pCle, bTrouve, a, pAncienne, tabJeux, bDeux))
        return false;
    if (bDeux)
    {
        // Two records under one identifier: kept apart, as a duplicate refused.
        m_Composante.AjouteAvertissement(NIVEAU_AVERTISSEMENT, Description.sGetFichier().pszGet(),
                                         u"FJ697");
        pCle[4] = OPERATION_CONFLIT;
        return bAjouteAuxJeux(tabJeux, pCle);
    }

    const uint32_t s = nLitEntierLE(pOperation);
    const char16_t* pszFichier = Description.sGetFichier().pszGet();
    int32_t bDecision = 0;
    bool bAppele = false;
    // Not here, and not held by the partner when it last heard from this side.
    bool bSansBase = false;
    if (bSensPermis(Description.nGetSens(), m_bCoteA))
    {
        const int32_t nPolitique = Description.nGetPolitique();
        stDecision D{};
        // Without one of the three policies a procedure written for the stamps decides from
        // them. A recreated subscriber's first exchange has no snapshot of what the two sides
        // shared: its acknowledged time is the recreation's, and a record stamped after it
        // changed here since. Nor has a record of the received identifier that took the key of
        // the partner's record kept apart here (a version another partner sent, say): the two
        // are one, but the partner's was never taken, and the retry would write it over
        // whatever this record became since.
        bool bSans = false;
        if (bTrouve && !m_bAbonneRecree && bPolitiqueDesTrois(nPolitique) &&
            !bSansPartage(Description, pCle, tabJeux, bSans))
            return false;
        if (m_bAbonneRecree || bSans || !bPolitiqueDesTrois(nPolitique))
            D = nDecideParEstampilles(bTrouve, a, m_nTempsAcquitte, nTypeRecu, s, nPolitique,
                                      m_bCoteA);
        else
        {
            // The local record is known to the snapshots by its own key: an addition that takes
            // a record over gives it a new one.
            stEtatLocal Local{bTrouve, a, false, false, false};
            // The old key only when the snapshots know the record by it: an earlier exchange of
            // the partner may have brought the new key already.
            const uint8_t* pCleLocale =
                pAncienne != nullptr && tabJeux.nGetNombre() > 0 && tabJeux[0]->pTrouve(pAncienne)
                    ? pAncienne
                    : pCle;
            if (bTrouve)
            {
                m_Local.Libere();
                if (!Description.bFaitOperation(m_Local, OPERATION_INCHANGEE, true))
                    return false;
                pCleLocale = m_Local.pGetTampon();
            }
            EtatLocal(pCleLocale, pCle, s, tabJeux, Local);
            // A local version the exchange's conflict table names is one the partner kept apart:
            // a generation it acknowledged shows it, but the partner never took it. The snapshots
            // learn so only once this exchange's records are applied.
            bool bPartage = true;
            if (bTrouve && !Local.bChange && !bPartageReconnu(Entree, pCleLocale, bPartage))
                return false;
            Local.bChange = Local.bChange || !bPartage;
            m_Local.Libere();
            D = nDecideConflit(Local, s, nPolitique, m_bCoteA);
            bSansBase = !bTrouve && !Local.bBase;
        }
        bDecision = D.bApplique ? 1 : 0;
        if (m_Composante.nGetProcedureFichier() != 0)
        {
            // The procedure sees the record as it would be written, in the view.
            const bool bVue =
                bTrouve ? m_pContexte->bCopieEnreg(pszVue, pszFichier, 0, 0, TQ_OPTION_COPIE) != 0
                        : m_pContexte->bRAZ(pszVue, u"*") != 0;
            bool bDansPlage = false;
            if (!bVue)
                return bEchecContexte(u"FJ1200");
            if (!Description.bCharge(pOperation, nTaille, bDansPlage, pszVue))
                return false;
            m_Composante.SetOperationFiltre(
                nTypeRecu == OPERATION_AJOUT ? FILTRE_AJOUT : FILTRE_MODIFICATION,
                m_bCoteA ? SENS_VERS_MAITRE : SENS_VERS_ABONNE, D.nConflit);
            bAppele = m_Composante.bAppelleFiltre(bDecision);
        }
    }

    uint8_t nType = nTypeRecu;
    if (bDecision != 0 && !bEcrit(Description, pOperation, bTrouve, bAppele, pszVue, nType))
        return false;
    if (nType == OPERATION_A_REESSAYER)
    {
        if (m_tabAReessayer.nAjoute(stRepris{Description.nGetIndex(), nPosition}) != 0)
            return true;
        m_Composante.Echec(u"FJ1219", ERREUR_RPL_MEMOIRE);
        return false;
    }
    // Snapshot records carry their type as the whole type byte.
    pCle[4] = nType;
    // The record's engine stamp becomes the partner's, so that both sides compare the same
    // stamp later. A record that could not be added is not there to be stamped.
    if (bDecision != 0 && (pOperation[4] & 0xF0) == GENRE_ESTAMPILLE_MOTEUR &&
        (bTrouve || nType == OPERATION_INCHANGEE))
    {
        int32_t nEstampille = static_cast<int32_t>(s);
        if (m_pContexte->bEstampille(pszFichier, 0, 0, 0, &nEstampille, 1) == 0)
            return bEchecContexte(u"FJ720");
        EcritEntierLE(pCle, static_cast<uint32_t>(nEstampille));
    }
    // The generations after the oldest hold what this side sent since the partner made this
    // exchange: when this side's version was kept, the partner takes it from them, and they
    // keep it. A version that could not be written is in conflict in every one: the version
    // sent and deleted here since is no deletion to send, the partner may have kept its own.
    if (bDecision != 0 && bSansBase && nType != OPERATION_CONFLIT)
        return bGardeEnvoye(tabJeux, pCle);
    return bDecision != 0 || !bTrouve ? bAjouteAuxJeux(tabJeux, pCle)
                                      : bAjouteAuxJeux(tabJeux, pCle, 1, pCle);
}

bool CApplicationEchange::bGardeEnvoye(CXTableauType<CJeuOperations*>& tabJeux, const uint8_t* pCle)
{
    // Taken over a record this side sent after the partner made its exchange, then deleted:
    // this side never had the partner's record, the partner may take the version sent from the
    // exchange that crossed its own (a conflict to it). The oldest generation keeps what was
    // sent, so that the next exchange sends the version taken; the later ones keep it too, as
    // when this side's version is kept.
    const uint8_t* pEnvoye = nullptr;
    for (int32_t i = 1; pEnvoye == nullptr && i < tabJeux.nGetNombre(); ++i)
    {
        const uint8_t* p = tabJeux[i]->pTrouve(pCle);
        if (p != nullptr && nTypeOperation(p) != OPERATION_CONFLIT &&
            nLitEntierLE(p) != nLitEntierLE(pCle))
            pEnvoye = p;
    }
    if (pEnvoye == nullptr)
        return bAjouteAuxJeux(tabJeux, pCle);
    const uint32_t nLongueur = CJeuOperations::nLongueur(pEnvoye);
    CPaquetEnreg Envoye(&m_Composante);
    if (!Envoye.bReserve(static_cast<int32_t>(nLongueur), CPaquetEnreg::COMPLET))
        return false;
    std::memcpy(Envoye.pGetTampon(), pEnvoye, nLongueur);
    return bAjouteAuxJeux(tabJeux, pCle, 1, pCle) &&
           tabJeux[0]->bAjoute(Envoye.pGetTampon(), nLongueur);
}

bool CApplicationEchange::bEcrit(CDescriptionFichier& Description, const uint8_t* pOperation,
                                 bool bTrouve, bool bAppele, const char16_t* pszVue, uint8_t& nType)
{
    const char16_t* pszFichier = Description.sGetFichier().pszGet();
    nType = OPERATION_INCHANGEE;
    if (!bTrouve && m_pContexte->bRAZ(pszFichier, u"*") == 0)
        return bEchecContexte(u"FJ650");
    bool bDansPlage = false;
    if (bAppele)
    {
        if (m_pContexte->bCopieEnreg(pszFichier, pszVue, 0, 0, TQ_OPTION_COPIE) == 0)
            return bEchecContexte(u"FJ655");
    }
    else if (!Description.bCharge(pOperation, CJeuOperations::nLongueur(pOperation), bDansPlage))
    {
        return false;
    }
    int32_t bEcrit = bTrouve ? m_pContexte->bModifie(pszFichier, 0, 0, TQ_OPTION_ECRITURE)
                             : m_pContexte->bAjoute(pszFichier, TQ_OPTION_ECRITURE);
    int32_t bDoublon = 0;
    bool bEstDoublon = bEcrit == 0 && m_pContexte->bDoublon(&bDoublon) != 0 && bDoublon != 0;
    // A received record keeps its identifier, the one its partner holds it by. One of this
    // side's range is a record of its own coming back (deleted here, kept there): renumbered,
    // the two sides would hold it under two identifiers for good. Only when a record here holds
    // that identifier already (this side's numbering went back, a copy put back) does the
    // received record take the next one of the range.
    if (bEstDoublon && !bTrouve && bDansPlage)
    {
        bEcrit = m_pContexte->bAjoute(pszFichier, TQ_OPTION_REMPLACE_ID);
        bEstDoublon = bEcrit == 0 && m_pContexte->bDoublon(&bDoublon) != 0 && bDoublon != 0;
    }
    if (bEcrit != 0)
        return true;
    int32_t bIntegrite = 0;
    if (bEstDoublon && !bTrouve && !m_bDernierEssai)
    {
        // Tried again once the file's deletions ran.
        nType = OPERATION_A_REESSAYER;
        return true;
    }
    if (bEstDoublon || (m_pContexte->bIntegrite(&bIntegrite) != 0 && bIntegrite != 0))
    {
        // Kept in the snapshot as a conflict, and reported at the end of the synchronisation.
        nType = OPERATION_CONFLIT;
        m_Composante.AjouteAvertissement(NIVEAU_AVERTISSEMENT, pszFichier,
                                         bTrouve ? u"FJ664" : u"FJ696");
        return true;
    }
    return bEchecContexte(bTrouve ? u"FJ668" : u"FJ700");
}

bool CApplicationEchange::bAppliqueSuppressions(CDescriptionFichier& Description,
                                                IEntreeEchange& Entree,
                                                CXTableauType<CJeuOperations*>& tabJeux)
{
    const char16_t* pszFichier = Description.sGetFichier().pszGet();
    m_Composante.ChoisitFichierFiltre(pszFichier, nullptr);
    CPaquetEnreg& Paquet = m_Entree;
    uint32_t nPosition = 0;
    for (;;)
    {
        const uint32_t nEntree = nPosition;
        const uint8_t* pEntree = Entree.pSuivante(IEntreeEchange::SUPPRESSIONS, nPosition);
        if (pEntree == nullptr)
            break;
        Paquet.Libere();
        const uint8_t* pCle =
            Paquet.pDepuisEntreeCourte(pEntree, OPERATION_INCHANGEE, m_nTempsAcquitte);
        bool bTrouve = false;
        uint32_t a = 0;
        stOctets Identifiant;
        // A record an addition of this exchange took over is no longer the deleted one's. The
        // record deleted there may hold another key here: its identifier finds it.
        if (pCle == nullptr ||
            (!bRepris(Description.nGetIndex(), nEntree) &&
             (!bChercheLocal(Description, pCle, bTrouve, a) ||
              (bTrouve && !bMemeCle(Description, pCle, bTrouve)) ||
              (!bTrouve && !bChercheIdentifiant(Description, pCle, bTrouve, a, Identifiant)))))
            return false;
        // Found by its identifier, the record is the deleted one only when a snapshot shows it
        // under the deleted key, and no generation the exchange acknowledges shows it sent under
        // its own key: the partner then holds it under that key, and gave up the deleted one
        // (its re-key, decided for this side's).
        if (bTrouve && Identifiant.p != nullptr)
        {
            CPaquetEnreg Ici(&m_Composante);
            if (!bPreuveIdentifiant(tabJeux, pCle, nullptr))
                bTrouve = false;
            else if (!Description.bFaitOperation(Ici, OPERATION_INCHANGEE, true))
                return false;
            else if (bMontreAcquitte(tabJeux, Ici.pGetTampon()))
                bTrouve = false;
        }
        stEtatLocal Local{bTrouve, a, false, false, false};
        EtatLocal(pCle, pCle, 0, tabJeux, Local);
        int32_t bSupprime =
            bDecideSuppression(Local, Description.nGetPolitique(), Description.nGetSens(), m_bCoteA)
                ? 1
                : 0;
        if (m_Composante.nGetProcedureFichier() != 0)
        {
            m_Composante.SetOperationFiltre(FILTRE_SUPPRESSION,
                                            m_bCoteA ? SENS_VERS_MAITRE : SENS_VERS_ABONNE,
                                            bSupprime != 0 ? CONFLIT_AUCUN : CONFLIT_SUPPRESSION);
            m_Composante.bAppelleFiltre(bSupprime);
        }
        // A deletion refused keeps the record in the generations sent since the partner made
        // this exchange, as a version kept above. So does one of a record gone here since: the
        // partner may take the version sent, and then needs this side's deletion. But not the
        // version the oldest generation holds: the partner had it when it deleted the record and
        // will not take it again; kept, it would show the partner's deletion, sent again, as one
        // of a record here when a third side's record of that key came here since. A record in
        // conflict there, not here, is the partner's kept apart, not one sent: deleted there, it
        // goes (kept, a generation made since would answer 180045 for nothing).
        const uint8_t* pBase = tabJeux.nGetNombre() > 0 ? tabJeux[0]->pTrouve(pCle) : nullptr;
        const bool bBase = pBase != nullptr && nTypeOperation(pBase) != OPERATION_CONFLIT;
        const uint32_t nBase = bBase ? nLitEntierLE(pBase) : 0;
        for (int32_t i = 0; i < tabJeux.nGetNombre(); ++i)
        {
            const uint8_t* p = bTrouve ? nullptr : tabJeux[i]->pTrouve(pCle);
            const bool bConflit = p != nullptr && nTypeOperation(p) == OPERATION_CONFLIT;
            const bool bMemeVersion =
                i > 0 && bBase && p != nullptr && !bConflit && nLitEntierLE(p) == nBase;
            if (i == 0 || bSupprime != 0 || bConflit || bMemeVersion)
                tabJeux[i]->Retire(pCle);
        }
        Paquet.Libere();
        // Only a record that is there can be deleted, whatever the procedure answered.
        if (bSupprime != 0 && bTrouve && m_pContexte->bSupprime(pszFichier, 0, 0) == 0)
            return bEchecContexte(u"FJ760");
    }
    if (!bReessaieAjouts(Description, Entree, tabJeux))
        return false;
    SignaleConflits(Description, tabJeux);
    return true;
}
