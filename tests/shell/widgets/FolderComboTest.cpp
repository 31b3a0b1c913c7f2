/*
 * Tests the folder combo box, which lists drives, Documents and added folders, and the path edit,
 * whose button opens a folder or file dialog. The fixture swaps the system's data for its own: a
 * mount table given as text, a block device directory and a private home, with real folders at the
 * mount points. These swaps reach beyond one object, so TearDown undoes them before it deletes the
 * folders. Tests that open a dialog arm a lambda first and then click, because the click returns
 * only when the dialog has ended.
 */
#include "KovFolderCombo.h"
#include "KovPathEdit.h"
#include "MountTable.h"
#include "ShellFolders.h"
#include "ShellWidgetTestSupport.h"
#include "TestEnv.h"
#include "VolumeInformation.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QPainter>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>


namespace {

QStringList comboTexts(const QComboBox& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

// A mount table of a root file system, a removable stick and a CD, whose
// mount points are real folders; sysfs says which device is removable.
class FolderComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("combo"));
        // The folders under sys are named by device number and must match the numbers in the mount
        // lines: 8:16 is the stick and 8:0 the disk. The CD, 11:0, has no folder here.
        for (const char* name : {"usb", "cd", "disk", "sys/8:16", "sys/8:0"})
            QDir().mkpath(dir + "/" + name);
        // The flag 1 makes the stick removable, while the 0 below lets the disk count as a fixed
        // drive.
        TestEnv::writeFile(dir + "/sys/8:16/removable", "1\n");
        TestEnv::writeFile(dir + "/sys/8:0/removable", "0\n");
        TVolumeInformationCache::SetBlockDeviceDirectory(dir + "/sys");
        setMounts(false);
        // Documents lies in a home of the test's own.
        home = std::make_unique<ShellWidgetTest::TPrivateHome>(dir);
    }
    void TearDown() override
    {
        // The home was built on dir, so it is given up before dir is deleted.
        home.reset();
        TMountTable::ClearFixture();
        // The directory setting is static; left alone, it would point later tests at a deleted
        // folder.
        TVolumeInformationCache::SetBlockDeviceDirectory("/sys/dev/block");
        QDir(dir).removeRecursively();
    }
    // Replaces the whole table, so a call with true repeats the earlier mounts and adds the disk.
    // The proc line is a mount that the drive list has to leave out.
    void setMounts(bool withDisk)
    {
        QByteArray text = "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "21 20 0:5 / /proc rw - proc proc rw\n";
        text += "30 20 8:16 / " + dir.toUtf8() + "/usb rw - vfat /dev/sdb rw\n";
        text += "31 20 11:0 / " + dir.toUtf8() + "/cd ro - iso9660 /dev/sr0 ro\n";
        if (withDisk)
            text += "32 20 8:0 / " + dir.toUtf8() + "/disk rw - ext4 /dev/sda rw\n";
        TMountTable::SetFixture(text);
    }
    QString dir;
    std::unique_ptr<ShellWidgetTest::TPrivateHome> home;
};

TEST_F(FolderComboTest, WithoutDrivesTheComboHoldsOnlyWhatIsAdded)
{
    TKovFolderCombo combo;
    EXPECT_EQ(combo.count(), 0);
    // AddFolder returns the index of the entry, and for a path already held it returns the index
    // of the existing one instead of adding a second.
    const int first = combo.AddFolder(dir + "/usb", 0);
    EXPECT_EQ(combo.AddFolder(dir + "/usb", 0), first);
    EXPECT_EQ(combo.AddFolder(dir + "/usb/", 0), first) << "a trailing delimiter is the same path";
    EXPECT_NE(combo.AddFolder(dir + "/USB", 0), first) << "paths keep their letter case";
    // Four calls leave two entries: usb, which was found again twice, and USB, which differs in
    // letter case.
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.GetKovComboItem(first)->GetPath(), dir + "/usb");
    // A folder added by hand is not persistent, in contrast to the drives and Documents checked in
    // the tests below.
    EXPECT_FALSE(combo.GetKovComboItem(first)->Persistent);

    // Sorted, a new entry goes before the first greater path.
    TKovFolderCombo sorted;
    // The index -1 names no position, so the order decides: /d goes behind /b, /a before /b, and
    // /c before /d, the first greater path.
    sorted.Sorted = true;
    for (const char* name : {"/b", "/d", "/a", "/c"})
        sorted.InsertItem(-1, name, 0, name, -1);
    EXPECT_EQ(comboTexts(sorted), QStringList({"/a", "/b", "/c", "/d"}));
}

