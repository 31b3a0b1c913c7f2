// The Top 100 Files list's own handling of its files: the shell's context
// menu merged with the list's items, renaming a file in its row, and the
// files' URLs as the data of a drag.
#include "MainForm.h"

#include "BaseDataHM.h"
#include "BusyCursor.h"
#include "CustomRootData.h"
#include "DetailsList.h"
#include "DirTreeShell.h"
#include "GlobalOptionsHM.h"
#include "VirtualStringTreeActions.h"

#include <QMenu>
#include <QMimeData>
#include <QUrl>

void TMainForm::InstallTopFilesEditingAndDrag()
{
    TVirtualTreeModel* model = fTopFilesList->Model();
    // F2 only: a double click opens the file.
    fTopFilesList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    model->OnCanEdit = [this](const TVirtualNode* pNode, int pColumn) {
        TBaseDataHM* element = fTopFilesList->ElementOf(pNode);
        return pColumn == 0 && element && !RestrictedMode() && element->CanRename();
    };
    model->OnNewText = [this](TVirtualNode* pNode, int, const QString& pText) {
        TBusyCursor busy;
        return RenameDetailsElement(fTopFilesList->ElementOf(pNode), pText);
    };
    model->DragMimeTypes = {QStringLiteral("text/uri-list")};
    model->OnGetDragData = [this](const QList<TVirtualNode*>& pNodes) {
        QList<TBaseDataHM*> elements;
        for (const TVirtualNode* node : pNodes)
            elements << fTopFilesList->ElementOf(node);
        return ElementsDragData(elements);
    };
    fTopFilesList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fTopFilesList, &QWidget::customContextMenuRequested, this, &TMainForm::TopFilesListContextPopup);
}

QMenu* TMainForm::TopFilesPopup()
{
    if (fTopFilesPopup)
        return fTopFilesPopup;
    fTopFilesPopup = new QMenu(this);
    fTopFilesPopup->setObjectName(QStringLiteral("TopFilesPopup"));
    AddListCommandsMenu(fTopFilesPopup);
    for (QAction* action : {OpenFolderAction, DeleteTopFilesAction, CompressListAction, DecompressListAction})
        if (action)
            fTopFilesPopup->addAction(action);
    connect(fTopFilesPopup, &QMenu::aboutToShow, this, &TMainForm::UpdateListActions);
    return fTopFilesPopup;
}

void TMainForm::EditSelectedListName(TDetailsList* pList)
{
    const QModelIndexList rows = pList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const QModelIndex name = rows.first().siblingAtColumn(0);
    pList->selectionModel()->setCurrentIndex(name, QItemSelectionModel::NoUpdate);
    pList->edit(name);
}

void TMainForm::TopFilesListContextPopup(const QPoint& pPosition)
{
    if (!fTopFilesList || fTopFilesList->RowCount() == 0)
        return;
    QMenu* popup = TopFilesPopup();
    const QPoint at = fTopFilesList->viewport()->mapToGlobal(pPosition);
    TCustomRootData* root = CurrentRoot();
    const QList<TBaseDataHM*> elements = fTopFilesList->SelectedElements();
    if (RestrictedMode() || !root || root->IsSSHScan() || root->IsExchangeScan() || elements.isEmpty()) {
        UpdateListActions();
        popup->popup(at);
        return;
    }
    QStringList paths;
    for (TBaseDataHM* element : elements)
        paths << element->GetFullPath();
    const bool showErrors = !(fOptions && fOptions->StartedAsAutomationServer());
    // A file the shell cannot show gets the own items from the shell
    // component itself: they are not shown twice.
    bool shown = false;
    const QMetaObject::Connection seen = connect(popup, &QMenu::aboutToShow, this, [&shown] { shown = true; });
    QString verb;
    const bool merged = TDirTreeShell::ShowContextMenu(paths, at, fTopFilesList, popup, &verb, showErrors,
                                                       [this] {
                                                           // After the menu has gone and given the focus back.
                                                           QMetaObject::invokeMethod(
                                                               this, [this] { EditSelectedListName(fTopFilesList); },
                                                               Qt::QueuedConnection);
                                                       });
    disconnect(seen);
    if (!merged) {
        if (!shown)
            popup->popup(at);
        return;
    }
    // A cancelled or partial delete keeps the rows of what is still there.
    if (verb.compare(QStringLiteral("delete"), Qt::CaseInsensitive) == 0) {
        QList<TBaseDataHM*> gone;
        for (TBaseDataHM* element : elements)
            if (!element->StillExisting())
                gone << element;
        MarkElementsDeleted(fTopFilesList, gone, QStringList());
    }
}
