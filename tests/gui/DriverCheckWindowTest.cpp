// The main window set for a database whose driver is not installed.
#include "MainWindowTestState.h"

#include "CancelledOptionsScope.h"
#include "ConnectionString.h"
#include "DatabaseConnection.h"
#include "WidgetTestUtils.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

class DriverCheckWindow : public ::testing::Test, protected TMainWindowTestState {
protected:
    void SetUp() override
    {
        SetUpWindowState("driver-check");
        fOldOdbc = qgetenv("ODBCSYSINI");
        const QString odbc = base + "/odbc";
        TestEnv::writeFile(odbc + "/odbcinst.ini", "");
        qputenv("ODBCSYSINI", odbc.toLocal8Bit());
    }
    void TearDown() override
    {
        TearDownWindowState();
        if (fOldOdbc.isNull())
            qunsetenv("ODBCSYSINI");
        else
            qputenv("ODBCSYSINI", fOldOdbc);
    }
    int Warnings() const
    {
        int n = 0;
        for (const TDialogRequest& r : presenter->requests)
            n += TScriptedPresenter::Texts(r).contains("\"tdsodbc\"") ? 1 : 0;
        return n;
    }
    TCancelledOptionsScope cancelledOptions;
    QByteArray fOldOdbc;
};

} // namespace

// SQL Server without FreeTDS: the warning naming the package shows once, no
// connection is tried and the window stays empty.
TEST_F(DriverCheckWindow, ASqlServerConnectionWithoutFreeTDSWarnsOnceAndLeavesTheWindowEmpty)
{
    const QString cs =
        BuildConnectionString(MS_SQL_SERVER, "127.0.0.1", false, false, 0, "", "scans", "gui-secret", "scanner");
    options().WriteConnectionString(cs, true);
    form = std::make_unique<TMainForm>(&options());
    form->show();
    WidgetTest::Idle(1500);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(form->Database()->MissingComponentsFor(), cs);
    EXPECT_FALSE(form->Database()->ConnectionInitialized());
    EXPECT_FALSE(form->Connected());
    EXPECT_EQ(form->CurrentRoot(), nullptr);
    // The idle handler and later calls try again only silently.
    form->Database()->ApplicationIdle();
    WidgetTest::Idle(500);
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(presenter->requests.size(), 1);
    for (const TDialogRequest& r : presenter->requests)
        EXPECT_FALSE(TScriptedPresenter::Texts(r).contains("gui-secret"));
}
