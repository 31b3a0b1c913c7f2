// The GUI program end to end: its own start-up on fresh folders, the first
// run's choice of the embedded database (or a MariaDB connection string),
// the scan service started by the window, a folder typed into the root combo
// and scanned by the real agent, and the expanded tree against du.
#include "MainForm.h"

#include "AddScanDLG.h"

#include "AppPaths.h"
#include "CommonGlobalOptions.h"
#include "ConnectionString.h"
#include "CustomRootData.h"
#include "DatabaseConnectionPage.h"
#include "DBConnection.h"
#include "Dialog.h"
#include "DialogPresenter.h"
#include "DirTreeModel.h"
#include "DuSizes.h"
#include "FirebirdEmbedded.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "MainStatusBar.h"
#include "OptionsDLG.h"
#include "ProgramStartup.h"
#include "RegUtils.h"
#include "ScansList.h"
#include "ServiceControl.h"
#include "ServiceControlChannel.h"
#include "ServiceUnitFile.h"
#include "ServiceUtils.h"
#include "SpinEdit.h"
#include "SharedConnections.h"
#include "SystemUtils.h"
#include "TestEnv.h"
#include "TestMariaDB.h"
#include "TestSshd.h"
#include "WidgetTestUtils.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Answers the first-run question "No" and the question what to do with a
// typed folder "Add and scan now"; any other dialog gets its default and is
// kept, so that the test can show it.
class TEndToEndDialogs : public IDialogPresenter {
public:
    bool CanShow() const override { return true; }
    TModalResult Present(TDialogRequest& pRequest) override
    {
        const QString text = pRequest.MainInstruction + "\n" + pRequest.Text;
        if (text.contains("configure the database connection now"))
            return ConfigureNow ? mrYes : mrNo;
        for (const TKovDialogCustomButton& button : pRequest.CustomButtons)
            if (button.ModalResult == TRootSelection::AddAndScanNow) {
                ++AddQuestions;
                return TRootSelection::AddAndScanNow;
            }
        Others << text;
        return pRequest.DefaultButton != mrNone ? pRequest.DefaultButton : mrCancel;
    }
    int AddQuestions = 0;
    QStringList Others;
    // The first run's question answered "Yes": the options' Database page.
    bool ConfigureNow = false;
};

const QString Agent = QStringLiteral("Harrowmere_Agent");

using WidgetTest::WaitFor;

enum class TEngine { Firebird, MariaDB };

