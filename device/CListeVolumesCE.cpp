// The list of open volumes: mounting, closing and finding volumes by name or kind.
#include "CListeVolumesCE.h"

#include "CVolumeCE.h"
#include "CVolumePOOM.h"
#include "ErreursCE.h"

#include "NomsCE.h"
#include <runtime/errors/CXError.h>

#include <platform/Error.h>

CListeVolumesCE::~CListeVolumesCE()
{
    for (int32_t i = m_tabVolumes.nGetNombre() - 1; i >= 0; --i)
        pVolume(i)->Detruit(1);
}

int32_t CListeVolumesCE::nCherche(const char16_t* pszNom, eGenre nGenre) const
{
    for (int32_t i = m_tabVolumes.nGetNombre() - 1; i >= 0; --i)
    {
        CVolumeBaseCE* p = pVolume(i);
        const bool bTrouve = nGenre == PAR_NOM          ? bMemeNomCE(p->pszNom(), pszNom)
                             : nGenre == SYSTEME_OBJETS ? p->bSystemeObjets()
                                                        : p->bPocketOutlook();
        if (bTrouve)
            return i;
    }
    return -1;
}

CVolumeBaseCE* CListeVolumesCE::pAjoute(CVolumeBaseCE* pNouveau)
{
    if (pNouveau == nullptr)
        return nullptr;
    if (!pNouveau->bValide() || m_tabVolumes.nAjoute(&pNouveau) == 0)
    {
        pNouveau->Detruit(1);
        return nullptr;
    }
    return pNouveau;
}

bool CListeVolumesCE::bOuvreVolume(const char16_t* pszNom, const char16_t* pszFichier)
{
    if (const int32_t n = nCherche(pszNom, PAR_NOM); n >= 0)
    {
        m_pErreur->SetErreur(ERREUR_CE_VOLUME_DEJA_OUVERT, pszNom, pszFichier);
        return false;
    }
    CEGUID Guid;
    CREATE_SYSTEMGUID(&Guid);
    if (!CeMountDBVol(&Guid, const_cast<LPWSTR>(pszFichier), OPEN_EXISTING))
    {
        const DWORD nSysteme = GetLastError();
        m_pErreur->SetErreur(ERREUR_CE_MONTAGE, pszFichier, pszNom);
        m_pErreur->SetErreurSysteme(static_cast<int32_t>(nSysteme));
        return false;
    }
    CVolumeBaseCE* pNouveau = pAjoute(new CVolumeCE(Guid, pszNom));
    if (pNouveau == nullptr)
    {
        // The volume object owns the mount: without it the file is unmounted here.
        CeUnmountDBVol(&Guid);
        m_pErreur->SetErreur(ERREUR_CE_MONTAGE, pszFichier, pszNom);
        m_pErreur->SetErreurSysteme(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (pNouveau->bOuvre())
        return true;
    // A volume without catalogs stays open, silently; one whose catalogs failed otherwise is
    // closed again with its error.
    if (pNouveau->pGetErreur()->nGetNiveau() != NIVEAU_AUCUNE_ERREUR)
    {
        m_pErreur->Copie(*pNouveau->pGetErreur());
        m_tabVolumes.Supprime(m_tabVolumes.nGetNombre() - 1);
        pNouveau->Detruit(1);
    }
    return false;
}

bool CListeVolumesCE::bFermeVolume(const char16_t* pszNom)
{
    const int32_t n = nCherche(pszNom, PAR_NOM);
    if (n < 0)
    {
        m_pErreur->SetErreur(ERREUR_CE_VOLUME_PAS_OUVERT, pszNom);
        m_pErreur->SetNiveau(NIVEAU_ERREUR);
        return false;
    }
    CVolumeBaseCE* p = pVolume(n);
    m_tabVolumes.Supprime(n);
    p->Detruit(1);
    return true;
}

CVolumeBaseCE* CListeVolumesCE::pChercheVolume(const char16_t* pszNom, eGenre nGenre)
{
    if (const int32_t n = nCherche(pszNom, nGenre); n >= 0)
        return pVolume(n);
    if (nGenre == PAR_NOM)
        return nullptr;
    m_nEchecOuverture = 0;
    CVolumeBaseCE* pNouveau =
        nGenre == SYSTEME_OBJETS ? pAjoute(new CVolumeCE) : pAjoute(new CVolumePOOM);
    if (pNouveau == nullptr)
        return nullptr;
    // The system store's open step may fail: it has no catalogs, and works without them whatever
    // stopped their opening. A Pocket Outlook volume that cannot open does not stay in the list
    // half open.
    if (!pNouveau->bOuvre())
    {
        if (nGenre != POCKET_OUTLOOK)
        {
            pNouveau->pGetErreur()->Efface();
            return pNouveau;
        }
        m_nEchecOuverture = pNouveau->pGetErreur()->nGetErreurSysteme();
        m_tabVolumes.Supprime(m_tabVolumes.nGetNombre() - 1);
        pNouveau->Detruit(1);
        return nullptr;
    }
    return pNouveau;
}
