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

CVolumeBaseCE* CComposanteCE::pVolumePOOM()
{
    EffaceErreur();
    m_pListe->SetErreur(m_pErreur);
    CVolumeBaseCE* pVolume = m_pListe->pChercheVolume(u"", CListeVolumesCE::POCKET_OUTLOOK);
    if (pVolume == nullptr)
        VolumeAbsent(u"");
    return pVolume;
}

// The properties are those of Pocket Outlook items: the Pocket Outlook volume answers them.
void* CComposanteCE::pAdressePropriete(int32_t nIndex)
{
    CVolumeBaseCE* pVolume = pVolumePOOM();
    if (pVolume == nullptr)
        return nullptr;
    void* pValeur = pVolume->pLitPropriete(nIndex);
    if (pValeur == nullptr)
        PrendErreur(*pVolume);
    return pValeur;
}

void CComposanteCE::EcritPropriete(int32_t nIndex, uintptr_t nValeur)
{
    CVolumeBaseCE* pVolume = pVolumePOOM();
    if (pVolume != nullptr && !pVolume->bEcritPropriete(nIndex, nValeur))
        PrendErreur(*pVolume);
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
        VolumeAbsent(pszVolume);
    return pVolume;
}

void CComposanteCE::VolumeAbsent(const char16_t* pszVolume)
{
    m_pErreur->SetErreur(ERREUR_CE_VOLUME_PAS_OUVERT, bVide(pszVolume) ? u"" : pszVolume);
    // The Pocket Outlook volume that could not open gives its reason.
    if (bVide(pszVolume) && m_pListe->nEchecOuverture() != 0)
        m_pErreur->SetErreurSysteme(m_pListe->nEchecOuverture());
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
