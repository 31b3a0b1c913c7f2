/*
 * Implements the help action, the update-check action and the thread behind the automatic check. A
 * manual trigger loads the settings, stops the automatic check and asks the version service
 * synchronously, with the outcome shown in dialogs. The automatic path runs from the constructor's
 * delayed work item through RunAutomaticCheck to a thread, whose end handler queues the update
 * dialog. Both paths get their answer from TUpdateCheck::Run, which needs the static Downloader in
 * place. fAutoCheckThread names the thread the action still counts as its own, and the user's
 * opt-out and the last check time are kept through TUpdateCheckSettings.
 */
#include "CheckForUpdateAction.h"

#include "ApplicationHelper.h"
#include "DelayedProcedure.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "GlobalOptions.h"
#include "KOVForm.h"
#include "DateTime.h"
#include "ThreadUtils.h"
#include "UrlDownload.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>
#include <QUrl>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// The version service answers a number: anything longer is no answer of it.
constexpr qint64 MaxAnswerLength = 64 * 1024;

QString applicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Harrowmere") : name;
}

} // namespace

TKovCustomAction::TKovCustomAction(QObject* pOwner) : QAction(pOwner) {}

// ---------------------------------------------------------------------------

TShowHelpAction::TShowHelpAction(QObject* pOwner) : TKovCustomAction(pOwner)
{
    setText(tr("Show &help"));
    setToolTip(QStringLiteral("Open the product help of this software."));
    setStatusTip(toolTip());
    setProperty("category", QStringLiteral("Help"));
    connect(this, &QAction::triggered, this, &TShowHelpAction::ExecuteTarget);
}

void TShowHelpAction::ExecuteTarget()
{
    QWidget* form = QApplication::activeWindow();
    // Without an active window the window of the owning widget is used; if there is none either,
    // form stays null and is passed on as such.
    if (!form)
        if (auto* owner = qobject_cast<QWidget*>(parent()))
            form = owner->window();
    // An exception must not leave a slot and pass through Qt's event loop, so it ends here in a
    // dialog.
    try {
        TKOVHelp::ShowContextHelp(form, this);
    } catch (const std::exception& e) {
        TDialog::ShowError(e, QString());
    }
}

// ---------------------------------------------------------------------------

TCheckForUpdateThread::TCheckForUpdateThread(TCheckForUpdateAction* pOwner, int pExecDelay,
                                             const QString& pServiceAddress, int pProductNumber)
    : fOwner(pOwner), fExecDelay(pExecDelay), fServiceAddress(pServiceAddress), fProductNumber(pProductNumber)
{
    // The action keeps only a raw pointer to a thread that deletes itself, so AutoCheckThreadEnded
    // has to clear that pointer.
    SetFreeOnTerminate(true);
}

void TCheckForUpdateThread::Execute()
{
    // A negative delay counts as 0; cast straight to unsigned, -1 would become 4294967295. When
    // the thread is told to stop during the wait, the result keeps its initial value and no
    // request is made.
    if (SleepUntilTerminated(unsigned(std::max(0, fExecDelay))))
        return;
    fResult = TUpdateCheck::Run(fServiceAddress, fProductNumber, TVersion::GetFileVersion());
    if (fResult.Kind == TUpdateAnswerKind::Newer)
        fNewVersion = fResult.NewVersion;
}

// ---------------------------------------------------------------------------

int TCheckForUpdateAction::StartDelayMs = 10000;
// With these defaults the request goes out about 10000 + 10000 ms = 20 s after construction at the
// earliest, plus up to about 30 s of waiting for the main window in between.
int TCheckForUpdateAction::CheckDelayMs = 10000;
int TCheckForUpdateAction::MainFormWaitMs = 30000;

