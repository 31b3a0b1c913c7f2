/*
 * Implements a list with sorting by header click, columns that can be hidden, stored settings and
 * callbacks for column resizing. A click sets the direction and goes through SetSortColumn to
 * Resort, which takes the items out, orders them with DefaultCompare and puts them back; the
 * comparison asks OnCompare or else reads both texts as dates, as numbers or as plain text.
 * fSortColumn and fSortDirection are shared by clicks, setters and settings. With AutoSaveSettings
 * on, settings are loaded at the first show and written by the destructor, so the object name and
 * columns must be set before the list is shown.
 */
#include "ListViewEx.h"

#include "BusyCursor.h"
#include "DateTime.h"
#include "RegUtils.h"
#include "SortArrowHeader.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

// Reduces a difference to -1, 0 or 1, so that DefaultCompare can negate it without overflow.
int sign(double pValue)
{
    return pValue < 0 ? -1 : pValue > 0 ? 1 : 0;
}

} // namespace

TListViewEx::TListViewEx(QWidget* pParent) : QTreeWidget(pParent)
{
    TSortArrowHeader::Install(this);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::sectionClicked, this, &TListViewEx::ColumnClicked);
    connect(header(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& pos) { ColumnMenu()->popup(header()->mapToGlobal(pos)); });
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (OnColumnResize)
            OnColumnResize(column, width);
    });
    // Mouse events over the header go to its viewport, so the filter sits there and not on the
    // header.
    header()->viewport()->installEventFilter(this);
}

TListViewEx::~TListViewEx()
{
    if (AutoSaveSettings)
        SaveSettings();
}

void TListViewEx::showEvent(QShowEvent* pEvent)
{
    // Once the form has set the list up: its stored sort and widths.
    if (AutoSaveSettings && !fSettingsLoaded) {
        // Set before loading, so later shows keep the sort and widths the user has changed since.
        fSettingsLoaded = true;
        LoadSettings();
    }
    QTreeWidget::showEvent(pEvent);
}

// ---- comparison ----

bool TListViewEx::TryTextToDateTime(const QString& pText, double& pValue, const TFormatSettings& pSettings)
{
    pValue = 0;
    // With "." as separator, "24.12." has a second one and passes as a possible date, while a text
    // without the separator gives -1 here and can only pass as a time.
    const qsizetype first = pText.indexOf(pSettings.DateSeparator);
    // A date has its separator at the end or twice ("1.5" is a number).
    const bool isDate =
        first >= 0 && (first == pText.size() - 1 || pText.indexOf(pSettings.DateSeparator, first + 1) > 0);
    const bool isTime = pText.contains(pSettings.TimeSeparator);
    if (!isDate && !isTime)
        return false;
    TDateTime value = 0;
    if (!TryStrToDateTime(pText.trimmed(), value, pSettings))
        return false;
    pValue = value;
    return true;
}

