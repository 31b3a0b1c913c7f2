#pragma once

#include "DialogPresenter.h"

#include <QDialog>

class QAbstractButton;
class QCheckBox;

// The one dialog window of the user dialogs: message box, task dialog and
// the task-style dialog alike. Picture, main instruction and text at the
// top; custom buttons as command links when any has a hint; the check box
// and the common and custom buttons at the bottom. It answers modal results.
class TKovTaskDialogForm : public QDialog {
    Q_OBJECT
public:
    TKovTaskDialogForm(const TDialogRequest& pRequest, QWidget* pParent = nullptr);

    bool CheckState() const;
    // The button that answers the modal result, or none.
    QAbstractButton* ButtonFor(TModalResult pResult) const;

    // The text as rich text in which only <a href> anchors are live.
    static QString LinkOnlyHtml(const QString& pText);
    static QIcon PictureIcon(TDialogPicture pPicture);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void AddButton(QAbstractButton* pButton, TModalResult pResult);

    bool fAllowCancel;
    QCheckBox* fCheckBox = nullptr;
    QList<QPair<QAbstractButton*, TModalResult>> fButtons;
};
