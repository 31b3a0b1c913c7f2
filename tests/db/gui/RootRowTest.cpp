// A root's requests, settings and database on both engines: what the root
// writes lands in ROOTS exactly, bad input is refused before anything is
// written, and a root kept in another database reads through its own gateway.
#include "GatewayFixture.h"

#include "DBSchema.h"

#include "ConnectionString.h"
#include "CustomRootData.h"
#include "Exceptions.h"
#include "RootList.h"
#include "TestMariaDB.h"

namespace {

class TRootRowTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(db->CreateDatebaseStructure());
        // Read rights are not what these tests are about.
        TRootList::SetUserIncludedTest([](const QString&, const QString&) { return true; });
        id = db->InsertNewRoot(TestEnv::makeTempDir("root-row"), false, nullptr);
        connection = TDBConnection::Create(cs);
        connection->Open();
        list = std::make_unique<TRootList>(connection, nullptr, db.get());
        root = list->GetRootByID(id);
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override
    {
        list.reset();
        connection.reset();
        TRootList::SetUserIncludedTest(nullptr);
        TGatewayFixture::TearDown();
    }
    QVariant Column(const QString& column)
    {
        return Value("SELECT " + column + " FROM ROOTS WHERE ROOT_ID=?", {id});
    }

    int id = -1;
    TDBConnectionPtr connection;
    std::unique_ptr<TRootList> list;
    TCustomRootData* root = nullptr;
};

} // namespace

TEST_P(TRootRowTest, TextsLandBoundAndReadBackIntact)
{
    const QString texts[] = {"it's \"quoted\"", "C:\\back\\slash\\", QString::fromUtf8("bad\xEF\xBF\xBDname"),
                             "'); DROP TABLE ROOTS; --"};
    struct {
        const char* column;
        std::function<void(const QString&)> write;
    } const setters[] = {
        {"COST_UNIT", [this](const QString& t) { root->SetCostUnit(t); }},
        {"ROLE_READ_DATA", [this](const QString& t) { root->UpdateAuthorizedUsers(t); }},
        {"SERVER_NAME", [this](const QString& t) { root->UpdateServerName(t); }},
        {"ERROR", [this](const QString& t) { root->UpdateLastError(t); }},
    };
    for (const auto& setter : setters)
        for (const QString& text : texts) {
            setter.write(text);
            EXPECT_EQ(Column(setter.column).toString(), text) << setter.column;
        }
    EXPECT_TRUE(db->TableExists("ROOTS"));
    EXPECT_TRUE(logged.isEmpty());
    // The root takes the row's texts on its next refresh.
    list->Refresh(true);
    EXPECT_EQ(root->GetServerNames(), texts[3]);
    EXPECT_EQ(root->ErrorText(), texts[3]);
}

TEST_P(TRootRowTest, RequestsAndFlagsLandInTheRow)
{
    EXPECT_FALSE(root->AbortScan()); // nothing runs: nothing written
    EXPECT_EQ(Column("NOTIFICATION").toInt(), 0);
    root->Scan();
    EXPECT_EQ(Column("SCANNOW").toInt(), 1);
    EXPECT_THROW(root->Scan(reinterpret_cast<TBaseDataHM*>(root)), ENotImplemented);

    root->SetChangeJournalActive(true);
    EXPECT_EQ(Column("USE_CHGJRL").toInt(), 1);
    EXPECT_EQ(Column("NOTIFICATION").toInt(), 2);
    EXPECT_EQ(Column("REFRESH_ROOTS").toInt(), 1);
    RunSql("UPDATE ROOTS SET NOTIFICATION=0 WHERE ROOT_ID=?", {id});
    root->SetChangeJournalActive(false);
    EXPECT_EQ(Column("USE_CHGJRL").toInt(), 0);
    EXPECT_EQ(Column("NOTIFICATION").toInt(), 0); // switching off writes only the flag

    for (int period : {0, 30}) {
        root->SetArchiveInterval(period);
        EXPECT_EQ(Column("HISTORY_PERIOD").toInt(), period);
        EXPECT_EQ(Column("ONLY_INIT_SCANS").toInt(), period == 0 ? 1 : 0);
    }
    root->SetCostPerGB(2.5);
    EXPECT_DOUBLE_EQ(Column("COST_VALUE").toDouble(), 2.5);
    root->SetParentID(id); // its own id: nothing
    EXPECT_TRUE(Column("PARENT_ID").isNull());
    root->SetScanInterval(0);
    EXPECT_DOUBLE_EQ(Column("SCANHOUR").toDouble(), 1.0);
    EXPECT_FALSE(root->ScheduledScanActive());
    root->SetScanInterval(3);
    EXPECT_EQ(root->GetScanInterval(), 3);

    // A scan in progress: the abort bit, written again by a second abort.
    RunSql("UPDATE ROOTS SET FIRSTSCAN_TIME=46000, LASTSCAN_TIME=NULL WHERE ROOT_ID=?", {id});
    list->Refresh(true);
    EXPECT_EQ(root->GetScanState(), "initial scan running");
    EXPECT_TRUE(root->AbortScan());
    EXPECT_TRUE(root->AbortScan());
    EXPECT_EQ(Column("NOTIFICATION").toInt() & 1, 1);
}