// The fixture mounts four file systems, but drives alone give just the root: proc is no drive, and
// the stick and the CD wait for their own option. Switching that option off again must take out
// both without touching the root.
TEST_F(FolderComboTest, RemovableAndCdDrivesShowOnlyWhenAsked)
{
    TKovFolderCombo combo;
    combo.SetIncludeDrives(true);
    EXPECT_EQ(comboTexts(combo), QStringList({"/"}));
    combo.SetIncludeRemovableDrives(true);
    EXPECT_EQ(comboTexts(combo), QStringList({"/", dir + "/cd", dir + "/usb"}));
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_TRUE(combo.GetKovComboItem(i)->Persistent);
    combo.SetIncludeRemovableDrives(false);
    EXPECT_EQ(comboTexts(combo), QStringList({"/"}));
}

TEST_F(FolderComboTest, MountsAndDocumentsRefreshTheEntriesAndTheSelectionStays)
{
    TKovFolderCombo combo;
    combo.SetIncludeDrives(true);
    combo.SetIncludeRemovableDrives(true);
    // The folder is selected before Documents is included, so the refreshes that follow have a
    // selection to preserve.
    combo.SelectFolder(dir + "/usb");
    combo.SetIncludeMyDocuments(true);
    const QString documents = GetSpecialFolderPath(TKovShellFolder::SF_PERSONAL);
    const QStringList texts = comboTexts(combo);
    // The four are the root, the CD, the stick and Documents.
    EXPECT_EQ(texts.size(), 4);
    const int at = combo.IndexOfPath(documents);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(combo.GetKovComboItem(at)->Persistent);
    // Entries sort by their paths, Documents among the drives.
    QStringList paths;
    for (int i = 0; i < combo.count(); ++i)
        paths << combo.GetKovComboItem(i)->GetPath();
    QStringList sorted = paths;
    // QStringList::sort compares with letter case by default, so the combo has to order its paths
    // the same way.
    sorted.sort();
    EXPECT_EQ(paths, sorted);

    // A file system mounted: the notifier's event brings it in.
    setMounts(true);
    // The table already holds the disk when the event is sent, so a refresh set off by it can find
    // the new mount.
    combo.Notifier()->Notify(TNotificationEvent::neDriveAdd, dir + "/disk", QString());
    EXPECT_GE(combo.IndexOfPath(dir + "/disk"), 0);
    // disk sorts between cd and usb and so moves the selected entry down by one. The selection
    // therefore has to follow the path and not the index.
    EXPECT_EQ(combo.SelectedPath(), dir + "/usb");
}

