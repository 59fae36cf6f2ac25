// Shared set-up of the device component's tests: the component loaded by the host stand-in over a
// device root of the test's own, and its functions called by name with their errors read back.
#pragma once

#include "host/FixtureHote.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline hote::stValeurHote T(std::u16string s)
{
    return {hote::stValeurHote::TEXTE, 0, std::move(s)};
}

inline hote::stValeurHote E(int64_t n)
{
    return {hote::stValeurHote::ENTIER, n, {}};
}

class CEssaiCE : public CEssaiHote
{
protected:
    void SetUp() override
    {
        CEssaiHote::SetUp();
        // A device root of the test's own: volume files and the system store start afresh.
        const char* pszRacine = std::getenv("QZ_DEVICE_ROOT");
        m_sRacineAvant = pszRacine != nullptr ? pszRacine : "";
        const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Racine = std::filesystem::absolute(m_sRacineAvant.empty() ? "device" : m_sRacineAvant) /
                   "ce" / pInfo->name();
        std::filesystem::remove_all(m_Racine);
        std::filesystem::create_directories(m_Racine);
        setenv("QZ_DEVICE_ROOT", m_Racine.c_str(), 1);
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140CE.so"))) << m_Composante.sGetErreur();
    }
    void TearDown() override
    {
        m_Composante.Decharge();
        if (m_sRacineAvant.empty())
            unsetenv("QZ_DEVICE_ROOT");
        else
            setenv("QZ_DEVICE_ROOT", m_sRacineAvant.c_str(), 1);
        CEssaiHote::TearDown();
    }

    hote::stResultatHote Appelle(const char16_t* pszFonction,
                                 const std::vector<hote::stValeurHote>& tab)
    {
        const hote::stFonctionHote* pFonction = m_Composante.pTrouveFonction(pszFonction);
        EXPECT_NE(pFonction, nullptr) << PlatformVersUtf8(pszFonction);
        hote::stResultatHote Resultat;
        std::string sErreur;
        if (pFonction != nullptr)
        {
            EXPECT_TRUE(m_Composante.bAppelle(*pFonction, tab, Resultat, sErreur)) << sErreur;
        }
        return Resultat;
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
    std::filesystem::path m_Racine;
    std::string m_sRacineAvant;
};
