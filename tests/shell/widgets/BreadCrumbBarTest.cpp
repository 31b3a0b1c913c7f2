/*
 * Tests the breadcrumb bar in three settings: plain crumbs for layout, hovering and drawing; the
 * shell bar for paths, menus and the path editor; and the bar joined to other shell controls by a
 * link. A bar is sized and UpdateMetrics() called before crumb rectangles are read, since mouse
 * events are aimed by them. Menus and the editor open or close through the event loop, so tests
 * wait for the state with a time limit. The shell tests share a small folder tree under a private
 * home, and the last two save pictures of the widgets.
 */
#include "BreadCrumbComboBox.h"
#include "BreadCrumbControl.h"
#include "Exceptions.h"
#include "Fernwicket.h"
#include "KovShellBreadCrumbBar.h"
#include "Path.h"
#include "RecentlyUsedUrls.h"
#include "ShellFolders.h"
#include "ShellList.h"
#include "ShellTree.h"
#include "ShellLink.h"
#include "ShellWidgetTestSupport.h"
#include "TestEnv.h"
#include "WorkerThreadPool.h"

#include <QAbstractItemView>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>


namespace {

// A fixed family and a size in pixels keep caption widths free of the desktop's font and the
// screen's resolution.
QFont fixedFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

// A bar of plain crumbs whose menus name the crumb they belong to.
class TTestCrumbBar : public TBreadCrumbControl {
public:
    explicit TTestCrumbBar(const QStringList& captions, TBreadCrumbStyle style = TBreadCrumbStyle::bsClassic)
    {
        // The system font is switched off so that the fixed font set next is the one the bar
        // measures with.
        SetUseSystemFont(false);
        setFont(fixedFont());
        SetStyle(style);
        for (const QString& caption : captions)
            Items().Add()->SetCaption(caption);
    }
    // Captions of the crumbs whose menus were filled, in that order; a menu filled twice would
    // show up twice.
    QStringList MenuOwners;

protected:
    // Adds a single entry, so that each menu has something to show and to trigger.
    void FillDropDownMenu(QMenu* menu, TBreadCrumbItem* item) override
    {
        MenuOwners << item->Caption();
        AddMenuItem(menu, item, "child of " + item->Caption(), QIcon());
    }
};

// Sends the event straight to the widget and leaves the real pointer alone. The global position is
// worked out from the local one, so both name the same spot.
void moveTo(QWidget* target, const QPoint& local)
{
    QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// The button is the right end of a crumb, so its middle lies half a button's width in from the
// right edge: with right at 99 and a width of 16, x is 91. The rectangle must have been laid out
// before.
QPoint buttonCentre(const TBreadCrumbItem* item)
{
    return QPoint(item->BoundsRect.right() - item->ButtonWidth / 2, item->BoundsRect.center().y());
}

// Lays out the same six captions at many widths and checks each layout by its rules, not by fixed
// pixel positions.
TEST(BreadCrumbBar, LayoutFoldsLeadingCrumbsAndTrimsCaptions)
{
    const QStringList captions = {"Computer", "Local Disk", "Projects", "Harrowmere Reports 2026",
                                  "Quarterly Summaries", "Final"};
    // At 2000 pixels nothing needs folding or trimming, so this bar gives the captions' natural
    // widths.
    TTestCrumbBar wide(captions);
    wide.SetHasComboButton(false);
    wide.resize(2000, 24);
    wide.UpdateMetrics();
    // The width all crumbs need together; each takes its caption, its button and one pixel more.
    int natural = 0;
    for (int i = 0; i < wide.Items().Count(); ++i)
        natural += wide.Items()[i]->CaptionWidth + wide.Items()[i]->ButtonWidth + 1;
    // Starts at 6, more than can ever fold, so the first width passes; after that a wider bar may
    // not fold more crumbs than the one before.
    int previousOverflow = captions.size();
    for (int width = 80; width <= natural + 40; width += 10) {
        // A new bar for each width, so that no earlier layout can influence this one.
        TTestCrumbBar bar(captions);
        bar.SetHasComboButton(false);
        bar.resize(width, 24);
        bar.UpdateMetrics();
        const int count = bar.Items().Count();
        // The added 1 matches the extra pixel that the sum of widths counts after the last crumb
        // as well.
        const int available = width - bar.ReservedSpace() + 1;
        const int overflow = bar.OverflowCount();
        // The last two crumbs never fold; only the last folded one shows (as the chevron).
        EXPECT_LE(overflow, count - 2) << width;
        EXPECT_LE(overflow, previousOverflow) << width;
        previousOverflow = overflow;
        int used = 0;
        bool allAtMinimum = true;
        for (int i = 0; i < count; ++i) {
            const TBreadCrumbItem* item = bar.Items()[i];
            // With an overflow of 3, crumbs 0 and 1 are hidden, 2 is the chevron and 3 to 5 are
            // normal. With 0, neither of the first two cases can match and all are normal.
            const TBreadCrumbItemState expected = i < overflow - 1    ? TBreadCrumbItemState::isHidden
                                                  : i == overflow - 1 ? TBreadCrumbItemState::isOverflow
                                                                      : TBreadCrumbItemState::isNormal;
            EXPECT_EQ(item->State(), expected) << width << " " << i;
            // The chevron counts as visible, so its width is part of the sum.
            if (item->Visible())
                used += item->CaptionWidth + item->ButtonWidth + 1;
            // Trimming stops at 40 pixels. A caption that is shorter by nature may be narrower, so
            // only trimmed ones are checked.
            if (item->CaptionTrimmed) {
                EXPECT_GE(item->CaptionWidth, 40) << width;
            }
            // One normal crumb wider than 40 means there was still room to trim, so the bar then
            // has no excuse for not fitting.
            if (item->State() == TBreadCrumbItemState::isNormal && item->CaptionWidth > 40)
                allAtMinimum = false;
        }
        // Whatever still does not fit has every caption trimmed to 40 pixels.
        EXPECT_TRUE(used <= available || allAtMinimum) << width << " used " << used;
        // Where everything fits, nothing may be folded or trimmed, and the sum has to be exactly
        // the natural width.
        if (available >= natural) {
            EXPECT_EQ(overflow, 0) << width;
            EXPECT_EQ(used, natural) << width;
        }
    }
    // The loop ran past the natural width, so its last bar must show all crumbs.
    EXPECT_EQ(previousOverflow, 0);
    TTestCrumbBar narrow(captions);
    narrow.SetHasComboButton(false);
    narrow.resize(120, 24);
    narrow.UpdateMetrics();
    // At 120 pixels the limit is reached: 6 - 2 = 4 crumbs fold, and the next to last one, which
    // may not fold, is trimmed to the least width.
    EXPECT_EQ(narrow.OverflowCount(), captions.size() - 2);
    EXPECT_TRUE(narrow.Items()[captions.size() - 2]->CaptionTrimmed);
    EXPECT_EQ(narrow.Items()[captions.size() - 2]->CaptionWidth, 40);
}

TEST(BreadCrumbBar, HoverCouplesTheZonesAndSwitchesOpenMenus)
{
    TTestCrumbBar bar({"One", "Two", "Three"});
    bar.resize(500, 26);
    bar.show();
    bar.UpdateMetrics();
    TBreadCrumbItem* one = bar.Items()[0];
    TBreadCrumbItem* two = bar.Items()[1];
    // Four pixels in from the left edge is on the caption. Over a caption both zones turn hot.
    moveTo(&bar, QPoint(one->BoundsRect.left() + 4, one->BoundsRect.center().y()));
    EXPECT_EQ(one->CaptionState, TBreadCrumbZoneState::zsHot);
    EXPECT_EQ(one->ButtonState, TBreadCrumbZoneState::zsHot);
    // This point is past the last crumb, so the one that was hot goes back to normal.
    moveTo(&bar, QPoint(490, 5));
    EXPECT_EQ(one->CaptionState, TBreadCrumbZoneState::zsNormal);
    // The button does not light up its caption in the same way: the button is hot, the caption
    // only active.
    moveTo(&bar, buttonCentre(one));
    EXPECT_EQ(one->ButtonState, TBreadCrumbZoneState::zsHot);
    EXPECT_EQ(one->CaptionState, TBreadCrumbZoneState::zsActive);

    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, buttonCentre(one));
    ASSERT_TRUE(ShellWidgetTest::WaitFor([&] { return bar.DropDownMenu() && bar.DropDownMenu()->isVisible(); }));
    EXPECT_EQ(bar.DropDownItem(), one);
    QMenu* first = bar.DropDownMenu();
    // The open menu hands the mouse over the bar back to it: hovering the
    // next crumb opens that crumb's menu instead.
    const QPoint overTwo = bar.mapToGlobal(QPoint(two->BoundsRect.left() + 4, two->BoundsRect.center().y()));
    // An open popup receives the mouse moves itself, so the event goes to the first menu, with a
    // global position that lies over the bar.
    QMouseEvent move(QEvent::MouseMove, first->mapFromGlobal(overTwo), overTwo, Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(first, &move);
    ASSERT_TRUE(ShellWidgetTest::WaitFor([&] { return bar.DropDownItem() == two && bar.DropDownMenu()->isVisible(); }));
    // Each crumb's menu was filled once, the second by hovering alone.
    EXPECT_EQ(bar.MenuOwners, QStringList({"One", "Two"}));
    EXPECT_TRUE(bar.ButtonDown());
    // Triggering an action from code does not close its menu as a click would, so it is hidden by
    // hand. The button stays down until the menu has gone.
    bar.DropDownMenu()->actions().first()->trigger();
    bar.DropDownMenu()->hide();
    EXPECT_TRUE(ShellWidgetTest::WaitFor([&] { return !bar.ButtonDown(); }));
}

TEST(BreadCrumbBar, TheButtonEventDrawsEachCrumbsButtonInEveryStyle)
{
    for (const TBreadCrumbStyle style :
         {TBreadCrumbStyle::bsClassic, TBreadCrumbStyle::bsSkinned, TBreadCrumbStyle::bsWindowsThemed}) {
        TTestCrumbBar bar({"One", "Two"}, style);
        bar.resize(400, 26);
        bar.UpdateMetrics();
        QList<QRect> zones;
        QList<bool> glyphs;
        // Paints a colour the bar would not use itself and turns the default drawing off, so that
        // the picture shows whether the bar painted over it.
        bar.OnDrawButton = [&](TCustomBreadCrumbControl* sender, QPainter& painter, const QRect& zone,
                               TBreadCrumbZoneState state, const QImage& glyph, bool& defaultDraw) {
            EXPECT_EQ(sender, &bar);
            EXPECT_EQ(state, TBreadCrumbZoneState::zsNormal);
            zones << zone;
            glyphs << !glyph.isNull();
            painter.fillRect(zone, Qt::magenta);
            defaultDraw = false;
        };
        // grab() paints the widget without showing it, which calls the handler during this line,
        // once for each of the two crumbs.
        const QImage shot = bar.grab().toImage();
        ASSERT_EQ(zones.size(), 2) << int(style);
        for (int i = 0; i < 2; ++i) {
            const QRect bounds = bar.Items()[i]->BoundsRect;
            EXPECT_TRUE(bounds.contains(zones[i])) << int(style);
            // The button reaches to the crumb's right edge with no gap.
            EXPECT_EQ(zones[i].right(), bounds.right());
            // Nothing of the bar's own is drawn over the event's button.
            EXPECT_EQ(shot.pixelColor(zones[i].center()), QColor(Qt::magenta)) << int(style);
            // Only the skinned style has pictures for its buttons.
            EXPECT_EQ(glyphs[i], style == TBreadCrumbStyle::bsSkinned) << int(style);
        }
        // A crumb the item event draws whole asks nothing of its button.
        zones.clear();
        bar.OnDrawItem = [](TCustomBreadCrumbControl*, QPainter&, TBreadCrumbItem*, bool& defaultDraw) {
            defaultDraw = false;
        };
        bar.grab();
        EXPECT_TRUE(zones.isEmpty());
    }
}

TEST(BreadCrumbBar, ASkinPictureMustHave32Bits)
{
    // The loader is static and so shared by every bar; it is kept here and put back at the end, or
    // later tests would get these pictures.
    const auto loader = TCustomBreadCrumbControl::SkinLoader;
    // Only the right arrow gets a picture, with 8 bits a pixel. The other names get a null image,
    // so the message has to name the arrow.
    TCustomBreadCrumbControl::SkinLoader = [](const QString& name) {
        return name == "BREADCRUMB_ARROW_RIGHT" ? QImage(17, 16, QImage::Format_Indexed8) : QImage();
    };
    TTestCrumbBar bar({"One"}, TBreadCrumbStyle::bsSkinned);
    try {
        bar.UpdateMetrics();
        // Reached only if the picture was accepted, which must fail the test.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "BreadCrumb skin must be 32 bit: BREADCRUMB_ARROW_RIGHT");
    }
    TCustomBreadCrumbControl::SkinLoader = loader;
}

// A control on a shell link that records where it was told to go.
class TRecordingControl : public IKovShellControl {
public:
    // Leaves the link first, so that it does not keep a pointer to a control that is gone.
    ~TRecordingControl() override { SetShellLink(nullptr); }
    // Leaves the old link before joining the new one, so the control is never registered with two.
    // Null only leaves.
    void SetShellLink(TKovShellLink* link) override
    {
        if (fLink)
            fLink->UnregisterShellControl(this);
        fLink = link;
        if (link)
            link->RegisterShellControl(this);
    }
    TKovShellLink* GetShellLink() const override { return fLink; }
    void PathChanged(const IItemIdList& pidl) override { Paths << pidl->Path(); }
    void FileChanged(const IItemIdList&, const IItemIdList&) override {}
    void SelectAll() override {}
    void Refresh(TRefreshLevel, const IItemIdList&) override {}
    bool GoUp() override { return false; }
    QStringList Paths;

private:
    // Not owned; the link has to live until this control has left it.
    TKovShellLink* fLink = nullptr;
};

class ShellBreadCrumbBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("crumbs"));
        // f10 and f2 tell number order from letter order, and .hidden should show only when asked
        // for.
        for (const char* name : {"Data/Reports", "Data/Archive", "Data/.hidden", "Data/f10", "Data/f2"})
            QDir().mkpath(dir + "/" + name);
        home = std::make_unique<ShellWidgetTest::TPrivateHome>(dir);
    }
    void TearDown() override
    {
        // The private home was set up on dir, so it is given up while the folder still exists.
        home.reset();
        QDir(dir).removeRecursively();
    }
    static QStringList captions(TKovShellBreadCrumbBar& bar)
    {
        QStringList result;
        for (int i = 0; i < bar.Items().Count(); ++i)
            result << bar.Items()[i]->Caption();
        return result;
    }
    QString dir;
    std::unique_ptr<ShellWidgetTest::TPrivateHome> home;
};

