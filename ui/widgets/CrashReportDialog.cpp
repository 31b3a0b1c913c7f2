/*
 * Puts a crash report in front of the user and carries out what the user decides. Register
 * installs hooks in the crash log code; a report coming through them is brought to the main thread
 * and shown in a modal dialog. The buttons either work inside the dialog (send, show the text) or
 * store a choice and close it, and showReport acts on that choice once the dialog's event loop has
 * ended. Sending tries an HTTPS upload and the OnMail function, and one success is enough.
 */
#include "CrashReportDialog.h"

#include "Dialog.h"
#include "MailException.h"
#include "MainThread.h"
#include "MapiMessage.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QHttpMultiPart>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The desktop's mail client opens a mail to the support address (when the
// machine setting names one) with the report file attached; the user sends it.
bool MailReportWithDesktopClient(const TCrashReport& report, const QString& reportFile, QString& error)
{
    try {
        TMapiMessage mail;
        mail.SetMailTo(TExceptionLogUtils::SupportMailAddress());
        // With the title "App" and the mail subject "bug report" this gives "App bug report"; an
        // empty title drops the joining space as well.
        mail.SetSubject(report.Title.isEmpty() ? report.MailSubject : report.Title + u' ' + report.MailSubject);
        mail.SetFormat(mfText);
        mail.SetBody(report.ExceptionClass + QStringLiteral(": ") + report.ExceptionMessage);
        mail.GetAttachments()->append(reportFile);
        mail.Send();
        return true;
    } catch (const Exception& e) {
        error = e.Message();
        return false;
    }
}

} // namespace

// SendReport tests this before calling it, so assigning an empty function turns the mail route
// off.
std::function<bool(const TCrashReport&, const QString&, QString&)> TCrashReportDialog::OnMail =
    MailReportWithDesktopClient;

namespace CrashReportDialogDetail {

QString tr(const char* text)
{
    return QCoreApplication::translate("TCrashReportDialog", text);
}

// One dialog at a time: a crash while the dialog is up is recorded, not shown.
bool gShowing = false;

// Reached through onMainThread, which is why a plain bool is enough for gShowing. exec spins a
// nested event loop, so a queued report can arrive here while the first dialog is open; it then
// returns at once.
void showReport(const TCrashReport& report)
{
    if (gShowing || TDialog::IsUnattended())
        return;
    gShowing = true;
    TCrashReportDialog dialog(report, QApplication::activeWindow());
    dialog.exec();
    gShowing = false;
    // The choice starts as ccContinue, so leaving the dialog with Esc or the title bar continues
    // the application.
    switch (dialog.Choice()) {
    case TCrashReportDialog::ccRestart:
        TExceptionLogUtils::RestartApplication();
        break;
    case TCrashReportDialog::ccClose:
        // Only asks the main event loop to end with code 1; control still returns from this call.
        QCoreApplication::exit(1);
        break;
    case TCrashReportDialog::ccContinue:
        break;
    }
}

// On the main thread the procedure has finished when this returns; from another thread it goes to
// the queue. Procedures should hold their data by value, as the lambdas in Register do with the
// report and the text.
void onMainThread(const std::function<void()>& procedure)
{
    if (MainThread::IsMainThread())
        procedure();
    else
        MainThread::Queue(procedure);
}

} // namespace CrashReportDialogDetail

using namespace CrashReportDialogDetail;

TCrashReportDialog::TCrashReportDialog(const TCrashReport& report, QWidget* parent)
    : QDialog(parent), fReport(report)
{
    setWindowTitle(TExceptionLogUtils::GetApplicationTitle());
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* message = new QLabel(tr("An error occurred in the application.\r\n\r\nTo copy the bug report into "
                                  "clipboard,\r\nclick on \"show bug report\" and press CTRL+C."),
                               this);
    top->addWidget(message, 1);
    layout->addLayout(top);

    auto* buttons = new QHBoxLayout;
    auto add = [&](const QString& caption, const std::function<void()>& action) {
        auto* button = new QPushButton(caption, this);
        // Without this a focused button would take the Enter key; now Enter goes to the dialog's
        // default button, "continue application".
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
        return button;
    };
    add(tr("send bug report"), [this] { Send(); });
    // fDetails is created further down in this constructor. That works because the lambda captures
    // this and reads the member only when clicked.
    add(tr("show bug report"), [this] {
        fDetails->setVisible(true);
        fDetails->setFocus();
        fDetails->selectAll();
        adjustSize();
    });
    QPushButton* goOn = add(tr("continue application"), [this] { Finish(ccContinue); });
    add(tr("restart application"), [this] { Finish(ccRestart); });
    add(tr("close application"), [this] { Finish(ccClose); });
    goOn->setDefault(true);
    layout->addLayout(buttons);

    fDetails = new QPlainTextEdit(report.Text().trimmed(), this);
    fDetails->setReadOnly(true);
    fDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    fDetails->setMinimumSize(640, 260);
    fDetails->setVisible(false);
    layout->addWidget(fDetails, 1);
}

