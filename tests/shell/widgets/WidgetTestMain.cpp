#include "TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

// The widget tests run with a full application object, as the GUI does.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnv::setup();
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    TestEnv::teardown();
    return rc;
}
