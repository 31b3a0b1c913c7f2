#pragma once

// What the tests of the window's connection, root and agent units share: a
// scripted dialog presenter, one fake window that hosts all three units
// (forwarding the root hooks to a real root selection, as the main window
// does), the program's options in temporary folders and a private event log.
#include "AgentControl.h"
#include "DatabaseConnection.h"
#include "Dialog.h"
#include "EventLogStore.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "RootSelection.h"
#include "ServiceControl.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include "GlobalOptionsHM.h"
#include "RegUtils.h"
#include "SystemUtils.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// Answers dialogs from a queue (the default answer once it is empty) and
// keeps every request.
class TScriptedPresenter : public IDialogPresenter {
public:
    bool CanShow() const override { return true; }
    TModalResult Present(TDialogRequest& request) override
    {
        if (!checks.isEmpty() && !request.CheckBoxText.isEmpty())
            request.CheckState = checks.takeFirst();
        requests << request;
        if (answers.isEmpty())
            return request.DefaultButton != mrNone   ? request.DefaultButton
                   : request.CommonButtons.isEmpty() ? mrOk
                                                     : request.CommonButtons.first();
        return answers.takeFirst();
    }
    // Every text of a request, for searching.
    static QString Texts(const TDialogRequest& r)
    {
        return r.WindowTitle + "\n" + r.MainInstruction + "\n" + r.Text;
    }
    QList<TModalResult> answers;
    // The states the next dialogs with a check box leave it in.
    QList<bool> checks;
    QList<TDialogRequest> requests;
};

// A service manager whose scan service is installed and stopped; starting
// it answers the error number set.
class TFakeServiceManager : public IServiceManager {
public:
    quint32 startResult = 0;
    QStringList started;
    quint32 Start(const QString& name) override
    {
        started << name;
        return startResult;
    }
    quint32 Stop(const QString&) override { return 0; }
    quint32 QueryState(const QString&) override { return 1; }
    quint32 Install(const TServiceUnit&) override { return 0; }
    quint32 Uninstall(const QString&) override { return 0; }
    quint32 Reconfigure(const TServiceUnit&) override { return 0; }
    TServiceStartType StartType(const QString&) override { return TServiceStartType::stAuto; }
};

class TFakeWindow : public IDatabaseConnectionHost, public IRootSelectionHost, public IAgentControlHost {
public:
    TRootSelection* roots = nullptr;
    // The options dialog does not exist yet: it answers Cancel.
    bool optionsAnswer = false;
    QList<int> optionsPages;
    int terminated = 0;
    QStringList panelTexts;
    bool rootComboEnabled = true;
    QList<bool> restrictedModes;
    QList<TCustomRootData*> treeRoots;
    QList<QPair<int, int>> scanStateItems; // root id, delay
    TCustomRootData* current = nullptr;
    int statusBarRepaints = 0;
    int configureScans = 0;

    // IDatabaseConnectionHost
    bool ShowOptionsPage(int page) override
    {
        optionsPages << page;
        return optionsAnswer;
    }
    void TerminateApplication() override { ++terminated; }
    void SetRootComboEnabled(bool enabled) override { rootComboEnabled = enabled; }
    void ShowDatabaseInStatusBar() override {}
    void ShowStatusPanelText(int panel, const QString& text) override
    {
        panelTexts << QString::number(panel) + ":" + text;
    }
    void DecideRestrictedMode() override
    {
        if (roots)
            roots->DecideRestrictedMode();
    }
    void RefreshGlobalRoots(bool recreate) override
    {
        if (roots)
            roots->RefreshGlobalRoots(recreate);
    }
    bool UpdateAllRootsDatabaseStructure() override
    {
        return !roots || roots->UpdateAllRootsDatabaseStructure();
    }
    void ClearAllRoots() override
    {
        if (roots)
            roots->RemoveAllRootsFromTreeView();
    }
    void RefillScansList() override {}
    void ReopenLastRoots() override
    {
        if (roots)
            roots->ReopenLastRoots();
    }
    void AbortScansOfStoppedLocalService() override
    {
        if (roots)
            roots->AbortScansOfStoppedLocalService();
    }
    void EnableConfigScans() override {}

