#pragma once

#include <QComboBox>

class QMenu;
class QStandardItemModel;

// A drop-down list of items with check boxes. A click in the list toggles an
// item and keeps the list open; the closed box shows the checked items'
// texts joined by ", ". Its context menu (and the drop-down's) offers
// "&Select all", "&Deselect all" and "&Invert all".
class TCheckedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCheckedComboBox(QWidget* pParent = nullptr);

    void SetItems(const QStringList& pItems);
    bool IsChecked(int pIndex) const;
    // Quiet: no Changed signal.
    void SetChecked(int pIndex, bool pValue);
    int CheckedCount() const;
    // The checked items' texts as the closed box shows them.
    QString CheckedText() const;

    void SelectAll() { SetAll(0); }
    void DeselectAll() { SetAll(1); }
    void InvertAll() { SetAll(2); }
    QMenu* CommandMenu() const { return fMenu; }

signals:
    // The user changed a check.
    void Changed();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // 0 checks all, 1 clears all, 2 inverts all; Changed when anything did.
    void SetAll(int pMode);
    void Toggle(int pIndex);

    QStandardItemModel* fModel = nullptr;
    QMenu* fMenu = nullptr;
};
