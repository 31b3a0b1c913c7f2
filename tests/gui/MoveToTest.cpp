// Move To: the dialog's choices (copy, no files, a disc recorder, the
// sections), the engine's request for each of the six operations, and the
// window's move of checked files over a scanned folder on both engines: a
// real move with structure, levels left out, log, undo script and links that
// lead to where the files went, dated rows and cleared marks that the next
// update scan keeps; the undo script bringing the files back; a cancel
// halfway dating only the moved files; a copy keeping rows and marks; the
// selection taken when nothing is checked, with the stored settings and no
// dialog while the window is hidden; the empty list's texts; nothing in
// restricted mode. "Move Checked Duplicates..." moves the checked copies of
// the Duplicate Files list and leaves the unchecked ones.
#include "ScannedFolderFixture.h"

#include "DiscRecorder.h"
#include "DuplicatesList.h"
#include "DuplicatesTab.h"
#include "FileDataHM.h"
#include "FileOperation.h"
#include "GatewayFixture.h"
#include "KovPathEdit.h"
#include "LabelledFile.h"
#include "MoveToDialog.h"
#include "Path.h"
#include "SystemUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// ---- the dialog ----

class MoveToDialogTest : public ::testing::Test, protected TMainWindowTestState {
protected:
    // The window state is set up for the dialog tests as well, because a dialog here reads and
    // writes the program's options and works with paths below the test's base folder.
    void SetUp() override { SetUpWindowState("move-to-dialog"); }
    void TearDown() override { TearDownWindowState(); }
    // A recorder's address: an image file the disc recorders know.
    QString Disc()
    {
        // The address returned is a folder below the image, so a destination counts as a burn when
        // it lies under a registered image, not just when it names the image itself. The image has
        // to be registered before the path is handed to a dialog or a request.
        const QString image = base + "/disc.iso";
        TDiscRecorder::AddImageRecorder(image, 0);
        images << image;
        return image + "/backup";
    }
    ~MoveToDialogTest() override
    {
        // Recorders are registered through static functions and would outlive the test. The
        // destructor runs even when an assertion ended the body early, so the next test does not
        // find this image still known as a disc.
        for (const QString& image : images)
            TDiscRecorder::RemoveImageRecorder(image);
    }
    QStringList images;
};

// The combo's index 0 stands for the move and index 1 for the copy. The test switches through the
// combo, as the user does, and then reads the action back, so it covers the way from control to
// property and not just the setter.
TEST_F(MoveToDialogTest, CopyDisablesTheShortcutAndTheEmptyFolders)
{
    TMoveToDialog dialog;
    dialog.SetMovePath(base + "/dest");
    dialog.SetMoveAction(TMoveToDialog::maMoveToPath);
    EXPECT_TRUE(dialog.LeaveShortcutCheck->isEnabled());
    EXPECT_TRUE(dialog.DeleteEmptyFoldersCheck->isEnabled());
    dialog.MoveCopyCombo->setCurrentIndex(1);
    EXPECT_EQ(dialog.MoveAction(), TMoveToDialog::maCopyToPath);
    EXPECT_EQ(dialog.MoveType(), foCopy);
    EXPECT_FALSE(dialog.LeaveShortcutCheck->isEnabled());
    EXPECT_FALSE(dialog.DeleteEmptyFoldersCheck->isEnabled());
    // A shortcut asked for takes the empty folders' box away.
    dialog.MoveCopyCombo->setCurrentIndex(0);
    // Checked beforehand so that two effects can be told apart: the shortcut has to uncheck the
    // box as well as disable it. A box that was never checked would pass the first check without
    // proving anything.
    dialog.DeleteEmptyFoldersCheck->setChecked(true);
    dialog.SetMoveLeaveLinkType(ltShortCut);
    EXPECT_FALSE(dialog.DeleteEmptyFoldersCheck->isChecked());
    EXPECT_FALSE(dialog.DeleteEmptyFoldersCheck->isEnabled());
}

TEST_F(MoveToDialogTest, NoFilesDisableExecuteWithItsHint)
{
    TMoveToDialog dialog;
    // A count of zero is what disables Execute. The later call with 3 shows that the button comes
    // back without making a new dialog.
    dialog.SetNumberOfFiles(0);
    EXPECT_FALSE(dialog.ExecuteButton->isEnabled());
    EXPECT_EQ(dialog.ExecuteButton->toolTip(), "No items have been checked.");
    dialog.SetNumberOfFiles(3);
    EXPECT_TRUE(dialog.ExecuteButton->isEnabled());
    EXPECT_EQ(dialog.NumberValue->text(), "3");
}

