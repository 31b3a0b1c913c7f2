#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <atomic>

// File modes: the access in the low bits, sharing bits (accepted and
// ignored here: POSIX files are never locked against other openers) and
// the create value.
namespace TFileMode {
constexpr quint16 fmOpenRead = 0x0000;
constexpr quint16 fmOpenWrite = 0x0001;
constexpr quint16 fmOpenReadWrite = 0x0002;
constexpr quint16 fmShareDenyNone = 0x0040;
constexpr quint16 fmCreate = 0xFF00;
} // namespace TFileMode

// The text encoding of a stream: the converter's encoding and whether it
// has a byte-order mark as its preamble.
struct TStreamEncoding {
    QStringConverter::Encoding Encoding = QStringConverter::Utf8;
    bool WithPreamble = true;

    static TStreamEncoding UTF8() { return {QStringConverter::Utf8, true}; }
    // UTF-8 whose preamble is empty.
    static TStreamEncoding UTF8NoBOM() { return {QStringConverter::Utf8, false}; }
    static TStreamEncoding UTF16LE() { return {QStringConverter::Utf16LE, true}; }
    static TStreamEncoding Latin1() { return {QStringConverter::Latin1, false}; }
    QByteArray Preamble() const;
    QByteArray Encode(const QString& pText) const;
};

// The file stream the system reads and writes its own files with: a file
// descriptor with a position, missing folders created, a text encoding for
// the wide-string operations, and a stop flag for long readers.
class TKovFileStream {
public:
    // Opens an existing file for writing (read-write when appending) and
    // positions at its end when appending, else truncates it; a missing file
    // is created.
    TKovFileStream(const QString& pFileName, bool pAppend);
    // A file mode of TFileMode; a mode other than read creates missing
    // folders, a writing mode creates a missing file. Raises EOSError naming
    // the file when it cannot be opened.
    TKovFileStream(const QString& pFileName, quint16 pMode);
    // Takes an open descriptor (and closes it at the end). -1 raises the
    // open error with an empty name.
    explicit TKovFileStream(int pHandle);
    virtual ~TKovFileStream();
    TKovFileStream(const TKovFileStream&) = delete;
    TKovFileStream& operator=(const TKovFileStream&) = delete;

    int Handle() const { return fHandle; }
    // Gives the descriptor up: the stream no longer closes it.
    int ReleaseHandle()
    {
        const int handle = fHandle;
        fHandle = -1;
        return handle;
    }
    const QString& FileName() const { return fFileName; }
    qint64 Size() const;
    void SetSize(qint64 pSize);
    qint64 Position() const { return fPosition; }
    // Sets the position (beyond the end is allowed, as for any file).
    qint64 Seek(qint64 pPosition);
    // Bytes read at the position (fewer only at the end); raises EOSError.
    qint64 Read(void* pBuffer, qint64 pCount);
    // Writes all bytes at the position; raises EOSError.
    qint64 Write(const void* pBuffer, qint64 pCount);
    qint64 Write(const QByteArray& pBytes) { return Write(pBytes.constData(), pBytes.size()); }

    TStreamEncoding Encoding = TStreamEncoding::UTF8();

    qint64 WriteAnsiString(const QByteArray& pString);
    qint64 WriteAnsiStringLine(const QByteArray& pString);
    // With pUseBOM at position 0 the encoding's preamble goes first (not
    // counted). Returns the bytes of the text written.
    qint64 WriteWideString(const QString& pString, bool pUseBOM);
    qint64 WriteWideStringLine(const QString& pString, bool pUseBOM);
    // Everything from the position (from 0 unless pFromPosition) to the end.
    qint64 ReadAnsiString(QByteArray& pString, bool pFromPosition = true);
    qint64 ReadWideString(QString& pString, bool pFromPosition = true);
    // One line without its end (LF or CR LF; a lone CR stays in the text):
    // the units appended, -1 at the end of the stream or on a read error.
    int ReadAnsiStringLine(QByteArray& pString);
    QByteArray ReadAnsiStringLine();
    int ReadWideStringLine(QString& pString);
    // A line decoded by Encoding, skipping a byte-order mark at position 0.
    int ReadLine(QString& pString);

    void TerminateOperations() { fOperationsTerminated = true; }
    bool OperationsTerminated() const { return fOperationsTerminated; }

    // Same size and the same bytes. A short read on either side (a file
    // that changed meanwhile) is "not equal". Both positions stay where the
    // comparison stopped.
    bool ContentEquals(TKovFileStream& pOther);

private:
    void Open(const QString& pFileName, int pFlags);

    int fHandle = -1;
    qint64 fPosition = 0;
    QString fFileName;
    std::atomic_bool fOperationsTerminated = false;
};

// The log of a file operation: one line per file and two counters.
class TKOVFileOperationLogFileStream : public TKovFileStream {
public:
    using TKovFileStream::TKovFileStream;

    void LogZippedFileEvent(const QString& pItem);
    void LogBuringFile(const QString& pFileName, quint32 pErrorCode);
    void LogSkippedFileEvent(const QString& pFileName);
    void IncFailedFiles() { ++fFailedFiles; }
    int AffectedFiles() const { return fAffectedFiles; }
    int FailedFiles() const { return fFailedFiles; }

private:
    int fAffectedFiles = 0;
    int fFailedFiles = 0;
};

// The length of the byte-order mark at the start of the bytes: 3 for UTF-8,
// 2 for UTF-16 in either order, 0 without one.
int DetectPreambleLength(const uchar* pHead, int pLength);
