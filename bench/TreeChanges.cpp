#include "TreeChanges.h"

#include "Exceptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

void TTreeChanges::Apply(const QString& folder, int count)
{
    if (count < 4)
        throw EKovException(QStringLiteral("--touch needs at least 4 files to change."));
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    const int quarter = count / 4;
    if (files.size() < 3 * quarter + 1)
        throw EKovException(
            QString("The tree has %1 files, too few to change %2.").arg(files.size()).arg(count));
    files.sort();
    const QString middle = QFileInfo(files[files.size() / 2]).path();
    const qsizetype step = files.size() / (3 * quarter);
    for (int i = 0; i < 3 * quarter; ++i) {
        const QString path = files[i * step];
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
