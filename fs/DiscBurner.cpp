/*
 * Burns files and folders onto discs through libburn and spreads a job over several discs when one
 * is too small. The burner object examines recorders and discs and hands the settings to a worker
 * thread, which builds an image from the path list and writes it, one disc per signal. Paths are
 * added first; Burn then scans the disc, starts the thread if needed and signals it. When items
 * are left after a disc, the thread queues a step to the main thread, where the handler must reset
 * the burner to get another disc. Cancelling works through a flag that the thread, the image and
 * the writer check.
 */
#include "DiscBurner.h"

#include "DirectoryHelpers.h"
#include "DiscImage.h"
#include "Dialog.h"
#include "FileNames.h"
#include "MainThread.h"
#include "Path.h"
#include "SysErrors.h"
#include "SystemUtils.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <stdint.h>
#include <libburn/libburn.h>
#include <sys/stat.h>

namespace {

// A failure without a code of its own.
constexpr int GeneralBurnError = 10000;

QString noBurnerText()
{
    return QStringLiteral("Fatal error. No burner device found on your system.");
}

QString tooLargeText()
{
    return QStringLiteral("The selected files and directories are too large. Cannot burn files or directories "
                          "which are larger than the inserted media.");
}

// The lock and the maker it guards are created on first use, so a form maker can be registered
// before this unit's own globals would have been set up.
QMutex& makerLock()
{
    static QMutex lock;
    return lock;
}

TKovDiscBurner::TInsertDiscFormMaker& insertDiscFormMaker()
{
    static TKovDiscBurner::TInsertDiscFormMaker maker;
    return maker;
}

// A symbolic link to a folder answers false, as does a path that cannot be read. The trailing
// delimiter has to go first: with it, lstat would follow the link and look at its target.
bool isFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(FileNames::Encode(WithoutTrailingDelimiter(path)).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Files and folders an item stands for: the item itself and all below it.
quint32 itemCount(const QString& path)
{
    // A folder with 3 entries below it counts as 4. A negative count is raised to 0, so that an
    // unreadable folder still stands for itself.
    return isFolder(path) ? quint32(1 + qMax<qint64>(0, IOCountFolderItems(WithoutTrailingDelimiter(path), true)))
                          : 1;
}

// The room an item takes on a disc, about: its files' blocks and two blocks
// of directory records (ISO 9660 and Joliet) per folder. The image's real
// size decides in the end.
qint64 estimatedDiscBytes(const QString& path)
{
    const QByteArray bytes = FileNames::Encode(WithoutTrailingDelimiter(path));
    struct stat st {};
    // An item that cannot be examined is taken to need no room. It then passes the room check in
    // RunCycle and meets its fate in AddToImage.
    if (::lstat(bytes.constData(), &st) != 0)
        return 0;
    // Rounds up to whole blocks: 0 bytes take none, 1 byte takes one, DiscBlockSize + 1 bytes take
    // two.
    const auto blocks = [](qint64 size) { return (size + DiscBlockSize - 1) / DiscBlockSize * DiscBlockSize; };
    if (!S_ISDIR(st.st_mode))
        return S_ISREG(st.st_mode) ? blocks(st.st_size) : 0;
    qint64 total = 2 * DiscBlockSize;
    // The list is already recursive and holds the folders too, so one flat pass covers the whole
    // tree. Entries that vanish during the pass are skipped.
    for (const QString& entry : IOGetFileList(WithoutTrailingDelimiter(path), true, true, true)) {
        struct stat inner {};
        if (::lstat(FileNames::Encode(entry).constData(), &inner) != 0)
            continue;
        // Links and special files add nothing; only folders and regular files are counted.
        total += S_ISDIR(inner.st_mode) ? 2 * DiscBlockSize : S_ISREG(inner.st_mode) ? blocks(inner.st_size) : 0;
    }
    return total;
}

} // namespace

// ---- exceptions -------------------------------------------------------------

EKovDiscBurnerIMAPIException::EKovDiscBurnerIMAPIException(const QString& message, int errorCode)
    : Exception(message)
    , fErrorCode(errorCode)
{
}

void EKovDiscBurnerIMAPIException::ShowErrorWithDownloadLink(const QString& message)
{
    QString text = QStringLiteral("Error while initializing burn component (libburn): ");
    if (!message.isEmpty())
        text += QStringLiteral("\r\n") + message;
    TDialog::Show(text, TKovDialogType::dtError, {dbOk}, drOk);
}

EKovCommonDiscBurnerImageExeption::EKovCommonDiscBurnerImageExeption(const QString& message, quint32 errorCode,
                                                                     const QString& path)
    : EOSError(message, errorCode)
    , fPath(path)
{
}

// ---- the burner's thread ----------------------------------------------------

// Runs one job per signal: builds the image of the paths and writes it.
class TKovDiscBurner::TKovBurnerThread {
public:
    explicit TKovBurnerThread(TKovDiscBurner* owner)
        : fOwner(owner)
    {
    }
    // Stops the thread and waits for it. The terminate flag ends the wait in Execute, and the
    // image and the writer check it as well, so a disc in progress is broken off rather than
    // finished.
    ~TKovBurnerThread()
    {
        {
            // Both flags change under the lock the waiting thread holds while it tests them;
            // otherwise the wake-up could fall between its test and its sleep.
            std::lock_guard lock(fMutex);
            fTerminated = true;
            fSignalled = true;
        }
        fEvent.notify_all();
        if (fThread.joinable())
            fThread.join();
    }

