#include "TestEnv.h"
#include "WidgetTestUtils.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

// The widget tests run in a QApplication, as the GUI does. A guard fails any
// test whose modal dialog stays open for seconds and closes it, so that a
// dialog nobody answers cannot hang the run.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnv::setup();
    // Listing the tests (ctest's discovery) needs no display either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("Harrowmere"));
        WidgetTest::InstallModalGuard(5000);
        rc = RUN_ALL_TESTS();
    }
    TestEnv::teardown();
    return rc;
}
