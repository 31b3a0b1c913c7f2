#pragma once

#include "CustomRootData.h"
#include "FileSystemEnumerator.h"
#include "RootScan.h"
#include "ServiceDataBase.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// A folder of files and a fresh database of the engine the test is run
// with (skipped where that engine is missing), for tests that scan the
// folder as a root with the service's own scan.
class ScannedRootFixture : public ::testing::TestWithParam<TDBType>, protected TDatabaseCheck {
protected:
    // The temporary folders' names: the tree's and the database's.
    ScannedRootFixture(const char* pTreeName, const char* pDatabaseName)
        : fTreeName(pTreeName), fDatabaseName(pDatabaseName)
    {
    }
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        TFileSystemEnumerator::RegisterWithFactory();
        TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
        tree = TestEnv::makeTempDir(fTreeName);
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), TestEnv::makeTempDir(fDatabaseName), &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
    }
    void TearDown() override { root.reset(); }

    void Scan()
    {
        const TRootScan::TResult r = TRootScan::Run(*root);
        ASSERT_FALSE(r.Failed) << r.ErrorMessage.toStdString();
    }

    QString tree;
    std::unique_ptr<TCustomRootData> root;

private:
    const char* fTreeName;
    const char* fDatabaseName;
};
