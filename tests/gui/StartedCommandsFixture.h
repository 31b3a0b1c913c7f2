#pragma once

// The GUI program started as a user starts it: its own start-up
// (THarrowmereStartup::Run) with a folder scanned into embedded Firebird on
// its command line. The test's steps run on the shown window from the
// program's own event loop once the root is selected and its first level
// loaded; the program then ends as after a close. Dialogs are answered by a
// script, the scan service is installed and stopped.
#include "GatewayFixture.h"
#include "MainWindowTestState.h"
#include "StartedProgram.h"
#include "TestDatabase.h"

#include "ClipboardText.h"
#include "ColorHelper.h"
#include "CustomDataBase.h"
#include "CustomRootData.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "HierarchicalObjectData.h"
#include "MainForm.h"
#include "ProgramStartup.h"
#include "WidgetTestUtils.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

class TStartedCommandsFixture : public ::testing::Test, protected TMainWindowTestState, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        SetUpWindowState("started-program");
        folder = base + "/scanned";
        QString whyNot;
        cs = FreshTestDatabase(FIREBIRD, base, &whyNot);
        ASSERT_FALSE(cs.isEmpty()) << whyNot.toStdString();
        fSystemColors = TColorHelper::SystemColorResolver;
    }
    // What the start-up installed goes with the program: the next test
    // starts from the libraries' own state.
    void TearDown() override
    {
        check.reset();
        SetClipboardWriter(nullptr);
        TGUIDataBase::SetConsistencyCheckFactory(nullptr);
        TBaseHierarchicalObjectData::SetHintPadder(nullptr);
        TCustomRootData::SetTextQuery(nullptr);
        SetDatabaseErrorLogWriter(nullptr);
        TColorHelper::SystemColorResolver = fSystemColors;
        TearDownWindowState();
    }

    // Runs the program on the folder; the steps get its window. The
    // program's exit code.
    int RunProgram(const std::function<void(TMainForm&)>& pSteps)
    {
        fOptions->WriteConnectionString(cs, true);
        bool ran = false;
        // The window is shown just before the program's loop starts: the
        // steps begin from that loop, not from the waits of the start.
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Inside the program's own loop, never in the event processing of
            // its start-up (the first levels are read while the window
            // shows): an end asked for there would end nothing.
            if (QThread::currentThread()->loopLevel() < 1)
                return;
            TMainForm* window = StartedProgram::ShownWindow();
            if (!window)
                return;
            watch.stop();
            if (StartedProgram::WaitForRoot(*window)) {
                pSteps(*window);
                ran = true;
            }
            QCoreApplication::exit(0);
        });
        watch.start();
        const int code = THarrowmereStartup::Run({"Harrowmere", folder}, TStartupEnvironment::System());
        EXPECT_TRUE(ran) << "the steps did not run on the program's window";
        return code;
    }

    // The root's row of the tree.
    static QModelIndex RootRow(TMainForm& pWindow) { return pWindow.DirectoryTree()->Model()->index(0, 0); }

    // The item of the menu (or of its sub-menus) with the text, "&" left out.
    static QAction* Item(const QMenu* pMenu, const QString& pText)
    {
        for (QAction* action : pMenu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            if (QString(action->text()).remove(u'&') == pText)
                return action;
            if (action->menu())
                if (QAction* inner = Item(action->menu(), pText))
                    return inner;
        }
        return nullptr;
    }
    // The main menu's entry: its menu opened as the user opens it, the entry
    // found by its text, the menu closed again. Null when it is not there.
    static QAction* MainMenuItem(TMainForm& pWindow, const QString& pMenu, const QString& pText)
    {
        for (QAction* top : pWindow.menuBar()->actions()) {
            QMenu* menu = top->menu();
            if (!menu || QString(menu->title()).remove(u'&') != pMenu)
                continue;
            menu->popup(pWindow.menuBar()->mapToGlobal(pWindow.menuBar()->actionGeometry(top).bottomLeft()));
            WidgetTest::WaitFor([&] { return menu->isVisible(); }, 5000);
            QAction* item = Item(menu, pText);
            menu->close();
            return item;
        }
        return nullptr;
    }
    // Opens a context menu (pOpen runs while the test waits for it); the
    // visitor sees the menu that opened, which is closed afterwards.
    static void WithPopup(const std::function<void()>& pOpen, const std::function<void(QMenu&)>& pVisit)
    {
        bool seen = false;
        QTimer::singleShot(300, [&] {
            const QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            seen = true;
            pVisit(*menu);
            if (menu && menu->isVisible())
                menu->close();
        });
        pOpen();
        WidgetTest::WaitFor([&] { return seen; }, 3000);
        EXPECT_TRUE(seen) << "no menu opened";
    }

    QString folder;

private:
    std::function<TColor(int)> fSystemColors;
};
