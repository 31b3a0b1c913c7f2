/*
 * Tests how paths become scan roots, are opened, reloaded and removed. The fixture connects a
 * TRootSelection to a fresh database and a recording window; a test queues answers in the
 * presenter, calls the root selection, and then compares the dialogs asked for, the roots in the
 * window's tree and the rows of ROOTS, which are read by SQL apart from the code under test.
 * Removing a root from the tree and deleting it from the database are separate steps, and several
 * tests rely on that. The network and MariaDB cases are skipped where no such server can be had.
 */
#include "GuiUnitsFixture.h"

#include "ConnectionString.h"
#include "CustomRootData.h"
#include "GlobalOptionsHM.h"
#include "RegUtils.h"
#include "ServiceControl.h"
#include "SmbClient.h"
#include "SystemUtils.h"
#include "TestDatabase.h"
#include "TestMariaDB.h"
#include "TestSmbd.h"

#include <QDir>
#include <QFile>

namespace {

} // namespace

class RootSelectionTest : public TGuiUnitsFixture, protected TDatabaseCheck {
protected:
    // The base fixture comes first, since the rest builds on it. The user test is replaced by one
    // that accepts everybody, so roots do not depend on the account running the tests.
    void SetUp() override
    {
        TGuiUnitsFixture::SetUp();
        TRootList::SetUserIncludedTest([](const QString&, const QString&) { return true; });
        fDir = TestEnv::makeTempDir("roots");
    }
    // The checking connection is closed before the base takes its part down. The two static hooks
    // are cleared last, also for tests that did not set the service manager.
    void TearDown() override
    {
        check.reset();
        TGuiUnitsFixture::TearDown();
        TRootList::SetUserIncludedTest(nullptr);
        ServiceControlLayer::SetManager(nullptr);
    }
    // Connects the window to a fresh embedded database.
    void Connect() { ConnectFresh(fDir, cs); }
    // Makes the folder if needed, so calling it again with the same name gives the same path.
    QString Folder(const QString& name)
    {
        const QString path = fDir + "/" + name;
        QDir().mkpath(path);
        return path;
    }
    // Counts what is in the database, not what the tree shows; the two differ after
    // RemoveAllRootsFromTreeView.
    qint64 Rows() { return Value("SELECT COUNT(*) FROM ROOTS").toLongLong(); }

    QString fDir;
};

// The first entry asks, adds one row with SCANNOW set and makes the new root current. The second
// finds the root and opens it: no question, no second row, no second tree entry.
TEST_F(RootSelectionTest, ATypedFolderBecomesARootThatIsScannedNowAndOpensWhenTypedAgain)
{
    Connect();
    const QString folder = Folder("typed");
    presenter->answers = {TRootSelection::AddAndScanNow};
    roots->PathEntered(folder, false, TScanType::st_Windows);

    ASSERT_EQ(dialogsContaining("Do you want to scan"), 1);
    const TDialogRequest& asked = presenter->requests[0];
    ASSERT_EQ(asked.CustomButtons.size(), 3);
    EXPECT_EQ(asked.CustomButtons[0].Caption, "Add and &scan now");
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Value("SELECT SCANNOW FROM ROOTS").toInt(), 1);
    ASSERT_EQ(window.treeRoots.size(), 1);
    TCustomRootData* root = window.treeRoots[0];
    EXPECT_EQ(window.current, root);
    EXPECT_TRUE(roots->HasScanRequestedMark(root));
    // Not scanned yet: its state is followed at the in-progress delay.
    EXPECT_EQ(window.scanStateItems, (QList<QPair<int, int>>{{root->RootID(), 1}}));

    // Forgets the first question, so that the empty list below speaks for the second entry alone.
    presenter->requests.clear();
    roots->PathEntered(folder, false, TScanType::st_Windows);
    EXPECT_TRUE(presenter->requests.isEmpty());
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(window.treeRoots.size(), 1);
}

