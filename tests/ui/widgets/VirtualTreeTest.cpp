/*
 * Drives the virtual tree through its view, its model and its header, and checks marks, counts,
 * walks, expansion, sorting, dragging, editing, selection and column layout. Each test builds its
 * own tree, often through Generate, acts on it as a user or an owner would, and then compares node
 * fields with what the view and header report. The owner's side is played by lambdas set on the
 * tree or the model, which record what they were given in local variables. Tests that click, send
 * drag events or read pixels show the window first, because cell positions and painting need a
 * laid-out view.
 */
#include "VirtualTree.h"

#include "Exceptions.h"
#include "ListViewEx.h"
#include "OptionsReaderWriter.h"
#include "TestEnv.h"

#include <QHeaderView>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <memory>

#include <gtest/gtest.h>

namespace {

// A progress control that counts and cancels after a number of steps.
struct CountingProgress : IKovProgressControl {
    // A negative cancelAfter never cancels. Otherwise the control reports cancellation from the
    // moment steps reaches it, so the final value of steps shows how soon the caller noticed.
    int max = 0, steps = 0, shown = 0, closed = 0, cancelAfter = -1;
    int GetMax() const override { return max; }
    void SetMax(int v) override { max = v; }
    void SetCaption(const QString&) override {}
    void StepIt() override { ++steps; }
    void StepIt(int d, const QString&, const QString&) override { steps += d; }
    void StepBy(int d) override { steps += d; }
    void Show() override { ++shown; }
    void Close() override { ++closed; }
    bool IsCancelled() const override { return cancelAfter >= 0 && steps >= cancelAfter; }
};

// 100 top nodes with 999 children each below the first ten levels:
// 100 + 100 * 999 = 100,000 nodes.
void Generate(TVirtualStringTreeEx& tree, int top = 100, int children = 999)
{
    TVirtualTreeModel* m = tree.Model();
    m->Columns = {"Name", "Size"};
    // The texts come from the node's place among its siblings, so node 0 reads "node 0" with size
    // 1000 and node 4 reads "node 4" with size 996.
    m->OnGetText = [](const TVirtualNode* n, int column) {
        return column == 0 ? QString("node %1").arg(n->Index) : QString::number(1000 - n->Index);
    };
    tree.setModel(nullptr); // no view while 100,000 rows arrive
    for (int i = 0; i < top; ++i) {
        TVirtualNode* t = m->AddChild(nullptr);
        for (int j = 0; j < children; ++j)
            m->AddChild(t);
    }
    tree.setModel(m);
}

// Clicks a node's check box as the user would.
void Check(TVirtualStringTreeEx& tree, TVirtualNode* n, Qt::CheckState s)
{
    // Goes through setData rather than writing CheckState, so that the model learns of the change
    // and the header's box can follow it. Tests that only question the node helper write the field
    // directly.
    tree.Model()->setData(tree.Model()->IndexOf(n), int(s), Qt::CheckStateRole);
}

} // namespace

TEST(VirtualTree, MasterCheckBoxFollowsTheNodesAndSetsThem)
{
    TVirtualStringTreeEx tree;
    Generate(tree, 3, 0);
    // Three nodes with no children: one or two checked must give the mixed state, and only the
    // third makes the header fully checked.
    tree.SetShowMasterCheckbox(true);
    TVirtualNode* root = tree.Model()->Root();
    EXPECT_EQ(tree.Header()->MasterCheckState(), Qt::Unchecked);
    Check(tree, root->Children[0].get(), Qt::Checked);
    EXPECT_EQ(tree.Header()->MasterCheckState(), Qt::PartiallyChecked);
    Check(tree, root->Children[1].get(), Qt::Checked);
    EXPECT_EQ(tree.Header()->MasterCheckState(), Qt::PartiallyChecked);
    Check(tree, root->Children[2].get(), Qt::Checked);
    EXPECT_EQ(tree.Header()->MasterCheckState(), Qt::Checked);
    for (auto& n : root->Children)
        Check(tree, n.get(), Qt::Unchecked);
    EXPECT_EQ(tree.Header()->MasterCheckState(), Qt::Unchecked);

    // A click on the header box sets every node.
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // The box's rectangle is in the coordinates of the header's viewport, so the click goes to
    // that viewport and not to the tree. The box is unchecked before the click, hence the expected
    // change to checked.
    QTest::mouseClick(tree.Header()->viewport(), Qt::LeftButton, {},
                      tree.Header()->MasterCheckBoxRect().center());
    EXPECT_EQ(tree.Header()->MasterCheckState(), Qt::Checked);
    EXPECT_EQ(tree.UnCheckedCount(), 0);

    // One node alone: the header mirrors it at once.
    TVirtualStringTreeEx single;
    Generate(single, 1, 0);
    single.SetShowMasterCheckbox(true);
    Check(single, single.Model()->Root()->FirstChild(), Qt::Checked);
    EXPECT_EQ(single.Header()->MasterCheckState(), Qt::Checked);
}

