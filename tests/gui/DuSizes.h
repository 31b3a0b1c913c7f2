#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>

// What du says of every file below the folder: apparent bytes (-b) or
// allocated bytes (-B1), the folders' own blocks left out.
inline qint64 DuFiles(const QString& folder, bool apparent)
{
    QProcess du;
    du.start("du", {"-a", apparent ? "-b" : "-B1", folder});
    du.waitForFinished(30000);
    qint64 total = 0;
    for (const QByteArray& line : du.readAllStandardOutput().split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0 && QFileInfo(QString::fromUtf8(line.mid(tab + 1))).isFile())
            total += line.left(tab).toLongLong();
    }
    return total;
}
