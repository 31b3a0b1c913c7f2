#include "TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

// The widget tests run with a full application object, as the GUI does.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Off screen unless a display was asked for (the screenshots under Xvfb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnv::setup();
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    TestEnv::teardown();
    return rc;
}
