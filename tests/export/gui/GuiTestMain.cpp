#include "TestEnv.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Reports and the clipboard need a GUI application (fonts, clipboard); on
// the offscreen platform it needs no display.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnv::setup();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QGuiApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("Harrowmere"));
        rc = RUN_ALL_TESTS();
    }
    TestEnv::teardown();
    return rc;
}
