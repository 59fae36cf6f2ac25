#include <runtime/frame/AutresModules.h>
#include <runtime/frame/ModuleComposante.h>

#include <platform/DeviceRoot.h>
#include <platform/Module.h>

#include <gtest/gtest.h>

namespace
{
HMODULE hCharge(const char* pszFichier)
{
    return LoadLibraryW(PlatformDepuisUtf8(std::string(QZ_BIN_DIR "/") + pszFichier).c_str());
}
} // namespace

// A component driving another one hands it its own binding and starts its services; a module
// without those entry points is no failure, except when stopping services it never had.
TEST(AutresModules, ForwardsBindingAndServicesByName)
{
    HMODULE hVM = hCharge("ZN140VM.so");
    HMODULE hAutre = hCharge("QZEssai13.so");
    HMODULE hSansExports = hCharge("ModuleEssai.so");
    ASSERT_NE(hVM, nullptr);
    ASSERT_NE(hAutre, nullptr);
    ASSERT_NE(hSansExports, nullptr);

    gstModule.hModuleVM = hVM;
    gstModule.nConversionA = 2;
    gstModule.nConversionB = 2;
    EXPECT_EQ(nTransmetConversion(hAutre), 1);
    gstModule.nConversionA = 1;
    EXPECT_EQ(nTransmetConversion(hAutre), 0);
    EXPECT_EQ(nTransmetConversion(hSansExports), 1);

    EXPECT_EQ(nDemarreServicesAutre(hAutre), 1);
    EXPECT_EQ(nArreteServicesAutre(hAutre), 1);
    EXPECT_EQ(nDemarreServicesAutre(hSansExports), 1);
    EXPECT_EQ(nArreteServicesAutre(hSansExports), 0);

    gstModule = stModuleComposante();
    EXPECT_TRUE(FreeLibrary(hSansExports));
    EXPECT_TRUE(FreeLibrary(hAutre));
    EXPECT_TRUE(FreeLibrary(hVM));
}
