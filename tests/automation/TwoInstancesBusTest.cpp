// Two automation instances on one bus and one embedded database show the
// same scanned root at the same moment: the first opening of a root makes
// an index of its files, and neither instance waits on the other's making
// of it. Both answer within seconds, and the index is there afterwards.
#include "DBConnection.h"
#include "DBSchema.h"
#include "DriverParams.h"
#include "FirebirdEmbedded.h"
#include "ProgramRun.h"
#include "TestEnv.h"
#include "TestSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString ApplicationName = QStringLiteral("Harrowmere.Application");

// The processes that serve the bus name, the owner first.
QStringList Servers(const QDBusConnection& pBus)
{
    const QDBusMessage reply =
        pBus.call(QDBusMessage::createMethodCall(
                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListQueuedOwners"))
                  << ApplicationName);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toStringList()
                                                      : QStringList();
}

class TwoInstancesBus : public ::testing::Test {
protected:
    // A new folder scanned into a new database, the programs' database.
    void ScanNewRoot()
    {
        fRoot = TestEnv::makeTempDir(QStringLiteral("shown"));
        for (int d = 0; d < 20; ++d)
            for (int f = 0; f < 50; ++f)
                TestEnv::writeFile(fRoot + QString("/d%1/f%2.%3").arg(d).arg(f).arg(f % 7),
                                   QByteArray(f + d, 'x'));
        fConnection = DefaultFirebirdConnectionString(TestEnv::makeTempDir(QStringLiteral("db")));
        QString output;
        ASSERT_EQ(RunProgram(QStringLiteral(HM_BENCH_PROGRAM),
                             {QStringLiteral("scan"), fRoot, QStringLiteral("--db"), fConnection}, {},
                             &output, 120000),
                  0)
            << output.toStdString();
        const QString program = TestEnv::binDir() + QStringLiteral("/Harrowmere");
        ASSERT_EQ(RunProgram(program, {QStringLiteral("/CONNECTIONSTRING"), QStringLiteral("-")},
                             fConnection.toUtf8(), nullptr, 120000),
                  0);
    }
    void TearDown() override { EndInstances(); }
    void EndInstances()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("first"));
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
        for (auto& instance : fInstances) {
            if (!instance)
                continue;
            // Their callers gone, the instances end by themselves.
            if (!instance->waitForFinished(60000))
                instance->kill();
            instance->waitForFinished();
            instance.reset();
        }
    }

    // The index the window makes of the root's files, by its name.
    bool FileTypesIndexExists()
    {
        TDBConnectionPtr c = TDBConnection::Create(fConnection);
        c->Open();
        QString prefix = c->Query(QStringLiteral("SELECT DATA_TABLE_PREFIX FROM ROOTS"))->Field(0).toString();
        if (!prefix.endsWith('_'))
            prefix += '_';
        const QString files = FilesTableName(prefix);
        const QString name = FileTypesIndex(files, FIREBIRD, false).Name;
        return !c->Query(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE TRIM(RDB$INDEX_NAME) = ?"),
                         {name.toUpper()})
                    ->Eof();
    }

    TTestSessionBus fBus;
    QString fRoot;
    QString fConnection;
    std::unique_ptr<QProcess> fInstances[2];
};

} // namespace

TEST_F(TwoInstancesBus, BothShowTheSameRootAtOnceWithinSeconds)
{
    // The two makings of the index meet only now and then: a few rounds.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ScanNewRoot();
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(FileTypesIndexExists());
        for (auto& instance : fInstances) {
            instance = std::make_unique<QProcess>();
            instance->setProcessChannelMode(QProcess::ForwardedChannels);
            instance->start(TestEnv::binDir() + QStringLiteral("/Harrowmere"),
                            {QStringLiteral("-EMBEDDING")});
            ASSERT_TRUE(instance->waitForStarted());
        }
        QStringList servers;
        QDeadlineTimer ready(60000);
        while ((servers = Servers(fBus.Connection())).size() < 2 && !ready.hasExpired())
            QThread::msleep(100);
        ASSERT_EQ(servers.size(), 2);

        // Each instance asked by a client of its own, at the same moment.
        QList<QDBusPendingCall> calls;
        const QString clients[2] = {QStringLiteral("first"), QStringLiteral("second")};
        QElapsedTimer answered;
        answered.start();
        for (int i = 0; i < 2; ++i) {
            QDBusMessage message = QDBusMessage::createMethodCall(servers[i], QStringLiteral("/Application"),
                                                                  QStringLiteral("Harrowmere.IApplication"),
                                                                  QStringLiteral("SetRootDirectory"));
            message << fRoot;
            calls << QDBusConnection::connectToBus(fBus.Address(), clients[i]).asyncCall(message, 120000);
        }
        for (QDBusPendingCall& call : calls) {
            call.waitForFinished();
            EXPECT_FALSE(call.isError()) << call.error().message().toStdString();
        }
        EXPECT_LT(answered.elapsed(), 60000);
        EXPECT_TRUE(FileTypesIndexExists());
        EndInstances();
        if (HasFailure())
            return;
    }
}
