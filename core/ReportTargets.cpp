/*
 * Decides whether a report may be written to a path by comparing it with the files the program
 * keeps for itself. Refusal turns the target into an identity, which is the path a write would
 * reach plus device and inode if something exists there. It holds that against the event log's
 * folder and then against the list from OwnFiles. The part of that list filled by AddOwnFile is
 * shared between threads and is read and changed under one mutex.
 */
#include "ReportTargets.h"

#include "EventLogStore.h"
#include "FileNames.h"
#include "GlobalOptions.h"
#include "RegUtils.h"
#include "SecretCipher.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TOwnFile {
    QString Path;
    QString What;
};

// Built on first use, as is the list below, so AddOwnFile also works while other static objects
// are still being set up.
QMutex& OwnFilesLock()
{
    static QMutex lock;
    return lock;
}

QList<TOwnFile>& AddedOwnFiles()
{
    static QList<TOwnFile> files;
    return files;
}

std::optional<QByteArray> RealPath(const QByteArray& pPath)
{
    char resolved[PATH_MAX];
    // realpath needs the whole path to exist; nullopt sends Reached on to work the path out piece
    // by piece.
    if (!::realpath(pPath.constData(), resolved))
        return std::nullopt;
    return QByteArray(resolved);
}

// The path a write to the absolute path reaches: every symbolic link followed
// (a dangling one to where it points, which a write would create), "." and
// ".." resolved against the real folders; the part below the deepest
// existing folder is taken as written.
QByteArray Reached(const QByteArray& pPath, int pLinks)
{
    if (const std::optional<QByteArray> real = RealPath(pPath))
        return *real;
    struct stat link {};
    // As the system does, at most 40 links in a row.
    if (pLinks < 40 && ::lstat(pPath.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // readlink adds no terminating zero, so the length it returns sets the end of the target.
        QByteArray target(std::max<qint64>(link.st_size, 0) + 1, '\0');
        const ssize_t length = ::readlink(pPath.constData(), target.data(), size_t(target.size()));
        if (length > 0) {
            target.truncate(length);
            // A relative target counts from the folder that holds the link: /a/link pointing to
            // b/c goes on as /a/b/c.
            return Reached(target.startsWith('/') ? target : pPath.left(pPath.lastIndexOf('/') + 1) + target,
                           pLinks + 1);
        }
    }
    const qsizetype slash = pPath.lastIndexOf('/');
    if (slash < 0)
        return pPath;
    QByteArray folder = slash == 0 ? QByteArray("/") : Reached(pPath.left(slash), pLinks);
    const QByteArray name = pPath.mid(slash + 1);
    if (name.isEmpty() || name == ".")
        return folder;
    // With folder /a/b the last slash is at 2 and /a remains; with /a it is at 0, and the minimum
    // of 1 keeps the root slash.
    if (name == "..")
        return folder.left(std::max<qsizetype>(folder.lastIndexOf('/'), 1));
    return (folder == "/" ? QByteArray() : folder) + '/' + name;
}

QByteArray ReachedPath(const QString& pPath)
{
    return Reached(FileNames::Encode(QFileInfo(pPath).absoluteFilePath()), 0);
}

struct TIdentity {
    QByteArray Reached;
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
};

TIdentity IdentityOf(const QString& pPath)
{
    TIdentity identity;
    identity.Reached = ReachedPath(pPath);
    struct stat info {};
    if (::stat(identity.Reached.constData(), &info) == 0) {
        identity.Exists = true;
        identity.Device = info.st_dev;
        identity.Inode = info.st_ino;
    }
    return identity;
}

bool SameFile(const TIdentity& pA, const TIdentity& pB)
{
    // Equal paths settle the case of a file that does not exist yet. Device and inode count only
    // when both files exist, since their zero defaults would otherwise match each other.
    return pA.Reached == pB.Reached || (pA.Exists && pB.Exists && pA.Device == pB.Device && pA.Inode == pB.Inode);
}

// Every own file of this process: the ones added, the options file, the
// settings stores, the installation key, and each log of the event log.
QList<TOwnFile> OwnFiles()
{
    QList<TOwnFile> files;
    {
        // The lock covers just the copy, so the lookups below do not hold up AddOwnFile.
        QMutexLocker locker(&OwnFilesLock());
        files = AddedOwnFiles();
    }
    if (TKovGlobalOptions* options = TKovGlobalOptions::Instance(); options && !options->XMLFileName().isEmpty())
        files.append({options->XMLFileName(), QStringLiteral("options file")});
    for (HKEY scope : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        files.append({TRegUtils::HiveFileName(scope), QStringLiteral("settings file")});
    files.append({TSecretCipher::KeyFilePath(), QStringLiteral("installation key")});
    const QString logs = QFileInfo(TEventLogStore().FilePath()).absolutePath();
    // The logs are listed one by one so that SameFile also finds a hard link to one of them in
    // another folder.
    for (const QFileInfo& log : QDir(logs).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        files.append({log.absoluteFilePath(), QStringLiteral("event log")});
    return files;
}

QString RefusalText(const QString& pPath, const QString& pWhat)
{
    return QStringLiteral("The file \"%1\" is the program's own %2: the program does not write over it. "
                          "Choose another file.")
        .arg(FileNames::ForDisplay(pPath), pWhat);
}

} // namespace

void TReportTargets::AddOwnFile(const QString& pPath, const QString& pWhat)
{
    if (pPath.trimmed().isEmpty())
        return;
    // Made absolute now, so a later change of the working folder does not shift it. A path added
    // twice keeps its first description.
    const QString path = QFileInfo(pPath).absoluteFilePath();
    QMutexLocker locker(&OwnFilesLock());
    for (const TOwnFile& file : AddedOwnFiles())
        if (file.Path == path)
            return;
    AddedOwnFiles().append({path, pWhat});
}

QString TReportTargets::Refusal(const QString& pPath)
{
    if (pPath.trimmed().isEmpty())
        return QString();
    const TIdentity target = IdentityOf(pPath);
    // Anything new in the event log's folder would be taken for a log.
    const QByteArray logs = ReachedPath(QFileInfo(TEventLogStore().FilePath()).absolutePath());
    // The added slash keeps /x/logs2 from matching the folder /x/logs.
    if (target.Reached.startsWith(logs + '/'))
        return RefusalText(pPath, QStringLiteral("event log"));
    for (const TOwnFile& file : OwnFiles())
        if (!file.Path.isEmpty() && SameFile(target, IdentityOf(file.Path)))
            return RefusalText(pPath, file.What);
    return QString();
}
