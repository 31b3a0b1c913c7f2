#pragma once

#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

class TKovBaseShellListView;

// What both faces of a shell list hand to it: keys, mouse buttons, the
// opening of an editor, drags, drops and the painting of their background.
class TKovShellListFaceHooks {
public:
    static bool Key(TKovBaseShellListView* owner, QKeyEvent* event, bool down);
    static bool MouseDown(TKovBaseShellListView* owner, QMouseEvent* event);
    static void EditorOpened(TKovBaseShellListView* owner);
    static void StartDrag(TKovBaseShellListView* owner);
    static void DragEnter(TKovBaseShellListView* owner, QDragEnterEvent* event);
    static void DragMove(TKovBaseShellListView* owner, QDragMoveEvent* event);
    static void DragLeave(TKovBaseShellListView* owner);
    static void Drop(TKovBaseShellListView* owner, QDropEvent* event);
    static void PaintBackground(TKovBaseShellListView* owner, QWidget* viewport, const QRect& rect);
    static void CurrentChanged(TKovBaseShellListView* owner);
};

// One face of a shell list: details (a tree view without roots, with its
// header) or icons, thumbnails and list (a list view).
template <typename View> class TKovShellListFace : public View {
public:
    explicit TKovShellListFace(TKovBaseShellListView* owner, QWidget* parent) : View(parent), fOwner(owner) {}

protected:
    using H = TKovShellListFaceHooks;
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!H::Key(fOwner, event, true))
            View::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (!H::Key(fOwner, event, false))
            View::keyReleaseEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!H::MouseDown(fOwner, event))
            View::mousePressEvent(event);
    }
    bool edit(const QModelIndex& index, QAbstractItemView::EditTrigger trigger, QEvent* event) override
    {
        const bool opened = View::edit(index, trigger, event);
        if (opened && trigger != QAbstractItemView::NoEditTriggers)
            H::EditorOpened(fOwner);
        return opened;
    }
    void startDrag(Qt::DropActions) override { H::StartDrag(fOwner); }
    void dragEnterEvent(QDragEnterEvent* event) override { H::DragEnter(fOwner, event); }
    void dragMoveEvent(QDragMoveEvent* event) override { H::DragMove(fOwner, event); }
    void dragLeaveEvent(QDragLeaveEvent*) override { H::DragLeave(fOwner); }
    void dropEvent(QDropEvent* event) override { H::Drop(fOwner, event); }
    void paintEvent(QPaintEvent* event) override
    {
        H::PaintBackground(fOwner, View::viewport(), event->rect());
        View::paintEvent(event);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        View::currentChanged(current, previous);
        H::CurrentChanged(fOwner);
    }

private:
    TKovBaseShellListView* fOwner;
};

using TKovShellListDetailsView = TKovShellListFace<QTreeView>;
using TKovShellListIconView = TKovShellListFace<QListView>;

// The in-place editor of captions: opens with the text of a refused rename
// when there is one.
class TKovShellListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TKovShellListItemDelegate(TKovBaseShellListView* owner);
    // No editor for an object that cannot be renamed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    TKovBaseShellListView* fOwner;
};
