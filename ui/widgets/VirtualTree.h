#pragma once

#include "ProgressControl.h"
#include "Serializer.h"
#include "SortArrowHeader.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

// One node of a virtual tree: its place, its check state and whether it is
// selected. The texts come from the tree's text callback.
struct TVirtualNode {
    TVirtualNode* Parent = nullptr;
    int Index = 0; // among its siblings
    Qt::CheckState CheckState = Qt::Unchecked;
    bool Selected = false;
    void* Data = nullptr; // the owner's
    std::vector<std::unique_ptr<TVirtualNode>> Children;

    TVirtualNode* FirstChild() const { return Children.empty() ? nullptr : Children.front().get(); }
    TVirtualNode* NextSibling() const;
    // The next node in tree order (children first); null at the end.
    TVirtualNode* NextInTree() const;
    // The node after this node's subtree in tree order; null at the end.
    TVirtualNode* NextAfterSubtree() const;
    int Level() const;
};

// The node store behind a virtual tree: a hidden root whose children are
// the top nodes. Columns and texts are the owner's.
class TVirtualTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TVirtualTreeModel(QObject* pParent = nullptr);

    TVirtualNode* Root() const { return fRoot.get(); }
    TVirtualNode* AddChild(TVirtualNode* pParent);
    // Appends one child per datum at once: the views hear of them as one
    // insertion, however many there are.
    void AddChildren(TVirtualNode* pParent, const std::vector<void*>& pData);
    void Clear();
    // Takes the node and its subtree out of the tree and frees them.
    void DeleteNode(TVirtualNode* pNode);
    // The node with its subtree becomes the parent's last child (none: the
    // top level).
    void MoveNode(TVirtualNode* pNode, TVirtualNode* pParent);
    // Every node but the root.
    int TotalCount() const { return fTotalCount; }

    QStringList Columns;
    // Per column, when given: the header's hint and the texts' alignment.
    QStringList ColumnHints;
    QList<Qt::Alignment> ColumnAlignments;
    // Adds empty columns up to the count.
    void EnsureColumnCount(int pCount);
    // Exactly so many columns (at least one): added ones empty, the last
    // ones dropped; the views learn of both.
    void SetColumnCount(int pCount);
    // The header's texts or hints changed.
    void HeaderChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }
    std::function<QString(const TVirtualNode*, int pColumn)> OnGetText;
    // The other roles of a cell (icons, fonts, colours, hints), when given.
    std::function<QVariant(const TVirtualNode*, int pColumn, int pRole)> OnGetData;
    // Whether a node without child nodes yet may have some (its children
    // arrive when it expands); when not given, only nodes with children do.
    std::function<bool(const TVirtualNode*)> OnHasChildren;
    // Adds the children of such a node when the view first needs them
    // (expanding it).
    std::function<void(TVirtualNode*)> OnFetchChildren;
    // Column 0 carries check boxes.
    bool CheckBoxes = true;
    // Whether a node's box takes a check; without it every box does. A box
    // that takes none is still shown, and setData refuses a check there.
    std::function<bool(const TVirtualNode*)> OnCanCheck;
    // Whether the user may edit a cell's text (F2 or the list's own edit
    // triggers), and the edited text: true when the owner took it. Without
    // them nothing is editable.
    std::function<bool(const TVirtualNode*, int pColumn)> OnCanEdit;
    std::function<bool(TVirtualNode*, int pColumn, const QString& pText)> OnNewText;
    // The data a drag of the nodes carries (the caller owns it; null: no
    // drag), in the formats of DragMimeTypes. Without it a drag carries Qt's
    // own item data.
    std::function<QMimeData*(const QList<TVirtualNode*>& pNodes)> OnGetDragData;
    QStringList DragMimeTypes;

    TVirtualNode* NodeOf(const QModelIndex& pIndex) const;
    QModelIndex IndexOf(const TVirtualNode* pNode, int pColumn = 0) const;
    // A node's check state from the program: no notification to the tree's
    // check handling.
    void SetCheckState(TVirtualNode* pNode, Qt::CheckState pState);
    // Sorts the children of the node (every level below it with pRecursive)
    // by the comparison, stable; the view keeps its expanded nodes.
    void SortChildren(TVirtualNode* pNode,
                      const std::function<bool(const TVirtualNode*, const TVirtualNode*)>& pLess,
                      bool pRecursive);

    QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& pIndex) const override;
    int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& pParent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& pParent) const override;
    void fetchMore(const QModelIndex& pParent) override;
    QVariant data(const QModelIndex& pIndex, int pRole) const override;
    bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole) override;
    Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& pIndexes) const override;
    Qt::DropActions supportedDragActions() const override;
    QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole) const override;

