/*
 * Shows real forms and checks the behaviour attached to them: placement, shortcuts, wheel
 * scrolling, help, session end and status updates. A form saves its placement on closing and
 * applies it on showing, under a key made from its object name. The placement goes to the options
 * file while an options object exists, and to the current user's registry hive otherwise.
 * Addresses that would be opened on the desktop are recorded by the fixture instead.
 */
#include "CommonGlobalOptions.h"
#include "Dialog.h"
#include "ExceptionLog.h"
#include "KOVForm.h"
#include "RegUtils.h"
#include "RegistryStore.h"
#include "TestEnv.h"
#include "UpdateStatusAction.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <thread>

#include <gtest/gtest.h>

namespace {

class BaseForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing is really opened: the address is noted, and true reports success to the caller.
        // The lambda holds this, so it must be gone before the fixture is destroyed.
        TDialog::OpenAddress = [this](const QString& a) {
            opened << a;
            return true;
        };
        fVirtual = QGuiApplication::primaryScreen()->virtualGeometry();
    }
    void TearDown() override
    {
        // Undoes the static changes, so that no later test calls into a destroyed fixture or finds
        // a help file set.
        TDialog::OpenAddress = fOpenAddress;
        TKOVHelp::HelpFile.clear();
    }
    // The object name decides under which key a placement is stored, so the tests use different
    // names to keep their placements apart.
    static std::unique_ptr<TKOVForm> Form(const QString& name)
    {
        auto f = std::make_unique<TKOVForm>();
        f->setObjectName(name);
        f->resize(200, 150);
        return f;
    }
    QStringList opened;
    QRect fVirtual;
    // Initialised when the fixture is constructed, which is before SetUp replaces the function, so
    // it holds the original one.
    std::function<bool(const QString&)> fOpenAddress = TDialog::OpenAddress;
};

// Saves a placement at the rectangle and shows a fresh form of that name.
QRect roundTrip(const QString& name, const QRect& rect, TFormBorderStyle style = TFormBorderStyle::bsSizeable,
                TFormPosition position = TFormPosition::poDesigned)
{
    {
        // The inner scope makes sure the first form has saved and is destroyed before the second
        // one looks for a placement. The rectangle is set after show, so that showing the form
        // cannot replace it.
        TKOVForm first;
        first.setObjectName(name);
        first.Behaviour()->BorderStyle = style;
        first.show();
        first.setGeometry(rect);
        first.close();
    }
    TKOVForm second;
    second.setObjectName(name);
    second.Behaviour()->BorderStyle = style;
    second.Behaviour()->Position = position;
    // A start position unlike the rectangles used by the tests; if the second form shows up at the
    // saved rectangle, it can only have come from the store.
    second.setGeometry(5, 5, 120, 90);
    second.show();
    // Taken while the form is still open, so it is the geometry that show produced.
    const QRect shown = second.geometry();
    second.close();
    return shown;
}

} // namespace

TEST_F(BaseForm, PlacementThroughTheOptionsFile)
{
    const QString file = TestEnv::makeTempDir("placement") + "/GlobalOptions.config";
    // Placements go to this file as long as the object lives, field by field under names such as
    // OptionsFormWindowPlacement.showCmd.
    auto options = TKovGlobalOptions::Create<TKOVCommonGlobalOptions>(nullptr, sbdNever, true, file, 0, false);
    const QRect inside(40, 50, 300, 200);
    EXPECT_EQ(roundTrip("OptionsForm", inside), inside);
    EXPECT_EQ(options->ReadInteger("OptionsFormWindowPlacement.length", -1), 44);
    EXPECT_EQ(options->ReadInteger("OptionsFormWindowPlacement.showCmd", -1), 1);
    EXPECT_EQ(options->ReadRect("OptionsFormWindowPlacement.rcNormalPosition", QRect()), inside);
    // The bottom-right corner on the screen's edge: refused.
    const QRect edge(fVirtual.right() - 299, 10, 300, 200);
    EXPECT_NE(roundTrip("EdgeForm", edge), edge);
    // Dialog style: neither saved nor restored; centred forms save but do not restore.
    EXPECT_NE(roundTrip("DialogForm", inside, TFormBorderStyle::bsDialog), inside);
    // -1 is the default passed in, so getting it back shows that nothing was written for the
    // dialog-style form. The centred form below has its 44 stored and still does not open there.
    EXPECT_EQ(options->ReadInteger("DialogFormWindowPlacement.length", -1), -1);
    EXPECT_NE(roundTrip("CentredForm", inside, TFormBorderStyle::bsSizeable, TFormPosition::poScreenCenter), inside);
    EXPECT_EQ(options->ReadInteger("CentredFormWindowPlacement.length", -1), 44);
}

