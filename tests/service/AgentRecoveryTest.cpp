// The service program when a scan is cut short from outside: the database
// server stops and returns, the service is stopped (also while a statement
// hangs), or it is killed. After each, with no repair by hand, the root is
// not left scanning, the rows a first scan left are a whole tree of their
// own, the next request is served, and the stored rows equal the tree. And
// the service's priority setting, which its scans take.
#include "AgentService.h"

#include "ConnectionString.h"
#include "DBSchema.h"
#include "EventLogStore.h"
#include "RegUtils.h"
#include "ServiceControlChannel.h"
#include "StoredTreeCheck.h"
#include "TcpForwarder.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString RecoveryPrefix = "T_1_";

QString RecoveryValue(const QString& pName)
{
    return TScanController::SettingsKey + '\\' + pName;
}

// What the service wrote to its event log, for the message of a failure.
QString ServiceEvents()
{
    QString text;
    for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
        text += r.TimeGenerated.toString("hh:mm:ss.zzz ") + r.MessageText.left(300) + '\n';
    return text;
}

bool WaitFor(const std::function<bool()>& pCondition, int pMs)
{
    QDeadlineTimer deadline(pMs);
    while (!pCondition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// 5,000 files in 125 folders; the scans are caught part-way by pausing the
// service, whatever the machine's speed.
void MakeTree(const QString& pTree)
{
    for (int d = 0; d < 25; ++d)
        for (int s = 0; s < 4; ++s) {
            const QString folder = QString("%1/d%2/s%3").arg(pTree).arg(d).arg(s);
            QDir().mkpath(folder);
            for (int f = 0; f < 50; ++f)
                TestEnv::writeFile(folder + QString("/f%1.txt").arg(f), QByteArray((d + s + f) % 50, 'x'));
        }
}

// Changes everywhere, so that an update scan writes from its start to its
// end: new files in every folder, grown files, new folders in many places
// (their numbers shift the others) and a deleted subtree.
void ChangeTree(const QString& pTree)
{
    for (int d = 0; d < 24; ++d) {
        for (int s = 0; s < 4; ++s) {
            const QString folder = QString("%1/d%2/s%3").arg(pTree).arg(d).arg(s);
            TestEnv::writeFile(folder + "/new.txt", QByteArray(7, 'n'));
            TestEnv::writeFile(folder + "/f0.txt", QByteArray(500, 'g'));
        }
        TestEnv::writeFile(QString("%1/d%2/added/inner/a.txt").arg(pTree).arg(d), QByteArray(3, 'a'));
    }
    QDir(pTree + "/d24").removeRecursively();
}

class AgentRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEventLogStore::SetSyslogMirror(false);
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        dir = TestEnv::makeTempDir("agent-recovery");
        tree = dir + "/tree";
        MakeTree(tree);
    }
    void TearDown() override
    {
        check.reset();
        StopAgent(SIGKILL);
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        QDir(dir).removeRecursively();
    }

    void UseDatabase(const QString& pConnectionString)
    {
        cs = pConnectionString;
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        c->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, tt_roots,
                                                 TestEnv::sourceDir() + "/db/scripts", "", "",
                                                 ConnectionStringToDBType(cs)));
        c->Execute("INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR, FLAGS, "
                   "NOTIFICATION, LAST_DURATION) VALUES (1, ?, 'T_1_', '', 0, '', 0, 0, 0)",
                   {tree});
        TRegUtils::SetKeyString(RecoveryValue("ConnectionString"), cs);
    }

    void StartAgent()
    {
        agent = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
        // A scan of the tree lasts some seconds, so that a test that waits
        // for rows to appear still meets it running on a busy machine.
        env.insert("HARROWMERE_AGENT_FOLDER_PAUSE_MS", "300");
        agent->setProcessEnvironment(env);
        agent->setProcessChannelMode(QProcess::ForwardedChannels);
        agent->start(HM_AGENT_PROGRAM, {});
        ASSERT_TRUE(agent->waitForStarted());
    }
    // Ends the agent with the signal; the exit code (-1 when killed).
    int StopAgent(int pSignal)
    {
        if (!agent || agent->state() == QProcess::NotRunning)
            return agent ? agent->exitCode() : 0;
        ::kill(agent->processId(), pSignal);
        if (!agent->waitForFinished(120000)) {
            agent->kill();
            agent->waitForFinished();
            return -2;
        }
        return agent->exitStatus() == QProcess::NormalExit ? agent->exitCode() : -1;
    }
    // Sends the request; waits for the state unless it is 0.
    void Control(const char* pRequest, quint32 pState)
    {
        quint32 state = 0;
        ASSERT_EQ(ServiceControlChannel::Request(THarrowmere_Agent::ServiceName, pRequest, 5000, state), 0u);
        if (pState == 0)
            return;
        ASSERT_TRUE(WaitFor(
            [&] {
                return ServiceControlChannel::Request(THarrowmere_Agent::ServiceName, "STATE", 5000, state) ==
                           0 &&
                       state == pState;
            },
            20000))
            << pRequest;
    }

    TDBConnectionPtr Check()
    {
        try {
            if (check && check->Connected()) {
                check->Query("SELECT 1 FROM ROOTS WHERE ROOT_ID=0");
                return check;
            }
        } catch (const std::exception&) {
        }
        check = TDBConnection::Create(cs);
        check->Open();
        return check;
    }
    // A read that fails (the server away, the embedded file busy) is tried
    // again on a fresh connection before it answers "no value".
    QVariant RootValue(const QString& pColumn)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                auto rows = Check()->Query("SELECT " + pColumn + " FROM ROOTS WHERE ROOT_ID=1");
                return rows->Eof() ? QVariant() : rows->Field(0);
            } catch (const std::exception& e) {
                lastReadError = QString::fromUtf8(e.what());
                check.reset();
            }
        }
        return QVariant();
    }
    bool Scanning() { return !RootValue("FIRSTSCAN_TIME").isNull() && RootValue("LASTSCAN_TIME").isNull(); }
    qint64 StoredFiles()
    {
        try {
            return Check()->Query("SELECT count(*) FROM " + RecoveryPrefix + "FILES")->Field(0).toLongLong();
        } catch (const std::exception&) {
            check.reset();
            return 0;
        }
    }

    // Asks for a scan and waits until the service took the request and the
    // root shows the scan running; then pauses the service, so that what
    // the test does next meets the scan part-way whatever the machine's
    // speed.
    void StartScanAndPauseIt(const std::function<bool()>& pUnderWay)
    {
        Check()->Execute("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
        ASSERT_TRUE(WaitFor([&] { return Scanning() && pUnderWay(); }, 60000));
        Control("PAUSE", ServiceState::Paused);
        ASSERT_TRUE(Scanning()) << "the scan ended before it could be caught; first "
                                << RootValue("FIRSTSCAN_TIME").toString().toStdString() << " last "
                                << RootValue("LASTSCAN_TIME").toString().toStdString() << " error "
                                << RootValue("ERROR").toString().toStdString() << " files " << StoredFiles()
                                << " read error " << lastReadError.toStdString() << "\n"
                                << ServiceEvents().toStdString();
    }
    // Asks for a scan and waits for its end; false when it did not end well.
    void ScanToTheEnd()
    {
        const double before = RootValue("LASTSCAN_TIME").toDouble();
        Check()->Execute("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
        ASSERT_TRUE(WaitFor(
            [&] {
                const QVariant last = RootValue("LASTSCAN_TIME");
                return !last.isNull() && last.toDouble() > before && RootValue("SCANNOW").toInt() == 0 &&
                       RootValue("STATUS").toString().isEmpty();
            },
            120000));
        ASSERT_EQ(RootValue("ERROR_CODE").toInt(), 0) << RootValue("ERROR").toString().toStdString();
    }
    // The rows a scan left, whole or not, against themselves: ranges that
    // hold their sub-folders, totals that are those of the files below.
    void ExpectStoredRowsAgree()
    {
        const QStringList problems = TStoredTreeCheck::StoredRowProblems(Check(), RecoveryPrefix);
        EXPECT_TRUE(problems.isEmpty())
            << problems.mid(0, 10).join('\n').toStdString() << ServiceEvents().toStdString();
    }
    void ExpectStoredRowsMatchTheTree()
    {
        const QStringList problems = TStoredTreeCheck::Problems(Check(), RecoveryPrefix, tree);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    // The root was closed as a failed scan (not scanning, a time, an error
    // that says what happened).
    void ExpectClosedWithError(const QRegularExpression& pError)
    {
        EXPECT_TRUE(WaitFor([&] { return !Scanning() && !RootValue("LASTSCAN_TIME").isNull(); }, 120000))
            << ServiceEvents().toStdString();
        EXPECT_NE(RootValue("ERROR_CODE").toInt(), 0);
        EXPECT_TRUE(RootValue("ERROR").toString().contains(pError))
            << RootValue("ERROR").toString().toStdString();
    }

    QString dir, tree, cs, lastReadError;
    TDBConnectionPtr check;
    std::unique_ptr<QProcess> agent;
};

// The database server stops part-way through a scan and returns some
// seconds later: the scan ends as failed, the root is closed once the server
// is back, and the next scan is whole.
class AgentRecoveryOnMariaDB : public AgentRecovery, public ::testing::WithParamInterface<bool> {};

TEST_P(AgentRecoveryOnMariaDB, TheDatabaseGoesAwayAndReturns)
{
    const bool updateScan = GetParam();
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    const QString name = GetConnectionStringODBCDatabase(server->CreateDatabase());
    TcpForwarder forwarder(server->Port());
    UseDatabase(BuildConnectionString(MY_SQL, "127.0.0.1", false, false, forwarder.Port(), "{MySQL}", name,
                                      server->Password(), server->User()));
    StartAgent();
    if (updateScan) {
        ScanToTheEnd();
        ChangeTree(tree);
    }
    StartScanAndPauseIt([] { return true; });

    // The event log is the test program's: earlier tests leave such entries
    // too, so only new ones count.
    const auto failures = [] {
        int n = 0;
        for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
            n += r.MessageText.startsWith("Error while scanning") ||
                 r.MessageText.startsWith("The connection to the database failed!");
        return n;
    };
    const int failuresBefore = failures();
    server->Stop();
    // Going on needs the database (the scan's status is written), so the
    // answer may take as long as the connection attempts do.
    Control("CONTINUE", 0);
    // The scan meets the missing server, tries again as the writer does, and
    // ends as failed (its end cannot be written, or the service gives the
    // connection up); only then does the server return.
    EXPECT_TRUE(WaitFor([&] { return failures() > failuresBefore; }, 120000));
    server = TestMariaDB::Get(&whyNot);
    ASSERT_NE(server, nullptr) << whyNot.toStdString();
    forwarder.SetTarget(server->Port());

    // The scan's own error or the service's word on it; either names the
    // lost connection, in whichever of the driver's words the moment of the
    // outage gave ("Lost connection", "Can't connect", "has gone away").
    ExpectClosedWithError(QRegularExpression("connect|gone away", QRegularExpression::CaseInsensitiveOption));
    if (updateScan) {
        // The tree of the scan before is whole again.
        const QStringList problems = TStoredTreeCheck::Problems(Check(), RecoveryPrefix, tree);
        for (const QString& p : problems)
            EXPECT_FALSE(p.contains("PARENT_NSLEFT") || p.contains("range")) << p.toStdString();
    } else {
        // The part the first scan wrote is a whole tree of what it holds.
        ExpectStoredRowsAgree();
    }
    ScanToTheEnd();
    ExpectStoredRowsMatchTheTree();
    EXPECT_EQ(StopAgent(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Scans, AgentRecoveryOnMariaDB, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("UpdateScan") : std::string("FirstScan");
                         });

// A stop or a kill part-way through a scan of the embedded database.
struct TInterruption {
    const char* Name;
    int Signal;
    bool UpdateScan;
};

// Cases print as their names, in test names and in failure messages alike.
void PrintTo(const TInterruption& c, std::ostream* os)
{
    *os << c.Name;
}

class AgentRecoveryOnFirebird : public AgentRecovery, public ::testing::WithParamInterface<TInterruption> {};

TEST_P(AgentRecoveryOnFirebird, TheServiceIsStoppedOrKilledPartWay)
{
    const TInterruption& c = GetParam();
    QString whyNot;
    UseDatabase(FreshTestDatabase(FIREBIRD, dir, &whyNot));
    StartAgent();
    if (c.UpdateScan) {
        ScanToTheEnd();
        ChangeTree(tree);
        StartScanAndPauseIt([] { return true; });
    } else {
        StartScanAndPauseIt([this] { return StoredFiles() > 0; });
    }
    Control("CONTINUE", ServiceState::Running);
    check.reset(); // the embedded file is shared; no reader stands in the way

    if (c.Signal == SIGTERM) {
        // The walk ends, the batch under way is written or rolled back, the
        // root is closed as aborted, and only then does the service end.
        EXPECT_EQ(StopAgent(SIGTERM), 0);
        EXPECT_FALSE(Scanning());
        EXPECT_EQ(RootValue("ERROR").toString(), "Service has been stopped/restarted while scanning.");
        if (c.UpdateScan) {
            const QStringList problems = TStoredTreeCheck::Problems(Check(), RecoveryPrefix, tree);
            for (const QString& p : problems)
                EXPECT_FALSE(p.contains("PARENT_NSLEFT") || p.contains("range")) << p.toStdString();
        } else {
            ExpectStoredRowsAgree();
        }
        StartAgent();
    } else {
        EXPECT_EQ(StopAgent(SIGKILL), -1);
        StartAgent();
        ExpectClosedWithError(QRegularExpression(
            QRegularExpression::escape("The scan terminated unexpectedly. (See: Windows event log)")));
        if (!c.UpdateScan)
            ExpectStoredRowsAgree();
    }
    ScanToTheEnd();
    ExpectStoredRowsMatchTheTree();
    EXPECT_EQ(StopAgent(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Interruptions, AgentRecoveryOnFirebird,
                         ::testing::Values(TInterruption{"StopDuringFirstScan", SIGTERM, false},
                                           TInterruption{"StopDuringUpdateScan", SIGTERM, true},
                                           TInterruption{"KillDuringFirstScan", SIGKILL, false},
                                           TInterruption{"KillDuringUpdateScan", SIGKILL, true}),
                         ::testing::PrintToStringParamName());

// A statement of the scan waits for rows that a second connection holds
// (files the update scan finds grown): a stop cancels what hangs, closes the
// root as stopped and ends the service well inside a service manager's
// patience.
class AgentStopWhileAStatementHangs : public AgentRecovery, public ::testing::WithParamInterface<TDBType> {};

TEST_P(AgentStopWhileAStatementHangs, CancelsItClosesTheRootAndEnds)
{
    QString whyNot;
    if (GetParam() == MY_SQL) {
        TestMariaDB* server = TestMariaDB::Get(&whyNot);
        if (!server)
            GTEST_SKIP() << whyNot.toStdString();
        UseDatabase(server->CreateDatabase());
    } else {
        UseDatabase(FreshTestDatabase(FIREBIRD, dir, &whyNot));
    }
    StartAgent();
    ScanToTheEnd();
    for (int d = 0; d < 25; ++d)
        for (int s = 0; s < 4; ++s)
            TestEnv::writeFile(QString("%1/d%2/s%3/f0.txt").arg(tree).arg(d).arg(s), QByteArray(500, 'g'));
    StartScanAndPauseIt([] { return true; });
    // The rows the scan has still to write, each by its key: the locks are
    // theirs and meet nothing else the scan or its end does.
    QStringList keys;
    for (TDBRecordSetPtr rows = Check()->Query("SELECT FI_ID FROM " + RecoveryPrefix +
                                               "FILES WHERE CURRENT_NAME='f0.txt' and C_REAL_SIZE<>500");
         !rows->Eof(); rows->MoveNext())
        keys << rows->Field(0).toString();
    ASSERT_FALSE(keys.isEmpty());
    TDBConnectionPtr holder = TDBConnection::Create(cs);
    holder->Open();
    ASSERT_TRUE(WaitFor(
        [&] {
            holder->BeginTrans();
            try {
                holder->Execute("UPDATE " + RecoveryPrefix + "FILES SET ANNOTATION='held' WHERE FI_ID IN (" +
                                keys.join(',') + ")");
                return true;
            } catch (const std::exception&) {
                holder->RollbackTrans();
                return false;
            }
        },
        30000));
    Control("CONTINUE", ServiceState::Running);
    // The walk is over in a moment; the write of the grown files waits.
    QThread::msleep(8000);
    ASSERT_TRUE(Scanning()) << RootValue("ERROR").toString().toStdString() << ServiceEvents().toStdString();
    check.reset();

    QElapsedTimer stop;
    stop.start();
    EXPECT_EQ(StopAgent(SIGTERM), 0);
    EXPECT_LT(stop.elapsed(), 30000);
    holder->RollbackTrans();
    holder.reset();
    EXPECT_FALSE(Scanning()) << ServiceEvents().toStdString();
    EXPECT_EQ(RootValue("ERROR").toString(), TScanController::StopText());

    StartAgent();
    ScanToTheEnd();
    ExpectStoredRowsMatchTheTree();
    EXPECT_EQ(StopAgent(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, AgentStopWhileAStatementHangs, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == MY_SQL ? std::string("MariaDB") : std::string("Firebird");
                         });

// The nice value and I/O class of every thread of the service while it
// scans: a changed setting holds from the next scan on.
struct TThreadSchedule {
    int Nice = 0;
    int IOClass = 0;
};

QList<TThreadSchedule> ThreadsOf(qint64 pPid)
{
    QList<TThreadSchedule> threads;
    const QString tasks = QString("/proc/%1/task").arg(pPid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + '/' + tid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The fields after the command's closing parenthesis: state is the
        // third field, nice the nineteenth.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 17)
            continue;
        TThreadSchedule t;
        t.Nice = fields[16].toInt();
        const long ioprio = ::syscall(SYS_ioprio_get, 1 /* IOPRIO_WHO_PROCESS */, tid.toInt());
        t.IOClass = ioprio < 0 ? -1 : int(ioprio >> 13);
        threads << t;
    }
    return threads;
}

TEST_F(AgentRecovery, TheServicePriorityHoldsForTheThreadsOfTheNextScan)
{
    QString whyNot;
    UseDatabase(FreshTestDatabase(FIREBIRD, dir, &whyNot));
    const int ownNice = ::getpriority(PRIO_PROCESS, 0);
    StartAgent();
    ScanToTheEnd();
    for (const TThreadSchedule& t : ThreadsOf(agent->processId()))
        EXPECT_EQ(t.Nice, ownNice);

    // The lowest priority: nice 19 and the idle I/O class (3).
    TRegUtils::SetKeyValue(RecoveryValue("ServicePriority"), 0);
    ChangeTree(tree);
    StartScanAndPauseIt([] { return true; });
    const QList<TThreadSchedule> threads = ThreadsOf(agent->processId());
    EXPECT_GT(threads.size(), 2);
    for (const TThreadSchedule& t : threads) {
        EXPECT_EQ(t.Nice, 19);
        EXPECT_EQ(t.IOClass, 3);
    }
    Control("CONTINUE", ServiceState::Running);
    EXPECT_EQ(StopAgent(SIGTERM), 0);
}

} // namespace
