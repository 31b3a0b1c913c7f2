#pragma once

// What a main-window test holds besides its own fixture: the program-wide
// state set up (options, scripted dialogs, a stand-in service manager), a
// folder of its own, and the window; put back in the reverse order.
#include "GuiUnitsFixture.h"
#include "MainWindowGlobals.h"

#include "MainForm.h"

#include <QDir>

#include <memory>

class TMainWindowTestState {
protected:
    void SetUpWindowState(const QString& pFolderName)
    {
        fOptions = SetUpMainWindowGlobals();
        presenter = std::make_shared<TScriptedPresenter>();
        TDialog::SetPresenter(presenter);
        services = std::make_shared<TFakeServiceManager>();
        ServiceControlLayer::SetManager(services);
        base = TestEnv::makeTempDir(pFolderName);
    }
    void TearDownWindowState()
    {
        form.reset();
        fOptions.reset();
        ResetMainWindowGlobals();
        QDir(base).removeRecursively();
    }
    TGlobalOptionsHM& options() { return *fOptions; }

    TKovGlobalOptionsPtr<TGlobalOptionsHM> fOptions;
    std::shared_ptr<TScriptedPresenter> presenter;
    std::shared_ptr<TFakeServiceManager> services;
    QString base;
    std::unique_ptr<TMainForm> form;
};