// The combo starts empty, so selecting a folder also has to add it. Quotes are stripped and
// %MYDOCUMENTS% is replaced before the path is stored, and each of the two selections reports one
// change. On a disabled combo SelectFolder returns false, reports nothing and adds no entry, as
// the index -1 shows.
TEST_F(FolderComboTest, SelectingFoldersExpandsUnquotesAndRespectsDisabling)
{
    TKovFolderCombo combo;
    int changes = 0;
    combo.OnChange = [&](TKovFolderCombo*) { ++changes; };
    combo.SetSelectedFolder("\"" + dir + "/cd\"");
    EXPECT_EQ(combo.SelectedPath(), dir + "/cd");
    combo.SetSelectedFolder("%MYDOCUMENTS%");
    EXPECT_EQ(combo.SelectedPath(), GetSpecialFolderPath(TKovShellFolder::SF_PERSONAL));
    EXPECT_EQ(changes, 2);
    combo.setEnabled(false);
    EXPECT_FALSE(combo.SelectFolder(dir + "/usb"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(combo.IndexOfPath(dir + "/usb"), -1);
}

TEST_F(FolderComboTest, TheListCountsAsClosingFor100Milliseconds)
{
    qint64 now = 5000;
    const auto clock = TKovCustomFolderCombo::Clock;
    // Clock is static and replaceable, so the test moves time by hand instead of sleeping. The
    // popup closes at 5000: at 5099 the combo still counts as closing, at 5100 it no longer does,
    // so the end of the interval is excluded.
    TKovCustomFolderCombo::Clock = [&] { return now; };
    TKovFolderCombo combo;
    combo.AddFolder(dir, 0);
    combo.showPopup();
    combo.hidePopup();
    now += 99;
    EXPECT_TRUE(combo.IsClosingUp());
    now += 1;
    EXPECT_FALSE(combo.IsClosingUp());
    // The lambda refers to the local variable now, so the saved clock must be back in place before
    // this function returns.
    TKovCustomFolderCombo::Clock = clock;
    // The list was closed without a choice, which counts as cancelled.
    EXPECT_TRUE(combo.Cancelled());
}

TEST_F(FolderComboTest, PathEditSetPathFiresOnlyForANewText)
{
    TKovPathEdit edit;
    int changes = 0;
    // The sender is the inner line edit, not the TKovPathEdit around it.
    edit.OnChange = [&](QObject* sender) {
        EXPECT_EQ(sender, edit.Edit());
        ++changes;
    };
    edit.SetPath(dir);
    edit.SetPath(dir);
    EXPECT_EQ(changes, 1);
    edit.SetPath(dir.toUpper());
    EXPECT_EQ(changes, 2) << "paths compare with their letter case here";
}

// At a width of 120 the path doesn't fit and takes the place of the tooltip. The caller's own hint
// has to be remembered through both long paths, the second of which must not save the first as the
// hint, and it returns as soon as a short path fits.
TEST_F(FolderComboTest, PathEditShowsLongPathsAsHint)
{
    TKovPathEdit edit;
    edit.setToolTip("own hint");
    edit.resize(120, edit.height());
    const QString longPath = dir + "/a/very/long/path/that/does/not/fit/into/the/edit/at/all";
    edit.SetPath(longPath);
    EXPECT_EQ(edit.toolTip(), longPath);
    edit.SetPath(longPath + "/more");
    EXPECT_EQ(edit.toolTip(), longPath + "/more");
    edit.SetPath("/tmp");
    EXPECT_EQ(edit.toolTip(), "own hint");
}

// Valid means that the path exists and is of the kind the mode asks for: file.txt fails in folder
// mode and passes in file mode, and DIR does the reverse. An empty path is not valid in folder
// mode.
TEST_F(FolderComboTest, PathEditValidity)
{
    TestEnv::writeFile(dir + "/file.txt", "x");
    struct Case {
        bool FolderMode;
        QString Path;
        bool Valid;
    } cases[] = {
        {true, "/", true},          {true, "DIR", true},           {true, "DIR/file.txt", false},
        {true, "", false},          {true, "DIR/missing", false},  {false, "DIR", false},
        {false, "DIR/file.txt", true}, {false, "DIR/missing", false},
    };
    for (const Case& c : cases) {
        TKovPathEdit edit;
        edit.FolderMode = c.FolderMode;
        QString path = c.Path;
        edit.SetPath(path.replace("DIR", dir));
        EXPECT_EQ(edit.IsValidPath(), c.Valid) << c.FolderMode << " " << path.toStdString();
    }
}

// Goes through three dialogs with one edit: a folder picker that is cancelled, one that is
// accepted, and a file dialog after FolderMode is switched off.
TEST_F(FolderComboTest, PathEditButtonOpensTheDialogOfItsMode)
{
    TKovPathEdit edit;
    edit.FolderMode = true;
    edit.SetPath(dir + "/cd");
    edit.DialogButtonCaption = "Use";
    int clicks = 0;
    edit.OnClick = [&](TKovPathEdit*) { ++clicks; };
    ShellWidgetTest::OnNextModal([&](QWidget* w) {
        auto* picker = qobject_cast<QFileDialog*>(w);
        if (!picker) {
            static_cast<QDialog*>(w)->reject();
            FAIL() << "not the file picker";
        }
        EXPECT_EQ(picker->fileMode(), QFileDialog::Directory);
        EXPECT_EQ(picker->labelText(QFileDialog::Accept), "Use");
        picker->reject();
    });
    edit.Button()->click();
    EXPECT_EQ(edit.Path(), dir + "/cd") << "cancel leaves the path";
    // The lambda serves a single dialog, so it is armed again before the next click.
    ShellWidgetTest::OnNextModal([&](QWidget* w) {
        auto* picker = qobject_cast<QFileDialog*>(w);
        if (!picker) {
            static_cast<QDialog*>(w)->reject();
            FAIL() << "not the file picker";
        }
        picker->findChild<QLineEdit*>("fileNameEdit")->setText(dir + "/usb");
        static_cast<QDialog*>(picker)->accept();
    });
    edit.Button()->click();
    EXPECT_EQ(edit.Path(), dir + "/usb");
    // OnClick reports the button and not the outcome, so the cancelled round counts too.
    EXPECT_EQ(clicks, 2);

    TestEnv::writeFile(dir + "/report.csv", "x");
    edit.FolderMode = false;
    // old.csv is never created; its folder alone decides where the file dialog starts.
    edit.SetPath(dir + "/old.csv");
    edit.FileFilter = "CSV files|*.csv|All files|*.*";
    ShellWidgetTest::OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) {
            static_cast<QDialog*>(w)->reject();
            FAIL() << "not the file dialog";
        }
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        // The filter text alternates label and pattern, separated by bars. The first pair, "CSV
        // files" and "*.csv", becomes the Qt form "CSV files (*.csv)".
        EXPECT_EQ(dialog->nameFilters().first(), "CSV files (*.csv)");
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(), dir);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(dir + "/report.csv");
        static_cast<QDialog*>(dialog)->accept();
        // With ExistingFile the dialog stays open when it refuses a name, and the click below
        // would not return. Rejecting it turns that into a reported failure.
        if (dialog->isVisible()) {
            static_cast<QDialog*>(dialog)->reject();
            ADD_FAILURE() << "the file was not taken";
        }
    });
    edit.Button()->click();
    EXPECT_EQ(edit.Path(), dir + "/report.csv");
}

