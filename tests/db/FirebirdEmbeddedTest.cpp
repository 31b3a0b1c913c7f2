/*
 * Runs the Firebird engine inside the test process and, where sharing matters, in a second process
 * as well. The tests create database files in temporary folders, connect through TDBConnection and
 * check both the rows and the permissions on disk. A small peer program takes a connection string
 * and one statement, so that another process, or another account, can use the same file. The
 * account tests start it under a different user and therefore need root. They depend on the lock
 * folder, through which processes that share a database coordinate.
 */
#include "FirebirdEmbedded.h"
#include "ConnectionString.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The peer gets the connection string and the statement as arguments and has a minute to finish.
// Error output is appended to normal output, so if it fails, its message appears in the comparison
// that the caller makes.
QString RunPeer(const QString& connectionString, const QString& sql, int* exitCode)
{
    QProcess peer;
    peer.start(HM_DB_PEER, {connectionString, sql});
    peer.waitForFinished(60000);
    *exitCode = peer.exitCode();
    return QString::fromUtf8(peer.readAllStandardOutput() + peer.readAllStandardError()).trimmed();
}

TEST(FirebirdEmbedded, NewFileIsSharedByTwoProcessesAndClosedToOthers)
{
    const QString file = TestEnv::makeTempDir("fb") + "/shared.fdb";
    CreateFirebirdDatabase(file);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // Owner and group may read and write, other accounts get nothing: processes of one group can
    // share the file.
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    const QString cs = FirebirdFileConnectionString(file);
    auto db = TDBConnection::Create(cs);
    db->Open();
    db->Execute("CREATE TABLE T (ID INTEGER)");
    db->Execute("INSERT INTO T VALUES (1)");

    // While this process holds the file open, a second one writes to it.
    int rc = -1;
    // For an INSERT the peer prints the number of rows, for a SELECT the value, hence 1 here and 2
    // below.
    EXPECT_EQ(RunPeer(cs, "INSERT INTO T VALUES (2)", &rc), "1");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(RunPeer(cs, "SELECT COUNT(*) FROM T", &rc), "2");
    // The sum 1 + 2 shows that the connection opened first sees the row the other process
    // committed.
    EXPECT_EQ(db->Query("SELECT SUM(ID) FROM T")->Field(0).toInt(), 3);

    // The character set is UTF8.
    EXPECT_EQ(db->Query("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")->Field(0).toString(),
              "UTF8");
}

// A statement kept prepared inside a transaction runs again with new values
// and counts its rows; it is prepared anew in the next transaction, and a
// failed run does not spoil the next one.
TEST(FirebirdEmbedded, KeptStatementRunsAgainWithNewValues)
{
    const QString file = TestEnv::makeTempDir("fb") + "/kept.fdb";
    CreateFirebirdDatabase(file);
    auto db = TDBConnection::Create(FirebirdFileConnectionString(file));
    db->Open();
    db->Execute("CREATE TABLE T (ID INTEGER, NAME VARCHAR(5))");
    const QString insert = "INSERT INTO T (ID, NAME) VALUES (?, ?)";
    qint64 affected = -1;

    db->BeginTrans();
    // The same text runs three times with new values, so the statement kept from the first round
    // is used again. One affected row per round shows that the count is not added up.
    for (int i = 1; i <= 3; ++i) {
        db->ExecuteKept(insert, {i, "n" + QString::number(i)}, false, &affected);
        EXPECT_EQ(affected, 1);
    }
    // Rows 2 and 3 match, so two are counted; row 1 keeps the name n1.
    db->ExecuteKept("UPDATE T SET NAME = ? WHERE ID >= ?", {"u", 2}, false, &affected);
    EXPECT_EQ(affected, 2);
    // The text is longer than the five characters of the column. The insert after it has to work
    // with the same statement in the same transaction, and the commit must still keep rows 1 to 4.
    EXPECT_THROW(db->ExecuteKept(insert, {9, "far too long"}, false, &affected), EDBError);
    db->ExecuteKept(insert, {4, "n4"}, false, &affected);
    db->CommitTrans();

    db->BeginTrans();
    db->ExecuteKept(insert, {5, "n5"}, false, &affected);
    // Takes back row 5 alone. The first transaction is already committed, and the kept statement
    // must not outlive the one that ends here.
    db->RollbackTrans();
    // Outside a transaction it is an ordinary statement, committed at once.
    db->ExecuteKept(insert, {6, "n6"}, false, &affected);

    // The subquery sorts the rows before they are joined into one text. Row 5 is missing after the
    // rollback, and the long name of row 9 did not get in.
    auto rows = db->Query("SELECT LIST(ID || NAME, ',') FROM (SELECT ID, NAME FROM T ORDER BY ID)");
    EXPECT_EQ(rows->Field(0).toString(), "1n1,2u,3u,4n4,6n6");
}

