/*
 * SetUp installs global state (time zone, number formats, node host, dialog presenter) that the
 * export code reads, and TearDown releases the nodes before it takes the host away. Tests build
 * the tree with Top and Folder, which create nodes the way the XML reader would, link them into
 * fTree and keep the sizes of the ancestors summed. Code that asks the host for the root's tree
 * gets that same fTree. ShowColumns then settles what a medium prints, so a test usually picks
 * columns, adds folders and exports.
 */
#pragma once

// A scanned tree held in memory, shown in a tree control of its own, for the
// printed report and the tree text: the program's options with chosen
// columns per medium, and a dialog presenter that keeps what it was asked.
#include "Dialog.h"
#include "DialogPresenter.h"
#include "FolderDataHM.h"
#include "FormatSettings.h"
#include "GlobalOptionsHM.h"
#include "MemoryNodeTree.h"
#include "OptionObjects.h"
#include "PrinterExport.h"
#include "ProgramOptionsGuard.h"
#include "RootKinds.h"
#include "TestEnv.h"
#include "TreeNodeHost.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

class TReportTreeHost : public TDefaultTreeNodeHost {
public:
    TNodeRootInfo RootInfo(const TCustomRootData*) override
    {
        TNodeRootInfo info;
        info.PathDelimiter = u'/';
        info.IsWindows = false;
        info.RealSize = RootSize;
        return info;
    }
    INodeTree* RootTree(const TCustomRootData*) override { return Tree; }
    // Nodes above half the root's size are shown bold.
    bool HasOptions() override { return RootSize > 0; }
    bool PercentBoldMode() override { return true; }
    double BoldValue() override { return 50; }
    INodeTree* Tree = nullptr;
    // Folder does not update this, so it stays 0, and HasOptions false, until a test sets it. With
    // 1000 here, the bold limit of 50 percent lies at 500.
    qint64 RootSize = 0;
};

// Answers each request with OK at once, so a test never waits for a user. The main instruction and
// the text are joined without a separator, which matters when Texts is compared.
class TKeepingPresenter : public IDialogPresenter {
public:
    bool CanShow() const override { return true; }
    TModalResult Present(TDialogRequest& pRequest) override
    {
        Texts << pRequest.MainInstruction + pRequest.Text;
        return mrOk;
    }
    QStringList Texts;
};

class TReportTreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed zone keeps formatted times the same on each machine; the last argument
        // overwrites a zone that is already set.
        setenv("TZ", "UTC0", 1);
        // Taken before the invariant settings replace them, since TearDown hands this copy back.
        fSavedFormats = FormatSettings();
        SetFormatSettings(TFormatSettings::Invariant());
        fOptions = std::make_unique<TProgramOptionsGuard>();
        SetTreeNodeHost(&fHost);
        fHost.Tree = &fTree;
        fPresenter = std::make_shared<TKeepingPresenter>();
        TDialog::SetPresenter(fPresenter);
        fRoot = std::make_unique<TXMLRootData>(nullptr, "/srv/report.xml", false);
        fDir = TestEnv::makeTempDir("report");
        THRMPrinterExport::DropPrinterColumns();
    }
    void TearDown() override
    {
        THRMPrinterExport::DropPrinterColumns();
        // Folders go before the top folder, and both before fRoot, because the nodes were created
        // with pointers to their parent and to the root data.
        fNodes.clear();
        fTop.reset();
        fRoot.reset();
        TDialog::SetPresenter(nullptr);
        // The host is a member of this fixture, so a pointer left behind would dangle once the
        // test object is gone.
        SetTreeNodeHost(nullptr);
        fOptions.reset();
        SetFormatSettings(fSavedFormats);
        QDir(fDir).removeRecursively();
    }

    TGlobalOptionsHM& Options() { return *TGlobalOptionsHM::Instance(); }
    TMediaSettings& Media(TMediaType pMedium) { return Options().fMedia->Settings(pMedium); }

    // The medium shows exactly these columns, in this order.
    void ShowColumns(TMediaType pMedium, const QList<TViewType>& pColumns)
    {
        Media(pMedium).fUseDetailsViewColumns = false;
        TViewTypeColumns& set = *Options().fColumns;
        // Hidden columns are numbered after the shown ones, so no two share a position: with name
        // and size shown these take 0 and 1, the hidden ones 2, 3 and so on.
        int hidden = pColumns.size();
        for (TColumn* column : set.AllColumns()) {
            TColumnInfo& info = column->Media().GetItem(pMedium);
            const int at = pColumns.indexOf(column->ViewType());
            info.Visible = at >= 0;
            info.Order = at >= 0 ? at : hidden++;
        }
        set.InvalidateColumnOrder();
        THRMPrinterExport::DropPrinterColumns();
    }

    // The root folder "/srv/data"; folders below it by path, each with a
    // size, shown in the tree in the order they are made.
    TFolderDataHM* Top()
    {
        if (!fTop) {
            fTop = TFolderDataHM::CreateForXML(nullptr, fRoot.get());
            fTop->SetRootFolderPathFromXML("/srv/data");
            // Folder adds to these sums, so they have to start from zero.
            fTop->SizeRecord().Size = 0;
            fTop->SizeRecord().Allocated = 0;
            fTop->AddToTree(fTree, false);
        }
        return fTop.get();
    }
    // The node belongs to fNodes; the returned pointer stays valid until TearDown, even when the
    // vector grows.
    TFolderDataHM* Folder(TFolderDataHM* pParent, const QString& pName, qint64 pSize, int pFiles = 1)
    {
        auto folder = TFolderDataHM::CreateForXML(pParent, fRoot.get());
        folder->SetName(pName);
        folder->SizeRecord().Size = pSize;
        folder->SizeRecord().Allocated = pSize;
        folder->SizeRecord().Files = pFiles;
        folder->AddToTree(fTree, false);
        // Each ancestor takes in the new size, so a parent's total may exceed the size it was made
        // with: "closed" made with 10 and given a child of 5 ends at 15.
        for (TBaseDataHM* up = pParent; up; up = up->GetParentFolder()) {
            up->SizeRecord().Size += pSize;
            up->SizeRecord().Allocated += pSize;
            up->SizeRecord().Files += pFiles;
        }
        fNodes.push_back(std::move(folder));
        return fNodes.back().get();
    }
    static void Collapse(TFolderDataHM* pFolder) { pFolder->SubFolderState(fsExpanded); }

    // Runs a program; its standard output.
    static QString Run(const QString& pProgram, const QStringList& pArguments, const QByteArray& pInput = {})
    {
        QProcess process;
        process.start(pProgram, pArguments);
        if (!pInput.isEmpty())
            process.write(pInput);
        // Without the end of input, a program that reads its standard input to the end would wait
        // until the timeout.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000)) << pProgram.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    TReportTreeHost fHost;
    TMemoryNodeTree fTree;
    std::unique_ptr<TProgramOptionsGuard> fOptions;
    std::shared_ptr<TKeepingPresenter> fPresenter;
    std::unique_ptr<TXMLRootData> fRoot;
    std::unique_ptr<TFolderDataHM> fTop;
    std::vector<std::unique_ptr<TFolderDataHM>> fNodes;
    TFormatSettings fSavedFormats;
    QString fDir;
};