TEST_F(MoveToDialogTest, AnOpticalDestinationBurnsAndDisablesTheUndoScript)
{
    TMoveToDialog dialog;
    dialog.SetMoveAction(TMoveToDialog::maMoveToPath);
    dialog.SetMovePath(base + "/dest");
    EXPECT_TRUE(dialog.UndoCheck->isEnabled());
    EXPECT_FALSE(dialog.AppendToDiscCheck->isEnabled());
    // The action stays maMoveToPath and nothing but the path changes, yet the type becomes
    // foBurnDisc: the operation type follows from action and destination together.
    dialog.SetMovePath(Disc());
    EXPECT_EQ(dialog.MoveType(), foBurnDisc);
    // Moving to a disc is a burn followed by deleting the sources. This flag is what separates it
    // from copying to a disc, which has the same type and lacks the flag further down.
    EXPECT_TRUE(dialog.MoveFlags().Has(fofDeleteFilesAfterOperation));
    EXPECT_FALSE(dialog.UndoCheck->isEnabled());
    // Only a burn offers growing a written disc.
    EXPECT_TRUE(dialog.AppendToDiscCheck->isEnabled());
    EXPECT_EQ(dialog.AppendToDiscCheck->text(), "Append to the data already on the disc");
    dialog.SetAppendToWrittenDisc(true);
    EXPECT_TRUE(dialog.AppendToWrittenDisc());
    dialog.SetMoveAction(TMoveToDialog::maCopyToPath);
    EXPECT_EQ(dialog.MoveType(), foBurnDisc);
    EXPECT_FALSE(dialog.MoveFlags().Has(fofDeleteFilesAfterOperation));
}

TEST_F(MoveToDialogTest, PropertiesMapTheControlsAndRefuseUnknownValues)
{
    TMoveToDialog dialog;
    // The round trip is not exact for this value: a symbolic link set here reads back as ltAuto,
    // while ltShortCut and ltNone come back unchanged.
    dialog.SetMoveLeaveLinkType(ltSymbolicLink);
    EXPECT_EQ(dialog.MoveLeaveLinkType(), ltAuto);
    dialog.SetMoveLeaveLinkType(ltShortCut);
    EXPECT_EQ(dialog.MoveLeaveLinkType(), ltShortCut);
    dialog.SetMoveLeaveLinkType(ltNone);
    EXPECT_EQ(dialog.MoveLeaveLinkType(), ltNone);
    // Setting a level switches the directory structure on as well; no separate call does it here.
    dialog.SetPreserveDirectoryLevel(4);
    EXPECT_TRUE(dialog.PreserveDirStructure());
    EXPECT_EQ(dialog.PreserveDirectoryLevel(), 4);
    dialog.SetMoveAction(TMoveToDialog::maZip);
    // With the zip action, including the drive reads back as level 0 in place of the 4 set above.
    // The -1 set afterwards is then kept as it is, so negative levels are not clamped to 0.
    dialog.SetIncludedDriveDirectory(true);
    EXPECT_EQ(dialog.PreserveDirectoryLevel(), 0);
    dialog.SetPreserveDirectoryLevel(-1);
    EXPECT_EQ(dialog.PreserveDirectoryLevel(), -1);
    dialog.SetLogFile(base + "/log.txt");
    EXPECT_TRUE(dialog.LogCheck->isChecked());
    EXPECT_EQ(dialog.LogFile(), base + "/log.txt");
    // The getter answers through the check box: once it is unchecked the log file is empty
    // although a path was entered before. Callers can therefore take an empty name as "no log".
    dialog.LogCheck->setChecked(false);
    EXPECT_EQ(dialog.LogFile(), QString());
    // ADD_FAILURE is reached when the setter accepts the value, so a missing exception fails the
    // test just as a wrong message does.
    try {
        dialog.SetMoveAction(9);
        ADD_FAILURE();
    } catch (const EUnknownEnumException& e) {
        EXPECT_EQ(e.Message(), "Unknown MoveAction: 9");
    }
    try {
        // The cast makes a value outside the named enumerators, which is how a bad stored number
        // could reach the setter. The message has to carry that number.
        dialog.SetMoveLeaveLinkType(TLinkType(17));
        ADD_FAILURE();
    } catch (const EUnknownEnumException& e) {
        EXPECT_EQ(e.Message(), "Unexpected enumerator passed to setter of MoveLeaveLinkType property: 17");
    }
}

