#pragma once

#include "DateTime.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLabel;

// Sizes in dialog units of the "Arial" font: x units are a quarter of the
// average width of the letters, y units an eighth of their height.
class TDialogUnits {
public:
    explicit TDialogUnits(QWidget* pForm);
    int X(int pUnits) const;
    int Y(int pUnits) const;
    int CharWidth() const { return fWidth; }
    int CharHeight() const { return fHeight; }

private:
    int fWidth;
    int fHeight;
};

// One control (of the caller's) in a dialog of its own with a message above
// it and OK and Cancel below; the control grows with the window.
class TSingleControlDialog {
public:
    // Without a dialog one is made (and freed by the destructor).
    explicit TSingleControlDialog(QWidget* pControl, QDialog* pDialog = nullptr);
    ~TSingleControlDialog();

    QWidget* Control() const { return fControl; }
    void SetControl(QWidget* pControl);
    QDialog* Dialog() const { return fDialog; }
    QString Title() const;
    void SetTitle(const QString& pValue);
    QString MessageText;
    QString CommitButtonCaption = QStringLiteral("OK");
    QString CancelButtonCaption = QStringLiteral("Cancel");

    // Lays the dialog out and shows it modally: QDialog::Accepted or Rejected.
    int Show();

    static int ShowDialog(QWidget* pControl, const QString& pMessageText, const QString& pTitle,
                          QDialog* pDialog = nullptr, const QString& pCommitButtonCaption = QStringLiteral("OK"),
                          const QString& pCancelButtonCaption = QStringLiteral("Cancel"));
    // pParent: the window asking (else the active window).
    static int ShowListBoxDialog(const QStringList& pStringsInList, int& pListIndex, const QString& pMessageText,
                                 const QString& pTitle, QWidget* pParent = nullptr);

private:
    QPointer<QDialog> fDialog;
    QWidget* fControl = nullptr;
    bool fOwnsDialog;
};

enum class TDateKind { dtkDate, dtkTime };

// Small modal questions for one value. Values change only when OK was
// pressed. A call from another thread is shown on the main thread. With nobody to ask (no visible main form, "NOGUI") nothing is
// shown: the question is logged and answered Cancel.
class TInputQuery {
public:
    TInputQuery() = delete;

    static bool QueryString(const QString& pCaption, const QString& pPrompt, QString& pValue);
    // A null pPasswordChar shows the text.
    static bool Password(const QString& pCaption, const QString& pPrompt, QChar pPasswordChar, QString& pValue);
    static bool UserAndPwd(const QString& pCaption, const QString& pUserPrompt, const QString& pPwdPrompt,
                           QChar pPasswordChar, QString& pUser, QString& pPassword);
    // Only the third is masked. A prompt's "&" marks the key of its field ("&&" an ampersand).
    static bool Query3Strings(const QString& pCaption, const QString& pPrompt1, const QString& pPrompt2,
                              const QString& pPrompt3, QChar pPasswordChar, QString& pValue1, QString& pValue2,
                              QString& pValue3);
    static bool QueryInteger(const QString& pCaption, const QString& pPrompt, int& pValue, int pMinValue,
                             int pMaxValue, int pIncrementValue);
    // A value with a time of day after day 1 gets a date and a time picker.
    static bool DatePicker(const QString& pCaption, const QString& pPrompt, TDateTime& pValue, TDateTime pMinValue,
                           TDateTime pMaxValue, TDateKind pDateKind, bool pReturnFalseIfValueNotChanged);
    // The chosen index, -2 when not confirmed.
    static int ComboBox(const QString& pCaption, const QString& pPrompt, const QStringList& pValues,
                        QString& pSelectedText, const QList<QIcon>* pImageList, bool pFixedList, bool pShowCancel);
};
