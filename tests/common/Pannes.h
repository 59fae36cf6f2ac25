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

// A part of a walk, so that a long walk runs as several tests: the steps from nPremiere to
// nDerniere (0: to the end of the sequence) in one mode. Every part starts from the state the
// whole walk starts from; the parts of one walk must follow each other without a gap.
struct stTranchePannes
{
    eModePanne nMode;
    long nPremiere;
    long nDerniere;
};

// Runs corps with the kind armed at each step of the part in turn, stopping early when a run
// injects nothing. corps answers true when the sequence succeeded and false for a failure it
// found clean (its own expectations say what clean is); it must give back what it took. Every
// run must leave the blocks and modules as it found them, and a run with nothing injected must
// succeed. A first run with nothing armed settles what stays for the process. Answers the number
// of failing steps. apres runs after each run, the kind switched off: it checks what the run left
// (stores, files) and may put things back for the next run. A part that does not start at step 1
// must find its first step inside the sequence, or the parts no longer cover it.
template <typename F, typename G>
long ParcoursTranchePannesPuis(ePanne nGenre, const stTranchePannes& tranche, F&& corps, G&& apres,
                               long nEtapesMax = 20000)
{
    EXPECT_TRUE(corps()) << "the sequence fails with nothing injected";
    apres();
    long nEtapesEchec = 0;
    const long nDerniere = tranche.nDerniere != 0 ? tranche.nDerniere : nEtapesMax;
    long nEtape = tranche.nPremiere;
    for (; nEtape <= nDerniere; ++nEtape)
    {
        SCOPED_TRACE(std::string(PlatformNomPanne(nGenre)) + " fault, " +
                     (tranche.nMode == PANNE_UNE_FOIS ? "once" : "persistent") + ", step " +
                     std::to_string(nEtape));
        const unsigned long nBlocs = PlatformBlocsVivants();
        const unsigned long nModules = PlatformModulesCharges();
        CGardePanne Garde(nGenre, nEtape, tranche.nMode);
        const bool bReussi = corps();
        const unsigned long nInjectees = Garde.nDesarme();
        apres();
        EXPECT_EQ(PlatformBlocsVivants(), nBlocs) << "blocks left behind";
        EXPECT_EQ(PlatformModulesCharges(), nModules) << "modules left loaded";
        if (nInjectees == 0)
        {
            EXPECT_TRUE(bReussi) << "failed with nothing injected";
            EXPECT_TRUE(nEtape == 1 || nEtape > tranche.nPremiere)
                << "the sequence ends before this part starts";
            break;
        }
        nEtapesEchec += bReussi ? 0 : 1;
        if (::testing::Test::HasFatalFailure())
            return nEtapesEchec;
    }
    if (tranche.nDerniere == 0)
    {
        EXPECT_LE(nEtape, nEtapesMax) << "the sequence never ran out of steps";
    }
    return nEtapesEchec;
}

// A long walk as four tests: part 0 and 1 are the steps up to nMilieu and after it once, 2 and 3
// the same persistent.
inline stTranchePannes TranchePannes(int nPartie, long nMilieu)
{
    const eModePanne nMode = nPartie < 2 ? PANNE_UNE_FOIS : PANNE_PERSISTANTE;
    return nPartie % 2 == 0 ? stTranchePannes{nMode, 1, nMilieu}
                            : stTranchePannes{nMode, nMilieu + 1, 0};
}

// The name of a part in a test's name.
inline std::string NomTranchePannes(int nPartie)
{
    return std::string(nPartie < 2 ? "once" : "persistent") +
           (nPartie % 2 == 0 ? "_first" : "_rest");
}

// The whole walk: every step in each mode.
template <typename F, typename G>
long ParcoursPannesPuis(ePanne nGenre, F&& corps, G&& apres, long nEtapesMax = 20000)
{
    long nEtapesEchec = 0;
    for (eModePanne nMode : {PANNE_UNE_FOIS, PANNE_PERSISTANTE})
    {
        nEtapesEchec += ParcoursTranchePannesPuis(nGenre, {nMode, 1, 0}, corps, apres, nEtapesMax);
        if (::testing::Test::HasFatalFailure())
            break;
    }
    return nEtapesEchec;
}

template <typename F> long ParcoursPannes(ePanne nGenre, F&& corps, long nEtapesMax = 20000)
{
    return ParcoursPannesPuis(
        nGenre, std::forward<F>(corps), [] {}, nEtapesMax);
}
