/*
 * Puts real task dialogs on screen through TDialog and answers them with simulated clicks and
 * keys. A test first queues a handler with OnNextModal and then makes the TDialog call, which
 * blocks until the handler has closed the dialog and then returns the answer. A handler serves one
 * dialog, so a new one is queued before each further dialog. The fixture registers the Qt
 * presenter and collects the addresses to be opened in a list, so the help button can be tested
 * without a browser.
 */
#include "CommonGlobalOptions.h"
#include "Dialog.h"
#include "QtDialogPresenter.h"
#include "TaskDialogForm.h"
#include "TestEnv.h"
#include "WidgetTestUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using WidgetTest::OnNextModal;

namespace {

class OnScreenDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        TQtDialogPresenter::Register();
        // The lambda holds this fixture's address, so TearDown must replace it before the fixture
        // is destroyed.
        TDialog::OpenAddress = [this](const QString& a) {
            opened << a;
            return true;
        };
    }
    void TearDown() override
    {
        TDialog::SetPresenter(nullptr);
        TDialog::OpenAddress = fOpenAddress;
    }
    // Copied while the fixture is built, before SetUp installs the collecting handler.
    std::function<bool(const QString&)> fOpenAddress = TDialog::OpenAddress;

    // Presses the button that answers the modal result in the next dialog.
    static void Press(TModalResult result, bool tick = false)
    {
        // Runs after Press has returned, hence the captured copies of result and tick.
        OnNextModal([=](QWidget* w) {
            auto* form = qobject_cast<TKovTaskDialogForm*>(w);
            ASSERT_TRUE(form);
            // The tick has to come before the click, because the click closes the dialog.
            if (tick)
                form->findChild<QCheckBox*>()->setChecked(true);
            // Finds standard buttons by modal result and custom ones by their number, such as 100;
            // the result is null when the dialog has no such button.
            QAbstractButton* b = form->ButtonFor(result);
            ASSERT_TRUE(b) << result;
            QTest::mouseClick(b, Qt::LeftButton);
        });
    }

    // Starts empty in each test, since a new fixture object is built for each one.
    QStringList opened;
};

} // namespace

TEST_F(OnScreenDialogs, DefaultAndPressedButtons)
{
    OnNextModal([](QWidget* w) {
        auto* form = qobject_cast<TKovTaskDialogForm*>(w);
        ASSERT_TRUE(form);
        // The default follows the drNo argument and not the order of the buttons, where Yes comes
        // first.
        EXPECT_TRUE(qobject_cast<QPushButton*>(form->ButtonFor(mrNo))->isDefault());
        EXPECT_FALSE(qobject_cast<QPushButton*>(form->ButtonFor(mrYes))->isDefault());
        EXPECT_FALSE(form->ButtonFor(mrHelp)); // not a message-box button
        EXPECT_EQ(form->findChild<QLabel*>("MainInstruction")->text(), "Delete?");
        // Enter takes the default.
        QTest::keyClick(form->ButtonFor(mrNo), Qt::Key_Return);
    });
    EXPECT_EQ(TDialog::Show("Delete?", "All of it", TKovDialogType::dtConfirmation, {dbYes, dbNo, dbHelp}, drNo), drNo);
    // Presses the button that is not the default, which shows that the answer comes from the
    // click.
    Press(mrYes);
    EXPECT_EQ(TDialog::Show("Delete?", "All of it", TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo), drYes);
}

TEST_F(OnScreenDialogs, CustomButtonsAndCommandLinks)
{
    TTaskDialogProperties p = TTaskDialogProperties::Create("Choose");
    // The number is what ShowTaskDialog returns when this button is pressed, and DefaultButton
    // refers to it too.
    p.CustomButtons()->Add("First", 100);
    p.CustomButtons()->Add("Second", 101);
    p.DefaultButton = 100;
    OnNextModal([](QWidget* w) {
        auto* form = qobject_cast<TKovTaskDialogForm*>(w);
        // Buttons added this way are ordinary push buttons; the call with caption and note lists
        // below produces command links instead.
        EXPECT_TRUE(form->findChildren<QCommandLinkButton*>().isEmpty());
        EXPECT_TRUE(qobject_cast<QPushButton*>(form->ButtonFor(100))->isDefault());
        QTest::mouseClick(form->ButtonFor(101), Qt::LeftButton);
    });
    EXPECT_EQ(TDialog::ShowTaskDialog(p), 101);

    bool state = false;
    // The two links are numbered from 100 in list order, so clicking links[1] returns 101. The
    // single note belongs to the first link. The tick reaches state through the reference once the
    // dialog has closed.
    OnNextModal([](QWidget* w) {
        auto* form = qobject_cast<TKovTaskDialogForm*>(w);
        const auto links = form->findChildren<QCommandLinkButton*>();
        ASSERT_EQ(links.size(), 2);
        EXPECT_EQ(links[0]->description(), "the note");
        form->findChild<QCheckBox*>()->setChecked(true);
        QTest::mouseClick(links[1], Qt::LeftButton);
    });
    EXPECT_EQ(TDialog::ShowTaskDialog("text", "title", "caption", diShield, {dbCancel}, {"One", "Two"}, {"the note"},
                                      mrCancel, "remember", state),
              101);
    EXPECT_TRUE(state);
}