TEST_F(RootSelectionTest, PathsThatCannotBecomeRootsAddNothing)
{
    Connect();
    TestEnv::writeFile(fDir + "/plain.txt", "x");
    const struct {
        QString path;
        bool typed; // typed into the combo, else added by the scan request itself
        QString shown;
    } cases[] = {
        // A folder that is not there is said not to exist, typed or asked for.
        {fDir + "/missing", true, "The folder \"" + fDir + "/missing\" does not exist."},
        {fDir + "/missing/deeper", false, "The folder \"" + fDir + "/missing/deeper\" does not exist."},
        {fDir + "/plain.txt/below", true, "The folder \"" + fDir + "/plain.txt/below\" does not exist."},
        {fDir + "/plain.txt", true, "Path \""},
        {Folder("long") + "/" + QString(260, 'n'), false, "Path has more than 255 characters."},
    };
    // Each case must show its message once and leave ROOTS empty. A path below a plain file counts
    // as a missing folder, the plain file itself gets another message, and 260 letters are over
    // the limit of 255 whatever the folder before them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Without this, messages of earlier cases would be counted again, as both the missing
        // folders and the plain file share parts of their texts.
        presenter->requests.clear();
        if (c.typed)
            roots->PathEntered(c.path, false, TScanType::st_Windows);
        else
            EXPECT_EQ(roots->ScanDirectory(c.path, true, TScanType::st_Windows), nullptr);
        EXPECT_EQ(dialogsContaining(c.shown), 1);
        EXPECT_EQ(Rows(), 0);
    }
}

TEST_F(RootSelectionTest, AFolderInsideARootOpensTheRootAndDeletionAsksFirst)
{
    Connect();
    const QString folder = Folder("outer");
    QDir().mkpath(folder + "/inner");
    TCustomRootData* root = roots->AddScanForPath(folder, false, TScanType::st_Windows, true);
    ASSERT_NE(root, nullptr);
    // Empties the tree but keeps the row and the root object, so the same pointer can be expected
    // when the root is opened again.
    roots->RemoveAllRootsFromTreeView();
    ASSERT_TRUE(window.treeRoots.isEmpty());

    // "Select Directory..." waits for the Add Scan dialog: nothing happens.
    roots->ScanActionExecute();
    EXPECT_EQ(Rows(), 1);
    presenter->requests.clear();
    presenter->answers = {mrYes};
    // The inner folder gets no row of its own; after the yes its outer root is shown instead.
    roots->PathEntered(folder + "/inner", false, TScanType::st_Windows);
    EXPECT_EQ(dialogsContaining("is included in the scanned directory"), 1);
    EXPECT_EQ(window.treeRoots, QList<TCustomRootData*>{root});
    EXPECT_EQ(Rows(), 1);

    presenter->answers = {mrNo};
    // The second argument asks for the question. A no leaves the row, a yes removes the row and
    // the tree entry and leaves no current root.
    EXPECT_FALSE(roots->RemoveRootFromDatabase(root, true));
    EXPECT_EQ(Rows(), 1);
    presenter->answers = {mrYes};
    EXPECT_TRUE(roots->RemoveRootFromDatabase(root, true));
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(window.treeRoots.isEmpty());
    EXPECT_EQ(window.current, nullptr);
}

