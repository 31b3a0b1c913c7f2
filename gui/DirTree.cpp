#include "DirTree.h"

#include "CommonGlobalOptions.h"
#include "CustomRootData.h"
#include "DirTreeDelegate.h"
#include "DirTreeModel.h"
#include "FileCollectionHM.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "Path.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <functional>

namespace {

// Folders of any depth: the level limit that means none.
constexpr int NoLevelLimit = 260;
constexpr int FullExpandLevels = 127;

TGlobalOptionsHM* Options()
{
    return TGlobalOptionsHM::Instance();
}

bool OptionSet(const char* pName)
{
    const TGlobalOptionsHM* options = Options();
    return options && options->property(pName).toBool();
}

TFolderDataHM* AsFolder(TBaseDataHM* pElement)
{
    return pElement && pElement->IsFolder() ? static_cast<TFolderDataHM*>(pElement) : nullptr;
}

// The hourglass while it lives, unless the options keep the arrow.
class TWaitCursor {
public:
    TWaitCursor() : fSet(!OptionSet("ForceCurserArrow") && qApp)
    {
        if (fSet)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (fSet)
            QApplication::restoreOverrideCursor();
    }

private:
    bool fSet;
};

} // namespace

TDirTree::TDirTree(IDirTreeHost* pHost, QWidget* pParent)
    : QTreeView(pParent), fHost(pHost), fModel(new TDirTreeModel(this)),
      fDelegate(new TDirTreeDelegate(this)), fChangeDelay(new QTimer(this))
{
    setObjectName(QStringLiteral("DirTree"));
    setHeaderHidden(true);
    setIndentation(20);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setMouseTracking(true);
    setAutoScroll(true);
    setModel(fModel);
    setItemDelegate(fDelegate);
    fModel->SetLoader([this](PVirtualNode node) { DirTreeExpanding(node); });
    connect(fModel, &TDirTreeModel::ExpandRequested, this,
            [this](const QModelIndex& index) { expand(index); });
    connect(fModel, &TDirTreeModel::SelectRequested, this,
            [this](const QModelIndex& index) { setCurrentIndex(index); });
    connect(fModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { fLastChangedNode = nullptr; });
    // The selection is handled once it rests for 100 ms.
    fChangeDelay->setSingleShot(true);
    fChangeDelay->setInterval(100);
    connect(fChangeDelay, &QTimer::timeout, this, &TDirTree::DirTreeChange);
    CreateActions();
}

TDirTree::~TDirTree() = default;

INodeTree& TDirTree::NodeTree()
{
    return *fModel;
}

// ---- loading ---------------------------------------------------------------------------------------

void TDirTree::DirTreeExpanding(PVirtualNode pNode)
{
    TFolderDataHM* folder = AsFolder(fModel->NodeData(pNode));
    if (!folder)
        return;
    ITreeNodeHost& nodeHost = TreeNodeHost();
    if (!fModel->HasChildren(pNode)) {
        if (nodeHost.ShowCompareInTreeView() && fHost)
            fHost->StartSizeChangeQueries(folder);
        return;
    }
    TCustomRootData* root = folder->GetRoot();
    // Nothing to read before the first scan is complete; a report root holds everything already.
    if (!root || !root->HasBeenScanned() || root->IsXMLImport())
        return;
    const bool beganUpdate = !fModel->InUpdate();
    std::unique_ptr<IKovProgressControl> progress;
    {
        if (beganUpdate)
            fModel->BeginUpdate();
        if (!TKOVCommonGlobalOptions::AutomatedStart() && fHost)
            progress = fHost->CreateProgress();
        TWaitCursor cursor;
        struct TEnd {
            std::unique_ptr<IKovProgressControl>& Progress;
            TDirTreeModel* Model;
            bool Began;
            ~TEnd()
            {
                Progress.reset();
                if (Began)
                    Model->EndUpdate();
            }
        } end{progress, fModel, beganUpdate};
        folder->ExpandTreeNode(*fModel, progress.get(), false, true);
    }
    if (folder->FillDetailsAfterExpanding()) {
        folder->SubFolderState(fsFillDetailsAfterExpanding);
        if (fHost)
            fHost->FillSelectedSheet();
    }
    if (nodeHost.ShowCompareInTreeView() && fHost)
        fHost->StartSizeChangeQueries(folder);
    if (!OptionSet("DBConnectionInterupted") && folder->GetPreviousSizesTime() == 0) {
        const bool changed = !folder->UpdateNodeSizeByChildSizes(*fModel);
        if (changed && beganUpdate)
            fModel->SortTree();
    }
}

