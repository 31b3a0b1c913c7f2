#pragma once

#include <QProcess>
#include <QString>

// A MariaDB server of the benchmark's own: a fresh data folder below the
// given folder, listening on a free loopback port (and a socket in the
// folder), with a user of a random password; stopped when the object goes.
class TBenchMariaDB {
public:
    // Raises when the server programs are missing or it does not answer.
    explicit TBenchMariaDB(const QString& pFolder);
    ~TBenchMariaDB();
    TBenchMariaDB(const TBenchMariaDB&) = delete;
    TBenchMariaDB& operator=(const TBenchMariaDB&) = delete;

    // A new, empty database; its connection string.
    QString CreateDatabase(const QString& pName);

private:
    bool RunAsRoot(const QString& pSql, QString* pOutput = nullptr) const;

    QString fFolder;
    QProcess fServer;
    int fPort = 0;
    QString fUser = QStringLiteral("bench");
    QString fPassword;
};