TCheckForUpdateAction::TCheckForUpdateAction(QObject* pOwner, bool pAutomaticCheck)
    : TKovCustomAction(pOwner), fAddresses(TUpdateCheckAddresses::Read()), fAutomaticCheck(pAutomaticCheck)
{
    setText(tr("Check for &Update..."));
    setToolTip(QStringLiteral("Checks if a newer version of this software is available"));
    setStatusTip(toolTip());
    setProperty("category", QStringLiteral("Help"));
    // The hook is static and shared by all actions, so one that was set earlier stays in place.
    if (!TUpdateCheck::Downloader)
        InstallUpdateCheckDownloader();
    // Without a version service there is nothing to ask.
    setEnabled(fAddresses.Configured());
    connect(this, &QAction::triggered, this, &TCheckForUpdateAction::ExecuteTarget);
    if (fAutomaticCheck && fAddresses.Configured() && GetInternalProductNumber() > 0) {
        // The action can be deleted before the delay is over; the guarded pointer is then null and
        // the procedure does nothing.
        QPointer<TCheckForUpdateAction> self(this);
        fWorkItem = TDelayedProcedure::Create(
            [self] {
                if (self)
                    self->RunAutomaticCheck();
            },
            StartDelayMs, false);
    }
}

TCheckForUpdateAction::~TCheckForUpdateAction()
{
    StopAutomaticCheck();
}

void TCheckForUpdateAction::StopAutomaticCheck()
{
    // There is no work item when the action was built without an automatic check, or once
    // RunAutomaticCheck has begun, since that drops it first.
    if (fWorkItem) {
        fWorkItem->Terminate();
        fWorkItem.reset();
    }
    StopThread(fAutoCheckThread, 3000);
}

void TCheckForUpdateAction::LoadSettings()
{
    TUpdateCheckSettings settings;
    settings.AutoCheckDeactivatedByUser = fAutoCheckDeactivatedByUser;
    const bool started = settings.Load();
    fAutoCheckDeactivatedByUser = settings.AutoCheckDeactivatedByUser;
    fLastAutoCheck = settings.LastAutoCheck;
    if (started)
        SaveSettings();
}

void TCheckForUpdateAction::SaveSettings()
{
    // The temporary action of CheckForUpdate never loads the settings; saving from it would
    // replace the stored check time with 0.
    if (!fAutomaticCheck)
        return;
    TUpdateCheckSettings settings;
    settings.AutoCheckDeactivatedByUser = fAutoCheckDeactivatedByUser;
    settings.LastAutoCheck = fLastAutoCheck;
    settings.Save();
}

void TCheckForUpdateAction::SetAutoCheckDeactivatedByUser(bool pValue)
{
    fAutoCheckDeactivatedByUser = pValue;
    SaveSettings();
}

void TCheckForUpdateAction::ExecuteTarget()
{
    // A disabled action does not emit triggered, but ExecuteTarget can also be called directly.
    if (!fAddresses.Configured())
        return;
    // Gives the dialog's check box its stored state and keeps the later save from writing a last
    // check time of 0.
    LoadSettings();
    // Keeps a background thread still at work from bringing up a second update dialog. Only the
    // constructor creates a work item, so a cancelled one is not scheduled again by this action.
    StopAutomaticCheck();
    Check(false, true);
}

void TCheckForUpdateAction::CheckForUpdate()
{
    TCheckForUpdateAction action(nullptr, false);
    action.Check(false, true);
}