TEST(FirebirdEmbedded, CreatingOverAnExistingFileFailsWithTheEngineMessage)
{
    const QString file = TestEnv::makeTempDir("fb") + "/twice.fdb";
    CreateFirebirdDatabase(file);
    // The size is taken before the second attempt to show that the refusal leaves the existing
    // file alone.
    const qint64 size = QFileInfo(file).size();
    try {
        CreateFirebirdDatabase(file);
        FAIL() << "created twice";
    } catch (const EBaseDBException& e) {
        // The message starts with the path and ends with a hint about the installation; the checks
        // leave room for the engine's own text in between.
        EXPECT_TRUE(e.Message().startsWith("Failed to create database \"" + file + "\".\r\n"));
        EXPECT_TRUE(e.Message().endsWith("Firebird may not be installed properly on your system."));
    }
    EXPECT_EQ(QFileInfo(file).size(), size);
    // A missing parent folder is an error as well; it is not created on the way.
    EXPECT_THROW(CreateFirebirdDatabase(TestEnv::root() + "/no/such/folder/x.fdb"), EBaseDBException);
}

TEST(FirebirdEmbedded, DefaultDatabaseIsCreatedOnceInTheDataFolder)
{
    const QString dir = TestEnv::makeTempDir("data");
    const QString cs = DefaultFirebirdConnectionString(dir);
    EXPECT_EQ(GetConnectionStringODBCDatabase(cs), dir + "/Harrowmere.fdb");
    EXPECT_EQ(ConnectionStringToDBType(cs), FIREBIRD);
    auto db = TDBConnection::Create(cs);
    db->Open();
    db->Execute("CREATE TABLE KEEP_ME (ID INTEGER)");
    // Dropping the connection closes the database, so the second call meets an ordinary file that
    // nobody in this process holds open.
    db.reset();
    // A second call finds the file and leaves it as it is.
    EXPECT_EQ(DefaultFirebirdConnectionString(dir), cs);
    db = TDBConnection::Create(cs);
    db->Open();
    // The table is empty, so the zero says little; what counts is that the query runs at all. In a
    // newly created database it would raise because the table is unknown.
    EXPECT_EQ(db->Query("SELECT COUNT(*) FROM KEEP_ME")->Field(0).toInt(), 0);
}

// Another account that may write the database file itself, but not the
// machine's lock folder, is refused before it attaches: with a lock folder of
// its own it would write beside the others unseen.
TEST(FirebirdEmbedded, AnAccountThatCannotWriteTheLockFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a program as another account needs root";
    // The lock folder has to be set up before its mode can be examined.
    PrepareFirebirdEnvironment();
    struct stat lock {};
    ASSERT_EQ(::stat(QFile::encodeName(FirebirdLockFolder()).constData(), &lock), 0);
    // The leading 2 is the setgid bit: files created in the folder take over its group, so members
    // can share them. Accounts outside the group have no access.
    EXPECT_EQ(lock.st_mode & 07777, 02770u);

    // A folder and a file open to every account, outside the test's folders.
    QByteArray shared = QDir::tempPath().toLocal8Bit() + "/hm-lock-refusal-XXXXXX";
    // mkdtemp writes the generated name over the six X characters, so it needs a buffer it may
    // change. It creates the folder for the owner alone, which is why the mode is widened
    // afterwards.
    ASSERT_TRUE(::mkdtemp(shared.data()));
    const QString folder = QString::fromLocal8Bit(shared);
    ::chmod(shared.constData(), 0777);
    const QString file = folder + "/shared.fdb";
    CreateFirebirdDatabase(file);
    ::chmod(QFile::encodeName(file).constData(), 0666);
    // The file and its folder are now open to every account, so a refusal cannot come from their
    // permissions and must come from the lock folder.
    const QString cs = FirebirdFileConnectionString(file);
    {
        // The inner block closes the connection before the peer starts, so no open attachment of
        // this process can influence the outcome.
        auto db = TDBConnection::Create(cs);
        db->Open();
        db->Execute("CREATE TABLE T (ID INTEGER)");
    }
    QDir().mkpath(folder + "/data");
    ::chmod(QFile::encodeName(folder + "/data").constData(), 0777);

    // The peer gets a data folder of its own through the environment, one that the other account
    // can write to.
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HARROWMERE_DATADIR", folder + "/data");
    peer.setProcessEnvironment(env);
    // setpriv changes user and group and clears the supplementary groups. Without the last step
    // the peer would keep root's groups and could still belong to the lock folder's group.
    peer.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", HM_DB_PEER, cs,
                           "INSERT INTO T VALUES (1)"});
    // False also covers a setpriv that could not be started, so the exit code below belongs to a
    // program that ran.
    ASSERT_TRUE(peer.waitForFinished(60000));
    const QString errors = QString::fromUtf8(peer.readAllStandardError());
    EXPECT_EQ(peer.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("cannot write to the Firebird lock folder \"" + FirebirdLockFolder() + "\""))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("The database \"" + file + "\"")) << errors.toStdString();
    {
        // An empty table proves that the refusal came before the insert and not after it.
        auto db = TDBConnection::Create(cs);
        db->Open();
        EXPECT_EQ(db->Query("SELECT COUNT(*) FROM T")->Field(0).toInt(), 0);
    }
    QDir(folder).removeRecursively();
}

