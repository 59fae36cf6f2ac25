// The component object: opening and closing volumes, and the resolution every cdb function runs
// before anything else.
#include "CComposanteCE.h"

#include "CVolumeBaseCE.h"
#include "ErreursCE.h"
#include "FonctionsAygShell.h"

#include <runtime/errors/CXError.h>

#include <platform/Text.h>

namespace
{
// Tables of the Pocket Outlook volume, compared exactly.
bool bTablePocketOutlook(const char16_t* pszTable)
{
    return wcscmp(pszTable, u"Contacts Database") == 0 ||
           wcscmp(pszTable, u"Appointments Database") == 0 ||
           wcscmp(pszTable, u"Tasks Database") == 0;
}

bool bVide(const char16_t* psz)
{
    return psz == nullptr || psz[0] == 0;
}
} // namespace

CComposanteCE::CComposanteCE() : m_pListe(new CListeVolumesCE)
{
    // Without its list the object is no component: pCree then refuses it.
    if (m_pListe == nullptr && m_pErreur != nullptr)
    {
        m_pErreur->Libere();
        m_pErreur = nullptr;
    }
}

CComposanteCE::~CComposanteCE()
{
    // Closes and deletes every volume.
    delete m_pListe;
    LibereAygShell();
}

void* CComposanteCE::pAdressePropriete(int32_t)
{
    // Pocket Outlook item properties: there is no Pocket Outlook object model on this build.
    m_pErreur->SetErreur(ERREUR_CE_PAS_DISPONIBLE);
    return nullptr;
}

void CComposanteCE::EcritPropriete(int32_t, uintptr_t)
{
    m_pErreur->SetErreur(ERREUR_CE_PAS_DISPONIBLE);
}

bool CComposanteCE::bOuvreVolume(const char16_t* pszNom, const char16_t* pszFichier)
{
    m_pListe->SetErreur(m_pErreur);
    return m_pListe->bOuvreVolume(pszNom, pszFichier);
}

bool CComposanteCE::bFermeVolume(const char16_t* pszNom)
{
    m_pListe->SetErreur(m_pErreur);
    CVolumeBaseCE* pAvant = m_pDernierVolume;
    // The last volume must not outlive the volume it points at.
    CVolumeBaseCE* pFerme = m_pListe->pChercheVolume(pszNom, CListeVolumesCE::PAR_NOM);
    const bool bFerme = m_pListe->bFermeVolume(pszNom);
    if (bFerme && pFerme == pAvant)
        m_pDernierVolume = nullptr;
    return bFerme;
}

CVolumeBaseCE* CComposanteCE::pResoutVolume(const char16_t* pszVolume, const char16_t* pszTable)
{
    m_pListe->SetErreur(m_pErreur);
    CVolumeBaseCE* pVolume;
    if (!bVide(pszVolume))
    {
        pVolume = m_pListe->pChercheVolume(pszVolume, CListeVolumesCE::PAR_NOM);
    }
    else if (!bVide(pszTable))
    {
        pVolume = m_pListe->pChercheVolume(u"", bTablePocketOutlook(pszTable)
                                                    ? CListeVolumesCE::POCKET_OUTLOOK
                                                    : CListeVolumesCE::SYSTEME_OBJETS);
        m_pDernierVolume = pVolume;
    }
    else
    {
        pVolume = m_pDernierVolume;
    }
    if (pVolume == nullptr)
        m_pErreur->SetErreur(ERREUR_CE_VOLUME_PAS_OUVERT, bVide(pszVolume) ? u"" : pszVolume);
    return pVolume;
}

CTableBaseCE* CComposanteCE::pTable(CVolumeBaseCE& Volume, const char16_t* pszTable, bool bOuvre)
{
    CXError* pErreurVolume = Volume.pGetErreur();
    if (pErreurVolume->nGetNiveau() != NIVEAU_AUCUNE_ERREUR)
        pErreurVolume->Efface();
    CTableBaseCE* pTrouvee =
        bOuvre ? Volume.pTrouveOuOuvreTable(pszTable) : Volume.pChercheTable(pszTable);
    if (pTrouvee != nullptr)
        Volume.SetTableCourante(pTrouvee);
    return pTrouvee;
}

void CComposanteCE::PrendErreur(CVolumeBaseCE& Volume)
{
    m_pErreur->Copie(*Volume.pGetErreur());
}
