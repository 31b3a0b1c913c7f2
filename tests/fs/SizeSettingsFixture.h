#pragma once

#include "FormatSettings.h"

#include <gtest/gtest.h>

// Number texts depend on the format settings: the size tests run under
// settings of their own and put the previous ones back afterwards.
class SizeSettingsFixture : public ::testing::Test {
protected:
    static TFormatSettings English()
    {
        TFormatSettings s;
        s.DecimalSeparator = '.';
        s.ThousandSeparator = ',';
        return s;
    }
    static TFormatSettings German()
    {
        TFormatSettings s;
        s.DecimalSeparator = ',';
        s.ThousandSeparator = '.';
        return s;
    }
    void SetUp() override
    {
        fSaved = FormatSettings();
        SetFormatSettings(English());
    }
    void TearDown() override { SetFormatSettings(fSaved); }

private:
    TFormatSettings fSaved;
};