TEST_F(ShellBreadCrumbBarTest, CrumbsRunFromTheDesktopToTheFolder)
{
    TKovShellBreadCrumbBar bar;
    // A new bar stands on the desktop before any path is set.
    EXPECT_EQ(captions(bar), QStringList({"Desktop"}));
    bar.SetPath(dir + "/Data/Reports");
    const QStringList names = dir.split(u'/', Qt::SkipEmptyParts);
    QStringList expected = {"", "Computer"};
    // The mount point that holds the folder, then the names below it.
    const IItemIdList pidl = TKovItemIdList::CreateFromPath(dir + "/Data/Reports");
    // GetStartItemIdList(n) gives the first n parts of the path and its DisplayName() is that of
    // the last of them. At a depth of 4 the loop adds the names that end the starts of 2, 3 and 4
    // parts.
    for (int i = 1; i < pidl->Depth(); ++i)
        expected << pidl->GetStartItemIdList(i + 1)->DisplayName();
    EXPECT_EQ(captions(bar), expected);
    EXPECT_EQ(bar.Path(), dir + "/Data/Reports");
    EXPECT_FALSE(bar.Items()[bar.Items().Count() - 1]->HasButton()) << "Reports has no sub-folders";
    EXPECT_TRUE(bar.Items()[bar.Items().Count() - 2]->HasButton());
    // A path that names nothing throws and leaves the bar where it was.
    EXPECT_THROW(bar.SetPath(dir + "/missing"), EFernwicketError);
    EXPECT_EQ(bar.Path(), dir + "/Data/Reports");
}

