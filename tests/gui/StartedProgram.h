#pragma once

// The GUI program started as its users start it: THarrowmereStartup::Run
// with a command line, in the real surroundings except the scan service
// (not installed). The test's steps run in the program's message loop once
// the main window exists; the program ends after them, as after a close.
#include "ConnectionString.h"
#include "CustomRootData.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "FirebirdEmbedded.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "MainForm.h"
#include "ProgramStartup.h"
#include "WidgetTestUtils.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace StartedProgram {

// A new embedded database file that the settings name as the scan database
// (as the Database page stores it); its connection string.
inline QString NewProgramDatabase(TGlobalOptionsHM& pOptions, const QString& pFile)
{
    CreateFirebirdDatabase(pFile);
    const QString cs = FirebirdFileConnectionString(pFile);
    pOptions.WriteConnectionString(cs, true);
    return cs;
}

// Run's exit code.
inline int Run(const QStringList& pArguments, const std::function<void(TMainForm&)>& pSteps)
{
    TStartupEnvironment environment = TStartupEnvironment::System();
    environment.ServiceState = [] { return quint32(1060); };
    environment.StartAutomation = [&pSteps](TMainForm& pForm, const QStringList&) {
        // The steps begin inside the program's own loop, never in the event
        // processing of its start-up (the first levels are read while the
        // window shows): an end asked for there would end nothing.
        auto* watch = new QTimer(&pForm);
        watch->setInterval(10);
        QObject::connect(watch, &QTimer::timeout, &pForm, [watch, &pForm, &pSteps] {
            if (QThread::currentThread()->loopLevel() < 1)
                return;
            watch->stop();
            pSteps(pForm);
            QCoreApplication::exit(0);
        });
        watch->start();
        return 0;
    };
    return THarrowmereStartup::Run(pArguments, environment);
}

// The entry of the window's menus (sub-menus included) with the text, as the
// user reads it (without "&"); none when no menu holds it.
inline QAction* MenuEntry(TMainForm& pForm, const QString& pText)
{
    std::function<QAction*(QMenu*)> search = [&](QMenu* pMenu) -> QAction* {
        emit pMenu->aboutToShow();
        for (QAction* action : pMenu->actions()) {
            if (action->menu())
                if (QAction* found = search(action->menu()))
                    return found;
            if (QString(action->text()).remove('&') == pText)
                return action;
        }
        return nullptr;
    };
    for (QAction* top : pForm.menuBar()->actions())
        if (top->menu())
            if (QAction* found = search(top->menu()))
                return found;
    return nullptr;
}

// A command as the user finds it: a menu entry, else a tool bar button,
// with the text (without "&").
inline QAction* Command(TMainForm& pForm, const QString& pText)
{
    if (QAction* entry = MenuEntry(pForm, pText))
        return entry;
    for (QToolBar* bar : pForm.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (QString(action->text()).remove('&') == pText)
                return action;
    return nullptr;
}

// The program's main window once it shows; none before.
inline TMainForm* ShownWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TMainForm*>(top); window && window->isVisible())
            return window;
    return nullptr;
}

// The root of the folder given on the command line loaded and selected.
inline bool WaitForRoot(TMainForm& pForm)
{
    if (!WidgetTest::WaitFor([&] {
            return pForm.CurrentRoot() && pForm.CurrentRoot()->GetRootFolder() &&
                   pForm.DirectoryTree()->Model()->rowCount(QModelIndex()) > 0;
        }))
        return false;
    TFolderDataHM* top = pForm.CurrentRoot()->GetRootFolder();
    pForm.DirectoryTree()->setCurrentIndex(pForm.DirectoryTree()->Model()->index(0, 0));
    return WidgetTest::WaitFor([&] { return pForm.SelectedTreeNodeData() == top && !top->IsExpanding(); });
}

} // namespace StartedProgram
