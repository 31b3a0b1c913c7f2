// The members that add, configure, scan, group and remove roots, against the
// real program on a private bus and an embedded database the test reads back.
#include "ApplicationCall.h"
#include "DBConnection.h"
#include "FirebirdEmbedded.h"
#include "TestEnv.h"
#include "TestSessionBus.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Returns the exit code of the Harrowmere program, or -1 when it did not start, did not end within
// two minutes or crashed, so a comparison with 0 covers all of these. The program's output is not
// read, so a failing call shows only its code.
int RunProgram(const QStringList& pArguments, const QByteArray& pInput = QByteArray())
{
    QProcess program;
    program.start(TestEnv::binDir() + QStringLiteral("/Harrowmere"), pArguments);
    program.write(pInput);
    // Closing the channel gives the program the end of its standard input once the bytes written
    // above have gone out. A program that reads its input to the end would otherwise wait until
    // the timeout.
    program.closeWriteChannel();
    if (!program.waitForFinished(120000))
        return -1;
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// Members may answer with a plain value or with one wrapped in a D-Bus variant; both come out as
// the plain value, so that tests can compare it directly. A reply without arguments gives an
// invalid QVariant.
QVariant ValueOf(const QDBusMessage& pReply)
{
    const QVariant value = pReply.arguments().value(0);
    return value.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(value).variant() : value;
}

class RootMembersBus : public ::testing::Test {
protected:
    // Both programs must have run before the first bus call: the first is given this test's own
    // database, the second registers the program. A failed ASSERT here ends SetUp and the test
    // body is not run, but TearDown still is.
    void SetUp() override
    {
        fRoot = TestEnv::makeTempDir(QStringLiteral("root"));
        fOther = TestEnv::makeTempDir(QStringLiteral("other"));
        TestEnv::writeFile(fRoot + QStringLiteral("/a.txt"), QByteArray(1000, 'a'));
        TestEnv::writeFile(fRoot + QStringLiteral("/sub/b.bin"), QByteArray(3000, 'b'));
        fConnection = DefaultFirebirdConnectionString(TestEnv::makeTempDir(QStringLiteral("db")));
        // The "-" stands in place of the connection string, which goes in on standard input
        // instead.
        ASSERT_EQ(
            RunProgram({QStringLiteral("/CONNECTIONSTRING"), QStringLiteral("-")}, fConnection.toUtf8()), 0);
        ASSERT_EQ(RunProgram({QStringLiteral("-REGSERVER")}), 0);
    }
    void TearDown() override
    {
        // Closes the connection named "client" and this test's own database handle before the
        // program is unregistered.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        fDatabase.reset();
        RunProgram({QStringLiteral("-UNREGSERVER")});
    }

    QDBusMessage Call(const QString& pMember, const QVariantList& pArguments = {})
    {
        return CallApplication(fBus.Address(), pMember, pArguments);
    }

    // The root's ROOTS row as the database holds it now.
    QVariantMap Row(const QString& pPath)
    {
        // Opened on the first use and kept for later calls, so a test that never asks for a row
        // opens no second connection to the database.
        if (!fDatabase) {
            fDatabase = TDBConnection::Create(fConnection);
            fDatabase->Open();
        }
        // The slash is added here because PATH holds folders with a trailing one: callers pass
        // "/x" and the row of "/x/" is found. A path that already ends in a slash would find
        // nothing.
        const TDBRecordSetPtr rows = fDatabase->Query(
            QStringLiteral(
                "SELECT ROOT_ID, FOLLOWREPARSEPOINTS, INCLUDE_ADS, HISTORY_PERIOD, ONLY_INIT_SCANS, "
                "USE_CHGJRL, EXCLUDE_PATTERN, SERVER_NAME, ROLE_READ_DATA, SCANINTERVALL, "
                "NEXTSCAN_TIME, LASTSCAN_TIME, PARENT_ID, SSH_USER_PWD FROM ROOTS WHERE PATH=?"),
            {pPath + QLatin1Char('/')});
        // Stays empty when the path has no row, which is how the tests see that a root is gone.
        QVariantMap row;
        if (rows && !rows->Eof())
            for (const char* column :
                 {"ROOT_ID", "FOLLOWREPARSEPOINTS", "INCLUDE_ADS", "HISTORY_PERIOD", "ONLY_INIT_SCANS",
                  "USE_CHGJRL", "EXCLUDE_PATTERN", "SERVER_NAME", "ROLE_READ_DATA", "SCANINTERVALL",
                  "NEXTSCAN_TIME", "LASTSCAN_TIME", "PARENT_ID"})
                row.insert(QLatin1String(column), rows->Field(QLatin1String(column)));
        return row;
    }

    TTestSessionBus fBus;
    QString fRoot;
    QString fOther;
    QString fConnection;
    TDBConnectionPtr fDatabase;
};

// One call and what is expected of it. Error must not be a null pointer, as its first character
// decides between the two kinds of case; Result counts only for a success and Message only for an
// error.
struct TCallCase {
    const char* Member;
    QVariantList Arguments;
    const char* Error; // empty: success
    QVariant Result;   // invalid: not checked
    QString Message = QString(); // empty: not checked
};

// Runs the cases in order against the same instance, so a case sees what the ones before it
// changed. The callable is passed in because this function stands outside the fixture.
void RunCases(const std::function<QDBusMessage(const QString&, const QVariantList&)>& pCall,
              const std::vector<TCallCase>& pCases)
{
    for (const TCallCase& c : pCases) {
        // Names the case in a failure by member and arguments, such as "SetRootProperty
        // 0,Colour,x".
        SCOPED_TRACE(std::string(c.Member) + " " +
                     QVariant(c.Arguments).toStringList().join(',').toStdString());
        const QDBusMessage reply = pCall(QString::fromUtf8(c.Member), c.Arguments);
        // A call that succeeds although an error is expected fails here too, since its error name
        // is empty. The mismatch is recorded and the next case still runs.
        if (*c.Error) {
            EXPECT_EQ(reply.errorName(), QString::fromUtf8(c.Error)) << reply.errorMessage().toStdString();
            if (!c.Message.isEmpty()) {
                EXPECT_EQ(reply.errorMessage(), c.Message);
            }
            continue;
        }
        // An unexpected error ends this run of cases, as later ones may build on this call. It
        // returns from RunCases only; the calling test goes on.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (c.Result.isValid()) {
            EXPECT_EQ(ValueOf(reply), c.Result);
        }
    }
}

