/*
 * Keeps a pattern list and its one-line text in step, parsing typed text only on demand. Typing
 * just raises fEditChanged; the reading methods and EditPatterns first call ApplyEditText, which
 * turns the text into fPatterns and lowers the flag. In the other direction RefreshEdit writes the
 * line from fPatterns without the unchecked entries, so the line is no full copy of the list and
 * must not be parsed unless the user typed.
 */
#include "PatternManagerEdit.h"

#include "InputQuery.h"
#include "PatternManager.h"
#include "Serializer.h"
#include "StringUtils.h"
#include "Translation.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TKovPatternManagerEdit::TKovPatternManagerEdit(QWidget* pParent)
    : QWidget(pParent), DialogMessageText(TTranslation::Text("Please enter your patterns:")), fEdit(new QLineEdit),
      fButton(new QToolButton)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(fEdit, 1);
    layout->addWidget(fButton);
    fButton->setText(QStringLiteral("..."));
    fButton->setFixedSize(fEdit->sizeHint().height(), fEdit->sizeHint().height());
    setFocusProxy(fEdit);
    // textEdited fires for the user's typing but not for setText, so RefreshEdit cannot raise the
    // flag.
    connect(fEdit, &QLineEdit::textEdited, this, [this] {
        fEditChanged = true;
        emit Changed();
    });
    connect(fButton, &QToolButton::clicked, this, [this] {
        emit ButtonClicked();
        EditPatterns();
    });
}

QString TKovPatternManagerEdit::Delimited() const
{
    return TStringList::MakeDelimitedText(fPatterns.Items(), fDelimiter, fQuoteChar);
}

void TKovPatternManagerEdit::SetDelimited(const QString& pText)
{
    QStringList parts;
    SplitDelimitedQuoted(pText, parts, fDelimiter, false, false, fQuoteChar);
    fPatterns.Assign(parts);
}

void TKovPatternManagerEdit::ApplyEditText()
{
    // Unchecked entries are absent from the line; parsing it without this test would drop them on
    // a mere read.
    if (!fEditChanged)
        return;
    SetDelimited(fEdit->text());
    fEditChanged = false;
}

void TKovPatternManagerEdit::RefreshEdit()
{
    const QString text = fPatterns.DelimitedTextNoUnchecked();
    fEdit->setText(text);
    setToolTip(QFontMetrics(font()).horizontalAdvance(text) > fEdit->width() ? text : QString());
}

QString TKovPatternManagerEdit::Text()
{
    ApplyEditText();
    return Delimited();
}

void TKovPatternManagerEdit::SetText(const QString& pValue)
{
    SetDelimited(pValue);
    RefreshEdit();
    fEditChanged = false;
}

QString TKovPatternManagerEdit::GetPatternNoUncheckedAsText()
{
    ApplyEditText();
    return fPatterns.DelimitedTextNoUnchecked();
}

const TPatterns& TKovPatternManagerEdit::Patterns()
{
    ApplyEditText();
    return fPatterns;
}

void TKovPatternManagerEdit::SetPatterns(const TCustomPatterns& pPatterns)
{
    fPatterns.Assign(pPatterns.Items());
    RefreshEdit();
    fEditChanged = false;
}

void TKovPatternManagerEdit::SetDelimiter(QChar pValue)
{
    fDelimiter = pValue;
    RefreshEdit();
}

void TKovPatternManagerEdit::SetQuoteChar(QChar pValue)
{
    fQuoteChar = pValue;
    RefreshEdit();
}

void TKovPatternManagerEdit::SetPatternManagerButtonEnabled(bool pValue)
{
    fButtonEnabled = pValue;
    fButton->setEnabled(pValue);
}

bool TKovPatternManagerEdit::EditPatterns()
{
    ApplyEditText();
    auto* manager = new TKovPatternManager;
    manager->setMinimumSize(300, 84);
    // Left on, this would add "*" to entries as if they were paths.
    manager->AutoFormatForPaths = false;
    manager->Assign(fPatterns.Items(), true);
    TSingleControlDialog dialog(manager);
    dialog.MessageText = DialogMessageText;
    if (dialog.Show() != QDialog::Accepted)
        return false;
    // The arguments ask for unchecked entries too, with their prefix, so they are not lost and
    // stay marked as unchecked.
    fPatterns.Assign(manager->GetStrings(false, true));
    RefreshEdit();
    emit Changed();
    return true;
}