class EndToEnd : public ::testing::TestWithParam<TEngine> {
protected:
    void SetUp() override
    {
        if (GetParam() == TEngine::MariaDB) {
            QString whyNot;
            server = TestMariaDB::Get(&whyNot);
            if (!server)
                GTEST_SKIP() << whyNot.toStdString();
        }
        // Fresh settings and units; the data folder is the test program's own
        // (the embedded engine keeps its lock folder there for the process).
        base = TestEnv::makeTempDir("end-to-end");
        QDir().mkpath(base + "/units");
        QDir().mkpath(base + "/exe");
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_CURRENT_USER);
        // No connection of earlier tests keeps the embedded file open.
        TDBConnectionPool::Reset();
        TADOConnectionAutoDictionary::FreeGlobalInstance();
        QFile::remove(AppPaths::DataDir() + "/Harrowmere.fdb");
        qputenv("HARROWMERE_UNITDIR", (base + "/units").toLocal8Bit());
        qputenv("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
        TServiceUnit::SetUnitFolder(base + "/units");
        ServiceControlLayer::SetManager(ServiceControlLayer::CreateSupervisor());
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        TKovGlobalOptions::ExecutableFolder = [d = base + "/exe"] { return d; };
        TGUIDataBase::SetScriptFolder(TestEnv::binDir() + "/database");
        dialogs = std::make_shared<TEndToEndDialogs>();
        TDialog::SetPresenter(dialogs);
        TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
        TGlobalOptionsHM::ScanServiceState = [] { return TServiceControl::GetState(Agent); };
    }
    void TearDown() override
    {
        form.reset();
        options.reset();
        TDialog::SetPresenter(nullptr);
        if (TServiceControl::GetState(Agent) != ServiceState::Stopped &&
            TServiceControl::GetState(Agent) != 1060)
            TServiceControl::Stop(Agent, QString(), true, 30000);
        QFile pid(ServiceControlChannel::PidFilePath(Agent));
        if (pid.open(QIODevice::ReadOnly)) {
            const pid_t p = pid_t(pid.readAll().trimmed().toLongLong());
            if (p > 0 && ::kill(p, 0) == 0)
                ::kill(p, SIGKILL);
        }
        TServiceControl::Uninstall(Agent);
        ServiceControlLayer::SetManager(nullptr);
        TServiceUnit::SetUnitFolder(QString());
        TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
        TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_CURRENT_USER);
        qunsetenv("HARROWMERE_UNITDIR");
        qunsetenv("HARROWMERE_AGENT_WAIT_DIVISOR");
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        if (!base.isEmpty())
            QDir(base).removeRecursively();
    }

    // The scan service installed as "/INSTALL" does it: the service program
    // below the program folder, run as the installer.
    void InstallAgent()
    {
        TStartupEnvironment environment = TStartupEnvironment::System();
        environment.ProgramFolder = TestEnv::binDir();
        ASSERT_EQ(THarrowmereStartup::InstallService({"Harrowmere", "/INSTALL", "x", "/LOG", "SYSTEM"},
                                                     environment),
                  0);
        ASSERT_EQ(TServiceControl::GetState(Agent), ServiceState::Stopped);
    }

    // Until the caption no longer shows a scan state ("scan in progress"
    // and the like, in quotes); every caption seen on the way.
    bool WaitForScanEnd(QStringList& captions)
    {
        return WaitFor(
            [&] {
                if (captions.value(captions.size() - 1) != form->windowTitle())
                    captions << form->windowTitle();
                return !form->windowTitle().contains("\"");
            },
            90000);
    }

    // The installed agent, the window on its first-run database (the
    // embedded one, or the tests' MariaDB with pMariaDB), shown and connected.
    void StartWindow(bool pMariaDB)
    {
        InstallAgent();
        options = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr);
        if (pMariaDB)
            options->WriteConnectionString(server->CreateDatabase(), true);
        form = std::make_unique<TMainForm>(options.get());
        ASSERT_TRUE(WaitFor([] { return TServiceControl::GetState(Agent) == ServiceState::Running; }, 30000));
        form->resize(1100, 750);
        form->show();
        ASSERT_TRUE(WaitFor([&] { return form->Connected(); }, 30000));
    }

    // A folder with one file typed into the root combo, added and scanned
    // by the agent (its ROOTS row says so); the new root.
    TCustomRootData* AddScannedRoot(const QString& name)
    {
        const QString tree = TestEnv::makeTempDir(name);
        TestEnv::writeFile(tree + "/" + name + ".dat", QByteArray(4000, 'x'));
        form->RootCombo->setEditText(tree);
        QTest::keyClick(form->RootCombo->lineEdit(), Qt::Key_Return);
        const auto current = [&] {
            TCustomRootData* root = form->CurrentRoot();
            return root && root->FullPath() == tree ? root : nullptr;
        };
        EXPECT_TRUE(WaitFor([&] { return current() != nullptr; }, 10000))
            << dialogs->Others.join("\n").toStdString();
        if (!current())
            return nullptr;
        const int id = current()->RootID();
        const QString row = QString("SELECT ROOT_ID FROM ROOTS WHERE ROOT_ID=%1 AND LASTSCAN_TIME IS NOT NULL "
                                    "AND SCANNOW=0")
                                .arg(id);
        EXPECT_TRUE(WaitFor([&] { return !Column(form->ConnectionString(), row).isEmpty(); }, 90000));
        QStringList captions;
        EXPECT_TRUE(WaitForScanEnd(captions)) << captions.join("\n").toStdString();
        return form->RootList()->GetRootByID(id);
    }

    // The Agent page's command: the agent reaches the state, and the page
    // shows it within one poll of its timer.
    static void DriveAgent(TOptionsDLG& pDialog, QAction* pAction, quint32 pState)
    {
        ASSERT_TRUE(pAction->isEnabled()) << pAction->text().toStdString();
        pAction->trigger();
        ASSERT_TRUE(WaitFor([&] { return TServiceControl::GetState(Agent) == pState; }, 30000))
            << pAction->text().toStdString();
        EXPECT_TRUE(WaitFor([&] { return pDialog.ServiceState() == int(pState); },
                            TOptionsDLG::ServiceStateInterval + 500))
            << pAction->text().toStdString();
        EXPECT_EQ(pDialog.ServiceStateLabel->text(), "State: " + ServiceStateToString(pState));
        EXPECT_EQ(pDialog.StartServiceAction->isEnabled(), pState != ServiceState::Running);
        EXPECT_EQ(pDialog.PauseServiceAction->isEnabled(), pState == ServiceState::Running);
        EXPECT_EQ(pDialog.StopServiceAction->isEnabled(), pState != ServiceState::Stopped);
    }

    // The first column of every row the statement answers on the database.
    static QVariantList Column(const QString& pConnectionString, const QString& pSql)
    {
        TDBConnectionPtr connection = TDBConnection::Create(pConnectionString);
        connection->Open();
        QVariantList values;
        for (auto rows = connection->Query(pSql); !rows->Eof(); rows->MoveNext())
            values << rows->Field(0);
        return values;
    }

    // Paints the list of scans and answers its first column.
    QStringList PaintedScans()
    {
        form->ScansList->viewport()->repaint();
        EXPECT_FALSE(form->ScansList->grab().isNull());
        QStringList rows;
        for (int row = 0; row < form->ScansList->RowCount(); ++row)
            rows << form->ScansList->CellText(row, 0);
        return rows;
    }

    TestMariaDB* server = nullptr;
    std::shared_ptr<TEndToEndDialogs> dialogs;
    QString base;
    TKovGlobalOptionsPtr<TGlobalOptionsHM> options;
    std::unique_ptr<TMainForm> form;
};

