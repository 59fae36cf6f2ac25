// Helpers of the device component's tests: a device root of each test's own, and the component
// loaded with its functions called by name.
#pragma once

#include "host/FixtureHote.h"

#include <host/HoteComposante.h>
#include <host/VMHote.h>

#include <platform/DeviceRoot.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <string>
#include <vector>

// Points QZ_DEVICE_ROOT at a fresh folder <root>/<sous-dossier>/<test name> for its lifetime,
// so that volume files, the store and the registry start afresh; the root before comes back.
class CRacineEssai
{
public:
    explicit CRacineEssai(const char* pszSousDossier)
    {
        const char* pszRacine = std::getenv("QZ_DEVICE_ROOT");
        m_sAvant = pszRacine != nullptr ? pszRacine : "";
        const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Racine = std::filesystem::path(PlatformRacineDevice()) / pszSousDossier / pInfo->name();
        std::filesystem::remove_all(m_Racine);
        std::filesystem::create_directories(m_Racine);
        setenv("QZ_DEVICE_ROOT", m_Racine.c_str(), 1);
    }
    ~CRacineEssai()
    {
        if (m_sAvant.empty())
            unsetenv("QZ_DEVICE_ROOT");
        else
            setenv("QZ_DEVICE_ROOT", m_sAvant.c_str(), 1);
    }
    CRacineEssai(const CRacineEssai&) = delete;
    CRacineEssai& operator=(const CRacineEssai&) = delete;

    const std::filesystem::path& Chemin() const { return m_Racine; }

private:
    std::filesystem::path m_Racine;
    std::string m_sAvant;
};

// A test of the component loaded by the host stand-in over a device root of its own, with its
// functions called by name and their errors read back.
class CEssaiCE : public CEssaiHote
{
protected:
    void SetUp() override
    {
        CEssaiHote::SetUp();
        m_pRacine = std::make_unique<CRacineEssai>("ce");
        m_Racine = m_pRacine->Chemin();
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140CE.so"))) << m_Composante.sGetErreur();
    }
    void TearDown() override
    {
        m_Composante.Decharge();
        m_pRacine.reset();
        CEssaiHote::TearDown();
    }

    hote::stResultatHote Appelle(const char16_t* pszFonction,
                                 const std::vector<hote::stValeurHote>& tab)
    {
        return AppelleFonction(m_Composante, pszFonction, tab);
    }
    int64_t nAppelle(const char16_t* pszFonction, const std::vector<hote::stValeurHote>& tab)
    {
        return Appelle(pszFonction, tab).nEntier;
    }
    // The error left by the last call: id, level and French message.
    void VerifieErreur(uint32_t nId, int32_t nNiveau, const std::u16string& sMessage)
    {
        const hote::stErreurComposante Erreur = m_Composante.LitErreur();
        EXPECT_EQ(Erreur.nIdErreur, nId);
        EXPECT_EQ(Erreur.nNiveau, nNiveau);
        EXPECT_EQ(Erreur.sMessage, sMessage);
    }
    void SansErreur() { EXPECT_EQ(m_Composante.LitErreur().nNiveau, 1); }

    hote::CHoteComposante m_Composante;
    std::unique_ptr<CRacineEssai> m_pRacine;
    std::filesystem::path m_Racine;
};
