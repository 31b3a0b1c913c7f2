#include "TestEnv.h"

#ifdef HM_TEST_WIDGET_APPLICATION
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QGuiApplication>
using TTestApplication = QGuiApplication;
#endif

#include <gtest/gtest.h>

// Reports and the clipboard need a GUI application (fonts, clipboard), the
// export controls a widget application; on the offscreen platform neither
// needs a display.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnv::setup();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        TTestApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("Harrowmere"));
        rc = RUN_ALL_TESTS();
    }
    TestEnv::teardown();
    return rc;
}