TEST_P(EndToEnd, AFolderTypedIntoTheWindowIsScannedByTheAgentAndShownWithDuSizes)
{
    InstallAgent();
    // The tree to scan: folders of different sizes, two levels deep.
    const QString tree = TestEnv::makeTempDir("scanned");
    TestEnv::writeFile(tree + "/top.txt", QByteArray(10, 't'));
    TestEnv::writeFile(tree + "/big/one.bin", QByteArray(50000, 'o'));
    TestEnv::writeFile(tree + "/big/inner/deep.dat", QByteArray(30000, 'd'));
    TestEnv::writeFile(tree + "/big/inner/more/x.dat", QByteArray(700, 'x'));
    TestEnv::writeFile(tree + "/mid/three.dat", QByteArray(9000, '3'));
    TestEnv::writeFile(tree + "/small/a.txt", QByteArray(100, 'a'));

    options = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr);
    // First run: "No" makes the embedded database; MariaDB's string is stored
    // beforehand, as "CONNECTIONSTRING" does.
    if (GetParam() == TEngine::MariaDB)
        options->WriteConnectionString(server->CreateDatabase(), true);
    form = std::make_unique<TMainForm>(options.get());
    const QString stored = options->ReadConnectionString(true);
    if (GetParam() == TEngine::Firebird) {
        EXPECT_TRUE(stored.contains(AppPaths::DataDir() + "/Harrowmere.fdb")) << stored.toStdString();
        EXPECT_TRUE(QFileInfo::exists(AppPaths::DataDir() + "/Harrowmere.fdb"));
    }
    // The window started the agent.
    EXPECT_TRUE(WaitFor([] { return TServiceControl::GetState(Agent) == ServiceState::Running; }, 30000));

    form->resize(1100, 750);
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->Connected(); }, 30000));
    EXPECT_FALSE(form->MainStatusBar->PanelText(4).isEmpty());

    // Typed into the root combo, added and scanned now.
    form->RootCombo->setEditText(tree);
    QTest::keyClick(form->RootCombo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialogs->AddQuestions, 1);
    ASSERT_NE(form->CurrentRoot(), nullptr) << dialogs->Others.join("\n").toStdString();
    TCustomRootData* root = form->CurrentRoot();
    EXPECT_EQ(root->FullPath(), tree);
    EXPECT_TRUE(form->windowTitle().contains("\"scan in progress\"")) << form->windowTitle().toStdString();
    QStringList captions;
    const bool done = WaitForScanEnd(captions);
    ASSERT_TRUE(done) << captions.join("\n").toStdString();
    EXPECT_TRUE(captions.first().endsWith("  \"scan in progress\"")) << captions.first().toStdString();
    root = form->CurrentRoot();
    ASSERT_NE(root, nullptr);

    // The expanded root: folders largest first, with du's sizes.
    TDirTree* view = form->DirectoryTree();
    TDirTreeModel* model = view->Model();
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex rootIndex = model->index(0, 0);
    view->expand(rootIndex);
    ASSERT_TRUE(WaitFor([&] { return model->rowCount(rootIndex) >= 3; }, 10000));
    QStringList names;
    for (int i = 0; i < model->rowCount(rootIndex); ++i) {
        const QModelIndex child = model->index(i, 0, rootIndex);
        auto* folder = dynamic_cast<TFolderDataHM*>(model->DataOf(child));
        if (!folder)
            continue;
        names << folder->GetName();
        const QString path = tree + "/" + folder->GetName();
        EXPECT_EQ(folder->GetRealSize(), DuFiles(path, true)) << path.toStdString();
        EXPECT_EQ(folder->GetAllocatedSize(), DuFiles(path, false)) << path.toStdString();
        EXPECT_FALSE(model->data(child, TDirTreeModel::PercentTextRole).toString().isEmpty());
        const double bar = model->data(child, TDirTreeModel::BarFractionRole).toDouble();
        EXPECT_GT(bar, 0.0);
        EXPECT_LE(bar, 1.0);
        // Not expanded: no children loaded.
        EXPECT_EQ(model->rowCount(child), 0) << path.toStdString();
    }
    EXPECT_EQ(names, (QStringList{"big", "mid", "small"}));
    auto* rootFolder = model->DataOf(rootIndex);
    ASSERT_NE(rootFolder, nullptr);
    EXPECT_EQ(rootFolder->GetRealSize(), DuFiles(tree, true));
    EXPECT_TRUE(dialogs->Others.isEmpty()) << dialogs->Others.join("\n").toStdString();

    // The overview panel of "big" counts the folders below it: inner and more.
    view->setCurrentIndex(model->index(0, 0, rootIndex));
    form->ReloadOverViewPanel();
    QStringList overview;
    for (QLabel* label : form->OverviewPanel()->findChildren<QLabel*>())
        overview << label->text().trimmed();
    const qsizetype folders = overview.indexOf("Folders:");
    ASSERT_GE(folders, 0) << overview.join("|").toStdString();
    EXPECT_EQ(overview.value(folders + 1), "2") << overview.join("|").toStdString();

    // Pause, start and stop from the status bar's panel reach the agent; the
    // panel follows on the next main-timer tick.
    const struct {
        int command;
        quint32 state;
        const char* shown;
    } steps[] = {{TAgentControl::acPause, ServiceState::Paused, "paused"},
                 {TAgentControl::acStart, ServiceState::Running, "running"}};
    for (const auto& step : steps) {
        form->Agent()->AgentStateExecute(step.command);
        EXPECT_TRUE(WaitFor([&] { return TServiceControl::GetState(Agent) == step.state; }, 30000));
        form->Agent()->MainTimerTimer();
        EXPECT_TRUE(form->MainStatusBar->Panel(5)->toolTip().endsWith(step.shown))
            << form->MainStatusBar->Panel(5)->toolTip().toStdString();
    }

    // The program itself opens the scanned root given on its command line
    // and ends after the first paint of its folders when asked to.
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(TMainForm::ExitAfterFirstPaintVariable, "1");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(TestEnv::binDir() + "/Harrowmere", {tree});
        const bool ended = program.waitForFinished(60000);
        if (!ended)
            program.kill();
        EXPECT_TRUE(ended);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    // The screenshot of the X screen, two levels expanded.
    if (!WidgetTest::ScreenshotDir().isEmpty()) {
        view->expand(model->index(0, 0, rootIndex));
        WaitFor([&] { return model->rowCount(model->index(0, 0, rootIndex)) > 0; }, 10000);
        view->setCurrentIndex(model->index(0, 0, rootIndex));
        WaitFor([] { return false; }, 1500);
        WidgetTest::SaveScreenShot(view, "main-window");
    }
}