TEST_F(BaseForm, PlacementThroughTheUserHiveWithoutOptions)
{
    // The registry is used only when there is no options object, so a leftover one would make this
    // test check the wrong store.
    ASSERT_EQ(TKovGlobalOptions::Instance(), nullptr);
    const QRect inside(30, 20, 250, 180);
    EXPECT_EQ(roundTrip("HiveForm", inside), inside);
    QString prefix;
    // Hive also fills in prefix, which has to be put before the key path when reading and writing.
    const auto hive = TRegUtils::Hive(HKEY_CURRENT_USER, &prefix);
    ASSERT_TRUE(hive);
    const auto value = hive->ReadValue(prefix + "Software\\Kov Software\\" + QApplication::applicationName(),
                                       "HiveFormWindowPlacement");
    ASSERT_TRUE(value);
    // Unlike the options file, the registry keeps the whole placement in one binary value of 44
    // bytes.
    EXPECT_EQ(value->Data.size(), 44);
    TWindowPlacement p;
    ASSERT_TRUE(p.FromBytes(value->Data));
    EXPECT_EQ(p.NormalRect(), inside);
    EXPECT_EQ(p.showCmd, 1);

    // A stored rectangle that leaves the virtual screen is not applied.
    p.SetNormalRect(QRect(fVirtual.right() + 50, 10, 100, 100));
    hive->WriteValue(prefix + "Software\\Kov Software\\" + QApplication::applicationName(), "FarFormWindowPlacement",
                     RegValue::Binary(p.ToBytes()));
    // Its name matches the value just written, so show finds that record; the form must stay on
    // the screen.
    auto far = Form("FarForm");
    far->setGeometry(5, 5, 120, 90);
    far->show();
    EXPECT_LT(far->geometry().left(), fVirtual.right());
    far->Behaviour()->PreserveFormSettings = false;
}

TEST_F(BaseForm, PlacementRecordBytes)
{
    TWindowPlacement p;
    p.showCmd = 3;
    p.SetNormalRect(QRect(1, 2, 30, 40));
    const QByteArray bytes = p.ToBytes();
    ASSERT_EQ(bytes.size(), 44);
    // The record begins with its own length as a 32-bit little-endian number: 0x2c is 44.
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("2c000000"));
    TWindowPlacement back;
    ASSERT_TRUE(back.FromBytes(bytes));
    EXPECT_EQ(back.NormalRect(), QRect(1, 2, 30, 40));
    EXPECT_EQ(back.showCmd, 3);
    // An empty array, as from a value that does not exist, is refused.
    EXPECT_FALSE(back.FromBytes(QByteArray()));
}

// Keys are sent to a line edit inside the form, so the form has to catch them from its child.
// Ctrl+Alt+C opens the options file and Alt+F12 the online help address.
TEST_F(BaseForm, ShortcutsAndMouseButtons)
{
    const QString file = TestEnv::makeTempDir("shortcuts") + "/GlobalOptions.config";
    auto options = TKovGlobalOptions::Create<TKOVCommonGlobalOptions>(nullptr, sbdNever, true, file, 0, false);
    auto form = Form("ShortcutForm");
    auto* edit = new QLineEdit(form.get());
    auto* back = new QAction(form.get());
    // The back mouse button is expected to trigger the action that has Alt+Left as its shortcut;
    // the counter shows that it does so exactly once.
    back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    form->addAction(back);
    int backs = 0;
    QObject::connect(back, &QAction::triggered, [&] { ++backs; });
    form->show();
    // The form must be active and the edit focused before keys are sent, as shortcuts depend on
    // the active window.
    QApplication::setActiveWindow(form.get());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_F12, Qt::AltModifier);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], file);
    EXPECT_EQ(opened[1], TKOVFormBehaviour::OnlineHelpAddress);
    QTest::mouseClick(edit, Qt::BackButton);
    EXPECT_EQ(backs, 1);
    // The edit must not have taken the C as text.
    EXPECT_TRUE(edit->text().isEmpty());
    form->Behaviour()->PreserveFormSettings = false;
}