// An account outside the lock folder's group opens a database of its own, in
// a folder of its own, through a lock folder of its own; a database another
// account could write it still refuses, and writes nothing.
TEST(FirebirdEmbedded, AnAccountOutsideTheLockFolderGroupOpensOnlyItsOwnDatabases)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a program as another account needs root";
    PrepareFirebirdEnvironment();
    // These numbers must belong to the same account and group as the names given to setpriv below;
    // otherwise the files would be handed to someone else.
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    struct Case {
        // The refusal is a piece of the expected error message and also tells the test which
        // outcome to check.
        const char* name;
        uid_t fileOwner;
        mode_t fileMode;
        mode_t folderMode;
        const char* refusal; // empty: the row is written
    };
    // The first case is the one that works, and the others spoil it: a file writable by its group,
    // a folder writable by all, and a foreign owner. In the last one the mode 0666 would allow
    // writing, so the refusal there rests on ownership.
    const Case cases[] = {
        {"its own file", nobody, 0600, 0700, ""},
        {"a file its group can write", nobody, 0660, 0700, "can be written by another account"},
        {"a file in a folder every account can write", nobody, 0600, 0777, "lies in the folder"},
        {"another account's file", 0, 0666, 0700, "belongs to another account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray made = QDir::tempPath().toLocal8Bit() + "/hm-own-lock-XXXXXX";
        ASSERT_TRUE(::mkdtemp(made.data()));
        const QString folder = QString::fromLocal8Bit(made);
        const QString file = folder + "/own.fdb";
        // Created by root, while the folder still belongs to root; the owners and modes of the
        // case are applied once the table exists and the connection is closed.
        CreateFirebirdDatabase(file);
        const QString cs = FirebirdFileConnectionString(file);
        {
            auto db = TDBConnection::Create(cs);
            db->Open();
            db->Execute("CREATE TABLE T (ID INTEGER)");
        }
        QDir().mkpath(folder + "/data");
        // The folder and its data folder go to the other account in each case, so that the file
        // and the modes are what varies.
        for (const QString& path : {folder, folder + "/data"})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody, nogroup), 0);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.fileOwner, nogroup), 0);
        ::chmod(QFile::encodeName(file).constData(), c.fileMode);
        ::chmod(made.constData(), c.folderMode);

        QProcess peer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HARROWMERE_DATADIR", folder + "/data");
        peer.setProcessEnvironment(env);
        peer.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", HM_DB_PEER, cs,
                               "INSERT INTO T VALUES (1)"});
        ASSERT_TRUE(peer.waitForFinished(60000));
        const QString output = QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
        const QString errors = QString::fromUtf8(peer.readAllStandardError());
        // A refused peer ends with exit code 1 and names both the database and the lock folder; an
        // accepted one prints the single inserted row.
        const bool refused = *c.refusal != '\0';
        EXPECT_EQ(peer.exitCode(), refused ? 1 : 0) << errors.toStdString();
        if (refused) {
            EXPECT_TRUE(errors.contains("The database \"" + file + "\" " + c.refusal)) << errors.toStdString();
            EXPECT_TRUE(errors.contains("\"" + FirebirdLockFolder() + "\"")) << errors.toStdString();
        } else {
            EXPECT_EQ(output, "1") << errors.toStdString();
        }
        {
            // Root opens the database whoever owns it, so the rows can be counted the same way in
            // all cases: none after a refusal, one otherwise.
            auto db = TDBConnection::Create(cs);
            db->Open();
            EXPECT_EQ(db->Query("SELECT COUNT(*) FROM T")->Field(0).toInt(), refused ? 0 : 1);
        }
        QDir(folder).removeRecursively();
    }
    // It stays, as the machine's one does: programs of the account running
    // beside the test use it.
    EXPECT_TRUE(QFileInfo(FirebirdLockFolder() + "-" + QString::number(nobody)).isDir());
}

TEST(FirebirdEmbedded, ProcedureScriptWithTerminatorChange)
{
    const QString file = TestEnv::makeTempDir("fb") + "/proc.fdb";
    CreateFirebirdDatabase(file);
    auto db = TDBConnection::Create(FirebirdFileConnectionString(file));
    db->Open();
    // SET TERM is an instruction for the script runner and not SQL for the server. While ^ ends a
    // statement, the semicolons inside the procedure body do not cut it apart; the second SET TERM
    // brings the semicolon back for the last line.
    db->ExecuteScript("CREATE TABLE T (ID INTEGER);\n"
                      "SET TERM ^ ;\n"
                      "CREATE PROCEDURE ADD_ROW (P INTEGER) AS\n"
                      "BEGIN\n  INSERT INTO T VALUES (:P);\n  INSERT INTO T VALUES (:P + 1);\nEND^\n"
                      "SET TERM ; ^\n"
                      "EXECUTE PROCEDURE ADD_ROW 10;\n");
    // The procedure inserts its argument and the number after it: 10 + 11 = 21. A body cut after
    // its first insert would not give this sum.
    EXPECT_EQ(db->Query("SELECT SUM(ID) FROM T")->Field(0).toInt(), 21);
}

} // namespace