signals:
    // The user changed a node's check box.
    void NodeChecked(TVirtualNode* pNode);

private:
    std::unique_ptr<TVirtualNode> fRoot;
    int fTotalCount = 0;
};

// The filter of the node walks.
enum class TMarkState { msAll, msChecked, msSelected, msNotChecked, msNotSelected };

// Filtered walks over a tree's nodes.
class TVirtualNodeHelper {
public:
    TVirtualNodeHelper() = delete;
    static bool Matches(const TVirtualNode* pNode, TMarkState pState);
    static TVirtualNode* FirstChild(const TVirtualNode* pNode, TMarkState pState);
    static TVirtualNode* NextSibling(const TVirtualNode* pNode, TMarkState pState);
    // msAll, msChecked, msSelected: the next matching node in tree order.
    // msNotChecked, msNotSelected: a checked (selected) node is skipped with
    // its subtree, and the walk goes on after it in tree order. Raises
    // EUnknownEnumException for another value.
    static TVirtualNode* Next(const TVirtualNode* pNode, TMarkState pState);
    static int ChildCount(const TVirtualNode* pNode, TMarkState pState);
};

class TVirtualStringTreeEx;

// The tree's header: the master check box in the first section, the sort
// column coloured, and a menu of the columns on a right click.
class TVTHeaderEx : public TSortArrowHeader {
    Q_OBJECT
public:
    explicit TVTHeaderEx(TVirtualStringTreeEx* pTree);

    bool ColorizeSortColumn() const { return fColorizeSortColumn; }
    void SetColorizeSortColumn(bool pValue);
    bool ShowColumnPopupMenu = true;
    // The header box's state; shown only when the tree shows its master box.
    Qt::CheckState MasterCheckState() const { return fMasterCheckState; }
    void SetMasterCheckState(Qt::CheckState pState);
    // Where the master box is drawn.
    QRect MasterCheckBoxRect() const;
    // The menu of checkable columns, built anew (tests click its actions).
    QMenu* ColumnMenu();
    // Fits the visible columns of the range (to the last with -1) to their
    // header and node texts, under the hourglass cursor.
    void AutoFitColumns(int pRangeStartCol = 0, int pRangeEndCol = -1);

signals:
    void MasterCheckBoxClicked(Qt::CheckState pNewState);

protected:
    void paintSection(QPainter* pPainter, const QRect& pRect, int pLogicalIndex) const override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    TVirtualStringTreeEx* fTree;
    bool fColorizeSortColumn = true;
    Qt::CheckState fMasterCheckState = Qt::Unchecked;
    QMenu* fMenu = nullptr;
};

// A tree view over a TVirtualTreeModel with the program's conventions: a
// master check box that mirrors and sets all nodes, counts, expansion with
// progress and cancellation, sorting by the header's sort column (in the
// sort column's colour), a column menu, right-button drags offering every
// effect, and an accessible name made from the object name. The columns'
// places, widths and visibility go into the options file and come back from
// it ("Column" + the column's number with "Position", "Visible" and, for a
// shown column, "Width"); reading leaves a column without a stored entry, and
// every column when the section is missing, as it is.
class TVirtualStringTreeEx : public QTreeView, public IKOVSerializable {
    Q_OBJECT
public:
    explicit TVirtualStringTreeEx(QWidget* pParent = nullptr);

    TVirtualTreeModel* Model() const { return fModel; }
    TVTHeaderEx* Header() const { return fHeader; }
    // The column of this tree that shows a column set's column of the view
    // type (given as its number) whose order is pOrder: by default the
    // column at that order. A tree whose columns keep their view types
    // however the user arranges them answers its own column.
    virtual int ColumnOfSetEntry(int pViewType, int pOrder) const
    {
        Q_UNUSED(pViewType);
        return pOrder;
    }

