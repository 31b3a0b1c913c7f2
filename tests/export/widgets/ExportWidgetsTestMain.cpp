#include "TestEnv.h"

#include <QApplication>

#include <gtest/gtest.h>

// The export controls run in a QApplication, as in the GUI; offscreen.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnv::setup();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("Harrowmere"));
        rc = RUN_ALL_TESTS();
    }
    TestEnv::teardown();
    return rc;
}
