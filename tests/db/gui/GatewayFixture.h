#pragma once

// A gateway on each engine the tests run on: an embedded Firebird file, or a
// fresh database on the private MariaDB server (skipped without one). What
// the gateway reports is caught in `logged`.
#include "CustomDataBase.h"
#include "CustomRootData.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "NodeReads.h"
#include "OptionsTreeNodeHost.h"
#include "ProgressControl.h"
#include "RootList.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TreeNodeHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

class TGatewayFixture : public ::testing::TestWithParam<TDBType>, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        TGUIDataBase::SetScriptFolder(TestEnv::binDir() + "/database");
        TGUIDataBase::LocalServerName = [] { return QString(); };
        SetDatabaseErrorLogWriter([this](const QString& text, int type) { logged.append({text, type}); });
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), TestEnv::makeTempDir("gateway"), &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        db = std::make_unique<TGUIDataBase>(cs);
    }
    void TearDown() override
    {
        db.reset();
        check.reset();
        SetDatabaseErrorLogWriter(nullptr);
    }
    // The prefix the database gives the root.
    QString PrefixOf(int rootId)
    {
        return Value("SELECT DATA_TABLE_PREFIX FROM ROOTS WHERE ROOT_ID=?", {rootId}).toString();
    }
    qint64 Count(const QString& sql, const QVariantList& values = {})
    {
        return Value(sql, values).toLongLong();
    }
    // The roots read from the database into pRoots, and its only root with
    // its top folder shown; null (a failure recorded) when it holds another
    // number of roots.
    TCustomRootData* ShowOnlyRoot(std::unique_ptr<TRootList>& pRoots)
    {
        pRoots = std::make_unique<TRootList>(db->GetDBConnection(), nullptr, db.get());
        EXPECT_EQ(pRoots->Count(), 1);
        if (pRoots->Count() != 1)
            return nullptr;
        TCustomRootData* root = (*pRoots)[0];
        root->ShowRootFolder(db->QueryRootFolderByRoot(root, false, true), true);
        return root;
    }

    std::unique_ptr<TGUIDataBase> db;
    QList<QPair<QString, int>> logged;
};

inline std::string EngineName(const ::testing::TestParamInfo<TDBType>& info)
{
    return info.param == FIREBIRD ? "Firebird" : "MariaDB";
}

// A file of that many bytes, its folders made.
inline void WriteFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

#ifdef HM_BENCH_PROGRAM
// Scans the folder into the database as the benchmark program does (again:
// an update scan of the root it holds).
inline void ScanWithBench(const QString& folder, const QString& connectionString, bool again = false)
{
    QStringList args{"scan", folder, "--db", connectionString};
    if (again)
        args << "--again";
    QProcess bench;
    bench.start(HM_BENCH_PROGRAM, args);
    ASSERT_TRUE(bench.waitForFinished(120000));
    ASSERT_EQ(bench.exitCode(), 0) << bench.readAllStandardError().toStdString();
}
#endif

// A progress that the user cancels once it was stepped that often.
class TCancelAfterSteps : public IKovProgressControl {
public:
    explicit TCancelAfterSteps(int steps) : fLimit(steps) {}
    int GetMax() const override { return Max; }
    void SetMax(int value) override { Max = value; }
    void SetCaption(const QString&) override {}
    void StepIt() override { ++Steps; }
    void StepIt(int, const QString&, const QString&) override { ++Steps; }
    void StepBy(int) override {}
    void Show() override { Shown = true; }
    void Close() override { Closed = true; }
    bool IsCancelled() const override { return Steps >= fLimit; }
    int Max = 0;
    int Steps = 0;
    bool Shown = false;
    bool Closed = false;

private:
    int fLimit;
};

// The nodes' environment of a program with options whose roots are shown in
// one tree (none: no tree).
class TShownRootHost : public TOptionsTreeNodeHost {
public:
    INodeTree* RootTree(const TCustomRootData*) override { return ShownTree; }
    INodeTree* ShownTree = nullptr;
};