// "Select Directory..." on the scan band: a Unix folder on a host whose key
// is trusted becomes an "ssh:" root with its login, and the agent scans it.
TEST_P(EndToEnd, AnSSHRootFromSelectDirectoryIsScannedByTheAgent)
{
    QString whyNot;
    TestSshd* sshd = TestSshd::Get(&whyNot);
    if (!sshd)
        GTEST_SKIP() << whyNot.toStdString();
    // Key and known host where the GUI and the agent look for them.
    sshd->FillClientDir(AppPaths::SysConfDir() + "/ssh", true);
    InstallAgent();
    const QString tree = TestEnv::makeTempDir("remote");
    TestEnv::writeFile(tree + "/top.txt", QByteArray(1000, 't'));
    TestEnv::writeFile(tree + "/sub/inner.dat", QByteArray(20000, 'i'));

    options = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr);
    if (GetParam() == TEngine::MariaDB)
        options->WriteConnectionString(server->CreateDatabase(), true);
    options->fLastSelectedScanType = TScanType::st_Linux;
    form = std::make_unique<TMainForm>(options.get());
    EXPECT_TRUE(WaitFor([] { return TServiceControl::GetState(Agent) == ServiceState::Running; }, 30000));
    form->resize(1100, 750);
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->Connected(); }, 30000));

    WidgetTest::OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TScanDirectoryDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->ServerNameEdit->setText("127.000.000.001");
        d->ServerPortEdit->SetValue(sshd->Port());
        d->UserNameEdit->setText(sshd->User());
        d->EditDirectory->setText(tree);
        d->OKButton->click();
    });
    ASSERT_TRUE(form->ScanAction->isVisible());
    form->ScanAction->trigger();
    EXPECT_EQ(dialogs->AddQuestions, 1) << dialogs->Others.join("\n").toStdString();
    TCustomRootData* root = form->CurrentRoot();
    ASSERT_NE(root, nullptr) << dialogs->Others.join("\n").toStdString();
    EXPECT_EQ(root->FullPath(), "ssh://" + tree);
    EXPECT_EQ(root->GetUserName(), sshd->User());
    QStringList captions;
    const bool done = WaitForScanEnd(captions);
    ASSERT_TRUE(done) << captions.join("\n").toStdString();
    // The scanned root's folder, with its file's size.
    TDirTreeModel* model = form->DirectoryTree()->Model();
    form->DirectoryTree()->expand(model->index(0, 0));
    ASSERT_TRUE(WaitFor([&] { return model->rowCount(model->index(0, 0)) >= 1; }, 10000));
    const QModelIndex rootIndex = model->index(0, 0);
    auto* folder = dynamic_cast<TFolderDataHM*>(model->DataOf(model->index(0, 0, rootIndex)));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetName(), "sub");
    EXPECT_EQ(folder->GetRealSize(), 20000);
    EXPECT_TRUE(dialogs->Others.isEmpty()) << dialogs->Others.join("\n").toStdString();
}

