/*
 * Reads and writes files through a POSIX descriptor while the object keeps the position itself:
 * transfers use pread and pwrite, which do not move the descriptor's own offset. The text calls
 * sit on top of Read and Write, either passing bytes through or converting them with the stream's
 * Encoding. The line readers share one template that takes a single unit at a time. Failed opens,
 * transfers and size calls raise, but the line template turns exceptions into -1. The operation
 * log at the end writes its lines through the same wide-string calls and counts the outcomes.
 */
#include "Streams.h"

#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "Path.h"
#include "SysErrors.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray TStreamEncoding::Preamble() const
{
    if (!WithPreamble)
        return QByteArray();
    switch (Encoding) {
    case QStringConverter::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case QStringConverter::Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case QStringConverter::Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    // Other encodings have an empty preamble; writing it transfers no bytes and leaves the
    // position at 0.
    default:
        return QByteArray();
    }
}

QByteArray TStreamEncoding::Encode(const QString& pText) const
{
    // The encoder is new for each call, so a surrogate pair split over two calls is not joined.
    QStringEncoder encoder(Encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(pText);
}

int DetectPreambleLength(const uchar* pHead, int pLength)
{
    // The length is tested before the bytes, so a short head is not read past its end.
    if (pLength >= 3 && pHead[0] == 0xEF && pHead[1] == 0xBB && pHead[2] == 0xBF)
        return 3;
    if (pLength >= 2 && ((pHead[0] == 0xFF && pHead[1] == 0xFE) || (pHead[0] == 0xFE && pHead[1] == 0xFF)))
        return 2;
    return 0;
}

// ---------------------------------------------------------------------------

TKovFileStream::TKovFileStream(const QString& pFileName, bool pAppend)
{
    // There is no O_APPEND here: appending works because the position starts at the current size,
    // and a later Seek makes writes land in older content.
    Open(pFileName, (pAppend ? O_RDWR : O_WRONLY) | O_CREAT | (pAppend ? 0 : O_TRUNC));
    if (pAppend)
        fPosition = Size();
}

TKovFileStream::TKovFileStream(const QString& pFileName, quint16 pMode)
{
    using namespace TFileMode;
    int flags = O_RDONLY;
    // fmCreate has its two low bits clear, so it needs a comparison of its own. Sharing bits fall
    // outside the mask: 0x0041 & 0x3 is 1, which opens write-only and later adds O_CREAT without
    // truncating.
    if (pMode == fmCreate || (pMode & 0x3) == fmOpenReadWrite)
        flags = O_RDWR;
    else if ((pMode & 0x3) == fmOpenWrite)
        flags = O_WRONLY;
    // This has to come before Open, because O_CREAT makes the file but not its folders.
    if (flags != O_RDONLY)
        IOForceDirectories(TPath::ExtractFilePath(pFileName));
    // The create value truncates as a newly created file would be empty.
    if ((pMode & 0xFF00) == fmCreate)
        flags |= O_CREAT | O_TRUNC;
    else if (flags != O_RDONLY)
        flags |= O_CREAT;
    Open(pFileName, flags);
}

TKovFileStream::TKovFileStream(int pHandle) : fHandle(pHandle)
{
    if (pHandle < 0)
        throw EOSError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QString(), SysErrorMessage(GetLastOSError())),
            GetLastOSError());
    // The stream continues at the descriptor's present offset, or at 0 when that cannot be told.
    const off_t position = ::lseek(pHandle, 0, SEEK_CUR);
    fPosition = position < 0 ? 0 : position;
}

TKovFileStream::~TKovFileStream()
{
    if (fHandle >= 0)
        ::close(fHandle);
}

void TKovFileStream::Open(const QString& pFileName, int pFlags)
{
    fFileName = pFileName;
    const QByteArray name = QFile::encodeName(TPath::GetUnicodeAPICallPath(pFileName));
    // An open interrupted by a signal is repeated. O_CLOEXEC keeps the descriptor out of programs
    // started later.
    do
        fHandle = ::open(name.constData(), pFlags | O_CLOEXEC, 0666);
    while (fHandle < 0 && errno == EINTR);
    if (fHandle < 0) {
        // The code is saved first, since building the message could change errno.
        const quint32 code = GetLastOSError();
        throw EOSError(QStringLiteral("Cannot open file \"%1\". %2").arg(pFileName, SysErrorMessage(code)),
                       code);
    }
}

