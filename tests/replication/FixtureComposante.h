// The replication component object in process over the host's database context on SQLite,
// reached through IXVM slot 191 of a call context as a language function reaches it.
#pragma once

#include "host/FixtureBase.h"

#include <CComposanteReplication.h>

#include <host/ObjetsHote.h>

#include <runtime/errors/CXError.h>
#include <runtime/frame/ExportsComposante.h>
#include <runtime/frame/ModuleComposante.h>

class CEssaiComposanteBase : public CEssaiBase
{
protected:
    void SetUp() override
    {
        CEssaiBase::SetUp();
        // As the module's attach does: the default string allocator among others.
        bAttacheModule(nullptr);
        ASSERT_EQ(bInitQKConvFromVM(VM().hGetModule(), 2, 2), 1);
        m_pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());
        ASSERT_NE(m_pComposante, nullptr);
        m_Contexte.pVM = static_cast<IXVM*>(hote::pObjetVM());
        m_pComposante->pSetContexteAppel(&m_Contexte);
        // The host's object factory, as the host gives it when it binds the module.
        gstModule.ValeursHote.pFabriqueHote = static_cast<IXFabriqueHote*>(hote::pFabriqueHote());
    }
    void TearDown() override
    {
        if (m_pComposante != nullptr)
        {
            m_pComposante->pSetContexteAppel(nullptr);
            m_pComposante->Libere();
        }
        gstModule.ValeursHote.pFabriqueHote = nullptr;
        DetacheModule();
        CEssaiBase::TearDown();
    }
    CXError& Erreur() const { return *m_pComposante->pGetErreur(); }
    // The test's database made anew with another schema.
    void RouvreBase(const char* pszSchema)
    {
        Base().Ferme();
        std::remove(m_sChemin.c_str());
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(pszSchema, m_sChemin, sErreur)) << sErreur;
        m_pContexte = Base().pContexte();
    }

    CComposanteReplication* m_pComposante = nullptr;
    stContexteAppel m_Contexte{};
};
