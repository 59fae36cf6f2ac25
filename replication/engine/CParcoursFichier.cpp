// Record walks of a collection.
#include "CParcoursFichier.h"

#include "CCibleLiaison.h"
#include "CComposanteReplication.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"

#include <runtime/values/CXValeur.h>

namespace
{
// The count a walk over a file of kind 79 asks for, and the code of slot 46 after a read.
constexpr int32_t COMPTE_PARCOURS = 100;
constexpr int32_t CODE_ERREUR_LECTURE = 2000;
} // namespace

CParcoursFichier::CParcoursFichier(CComposanteReplication* pComposante, IXContexteTQ* pContexte,
                                   CCibleLiaison* pCible, const char16_t* pszFichier,
                                   const char16_t* pszRubriqueDefaut)
    : m_pComposante(pComposante), m_pContexte(pContexte), m_pCible(pCible), m_sFichier(pszFichier)
{
    if (m_pCible == nullptr)
    {
        char16_t* pszRubrique = nullptr;
        if (m_pContexte->bRubriqueParcours(pszFichier, &pszRubrique) != 0 &&
            pszRubrique != nullptr && pszRubrique[0] != 0)
            m_sRubrique = pszRubrique;
        else
            m_sRubrique = pszRubriqueDefaut;
        if (pszRubrique != nullptr)
            m_pContexte->LibereTexte(&pszRubrique);
    }
    // A name lost for want of memory would make the walk read no file: no record, as if the
    // file were empty, and every record the partner holds would be sent as deleted.
    m_bIncomplet = (m_sFichier.bEstVide() && pszFichier != nullptr && pszFichier[0] != 0) ||
                   (m_pCible == nullptr && m_sRubrique.bEstVide() && pszRubriqueDefaut != nullptr &&
                    pszRubriqueDefaut[0] != 0);
    m_pContexte->bDebutParcours();
}

CParcoursFichier::~CParcoursFichier()
{
    if (m_nCompteGarde > 0)
    {
        int32_t nPrecedent = 0;
        m_pContexte->bNombreParcours(1, m_sFichier.pszGet(), 0, m_nCompteGarde, &nPrecedent);
    }
    m_pContexte->bFinParcours();
}

bool CParcoursFichier::bFinOuEchec(const char16_t* pszTag)
{
    int32_t bErreur = 0;
    if (m_pContexte->bErreurReelle(&bErreur, CODE_ERREUR_LECTURE) != 0 && bErreur == 0)
        return true;
    EchecContexte(*m_pComposante, pszTag);
    return false;
}

bool CParcoursFichier::bDebut(bool& bEnreg)
{
    bEnreg = false;
    if (m_bIncomplet)
    {
        m_pComposante->Echec(u"TR395", ERREUR_RPL_MEMOIRE);
        return false;
    }
    if (m_pCible != nullptr)
    {
        m_pCible->Debut();
        return m_pCible->bSuivant(m_pContexte, bEnreg);
    }
    const char16_t* pszFichier = m_sFichier.pszGet();
    CXValeur Genre;
    int32_t nGenre = 0;
    if (m_pContexte->bLitPropriete(pszFichier, 1, TQ_PROPRIETE_GENRE, &Genre, nullptr) != 0 &&
        Genre.nGetEntier(nGenre) == STATUT_VALEUR_OK && nGenre == TQ_GENRE_ESTAMPILLE_79 &&
        m_nCompteGarde < 0)
    {
        int32_t nPrecedent = 0;
        if (m_pContexte->bNombreParcours(1, pszFichier, 0, COMPTE_PARCOURS, &nPrecedent) != 0)
        {
            // A larger count than the walk's is given back at once.
            if (nPrecedent > COMPTE_PARCOURS)
            {
                int32_t nInutile = 0;
                m_pContexte->bNombreParcours(1, pszFichier, 0, nPrecedent, &nInutile);
            }
            else
                m_nCompteGarde = nPrecedent;
        }
    }
    if (m_pContexte->bLitPremier(pszFichier, m_sRubrique.pszGet(), TQ_OPTION_LECTURE) != 0)
    {
        bEnreg = true;
        return true;
    }
    return bFinOuEchec(u"TR400");
}

bool CParcoursFichier::bSuivant(bool& bEnreg)
{
    bEnreg = false;
    if (m_pCible != nullptr)
        return m_pCible->bSuivant(m_pContexte, bEnreg);
    if (m_pContexte->bLitSuivant(m_sFichier.pszGet(), m_sRubrique.pszGet(), TQ_OPTION_LECTURE) != 0)
    {
        bEnreg = true;
        return true;
    }
    return bFinOuEchec(u"TR401");
}
