#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// A file that is being written and is not whole yet (a report's temporary
// file, a report written in place) or a scratch folder, known while the
// object lives. A program that must end at once (a stop signal while its
// main thread is busy with a report) calls RemoveAll, so that nothing
// half-written stays behind: a file is removed, an appended one is cut back
// to what it held before, a folder is removed with its content.
class TUnfinishedFile {
public:
    // pKeepBytes: -1 removes the file, else it is cut back to that size.
    // When HARROWMERE_UNFINISHED_FILE_PAUSE_MS is set, a file waits that long
    // once it is known (the tests stop a program while it writes).
    explicit TUnfinishedFile(const QString& pPath, qint64 pKeepBytes = -1);
    // A scratch folder, removed with its content.
    static TUnfinishedFile Folder(const QString& pPath);
    // Forgets the entry: its owner finished the file or cleaned up.
    ~TUnfinishedFile();
    TUnfinishedFile(const TUnfinishedFile&) = delete;
    TUnfinishedFile& operator=(const TUnfinishedFile&) = delete;
    TUnfinishedFile(TUnfinishedFile&& pOther) noexcept;
    TUnfinishedFile& operator=(TUnfinishedFile&&) = delete;

    // Runs the step that makes the file whole (the rename over the target,
    // the close) and forgets the entry, both at once for RemoveAll: it sees
    // the file either unfinished or done. When the step raises, the entry
    // stays.
    void Complete(const std::function<void()>& pStep);

    // Removes or cuts back every known entry and keeps every other thread
    // from beginning or completing one: the process ends right after.
    static void RemoveAll();
    // The known paths (tests).
    static QStringList Paths();

private:
    enum class TKind { File, Folder };
    TUnfinishedFile(const QString& pPath, qint64 pKeepBytes, TKind pKind);

    quint64 fId = 0;
};
