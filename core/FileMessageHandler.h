#pragma once

#include "MessageHandler.h"

#include <QMutex>
#include <QString>

// What happens to an existing log file when the handler opens it.
enum TFileMessageHandlerModes { fmhmAppend, fmhmOverwrite };

class IFileMessageHandler : public virtual IStringMessageHandler {
public:
    virtual TFileMessageHandlerModes GetAppend() const = 0;
    virtual void SetAppend(TFileMessageHandlerModes mode) = 0;
    virtual QString GetFilePath() const = 0;
    virtual void SetFilePath(const QString& path) = 0;
    virtual bool GetPrintHeader() const = 0;
    virtual void SetPrintHeader(bool printHeader) = 0;
    virtual int GetMaxBakFileCount() const = 0;
    virtual void SetMaxBakFileCount(int count) = 0;
    virtual int GetMaxFileSize() const = 0;
    virtual void SetMaxFileSize(int megabytes) = 0;
};
using IFileMessageHandlerPtr = std::shared_ptr<IFileMessageHandler>;

// Appends one UTF-8 line per accepted message to a log file (a new file
// starts with the byte order mark and, when asked, a header line holding the
// line format). The file is opened, appended and closed for every line, in
// one write, so lines of several processes never mix. When the file reaches
// MaxFileSize megabytes it is set aside as backup 0 (older backups move up a
// number; "name.bak0.ext", "name.bak1.ext", ...) when MaxBakFileCount > 0,
// else deleted, and the next line starts a new file. Failures to write lose
// the line silently; the handler stays usable.
class TFileMessageHandler : public TAbstractStringMessageHandler, public virtual IFileMessageHandler {
public:
    // The file "KovSoftware.log" in the data folder, mode fmhmOverwrite,
    // header on, 50 MB, no backups, level mlSilent.
    TFileMessageHandler();
    explicit TFileMessageHandler(const QString& filePath);

    TFileMessageHandlerModes GetAppend() const override;
    void SetAppend(TFileMessageHandlerModes mode) override;
    QString GetFilePath() const override;
    // Made absolute; a different path closes the current file.
    void SetFilePath(const QString& path) override;
    bool GetPrintHeader() const override;
    void SetPrintHeader(bool printHeader) override;
    int GetMaxBakFileCount() const override;
    // Negative counts are stored as 0.
    void SetMaxBakFileCount(int count) override;
    int GetMaxFileSize() const override;
    // Megabytes, 1 to 2047.
    void SetMaxFileSize(int megabytes) override;

    // The name of backup number n of a file: "log.txt" -> "log.bak<n>.txt".
    static QString BackupFileName(const QString& path, int n);

protected:
    void WriteMessage(const QString& message, const QString& exceptionText, TMessageLevel level,
                      const QString& category) override;

private:
    void OpenFile(const QString& path);
    void CheckSize(const QString& path);

    mutable QMutex fFieldsLock;
    TFileMessageHandlerModes fAppend = fmhmOverwrite;
    bool fFileClosed = true;
    QString fFilePath;
    int fMaxBakFileCount = 0;
    int fMaxFileSize = 50;
    bool fPrintHeader = true;
};