bool TListViewEx::TryTextToNumber(const QString& pText, double& pValue, const TFormatSettings& pSettings)
{
    pValue = 0;
    QString t = pText.trimmed();
    // A unit after the number ("5 MB", "12 %", "12%", "12€") is not part of it.
    const qsizetype space = t.lastIndexOf(u' ');
    if (space >= 0) {
        t = t.left(space);
    } else {
        qsizetype mark = -1;
        for (QChar c : {QChar(u'%'), QChar(u'\u20ac'), QChar(u'$')})
            mark = std::max(mark, t.lastIndexOf(c));
        if (mark >= 0) {
            const QString tail = t.mid(mark);
            // Only a short tail without a full stop is cut: "12%" has the tail "%" and leaves
            // "12".
            if (!tail.contains(u'.') && tail.size() < 8)
                t = t.left(mark);
        }
    }
    const QStringList parts = t.split(pSettings.ThousandSeparator);
    if (parts.size() > 1) {
        // Groups between the first and the last need three characters, so "1.23.456" is refused
        // for its "23" where "." groups thousands.
        for (qsizetype i = 1; i + 1 < parts.size(); ++i)
            if (parts.at(i).size() != 3)
                return false;
        const QString& last = parts.last();
        const qsizetype dec = last.indexOf(pSettings.DecimalSeparator);
        if (dec >= 0 && dec != 3)
            return false;
    }
    t.remove(pSettings.ThousandSeparator);
    const QString priceEnd = QString(pSettings.DecimalSeparator) + u'-';
    if (t.endsWith(priceEnd))
        t.chop(2); // "12,-"
    if (t.isEmpty() || (pSettings.DecimalSeparator != u'.' && t.contains(u'.')))
        return false;
    t.replace(pSettings.DecimalSeparator, u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    pValue = value;
    return true;
}

int TListViewEx::CompareTexts(const QString& pText1, const QString& pText2, const TFormatSettings& pSettings)
{
    double a = 0, b = 0;
    // Both texts must parse the same way, else the pair falls through to the next kind: "9 MB" and
    // "10 MB" compare as 9 and 10, "9 MB" and "none" as text.
    if (TryTextToDateTime(pText1, a, pSettings) && TryTextToDateTime(pText2, b, pSettings))
        return sign(a - b);
    if (TryTextToNumber(pText1, a, pSettings) && TryTextToNumber(pText2, b, pSettings))
        return sign(a - b);
    return sign(QString::localeAwareCompare(pText1, pText2));
}

int TListViewEx::DefaultCompare(QTreeWidgetItem* pItem1, QTreeWidgetItem* pItem2) const
{
    if (!pItem1 || !pItem2)
        return 0;
    int result = 0;
    try {
        if (OnCompare) {
            // OnCompare gives the ascending order; the direction is applied to its result below,
            // so the callback must not reverse it itself.
            result = OnCompare(pItem1, pItem2, fSortColumn);
        } else {
            const int column = std::max(0, fSortColumn);
            result = CompareTexts(pItem1->text(column), pItem2->text(column), FormatSettings());
        }
    } catch (...) {
        return 0; // a comparison that fails leaves the pair as it is
    }
    return fSortDirection == TSortDirection::sdDescending ? -result : result;
}

void TListViewEx::Resort()
{
    if (fSortColumn < 0 || fSortColumn >= columnCount())
        return;
    // Taking items out drops their selection and moves the current item, so both are noted first.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* current = currentItem();
    QList<QTreeWidgetItem*> items;
    // Taken from the front to keep their present order, which decides between equal items. Until
    // they are added again the list does not own them.
    while (topLevelItemCount() > 0)
        items.append(takeTopLevelItem(0));
    // The comparison mixes dates, numbers and text per pair, which is no
    // strict weak order: a stable sort stays sound with it.
    std::stable_sort(items.begin(), items.end(),
                     [this](QTreeWidgetItem* a, QTreeWidgetItem* b) { return DefaultCompare(a, b) < 0; });
    addTopLevelItems(items);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

void TListViewEx::SetSortColumn(int pValue)
{
    // Stored and sorted even when the column is unchanged: SetSortDirection and LoadSettings call
    // this with the present column to get a new sort.
    fSortColumn = pValue;
    if (pValue >= 0 && pValue < columnCount() && fSortDirection != TSortDirection::sdNone && fAutoResort)
        Resort();
    UpdateSortArrow();
}

void TListViewEx::SetSortDirection(TSortDirection pValue)
{
    if (pValue == fSortDirection)
        return;
    // The direction must be stored first, as SetSortColumn sorts by it. sdNone leaves the items in
    // their present order, without an arrow.
    fSortDirection = pValue;
    if (pValue != TSortDirection::sdNone)
        SetSortColumn(fSortColumn);
    else
        UpdateSortArrow();
}

void TListViewEx::UpdateSortArrow()
{
    const bool shown =
        fSortDirection != TSortDirection::sdNone && fSortColumn >= 0 && fSortColumn < columnCount();
    header()->setSortIndicatorShown(shown);
    if (shown)
        header()->setSortIndicator(fSortColumn, fSortDirection == TSortDirection::sdAscending
                                                    ? Qt::AscendingOrder
                                                    : Qt::DescendingOrder);
}

void TListViewEx::ColumnClicked(int pColumn)
{
    // A click on another column sorts ascending, the next on the same one descending, then
    // ascending again. The field is set directly, since SetSortDirection could first sort by the
    // old column.
    fSortDirection = fSortDirection == TSortDirection::sdAscending && pColumn == fSortColumn
                         ? TSortDirection::sdDescending
                         : TSortDirection::sdAscending;
    TBusyCursor busy;
    SetSortColumn(pColumn);
    // With automatic sorting off SetSortColumn does not sort, yet a click still must.
    if (!fAutoResort && fSortColumn >= 0)
        Resort();
    viewport()->update();
}

// ---- items ----

void TListViewEx::CheckAll()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TListViewEx::UncheckAll()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

QTreeWidgetItem* TListViewEx::Add(const QString& pString, bool pChecked)
{
    QTreeWidgetItem* item = nullptr;
    // The whole caption: "*.t" is another pattern than "*.txt".
    if (!AllowDuplicates)
        for (int i = 0; i < topLevelItemCount() && !item; ++i)
            if (topLevelItem(i)->text(0).compare(pString, Qt::CaseInsensitive) == 0)
                item = topLevelItem(i);
    if (!item) {
        item = new QTreeWidgetItem(this, QStringList{pString});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    // An item found above also takes the new state: adding "*.TXT" unchecked clears the box of an
    // existing "*.txt".
    item->setCheckState(0, pChecked ? Qt::Checked : Qt::Unchecked);
    return item;
}

void TListViewEx::Add(const QStringList& pStrings, bool pChecked)
{
    for (const QString& s : pStrings)
        Add(s, pChecked);
}

int TListViewEx::GetTextWidth(const QString& pText) const
{
    return fontMetrics().horizontalAdvance(pText);
}

QRect TListViewEx::GetSubItemRect(QTreeWidgetItem* pItem, int pSubItem, int pBorder) const
{
    QRect r = visualItemRect(pItem);
    int left = r.left() - header()->offset();
    int right = r.right();
    // Each step starts a column where the one before it ends: widths of 100, 50 and 80 put
    // sub-item 2 at 150 to 230, counted from the starting left edge.
    for (int i = 1; i <= pSubItem && i < columnCount(); ++i) {
        left += columnWidth(i - 1);
        right = left + columnWidth(i);
    }
    if (pSubItem > 0)
        r.setCoords(left, r.top(), right, r.bottom());
    if (pBorder > 0)
        r.adjust(pBorder, pBorder, -pBorder, -pBorder);
    return r;
}

void TListViewEx::SetTransparentItems(bool pValue)
{
    fTransparentItems = pValue;
    viewport()->setAutoFillBackground(!pValue);
    viewport()->update();
}

// ---- columns ----

bool TListViewEx::IsColumnVisible(int pColumn) const
{
    return !isColumnHidden(pColumn);
}

void TListViewEx::SetColumnVisible(int pColumn, bool pVisible)
{
    if (pColumn < 0 || pColumn >= columnCount())
        return;
    if (!pVisible) {
        // A hidden column reports width 0, so its width is kept before hiding, for its return.
        if (!isColumnHidden(pColumn) && columnWidth(pColumn) > 0)
            fColumnInfo[pColumn].Width = columnWidth(pColumn);
        fColumnInfo[pColumn].Visible = false;
        setColumnHidden(pColumn, true);
        return;
    }
    setColumnHidden(pColumn, false);
    const auto it = fColumnInfo.constFind(pColumn);
    // Without a kept width the column fits its title: a text of 40 pixels and a margin of 4 give
    // 40 + 8 + 8 = 56.
    const int width = it != fColumnInfo.constEnd() && it->Width > 0
                          ? it->Width
                          : GetTextWidth(headerItem()->text(pColumn)) +
                                2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    setColumnWidth(pColumn, width);
    fColumnInfo[pColumn].Visible = true;
}

QMenu* TListViewEx::ColumnMenu()
{
    delete fColumnMenu;
    fColumnMenu = new QMenu(this);
    for (int c = 0; c < columnCount(); ++c) {
        // A column of width 0 counts as hidden too, and choosing it in the menu gives it a usable
        // width.
        const bool visible = !isColumnHidden(c) && columnWidth(c) != 0;
        if (visible)
            fColumnInfo[c] = TColumnExInfo{columnWidth(c), true};
        QAction* action = fColumnMenu->addAction(headerItem()->text(c));
        action->setCheckable(true);
        action->setChecked(visible);
        action->setData(c);
        connect(action, &QAction::triggered, this, [this, c, visible] { SetColumnVisible(c, !visible); });
    }
    return fColumnMenu;
}

// ---- settings ----

QString TListViewEx::SettingsKey() const
{
    // Lists with the same object name in one program share these settings.
    return QStringLiteral("Software\\Kov Software\\") + QApplication::applicationName() + u'\\' +
           objectName();
}

void TListViewEx::LoadSettings()
{
    TRegistryIniBase ini(SettingsKey());
    bool ok = false;
    const int order = ini.ReadString(QString(), QStringLiteral("SortOrder"), QString()).toInt(&ok);
    const int column =
        ini.ReadString(QString(), QStringLiteral("SortColumn"), QString::number(fSortColumn)).toInt();
    for (int c = 0; c < columnCount(); ++c) {
        const QString section = QStringLiteral("ListColumn") + QString::number(c);
        const int width =
            ini.ReadString(section, QStringLiteral("Width"), QString::number(columnWidth(c))).toInt();
        if (width > 0)
            setColumnWidth(c, width);
    }
    // Stored first because SetSortDirection sorts by this field. The call of SetSortColumn at the
    // end is still needed, as SetSortDirection returns early when the direction is unchanged.
    fSortColumn = column;
    if (ok && order >= 0 && order <= 2)
        SetSortDirection(TSortDirection(order));
    SetSortColumn(column);
}

void TListViewEx::SaveSettings()
{
    TRegistryIniBase ini(SettingsKey());
    ini.WriteString(QString(), QStringLiteral("SortColumn"), QString::number(fSortColumn));
    // Stored as the enumerator's number, so reordering TSortDirection would change the meaning of
    // stored settings.
    ini.WriteString(QString(), QStringLiteral("SortOrder"), QString::number(int(fSortDirection)));
    for (int c = 0; c < columnCount(); ++c)
        ini.WriteString(QStringLiteral("ListColumn") + QString::number(c), QStringLiteral("Width"),
                        QString::number(isColumnHidden(c) ? 0 : columnWidth(c)));
}

// ---- column resizing by the user ----

bool TListViewEx::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject != header()->viewport())
        return QTreeWidget::eventFilter(pObject, pEvent);
    if (pEvent->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(pEvent);
        // A press on a divider: the section to its left is resized.
        const int x = int(e->position().x());
        const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header());
        for (int visual = 0; visual < header()->count(); ++visual) {
            const int logical = header()->logicalIndex(visual);
            if (header()->isSectionHidden(logical))
                continue;
            // A section that starts at 100 and is 50 wide ends at 150; with a grip of 4, a press
            // from 146 to 154 counts as on its divider.
            const int right = header()->sectionViewportPosition(logical) + header()->sectionSize(logical);
            if (e->button() == Qt::LeftButton && std::abs(x - right) <= grip) {
                fResizingColumn = logical;
                if (OnBeginColumnResize)
                    OnBeginColumnResize(logical, header()->sectionSize(logical));
                break;
            }
        }
    } else if (pEvent->type() == QEvent::MouseButtonRelease && fResizingColumn >= 0) {
        const int column = std::exchange(fResizingColumn, -1);
        if (OnEndColumnResize)
            OnEndColumnResize(column, header()->sectionSize(column));
    }
    // Press and release are only observed here; the header still gets them and does the resizing.
    return QTreeWidget::eventFilter(pObject, pEvent);
}

