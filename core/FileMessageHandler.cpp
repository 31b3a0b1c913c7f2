/*
 * Writes log lines to a file that is opened and closed again for each line, so "open" here is only
 * the flag fFileClosed. A message goes through WriteMessage, which calls OpenFile when the flag is
 * set, appends the line and then lets CheckSize retire a file that has grown too big, setting the
 * flag again. Two kinds of lock are used: a per-path lock around the file work and fFieldsLock
 * around the settings. The path lock is taken first, and fFieldsLock is held only briefly inside
 * it.
 */
#include "FileMessageHandler.h"

#include "AppPaths.h"
#include "FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One lock per log file, shared by every handler that writes it.
QMutex& fileLock(const QString& path)
{
    // Guards the table only, not the files. The table holds pointers, so a returned mutex stays
    // valid when the hash grows.
    static QMutex registryLock;
    static QHash<QString, QMutex*> locks;
    QMutexLocker lock(&registryLock);
    QMutex*& m = locks[path];
    if (!m)
        m = new QMutex; // lives as long as the process: one per distinct path
    return *m;
}

// The result keys the lock table, so "/a/../b.log" and "/b.log" must come out the same. The
// cleaning is textual; symbolic links are not resolved.
QString absolutePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Appends the bytes in one write; a new (empty) file gets the byte order mark
// first. False when the file cannot be written.
bool appendUtf8(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = FileNames::Encode(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // Mark and text are joined in one buffer so that they leave in the same write.
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size == 0)
        bytes = QByteArrayLiteral("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (left > 0) {
        // A write may take fewer bytes than asked; the loop then goes on with the rest. An
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    ::close(fd);
    return ok;
}

// The current file becomes backup 0; older backups move up one number and at
// most `count` remain.
void rotateBackups(const QString& path, int count)
{
    // Frees the highest number first. With count 3 and backups 0, 1 and 2, backup 2 is deleted,
    // then 1 becomes 2, 0 becomes 1 and the log becomes 0.
    QFile::remove(TFileMessageHandler::BackupFileName(path, count - 1));
    // Looks for the first free number from 1 up, so that backups above a gap stay where they are.
    int n = 1;
    while (n < count && QFile::exists(TFileMessageHandler::BackupFileName(path, n)))
        ++n;
    if (n >= count)
        n = count - 1;
    // Runs downwards because QFile::rename does not replace an existing file; each target must
    // have been vacated first.
    for (int i = n; i >= 1; --i)
        QFile::rename(TFileMessageHandler::BackupFileName(path, i - 1),
                      TFileMessageHandler::BackupFileName(path, i));
    QFile::rename(path, TFileMessageHandler::BackupFileName(path, 0));
}

} // namespace

TFileMessageHandler::TFileMessageHandler()
    : TFileMessageHandler(AppPaths::DataDir() + QStringLiteral("/KovSoftware.log"))
{
}

TFileMessageHandler::TFileMessageHandler(const QString& filePath) : fFilePath(absolutePath(filePath)) {}

TFileMessageHandlerModes TFileMessageHandler::GetAppend() const
{
    QMutexLocker lock(&fFieldsLock);
    return fAppend;
}

void TFileMessageHandler::SetAppend(TFileMessageHandlerModes mode)
{
    // Takes effect at the next OpenFile, not on a file already in use.
    QMutexLocker lock(&fFieldsLock);
    fAppend = mode;
}

QString TFileMessageHandler::GetFilePath() const
{
    QMutexLocker lock(&fFieldsLock);
    return fFilePath;
}

void TFileMessageHandler::SetFilePath(const QString& path)
{
    const QString full = absolutePath(path);
    QMutexLocker lock(&fFieldsLock);
    // Setting the flag for an unchanged path would make the next message reopen the file, and in
    // overwrite mode delete the lines written so far.
    if (full == fFilePath)
        return;
    fFilePath = full;
    fFileClosed = true;
}

