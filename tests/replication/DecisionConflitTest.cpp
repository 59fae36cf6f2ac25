// The decisions of an application, row by row: whether a received operation is applied and with
// which conflict, and whether a received deletion removes the local record.
#include <CApplicationEchange.h>
#include <CComposanteReplication.h>

#include <gtest/gtest.h>

namespace
{
constexpr bool A = true;  // exchange made by a subscriber
constexpr bool M = false; // exchange made by the master

// What this side knows of the record: here or not (stamp a), held by the partner when it last
// heard from this side, changed here since, and whether the version received is one already known.
constexpr stEtatLocal INCHANGE{true, 100, true, false, false};
constexpr stEtatLocal MODIFIE{true, 300, true, true, false};
constexpr stEtatLocal NOUVEAU_ICI{true, 300, false, true, false};
constexpr stEtatLocal SUPPRIME_ICI{false, 0, true, true, false};
constexpr stEtatLocal ABSENT{false, 0, false, false, false};
constexpr stEtatLocal DEJA_RECU{true, 300, true, true, true};
constexpr stEtatLocal DEJA_RECU_SUPPRIME{false, 0, true, true, true};

TEST(DecisionConflitTest, EveryRowOfTheDecision)
{
    struct stCas
    {
        stEtatLocal Local;
        uint32_t s;
        int32_t nPolitique;
        bool bCoteA;
        bool bApplique;
        int32_t nConflit;
    };
    const stCas tabCas[] = {
        // Changed on one side only: the partner's version is taken, whatever its stamp.
        {ABSENT, 50, POLITIQUE_MAITRE, M, true, CONFLIT_AUCUN},
        {ABSENT, 50, POLITIQUE_ABONNE, A, true, CONFLIT_AUCUN},
        {INCHANGE, 50, POLITIQUE_PLUS_RECENT, A, true, CONFLIT_AUCUN},
        // A version sent again is no change, whatever happened to the record here.
        {DEJA_RECU, 400, POLITIQUE_MAITRE, M, false, CONFLIT_AUCUN},
        {DEJA_RECU_SUPPRIME, 400, POLITIQUE_ABONNE, A, false, CONFLIT_AUCUN},
        // Changed on both sides: the policy decides.
        {MODIFIE, 250, POLITIQUE_MAITRE, M, true, CONFLIT_MODIFICATION},
        {MODIFIE, 400, POLITIQUE_MAITRE, A, false, CONFLIT_MODIFICATION},
        {MODIFIE, 250, POLITIQUE_ABONNE, A, true, CONFLIT_MODIFICATION},
        {NOUVEAU_ICI, 400, POLITIQUE_ABONNE, M, false, CONFLIT_MODIFICATION},
        {MODIFIE, 400, POLITIQUE_PLUS_RECENT, M, true, CONFLIT_MODIFICATION},
        {MODIFIE, 250, POLITIQUE_PLUS_RECENT, A, false, CONFLIT_MODIFICATION},
        {MODIFIE, 301, 4, A, true, CONFLIT_MODIFICATION},
        {MODIFIE, 300, 0, M, false, CONFLIT_MODIFICATION},
        // Deleted here, changed there: the deletion wins under the policy of the most recent.
        {SUPPRIME_ICI, 500, POLITIQUE_MAITRE, M, true, CONFLIT_SUPPRESSION},
        {SUPPRIME_ICI, 500, POLITIQUE_MAITRE, A, false, CONFLIT_SUPPRESSION},
        {SUPPRIME_ICI, 500, POLITIQUE_ABONNE, A, true, CONFLIT_SUPPRESSION},
        {SUPPRIME_ICI, 500, POLITIQUE_PLUS_RECENT, A, false, CONFLIT_SUPPRESSION},
        // Comparisons are unsigned.
        {{true, 0x80000000u, true, true, false}, 0x90000000u, 3, M, true, CONFLIT_MODIFICATION},
    };
    for (const stCas& Cas : tabCas)
    {
        const stDecision D = nDecideConflit(Cas.Local, Cas.s, Cas.nPolitique, Cas.bCoteA);
        EXPECT_EQ(D.bApplique, Cas.bApplique)
            << Cas.Local.bTrouve << Cas.Local.bBase << Cas.Local.bChange << Cas.Local.bConnu
            << " a=" << Cas.Local.a << " s=" << Cas.s << " P=" << Cas.nPolitique
            << " A=" << Cas.bCoteA;
        EXPECT_EQ(D.nConflit, Cas.nConflit) << Cas.Local.a << " " << Cas.s;
    }
}

// Without one of the three policies (none, or a filter procedure's), and in a recreated
// subscriber's first exchange, the stamps decide: a local stamp a against the exchange's
// acknowledged time b, then against the received stamp s. D is what a procedure is preset to.
TEST(DecisionConflitTest, TheStampsDecideWithoutAPolicyAndAfterARecreation)
{
    constexpr uint8_t AJOUT = OPERATION_AJOUT;
    constexpr uint8_t MODIF = OPERATION_MODIFICATION;
    constexpr uint32_t b = 200;
    struct stCas
    {
        bool bTrouve;
        uint32_t a;
        uint8_t nType;
        uint32_t s;
        int32_t nPolitique;
        bool bCoteA;
        bool bApplique;
        int32_t nConflit;
    };
    const stCas tabCas[] = {
        // Not here: added; a modification is a conflict, taken from a subscriber only when made
        // after b.
        {false, 0, AJOUT, 50, 0, M, true, CONFLIT_AUCUN},
        {false, 0, AJOUT, 50, 4, A, true, CONFLIT_AUCUN},
        {false, 0, MODIF, 500, 4, M, false, CONFLIT_SUPPRESSION},
        {false, 0, MODIF, 201, 0, A, true, CONFLIT_SUPPRESSION},
        {false, 0, MODIF, 200, 4, A, false, CONFLIT_SUPPRESSION},
        // Not changed here after b: the newer stamp, no conflict (a version already known
        // included: not taken).
        {true, 100, MODIF, 150, 4, A, true, CONFLIT_AUCUN},
        {true, 100, AJOUT, 100, 0, M, false, CONFLIT_AUCUN},
        {true, 200, MODIF, 150, 0, A, false, CONFLIT_AUCUN},
        {true, 200, AJOUT, 201, 4, M, true, CONFLIT_AUCUN},
        // Changed here after b: a conflict, the newer stamp.
        {true, 300, MODIF, 400, 4, A, true, CONFLIT_MODIFICATION},
        {true, 300, MODIF, 300, 4, M, false, CONFLIT_MODIFICATION},
        {true, 300, AJOUT, 250, 0, A, false, CONFLIT_MODIFICATION},
        // ... settled by policies 1 and 2 (a recreated subscriber's first exchange).
        {true, 300, AJOUT, 250, POLITIQUE_MAITRE, M, true, CONFLIT_MODIFICATION},
        {true, 300, AJOUT, 400, POLITIQUE_MAITRE, A, false, CONFLIT_MODIFICATION},
        {true, 300, AJOUT, 250, POLITIQUE_ABONNE, A, true, CONFLIT_MODIFICATION},
        {true, 300, AJOUT, 400, POLITIQUE_ABONNE, M, false, CONFLIT_MODIFICATION},
        {true, 300, AJOUT, 250, POLITIQUE_PLUS_RECENT, M, false, CONFLIT_MODIFICATION},
        {true, 150, AJOUT, 100, POLITIQUE_MAITRE, M, false, CONFLIT_AUCUN},
        {true, 150, AJOUT, 160, POLITIQUE_ABONNE, M, true, CONFLIT_AUCUN},
        // Comparisons are unsigned.
        {true, 0x80000000u, MODIF, 0x90000000u, 0, M, true, CONFLIT_MODIFICATION},
    };
    for (const stCas& Cas : tabCas)
    {
        const stDecision D = nDecideParEstampilles(Cas.bTrouve, Cas.a, b, Cas.nType, Cas.s,
                                                   Cas.nPolitique, Cas.bCoteA);
        EXPECT_EQ(D.bApplique, Cas.bApplique)
            << Cas.bTrouve << " a=" << Cas.a << " type=" << int{Cas.nType} << " s=" << Cas.s
            << " P=" << Cas.nPolitique << " A=" << Cas.bCoteA;
        EXPECT_EQ(D.nConflit, Cas.nConflit) << Cas.bTrouve << " a=" << Cas.a << " s=" << Cas.s;
    }
}

TEST(DecisionConflitTest, EveryRuleOfTheDeletions)
{
    struct stCas
    {
        stEtatLocal Local;
        int32_t nPolitique, nSens;
        bool bCoteA;
        bool bSupprime;
    };
    const stCas tabCas[] = {
        {ABSENT, 3, 3, A, false},
        // A record the partner never had here is not the one it deleted.
        {NOUVEAU_ICI, POLITIQUE_PLUS_RECENT, 3, M, false},
        // Unchanged here: deleted, unless the file does not take that direction.
        {INCHANGE, 3, SENS_VERS_ABONNE, A, false},
        {INCHANGE, 3, SENS_VERS_MAITRE, M, false},
        {INCHANGE, POLITIQUE_MAITRE, SENS_VERS_MAITRE, A, true},
        // Without one of the three policies, the procedure decides from a refusal (no policy:
        // the record stays).
        {INCHANGE, 0, 3, M, false},
        {INCHANGE, 4, 3, A, false},
        // Changed here: the policy decides, the deletion winning under the most recent.
        {MODIFIE, POLITIQUE_MAITRE, 3, A, false},
        {MODIFIE, POLITIQUE_MAITRE, 3, M, true},
        {MODIFIE, POLITIQUE_ABONNE, 3, A, true},
        {MODIFIE, POLITIQUE_ABONNE, 3, M, false},
        {MODIFIE, POLITIQUE_PLUS_RECENT, 3, A, true},
        {MODIFIE, POLITIQUE_PLUS_RECENT, SENS_VERS_ABONNE, M, true},
        {MODIFIE, 4, 3, A, false},
    };
    for (const stCas& Cas : tabCas)
        EXPECT_EQ(bDecideSuppression(Cas.Local, Cas.nPolitique, Cas.nSens, Cas.bCoteA),
                  Cas.bSupprime)
            << Cas.Local.bTrouve << Cas.Local.bBase << Cas.Local.bChange << " P=" << Cas.nPolitique
            << " sens=" << Cas.nSens << " A=" << Cas.bCoteA;
}
} // namespace