// Collapsed, the operation's header names the operation; the states are
// kept for the next dialog. Pictures of both when asked for.
TEST_F(MoveToDialogTest, PicturesOpenAndCollapsed)
{
    {
        // The inner block closes and destroys this dialog before the second one is made, so the
        // collapsed states can reach the second one solely through something kept outside the
        // dialog.
        TMoveToDialog dialog;
        dialog.SetNumberOfFiles(12);
        dialog.SetTotalSizeOfFiles(123456789);
        dialog.SetMoveAction(TMoveToDialog::maMoveToPath);
        dialog.SetLogFile(base + "/move-log.txt");
        dialog.show();
        QApplication::processEvents();
        EXPECT_FALSE(dialog.SectionCollapsed(TMoveToDialog::scLogging));
        WidgetTest::SaveShot(&dialog, "move-to-open");
        // A click toggles its section. The logging header is not clicked, so that section serves
        // as the counterpart: it stays open here and in the second dialog, while the two clicked
        // ones come back collapsed.
        dialog.OptionsHeader->click();
        dialog.OperationHeader->click();
        EXPECT_EQ(dialog.OperationHeader->text(), "Move Operation - Move to directory");
        // The action changes while the section is already collapsed, so the header text has to
        // follow the action and not just be built at the moment of collapsing.
        dialog.SetMoveAction(TMoveToDialog::maRecycleBin);
        EXPECT_EQ(dialog.OperationHeader->text(), "Move Operation - Move to Recycle Bin");
        QApplication::processEvents();
        WidgetTest::SaveShot(&dialog, "move-to-collapsed");
        dialog.done(mrOk);
    }
    TMoveToDialog again;
    again.SetLogFile(base + "/move-log.txt");
    again.show();
    EXPECT_TRUE(again.SectionCollapsed(TMoveToDialog::scOperation));
    EXPECT_TRUE(again.SectionCollapsed(TMoveToDialog::scOptions));
    EXPECT_FALSE(again.SectionCollapsed(TMoveToDialog::scLogging));
    again.done(mrCancel);
}

TEST_F(MoveToDialogTest, AHiddenMainWindowShowsNoDialog)
{
    // This is static state shared by the whole test program and is set back by hand below. The
    // checks in between are EXPECTs, which let the function run on to that line even when they
    // fail.
    TKovGlobalOptions::ApplicationShowMainForm = false;
    TMoveToDialog dialog;
    // The call returns mrOk at once, as if Execute had been pressed, so a caller carries on with
    // the stored settings and needs no branch of its own for a hidden window.
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.isVisible());
    TKovGlobalOptions::ApplicationShowMainForm = true;
}

// ---- the engine's request ----

TEST_F(MoveToDialogTest, TheSixOperationsGiveTheEnginesTypeFlagsAndPaths)
{
    const QString dest = base + "/dest";
    const QString disc = Disc();
    TGlobalOptionsHM& o = options();
    // Every option is switched on at once and stays on for all rows. What is absent from a row's
    // flags was therefore dropped by the operation itself: the delete rows, for example, carry no
    // fofPreservePermissions although holding permissions is asked for.
    o.setProperty("LogMoveOperations", true);
    o.setProperty("LogFilePath", base + "/log.txt");
    o.setProperty("CreateUndoScriptForMoveOperations", true);
    o.setProperty("UndoScriptForMoveOperations", base + "/undo.sh");
    o.setProperty("HoldPermissionsOnMove", true);
    o.setProperty("MovePreserveDirStructure", true);
    o.setProperty("MoveIncludedDriveDirectory", true);
    o.setProperty("MovePreserveDirectoryLevel", 3);
    o.setProperty("MoveAppendToWrittenDisc", true);
    const TFileOperationFlags always{fofCheckLongPaths, fofCreateDestination, fofForce};
    // The const base set is left unchanged by With(), which gives back an extended one, so each
    // row can build on it independently.
    const TFileOperationFlags tree = always.With(fofPreserveDirStructure);
    struct TRow {
        // Action and Path are stored as options before the request is made; the other three fields
        // are what the request has to contain.
        int Action;
        QString Path;
        TFileOperationType Type;
        TFileOperationFlags Flags;
        QString Destination;
    };
    // Actions 2 and 5 appear twice, with a folder and with a disc, since the destination turns
    // both into a burn. Action 3 takes the drive flag but no permissions, action 4 neither
    // structure nor permissions, and the delete rows expect an empty destination although a path
    // is stored.
    const TRow rows[] = {
        {0, dest, foDelete, always.With(fofDeleteToRecycleBin), QString()},
        {1, dest, foDelete, always, QString()},
        {2, dest, foMove, tree.With(fofPreservePermissions), dest},
        {2, disc, foBurnDisc, tree.With(fofPreservePermissions).With(fofDeleteFilesAfterOperation), disc},
        {3, dest + ".zip", foZip, tree.With(fofIncludeDriveInDestPath), dest + ".zip"},
        {4, "/bin/true", foExec, always.With(fofMultiThreading), "/bin/true"},
        {5, dest, foCopy, tree.With(fofPreservePermissions), dest},
        {5, disc, foBurnDisc, tree.With(fofPreservePermissions), disc},
    };
    for (const TRow& row : rows) {
        // Two traces are needed to name a failing row, because the action number alone repeats for
        // the rows that differ by destination.
        SCOPED_TRACE(row.Action);
        SCOPED_TRACE(row.Path.toStdString());
        o.setProperty("MoveAction", row.Action);
        o.setProperty("MovePath", row.Path);
        const TMainForm::TMoveRequest request = TMainForm::MoveRequestOf(o);
        EXPECT_EQ(request.Type, row.Type);
        // Comparing the whole bit set makes an extra flag fail too, not just a missing one.
        EXPECT_EQ(request.Flags.Bits(), row.Flags.Bits());
        EXPECT_EQ(request.Destination, row.Destination);
        // Log, undo script and level are passed on unchanged for every operation, even a delete.
        // The append wish, though stored as true throughout, survives for a burn alone.
        EXPECT_EQ(request.LogFile, base + "/log.txt");
        EXPECT_EQ(request.UndoScript, base + "/undo.sh");
        EXPECT_EQ(request.PreserveLevel, 3);
        EXPECT_EQ(request.AppendToWrittenDisc, row.Type == foBurnDisc);
    }
    // The valid actions run from 0 to 5, so 6 is the first value past the end and has to throw
    // instead of falling back to some operation.
    o.setProperty("MoveAction", 6);
    EXPECT_THROW(TMainForm::MoveRequestOf(o), Exception);
}

