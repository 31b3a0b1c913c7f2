#include "TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Every test program has a Qt application object on its main thread, as both
// programs do, so that code that hands work to the main thread can be tested.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnv::setup();
    int rc = 0;
    {
        QCoreApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    TestEnv::teardown();
    return rc;
}
