#pragma once

#include "DiscImage.h"
#include "DiscRecorder.h"
#include "Exceptions.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

enum TDiscBurnerState : quint8 {
    dbsFinalize,
    dbsCanceled,
    dbsBurningDone,
    dbsBusy,
    dbsSilentMode,
};

enum TBurnProgressStatus : quint8 {
    bpsJobStarted,
    bpsImageFileStarted,
    bpsBurningStarted,
    bpsDiscSucceeded,
    bpsJobSucceeded,
    bpsError,
    bpsCanceled,
};

enum TBurn_Media_Task : quint8 {
    bmBURN_MEDIA_TASK_FILE_SYSTEM,
    bmBURN_MEDIA_TASK_WRITING,
    bmBURN_MEDIA_TASK_FORMAT_DISC,
};

struct TBurnProgressDataRecord {
    QString fUniqueRecorderId;
    QString fStatusMessage;
    TBurn_Media_Task fBurnMediaTask = bmBURN_MEDIA_TASK_FILE_SYSTEM;
    quint32 fProgress = 0;
    quint32 fElapsedTime = 0;
    quint32 fRemainingTime = 0;
    quint32 fTotalTime = 0;
    quint32 fPathsAdded = 0;
    quint32 fTotalPaths = 0;
    quint32 fCurrentAction = 0;
    quint32 fStartLba = 0;
    quint32 fSectorCount = 0;
    quint32 fLastReadLba = 0;
    quint32 fLastWrittenLba = 0;
};

// A failure of the burn job itself ("No paths to burn").
class EKovDiscBurnerBurnException : public Exception {
public:
    using Exception::Exception;
};

// The recorder library is missing or no recorder exists. Kinds: 1 the
// library cannot be set up, 2 a recorder cannot be opened, 3 no recorder.
class EKovDiscBurnerIMAPIException : public Exception {
public:
    EKovDiscBurnerIMAPIException(const QString& message, int errorCode);
    int ErrorCode() const { return fErrorCode; }
    int HelpContext() const { return 0; }
    // The error box about the burn component, with the message below it.
    static void ShowErrorWithDownloadLink(const QString& message);

private:
    int fErrorCode;
};

// An item of the image that cannot be read; carries its path.
class EKovCommonDiscBurnerImageExeption : public EOSError {
public:
    EKovCommonDiscBurnerImageExeption(const QString& message, quint32 errorCode, const QString& path);
    const QString& Path() const { return fPath; }

private:
    QString fPath;
};

class TKovDiscBurner;
using TDiscBurnItemEvent = std::function<void(TKovDiscBurner* sender, const QString& fileName, quint32 errorCode)>;
using TDiscBurnerNotifyEvent = std::function<void(TKovDiscBurner* sender)>;

class IDiscBurner {
public:
    virtual ~IDiscBurner() = default;
    virtual void Reset() = 0;
    virtual void AddPath(const QString& path) = 0;
    virtual void AddPaths(const QStringList& paths) = 0;
    virtual void Burn() = 0;
    virtual quint32 GetCurrentProgress() const = 0;
    virtual TBurnDiscStatus GetDiscStatus() = 0;
    virtual qint64 GetFreeSpace() const = 0;
};

// Writes files and folders as a data disc on a recorder: a drive of this
// machine or an image file. A new disc gets UDF (bridged with ISO 9660 and
// Rock Ridge) unless ISO 9660 is chosen; a written disc that is grown keeps
// its ISO 9660 file system. The disc is written on a thread of the burner;
// the item event comes from that thread, every other event from the main
// thread.
class TKovDiscBurner : public IDiscBurner {
public:
    explicit TKovDiscBurner(bool silentMode);
    ~TKovDiscBurner() override;
    TKovDiscBurner(const TKovDiscBurner&) = delete;
    TKovDiscBurner& operator=(const TKovDiscBurner&) = delete;

    // ---- IDiscBurner ----
    void Reset() override;
    void AddPath(const QString& path) override;
    void AddPaths(const QStringList& paths) override;
    void Burn() override;
    quint32 GetCurrentProgress() const override;
    TBurnDiscStatus GetDiscStatus() override;
    qint64 GetFreeSpace() const override { return fFreeSpace; }

    void Cancel();
    // Waits for a writable disc (the insert-disc form) and reads its size.
    // Raises EKovDiscBurnerIMAPIException (kind 3) without recorder; sets
    // the canceled state when the form was cancelled.
    void ScanDisc();
    void EjectMedia();
    // Waits until the burner's thread has ended.
    void WaitForThread();
    bool ThreadRunning() const;