TEST_F(RootMembersBus, RootsAreAddedConfiguredGroupedAndRemovedByName)
{
    const auto call = [this](const QString& pMember, const QVariantList& pArguments) {
        return Call(pMember, pArguments);
    };
    // One character more than the 500 that the expected message allows.
    const QString longFilter(501, QLatin1Char('x'));
    // Roots that name readers are listed only for them.
    const QString user = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
    // Mostly refusals, between two roots that are added. RootCount is 2 both times: the root with
    // the refused filter was added all the same, and none of the failing calls after it added or
    // removed one. Index 9 lies outside those two roots, while index 0 is valid and fails for its
    // unknown property name.
    RunCases(
        call,
        {
            {"AddRootToDatabase",
             {fRoot, true, true, false, 30, false, QStringLiteral("*.tmp : *.bak:"), QString(), QString(),
              QString(), user},
             "",
             {}},
            // Too long a filter: the root and its flags stay, the rest is refused.
            {"AddRootToDatabase",
             {fOther, false, true, false, 0, false, longFilter, QString(), QString(), QStringLiteral("GROUP"),
              QString()},
             "Harrowmere.Error.Code0",
             {},
             QStringLiteral("Paremeter \"ExcludeFilter\" is too long. Max. 500 characters allowed.")},
            {"RootCount", {}, "", 2},
            {"SetRootProperty",
             {0, QStringLiteral("Colour"), QStringLiteral("x")},
             "Harrowmere.Error.Code87",
             {}},
            {"SetRootProperty",
             {9, QStringLiteral("UserAccess"), QStringLiteral("x")},
             "Harrowmere.Error.Code0",
             {}},
            {"ScanRootDirectory", {fRoot, QStringLiteral("soon")}, "Harrowmere.Error.Code87", {}},
            {"ScheduleScan", {fRoot, QStringLiteral("7:99"), 1, QString()}, "Harrowmere.Error.Code87", {}},
            {"ScheduleScan", {fRoot, QStringLiteral("06-30"), 0, QString()}, "Harrowmere.Error.Code87", {}},
            // A path that is no root changes nothing.
            {"AddContainer",
             {QStringLiteral("GROUP"), fRoot + QStringLiteral(",/no/such")},
             "Harrowmere.Error.Code87",
             {},
             QStringLiteral("Root directory \"/no/such/\" not found in database!")},
            {"AddContainer", {QString(), QString()}, "", {}},
            {"RemoveRootFromDatabase", {QStringLiteral("/no/such")}, "Harrowmere.Error.Code87", {}},
            {"RootCount", {}, "", 2},
        });
    QVariantMap root = Row(fRoot);
    ASSERT_FALSE(root.isEmpty());
    EXPECT_EQ(root.value("FOLLOWREPARSEPOINTS").toInt(), 1);
    EXPECT_EQ(root.value("INCLUDE_ADS").toInt(), 1);
    EXPECT_EQ(root.value("HISTORY_PERIOD").toInt(), 30);
    EXPECT_EQ(root.value("ONLY_INIT_SCANS").toInt(), 0);
    // The filter was given as "*.tmp : *.bak:", and exactly two patterns must be left, without the
    // blanks and without an empty one from the last colon. They are sorted because their stored
    // order does not matter.
    QStringList patterns = root.value("EXCLUDE_PATTERN").toString().split(QLatin1Char(':'));
    patterns.sort();
    EXPECT_EQ(patterns, QStringList({QStringLiteral("*.bak"), QStringLiteral("*.tmp")}));
    EXPECT_EQ(root.value("SERVER_NAME").toString(), QString());
    EXPECT_EQ(root.value("ROLE_READ_DATA").toString(), user);
    const QVariantMap other = Row(fOther);
    // The call for this root was refused, yet its row and flag are there. PARENT_ID is null
    // although the call named "GROUP": the refusal came before the grouping.
    ASSERT_FALSE(other.isEmpty());
    EXPECT_EQ(other.value("INCLUDE_ADS").toInt(), 1);
    EXPECT_TRUE(other.value("PARENT_ID").isNull());

    // The root's index is asked for by path, with the trailing slash, and not assumed from the
    // order in which the roots were added.
    const int index = ValueOf(Call(QStringLiteral("GetRootID"), {fRoot + QLatin1Char('/')})).toInt();
    // Values arrive as text and are read back typed: "true" as a bool, "3" as a number. Reading
    // "changejournal" after setting "ChangeJournal" shows that the case of a property name does
    // not matter.
    RunCases(
        call,
        {
            {"SetRootProperty",
             {index, QStringLiteral("scaninterval"), QStringLiteral("abc")},
             "Harrowmere.Error.Code87",
             {}},
            {"SetRootProperty",
             {index, QStringLiteral("ChangeJournal"), QStringLiteral("maybe")},
             "Harrowmere.Error.Code87",
             {}},
            {"SetRootProperty", {index, QStringLiteral("ChangeJournal"), QStringLiteral("true")}, "", {}},
            {"GetRootProperty", {index, QStringLiteral("changejournal")}, "", true},
            {"SetRootProperty", {index, QStringLiteral("UserAccess"), user.toUpper()}, "", {}},
            {"SetRootProperty", {index, QStringLiteral("ScanInterval"), QStringLiteral("3")}, "", {}},
            {"GetRootProperty", {index, QStringLiteral("ScanInterval")}, "", 3},
            // The longest password whose stored form fits.
            {"SetRootProperty", {index, QStringLiteral("ScanPassword"), QString(99, u'p')}, "", {}},
        });
    root = Row(fRoot);
    // One that does not fit is refused; the stored one stays.
    RunCases(call, {{"SetRootProperty",
                     {index, QStringLiteral("ScanPassword"), QString(150, u'q')},
                     "Harrowmere.Error.Code0",
                     {},
                     QStringLiteral("The scan password is too long to be stored: it takes 150 bytes in UTF-8, at "
                                    "most 99 can be stored.")}});
    EXPECT_EQ(Row(fRoot).value("SSH_USER_PWD"), root.value("SSH_USER_PWD"));
    EXPECT_EQ(root.value("USE_CHGJRL").toInt(), 1);
    EXPECT_EQ(root.value("ROLE_READ_DATA").toString(), user.toUpper());
    EXPECT_EQ(root.value("SCANINTERVALL").toDouble(), 3.0);

    // 2031-02-03 04:05 and a daily schedule from 2030-01-02 at 06:30.
    RunCases(call, {{"ScanRootDirectory", {fRoot, QStringLiteral("2031-02-03 04-05")}, "", {}}});
    // Times are stored as days since 1899-12-30 with the time of day as a fraction: 47882 is
    // 2031-02-03, and 04:05 is 245 of 1440 minutes, about 0.17014. The tolerance of 1e-6 days is
    // just under a tenth of a second.
    EXPECT_NEAR(Row(fRoot).value("NEXTSCAN_TIME").toDouble(), 47882 + (4 * 60 + 5) / 1440.0, 1e-6);
    RunCases(call,
             {{"ScheduleScan", {fRoot, QStringLiteral("06-30"), 2, QStringLiteral("2030-01-02")}, "", {}}});
    root = Row(fRoot);
    // ScheduleScan replaced both the interval of 3 set earlier and the single scan time: 47485 is
    // 2030-01-02, and 6.5 / 24 is 06:30.
    EXPECT_EQ(root.value("SCANINTERVALL").toDouble(), 2.0);
    EXPECT_NEAR(root.value("NEXTSCAN_TIME").toDouble(), 47485 + 6.5 / 24, 1e-6);

    RunCases(call, {
                       {"AddContainer", {QStringLiteral("GROUP"), fOther}, "", {}},
                       {"RemoveRootFromDatabase", {fRoot}, "", {}},
                   });
    EXPECT_TRUE(Row(fRoot).isEmpty());
    // The parent was null before AddContainer. A missing row would read as null as well, so this
    // also shows that removing fRoot left the other root in place.
    EXPECT_FALSE(Row(fOther).value("PARENT_ID").isNull());

    // A root whose folder has gone is not asked to be scanned.
    const QString gone = TestEnv::makeTempDir(QStringLiteral("gone"));
    RunCases(call, {{"AddRootToDatabase",
                     {gone, false, false, false, 0, false, QString(), QStringLiteral("localhost"), QString(),
                      QString(), QString()},
                     "",
                     {}}});
    // The folder had to exist while the root was added; it is deleted only now, so that StartScan
    // meets a known root without a folder.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    RunCases(call, {
                       {"StartScan", {gone}, "Harrowmere.Error.Code3", {}},
                       // A folder that is not there is not added, and said not to exist.
                       {"StartScan",
                        {gone + QStringLiteral("/never")},
                        "Harrowmere.Error.Code3",
                        {},
                        QStringLiteral("The folder \"%1/never/\" does not exist.").arg(gone)},
                       {"ScanRootDirectory",
                        {gone + QStringLiteral("/never"), QStringLiteral("2031-02-03 04-05")},
                        "Harrowmere.Error.Code3",
                        {},
                        QStringLiteral("The folder \"%1/never/\" does not exist.").arg(gone)},
                   });
}

