#pragma once

#include "PrinterHelpers.h"
#include "PrivateCupsd.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

// A print server of the program's own, without a queue until a test adds
// one: the print library keeps the first server it meets for the whole
// process, and the chart pages ask for the printer whenever they update.
class TPrintServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Server = std::make_unique<PrivateCupsd>();
        if (!Server->Start(Why)) {
            Server.reset();
            return;
        }
    }
    void TearDown() override
    {
        TKovPrinter::Reset();
        Server.reset();
        qunsetenv("CUPS_SERVER");
    }
    std::unique_ptr<PrivateCupsd> Server;
    QString Why;
};

inline TPrintServerEnvironment* const PrintServer = static_cast<TPrintServerEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new TPrintServerEnvironment));
