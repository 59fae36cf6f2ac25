// The device access component's object: the frame's component with the list of open volumes and
// the volume the last table-only resolution found.
#pragma once

#include "CListeVolumesCE.h"
#include "CRepertoireSIM.h"

#include <runtime/frame/CXComposante.h>

class CTableBaseCE;
class CVolumeBaseCE;

class CComposanteCE : public CXComposante
{
public:
    QZ_DESTRUCTEUR_COMPOSANTE(CComposanteCE)

    CComposanteCE();

    int32_t nGetNumeroComposante() override { return 41; }
    void* pAdressePropriete(int32_t nIndex) override;
    void EcritPropriete(int32_t nIndex, uintptr_t nValeur) override;

    bool bOuvreVolume(const char16_t* pszNom, const char16_t* pszFichier);
    bool bFermeVolume(const char16_t* pszNom);
    // The volume the two names designate; null with error 410300.
    CVolumeBaseCE* pResoutVolume(const char16_t* pszVolume, const char16_t* pszTable);
    // The table, opened when bOuvre and not open yet; null with the volume's error (410303), or
    // with 410304 when it must already be open.
    CTableBaseCE* pTable(CVolumeBaseCE& Volume, const char16_t* pszTable, bool bOuvre);
    // Takes the volume's error over.
    void PrendErreur(CVolumeBaseCE& Volume);
    // The Pocket Outlook volume, opened when there is none; null with the error set.
    CVolumeBaseCE* pVolumePOOM();

    CRepertoireSIM& RepertoireSIM() { return m_RepertoireSIM; }

private:
    ~CComposanteCE();
    // Error 410300 for a volume the resolution did not find.
    void VolumeAbsent(const char16_t* pszVolume);

    CListeVolumesCE* m_pListe;
    CVolumeBaseCE* m_pDernierVolume = nullptr;
    // Reports into the component's error object.
    CRepertoireSIM m_RepertoireSIM{m_pErreur};
};
