/*
 * Keeps the items behind a folder combo's rows, loads their icons in the background and matches
 * typed text to the rows. AddComboItem stores the item in fItems and puts its address into the
 * row's ItemRole data; GetKovComboItem turns that address back into an item while fItems still
 * holds it. A row without an icon number queues a work item, whose result travels through a viewer
 * to IconLoaded and finds its row by the same address. fUseEditText records whether typed text or
 * the selected row counts: a printable key sets it, a choice or a match clears it.
 */
#include "KovCustomFolderCombo.h"

#include "Path.h"
#include "ShellControlHelper.h"
#include "SystemIconPainter.h"
#include "SystemImageList.h"
#include "WorkerThreadPool.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

// The timer starts on the first call, so times count from about 0. With fLastCloseUp starting at
// -1000, the first difference is about 1000 and IsClosingUp is false before the list was ever
// closed.
std::function<qint64()> TKovCustomFolderCombo::Clock = [] {
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
};

namespace {

// Receives the icons for one combo. An icon work item whose work is done
// hands its result over later on the main thread, where terminating it no
// longer reaches it: the viewer it holds outlives the combo and forwards only
// while the combo exists.
class TComboIconViewer : public IIconViewer {
public:
    explicit TComboIconViewer(TKovCustomFolderCombo* combo) : fCombo(combo) {}
    void IconLoaded(int iconIndex, TKovIconType kind, qintptr tag) override
    {
        if (fCombo)
            fCombo->IconLoaded(iconIndex, kind, tag);
    }

private:
    QPointer<TKovCustomFolderCombo> fCombo;
};

IIconViewer* newComboIconViewer(TKovCustomFolderCombo* combo)
{
    // Viewers stay here until the program ends, and unique_ptr keeps their addresses fixed when
    // the vector grows, so a raw pointer held by a late work item stays valid.
    static std::vector<std::unique_ptr<TComboIconViewer>> viewers;
    viewers.push_back(std::make_unique<TComboIconViewer>(combo));
    return viewers.back().get();
}

} // namespace

TKovCustomFolderCombo::TKovCustomFolderCombo(QWidget* parent) : TKovCustomEditComboBox(parent)
{
    fIconViewer = newComboIconViewer(this);
    setIconSize(QSize(16, 16));
    // Entries removed in any way (also by QComboBox's own calls) free their items.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { rowsRemoved(first, last); });
}

TKovCustomFolderCombo::~TKovCustomFolderCombo()
{
    // The combo's address is the same value AddComboItem gives to its work items, so pending icon
    // work goes before the items it is tagged with.
    GlobalThreadPool().TerminateWorkItems(0, qintptr(this));
    // This silences the combo's signals but not the model's, so rowsRemoved still frees the items
    // while Clear runs.
    const QSignalBlocker block(this);
    Clear();
}

void TKovCustomFolderCombo::SetEditable(bool value)
{
    TKovCustomEditComboBox::SetEditable(value);
    // lineEdit() is null while a combo is not editable, so completion is set up after the base
    // call.
    if (value && (AutoCompleteOptions & acoAutoSuggest))
        TShellControlHelper::EnableAutoComplete(lineEdit(), true, false);
}

void TKovCustomFolderCombo::rowsRemoved(int first, int last)
{
    // Runs before the rows leave the model, while their ItemRole data can still be read; first and
    // last are both included.
    for (int row = first; row <= last; ++row)
        if (TKovComboItem* item = GetKovComboItem(row))
            fItems.erase(item);
}

void TKovCustomFolderCombo::Clear()
{
    // Going from the last row down keeps the remaining indexes valid.
    for (int i = count() - 1; i >= 0; --i)
        Delete(i);
}

void TKovCustomFolderCombo::Delete(int index)
{
    if (index >= 0 && index < count())
        removeItem(index);
}

int TKovCustomFolderCombo::AddComboItem(std::unique_ptr<TKovComboItem> item, const QString& caption, int index,
                                        int indent, int iconNumber)
{
    TKovComboItem* raw = item.get();
    raw->Combo = this;
    raw->Caption = caption;
    fItems[raw] = std::move(item);
    // With 3 rows, index -1 or 7 gives row 3, the end; index 1 stays 1.
    const int row = index < 0 || index > count() ? count() : index;
    const int icon = iconNumber >= 0 ? iconNumber : TKovSystemImageList::GetFolderIconNumber();
    insertItem(row, TSystemIconPainter::Icon(icon, 16), caption);
    setItemData(row, QVariant::fromValue(quintptr(raw)), ItemRole);
    setItemData(row, indent, IndentRole);
    // The item's address serves as the tag that IconLoaded looks for. The path is used when there
    // is no valid item-id list.
    if (iconNumber < 0) {
        const IItemIdList pidl = raw->GetPIDL();
        auto work = pidl && !pidl->IsInvalid()
                        ? std::make_shared<TIconWorkItem>(pidl, IconTypeBit(TKovIconType::itNormal), fIconViewer,
                                                          qintptr(raw), qintptr(this))
                        : std::make_shared<TIconWorkItem>(raw->GetPath(), IconTypeBit(TKovIconType::itNormal), fIconViewer,
                                                          qintptr(raw), qintptr(this));
        GlobalThreadPool().AddWorkItem(work);
    }
    return row;
}

