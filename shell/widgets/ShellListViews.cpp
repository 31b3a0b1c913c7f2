#include "ShellListViews.h"

#include "BaseShellListView.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace {

// Keys go to the shell list first (not while a caption is edited).
bool forwardListKey(TKovBaseShellListView* owner, QKeyEvent* event, bool down)
{
    if (owner->IsEditing())
        return false;
    const bool swallowed = down ? owner->KeyDown(event) : owner->KeyUp(event);
    if (swallowed)
        event->accept();
    return swallowed;
}

void paintListBackground(TKovBaseShellListView* owner, QWidget* viewport, const QRect& rect)
{
    QPainter painter(viewport);
    owner->PaintBackground(painter, rect);
}

} // namespace

TKovShellListDetailsView::TKovShellListDetailsView(TKovBaseShellListView* owner)
    : QTreeView(owner), fOwner(owner)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TKovShellListDetailsView::keyPressEvent(QKeyEvent* event)
{
    if (!forwardListKey(fOwner, event, true))
        QTreeView::keyPressEvent(event);
}

void TKovShellListDetailsView::keyReleaseEvent(QKeyEvent* event)
{
    if (!forwardListKey(fOwner, event, false))
        QTreeView::keyReleaseEvent(event);
}

void TKovShellListDetailsView::mousePressEvent(QMouseEvent* event)
{
    if (!fOwner->MouseButtonDown(event))
        QTreeView::mousePressEvent(event);
}

bool TKovShellListDetailsView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opened = QTreeView::edit(index, trigger, event);
    if (opened && trigger != QAbstractItemView::NoEditTriggers)
        fOwner->EditorOpened();
    return opened;
}

void TKovShellListDetailsView::startDrag(Qt::DropActions)
{
    fOwner->StartShellDrag(Qt::LeftButton);
}

void TKovShellListDetailsView::dragEnterEvent(QDragEnterEvent* event)
{
    fOwner->DragEnter(event);
}

void TKovShellListDetailsView::dragMoveEvent(QDragMoveEvent* event)
{
    fOwner->DragOver(event);
}

void TKovShellListDetailsView::dragLeaveEvent(QDragLeaveEvent*)
{
    fOwner->DragLeave();
}

void TKovShellListDetailsView::dropEvent(QDropEvent* event)
{
    fOwner->Drop(event);
}

void TKovShellListDetailsView::paintEvent(QPaintEvent* event)
{
    paintListBackground(fOwner, viewport(), event->rect());
    QTreeView::paintEvent(event);
}

void TKovShellListDetailsView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    fOwner->CurrentChanged();
}

TKovShellListIconView::TKovShellListIconView(TKovBaseShellListView* owner) : QListView(owner), fOwner(owner)
{
    setDragDropMode(QAbstractItemView::DragDrop);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TKovShellListIconView::keyPressEvent(QKeyEvent* event)
{
    if (!forwardListKey(fOwner, event, true))
        QListView::keyPressEvent(event);
}

void TKovShellListIconView::keyReleaseEvent(QKeyEvent* event)
{
    if (!forwardListKey(fOwner, event, false))
        QListView::keyReleaseEvent(event);
}

void TKovShellListIconView::mousePressEvent(QMouseEvent* event)
{
    if (!fOwner->MouseButtonDown(event))
        QListView::mousePressEvent(event);
}

bool TKovShellListIconView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opened = QListView::edit(index, trigger, event);
    if (opened && trigger != QAbstractItemView::NoEditTriggers)
        fOwner->EditorOpened();
    return opened;
}

void TKovShellListIconView::startDrag(Qt::DropActions)
{
    fOwner->StartShellDrag(Qt::LeftButton);
}

void TKovShellListIconView::dragEnterEvent(QDragEnterEvent* event)
{
    fOwner->DragEnter(event);
}

void TKovShellListIconView::dragMoveEvent(QDragMoveEvent* event)
{
    fOwner->DragOver(event);
}

void TKovShellListIconView::dragLeaveEvent(QDragLeaveEvent*)
{
    fOwner->DragLeave();
}

void TKovShellListIconView::dropEvent(QDropEvent* event)
{
    fOwner->Drop(event);
}

void TKovShellListIconView::paintEvent(QPaintEvent* event)
{
    paintListBackground(fOwner, viewport(), event->rect());
    QListView::paintEvent(event);
}

void TKovShellListIconView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    fOwner->CurrentChanged();
}

TKovShellListItemDelegate::TKovShellListItemDelegate(TKovBaseShellListView* owner)
    : QStyledItemDelegate(owner), fOwner(owner)
{
}

void TKovShellListItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    if (!fOwner->fPendingEditText.isEmpty()) {
        edit->setText(fOwner->fPendingEditText);
        fOwner->fPendingEditText.clear();
    } else {
        edit->setText(index.data(Qt::EditRole).toString());
    }
}