    // Clears the data of the last job. Only the progress record is shared under the lock; the path
    // list and the other fields are not guarded, so the owner calls this only while the thread is
    // not running.
    void Reset()
    {
        QMutexLocker lock(&fProgressLock);
        fBurnProgressData = TBurnProgressDataRecord();
        fInitialized = false;
        fCancelFired = false;
        fPathList.clear();
        fStatus = bpsJobSucceeded;
        fDiscReady = false;
        fStopAfterDisc = false;
    }

    // Ends the job after the disc just written (nobody asked for the next).
    void StopAfterDisc()
    {
        // The flag comes before the signal, so that the woken thread finds it and reports the left
        // items instead of starting a cycle.
        fStopAfterDisc = true;
        Signal();
    }

    bool Started() const { return fThread.joinable(); }
    // A thread that has ended stays joinable until someone joins it, so being started is not
    // enough to tell that it still works.
    bool Running() const { return Started() && !fFinished.load(); }
    void Start()
    {
        fThread = std::thread([this] { Execute(); });
    }
    // The flag stays set until Execute takes it. A signal given before Start or during a cycle is
    // therefore kept, and several given before that count as one.
    void Signal()
    {
        {
            std::lock_guard lock(fMutex);
            fSignalled = true;
        }
        fEvent.notify_all();
    }
    void Wait()
    {
        if (fThread.joinable())
            fThread.join();
    }

    TBurnProgressDataRecord Progress() const
    {
        QMutexLocker lock(&fProgressLock);
        return fBurnProgressData;
    }

    // The owner fills in these settings before it signals the thread, which reads them without a
    // lock. They must not change while a cycle runs.
    bool fInitialized = false;
    bool fFinalizeDisc = false;
    bool fDiscReady = false;
    QString fDiscRecorderString;
    QString fVolumeName;
    int fPreserveDirectoryLevel = 1;
    bool fCancelFired = false;
    QStringList fPathList;
    QString fRootPath;
    TDiscFileSystem fFileSystem = TDiscFileSystem::Udf;
    TBurnProgressStatus fStatus = bpsJobSucceeded;

private:
    // The thread's main loop: each signal leads to one disc, a cancel, or the end of the job. It
    // goes round again only when a disc succeeded and items are left, and then sleeps until Burn
    // signals for the next disc.
    void Execute()
    {
        for (;;) {
            {
                std::unique_lock lock(fMutex);
                // Wakes at least every half second. Without a signal it only looks at the
                // terminate flag and waits again.
                fEvent.wait_for(lock, std::chrono::milliseconds(500), [this] { return fSignalled; });
                if (fTerminated)
                    break;
                if (!fSignalled)
                    continue;
                // Taken back before the work starts, so a signal that arrives during the cycle
                // leads to another pass.
                fSignalled = false;
            }
            bool succeeded = false;
            try {
                // Cancelled (in Burn, waiting for the next disc) or stopped
                // after a disc: the job ends without another cycle.
                if (fStopAfterDisc)
                    ReportLeftItems();
                else if (fOwner->Canceled())
                    FireCancel();
                else
                    succeeded = RunCycle();
            } catch (const std::exception& e) {
                // Nothing may leave the thread: the job fails with the message.
                Fail(GeneralBurnError, ExceptionMessage(e));
            }
            fInitialized = false;
            // With 5 paths of which 3 went onto the disc, 2 are left and the thread stays for the
            // next disc. An empty list, a failure or a cancel ends the job and drops what remains.
            if (fPathList.isEmpty() || !succeeded || fOwner->Canceled()) {
                fPathList.clear();
                fOwner->Set(dbsBusy, false);
                // Called directly on this thread, not queued to the main thread, so a handler must
                // not touch user interface objects. A thread stopped by the destructor skips this
                // event but still fires OnAfterTerminate.
                if (fOwner->OnBeforeTerminate)
                    fOwner->OnBeforeTerminate(fOwner);
                break;
            }
        }
        if (fOwner->OnAfterTerminate)
            fOwner->OnAfterTerminate(fOwner);
        // Set after the last handler has returned, so Running stays true as long as handlers may
        // still be using the burner.
        fFinished = true;
    }

    // A null text keeps the previous message, while an empty one replaces it. The percentage is
    // copied to the owner as well, where it is read without this lock.
    void SetProgress(quint32 percent, const QString& text, TBurn_Media_Task task)
    {
        QMutexLocker lock(&fProgressLock);
        fBurnProgressData.fProgress = percent;
        fBurnProgressData.fBurnMediaTask = task;
        if (!text.isNull())
            fBurnProgressData.fStatusMessage = text;
        fOwner->fProgress = percent;
    }