    // IRootSelectionHost
    void SetPresenterRoot(TCustomRootData* root) override { current = root; }
    TCustomRootData* PresenterRoot() const override { return current; }
    void AddToTree(TCustomRootData* root, std::unique_ptr<TFolderDataHM>, bool, bool) override
    {
        if (!treeRoots.contains(root))
            treeRoots << root;
    }
    void RemoveFromTree(TCustomRootData* root, bool keepNode) override
    {
        if (!keepNode)
            treeRoots.removeAll(root);
    }
    void SelectRootNode(TCustomRootData*, bool) override {}
    bool SelectPathInTree(const QString&) override { return true; }
    bool SelectedNodeIsRoot() const override { return true; }
    TCustomRootData* SelectedNodeRoot() const override { return current; }
    QString SelectedNodePath() const override { return QString(); }
    void FillSelectedSheet() override {}
    void EnsureSelectionInDirectoryTree() override
    {
        if (treeRoots.isEmpty())
            current = nullptr;
    }
    void ClearAllViews() override {}
    void ReloadOverViewPanel() override {}
    void UpdateCaption() override {}
    void SetRootComboRoots(const QList<TCustomRootData*>&) override {}
    void StartScanStateWorkItem(TCustomRootData* root, int delay) override
    {
        scanStateItems << qMakePair(root->RootID(), delay);
    }
    void StopRootWorkItems(TCustomRootData*) override {}
    void AddNewRootsToScansList() override {}
    void RemoveRootFromScansList(int) override {}
    void ClearScansList() override {}
    bool ShowAddScanDialog(QString&, TScanType&) override { return false; }
    void ShowConfigureScans(TCustomRootData*) override { ++configureScans; }
    bool BrowseForFolder(const QString&, QString&) override { return false; }
    void ApplyRestrictedMode(bool restricted) override { restrictedModes << restricted; }

    // IAgentControlHost
    void RepaintStatusBar() override { ++statusBarRepaints; }
};

// Points the event log at a folder (empty: the program's own); apart,
// because the event log's entry class and the database's share a name.
void SetEventLogFolder(const QString& folder);

class TGuiUnitsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEventLogStore::SetSyslogMirror(false);
        fLogDir = TestEnv::makeTempDir("gui-log");
        SetEventLogFolder(fLogDir);
        TGUIDataBase::SetScriptFolder(TestEnv::binDir() + "/database");
        TGUIDataBase::LocalServerName = [] { return QString(); };
        // The scan service is installed here (stopped): not a remote client.
        TKovGlobalOptions::ExecutableFolder = [d = TestEnv::makeTempDir("exe")] { return d; };
        TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
        TGlobalOptionsHM::ScanServiceState = [] { return 1; };
        fOptions = TKovGlobalOptions::Create<TGlobalOptionsHM>(
            nullptr, sbdNever, true, TestEnv::makeTempDir("options") + "/GlobalOptions.config", 0, true);
        // Machine settings of earlier tests are gone.
        for (const char* value : {"ConnectionString", "RestrictedMode", "LastServiceError"})
            fOptions->RegistryWriterHKLM()->DeleteKey(QString(), value);
        window = TFakeWindow();
        presenter = std::make_shared<TScriptedPresenter>();
        TDialog::SetPresenter(presenter);
        connection = std::make_unique<TDatabaseConnection>(&window);
        connection->Wait = [this](int ms) { waits << ms; };
        roots = std::make_unique<TRootSelection>(&window, connection.get());
        roots->Wait = [](int) {};
        window.roots = roots.get();
    }
    void TearDown() override
    {
        window.roots = nullptr;
        roots.reset();
        connection.reset();
        TDialog::SetPresenter(nullptr);
        fOptions.reset();
        TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        TKovGlobalOptions::ApplicationShowMainForm = true;
        SetEventLogFolder(QString());
        TEventLogStore::SetSyslogMirror(true);
    }
    // Connects the units to a fresh embedded database in the folder.
    void ConnectFresh(const QString& dir, QString& connectionString)
    {
        QString whyNot;
        connectionString = FreshTestDatabase(FIREBIRD, dir, &whyNot);
        ASSERT_FALSE(connectionString.isEmpty()) << whyNot.toStdString();
        connection->SetConnectionString(connectionString);
        ASSERT_TRUE(connection->InitConnection());
    }
    QList<TEventLogStoreRecord> events() const { return TEventLogStore("Application", fLogDir).ReadAll(); }
    int dialogsContaining(const QString& text) const
    {
        int n = 0;
        for (const TDialogRequest& r : presenter->requests)
            n += TScriptedPresenter::Texts(r).contains(text) ? 1 : 0;
        return n;
    }

    TFakeWindow window;
    std::shared_ptr<TScriptedPresenter> presenter;
    std::unique_ptr<TDatabaseConnection> connection;
    std::unique_ptr<TRootSelection> roots;
    QList<int> waits;

private:
    QString fLogDir;
    TKovGlobalOptionsPtr<TGlobalOptionsHM> fOptions;
};