TEST_F(ShellBreadCrumbBarTest, MenusListSubFoldersWithTheNextCrumbInBold)
{
    TKovShellBreadCrumbBar bar;
    bar.resize(900, 26);
    bar.show();
    bar.SetPath(dir + "/Data/Reports");
    bar.UpdateMetrics();
    // Reports is the last crumb, so the one before it is Data.
    TBreadCrumbItem* data = bar.Items()[bar.Items().Count() - 2];
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, buttonCentre(data));
    ASSERT_TRUE(ShellWidgetTest::WaitFor([&] { return bar.DropDownMenu() && bar.DropDownMenu()->isVisible(); }));
    QStringList entries;
    for (QAction* a : bar.DropDownMenu()->actions())
        entries << a->text();
    // Numbers in names are compared by value, so f2 comes before f10, and .hidden is left out.
    EXPECT_EQ(entries, QStringList({"Archive", "f2", "f10", "Reports"}));
    // The entry on the way to the current folder is the menu's default action; ASSERT guards the
    // pointer used below.
    ASSERT_TRUE(bar.DropDownMenu()->defaultAction());
    EXPECT_EQ(bar.DropDownMenu()->defaultAction()->text(), "Reports");
    EXPECT_TRUE(bar.DropDownMenu()->defaultAction()->font().bold());
    // Entry 1 is f2; choosing it moves the bar there.
    bar.DropDownMenu()->actions().at(1)->trigger();
    EXPECT_EQ(bar.Path(), dir + "/Data/f2");
    // Closed first, so that the next wait cannot be satisfied by this menu.
    bar.CloseMenu();

    bar.ShowHidden = true;
    bar.SetPath(dir + "/Data/Reports");
    bar.UpdateMetrics();
    // The path has changed twice since, so the crumb is looked up again instead of using the
    // earlier pointer.
    data = bar.Items()[bar.Items().Count() - 2];
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, buttonCentre(data));
    ASSERT_TRUE(ShellWidgetTest::WaitFor([&] { return bar.DropDownMenu() && bar.DropDownMenu()->isVisible(); }));
    EXPECT_EQ(bar.DropDownMenu()->actions().first()->text(), ".hidden");
    bar.CloseMenu();
}