// ---- the window ----

class MoveToWindow : public TOnEngine<TScannedFolderFixture> {
protected:
    // The five files have different sizes, so a size check at the destination also tells which
    // file arrived. Their names are unique across the folders, which FileId() relies on because it
    // looks up by name alone.
    void PlantAndScan() override
    {
        WriteFile(folder + "/a/one.txt", 10);
        WriteFile(folder + "/a/deep/two.txt", 20);
        WriteFile(folder + "/b/three.txt", 30);
        WriteFile(folder + "/b/four.txt", 40);
        WriteFile(folder + "/keep.txt", 50);
        ScanWithBench(folder, cs);
        Open(folder);
    }
    void SetUp() override
    {
        TScannedFolderFixture::SetUp();
        // A fatal failure or a skip in the base SetUp leaves just that function. Without this
        // check the lines below would go on with a fixture that is half set up.
        if (HasFatalFailure() || IsSkipped())
            return;
        dest = base + "/dest";
        // The structure below the destination starts at "alpha"'s children.
        TGlobalOptionsHM& o = options();
        o.setProperty("MoveAction", int(TMoveToDialog::maMoveToPath));
        o.setProperty("MovePath", dest);
        o.setProperty("MovePreserveDirStructure", true);
        // Leaves out the scanned folder's own path. For a folder /tmp/x/alpha there are three
        // slashes, so the level is 4, and /tmp/x/alpha/a/one.txt lands at dest/a/one.txt.
        // cleanPath() removes doubled or trailing slashes, which would raise the count.
        o.setProperty("MovePreserveDirectoryLevel", int(QDir::cleanPath(folder).count(u'/')) + 1);
        o.setProperty("MoveFileCollisionBehavior", QVariant::fromValue(fcbKeepExisting));
        o.setProperty("MoveLeaveLinkType", QVariant::fromValue(ltNone));
    }
    void TearDown() override
    {
        // The progress maker and the main form flag are global. They are put back here, not in the
        // tests, so that a test stopped by a fatal assertion does not pass them on to the next
        // one.
        SetFileOperationProgressMaker(nullptr);
        TKovGlobalOptions::ApplicationShowMainForm = true;
        TScannedFolderFixture::TearDown();
    }
    QVariant Stored(const QString& pSql, const QVariantList& pValues)
    {
        // A connection of its own is opened for each lookup, so the answer comes from the database
        // and not from what the window holds in memory.
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        TDBRecordSetPtr rows = c->Query(pSql, pValues);
        // A missing row gives a text and not a null, which keeps it apart from a null column. A
        // failed "is dated" check thus proves that the row still exists and has no deletion time.
        return rows->Eof() ? QVariant(QStringLiteral("no row")) : rows->Field(0);
    }
    QVariant FileId(const QString& pName)
    {
        // Dated rows are filtered out, so the id has to be fetched before the move; afterwards the
        // same name would find no row. Dated() asks by id for that reason.
        return Stored("SELECT FI_ID FROM B_1_FILES WHERE CURRENT_NAME = ? AND DELETION_TIME IS NULL", {pName});
    }
    bool Dated(const QVariant& pFileId)
    {
        return !Stored("SELECT DELETION_TIME FROM B_1_FILES WHERE FI_ID = ?", {pFileId}).isNull();
    }
    // The window's move with the dialog answered by "Execute" (without
    // files, which disable it, closed with its result).
    void MoveWithDialog(TMainForm::TMoveSource pSource)
    {
        bool shown = false;
        // The handler is installed first because the move blocks inside the modal dialog.
        // Capturing the local by reference works since the call below returns before this function
        // ends. An ASSERT in the handler leaves just the handler, so the check of "shown"
        // afterwards is what catches a wrong or absent dialog.
        WidgetTest::OnNextModal([&shown](QWidget* pDialog) {
            auto* dialog = qobject_cast<TMoveToDialog*>(pDialog);
            ASSERT_NE(dialog, nullptr);
            shown = true;
            if (dialog->ExecuteButton->isEnabled())
                dialog->ExecuteButton->click();
            else
                dialog->done(mrOk);
        });
        form->MoveCheckedFiles(pSource);
        EXPECT_TRUE(shown);
    }
    static bool IsLinkTo(const QString& pLink, const QString& pTarget)
    {
        // Both sides are resolved, so a link in the base folder's own path makes no difference.
        // canonicalFilePath() is empty for a path that does not exist, so the target's presence
        // has to be checked first, as the real move does by reading its size.
        const QFileInfo link(pLink);
        return link.isSymLink() && link.canonicalFilePath() == QFileInfo(pTarget).canonicalFilePath();
    }