    // Runs on the burner's thread and reports one item's outcome; code 0 means it is on the disc.
    // The delimiter that AddPath gave to folders is removed again.
    void ReportItem(const QString& path, quint32 code)
    {
        if (fOwner->OnBurningItem)
            fOwner->OnBurningItem(fOwner, WithoutTrailingDelimiter(path), code);
    }

    void Fail(int code, const QString& message)
    {
        fStatus = bpsError;
        fOwner->HandleError(code, message);
    }

    // Puts one path into the image or throws with the code and path to report. Callers catch this
    // per item, so one bad item does not end the job.
    void AddToImage(TDiscImage& image, const QString& path)
    {
        QString message;
        if (const quint32 code = image.AddPath(path, fPreserveDirectoryLevel, message))
            throw EKovCommonDiscBurnerImageExeption(message, code, path);
        // A folder with something unreadable inside is not burned whole.
        const QString problem = image.TakeReportedProblem();
        if (!problem.isEmpty())
            throw EKovCommonDiscBurnerImageExeption(problem, WinError::ACCESS_DENIED, path);
    }

    // Makes one disc: estimates what fits, builds the image, shrinks it if the real size is too
    // large, writes it and reports each item. Answers true when a disc was written, even with
    // items left in fPathList, and false after a failure or cancel. Exceptions that get out are
    // turned into a failure by Execute.
    bool RunCycle()
    {
        fOwner->Set(dbsBusy, true);
        fStatus = bpsJobStarted;
        fOwner->Notify(&TKovDiscBurner::OnJobStarted);
        {
            QMutexLocker lock(&fProgressLock);
            fBurnProgressData.fUniqueRecorderId = fDiscRecorderString;
            fBurnProgressData.fTotalPaths = 0;
            for (const QString& path : fPathList)
                fBurnProgressData.fTotalPaths += itemCount(path);
            fBurnProgressData.fPathsAdded = 0;
        }
        const TDiscRecorder recorder(fDiscRecorderString);
        // Counted at the start of the cycle, so the disc now being made is included.
        ++fOwner->fDiscsBurned;
        fInitialized = true;

        fStatus = bpsImageFileStarted;
        fOwner->Notify(&TKovDiscBurner::OnImageFileStarted);
        if (fPathList.isEmpty())
            throw EKovDiscBurnerBurnException(QStringLiteral("No paths to burn"));
        // The disc as it is now: a written one (when growing is wanted) keeps
        // its file system, and the new items join it.
        TDiscMediaInfo disc = recorder.Examine();
        // Decided once per disc together with fDisc, because NewImage may run several times below
        // and must import the same file system each time.
        fGrow = fOwner->fAppendToWrittenDisc && disc.Appendable && !disc.HeuristicallyBlank;
        fDisc = disc;
        // The free space comes from the owner's ScanDisc. A value of 0 or less switches off the
        // estimates, and items are then added without a room check.
        const qint64 room = fOwner->fFreeSpace;
        QString message;
        std::unique_ptr<TDiscImage> image = NewImage(recorder, message);
        if (!image) {
            Fail(GeneralBurnError, message);
            return false;
        }
        // The file system's own room counts from the start.
        qint64 used = room > 0 ? image->EmptyImageSize(message) : 0;
        // A negative size stands for a failed or cancelled calculation, not for an amount of room.
        if (used < 0) {
            if (fOwner->Canceled())
                FireCancel();
            else
                Fail(GeneralBurnError, message);
            return false;
        }
        // Holds the paths in the image in the order they were added; the last one is the first to
        // go back when the image proves too large.
        QStringList added;
        quint32 lastCode = 0;
        QString lastMessage;
        int retries = 0;
        bool tooLarge = false;
        while (!fPathList.isEmpty() && !fOwner->Canceled()) {
            const QString path = fPathList.first();
            const qint64 needed = room > 0 ? estimatedDiscBytes(path) : 0;
            if (room > 0 && used + needed > room) {
                // Too large for what is left of this disc: smaller items
                // behind it may still fit; it waits for the next disc.
                tooLarge = true;
                // Each refused item moves to the end and stays in the list, so once the count
                // reaches the list's size every item left has been refused, and used never
                // shrinks. With room 100 and used 10, items of 60, 50 and 20 go like this: 60 fits
                // (70), 50 is refused and moved, 20 fits (90), 50 is met again and the loop ends
                // with it left over.
                if (++retries >= fPathList.size())
                    break;
                fPathList.move(0, fPathList.size() - 1);
                continue;
            }
            fPathList.removeFirst();
            try {
                AddToImage(*image, path);
                added << path;
                // Only items that got in take up room; one that failed leaves the estimate as it
                // was.
                used += needed;
            } catch (const EKovCommonDiscBurnerImageExeption& e) {
                // Kept for the case that no item can be added at all: the job then fails with the
                // reason of the last one.
                lastCode = e.ErrorCode();
                lastMessage = e.Message();
                ReportItem(e.Path(), e.ErrorCode());
            }
            // Failed items count as well, or the progress would stop short of the share given to
            // building the image.
            StepImageProgress(path);
        }
        if (fOwner->Canceled()) {
            FireCancel();
            return false;
        }
        qint64 size = 0;
        burn::burn_source* source = nullptr;
        // The file system around the items takes room as well: items that
        // then do not fit go back for the next disc, the last first.
        while (!added.isEmpty()) {
            // No source with a size above the room means too large and leads to a smaller image.
            // No source for another reason, or with no room known, is a failure.
            source = image->CreateSource(size, message, room);
            if (source)
                break;
            if (fOwner->Canceled()) {
                FireCancel();
                return false;
            }
            if (room <= 0 || size <= room) {
                Fail(GeneralBurnError, message);
                return false;
            }
            tooLarge = true;
            // With A, B and C added and the image too large, C goes back to the front of the list
            // and a new image is built from A and B. This repeats until the image fits or nothing
            // is left.
            fPathList.prepend(added.takeLast());
            image = NewImage(recorder, message);
            if (!image) {
                Fail(GeneralBurnError, message);
                return false;
            }
            // Walks a copy, because an item that fails now is removed from the list itself.
            for (const QString& path : QStringList(added)) {
                try {
                    AddToImage(*image, path);
                } catch (const EKovCommonDiscBurnerImageExeption& e) {
                    // Changed since it was added the first time.
                    added.removeOne(path);
                    ReportItem(e.Path(), e.ErrorCode());
                }
            }
        }
        // An image without items is never written. Which error is reported depends on whether
        // items were too large or could not be added.
        if (added.isEmpty()) {
            if (tooLarge) {
                // Not even one item fits on an empty disc.
                const QString text = tooLargeText() + QStringLiteral("\r\n") + QStringLiteral("Burning of disc aborted.");
                if (!fOwner->SilentMode())
                    fOwner->ShowMessage(text, false);
                Fail(int(WinError::END_OF_MEDIA), text);
            } else {
                // Nothing could be read: no disc is written for nothing.
                Fail(int(lastCode), lastMessage);
            }
            return false;
        }
        if (tooLarge && !fOwner->SilentMode())
            fOwner->ShowMessage(tooLargeText() + QStringLiteral("\r\n") +
                                    QStringLiteral("Proceeding with files and directories of maximum possible size."),
                                false);

        fStatus = bpsBurningStarted;
        fOwner->Notify(&TKovDiscBurner::OnBurningStarted);
        // The writer asks the second function whether to stop, so both a cancel and the destructor
        // can break off a write.
        quint32 code = recorder.Write(
            source, fFinalizeDisc, [this](const TDiscWriteProgress& state) { OnWriteProgress(state); },
            [this] { return fOwner->Canceled() || fTerminated.load(); }, message, image->Session());
        // Released before the result is looked at, so that every way out below leaves no source
        // behind.
        burn::burn_source_free(source);
        if (code == WinError::CANCELLED) {
            FireCancel();
            return false;
        }
        const QString problem = image->TakeReportedProblem();
        if (code == 0 && !problem.isEmpty()) {
            // A file that could not be read went onto the disc as zeros.
            code = WinError::ACCESS_DENIED;
            message = problem;
        }
        if (code != 0) {
            // What was not written is not on the disc.
            for (const QString& path : added)
                ReportItem(path, code);
            Fail(int(code), message);
            return false;
        }
        for (const QString& path : added)
            ReportItem(path, 0);
        // Must be set before DiscSucceeded is queued. The handler asks for another disc by calling
        // Reset, which clears this flag, and DiscSucceeded reads it to learn the answer.
        fOwner->Set(dbsBurningDone, true);
        if (!fPathList.isEmpty() && !fOwner->OnDiscSucceeded) {
            // Nobody can ask for a next disc: what is left is not burned.
            fStatus = bpsDiscSucceeded;
            // Empties the list, which makes Execute end the job even though this cycle answers
            // true.
            ReportLeftItems();
            fOwner->Set(dbsBusy, false);
            return true;
        }
        if (!fPathList.isEmpty()) {
            // The rest goes onto the next disc, when the handler asks for it.
            fStatus = bpsDiscSucceeded;
            // The queued call holds a shared pointer to the burner's address, which the destructor
            // sets to null, so a call delivered after that does nothing. The busy flag stays set
            // while the decision is open.
            MainThread::Queue([self = fOwner->fSelf] {
                if (TKovDiscBurner* burner = *self)
                    burner->DiscSucceeded();
            });
            return true;
        }
        fStatus = bpsJobSucceeded;
        fOwner->Set(dbsBusy, false);
        fOwner->Notify(&TKovDiscBurner::OnJobSucceeded);
        return true;
    }

