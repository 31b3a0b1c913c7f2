#include "FirebirdEmbedded.h"
#include "ConnectionString.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "TestEnv.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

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
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    const QString cs = FirebirdFileConnectionString(file);
    auto db = TDBConnection::Create(cs);
    db->Open();
    db->Execute("CREATE TABLE T (ID INTEGER)");
    db->Execute("INSERT INTO T VALUES (1)");

    // While this process holds the file open, a second one writes to it.
    int rc = -1;
    EXPECT_EQ(RunPeer(cs, "INSERT INTO T VALUES (2)", &rc), "1");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(RunPeer(cs, "SELECT COUNT(*) FROM T", &rc), "2");
    EXPECT_EQ(db->Query("SELECT SUM(ID) FROM T")->Field(0).toInt(), 3);

    // The character set is UTF8.
    EXPECT_EQ(db->Query("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")->Field(0).toString(),
              "UTF8");
}

TEST(FirebirdEmbedded, CreatingOverAnExistingFileFailsWithTheEngineMessage)
{
    const QString file = TestEnv::makeTempDir("fb") + "/twice.fdb";
    CreateFirebirdDatabase(file);
    const qint64 size = QFileInfo(file).size();
    try {
        CreateFirebirdDatabase(file);
        FAIL() << "created twice";
    } catch (const EBaseDBException& e) {
        EXPECT_TRUE(e.Message().startsWith("Failed to create database \"" + file + "\".\r\n"));
        EXPECT_TRUE(e.Message().endsWith("Firebird may not be installed properly on your system."));
    }
    EXPECT_EQ(QFileInfo(file).size(), size);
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
    db.reset();
    // A second call finds the file and leaves it as it is.
    EXPECT_EQ(DefaultFirebirdConnectionString(dir), cs);
    db = TDBConnection::Create(cs);
    db->Open();
    EXPECT_EQ(db->Query("SELECT COUNT(*) FROM KEEP_ME")->Field(0).toInt(), 0);
}

TEST(FirebirdEmbedded, ProcedureScriptWithTerminatorChange)
{
    const QString file = TestEnv::makeTempDir("fb") + "/proc.fdb";
    CreateFirebirdDatabase(file);
    auto db = TDBConnection::Create(FirebirdFileConnectionString(file));
    db->Open();
    db->ExecuteScript("CREATE TABLE T (ID INTEGER);\n"
                      "SET TERM ^ ;\n"
                      "CREATE PROCEDURE ADD_ROW (P INTEGER) AS\n"
                      "BEGIN\n  INSERT INTO T VALUES (:P);\n  INSERT INTO T VALUES (:P + 1);\nEND^\n"
                      "SET TERM ; ^\n"
                      "EXECUTE PROCEDURE ADD_ROW 10;\n");
    EXPECT_EQ(db->Query("SELECT SUM(ID) FROM T")->Field(0).toInt(), 21);
}

} // namespace
