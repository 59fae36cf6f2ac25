// A device root of each test's own, below the program's: the launcher's tests install and
// download into the device's own folders, and tests of one program run in parallel.
#pragma once

#include <platform/DeviceRoot.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class FixtureRacineEssai : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const std::string gsRacineProgramme = PlatformRacineDevice();
        m_sRacine = gsRacineProgramme + "/" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(m_sRacine);
        std::filesystem::create_directories(m_sRacine);
        setenv("QZ_DEVICE_ROOT", m_sRacine.c_str(), 1);
    }

    std::string m_sRacine;
};