TEST_P(TRootRowTest, AnInvalidDatabaseNameIsRefusedAndNothingIsWritten)
{
    for (const QString& bad : {QString("x`; DROP TABLE ROOTS; --"), QString("a.b"), QString(" lead")}) {
        try {
            root->UpdateDatabase(bad);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const EInvalidArgumentValue& e) {
            EXPECT_TRUE(e.Message().contains(bad)) << e.Message().toStdString();
        }
        EXPECT_TRUE(Column("DATA_BASE").isNull() || Column("DATA_BASE").toString().isEmpty());
    }
    root->UpdateDatabase("good_name");
    // Firebird keeps every root in its one file: nothing to write there.
    EXPECT_EQ(Column("DATA_BASE").toString(), GetParam() == FIREBIRD ? QString() : QString("good_name"));
}

// A root whose data lives in another database of the server reads through a
// gateway of its own; one that names the connected database (in any case)
// shares the list's.
TEST_P(TRootRowTest, ARootInAnotherDatabaseGetsItsOwnGateway)
{
    if (GetParam() != MY_SQL)
        GTEST_SKIP() << "one database per file";
    QString whyNot;
    const QString other = GetConnectionStringDatabase(TestMariaDB::Get(&whyNot)->CreateDatabase());
    const QString own = GetConnectionStringDatabase(cs);
    root->UpdateDatabase(own.toUpper());
    list->Refresh(true);
    EXPECT_EQ(root->GetDataBase(), db.get());
    root->UpdateDatabase(other);
    list->Refresh(true);
    TCustomDataBase* separate = root->GetDataBase();
    ASSERT_NE(separate, nullptr);
    EXPECT_NE(separate, db.get());
    EXPECT_EQ(GetConnectionStringDatabase(separate->ConnectionString()), other);
    EXPECT_TRUE(root->FoldersTable(true).startsWith("`" + other + "`."));
    EXPECT_EQ(root->GetDataConnectionString(), separate->ConnectionString());
}

// Tables of an older version get the columns the program reads; current
// ones are left alone; the GUI's indices are made once; removal takes the
// row and the tables.
TEST_P(TRootRowTest, UpkeepOfTheRootsTablesAndRemoval)
{
    const QString prefix = PrefixOf(id);
    ASSERT_TRUE(db->CreateTableStructure(prefix, false));
    const QString folders = root->FoldersTable(true);
    const QString files = root->FilesTable(true);
    ASSERT_TRUE(db->DropColumnFromTable(folders, "CHECK_STATE"));
    ASSERT_TRUE(db->DropColumnFromTable(files, "CHECK_STATE"));
    ASSERT_TRUE(db->DropColumnFromTable(folders, "LONG_FULL_PATH"));
    // MariaDB: the extensions of an earlier version's table compared as the
    // server's default collation does.
    const bool mysql = GetParam() == MY_SQL;
    const QString collation = "SELECT COLLATION_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = "
                              "DATABASE() AND TABLE_NAME = ? AND COLUMN_NAME = 'C_FILETYP'";
    if (mysql)
        ASSERT_TRUE(db->ExecuteQuery("ALTER TABLE " + files +
                                         " MODIFY C_FILETYP varchar(255) COLLATE utf8mb4_general_ci",
                                     {}, false, false, 0));
    EXPECT_TRUE(root->UpdateDatabaseStructure());
    EXPECT_TRUE(db->ColumnExistsInTable(folders, "LONG_FULL_PATH"));
    if (mysql) {
        ASSERT_TRUE(db->ExecuteQuery(collation, {root->FilesTable(false)}, true, false, 0));
        EXPECT_EQ(db->GetStrReturnValue(0), "utf8mb4_bin");
        db->CloseRecordSet();
    }
    EXPECT_TRUE(db->ColumnExistsInTable(folders, "CHECK_STATE"));
    EXPECT_TRUE(db->ColumnExistsInTable(files, "CHECK_STATE"));
    // Current tables: nothing runs beyond the probes (long-path column,
    // check state, and on MariaDB one for the collations of all four).
    const int before = db->ExecutionCount();
    EXPECT_TRUE(root->UpdateDatabaseStructure());
    EXPECT_LE(db->ExecutionCount() - before, mysql ? 4 : 3);

    root->EnsureGUIIndices();
    for (const QString& index : {prefix + "_FILES_1", prefix + "_FILES_7", prefix + "_FOLDERS_3"})
        EXPECT_TRUE(db->IndexExists("INDEX_" + index)) << index.toStdString();
    root->EnsureGUIIndices(); // a second time changes nothing
    // The index of a branch's file reads, under the name the scan service
    // drops; made once.
    const QString fileTypes = IndexName(prefix + "_FILES", "FILE_TYPES", GetParam());
    EXPECT_FALSE(db->IndexExists(fileTypes));
    root->EnsureIndexForFileTypeStatistics();
    EXPECT_TRUE(db->IndexExists(fileTypes));
    const int made = db->ExecutionCount();
    root->EnsureIndexForFileTypeStatistics();
    EXPECT_EQ(db->ExecutionCount() - made, 1); // only the probe
    EXPECT_TRUE(logged.isEmpty());

    EXPECT_TRUE(root->RemoveFromDatabase());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS").toInt(), 0);
    EXPECT_FALSE(db->TableExists(prefix + "_FOLDERS"));
}