TEST_F(OnScreenDialogs, CancellingFollowsTheSwitch)
{
    bool state = false;
    OnNextModal([](QWidget* w) {
        // The final false in the call forbids cancelling, so Escape leaves the dialog open and
        // only button 100 can end it.
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible()); // no cancelling allowed
        QTest::mouseClick(qobject_cast<TKovTaskDialogForm*>(w)->ButtonFor(100), Qt::LeftButton);
    });
    EXPECT_EQ(TDialog::ShowCheckBoxDialog("m", diWarning, TKovDialogCustomButtons({"Only"}, {}), 100, QString(), state,
                                          false),
              100);
    OnNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    // With cancelling allowed, Escape answers mrCancel even though OK is the only button.
    EXPECT_EQ(TDialog::ShowCheckBoxDialog("m", diWarning, {dbOk}, mrOk, QString(), state, QStringList(), true),
              mrCancel);
}

TEST_F(OnScreenDialogs, LinksAreLiveOnlyWithAHandlerAndTheRestStaysText)
{
    // Only the link tag survives as markup. Other tags are escaped and shown as text, "&" becomes
    // "&amp;" in the address as well as in the words, and the line break becomes "<br>".
    EXPECT_EQ(TKovTaskDialogForm::LinkOnlyHtml("<b>x</b> <a href=\"https://a/?q=1&r=2\">go & see</a>\nend"),
              "&lt;b&gt;x&lt;/b&gt; <a href=\"https://a/?q=1&amp;r=2\">go &amp; see</a><br>end");
    TTaskDialogProperties p = TTaskDialogProperties::Create("Links");
    p.MessageText = "Read <a href=\"notes\">the notes</a>";
    QString clicked;
    // Having a handler is what switches the message to rich text; once it is cleared below, the
    // same message is shown as plain text, tags included.
    p.OnHyperLinkClicked = [&](const QString& a) { clicked = a; };
    OnNextModal([](QWidget* w) {
        auto* label = w->findChild<QLabel*>("MessageText");
        EXPECT_EQ(label->textFormat(), Qt::RichText);
        // Emits the signal directly, which avoids having to hit the link's position in the label.
        emit label->linkActivated("notes");
        qobject_cast<TKovTaskDialogForm*>(w)->ButtonFor(mrOk)->click();
    });
    EXPECT_EQ(TDialog::ShowTaskDialog(p), mrOk);
    EXPECT_EQ(clicked, "notes");
    p.OnHyperLinkClicked = nullptr;
    OnNextModal([](QWidget* w) {
        EXPECT_EQ(w->findChild<QLabel*>("MessageText")->textFormat(), Qt::PlainText);
        qobject_cast<TKovTaskDialogForm*>(w)->ButtonFor(mrOk)->click();
    });
    TDialog::ShowTaskDialog(p);
}

TEST_F(OnScreenDialogs, HelpOpensTheEncodedSearchAddress)
{
    // In the error dialog 100 is the Help button, and ShowError reports it as drHelp.
    Press(100);
    EXPECT_EQ(TDialog::ShowError("Cannot read \"/srv/my_data\" now & later"), drHelp);
    ASSERT_EQ(opened.size(), 1);
    // The quoted path is replaced by "<var>" before encoding, so the search does not depend on one
    // machine's file names. The "&" becomes "%26", as it would otherwise begin a new query
    // parameter.
    EXPECT_TRUE(opened[0].endsWith("&searchvalue=Cannot%20read%20%3Cvar%3E%20now%20%26%20later")) << opened[0].toStdString();
    Press(mrClose);
    EXPECT_EQ(TDialog::ShowError("x"), drClose);
    // Closing the second dialog opened nothing, so the count is still that of the first.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(OnScreenDialogs, ATickedYesIsKeptAndNotAskedAgain)
{
    // A file in a temporary folder keeps this test's stored answers apart from other options.
    const QString file = TestEnv::makeTempDir("dnaa-widgets") + "/GlobalOptions.config";
    auto options = TKovGlobalOptions::Create<TKOVCommonGlobalOptions>(nullptr, sbdNever, true, file, 0, false);
    const QString id = "{0E0B7A0C-5D7B-4C3E-8F36-2C4C8E7A1B11}";
    Press(mrYes, true);
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("Go?", "Really", diQuestion, {dbYes, dbNo}, drNo, id), drYes);
    int stored = 0;
    EXPECT_TRUE(options->DoNotAskAgainList()->TryGetValue(id, stored));
    // The entry holds the number of the pressed Yes. The repeated question below has drNo as its
    // default and still returns drYes, so its answer comes from this entry.
    EXPECT_EQ(stored, 6);
    // No dialog now: a dialog would fail the modal guard.
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("Go?", "Really", diQuestion, {dbYes, dbNo}, drNo, id), drYes);
}
