/*
 * Writes a report into a hidden work file beside its target and renames it over the target only on
 * commit, so the old report stays whole until the new one is complete. Open or Prepare comes
 * first, then the writing, then Commit; destroying the object without a successful commit removes
 * the work file. Targets that exist but are not regular files are written directly, with no work
 * file and no rename. fWorkPath, fDirect and fCommitted together decide what Discard may delete.
 */
#include "ReportFile.h"

#include "UnfinishedFiles.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

QString ErrnoText(int pError)
{
    return QString::fromLocal8Bit(std::strerror(pError));
}

} // namespace

TReportFile::TReportFile(const QString& pPath)
{
    // A link is followed, so the file it names is replaced, not the link.
    const QFileInfo given(pPath);
    // The exists() test matters because canonicalFilePath() is empty for a link whose target is
    // missing.
    fTarget = given.isSymLink() && given.exists() ? given.canonicalFilePath() : pPath;
    const QFileInfo target(fTarget);
    // A missing target is not direct, so a new report also goes through a work file.
    fDirect = target.exists() && !target.isFile();
}

TReportFile::~TReportFile()
{
    Discard();
}

void TReportFile::Discard()
{
    // The caller may still read the failure's errno.
    const int error = errno;
    if (fFile && fFile->isOpen())
        fFile->close();
    // In direct mode fWorkPath is the target itself, so unlinking it would remove the device node
    // or pipe.
    if (!fDirect && !fCommitted && !fWorkPath.isEmpty()) {
        ::unlink(QFile::encodeName(fWorkPath).constData());
        fWorkPath.clear();
    }
    fUnfinished.reset();
    errno = error;
}

bool TReportFile::MakeWorkFile(QString& pError, bool pAppend)
{
    if (fDirect) {
        // Never replace a device or a pipe by a regular file.
        fWorkPath = fTarget;
        return true;
    }
    const QFileInfo target(fTarget);
    // The same folder keeps the rename within one file system. For "/tmp/out.txt" the pattern is
    // "/tmp/.out.txt.XXXXXX", whose last six characters mkostemp replaces in place.
    QByteArray pattern =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        pError = ErrnoText(errno);
        return false;
    }
    fWorkPath = QFile::decodeName(pattern);
    // Known as unfinished while it is held open, so that a stop signal from
    // now on removes it.
    fUnfinished = std::make_unique<TUnfinishedFile>(fWorkPath);
    bool ok = true;
    // Without pAppend, or with no old file, the work file starts empty.
    if (pAppend && target.isFile()) {
        // The appended report goes after a copy of the old content.
        const int in = ::open(QFile::encodeName(fTarget).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            pError = ErrnoText(errno);
            ok = false;
        }
        char buffer[64 * 1024];
        while (ok) {
            const ssize_t read = ::read(in, buffer, sizeof buffer);
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0) {
                pError = ErrnoText(errno);
                ok = false;
                break;
            }
            if (read == 0)
                break;
            // A write may take only part of the buffer: of 65536 bytes read, if 40000 are written,
            // the next pass writes 25536 from offset 40000.
            for (ssize_t done = 0; ok && done < read;) {
                const ssize_t written = ::write(fd, buffer + done, size_t(read - done));
                if (written < 0 && errno == EINTR)
                    continue;
                // Zero bytes written counts as a full disk; otherwise the loop could spin forever.
                if (written <= 0) {
                    pError = ErrnoText(written < 0 ? errno : ENOSPC);
                    ok = false;
                }
                done += std::max<ssize_t>(written, 0);
            }
        }
        if (in >= 0)
            ::close(in);
    }
    ::close(fd);
    if (!ok)
        Discard();
    return ok;
}

// Leaves fFile unset, so Commit has nothing to flush and goes straight to renaming the work file.
bool TReportFile::Prepare(QString& pError, bool pAppend)
{
    return MakeWorkFile(pError, pAppend);
}

bool TReportFile::Open(QString& pError, bool pAppend)
{
    if (!MakeWorkFile(pError, pAppend))
        return false;
    fFile = std::make_unique<QFile>(fWorkPath);
    // Unbuffered, so QFile holds back no data and a write error shows at the write itself.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    // The work file holds what is kept; a device is written after its end.
    mode |= pAppend || !fDirect ? QIODevice::Append : QIODevice::Truncate;
    if (fFile->open(mode))
        return true;
    pError = fFile->errorString();
    Discard();
    return false;
}

QIODevice& TReportFile::Device()
{
    // Before Open this gives a closed QFile, so the reference is valid but not yet writable.
    if (!fFile)
        fFile = std::make_unique<QFile>(fWorkPath);
    return *fFile;
}

bool TReportFile::Commit(QString& pError)
{
    if (fFile && fFile->isOpen()) {
        const bool ok = fFile->error() == QFileDevice::NoError && fFile->flush();
        // Taken before close(), which can change the error state.
        const QString reason = fFile->errorString();
        fFile->close();
        if (!ok || fFile->error() != QFileDevice::NoError) {
            pError = fFile->error() != QFileDevice::NoError ? fFile->errorString() : reason;
            Discard();
            return false;
        }
    }
    if (fDirect) {
        fCommitted = true;
        return true;
    }
    if (fWorkPath.isEmpty()) {
        pError = QStringLiteral("The report file \"%1\" was not begun.").arg(fTarget);
        return false;
    }
    // The work file is private; the report gets the mode of the file it
    // replaces, or that of any new report.
    const QFileInfo target(fTarget);
    // Set before the rename, so the report never appears under its final name with the work file's
    // private mode.
    QFile::setPermissions(fWorkPath, target.exists() ? QFile::permissions(fTarget) : NewFilePermissions());
    int error = 0;
    // errno is saved at once because later calls may overwrite it. Setting fCommitted here keeps
    // Discard from unlinking afterwards.
    const auto rename = [&] {
        if (std::rename(QFile::encodeName(fWorkPath).constData(), QFile::encodeName(fTarget).constData()) != 0)
            error = errno ? errno : EIO;
        else
            fCommitted = true;
    };
    if (fUnfinished)
        fUnfinished->Complete(rename);
    else
        rename();
    fUnfinished.reset();
    if (fCommitted)
        return true;
    pError = ErrnoText(error);
    Discard();
    return false;
}

QString TReportFile::ErrorString() const
{
    return fFile ? fFile->errorString() : QString();
}

QFile::Permissions TReportFile::NewFilePermissions()
{
    // The umask is read, not set and restored: setting it would race with
    // other threads creating files.
    uint mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        static const QRegularExpression line(QStringLiteral("^Umask:\\s*([0-7]+)$"),
                                             QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
        bool ok = false;
        // Parsed as octal: "0022" gives 18, which is 022.
        const uint read = match.hasMatch() ? match.captured(1).toUInt(&ok, 8) : 0;
        if (ok)
            mask = read;
    }
    // A mask of 022 gives 0644, read and write for the owner and read for the rest; 077 gives
    // 0600. Execute bits are never set.
    const uint mode = 0666 & ~mask;
    QFile::Permissions permissions;
    if (mode & 0400)
        permissions |= QFile::ReadOwner | QFile::ReadUser;
    if (mode & 0200)
        permissions |= QFile::WriteOwner | QFile::WriteUser;
    if (mode & 0040)
        permissions |= QFile::ReadGroup;
    if (mode & 0020)
        permissions |= QFile::WriteGroup;
    if (mode & 0004)
        permissions |= QFile::ReadOther;
    if (mode & 0002)
        permissions |= QFile::WriteOther;
    return permissions;
}
