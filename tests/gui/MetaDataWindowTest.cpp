// The columns read from the files themselves in the main window: the tree
// asks for them without waiting (the worker pool reads them) and draws them
// when they arrive; a linked folder shows its target, a folder only its
// owner may enter its owner's rights, and the files of a folder (read
// through the tree's files node) their document author and rights.
#include "GatewayFixture.h"
#include "GuiUnitsFixture.h"
#include "MainWindowGlobals.h"
#include "MetaDataTree.h"

#include "DBConnection.h"
#include "DirTreeModel.h"
#include "FileCollectionHM.h"
#include "FileMetaData.h"
#include "FolderDataHM.h"
#include "MainForm.h"
#include "OptionObjects.h"
#include "RegUtils.h"
#include "SharedConnections.h"
#include "SystemUtils.h"
#include "WidgetTestUtils.h"

#include <QAbstractItemView>
#include <QRegularExpression>
#include <QScreen>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using WidgetTest::WaitFor;

class MetaDataWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTree.Made());
        fOptions = SetUpMainWindowGlobals();
        TDialog::SetPresenter(std::make_shared<TScriptedPresenter>());
        ServiceControlLayer::SetManager(std::make_shared<TFakeServiceManager>());
        fDatabaseFolder = TestEnv::makeTempDir("metadata-window");
        QString whyNot;
        const QString cs = FreshTestDatabase(FIREBIRD, fDatabaseFolder, &whyNot);
        ASSERT_FALSE(cs.isEmpty()) << whyNot.toStdString();
        ScanWithBench(fTree.Top(), cs);
        fOptions->WriteConnectionString(cs, true);
        // The metadata columns are among those the window shows.
        for (TViewType column : {vt_LinkTarget, vt_OfficeAuthor, vt_Permissions})
            fOptions->fColumns->Column(column).Media().GetItem(cmScreen).Visible = true;
        fOptions->fColumns->InvalidateColumnOrder();
        // A link to a folder is not followed: it holds no files of its own.
        fOptions->SetShowEmptyFolders(true);
        fForm = std::make_unique<TMainForm>(fOptions.get());
        fForm->ProcessCommandLine({"Harrowmere", fTree.Top()});
        fForm->resize(1000, 700);
        fForm->show();
        const bool shown = WaitFor(
            [&] { return fForm->CurrentRoot() && Model().rowCount(Model().index(0, 0)) >= 3; }, 20000);
        ASSERT_TRUE(shown) << "root " << (fForm->CurrentRoot() ? "shown" : "not shown") << ", rows "
                           << Model().rowCount() << "/" << Model().rowCount(Model().index(0, 0));
    }
    void TearDown() override
    {
        fForm.reset();
        fOptions.reset();
        ResetMainWindowGlobals();
        QDir(fDatabaseFolder).removeRecursively();
    }
    TDirTreeModel& Model() { return *fForm->DirectoryTree()->Model(); }
    QModelIndex Child(const QString& pName)
    {
        const QModelIndex top = Model().index(0, 0);
        for (int i = 0; i < Model().rowCount(top); ++i)
            if (Model().DataOf(Model().index(i, 0, top))->GetName() == pName)
                return Model().index(i, 0, top);
        return QModelIndex();
    }
    // The tree's tooltip of the node once it holds the text (the first
    // request only starts the reading); empty when it never does.
    QString TooltipHolding(const QModelIndex& pIndex, const QString& pText)
    {
        QString tip;
        WaitFor(
            [&] {
                tip = Model().data(pIndex, Qt::ToolTipRole).toString();
                return tip.contains(pText);
            },
            10000);
        return tip;
    }

    TMetaDataTree fTree;
    TKovGlobalOptionsPtr<TGlobalOptionsHM> fOptions;
    QString fDatabaseFolder;
    std::unique_ptr<TMainForm> fForm;
};

