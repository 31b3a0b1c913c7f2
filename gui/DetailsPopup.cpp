/*
 * Builds a context menu on a details list and decides which of its entries can be used. Saving,
 * copying, opening the folder and copying a name work on the list itself, while moving, annotating
 * and compressing go to callbacks that the owner may set. Update enables the entries from the
 * state it is given, so it has to run again with a fresh state before the menu is shown.
 */
#include "DetailsPopup.h"

#include "BaseDataHM.h"
#include "DetailsList.h"
#include "VirtualStringTreeActions.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

TDetailsPopup::TDetailsPopup(TDetailsList* pList) : QObject(pList), fList(pList), fMenu(new QMenu(pList))
{
    fMenu->setObjectName(QStringLiteral("DetailPopup"));
    QMenu* product = fMenu->addMenu(QStringLiteral("Harrowmere"));
    // The local pointer keeps the concrete type that ExecuteTarget needs, since CopyListAction is
    // a plain QAction pointer.
    auto* copy = new TVirtualStringTreeCopy(this);
    copy->Tree = pList;
    CopyListAction = copy;
    connect(copy, &QAction::triggered, this, [this, copy] { copy->ExecuteTarget(fList); });
    product->addAction(copy);
    SaveListAction = new TVirtualStringTreeSave(this);
    SaveListAction->Tree = pList;
    connect(SaveListAction, &QAction::triggered, this, [this] { SaveListAction->ExecuteTarget(fList); });
    product->addAction(SaveListAction);

    OpenContainingFolderAction =
        fMenu->addAction(tr("Open Containing Folder"), this, &TDetailsPopup::OpenContainingFolder);
    CopyFileNameAction = fMenu->addAction(tr("Copy File Name"), this, &TDetailsPopup::CopyFileName);
    MoveDetailsAction = fMenu->addAction(tr("Move Checked Files..."), this, [this] {
        if (OnMoveChecked)
            OnMoveChecked();
    });
    EditAnnotationAction = fMenu->addAction(tr("Edit Annotation"), this, [this] {
        if (OnEditAnnotation)
            OnEditAnnotation();
    });
    CompressAction = fMenu->addAction(tr("Apply File System &Compression"), this, [this] {
        if (OnCompression)
            OnCompression(true);
    });
    DecompressAction = fMenu->addAction(tr("&Decompress"), this, [this] {
        if (OnCompression)
            OnCompression(false);
    });
}

TDetailsPopup::~TDetailsPopup() = default;

void TDetailsPopup::Update(const TState& pState)
{
    const bool rows = fList->RowCount() > 0;
    CopyListAction->setEnabled(rows);
    SaveListAction->setEnabled(rows);
    OpenContainingFolderAction->setEnabled(pState.Selected > 0);
    CopyFileNameAction->setEnabled(pState.Selected > 0);
    // Nothing that writes in restricted mode.
    const bool writable = !pState.Restricted && pState.WritableRoot;
    // Moving also works from check marks: with nothing selected it stays enabled as long as
    // AllUnchecked is false, while annotating and compressing need a selection.
    MoveDetailsAction->setEnabled(writable && OnMoveChecked && (pState.Selected > 0 || !pState.AllUnchecked));
    EditAnnotationAction->setEnabled(writable && OnEditAnnotation && pState.Selected > 0);
    CompressAction->setEnabled(writable && OnCompression && pState.Selected > 0);
    DecompressAction->setEnabled(CompressAction->isEnabled());
}

void TDetailsPopup::OpenContainingFolder()
{
    const QList<TBaseDataHM*> selected = fList->SelectedElements();
    if (selected.isEmpty())
        return;
    // The folder is the one holding the first selected element, so for /data/a/b.txt it is
    // /data/a. Further selected elements are ignored.
    const QString folder = QFileInfo(selected.first()->GetFullPath()).absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TDetailsPopup::CopyFileName()
{
    const QList<TBaseDataHM*> selected = fList->SelectedElements();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected.first()->GetName());
}
