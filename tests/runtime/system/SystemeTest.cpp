// The rounding multiply-divide, version-1 identifiers and the shell execution wrapper.
#include <runtime/system/Systeme.h>

#include <platform/DeviceRoot.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <set>

namespace
{
TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit)
{
    struct stCas
    {
        int32_t a, b, c, nAttendu;
    };
    // Each row is a, b, c and the expected result of a * b / c rounded half away from zero. For
    // example, 7 * 3 / 2 = 10.5 gives 11, -10 / 4 = -2.5 gives -3 and 9 / 4 = 2.25 gives 2. A zero
    // divisor gives -1, and so does any result that does not fit, including exactly -2147483648.
    // -2147483648 * -1 / 2 = 1073741824 shows the product is formed in more than 32 bits.
    const stCas aCas[] = {
        {7, 3, 2, 11},
        {-7, 3, 2, -11},
        {7, -3, 2, -11},
        {-7, -3, -2, -11},
        {7, 3, -2, -11},
        {10, 1, 4, 3},
        {-10, 1, 4, -3},
        {9, 1, 4, 2},
        {1, 1, 0, -1},
        {2147483647, 2, 1, -1},
        {2147483647, 1, 1, 2147483647},
        {-2147483647, 1, 1, -2147483647},
        {-2147483647 - 1, 1, 1, -1},
        {-2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -1},
        {-2147483647 - 1, -1, 2, 1073741824},
        {2147483647, 2147483647, 2147483647, 2147483647},
        {0, 5, -3, 0},
    };
    for (const stCas& cas : aCas)
    {
        EXPECT_EQ(nMulDiv(cas.a, cas.b, cas.c), cas.nAttendu)
            << cas.a << " " << cas.b << " " << cas.c;
    }
}

TEST(UUID, Version1LayoutWithRandomPartsThatDiffer)
{
    std::array<uint8_t, 16> a{}, b{};
    ASSERT_EQ(GenereUUID(a.data()), 0);
    ASSERT_EQ(GenereUUID(b.data()), 0);
    for (const auto& u : {a, b})
    {
        // The high nibble of byte 6 holds version 1 and the top two bits of byte 8 hold the
        // variant, binary 10. The low bit of byte 10, the first node byte, is set.
        EXPECT_EQ(u[6] >> 4, 1);
        EXPECT_EQ(u[8] >> 6, 2);
        EXPECT_EQ(u[10] & 1, 1);
    }
    // Made within the same millisecond: the same time, but the clock sequence and node differ.
    EXPECT_NE(std::vector<uint8_t>(a.begin() + 8, a.end()),
              std::vector<uint8_t>(b.begin() + 8, b.end()));

    // The time fields hold 100-ns steps since 1582-10-15: today lies after 2020-01-01.
    const uint64_t nTemps =
        (static_cast<uint64_t>(a[6] & 0x0F) << 56) | (static_cast<uint64_t>(a[7]) << 48) |
        (static_cast<uint64_t>(a[4]) << 40) | (static_cast<uint64_t>(a[5]) << 32) |
        (static_cast<uint64_t>(a[0]) << 24) | (static_cast<uint64_t>(a[1]) << 16) |
        (static_cast<uint64_t>(a[2]) << 8) | a[3];
    // nTemps rebuilds the 60-bit time: the low nibble of byte 6 and byte 7 on top, bytes 4 and 5
    // in the middle and bytes 0 to 3 at the bottom. The upper bound allows a hundred years past
    // n2020.
    const uint64_t n2020 = 0x01B21DD213814000ull + 1577836800ull * 10000000ull;
    EXPECT_GT(nTemps, n2020);
    EXPECT_LT(nTemps, n2020 + 100ull * 365 * 86400 * 10000000ull);

    std::set<std::array<uint8_t, 16>> tous;
    // A thousand identifiers made one after another must all differ, since the set keeps only
    // distinct ones.
    for (int i = 0; i < 1000; ++i)
    {
        std::array<uint8_t, 16> u{};
        GenereUUID(u.data());
        tous.insert(u);
    }
    EXPECT_EQ(tous.size(), 1000u);
}

TEST(ShellExecute, SuccessWithoutInstanceAnswers33AndFailureZero)
{
    // Copies a program that exits with success to the native path of "\vrai.exe" and makes it
    // executable, so that launching it can succeed.
    const std::string sProgramme = PlatformCheminNatif(u"\\vrai.exe");
    std::filesystem::copy_file("/bin/true", sProgramme,
                               std::filesystem::copy_options::overwrite_existing);
    chmod(sProgramme.c_str(), 0755);
    // A success answers a value above 32, here 33 with no instance handle. A missing file gives 0,
    // and so does the "print" verb on a program that exists.
    EXPECT_EQ(nShellExecute(nullptr, nullptr, u"\\vrai.exe", u"-x \"a b\"", nullptr, SW_SHOW), 33);
    EXPECT_EQ(nShellExecute(nullptr, u"open", u"\\absent.exe", nullptr, nullptr, SW_SHOW), 0);
    EXPECT_EQ(nShellExecute(nullptr, u"print", u"\\vrai.exe", nullptr, nullptr, SW_SHOW), 0);
    std::filesystem::remove(sProgramme);
}
} // namespace
