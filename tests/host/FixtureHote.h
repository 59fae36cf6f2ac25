// Shared set-up of the host tests: a fresh host state, the loader's trace in the host's journal,
// and the paths of the sample components.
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
