#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// The base of the shell's ready-made dialogs: the version text, the window
// that owns the dialog, and the show and close events around a run.
class TKovBaseDialog : public QObject {
public:
    using TNotifyEvent = std::function<void(TKovBaseDialog* sender)>;

    explicit TKovBaseDialog(QObject* owner = nullptr) : QObject(owner) {}
    virtual QString ClassName() const = 0;
    // The class name followed by " V9.3.1.738".
    QString Version() const { return ClassName() + QStringLiteral(" V9.3.1.738"); }

    // Runs the dialog over the owner window; true when the user confirmed.
    bool Execute() { return Execute(OwnerWindow()); }
    virtual bool Execute(QWidget* parentWindow) = 0;

    // The window of the nearest widget among the owners; without one, the
    // window that owns the shell's dialogs.
    QWidget* OwnerWindow() const;

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

protected:
    void DoShow()
    {
        if (OnShow)
            OnShow(this);
    }
    void DoClose()
    {
        if (OnClose)
            OnClose(this);
    }
};
