/*
 * Runs the printer helpers against a private print server, first without any queue and then with
 * one that writes its jobs to files. The server is shared by the whole suite, while the helpers'
 * own state is reset before and after each test. A job goes from StartPrintJob through the shared
 * painter to EndPrintJob, and the test then waits for the server's output files.
 */
#include "PrinterHelpers.h"

#include "Dialog.h"
#include "PrivateCupsd.h"
#include "QtDialogPresenter.h"
#include "WidgetTestUtils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

using WidgetTest::OnNextModal;

namespace {

// One print server for the suite, started without a queue: the print
// library keeps the first server it meets for the whole process.
class Printers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gServer = new PrivateCupsd;
        // If the server does not start, the pointer stays null and gWhy keeps the reason, so the
        // tests are skipped with that text instead of failing.
        if (!gServer->Start(gWhy)) {
            delete gServer;
            gServer = nullptr;
            return;
        }
    }
    static void TearDownTestSuite()
    {
        delete gServer;
        gServer = nullptr;
    }
    void SetUp() override
    {
        if (!gServer)
            GTEST_SKIP() << gWhy.toStdString();
        TKovPrinter::Reset();
    }
    void TearDown() override
    {
        TKovPrinter::Reset();
        TDialog::SetPresenter(nullptr);
    }
    static PrivateCupsd* gServer;
    static QString gWhy;
    PrivateCupsd& fServer = *gServer;
};

PrivateCupsd* Printers::gServer = nullptr;
QString Printers::gWhy;

} // namespace

// Relies on the shared server having no queue yet, so it has to stay ahead of the test that adds
// one; Google Test runs a suite in the order of definition unless told to shuffle.
TEST_F(Printers, WithoutAQueueNothingIsAvailable)
{
    EXPECT_FALSE(TKovPrinter::PrinterAvailable(false)); // no message
    // The name is an output parameter that is left as it was when there is no default printer, so
    // the caller's own text survives.
    QString name = "unchanged";
    TKovPrinter::GetDefaultPrinterName(name);
    EXPECT_EQ(name, "unchanged");

    TQtDialogPresenter::Register();
    int messages = 0;
    OnNextModal([&](QWidget* w) {
        ++messages;
        for (auto* b : w->findChildren<QPushButton*>())
            if (b->text().contains("Close")) {
                b->click();
                return;
            }
        w->close();
    });
    EXPECT_FALSE(TKovPrinter::PrinterAvailable(true));
    EXPECT_EQ(messages, 1);
    EXPECT_FALSE(TKovPrinter::PrinterReady(false));
}

TEST_F(Printers, AJobArrivesUnderTheApplicationsTitle)
{
    ASSERT_TRUE(fServer.AddQueue("dump"));
    QString name;
    TKovPrinter::GetDefaultPrinterName(name);
    EXPECT_EQ(name, "dump");
    ASSERT_TRUE(TKovPrinter::PrinterReady(true));

    // Without a title of its own the job goes out under the application's name, which is what the
    // title file is compared with below.
    ASSERT_TRUE(TKovPrinter::StartPrintJob(QString()));
    EXPECT_TRUE(TKovPrinter::IsPrinting());
    EXPECT_FALSE(TKovPrinter::PrinterReady(false)); // a job is open
    TKovPrinter::Painter().drawText(100, 100, "Harrowmere");
    ASSERT_TRUE(TKovPrinter::EndPrintJob());
    EXPECT_TRUE(TKovPrinter::PrinterReady(false));

    QElapsedTimer wait;
    wait.start();
    // The server handles the job in its own time, after EndPrintJob has returned. The loop looks
    // every 50 ms for up to 20 seconds, and the short sleep after it gives the files time to be
    // filled.
    while (!QFile::exists(fServer.OutputTitle("dump")) && wait.elapsed() < 20000)
        QThread::msleep(50);
    QThread::msleep(200);
    QFile title(fServer.OutputTitle("dump"));
    ASSERT_TRUE(title.open(QIODevice::ReadOnly)) << "no job arrived";
    EXPECT_EQ(QString::fromUtf8(title.readAll()), QCoreApplication::applicationName());
    EXPECT_GT(QFile(fServer.Output("dump")).size(), 0);
}
