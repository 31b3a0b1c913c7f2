// The creation scripts and the SQL builders run on real engines: an embedded
// Firebird file and a private MariaDB server. Every table, key, index,
// sequence, trigger and insert procedure of two roots is created, used and
// dropped again.
#include "DBSchema.h"
#include "DBUtils.h"
#include "SchemaSQL.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <dlfcn.h>
#include <ibase.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString Scripts = QStringLiteral(HM_SOURCE_DIR) + "/db/scripts";
const TDBTableType DataTables[] = {tt_folders, tt_files, tt_folderversion, tt_fileversion};

// --- engines --------------------------------------------------------------------

// Embedded Firebird shared by processes: a private root folder with
// ServerMode = SuperClassic, set before the client library is first used.
bool PrepareEmbeddedFirebird(QString& error)
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return true;
    const QString lib = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
    if (!QFileInfo::exists(lib)) {
        error = "no Firebird engine in " + lib;
        return false;
    }
    const QString root = TestEnv::makeTempDir("firebird-root");
    const QString lock = TestEnv::makeTempDir("firebird-lock");
    for (const QFileInfo& e : QDir(lib).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (e.fileName() != "firebird.conf")
            QFile::link(e.absoluteFilePath(), root + '/' + e.fileName());
    }
    QFile conf(root + "/firebird.conf");
    if (!conf.open(QIODevice::WriteOnly)) {
        error = "cannot write " + conf.fileName();
        return false;
    }
    QFile system("/etc/firebird/3.0/firebird.conf");
    if (system.open(QIODevice::ReadOnly))
        conf.write(system.readAll());
    conf.write("\nServerMode = SuperClassic\n");
    conf.close();
    qputenv("FIREBIRD", root.toUtf8());
    qputenv("FIREBIRD_LOCK", lock.toUtf8());
    return true;
}

bool CreateFirebirdFile(const QString& path, QString& error)
{
    void* lib = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        error = "libfbclient.so.2 not loadable";
        return false;
    }
    auto execute =
        reinterpret_cast<decltype(&isc_dsql_execute_immediate)>(dlsym(lib, "isc_dsql_execute_immediate"));
    auto detach = reinterpret_cast<decltype(&isc_detach_database)>(dlsym(lib, "isc_detach_database"));
    auto interpret = reinterpret_cast<decltype(&fb_interpret)>(dlsym(lib, "fb_interpret"));
    if (!execute || !detach || !interpret) {
        error = "client library without the creation functions";
        return false;
    }
    const QByteArray sql =
        "CREATE DATABASE '" + path.toUtf8() + "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";
    ISC_STATUS status[20] = {};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    execute(status, &db, &tr, static_cast<unsigned short>(sql.size()), sql.constData(), 3, nullptr);
    if (status[0] == 1 && status[1] != 0) {
        char text[512];
        const ISC_STATUS* p = status;
        interpret(text, sizeof text, &p);
        error = QString::fromLocal8Bit(text);
        return false;
    }
    detach(status, &db);
    return true;
}

