// The main window's list commands over a scanned folder: Copy List takes
// every row unless several are selected; Save List writes the title with
// the list's path and every row; the export title per file kind; the files
// of the selection into a file, with the system's reason when the folder
// refuses it; Print List into the tests' print server, silent printing
// refusing without a printer; Send List failing clearly while no mail
// sender is registered.
#include "PrintServerEnvironment.h"
#include "ScannedWindowFixture.h"

#include "DetailsList.h"
#include "ScansList.h"
#include "DiskSpaceManagementController.h"
#include "PrinterHelpers.h"
#include "VirtualStringTreeActions.h"

#include <QClipboard>
#include <QFile>
#include <QFileDevice>
#include <QItemSelectionModel>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QStringList FileNames = {"a.txt", "b.bin", "c.bin"};

class ListCommands : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TScannedWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        folder = base + "/scanned";
        WriteFile(folder + "/a.txt", 10);
        WriteFile(folder + "/b.bin", 100);
        WriteFile(folder + "/c.bin", 200);
        WriteFile(folder + "/sub/d.txt", 5);
        ScanWithBench(folder, cs);
        Open(folder);
        if (HasFatalFailure())
            return;
        list = ShowDetails();
        ASSERT_EQ(form->GetActiveList(), list);
        ASSERT_EQ(list->RowCount(), 4); // sub and the three files
    }
    void Select(const QStringList& pNames)
    {
        // The list keeps a row selected: the first one replaces it.
        list->selectionModel()->clearSelection();
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        for (int row = 0; row < list->RowCount(); ++row)
            if (pNames.contains(list->CellText(row, 0))) {
                list->selectionModel()->select(list->model()->index(row, 0), how);
                how = QItemSelectionModel::Select | QItemSelectionModel::Rows;
            }
    }
    static QStringList Lines(const QString& pText)
    {
        return pText.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    }
    static QString Read(const QString& pFile)
    {
        QFile file(pFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString LastDialogText() const
    {
        return presenter->requests.isEmpty() ? QString() : TScriptedPresenter::Texts(presenter->requests.last());
    }

    QString folder;
    TDetailsList* list = nullptr;
};

TEST_F(ListCommands, CopyListTakesEveryRowUnlessSeveralAreSelected)
{
    const struct {
        QStringList Selected;
        int Rows;
    } cases[] = {{{}, 4}, {{"b.bin"}, 4}, {{"b.bin", "c.bin"}, 2}};
    for (const auto& c : cases) {
        Select(c.Selected);
        QApplication::clipboard()->clear();
        form->UpdateListCommandActions();
        ASSERT_TRUE(form->CopyListAction->isEnabled());
        form->CopyListAction->trigger();
        const QStringList lines = Lines(QApplication::clipboard()->text());
        ASSERT_EQ(lines.size(), c.Rows + 1) << c.Selected.join(',').toStdString() << "\n"
                                             << lines.join('\n').toStdString(); // and the header
        for (const QString& name : c.Selected)
            EXPECT_TRUE(lines.join('\n').contains(name));
    }
}

TEST_F(ListCommands, TheExportTitleNamesTheListAndItsPathButNotInAWorkbook)
{
    const QString path = top->GetFullPath();
    const struct {
        const char* File;
        bool Date;
        QString Pattern;
    } cases[] = {
        {"x.csv", false, QStringLiteral("^Details list: \"%1\"$").arg(QRegularExpression::escape(path))},
        {"x.csv", true,
         QStringLiteral("^Details list \\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d: \"%1\"$")
             .arg(QRegularExpression::escape(path))},
        {"x.xlsx", false, QStringLiteral("^Details list$")},
        {"x.XLSM", true, QStringLiteral("^Details list \\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d$")},
    };
    for (const auto& c : cases) {
        form->ModifyListCaptionForExport(list, c.File, c.Date);
        EXPECT_TRUE(QRegularExpression(c.Pattern).match(list->windowTitle()).hasMatch())
            << c.File << " " << list->windowTitle().toStdString();
    }
    EXPECT_EQ(form->ListExportName(form->ScansList), "List of scans");
}

TEST_F(ListCommands, SaveListWritesTheTitleAndEveryRow)
{
    Select({"b.bin"});
    const QString file = base + "/details.csv";
    form->SaveListAction->ShowDialog = false;
    form->SaveListAction->FileName = file;
    form->SaveListAction->trigger();
    ASSERT_EQ(form->SaveListAction->LastResult(), 0);
    const QString text = Read(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Details list ")) && text.contains(top->GetFullPath()))
        << text.toStdString();
    for (const QString& name : FileNames + QStringList{"sub"})
        EXPECT_TRUE(text.contains(name)) << name.toStdString();
    // Metadata goes back to the background once the export is done.
    EXPECT_FALSE(form->ForceSyncCalculationOfMetaData());
}

TEST_F(ListCommands, TheSelectionsFilesGoIntoAFileOrTheReasonIsShown)
{
    const QString file = base + "/files.txt";
    ASSERT_EQ(form->SaveFilesFullPath(file, false), 0u);
    const QStringList lines = Lines(Read(file));
    EXPECT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.contains(folder + "/sub/d.txt")) << lines.join('\n').toStdString();

    // A file where the folder should be.
    presenter->requests.clear();
    EXPECT_NE(form->SaveFilesFullPath(file + "/files.txt", false), 0u);
    EXPECT_TRUE(LastDialogText().contains("Error while exporting files:")) << LastDialogText().toStdString();

    // A folder without write access (the superuser writes anywhere).
    if (geteuid() != 0) {
        presenter->requests.clear();
        const QString locked = base + "/locked";
        ASSERT_TRUE(QDir().mkpath(locked));
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const quint32 code = form->SaveFilesFullPath(locked + "/files.txt", false);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_NE(code, 0u);
        EXPECT_TRUE(LastDialogText().contains("Error while exporting files:")) << LastDialogText().toStdString();
        EXPECT_FALSE(QFile::exists(locked + "/files.txt"));
    }
}

TEST_F(ListCommands, SendListFailsClearlyWithoutAMailSender)
{
    const TListMailExporter registered = TDiskSpaceManagementController::ListMailExporter;
    TDiskSpaceManagementController::ListMailExporter = nullptr;
    form->UpdateListCommandActions();
    ASSERT_TRUE(form->ListEmailAction->isEnabled());
    EXPECT_FALSE(form->EmailActiveList());
    EXPECT_TRUE(LastDialogText().contains("no e-mail sender")) << LastDialogText().toStdString();

    // A registered sender gets the list, the root and every row.
    TListMailRequest sent;
    TDiskSpaceManagementController::ListMailExporter = [&](const TListMailRequest& pRequest) {
        sent = pRequest;
        return true;
    };
    EXPECT_TRUE(form->EmailActiveList());
    EXPECT_EQ(sent.List, static_cast<QAbstractItemView*>(list));
    EXPECT_EQ(sent.ScanPath, form->CurrentRoot()->FullPath());
    TDiskSpaceManagementController::ListMailExporter = registered;
}

// Without a printer silent printing says so and prints nothing; with the
// tests' queue Print List prints the title and the rows.
TEST_F(ListCommands, PrintListPrintsTheTitleAndRows)
{
    if (!PrintServer->Server)
        GTEST_SKIP() << PrintServer->Why.toStdString();
    PrivateCupsd& server = *PrintServer->Server;
    TKovPrinter::Reset();
    if (!TKovPrinter::PrinterAvailable(false)) {
        presenter->requests.clear();
        EXPECT_FALSE(form->PrintCurrentRootSilent(top));
        EXPECT_TRUE(LastDialogText().contains("Printer Error")) << LastDialogText().toStdString();
    }
    ASSERT_TRUE(server.AddQueue("lists"));
    TKovPrinter::Reset();
    options().SetNOGUI(true); // no preview
    ASSERT_TRUE(form->PrintActiveList());
    ASSERT_TRUE(server.WaitForJob("lists"));
    const QString printed = PrivateCupsd::PdfText(server.Output("lists"));
    EXPECT_TRUE(printed.contains("Details list")) << printed.toStdString();
    for (const QString& name : FileNames)
        EXPECT_TRUE(printed.contains(name)) << name.toStdString();
    // The queue goes again: other tests expect none.
    QProcess::execute("lpadmin", {"-x", "lists"});
    TKovPrinter::Reset();
}

} // namespace