TEST_F(RootSelectionTest, ReloadingAllRootsKeepsThemAndTheCurrentOne)
{
    Connect();
    // As the command line adds them: silently, scanned now.
    roots->PathEntered(Folder("first"), true, TScanType::st_Windows);
    roots->PathEntered(Folder("second"), true, TScanType::st_Windows);
    EXPECT_TRUE(presenter->requests.isEmpty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ROOTS WHERE SCANNOW=1").toInt(), 2);
    ASSERT_EQ(window.treeRoots.size(), 2);
    // The pointers are kept over the reload, so the comparison afterwards also shows that the root
    // objects are the same and were not made anew.
    TCustomRootData* first = window.treeRoots[0];
    TCustomRootData* second = window.treeRoots[1];
    roots->SetCurrentRoot(first);
    presenter->requests.clear();

    roots->ReloadAllRoots(true, false);
    EXPECT_TRUE(presenter->requests.isEmpty());
    EXPECT_EQ(window.treeRoots.size(), 2);
    EXPECT_EQ(window.current, first);
    EXPECT_EQ(ShownRoots().Count(), 2);

    // The same combo entry twice opens it once.
    roots->RemoveAllRootsFromTreeView();
    roots->RootComboSelected(second->FullPath());
    roots->RemoveAllRootsFromTreeView();
    // A slash at the end does not make another root: the same object comes back and the number of
    // rows stays at 2.
    roots->RootComboSelected(second->FullPath() + "/");
    EXPECT_EQ(window.treeRoots, QList<TCustomRootData*>{second});
    EXPECT_EQ(Rows(), 2);
}

// A server alone stands for its shares: one root per share (not the
// administrative ones) in a container named after the server; a share that
// is not there adds nothing.
TEST_F(RootSelectionTest, AServerAloneBecomesAContainerOfItsShares)
{
    QString whyNot;
    TestSmbd* smb = TestSmbd::Get(&whyNot);
    if (!smb)
        GTEST_SKIP() << whyNot.toStdString();
    // The port is static in the client. The small struct sets it back when the test is left, also
    // by a failed assertion.
    TSmbClient::SetPort(quint16(smb->Port()));
    struct TPort {
        ~TPort() { TSmbClient::SetPort(0); }
    } port;
    Connect();

    roots->PathEntered("//" + smb->Address(), true, TScanType::st_Windows);
    EXPECT_TRUE(presenter->requests.isEmpty());
    QStringList paths;
    // Ordered by path, so the result does not depend on the order in which the server lists its
    // shares.
    auto rows = Check()->Query("SELECT PATH FROM ROOTS WHERE PATH LIKE '//%' ORDER BY PATH");
    for (; !rows->Eof(); rows->MoveNext())
        paths << rows->Field(0).toString();
    EXPECT_EQ(paths, (QStringList{"//" + smb->Address() + "/data", "//" + smb->Address() + "/public"}));
    bool containerShown = false;
    // The container is the virtual root, and it has to hold both shares as members.
    for (TCustomRootData* root : window.treeRoots)
        if (root->IsVirtualRoot())
            containerShown = root->MemberRoots() && root->MemberRoots()->Count() == 2;
    EXPECT_TRUE(containerShown);

    // Compared with the count before, so the test does not need to know whether the container has
    // a row of its own.
    const qint64 before = Rows();
    roots->PathEntered("//" + smb->Address() + "/nosuch", false, TScanType::st_Windows);
    EXPECT_EQ(dialogsContaining("Path \""), 1);
    EXPECT_EQ(Rows(), before);
}

// With the local service stopped, only the roots this computer scans are
// marked aborted; another computer's scan goes on.
TEST_F(RootSelectionTest, AStoppedLocalServiceAbortsOnlyThisComputersScans)
{
    Connect();
    // Takes the place of the machine's real service control; TearDown removes it.
    ServiceControlLayer::SetManager(std::make_shared<TFakeServiceManager>());
    TGUIDataBase* db = connection->DBRootAccess();
    const int local = db->InsertNewRoot(Folder("local"), false, nullptr);
    const int remote = db->InsertNewRoot(Folder("remote"), false, nullptr);
    const int unnamed = db->InsertNewRoot(Folder("unnamed"), false, nullptr);
    // A first scan that began and has no end makes all three roots look as if their scan were
    // under way.
    RunSql("UPDATE ROOTS SET FIRSTSCAN_TIME=46000.5, LASTSCAN_TIME=NULL");
    RunSql("UPDATE ROOTS SET SERVER_NAME=? WHERE ROOT_ID=?", {TSystem::GetComputerName(), local});
    RunSql("UPDATE ROOTS SET SERVER_NAME='far-away-host' WHERE ROOT_ID=?", {remote});
    RunSql("UPDATE ROOTS SET SERVER_NAME='' WHERE ROOT_ID=?", {unnamed});
    // The rows were changed by SQL behind the program's back, so the roots have to be read again
    // before the call under test.
    roots->RefreshGlobalRoots(true);

    roots->AbortScansOfStoppedLocalService();
    auto lastScan = [&](int id) { return Value("SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {id}); };
    // An end time and an error text mark the aborted scan. A root without a server name is left
    // alone like the remote one: an empty name is not taken for this computer.
    EXPECT_FALSE(lastScan(local).isNull());
    EXPECT_TRUE(Value("SELECT ERROR FROM ROOTS WHERE ROOT_ID=?", {local}).toString().contains("aborted"));
    EXPECT_TRUE(lastScan(remote).isNull());
    EXPECT_TRUE(lastScan(unnamed).isNull());
}

// Restricted mode, from each of its sources: nothing writes, browsing works.
TEST_F(RootSelectionTest, RestrictedModeWritesNothingButBrowses)
{
    enum TSource { RestrictedModeFile, MachineValue, ReadOnlyUser };
    for (const TSource source : {RestrictedModeFile, MachineValue, ReadOnlyUser}) {
        SCOPED_TRACE(int(source));
        // Every source needs a fresh fixture. The framework has already called SetUp once and will
        // call TearDown once more, so the pair runs in this order to stay balanced.
        TearDown();
        SetUp();
        QString whyNot;
        // The read-only user needs a server with accounts, so that source uses MySQL and the other
        // two the embedded Firebird. An empty string is accepted for the server alone.
        cs = FreshTestDatabase(source == ReadOnlyUser ? MY_SQL : FIREBIRD, fDir, &whyNot);
        if (cs.isEmpty()) {
            ASSERT_EQ(source, ReadOnlyUser) << whyNot.toStdString();
            continue; // no private server here
        }
        const QString scanned = Folder("scanned");
        int id;
        {
            // The root is written with full rights before the restriction takes hold; the writer
            // is closed at the end of the block.
            TGUIDataBase writer(cs);
            ASSERT_TRUE(writer.CreateDatebaseStructure());
            id = writer.InsertNewRoot(scanned, false, nullptr);
        }
        QString userCs = cs;
        if (source == ReadOnlyUser) {
            // The account may read the tables but change nothing, so here the restriction comes
            // from the database's own rights.
            TestMariaDB* server = TestMariaDB::Get(&whyNot);
            const QString database = GetConnectionStringDatabase(cs);
            ASSERT_TRUE(server->RunAsRoot("CREATE USER IF NOT EXISTS 'reader'@'%' IDENTIFIED BY 'reader-pw';"
                                          "GRANT SELECT ON `" +
                                          database + "`.* TO 'reader'@'%';"));
            userCs = BuildConnectionString(MY_SQL, "127.0.0.1", false, false, server->Port(),
                                           "{MySQL ODBC 5.1 Driver}", database, "reader-pw", "reader");
        }
        // With the file as source the connection string is in the file too and InitRestrictedMode
        // has to take it from there; otherwise it is set directly.
        if (source == RestrictedModeFile)
            TestEnv::writeFile(TGlobalOptionsHM::Instance()->IniFileFullPath(),
                               ("ConnectionString:;" + userCs + "\n").toUtf8());
        else
            connection->SetConnectionString(userCs);
        if (source == MachineValue)
            TGlobalOptionsHM::Instance()->RegistryWriterHKLM()->WriteBool(QString(), "RestrictedMode", true);
        // Must run before the connection is opened, as it may still change the connection string.
        // Whether the mode is on is checked after connecting, when the user's rights can be known.
        roots->InitRestrictedMode();
        EXPECT_EQ(connection->ConnectionString(), userCs);
        ASSERT_TRUE(connection->InitConnection());
        EXPECT_TRUE(roots->RestrictedMode());
        // value(0) gives false for an empty list, so a window that was never told fails the check
        // instead of crashing.
        EXPECT_EQ(window.restrictedModes.value(0), true);

        roots->PathEntered(Folder("new"), true, TScanType::st_Windows);
        TCustomRootData* root = roots->RootList()->GetRootByID(id);
        ASSERT_NE(root, nullptr);
        roots->ScanRootNow(root, true);
        EXPECT_FALSE(roots->RemoveRootFromDatabase(root, false));
        EXPECT_EQ(roots->ScanDirectory(Folder("other"), true, TScanType::st_Windows), nullptr);
        // The one row is the root made by the writer: adding, scanning and deleting have all left
        // it as it was.
        EXPECT_EQ(Rows(), 1);
        EXPECT_EQ(Value("SELECT SCANNOW FROM ROOTS WHERE ROOT_ID=?", {id}).toInt(), 0);

        roots->PathEntered(scanned, true, TScanType::st_Windows);
        EXPECT_EQ(window.treeRoots, QList<TCustomRootData*>{root});

        // The file and the machine value would restrict the next source as well and hide whether
        // it works by itself.
        QFile::remove(TGlobalOptionsHM::Instance()->IniFileFullPath());
        TGlobalOptionsHM::Instance()->RegistryWriterHKLM()->WriteBool(QString(), "RestrictedMode", false);
        check.reset();
    }
}

// The connection string has semicolons of its own, so its line is taken whole after the prefix and
// one optional semicolon. Other lines are split at semicolons and trimmed: "DB1; DB2" gives two
// names, and empty text gives neither a string nor names.
TEST(RestrictedModeFileText, TheConnectionStringRunsToTheEndOfItsLine)
{
    const QString cs = "Provider=MSDASQL.1;Extended Properties=\"Driver={x};Dbname=/d/scan.fdb\"";
    const struct {
        QString text;
        QString connectionString;
        QStringList databases;
    } cases[] = {
        {"ConnectionString:;" + cs + "\nDB1;DB2\n", cs, {"DB1", "DB2"}},
        {"ConnectionString:" + cs, cs, {}},
        {"DB1; DB2", QString(), {"DB1", "DB2"}},
        {"", QString(), {}},
    };
    for (const auto& c : cases) {
        const TRootSelection::TRestrictedModeFile parsed = TRootSelection::ParseRestrictedModeText(c.text);
        EXPECT_EQ(parsed.ConnectionString, c.connectionString) << c.text.toStdString();
        EXPECT_EQ(parsed.AccessibleDatabases, c.databases) << c.text.toStdString();
    }
}