TEST_F(BaseForm, ScrollBoxesScrollTwentyPixelsPerNotchInTheWheelsDirection)
{
    auto form = Form("ScrollForm");
    auto* layout = new QVBoxLayout(form.get());
    auto* area = new QScrollArea(form.get());
    auto* content = new QLabel("tall");
    content->setMinimumSize(100, 2000);
    area->setWidget(content);
    layout->addWidget(area);
    form->show();
    QScrollBar* bar = area->verticalScrollBar();
    // Set after show, because the bar's range comes from the laid-out area and a value outside it
    // would be clamped. 500 leaves room in both directions.
    bar->setValue(500);
    const auto wheel = [&](int delta) {
        const QPoint at(10, 10);
        QWheelEvent e(at, content->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // Sent to the label and not to the scroll area, so the scrolling must also work from a
        // child inside it.
        QApplication::sendEvent(content, &e);
    };
    // A notch is 120 units, so 240 is two notches of 20 pixels: 500 - 40 = 460. One more gives
    // 440, and one notch back returns to 460.
    wheel(240); // two notches away from the user: up
    EXPECT_EQ(bar->value(), 460);
    wheel(120);
    EXPECT_EQ(bar->value(), 440);
    wheel(-120);
    EXPECT_EQ(bar->value(), 460);
    form->Behaviour()->PreserveFormSettings = false;
}

TEST_F(BaseForm, HelpNeedsAHelpFileAndOpensTheTopic)
{
    auto form = Form("HelpForm");
    auto* edit = new QLineEdit(form.get());
    edit->setProperty("helpContext", 1200);
    try {
        TKOVHelp::ShowContextHelp(form.get(), edit);
        // Reached only if no exception was thrown, which is a failure here.
        ADD_FAILURE();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "There is no help file set for this project");
    }
    TKOVHelp::HelpFile = "/opt/harrowmere/help/Harrowmere Help.html";
    TKOVHelp::ShowContextHelp(form.get(), edit);
    // This edit has no help context of its own, so the keyword set on the form decides the topic.
    auto* plain = new QLineEdit(form.get());
    form->setProperty("helpKeyword", "options");
    TKOVHelp::ShowContextHelp(form.get(), plain);
    // Only the two calls made with a help file have opened something; the one that threw did not.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], "file:///opt/harrowmere/help/Harrowmere%20Help.html#context-1200");
    EXPECT_EQ(opened[1], "file:///opt/harrowmere/help/Harrowmere%20Help.html#options");
    form->Behaviour()->PreserveFormSettings = false;
}

// A topic with a page of its own beside the help file opens that page (the
// desktop's opener would drop an anchor): the context's first, then the
// keyword's; a keyword that is no plain name never names a file.
TEST_F(BaseForm, ATopicsOwnPageBesideTheHelpFileIsOpened)
{
    const QString base = TestEnv::makeTempDir("help-pages");
    const QString dir = base + "/help";
    for (const char* page : {"index.html", "context-7.html", "faq.html"})
        TestEnv::writeFile(dir + "/" + page, "<html></html>");
    // This file really exists one folder up, so the last case shows that "../secret" is refused
    // for its form and not because the page is missing.
    TestEnv::writeFile(base + "/secret.html", "<html></html>");
    TKOVHelp::HelpFile = dir + "/index.html";
    const QString url = QUrl::fromLocalFile(dir).toString(QUrl::FullyEncoded) + "/";
    // Context 7 has a page, which wins even with a keyword. Context 8 has none, so "faq" is tried
    // next, also when written "FAQ". With no page for either, the help file itself is opened with
    // an anchor: the context's number, or the keyword when the context is 0.
    const struct {
        int Context;
        const char* Keyword;
        QString Address;
    } cases[] = {{7, "", url + "context-7.html"},       {7, "faq", url + "context-7.html"},
                 {8, "faq", url + "faq.html"},          {0, "FAQ", url + "faq.html"},
                 {8, "", url + "index.html#context-8"}, {0, "../secret", url + "index.html#../secret"}};
    for (const auto& c : cases)
        EXPECT_EQ(TKOVHelp::TopicAddress(c.Context, c.Keyword), c.Address) << c.Context << " " << c.Keyword;
    QDir(base).removeRecursively();
}

