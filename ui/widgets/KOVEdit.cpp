/*
 * Filters and rewrites text on its way into a line edit. Typed characters are checked one at a
 * time in keyPressEvent, while SetText and Paste send whole strings through TransformString; both
 * ways rest on IsValidChar and Replacement. The context menu's paste action is redirected to Paste
 * so it follows the same rules.
 */
#include "KOVEdit.h"

#include "Debug.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

TKOVEdit::TKOVEdit(QWidget* pParent) : QLineEdit(pParent)
{
    setObjectName(QStringLiteral("KOVEdit"));
}

bool TKOVEdit::IsValidChar(QChar pChar) const
{
    // Codes up to 26 cover Backspace, Tab, Enter and Ctrl+A to Ctrl+Z, which must still reach the
    // line edit.
    return fValidChars.isEmpty() || pChar.unicode() <= 26 || fValidChars.contains(pChar);
}

const QString* TKOVEdit::Replacement(QChar pChar) const
{
    // The exact character wins, then its lower case, then its upper case. The pointer returned
    // leads into the map and holds only until the map changes.
    auto it = fReplacements.constFind(pChar);
    if (it == fReplacements.constEnd())
        it = fReplacements.constFind(pChar.toLower());
    if (it == fReplacements.constEnd())
        it = fReplacements.constFind(pChar.toUpper());
    return it == fReplacements.constEnd() ? nullptr : &it.value();
}

QString TKOVEdit::TransformString(const QString& pStringToTransform) const
{
    QString result;
    for (QChar c : pStringToTransform) {
        // The test applies to the original character, not its replacement: with "," valid and
        // mapped to ".", a "." gets in even if it is not in ValidChars.
        if (!IsValidChar(c))
            continue;
        if (const QString* r = Replacement(c))
            result += *r;
        else
            result += c;
    }
    return result;
}

void TKOVEdit::SetText(const QString& pText)
{
    setText(TransformString(pText));
}

void TKOVEdit::Paste()
{
    // The filtered text goes into the edit; the clipboard keeps everything
    // it held (pictures and rich text included).
    try {
        const QString text = GetClipboardTextWithRetry(QApplication::clipboard());
        insert(TransformString(text));
    } catch (const std::exception& e) {
        TDebug::WriteException(QStringLiteral("KOVEdit.Paste"), &e);
    }
}

void TKOVEdit::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            Paste();
        return;
    }
    const QString text = pEvent->text();
    // Combinations with Ctrl or Alt are commands, not text, and go straight to QLineEdit.
    if (text.size() == 1 && !(pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = text.at(0);
        if (!IsValidChar(c)) {
            QApplication::beep();
            return;
        }
        if (const QString* r = Replacement(c)) {
            insert(*r);
            return;
        }
    }
    QLineEdit::keyPressEvent(pEvent);
}

void TKOVEdit::focusInEvent(QFocusEvent* pEvent)
{
    QLineEdit::focusInEvent(pEvent);
    // Selecting here would be undone by the mouse press that places the cursor, so the release
    // does it.
    fEnterSelectAll = true;
}

void TKOVEdit::mouseReleaseEvent(QMouseEvent* pEvent)
{
    QLineEdit::mouseReleaseEvent(pEvent);
    // The click that brought the focus selects everything, once.
    if (fEnterSelectAll) {
        fEnterSelectAll = false;
        if (!hasSelectedText())
            selectAll();
    }
}

void TKOVEdit::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* a : menu->actions())
        if (a->objectName() == QStringLiteral("edit-paste")) {
            // Without this the standard paste would also run and insert the unfiltered text.
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, &TKOVEdit::Paste);
        }
    // popup() returns at once, so the menu has to free itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(pEvent->globalPos());
}

QString GetClipboardTextWithRetry(QClipboard* pClipboard)
{
    return pClipboard ? pClipboard->text() : QString();
}

void SetClipboardTextWithRetry(QClipboard* pClipboard, const QString& pText)
{
    if (pClipboard)
        pClipboard->setText(pText);
}
