/*
 * Carries events from the two view widgets to the list that owns them and supplies the caption
 * editor. The widgets are templates in a header that only declares TKovBaseShellListView, so their
 * overrides call these hooks, compiled here where that class is complete. A true result from Key
 * or MouseDown means the owner has dealt with the event and the widget leaves its base class out.
 */
#include "ShellListViews.h"

#include "BaseShellListView.h"

#include <QDragEnterEvent>
#include <QLineEdit>

bool TKovShellListFaceHooks::Key(TKovBaseShellListView* owner, QKeyEvent* event, bool down)
{
    // Not while a caption is edited.
    if (owner->IsEditing())
        return false;
    const bool swallowed = down ? owner->KeyDown(event) : owner->KeyUp(event);
    if (swallowed)
        event->accept();
    return swallowed;
}

bool TKovShellListFaceHooks::MouseDown(TKovBaseShellListView* owner, QMouseEvent* event)
{
    return owner->MouseButtonDown(event);
}

void TKovShellListFaceHooks::EditorOpened(TKovBaseShellListView* owner)
{
    owner->EditorOpened();
}

void TKovShellListFaceHooks::StartDrag(TKovBaseShellListView* owner)
{
    owner->StartShellDrag(Qt::LeftButton);
}

void TKovShellListFaceHooks::DragEnter(TKovBaseShellListView* owner, QDragEnterEvent* event)
{
    owner->DragEnter(event);
}

void TKovShellListFaceHooks::DragMove(TKovBaseShellListView* owner, QDragMoveEvent* event)
{
    owner->DragOver(event);
}

void TKovShellListFaceHooks::DragLeave(TKovBaseShellListView* owner)
{
    owner->DragLeave();
}

void TKovShellListFaceHooks::Drop(TKovBaseShellListView* owner, QDropEvent* event)
{
    owner->Drop(event);
}

void TKovShellListFaceHooks::PaintBackground(TKovBaseShellListView* owner, QWidget* viewport,
                                             const QRect& rect)
{
    // The painter has to be gone before the widget's own paintEvent opens another on the same
    // viewport, since Qt allows one active painter per device; it ends with this function.
    QPainter painter(viewport);
    owner->PaintBackground(painter, rect);
}

void TKovShellListFaceHooks::CurrentChanged(TKovBaseShellListView* owner)
{
    owner->CurrentChanged();
}

TKovShellListItemDelegate::TKovShellListItemDelegate(TKovBaseShellListView* owner)
    : QStyledItemDelegate(owner), fOwner(owner)
{
}

QWidget* TKovShellListItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
{
    // The row is checked against the item count before Item is called. A null result makes Qt open
    // no editor.
    if (!index.isValid() || index.row() >= fOwner->ItemCount() || !fOwner->CanEdit(fOwner->Item(index.row())))
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TKovShellListItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit || fOwner->fPendingEditText.isEmpty()) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    edit->setText(fOwner->fPendingEditText);
    // Cleared after one use, so the next editor starts from the model's caption again.
    fOwner->fPendingEditText.clear();
}
