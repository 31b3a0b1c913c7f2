#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class TKovFileStream;

// A read-only window that slides over a file. A mapped page of a file that
// another process shortens kills the reader with SIGBUS, and every file read
// here can change meanwhile, so a view is a buffer filled with pread; the
// window rules of a mapping stay (view starts are multiples of the page size).
class IMemoryMappedFile {
public:
    virtual ~IMemoryMappedFile() = default;
    virtual qint64 Size() const = 0;
    virtual quint32 ActualWindowSize() const = 0;
    virtual bool IsEOF() const = 0;
    virtual const uchar* WindowPointer() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual bool OperationsTerminated() const = 0;
    virtual void TerminateOperations() = 0;
};

class IReadOnlyMemoryMappedFile : public IMemoryMappedFile {
public:
    virtual qint64 WindowPosition() const = 0;
    // The position last asked for, before it was aligned down to a view start.
    virtual qint64 RequestedPosition() const = 0;
    virtual quint32 WindowSize() const = 0;
    virtual bool AutoAlignOffset() const = 0;
    virtual TKovFileStream* FileStream() const = 0;
    virtual void SetWindowPosition(qint64 pPosition) = 0;
    virtual void SetWindowSize(quint32 pSize) = 0;
    virtual void SetAutoAlignOffset(bool pValue) = 0;
};
using IReadOnlyMemoryMappedFilePtr = std::shared_ptr<IReadOnlyMemoryMappedFile>;

class TMemoryMappedFileBase : public IReadOnlyMemoryMappedFile {
public:
    qint64 Size() const override { return fSize; }
    quint32 ActualWindowSize() const override { return fActualWindowSize; }
    bool IsEOF() const override { return fEOF; }
    const uchar* WindowPointer() const override;
    bool ReadOnly() const override { return true; }
    bool OperationsTerminated() const override { return fOperationsTerminated; }
    void TerminateOperations() override { fOperationsTerminated = true; }

protected:
    quint32 fActualWindowSize = 0;
    bool fEOF = false;
    qint64 fSize = 0;
    QByteArray fView;
    bool fHasView = false;
    std::atomic_bool fOperationsTerminated = false;
};

class TReadOnlyMemoryMappedFile : public TMemoryMappedFileBase {
public:
    // Opens the file itself. With pKeepLastAccessTime its last-access time
    // is left as it was (O_NOATIME where allowed, else restored at the end;
    // a refusal never fails a read). With pIgnorePreamble the window starts
    // behind a byte-order mark (aligned down, so at 0 with AutoAlignOffset).
    TReadOnlyMemoryMappedFile(const QString& pFileName, bool pKeepLastAccessTime, quint32 pWindowSize,
                              bool pIgnorePreamble);
    // Wraps an open descriptor; with pOwnsHandle it is closed at the end.
    TReadOnlyMemoryMappedFile(int pFileHandle, bool pKeepLastAccessTime, quint32 pWindowSize,
                              bool pOwnsHandle);
    // Reads an open stream from pPreambleLength on; with pOwnsStream the
    // stream is freed at the end.
    TReadOnlyMemoryMappedFile(TKovFileStream* pFileStream, quint32 pWindowSize, qint32 pPreambleLength,
                              bool pOwnsStream);
    ~TReadOnlyMemoryMappedFile() override;
    TReadOnlyMemoryMappedFile(const TReadOnlyMemoryMappedFile&) = delete;
    TReadOnlyMemoryMappedFile& operator=(const TReadOnlyMemoryMappedFile&) = delete;

    qint64 WindowPosition() const override { return fOffset; }
    qint64 RequestedPosition() const override { return fRequested; }
    // A position at or past the file's present end is EOF; any other is
    // aligned down (or refused when AutoAlignOffset is off) and read.
    void SetWindowPosition(qint64 pPosition) override;
    quint32 WindowSize() const override { return fWindowSize; }
    // Raises EInvalidArgumentValue for a size above the file's size.
    void SetWindowSize(quint32 pSize) override;
    bool AutoAlignOffset() const override { return fAutoAlignOffset; }
    void SetAutoAlignOffset(bool pValue) override { fAutoAlignOffset = pValue; }
    TKovFileStream* FileStream() const override { return fStream; }
    quint32 AllocationGranularity() const { return fAllocationGranularity; }

private:
    void Init(TKovFileStream* pFileStream, quint32 pWindowSize, qint32 pPreambleLength, bool pOwnsStream);
    void KeepLastAccessTime();
    void MapWindow();
    qint64 PresentSize() const;

    TKovFileStream* fStream = nullptr;
    int fHandle = -1;
    qint64 fOffset = 0;
    qint64 fRequested = 0;
    quint32 fWindowSize = 0;
    bool fAutoAlignOffset = true;
    quint32 fAllocationGranularity = 0;
    bool fFreeFileStreamInDestructor = false;
    // The last-access time to put back when O_NOATIME was refused.
    bool fRestoreAccessTime = false;
    qint64 fAccessSeconds = 0;
    long fAccessNanoseconds = 0;
};
