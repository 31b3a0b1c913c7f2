/*
 * Collects UTF-8 text in a buffer and passes it on in blocks, either to a report file or to a byte
 * array in memory. Write fills the buffer, Flush empties it through WriteBytes, and Close must be
 * called to commit a file.
 */
#include "ExportTextWriter.h"

#include "Exceptions.h"
#include "SysErrors.h"

#include <QFileInfo>

#include <cerrno>

namespace {
// Large blocks: a report of every file is tens of megabytes.
constexpr int BufferSize = 64 * 1024;

// Reads errno before anything else can change it. Callers set it to 0 before the operation, so a
// stale code is not reported; 0 falls back to CANTWRITE.
[[noreturn]] void raiseFor(const QString& pFileName)
{
    const int error = errno;
    throw EOSError::CreateWithPath(error ? WinErrorFromErrno(error) : WinError::CANTWRITE, pFileName);
}
} // namespace

TExportTextWriter::TExportTextWriter(const QString& pFileName, bool pAppend)
    : fFileName(pFileName), fFile(std::make_unique<TReportFile>(pFileName))
{
    QString error;
    errno = 0;
    if (!fFile->Open(error, pAppend)) {
        const int code = errno;
        throw EOSError::CreateWithPath(code ? WinErrorFromErrno(code) : WinError::ACCESS_DENIED, pFileName);
    }
    // Write appends first and flushes afterwards, so the buffer can grow past one block by the
    // length of a text.
    fBuffer.reserve(BufferSize * 2);
    if (fFile->Device().size() == 0)
        fBuffer.append("\xEF\xBB\xBF");
}

TExportTextWriter::TExportTextWriter(QByteArray* pTarget) : fTarget(pTarget) {}

TExportTextWriter::~TExportTextWriter()
{
    // An unfinished writer is dropped without flushing: its failure would
    // have nowhere to go, and the target keeps its old content.
}

void TExportTextWriter::Write(const QString& pText)
{
    fBuffer.append(pText.toUtf8());
    if (fBuffer.size() >= BufferSize)
        Flush();
}

void TExportTextWriter::WriteBytes(const char* pData, qint64 pSize)
{
    if (fTarget) {
        fTarget->append(pData, pSize);
        return;
    }
    if (!fFile || !fFile->Device().isOpen())
        throw EOSError("The file \"" + fFileName + "\" is not open.", WinError::INVALID_HANDLE);
    // A device may take fewer bytes than offered, so the rest is offered again until all are gone.
    while (pSize > 0) {
        errno = 0;
        const qint64 written = fFile->Device().write(pData, pSize);
        if (written <= 0)
            raiseFor(fFileName);
        pData += written;
        pSize -= written;
    }
}

void TExportTextWriter::Flush()
{
    if (fBuffer.isEmpty())
        return;
    // The buffer is emptied also when the write fails, and keeps its
    // capacity for the next block.
    struct TEmptied {
        QByteArray& Buffer;
        ~TEmptied() { Buffer.resize(0); }
    } emptied{fBuffer};
    WriteBytes(fBuffer.constData(), fBuffer.size());
}

void TExportTextWriter::Close()
{
    Flush();
    if (!fFile || !fFile->Device().isOpen())
        return;
    QString error;
    errno = 0;
    if (!fFile->Commit(error))
        raiseFor(fFileName);
}

qint64 TExportTextWriter::Size()
{
    if (fTarget)
        return fTarget->size() + fBuffer.size();
    // Buffered bytes must reach the device first, or its size would leave them out.
    Flush();
    return fFile ? fFile->Device().size() : 0;
}

void TExportTextWriter::Truncate(qint64 pSize)
{
    if (fTarget) {
        Flush();
        fTarget->truncate(pSize);
        return;
    }
    // Flushing first lets the cut apply to buffered text too; otherwise that text would be added
    // after the cut.
    Flush();
    errno = 0;
    if (!fFile || !static_cast<QFile&>(fFile->Device()).resize(pSize))
        raiseFor(fFileName);
}
