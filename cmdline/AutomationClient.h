#pragma once

#include "CmdLineParser.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>

// One run of the front end: starts the GUI program beside it as an instance
// of its own, waits until that process stands among the owners of the
// automation bus name, makes the calls on its unique name and ends it.
class TAutomationClient {
public:
    // Only the start has a limit: a step (a report of a whole tree) takes
    // as long as it takes, and its end, success or error, is the answer.
    static constexpr int StartWaitMilliseconds = 60000;
    // The bus library's value for a call without a time limit (-1 would be
    // its default of 25 seconds).
    static constexpr int NoTimeLimit = 0x7fffffff;

    explicit TAutomationClient(QDBusConnection pBus);
    // False (with the failure line) when the bus could not be reached.
    bool Connected() const { return fBus.isConnected(); }
    ~TAutomationClient();

    // Starts the program with "-EMBEDDING"; false with the failure line.
    bool Start(const QString& pProgram);
    // Calls on an instance already found by its unique name (tests).
    void Use(const QString& pUniqueName) { fService = pUniqueName; }
    // Every call in order; false with the failure line at the first that fails.
    bool Run(const QList<TAutomationCall>& pCalls);
    // Lets the instance go: the connection is closed and the process ends.
    void Release();

    const QString& FailureLine() const { return fFailure; }
    const QString& Service() const { return fService; }

private:
    QString OwnerWithPid(qint64 pPid) const;

    QDBusConnection fBus;
    QProcess fProcess;
    QString fService;
    QString fFilterPath = QStringLiteral("/SearchFilter");
    QString fFailure;
};
