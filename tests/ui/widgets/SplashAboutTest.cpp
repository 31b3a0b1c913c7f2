/*
 * Covers the static calls that show, update and hide the splash screen, and the about box with its
 * links. Both hang on replaceable static functions: CommandLineArguments decides whether a splash
 * may appear, and TDialog::OpenAddress receives the addresses that the links open. The about box
 * is examined from OnShow, which gets the form while Execute is running, and a posted accept then
 * ends the dialog.
 */
#include "AboutBox.h"
#include "Dialog.h"
#include "GlobalOptions.h"
#include "SplashScreen.h"
#include "WidgetTestUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The replaced functions are static and outlive a test, so TearDown puts them back, even after an
// ASSERT has left the test early.
class SplashAndAbout : public ::testing::Test {
protected:
    void TearDown() override
    {
        TKovGlobalOptions::CommandLineArguments = [] { return QCoreApplication::arguments(); };
        TSplashScreen::Hide(0);
        TDialog::OpenAddress = fOpenAddress;
    }
    // Initialized when the fixture is built, so it holds the handler from before the test body
    // replaces it.
    std::function<bool(const QString&)> fOpenAddress = TDialog::OpenAddress;
    static void SetArgs(const QStringList& args)
    {
        // The program name comes first, as in QCoreApplication::arguments(), so the switches start
        // at index 1. The list is captured by copy because the function is called later.
        TKovGlobalOptions::CommandLineArguments = [args] { return QStringList{"program"} + args; };
    }
};

} // namespace

TEST_F(SplashAndAbout, SwitchesKeepTheSplashAway)
{
    // Slash and dash both introduce a switch, and "-NOGUI" is accepted in capitals. After any of
    // these, showing and setting a message leave no form behind.
    for (const char* s : {"/nosplash", "-NOGUI", "-InstallCertificate"}) {
        SetArgs({s});
        TSplashScreen::InitSplashScreen();
        TSplashScreen::Show();
        TSplashScreen::ShowStatusMessage("ignored");
        EXPECT_EQ(TSplashScreen::Form(), nullptr) << s;
    }
}

TEST_F(SplashAndAbout, SplashShowsAndHides)
{
    SetArgs({});
    TSplashScreen::Show();
    TSplashForm* form = TSplashScreen::Form();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->StatusMessage(), "Loading...");
    EXPECT_EQ(form->Title(), QApplication::applicationName());
    EXPECT_TRUE(form->VersionText().startsWith("Version: "));
    TSplashScreen::ShowStatusMessage("Reading options");
    EXPECT_EQ(form->StatusMessage(), "Reading options");
    // The form is gone as soon as this returns, so the form pointer is not used again below.
    TSplashScreen::Hide(-1);
    EXPECT_EQ(TSplashScreen::Form(), nullptr);
    TSplashScreen::Hide(-1); // nothing left to hide
    TSplashScreen::Show();
    // A positive delay only starts the timer, so the form still exists right after the call.
    TSplashScreen::Hide(30);
    EXPECT_TRUE(TSplashScreen::Form());
    // The delay's timer fires once events run; a loaded machine may run
    // them late.
    EXPECT_TRUE(WidgetTest::WaitFor([] { return TSplashScreen::Form() == nullptr; }, 10000));
}

TEST_F(SplashAndAbout, AboutBoxRowsAndLinks)
{
    QStringList opened;
    TDialog::OpenAddress = [&](const QString& a) {
        opened << a;
        return true;
    };
    TKovAboutBox box;
    box.EMail = "help@example.org";
    box.ProductHomeUrl = "https://example.org/product";
    // Blanks count as no text, and the form's plain text field stays hidden.
    box.AdditionalCopyRightText = "   ";
    box.OnShow = [&](TKovAboutForm* form) {
        auto* link = form->findChild<QLabel*>("ProductHomeLink");
        // Asks whether the link would show once the form does, so the answer does not depend on
        // the form being on screen yet.
        EXPECT_TRUE(link->isVisibleTo(form));
        EXPECT_TRUE(link->text().contains("https://example.org/product"));
        EXPECT_FALSE(form->findChild<QPlainTextEdit*>()->isVisibleTo(form));
        form->EMailClick();
        form->SupportClick();
        // Makes the mail label the target of the next two calls: the first opens the same address
        // as EMailClick, the second copies it without "mailto:".
        form->LinkContextPopup(form->findChild<QLabel*>("EMail"), QPoint(), false);
        form->OpenURL1Click();
        form->CopyURL1Click();
        // Posted rather than called, so that it takes effect in the dialog's event loop.
        QTimer::singleShot(0, form, &QDialog::accept);
    };
    box.Execute();
    // No label was set, so the address serves as its own label.
    EXPECT_EQ(box.ProductHomeLabel, "https://example.org/product");
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened[0].startsWith("mailto:help@example.org?subject=Help%20request%20for%20")) << opened[0].toStdString();
    EXPECT_TRUE(opened[1].contains("/customers/contact.php?language=EN&article_no=" +
                                   QString::number(GetInternalProductNumber()) + "&version_no="));
    EXPECT_EQ(opened[2], opened[0]);
    EXPECT_EQ(QApplication::clipboard()->text(), "help@example.org");

    TKovAboutBox bare;
    bare.OnShow = [](TKovAboutForm* form) {
        EXPECT_FALSE(form->findChild<QLabel*>("ProductHomeLink")->isVisibleTo(form));
        QTimer::singleShot(0, form, &QDialog::accept);
    };
    bare.Execute();
}

TEST_F(SplashAndAbout, LongTitlesWrap)
{
    // The form takes its title from the application name when it is built. The name is therefore
    // changed before the first form and put back before the second.
    const QString name = QApplication::applicationName();
    QApplication::setApplicationName(QString("Harrowmere Storage Reporting Enterprise Edition for Large Networks"));
    TKovAboutForm form;
    EXPECT_TRUE(form.findChild<QLabel*>("ProductNameLabel")->wordWrap());
    QApplication::setApplicationName(name);
    TKovAboutForm shortForm;
    EXPECT_FALSE(shortForm.findChild<QLabel*>("ProductNameLabel")->wordWrap());
}
