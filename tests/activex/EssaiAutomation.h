// Helpers of the automation tests: the test automation server registered and counted, the
// automation service, an operation context over a host error object, and values on a host stack.
#pragma once

#include "EssaiOLE.h"
#include "com/FixturesCom.h"

#include <host/AutomationHote.h>
#include <host/ErreurHote.h>

class CEssaiAutomation : public CEssaiOLE
{
protected:
    void SetUp() override
    {
        CEssaiOLE::SetUp();
        ASSERT_TRUE(EnregistreServeurEssai());
        m_hServeur = LoadLibraryW(gszModuleServeur);
        ASSERT_NE(m_hServeur, nullptr);
        m_nBstr = PlatformBstrVivants();
        m_nSafeArrays = PlatformSafeArraysVivants();
        m_nComptes = hote::nComptesVivants();
        m_pService = pQueryProxy(111);
        ASSERT_NE(m_pService, nullptr);
        m_pErreur = hote::pCreeErreurHote();
        m_Contexte = hote::ContexteOperation(m_pErreur);
    }
    void TearDown() override
    {
        Slot<int32_t>(m_pService, 6);
        hote::LibereErreurHote(m_pErreur);
        // Everything a test made is back where it started.
        EXPECT_EQ(Fonction<PFN_SERVEUR_OBJETS>("ServeurEssaiObjets")(), 0u);
        EXPECT_EQ(PlatformBstrVivants(), m_nBstr);
        EXPECT_EQ(PlatformSafeArraysVivants(), m_nSafeArrays);
        EXPECT_EQ(hote::nComptesVivants(), m_nComptes);
        FreeLibrary(m_hServeur);
        CEssaiOLE::TearDown();
    }

    template <typename F> F Fonction(const char* pszNom)
    {
        return reinterpret_cast<F>(GetProcAddress(m_hServeur, pszNom));
    }
    // A new automation object on the test server (released by the test through slot 6).
    void* pServeur()
    {
        void* p = Slot<void*>(m_pService, 9, gszProgIDServeur);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // A record of the stack holding a script value as a value of the type.
    static void* pPose(hote::CPileHote& Pile, const hote::stValeurHote& Valeur, int32_t nType)
    {
        void* p = Pile.pEmpile();
        int32_t nStatut = 0;
        EXPECT_TRUE(hote::bPoseValeur(p, hote::PivotDe(Valeur), nType, nStatut)) << nStatut;
        return p;
    }
    // A record as "type:text" (the type word in hexadecimal), "?" when the host cannot read it.
    static std::string sValeur(const void* pValeur)
    {
        uint16_t nType = 0;
        hote::stPivot Pivot;
        if (!hote::bLitValeur(pValeur, nType, Pivot))
            return "?";
        char sz[8];
        std::snprintf(sz, sizeof(sz), "%x:", nType);
        return sz + PlatformVersUtf8(hote::sTextePivot(Pivot));
    }
    hote::stLectureErreur Erreur() const { return hote::LitObjetErreur(m_pErreur); }
    // The message ids of an error object.
    static std::vector<uint32_t> IdsMessages(void* pErreur)
    {
        return hote::LitObjetErreur(pErreur).tabIdsMessages;
    }

    HMODULE m_hServeur = nullptr;
    void* m_pService = nullptr;
    void* m_pErreur = nullptr;
    hote::stContexteOperationHote m_Contexte{};
    unsigned long m_nBstr = 0;
    unsigned long m_nSafeArrays = 0;
    int m_nComptes = 0;
};