// The first run's "Yes" opens the options on the Database page; the file
// chosen there becomes the window's database and the stored one.
TEST_P(EndToEnd, TheFirstRunsYesOpensTheDatabasePage)
{
    if (GetParam() != TEngine::Firebird)
        GTEST_SKIP() << "the embedded database is chosen";
    // With a local agent the program asks (a remote client goes to the page at once).
    InstallAgent();
    dialogs->ConfigureNow = true;
    const QString file = base + "/chosen.fdb";
    CreateFirebirdDatabase(file);
    const QString chosen = FirebirdFileConnectionString(file);
    options = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr);
    int page = -1;
    WidgetTest::OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TOptionsDLG*>(w);
        ASSERT_NE(dialog, nullptr);
        page = dialog->SelectedPageIndex();
        dialog->DatabasePage->SetSelectedConnectionString(chosen);
        dialog->OKBtn->click();
    });
    form = std::make_unique<TMainForm>(options.get());
    EXPECT_EQ(page, TOptionsDLG::pgDatabase);
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->Connected(); }, 30000));
    EXPECT_EQ(form->ConnectionString(), chosen);
    EXPECT_EQ(options->ReadConnectionString(true), chosen);
    EXPECT_FALSE(QFileInfo::exists(AppPaths::DataDir() + "/Harrowmere.fdb"));
}

