// The volumes the component has open, in the order they were added; the list owns them and
// reports its failures into the component's error object.
#pragma once

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXTableau.h>

#include <cstdint>

class CVolumeBaseCE;
class CXError;

class CListeVolumesCE
{
public:
    QZ_ALLOCATION_TAS

    // How pChercheVolume finds a volume.
    enum eGenre : int32_t
    {
        PAR_NOM = 0,
        SYSTEME_OBJETS = 1,
        POCKET_OUTLOOK = 2,
    };

    CListeVolumesCE() = default;
    ~CListeVolumesCE();
    CListeVolumesCE(const CListeVolumesCE&) = delete;
    CListeVolumesCE& operator=(const CListeVolumesCE&) = delete;

    void SetErreur(CXError* pErreur) { m_pErreur = pErreur; }

    // Mounts the file under the volume name; errors 410301 and 410302. The answer is the new
    // volume's open step.
    bool bOuvreVolume(const char16_t* pszNom, const char16_t* pszFichier);
    // Closes and deletes the last volume of that name; error 410300 (level 2) when there is none.
    bool bFermeVolume(const char16_t* pszNom);
    // By name (null when there is none), or the system store or Pocket Outlook volume, made and
    // added when missing.
    CVolumeBaseCE* pChercheVolume(const char16_t* pszNom, eGenre nGenre);
    // The system code of the last volume pChercheVolume could not open (0: none).
    int32_t nEchecOuverture() const { return m_nEchecOuverture; }

private:
    int32_t nCherche(const char16_t* pszNom, eGenre nGenre) const;
    CVolumeBaseCE* pVolume(int32_t n) const { return m_tabVolumes.Element<CVolumeBaseCE*>(n); }
    // Appends a new volume; null (the volume deleted) when it cannot be kept.
    CVolumeBaseCE* pAjoute(CVolumeBaseCE* pNouveau);

    CXError* m_pErreur = nullptr;
    int32_t m_nEchecOuverture = 0;
    CXTableau m_tabVolumes{sizeof(CVolumeBaseCE*), 5, 30};
};