TEST(VirtualTree, CountsAndWalksOverAHundredThousandNodes)
{
    TVirtualStringTreeEx tree;
    Generate(tree);
    ASSERT_EQ(tree.Model()->TotalCount(), 100000);
    TVirtualNode* root = tree.Model()->Root();
    TVirtualNode* first = root->FirstChild();
    EXPECT_EQ(tree.UnCheckedCount(), 100000);
    EXPECT_EQ(tree.UnSelectedCount(), 100000); // collapsed nodes count too
    // The node lies under a collapsed parent. Selecting it must still register, taking the
    // unselected count from 100,000 to 99,999.
    tree.SelectNodeSecure(first->Children[5].get());
    EXPECT_TRUE(tree.IsNodeSelected());
    EXPECT_EQ(tree.UnSelectedCount(), 99999);

    // The marks are written straight into the nodes: one checked child, one mixed child, and the
    // second top node checked. The selected child 5 completes the setup for the table and walks
    // below.
    first->Children[1]->CheckState = Qt::Checked;
    first->Children[2]->CheckState = Qt::PartiallyChecked;
    root->Children[1]->CheckState = Qt::Checked;
    // The first top node has 999 children. One is checked, so 998 are not, the mixed one among
    // them; one is selected, so 998 are not. Each pair of opposite states must add up to 999.
    const struct {
        TMarkState state;
        int firstChildren; // of the first top node
    } counts[] = {{TMarkState::msAll, 999},
                  {TMarkState::msChecked, 1},
                  {TMarkState::msNotChecked, 998},
                  {TMarkState::msSelected, 1},
                  {TMarkState::msNotSelected, 998}};
    for (const auto& c : counts)
        EXPECT_EQ(TVirtualNodeHelper::ChildCount(first, c.state), c.firstChildren) << int(c.state);
    EXPECT_EQ(TVirtualNodeHelper::FirstChild(first, TMarkState::msChecked), first->Children[1].get());
    EXPECT_EQ(TVirtualNodeHelper::NextSibling(first->Children[1].get(), TMarkState::msNotChecked),
              first->Children[2].get()); // mixed counts as not checked
    // Next walks depth first, from a node into its children and then on to the parent's next
    // sibling. From the top node the first checked hit is child 1; from there the mixed child 2
    // does not count, and the walk leaves the subtree to reach the second top node.
    EXPECT_EQ(TVirtualNodeHelper::Next(first, TMarkState::msChecked), first->Children[1].get());
    EXPECT_EQ(TVirtualNodeHelper::Next(first->Children[1].get(), TMarkState::msChecked),
              root->Children[1].get());
    // Mixed nodes are walked as not checked; a checked node is skipped with
    // its subtree and the walk goes on after it.
    EXPECT_EQ(TVirtualNodeHelper::Next(first->Children[1].get(), TMarkState::msNotChecked),
              first->Children[2].get());
    // Child 998 is the last of its parent, so the walk climbs. The second top node is checked and
    // is passed over together with its 999 unchecked children, which leaves the third top node.
    EXPECT_EQ(TVirtualNodeHelper::Next(first->Children[998].get(), TMarkState::msNotChecked),
              root->Children[2].get());
    // Child 5 is the selected one, so the walk from child 4 lands on child 6.
    EXPECT_EQ(TVirtualNodeHelper::Next(first->Children[4].get(), TMarkState::msNotSelected),
              first->Children[6].get());
    // The helpers differ on a state outside the enumeration: the walk throws, while the child
    // lookup answers null. Callers that handle unknown states must allow for both.
    EXPECT_THROW(TVirtualNodeHelper::Next(first, TMarkState(9)), EUnknownEnumException);
    EXPECT_EQ(TVirtualNodeHelper::FirstChild(first, TMarkState(9)), nullptr);
}

