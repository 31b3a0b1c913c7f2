#pragma once

#include "ReportFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// The UTF-8 text output of an export: a file (a new or empty one starts with
// the byte-order mark; appending or not) or a string in memory, buffered in
// 64 KiB blocks. Every write, flush and close is checked: a failure
// raises EOSError with the system's text, so that a full disk or a lost
// device is never reported as success. A file is written as every report
// file is (TReportFile): beside the target, which it replaces only when
// closed whole; a writer destroyed unclosed leaves the old file as it was.
class TExportTextWriter {
public:
    // Opens the file; raises EOSError when it cannot be opened.
    TExportTextWriter(const QString& pFileName, bool pAppend);
    // Writes into pTarget (without byte-order mark).
    explicit TExportTextWriter(QByteArray* pTarget);
    ~TExportTextWriter();
    TExportTextWriter(const TExportTextWriter&) = delete;
    TExportTextWriter& operator=(const TExportTextWriter&) = delete;

    void Write(const QString& pText);
    void WriteLine(const QString& pText) { Write(pText + QStringLiteral("\r\n")); }
    void Flush();
    // Flushes and closes the file.
    void Close();
    const QString& FileName() const { return fFileName; }
    // The size written so far (with the content an appended file kept).
    qint64 Size();
    // Cuts what was written back to pSize bytes (an appended report's old
    // closing lines).
    void Truncate(qint64 pSize);

private:
    void WriteBytes(const char* pData, qint64 pSize);

    QString fFileName;
    std::unique_ptr<TReportFile> fFile;
    QByteArray* fTarget = nullptr;
    QByteArray fBuffer;
};
