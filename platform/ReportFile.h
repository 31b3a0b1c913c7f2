#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <optional>

class TUnfinishedFile;

// The output file of a report, for every kind of report: a regular file is
// written into a hidden work file beside it (".name.XXXXXX", starting with
// the old content when the report is appended) and renamed over it only
// once written whole, so that a failed, stopped or cancelled report leaves
// the old file as it was and no work file behind. A link is followed (the
// file it names gets the report); a device or pipe is written in place.
// Every write, the flush and the close are checked.
class TReportFile {
public:
    explicit TReportFile(const QString& pPath);
    // Removes the work file of a report that was not committed.
    ~TReportFile();
    TReportFile(const TReportFile&) = delete;
    TReportFile& operator=(const TReportFile&) = delete;

    // Makes the work file and opens Device() on it. False and the reason
    // when it cannot be made or the old content cannot be copied.
    bool Open(QString& pError, bool pAppend = false);
    // Makes the work file without opening it, for writers that open the
    // file by its name (WorkPath).
    bool Prepare(QString& pError, bool pAppend = false);
    // The file the report is written to: the work file, or the device.
    const QString& WorkPath() const { return fWorkPath; }
    // The file the report becomes, a link followed.
    const QString& TargetPath() const { return fTarget; }
    QIODevice& Device();
    // Makes the written file the file at the path; false and the reason when
    // any write failed or the file could not be completed.
    bool Commit(QString& pError);
    // Drops the work file: the target keeps its old content.
    void Discard();
    QString ErrorString() const;

    // The permissions a report file gets when it is new: read and write for
    // everyone less the process's umask, as for any file the user creates.
    static QFile::Permissions NewFilePermissions();

private:
    bool MakeWorkFile(QString& pError, bool pAppend);

    QString fTarget;
    QString fWorkPath;
    bool fDirect = false;
    bool fCommitted = false;
    std::unique_ptr<QFile> fFile;
    std::unique_ptr<TUnfinishedFile> fUnfinished;
};