TEST(VirtualTree, FullExpandWithProgressAndCancellation)
{
    TVirtualStringTreeEx tree;
    Generate(tree);
    CountingProgress progress;
    tree.ProgressDialog = &progress;
    // Exactly 50 steps are expected, so cancellation has to be looked at after every single step;
    // checking in batches would overshoot. The control must be closed once even though the run was
    // cut short, and nodes must remain collapsed.
    progress.cancelAfter = 50;
    tree.FullExpand();
    EXPECT_EQ(progress.steps, 50);
    EXPECT_EQ(progress.max, 100000);
    EXPECT_EQ(progress.closed, 1);
    EXPECT_TRUE(tree.HasNonExpandedItems());

    // A maximum set by the caller stays; the last node's subtree ends the walk.
    CountingProgress whole;
    // A maximum that is already non-zero belongs to the caller, whereas the zero in the first run
    // was replaced by the total of 100,000.
    whole.max = 7;
    tree.ProgressDialog = &whole;
    TVirtualNode* last = tree.Model()->Root()->Children.back().get();
    tree.FullExpand(last);
    EXPECT_EQ(whole.max, 7);
    // The node itself and its 999 children make 1000 steps. Being the last top node, it has no
    // following sibling to stop the walk, so this checks the end of the tree as well.
    EXPECT_EQ(whole.steps, 1000);
    EXPECT_TRUE(tree.IsExpanded(last));

    // The tree is declared before both controls and outlives them, so the raw pointer is cleared
    // before they go. It also lets the next expansion run without any progress control.
    tree.ProgressDialog = nullptr;
    tree.FullExpand();
    EXPECT_FALSE(tree.HasNonExpandedItems());
    TVirtualNode* deep = tree.Model()->Root()->Children[3]->Children[7].get();
    // Everything is collapsed again so that only ExpandTo can account for the open parent of the
    // deep node.
    tree.collapseAll();
    tree.ExpandTo(deep);
    EXPECT_TRUE(tree.IsExpanded(deep->Parent));
}

