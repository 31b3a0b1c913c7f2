#pragma once

#include <QString>

#include <memory>

class TPrivateMariaDB;

// A private MariaDB server for the tests of a test program: started on first
// use on a free loopback port in a temporary data folder, and stopped when the
// program's tests end. One server per test program.
class TestMariaDB {
public:
    // The running server, started when needed; null (with the reason in
    // *whyNot) when the server programs are not installed or it cannot start.
    static TestMariaDB* Get(QString* whyNot = nullptr);

    // A fresh, empty database on the server and the stored connection string
    // that opens it as the test user.
    QString CreateDatabase();

    int Port() const;
    const QString& User() const;
    const QString& Password() const;

    // Kills the server at once (as a crash would); the next Get starts it again.
    void Kill();
    // Shuts the server down cleanly.
    void Stop();
    // Starts a killed or stopped server again on its port (its clients keep
    // their connection strings); false with the reason in *whyNot.
    bool Restart(QString* whyNot);

    // Runs SQL as the server's root user through its socket; returns false
    // with the client's output in *output on failure.
    bool RunAsRoot(const QString& sql, QString* output = nullptr) const;

private:
    TestMariaDB() = default;

public:
    ~TestMariaDB();

private:
    bool Start(QString* whyNot);
    bool Running() const;

    std::unique_ptr<TPrivateMariaDB> FServer;
    int FDatabases = 0;
};
