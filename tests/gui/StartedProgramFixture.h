#pragma once

// The GUI program started through its own start-up (THarrowmereStartup::Run)
// on a folder scanned into embedded Firebird, as a user starts it with the
// folder on its command line; a test body runs once the window shows the
// folder, then the window is closed as the user closes it and the program
// ends, writing its options. Several runs in one test are several starts
// on the same options and database.
#include "GatewayFixture.h"
#include "MainWindowGlobals.h"
#include "ScriptedDialogPresenter.h"
#include "StartedProgram.h"

#include "CustomRootData.h"
#include "DirTreeModel.h"
#include "FolderDataHM.h"
#include "MainForm.h"
#include "ProgramStartup.h"
#include "ServiceControl.h"
#include "ServiceUnitFile.h"
#include "WidgetTestUtils.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

class TStartedProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMainWindowGlobals();
        base = TestEnv::makeTempDir("started-program");
        program = base + "/exe";
        QDir().mkpath(program);
        // A service manager of the test's own, with no scan service installed.
        QDir().mkpath(base + "/units");
        qputenv("HARROWMERE_UNITDIR", (base + "/units").toLocal8Bit());
        TServiceUnit::SetUnitFolder(base + "/units");
        ServiceControlLayer::SetManager(ServiceControlLayer::CreateSupervisor());
        TKovGlobalOptions::ExecutableFolder = [d = program] { return d; };
        TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
        TGUIDataBase::SetScriptFolder(TestEnv::binDir() + "/database");
        TGUIDataBase::LocalServerName = [] { return QString(); };
        QString whyNot;
        cs = FreshTestDatabase(FIREBIRD, base, &whyNot);
        ASSERT_FALSE(cs.isEmpty()) << whyNot.toStdString();
        folder = base + "/scanned";
        TestEnv::writeFile(folder + "/alpha.txt", QByteArray(1000, 'a'));
        TestEnv::writeFile(folder + "/sub/beta.bin", QByteArray(20000, 'b'));
        TestEnv::writeFile(folder + "/sub/deeper/gamma.so", QByteArray(5000, 'c'));
        TestEnv::writeFile(folder + "/sub/deeper/delta.txt", QByteArray(3000, 'd'));
        TestEnv::writeFile(folder + "/sub/deeper/level4/level5/level6/photographs_of_2024/holiday_pictures.jpg",
                           QByteArray(7000, 'e'));
        // One large folder among many small ones, for the bar chart.
        TestEnv::writeFile(folder + "/many/x86_64-linux-gnu/big.bin", QByteArray(3000000, 'f'));
        for (int n = 1; n <= 30; ++n)
            TestEnv::writeFile(folder + QString("/many/small_%1/f.txt").arg(n, 2, 10, QChar('0')),
                               QByteArray(600 * n, 'g'));
        AddFiles();
        ScanWithBench(folder, cs);
        // The program's options file beside the program, holding the
        // connection; the program reads it at every start.
        {
            auto options = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr, sbdNever, true,
                                                                       program + "/GlobalOptions.config", 0, true);
            options->WriteConnectionString(cs, true);
            Configure(*options);
            ASSERT_TRUE(options->WriteOptions());
        }
        environment = TStartupEnvironment::System();
        environment.ProgramFolder = QStringLiteral(HM_PROGRAM_FOLDER);
        environment.ServiceState = [] { return quint32(1060); };
        environment.RunProgram = [](const QString&, const QStringList&) { return 0; };
        dialogs = std::make_unique<TScriptedDialogs>();
    }
    void TearDown() override
    {
        dialogs.reset();
        ResetMainWindowGlobals();
        TServiceUnit::SetUnitFolder(QString());
        qunsetenv("HARROWMERE_UNITDIR");
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        if (!base.isEmpty())
            QDir(base).removeRecursively();
    }

    // What a test sets in the options before the first start.
    virtual void Configure(TGlobalOptionsHM&) {}
    // Files a test adds to the folder before it is scanned.
    virtual void AddFiles() {}

    // One start of the program on the folder: pBody runs once the window
    // shows the folder's root selected and loaded, inside the program's
    // event loop; then the window closes. The program's exit code.
    int Run(const std::function<void(TMainForm&)>& pBody, const QSize& pSize = QSize(1000, 700))
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Inside the program's own loop, never in an event processing
            // of its start-up.
            if (ran || QThread::currentThread()->loopLevel() < 1)
                return;
            TMainForm* form = StartedProgram::ShownWindow();
            if (!form)
                return;
            ran = true;
            poll.stop();
            if (pSize.isValid() && form->size() != pSize)
                form->resize(pSize);
            const bool loaded = StartedProgram::WaitForRoot(*form);
            EXPECT_TRUE(loaded) << "the window did not show the folder";
            if (loaded)
                pBody(*form);
            form->close();
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        });
        poll.start();
        const int code = THarrowmereStartup::Run({"Harrowmere", folder}, environment);
        EXPECT_TRUE(ran) << "the window never showed";
        return code;
    }

    // The tree's row of the child of that name below the parent's row.
    static QModelIndex Child(TMainForm& pForm, const QModelIndex& pParent, const QString& pName)
    {
        TDirTreeModel& model = *pForm.DirectoryTree()->Model();
        for (int i = 0; i < model.rowCount(pParent); ++i) {
            const QModelIndex index = model.index(i, 0, pParent);
            if (model.DataOf(index)->GetName() == pName)
                return index;
        }
        return QModelIndex();
    }
    // The folder of that name below the root selected in the tree, as a
    // click selects it; false when it is not there.
    static bool SelectChild(TMainForm& pForm, const QString& pName)
    {
        TDirTreeModel& model = *pForm.DirectoryTree()->Model();
        const QModelIndex root = model.index(0, 0);
        WidgetTest::WaitFor([&] { return Child(pForm, root, pName).isValid(); }, 10000);
        const QModelIndex index = Child(pForm, root, pName);
        if (!index.isValid())
            return false;
        pForm.DirectoryTree()->setCurrentIndex(index);
        return WidgetTest::WaitFor([&] { return pForm.SelectedTreeNodeData() == model.DataOf(index); });
    }

    QString base;
    QString program;
    QString cs;
    QString folder;
    TStartupEnvironment environment;
    std::unique_ptr<TScriptedDialogs> dialogs;
};
