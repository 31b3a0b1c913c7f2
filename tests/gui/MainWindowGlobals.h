#pragma once

#include "DBConnection.h"
#include "Dialog.h"
#include "GlobalOptions.h"
#include "GlobalOptionsHM.h"
#include "RegUtils.h"
#include "ServiceControl.h"
#include "SharedConnections.h"
#include "SystemUtils.h"
#include "TestEnv.h"
#include "GUIDataBase.h"

// What a test of the main window changed program-wide, put back: the
// program folder, the scan service's state and manager, the dialogs, the
// settings hives and every kept database connection.
inline void ResetMainWindowGlobals()
{
    TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
    TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
    // A test that ran without a window ("NOGUI") leaves the next one its window.
    TKovGlobalOptions::ApplicationShowMainForm = true;
    TDialog::SetPresenter(nullptr);
    ServiceControlLayer::SetManager(nullptr);
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_CURRENT_USER);
    TDBConnectionPool::Reset();
    TADOConnectionAutoDictionary::FreeGlobalInstance();
}

// The program-wide state a main-window test starts from: a program folder
// and options file of its own, the scan service installed (stopped), machine
// settings writable, empty settings hives, the table scripts of the build.
inline TKovGlobalOptionsPtr<TGlobalOptionsHM> SetUpMainWindowGlobals()
{
    TKovGlobalOptions::ExecutableFolder = [d = TestEnv::makeTempDir("exe")] { return d; };
    TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
    TGlobalOptionsHM::ScanServiceState = [] { return 1; };
    auto options = TKovGlobalOptions::Create<TGlobalOptionsHM>(
        nullptr, sbdNever, true, TestEnv::makeTempDir("options") + "/GlobalOptions.config", 0, true);
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_CURRENT_USER);
    TGUIDataBase::SetScriptFolder(TestEnv::binDir() + "/database");
    TGUIDataBase::LocalServerName = [] { return QString(); };
    return options;
}
