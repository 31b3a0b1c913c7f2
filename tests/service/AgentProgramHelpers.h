#pragma once

// What the tests that run the service program share: its settings, waits
// with a deadline and a look at its event log.
#include "EventLogStore.h"
#include "ScanController.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

#include <csignal>

namespace AgentProgram {

inline QString Setting(const QString& pName)
{
    return TScanController::SettingsKey + '\\' + pName;
}

// Polls until the condition holds; false when the deadline passed first.
inline bool WaitFor(const std::function<bool()>& pCondition, int pMs)
{
    QDeadlineTimer deadline(pMs);
    while (!pCondition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// The service's event-log entries that start with the text.
inline int EventsStartingWith(const QString& pText)
{
    int n = 0;
    for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
        n += r.MessageText.startsWith(pText) ? 1 : 0;
    return n;
}

// The service's event-log entries that hold the text anywhere.
inline int EventsContaining(const QString& pText)
{
    int n = 0;
    for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
        n += r.MessageText.contains(pText) ? 1 : 0;
    return n;
}

// All of them, for the message of a failure.
inline QString Events()
{
    QString text;
    for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
        text += r.TimeGenerated.toString("hh:mm:ss.zzz ") + r.MessageText.left(300) + '\n';
    return text;
}

// The service program started as the tests start it: its waits shortened,
// its output shown with the test's, in the given working folder (else the
// test's own). Null when it did not start.
inline std::unique_ptr<QProcess> Start(const QString& pWorkingFolder = QString())
{
    auto agent = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
    agent->setProcessEnvironment(env);
    agent->setProcessChannelMode(QProcess::ForwardedChannels);
    if (!pWorkingFolder.isEmpty())
        agent->setWorkingDirectory(pWorkingFolder);
    agent->start(HM_AGENT_PROGRAM, {});
    if (!agent->waitForStarted())
        return nullptr;
    return agent;
}

// Stops a program still running as its service manager would (SIGTERM),
// killing it when it does not end within a minute.
inline void Stop(QProcess* pAgent)
{
    if (!pAgent || pAgent->state() == QProcess::NotRunning)
        return;
    ::kill(pAgent->processId(), SIGTERM);
    if (!pAgent->waitForFinished(60000))
        pAgent->kill();
    pAgent->waitForFinished();
}

} // namespace AgentProgram
