#pragma once

#include "KOVForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TKovPanel;

// A page that looks like a page of the product's setup: headline,
// sub-headline, logo, the page's own controls in the centre, "Next >" and
// "Cancel". Closing it is Cancel.
class TInnoSetupCustomForm : public TKOVForm {
    Q_OBJECT
public:
    explicit TInnoSetupCustomForm(QWidget* pParent = nullptr);

    virtual bool ValidatePage() { return true; }
    virtual bool CanGoNext() { return true; }
    virtual QString GetPageResult() { return QString(); }

    QLabel* HeadlineLabel() const { return fHeadline; }
    QLabel* SubHeadlineLabel() const { return fSubHeadline; }
    QWidget* CenterPanel() const { return fCenter; }
    QPushButton* NextButton() const { return fNext; }
    QPushButton* CancelButton() const { return fCancel; }

    // Shows the page modally (on top): its result on Next, else empty.
    // Nobody to ask ("NOGUI"): logged, empty.
    template <typename TPage> static QString QueryInnoSetupPage()
    {
        if (TDialogGate())
            return QString();
        TPage page;
        return page.Run();
    }
    QString Run();

    void NextActionExecute();
    void NextActionUpdate();

private:
    static bool TDialogGate();

    TKovPanel* fTop;
    QLabel* fHeadline;
    QLabel* fSubHeadline;
    QLabel* fLogo;
    QWidget* fCenter;
    QPushButton* fNext;
    QPushButton* fCancel;
};

// The account the scan agent runs as (the unit's "User="): user name and
// domain (a directory domain resolved through the system's user database;
// empty: this computer). Empty or "SYSTEM" is the system account. The
// result, "/log " and the account, makes the agent's installation name it;
// it carries no password, which a system service does not need.
class TServiceLogOnForm : public TInnoSetupCustomForm {
    Q_OBJECT
public:
    explicit TServiceLogOnForm(QWidget* pParent = nullptr);

    // 0, or 1315 when the account is none the unit can run as.
    quint32 CheckAccount() const;
    QString GetAccountName() const;
    QString GetUserName() const;
    QString GetDomain() const;
    bool ValidatePage() override;
    QString GetPageResult() override;

    QLineEdit* UserNameEdit() const { return fUserName; }
    QLineEdit* DomainEdit() const { return fDomain; }
    bool UseLocalSystem = false;

    static QString QueryInnoSetupPage()
    {
        return TInnoSetupCustomForm::QueryInnoSetupPage<TServiceLogOnForm>();
    }

private:
    QLineEdit* fUserName;
    QLineEdit* fDomain;
};