// The Agent page pauses, continues, stops and starts the real agent, each
// shown within a poll; a priority applied and then cancelled still reaches
// every ROOTS row when the dialog closes.
TEST_P(EndToEnd, TheAgentPageDrivesTheAgentAndAnAppliedPriorityReachesEveryRoot)
{
    StartWindow(GetParam() == TEngine::MariaDB);
    ASSERT_NE(AddScannedRoot("first"), nullptr);
    ASSERT_NE(AddScannedRoot("second"), nullptr);
    const QString roots = "SELECT SCAN_PRIORITY FROM ROOTS";
    const QString connection = form->ConnectionString();
    ASSERT_EQ(Column(connection, roots).size(), 2);
    for (const QVariant& priority : Column(connection, roots))
        ASSERT_TRUE(priority.isNull() || priority.toInt() == 0) << priority.toInt();

    {
        // Shown, not run: the agent takes longer than a modal guard allows.
        TOptionsDLG dialog(form.get());
        dialog.LoadPages();
        dialog.SelectOptionsPage(TOptionsDLG::pgAgent);
        dialog.show();
        ASSERT_TRUE(dialog.PageVisible(TOptionsDLG::pgAgent));
        EXPECT_EQ(dialog.ServiceState(), int(ServiceState::Running));
        DriveAgent(dialog, dialog.PauseServiceAction, ServiceState::Paused);
        DriveAgent(dialog, dialog.StartServiceAction, ServiceState::Running);
        DriveAgent(dialog, dialog.StopServiceAction, ServiceState::Stopped);
        DriveAgent(dialog, dialog.StartServiceAction, ServiceState::Running);
    }

    // The rows' priority is none of the list's yet; the list shows the
    // options' one (another test of the program may have left it higher).
    TThreadPriority chosen = tpHigher;
    bool applied = false;
    WidgetTest::OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TOptionsDLG*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->SelectedPageIndex(), TOptionsDLG::pgAgent);
        if (dialog->ScanPriority() == tpHigher)
            chosen = tpLower;
        dialog->SetScanPriority(chosen);
        dialog->ApplyBtn->click();
        applied = options->GetThreadPriority() == chosen;
        dialog->CancelBtn->click();
    });
    EXPECT_FALSE(form->ShowOptionsPage(TOptionsDLG::pgAgent));
    EXPECT_TRUE(applied);
    const QVariantList priorities = Column(connection, roots);
    ASSERT_EQ(priorities.size(), 2);
    for (const QVariant& priority : priorities)
        EXPECT_EQ(priority.toInt(), int(chosen));
    EXPECT_TRUE(dialogs->Others.isEmpty()) << dialogs->Others.join("\n").toStdString();
}

// The Database page switches the window from the embedded database to
// another Firebird file or to the tests' MariaDB while the list of scans
// shows the old database's root: the list lets go of it and paints the new
// database's roots. The agent, restarted from the Agent page, scans a root
// added there.
TEST_P(EndToEnd, TheDatabasePageSwitchesTheWindowAndTheRestartedAgentScansThere)
{
    StartWindow(false);
    ASSERT_TRUE(form->ScansList->isVisible());
    TCustomRootData* old = AddScannedRoot("before");
    ASSERT_NE(old, nullptr);
    form->RefillScansList();
    ASSERT_TRUE(WaitFor([&] { return PaintedScans().size() == 1; }, 10000));

    QString chosen;
    if (GetParam() == TEngine::MariaDB) {
        chosen = server->CreateDatabase();
    } else {
        const QString file = base + "/other.fdb";
        CreateFirebirdDatabase(file);
        chosen = FirebirdFileConnectionString(file);
    }
    WidgetTest::OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TOptionsDLG*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->DatabasePage->SetSelectedConnectionString(chosen);
        dialog->OKBtn->click();
    });
    EXPECT_TRUE(form->ShowOptionsPage(TOptionsDLG::pgDatabase));
    ASSERT_EQ(form->ConnectionString(), chosen);
    EXPECT_EQ(options->ReadConnectionString(true), chosen);
    // The new database has no root yet: no row is left of the old one.
    EXPECT_EQ(PaintedScans(), QStringList());
    WidgetTest::Idle(500);
    EXPECT_EQ(PaintedScans(), QStringList());

    {
        TOptionsDLG dialog(form.get());
        dialog.LoadPages();
        dialog.SelectOptionsPage(TOptionsDLG::pgAgent);
        dialog.show();
        DriveAgent(dialog, dialog.StopServiceAction, ServiceState::Stopped);
        DriveAgent(dialog, dialog.StartServiceAction, ServiceState::Running);
    }
    TCustomRootData* added = AddScannedRoot("after");
    ASSERT_NE(added, nullptr);
    const QVariantList scanned = Column(chosen, "SELECT TOTAL_FILES FROM ROOTS WHERE LASTSCAN_TIME IS NOT NULL");
    ASSERT_EQ(scanned.size(), 1);
    EXPECT_EQ(scanned[0].toInt(), 1);
    form->RefillScansList();
    const QStringList shown = PaintedScans();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("after")) << shown[0].toStdString();
    // The page's note on a saved connection, and nothing else.
    ASSERT_EQ(dialogs->Others.size(), 1) << dialogs->Others.join("\n").toStdString();
    EXPECT_TRUE(dialogs->Others[0].contains("can be modified at any time")) << dialogs->Others[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, EndToEnd, ::testing::Values(TEngine::Firebird, TEngine::MariaDB),
                         [](const auto& pInfo) {
                             return pInfo.param == TEngine::Firebird ? std::string("Firebird")
                                                                     : std::string("MariaDB");
                         });

} // namespace
