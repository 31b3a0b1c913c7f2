#pragma once

#include "DialogTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One button of the caller's own: its caption, the note shown under it as a
// command link, and the modal result it answers.
struct TKovDialogCustomButton {
    QString Caption;
    QString Hint;
    TModalResult ModalResult = mrNone;

    static TKovDialogCustomButton Create(const QString& pCaption, const QString& pHint, TModalResult pResult);
    void Assign(const QString& pCaption, const QString& pHint, TModalResult pResult);
};

// The caller's own buttons of a dialog, shared by every record that holds them.
class TKovDialogCustomButtons : public QList<TKovDialogCustomButton> {
public:
    TKovDialogCustomButtons() = default;
    TKovDialogCustomButtons(const QStringList& pCaptions, const QStringList& pHints);
    explicit TKovDialogCustomButtons(const QList<TKovDialogCustomButton>& pButtons);

    // One button per caption, with the hint of the same index (empty where
    // there is none) and modal result 100 + index.
    void Assign(const QStringList& pCaptions, const QStringList& pHints = QStringList());
    void GetCaptions(QStringList& pList) const;
    void GetHints(QStringList& pList) const;
    void Add(const QString& pCaption, const QString& pHint, TModalResult pModalResult);
    void Add(const QString& pCaption, TModalResult pModalResult);
    void Add(const TKovDialogCustomButton& pButton) { append(pButton); }
    bool AllHintsEmpty() const;
};
using IKovDialogCustomButtons = std::shared_ptr<TKovDialogCustomButtons>;

using THyperLinkClickedEvent = std::function<void(const QString& pAddress)>;

// Everything a task dialog shows and answers.
struct TTaskDialogProperties {
    QString MessageText;  // body
    QString MessageTitle; // main instruction
    QString DialogCaption; // window title
    TKovDialogIcon IconType = diWarning;
    QString CheckBoxMessage; // empty: no check box
    bool CheckState = false; // in: initial; out: as the dialog closed with a button
    TModalResult DefaultButton = mrOk; // also the answer in quiet mode
    TKovDialogResult DialogResult = drNone; // not written by the dialogs
    TKovDialogButtons CommonButtons{dbOk};
    THyperLinkClickedEvent OnHyperLinkClicked; // empty: links are plain text

    static TTaskDialogProperties Create(const QString& pTitle);
    // A question whose answer the caller may let the user make permanent.
    static TTaskDialogProperties DoNotShowAgain();
    // Created on first use.
    IKovDialogCustomButtons CustomButtons();
    const IKovDialogCustomButtons& CustomButtonsOrNull() const { return fCustomButtons; }
    void SetCustomButtons(const IKovDialogCustomButtons& pButtons) { fCustomButtons = pButtons; }

private:
    IKovDialogCustomButtons fCustomButtons;
};