TEST_F(MetaDataWindow, TheTreeAsksWithoutWaitingAndRepaintsWithTheLinkTargetAndTheOwnersRights)
{
    const QModelIndex linked = Child("linked-folder");
    const QModelIndex owned = Child("private-folder");
    ASSERT_TRUE(linked.isValid());
    ASSERT_TRUE(owned.isValid());
    auto* linkedFolder = static_cast<TFolderDataHM*>(Model().DataOf(linked));
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* pEvent) override
        {
            Count += pEvent->type() == QEvent::Paint;
            return false;
        }
    } paints;
    QAbstractItemView* view = fForm->DirectoryTree();
    view->viewport()->installEventFilter(&paints);
    // The main thread only queues the reading.
    EXPECT_EQ(linkedFolder->GetFormattedString(vt_LinkTarget), CalculatingText());
    paints.Count = 0;
    ASSERT_TRUE(
        WaitFor([&] { return linkedFolder->GetFormattedString(vt_LinkTarget) == fTree.Docs(); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return paints.Count > 0; }, 3000)) << "no repaint after the text arrived";

    EXPECT_TRUE(TooltipHolding(linked, fTree.Docs()).contains(fTree.Docs()));
    // The first line of the rights (the hint puts every further one on a line of its own).
    const QString rights = QueryFileMetaDataText(fTree.PrivateFolder(), vt_Permissions)
                               .split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts)
                               .value(0)
                               .trimmed();
    ASSERT_FALSE(rights.isEmpty());
    const QString tip = TooltipHolding(owned, rights);
    EXPECT_TRUE(tip.contains(rights)) << rights.toStdString() << "\n" << tip.toStdString();

    if (!WidgetTest::ScreenshotDir().isEmpty()) {
        view->setCurrentIndex(linked);
        QToolTip::showText(view->viewport()->mapToGlobal(view->visualRect(linked).center()),
                           TooltipHolding(linked, fTree.Docs()), view->viewport());
        WaitFor([] { return false; }, 700);
        WidgetTest::SaveScreenShot(view, "tree-link-target-tooltip");
        QToolTip::showText(view->viewport()->mapToGlobal(view->visualRect(owned).center()), tip,
                           view->viewport());
        WaitFor([] { return false; }, 700);
        WidgetTest::SaveScreenShot(view, "tree-owner-rights-tooltip");
        QToolTip::hideText();
    }
}

TEST_F(MetaDataWindow, TheFilesOfATreeFolderAnswerTheirAuthorAndRightsFromThePool)
{
    const QModelIndex docs = Child("docs");
    ASSERT_TRUE(docs.isValid());
    fForm->DirectoryTree()->expand(docs);
    TFileCollectionHM* files = nullptr;
    // The folder's files node, a child of the folder in the tree.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (int i = 0; i < Model().rowCount(docs) && !files; ++i)
                files = dynamic_cast<TFileCollectionHM*>(Model().DataOf(Model().index(i, 0, docs)));
            return files != nullptr;
        },
        10000))
        << "children " << Model().rowCount(docs) << " has " << Model().hasChildren(docs);
    QMap<QString, TFileDataHM*> byName;
    files->Reset();
    while (TFileDataHM* file = files->GetNextOwnedFile())
        byName[file->GetName()] = file;
    ASSERT_TRUE(byName.contains("memo.doc") && byName.contains("private.txt") && byName.contains("shortcut"));
    const struct {
        QString Name;
        TViewType Column;
        QString Expected;
    } cases[] = {
        {"memo.doc", vt_OfficeAuthor, TMetaDataTree::Author()},
        {"private.txt", vt_Permissions, QueryFileMetaDataText(fTree.Private(), vt_Permissions)},
        {"shortcut", vt_LinkTarget, fTree.Document()},
    };
    for (const auto& c : cases) {
        TFileDataHM* file = byName.value(c.Name);
        EXPECT_EQ(file->GetFormattedString(c.Column), CalculatingText()) << c.Name.toStdString();
        EXPECT_TRUE(WaitFor([&] { return file->GetFormattedString(c.Column) == c.Expected; }, 10000))
            << c.Name.toStdString() << ": " << file->GetFormattedString(c.Column).toStdString();
    }
}

} // namespace
