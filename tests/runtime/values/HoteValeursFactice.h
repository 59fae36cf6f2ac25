// A host reduced to what values ask of it: conversions between texts, integers and reals into
// the 20-byte area, their release, and a numeric factory; bound and unbound by the fixture.
#pragma once

#include <runtime/frame/ModuleComposante.h>
#include <runtime/values/CXValeur.h>

#include <gtest/gtest.h>

struct stHoteValeursFactice
{
    static int nConversions;
    static int nFins;
    static int nTextesVivants;
    static int nNumeriquesVivants;
    static int32_t nReponseForcee; // answered instead of converting when not 0
};

class FixtureHoteValeurs : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
