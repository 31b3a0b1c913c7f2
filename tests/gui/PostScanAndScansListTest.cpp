// The list of scans below the tree and the Post Scan page, on a scanned
// folder in the main window: each root's space, its removal by the Delete
// key, and what the post-scan moves left, grouped by run and restored.
#include "DuSizes.h"
#include "ScannedWindowFixture.h"

#include "DBConnection.h"
#include "DBSchema.h"
#include "DateTime.h"
#include "GUIDataBase.h"
#include "PostScanList.h"
#include "RootList.h"
#include "ScansList.h"

#include <QKeyEvent>
#include <QLocale>

#include <sys/statvfs.h>

namespace {

using WidgetTest::WaitFor;

// "1,234 Byte" and the like: the number in the text.
qint64 NumberIn(QString pText)
{
    pText.remove(QLocale().groupSeparator());
    pText.remove(QRegularExpression("[^0-9]"));
    return pText.toLongLong();
}

class PostScanAndScansList : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TScannedWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        folder = base + "/alpha";
        WriteFile(folder + "/one.txt", 1000);
        WriteFile(folder + "/sub/two.bin", 20000);
        WriteFile(folder + "/sub/three.txt", 300);
        ScanWithBench(folder, cs);
        options().fShowDrivesPanel = true;
        options().fPostScanActions = true;
        options().SetSizeUnit(suByte);
        Open(folder);
    }
    TScansList* Scans() { return form->ScansList; }
    // The cells of the root's row once its drive-level sizes are read.
    QStringList ReadRow()
    {
        QStringList cells;
        EXPECT_TRUE(WaitFor([&] {
            if (Scans()->RowCount() != 1)
                return false;
            cells.clear();
            for (int column = 0; column < 4; ++column)
                cells << Scans()->CellText(0, column);
            return !cells.join('|').contains("calculating");
        })) << cells.join('|').toStdString();
        return cells;
    }
    // An entry of a move run as the agent records it.
    void LogMove(TDateTime pTime, const QString& pOriginal, const QString& pDestinationFolder)
    {
        form->Database()->NativeConnection()->Execute(
            "INSERT INTO " + EventLogTableName() +
                " (EVENTTIME, EVENT_ID, ROOT_ID, DISCRIBTION, ORIGINALPATH, DESTINATIONPATH) VALUES (?,?,?,?,?,?)",
            {double(pTime), 16, form->CurrentRoot()->RootID(), QString("Size > 0"), pOriginal,
             pDestinationFolder + pOriginal});
    }
    // Moves the file as the agent's move does, leaving a link to it.
    void MoveAway(const QString& pOriginal, const QString& pDestinationFolder)
    {
        const QString target = pDestinationFolder + pOriginal;
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::rename(pOriginal, target));
        ASSERT_TRUE(QFile::link(target, pOriginal));
    }
    TPostScanList* ShowPostScan()
    {
        form->SetPageVisible(TMainForm::PostScanTabSheet, true);
        form->SetActivePage(TMainForm::PostScanTabSheet);
        form->RefillPostScanList();
        QApplication::processEvents();
        return form->PostScanList();
    }
    QString folder;
};

TEST_F(PostScanAndScansList, EachRootShowsItsAllocatedFreeSpaceAndFiles)
{
    const QStringList cells = ReadRow();
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0], folder + "/");
    EXPECT_EQ(NumberIn(cells[1]), DuFiles(folder, false)) << cells[1].toStdString();
    EXPECT_EQ(NumberIn(cells[3]), 3) << cells[3].toStdString();
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(QFile::encodeName(folder).constData(), &fs), 0);
    // Other programs write meanwhile: the same up to a few megabytes.
    EXPECT_NEAR(double(NumberIn(cells[2])), double(fs.f_bavail) * fs.f_frsize, 64.0 * 1024 * 1024)
        << cells[2].toStdString();
    EXPECT_EQ(Scans()->model()->headerData(2, Qt::Horizontal).toString(), "Free Space");
    WidgetTest::SaveShot(form.get(), "scans-list");
}