TEST_F(BaseForm, EndOfSessionAsksOnce)
{
    // Refuses to close and counts how often it was asked.
    struct Asking : TKOVForm {
        int asked = 0;
        bool CanClose() override { return ++asked, false; }
    } form;
    form.setObjectName("SessionForm");
    form.Behaviour()->PreserveFormSettings = false;
    form.show();
    EXPECT_FALSE(form.Behaviour()->QueryEndSession());
    // The second query gets the answer stored by the first, so CanClose is not called again.
    EXPECT_FALSE(form.Behaviour()->QueryEndSession());
    EXPECT_EQ(form.asked, 1);
    form.close(); // takes the stored answer
    EXPECT_EQ(form.asked, 1);
    // The stored answer was a refusal, so the form stays open. Using it also clears it, which is
    // why the next close asks once more.
    EXPECT_TRUE(form.isVisible());
    form.close(); // asks again now
    EXPECT_EQ(form.asked, 2);
    form.Behaviour()->PreserveFormSettings = false;
}

TEST_F(BaseForm, MainFormOnASmallScreenStartsMaximised)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    TKOVMainForm main;
    main.setObjectName("SmallScreenMain");
    main.Behaviour()->PreserveFormSettings = false;
    main.resize(300, 200);
    main.show();
    // The limit is on the right end of the available area: one 800 pixels wide starting at 0 gives
    // a maximised form, one 1024 wide does not.
    EXPECT_EQ(main.isMaximized(), work.left() + work.width() <= 800);
    main.Behaviour()->Minimize();
    EXPECT_TRUE(main.isMinimized());
}

// The level decides who is told: a quick update reaches the main form only, a repaint neither
// form, and changed options both. Two forms are alive at once, so both the deliveries and the
// silences can be checked.
TEST_F(BaseForm, StatusUpdatesReachTheFormsThroughTheAction)
{
    TKOVMainForm main;
    TKOVForm other;
    QList<QPair<int, QString>> seenMain, seenOther;
    main.Behaviour()->OnStatusUpdate = [&](TUpdateActionLevel l, const QString& t) { seenMain.append({l, t}); };
    other.Behaviour()->OnStatusUpdate = [&](TUpdateActionLevel l, const QString& t) { seenOther.append({l, t}); };

    TUpdateStatusAction::Trigger(ualQuick, "scanning");
    TUpdateStatusAction::Trigger(ualRepaint, "ignored");
    ASSERT_EQ(seenMain.size(), 1); // the main form handles it; a repaint tells nobody
    EXPECT_EQ(seenMain[0], qMakePair(int(ualQuick), QString("scanning")));
    EXPECT_TRUE(seenOther.isEmpty());

    TUpdateStatusAction::Trigger(ualConfigChanged, "options");
    EXPECT_EQ(seenMain.size(), 2);
    EXPECT_EQ(seenOther.size(), 1); // every form hears of changed options, once

    // From a worker thread the action is queued to the main thread.
    std::thread worker([] { TUpdateStatusAction::Trigger(ualFull, "done"); });
    // The worker has finished, yet the count stays at 2, because the update waits in the main
    // thread's event queue until processEvents delivers it.
    worker.join();
    EXPECT_EQ(seenMain.size(), 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(seenMain.size(), 3);
    EXPECT_EQ(seenMain[2].second, "done");

    // The options store reaches the forms the same way.
    ASSERT_TRUE(TKovGlobalOptions::UpdateStatusAction);
    TKovGlobalOptions::UpdateStatusAction(ualFull);
    // Called on the main thread, this one arrives at once, without events being processed.
    EXPECT_EQ(seenMain.size(), 4);
}

TEST_F(BaseForm, ClosingTheMainFormTurnsTheCrashReportOff)
{
    // The flag is static, so it is reset first and again at the end; a main form closed by an
    // earlier test could have set it.
    TExceptionLogUtils::ResetExceptionLog();
    {
        // The counter-check: closing an ordinary form must leave the crash report on.
        TKOVForm dialog;
        dialog.show();
        dialog.close();
    }
    EXPECT_FALSE(TExceptionLogUtils::IsExceptionLogTurnedOff());
    TKOVMainForm main;
    main.Behaviour()->PreserveFormSettings = false;
    main.show();
    main.close();
    EXPECT_TRUE(TExceptionLogUtils::IsExceptionLogTurnedOff());
    TExceptionLogUtils::ResetExceptionLog();
}