    // A new image for the disc in the recorder, growing its file system
    // when that is wanted; none (with the reason) when the disc cannot be read.
    std::unique_ptr<TDiscImage> NewImage(const TDiscRecorder& recorder, QString& message)
    {
        auto image = std::make_unique<TDiscImage>(fVolumeName, fFileSystem);
        image->SetCancelCheck([this] { return fOwner->Canceled() || fTerminated.load(); });
        if (fGrow) {
            bool imported = false;
            // Two failures are kept apart: when the import fails its own message stands, and when
            // the recorder could not be read at all a message is made here.
            const bool read = recorder.ReadBlocks(
                [&](const TDiscBlockReader& reader) { imported = image->Import(fDisc, reader, message); });
            if (!read || !imported) {
                if (!read)
                    message = QStringLiteral("The recorder \"%1\" cannot be opened.").arg(recorder.UniqueId());
                return nullptr;
            }
        }
        image->SetRootPath(fRootPath);
        // Drops what was noted before the first item, so that AddToImage does not blame that item
        // for it.
        image->TakeReportedProblem();
        return image;
    }

    // The items no disc of the job took: too large for what was left (1100).
    void ReportLeftItems()
    {
        for (const QString& path : fPathList)
            ReportItem(path, WinError::END_OF_MEDIA);
        fPathList.clear();
    }