    bool SilentMode() const { return Has(dbsSilentMode); }
    void SetSilentMode(bool value) { Set(dbsSilentMode, value); }
    bool BurningDone() const { return Has(dbsBurningDone); }
    bool Busy() const { return Has(dbsBusy); }
    bool Canceled() const { return Has(dbsCanceled); }
    bool Finalize() const { return Has(dbsFinalize); }
    // Whether a written disc that is not closed (write-once media left open,
    // overwritable media and images with a file system) counts as ready: the
    // job's items then join its file system in a new session. Off by default:
    // the burner waits for a blank disc.
    bool AppendToWrittenDisc() const { return fAppendToWrittenDisc; }
    void SetAppendToWrittenDisc(bool value) { fAppendToWrittenDisc = value; }
    // The file system of a new disc (UDF by default).
    TDiscFileSystem FileSystem() const { return fFileSystem; }
    void SetFileSystem(TDiscFileSystem value) { fFileSystem = value; }
    void SetFinalize(bool value) { Set(dbsFinalize, value); }
    bool DiscIsEmpty() { return GetDiscStatus() == bdDiscReady; }
    QString StatusMessage() const;
    bool BurnerExists() const { return !fRecorders.empty(); }
    void SetRequiredSpace(qint64 value) { fRequiredSpace = value; }
    qint64 RequiredSpace() const { return fRequiredSpace; }
    // -1 while the required space or the disc size is unknown.
    int EstimatedDiscCount() const;
    qint64 DiscSize() const { return fDiscSize; }
    quint32 DiscsBurned() const { return fDiscsBurned; }
    QString DiscName() const { return fDiscName; }
    void SetDiscName(const QString& value) { fDiscName = value; }
    QString RootPath() const { return fRootPath; }
    void SetRootPath(const QString& value) { fRootPath = value; }
    int PreserveDirectoryLevel() const { return fPreserveDirectoryLevel; }
    void SetPreserveDirectoryLevel(int value) { fPreserveDirectoryLevel = value; }
    QString AdvancedDiscInfo() const { return fAdvancedDiscInfo; }
    // The failure of the last job (kept after the error event).
    int ErrorCode() const { return fErrorCode; }
    QString ErrorMessage() const { return fErrorMessage; }

    // ---- recorders ----
    QStringList RecorderIds() const;
    QString CurrentRecorderId() const;
    // Makes the recorder current (adding it when the scan did not list it)
    // and the only one the burner waits for.
    void SelectRecorder(const QString& uniqueId);
    // Looks at the recorders again; true when one holds a ready disc (it
    // becomes the current one).
    bool TestRecorders();
    // The lines of the insert-disc form.
    QStringList InsertDiscLines() const;

    static QString BurnProgressStatusToString(TBurnProgressStatus status);

    // The insert-disc form: answers true to test the recorders again (a disc
    // was inserted), false for Cancel. Registered by the GUI at start; without
    // one, and in silent mode, the burner does not wait.
    using TInsertDiscFormMaker = std::function<bool(TKovDiscBurner& burner)>;
    static void SetInsertDiscFormMaker(TInsertDiscFormMaker maker);
    static bool HasInsertDiscFormMaker();

    TDiscBurnerNotifyEvent OnAfterShowMessage;
    TDiscBurnerNotifyEvent OnBeforeShowMessage;
    TDiscBurnerNotifyEvent OnCancel;
    TDiscBurnerNotifyEvent OnDiscSucceeded;
    TDiscBurnerNotifyEvent OnImageFileStarted;
    TDiscBurnerNotifyEvent OnBurningStarted;
    TDiscBurnItemEvent OnError;
    TDiscBurnerNotifyEvent OnJobSucceeded;
    TDiscBurnerNotifyEvent OnJobStarted;
    TDiscBurnerNotifyEvent OnBeforeTerminate;
    TDiscBurnerNotifyEvent OnAfterTerminate;
    TDiscBurnItemEvent OnBurningItem;

private:
    class TKovBurnerThread;
    friend class TKovBurnerThread;

    bool Has(TDiscBurnerState state) const { return (fState.load() >> state) & 1u; }
    void Set(TDiscBurnerState state, bool value);
    void BuildRecorderList();
    // Loops the insert-disc form until a disc is ready; false for Cancel.
    bool WaitForDisc();
    void ShowMessage(const QString& message, bool error);
    // Runs the event on the main thread while the burner lives.
    void Notify(const TDiscBurnerNotifyEvent TKovDiscBurner::*event);
    void HandleError(int code, const QString& message);
    // The status a look at a recorder gives, a written disc counted as ready
    // where growing it is wanted (the info's status and text follow).
    TBurnDiscStatus StatusOf(TDiscMediaInfo& info) const;
    // On the main thread after a disc of a job that goes on: fires the
    // event; a handler that reset the burner gets the next disc burned.
    void DiscSucceeded();

    std::atomic<quint8> fState{0};
    int fPreserveDirectoryLevel = 1;
    QString fRootPath;
    std::atomic<quint32> fProgress{0};
    qint64 fDiscSize = 0;
    qint64 fFreeSpace = 0;
    qint64 fRequiredSpace = 0;
    std::atomic<quint32> fDiscsBurned{0};
    QString fErrorMessage;
    int fErrorCode = 0;
    QString fDiscName;
    QString fAdvancedDiscInfo;
    std::vector<TDiscRecorder> fRecorders;
    int fCurrentRecorder = -1;
    bool fRecorderChosen = false;
    bool fAppendToWrittenDisc = false;
    TDiscFileSystem fFileSystem = TDiscFileSystem::Udf;
    // The job goes on to a further disc, which must be a new one.
    bool fNextDisc = false;
    std::unique_ptr<TKovBurnerThread> fKovBurnerThread;
    // Cleared when the burner goes, so that events queued for the main
    // thread find no burner.
    std::shared_ptr<TKovDiscBurner*> fSelf;
};
