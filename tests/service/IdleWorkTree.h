#pragma once

// The tree of the idle-work tests: A and B are the same down to their
// subfolders, C and D share three of four checksums (60), E holds a file to
// delete and one to replace by a FIFO, F a file to hide behind a link.
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace IdleWorkTree {

inline void Write(const QString& pRoot, const QString& pRelative, const QByteArray& pContents)
{
    QDir().mkpath(QFileInfo(pRoot + "/" + pRelative).path());
    TestEnv::writeFile(pRoot + "/" + pRelative, pContents);
}

inline void Create(const QString& pRoot)
{
    for (const char* side : {"A", "B"}) {
        Write(pRoot, QString(side) + "/sub/one.txt", "one");
        Write(pRoot, QString(side) + "/sub/two.txt", "two");
        Write(pRoot, QString(side) + "/sub2/three.txt", "three");
        Write(pRoot, QString(side) + "/four.txt", "four");
    }
    for (const char* side : {"C", "D"})
        for (const char* name : {"five", "six", "seven"})
            Write(pRoot, QString(side) + "/" + name, name);
    Write(pRoot, "C/eight", "eight");
    Write(pRoot, "D/nine", "nine");
    Write(pRoot, "E/gone.txt", "gone");
    Write(pRoot, "E/fifo", "will be a fifo");
    Write(pRoot, "F/behind.txt", "behind a link");
}

} // namespace IdleWorkTree
