#pragma once

#include <QAbstractTableModel>

class TKovBaseShellListView;

// The lazy model of a shell list: one row per item of the view, one column
// per list column. A row's icon, details and check state are asked for when
// it is first painted (the view prepares the item then); nothing is read for
// rows nobody looks at.
class TKovShellListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TKovShellListModel(TKovBaseShellListView* view);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // Used by the view around its item changes.
    void beginReset() { beginResetModel(); }
    void endReset()
    {
        fReportedColumns = columnCount();
        endResetModel();
    }
    void beginInsert(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void endRemove() { endRemoveRows(); }
    void columnsReset();
    void rowChanged(int row);
    void beginLayout() { emit layoutAboutToBeChanged(); }
    // Moves the persistent indexes (selection, focus) with their items.
    void endLayout(const QList<int>& newRowOfOldRow);

private:
    TKovBaseShellListView* fView;
    int fReportedColumns = 1;
};
