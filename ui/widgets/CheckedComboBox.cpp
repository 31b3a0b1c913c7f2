/*
 * Keeps a check state on every row of a standard item model and derives the rest from it: the
 * closed box's text, the count and the menu commands read the rows afresh. Clicks and the space
 * key reach Toggle through the event filter, the menu commands reach SetAll; both write through
 * SetChecked, then emit Changed. Callers that use SetChecked directly get no signal.
 */
#include "CheckedComboBox.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

TCheckedComboBox::TCheckedComboBox(QWidget* pParent) : QComboBox(pParent), fModel(new QStandardItemModel(this))
{
    setModel(fModel);
    // Calling view() creates the drop-down along with Qt's own filters on it. Filters installed
    // later run first, so this one can swallow an event before Qt's closes the list.
    view()->viewport()->installEventFilter(this);
    view()->setContextMenuPolicy(Qt::DefaultContextMenu);
    view()->installEventFilter(this);
    fMenu = new QMenu(this);
    fMenu->addAction(tr("&Select all"), this, &TCheckedComboBox::SelectAll);
    fMenu->addAction(tr("&Deselect all"), this, &TCheckedComboBox::DeselectAll);
    fMenu->addAction(tr("&Invert all"), this, &TCheckedComboBox::InvertAll);
}

void TCheckedComboBox::SetItems(const QStringList& pItems)
{
    fModel->clear();
    for (const QString& text : pItems) {
        auto* item = new QStandardItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The list draws a check box only for a row that has check state data, so unchecked has to
        // be stored too.
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        fModel->appendRow(item);
    }
    update();
}

bool TCheckedComboBox::IsChecked(int pIndex) const
{
    // An index outside the rows gives a null item, which counts as unchecked.
    const QStandardItem* item = fModel->item(pIndex);
    return item && item->checkState() == Qt::Checked;
}

void TCheckedComboBox::SetChecked(int pIndex, bool pValue)
{
    if (QStandardItem* item = fModel->item(pIndex)) {
        item->setCheckState(pValue ? Qt::Checked : Qt::Unchecked);
        update();
    }
}

int TCheckedComboBox::CheckedCount() const
{
    int n = 0;
    for (int i = 0; i < fModel->rowCount(); ++i)
        n += IsChecked(i) ? 1 : 0;
    return n;
}

QString TCheckedComboBox::CheckedText() const
{
    QStringList texts;
    for (int i = 0; i < fModel->rowCount(); ++i)
        if (IsChecked(i))
            texts << fModel->item(i)->text();
    return texts.join(QStringLiteral(", "));
}

void TCheckedComboBox::SetAll(int pMode)
{
    // Changed comes at most once, after the last row, so a listener sees the final states.
    // Selecting all when all rows are checked, or acting on an empty list, emits nothing.
    bool changed = false;
    for (int i = 0; i < fModel->rowCount(); ++i) {
        const bool value = pMode == 0 ? true : pMode == 1 ? false : !IsChecked(i);
        if (value != IsChecked(i)) {
            SetChecked(i, value);
            changed = true;
        }
    }
    if (changed)
        emit Changed();
}

void TCheckedComboBox::Toggle(int pIndex)
{
    // Changed follows without a test for the row, so the callers check that the index is valid
    // first.
    SetChecked(pIndex, !IsChecked(pIndex));
    emit Changed();
}

void TCheckedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style option arrives with the current item's text and icon; both are replaced, because
    // the current item says nothing about the checks.
    option.currentText = CheckedText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TCheckedComboBox::contextMenuEvent(QContextMenuEvent* pEvent)
{
    fMenu->exec(pEvent->globalPos());
}

bool TCheckedComboBox::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == view()->viewport() && pEvent->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(pEvent);
        if (mouse->button() == Qt::LeftButton) {
            // The position is relative to the viewport, as indexAt expects. A release below the
            // last row finds no index and goes on to QComboBox.
            const QModelIndex index = view()->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                // The release is ours: neither the list's own check toggle nor
                // its closing sees it, so the list stays open for the next item.
                Toggle(index.row());
                return true;
            }
        }
    } else if (pWatched == view() && pEvent->type() == QEvent::ContextMenu) {
        fMenu->exec(static_cast<QContextMenuEvent*>(pEvent)->globalPos());
        return true;
    } else if (pWatched == view() && pEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(pEvent);
        if (key->key() == Qt::Key_Space && view()->currentIndex().isValid()) {
            Toggle(view()->currentIndex().row());
            return true;
        }
    }
    return QComboBox::eventFilter(pWatched, pEvent);
}
