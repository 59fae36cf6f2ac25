// Shared set-up of the host tests: a fresh host state, the loader's trace in the host's journal,
// the paths of the sample components, and language functions called by name as the host calls
// them.
#pragma once

#include <host/HoteComposante.h>
#include <host/VMHote.h>

#include <platform/DeviceRoot.h>
#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

class CEssaiHote : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VM().Reinitialise();
        VM().SetModule(nullptr);
        PlatformTrace(&TraceVersJournal);
    }
    void TearDown() override
    {
        PlatformTrace(nullptr);
        EXPECT_EQ(VM().Compteurs().nSlotsInattendus, 0) << sJournal();
        EXPECT_EQ(VM().Compteurs().nAllocateurDetruit, 0);
    }

    static hote::CVMHote& VM() { return hote::CVMHote::Instance(); }
    static std::u16string sChemin(const char* pszModule)
    {
        return PlatformDepuisUtf8(std::string(QZ_BIN_DIR) + "/" + pszModule);
    }
    static std::vector<std::string> Evenements(const std::string& sPrefixe)
    {
        std::vector<std::string> tab;
        for (const std::string& s : VM().Journal())
        {
            if (s.rfind(sPrefixe, 0) == 0)
                tab.push_back(s);
        }
        return tab;
    }
    static std::string sJournal()
    {
        std::string s;
        for (const std::string& sEvenement : VM().Journal())
            s += sEvenement + "\n";
        return s;
    }

private:
    static void TraceVersJournal(const char* pszEvenement, const char16_t* pszTexte)
    {
        if (std::string(pszEvenement) != "debug")
            VM().Journalise(std::string(pszEvenement) + " " + PlatformVersUtf8(pszTexte));
    }
};

// Arguments as the host passes them: a text, an integer, a boolean.
inline hote::stValeurHote T(std::u16string s)
{
    return {hote::stValeurHote::TEXTE, 0, std::move(s)};
}
inline hote::stValeurHote E(int64_t n)
{
    return {hote::stValeurHote::ENTIER, n, {}};
}
inline hote::stValeurHote B(bool b)
{
    return {hote::stValeurHote::BOOLEEN, b ? 1 : 0, {}};
}

// A language function of the loaded component called by name; the test fails when the function
// is missing or the call does not go through.
inline hote::stResultatHote AppelleFonction(hote::CHoteComposante& Composante,
                                            const char16_t* pszFonction,
                                            const std::vector<hote::stValeurHote>& tab)
{
    const hote::stFonctionHote* pFonction = Composante.pTrouveFonction(pszFonction);
    EXPECT_NE(pFonction, nullptr) << PlatformVersUtf8(pszFonction);
    hote::stResultatHote Resultat;
    std::string sErreur;
    if (pFonction != nullptr)
    {
        EXPECT_TRUE(Composante.bAppelle(*pFonction, tab, Resultat, sErreur)) << sErreur;
    }
    return Resultat;
}