// ---- selection -------------------------------------------------------------------------------------

PVirtualNode TDirTree::SelectedNode() const
{
    return fModel->NodeOf(currentIndex());
}

TBaseDataHM* TDirTree::SelectedElement() const
{
    return fModel->DataOf(currentIndex());
}

void TDirTree::SelectNode(PVirtualNode pNode)
{
    fModel->Select(pNode);
}

void TDirTree::currentChanged(const QModelIndex& pCurrent, const QModelIndex& pPrevious)
{
    QTreeView::currentChanged(pCurrent, pPrevious);
    fModel->SetSelectedNode(fModel->NodeOf(pCurrent));
    fChangeDelay->start();
}

void TDirTree::DirTreeChange()
{
    fChangeDelay->stop();
    const PVirtualNode node = SelectedNode();
    TBaseDataHM* element = fModel->NodeData(node);
    if (!node || node == fLastChangedNode || !element)
        return;
    fLastChangedNode = node;
    fNavigation.Add(element->GetFullPath());
    if (fHost) {
        fModel->BeginUpdate();
        TCustomRootData* root = element->GetRoot();
        if (root && root != fHost->CurrentRoot())
            fHost->SetCurrentRoot(root);
        // The overview and the status bar follow every selection.
        fHost->RefreshStatusAndOverview();
        fModel->EndUpdate();
        fHost->FillSelectedSheet();
    }
    UpdateActions();
}

// ---- expansion -------------------------------------------------------------------------------------

bool TDirTree::IsExpandedNode(PVirtualNode pNode) const
{
    return isExpanded(fModel->IndexOf(pNode));
}

void TDirTree::VisitForExpansion(PVirtualNode pNode, bool pExpandVisibly, qint64 pMinSize, int pMaxLevel,
                                 IKovProgressControl* pProgress)
{
    TFolderDataHM* folder = AsFolder(fModel->NodeData(pNode));
    if (!folder)
        return;
    const auto cancelled = [pProgress] { return pProgress && pProgress->IsCancelled(); };
    if (!folder->HasSubfolders()) {
        if (pProgress && !cancelled())
            pProgress->StepIt();
        return;
    }
    const bool withinLevel = pMaxLevel == NoLevelLimit || fModel->Level(pNode) < pMaxLevel;
    const bool bigEnough = pMinSize <= 0 || folder->GetRealSize() >= pMinSize;
    if (withinLevel && bigEnough) {
        folder->ExpandTreeNode(*fModel, nullptr, false, false);
        if (pExpandVisibly)
            expand(fModel->IndexOf(pNode));
        if (pProgress) {
            pProgress->StepIt();
            if (cancelled())
                return;
        }
        for (PVirtualNode child = fModel->FirstChild(pNode); child; child = fModel->NextSibling(child)) {
            if (cancelled())
                return;
            VisitForExpansion(child, pExpandVisibly, pMinSize, pMaxLevel, pProgress);
        }
        return;
    }
    if (pExpandVisibly)
        collapse(fModel->IndexOf(pNode));
    if (pProgress && !cancelled())
        pProgress->StepBy(qMax(folder->GetFolderCount(), 0) + 1);
}

void TDirTree::ExpandNode(PVirtualNode pNode, bool pExpandVisibly, qint64 pMinSize, int pMaxLevel)
{
    TFolderDataHM* folder = AsFolder(fModel->NodeData(pNode));
    if (!folder)
        return;
    fModel->BeginUpdate();
    std::unique_ptr<IKovProgressControl> progress = fHost ? fHost->CreateProgress() : nullptr;
    if (progress) {
        progress->SetMax(qMax(folder->GetFolderCount(), 0));
        progress->SetCaption(QApplication::applicationName() + QStringLiteral(" - ") +
                             tr("Expanding Folders"));
        progress->Show();
    }
    VisitForExpansion(pNode, pExpandVisibly, pMinSize, pMaxLevel, progress.get());
    if (progress)
        progress->Close();
    if (pExpandVisibly)
        fModel->SortTree();
    fModel->EndUpdate();
}