int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// A MariaDB server of the test's own in a temporary data folder on a free
// loopback port; stopped when the object ends.
class PrivateMariaDB {
public:
    ~PrivateMariaDB()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(20000))
                server.kill();
        }
    }

    bool Start(QString& error)
    {
        const QString dir = TestEnv::makeTempDir("mariadb");
        QProcess install;
        install.start("mariadb-install-db", {"--no-defaults", "--datadir=" + dir + "/data", "--user=root",
                                             "--auth-root-authentication-method=normal", "--skip-test-db"});
        if (!install.waitForFinished(120000) || install.exitCode() != 0) {
            error = "mariadb-install-db failed: " + QString::fromLocal8Bit(install.readAllStandardError());
            return false;
        }
        port = FreePort();
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start("/usr/sbin/mariadbd",
                     {"--no-defaults", "--datadir=" + dir + "/data", "--socket=" + dir + "/sock",
                      "--port=" + QString::number(port), "--bind-address=127.0.0.1", "--user=root",
                      "--skip-grant-tables", "--pid-file=" + dir + "/pid", "--innodb-buffer-pool-size=16M"});
        if (!server.waitForStarted(10000)) {
            error = "mariadbd does not start";
            return false;
        }
        for (int i = 0; i < 300; ++i) {
            {
                QSqlDatabase probe = QSqlDatabase::addDatabase("QMYSQL", "probe");
                probe.setHostName("127.0.0.1");
                probe.setPort(port);
                probe.setUserName("root");
                const bool ok = probe.open();
                probe.close();
                if (ok)
                    break;
            }
            QSqlDatabase::removeDatabase("probe");
            if (server.state() == QProcess::NotRunning) {
                error = "mariadbd ended: " + QString::fromLocal8Bit(server.readAll());
                return false;
            }
            QThread::msleep(100);
        }
        QSqlDatabase::removeDatabase("probe");
        return true;
    }

    int port = 0;

private:
    QProcess server;
};

// --- one engine under test ---------------------------------------------------------

class Engine {
public:
    Engine(TDBType dialect, QSqlDatabase database, QString databaseName)
        : d(dialect), db(std::move(database)), dbName(std::move(databaseName))
    {
        if (d == MY_SQL)
            qualifier = '`' + dbName + "`.";
    }

    void Exec(const QString& sql)
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
    }

    QList<QVariantList> Rows(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        QList<QVariantList> rows;
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
        EXPECT_TRUE(ok) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
        while (ok && q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
        return rows;
    }

    // The first field of the first row (an executed procedure answers one row).
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
        EXPECT_TRUE(ok) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
        return ok && q.next() ? q.value(0) : QVariant();
    }

    QString Script(TDBScriptType kind, TDBTableType table, const QString& prefix)
    {
        return LoadTableCreationScript(kind, table, Scripts, dbName, prefix, d);
    }

    // What the gateways do when they create a table: script, foreign key,
    // insert procedure after the folder versions, sequence and trigger.
    void CreateTable(TDBTableType t, const QString& prefix)
    {
        const QString table = PrefixedTableName(t, prefix);
        Exec(Script(TDBScriptType::ct_table, t, prefix));
        const QString fk = CreateForeignKeyQueryForTable(t, qualifier, prefix, d);
        if (!fk.isEmpty())
            Exec(fk);
        if (t == tt_folderversion)
            Exec(Script(TDBScriptType::ct_procedure, tt_folders, prefix));
        if (d == FIREBIRD || d == ORACLE) {
            Exec(CreateSequenceQuery(table, d));
            Exec(CreateAutoKeyTriggerQuery(t, table, d));
        }
        for (const TIndexDefinition& i : StandardIndexes(t, table, d, false))
            Exec(CreateIndexQuery(pt_index, i.Name, qualifier + table, i.IncludeColumns, i.Columns));
    }

    void CreateRoot(const QString& prefix)
    {
        for (TDBTableType t : DataTables)
            CreateTable(t, prefix);
        // The indices made for a while or on request.
        Exec(CreateIndexQuery(pt_index, IndexName(FoldersTableName(prefix), "5", d),
                              qualifier + FoldersTableName(prefix), QString(),
                              "NS_LEFT, NS_RIGHT, FLAGS, FO_ID"));
        Exec(CreateIndexQuery(pt_index, IndexName(FoldersTableName(prefix), "FRN", d),
                              qualifier + FoldersTableName(prefix), QString(), "FRN"));
        Exec(CreateIndexQuery(pt_index, IndexName(FilesTableName(prefix), "8", d),
                              qualifier + FilesTableName(prefix), QString(), "C_REAL_SIZE"));
        Exec(CreateIndexQuery(pt_index, IndexName(FilesTableName(prefix), "FILE_TYPES", d),
                              qualifier + FilesTableName(prefix), QString(), "DELETION_TIME, PARENT_NSLEFT"));
    }

    void DropRoot(const QString& prefix)
    {
        // The procedure goes first: Firebird refuses to drop a table that a
        // procedure still uses.
        Exec("DROP PROCEDURE " + qualifier + InsertProcedureName(FoldersTableName(prefix), d));
        for (TDBTableType t : {tt_fileversion, tt_folderversion, tt_files, tt_folders}) {
            const QString table = PrefixedTableName(t, prefix);
            // The folders table refers to itself: its key goes first.
            if (t == tt_folders)
                Exec(TDbUtils::GetDropForeignKeyQuery(ForeignKeyName(table, d), qualifier + table, d));
            Exec("DROP TABLE " + qualifier + table);
            if (d == FIREBIRD)
                Exec(DropSequenceQuery(table, d));
        }
    }

    // Insert a folder through the insert procedure; returns the new FO_ID.
    int InsertFolder(const QString& prefix, const QString& name, int parent, int nsLeft, qint64 frn,
                     double created)
    {
        const QString proc = qualifier + InsertProcedureName(FoldersTableName(prefix), d);
        const QVariantList values = {name, parent, nsLeft, "owner", 16, frn, "/x/" + name, created};
        const QString marks = "(?,?,?,?,?,?,?,?)";
        const QString sql = d == FIREBIRD ? "EXECUTE PROCEDURE " + proc + marks : "CALL " + proc + marks;
        if (d == FIREBIRD)
            return Value(sql, values).toInt();
        // A prepared CALL hands back no result through the MySQL driver: the
        // values go in as literals, built by the one literal function.
        QStringList literals;
        for (const QVariant& v : values)
            literals << (v.metaType().id() == QMetaType::QString
                             ? TDbUtils::SqlTextLiteral(v.toString(), d, 255)
                         : v.metaType().id() == QMetaType::Double ? TimeToSQLText(v.toDouble())
                                                                  : v.toString());
        QSqlQuery q(db);
        const QString call = "CALL " + proc + '(' + literals.join(',') + ')';
        EXPECT_TRUE(q.exec(call) && q.next()) << call.toStdString() << "\n"
                                              << q.lastError().text().toStdString();
        return q.value(0).toInt();
    }

    TDBType d;
    QSqlDatabase db;
    QString dbName;
    QString qualifier;
};

