// Injected failures in tests: a guard that arms one kind for its lifetime, and the walk that
// fails each step of a sequence in turn and checks that every outcome is clean.
#pragma once

#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

// Arms a kind of failure until the guard goes or nDesarme is called.
class CGardePanne
{
public:
    CGardePanne(ePanne nGenre, long nEtape, eModePanne nMode = PANNE_PERSISTANTE) : m_nGenre(nGenre)
    {
        PlatformArmePanne(nGenre, nEtape, nMode);
    }
    ~CGardePanne() { PlatformDesarmePanne(m_nGenre); }
    CGardePanne(const CGardePanne&) = delete;
    CGardePanne& operator=(const CGardePanne&) = delete;

    // Switches the kind off now: the failures injected.
    unsigned long nDesarme() { return PlatformDesarmePanne(m_nGenre); }

private:
    ePanne m_nGenre;
};

// Runs corps with the kind armed at step 1, 2, ... in each mode, until a run injects nothing.
// corps answers true when the sequence succeeded and false for a failure it found clean (its own
// expectations say what clean is); it must give back what it took. Every run must leave the
// blocks and modules as it found them, and a run with nothing injected must succeed. A first run
// with nothing armed settles what stays for the process. Answers the number of failing steps.
// apres runs after each run, the kind switched off: it checks what the run left (stores, files)
// and may put things back for the next run.
template <typename F, typename G>
long ParcoursPannesPuis(ePanne nGenre, F&& corps, G&& apres, long nEtapesMax = 20000)
{
    EXPECT_TRUE(corps()) << "the sequence fails with nothing injected";
    apres();
    long nEtapesEchec = 0;
    for (eModePanne nMode : {PANNE_UNE_FOIS, PANNE_PERSISTANTE})
    {
        long nEtape = 1;
        for (; nEtape <= nEtapesMax; ++nEtape)
        {
            SCOPED_TRACE(std::string(PlatformNomPanne(nGenre)) + " fault, " +
                         (nMode == PANNE_UNE_FOIS ? "once" : "persistent") + ", step " +
                         std::to_string(nEtape));
            const unsigned long nBlocs = PlatformBlocsVivants();
            const unsigned long nModules = PlatformModulesCharges();
            CGardePanne Garde(nGenre, nEtape, nMode);
            const bool bReussi = corps();
            const unsigned long nInjectees = Garde.nDesarme();
            apres();
            EXPECT_EQ(PlatformBlocsVivants(), nBlocs) << "blocks left behind";
            EXPECT_EQ(PlatformModulesCharges(), nModules) << "modules left loaded";
            if (nInjectees == 0)
            {
                EXPECT_TRUE(bReussi) << "failed with nothing injected";
                break;
            }
            nEtapesEchec += bReussi ? 0 : 1;
            if (::testing::Test::HasFatalFailure())
                return nEtapesEchec;
        }
        EXPECT_LE(nEtape, nEtapesMax) << "the sequence never ran out of steps";
    }
    return nEtapesEchec;
}

template <typename F> long ParcoursPannes(ePanne nGenre, F&& corps, long nEtapesMax = 20000)
{
    return ParcoursPannesPuis(
        nGenre, std::forward<F>(corps), [] {}, nEtapesMax);
}
