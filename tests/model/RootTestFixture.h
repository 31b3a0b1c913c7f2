#pragma once

// The settings every root test runs under: UTC, invariant formats and the
// default root options; the formats and options are restored afterwards.
#include "FormatSettings.h"
#include "RootOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

class TRootTestFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC0", 1);
        tzset();
        saved = FormatSettings();
        SetFormatSettings(TFormatSettings::Invariant());
        TRootOptions::SetSource(nullptr);
    }
    void TearDown() override
    {
        TRootOptions::SetSource(nullptr);
        SetFormatSettings(saved);
    }

    TFormatSettings saved;
};