// The scan password is stored encrypted and reads back as it was given.
TEST_P(TRootRowTest, CredentialsAreStoredEncrypted)
{
    const QString password = QString::fromUtf8("p'w\\\xEF\xBF\xBD");
    root->UpdateScanCredentials("DOMAIN\\scan'user", password);
    EXPECT_EQ(Column("SSH_USER_NAME").toString(), "DOMAIN\\scan'user");
    const QString stored = Column("SSH_USER_PWD").toString();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(password));
    root->SetPassword(QString());
    root->SetStoredPassword(stored);
    EXPECT_EQ(root->GetPassword(), password);
}

// A password is stored whole or refused before anything is stored: a stored
// form cut to its column would no longer decrypt.
TEST_P(TRootRowTest, APasswordThatCannotBeStoredWholeIsRefused)
{
    const int most = MaxStorablePasswordBytes();
    ASSERT_EQ(most, 99);
    const QString twoByte = QString::fromUtf8("\xC3\xA9"); // two bytes in UTF-8
    const struct {
        QString Password;
        bool Stored;
    } cases[] = {
        {QString(most, u'p'), true},
        {twoByte.repeated(most / 2) + QLatin1Char('p'), true},
        {QString(most + 1, u'q'), false},
        {twoByte.repeated(most / 2 + 1), false},
        {QString(150, u'r'), false},
    };
    root->UpdateScanCredentials("scan", "kept");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Password.size());
        for (const bool userToo : {false, true}) {
            const auto update = [&] {
                if (userToo)
                    root->UpdateScanCredentials("other", c.Password);
                else
                    root->UpdateScanCredentialsPassword(c.Password);
            };
            const QString kept = Column("SSH_USER_PWD").toString();
            if (!c.Stored) {
                EXPECT_THROW(update(), EKovException);
                EXPECT_EQ(Column("SSH_USER_PWD").toString(), kept);
                EXPECT_EQ(Column("SSH_USER_NAME").toString(), "scan");
                EXPECT_EQ(root->GetPassword(), "kept");
                continue;
            }
            update();
            const QString stored = Column("SSH_USER_PWD").toString();
            EXPECT_LE(stored.size(), StoredPasswordColumn);
            root->SetPassword(QString());
            root->SetStoredPassword(stored);
            EXPECT_EQ(root->GetPassword(), c.Password);
            root->UpdateScanCredentials("scan", "kept");
        }
    }
    // The database layer never cuts a stored form either.
    const QString current = Column("SSH_USER_PWD").toString();
    EXPECT_THROW(db->UpdateRootCredentialsPassword(id, QString(StoredPasswordColumn + 1, u'A')), EKovException);
    EXPECT_EQ(Column("SSH_USER_PWD").toString(), current);
}

INSTANTIATE_TEST_SUITE_P(Engines, TRootRowTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
