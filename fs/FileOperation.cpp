/*
 * Runs file operations such as move, copy, delete, zip and burn from a list of absolute paths. The
 * Execute overloads lead to one that checks the input and fills a shared run object; Run then
 * opens the log and undo script, checks the destination, lets the operation steps do the work and
 * closes the run. Work items can share that run on a pool created on first use. With fofAsync the
 * call may return while they still work, and the last holder then closes the run. The pool, the
 * progress maker and the shared progress control sit in one engine state behind one lock.
 */
#include "FileOperation.h"

#include "DateTime.h"
#include "DateUtils.h"
#include "Dialog.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "FileOperationSteps.h"
#include "FileOperationUndoScript.h"
#include "FileOperationWorkItems.h"
#include "MainThread.h"
#include "Path.h"
#include "Streams.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>

namespace {

struct TEngineState {
    // Guards all the other members. It is not recursive, so code that holds it must not call Pool,
    // PoolExists, SharedProgress or the progress helpers, which lock it themselves.
    std::mutex Lock;
    TFileOperationProgressMaker Maker;
    std::unique_ptr<TWorkerThreadPool> Pool;
    IKovProgressControlPtr SharedProgress;
    // The shared control belongs to a run started with fofAsync: the pool's
    // all-work-done event closes it. A waiting run closes its own.
    bool SharedProgressAsync = false;
};

TEngineState& engine()
{
    static TEngineState state;
    return state;
}

QString engineApplicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Harrowmere") : name;
}

QString defaultProgressTitle(TFileOperationType type)
{
    static const char* const words[] = {"Move",      "Copy",     "Deleting", "Zipping",
                                        "Executing", "Compress", "Burning"};
    // The table is indexed by the operation type, so its order must follow the enum and foBurnDisc
    // must stay the last entry. A type beyond it gives an empty word instead of reading past the
    // end.
    const QString word = type <= foBurnDisc ? QString::fromLatin1(words[type]) : QString();
    return engineApplicationTitle() + QStringLiteral(" - ") + QStringLiteral("%1 files...").arg(word);
}

void setSharedProgress(const IKovProgressControlPtr& progress, bool async)
{
    // Control and flag change under one lock, so the pool's all-done handler cannot pair a new
    // control with the flag of an earlier run.
    std::lock_guard<std::mutex> lock(engine().Lock);
    engine().SharedProgress = progress;
    engine().SharedProgressAsync = async;
}

// The shared control belongs to runs on the main thread; a run on a pool
// thread leaves it alone.
void releaseSharedProgress(const IKovProgressControlPtr& progress)
{
    std::lock_guard<std::mutex> lock(engine().Lock);
    // Cleared only while it is still this run's control, since a later run may have put its own in
    // place.
    if (engine().SharedProgress == progress)
        engine().SharedProgress.reset();
}

IKovProgressControlPtr createFileOperationProgress(const TFileOperationRun& run)
{
    const TFileOperationType type = run.Options.OperationType;
    // An empty pointer means the run has no progress display, which callers must expect. Silent
    // runs and deletes to the recycle bin get none.
    if (run.Has(fofSilent) || (type == foDelete && run.Has(fofDeleteToRecycleBin)))
        return {};
    const TFileOperationProgressMaker maker = FileOperationProgressMaker();
    if (!maker)
        return {};
    TFileOperationProgressRequest request;
    request.ParentWindow = run.WindowHandle;
    request.DeleteAnimation = type == foDelete;
    request.AutomaticTimeEstimate = type != foZip;
    // Asking for the pool here creates it if it does not exist yet, so only multithreaded runs do
    // so.
    if (run.Has(fofMultiThreading))
        request.Pool = &TFileOperation::Pool();
    IKovProgressControlPtr progress = maker(request);
    if (!progress)
        return {};
    progress->SetCaption(run.ProgressTitle.isEmpty() ? defaultProgressTitle(type) : run.ProgressTitle);
    // Zip and burn count to 100, the others count one step per source entry.
    progress->SetMax(type == foZip || type == foBurnDisc ? 100 : run.Sources->Count());
    if (type != foBurnDisc)
        progress->Show();
    return progress;
}

