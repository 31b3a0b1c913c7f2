/*
 * Gives a report one device to write to and decides at the end whether the result counts. Open
 * picks either a QSaveFile or, for an existing path that is no regular file, a plain QFile; Device
 * and Commit then follow that choice. Open must succeed before Device is used, and without Commit
 * a regular file keeps its old content.
 */
#include "ReportFile.h"

#include <QFileInfo>
#include <QRegularExpression>

TReportFile::TReportFile(const QString& pPath) : fPath(pPath) {}

TReportFile::~TReportFile()
{
    // Still open means that Commit was not reached, so the data written so far is discarded.
    if (fSaveFile && fSaveFile->isOpen())
        fSaveFile->cancelWriting();
}

bool TReportFile::Open(QString& pError)
{
    const QFileInfo info(fPath);
    if (info.exists() && !info.isFile()) {
        // Never replace a device or a pipe by a regular file.
        fDirectFile = std::make_unique<QFile>(fPath);
        if (fDirectFile->open(QIODevice::WriteOnly))
            return true;
        pError = fDirectFile->errorString();
        return false;
    }
    fSaveFile = std::make_unique<QSaveFile>(fPath);
    if (fSaveFile->open(QIODevice::WriteOnly))
        return true;
    pError = fSaveFile->errorString();
    return false;
}

QIODevice& TReportFile::Device()
{
    if (fDirectFile)
        return *fDirectFile;
    return *fSaveFile;
}

bool TReportFile::Commit(QString& pError)
{
    if (fDirectFile) {
        // Closing can reset the error and its text, so both are taken beforehand.
        const bool ok = fDirectFile->error() == QFileDevice::NoError && fDirectFile->flush();
        const QString reason = fDirectFile->errorString();
        fDirectFile->close();
        if (ok && fDirectFile->error() == QFileDevice::NoError)
            return true;
        // An error from the close itself goes first, else the reason saved before it.
        pError = fDirectFile->error() != QFileDevice::NoError ? fDirectFile->errorString() : reason;
        return false;
    }
    if (fSaveFile && fSaveFile->commit())
        return true;
    pError = fSaveFile ? fSaveFile->errorString() : QString();
    return false;
}

QString TReportFile::ErrorString() const
{
    if (fDirectFile)
        return fDirectFile->errorString();
    return fSaveFile ? fSaveFile->errorString() : QString();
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
        const uint read = match.hasMatch() ? match.captured(1).toUInt(&ok, 8) : 0;
        if (ok)
            mask = read;
    }
    // With a umask of 027 this gives 0640: the owner reads and writes, the group reads, others get
    // nothing.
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
