#pragma once

#include "UnfinishedFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// The UTF-8 text output of an export: a file (a new or empty one starts with
// the byte-order mark; appending or not) or a string in memory, buffered in
// 64 KiB blocks. Every write, flush and close is checked: a failure
// raises EOSError with the system's text, so that a full disk or a lost
// device is never reported as success. Until it is closed, a file is an
// unfinished file: a program that must end at once removes it, or cuts an
// appended one back to what it held.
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

private:
    void WriteBytes(const char* pData, qint64 pSize);

    QString fFileName;
    std::unique_ptr<QFile> fFile;
    QByteArray* fTarget = nullptr;
    QByteArray fBuffer;
    std::optional<TUnfinishedFile> fUnfinished;
};
