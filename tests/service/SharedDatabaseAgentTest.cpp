// Service programs with data folders of their own on one embedded database
// file: they share the engine's lock folder, so two writing at once leave the
// file whole, and a full disk under the database fails the scan, not the
// service.
#include "AgentProgramHelpers.h"

#include "ConnectionString.h"
#include "EventLogStore.h"
#include "FirebirdEmbedded.h"
#include "LoopMountedImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace AgentProgram;

// A tree of empty files: pFolders folders of pFiles files each, their names
// starting with the stem.
void MakeTree(const QString& pRoot, int pFolders, int pFiles, const QString& pStem)
{
    for (int d = 0; d < pFolders; ++d) {
        const QString folder = pRoot + QStringLiteral("/folder-%1").arg(d);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int f = 0; f < pFiles; ++f) {
            const QByteArray name = QFile::encodeName(
                folder + "/" + pStem + QStringLiteral("-file-with-a-long-enough-name-%1.dat").arg(f));
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0) << name.constData();
            ::close(fd);
        }
    }
}

// The service program with a data folder and a runtime folder of its own, as
// a copied run folder or a second account has them; the machine settings, and
// with them the connection string, are this test's.
std::unique_ptr<QProcess> StartWithOwnFolders(const QString& pData, const QString& pRuntime)
{
    QDir().mkpath(pData);
    QDir().mkpath(pRuntime);
    auto agent = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
    env.insert("HARROWMERE_DATADIR", pData);
    env.insert("XDG_RUNTIME_DIR", pRuntime);
    agent->setProcessEnvironment(env);
    agent->setProcessChannelMode(QProcess::ForwardedChannels);
    agent->start(HM_AGENT_PROGRAM, {});
    if (!agent->waitForStarted())
        return nullptr;
    return agent;
}

QVariant Value(const TDBConnectionPtr& pConnection, const QString& pSql, const QVariantList& pValues = {})
{
    const TDBRecordSetPtr rows = pConnection->Query(pSql, pValues);
    return rows->Eof() ? QVariant() : rows->Field(0);
}

bool ScanEnded(const TDBConnectionPtr& pConnection, int pRootID)
{
    return !Value(pConnection, "SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {pRootID}).isNull();
}

// The entries of a service's event log that hold the text.
int Logged(const TEventLogStore& pLog, const QString& pText)
{
    int n = 0;
    for (const TEventLogStoreRecord& r : pLog.ReadAll())
        n += r.MessageText.contains(pText) ? 1 : 0;
    return n;
}

// All its entries, for the message of a failure.
std::string Entries(const TEventLogStore& pLog)
{
    QString text;
    for (const TEventLogStoreRecord& r : pLog.ReadAll())
        text += r.MessageText.left(300) + '\n';
    return text.toStdString();
}

// The engine's own check of every page and record of the file, run on it
// while no program has it open: the errors it reports, none when the file is
// whole. Warnings (garbage left for the next sweep) are no damage.
QString Validation(const QString& pFile)
{
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {"-v", "-full", "-user", FirebirdAdministratorUser(), pFile});
    if (!gfix.waitForFinished(300000))
        return QStringLiteral("gfix did not end");
    const QString output = QString::fromLocal8Bit(gfix.readAll()).trimmed();
    if (gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0)
        return QStringLiteral("gfix exit code %1: %2").arg(gfix.exitCode()).arg(output);
    QStringList errors;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts))
        if (!line.contains(QLatin1String("warning")) &&
            !line.startsWith(QLatin1String("Summary of validation")))
            errors << line.trimmed();
    return errors.join('\n');
}

} // namespace