// ---- drawing and keys ----

void TListViewEx::paintEvent(QPaintEvent* pEvent)
{
    QTreeWidget::paintEvent(pEvent);
    if (topLevelItemCount() > 0 || EmptyListMessage.isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const QRect r(5, 0, viewport()->width() - 10, viewport()->height());
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, EmptyListMessage);
}

bool TListViewEx::viewportEvent(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(pEvent);
        const QModelIndex index = indexAt(help->pos());
        // A tool tip event ends here in every case, so a tip the item itself carries is not shown.
        if (!ShowLongLineToolTip || !index.isValid()) {
            QToolTip::hideText();
            return true;
        }
        // Only a text cut off by its column gets a tip.
        const QString text = index.data().toString();
        // The 8 pixels allow for the cell's inner space: a text of 95 pixels in a column of 100
        // makes 103 and gets a tip.
        if (GetTextWidth(text) + 8 > visualRect(index).width())
            QToolTip::showText(help->globalPos(), text, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QTreeWidget::viewportEvent(pEvent);
}

void TListViewEx::keyPressEvent(QKeyEvent* pEvent)
{
    // While an item is edited the key goes to the base class, as does Ctrl+A with a further
    // modifier.
    if (pEvent->key() == Qt::Key_A && pEvent->modifiers() == Qt::ControlModifier && state() != EditingState) {
        selectAll();
        pEvent->accept();
        return;
    }
    QTreeWidget::keyPressEvent(pEvent);
}
