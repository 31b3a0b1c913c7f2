#pragma once

#include "DBConnection.h"
#include "Dialog.h"
#include "GlobalOptions.h"
#include "GlobalOptionsHM.h"
#include "RegUtils.h"
#include "ServiceControl.h"
#include "SharedConnections.h"
#include "SystemUtils.h"

// What a test of the main window changed program-wide, put back: the
// program folder, the scan service's state and manager, the dialogs, the
// settings hives and every kept database connection.
inline void ResetMainWindowGlobals()
{
    TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
    TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
    TDialog::SetPresenter(nullptr);
    ServiceControlLayer::SetManager(nullptr);
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_CURRENT_USER);
    TDBConnectionPool::Reset();
    TADOConnectionAutoDictionary::FreeGlobalInstance();
}
