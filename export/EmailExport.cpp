/*
 * Sends a report by mail and tells its outcome. Send checks the settings, lets PrepareMail fill in
 * the content, copies the mail into a transport and sends that on a worker or, unattended, on the
 * calling thread. Once the settings have passed, a failed preparation, an EMailException from
 * building the transport and the result of the sending all end in Finish, which stores the outcome
 * before it tells anyone. TEmailExport supplies the content by exporting a folder into a temporary
 * file and reading it back as the body, unless a body is already set.
 */
#include "EmailExport.h"

#include "ApplicationHelper.h"
#include "CdoMessage.h"
#include "CommonGlobalOptions.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "FileHelpers.h"
#include "GlobalOptionsHM.h"
#include "MailException.h"
#include "MailSendWorkItem.h"
#include "MapiMessage.h"
#include "OptionObjects.h"
#include "Path.h"
#include "ProgressControl.h"
#include "SmtpMetaMail.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "WindowsEventLog.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFontMetrics>
#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

namespace {

// The event log's error type.
constexpr quint32 ErrorEventType = 1;

// Send compares the reason with the cancelled text to tell a cancellation from a failure, so
// PrepareMail has to hand back exactly this constant.
const QString NotSentFailed = QStringLiteral("The email was not sent: the report could not be created.");
const QString NotSentCancelled = QStringLiteral("The email was not sent: the report was cancelled.");

// False without a GUI application, where the cast gives null, and on worker threads, because the
// override cursor belongs to the GUI thread.
bool OnGuiThread()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The hourglass while a send is prepared, back on every way out.
class TWaitCursor {
public:
    // The answer is kept in fSet, so that the destructor restores the cursor exactly when the
    // constructor has set one.
    TWaitCursor() : fSet(OnGuiThread())
    {
        if (fSet)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (fSet)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool fSet;
};

QString ShortenWithApplicationFont(const QString& pText, int pWidth)
{
    // Font metrics need a GUI application; without one the text stays whole.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return pText;
    const QFontMetrics metrics(QGuiApplication::font());
    if (metrics.horizontalAdvance(pText) <= pWidth)
        return pText;
    const QString dots = QStringLiteral("...");
    QString head = pText.left(pText.size() / 2);
    QString tail = pText.mid(pText.size() / 2);
    // Takes one character at a time from the longer half, from the head when both are equal, so
    // the cut stays in the middle: "abcdefghij" starts as "abcde" and "fghij" and after two passes
    // reads "abcd...ghij". Each half keeps at least one character, so a very small width can still
    // be exceeded.
    while (metrics.horizontalAdvance(head + dots + tail) > pWidth && (head.size() > 1 || tail.size() > 1)) {
        if (head.size() >= tail.size())
            head.chop(1);
        else
            tail.remove(0, 1);
    }
    return head + dots + tail;
}

TMailPtr DefaultTransport(TEmailTransportType pType, TCdoTransportSettings* pSettings)
{
    switch (pType) {
    case ettSmtp:
        return std::make_shared<TSmtpMetaMail>(pSettings);
    case ettMapi:
        return std::make_shared<TMapiMessage>();
    default:
        throw EUnknownEnumException(QStringLiteral("TEmailTransportType"), qint64(pType));
    }
}

// The text of a body file: UTF-8, its byte-order mark dropped. Read by its
// name: the report was written beside it and renamed over it.
QString ReadBody(const QFile& pFile)
{
    QFile body(pFile.fileName());
    QString text = body.open(QIODevice::ReadOnly) ? QString::fromUtf8(body.readAll()) : QString();
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

const QString TEmailExportBase::SuccessDialogKey = QStringLiteral("{FE324FF7-6EAF-4383-BBDF-17FC31E8B07B}");
std::function<QString(const QString&, int)> TEmailExportBase::ShortenToWidth = ShortenWithApplicationFont;
std::function<TMailPtr(TEmailTransportType, TCdoTransportSettings*)> TEmailExportBase::CreateTransport =
    DefaultTransport;

TEmailExportBase::TEmailExportBase(bool pShowDialogs, IMailNotificationIconPtr pTrayIcon, QObject* pParent)
    : TMail(pParent), fTrayIcon(std::move(pTrayIcon)), fShowDialogs(pShowDialogs),
      fTransportSettings(std::make_unique<TCdoTransportSettings>())
{
    TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    // Unattended sending always uses SMTP, whatever transport the options name.
    fEmailTransportType = Unattended() || !options ? ettSmtp : options->fEmailTransportType;
    if (options && options->fMail)
        Assign(*options->fMail);
    if (options && options->fCdoTransportSettings)
        fTransportSettings->Assign(*options->fCdoTransportSettings);
    // Set after Assign, which would otherwise put the unexpanded subject back.
    if (options && options->fMail)
        SetSubject(TSystem::ExpandEnvironmentStrings(options->fMail->GetSubject()));
}

TEmailExportBase::~TEmailExportBase() = default;

bool TEmailExportBase::Unattended()
{
    const TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    return (options && options->NOGUI()) || TKOVCommonGlobalOptions::AutomatedStart();
}

void TEmailExportBase::ReplaceSubjectPlaceholder(const QString& pPlaceholder, const QString& pValue)
{
    if (pValue.isEmpty())
        return;
    const QString shortened = ShortenToWidth ? ShortenToWidth(pValue, 200) : pValue;
    QString subject = GetSubject();
    subject.replace(pPlaceholder, shortened, Qt::CaseInsensitive);
    SetSubject(subject);
}

void TEmailExportBase::Send()
{
    // Reset first, so that a mail sent again does not show its previous outcome. Export also reads
    // an empty reason as a mail on its way.
    fSent = false;
    fFailureReason.clear();
    if (fEmailTransportType == ettSmtp) {
        QString message;
        if (!IsValid(message) || !fTransportSettings->IsValid(message))
            throw EInvalidArgumentValue(message);
    }
    // Set up before PrepareMail, as the whole export of the report runs inside that call.
    TWaitCursor wait;
    QString reason;
    bool prepared = false;
    try {
        prepared = PrepareMail(reason);
    } catch (const std::exception& e) {
        // The exporter has told its own error; the mail says that nothing went.
        TWindowsEventLog::LogError(QString::fromUtf8(e.what()), ErrorEventType);
        reason = NotSentFailed;
    }
    if (!prepared) {
        Finish(false, reason.isEmpty() ? NotSentFailed : reason, reason == NotSentCancelled);
        return;
    }

    TMailPtr transport;
    try {
        // An EMailException, such as a report file that cannot be written, becomes an ordinary
        // failed outcome instead of reaching the caller.
        transport = MakeTransportMail();
    } catch (const EMailException& e) {
        Finish(false, e.Message(), false);
        return;
    }
    ShowSendingBalloon();
    // Needs an object owned by a shared_ptr; on any other, shared_from_this throws. The handler
    // holds this pointer, so the mail lives on after the caller has let go of it.
    const std::shared_ptr<TEmailExportBase> self = shared_from_this();
    const auto done = [self](TBasicWorkItem* pItem) { self->SendDone(pItem); };
    if (!Unattended()) {
        // Returns while the mail is still on its way; SendDone reports the outcome later through
        // the handler.
        fSendWorker = TMailSendWorkerItem::Start(transport, self, done);
        return;
    }
    // Unattended: the mail has gone (or failed) when Send returns; whatever
    // stops it is a failure the caller learns of.
    TMailSendWorkerItem item(transport, self, {});
    try {
        item.DoWork();
    } catch (const std::exception& e) {
        // The exception is stored in the item, so that SendDone handles it like a failure the item
        // found itself.
        item.SetError(std::current_exception(), QString::fromUtf8(e.what()));
    }
    // The item was made with an empty handler, so the outcome is reported by this direct call.
    SendDone(&item);
}

TMailPtr TEmailExportBase::MakeTransportMail()
{
    TMailPtr transport = CreateTransport(fEmailTransportType, fTransportSettings.get());
    // Applies only to HTML with attachments over MAPI; any other mail is handed on as it is.
    if (fEmailTransportType == ettMapi && GetFormat() == mfHtml && !GetAttachments()->isEmpty()) {
        // The desktop client takes no HTML: the report goes as its first
        // attachment, the charts after it.
        const QString report = TPath::GetTempPath() + QStringLiteral("Report.html");
        // Written before the mail is changed, so a failure here leaves format, body and
        // attachments as they were.
        if (const quint32 error = IOWriteTextToFileUTF8(report, GetBody(), false))
            throw EMailException(QStringLiteral("The report cannot be written to \"%1\": %2")
                                     .arg(report, SysErrorMessage(error)));
        SetFormat(mfText);
        GetAttachments()->prepend(report);
        SetBody(QStringLiteral("Please find the scan report and additional charts attached."));
    }
    // Comes last because the changes above are made to this mail, and the transport takes its
    // content from here.
    transport->Assign(*this);
    return transport;
}

void TEmailExportBase::ShowSendingBalloon()
{
    // TEmailExport passes no icon, so its mails show no balloon.
    if (!fTrayIcon)
        return;
    QString text = QStringLiteral("%1 is currently sending the email report.")
                       .arg(TApplicationHelper::GetTitleWithVersion(TApplicationHelper::tfTitle)) +
                   QStringLiteral(" ") + QStringLiteral("This may take a moment.");
    if (fShowDialogs)
        text += QStringLiteral(" ") + QStringLiteral("You will be notified when the operation has been finished.");
    fTrayIcon->ShowBalloon(QStringLiteral("Sending email report ..."), text);
}

void TEmailExportBase::SendDone(TBasicWorkItem* pItem)
{
    // The cast relies on this handler being used for mail send items only, as Send does.
    auto* item = static_cast<TMailSendWorkerItem*>(pItem);
    QString reason;
    if (!item->Success()) {
        reason = item->ErrorMessage();
        // The item's own message comes first, then the one of its base class, then a general
        // sentence, so that a failure never goes without a reason.
        if (reason.isEmpty())
            reason = item->TBasicWorkItem::ErrorMessage();
        if (reason.isEmpty())
            reason = QStringLiteral("An error occurred while sending the mail.");
    }
    Finish(item->Success(), reason, false);
}

void TEmailExportBase::Finish(bool pSent, const QString& pReason, bool pCancelled)
{
    // Stored before the dialogs and OnSendDone, so that whoever is called from here already reads
    // the new outcome.
    fSent = pSent;
    fFailureReason = pSent ? QString() : pReason;
    if (fTrayIcon)
        fTrayIcon->Hide();
    // No dialog is opened while the application is closing down; a failure is then written to the
    // event log below.
    const bool dialogs = fShowDialogs && !QCoreApplication::closingDown();
    // A failure always reaches the event log: by the dialog when nobody can
    // see it, else here.
    if (!pSent && !(dialogs && TDialog::IsQuiet()))
        TWindowsEventLog::LogError(pReason, ErrorEventType);
    if (dialogs) {
        if (pSent) {
            // Success is announced for SMTP only; over MAPI it passes without a dialog.
            if (fEmailTransportType == ettSmtp)
                TDialog::ShowDoNotAskAgainDialog(QStringLiteral("The email was sent successfully."),
                                                 SuccessDialogKey, diInformation);
        } else if (pCancelled) {
            // A cancelled report is shown as information, not as an error.
            TDialog::Show(pReason, TKovDialogType::dtInformation, {dbOk}, drOk);
        } else {
            TDialog::ShowError(pReason);
        }
    }
    // Called last, after the dialogs, and also when none are shown.
    if (OnSendDone)
        OnSendDone(pSent, fFailureReason);
}

// ---- the tree report ----

TEmailExport::TEmailExport(bool pShowDialogs, QObject* pParent)
    : TEmailExportBase(pShowDialogs, nullptr, pParent), fRecursionLevel(TRecursionLevel::Full())
{
}

std::shared_ptr<TEmailExport> TEmailExport::MakeShared(bool pShowDialogs)
{
    return std::make_shared<TEmailExport>(pShowDialogs);
}

bool TEmailExport::Export(IHierarchicalElement* pRootFolder, const QString& pRecipients,
                          const QStringList* pAdditionalFiles, IKovProgressControl* pProgress)
{
    TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    // Without media options the whole tree is sent.
    const TRecursionLevel level = options && options->fMedia
                                      ? options->fMedia->Settings(cmMail).GetRecursionLevel()
                                      : TRecursionLevel::Full();
    return Export(pRootFolder, pRecipients, level, pAdditionalFiles, pProgress);
}

bool TEmailExport::Export(IHierarchicalElement* pRootFolder, const QString& pRecipients,
                          const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                          IKovProgressControl* pProgress)
{
    // Root and progress are kept as plain pointers. PrepareMail uses them within Send on the
    // calling thread, so they have to stay valid until Send returns.
    fRootFolder = pRootFolder;
    fChartFileNames = pAdditionalFiles ? *pAdditionalFiles : QStringList();
    fProgressControl = pProgress;
    fRecursionLevel = pRecursionLevel;
    if (!pRecipients.isEmpty())
        SetMailTo(pRecipients);
    Send();
    // Attended, a mail on its way counts; its outcome comes in the dialog.
    return Unattended() ? Sent() : FailureReason().isEmpty();
}

std::shared_ptr<TEmailExport> TEmailExport::SendTo(const QString& pBody, const QString& pRecipients,
                                                   const QStringList& pAttachments, const QString& pSubject)
{
    // An empty body must not get further: PrepareMail would take it as a request to export the
    // root folder, and none is set here.
    if (pBody.isEmpty())
        throw EInvalidArgumentValue(QStringLiteral("The body of the mail is empty."));
    auto mail = MakeShared(true);
    mail->SetBody(pBody);
    mail->SetMailTo(pRecipients);
    mail->fChartFileNames = pAttachments;
    if (!pSubject.isEmpty()) {
        mail->SetSubject(pSubject);
    } else if (const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance(); options && options->fMail) {
        // Puts back the subject as stored, in place of the one the constructor set with its
        // environment variables expanded.
        mail->SetSubject(options->fMail->GetSubject());
    }
    mail->Send();
    return mail;
}

bool TEmailExport::PrepareMail(QString& pReason)
{
    // A body that is already set, as by SendTo, is sent as it stands, and the placeholders in its
    // subject are not replaced.
    if (GetBody().isEmpty()) {
        if (!fRootFolder) {
            pReason = NotSentFailed;
            return false;
        }
        std::unique_ptr<TBaseExport> exporter = MakeBodyExporter(GetFormat());
        // Removed with the object, also when the export fails.
        QTemporaryFile file(TPath::GetTempPath() + QStringLiteral("tmpXXXXXX"));
        // Opening gives the file its unique name, which the exporter needs as its target.
        if (!file.open()) {
            pReason = NotSentFailed;
            return false;
        }
        // The chart files are not passed to the exporter; they become attachments below.
        const bool written = exporter->Export(fRootFolder, file.fileName(), fRecursionLevel, nullptr, fProgressControl);
        if (!written) {
            // Without a progress control nothing can have been cancelled, so the result counts as
            // a failure.
            const bool cancelled = fProgressControl && fProgressControl->IsCancelled();
            pReason = cancelled ? NotSentCancelled : NotSentFailed;
            return false;
        }
        // Must happen while the temporary file object still exists, since the file is removed with
        // it.
        SetBody(ReadBody(file));
        TCustomRootData* root = TBaseExport::RootOf(fRootFolder);
        const QString path = FileNames::ForDisplay(fRootFolder->GetFullPath());
        // Without root data the folder's path also stands in for the title.
        ReplaceSubjectPlaceholder(QStringLiteral("%TITLE%"),
                                  root ? FileNames::ForDisplay(root->GetTitleString({itPath})) : path);
        ReplaceSubjectPlaceholder(QStringLiteral("%SCANPATH%"), path);
    }
    // Replaces the attachment list instead of adding to it; with no chart files the list stays as
    // it is.
    if (!fChartFileNames.isEmpty())
        *GetAttachments() = fChartFileNames;
    return true;
}

std::unique_ptr<TBaseExport> TEmailExport::MakeBodyExporter(TMailFormat pFormat)
{
    std::unique_ptr<TBaseExport> exporter;
    // Every format other than mfText gets the HTML writer.
    if (pFormat == mfText)
        exporter = std::make_unique<TEmailTextBodyExport>();
    else
        exporter = std::make_unique<TEmailHtmlBodyExport>();
    // Works on a copy of the exporter's settings and gives it back changed, which turns appending
    // off for this exporter.
    TMediaSettings settings(exporter->MediaSettings(), nullptr);
    settings.fAppendtoExistingFiles = false;
    exporter->SetMediaSettings(settings);
    return exporter;
}
