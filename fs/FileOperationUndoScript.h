#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <set>

class TKovFileStream;

// The undo script of moves and copies: a POSIX sh script (UTF-8, LF line
// ends) that a user runs with "sh SCRIPT" to bring moved objects back and
// remove copies. Every path is single-quoted, so nothing in a name expands;
// names are written as their bytes. Runs append their blocks to the same
// script; a new file gets "#!/bin/sh" and the functions its lines call.
//
// Lines are recorded only for objects that were completed. The object lines
// of a run are kept until Finish, so that a folder that was completed whole
// replaces the lines of its content by one line; then come the removals of
// copies (sorted, each once) and of the folders the run made (deepest first,
// only while empty).
class TFileOperationUndoScript {
public:
    // Opens (creating or appending); raises EOSError when it cannot.
    explicit TFileOperationUndoScript(const QString& path);
    ~TFileOperationUndoScript();
    TFileOperationUndoScript(const TFileOperationUndoScript&) = delete;
    TFileOperationUndoScript& operator=(const TFileOperationUndoScript&) = delete;

    const QString& Path() const { return fPath; }
    void WriteHeader(const QString& applicationTitle, const QString& timeStamp);
    // A moved object: back from target to its old place, removing a link
    // the move left there; an occupied old place keeps the target.
    void MoveBack(const QString& target, const QString& oldPlace);
    // A folder whose content goes back one by one is made again (also when
    // it was empty) and gets its mode and modification time back afterwards.
    void FolderAttributes(const QString& folder, quint32 mode, qint64 seconds, qint64 nanoseconds);
    // A copy the script removes at its end.
    void RemoveAtEnd(const QString& path);
    // A folder the run made, removed at the end while it is empty.
    void RemoveFolderAtEnd(const QString& folder);
    // The number of object lines so far; Rollback drops those after a mark
    // and the copies below a folder, which then stands for them.
    int Mark() const;
    void Rollback(int mark, const QString& folder);
    // Writes the run's lines and closes the script. Called once.
    void Finish();

    // A path in single quotes for sh.
    static QByteArray Quote(const QString& path);

private:
    QString fPath;
    std::unique_ptr<TKovFileStream> fStream;
    bool fFinished = false;
    mutable std::mutex fLock;
    QList<QByteArray> fLines;
    std::set<QByteArray> fRemovals;
    std::set<QByteArray, std::greater<QByteArray>> fFolderRemovals;
};