TEST_F(ShellBreadCrumbBarTest, EditingAppliesOnlyOnEnterOrAListEntry)
{
    QWidget window;
    window.resize(700, 80);
    auto* bar = new TKovShellBreadCrumbBar(&window);
    bar->setGeometry(0, 0, 700, 26);
    // Gives the focus another place to go, which the second case needs.
    auto* other = new QPushButton("other", &window);
    other->setGeometry(0, 40, 80, 26);
    window.show();
    bar->SetPath(dir + "/Data");
    TBreadCrumbComboBox* combo = bar->EditCombo();
    QLineEdit* edit = combo->lineEdit();

    // Escape: back to the crumbs, nowhere else.
    bar->BeginEdit();
    ASSERT_TRUE(bar->EditMode());
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(edit->text(), dir + "/Data");
    // The typed folder exists, so only Escape can be the reason that the bar does not go there.
    edit->setText(dir + "/Data/Reports");
    QTest::keyClick(edit, Qt::Key_Escape);
    // The editor closes through the event loop, not within the key press.
    ASSERT_TRUE(ShellWidgetTest::WaitFor([&] { return !bar->EditMode(); }));
    EXPECT_EQ(bar->Path(), dir + "/Data");

    // Leaving the combo is Escape too.
    bar->BeginEdit();
    edit->setText(dir + "/Data/Reports");
    other->setFocus();
    ASSERT_TRUE(ShellWidgetTest::WaitFor([&] { return !bar->EditMode(); }));
    EXPECT_EQ(bar->Path(), dir + "/Data");

    // Enter on a path that names nothing keeps the editor; on a folder, goes there.
    bar->BeginEdit();
    // The case before moved the focus to the button, so it is put back on the editor.
    combo->setFocus();
    edit->setText(dir + "/Data/missing");
    QTest::keyClick(edit, Qt::Key_Return);
    // The condition is never true, so this just runs the event loop for 100 ms and gives a wrong
    // closing time to happen.
    ShellWidgetTest::WaitFor([] { return false; }, 100);
    EXPECT_TRUE(bar->EditMode());
    EXPECT_EQ(edit->text(), dir + "/Data/missing");
    // The day may turn before the bar reads the date: that day's folder
    // is there too.
    const QDate today = QDate::currentDate();
    const QString before = today.toString("yyyy-MM-dd"), next = today.addDays(1).toString("yyyy-MM-dd");
    QDir().mkpath(dir + "/Data/" + before);
    QDir().mkpath(dir + "/Data/" + next);
    // %DATE% stands for the current date in the form yyyy-MM-dd, the form of the two folder names.
    edit->setText(dir + "/Data/%DATE%");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(ShellWidgetTest::WaitFor([&] { return !bar->EditMode(); }));
    // Read again after the bar has used the date; the path may name the day before or after a
    // midnight in between.
    const QString after = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_TRUE(bar->Path() == dir + "/Data/" + before || bar->Path() == dir + "/Data/" + after)
        << bar->Path().toStdString();

    // A list entry applies at once.
    bar->SetCustomDropDownList({"\"" + dir + "/Data/Archive\""}, true);
    bar->BeginEdit();
    ASSERT_EQ(combo->count(), 1);
    // Qt sends activated only for a choice by the user, not for one made in code, so the test
    // emits it itself.
    emit combo->activated(0);
    ASSERT_TRUE(ShellWidgetTest::WaitFor([&] { return !bar->EditMode(); }));
    EXPECT_EQ(bar->Path(), dir + "/Data/Archive");
}

