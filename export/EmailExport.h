#pragma once

#include "HTMLExport.h"
#include "HierarchicalExport.h"
#include "Mail.h"
#include "OptionTypes.h"
#include "TextExport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IKovProgressControl;
class TBasicWorkItem;
class TCdoTransportSettings;
class TMailSendWorkerItem;

// The desktop's notification-area icon of the main window, as a report mail
// uses it: a balloon while the mail goes out, hidden when it is done.
class IMailNotificationIcon {
public:
    virtual ~IMailNotificationIcon() = default;
    // Makes the icon visible and shows the balloon.
    virtual void ShowBalloon(const QString& pTitle, const QString& pText) = 0;
    virtual void Hide() = 0;
};
using IMailNotificationIconPtr = std::shared_ptr<IMailNotificationIcon>;

// A report sent by mail. Sender, recipients, format and subject come from the
// options' mail settings (copied: later changes to the options do not reach
// a mail already made); PrepareMail fills body, subject and attachments just
// before sending. With the window shown the mail goes out on the worker
// pool and Send returns at once; unattended (the no-GUI mode or an
// automated start) it is sent over SMTP before Send returns. The outcome is
// told in a dialog (when dialogs are shown), written to the event log when
// it is a failure, and handed to OnSendDone.
class TEmailExportBase : public TMail, public std::enable_shared_from_this<TEmailExportBase> {
    Q_OBJECT
public:
    // The outcome of one send: sent, or the reason nothing went.
    using TSendDone = std::function<void(bool pSent, const QString& pReason)>;

    TEmailExportBase(bool pShowDialogs, IMailNotificationIconPtr pTrayIcon, QObject* pParent = nullptr);
    ~TEmailExportBase() override;

    // Raises EInvalidArgumentValue with the first failing message when the
    // SMTP transport is used and the addresses or the server settings are
    // invalid; nothing is prepared or sent then. A report that cannot be
    // made (its export failed or was cancelled) sends nothing and says so.
    void Send() override;

    TEmailTransportType TransportType() const { return fEmailTransportType; }
    // Whether a send runs on the calling thread: the no-GUI mode or an
    // automated start.
    static bool Unattended();
    // Whether the last Send went out (unattended: known when Send returns;
    // else when OnSendDone was called), and why not.
    bool Sent() const { return fSent; }
    const QString& FailureReason() const { return fFailureReason; }

    // Called once per Send on the main thread with the outcome (also when
    // dialogs are not shown).
    TSendDone OnSendDone;

    // Replaces the placeholder, ignoring case, by the value shortened to
    // 200 pixels; an empty value leaves the placeholder.
    void ReplaceSubjectPlaceholder(const QString& pPlaceholder, const QString& pValue);
    // Shortens a text to a width in pixels by replacing its middle with
    // "..."; the GUI sets the one that measures with the active window's
    // font. Without it (and without a GUI application) texts stay whole.
    static std::function<QString(const QString& pText, int pWidth)> ShortenToWidth;
    // Makes the transport mail of a kind; the desktop client's comes from
    // the program that has one. Replaced by tests.
    static std::function<TMailPtr(TEmailTransportType pType, TCdoTransportSettings* pSettings)> CreateTransport;

    // "The email was sent successfully." is shown under this key, with a
    // box that stops it from being shown again.
    static const QString SuccessDialogKey;

protected:
    // Fills body, subject and attachments; false with the reason when
    // nothing is to be sent.
    virtual bool PrepareMail(QString& pReason) = 0;

    IMailNotificationIconPtr fTrayIcon;
    bool fShowDialogs = true;
    std::weak_ptr<TMailSendWorkerItem> fSendWorker;
    IKovProgressControl* fProgressControl = nullptr;
    TEmailTransportType fEmailTransportType = ettSmtp;

private:
    // Hands the report to the transport, changing an HTML report with
    // attachments to text with the report attached for the desktop client.
    TMailPtr MakeTransportMail();
    void ShowSendingBalloon();
    // The send-done handler: dialogs, event log, OnSendDone.
    void SendDone(TBasicWorkItem* pItem);
    void Finish(bool pSent, const QString& pReason, bool pCancelled);

    std::unique_ptr<TCdoTransportSettings> fTransportSettings;
    bool fSent = false;
    QString fFailureReason;
};
using TEmailExportBasePtr = std::shared_ptr<TEmailExportBase>;

// The text report with the mail medium's settings.
class TEmailTextBodyExport : public TTextExport {
public:
    TMediaType MediaType() const override { return cmMail; }
};

// The static HTML report with the mail medium's settings.
class TEmailHtmlBodyExport : public TStaticHTMLExport {
public:
    TMediaType MediaType() const override { return cmMail; }
};

// The directory tree of a folder sent as a report: the body is the text or
// static HTML report of the folder by the options' mail format, the chart
// images are attached. Made as a shared object (MakeShared): a send in
// progress keeps it alive.
class TEmailExport : public TEmailExportBase, public IHierarchicalExport {
    Q_OBJECT
public:
    explicit TEmailExport(bool pShowDialogs, QObject* pParent = nullptr);
    static std::shared_ptr<TEmailExport> MakeShared(bool pShowDialogs);

    // The recipients stand in place of the file path (empty: the options').
    // With the mail medium's level.
    bool Export(IHierarchicalElement* pRootFolder, const QString& pRecipients,
                const QStringList* pAdditionalFiles, IKovProgressControl* pProgress) override;
    // Keeps root, chart files, progress and level and sends; true when the
    // mail went out or is on its way (attended), false when nothing was or
    // will be sent. Raises EInvalidArgumentValue for invalid settings.
    bool Export(IHierarchicalElement* pRootFolder, const QString& pRecipients,
                const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                IKovProgressControl* pProgress) override;

    // Sends the given body at once with dialogs shown: the given subject or,
    // when it is empty, the options' subject as stored. Raises
    // EInvalidArgumentValue for an empty body and for invalid settings.
    static std::shared_ptr<TEmailExport> SendTo(const QString& pBody, const QString& pRecipients,
                                                const QStringList& pAttachments, const QString& pSubject);

    // The writer of a mail body in the format (text or static HTML), never
    // appending: the body is a report of its own.
    static std::unique_ptr<TBaseExport> MakeBodyExporter(TMailFormat pFormat);

protected:
    bool PrepareMail(QString& pReason) override;

private:
    IHierarchicalElement* fRootFolder = nullptr;
    QStringList fChartFileNames;
    TRecursionLevel fRecursionLevel;
};
