/*
 * Gives a combo box indented entries, an icon in its edit field and hooks for editing and for the
 * closing popup. Signals connected in the constructor lead text changes to Change and an activated
 * entry to Select, while an event filter catches focus and paste in the edit field. QComboBox
 * makes a new line edit when it becomes editable, so editing must be switched through SetEditable,
 * which installs the filter again.
 */
#include "KovCustomEditComboBox.h"

#include "ShellControlHelper.h"
#include "SystemIconPainter.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

// Draws an entry of the list indented by its level; the edit portion shows
// the entry without indent.
class TIndentingComboDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented = option;
        // Each level shifts the entry by 8 pixels, so level 3 starts 24 further right; sizeHint
        // adds the same amount to make room for it.
        indented.rect.adjust(8 * index.data(TKovCustomEditComboBox::IndentRole).toInt(), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += 8 * index.data(TKovCustomEditComboBox::IndentRole).toInt();
        size.setHeight(qMax(size.height(), option.decorationSize.height()) + 2);
        return size;
    }
};

} // namespace

TKovCustomEditComboBox::TKovCustomEditComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new TIndentingComboDelegate(this));
    setMaxVisibleItems(24);
    setInsertPolicy(QComboBox::NoInsert);
    SetUseSystemFont(true);
    connect(this, &QComboBox::editTextChanged, this, [this] { Change(); });
    connect(this, &QComboBox::activated, this, [this](int index) { Select(index); });
}

void TKovCustomEditComboBox::SetUseSystemFont(bool value)
{
    fUseSystemFont = value;
    if (value) {
        QFont font;
        TShellControlHelper::ApplyExplorerFont(font);
        setFont(font);
    }
}

void TKovCustomEditComboBox::SetEditable(bool value)
{
    if (value == isEditable())
        return;
    setEditable(value);
    // Turning editing off makes QComboBox delete its line edit and the icon action with it, so the
    // pointer must be dropped before SetEditImage tests it again.
    fEditImage = nullptr;
    watchEdit();
    Change();
}

void TKovCustomEditComboBox::watchEdit()
{
    if (QLineEdit* edit = lineEdit())
        edit->installEventFilter(this);
}

void TKovCustomEditComboBox::SetEditImage(int iconIndex)
{
    QLineEdit* edit = lineEdit();
    if (!edit)
        return;
    const QImage image = TSystemIconPainter::Image(iconIndex, 16);
    // The action is made once and then reused; adding one per call would line up several icons in
    // the field.
    if (!fEditImage)
        fEditImage = edit->addAction(QIcon(), QLineEdit::LeadingPosition);
    fEditImage->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    fEditImage->setVisible(!image.isNull());
}

void TKovCustomEditComboBox::showPopup()
{
    if (!hasFocus())
        setFocus();
    if (width() < MinimumDroppedWidth)
        view()->setMinimumWidth(MinimumDroppedWidth);
    // An opened list counts as cancelled until an entry is activated and Select clears the flag.
    fCancelled = true;
    QComboBox::showPopup();
}

void TKovCustomEditComboBox::hidePopup()
{
    QComboBox::hidePopup();
    CloseUp();
}

void TKovCustomEditComboBox::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

void TKovCustomEditComboBox::Select(int)
{
    fCancelled = false;
}

void TKovCustomEditComboBox::keyPressEvent(QKeyEvent* event)
{
    // Escape sets the flag and any other key handled here clears it.
    fCancelled = event->key() == Qt::Key_Escape;
    QComboBox::keyPressEvent(event);
}

bool TKovCustomEditComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::FocusIn)
            DoBeginEdit();
        // The edit takes pasted text itself; pasted files give their first name.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            const QStringList files = TShellControlHelper::GetFilenamesFromClipboard();
            // Returning true keeps the line edit from inserting the clipboard's text as well;
            // without files the key press goes on to it as usual.
            if (!files.isEmpty()) {
                setEditText(files.first());
                return true;
            }
        }
    }
    return QComboBox::eventFilter(watched, event);
}