TEST_F(ShellBreadCrumbBarTest, TheBarFollowsAndTellsItsShellLink)
{
    // Declared before the controls and so destroyed after them: their destructors can still reach
    // it.
    TKovShellLink link;
    TKovShellBreadCrumbBar bar;
    TRecordingControl other;
    bar.SetShellLink(&link);
    other.SetShellLink(&link);
    bar.SetPath(dir + "/Data");
    ASSERT_FALSE(other.Paths.isEmpty());
    EXPECT_EQ(other.Paths.last(), dir + "/Data");
    // Names the other control as the sender, so the link tells only the bar. Had the bar passed
    // the change on, a second path would be recorded.
    link.PathChanged(&other, TKovItemIdList::CreateFromPath(dir + "/Data/Reports"));
    EXPECT_EQ(bar.Path(), dir + "/Data/Reports");
    EXPECT_EQ(other.Paths.size(), 1) << "told by the link, the bar does not tell it back";
    // A caption click goes to that crumb.
    bar.resize(900, 26);
    bar.UpdateMetrics();
    TBreadCrumbItem* data = bar.Items()[bar.Items().Count() - 2];
    // Near the left edge the click hits the caption; the button at the right would open a menu
    // instead.
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(data->BoundsRect.left() + 4, data->BoundsRect.center().y()));
    EXPECT_EQ(bar.Path(), dir + "/Data");
    EXPECT_EQ(other.Paths.last(), dir + "/Data");
}