TEST(VirtualTree, SortColumnMenuAndAccessibleName)
{
    TVirtualStringTreeEx tree;
    Generate(tree, 5, 3);
    tree.setObjectName("lvTopFiles_List");
    tree.resize(400, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Expected is a space before each capital that starts a new word, and a space in place of the
    // underscore. "_List" must yield one space, not two.
    EXPECT_EQ(tree.accessibleName(), "lv Top Files List");
    EXPECT_EQ(TVirtualStringTreeEx::AccessibleNameOf("lvTopFiles_List"), "lv Top Files List");

    // A click on "Size" sorts by it (1000 - index: the last node first).
    QHeaderView* h = tree.header();
    // The point lies 5 pixels inside the left edge of section 1, taken from the section's current
    // position so that it does not depend on column widths.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(h->sortIndicatorSection(), 1);
    TVirtualNode* root = tree.Model()->Root();
    const QString firstSize = tree.Model()->OnGetText(root->FirstChild(), 1);
    const QString lastSize = tree.Model()->OnGetText(root->Children.back().get(), 1);
    // The factor turns the sign of the comparison for a descending indicator, so the test accepts
    // whichever order the first click chooses, provided the rows agree with it.
    EXPECT_LT(QString::localeAwareCompare(firstSize, lastSize) *
                  (h->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : -1),
              0);
    // The sort column is drawn in a reduced shade of the background.
    tree.clearSelection();
    const QImage shot = tree.viewport()->grab().toImage();
    // Both pixels are taken from the same row, 3 pixels inside the right edge of their cells.
    // Whatever colours the whole row affects both alike, so a difference can come only from the
    // column.
    const int y = tree.visualRect(tree.Model()->IndexOf(root->Children[3].get())).center().y();
    const QColor sortColour = shot.pixelColor(tree.columnViewportPosition(1) + tree.columnWidth(1) - 3, y);
    const QColor plain = shot.pixelColor(tree.columnViewportPosition(0) + tree.columnWidth(0) - 3, y);
    EXPECT_NE(sortColour.rgb(), plain.rgb());

    // The column menu hides and shows columns and tells the owner.
    QList<QPair<int, bool>> told;
    tree.OnColumnVisibilityChanged = [&](int c, bool v) { told.append({c, v}); };
    QMenu* menu = tree.Header()->ColumnMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    // Each action toggles its column: the first trigger hides column 1, the second shows it again.
    // The owner must hear of both changes, in that order.
    menu->actions()[1]->trigger();
    EXPECT_TRUE(h->isSectionHidden(1));
    tree.Header()->ColumnMenu()->actions()[1]->trigger();
    EXPECT_FALSE(h->isSectionHidden(1));
    EXPECT_EQ(told, (QList<QPair<int, bool>>{{1, false}, {1, true}}));
}

TEST(VirtualTree, DropsAskTheOwnerAndARightButtonDragAllowsEveryEffect)
{
    TVirtualStringTreeEx tree;
    Generate(tree, 3, 0);
    tree.setDragDropMode(QAbstractItemView::DragDrop);
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    bool accept = false;
    // The hook proposes a link whether it accepts or not. A refused move must therefore still end
    // as IgnoreAction, which shows that the return value outranks the proposed effect. The flag is
    // captured by reference, so flipping it changes the answer without setting a new hook.
    tree.OnDragOver = [&](QDropEvent*, Qt::DropAction& effect) {
        effect = Qt::LinkAction;
        return accept;
    };
    Qt::DropActions allowed;
    tree.OnDragDrop = [&](QDropEvent*, Qt::DropActions a) { allowed = a; };
    QMimeData data;
    data.setText("x");
    const QPoint at = tree.visualRect(tree.Model()->IndexOf(tree.Model()->Root()->FirstChild())).center();

    // An enter event comes before the moves, as in a real drag.
    QDragEnterEvent start(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, {});
    QApplication::sendEvent(tree.viewport(), &start);
    QDragMoveEvent refused(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, {});
    QApplication::sendEvent(tree.viewport(), &refused);
    EXPECT_EQ(tree.LastDropEffect(), Qt::IgnoreAction);
    accept = true;
    QDragMoveEvent accepted(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, {});
    QApplication::sendEvent(tree.viewport(), &accepted);
    EXPECT_EQ(tree.LastDropEffect(), Qt::LinkAction);

    // Without the right button the owner is handed just what the source offers, here copy alone.
    QDropEvent left(at, Qt::CopyAction, &data, Qt::NoButton, {});
    QApplication::sendEvent(tree.viewport(), &left);
    EXPECT_EQ(allowed, Qt::DropActions(Qt::CopyAction));

    // The button is noted when the drag enters, and RightButtonDrag is static, so the note is
    // shared by all trees and not kept per widget. The drop offers only copy, yet the owner must
    // receive copy, move and link.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::RightButton, {});
    QApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_TRUE(TVirtualStringTreeEx::RightButtonDrag());
    QDropEvent right(at, Qt::CopyAction, &data, Qt::RightButton, {});
    QApplication::sendEvent(tree.viewport(), &right);
    EXPECT_EQ(allowed, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

// A list that sets the drag hook gives its data once per row, whatever
// cells are dragged; the editing hooks decide which cells edit and take
// their texts.
TEST(VirtualTree, TheOwnersHooksGiveTheDragDataAndTakeEditedTexts)
{
    TVirtualStringTreeEx tree;
    Generate(tree, 3, 0);
    TVirtualTreeModel* m = tree.Model();
    const QModelIndex first = m->IndexOf(m->Root()->FirstChild());
    const QModelIndex last = m->IndexOf(m->Root()->Children.back().get());
    // Without hooks: Qt's own item data, nothing editable.
    EXPECT_NE(m->mimeTypes(), QStringList{"text/uri-list"});
    EXPECT_FALSE(m->flags(first).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(m->setData(first, "x", Qt::EditRole));

    QList<TVirtualNode*> asked;
    m->DragMimeTypes = {"text/uri-list"};
    m->OnGetDragData = [&](const QList<TVirtualNode*>& pNodes) -> QMimeData* {
        asked = pNodes;
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile("/tmp/a b")});
        return data;
    };
    // Two of the three indexes are cells of the first row, so the hook must see two nodes, first
    // and last, in that order. The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(m->mimeData({first, first.siblingAtColumn(1), last}));
    ASSERT_TRUE(data);
    EXPECT_EQ(asked, (QList<TVirtualNode*>{m->NodeOf(first), m->NodeOf(last)}));
    EXPECT_EQ(m->mimeTypes(), QStringList{"text/uri-list"});
    EXPECT_EQ(m->supportedDragActions(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    EXPECT_EQ(m->mimeData({}), nullptr);

    QString taken;
    // Only column 0 is editable, and not in row 1. That gives one editable cell and two refusals
    // for different reasons: cell (0, 1) for its column and cell (1, 0) for its node.
    m->OnCanEdit = [](const TVirtualNode* pNode, int pColumn) { return pColumn == 0 && pNode->Index != 1; };
    m->OnNewText = [&](TVirtualNode*, int, const QString& pText) {
        taken = pText;
        return pText != "refused";
    };
    EXPECT_TRUE(m->flags(first).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(m->flags(first.siblingAtColumn(1)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(m->flags(m->index(1, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(m->data(first, Qt::EditRole).toString(), "node 0");
    EXPECT_TRUE(m->setData(first, "new", Qt::EditRole));
    EXPECT_EQ(taken, "new");
    // The hook runs and rejects the text, so setData reports false although taken has changed. The
    // next edit is stopped by OnCanEdit before OnNewText is called, which is why taken still holds
    // "refused" and not "other".
    EXPECT_FALSE(m->setData(first, "refused", Qt::EditRole));
    EXPECT_FALSE(m->setData(m->index(1, 0), "other", Qt::EditRole));
    EXPECT_EQ(taken, "refused");
}

TEST(VirtualTree, AChangeThatLeavesNoSelectionSelectsANodeAgain)
{
    TVirtualStringTreeEx tree;
    // Three top nodes with two children each make 9 nodes, so a single selected node leaves an
    // unselected count of 8, and an empty selection leaves 9.
    Generate(tree, 3, 2);
    TVirtualNode* root = tree.Model()->Root();
    EXPECT_FALSE(tree.IsNodeSelected()); // nothing changed yet

    // The focused node comes back; without one, the first node.
    tree.SelectNodeSecure(root->Children[1].get());
    tree.clearSelection();
    EXPECT_TRUE(root->Children[1]->Selected);
    EXPECT_EQ(tree.UnSelectedCount(), 8);
    // Clearing the selection leaves the current index in place, and that is what brought node 1
    // back. It has to be dropped separately to reach the fallback to the first node.
    tree.selectionModel()->clearCurrentIndex();
    tree.clearSelection();
    EXPECT_TRUE(root->Children[0]->Selected);
    EXPECT_EQ(tree.UnSelectedCount(), 8);

    // Inside an update the change waits for its end.
    tree.BeginUpdate();
    tree.clearSelection();
    EXPECT_FALSE(tree.IsNodeSelected());
    tree.EndUpdate();
    EXPECT_TRUE(root->Children[0]->Selected);

    // A locked selection, or the option off, leaves it empty.
    const struct {
        bool locked, always;
    } off[] = {{true, true}, {false, false}};
    for (const auto& c : off) {
        // Selecting comes before the switches are set, so that clearSelection has something to
        // remove. The switches go back to their defaults at the end of each pass for the same
        // reason.
        tree.SelectNodeSecure(root->Children[2].get());
        tree.SelectionLocked = c.locked;
        tree.AlwaysSelectNode = c.always;
        tree.clearSelection();
        EXPECT_FALSE(tree.IsNodeSelected()) << c.locked;
        EXPECT_EQ(tree.UnSelectedCount(), 9);
        tree.SelectionLocked = false;
        tree.AlwaysSelectNode = true;
    }
    // The selection is empty at this point, so an inversion that ignored the lock would select
    // nodes.
    tree.SelectionLocked = true;
    tree.InvertSelection();
    EXPECT_FALSE(tree.IsNodeSelected());
}

TEST(VirtualTree, NodeHeightAndFittedColumns)
{
    TVirtualStringTreeEx tree;
    Generate(tree, 3, 0);
    tree.resize(400, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    const QModelIndex first = tree.Model()->IndexOf(tree.Model()->Root()->FirstChild());
    EXPECT_EQ(tree.visualRect(first).height(), 20);
    // A new height takes effect at the next layout, so the layout is asked for explicitly.
    tree.DefaultNodeHeight = 28;
    tree.doItemsLayout();
    EXPECT_EQ(tree.visualRect(first).height(), 28);

    // The header may raise so small a width to its minimum, so the width actually reached is read
    // back for the comparison. Fitting from column 1 must leave it alone; fitting without a range
    // must widen it past the text.
    tree.setColumnWidth(0, 3);
    const int narrow = tree.columnWidth(0);
    tree.Header()->AutoFitColumns(1);
    EXPECT_EQ(tree.columnWidth(0), narrow); // outside the range
    tree.Header()->AutoFitColumns();
    EXPECT_GT(tree.columnWidth(0), tree.fontMetrics().horizontalAdvance("node 2"));
}

TEST(VirtualTree, ASortAskedForInsideUpdateBracketsHappensWhenTheyClose)
{
    TVirtualStringTreeEx tree;
    TVirtualTreeModel* m = tree.Model();
    m->Columns = {"Name"};
    // Each node's text is the number kept in its data, whatever its place.
    m->OnGetText = [](const TVirtualNode* n, int) { return QString::number(reinterpret_cast<quintptr>(n->Data)); };
    for (quintptr v : {3, 1, 4, 2})
        m->AddChild(nullptr)->Data = reinterpret_cast<void*>(v);
    tree.setModel(m);
    // Reads the order from the nodes themselves, so the test sees whether the sort really moved
    // them and not just how the view shows them.
    const auto texts = [&] {
        QStringList out;
        for (const auto& n : m->Root()->Children)
            out << m->OnGetText(n.get(), 0);
        return out;
    };
    tree.BeginUpdate();
    // The brackets nest: the first EndUpdate only brings the depth from 2 to 1, and the postponed
    // sort must wait for the second.
    tree.BeginUpdate();
    tree.Header()->setSortIndicator(0, Qt::AscendingOrder); // the header asks for a sort
    tree.SortTree();
    EXPECT_EQ(texts(), QStringList({"3", "1", "4", "2"})); // nothing moves while updating
    tree.EndUpdate();
    EXPECT_EQ(texts(), QStringList({"3", "1", "4", "2"})); // still inside the outer bracket
    tree.EndUpdate();
    EXPECT_EQ(texts(), QStringList({"1", "2", "3", "4"}));

    // Brackets without a request leave the order as it is.
    m->AddChild(nullptr)->Data = reinterpret_cast<void*>(quintptr(0));
    tree.BeginUpdate();
    tree.EndUpdate();
    EXPECT_EQ(texts(), QStringList({"1", "2", "3", "4", "0"}));
}

namespace {

// Which way the sort arrow of a header's section points, as drawn: -1 up,
// 1 down, 0 when none is seen. The arrow is what the section shows beyond
// its look without an indicator; its widest row is its base.
int ArrowDirection(QHeaderView& pHeader, int pSection)
{
    // Both grabs cover the same section and differ only in the indicator. Counting the differing
    // pixels per row gives the arrow's outline: widths such as 1, 3, 5 from the top mean a point
    // at the top, so -1, and 5, 3, 1 mean 1. Rows without a difference are skipped. Fewer than two
    // rows, or equal first and last widths, give no direction. The indicator is left shown.
    const QRect rect(pHeader.sectionViewportPosition(pSection), 0, pHeader.sectionSize(pSection), pHeader.height());
    pHeader.setSortIndicatorShown(false);
    const QImage plain = pHeader.viewport()->grab(rect).toImage();
    pHeader.setSortIndicatorShown(true);
    const QImage marked = pHeader.viewport()->grab(rect).toImage();
    std::vector<int> widths;
    for (int y = 0; y < marked.height(); ++y) {
        int width = 0;
        for (int x = 0; x < marked.width(); ++x)
            width += marked.pixel(x, y) != plain.pixel(x, y);
        if (width > 0)
            widths.push_back(width);
    }
    if (widths.size() < 2 || widths.front() == widths.back())
        return 0;
    return widths.front() < widths.back() ? -1 : 1;
}

} // namespace

// Largest first shows an arrow pointing down, smallest first one pointing
// up, in the lists of every window (virtual trees and the simple lists).
TEST(VirtualTree, TheSortArrowPointsTheWayTheRowsRun)
{
    TVirtualStringTreeEx tree;
    Generate(tree, 3, 0);
    // The titles are empty because a text that moves or is shortened to make room for the arrow
    // would also count as a difference between the two grabs.
    tree.Model()->Columns = {QString(), QString()};
    TListViewEx list;
    list.setHeaderLabels({QString(), QString()});
    for (QTreeView* view : {static_cast<QTreeView*>(&tree), static_cast<QTreeView*>(&list)}) {
        view->resize(400, 200);
        view->show();
        view->header()->resizeSection(0, 150);
    }
    QApplication::processEvents();
    const struct {
        Qt::SortOrder Order;
        int Direction;
    } cases[] = {{Qt::AscendingOrder, -1}, {Qt::DescendingOrder, 1}};
    for (QTreeView* view : {static_cast<QTreeView*>(&tree), static_cast<QTreeView*>(&list)})
        for (const auto& c : cases) {
            SCOPED_TRACE(view == &tree ? "virtual tree" : "list view");
            view->header()->setSortIndicator(1, c.Order);
            EXPECT_EQ(ArrowDirection(*view->header(), 1), c.Direction) << int(c.Order);
        }
}

// A list that fits its columns shows whole headers and whole cells as rows
// arrive, and keeps a column the user made wider.
TEST(VirtualTree, FittedColumnsShowTheirHeadersAndCellsWhole)
{
    TVirtualStringTreeEx tree;
    TVirtualTreeModel* m = tree.Model();
    m->Columns = {"A", "Creation Date", "Size"};
    m->OnGetText = [](const TVirtualNode*, int column) {
        return column == 0 ? QStringLiteral("a rather long file name of a picture.jpeg")
                           : column == 1 ? QStringLiteral("12/31/2025 11:59:59 PM")
                                         : QStringLiteral("1");
    };
    m->HeaderChanged();
    // All columns start far too narrow, so widths that hold the texts can only come from the
    // fitting.
    for (int c = 0; c < 3; ++c)
        tree.header()->resizeSection(c, 20);
    tree.resize(900, 300);
    tree.show();
    tree.SetFitColumnsToContents(true);
    m->AddChild(nullptr);
    // The resize falls between the arrival of the row and the handling of events. The cell holds
    // just "1", so a fit that ignored the user's width would shrink the column well below 300.
    tree.header()->resizeSection(2, 300); // the user's width
    QCoreApplication::processEvents();
    const QFontMetrics metrics(tree.font());
    EXPECT_GT(tree.columnWidth(0), metrics.horizontalAdvance("a rather long file name of a picture.jpeg"));
    EXPECT_GT(tree.columnWidth(1), metrics.horizontalAdvance("12/31/2025 11:59:59 PM"));
    EXPECT_GE(tree.columnWidth(1), tree.header()->sectionSizeHint(1));
    EXPECT_EQ(tree.columnWidth(2), 300);
}

// The columns' places, widths and visibility go into the options file and
// come back; a tree without its section keeps its own.
TEST(VirtualTree, ColumnsKeepTheirPlacesWidthsAndVisibilityInTheOptionsFile)
{
    TXMLOptionsReaderWriter file(TestEnv::makeTempDir("tree-columns") + "/columns.xml", "Options", false, true, 0,
                                 true);
    // Both trees start from the same four columns of 80 pixels, so whatever the second one shows
    // differently must have come from the file.
    const auto make = [](TVirtualStringTreeEx& pTree) {
        pTree.Model()->SetColumnCount(4);
        pTree.Model()->Columns = {"A", "B", "C", "D"};
        pTree.Model()->HeaderChanged();
        for (int c = 0; c < 4; ++c)
            pTree.header()->resizeSection(c, 80);
    };
    TVirtualStringTreeEx stored;
    make(stored);
    ASSERT_EQ(stored.header()->count(), 4);
    // Moving D to the front gives the visual order D, A, B, C, which is 3, 0, 1, 2 in logical
    // indexes. Width and visibility are set by logical index and so still mean B and C after the
    // move.
    stored.header()->moveSection(3, 0);
    stored.header()->resizeSection(1, 150);
    stored.header()->setSectionHidden(2, true);
    stored.WriteProperties(file, "Tree");

    TVirtualStringTreeEx back;
    make(back);
    back.ReadProperties(file, "Tree");
    QList<int> order;
    for (int visual = 0; visual < 4; ++visual)
        order << back.header()->logicalIndex(visual);
    EXPECT_EQ(order, QList<int>({3, 0, 1, 2}));
    EXPECT_EQ(back.header()->sectionSize(1), 150);
    EXPECT_TRUE(back.header()->isSectionHidden(2));
    EXPECT_FALSE(back.header()->isSectionHidden(3));

    TVirtualStringTreeEx untouched;
    make(untouched);
    untouched.ReadProperties(file, "Elsewhere");
    EXPECT_EQ(untouched.header()->logicalIndex(0), 0);
    EXPECT_FALSE(untouched.header()->isSectionHidden(2));
}