TEST_F(RootMembersBus, AFailedConnectionChangeIsReportedMaskedAndTheOldOneStays)
{
    // Shows that the instance answers from its database before the change, and that a new database
    // starts without roots.
    ASSERT_EQ(ValueOf(Call(QStringLiteral("RootCount"))).toInt(), 0);
    QString broken = fConnection;
    // Replaces the whole database path, the run of characters up to ".fdb" that holds no
    // semicolon, equals sign or quote. The check below catches a connection string without such a
    // path, which would stay usable.
    broken.replace(QRegularExpression(QStringLiteral("[^;=\"]*\\.fdb")), QStringLiteral("/no/such/x.fdb"));
    ASSERT_NE(broken, fConnection);
    // Gives the string a password, so that the error message has something to mask.
    broken += QStringLiteral(";PWD=hunter2");
    const QDBusMessage reply = Call(QStringLiteral("SetConnectionString"), {broken});
    EXPECT_EQ(reply.errorName(), QStringLiteral("Harrowmere.Error.Code0"));
    EXPECT_TRUE(reply.errorMessage().contains(QStringLiteral("/no/such/x.fdb")))
        << reply.errorMessage().toStdString();
    EXPECT_FALSE(reply.errorMessage().contains(QStringLiteral("hunter2")));
    EXPECT_EQ(ValueOf(Call(QStringLiteral("ConnectionString"))).toString(), fConnection);
    // The old string being reported is not enough: this call must reach the database through the
    // old connection.
    const QDBusMessage count = Call(QStringLiteral("RootCount"));
    EXPECT_EQ(count.type(), QDBusMessage::ReplyMessage) << count.errorMessage().toStdString();
}