TEST_F(ShellBreadCrumbBarTest, TreeListAndBarOnOneLinkFollowEachOther)
{
    // Tree, list and bar each return paths of their own making; a canonical root keeps a link in
    // the temporary path from making them differ.
    const QString root = QFileInfo(dir).canonicalFilePath();
    TKovShellLink link;
    TKovShellTree tree;
    tree.SetShellLink(&link);
    tree.SetRootedAtFileSystemFolder(root);
    TKovShellList list;
    list.SetShellLink(&link);
    TKovShellBreadCrumbBar bar;
    bar.SetShellLink(&link);
    tree.resize(300, 300);
    list.resize(400, 300);
    bar.resize(600, 26);
    tree.show();
    list.show();
    bar.show();

    // Each of the three leads once, first the bar, then the list, then the tree, and the other two
    // have to follow.
    bar.SetPath(root + "/Data/Reports");
    // The list names its folder with a trailing delimiter.
    EXPECT_TRUE(SamePath(list.Path(), root + "/Data/Reports")) << list.Path().toStdString();
    EXPECT_EQ(tree.SelectedFolder(), root + "/Data/Reports");
    list.SetPath(root + "/Data/Archive");
    EXPECT_EQ(bar.Path(), root + "/Data/Archive");
    EXPECT_EQ(tree.SelectedFolder(), root + "/Data/Archive");
    tree.SetSelectedFolder(root + "/Data/f2");
    EXPECT_EQ(bar.Path(), root + "/Data/f2");
    EXPECT_TRUE(SamePath(list.Path(), root + "/Data/f2")) << list.Path().toStdString();
    // Lets the pool finish the work these widgets started before they are unlinked and destroyed.
    ShellWidgetTest::WaitFor([] { return !GlobalThreadPool().WorkActive(); }, 10000);
    tree.SetShellLink(nullptr);
    list.SetShellLink(nullptr);
    bar.SetShellLink(nullptr);
}

