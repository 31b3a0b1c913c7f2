#pragma once

#include "PatternMatching.h"

#include <QWidget>

class QLineEdit;
class QToolButton;

// A one-line edit of a pattern list as delimited text, with a "..." button
// that opens the list in a pattern editor. Typing replaces the list by the
// typed entries (unchecked ones included) when the text is next read.
class TKovPatternManagerEdit : public QWidget {
    Q_OBJECT
public:
    explicit TKovPatternManagerEdit(QWidget* pParent = nullptr);

    QLineEdit* Edit() const { return fEdit; }
    QToolButton* Button() const { return fButton; }
    QString DialogMessageText;

    // Every pattern, unchecked ones with their prefix, delimited.
    QString Text();
    void SetText(const QString& pValue);
    // The checked patterns alone, joined with ";".
    QString GetPatternNoUncheckedAsText();
    const TPatterns& Patterns();
    void SetPatterns(const TCustomPatterns& pPatterns);
    QChar Delimiter() const { return fDelimiter; }
    void SetDelimiter(QChar pValue);
    QChar QuoteChar() const { return fQuoteChar; }
    void SetQuoteChar(QChar pValue);
    bool PatternManagerButtonEnabled() const { return fButtonEnabled; }
    void SetPatternManagerButtonEnabled(bool pValue);

    // The "..." button: the patterns in an editor of their own; false on Cancel.
    bool EditPatterns();

signals:
    void Changed();
    void ButtonClicked();

private:
    void RefreshEdit();
    void ApplyEditText();
    void SetDelimited(const QString& pText);
    QString Delimited() const;

    QLineEdit* fEdit;
    QToolButton* fButton;
    TPatterns fPatterns;
    QChar fDelimiter = u';';
    QChar fQuoteChar = u'"';
    bool fButtonEnabled = true;
    bool fEditChanged = false;
};