TEST_F(RootMembersBus, StartScanGetsTheRootScannedByTheService)
{
    // The service stops when the test ends, also when it fails.
    struct TAgent : QProcess {
        // Being a local object, the agent ends before TearDown unregisters the program. It gets
        // SIGTERM and 30 seconds to stop by itself, and is killed only after that.
        ~TAgent() override
        {
            // Needed before the signal: without a running process processId() is 0, and kill()
            // with 0 would signal the test's own process group.
            if (state() == QProcess::NotRunning)
                return;
            ::kill(pid_t(processId()), SIGTERM);
            if (!waitForFinished(30000)) {
                kill();
                waitForFinished();
            }
        }
    } agent;
    // Starts from the test's own variables, because setProcessEnvironment replaces the whole
    // environment. It must be set before start().
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HARROWMERE_AGENT_WAIT_DIVISOR"), QStringLiteral("50"));
    agent.setProcessEnvironment(environment);
    agent.start(TestEnv::binDir() + QStringLiteral("/service/HarrowmereAgent"), {});
    ASSERT_TRUE(agent.waitForStarted());
    // No call adds fRoot beforehand, so the row polled below can only come from this request. A
    // successful reply does not mean that the scan is done.
    const QDBusMessage reply = Call(QStringLiteral("StartScan"), {fRoot});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // Bounded only so that a broken service cannot hang the test.
    QDeadlineTimer deadline(120000);
    // While the row is missing or its time is null the value converts to 0, so both count as not
    // scanned yet.
    while (Row(fRoot).value("LASTSCAN_TIME").toDouble() <= 0 && !deadline.hasExpired())
        QThread::msleep(200);
    EXPECT_GT(Row(fRoot).value("LASTSCAN_TIME").toDouble(), 0);
}

} // namespace