// Blocks the calling thread until the answer is in. Only Newer gets past the switch, all other
// kinds return an empty text. With both flags true, errors and a newer version are still shown,
// but not the up-to-date message.
QString TCheckForUpdateAction::Check(bool pSilent, bool pInteractive)
{
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    TUpdateCheckResult r;
    try {
        r = TUpdateCheck::Run(fAddresses.VersionService, GetInternalProductNumber(), TVersion::GetFileVersion());
    } catch (...) {
        // Override cursors form a stack in Qt, so each one set needs its restore on the failure
        // path too; the exception then goes on to the caller.
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();

    switch (r.Kind) {
    case TUpdateAnswerKind::NoAnswer:
        if (pInteractive)
            TDialog::Show(UnableToConnectText(), TKovDialogType::dtError, {dbOk}, drOk);
        return QString();
    case TUpdateAnswerKind::NotANumber:
        if (pInteractive)
            TDialog::Show(UnableToConnectText() + CRLF +
                              QStringLiteral("For more details please take a look in your Windows event log "
                                             "(category \"Application\")."),
                          TKovDialogType::dtError, {dbOk}, drOk);
        return QString();
    case TUpdateAnswerKind::ConversionError:
        if (pInteractive)
            TDialog::Show(QStringLiteral("A problem occurred while checking for updates.") + CRLF + r.Reason,
                          TKovDialogType::dtError, {dbOk}, drOk);
        return QString();
    case TUpdateAnswerKind::UpToDate:
        if (pInteractive && !pSilent)
            ShowUpToDate();
        return QString();
    case TUpdateAnswerKind::Newer:
        break;
    }
    // Noted before the dialog and also for checks without dialogs, so the result is recorded
    // whatever the user answers.
    fNextUpdateIsMajor = r.NextUpdateIsMajor;
    TUpdateCheck::NoteNewerVersion(r);
    if (pInteractive)
        ShowUpdateAvailable(r.NewVersion);
    return r.NewVersion;
}

QString TCheckForUpdateAction::CheckBoxText() const
{
    return fAutomaticCheck ? QStringLiteral("&Check for updates regularly") : QString();
}

// The box says "check regularly" while the setting says "deactivated", hence the negation: a
// checked box stores false.
void TCheckForUpdateAction::TakeCheckBoxState(bool pChecked)
{
    if (fAutomaticCheck)
        SetAutoCheckDeactivatedByUser(!pChecked);
}

void TCheckForUpdateAction::ShowUpdateAvailable(const QString& pVersion)
{
    const QString title = applicationTitle();
    TTaskDialogProperties p = TTaskDialogProperties::Create(QStringLiteral("Update Available"));
    p.MessageTitle = QStringLiteral("Update Available");
    p.MessageText = QStringLiteral("A newer version (V%1) of %2 is now available.").arg(pVersion, title) + CRLF +
                    QStringLiteral("Do you want to download the latest version?");
    p.DialogCaption = TApplicationHelper::GetTitleWithVersion(TApplicationHelper::tfTitle | TApplicationHelper::tfVersion);
    p.IconType = diInformation;
    p.CommonButtons = TKovDialogButtons();
    p.CustomButtons()->Add(QStringLiteral("&Update Now"),
                           QStringLiteral("Download and install the latest version of %1.").arg(title), mrCustomFirst);
    p.CustomButtons()->Add(QStringLiteral("C&ancel"), QStringLiteral("Continue working with the current version."),
                           mrCustomFirst + 1);
    // Unattended, nothing is opened.
    p.DefaultButton = mrCustomFirst + 1;
    p.CheckBoxMessage = CheckBoxText();
    p.CheckState = !fAutoCheckDeactivatedByUser;
    const TModalResult answer = TDialog::ShowTaskDialog(p);
    // Taken before the answer is looked at, so a changed check box counts even when the user
    // cancels.
    TakeCheckBoxState(p.CheckState);
    if (answer != mrCustomFirst)
        return;
    // The browser gets the page; nothing is downloaded or run here.
    const QUrl page(fAddresses.DownloadPage);
    // An http address, one without a host and an empty one all end in the message below instead of
    // the browser.
    if (page.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 || page.host().isEmpty()) {
        TDialog::Show(QStringLiteral("No download page is set: the machine setting \"DownloadPageAddress\" must "
                                     "hold an https address."),
                      TKovDialogType::dtError, {dbOk}, drOk);
        return;
    }
    TDialog::OpenAddress(TUpdateCheckAddresses::WithProduct(fAddresses.DownloadPage, GetInternalProductNumber()));
}

void TCheckForUpdateAction::ShowUpToDate()
{
    const QString title = applicationTitle();
    TTaskDialogProperties p = TTaskDialogProperties::Create(QStringLiteral("Your version is up to date"));
    p.MessageTitle = QStringLiteral("Your version is up to date");
    p.MessageText = QStringLiteral("There are no updates available.") + CRLF +
                    QStringLiteral("You are already using the latest version of %1.").arg(title);
    p.DialogCaption = TApplicationHelper::GetTitleWithVersion(TApplicationHelper::tfTitle | TApplicationHelper::tfVersion);
    p.IconType = diInformation;
    p.CommonButtons = TKovDialogButtons{dbOk};
    p.DefaultButton = mrOk;
    p.CheckBoxMessage = CheckBoxText();
    p.CheckState = !fAutoCheckDeactivatedByUser;
    TDialog::ShowTaskDialog(p);
    TakeCheckBoxState(p.CheckState);
}

// ---- the automatic check ----

bool TCheckForUpdateAction::WaitForMainForm()
{
    // The nested event loop below can run code that deletes this action, so self must be tested
    // before any member is used again.
    QPointer<TCheckForUpdateAction> self(this);
    QDeadlineTimer deadline(MainFormWaitMs);
    for (;;) {
        // The windows are looked at before the deadline is, so even a wait of 0 ms gets one look.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) && w->isVisible() && w->isEnabled())
                return true;
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        // Looks again at least once a second but does not overrun the deadline: with 400 ms left
        // it waits 400, and with 0 left it still waits 1.
        QTimer::singleShot(std::min<qint64>(1000, std::max<qint64>(1, deadline.remainingTime())), &loop,
                           &QEventLoop::quit);
        loop.exec();
        if (!self || IsCurrentThreadTerminating())
            return false;
    }
}

void TCheckForUpdateAction::RunAutomaticCheck()
{
    fWorkItem.reset();
    TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    // Without an options object the command-line switches alone decide about NOGUI. Returning here
    // leaves the last check time as it was.
    if (!TKovGlobalOptions::MainFormVisible() || !isVisible() || !isEnabled() || (options && options->NOGUI()) ||
        TKovGlobalOptions::FindCmdLineSwitch(QStringLiteral("NOGUI")) ||
        TKovGlobalOptions::FindCmdLineSwitch(QStringLiteral("RESTRICTED")))
        return;
    QPointer<TCheckForUpdateAction> self(this);
    if (!WaitForMainForm() || !self)
        return;
    LoadSettings();
    // A thread still noted in fAutoCheckThread also ends the call, so no second one is started
    // beside it.
    if (!AutomaticCheckDue(fAutomaticCheck, fAutoCheckDeactivatedByUser, fLastAutoCheck, fAutomaticCheckInterval,
                           Now()) ||
        fAutoCheckThread.load())
        return;
    // The attempt counts, not the answer: the time is saved below even if the service does not
    // reply or the thread fails to start.
    fLastAutoCheck = Now();
    auto* thread =
        new TCheckForUpdateThread(this, CheckDelayMs, fAddresses.VersionService, GetInternalProductNumber());
    // The handler holds a guarded pointer because the thread may end after the action is gone.
    thread->OnTerminate = [self](TKovThread* pSender) {
        if (self)
            self->AutoCheckThreadEnded(static_cast<TCheckForUpdateThread*>(pSender));
    };
    // Must be set before Start: a thread that ended at once would otherwise not be recognised by
    // AutoCheckThreadEnded, and its result would be dropped.
    fAutoCheckThread = thread;
    try {
        thread->Start();
    } catch (const std::exception& e) {
        // A thread that did not start cannot free itself, so it is deleted here, after the pointer
        // to it is cleared.
        fAutoCheckThread = nullptr;
        delete thread;
        TDialog::ShowError(e, QString());
    }
    SaveSettings();
}

void TCheckForUpdateAction::AutoCheckThreadEnded(TCheckForUpdateThread* pThread)
{
    // A thread the action gave up waiting for is no longer its own.
    TKovThread* expected = pThread;
    // Compares and clears in one atomic step, so the pointer is given up only if it still names
    // this thread.
    if (!fAutoCheckThread.compare_exchange_strong(expected, nullptr))
        return;
    if (pThread->TerminationRequested() || IsCurrentThreadTerminating())
        return;
    const TUpdateCheckResult result = pThread->Result();
    // Failures and "up to date" stay silent in the background check.
    if (result.Kind != TUpdateAnswerKind::Newer)
        return;
    fNextUpdateIsMajor = result.NextUpdateIsMajor;
    TUpdateCheck::NoteNewerVersion(result);
    // After the thread has ended: the dialog is not shown from its end handler.
    const QString version = pThread->NewVersion();
    // The version is captured by value because the thread may be gone by then; with this as
    // context, Qt drops the call if the action is destroyed first.
    QTimer::singleShot(0, this, [this, version] { ShowUpdateAvailable(version); });
}

// ---------------------------------------------------------------------------

void InstallUpdateCheckDownloader()
{
    // Passes a length limit of 64 * 1024 = 65536 and hands the text back uninterpreted;
    // TUpdateCheck decides what kind of answer it is.
    TUpdateCheck::Downloader = [](const QString& pUrl) {
        QString text;
        DownloadUrlAsText(pUrl, true, MaxAnswerLength, text);
        return text;
    };
}
