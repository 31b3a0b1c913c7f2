#include "TreeChanges.h"

#include "Exceptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// The tree's folders, sorted, the top first; only folders are held, so that
// a tree of millions of files costs the benchmark no more than its folders.
QStringList SortedFolders(const QString& top)
{
    QStringList folders{top};
    for (QDirIterator it(top, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        folders << it.next();
    std::sort(folders.begin() + 1, folders.end());
    return folders;
}

QStringList SortedFilesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
}

} // namespace

void TTreeChanges::Apply(const QString& folder, int count)
{
    if (count < 4)
        throw EKovException(QStringLiteral("--touch needs at least 4 files to change."));
    // Files are numbered folder by folder (folders sorted, files by name in
    // each), counted first and changed in a second pass, one folder's names
    // at a time.
    const QStringList folders = SortedFolders(folder);
    std::vector<qsizetype> filesBefore; // files in the folders before each
    filesBefore.reserve(folders.size() + 1);
    qsizetype total = 0;
    for (const QString& f : folders) {
        filesBefore.push_back(total);
        total += QDir(f).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort).size();
    }
    filesBefore.push_back(total);
    const int quarter = count / 4;
    if (total < 3 * quarter + 1)
        throw EKovException(QString("The tree has %1 files, too few to change %2.").arg(total).arg(count));
    const qsizetype step = total / (3 * quarter);
    // The folder that holds file number `index`.
    const auto folderOf = [&](qsizetype index) {
        return qsizetype(std::upper_bound(filesBefore.begin(), filesBefore.end(), index) - filesBefore.begin()) - 1;
    };
    const QString middle = folders[folderOf(total / 2)];
    qsizetype listed = -1;
    QStringList names;
    for (int i = 0; i < 3 * quarter; ++i) {
        const qsizetype index = i * step;
        const qsizetype at = folderOf(index);
        if (at != listed) {
            names = SortedFilesOf(folders[at]);
            listed = at;
        }
        const QString path = folders[at] + '/' + names[index - filesBefore[at]];
        bool ok = true;
        switch (i % 3) {
        case 0: {
            QFile f(path);
            ok = f.open(QIODevice::Append) && f.write(QByteArray(4096, 'g')) == 4096;
            break;
        }
        case 1:
            ok = QFile::rename(path, path + ".renamed");
            break;
        default:
            ok = QFile::remove(path);
            break;
        }
        if (!ok)
            throw EKovException("Could not change " + path);
    }
    QString added;
    for (int k = 0;; ++k) {
        added = middle + "/bench-added-" + QString::number(k);
        if (!QFileInfo::exists(added))
            break;
    }
    if (!QDir().mkpath(added))
        throw EKovException("Could not create " + added);
    for (int i = 0; i < count - 3 * quarter; ++i) {
        QFile f(added + "/added-" + QString::number(i) + ".dat");
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(100 + i % 3000, 'a')) < 0)
            throw EKovException("Could not write " + f.fileName());
    }
}