// --- the checks, the same for every engine ------------------------------------------------

void CreateUseAndDrop(Engine& e)
{
    const QString roots = RootsTableName(e.qualifier);
    for (TDBTableType t : {tt_roots, tt_postscanactions, tt_eventlog})
        e.CreateTable(t, QString());

    // Two roots; the second one's long prefix makes Firebird use short object names.
    const QStringList prefixes = {DataTablePrefix(1, e.d) + "_",
                                  "NEW_" + DataTablePrefix(1234567890, e.d) + "_"};
    for (const QString& p : prefixes)
        e.CreateRoot(p);
    if (::testing::Test::HasFatalFailure())
        return;

    // Catalogue queries find what was made.
    const QString schema = e.d == MY_SQL ? e.dbName : QString();
    for (const QString& p : prefixes) {
        for (TDBTableType t : DataTables) {
            const QString table = PrefixedTableName(t, p);
            EXPECT_FALSE(e.Rows(TableExistsQuery(e.d, table, schema)).isEmpty()) << table.toStdString();
            // The columns in their stored order.
            QSqlQuery q(e.db);
            ASSERT_TRUE(q.exec("SELECT * FROM " + e.qualifier + table + " WHERE 1=0"));
            QStringList names;
            for (int i = 0; i < q.record().count(); ++i)
                names << q.record().fieldName(i);
            EXPECT_EQ(names.join(','), TableColumnList(t)) << table.toStdString();
        }
        const QString files = e.qualifier + FilesTableName(p);
        if (e.d == MY_SQL) {
            EXPECT_EQ(e.Rows(ColumnExistsQuery(files, "C_HARDLINKS", e.d)).size(), 1);
            EXPECT_EQ(e.Rows(ColumnExistsQuery(files, "MD5_CHECKSUM_LOW", e.d)).size(), 0);
        } else {
            QSqlQuery q(e.db);
            ASSERT_TRUE(q.exec(ColumnExistsQuery(files, "C_HARDLINKS", e.d)));
            EXPECT_TRUE(q.record().contains("C_HARDLINKS"));
        }
        EXPECT_EQ(
            e.Rows(ProcedureExistsQuery(InsertProcedureName(FoldersTableName(p), e.d), e.d, schema)).size(),
            1);
        EXPECT_FALSE(e.Rows(IndexExistsQuery(e.d, IndexName(FilesTableName(p), "FILE_TYPES", e.d),
                                             e.qualifier + FilesTableName(p)))
                         .isEmpty());
    }
    EXPECT_TRUE(e.Rows(TableExistsQuery(e.d, "NO_SUCH_TABLE", schema)).isEmpty());
    EXPECT_TRUE(e.Rows(IndexExistsQuery(e.d, "NO_SUCH_INDEX")).isEmpty());

    // A ROOTS row keeps 64-bit numbers and times whole.
    const qint64 big = (1LL << 40) + 5;
    const double time = 45000.123456789;
    e.Rows("INSERT INTO " + roots +
               " (PATH, NEXT_USN, CAPACITY, LASTSCAN_TIME, DATA_TABLE_PREFIX, SCANNOW) VALUES (?,?,?,?,?," +
               BooleanToSQLText(true) + ")",
           {"/data", big, big, time, prefixes.first()});
    const auto root = e.Rows(
        "SELECT ROOT_ID, NEXT_USN, CAPACITY, LASTSCAN_TIME, SCANNOW, EXCLUDE_PATTERN, FLAGS FROM " + roots);
    ASSERT_EQ(root.size(), 1);
    EXPECT_EQ(root[0][0].toInt(), 1);
    EXPECT_EQ(root[0][1].toLongLong(), big);
    EXPECT_EQ(root[0][2].toLongLong(), big);
    EXPECT_DOUBLE_EQ(root[0][3].toDouble(), time);
    EXPECT_TRUE(DBFieldToBoolean(root[0][4], e.d)) << root[0][4].typeName();
    EXPECT_EQ(root[0][5].toString(), QString("~snapshot"));
    EXPECT_EQ(root[0][6].toInt(), 0);
    EXPECT_EQ(e.Value(GetCurrentIdentityQuery(roots, "ROOT_ID", e.d)).toInt(), 1);
    e.Exec(RootsWriteProbeQuery(e.qualifier));

    // Folders through the insert procedure, which also writes their version rows.
    for (const QString& p : prefixes) {
        const int top = e.InsertFolder(p, "a", -1, 1, big, time);
        const int child = e.InsertFolder(p, "A", top, 2, big + 1, time);
        // Outside Latin-1, with a quote and a backslash.
        const QString wide = QString::fromUtf8("\xe6\x96\x87\xe4\xbb\xb6\xc3\xbc'\\n");
        const int third = e.InsertFolder(p, wide, top, 4, 0, time);
        EXPECT_GT(top, 0);
        EXPECT_EQ(child, top + 1);
        EXPECT_EQ(third, top + 2);
        const QString fo = e.qualifier + FoldersTableName(p);
        const auto rows = e.Rows(
            "SELECT FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT, FLAGS, FRN, CREATION_TIME, CURRENT_NAME FROM " + fo +
            " ORDER BY FO_ID");
        ASSERT_EQ(rows.size(), 3);
        // Names outside Latin-1 arrive whole through the procedure.
        EXPECT_EQ(rows[2][7].toString(), wide);
        EXPECT_EQ(e.Value("SELECT NAME FROM " + e.qualifier + FolderVersionTableName(p) + " WHERE FO_ID = ?",
                          {third})
                      .toString(),
                  wide);
        EXPECT_TRUE(rows[0][1].isNull());
        EXPECT_EQ(rows[1][1].toInt(), top);
        EXPECT_EQ(rows[1][3].toInt(), 2);
        EXPECT_EQ(rows[1][4].toInt(), 1);
        EXPECT_EQ(rows[1][5].toLongLong(), big + 1);
        EXPECT_DOUBLE_EQ(rows[1][6].toDouble(), time);
        // "a" and "A" stay two names.
        EXPECT_EQ(e.Value("SELECT COUNT(*) FROM " + fo + " WHERE CURRENT_NAME = ?", {"a"}).toInt(), 1);
        EXPECT_EQ(
            e.Value("SELECT COUNT(*) FROM " + e.qualifier + FolderVersionTableName(p) + " WHERE FO_ID = ?",
                    {child})
                .toInt(),
            1);
    }
    if (::testing::Test::HasFailure())
        return;

    for (const QString& p : prefixes)
        e.DropRoot(p);
    for (TDBTableType t : {tt_eventlog, tt_postscanactions, tt_roots}) {
        e.Exec("DROP TABLE " + e.qualifier + TableTypeToName(t));
        if (e.d == FIREBIRD)
            e.Exec(DropSequenceQuery(TableTypeToName(t), e.d));
    }

    // Nothing of ours is left.
    if (e.d == FIREBIRD) {
        for (const char* sql : {"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0",
                                "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0",
                                "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0",
                                "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0"})
            EXPECT_EQ(e.Value(sql).toInt(), 0) << sql;
    } else {
        EXPECT_EQ(e.Value("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = ?", {e.dbName})
                      .toInt(),
                  0);
        EXPECT_EQ(
            e.Value("SELECT COUNT(*) FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_SCHEMA = ?", {e.dbName})
                .toInt(),
            0);
    }
}

