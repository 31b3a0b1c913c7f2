#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// A MariaDB server of a benchmark's or a test program's own: its data in a
// folder given to it, listening on a free loopback port and on a socket in
// that folder, with one user of a random password. The server ends with the
// process that started it, however that ends.
class TPrivateMariaDB {
public:
    struct TOptions {
        QString User;
        // Commits that reach the disk, as a server that keeps data runs;
        // otherwise the small, quick settings of a test server.
        bool Durable = false;
    };

    // The folder holds "data" (made by mariadb-install-db when missing),
    // "sock", "error.log" and the server's temporary files.
    TPrivateMariaDB(const QString& pFolder, TOptions pOptions);
    ~TPrivateMariaDB();
    TPrivateMariaDB(const TPrivateMariaDB&) = delete;
    TPrivateMariaDB& operator=(const TPrivateMariaDB&) = delete;

    // Starts the server and makes its user; false with the reason.
    bool Start(QString* pWhyNot);
    // Starts a stopped server again on the port it had, so that clients
    // that keep its address reach it again; false with the reason.
    bool Restart(QString* pWhyNot);
    bool Running() const;
    // Ends the server at once, as a crash would.
    void Kill();
    // Shuts the server down cleanly.
    void Stop();

    // SQL as the server's root user through its socket; false with the
    // client's output in *pOutput on failure.
    bool RunAsRoot(const QString& pSql, QString* pOutput = nullptr) const;
    // A new, empty database of that name; false with the client's output.
    bool CreateDatabase(const QString& pName, QString* pOutput = nullptr) const;

    int Port() const { return fPort; }
    const QString& User() const { return fOptions.User; }
    const QString& Password() const { return fPassword; }
    const QString& Folder() const { return fFolder; }

    // The path of a server program (/usr/sbin and the PATH); empty when it
    // is not installed.
    static QString Program(const QString& pName);
    // Runs a tool with pInput on its standard input; true when it ended
    // with exit code 0, its merged output in *pOutput.
    static bool RunTool(const QString& pProgram, const QStringList& pArguments, const QByteArray& pInput,
                        QString* pOutput);
    // Makes an initialised data folder at pDataFolder.
    static bool InstallData(const QString& pDataFolder, QString* pOutput);

private:
    QString fFolder;
    TOptions fOptions;
    std::unique_ptr<QProcess> fServer;
    int fPort = 0;
    // The port the next start takes first (a restart).
    int fWantedPort = 0;
    QString fPassword;
};
