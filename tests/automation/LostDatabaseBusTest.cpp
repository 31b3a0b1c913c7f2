// Reports whose MariaDB server goes away, before or during the report,
// against the real program on a private bus and through the front end: the
// report fails with the database's error, the target keeps what it held, no
// work file stays, and once the server is back the same instance reports.
#include "ApplicationCall.h"
#include "InstanceHoldsFile.h"
#include "ProgramRun.h"
#include "TestEnv.h"
#include "TestMariaDB.h"
#include "TestSessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A report member and the front end's switches for it.
struct TLostReportKind {
    const char* Name;
    const char* File;
    const char* Member;
    std::function<QVariantList(const QString&)> Arguments;
    QStringList Switches; // empty: the front end has no switch for it
    // What the target holds before: a workbook is only ever replaced by a
    // workbook, so its old content is a report written first.
    bool HeldIsAReport = false;
};

const QByteArray HeldText = "the old report\r\n";

const QList<TLostReportKind>& LostReportKinds()
{
    static const QList<TLostReportKind> kinds = {
        {"XML", "r.xml", "XMLExport", [](const QString& f) { return QVariantList{f}; }, {"/XML"}},
        {"CSV", "r.csv", "CSVExport",
         [](const QString& f) { return QVariantList{f, true, true, true, false}; }, {"/SAVE"}},
        {"appended CSV", "r.csv", "CSVExport",
         [](const QString& f) { return QVariantList{f, true, true, true, true}; }, {"/APPEND", "/SAVE"}},
        {"text", "r.txt", "TextExport",
         [](const QString& f) { return QVariantList{f, true, true, true, false}; }, {"/SAVE"}},
        {"HTML", "r.html", "HTMLExport",
         [](const QString& f) { return QVariantList{f, true, true, true, QString()}; }, {"/HTML"}},
        // The workbook reads the database before its file is begun: the
        // front end's case would end before the server is stopped.
        {"workbook", "r.xlsx", "ExcelExport",
         [](const QString& f) { return QVariantList{f, QStringLiteral("Tree"), true, true, true, false}; }, {},
         true},
        {"list of all files", "r.lst", "ExportAllFiles",
         [](const QString& f) { return QVariantList{f, false}; }, {}},
    };
    return kinds;
}

class LostDatabaseBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString whyNot;
        fServer = TestMariaDB::Get(&whyNot);
        if (!fServer)
            GTEST_SKIP() << whyNot.toStdString();
        fRoot = TestEnv::makeTempDir(QStringLiteral("lost-db-root"));
        TestEnv::writeFile(fRoot + QStringLiteral("/top.txt"), QByteArray(50, 't'));
        for (int i = 0; i < 40; ++i)
            TestEnv::writeFile(fRoot + QStringLiteral("/d%1/e/f%1.txt").arg(i), QByteArray(100 + i, 'x'));
        const QString connection = fServer->CreateDatabase();
        QString output;
        ASSERT_EQ(RunProgram(QStringLiteral(HM_BENCH_PROGRAM),
                             {QStringLiteral("scan"), fRoot, QStringLiteral("--db"), connection}, {}, &output,
                             120000, true),
                  0)
            << output.toStdString();
        const QString program = TestEnv::binDir() + QStringLiteral("/Harrowmere");
        ASSERT_EQ(RunProgram(program, {QStringLiteral("/CONNECTIONSTRING"), QStringLiteral("-")},
                             connection.toUtf8()),
                  0);
        ASSERT_EQ(RunProgram(program, {QStringLiteral("-REGSERVER")}), 0);
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QString whyNot;
        if (fServer)
            fServer->Restart(&whyNot);
        RunProgram(TestEnv::binDir() + QStringLiteral("/Harrowmere"), {QStringLiteral("-UNREGSERVER")});
    }

    QDBusMessage Call(const QString& pMember, const QVariantList& pArguments = {})
    {
        return CallApplication(fBus.Address(), pMember, pArguments);
    }
    bool InstanceRuns() const
    {
        return fBus.Connection().interface()->isServiceRegistered(QStringLiteral("Harrowmere.Application"));
    }
    void Restart()
    {
        QString whyNot;
        ASSERT_TRUE(fServer->Restart(&whyNot)) << whyNot.toStdString();
    }
    static QStringList Entries(const QString& pFolder)
    {
        return QDir(pFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    TTestSessionBus fBus;
    TestMariaDB* fServer = nullptr;
    QString fRoot;
};

// The server is killed between two calls: the report's call answers with the
// database's error (the instance lives on), the target keeps what it held,
// and once the server is back the next call writes the report.
TEST_F(LostDatabaseBus, AReportWhoseServerIsGoneFailsKeepsItsTargetAndTheNextOneSucceeds)
{
    for (const TLostReportKind& kind : LostReportKinds()) {
        SCOPED_TRACE(kind.Name);
        const QString out = TestEnv::makeTempDir(QStringLiteral("lost-db-out"));
        const QString target = out + QLatin1Char('/') + QLatin1String(kind.File);
        const QDBusMessage shown = Call(QStringLiteral("SetRootDirectory"), {fRoot});
        ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
        if (kind.HeldIsAReport) {
            const QDBusMessage first = Call(QLatin1String(kind.Member), kind.Arguments(target));
            ASSERT_EQ(first.type(), QDBusMessage::ReplyMessage) << first.errorMessage().toStdString();
        } else {
            TestEnv::writeFile(target, HeldText);
        }
        const QByteArray held = TestEnv::readFile(target);

        fServer->Kill();
        QElapsedTimer answered;
        answered.start();
        const QDBusMessage failed = Call(QLatin1String(kind.Member), kind.Arguments(target));
        EXPECT_EQ(failed.type(), QDBusMessage::ErrorMessage);
        EXPECT_NE(failed.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NoReply"));
        EXPECT_TRUE(failed.errorMessage().contains(QStringLiteral("database"), Qt::CaseInsensitive))
            << failed.errorMessage().toStdString();
        EXPECT_LT(answered.elapsed(), 60000);
        EXPECT_EQ(TestEnv::readFile(target), held);
        EXPECT_EQ(Entries(out), QStringList{QLatin1String(kind.File)});
        ASSERT_TRUE(InstanceRuns());

        Restart();
        const QDBusMessage written = Call(QLatin1String(kind.Member), kind.Arguments(target));
        EXPECT_EQ(written.type(), QDBusMessage::ReplyMessage) << written.errorMessage().toStdString();
        const QByteArray report = TestEnv::readFile(target);
        if (kind.HeldIsAReport) {
            EXPECT_TRUE(report.startsWith("PK"));
        } else {
            EXPECT_TRUE(report.contains(QFile::encodeName(fRoot))) << report.left(300).data();
        }
        EXPECT_EQ(Entries(out), QStringList{QLatin1String(kind.File)});
    }
}

// The server is killed while the front end's report is under way (its file
// begun, HARROWMERE_UNFINISHED_FILE_PAUSE_MS holding it there): the front
// end ends with exit code 1 and the database's error, the target keeps what
// it held and no work file stays beside it.
TEST_F(LostDatabaseBus, TheFrontEndsReportFailsWhenItsServerGoesAwayMidReport)
{
    for (const TLostReportKind& kind : LostReportKinds()) {
        if (kind.Switches.isEmpty())
            continue;
        SCOPED_TRACE(kind.Name);
        const QString out = TestEnv::makeTempDir(QStringLiteral("lost-db-out"));
        const QString target = out + QLatin1Char('/') + QLatin1String(kind.File);
        TestEnv::writeFile(target, HeldText);
        QProcess frontEnd;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HARROWMERE_UNFINISHED_FILE_PAUSE_MS"), QStringLiteral("3000"));
        frontEnd.setProcessEnvironment(environment);
        frontEnd.setProcessChannelMode(QProcess::MergedChannels);
        frontEnd.start(TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser"),
                       QStringList{QStringLiteral("/NOGUI")} + kind.Switches + QStringList{target, fRoot});
        ASSERT_TRUE(frontEnd.waitForStarted(30000));

        // Mid-report: the instance holds the report's work file open.
        const uint pid = WaitForInstanceHoldingFile(fBus.Connection(), frontEnd,
                                                    QFileInfo(out).canonicalFilePath() + QStringLiteral("/."));
        ASSERT_TRUE(pid) << frontEnd.readAll().toStdString();

        fServer->Kill();
        ASSERT_TRUE(frontEnd.waitForFinished(120000));
        const QString output = QString::fromUtf8(frontEnd.readAll());
        EXPECT_EQ(frontEnd.exitCode(), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("database"), Qt::CaseInsensitive)) << output.toStdString();
        EXPECT_EQ(TestEnv::readFile(target), HeldText);
        EXPECT_EQ(Entries(out), QStringList{QLatin1String(kind.File)});
        Restart();
        if (HasFatalFailure())
            return;
    }
}

} // namespace
