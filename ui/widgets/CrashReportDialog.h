#pragma once

#include "ExceptionLog.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The crash dialog: the message, the report on request ("show bug report",
// selectable, so CTRL+C copies it), and the choices send, continue, restart
// and close.
class TCrashReportDialog : public QDialog {
    Q_OBJECT
public:
    enum TChoice { ccContinue, ccRestart, ccClose };

    explicit TCrashReportDialog(const TCrashReport& report, QWidget* parent = nullptr);
    TChoice Choice() const { return fChoice; }
    QPlainTextEdit* Details() const { return fDetails; }
    QPushButton* Button(const QString& caption) const;

    // The GUI's start: the crash reporter shows this dialog, the apology and
    // the out-of-memory question. Unattended (no visible main window,
    // "NOGUI", "EMBEDDING") nothing is shown: the event log has the report.
    static void Register();

    // Sends the report: uploaded over HTTPS when the machine setting names an
    // address, and handed to the desktop's mail client when one is set
    // (OnMail). False with the reasons when nothing went out.
    static bool SendReport(const TCrashReport& report, QString& error);
    // Uploads the report as a form (the upload fields and the report file) to
    // an https address; false with the reason on any failure.
    static bool UploadReport(const TCrashReport& report, const QString& address, QString& error);
    // The desktop mail client with the report attached; unset until the mail
    // transport is there.
    static std::function<bool(const TCrashReport& report, const QString& reportFile, QString& error)> OnMail;

private:
    void Send();
    void Finish(TChoice choice);

    TCrashReport fReport;
    TChoice fChoice = ccContinue;
    QPlainTextEdit* fDetails = nullptr;
};
