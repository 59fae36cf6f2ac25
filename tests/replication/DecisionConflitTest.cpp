// The decisions of an application, row by row: whether a received operation is applied and with
// which conflict, and whether a received deletion removes the local record.
#include <CApplicationEchange.h>
#include <CComposanteReplication.h>

#include <gtest/gtest.h>

namespace
{
constexpr bool A = true;  // exchange made by a subscriber
constexpr bool M = false; // exchange made by the master

TEST(DecisionConflitTest, EveryRowOfTheDecision)
{
    struct stCas
    {
        bool bTrouve;
        uint32_t a, b;
        uint8_t nType;
        uint32_t s;
        int32_t nPolitique;
        bool bCoteA;
        bool bApplique;
        int32_t nConflit;
    };
    const stCas tabCas[] = {
        // Not found here: added, unless it modifies a record gone here.
        {false, 0, 100, OPERATION_AJOUT, 50, 1, M, true, CONFLIT_AUCUN},
        {false, 0, 100, OPERATION_ETAT_2, 50, 1, A, true, CONFLIT_AUCUN},
        {false, 0, 100, OPERATION_MODIFICATION, 500, 1, M, false, CONFLIT_SUPPRESSION},
        {false, 0, 100, OPERATION_MODIFICATION, 500, 1, A, true, CONFLIT_SUPPRESSION},
        {false, 0, 100, OPERATION_MODIFICATION, 100, 1, A, false, CONFLIT_SUPPRESSION},
        // Found, unchanged here since the partner's exchange: the newer stamp wins.
        {true, 100, 100, OPERATION_MODIFICATION, 101, 1, M, true, CONFLIT_AUCUN},
        {true, 100, 200, OPERATION_MODIFICATION, 100, 2, A, false, CONFLIT_AUCUN},
        // Changed on both sides: the policy decides.
        {true, 300, 200, OPERATION_MODIFICATION, 250, POLITIQUE_MAITRE, M, true,
         CONFLIT_MODIFICATION},
        {true, 300, 200, OPERATION_MODIFICATION, 400, POLITIQUE_MAITRE, A, false,
         CONFLIT_MODIFICATION},
        {true, 300, 200, OPERATION_MODIFICATION, 250, POLITIQUE_ABONNE, A, true,
         CONFLIT_MODIFICATION},
        {true, 300, 200, OPERATION_MODIFICATION, 400, POLITIQUE_ABONNE, M, false,
         CONFLIT_MODIFICATION},
        {true, 300, 200, OPERATION_MODIFICATION, 400, POLITIQUE_PLUS_RECENT, M, true,
         CONFLIT_MODIFICATION},
        {true, 300, 200, OPERATION_MODIFICATION, 250, POLITIQUE_PLUS_RECENT, A, false,
         CONFLIT_MODIFICATION},
        {true, 300, 200, OPERATION_MODIFICATION, 301, 4, A, true, CONFLIT_MODIFICATION},
        {true, 300, 200, OPERATION_MODIFICATION, 300, 0, M, false, CONFLIT_MODIFICATION},
        // Comparisons are unsigned.
        {true, 0x80000000u, 5, OPERATION_MODIFICATION, 0x90000000u, 3, M, true,
         CONFLIT_MODIFICATION},
    };
    for (const stCas& Cas : tabCas)
    {
        const stDecision D =
            nDecideConflit(Cas.bTrouve, Cas.a, Cas.b, Cas.nType, Cas.s, Cas.nPolitique, Cas.bCoteA);
        EXPECT_EQ(D.bApplique, Cas.bApplique)
            << Cas.bTrouve << " a=" << Cas.a << " b=" << Cas.b << " s=" << Cas.s
            << " P=" << Cas.nPolitique << " A=" << Cas.bCoteA;
        EXPECT_EQ(D.nConflit, Cas.nConflit) << Cas.a << " " << Cas.s;
    }
}

TEST(DecisionConflitTest, EveryRuleOfTheDeletions)
{
    struct stCas
    {
        bool bTrouve;
        uint32_t a, b;
        int32_t nPolitique, nSens;
        bool bCoteA;
        bool bSupprime;
    };
    const stCas tabCas[] = {
        {false, 0, 100, 3, 3, A, false},
        // From a subscriber.
        {true, 50, 100, 3, SENS_VERS_ABONNE, A, false},
        {true, 50, 100, POLITIQUE_MAITRE, 3, A, true},
        {true, 100, 100, POLITIQUE_MAITRE, SENS_VERS_MAITRE, A, true},
        {true, 150, 100, POLITIQUE_MAITRE, 3, A, false},
        {true, 150, 100, POLITIQUE_ABONNE, 3, A, true},
        {true, 150, 100, POLITIQUE_PLUS_RECENT, 3, A, true},
        {true, 50, 100, 4, 3, A, false},
        // From the master.
        {true, 50, 100, 3, SENS_VERS_MAITRE, M, false},
        {true, 150, 100, POLITIQUE_MAITRE, 3, M, true},
        {true, 150, 100, POLITIQUE_PLUS_RECENT, SENS_VERS_ABONNE, M, true},
        {true, 100, 100, POLITIQUE_ABONNE, 3, M, true},
        {true, 150, 100, POLITIQUE_ABONNE, 3, M, false},
        {true, 50, 100, 0, 3, M, false},
    };
    for (const stCas& Cas : tabCas)
        EXPECT_EQ(
            bDecideSuppression(Cas.bTrouve, Cas.a, Cas.b, Cas.nPolitique, Cas.nSens, Cas.bCoteA),
            Cas.bSupprime)
            << Cas.bTrouve << " a=" << Cas.a << " P=" << Cas.nPolitique << " sens=" << Cas.nSens
            << " A=" << Cas.bCoteA;
}
} // namespace
