#pragma once

// What the tests that run the service program share: its settings, waits
// with a deadline and a look at its event log.
#include "DBSchema.h"
#include "EventLogStore.h"
#include "RegUtils.h"
#include "ScanController.h"
#include "TestDatabase.h"
#include "TestEnv.h"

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

// A fresh database of the engine in the folder whose roots table holds one
// root to scan now (ROOT_ID 1, tables "T_1_", no idle work), made the
// service's database. An open connection to it, or null with the reason.
inline TDBConnectionPtr DatabaseWithRootToScan(TDBType pEngine, const QString& pFolder, const QString& pRoot,
                                               QString& pWhyNot)
{
    const QString cs = FreshTestDatabase(pEngine, pFolder, &pWhyNot);
    if (cs.isEmpty())
        return nullptr;
    TDBConnectionPtr c = TDBConnection::Create(cs);
    c->Open();
    c->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, tt_roots,
                                             TestEnv::sourceDir() + "/db/scripts", "", "", pEngine));
    c->Execute("INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR, FLAGS, "
               "NOTIFICATION, LAST_DURATION, SAVE_MD5_CHECKSUM, DIR_TREE_SIM) "
               "VALUES (1, ?, 'T_1_', '', 1, '', 0, 0, 0, 0, 0)",
               {pRoot});
    TRegUtils::SetKeyString(Setting("ConnectionString"), cs);
    return c;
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
