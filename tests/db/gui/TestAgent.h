#pragma once

// The scan service program on one database for the length of a test: the
// connection string in the machine settings, the agent's waits shortened.
// Stopped, and its settings removed, when the object goes.
#include "RegUtils.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <csignal>

class TAgent {
public:
    static inline const QString SettingsKey = QStringLiteral("Software\\Kov Software\\Harrowmere");

    explicit TAgent(const QString& cs)
    {
        TRegUtils::DeleteHive(SettingsKey);
        TRegUtils::SetKeyString(SettingsKey + "\\ConnectionString", cs);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
        fProcess.setProcessEnvironment(env);
        fProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        fProcess.start(HM_AGENT_PROGRAM, {});
        fProcess.waitForStarted();
    }
    ~TAgent()
    {
        ::kill(fProcess.processId(), SIGTERM);
        fProcess.waitForFinished(20000);
        TRegUtils::DeleteHive(SettingsKey);
    }
    TAgent(const TAgent&) = delete;
    TAgent& operator=(const TAgent&) = delete;

private:
    QProcess fProcess;
};