TEST_F(ShellBreadCrumbBarTest, EmptySpaceAndTheComboButtonStartEditingUnlessReadOnly)
{
    // The same clicks run twice: with ReadOnly they must leave the crumbs showing, without it they
    // must open the editor.
    for (const bool readOnly : {false, true}) {
        TKovShellBreadCrumbBar bar;
        bar.resize(700, 26);
        bar.show();
        bar.ReadOnly = readOnly;
        bar.SetPath(dir + "/Data");
        bar.SetCustomDropDownList({dir + "/Data/Archive"}, true);
        bar.UpdateMetrics();
        // The crumbs do not fill 700 pixels, so 20 pixels left of the combo button is empty space.
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar.ComboRect().left() - 20, 10));
        EXPECT_EQ(bar.EditMode(), !readOnly);
        // Ends editing without applying the text, so the next click starts from the crumbs again.
        bar.EndEdit(false);
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.ComboRect().center());
        EXPECT_EQ(bar.EditMode(), !readOnly);
        if (!readOnly) {
            // The combo button does more than start editing: it also drops the list down, a moment
            // later.
            EXPECT_TRUE(ShellWidgetTest::WaitFor([&] { return bar.EditCombo()->view()->isVisible(); }, 3000));
        }
        bar.EndEdit(false);
        EXPECT_EQ(bar.Path(), dir + "/Data");
    }
}

TEST_F(ShellBreadCrumbBarTest, TheEditorListsTheVisitedAndBookmarkedFolders)
{
    TestEnv::writeFile(dir + "/Data/note.txt", "x");
    // The place of the bookmarks file depends on the home folder, here the private one, and its
    // folder may not exist yet.
    const QString bookmarks = TRecentlyUsedUrls::BookmarksFile();
    QDir().mkpath(QFileInfo(bookmarks).absolutePath());
    // Four lines: a folder with a label, a plain file, a server address and a folder that is gone.
    // Only the first names a local folder that exists, so it alone may be listed.
    TestEnv::writeFile(bookmarks, (QUrl::fromLocalFile(dir + "/Data/Archive").toString() + " Archive\n" +
                                   QUrl::fromLocalFile(dir + "/Data/note.txt").toString() + "\n" +
                                   "sftp://server/folder\n" + QUrl::fromLocalFile(dir + "/gone").toString() + "\n")
                                      .toUtf8());
    EXPECT_EQ(TBreadCrumbComboBox::HistoryFolders(), QStringList({dir + "/Data/Archive"}));
    TKovShellBreadCrumbBar bar;
    bar.SetPath(dir + "/Data");
    bar.BeginEdit();
    ASSERT_EQ(bar.EditCombo()->count(), 1);
    EXPECT_EQ(bar.EditCombo()->GetKovComboItem(0)->GetPath(), dir + "/Data/Archive");
    EXPECT_EQ(bar.EditCombo()->currentText(), dir + "/Data") << "the list leaves the edited text alone";
    bar.EndEdit(false);
    // Removed so that no later test finds these bookmarks.
    QFile::remove(bookmarks);
}

using ScreenshotBreadCrumb = ShellBreadCrumbBarTest;