    IKovProgressControl* ProgressDialog = nullptr;
    // The height of every node in pixels.
    int DefaultNodeHeight = 20;
    std::function<void(int pColumn, bool pVisible)> OnColumnVisibilityChanged;
    // May change the check state a node's box is drawn with.
    std::function<void(const TVirtualNode*, Qt::CheckState& pCheckImage)> OnBeforeCheckBoxDraw;
    // A drag over the tree: accept it, and choose the effect. The last
    // accepted effect is kept (none when refused).
    std::function<bool(QDropEvent*, Qt::DropAction& pEffect)> OnDragOver;
    // A drop: the effects the drop may have (every one for a right-button drag).
    std::function<void(QDropEvent*, Qt::DropActions pAllowed)> OnDragDrop;
    Qt::DropAction LastDropEffect() const { return fLastDropEffect; }
    // The sort order of two nodes in a column; the texts by default.
    std::function<int(const TVirtualNode*, const TVirtualNode*, int pColumn)> OnCompareNodes;
    // Typing searches the rows: 0 when the node matches the text typed so
    // far. Without it the view's own search runs.
    std::function<int(const TVirtualNode*, const QString& pText)> OnIncrementalSearch;
    // Asked before an editor opens on a cell the model lets edit: for a
    // check too costly to make for every row's flags, which the view asks
    // of every row when it lays them out (a look at the file system).
    std::function<bool(const TVirtualNode*, int pColumn)> OnBeforeEdit;
    using QTreeView::edit;
    // The search over the visible rows from the current one (it included
    // while the typed text grows), wrapping round; the match becomes the
    // selection.
    void keyboardSearch(const QString& pSearch) override;

    bool ShowMasterCheckbox() const { return fShowMasterCheckbox; }
    void SetShowMasterCheckbox(bool pValue);
    // Widens every shown column that is narrower than its header text or the
    // rows on screen, up to pMaxWidth; a column is never narrowed, so widths
    // the user chose stay.
    void WidenColumnsToContents(int pMaxWidth = 640);
    // When on, the columns are widened so whenever rows or headers change.
    void SetFitColumnsToContents(bool pValue);
    // Updates of many nodes: the master box follows at the end, and a sort
    // of the whole tree asked for meanwhile happens once, at the end.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return fUpdateCount > 0; }
    // A cell is being edited.
    bool IsEditing() const { return state() == EditingState; }

    Qt::CheckState GetCommonCheckState() const;
    void SetAllCheckStates(Qt::CheckState pValue, bool pSelectedOnly);
    bool IsNodeSelected() const;
    int UnCheckedCount() const;
    int UnSelectedCount() const;
    int GetTextOffset(const TVirtualNode* pNode) const;
    bool HasNonExpandedItems() const;
    bool IsExpanded(const TVirtualNode* pNode) const;
    // The subtree of the node, or the whole tree, expanded node by node,
    // stepping the progress control; its cancel stops the walk.
    void FullExpand(TVirtualNode* pNode = nullptr);
    void ExpandTo(TVirtualNode* pNode);
    void SelectNodeSecure(TVirtualNode* pNode);
    // The tree keeps a node selected: when a change leaves no node selected
    // (and the selection is not locked), the focused node is selected again,
    // or the first node when none has the focus. On by default.
    bool AlwaysSelectNode = true;
    // No selection changes by the program (inversion, automatic selection).
    bool SelectionLocked = false;
    void EnsureNodeSelected();
    void InvertSelection();
    void ExpandSelected(bool pExpand);
    // By the header's sort column and direction: the node's children, or the
    // whole tree (inside update brackets: when they close).
    void SortTree(TVirtualNode* pNode = nullptr);

    // "lvTopFiles_List" -> "lv Top Files List".
    static QString AccessibleNameOf(const QString& pComponentName);
    static bool RightButtonDrag();

    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;

    // The header stays clickable (the view turns that off without sorting).
    void setModel(QAbstractItemModel* pModel) override;
    // A new selection model (a new model) is followed as well.
    void setSelectionModel(QItemSelectionModel* pSelectionModel) override;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    bool edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    bool event(QEvent* pEvent) override;

private:
    void NodeChecked(TVirtualNode* pNode);
    void SyncSelection(const QItemSelection& pSelected, const QItemSelection& pDeselected);

    TVirtualTreeModel* fModel;
    TVTHeaderEx* fHeader;
    void ScheduleColumnFit();

    bool fShowMasterCheckbox = false;
    bool fFitColumnsToContents = false;
    bool fColumnFitPending = false;
    int fUpdateCount = 0;
    // A selection change arrived during an update: handled at its end.
    bool fChangePending = false;
    // A whole-tree sort was asked for during an update: done at its end.
    bool fSortPending = false;
    QPoint fRightPressPos;
    bool fRightPressed = false;
    Qt::DropAction fLastDropEffect = Qt::IgnoreAction;
    QString fSearchText;
    QElapsedTimer fSearchTimer;
};
