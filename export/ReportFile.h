#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>

// The output file of a report: a regular file is written beside its place
// and renamed over it only once written whole, so that a failed or stopped
// export leaves the old file as it was; a device or pipe is written in place.
// Every write, the flush and the close are checked.
class TReportFile {
public:
    explicit TReportFile(const QString& pPath);
    ~TReportFile();
    TReportFile(const TReportFile&) = delete;
    TReportFile& operator=(const TReportFile&) = delete;

    // False and the reason when the file cannot be opened for writing.
    bool Open(QString& pError);
    QIODevice& Device();
    // Makes the written file the file at the path; false and the reason when
    // any write failed or the file could not be completed.
    bool Commit(QString& pError);
    QString ErrorString() const;

    // The permissions a report file gets when it is new: read and write for
    // everyone less the process's umask, as for any file the user creates.
    static QFile::Permissions NewFilePermissions();

private:
    QString fPath;
    std::unique_ptr<QSaveFile> fSaveFile;
    std::unique_ptr<QFile> fDirectFile;
};
