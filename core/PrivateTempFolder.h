#pragma once

#include <QString>

// The process's private folder for temporary files: made with mkdtemp below
// the temporary-files folder, holding a lock file that stays locked for the
// process's life. A folder whose lock nobody holds belongs to a process that
// ended without cleaning up (killed); the next start removes it.
class TPrivateTempFolder {
public:
    // Removes leftover folders, then makes this process's folder; an empty
    // path when it cannot be made.
    explicit TPrivateTempFolder(const QString& pBase);
    // Removes the folder with everything in it (links are removed, never
    // followed).
    ~TPrivateTempFolder();
    TPrivateTempFolder(const TPrivateTempFolder&) = delete;
    TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;

    const QString& Path() const { return fPath; }

    // Removes the folders below pBase that this user owns and no process
    // locks; returns their number. Links are neither followed nor removed.
    static int RemoveLeftovers(const QString& pBase);
    static constexpr const char* Prefix = "harrowmere-";
    static constexpr const char* LockFileName = ".lock";

private:
    QString fPath;
    int fLock = -1;
};

// Removes a file, a link (not its target) or a folder with its content,
// never following links; false when something stayed.
bool RemovePathNoFollow(const QString& pPath);
