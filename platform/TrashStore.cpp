#include "TrashStore.h"

#include "MountTable.h"
#include "SysErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/fs.h>
#include <sys/syscall.h>

namespace {
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    return int(::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE));
}
} // namespace

QString TTrashEntry::OriginalName() const
{
    const QString p = OriginalPath;
    const int slash = p.lastIndexOf(u'/');
    return slash >= 0 ? p.mid(slash + 1) : p;
}

QString TTrashStore::HomeTrash()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Trash");
}

QStringList TTrashStore::TrashFolders()
{
    QStringList folders;
    if (QFileInfo(HomeTrash()).isDir())
        folders << HomeTrash();
    const QString uid = QString::number(::getuid());
    for (const TMountEntry& m : TMountTable::Entries()) {
        const QString top = m.MountPoint == QLatin1String("/") ? QString() : m.MountPoint;
        for (const QString& candidate : {top + QStringLiteral("/.Trash/") + uid, top + QStringLiteral("/.Trash-") + uid})
            if (QFileInfo(candidate + QStringLiteral("/files")).isDir() && !folders.contains(candidate))
                folders << candidate;
    }
    return folders;
}

bool TTrashStore::ReadInfo(const QString& trashFolder, const QString& name, TTrashEntry& entry)
{
    QFile file(trashFolder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "[Trash Info]")
        return false;
    entry = TTrashEntry();
    entry.TrashFolder = trashFolder;
    entry.Name = name;
    for (const QByteArray& line : lines) {
        if (line.startsWith("Path="))
            entry.OriginalPath = QUrl::fromPercentEncoding(line.mid(5));
        else if (line.startsWith("DeletionDate="))
            entry.DeletionDate = QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
    }
    if (entry.OriginalPath.isEmpty())
        return false;
    // A per-volume trash stores paths relative to the volume's top.
    if (!entry.OriginalPath.startsWith(u'/')) {
        QString top = trashFolder;
        top.truncate(top.lastIndexOf(QStringLiteral("/.Trash")));
        entry.OriginalPath = (top.isEmpty() ? QString() : top) + u'/' + entry.OriginalPath;
    }
    return true;
}

QList<TTrashEntry> TTrashStore::Entries()
{
    QList<TTrashEntry> entries;
    for (const QString& folder : TrashFolders()) {
        const QStringList names =
            QDir(folder + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            TTrashEntry entry;
            if (ReadInfo(folder, name, entry))
                entries << entry;
        }
    }
    return entries;
}

bool TTrashStore::FindByFilesPath(const QString& filesPath, TTrashEntry& entry)
{
    const int slash = filesPath.lastIndexOf(u'/');
    if (slash < 0)
        return false;
    const QString folder = filesPath.left(slash);
    if (!folder.endsWith(QStringLiteral("/files")))
        return false;
    return ReadInfo(folder.chopped(6), filesPath.mid(slash + 1), entry);
}

bool TTrashStore::IsInTrash(const QString& path)
{
    for (const QString& folder : TrashFolders())
        if (path == folder || path.startsWith(folder + u'/'))
            return true;
    return false;
}

quint32 TTrashStore::Restore(const TTrashEntry& entry)
{
    const QByteArray from = QFile::encodeName(entry.FilesPath());
    const QByteArray to = QFile::encodeName(entry.OriginalPath);
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return WinError::ALREADY_EXISTS;
    if (!QFileInfo(QFileInfo(entry.OriginalPath).absolutePath()).isDir())
        return WinError::PATH_NOT_FOUND;
    if (renameNoReplace(from, to) != 0)
        return errno == EEXIST ? WinError::ALREADY_EXISTS : WinErrorFromErrno(errno);
    QFile::remove(entry.InfoPath());
    return 0;
}