    // Building the image takes the first 30 percent of the progress: 5 of 10 items give 50 * 0.3 =
    // 15. A total of 0 gives 0 instead of a division by zero.
    void StepImageProgress(const QString& path)
    {
        QMutexLocker lock(&fProgressLock);
        fBurnProgressData.fPathsAdded += itemCount(path);
        const quint32 total = fBurnProgressData.fTotalPaths;
        const quint32 percent = total ? quint32(std::lround(fBurnProgressData.fPathsAdded * 100.0 / total * 0.3)) : 0;
        // SetProgress takes the same lock, which is not recursive; holding it here would block the
        // thread for ever.
        lock.unlock();
        SetProgress(percent, QStringLiteral("Progress: %1 %").arg(percent), bmBURN_MEDIA_TASK_FILE_SYSTEM);
    }

    // Fires the cancel event at most once per job. Burn sets fCancelFired beforehand when it fires
    // the event itself.
    void FireCancel()
    {
        fStatus = bpsCanceled;
        if (!fCancelFired) {
            fCancelFired = true;
            fOwner->Notify(&TKovDiscBurner::OnCancel);
        }
    }

    void OnWriteProgress(const TDiscWriteProgress& state)
    {
        // Writing takes the range from 30 to 100 percent: sector 50 of 100 gives 50 * 0.7 + 30 =
        // 65. While the sector count is still unknown the value stays at 30.
        const quint32 percent =
            state.Phase == TDiscWritePhase::Completed ? 100
            : state.Sectors > 0 ? quint32(std::lround(double(state.Sector) * 100.0 / double(state.Sectors) * 0.7 + 30))
                                : 30;
        QString text;
        switch (state.Phase) {
        case TDiscWritePhase::Preparing:
            text = QStringLiteral("Initializing hardware...");
            break;
        case TDiscWritePhase::Writing:
            text = QStringLiteral("Progress: %1 %").arg(percent);
            break;
        case TDiscWritePhase::Closing:
            text = QStringLiteral("Writing Lead-Out...");
            break;
        case TDiscWritePhase::Completed:
            text = QStringLiteral("Burning completed");
            break;
        }
        {
            QMutexLocker lock(&fProgressLock);
            fBurnProgressData.fStartLba = quint32(state.StartSector);
            fBurnProgressData.fSectorCount = quint32(state.Sectors);
            // The writer counts sectors from the start of this session; the record holds the
            // address on the disc.
            fBurnProgressData.fLastWrittenLba = quint32(state.StartSector + state.Sector);
        }
        SetProgress(percent, text, bmBURN_MEDIA_TASK_WRITING);
    }

