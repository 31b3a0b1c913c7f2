#include "TreeGenerator.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <vector>

TTreeGeneratorResult TTreeGenerator::Run(const QString& pRoot, qint64 pFiles, qint64 pFolders, quint32 pSeed,
                                         bool pSparse)
{
    QRandomGenerator random(pSeed);
    if (!QDir().mkpath(pRoot))
        throw EKovException("Cannot create the folder " + pRoot);
    if (!QDir(pRoot).isEmpty())
        throw EKovException("The folder is not empty: " + pRoot);
    TTreeGeneratorResult result;
    std::vector<QString> folders{pRoot};
    folders.reserve(size_t(pFolders) + 1);
    for (qint64 i = 0; i < pFolders; ++i) {
        // Below a random earlier folder, favouring recent ones a little, so
        // that the tree has depth as well as breadth.
        const qsizetype count = qsizetype(folders.size());
        const qsizetype parent = random.bounded(2) ? random.bounded(count)
                                                   : count - 1 - random.bounded(qMin<qsizetype>(count, 16));
        const QString path = folders[size_t(parent)] + QStringLiteral("/d%1").arg(i);
        if (!QDir().mkdir(path))
            throw EKovException("Cannot create the folder " + path);
        folders.push_back(path);
        ++result.Folders;
    }
    const QByteArray block(8192, 'h');
    for (qint64 i = 0; i < pFiles; ++i) {
        const QString& folder = folders[size_t(random.bounded(qint64(folders.size())))];
        const int size = int(random.bounded(8192));
        QFile file(folder + QStringLiteral("/f%1.dat").arg(i));
        if (!file.open(QIODevice::WriteOnly) ||
            !(pSparse ? file.resize(size) : file.write(block.constData(), size) == size))
            throw EKovException("Cannot write " + file.fileName());
        ++result.Files;
        result.Bytes += size;
    }
    return result;
}
