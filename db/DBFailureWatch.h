#pragma once

#include <QString>
#include <QtGlobal>

// Watches the calling thread's database work for the loss of its database:
// a connection that breaks or cannot be opened while the watch lives is
// noted in it (the first such failure), also where the reader that met it
// went on without its rows. A report that reads hundreds of statements
// learns so that its rows are incomplete and fails with the database's
// error instead of writing a cut report. Watches nest: a failure is noted in
// every watch of the thread.
class TDBFailureWatch {
public:
    TDBFailureWatch();
    ~TDBFailureWatch();
    TDBFailureWatch(const TDBFailureWatch&) = delete;
    TDBFailureWatch& operator=(const TDBFailureWatch&) = delete;

    bool Failed() const { return fFailed; }
    // The database's message and code of the first failure.
    const QString& Message() const { return fMessage; }
    qint64 Code() const { return fCode; }

    // Notes a lost or unopenable connection in the thread's watches.
    static void Note(const QString& pMessage, qint64 pCode);
    // Whether a watch of the thread has noted a failure.
    static bool ThreadFailed();

private:
    TDBFailureWatch* fOuter = nullptr;
    bool fFailed = false;
    QString fMessage;
    qint64 fCode = -1;
};
