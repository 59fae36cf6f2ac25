// The replication state of the component object over a context in memory: modes and what they
// forget, settings in effect, filter pairs, the filter context's texts, warnings, and the error
// table with its messages and the component name errors carry.
#include "ContexteEssai.h"
#include "EssaiRPL.h"

#include <ErreursRPL.h>

#include <runtime/frame/MessagesModule.h>
#include <runtime/frame/ModuleComposante.h>
#include <runtime/frame/ProfilComposante.h>
#include <runtime/strings/CXChaineW.h>

#include <string>

using essai::CContexteEssai;

namespace
{
class EtatRPLTest : public EssaiRPL
{
protected:
    void SetUp() override
    {
        EssaiRPL::SetUp();
        m_Contexte.Fichier(u"Client").tabRubriques = {{u"Nom", 18, 20}};
        m_Contexte.Fichier(u"Commande").tabRubriques = {{u"Numero", 8, 4, true}};
        m_pComposante->SetContexteTQ(&m_Contexte);
    }
    void TearDown() override
    {
        if (m_pComposante != nullptr)
            m_pComposante->SetContexteTQ(nullptr);
        EssaiRPL::TearDown();
    }
    std::pair<int32_t, int32_t> EnVigueur(const char16_t* pszFichier)
    {
        int32_t nPolitique = -9;
        int32_t nSens = -9;
        m_pComposante->ReglagesEnVigueur(pszFichier, nPolitique, nSens);
        return {nPolitique, nSens};
    }

    CContexteEssai m_Contexte;
};

TEST_F(EtatRPLTest, ModesAndWhatTheyForget)
{
    EXPECT_EQ(m_pComposante->nGetMode(), -1);
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"Client", 2, 1));
    EXPECT_EQ(m_pComposante->nGereReplication(1), 0);
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 1) << "modes 0 and 1 keep the settings";
    EXPECT_EQ(m_pComposante->nGereReplication(0), 0);
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 1);
    EXPECT_EQ(m_pComposante->nGereReplication(2), 0) << "the previous mode";
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 0);
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"Client", 2, 1));
    EXPECT_EQ(m_pComposante->nGereReplication(-5), 2);
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 0);
    EXPECT_EQ(m_pComposante->nGetMode(), -5);
}

TEST_F(EtatRPLTest, SettingsInEffectAndItemsReplicated)
{
    EXPECT_EQ(EnVigueur(u"Client"), std::make_pair(1, 3));
    m_pComposante->SetPolitique(3);
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"CLIENT", 0, 2));
    EXPECT_EQ(EnVigueur(u"client"), std::make_pair(3, 2)) << "policy 0: the component's";
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"Cli\u00e9nt", 2, 0));
    EXPECT_EQ(EnVigueur(u"Client"), std::make_pair(2, 3)) << "names without case or accents";
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 1);

    // Item settings come only from universal replication; the function changes existing ones.
    ASSERT_TRUE(m_pComposante->bGestionRubrique(u"Client", u"Nom", 1));
    EXPECT_TRUE(m_pComposante->bRubriqueRepliquee(u"Client", u"Nom"));
    ASSERT_NE(m_pComposante->Reglages().pCherche(u"Client")->pAjouteRubrique(u"Nom"), nullptr);
    EXPECT_TRUE(m_pComposante->bRubriqueRepliquee(u"Client", u"Nom"));
    ASSERT_TRUE(m_pComposante->bGestionRubrique(u"client", u"NOM", 1));
    EXPECT_FALSE(m_pComposante->bRubriqueRepliquee(u"Client", u"Nom"));
    EXPECT_TRUE(m_pComposante->bRubriqueRepliquee(u"Client", u"Ville"));
    EXPECT_TRUE(m_pComposante->bRubriqueRepliquee(u"Commande", u"Nom"));
    ASSERT_TRUE(m_pComposante->bGestionRubrique(u"Commande", u"Numero", 1));
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 1) << "no file setting made";
}

TEST_F(EtatRPLTest, FilterProcedurePairs)
{
    CListeProceduresFiltre& Liste = m_pComposante->ProceduresFiltre();
    ASSERT_TRUE(m_pComposante->bProcedureFiltre(u"Client", u"F1"));
    ASSERT_TRUE(m_pComposante->bProcedureFiltre(u"Commande", u"F2"));
    ASSERT_TRUE(m_pComposante->bProcedureFiltre(u"CLIENT", u""));
    EXPECT_EQ(Liste.nGetNombre(), 2);
    EXPECT_EQ(std::u16string(Liste.pszCherche(u"client")), u"") << "an empty name stays";
    EXPECT_EQ(std::u16string(Liste.pszCherche(u"Commande")), u"F2");
    EXPECT_FALSE(m_pComposante->bProcedureFiltre(u"Absent", u"F3"));
    VerifieErreur(ERREUR_RPL_FICHIER_INCONNU, u"CRPL2705");
    EXPECT_EQ(m_Contexte.pGetDerniereErreur()->nGetIdErreur(), ERREUR_RPL_FICHIER_INCONNU);
    EXPECT_FALSE(m_pComposante->bProcedureFiltre(u"", u"F3"));
    EXPECT_EQ(Liste.nGetNombre(), 2);
}

