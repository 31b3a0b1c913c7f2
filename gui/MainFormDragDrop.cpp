// Drag and drop on the main window's elements: the Details list's rows drag
// their files as the tree's nodes do, and paths dropped onto a folder node of
// the tree or a folder row of the Details list are pasted into that folder.
#include "MainForm.h"

#include "CustomRootData.h"
#include "DetailsList.h"
#include "DirTreeModel.h"
#include "DirTreeShell.h"
#include "FolderDataHM.h"
#include "ShellDrop.h"

#include <QCursor>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

// Dragging out turns the elements whose Exists() holds into local file URLs, while drops on either
// view share one route. The handlers set by InstallDetailsDragDrop and InstallTreeDrops reduce a
// drop to a target, paths and an action. DropPathsOnElement then checks these with CanDropPathsOn,
// settles the action and hands the work to TDirTreeShell::Drop. After a move,
// MarkDroppedAwayDeleted checks the sources against the disk and marks those that are gone.
// InstallDetailsDragDrop must run once fDetailsList exists, since its handlers keep that pointer.
QMimeData* TMainForm::ElementsDragData(const QList<TBaseDataHM*>& pElements)
{
    QList<QUrl> urls;
    for (const TBaseDataHM* element : pElements)
        if (element && element->Exists())
            urls << QUrl::fromLocalFile(element->GetFullPath());
    if (urls.isEmpty())
        return nullptr;
    // The object has no parent, so whoever receives it owns it.
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Answers for both the drag-over feedback and the drop itself, so it changes nothing and may be
// called repeatedly. The cheap tests on the target come first; TShellDrop::CanDropInto decides
// last, for the given paths and effect.
bool TMainForm::CanDropPathsOn(TBaseDataHM* pTarget, const QStringList& pPaths, Qt::DropAction pAction)
{
    if (!pTarget || pPaths.isEmpty() || RestrictedMode())
        return false;
    const TCustomRootData* root = pTarget->GetRoot();
    if (!root || root->IsSSHScan() || root->IsExchangeScan() || root->IsXMLImport())
        return false;
    const auto* folder = dynamic_cast<const TFolderDataHM*>(pTarget);
    if (!folder || pTarget->GetHierarchicalObjectType() != htFolder || folder->IsVirtualRootFolder())
        return false;
    // The element a drag started on takes none of it.
    if (pPaths.contains(pTarget->GetFullPath()))
        return false;
    // Before a right-button drag's choice a copy stands for every effect.
    return TShellDrop::CanDropInto(pPaths, pTarget->GetFullPath(),
                                   pAction == Qt::IgnoreAction ? Qt::CopyAction : pAction);
}

bool TMainForm::DropPathsOnElement(TBaseDataHM* pTarget, const QStringList& pPaths, Qt::DropAction pAction,
                                   bool pRightButton)
{
    // Tested before any menu opens, so a target that takes nothing never asks the user for an
    // action.
    if (!CanDropPathsOn(pTarget, pPaths, Qt::IgnoreAction))
        return false;
    const Qt::DropActions every = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // A right-button drop ignores pAction: ChooseDropAction answers if it is set, otherwise the
    // menu does.
    const Qt::DropAction action =
        pRightButton ? (ChooseDropAction ? ChooseDropAction(every) : AskDropAction(every)) : pAction;
    // The chosen action may be refused where a copy was accepted, hence the second test. A
    // cancelled menu yields IgnoreAction, which CanDropPathsOn would treat as a copy; testFlag
    // stops it, because a zero flag never matches a non-empty set.
    if (!CanDropPathsOn(pTarget, pPaths, action) || !every.testFlag(action))
        return false;
    const QStringList done = TDirTreeShell::Drop(pPaths, action, pTarget->GetFullPath(), this);
    if (action == Qt::MoveAction)
        MarkDroppedAwayDeleted(pPaths);
    // The paste is over: what it changed shows.
    fDirTree->viewport()->update();
    if (fDetailsList)
        fDetailsList->viewport()->update();
    return !done.isEmpty();
}

// Relies on the disk rather than on the paste's result, so sources that a partial or cancelled
// move left behind stay unmarked.
void TMainForm::MarkDroppedAwayDeleted(const QStringList& pPaths)
{
    QStringList gone;
    // A link with a missing target reports exists() as false though the link itself is still
    // there, so isSymLink() keeps it out.
    for (const QString& path : pPaths)
        if (const QFileInfo info(path); !info.exists() && !info.isSymLink())
            gone << path;
    if (gone.isEmpty())
        return;
    if (fDetailsList) {
        QList<TBaseDataHM*> rows;
        for (TBaseDataHM* element : fDetailsList->Elements())
            if (gone.contains(element->GetFullPath()))
                rows << element;
        // Folders among them leave the tree as well.
        MarkListElementsDeleted(rows, QStringList());
    }
    // Each node is looked up just before it is marked, because marking can remove nodes from the
    // tree; a path without a loaded node is skipped.
    for (const QString& path : gone)
        if (PVirtualNode node = fDirTree->FindLoadedNode(path))
            MarkElementDeleted(node);
}

void TMainForm::InstallDetailsDragDrop()
{
    TDetailsList* list = fDetailsList;
    TVirtualTreeModel* model = list->Model();
    model->DragMimeTypes = {QStringLiteral("text/uri-list")};
    model->OnGetDragData = [list](const QList<TVirtualNode*>& pNodes) -> QMimeData* {
        QList<TBaseDataHM*> elements;
        for (const TVirtualNode* node : pNodes)
            if (TBaseDataHM* element = list->ElementOf(node))
                if (const auto type = element->GetHierarchicalObjectType(); type == htFolder || type == htFile)
                    elements << element;
        return ElementsDragData(elements);
    };
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    // The handlers below copy this lambda, as they outlive this function. A position that gives no
    // element is refused later by CanDropPathsOn.
    const auto targetAt = [list](const QPoint& pPosition) {
        return list->ElementOf(list->Model()->NodeOf(list->indexAt(pPosition)));
    };
    list->OnDragOver = [this, targetAt](QDropEvent* pEvent, Qt::DropAction& pEffect) {
        const QStringList paths = TShellDrop::LocalPaths(pEvent->mimeData());
        // During a right-button drag the action is still open, so copy is shown as the effect
        // until the drop asks.
        pEffect = TVirtualStringTreeEx::RightButtonDrag()
                      ? Qt::CopyAction
                      : TShellDrop::ChooseAction(pEvent->modifiers(), pEvent->possibleActions(),
                                                 pEvent->proposedAction());
        return CanDropPathsOn(targetAt(pEvent->position().toPoint()), paths, pEffect);
    };
    list->OnDragDrop = [this, list, targetAt](QDropEvent* pEvent, Qt::DropActions pAllowed) {
        const QStringList paths = TShellDrop::LocalPaths(pEvent->mimeData());
        // Read before DropPathsOnElement, which may open a menu and wait there.
        const bool right = TVirtualStringTreeEx::RightButtonDrag();
        const Qt::DropAction action =
            TShellDrop::ChooseAction(pEvent->modifiers(), pAllowed, pEvent->proposedAction());
        DropPathsOnElement(targetAt(pEvent->position().toPoint()), paths, action, right);
        list->viewport()->update();
    };
}

// Blocks until the menu closes. Dismissing it gives a null action and Cancel carries no data, so
// both return IgnoreAction.
Qt::DropAction TMainForm::AskDropAction(Qt::DropActions pAllowed)
{
    QMenu menu(this);
    const std::pair<Qt::DropAction, QString> choices[] = {{Qt::CopyAction, tr("&Copy Here")},
                                                           {Qt::MoveAction, tr("&Move Here")},
                                                           {Qt::LinkAction, tr("Create &Links Here")}};
    // The action travels as an integer in the entry's data: Move Here stores 2, which the return
    // statement casts back to Qt::MoveAction.
    for (const auto& [action, caption] : choices)
        if (pAllowed.testFlag(action))
            menu.addAction(caption)->setData(int(action));
    menu.addSeparator();
    menu.addAction(tr("Cancel"));
    const QAction* chosen = menu.exec(QCursor::pos());
    return chosen && chosen->data().isValid() ? Qt::DropAction(chosen->data().toInt()) : Qt::IgnoreAction;
}

void TMainForm::InstallTreeDrops()
{
    // The URLs are wrapped in a temporary QMimeData so that the tree's drops pass through the same
    // LocalPaths conversion as the list's.
    TreeDropHandler = [this](TBaseDataHM* pTarget, const QList<QUrl>& pUrls, Qt::DropAction pAction) {
        QMimeData data;
        data.setUrls(pUrls);
        return DropPathsOnElement(pTarget, TShellDrop::LocalPaths(&data), pAction, fDirTree->RightButtonDrag());
    };
}