void TDirTree::ExpandSelectedNodeToLevel(int pLevels)
{
    const PVirtualNode node = SelectedNode();
    if (node)
        ExpandNode(node, true, 0, fModel->Level(node) + pLevels);
}

void TDirTree::ExpandSelectedNodeToSize(qint64 pMegaBytes)
{
    const PVirtualNode node = SelectedNode();
    if (node)
        ExpandNode(node, true, pMegaBytes * 1048576, NoLevelLimit);
}

void TDirTree::HideEmptyTreeNodes()
{
    if (fHost)
        fHost->RefreshStatusAndOverview();
    // Tree order; after a removal the walk starts again from the first node.
    std::function<PVirtualNode(PVirtualNode)> findHidden = [&](PVirtualNode parent) -> PVirtualNode {
        for (PVirtualNode node = fModel->FirstChild(parent); node; node = fModel->NextSibling(node)) {
            TFolderDataHM* folder = AsFolder(fModel->NodeData(node));
            if (folder && !folder->IsRoot() && fModel->NodeParent(node)) {
                const qint64 size = folder->GetRealSize();
                if (size == 0 || double(size) < folder->GetMinSizeBorder())
                    return node;
            }
            if (PVirtualNode below = findHidden(node))
                return below;
        }
        return nullptr;
    };
    while (PVirtualNode hidden = findHidden(nullptr)) {
        // A selection at or below the node goes to the node's top-level node first.
        for (PVirtualNode up = SelectedNode(); up; up = fModel->NodeParent(up))
            if (up == hidden) {
                PVirtualNode top = hidden;
                while (fModel->NodeParent(top))
                    top = fModel->NodeParent(top);
                SelectNode(top);
                break;
            }
        fModel->DeleteNode(hidden);
    }
    if (fHost)
        fHost->FillSelectedSheet();
}

void TDirTree::SetShowEmptyFolders(bool pValue)
{
    if (TGlobalOptionsHM* options = Options())
        options->SetShowEmptyFolders(pValue);
    if (pValue) {
        if (fHost)
            fHost->ReloadAllRoots();
    } else {
        HideEmptyTreeNodes();
    }
    UpdateActions();
}

void TDirTree::SetShowSizeChanges(bool pValue)
{
    if (fHost)
        fHost->SetShowCompareInTreeView(pValue);
    fModel->BeginUpdate();
    // The deleted elements of every loaded folder come or go.
    std::function<void(PVirtualNode)> walk = [&](PVirtualNode parent) {
        for (PVirtualNode node = fModel->FirstChild(parent); node; node = fModel->NextSibling(node)) {
            TFolderDataHM* folder = AsFolder(fModel->NodeData(node));
            if (folder && folder->IsExpanded() && folder->HasSubfolders()) {
                if (pValue)
                    folder->AddDeletedNodeToTree(*fModel);
                else
                    folder->RemoveDeletedNode(*fModel);
            }
            walk(node);
        }
    };
    walk(nullptr);
    // The expanded nodes open again, which restarts their size-change queries.
    std::function<void(PVirtualNode)> reopen = [&](PVirtualNode parent) {
        for (PVirtualNode node = fModel->FirstChild(parent); node; node = fModel->NextSibling(node)) {
            const bool top = fModel->NodeParent(node) == nullptr;
            if (top || IsExpandedNode(node)) {
                collapse(fModel->IndexOf(node));
                expand(fModel->IndexOf(node));
                if (pValue && fHost)
                    if (TFolderDataHM* folder = AsFolder(fModel->NodeData(node)))
                        fHost->StartSizeChangeQueries(folder);
                reopen(node);
            }
        }
    };
    reopen(nullptr);
    fModel->EndUpdate();
    fModel->SortTree();
    if (fHost)
        fHost->UpdateCaption();
    viewport()->update();
}

// ---- navigation ------------------------------------------------------------------------------------

PVirtualNode TDirTree::FindLoadedNode(const QString& pPath) const
{
    std::function<PVirtualNode(PVirtualNode)> find = [&](PVirtualNode parent) -> PVirtualNode {
        for (PVirtualNode node = fModel->FirstChild(parent); node; node = fModel->NextSibling(node)) {
            TBaseDataHM* element = fModel->NodeData(node);
            if (element && element->IsFolder() && TPath::Equals(element->GetFullPath(), pPath))
                return node;
            if (PVirtualNode below = find(node))
                return below;
        }
        return nullptr;
    };
    return find(nullptr);
}