void freeEnginePool()
{
    std::unique_ptr<TWorkerThreadPool> doomed;
    {
        std::lock_guard<std::mutex> lock(engine().Lock);
        // The pool is moved out under the lock but stopped after it is released. Its all-done
        // handler takes the same lock, so stopping the threads while holding it could block
        // forever.
        doomed = std::move(engine().Pool);
        engine().SharedProgress.reset();
    }
    if (doomed)
        doomed->TerminateThreads(true);
}

} // namespace

// ---------------------------------------------------------------------------
// Engine-wide state

int TFileOperation::MaxThreads = -1;

void SetFileOperationProgressMaker(TFileOperationProgressMaker maker)
{
    std::lock_guard<std::mutex> lock(engine().Lock);
    engine().Maker = std::move(maker);
}

TFileOperationProgressMaker FileOperationProgressMaker()
{
    std::lock_guard<std::mutex> lock(engine().Lock);
    return engine().Maker;
}

TWorkerThreadPool& TFileOperation::Pool()
{
    // Holding the lock through the creation keeps two threads from each building a pool.
    // MaxThreads is read just at this moment, so a later change does not reach an existing pool,
    // and values of 0 or less keep the pool's default.
    std::lock_guard<std::mutex> lock(engine().Lock);
    if (!engine().Pool) {
        auto pool = std::make_unique<TWorkerThreadPool>();
        if (MaxThreads > 0)
            pool->SetMaxRunningThreads(MaxThreads);
        pool->OnAllWorkItemsDone = [](TWorkerThreadPool*) {
            IKovProgressControlPtr progress;
            {
                std::lock_guard<std::mutex> inner(engine().Lock);
                // The control is taken out under the lock and closed outside it, so Close may call
                // back into the engine. A waiting run's control stays where it is, because
                // CloseRun closes that one.
                if (engine().SharedProgressAsync)
                    progress = std::move(engine().SharedProgress);
            }
            if (progress)
                progress->Close();
        };
        engine().Pool = std::move(pool);
        // The pool's workers end with the application object, before the
        // statics that they use go.
        if (QCoreApplication::instance())
            qAddPostRoutine(freeEnginePool);
    }
    return *engine().Pool;
}

bool TFileOperation::PoolExists()
{
    // Lets callers ask about the pool without creating it, which a call to Pool would do.
    std::lock_guard<std::mutex> lock(engine().Lock);
    return engine().Pool != nullptr;
}

IKovProgressControlPtr TFileOperation::SharedProgress()
{
    std::lock_guard<std::mutex> lock(engine().Lock);
    return engine().SharedProgress;
}

// ---------------------------------------------------------------------------
// The run

TFileOperationRun::~TFileOperationRun()
{
    // Set by Run when work items outlive the call. The closing then happens on whichever thread
    // drops the last reference, and an exception leaving a destructor would end the program, hence
    // the catch-all.
    if (CloseWhenReleased) {
        try {
            TFileOperation::CloseRun(*this);
        } catch (...) {
            // A destructor reports nothing; the log's last lines are lost.
        }
    }
}

void TFileOperationRun::RecordFailure(const QString& path, quint32 code)
{
    Counters.IncFailedFiles();
    Counters.SetLastErrorCode(code);
    // Work items on several threads report here. Errors is null when the caller passed no
    // dictionary or when an asynchronous run has been cut loose from its caller.
    std::lock_guard<std::recursive_mutex> lock(Lock);
    if (Errors)
        Errors->insert(path, code);
}

void TFileOperationRun::AddSkipped(const QString& path)
{
    std::lock_guard<std::recursive_mutex> lock(Lock);
    // Sources is the caller's list and becomes null once an asynchronous run outlives the call, so
    // each use has to test it under the lock.
    if (Sources)
        Sources->SkippedItems().Add(path);
}

