#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

// Writes a file whose bytes are its label repeated up to the size, with its
// folders: files of one label are equal, of two labels differ. A valid time
// becomes its modification time.
inline void WriteLabelledFile(const QString& pPath, const QByteArray& pLabel, int pSize,
                              const QDateTime& pModified = {})
{
    QDir().mkpath(QFileInfo(pPath).absolutePath());
    QFile file(pPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << pPath.toStdString();
    QByteArray bytes;
    while (bytes.size() < pSize)
        bytes += pLabel + '\n';
    ASSERT_EQ(file.write(bytes.left(pSize)), pSize) << pPath.toStdString();
    file.flush();
    if (pModified.isValid())
        file.setFileTime(pModified, QFileDevice::FileModificationTime);
}