void TDirTree::Navigate(bool pForward)
{
    const QString path = fNavigation.Navigate(pForward);
    if (path.isEmpty())
        return;
    if (const PVirtualNode node = FindLoadedNode(path)) {
        fLastChangedNode = node; // a visit of the history is not recorded again
        SelectNode(node);
        scrollTo(fModel->IndexOf(node));
        if (fHost) {
            TBaseDataHM* element = fModel->NodeData(node);
            if (element->GetRoot() && element->GetRoot() != fHost->CurrentRoot()) {
                fHost->SetCurrentRoot(element->GetRoot());
                fHost->RefreshStatusAndOverview();
            }
            fHost->FillSelectedSheet();
        }
    }
    UpdateActions();
}

// ---- commands --------------------------------------------------------------------------------------

void TDirTree::CreateActions()
{
    FullExpandAction = new QAction(tr("&Full Expand"), this);
    connect(FullExpandAction, &QAction::triggered, this,
            [this] { ExpandSelectedNodeToLevel(FullExpandLevels); });
    for (int level = 1; level <= 6; ++level) {
        QAction* action = new QAction(tr("To Level &%1").arg(level), this);
        action->setData(level);
        connect(action, &QAction::triggered, this, [this, level] { ExpandSelectedNodeToLevel(level); });
        ExpandLevelActions[size_t(level - 1)] = action;
    }
    ExpandBySizeAction = new QAction(tr("Expand Folder &over: xxx MB"), this);
    connect(ExpandBySizeAction, &QAction::triggered, this, [this] {
        const TGlobalOptionsHM* options = Options();
        ExpandSelectedNodeToSize(options ? options->property("ExpandMinSize").toInt() : 10);
    });
    ExpandSetMinSizeAction = new QAction(tr("Set &Minimum Size"), this);
    connect(ExpandSetMinSizeAction, &QAction::triggered, this, &TDirTree::ExpandSetMinSize);
    HideEmptyFoldersAction = new QAction(tr("Hide Empty Folders"), this);
    HideEmptyFoldersAction->setCheckable(true);
    connect(HideEmptyFoldersAction, &QAction::triggered, this,
            [this](bool checked) { SetShowEmptyFolders(!checked); });
    ShowSizeChangesInTreeAction = new QAction(tr("Show size changes in tree"), this);
    ShowSizeChangesInTreeAction->setCheckable(true);
    connect(ShowSizeChangesInTreeAction, &QAction::triggered, this,
            [this](bool checked) { SetShowSizeChanges(checked); });
    TreeSelectParentAction = new QAction(tr("Select Parent Node"), this);
    connect(TreeSelectParentAction, &QAction::triggered, this, [this] {
        if (const PVirtualNode node = SelectedNode())
            if (const PVirtualNode parent = fModel->NodeParent(node))
                SelectNode(parent);
    });
    NavigateBackAction = new QAction(tr("&Back"), this);
    NavigateBackAction->setData(0);
    connect(NavigateBackAction, &QAction::triggered, this, [this] { Navigate(false); });
    NavigateForwardAction = new QAction(tr("&Forward"), this);
    NavigateForwardAction->setData(1);
    connect(NavigateForwardAction, &QAction::triggered, this, [this] { Navigate(true); });
    ExpandAllAction = new QAction(tr("Expand All"), this);
    connect(ExpandAllAction, &QAction::triggered, this, [this] {
        for (PVirtualNode node = fModel->FirstChild(nullptr); node; node = fModel->NextSibling(node))
            ExpandNode(node, true, 0, NoLevelLimit);
        clearSelection();
    });
    CollapseAllAction = new QAction(tr("Collapse All"), this);
    connect(CollapseAllAction, &QAction::triggered, this, [this] {
        collapseAll();
        clearSelection();
    });
    UpdateActions();
}