    TKovDiscBurner* fOwner;
    bool fGrow = false;
    TDiscMediaInfo fDisc;
    std::thread fThread;
    // Guards only the signal that wakes the thread. The progress record has a lock of its own, so
    // reading the progress never holds up a signal.
    std::mutex fMutex;
    std::condition_variable fEvent;
    bool fSignalled = false;
    std::atomic<bool> fTerminated{false};
    std::atomic<bool> fStopAfterDisc{false};
    std::atomic<bool> fFinished{false};
    mutable QMutex fProgressLock;
    TBurnProgressDataRecord fBurnProgressData;
};

// ---- the burner ---------------------------------------------------------------

TKovDiscBurner::TKovDiscBurner(bool silentMode)
    : fSelf(std::make_shared<TKovDiscBurner*>(this))
{
    if (!TDiscRecorder::LibraryAvailable())
        throw EKovDiscBurnerIMAPIException(QStringLiteral("The recorder library (libburn) cannot be started."), 1);
    Set(dbsSilentMode, silentMode);
    Reset();
    BuildRecorderList();
}

// Clears the shared address first, so queued events find no burner, and then stops and joins the
// thread while the members it uses still exist.
TKovDiscBurner::~TKovDiscBurner()
{
    *fSelf = nullptr;
    fKovBurnerThread.reset();
}

// Both the main thread and the burner's thread change states, so each bit is changed atomically
// without disturbing the others. State number 3, for example, is the bit with value 8.
void TKovDiscBurner::Set(TDiscBurnerState state, bool value)
{
    if (value)
        fState.fetch_or(quint8(1u << state));
    else
        fState.fetch_and(quint8(~(1u << state)));
}

// Prepares a new job, or the next disc of a running one. In the second case the thread, its path
// list and the disc count stay, and clearing dbsBurningDone is what tells DiscSucceeded to go on.
void TKovDiscBurner::Reset()
{
    Set(dbsCanceled, false);
    Set(dbsBurningDone, false);
    Set(dbsBusy, false);
    fProgress = 0;
    fDiscSize = fFreeSpace = 0;
    // A job that goes on to its next disc keeps counting its discs.
    if (!fKovBurnerThread || !fKovBurnerThread->Running()) {
        fRequiredSpace = 0;
        fDiscsBurned = 0;
        fNextDisc = false;
    }
    // A thread cannot be run a second time, so one that has finished is replaced; destroying the
    // object joins it.
    if (fKovBurnerThread && fKovBurnerThread->Started() && !fKovBurnerThread->Running())
        fKovBurnerThread.reset();
    if (!fKovBurnerThread)
        fKovBurnerThread = std::make_unique<TKovBurnerThread>(this);
    if (!fKovBurnerThread->Running())
        fKovBurnerThread->Reset();
}

void TKovDiscBurner::AddPath(const QString& path)
{
    if (!fKovBurnerThread)
        fKovBurnerThread = std::make_unique<TKovBurnerThread>(this);
    // A folder keeps a trailing delimiter, so that one that is gone by the
    // time it is burned is still told from a file.
    QString entry = WithoutTrailingDelimiter(path);
    // The root already ends in its delimiter and would otherwise get a second one.
    if (isFolder(entry) && entry != QLatin1String("/"))
        entry += u'/';
    fKovBurnerThread->fPathList << entry;
}

void TKovDiscBurner::AddPaths(const QStringList& paths)
{
    for (const QString& path : paths)
        AddPath(path);
}

// Picks the first recorder with a usable disc, or the first one when none has, and -1 without
// recorders. Recorders behind the first usable one are not examined.
void TKovDiscBurner::BuildRecorderList()
{
    fRecorders.clear();
    for (const QString& address : TDiscRecorder::RecorderAddresses())
        fRecorders.emplace_back(address);
    fCurrentRecorder = fRecorders.empty() ? -1 : 0;
    for (size_t i = 0; i < fRecorders.size(); ++i) {
        TDiscMediaInfo info = fRecorders[i].Examine();
        if (StatusOf(info) == bdDiscReady) {
            fCurrentRecorder = int(i);
            break;
        }
    }
}

QStringList TKovDiscBurner::RecorderIds() const
{
    QStringList ids;
    for (const TDiscRecorder& recorder : fRecorders)
        ids << recorder.UniqueId();
    return ids;
}

QString TKovDiscBurner::CurrentRecorderId() const
{
    return fCurrentRecorder >= 0 ? fRecorders[size_t(fCurrentRecorder)].UniqueId() : QString();
}

// An address that is not in the list is added to it unchecked. From then on TestRecorders no
// longer moves to another recorder by itself.
void TKovDiscBurner::SelectRecorder(const QString& uniqueId)
{
    const int at = int(RecorderIds().indexOf(uniqueId));
    if (at >= 0) {
        fCurrentRecorder = at;
    } else {
        fRecorders.emplace_back(uniqueId);
        fCurrentRecorder = int(fRecorders.size()) - 1;
    }
    fRecorderChosen = true;
}

// Unless a recorder was chosen, looks for one with a usable disc and makes it current. Otherwise
// the current recorder alone decides.
bool TKovDiscBurner::TestRecorders()
{
    if (fRecorders.empty())
        return false;
    if (!fRecorderChosen) {
        for (size_t i = 0; i < fRecorders.size(); ++i) {
            TDiscMediaInfo info = fRecorders[i].Examine();
            if (StatusOf(info) == bdDiscReady) {
                fCurrentRecorder = int(i);
                fAdvancedDiscInfo = info.AdvancedInfo;
                return true;
            }
        }
    }
    return GetDiscStatus() == bdDiscReady;
}

TBurnDiscStatus TKovDiscBurner::GetDiscStatus()
{
    if (fRecorders.empty()) {
        if (!SilentMode())
            ShowMessage(noBurnerText(), true);
        return bdNoDevice;
    }
    if (fCurrentRecorder < 0)
        return bdDiscNotWritable;
    TDiscMediaInfo info = fRecorders[size_t(fCurrentRecorder)].Examine();
    const TBurnDiscStatus status = StatusOf(info);
    fAdvancedDiscInfo = info.AdvancedInfo;
    return status;
}

// Changes the passed info as well as answering, so callers read AdvancedInfo only after this call.
TBurnDiscStatus TKovDiscBurner::StatusOf(TDiscMediaInfo& info) const
{
    // A written disc takes a new session only when growing is wanted, with
    // room left, and only as the job's first disc: the next discs of a job
    // are new ones.
    if (info.Status == bdDiscNotBlank && info.Appendable && fAppendToWrittenDisc && !fNextDisc &&
        info.FreeBlocks > 0) {
        info.Status = bdDiscReady;
        info.AdvancedInfo = QStringLiteral("The media is ready");
    }
    return info.Status;
}

// Runs on the main thread after a disc that left items over, while the burner's thread waits for a
// signal. Either way one must follow: StopAfterDisc ends the job, Burn starts the next disc or
// cancels.
void TKovDiscBurner::DiscSucceeded()
{
    if (OnDiscSucceeded)
        OnDiscSucceeded(this);
    // The handler asks for the next disc by resetting the burner.
    if (BurningDone() || !fKovBurnerThread) {
        Set(dbsBusy, false);
        if (fKovBurnerThread)
            fKovBurnerThread->StopAfterDisc();
        return;
    }
    // Set before Burn, so that StatusOf no longer accepts a written disc and the remaining items
    // go onto a new one.
    fNextDisc = true;
    EjectMedia();
    Burn();
}

quint32 TKovDiscBurner::GetCurrentProgress() const
{
    return fKovBurnerThread ? fProgress.load() : 0;
}

QString TKovDiscBurner::StatusMessage() const
{
    return fKovBurnerThread ? fKovBurnerThread->Progress().fStatusMessage : QString();
}

// Rounds up: 10 GB required on discs of 4 GB give 2 + 1 = 3. Answers -1 when either size is
// unknown, and InsertDiscLines then leaves the estimate out.
int TKovDiscBurner::EstimatedDiscCount() const
{
    if (fRequiredSpace <= 0 || fDiscSize <= 0)
        return -1;
    return int(fRequiredSpace / fDiscSize) + 1;
}

QStringList TKovDiscBurner::InsertDiscLines() const
{
    QStringList lines;
    if (EstimatedDiscCount() >= 0)
        lines << QStringLiteral("%1 disc(s) finished of %2 estimated disc(s).")
                     .arg(fDiscsBurned)
                     .arg(EstimatedDiscCount());
    if (!fAdvancedDiscInfo.isEmpty())
        lines << fAdvancedDiscInfo;
    lines << QStringLiteral("Please insert a writeable disc to continue or press \"Cancel\" to abort...");
    return lines;
}

QString TKovDiscBurner::BurnProgressStatusToString(TBurnProgressStatus status)
{
    switch (status) {
    case bpsJobStarted:
        return QStringLiteral("bpsJobStarted");
    case bpsImageFileStarted:
        return QStringLiteral("bpsImageFileStarted");
    case bpsBurningStarted:
        return QStringLiteral("bpsBurningStarted");
    case bpsDiscSucceeded:
        return QStringLiteral("bpsDiscSucceeded");
    case bpsJobSucceeded:
        return QStringLiteral("bpsJobSucceeded");
    case bpsError:
        return QStringLiteral("bpsError");
    case bpsCanceled:
        return QStringLiteral("bpsCanceled");
    }
    // Reached only by a value outside the enumeration, as every named state returns above.
    throw EUnknownEnumException(QStringLiteral("TBurnProgressStatus"), qint64(status));
}

void TKovDiscBurner::SetInsertDiscFormMaker(TInsertDiscFormMaker maker)
{
    QMutexLocker lock(&makerLock());
    insertDiscFormMaker() = std::move(maker);
}

bool TKovDiscBurner::HasInsertDiscFormMaker()
{
    QMutexLocker lock(&makerLock());
    return bool(insertDiscFormMaker());
}

// Shows the insert form again and again until a usable disc is found. Answers false when the user
// gives up, the job is cancelled, the burner is silent or no form has been registered.
bool TKovDiscBurner::WaitForDisc()
{
    while (!TestRecorders()) {
        if (Canceled() || SilentMode())
            return false;
        TInsertDiscFormMaker maker;
        {
            QMutexLocker lock(&makerLock());
            // Copied under the lock and called without it, so an open form does not block a thread
            // that sets or tests the maker.
            maker = insertDiscFormMaker();
        }
        if (!maker)
            return false;
        if (OnBeforeShowMessage)
            OnBeforeShowMessage(this);
        const bool again = maker(*this);
        if (OnAfterShowMessage)
            OnAfterShowMessage(this);
        if (!again)
            return false;
    }
    return true;
}

// Stores the disc's sizes for the room check in RunCycle. Without a disc it marks the job
// cancelled and leaves the sizes alone, so callers must test Canceled afterwards.
void TKovDiscBurner::ScanDisc()
{
    const TBurnDiscStatus status = GetDiscStatus();
    if (status == bdNoDevice)
        throw EKovDiscBurnerIMAPIException(noBurnerText(), 3);
    if (status != bdDiscReady && !WaitForDisc()) {
        Set(dbsCanceled, true);
        return;
    }
    TDiscMediaInfo info = fRecorders[size_t(fCurrentRecorder)].Examine();
    StatusOf(info);
    // Blocks in use count towards the whole size: a session starting at block 1000 with 9000 free
    // gives a size of 10000 blocks and a free space of 9000.
    fDiscSize = (info.StartBlock + info.FreeBlocks) * DiscBlockSize;
    fFreeSpace = info.FreeBlocks * DiscBlockSize;
}

// Starts a job and is called again by DiscSucceeded for each further disc. It returns once the
// thread is signalled; results arrive through the events.
void TKovDiscBurner::Burn()
{
    if (fRecorders.empty()) {
        if (!SilentMode())
            ShowMessage(noBurnerText(), true);
        if (OnCancel)
            OnCancel(this);
        return;
    }
    if (!fKovBurnerThread)
        fKovBurnerThread = std::make_unique<TKovBurnerThread>(this);
    if (GetDiscStatus() != bdDiscReady && !BurningDone() && !WaitForDisc()) {
        // The cancel event fires here, not once more from the thread.
        if (!fKovBurnerThread->Running())
            fKovBurnerThread->fCancelFired = true;
        Cancel();
        if (OnCancel)
            OnCancel(this);
        return;
    }
    if (!Canceled()) {
        try {
            ScanDisc();
            TKovBurnerThread& thread = *fKovBurnerThread;
            const QString withoutDrive = TPath::ExtractFullPathWithoutDrive(fRootPath);
            // A root path that is not empty gets a closing delimiter, while an empty one stays
            // empty.
            thread.fRootPath = withoutDrive.isEmpty() || withoutDrive.endsWith(u'/') ? withoutDrive
                                                                                     : withoutDrive + u'/';
            thread.fPreserveDirectoryLevel = fPreserveDirectoryLevel;
            thread.fVolumeName = fDiscName;
            thread.fFinalizeDisc = Finalize();
            thread.fFileSystem = fFileSystem;
            thread.fDiscRecorderString = CurrentRecorderId();
        } catch (...) {
            // A scan that throws ends as a cancel. A thread already waiting for its next disc is
            // woken by it and finishes the job.
            Cancel();
        }
    }
    if (Canceled())
        return;
    // Started for the first disc only; for later ones the same thread is still waiting, and the
    // signal below is enough.
    if (!fKovBurnerThread->Started())
        fKovBurnerThread->Start();
    fKovBurnerThread->Signal();
}

void TKovDiscBurner::Cancel()
{
    Set(dbsCanceled, true);
    // A thread at work notices the flag at its next check, but one waiting for the next disc needs
    // the signal to act on it.
    if (fKovBurnerThread)
        fKovBurnerThread->Signal();
}

void TKovDiscBurner::EjectMedia()
{
    if (fCurrentRecorder >= 0)
        fRecorders[size_t(fCurrentRecorder)].EjectMedia();
}

void TKovDiscBurner::WaitForThread()
{
    // The step to a next disc runs on the main thread: waiting there keeps
    // delivering it, or the thread would wait for it for ever.
    if (MainThread::IsMainThread())
        while (ThreadRunning())
            TSystem::Delay(10, true);
    // On other threads than the main one this join is the whole wait.
    if (fKovBurnerThread)
        fKovBurnerThread->Wait();
}

bool TKovDiscBurner::ThreadRunning() const
{
    return fKovBurnerThread && fKovBurnerThread->Running();
}

void TKovDiscBurner::ShowMessage(const QString& message, bool error)
{
    if (OnBeforeShowMessage)
        OnBeforeShowMessage(this);
    TDialog::Show(message, error ? TKovDialogType::dtError : TKovDialogType::dtInformation, {dbOk}, drOk);
    if (OnAfterShowMessage)
        OnAfterShowMessage(this);
}

// Queues an event to the main thread. The handler is looked up when the call is delivered, so one
// set or removed in the meantime counts, and the caller does not wait for it.
void TKovDiscBurner::Notify(const TDiscBurnerNotifyEvent TKovDiscBurner::*event)
{
    MainThread::Queue([self = fSelf, event] {
        TKovDiscBurner* burner = *self;
        if (burner && burner->*event)
            (burner->*event)(burner);
    });
}

void TKovDiscBurner::HandleError(int code, const QString& message)
{
    // The failure stays readable after the event: the caller answers it.
    fErrorCode = code;
    fErrorMessage = message;
    // Both states change before the event is queued, so its handler finds the burner no longer
    // busy.
    Set(dbsBusy, false);
    Set(dbsBurningDone, true);
    MainThread::Queue([self = fSelf, code, message] {
        TKovDiscBurner* burner = *self;
        if (burner && burner->OnError)
            burner->OnError(burner, message, quint32(code));
    });
}
