// The copy and save actions of lists and trees on a view: the rows as
// shown (expanded, selected), the clipboard on the offscreen platform, and
// a saved file without dialog.
#include "VirtualStringTreeActions.h"

#include "FormatSettings.h"
#include "TestEnv.h"
#include "VirtualTree.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>

// Holds a tree of four nodes with ids 0 to 3: 0 has the child 1, 1 has the child 2, and 3 is a
// second top row. The names contain a quote, a semicolon and a tab, so that the tests see how each
// is quoted for a given separator.
class VirtualStringTreeActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format settings belong to the whole process: they are kept here and put back in
        // TearDown, and the invariant ones make the expected texts independent of the machine's
        // locale.
        fSaved = FormatSettings();
        SetFormatSettings(TFormatSettings::Invariant());
        fOut = TestEnv::makeTempDir("treeactions");
        TVirtualTreeModel* model = fTree.Model();
        model->CheckBoxes = false;
        model->Columns = {"Name", "Size", "Owner"};
        model->OnGetText = [](const TVirtualNode* pNode, int pColumn) {
            const QStringList names{"top \"one\"", "child;a", "tab\there", "second"};
            // The id is stored in the pointer itself, so Data is never dereferenced and a null
            // Data simply means id 0. Id 2 gives the texts "tab\there", "2.5 MB" and "user2".
            const int id = static_cast<int>(reinterpret_cast<quintptr>(pNode->Data));
            switch (pColumn) {
            case 0:
                return names[id];
            case 1:
                return QString("%1.5 MB").arg(id);
            default:
                return QString("user%1").arg(id);
            }
        };
        TVirtualNode* top = model->AddChild(model->Root());
        top->Data = reinterpret_cast<void*>(quintptr(0));
        TVirtualNode* child = model->AddChild(top);
        child->Data = reinterpret_cast<void*>(quintptr(1));
        model->AddChild(child)->Data = reinterpret_cast<void*>(quintptr(2));
        model->AddChild(model->Root())->Data = reinterpret_cast<void*>(quintptr(3));
        fTree.setModel(model);
        // The header has sections only once the model is set, so hiding and moving come after
        // setModel.
        fTree.header()->setSectionHidden(2, true);
        fTree.header()->moveSection(1, 0); // Size shown first
    }
    void TearDown() override
    {
        QDir(fOut).removeRecursively();
        SetFormatSettings(fSaved);
    }

    TVirtualStringTreeEx fTree;
    TFormatSettings fSaved;
    QString fOut;
};

TEST_F(VirtualStringTreeActionsTest, CopyPutsTheShownRowsOnTheClipboard)
{
    TVirtualStringTreeCopy copy;
    copy.Tree = &fTree;
    copy.ExpandedOnly = true;
    copy.ExecuteTarget(nullptr);
    // Collapsed: the two top rows, in display order of the visible columns.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Size\tName\r\n0.5 MB\t\"top \"\"one\"\"\"\r\n3.5 MB\tsecond\r\n");
    // With the whole tree open, each level is indented by two spaces in the first shown column.
    // The tab separates the fields here, so the name with a tab is quoted and the one with a
    // semicolon is not.
    fTree.expandAll();
    copy.ExecuteTarget(nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Size\tName\r\n0.5 MB\t\"top \"\"one\"\"\"\r\n  1.5 MB\tchild;a\r\n"
              "    2.5 MB\t\"tab\there\"\r\n3.5 MB\tsecond\r\n");
    // Several selected rows: those and (without expanded-only) their children.
    copy.ExpandedOnly = false;
    copy.SelectedOnly = true;
    copy.IncludeHeader = false;
    const QModelIndex top = fTree.model()->index(0, 0);
    fTree.selectionModel()->select(top, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    fTree.selectionModel()->select(fTree.model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Row 0 brings its child "1.5 MB" but not the grandchild "2.5 MB", although the tree is still
    // expanded.
    copy.ExecuteTarget(nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "0.5 MB\t\"top \"\"one\"\"\"\r\n  1.5 MB\tchild;a\r\n3.5 MB\tsecond\r\n");
}

TEST_F(VirtualStringTreeActionsTest, SaveWritesTheFileWithoutDialog)
{
    TVirtualStringTreeSave save;
    EXPECT_EQ(save.text(), "&Save List...");
    save.ShowDialog = false;
    save.FileName = fOut + "/list.csv";
    fTree.expandAll();
    // The tree comes in as the target this time, not through the Tree property.
    save.ExecuteTarget(&fTree);
    EXPECT_EQ(save.LastResult(), 0);
    // The comparison starts after the file's first three bytes. Unlike the copied text, the names
    // are quoted even without a special character, and a level is indented by one space instead of
    // two.
    const QString text = QString::fromUtf8(TestEnv::readFile(save.FileName).mid(3));
    EXPECT_EQ(text, "\"Size\";\"Name\"\r\n0.5 MB;\"top \"\"one\"\"\"\r\n 1.5 MB;\"child;a\"\r\n"
                    "  2.5 MB;\"tab\there\"\r\n3.5 MB;\"second\"\r\n");
    save.FileName = fOut + "/missing/folder/list.txt";
    // A plain file takes the place of the parent folder, so the folder cannot be created whatever
    // rights the test's account has, and the save has to report an error.
    TestEnv::writeFile(fOut + "/missing", "a file where the folder would be");
    save.ExecuteTarget(&fTree);
    EXPECT_NE(save.LastResult(), 0);
}
