#pragma once

#include <QHash>
#include <QLineEdit>

class QClipboard;

// A single-line edit that takes only the characters of ValidChars (all
// when empty; control characters always) and replaces single characters by
// texts, for typed and pasted text alike. A paste inserts the rewritten
// text and leaves the clipboard as it was.
class TKOVEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TKOVEdit(QWidget* pParent = nullptr);

    QString ValidChars() const { return fValidChars; }
    void SetValidChars(const QString& pValue) { fValidChars = pValue; }
    // Character -> replacement; a letter's entry also applies to its capital.
    QHash<QChar, QString>& CharacterReplacementMap() { return fReplacements; }
    bool IsValidChar(QChar pChar) const;
    QString TransformString(const QString& pStringToTransform) const;
    // The text after TransformString.
    void SetText(const QString& pText);
    void Paste();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    const QString* Replacement(QChar pChar) const;

    QString fValidChars;
    QHash<QChar, QString> fReplacements;
    bool fEnterSelectAll = false;
};

// The clipboard's text and putting a text there. Nothing locks the
// clipboard here: both read or write it once.
QString GetClipboardTextWithRetry(QClipboard* pClipboard);
void SetClipboardTextWithRetry(QClipboard* pClipboard, const QString& pText);
