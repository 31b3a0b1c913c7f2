#include "ExportTextWriter.h"

#include "Exceptions.h"
#include "SysErrors.h"

#include <QFileInfo>

#include <cerrno>

namespace {
// Large blocks: a report of every file is tens of megabytes.
constexpr int BufferSize = 64 * 1024;

[[noreturn]] void raiseFor(const QString& pFileName)
{
    const int error = errno;
    throw EOSError::CreateWithPath(error ? WinErrorFromErrno(error) : WinError::CANTWRITE, pFileName);
}
} // namespace

TExportTextWriter::TExportTextWriter(const QString& pFileName, bool pAppend)
    : fFileName(pFileName), fFile(std::make_unique<QFile>(pFileName))
{
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    mode |= pAppend ? QIODevice::Append : QIODevice::Truncate;
    // A device or pipe is nothing to remove; a link's file is.
    const QFileInfo before(pFileName);
    const bool regular = !before.exists() || before.isFile();
    const QString path = before.exists() ? before.canonicalFilePath() : before.absoluteFilePath();
    const qint64 held = pAppend && before.exists() ? before.size() : -1;
    errno = 0;
    if (!fFile->open(mode)) {
        const int error = errno;
        throw EOSError::CreateWithPath(error ? WinErrorFromErrno(error) : WinError::ACCESS_DENIED, pFileName);
    }
    if (regular)
        fUnfinished.emplace(path, held);
    fBuffer.reserve(BufferSize * 2);
    if (fFile->size() == 0)
        fBuffer.append("\xEF\xBB\xBF");
}

TExportTextWriter::TExportTextWriter(QByteArray* pTarget) : fTarget(pTarget) {}

TExportTextWriter::~TExportTextWriter()
{
    // An unfinished writer is closed without flushing: its failure would
    // have nowhere to go.
    if (fFile)
        fFile->close();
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
    if (!fFile || !fFile->isOpen())
        throw EOSError("The file \"" + fFileName + "\" is not open.", WinError::INVALID_HANDLE);
    while (pSize > 0) {
        errno = 0;
        const qint64 written = fFile->write(pData, pSize);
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
    if (!fFile || !fFile->isOpen())
        return;
    const auto close = [this] {
        errno = 0;
        if (!fFile->flush())
            raiseFor(fFileName);
        fFile->close();
        if (fFile->error() != QFileDevice::NoError)
            raiseFor(fFileName);
    };
    if (fUnfinished)
        fUnfinished->Complete(close);
    else
        close();
}
