#pragma once

// A main window on a folder scanned into embedded Firebird, opened as the
// program opens it with the folder on its command line, the root folder
// selected and its first level loaded; dialogs answered by a script, the
// scan service installed and stopped.
#include "GatewayFixture.h"
#include "GuiUnitsFixture.h"
#include "MainWindowGlobals.h"
#include "MainWindowTestState.h"

#include "CustomRootData.h"
#include "DetailsList.h"
#include "DirTreeModel.h"
#include "FolderDataHM.h"
#include "MainForm.h"
#include "WidgetTestUtils.h"

#include <QApplication>
#include <QHeaderView>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

class TScannedWindowFixture : public ::testing::Test, protected TMainWindowTestState {
protected:
    // The program-wide state and a fresh database in a folder of its own.
    void SetUp() override
    {
        SetUpWindowState("scanned-window");
        QString whyNot;
        cs = FreshTestDatabase(Engine(), base, &whyNot);
        // Only the tests' MariaDB server may be missing.
        if (cs.isEmpty() && Engine() != FIREBIRD)
            GTEST_SKIP() << whyNot.toStdString();
        ASSERT_FALSE(cs.isEmpty()) << whyNot.toStdString();
    }
    // The engine of the database: embedded Firebird unless a test asks.
    virtual TDBType Engine() const { return FIREBIRD; }
    void TearDown() override { TearDownWindowState(); }
    // The window on the scanned folder.
    void Open(const QString& pFolder)
    {
        fOptions->WriteConnectionString(cs, true);
        form = std::make_unique<TMainForm>(fOptions.get());
        form->ProcessCommandLine({"Harrowmere", pFolder});
        form->resize(1000, 700);
        form->show();
        SelectTop();
    }
    // The root folder selected, its first level loaded (the window loads it
    // in the background).
    void SelectTop()
    {
        ASSERT_TRUE(WidgetTest::WaitFor([&] {
            return form->CurrentRoot() && form->CurrentRoot()->GetRootFolder() &&
                   form->DirectoryTree()->Model()->rowCount(QModelIndex()) > 0;
        }));
        top = form->CurrentRoot()->GetRootFolder();
        form->DirectoryTree()->setCurrentIndex(form->DirectoryTree()->Model()->index(0, 0));
        ASSERT_TRUE(
            WidgetTest::WaitFor([&] { return form->SelectedTreeNodeData() == top && !top->IsExpanding(); }));
    }

    // Scans and checksums the folder as the scan service does; the window
    // then groups duplicates by size and checksum from one byte on.
    void ScanWithChecksums(const QString& pFolder)
    {
        QProcess bench;
        bench.start(HM_BENCH_PROGRAM, {"checksums", pFolder, "--db", cs});
        ASSERT_TRUE(bench.waitForFinished(180000));
        ASSERT_EQ(bench.exitCode(), 0) << bench.readAllStandardError().toStdString();
        options().fDuplicatesMinValue = 1;
        options().SetDuplicatesCriteria(0x4 | 0x800);
    }

    // The Details tab shown and its list filled for the selection.
    TDetailsList* ShowDetails()
    {
        form->MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
        form->ClearDetailsList();
        form->FillDetailsList();
        QApplication::processEvents();
        return form->DetailsList();
    }
    // A left click on the list's column header, as the user gives it.
    static void ClickHeader(QTreeView* pList, int pColumn)
    {
        pList->scrollTo(pList->model()->index(0, pColumn));
        QHeaderView* header = pList->header();
        const QPoint at(header->sectionViewportPosition(pColumn) + header->sectionSize(pColumn) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    QString cs;
    TFolderDataHM* top = nullptr;
};

// A window fixture on the engine its cases are instantiated for
// (INSTANTIATE_TEST_SUITE_P with FIREBIRD, MY_SQL and EngineName).
template <class TFixture>
class TOnEngine : public TFixture, public ::testing::WithParamInterface<TDBType> {
protected:
    TDBType Engine() const override { return this->GetParam(); }
};