// Compares with the caption as shown, so the caller has to pass the translated text. Null when no
// button carries it.
QPushButton* TCrashReportDialog::Button(const QString& caption) const
{
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

// Every choice ends in accept, so the result of exec tells nothing; the caller reads Choice
// instead.
void TCrashReportDialog::Finish(TChoice choice)
{
    fChoice = choice;
    accept();
}

// Leaves the dialog open whatever the outcome, so the user can still continue, restart or close.
// Only a failure is reported.
void TCrashReportDialog::Send()
{
    QProgressDialog progress(tr("Preparing attachments..."), QString(), 0, 0, this);
    progress.setWindowTitle(tr("Sending bug report..."));
    progress.setMinimumDuration(0);
    progress.show();
    // Lets the progress window paint before the sending starts.
    QApplication::processEvents();
    QString error;
    const bool sent = SendReport(fReport, error);
    progress.close();
    if (!sent)
        QMessageBox::critical(this, windowTitle(),
                              tr("Sorry, sending the bug report didn't work.") +
                                  (error.isEmpty() ? QString() : "\n\n" + error));
}

// Tries both routes independently of each other. The error text collects the reason of each failed
// route even when the result is true: if the upload fails and the mail goes out, the caller gets
// true together with the upload's reason.
bool TCrashReportDialog::SendReport(const TCrashReport& report, QString& error)
{
    QStringList reasons;
    bool sent = false;
    const QString address = TExceptionLogUtils::UploadAddress();
    if (!address.isEmpty()) {
        QString reason;
        if (UploadReport(report, address, reason))
            sent = true;
        else
            reasons << reason;
    }
    if (OnMail) {
        QString reason;
        if (OnMail(report, TExceptionLogUtils::ReportFilePath(), reason))
            sent = true;
        else
            reasons << reason;
    }
    if (address.isEmpty() && !OnMail)
        reasons << tr("No address to send the bug report to is set.");
    error = reasons.join(u'\n');
    return sent;
}

bool TCrashReportDialog::UploadReport(const TCrashReport& report, const QString& address, QString& error)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) {
        // The address may carry a user name and password, which are kept out of the message.
        error = tr("The bug report is only uploaded over https: %1").arg(url.toDisplayString(QUrl::RemoveUserInfo));
        return false;
    }
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // A part with a file name is sent as a text file, one without as a plain form field.
    auto addPart = [form](const QString& name, const QByteArray& value, const QString& fileName = QString()) {
        QHttpPart part;
        QString disposition = "form-data; name=\"" + name + "\"";
        if (!fileName.isEmpty()) {
            disposition += "; filename=\"" + fileName + "\"";
            part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=utf-8"));
        }
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        part.setBody(value);
        form->append(part);
    };
    for (const auto& field : report.UploadFields)
        addPart(field.first, field.second.toUtf8());
    addPart(QStringLiteral("bugreport"), report.Text().toUtf8(), QStringLiteral("bugreport.txt"));

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Never from https to http; the peer is verified against the system's authorities.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Aborts a stalled transfer after 60 seconds, which also makes finished fire and so ends the
    // wait below.
    request.setTransferTimeout(60000);
    QNetworkReply* reply = manager.post(request, form);
    // The form must live as long as the transfer reads from it; as a child of the reply it is
    // deleted with it.
    form->setParent(reply);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Waits here while network events run. User input is held back, so no dialog button can be
    // clicked during the upload.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without any HTTP answer the status is 0 and fails the range check. The scheme is tested
    // again because the reply's address is the one after redirects.
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 &&
                    reply->url().scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
    if (!ok)
        error = reply->errorString();
    reply->deleteLater();
    return ok;
}

void TCrashReportDialog::Register()
{
    TExceptionLogUtils::THooks hooks;
    hooks.ShowReport = [](const TCrashReport& report) { onMainThread([report] { showReport(report); }); };
    hooks.ShowApology = [](const QString& /*title*/, const QString& text) {
        onMainThread([text] { TDialog::Show(text, TKovDialogType::dtError, {dbOk}, drOk); });
    };
    hooks.AskOutOfMemory = [](const QString& /*title*/, const QString& text) {
        // Unattended the default answer restarts the program, as the scan service does.
        switch (TDialog::Show(text, TKovDialogType::dtError, {dbAbort, dbRetry, dbIgnore}, drAbort)) {
        // Any answer besides Ignore and Retry, the default drAbort among them, becomes oomAbort.
        case drIgnore:
            return TExceptionLogUtils::oomIgnore;
        case drRetry:
            return TExceptionLogUtils::oomRetry;
        default:
            return TExceptionLogUtils::oomAbort;
        }
    };
    TExceptionLogUtils::SetHooks(hooks);
}