// The builders of the nested-set upkeep and the computed columns on a small
// tree: 1 holds 2 and 3, 3 holds 4; 2 reaches beyond 1, 3 was not found.
void BuildersOnTheEngine(Engine& e)
{
    const QString p = "T_5_";
    e.CreateRoot(p);
    if (::testing::Test::HasFatalFailure())
        return;
    const QString fo = e.qualifier + FoldersTableName(p);
    const QString fi = e.qualifier + FilesTableName(p);
    const QString insFolder =
        "INSERT INTO " + fo +
        " (FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME, FLAGS, CREATION_TIME) VALUES (?,?,?,?,?,?,?)";
    const QVariant none(QMetaType(QMetaType::Int));
    for (const QVariantList& v : QList<QVariantList>{{1, none, 1, 10, "r", 1, 1.0},
                                                     {2, 1, 2, 12, "b", 1, 1.0},
                                                     {3, 1, 4, 7, "c", 0, 1.0},
                                                     {4, 3, 5, 6, "d", 1, 1.0}})
        e.Rows(insFolder, v);
    const QString insFile =
        "INSERT INTO " + fi +
        " (FI_ID, CURRENT_NAME, PARENT_ID, PARENT_NSLEFT, DETECTEDWHILESCAN, C_REAL_SIZE, "
        "C_ALLOCATED_SIZE, CREATION_TIME) VALUES (?,?,?,?,?,?,?,?)";
    for (const QVariantList& v : QList<QVariantList>{{1, "x", 2, 99, 1, 2049, 4096, 1.0},
                                                     {2, "y", 3, 4, 1, 4097, 8192, 1.0},
                                                     {3, "z", 2, 2, 1, 0, 0, 1.0},
                                                     {4, "w", 2, 2, 1, 8192, 8192, 1.0}})
        e.Rows(insFile, v);

    // Blocks of 2048 bytes (a started one counts) and the unused part of the last cluster.
    const auto computed =
        e.Rows("SELECT fi.FI_ID," + CDBlockCountExpression(e.d, "fi", true) + "," +
               WastedSpaceExpression(e.d, 4096, "fi", true) + " FROM " + fi + " fi ORDER BY fi.FI_ID");
    ASSERT_EQ(computed.size(), 4);
    const int blocks[] = {2, 3, 0, 4};
    const int wasted[] = {2047, 4095, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(computed[i][1].toInt(), blocks[i]) << i;
        EXPECT_EQ(computed[i][2].toInt(), wasted[i]) << i;
    }
    EXPECT_EQ(
        e.Rows("SELECT" + SelectColumnList(tt_files, true, e.d, false, 4096) + "FROM " + fi + " fi").size(),
        4);
    EXPECT_EQ(e.Rows(TopNSelect(2, e.d, "FI_ID FROM " + fi)).size(), 2);
    EXPECT_EQ(
        e.Value("SELECT " + LengthExpression("CURRENT_NAME", e.d) + " FROM " + fo + " WHERE FO_ID=1").toInt(),
        1);

    e.Exec(GetRefreshFilesParentNSLeftQuery(e.d, p));
    EXPECT_EQ(e.Value("SELECT PARENT_NSLEFT FROM " + fi + " WHERE FI_ID=1").toInt(), 2);

    const int overflow = e.Value(GetMaxOverflowingChildNSRightQuery(e.d, p)).toInt();
    EXPECT_EQ(overflow, 12);
    e.Exec(GetPropagateNSRightQuery(overflow, e.d, p));
    EXPECT_EQ(e.Value("SELECT NS_RIGHT FROM " + fo + " WHERE FO_ID=1").toInt(), 12);
    EXPECT_TRUE(e.Value(GetMaxOverflowingChildNSRightQuery(e.d, p)).isNull());

    e.Exec(GetResetUndetectedFilesQuery(e.d, p));
    EXPECT_EQ(e.Rows("SELECT FI_ID FROM " + fi + " WHERE " + DetectedWhileScanSQL(e.d, tt_files, true) +
                     " ORDER BY FI_ID"),
              QList<QVariantList>{{QVariant(2)}});

    e.Exec(GetClearDetectedFlagOfChildrenQuery(e.d, p));
    EXPECT_EQ(e.Value("SELECT FLAGS FROM " + fo + " WHERE FO_ID=4").toInt(), 0);

    e.Exec(GetMarkUndetectedFoldersDeletedQuery(e.d, p, 1, 12, 2.5));
    EXPECT_EQ(
        e.Rows("SELECT FO_ID FROM " + fo + " WHERE " + DeletedCondition(e.d) + " ORDER BY FO_ID").size(), 2);
    e.Exec(GetMarkUndetectedFilesDeletedQuery(e.d, p, -1, -1, 2.5));
    EXPECT_EQ(
        e.Value("SELECT COUNT(*) FROM " + fi + " fi WHERE " + DeletedAfterCondition(e.d, "fi", 2.0)).toInt(),
        1);
    e.Exec(GetSetFoldersDeletionTimeQuery(p, {2}, 3.0));
    EXPECT_EQ(e.Rows(GetLiveFoldersUnderDeletedQuery(e.d, p)).size(), 0);
    e.Exec("UPDATE " + fo + " SET FLAGS=1 WHERE FO_ID=3");
    e.Exec(GetClearDetectedFlagOfDeletedFoldersQuery(e.d, p));
    EXPECT_EQ(e.Value("SELECT FLAGS FROM " + fo + " WHERE FO_ID=3").toInt(), 0);
    EXPECT_EQ(
        e.Value("SELECT COUNT(*) FROM " + fo + " fo WHERE" + NestedSetRangeCondition(2, 5, true)).toInt(), 3);
    EXPECT_EQ(e.Value("SELECT COUNT(*) FROM " + fo + " WHERE" + ParentIDCondition(-1)).toInt(), 1);
    EXPECT_EQ(
        e.Value("SELECT COUNT(*) FROM " + fi + " fi" + FolderJoinClause(e.d, e.qualifier + p) + "fo.FO_ID=2")
            .toInt(),
        3);
    EXPECT_EQ(e.Rows(GetOwnersQuery(e.qualifier + p)).size(), 1);

    // Columns are added, altered and dropped.
    const QString fv = e.qualifier + FolderVersionTableName(p);
    e.Exec(GetAlterColumnQuery(e.d, TAlterColumnOperation::acAdd, fv, "RENAME_TIME", QString(), an_DontChange,
                               0, ct_Double));
    e.Exec(GetAlterColumnQuery(e.d, TAlterColumnOperation::acAlter, fv, "RENAME_TIME", QString(), an_Null, 0,
                               ct_Double));
    e.Exec(GetAlterColumnQuery(e.d, TAlterColumnOperation::acDrop, fv, "RENAME_TIME", QString(),
                               an_DontChange, 0, ct_None));
    e.Exec(GetAlterColumnQuery(e.d, TAlterColumnOperation::acAdd, fv, "EXTRA", "~snapshot", an_DontChange,
                               500, ct_UnicodeString));
    EXPECT_EQ(e.Value("SELECT COUNT(*) FROM " + fv + " WHERE EXTRA = ?", {"~snapshot"}).toInt(), 0);

    e.DropRoot(p);
}

