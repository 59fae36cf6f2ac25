// In-process tests of the replication engine's classes: a component object of the real profile
// whose error object the tests read, and a folder of each test's own.
#pragma once

#include "common/DossierEssai.h"

#include <CComposanteReplication.h>

#include <runtime/errors/CXError.h>

#include <gtest/gtest.h>

#include <string>

class EssaiRPL : public FixtureFichiers
{
protected:
    void SetUp() override
    {
        FixtureFichiers::SetUp();
        m_pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());
        ASSERT_NE(m_pComposante, nullptr);
    }
    void TearDown() override
    {
        if (m_pComposante != nullptr)
            m_pComposante->Libere();
        FixtureFichiers::TearDown();
    }

    CXError& Erreur() const { return *m_pComposante->pGetErreur(); }
    // The id of the last error and its location tag as the last debug line.
    void VerifieErreur(uint32_t nId, const std::u16string& sTag) const
    {
        EXPECT_EQ(Erreur().nGetIdErreur(), nId);
        const std::u16string sDebug = Erreur().pszGetInfoDebug();
        EXPECT_NE(sDebug.rfind(sTag), std::u16string::npos)
            << "tag " << std::string(sTag.begin(), sTag.end());
    }

    CComposanteReplication* m_pComposante = nullptr;
};