TEST_F(ScreenshotBreadCrumb, TreeListAndBarLinked)
{
    const QString root = QFileInfo(dir).canonicalFilePath();
    for (const char* name : {"Data/Reports/2025", "Data/Reports/2026", "Music", "Pictures/Holiday"})
        QDir().mkpath(root + "/" + name);
    for (const char* name : {"Data/Reports/summary.txt", "Data/Reports/budget.csv", "Data/Reports/notes.md"})
        TestEnv::writeFile(root + "/" + name, "some text");
    // Declared before the window, so it outlives the three widgets in it.
    TKovShellLink link;
    QWidget window;
    window.resize(760, 420);
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new TKovShellBreadCrumbBar(&window);
    auto* splitter = new QSplitter(&window);
    auto* tree = new TKovShellTree(splitter);
    auto* list = new TKovShellList(splitter);
    splitter->setSizes({260, 480});
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    tree->SetShellLink(&link);
    list->SetShellLink(&link);
    bar->SetShellLink(&link);
    tree->SetRootedAtFileSystemFolder(root);
    window.show();
    bar->SetPath(root + "/Data/Reports");
    // Icons and other details come from the pool, so the picture waits for it to be idle and then
    // another 300 ms for painting.
    ShellWidgetTest::WaitFor([] { return !GlobalThreadPool().WorkActive(); }, 10000);
    ShellWidgetTest::WaitFor([] { return false; }, 300);
    EXPECT_TRUE(window.grab().save(ShellWidgetTest::ShotPath("shell-tree-list-breadcrumb-linked")));
    tree->SetShellLink(nullptr);
    list->SetShellLink(nullptr);
    bar->SetShellLink(nullptr);
}

TEST_F(ScreenshotBreadCrumb, EachStyle)
{
    // A path this deep has more crumbs than the 300 pixel bar can show, so the picture includes
    // folding.
    QDir().mkpath(dir + "/Data/Reports/Quarterly Summaries/Final");
    // One picture for each style, with the file named after the second field.
    const struct {
        TBreadCrumbStyle Style;
        const char* Name;
    } styles[] = {{TBreadCrumbStyle::bsClassic, "classic"},
                  {TBreadCrumbStyle::bsSkinned, "skinned"},
                  {TBreadCrumbStyle::bsWindowsThemed, "themed"},
                  {TBreadCrumbStyle::bsBreadCrumbThemed, "breadcrumb-themed"},
                  {TBreadCrumbStyle::bsVista, "vista"}};
    for (const auto& s : styles) {
        QWidget window;
        window.resize(560, 230);
        auto* wide = new TKovShellBreadCrumbBar(&window);
        wide->SetStyle(s.Style);
        wide->setGeometry(8, 8, 544, 28);
        wide->SetPath(dir + "/Data/Reports");
        auto* narrow = new TKovShellBreadCrumbBar(&window);
        narrow->SetStyle(s.Style);
        narrow->setGeometry(8, 44, 300, 28);
        narrow->SetPath(dir + "/Data/Reports/Quarterly Summaries/Final");
        auto* editing = new TKovShellBreadCrumbBar(&window);
        editing->SetStyle(s.Style);
        editing->setGeometry(8, 80, 544, 28);
        editing->SetPath(dir + "/Data");
        window.show();
        // The third bar shows the editor, while the first has a menu open and the second is too
        // narrow.
        editing->BeginEdit();
        wide->UpdateMetrics();
        TBreadCrumbItem* data = wide->Items()[wide->Items().Count() - 2];
        QTest::mouseClick(wide, Qt::LeftButton, Qt::NoModifier, buttonCentre(data));
        ASSERT_TRUE(ShellWidgetTest::WaitFor([&] { return wide->DropDownMenu() && wide->DropDownMenu()->isVisible(); }));
        ShellWidgetTest::WaitFor([] { return false; }, 200);
        // The grab holds only the window itself; the menu is a top-level window of its own and is
        // missing from it.
        QImage shot = window.grab().toImage();
        {
            QPainter painter(&shot);
            QMenu* menu = wide->DropDownMenu();
            // The difference of the two global origins is the menu's place within the window, so
            // it is drawn where the user would see it.
            painter.drawImage(menu->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()), menu->grab().toImage());
        }
        // Closed while its bar still exists, since the window goes at the end of this round.
        wide->CloseMenu();
        EXPECT_TRUE(shot.save(ShellWidgetTest::ShotPath(QStringLiteral("breadcrumb-") + s.Name)));
    }
}

} // namespace