// --- the engines ---------------------------------------------------------------------------

class FirebirdScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        if (!QSqlDatabase::isDriverAvailable("QIBASE"))
            GTEST_SKIP() << "no QIBASE driver";
        if (!PrepareEmbeddedFirebird(error))
            GTEST_SKIP() << error.toStdString();
        file = TestEnv::makeTempDir("fbfile") + "/scan.fdb";
        ASSERT_TRUE(CreateFirebirdFile(file, error)) << error.toStdString();
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "fb");
        db.setDatabaseName(file);
        db.setUserName("SYSDBA");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    void TearDown() override
    {
        if (QSqlDatabase::contains("fb")) {
            QSqlDatabase::database("fb").close();
            QSqlDatabase::removeDatabase("fb");
        }
    }
    QString file;
};

TEST_F(FirebirdScripts, CreateUseAndDropEverything)
{
    Engine e(FIREBIRD, QSqlDatabase::database("fb"), QString());
    CreateUseAndDrop(e);
}

TEST_F(FirebirdScripts, BuildersRunOnTheEngine)
{
    Engine e(FIREBIRD, QSqlDatabase::database("fb"), QString());
    BuildersOnTheEngine(e);
}

class MariaDBScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QSqlDatabase::isDriverAvailable("QMYSQL") || !QFileInfo::exists("/usr/sbin/mariadbd"))
            GTEST_SKIP() << "no MariaDB server or QMYSQL driver";
        server = std::make_unique<PrivateMariaDB>();
        QString error;
        ASSERT_TRUE(server->Start(error)) << error.toStdString();
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", "my");
        db.setHostName("127.0.0.1");
        db.setPort(server->port);
        db.setUserName("root");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // A server default that would lose characters: the scripts must not depend on it.
        ASSERT_TRUE(q.exec("CREATE DATABASE scan_test CHARACTER SET latin1"));
        db.close();
        db.setDatabaseName("scan_test");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    void TearDown() override
    {
        if (QSqlDatabase::contains("my")) {
            QSqlDatabase::database("my").close();
            QSqlDatabase::removeDatabase("my");
        }
        server.reset();
    }
    std::unique_ptr<PrivateMariaDB> server;
};

TEST_F(MariaDBScripts, CreateUseAndDropEverything)
{
    Engine e(MY_SQL, QSqlDatabase::database("my"), "scan_test");
    CreateUseAndDrop(e);
}

TEST_F(MariaDBScripts, BuildersRunOnTheEngine)
{
    Engine e(MY_SQL, QSqlDatabase::database("my"), "scan_test");
    BuildersOnTheEngine(e);
}

} // namespace
