// The component's entry points under injected failures: loading, attach, binding, 3985 and
// pQueryProxy fail cleanly at every step, with nothing left behind, and a call works after.
#include "FixtureHote.h"

#include <common/Pannes.h>

#include <host/InterfaceBinaire.h>
#include <host/Slots.h>

using namespace hote;

namespace
{
using CPannesTest = CEssaiHote;

TEST_F(CPannesTest, LoadingAndBindingFailCleanlyAtEveryStep)
{
    const ePanne tabGenres[] = {PANNE_MEMOIRE, PANNE_MODULE, PANNE_SYMBOLE, PANNE_RESSOURCE};
    for (const char* pszModule : {"QZEssai.so", "QZEssai13.so", "QZEssaiAnsi.so"})
    {
        for (ePanne nGenre : tabGenres)
        {
            SCOPED_TRACE(pszModule);
            const long nEchecs = ParcoursPannes(nGenre, [&] {
                CHoteComposante Composante;
                const bool bLie = Composante.bCharge(sChemin(pszModule));
                // A refusal names the step that failed.
                EXPECT_EQ(bLie, Composante.sGetErreur().empty()) << Composante.sGetErreur();
                Composante.Decharge();
                EXPECT_EQ(VM().Compteurs().nBlocsChaines, 0);
                EXPECT_EQ(VM().Compteurs().nTextesConversion, 0);
                return bLie;
            });
            // Binding reads no resource; every other kind refuses some step.
            EXPECT_EQ(nEchecs > 0, nGenre != PANNE_RESSOURCE) << PlatformNomPanne(nGenre);
        }
    }
}

// Out of memory as the host sees it: attach succeeds without the module's own allocator, 3985
// answers 0 and keeps nothing (the next one binds), pQueryProxy(60) answers null.
TEST_F(CPannesTest, OutOfMemoryAnswersAcrossTheBoundary)
{
    CHoteComposante Composante;
    {
        CGardePanne Garde(PANNE_MEMOIRE, 1);
        ASSERT_TRUE(Composante.bOuvre(sChemin("QZEssai.so"))) << Composante.sGetErreur();
        EXPECT_GT(Garde.nDesarme(), 0u) << "the allocator was never asked for";
    }
    const stEntreesComposante& Entrees = Composante.Entrees();
    stBlocServicesHote Bloc{16, VM().hGetModule(), 4, 0};
    {
        CGardePanne Garde(PANNE_MEMOIRE, 1);
        EXPECT_EQ(Entrees.pfnExecution(EXECUTION_SERVICES, &Bloc), 0);
        EXPECT_EQ(Entrees.pfnQueryProxy(PROXY_COMPOSANTE), nullptr);
        EXPECT_EQ(Garde.nDesarme(), 2u);
    }
    EXPECT_TRUE(Evenements("Execution 3053").empty()) << "no host value read";
    EXPECT_EQ(Entrees.pfnExecution(EXECUTION_SERVICES, &Bloc), 1);
    EXPECT_FALSE(Evenements("Execution 3053").empty()) << "bound on the next call";
    void* pComposante = Entrees.pfnQueryProxy(PROXY_COMPOSANTE);
    ASSERT_NE(pComposante, nullptr);
    nAppelleSlot<int32_t>(pComposante, SLOT_LIBERE);
    EXPECT_EQ(Entrees.pfnExecution(EXECUTION_FIN_SERVICES, nullptr), 1);
    Composante.Decharge(false);
}

// A join the heap cuts short answers nothing, never the length of a part of the text.
TEST_F(CPannesTest, JoinCutShortByTheHeapAnswersNothing)
{
    CHoteComposante Composante;
    ASSERT_TRUE(Composante.bCharge(sChemin("QZEssai.so"))) << Composante.sGetErreur();
    const stFonctionHote* pJoint = Composante.pTrouveFonction(u"TestJoin");
    ASSERT_NE(pJoint, nullptr);
    auto Texte = [](std::u16string s) {
        stValeurHote Valeur;
        Valeur.nGenre = stValeurHote::TEXTE;
        Valeur.sTexte = std::move(s);
        return Valeur;
    };
    const long nEchecs = ParcoursPannes(PANNE_MEMOIRE, [&] {
        stResultatHote Resultat;
        std::string sErreur;
        EXPECT_TRUE(Composante.bAppelle(*pJoint, {Texte(u","), Texte(u"ab"), Texte(u"cde")},
                                        Resultat, sErreur))
            << sErreur;
        EXPECT_TRUE(Resultat.nEntier == 7 || Resultat.nEntier == 0) << Resultat.nEntier;
        return Resultat.nEntier == 7;
    });
    EXPECT_GT(nEchecs, 0);
}
} // namespace