// Under Xvfb too (the screenshot run takes the suites named Screenshot*).
using ScreenshotFolderCombo = FolderComboTest;

TEST_F(ScreenshotFolderCombo, ComboAndPathEdit)
{
    QWidget window;
    window.resize(420, 280);
    TKovFolderCombo combo(&window);
    combo.setGeometry(10, 10, 400, 26);
    combo.SetEditable(true);
    combo.SetIncludeDrives(true);
    combo.SetIncludeRemovableDrives(true);
    // The text shown and the path are separate arguments, so this entry reads Reports while it
    // stands for the disk folder.
    combo.InsertItem(-1, "Reports", 1, dir + "/disk", -1);
    combo.setCurrentIndex(0);
    TKovPathEdit edit(&window);
    edit.setGeometry(10, 240, 400, edit.height());
    edit.SetPath(dir + "/usb/backup");
    window.show();
    combo.showPopup();
    ShellWidgetTest::WaitFor([] { return false; }, 300);
    // The popup is a window of its own and is missing from this grab, so it is painted into the
    // image afterwards.
    QImage shot = window.grab().toImage();
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&shot);
        QWidget* popup = combo.view()->window();
        // Subtracting the two global origins gives the popup's position relative to the window,
        // which is where it belongs in the image.
        painter.drawImage(popup->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()), popup->grab().toImage());
    }
    combo.hidePopup();
    EXPECT_TRUE(shot.save(ShellWidgetTest::ShotPath("folder-combo-and-path-edit")));
}

} // namespace