void TFileOperationRun::AddWritten(const QString& source, const QString& target)
{
    const TFileOperationType type = Options.OperationType;
    // A file a cancelled run passed over answers success without being
    // written: only a target that is there counts.
    struct stat st;
    // lstat accepts a copied symbolic link as written even when the link's own target does not
    // exist. Other operation types produce no source and target pairs and leave before the lock.
    if ((type != foMove && type != foCopy) || ::lstat(FileNames::Encode(target).constData(), &st) != 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(Lock);
    if (Sources)
        Sources->AddWrittenTarget(source, target);
}

void TFileOperationRun::WriteLogLine(const QString& line)
{
    std::lock_guard<std::recursive_mutex> lock(Lock);
    if (Log)
        Log->WriteWideStringLine(line, true);
}

// ---------------------------------------------------------------------------
// Prompts

int TFileOperation::AskUser(const QString& message, TKOVFileOperationLogFileStream* log, int buttons,
                            TKovDialogType kind, TWorkerThreadPool* pool, TFileOperationFlags flags)
{
    // Logging comes before the check for suppressed dialogs, so an error that is not shown still
    // reaches the log.
    if (kind == TKovDialogType::dtError && log)
        log->WriteWideStringLine(QStringLiteral("Error") + QStringLiteral(": ") + message, true);
    // A suppressed prompt answers drNo, so callers must treat that answer as the choice for
    // unattended runs.
    if ((kind == TKovDialogType::dtError && flags.Has(fofNoErrors)) ||
        (kind == TKovDialogType::dtConfirmation && flags.Has(fofNoConfirmations)))
        return drNo;
    // The workers are paused while the user decides. Both ways out below lift the pause again;
    // without the one in the catch block, a failing dialog would leave the pool standing still.
    if (pool)
        pool->SetPaused(true);
    try {
        TKovDialogButtons set;
        // Each bit of the mask stands for one button, counted by its enum value: 1 << dbOk shows
        // OK alone, and further buttons are added with a bitwise or.
        for (int b = dbNone; b <= dbNoToAll; ++b)
            if (buttons & (1 << b))
                set.Include(TKovDialogButton(b));
        const int answer = TDialog::Show(message, kind, set, drOk);
        if (pool)
            pool->SetPaused(false);
        return answer;
    } catch (...) {
        if (pool)
            pool->SetPaused(false);
        throw;
    }
}

int TFileOperation::AskUser(TFileOperationRun& run, const QString& message, int buttons, TKovDialogType kind)
{
    // The run stays locked while the dialog is open, so prompts from several workers of one run
    // appear one after another. The lock is recursive, so the thread that holds it can still use
    // the run's other locking methods.
    std::lock_guard<std::recursive_mutex> lock(run.Lock);
    return AskUser(message, run.Log.get(), buttons, kind,
                   run.Has(fofMultiThreading) && PoolExists() ? &Pool() : nullptr, run.Flags());
}

// Returns true when the operation may go on, which includes lists without a critical folder. Of
// the dialog's answers, only drCancel stops it.
bool TFileOperation::WarnForSystemFolders(const QStringList& items, const QString& verb)
{
    QStringList critical;
    for (const QString& item : items)
        if (TPath::IsSystemCriticalFolder(item))
            critical << item;
    if (critical.isEmpty())
        return true;
    QString text;
    for (int i = 0; i < critical.size() && i < 10; ++i)
        text += u'"' + critical[i] + QStringLiteral("\"\r\n");
    // The list stops at ten entries to keep the dialog small. With 13 critical items, ten are
    // named and the last line reads "and 3 more critical file(s)".
    if (critical.size() > 10)
        text += u' ' + QStringLiteral("and %1 more critical file(s)").arg(critical.size() - 10);
    text += QStringLiteral("\r\n\r\nDo you want to proceed?");
    const QString title =
        QStringLiteral("You are attempting to %1 files from a system folder. This may affect the "
                       "stability of your system.")
            .arg(verb);
    return TDialog::ShowDoNotAskAgainDialog(text, title, diWarning, {dbOk, dbCancel}, drOk,
                                            QStringLiteral("{EC4BDF42-95FE-4833-ADB0-2586A0918E1B}")) !=
           drCancel;
}

QString TFileOperation::GetLogHeader(TFileOperationType type, const QString& destination)
{
    static const char* const verbs[] = {"Moving",    "Copying",     "Deleting", "Zipping",
                                        "Executing", "Compressing", "Burning"};
    const QString verb = type <= foBurnDisc ? QString::fromLatin1(verbs[type]) : QString();
    // Only these types name a destination in the log; the others get the short form. The verb
    // table follows the enum order, like the one for the progress title.
    if (type == foMove || type == foCopy || type == foZip || type == foExec)
        return QStringLiteral("%1 the following objects to \"%2\":").arg(verb, destination);
    return QStringLiteral("%1 the following objects:").arg(verb);
}

// ---------------------------------------------------------------------------
// Execute

quint32 TFileOperation::Execute(const QString& source, const QString& destination, TFileOperationType type,
                                TFileOperationFlags flags, TFileCollisionBehavior collision,
                                const QString& progressTitle, const QString& logFileName, quint64 window)
{
    // The list lives on this stack frame. An asynchronous run may outlast it, which is why Run
    // clears its pointer to the list before returning.
    TKovFileOperationPathList sources;
    sources.Add(source);
    return Execute(&sources, destination, type, flags, collision, progressTitle, logFileName, window, 0,
                   QString());
}

quint32 TFileOperation::Execute(TKovFileOperationPathList* sources, const QString& destination,
                                TFileOperationType type, TFileOperationFlags flags,
                                TFileCollisionBehavior collision, const QString& progressTitle,
                                const QString& logFileName, quint64 window, quint64 totalSize,
                                const QString& undoScriptPath)
{
    return Execute(sources, destination, {type, flags, collision}, progressTitle, logFileName, window,
                   totalSize, nullptr, undoScriptPath, 0);
}

quint32 TFileOperation::Execute(TKovFileOperationPathList* sources, const QString& destination,
                                TFileOperationType type, TFileOperationFlags flags,
                                TFileCollisionBehavior collision, const QString& progressTitle,
                                const QString& logFileName, quint64 window, quint64 totalSize,
                                TFileOperationErrors* errors, const QString& undoScriptPath,
                                int preserveLevel)
{
    return Execute(sources, destination, {type, flags, collision}, progressTitle, logFileName, window,
                   totalSize, errors, undoScriptPath, preserveLevel);
}

quint32 TFileOperation::Execute(TKovFileOperationPathList* sources, const QString& destination,
                                TFileOperationOptions options, const QString& progressTitle,
                                const QString& logFileName, quint64 window, quint64 totalSize,
                                TFileOperationErrors* errors, const QString& undoScriptPath,
                                int preserveLevel)
{
    if (!sources)
        return WinError::INVALID_DATA;
    if (sources->IsEmpty())
        return WinError::FILE_NOT_FOUND;
    // Only whole paths are acted on: a relative one would name whatever the
    // program's working folder holds under that name.
    const auto whole = [](const QString& path) { return path.startsWith(u'/'); };
    // An optional and not a plain string, because an empty source path also fails the test and
    // must still count as found.
    std::optional<QString> relative;
    for (const QString& path : sources->Strings())
        if (!whole(path)) {
            relative = path;
            break;
        }
    // An empty destination passes here, since some operations need none. The types that do need
    // one are checked further down.
    if (!relative && !destination.isEmpty() && !whole(destination))
        relative = destination;
    if (relative) {
        // No run exists yet, so there is no log to write to and no pool to pause. The caller's
        // flags still decide whether the message is shown.
        AskUser(QStringLiteral("The path \"%1\" is not absolute. The operation was not started.")
                    .arg(FileNames::ForDisplay(*relative)),
                nullptr, 1 << dbOk, TKovDialogType::dtError, nullptr, options.Flags);
        if (errors)
            errors->insert(*relative, WinError::INVALID_NAME);
        return WinError::INVALID_NAME;
    }
    const TFileOperationType type = options.OperationType;
    if ((type == foMove || type == foCopy || type == foZip || type == foExec || type == foBurnDisc) &&
        destination.isEmpty())
        return WinError::DIRECTORY;

    auto run = std::make_shared<TFileOperationRun>();
    run->Sources = sources;
    run->Destination = destination;
    run->ProgressTitle = progressTitle;
    run->LogFileName = logFileName;
    run->WindowHandle = window;
    run->TotalSize = totalSize;
    run->Errors = errors;
    // The reference names the member and not a copy, so it sees the options assigned on the next
    // line, and the changes below go straight into the run.
    TFileOperationFlags& flags = run->Options.Flags;
    run->Options = options;
    if (flags.Has(fofSilent))
        flags.Include(fofNoErrors).Include(fofNoConfirmations);
    // Settles level and drive flag so that they agree. Without fofPreserveDirStructure the level
    // is -1; level 0 switches the drive flag on; any other level becomes 1 if that flag is set. So
    // level 3 stays 3 without the drive flag and becomes 1 with it.
    if (!flags.Has(fofPreserveDirStructure))
        preserveLevel = -1;
    else if (preserveLevel == 0)
        flags.Include(fofIncludeDriveInDestPath);
    else if (flags.Has(fofIncludeDriveInDestPath))
        preserveLevel = 1;
    run->PreserveLevel = preserveLevel;
    run->SkipSamePathSilently = errors != nullptr || flags.Has(fofNoConfirmations);
    run->PassMissingSilently = flags.Has(fofNoErrors);

    // Only a delete goes to the recycle bin; a multithreaded one runs as a
    // whole on the program's pool and answers at once.
    if (type == foDelete && flags.Has(fofDeleteToRecycleBin) && flags.Has(fofMultiThreading)) {
        // The item gets its own copy of the list, because the caller's may be gone before it runs.
        // The multithreading flag is removed, since running with it again would lead back into
        // this branch. The 0 returned means queued, not deleted.
        GlobalThreadPool().AddWorkItem(std::make_shared<TKOVMoveToRecycleBinWorkItem>(
            *sources, flags.Without(fofMultiThreading), logFileName, progressTitle, window));
        return 0;
    }
    if (type == foMove || type == foCopy) {
        run->DestinationFolder = destination;
        run->UndoScriptPath = undoScriptPath;
    } else if (type == foZip || type == foExec) {
        // Here the destination is a file, so the folder is the one that contains it. For a zip,
        // this is the folder that Run checks or creates.
        run->DestinationFolder = TPath::ExtractFilePath(destination);
    }
    return Run(run);
}

quint32 TFileOperation::Run(const TFileOperationRunPtr& runPtr)
{
    TFileOperationRun& run = *runPtr;
    const TFileOperationType type = run.Options.OperationType;
    // Nothing has been touched at this point, so a log or undo script that cannot be set up ends
    // the run as cancelled.
    if (!CreateLogFile(run.LogFileName, run.Flags(), run.Log))
        return WinError::CANCELLED;
    if (!CreateUndoScript(run)) {
        run.Log.reset();
        return WinError::CANCELLED;
    }
    if (run.UndoScript)
        run.UndoScript->WriteHeader(engineApplicationTitle(), TDateUtils::GetPrefixByDateTime(Now()));
    run.WriteLogLine(
        QStringLiteral("Starting file operation at %1.").arg(TDateUtils::DateTimeToString(Now(), true)));

    quint32 result = 0;
    bool closed = false;
    // Runs once, from the normal path or from the catch block. The flag is set first, so if
    // closing itself throws, the second call does nothing and the exception goes on to the caller.
    const auto close = [&] {
        if (closed)
            return;
        closed = true;
        if (run.Counters.OperationCanceledByUser() && PoolExists())
            Pool().TerminateWorkItems();
        // An error found by Run or returned by the steps takes precedence. Only when there is none
        // does the last failure recorded in the counters become the result.
        if (result == 0)
            result = run.Counters.LastErrorCode();
        // Run takes the pointer by reference, so a count of 1 means that only Execute holds the
        // run and it can be closed here. Passing it by value would add a holder and make this test
        // succeed each time.
        if (run.Has(fofAsync) && runPtr.use_count() > 1) {
            // Work items still hold the run: the last one closes it. The
            // caller's list and dictionary may be gone by then.
            std::lock_guard<std::recursive_mutex> lock(run.Lock);
            run.Sources = nullptr;
            run.Errors = nullptr;
            run.CloseWhenReleased = true;
            return;
        }
        CloseRun(run);
    };
    try {
        const QString& folder = run.DestinationFolder;
        if (type == foMove || type == foCopy || type == foZip) {
            // An empty folder skips this check. A missing one is created with fofCreateDestination
            // and is an error otherwise; either failure sets a result, which keeps the operation
            // below from starting.
            if (!folder.isEmpty() && !IODirectoryExists(folder)) {
                if (run.Has(fofCreateDestination)) {
                    if (!IOForceDirectories(folder)) {
                        AskUser(run,
                                QStringLiteral("Unable to create directory") +
                                    QStringLiteral(" \"%1\"").arg(folder),
                                1 << dbOk, TKovDialogType::dtError);
                        result = FileOperationCode::BadPathName;
                    }
                } else {
                    AskUser(run, QStringLiteral("Directory \"%1\" does not exist.").arg(folder), 1 << dbOk,
                            TKovDialogType::dtError);
                    result = WinError::PATH_NOT_FOUND;
                }
            }
        } else if (type == foExec && !IOFileExists(run.Destination)) {
            AskUser(run, QStringLiteral("A file \"%1\" does not exist.").arg(run.Destination), 1 << dbOk,
                    TKovDialogType::dtError);
            result = WinError::FILE_NOT_FOUND;
        }
        if (result == 0) {
            if (type == foBurnDisc && run.Has(fofPreservePermissions))
                run.WriteLogLine(QStringLiteral("Please note that \"Preserve Permissions\" is not supported "
                                                "when burning to optical medium!"));
            run.WriteLogLine(GetLogHeader(type, run.Destination));
            result = TFileOperationSteps::RunOperation(runPtr);
        }
        close();
    } catch (...) {
        // The log, undo script and progress control are closed before the exception moves on,
        // unless work items still hold an asynchronous run.
        close();
        throw;
    }
    return result;
}

void TFileOperation::CloseRun(TFileOperationRun& run)
{
    // The order matters: the counters need the log open, so it is closed last. Called by Run or,
    // for an asynchronous run that outlived the call, by the destructor, so each part may be
    // missing.
    if (!run.Has(fofAsync))
        run.Counters.LogToStream(run.Log.get());
    if (run.UndoScript) {
        run.UndoScript->Finish();
        run.UndoScript.reset();
    }
    if (run.Progress) {
        // A waiting run closes its control itself. An asynchronous one only gives up its
        // reference, because other items may still be working and the pool's all-done event closes
        // the control.
        if (!run.Has(fofAsync)) {
            run.Progress->Close();
            releaseSharedProgress(run.Progress);
        }
        run.Progress.reset();
    }
    if (run.Log) {
        run.Log->WriteWideStringLine(QString(), true);
        run.Log.reset();
    }
}

// Called by the steps once the run's checks passed.
IKovProgressControlPtr TFileOperationSteps::CreateProgress(TFileOperationRun& run)
{
    IKovProgressControlPtr progress = createFileOperationProgress(run);
    // Only a run on the main thread publishes its control as the shared one. A run on another
    // thread keeps it in its own run object.
    if (progress && MainThread::IsMainThread())
        setSharedProgress(progress, run.Has(fofAsync));
    return progress;
}

void TFileOperationSteps::WaitForPool(TFileOperationRun& run)
{
    // Asynchronous runs do not wait, and without a pool there is nothing to wait for. The
    // existence test keeps the wait from creating one.
    if (run.Has(fofAsync) || !TFileOperation::PoolExists())
        return;
    TWorkerThreadPool& pool = TFileOperation::Pool();
    // Waits until the whole pool is idle, not just this run's items, and looks again every 50 ms.
    while (pool.WorkActive()) {
        // The second condition makes the cancellation happen once. The loop then keeps going until
        // the items that are still running have stopped, so the run is not closed under them.
        if (run.ProgressCancelled() && !run.Counters.OperationCanceledByUser()) {
            run.Counters.CancelOperation();
            pool.TerminateWorkItems();
        }
        TSystem::Delay(50, true);
    }
}