    QString dest;
};

TEST_P(MoveToWindow, ARealMoveLeavesLinksDatesRowsAndClearsMarksAndItsUndoScriptBringsTheFilesBack)
{
    TGlobalOptionsHM& o = options();
    o.setProperty("LogMoveOperations", true);
    o.setProperty("LogFilePath", base + "/move-log.txt");
    o.setProperty("CreateUndoScriptForMoveOperations", true);
    o.setProperty("UndoScriptForMoveOperations", base + "/undo.sh");
    o.setProperty("MoveLeaveLinkType", QVariant::fromValue(ltShortCut));
    // Fetched while the rows are still undated. The third file lies outside the checked folder and
    // shows that the move dates no more than it took.
    const QVariant one = FileId("one.txt"), two = FileId("two.txt"), keep = FileId("keep.txt");
    o.CheckedPaths().Add(folder + "/a");
    MoveWithDialog(TMainForm::msTree);

    EXPECT_EQ(TestEnv::readFile(dest + "/a/one.txt").size(), 10);
    EXPECT_EQ(TestEnv::readFile(dest + "/a/deep/two.txt").size(), 20);
    EXPECT_TRUE(IsLinkTo(folder + "/a/one.txt", dest + "/a/one.txt"));
    EXPECT_TRUE(IsLinkTo(folder + "/a/deep/two.txt", dest + "/a/deep/two.txt"));
    EXPECT_TRUE(Dated(one));
    EXPECT_TRUE(Dated(two));
    EXPECT_FALSE(Dated(keep));
    EXPECT_EQ(o.CheckedPaths().Count(), 0);
    EXPECT_TRUE(TestEnv::readFile(base + "/move-log.txt").contains("one.txt"));

    // The next update scan keeps the moved rows dated and the rest as it was.
    form.reset();
    // The links left behind still stand at the old paths during this scan and bear the old names;
    // they must not be taken for the files having come back.
    ScanWithBench(folder, cs, true);
    EXPECT_TRUE(Dated(one));
    EXPECT_TRUE(Dated(two));
    EXPECT_FALSE(Dated(keep));

    QProcess sh;
    sh.start("sh", {base + "/undo.sh"});
    ASSERT_TRUE(sh.waitForFinished(30000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    // The undo has to replace the link by the real file. A path that is missing would also not be
    // a link, so the size check after it is what proves the return.
    EXPECT_FALSE(QFileInfo(folder + "/a/one.txt").isSymLink());
    EXPECT_EQ(TestEnv::readFile(folder + "/a/one.txt").size(), 10);
    EXPECT_EQ(TestEnv::readFile(folder + "/a/deep/two.txt").size(), 20);
    EXPECT_FALSE(QFileInfo::exists(dest + "/a/one.txt"));
}

TEST_P(MoveToWindow, AMoveCancelledHalfwayDatesOnlyTheMovedFiles)
{
    const QStringList names{"one.txt", "two.txt", "three.txt", "four.txt", "keep.txt"};
    QMap<QString, QVariant> ids;
    for (const QString& name : names)
        ids[name] = FileId(name);
    // One mark on the top folder brings in all five files, enough for the run to be cut off in the
    // middle. Two files use four steps, the fifth step falls into the third file, and so two are
    // moved.
    options().CheckedPaths().Add(folder);
    // Two steps per file: cancelled while the third file begins.
    SetFileOperationProgressMaker(
        [](const TFileOperationProgressRequest&) { return std::make_shared<TCancelAfterSteps>(5); });
    MoveWithDialog(TMainForm::msTree);
    int moved = 0;
    // Which two files go first is not assumed. Every name is checked for itself: its row has to be
    // dated exactly when its file has left the folder.
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Each name was planted in one of these four places, so it is gone when none of them has
        // it.
        const bool gone = !QFileInfo::exists(folder + "/a/" + name) && !QFileInfo::exists(folder + "/a/deep/" + name) &&
                          !QFileInfo::exists(folder + "/b/" + name) && !QFileInfo::exists(folder + "/" + name);
        EXPECT_EQ(Dated(ids[name]), gone);
        moved += gone;
    }
    EXPECT_EQ(moved, 2);
    // The run did not do its work: the marks stay.
    EXPECT_GT(options().CheckedPaths().Count(), 0);
}

TEST_P(MoveToWindow, ACopyKeepsRowsAndMarks)
{
    options().setProperty("MoveAction", int(TMoveToDialog::maCopyToPath));
    const QVariant three = FileId("three.txt");
    options().CheckedPaths().Add(folder + "/b");
    MoveWithDialog(TMainForm::msTree);
    EXPECT_EQ(TestEnv::readFile(dest + "/b/three.txt").size(), 30);
    EXPECT_EQ(TestEnv::readFile(folder + "/b/three.txt").size(), 30);
    EXPECT_FALSE(Dated(three));
    // Counts marks, not files: the single mark on "b" stands for both of its files.
    EXPECT_EQ(options().CheckedPaths().Count(), 1);
}

// A copy burnt to disc leaves every file where it was: rows and marks stay.
TEST_P(MoveToWindow, ACopyBurntToDiscKeepsRowsAndMarks)
{
    const QString image = base + "/disc.iso";
    TDiscRecorder::AddImageRecorder(image, 0);
    options().setProperty("MoveAction", int(TMoveToDialog::maCopyToPath));
    options().setProperty("MovePath", image + "/backup");
    const QVariant three = FileId("three.txt");
    options().CheckedPaths().Add(folder + "/b");
    MoveWithDialog(TMainForm::msTree);
    TDiscRecorder::RemoveImageRecorder(image);
    EXPECT_GT(QFileInfo(image).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(folder + "/b/three.txt"));
    EXPECT_FALSE(Dated(three));
    EXPECT_EQ(options().CheckedPaths().Count(), 1);
}

// "Append to the data already on the disc", chosen in the dialog, reaches
// the burner: a second burn grows the written disc, which then holds both
// burns' files; the choice is kept for the next dialog and the next start.
TEST_P(MoveToWindow, AnAppendChosenInTheDialogGrowsTheWrittenDisc)
{
    const QString image = base + "/disc.iso";
    TDiscRecorder::AddImageRecorder(image, 0);
    options().setProperty("MoveAction", int(TMoveToDialog::maCopyToPath));
    options().setProperty("MovePath", image + "/backup");
    // Without the structure the files land side by side, so "a/deep/two.txt" is expected as
    // "/backup/two.txt" on the disc below.
    options().setProperty("MovePreserveDirStructure", false);
    options().CheckedPaths().Add(folder + "/b");
    MoveWithDialog(TMainForm::msTree);
    ASSERT_GT(QFileInfo(image).size(), 0);
    EXPECT_FALSE(options().property("MoveAppendToWrittenDisc").toBool());

    // A copy keeps its marks, so "b" has to be cleared here. Otherwise the second burn would carry
    // its files again, and finding them on the disc would not prove that the first burn was kept.
    options().ClearCheckedPaths();
    options().CheckedPaths().Add(folder + "/a");
    bool offered = false;
    WidgetTest::OnNextModal([&offered](QWidget* pDialog) {
        auto* dialog = qobject_cast<TMoveToDialog*>(pDialog);
        ASSERT_NE(dialog, nullptr);
        // Read before the click below changes it: the box has to be offered and still be
        // unchecked, as the first burn ran without appending.
        offered = dialog->AppendToDiscCheck->isEnabled() && !dialog->AppendToDiscCheck->isChecked();
        dialog->AppendToDiscCheck->click();
        dialog->ExecuteButton->click();
    });
    form->MoveCheckedFiles(TMainForm::msTree);
    TDiscRecorder::RemoveImageRecorder(image);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(options().property("MoveAppendToWrittenDisc").toBool());

    QProcess isoinfo;
    // "-f" lists full paths and "-R" reads the Rock Ridge names; plain ISO 9660 names would not
    // match the lower-case paths compared below.
    isoinfo.start("isoinfo", {"-R", "-f", "-i", image});
    ASSERT_TRUE(isoinfo.waitForFinished(60000));
    const QStringList onDisc = QString::fromUtf8(isoinfo.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString file : {"/backup/three.txt", "/backup/four.txt", "/backup/one.txt", "/backup/two.txt"})
        EXPECT_TRUE(onDisc.contains(file)) << file.toStdString() << " in " << onDisc.join(u' ').toStdString();

    // Kept: written with the options when the program ends, read at its next start.
    const QString optionsFile = options().XMLFileName();
    // The window goes before the options it was working with. Those are then written, destroyed
    // and created again from the same file, so the value checked at the end can come from the file
    // alone.
    form.reset();
    ASSERT_TRUE(options().WriteOptions());
    fOptions.reset();
    fOptions = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr, sbdNever, true, optionsFile, 0, true);
    EXPECT_TRUE(options().property("MoveAppendToWrittenDisc").toBool());
}