bool TFileMessageHandler::GetPrintHeader() const
{
    QMutexLocker lock(&fFieldsLock);
    return fPrintHeader;
}

void TFileMessageHandler::SetPrintHeader(bool printHeader)
{
    QMutexLocker lock(&fFieldsLock);
    fPrintHeader = printHeader;
}

int TFileMessageHandler::GetMaxBakFileCount() const
{
    QMutexLocker lock(&fFieldsLock);
    return fMaxBakFileCount;
}

void TFileMessageHandler::SetMaxBakFileCount(int count)
{
    QMutexLocker lock(&fFieldsLock);
    fMaxBakFileCount = qMax(0, count);
}

int TFileMessageHandler::GetMaxFileSize() const
{
    QMutexLocker lock(&fFieldsLock);
    return fMaxFileSize;
}

void TFileMessageHandler::SetMaxFileSize(int megabytes)
{
    QMutexLocker lock(&fFieldsLock);
    fMaxFileSize = qBound(1, megabytes, 2047);
}

QString TFileMessageHandler::BackupFileName(const QString& path, int n)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString base = info.fileName();
    // A name that is all suffix, such as ".log", gets the number at its end: ".log.bak0". Only the
    // last suffix counts: "a.tar.gz" gives "a.tar.bak0.gz".
    if (!suffix.isEmpty() && base.size() > suffix.size() + 1)
        base.chop(suffix.size() + 1);
    else
        return path + QStringLiteral(".bak%1").arg(n);
    return info.path() + u'/' + base + QStringLiteral(".bak%1.").arg(n) + suffix;
}

void TFileMessageHandler::OpenFile(const QString& path)
{
    bool header;
    {
        QMutexLocker lock(&fFieldsLock);
        const bool exists = QFileInfo::exists(path);
        // Decided before the removal below, while it is still known whether the file existed.
        // Appending to an existing file adds no second header.
        header = fPrintHeader && (!exists || fAppend == fmhmOverwrite);
        if (exists && fAppend == fmhmOverwrite) {
            QFile f(path);
            f.setPermissions(f.permissions() | QFile::WriteOwner);
            f.remove();
        }
        // The path may have been changed since the caller read it; the flag then belongs to the
        // new file and must stay set.
        if (fFilePath == path)
            fFileClosed = false;
    }
    if (header)
        appendUtf8(path, GetMessageFormat() + QStringLiteral("\r\n"));
}

void TFileMessageHandler::WriteMessage(const QString& message, const QString& exceptionText,
                                       TMessageLevel level, const QString& category)
{
    bool closed;
    const QString path = [&] {
        QMutexLocker lock(&fFieldsLock);
        closed = fFileClosed;
        return fFilePath;
    }();
    // Taken after fFieldsLock is released, since OpenFile and CheckSize lock that one again and it
    // is not recursive.
    QMutexLocker lock(&fileLock(path));
    if (closed)
        OpenFile(path);
    appendUtf8(path, FormatLine(message, exceptionText, category, level) + QStringLiteral("\r\n"));
    // Checked under the file's lock: two writers that both crossed the
    // limit must not rotate twice.
    CheckSize(path);
}

void TFileMessageHandler::CheckSize(const QString& path)
{
    // Measured after the line is written, so a file can pass the limit by its last line. At 50 MB
    // the limit is 52428800 bytes.
    const qint64 size = QFileInfo(path).size();
    int backups;
    {
        QMutexLocker lock(&fFieldsLock);
        if (size < qint64(fMaxFileSize) * 1048576)
            return;
        backups = fMaxBakFileCount;
        if (fFilePath == path)
            fFileClosed = true;
    }
    if (backups > 0)
        rotateBackups(path, backups);
    // After a successful rotation nothing is left at this path. With no backups, or when the
    // rename failed, this deletes the full log.
    QFile::remove(path);
}