// Two services whose data folders differ scan a root each into one file at
// the same time; both scans store their whole trees and the engine finds no
// damaged page afterwards. Each service also says which database it writes
// to, as the file lies outside its data folder.
TEST(SharedDatabaseAgents, TwoServicesWithTheirOwnDataFoldersWriteOneFileAtOnce)
{
    TEventLogStore::SetSyslogMirror(false);
    TRegUtils::DeleteHive(TScanController::SettingsKey);
    const QString base = TestEnv::makeTempDir("shared-db");
    constexpr int folders = 60, files = 400;
    for (const QString& tree : {"/first", "/second"})
        MakeTree(base + tree, folders, files, "a");
    const QString fileName = base + "/shared.fdb";
    CreateFirebirdDatabase(fileName);
    const QString cs = FirebirdFileConnectionString(fileName);
    TRegUtils::SetKeyString(Setting("ConnectionString"), cs);
    TDBConnectionPtr c = TDBConnection::Create(cs);
    c->Open();
    c->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, tt_roots,
                                             TestEnv::sourceDir() + "/db/scripts", "", "", FIREBIRD));
    const QString insert =
        "INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR, FLAGS, "
        "NOTIFICATION, LAST_DURATION, SAVE_MD5_CHECKSUM, DIR_TREE_SIM) "
        "VALUES (?, ?, ?, '', 1, '', 0, 0, 0, 0, 0)";
    c->Execute(insert, {1, base + "/first", "T_1_"});
    c->Execute(insert, {2, base + "/second", "T_2_"});

    // The first service makes both roots' tables with their first scans.
    const QString data1 = base + "/run-1/data", data2 = base + "/run-2/data";
    std::unique_ptr<QProcess> first = StartWithOwnFolders(data1, base + "/run-1/run");
    ASSERT_TRUE(first);
    const bool made = WaitFor([&] { return ScanEnded(c, 1) && ScanEnded(c, 2); }, 300000);
    if (!made)
        Stop(first.get());
    ASSERT_TRUE(made);

    // Every file replaced by one of another name: each update scan marks
    // all rows deleted and writes as many new ones, while the other service
    // does the same beside it.
    for (const QString& tree : {"/first", "/second"}) {
        ASSERT_TRUE(QDir(base + tree).removeRecursively());
        MakeTree(base + tree, folders, files, "b");
    }
    std::unique_ptr<QProcess> second = StartWithOwnFolders(data2, base + "/run-2/run");
    ASSERT_TRUE(second);
    const TEventLogStore log1(QStringLiteral("Application"), data1 + "/eventlog");
    const TEventLogStore log2(QStringLiteral("Application"), data2 + "/eventlog");
    EXPECT_TRUE(WaitFor([&] { return Logged(log2, "The service has been started.") > 0; }, 60000));
    QThread::msleep(1000);
    const QString lastScan = "SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?";
    const double before1 = Value(c, lastScan, {1}).toDouble(), before2 = Value(c, lastScan, {2}).toDouble();
    c->Execute("UPDATE ROOTS SET SCANNOW=1");
    const bool ended = WaitFor(
        [&] {
            return Value(c, lastScan, {1}).toDouble() > before1 &&
                   Value(c, lastScan, {2}).toDouble() > before2;
        },
        300000);
    Stop(first.get());
    Stop(second.get());
    ASSERT_TRUE(ended) << "first:\n" << Entries(log1) << "second:\n" << Entries(log2);
    // Each wrote one update scan, at the same time.
    EXPECT_EQ(Logged(log1, "finished"), 3) << Entries(log1);
    EXPECT_EQ(Logged(log2, "finished"), 1) << Entries(log2);
    for (int root : {1, 2}) {
        const QString prefix = QStringLiteral("T_%1_").arg(root);
        EXPECT_EQ(Value(c, "SELECT ERROR FROM ROOTS WHERE ROOT_ID=?", {root}).toString(), "") << root;
        EXPECT_EQ(Value(c, "SELECT COUNT(*) FROM " + prefix +
                               "FILES WHERE DELETION_TIME is null and CURRENT_NAME "
                               "starting with 'b-'")
                      .toLongLong(),
                  folders * files)
            << root;
        EXPECT_EQ(
            Value(c, "SELECT COUNT(*) FROM " + prefix + "FILES WHERE DELETION_TIME is null").toLongLong(),
            folders * files)
            << root;
        EXPECT_EQ(
            Value(c, "SELECT COUNT(*) FROM " + prefix + "FOLDERS WHERE DELETION_TIME is null").toLongLong(),
            folders + 1)
            << root;
    }
    // Each says which database it opened.
    const QString named =
        "The database is \"" + QFileInfo(fileName).canonicalFilePath() + "\", outside the data folder";
    EXPECT_EQ(Logged(log1, named), 1);
    EXPECT_EQ(Logged(log2, named), 1);
    c->Close();
    c.reset();
    EXPECT_EQ(Validation(fileName), "");
    QDir(base).removeRecursively();
}