void TKovCustomFolderCombo::IconLoaded(int iconIndex, TKovIconType kind, qintptr tag)
{
    if (iconIndex < 0 || kind != TKovIconType::itNormal)
        return; // one icon per entry: overlays and opened icons are not shown
    // Rows may have moved or gone since the request, so the row is searched by tag; a removed
    // entry normally matches none and its icon is dropped.
    for (int row = 0; row < count(); ++row)
        if (qintptr(GetKovComboItem(row)) == tag) {
            setItemIcon(row, TSystemIconPainter::Icon(iconIndex, 16));
            return;
        }
}

TKovComboItem* TKovCustomFolderCombo::GetKovComboItem(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    auto* item = reinterpret_cast<TKovComboItem*>(itemData(index, ItemRole).value<quintptr>());
    // The stored address is looked up before anyone uses it. A row added without an item gives
    // address 0 and so null.
    return fItems.count(item) ? item : nullptr;
}

int TKovCustomFolderCombo::IndexOfPath(const QString& fullPath) const
{
    // Both tests run row by row, so a caption match in row 1 wins over a path match in row 3. A
    // desktop entry can be found by its caption only.
    for (int i = 0; i < count(); ++i) {
        const TKovComboItem* item = GetKovComboItem(i);
        if (item && SamePath(item->GetPath(), fullPath)) {
            const IItemIdList pidl = item->GetPIDL();
            if (!pidl || !pidl->IsSpecialFolder(TKovShellFolder::SF_DESKTOP))
                return i;
        }
        if (itemText(i) == fullPath)
            return i;
    }
    return -1;
}

bool TKovCustomFolderCombo::IsClosingUp() const
{
    // Closed at 5000, this is true at 5099 and false at 5100.
    return Clock() - fLastCloseUp < 100;
}

void TKovCustomFolderCombo::CloseUp()
{
    // Taken before the base call, so code run from there already finds IsClosingUp true.
    fLastCloseUp = Clock();
    TKovCustomEditComboBox::CloseUp();
}

void TKovCustomFolderCombo::SelectDefaultItem()
{
    if (currentIndex() >= 0 || count() == 0 || (isEditable() && !currentText().isEmpty()))
        return;
    const int root = IndexOfPath(QStringLiteral("/"));
    setCurrentIndex(root >= 0 ? root : 0);
}

void TKovCustomFolderCombo::SyncItemWithText()
{
    QString text = currentText();
    if (text.isEmpty()) {
        if (const TKovComboItem* selected = SelectedComboItem())
            text = selected->GetPath();
    }
    const int index = IndexOfPath(text);
    if (index >= 0) {
        if (index != currentIndex())
            setCurrentIndex(index);
        fUseEditText = false;
    } else if (currentIndex() >= 0) {
        // Dropping the selection empties the edit field, so the text saved above is put back
        // afterwards.
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(text);
    }
}

void TKovCustomFolderCombo::Select(int index)
{
    fUseEditText = false;
    TKovCustomEditComboBox::Select(index);
}

void TKovCustomFolderCombo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        SetSelectedFolder(currentText());
    TKovCustomEditComboBox::keyPressEvent(event);
}

bool TKovCustomFolderCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys have no text and Backspace gives a control character, so neither marks the
        // text as typed.
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            fUseEditText = true;
    }
    if (watched == lineEdit() && event->type() == QEvent::FocusOut)
        SyncItemWithText();
    return TKovCustomEditComboBox::eventFilter(watched, event);
}

void TKovCustomFolderCombo::focusInEvent(QFocusEvent* event)
{
    TKovCustomEditComboBox::focusInEvent(event);
    SyncItemWithText();
}

void TKovCustomFolderCombo::focusOutEvent(QFocusEvent* event)
{
    TKovCustomEditComboBox::focusOutEvent(event);
    SyncItemWithText();
}