qint64 TKovFileStream::Size() const
{
    struct stat st {};
    if (::fstat(fHandle, &st) != 0)
        RaiseLastOSError(fFileName);
    return st.st_size;
}

void TKovFileStream::SetSize(qint64 pSize)
{
    if (::ftruncate(fHandle, pSize) != 0)
        RaiseLastOSError(fFileName);
    // Shrinking from 100 to 40 bytes moves a position of 70 back to 40; growing leaves it alone.
    if (fPosition > pSize)
        fPosition = pSize;
}

qint64 TKovFileStream::Seek(qint64 pPosition)
{
    fPosition = qMax<qint64>(0, pPosition);
    return fPosition;
}

qint64 TKovFileStream::Read(void* pBuffer, qint64 pCount)
{
    qint64 done = 0;
    auto* out = static_cast<char*>(pBuffer);
    while (done < pCount) {
        // pread may deliver less than asked, so the loop goes on behind the bytes already read
        // until the count is met or 0 marks the end. The position moves only after the loop, so an
        // exception leaves it at the start.
        const ssize_t n = ::pread(fHandle, out + done, size_t(pCount - done), fPosition + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseLastOSError(fFileName);
        if (n == 0)
            break;
        done += n;
    }
    fPosition += done;
    return done;
}

qint64 TKovFileStream::Write(const void* pBuffer, qint64 pCount)
{
    qint64 done = 0;
    const auto* in = static_cast<const char*>(pBuffer);
    while (done < pCount) {
        // If a later round fails, the position stays at the start although earlier rounds have
        // already changed the file.
        const ssize_t n = ::pwrite(fHandle, in + done, size_t(pCount - done), fPosition + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseLastOSError(fFileName);
        done += n;
    }
    fPosition += done;
    return done;
}

qint64 TKovFileStream::WriteAnsiString(const QByteArray& pString)
{
    return Write(pString);
}

qint64 TKovFileStream::WriteAnsiStringLine(const QByteArray& pString)
{
    return Write(pString) + Write(QByteArray("\r\n", 2));
}

qint64 TKovFileStream::WriteWideString(const QString& pString, bool pUseBOM)
{
    // Testing the position keeps a second mark out of a log reopened for appending. Empty text
    // still gets the preamble at position 0.
    if (pUseBOM && fPosition == 0)
        Write(Encoding.Preamble());
    if (pString.isEmpty())
        return 0;
    return Write(Encoding.Encode(pString));
}

qint64 TKovFileStream::WriteWideStringLine(const QString& pString, bool pUseBOM)
{
    const qint64 text = WriteWideString(pString, pUseBOM);
    // The line end goes through Encoding too: "ab" in UTF-16LE returns 4 + 4 = 8 bytes.
    return text + WriteWideString(QStringLiteral("\r\n"), true);
}

qint64 TKovFileStream::ReadAnsiString(QByteArray& pString, bool pFromPosition)
{
    if (!pFromPosition)
        Seek(0);
    // A position beyond the end gives 0 here instead of a negative size.
    const qint64 remaining = qMax<qint64>(0, Size() - fPosition);
    pString.resize(remaining);
    const qint64 got = Read(pString.data(), remaining);
    pString.truncate(got);
    return got;
}

qint64 TKovFileStream::ReadWideString(QString& pString, bool pFromPosition)
{
    if (!pFromPosition)
        Seek(0);
    // Counted in two-byte units: with 7 bytes left, 3 units are read and the odd byte stays
    // unread. The result is still in bytes, here 6.
    const qint64 remaining = qMax<qint64>(0, Size() - fPosition) / 2;
    pString.resize(remaining);
    const qint64 got = Read(pString.data(), remaining * 2);
    pString.truncate(got / 2);
    return got;
}

namespace {

// One line of units of type T: LF or CR LF ends it, a lone CR stays.
template <typename T, typename S> int ReadUnitLine(TKovFileStream& pStream, S& pText)
{
    pText.clear();
    try {
        int count = 0;
        bool any = false;
        T unit{};
        bool pending = false; // a unit read ahead after a CR
        for (;;) {
            // A last line without an end is still returned; -1 comes only when not a single unit
            // was read.
            if (!pending && pStream.Read(&unit, sizeof(T)) != qint64(sizeof(T)))
                return any ? count : -1;
            pending = false;
            any = true;
            if (unit == T('\n'))
                return count;
            if (unit == T('\r')) {
                T next{};
                if (pStream.Read(&next, sizeof(T)) != qint64(sizeof(T))) {
                    pText.append(unit);
                    return count + 1;
                }
                if (next == T('\n'))
                    return count;
                // The CR was not part of a line end, so it is kept and the unit behind it goes
                // through the loop again. For a, CR, b, LF the text is those first three units and
                // the result 3; for CR, CR, LF the second CR joins the LF and one CR stays.
                pText.append(unit);
                ++count;
                unit = next;
                pending = true;
                continue;
            }
            pText.append(unit);
            ++count;
        }
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

int TKovFileStream::ReadAnsiStringLine(QByteArray& pString)
{
    return ReadUnitLine<char>(*this, pString);
}

QByteArray TKovFileStream::ReadAnsiStringLine()
{
    QByteArray line;
    // The count is dropped, so an empty line and the end of the stream look the same to the
    // caller.
    ReadAnsiStringLine(line);
    return line;
}

int TKovFileStream::ReadWideStringLine(QString& pString)
{
    return ReadUnitLine<char16_t>(*this, pString);
}

int TKovFileStream::ReadLine(QString& pString)
{
    if (fPosition == 0) {
        // The read moves the position by up to four bytes, so the Seek puts it back to just behind
        // the mark, or to 0 without one. The mark is only skipped; it does not change Encoding.
        uchar head[4] = {65, 65, 65, 65};
        const qint64 got = Read(head, 4);
        Seek(DetectPreambleLength(head, int(got)));
    }
    QByteArray bytes;
    int result;
    switch (Encoding.Encoding) {
    case QStringConverter::Utf16LE:
        return ReadWideStringLine(pString);
    case QStringConverter::Utf8:
        // The result counts bytes before decoding, so a line holding one two-byte UTF-8 character
        // returns 2.
        result = ReadAnsiStringLine(bytes);
        pString = QString::fromUtf8(bytes);
        return result;
    case QStringConverter::Latin1:
    case QStringConverter::System:
        result = ReadAnsiStringLine(bytes);
        pString = QString::fromLocal8Bit(bytes);
        return result;
    default:
        throw Exception(QStringLiteral("Unknown Encoding ") +
                        QString::fromLatin1(QStringConverter::nameForEncoding(Encoding.Encoding)));
    }
}

bool TKovFileStream::ContentEquals(TKovFileStream& pOther)
{
    const qint64 size = Size();
    if (size != pOther.Size())
        return false;
    constexpr qint64 block = 2 * 1024 * 1024;
    QByteArray mine(block, Qt::Uninitialized);
    QByteArray theirs(block, Qt::Uninitialized);
    Seek(0);
    pOther.Seek(0);
    while (fPosition < size) {
        // The last block is cut to the rest: 5 MiB are compared as 2, 2 and 1 MiB.
        const qint64 want = qMin(block, size - fPosition);
        if (Read(mine.data(), want) != want || pOther.Read(theirs.data(), want) != want)
            return false;
        if (memcmp(mine.constData(), theirs.constData(), size_t(want)) != 0)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

void TKOVFileOperationLogFileStream::LogZippedFileEvent(const QString& pItem)
{
    QString quoted = pItem;
    if (!quoted.startsWith(QLatin1Char('"')))
        quoted.prepend(QLatin1Char('"'));
    // The size test covers an item that is a lone quote, which would otherwise count as its own
    // closing quote; an empty item becomes two quotes.
    if (quoted.size() < 2 || !quoted.endsWith(QLatin1Char('"')))
        quoted.append(QLatin1Char('"'));
    WriteWideStringLine(quoted, true);
    ++fAffectedFiles;
}

void TKOVFileOperationLogFileStream::LogBuringFile(const QString& pFileName, quint32 pErrorCode)
{
    if (pErrorCode != 0) {
        WriteWideStringLine(QStringLiteral("Failed to burn file \"%1\". Error: %2")
                                .arg(pFileName, SysErrorMessage(pErrorCode)),
                            true);
        ++fFailedFiles;
        return;
    }
    // A burned file is logged and counted like a zipped one.
    LogZippedFileEvent(pFileName);
}

void TKOVFileOperationLogFileStream::LogSkippedFileEvent(const QString& /*pFileName*/)
{
    WriteWideStringLine(QStringLiteral("Operation canceled by user!"), true);
    ++fFailedFiles;
}