namespace {

// A small memory file system mounted at a folder for the length of a test;
// Refusal() says why there is none (mounting needs root).
class TSmallFileSystem {
public:
    TSmallFileSystem(const QString& pFolder, const QString& pSize) : fFolder(pFolder)
    {
        QDir().mkpath(pFolder);
        fRefusal = TLoopMountedImage::Run(
            QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=" + pSize + ",mode=0700", "tmpfs", pFolder});
        fMounted = fRefusal.isEmpty();
    }
    ~TSmallFileSystem()
    {
        if (fMounted && !TLoopMountedImage::Run(QStringLiteral("umount"), {fFolder}).isEmpty())
            TLoopMountedImage::Run(QStringLiteral("umount"), {"-l", fFolder});
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    const QString& Refusal() const { return fRefusal; }

private:
    QString fFolder;
    QString fRefusal;
    bool fMounted = false;
};

} // namespace

// A database on a file system that runs full during the scan: the scan
// fails with the engine's error on the root and in the event log, and the
// service runs on and ends normally when stopped. The small file system is
// the whole data folder, or a folder below it that holds the database; a full
// data folder takes no event-log entry either (the system log gets it).
TEST(SharedDatabaseAgents, AFullDiskUnderTheDatabaseFailsTheScanNotTheService)
{
    TEventLogStore::SetSyslogMirror(false);
    const QString base = TestEnv::makeTempDir("full-disk");
    MakeTree(base + "/tree", 100, 400, "a");
    const struct {
        QString SmallFolder; // below the data folder, "" for itself
        bool EventLogged;
    } cases[] = {{"", false}, {"/db", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(("small file system at data" + c.SmallFolder).toStdString());
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        const QString data = base + "/data";
        QDir().mkpath(data);
        const TSmallFileSystem small(data + c.SmallFolder, QStringLiteral("6m"));
        if (!small.Refusal().isEmpty())
            GTEST_SKIP() << small.Refusal().toStdString();
        const QString fileName = data + c.SmallFolder + "/Harrowmere.fdb";
        CreateFirebirdDatabase(fileName);
        const QString cs = FirebirdFileConnectionString(fileName);
        TRegUtils::SetKeyString(Setting("ConnectionString"), cs);
        TDBConnectionPtr db = TDBConnection::Create(cs);
        db->Open();
        db->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, tt_roots,
                                                  TestEnv::sourceDir() + "/db/scripts", "", "", FIREBIRD));
        db->Execute(
            "INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR, FLAGS, "
            "NOTIFICATION, LAST_DURATION, SAVE_MD5_CHECKSUM, DIR_TREE_SIM) "
            "VALUES (1, ?, 'T_1_', '', 1, '', 0, 0, 0, 0, 0)",
            {base + "/tree"});
        // Each look at the root is an attachment of its own, so that this
        // process holds no pages of the file while the service writes it.
        db->Close();
        const auto scanEnded = [&] {
            TDBConnectionPtr look = TDBConnection::Create(cs);
            look->Open();
            return ScanEnded(look, 1);
        };
        std::unique_ptr<QProcess> agent = StartWithOwnFolders(data, base + "/run");
        ASSERT_TRUE(agent);
        const bool ended =
            WaitFor([&] { return agent->state() == QProcess::NotRunning || scanEnded(); }, 300000);
        // Still running a while after the scan ended.
        QThread::msleep(2000);
        const bool running = agent->state() == QProcess::Running;
        Stop(agent.get());
        EXPECT_TRUE(ended);
        EXPECT_TRUE(running) << "exit status " << agent->exitStatus() << " code " << agent->exitCode();
        EXPECT_EQ(agent->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(agent->exitCode(), 0);
        db->Open();
        const QString error = Value(db, "SELECT ERROR FROM ROOTS WHERE ROOT_ID=1").toString();
        EXPECT_TRUE(error.contains("No space left on device")) << error.toStdString();
        db->Close();
        const TEventLogStore log(QStringLiteral("Application"), data + "/eventlog");
        if (c.EventLogged)
            EXPECT_GE(Logged(log, "No space left on device"), 1) << Entries(log);
        // The database lies in the data folder: nothing to say about it.
        EXPECT_EQ(Logged(log, "outside the data folder"), 0);
    }
    QDir(base).removeRecursively();
}