TEST_F(PostScanAndScansList, DeleteRemovesTheRootOnlyWhenConfirmedAndNeverWhenRestricted)
{
    ReadRow();
    const int id = form->CurrentRoot()->RootID();
    const auto pressDelete = [&] {
        Scans()->setFocus();
        Scans()->selectionModel()->select(Scans()->model()->index(0, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(Scans(), &key);
        QApplication::processEvents();
    };
    const auto stored = [&] {
        return form->Database()
            ->NativeConnection()
            ->Query(QString("SELECT COUNT(*) FROM ROOTS WHERE ROOT_ID=%1").arg(id))
            ->Field(0)
            .toInt();
    };
    // Restricted: nothing asked, nothing removed.
    form->Roots()->SetRestrictedMode(true);
    const qsizetype asked = presenter->requests.size();
    pressDelete();
    EXPECT_EQ(presenter->requests.size(), asked);
    EXPECT_EQ(Scans()->RowCount(), 1);
    form->Roots()->SetRestrictedMode(false);
    // Refused: the root stays.
    presenter->answers = {mrNo};
    pressDelete();
    EXPECT_EQ(presenter->requests.size(), asked + 1);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(Scans()->RowCount(), 1);
    // Confirmed: gone from the database and the list.
    presenter->answers = {mrYes};
    pressDelete();
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(Scans()->RowCount(), 0);
}

TEST_F(PostScanAndScansList, RunsAreGroupedFilteredAndRestored)
{
    ASSERT_TRUE(form->Database()->DBAccess()->CreateLogEventTable());
    const QString archive = base + "/archive";
    const TDateTime first = Now() - 2, second = Now() - 1;
    MoveAway(folder + "/one.txt", archive);
    MoveAway(folder + "/sub/two.bin", archive);
    MoveAway(folder + "/sub/three.txt", archive);
    // Out of order: the second run's entry comes between the first run's.
    LogMove(first, folder + "/one.txt", archive);
    LogMove(second, folder + "/sub/two.bin", archive);
    LogMove(first, folder + "/sub/three.txt", archive);

    TPostScanList* list = ShowPostScan();
    ASSERT_EQ(list->GroupCount(), 2);
    // Newest first; a group counts its run's files and shows the root.
    const TVirtualNode* newest = list->Model()->Root()->Children[0].get();
    const TVirtualNode* oldest = list->Model()->Root()->Children[1].get();
    EXPECT_EQ(list->Model()->OnGetText(newest, 3), "1");
    EXPECT_EQ(list->Model()->OnGetText(oldest, 3), "2");
    EXPECT_EQ(list->Model()->OnGetText(oldest, 4), folder);
    EXPECT_EQ(list->Model()->OnGetText(oldest, 1), "Move Files After Scan");
    EXPECT_EQ(list->Model()->OnGetText(oldest->Children[0].get(), 5), archive + folder + "/one.txt");
    list->expandAll();
    WidgetTest::SaveShot(form.get(), "post-scan-list");

    // A filter leaves out the runs without a match; removing it shows all.
    options().setProperty("PostScanFilePattern", "*.bin");
    form->RefillPostScanList();
    EXPECT_EQ(list->GroupCount(), 1);
    EXPECT_EQ(list->Model()->TotalCount(), 2);
    form->DeactivatePostScanFilter();
    EXPECT_EQ(list->Model()->TotalCount(), 5);

    // The older run restored: the link at one.txt makes way; a file the
    // user put at three.txt's old place stays and is named.
    ASSERT_TRUE(QFile::remove(folder + "/sub/three.txt"));
    WriteFile(folder + "/sub/three.txt", 7);
    oldest = list->Model()->Root()->Children[1].get();
    list->selectionModel()->select(list->Model()->IndexOf(oldest),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QStringList failed = form->RestoreSelectedPostScanFiles();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(folder + "/sub/three.txt")) << failed[0].toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/one.txt").isFile() && !QFileInfo(folder + "/one.txt").isSymLink());
    EXPECT_EQ(QFileInfo(folder + "/one.txt").size(), 1000);
    EXPECT_FALSE(QFileInfo::exists(archive + folder + "/one.txt"));
    EXPECT_EQ(QFileInfo(folder + "/sub/three.txt").size(), 7);
    EXPECT_TRUE(QFileInfo::exists(archive + folder + "/sub/three.txt"));
    // The newer run is untouched.
    EXPECT_TRUE(QFileInfo(folder + "/sub/two.bin").isSymLink());

    // Restricted mode restores nothing.
    form->Roots()->SetRestrictedMode(true);
    form->UpdatePostScanActions();
    EXPECT_FALSE(form->RestoreFilesMovedByPostScanAction->isEnabled());
    form->Roots()->SetRestrictedMode(false);
}

} // namespace
