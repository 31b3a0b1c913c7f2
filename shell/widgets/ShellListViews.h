#pragma once

#include <QListView>
#include <QStyledItemDelegate>
#include <QTreeView>

class TKovBaseShellListView;

// The two faces of a shell list: details (a tree view without roots, with
// its header) and icons, thumbnails or list (a list view). Both hand keys,
// mouse buttons, drags, drops and their background to the shell list.
class TKovShellListDetailsView : public QTreeView {
    Q_OBJECT
public:
    explicit TKovShellListDetailsView(TKovBaseShellListView* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    TKovBaseShellListView* fOwner;
};

class TKovShellListIconView : public QListView {
    Q_OBJECT
public:
    explicit TKovShellListIconView(TKovBaseShellListView* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    TKovBaseShellListView* fOwner;
};

// The in-place editor of captions: opens with the name before its extension
// selected, or with the text of a refused rename.
class TKovShellListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TKovShellListItemDelegate(TKovBaseShellListView* owner);
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    TKovBaseShellListView* fOwner;
};
