// Calls through the virtual machine's entry points: missing ones answer 0, the mode is a byte.
#include "launcher/PointsEntreeVM.h"

#include <gtest/gtest.h>

namespace
{
uint32_t gnModeRecu = 0;

int32_t RunRes(uint8_t nMode, const char16_t*, const char16_t*, int32_t* pnCode)
{
    gnModeRecu = nMode;
    *pnCode = 7;
    return 1;
}

TEST(PointsEntreeTest, MissingEntryPointsAnswerZeroAndModeIsItsLowByte)
{
    bLiePointsEntreeVM(nullptr);
    CXBlocMemoire Bloc;
    int32_t nCode = 0;
    EXPECT_EQ(nVMListeDLL(&Bloc, nullptr), 0);
    EXPECT_EQ(nVMListeQZL(&Bloc, u"\\x"), 0);
    EXPECT_EQ(nVMDonneQZL(u"\\a", 1, 0), 0);
    EXPECT_EQ(nVMRunRes(5, u"p", u"", &nCode), 0);
    VMDonneREP(nullptr);
    VMSetParamLangue(-1);
    TermineVM(true); // no module: nothing to end

    gstPointsEntreeVM.pfnRunRes = reinterpret_cast<FARPROC>(&RunRes);
    EXPECT_EQ(nVMRunRes(0x1205, u"p", u"", &nCode), 1);
    EXPECT_EQ(gnModeRecu, 5u);
    EXPECT_EQ(nCode, 7);
    gstPointsEntreeVM = stPointsEntreeVM{};
}
} // namespace
