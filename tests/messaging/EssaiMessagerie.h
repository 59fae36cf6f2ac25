// Helpers of the messaging component's tests: the component loaded by the host stand-in over a
// device of the test's own with two stores, its service objects called by slot, and the error
// objects and strings they fill read back.
#pragma once

#include "host/FixtureHote.h"

#include <common/AppelSlot.h>
#include <common/Messagerie.h>

#include <host/HoteComposante.h>
#include <host/InterfaceBinaire.h>
#include <host/ObjetsHote.h>

#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

// Slots of the service object the tests call.
enum eSlotService : int
{
    SERVICE_AJOUTE_REFERENCE = 6,
    SERVICE_RELACHE = 7,
    SERVICE_ERREUR = 8,
    SERVICE_LIE = 9,
    SERVICE_OUVRE = 10,
    SERVICE_OUVRE_IDENTIFIANT = 11,
    SERVICE_FERME = 12,
    SERVICE_PREMIER_CONTACT = 18,
    SERVICE_ENREGISTRE = 22,
    SERVICE_CHANGE_DOSSIER = 56,
    SERVICE_LISTE_DOSSIERS = 57,
    SERVICE_CREE_CHEMIN = 58,
    SERVICE_SUPPRIME_DOSSIER = 59,
    SERVICE_DOSSIER_COURANT = 60,
    SERVICE_ENVOIE_RECOIT = 64,
    SERVICE_NOM_MAGASIN = 65,
    SERVICE_DETRUIT = 78,
};

// An error object read at its fixed offsets.
struct stErreurLue
{
    int32_t nNiveau = 0;
    uint32_t nId = 0;
    std::u16string sMessage;
    int32_t nCodeSysteme = 0;
    std::u16string sTexteSysteme;
};

inline stErreurLue LisErreur(const void* pErreur)
{
    stErreurLue Erreur;
    const auto* p = static_cast<const uint8_t*>(pErreur);
    std::memcpy(&Erreur.nNiveau, p + hote::erreur::NIVEAU, 4);
    std::memcpy(&Erreur.nId, p + hote::erreur::ID, 4);
    std::memcpy(&Erreur.nCodeSysteme, p + hote::erreur::CODE_SYSTEME, 4);
    const char16_t* psz = nullptr;
    std::memcpy(&psz, p + hote::erreur::MESSAGE, sizeof(psz));
    if (psz != nullptr)
        Erreur.sMessage = psz;
    std::memcpy(&psz, p + hote::erreur::TEXTE_SYSTEME, sizeof(psz));
    if (psz != nullptr)
        Erreur.sTexteSysteme = psz;
    return Erreur;
}

// A string of the host that a slot fills, dropped with the holder.
class CChaineResultat
{
public:
    CChaineResultat() = default;
    ~CChaineResultat() { Vide(); }
    CChaineResultat(const CChaineResultat&) = delete;
    CChaineResultat& operator=(const CChaineResultat&) = delete;
    void* pDetenteur() { return &m_pTexte; }
    std::u16string sTexte() const
    {
        std::u16string s;
        EXPECT_TRUE(hote::bLitChaineVM(&m_pTexte, s));
        return s;
    }
    void Vide()
    {
        hote::LibereChaineHote(m_pTexte);
        m_pTexte = nullptr;
    }

private:
    void* m_pTexte = nullptr;
};

class CEssaiMessagerie : public CEssaiHote
{
protected:
    static constexpr const char16_t* S = CDeviceMessagerie::MAGASIN_DEFAUT;

    void SetUp() override
    {
        CEssaiHote::SetUp();
        m_pDevice = std::make_unique<CDeviceMessagerie>();
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140MESS.so"))) << m_Composante.sGetErreur();
        m_pErreurAppelant = m_Composante.pGetComposante() != nullptr
                                ? nSlot<void*>(m_Composante.pGetComposante(), 17)
                                : nullptr;
        m_nObjetsMapi = PlatformMapiObjetsVivants();
        m_nBlocsMapi = PlatformMapiBlocsVivants();
    }
    void TearDown() override
    {
        m_Composante.Decharge();
        EXPECT_EQ(PlatformMapiObjetsVivants(), m_nObjetsMapi) << "messaging objects kept";
        EXPECT_EQ(PlatformMapiBlocsVivants(), m_nBlocsMapi) << "messaging blocks kept";
        m_pDevice.reset();
        CEssaiHote::TearDown();
    }

    // A new service object (count 0), or null.
    void* pService(int32_t nId = 522) const { return m_Composante.Entrees().pfnQueryProxy(nId); }
    // A service object the host holds once, released by the fixture's end or by Relache.
    void* pServiceTenu()
    {
        void* p = pService();
        EXPECT_NE(p, nullptr);
        if (p != nullptr)
            nSlot<int32_t>(p, SERVICE_AJOUTE_REFERENCE);
        return p;
    }
    static void Relache(void* pService) { nSlot<int32_t>(pService, SERVICE_RELACHE); }
    static stErreurLue ErreurService(void* pService)
    {
        return LisErreur(nSlot<void*>(pService, SERVICE_ERREUR));
    }
    stErreurLue ErreurAppelant() const { return LisErreur(m_pErreurAppelant); }

    static int32_t nOuvre(void* pService, const char16_t* pszMagasin, void* pErreur)
    {
        return nSlot<int32_t>(pService, SERVICE_OUVRE, pszMagasin, pErreur);
    }
    static std::u16string sListe(void* pService, int32_t nId, int32_t nDrapeaux,
                                 int32_t* pnResultat = nullptr)
    {
        CChaineResultat Liste;
        const int32_t n =
            nSlot<int32_t>(pService, SERVICE_LISTE_DOSSIERS, nId, Liste.pDetenteur(), nDrapeaux);
        if (pnResultat != nullptr)
            *pnResultat = n;
        return Liste.sTexte();
    }

    hote::CHoteComposante m_Composante;
    std::unique_ptr<CDeviceMessagerie> m_pDevice;
    void* m_pErreurAppelant = nullptr;
    unsigned long m_nObjetsMapi = 0;
    unsigned long m_nBlocsMapi = 0;
};