void TDirTree::UpdateActions()
{
    const bool hasRoot = fHost && fHost->CurrentRoot();
    const TGlobalOptionsHM* options = Options();
    const QString caption = ExpandBySizeAction->text();
    const int colon = caption.indexOf(u':');
    const QString head = colon >= 0 ? caption.left(colon + 2) : caption + QStringLiteral(": ");
    ExpandBySizeAction->setText(head +
                                QString::number(options ? options->property("ExpandMinSize").toInt() : 10) +
                                QStringLiteral(" MB"));
    ExpandBySizeAction->setEnabled(hasRoot);
    HideEmptyFoldersAction->setChecked(options && !options->ShowEmptyFolders());
    NavigateBackAction->setEnabled(fNavigation.CanNavigate(false));
    NavigateBackAction->setToolTip(fNavigation.GetNavigationHint(false));
    NavigateForwardAction->setEnabled(fNavigation.CanNavigate(true));
    NavigateForwardAction->setToolTip(fNavigation.GetNavigationHint(true));
    const bool history = hasRoot && !fHost->CurrentRoot()->HistoryIntervalEmpty();
    ShowSizeChangesInTreeAction->setEnabled(history);
    if (!history && ShowSizeChangesInTreeAction->isChecked()) {
        ShowSizeChangesInTreeAction->setChecked(false);
        if (fHost)
            fHost->SetShowCompareInTreeView(false);
    }
}

void TDirTree::ExpandSetMinSize()
{
    TGlobalOptionsHM* options = Options();
    int value = options ? options->property("ExpandMinSize").toInt() : 10;
    if (fHost &&
        fHost->AskInteger(tr("Minimum Expand Size"),
                          tr("Specify the minimum size for expanding and removing in MB:"), value, 1,
                          2147483647) &&
        options)
        options->setProperty("ExpandMinSize", value);
    UpdateActions();
}

void TDirTree::ShellVerbOnSelection(const QString& pVerb)
{
    TBaseDataHM* element = SelectedElement();
    if (element && element->GetRoot())
        element->GetRoot()->InvokeContextMenuCommand({element}, pVerb);
}

// ---- keyboard and mouse ----------------------------------------------------------------------------

void TDirTree::keyPressEvent(QKeyEvent* pEvent)
{
    const Qt::KeyboardModifiers mods = pEvent->modifiers() & ~Qt::KeypadModifier;
    if (pEvent->key() == Qt::Key_A && mods == Qt::ControlModifier) {
        if (state() != QAbstractItemView::EditingState)
            selectAll();
        pEvent->accept();
        return;
    }
    if (pEvent->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        if (fHost)
            fHost->DeleteSelectedFolder();
        pEvent->accept();
        return;
    }
    if (pEvent->key() == Qt::Key_Asterisk && (pEvent->modifiers() & Qt::KeypadModifier)) {
        ExpandSelectedNodeToLevel(FullExpandLevels);
        pEvent->accept();
        return;
    }
    if ((pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) && mods == Qt::AltModifier) {
        ShellVerbOnSelection(QStringLiteral("properties"));
        pEvent->accept();
        return;
    }
    if ((pEvent->key() == Qt::Key_C || pEvent->key() == Qt::Key_X) && mods == Qt::ControlModifier) {
        ShellVerbOnSelection(pEvent->key() == Qt::Key_C ? QStringLiteral("copy") : QStringLiteral("cut"));
        pEvent->accept();
        return;
    }
    QTreeView::keyPressEvent(pEvent);
}

void TDirTree::keyboardSearch(const QString& pSearch)
{
    if (pSearch.isEmpty())
        return;
    // The visible nodes after the current one, then from the top.
    QList<QModelIndex> visible;
    for (QModelIndex index = fModel->index(0, 0); index.isValid(); index = indexBelow(index))
        visible << index;
    const int start = qMax(0, int(visible.indexOf(currentIndex())));
    for (int i = 0; i < visible.size(); ++i) {
        const QModelIndex index = visible[(start + i + (pSearch.size() == 1 ? 1 : 0)) % visible.size()];
        const TBaseDataHM* element = fModel->DataOf(index);
        if (element &&
            element->DisplayName().left(pSearch.size()).compare(pSearch, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(index);
            scrollTo(index);
            return;
        }
    }
}

void TDirTree::mouseMoveEvent(QMouseEvent* pEvent)
{
    QTreeView::mouseMoveEvent(pEvent);
    const QModelIndex index = indexAt(pEvent->position().toPoint());
    if (!fHost || !index.isValid() || !index.parent().isValid())
        return;
    if (const TBaseDataHM* element = fModel->DataOf(index))
        fHost->ShowStatusText(3, element->GetFullPath());
}