TEST_F(EtatRPLTest, TheFilterContextKeepsCopiesOfItsTexts)
{
    std::u16string sFichier = u"Client";
    stContexteFiltre Bloc{};
    Bloc.pszFichier = sFichier.c_str();
    Bloc.nSens = 2;
    Bloc.nOperation = 7;
    Bloc.nConflit = 4;
    Bloc.nNumeroOperation = 8;
    Bloc.nMaxOperation = 12;
    m_pComposante->InitContexteFiltre(Bloc);
    sFichier.assign(100, u'x'); // the caller's text goes away
    const stContexteFiltre& F = m_pComposante->ContexteFiltre();
    EXPECT_EQ(std::u16string(F.pszFichier), u"Client");
    EXPECT_EQ(std::u16string(F.pszAliasSource), u"Client");
    EXPECT_EQ(std::u16string(F.pszAliasDestination), u"Client");
    EXPECT_EQ(F.nOperation, -1);
    EXPECT_EQ(F.nConflit, 0);
    EXPECT_EQ(F.nNumeroOperation, -1);
    EXPECT_EQ(F.nSens, 2);
    EXPECT_EQ(F.nMaxOperation, 12);

    // A property read after the call still reads a valid text.
    const char16_t* const* ppszFichier =
        static_cast<const char16_t* const*>(m_pComposante->pAdressePropriete(1));
    {
        std::u16string sAutre = u"Commande";
        m_pComposante->ChoisitFichierFiltre(sAutre.c_str(), nullptr);
    }
    EXPECT_EQ(std::u16string(*ppszFichier), u"Commande");
    EXPECT_EQ(std::u16string(F.pszAliasSource), u"Commande");
    EXPECT_EQ(m_pComposante->nGetProcedureFichier(), 0u) << "no call: the general procedure";
}

TEST_F(EtatRPLTest, ReplicaNamesAndTheLastExchangeFile)
{
    ASSERT_TRUE(m_pComposante->bSetNomReplica(u"Soci\u00e9t\u00e9 d'\u00c9t\u00e9-2"));
    EXPECT_EQ(std::u16string(m_pComposante->sGetNomReplica().pszGet()),
              u"Soci\u00e9t\u00e9 d'\u00c9t\u00e9-2");
    EXPECT_EQ(std::u16string(m_pComposante->sGetNomReplicaFichier().pszGet()), u"SocietedEte2");
    m_pComposante->VideNomReplica();
    EXPECT_TRUE(m_pComposante->sGetNomReplicaFichier().bEstVide());

    m_pComposante->SetDernierEchange(u"\\rpl\\abo.RPA");
    EXPECT_EQ(
        std::u16string(*static_cast<const char16_t* const*>(m_pComposante->pAdressePropriete(1))),
        u"\\rpl\\abo.RPA");
}

TEST_F(EtatRPLTest, WarningsRiseAndNestTheContextsErrorsUpToFifty)
{
    m_Contexte.pGetDerniereErreur()->SetErreur(ERREUR_RPL_INTERNE);
    m_pComposante->AjouteAvertissement(2, u"Client", u"FJ100");
    CXError& A = *m_pComposante->pGetAvertissements();
    EXPECT_EQ(m_pComposante->nGetNiveauAvertissement(), 2);
    EXPECT_EQ(A.nGetIdErreur(), ERREUR_RPL_AVERTISSEMENTS);
    EXPECT_NE(std::u16string(A.pszGetMessage()).find(u"Client"), std::u16string::npos);
    EXPECT_NE(std::u16string(A.pszGetInfoDebug()).find(u"FJ100"), std::u16string::npos);
    EXPECT_EQ(A.nGetNbErreurImbriquee(), 1);
    for (int i = 0; i < 60; ++i)
        m_pComposante->AjouteAvertissement(2, u"Client", u"FJ100");
    EXPECT_EQ(A.nGetNbErreurImbriquee(), NB_MAX_AVERTISSEMENTS);
    m_pComposante->AjouteAvertissement(1, u"Client", u"FJ101");
    EXPECT_EQ(A.nGetNbErreurImbriquee(), NB_MAX_AVERTISSEMENTS);
    m_pComposante->EffaceAvertissements();
    EXPECT_EQ(m_pComposante->nGetNiveauAvertissement(), 0);
    EXPECT_EQ(A.nGetNbErreurImbriquee(), 0);
    EXPECT_EQ(A.nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
}

TEST_F(EtatRPLTest, EveryErrorHasItsMessageInBothLanguages)
{
    const stProfilComposante& P = gstProfilComposante;
    ASSERT_EQ(P.nNbErreurs, 62);
    EXPECT_EQ(P.pErreurs[46].nIdErreur, 180320u) << "180320 to 180324 before 180048";
    EXPECT_EQ(P.pErreurs[51].nIdErreur, 180048u);
    for (int32_t i = 0; i < P.nNbErreurs; ++i)
    {
        const STErrorDef& Ligne = P.pErreurs[i];
        SCOPED_TRACE(Ligne.nIdErreur);
        EXPECT_EQ(CXError::nGetIdMessageErreur(Ligne.nIdErreur), Ligne.nIdMessage);
        EXPECT_EQ(Ligne.nCodeSecondaire, 0u);
        for (int32_t nLangue : {0, 1})
        {
            CXChaineW sTexte;
            gstModule.nLangueModule = nLangue;
            EXPECT_TRUE(bChargeTexteMessage(Ligne.nIdMessage, sTexte));
            EXPECT_FALSE(sTexte.bEstVide());
        }
    }
    gstModule.nLangueModule = 0;
    m_pComposante->SetErreur(ERREUR_RPL_CHEMIN_LONG, u"\\long");
    EXPECT_EQ(Erreur().nGetNiveau(), NIVEAU_ERREUR);
    EXPECT_EQ(std::u16string(Erreur().pszGetMessage()), u"Le chemin <\\long> est trop long.");
    // Errors name the component and its version as the applications know them.
    EXPECT_EQ(std::u16string(Erreur().pszGetNomComposante()), u"ZN130RPL.DLL");
    EXPECT_EQ(std::u16string(Erreur().pszGetVersion()), u"14.00Aa");
}
} // namespace
