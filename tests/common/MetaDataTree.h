#pragma once

// A folder whose entries carry what the metadata columns show: a document
// with an author, a file only its owner may read, a symbolic link to the
// document and one to a folder, and a folder only its owner may enter
// (besides a plain sub-folder and file).
#include "OlePropertySet.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

class TMetaDataTree {
public:
    TMetaDataTree()
    {
        fTop = TestEnv::makeTempDir("metadata-tree");
        // A sub-folder: the tree offers the folder's files node on expanding.
        QDir().mkpath(Docs() + "/older");
        TestEnv::writeFile(Docs() + "/older/draft.txt", "d");
        fMade = OlePropertySet::WriteSummaryProperties(Document(), {{4, Author()}});
        TestEnv::writeFile(Private(), "mine alone");
        fMade = fMade && ::chmod(Private().toLocal8Bit().constData(), 0600) == 0;
        fMade = fMade && QFile::link(Document(), Link());
        fMade = fMade && QFile::link(Docs(), FolderLink());
        QDir().mkpath(PrivateFolder());
        TestEnv::writeFile(PrivateFolder() + "/inside.txt", "x");
        fMade = fMade && ::chmod(PrivateFolder().toLocal8Bit().constData(), 0700) == 0;
    }
    ~TMetaDataTree() { QDir(fTop).removeRecursively(); }
    TMetaDataTree(const TMetaDataTree&) = delete;
    TMetaDataTree& operator=(const TMetaDataTree&) = delete;

    // Whether every entry could be made.
    bool Made() const { return fMade; }
    const QString& Top() const { return fTop; }
    QString Docs() const { return fTop + "/docs"; }
    QString Document() const { return Docs() + "/memo.doc"; }
    QString Private() const { return Docs() + "/private.txt"; }
    QString Link() const { return Docs() + "/shortcut"; }
    QString FolderLink() const { return fTop + "/linked-folder"; }
    QString PrivateFolder() const { return fTop + "/private-folder"; }
    static QString Author() { return QStringLiteral("Ann Author"); }

private:
    QString fTop;
    bool fMade = false;
};
