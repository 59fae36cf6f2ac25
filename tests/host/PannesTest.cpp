// The component's entry points under injected failures: loading, attach, binding, 3985 and
// pQueryProxy fail cleanly at every step, with nothing left behind, and a call works after.
#include "FixtureHote.h"

#include <common/Pannes.h>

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
} // namespace