// Nothing checked: the selected node; the window hidden: no dialog, the
// stored settings.
TEST_P(MoveToWindow, NothingCheckedTakesTheSelectionAndAHiddenWindowAsksNothing)
{
    const QVariant three = FileId("three.txt"), one = FileId("one.txt");
    ASSERT_TRUE(form->SelectPathInTree(folder + "/b"));
    // The move takes the selected node when nothing is checked, so the selection has to have
    // arrived before the call.
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return form->SelectedNodePath() == folder + "/b"; }));
    TKovGlobalOptions::ApplicationShowMainForm = false;
    // A dialog shown would wait for an answer and move nothing.
    form->MoveCheckedFiles(TMainForm::msTree);
    EXPECT_EQ(TestEnv::readFile(dest + "/b/three.txt").size(), 30);
    EXPECT_EQ(TestEnv::readFile(dest + "/b/four.txt").size(), 40);
    EXPECT_TRUE(Dated(three));
    EXPECT_FALSE(Dated(one));
    EXPECT_TRUE(QFileInfo::exists(folder + "/a/one.txt"));
}

TEST_P(MoveToWindow, AnEmptyListInformsAndADeleteAsks)
{
    // The Details list with nothing checked nor selected gives no files.
    ShowDetails()->selectionModel()->clearSelection();
    // Emptied so that the count of one below belongs to this move alone.
    presenter->requests.clear();
    MoveWithDialog(TMainForm::msDetails);
    ASSERT_EQ(presenter->requests.size(), 1);
    EXPECT_TRUE(TScriptedPresenter::Texts(presenter->requests[0])
                    .contains("The selected directories do not include any files. Please select at least one file "
                              "to perform this operation. The operation will be canceled."));
    options().setProperty("MoveAction", int(TMoveToDialog::maDelete));
    presenter->requests.clear();
    // The scripted answer to the question. With "No" the file checked at the end has to be still
    // there.
    presenter->answers = {mrNo};
    MoveWithDialog(TMainForm::msDetails);
    ASSERT_EQ(presenter->requests.size(), 1);
    EXPECT_TRUE(TScriptedPresenter::Texts(presenter->requests[0])
                    .contains("The selected directories do not include any files. Do you want to delete them anyway?"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/b/three.txt"));
}

TEST_P(MoveToWindow, RestrictedModeMovesNothing)
{
    options().CheckedPaths().Add(folder + "/b");
    form->Roots()->SetRestrictedMode(true);
    EXPECT_FALSE(form->MoveCheckedFilesAllowed());
    EXPECT_FALSE(form->MoveAction->isEnabled());
    // With the window hidden, an allowed move would start at once from the stored settings. That
    // no file moves therefore shows the call itself refusing, not just the disabled action.
    TKovGlobalOptions::ApplicationShowMainForm = false;
    form->MoveCheckedFiles(TMainForm::msTree);
    EXPECT_TRUE(QFileInfo::exists(folder + "/b/three.txt"));
    form->Roots()->SetRestrictedMode(false);
    EXPECT_TRUE(form->MoveCheckedFilesAllowed());
    EXPECT_TRUE(form->MoveAction->isEnabled());
    // "Move Checked Files..." moves the tree's checked files.
    form->MoveAction->trigger();
    EXPECT_EQ(TestEnv::readFile(dest + "/b/three.txt").size(), 30);
}

INSTANTIATE_TEST_SUITE_P(Engines, MoveToWindow, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

// Three equal copies and an equal pair, checksummed as the scan service does.
class MoveDuplicatesWindow : public MoveToWindow {
protected:
    void PlantAndScan() override
    {
        for (const char* name : {"a/same.dat", "b/same.dat", "c/same.dat"})
            WriteLabelledFile(folder + "/" + name, "same", 3000);
        for (const char* name : {"a/pair.dat", "b/pair.dat"})
            WriteLabelledFile(folder + "/" + name, "pair", 2000);
        // Copies are grouped by checksum, so the plain scan of the base class would not be enough
        // here. Its fatal failures have to be checked for, since they do not end this function.
        ScanWithChecksums(folder);
        if (HasFatalFailure())
            return;
        options().fDuplicatesLoadPerDirectory = false;
        Open(folder);
    }
    // The file row of the path below the folder.
    TVirtualNode* Row(TDuplicatesList& pList, const QString& pName)
    {
        // Walks groups and file rows alike; a node without a file is passed over. The full path is
        // compared because the same file name occurs in several folders.
        for (TVirtualNode* node = pList.Model()->Root()->FirstChild(); node; node = node->NextInTree())
            if (TFileDataHM* file = pList.FileOf(node); file && file->GetFullPath() == folder + "/" + pName)
                return node;
        return nullptr;
    }
    // Checks the row as the user's click on its box does.
    static void Check(TDuplicatesList& pList, TVirtualNode* pNode)
    {
        // A failed ASSERT leaves just this helper, so the test looks at HasFatalFailure() after
        // its calls.
        ASSERT_TRUE(pNode);
        ASSERT_TRUE(pList.model()->setData(pList.Model()->IndexOf(pNode), Qt::Checked, Qt::CheckStateRole));
    }
};

TEST_P(MoveDuplicatesWindow, TheCheckedCopiesAreMovedAndDatedTheUncheckedStay)
{
    form->SetActivePage(TMainForm::DuplicatesSheet);
    TDuplicatesTab& tab = *form->Duplicates();
    TDuplicatesList& dups = *tab.List;
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return dups.GroupCount() == 2; }));
    // Row() finds loaded nodes only, so the rows of both groups have to be there before it is
    // asked.
    ASSERT_TRUE(tab.LoadAllDuplicateFiles(false));
    QMap<QString, int> ids;
    const QStringList names{"a/same.dat", "b/same.dat", "c/same.dat", "a/pair.dat", "b/pair.dat"};
    for (const QString& name : names) {
        TVirtualNode* row = Row(dups, name);
        ASSERT_TRUE(row) << name.toStdString();
        // The element id of a row is the FI_ID that Dated() looks up later, when the row may have
        // left the list.
        ids[name] = dups.FileOf(row)->GetElementID();
    }
    EXPECT_FALSE(form->MoveDuplicatesAction->isEnabled());
    Check(dups, Row(dups, "b/same.dat"));
    Check(dups, Row(dups, "c/same.dat"));
    // The pair's group box alone: its rows stay unchecked and their files stay.
    TVirtualNode* pair = Row(dups, "a/pair.dat")->Parent;
    Check(dups, pair);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Row(dups, "a/pair.dat")->CheckState, Qt::Unchecked);
    tab.UpdateActions();
    ASSERT_TRUE(form->MoveDuplicatesAction->isEnabled());

    // Values no dialog can give, so a handler that did not run shows up as a failed comparison.
    // Two checked copies of 3000 bytes give 2 and 6000; the checked group box adds nothing.
    int number = -1;
    qint64 total = -1;
    WidgetTest::OnNextModal([&](QWidget* pDialog) {
        auto* dialog = qobject_cast<TMoveToDialog*>(pDialog);
        ASSERT_NE(dialog, nullptr);
        number = dialog->NumberValue->text().toInt();
        total = dialog->TotalSizeOfFiles();
        dialog->ExecuteButton->click();
    });
    form->MoveDuplicatesAction->trigger();
    EXPECT_EQ(number, 2);
    EXPECT_EQ(total, 6000);

    for (const QString& name : QStringList{"b/same.dat", "c/same.dat"}) {
        SCOPED_TRACE(name.toStdString());
        // The kept structure is what lets both copies arrive: they share one file name and would
        // collide in a flat destination.
        EXPECT_EQ(TestEnv::readFile(dest + "/" + name).size(), 3000);
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + name));
        EXPECT_TRUE(Dated(ids[name]));
    }
    for (const QString& name : QStringList{"a/same.dat", "a/pair.dat", "b/pair.dat"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + name));
        EXPECT_FALSE(QFileInfo::exists(dest + "/" + name));
        EXPECT_FALSE(Dated(ids[name]));
    }
}

// A derived fixture is a suite of its own for parameters, so the instantiation of its base class
// does not cover it.
INSTANTIATE_TEST_SUITE_P(Engines, MoveDuplicatesWindow, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

} // namespace
