/*
 * Checks how the service's options get their values, and how thread priorities translate into
 * priority classes and nice values. The fixture swaps the static hooks for the executable folder,
 * the command line and the writability of the machine scope, and clears the settings key, so a
 * test starts from defaults. A test then writes integers under that key with Set, builds an
 * options object on a temporary file with Open, and compares its getters. The hooks and the key
 * are shared by the whole process, so TearDown puts them back. The priority test needs none of
 * this and walks a plain table.
 */
#include "GlobalOptionsHM.h"
#include "ServiceDataBase.h"
#include "ServicePriority.h"

#include "RegUtils.h"
#include "SystemUtils.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QFile>

namespace {

class ServiceOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        fExeDir = TestEnv::makeTempDir("service-exe") + "/service";
        TKovGlobalOptions::ExecutableFolder = [d = fExeDir] { return d; };
        TKovGlobalOptions::CommandLineArguments = [] { return QStringList{"HarrowmereAgent"}; };
        // Captures the fixture itself, not a copy of the flag, so a test can flip fWritable after
        // Open and the next call sees it. TearDown has to replace this hook, as the pointer
        // dangles once the fixture is destroyed.
        TGlobalOptionsHM::MachineScopeWritable = [this] { return fWritable; };
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
        fFile = TestEnv::makeTempDir("service-options") + "/GlobalOptions.config";
    }
    void TearDown() override
    {
        TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
        TKovGlobalOptions::CommandLineArguments = [] { return QCoreApplication::arguments(); };
        TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
    }
    static void Set(const QString& name, int value)
    {
        TRegUtils::SetKeyValue(TGlobalOptionsHM::SettingsKey + "\\" + name, value, HKEY_LOCAL_MACHINE);
    }
    TKovGlobalOptionsPtr<TGlobalOptionsHM> Open()
    {
        return TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr, sbdNever, true, fFile, 0, true);
    }

    QString fExeDir, fFile;
    bool fWritable = true;
};

} // namespace

TEST_F(ServiceOptions, StartValuesComeFromTheMachineScope)
{
    struct Case {
        int md5, sim, verbose, timeout, noElevation;
        bool md5On, simOn, verboseOn;
        int expectedTimeout;
        bool backupPrivilege;
    };
    // A timeout of -1 means the value is not written at all, so the first row expects the default
    // of 300, while the second stores 45 and gets 45 back.
    const Case cases[] = {
        {1, 1, 0, -1, 0, true, true, false, 300, true},
        {2, 0, 1, 45, 1, false, false, true, 45, false}, // only the value 1 switches on
    };
    for (const Case& c : cases) {
        // Without this, a timeout stored by one row would still be there for a later row that
        // expects the default.
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
        Set("CalcMD5CheckSums", c.md5);
        Set("CalcDirTreeSim", c.sim);
        Set("verbose", c.verbose);
        if (c.timeout >= 0)
            Set("timeout", c.timeout);
        Set("DisableRightsElevation", c.noElevation);
        auto o = Open();
        EXPECT_EQ(o->CalcMD5CheckSums(), c.md5On);
        EXPECT_EQ(o->CalcDirTreeSim(), c.simOn);
        EXPECT_EQ(o->Verbose(), c.verboseOn);
        EXPECT_EQ(o->DBCommandTimeout(), c.expectedTimeout);
        // The setting is a negative one: 0 leaves the backup privilege flag in the set, 1 takes it
        // out.
        EXPECT_EQ(o->EnumeratorFlags().Contains(heoUseBackupPrivilege), c.backupPrivilege);
    }
}

TEST_F(ServiceOptions, PoolLimitsAreReadOnEveryRequestThroughTheWritableKey)
{
    auto o = Open();
    EXPECT_EQ(o->GetMaximumThreads(), 8);
    EXPECT_EQ(o->MaxCPUUsage(), 80);
    EXPECT_EQ(o->MinIndexFragmentation(), 20);
    // Written after Open and read through the same object, so values cached at creation would fail
    // here.
    Set("MaxSubThreads", 2);
    Set("MaxCPUUsage", 50);
    Set("MinIndexFragmentation", 35);
    EXPECT_EQ(o->GetMaximumThreads(), 2);
    EXPECT_EQ(o->MaxCPUUsage(), 50);
    EXPECT_EQ(o->MinIndexFragmentation(), 35);
    // The writer's index rebuild follows the setting.
    EXPECT_EQ(TServiceDataBase::MinIndexFragmentation(), 35);
    // An account that cannot write the key runs with the defaults.
    fWritable = false;
    // The key still holds 2, 50 and 35 at this point; the defaults come back because the hook now
    // answers false.
    EXPECT_EQ(o->GetMaximumThreads(), 8);
    EXPECT_EQ(o->MaxCPUUsage(), 80);
    EXPECT_EQ(o->MinIndexFragmentation(), 20);
}

TEST_F(ServiceOptions, TheOptionsFileHoldsOnlyTheCommonOptions)
{
    auto o = Open();
    EXPECT_TRUE(o->MovePreserveDirStructure());
    EXPECT_TRUE(o->MoveIncludedDriveDirectory());
    EXPECT_EQ(o->DBConfig().DBType, UNDEF);
    EXPECT_TRUE(o->LogFile().endsWith("/Harrowmere_Log.txt"));
    // absolutePath drops the last component, so for an executable folder X/service the expected
    // path is X/database, beside that folder and not inside it.
    EXPECT_EQ(o->DatabasePath(), QFileInfo(fExeDir).absolutePath() + "/database");
    EXPECT_FALSE(TKovGlobalOptions::MainFormVisible());
    ASSERT_TRUE(o->WriteOptions());
    QFile f(fFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.contains("<MessageLevel>"));
    EXPECT_TRUE(xml.contains("Type=\"TGlobalOptionsHM\""));
    EXPECT_FALSE(xml.contains("<ViewType>"));
    EXPECT_FALSE(xml.contains("<FileTypes"));
    EXPECT_FALSE(xml.contains("<MovePath>"));
}

TEST(ServicePriority, ThreadPrioritiesMapToPriorityClasses)
{
    struct Case {
        TThreadPriority priority;
        quint32 priorityClass;
        int nice;
    };
    // Two priorities, tpLowest and tpLower, share one class, so the mapping cannot be reversed.
    // Nice values run the other way from priority: 19 for idle down to -20 for time critical.
    const Case cases[] = {
        {tpIdle, 0x40, 19},     {tpLowest, 0x4000, 10}, {tpLower, 0x4000, 10},        {tpNormal, 0x20, 0},
        {tpHigher, 0x8000, -5}, {tpHighest, 0x80, -10}, {tpTimeCritical, 0x100, -20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TServicePriority::ThreadPriorityToPriorityClass(c.priority), c.priorityClass);
        EXPECT_EQ(TServicePriority::PriorityClassNiceValue(c.priorityClass), c.nice);
    }
    // A number outside the enumeration must raise an exception, not fall back to some class.
    EXPECT_THROW(TServicePriority::ThreadPriorityToPriorityClass(TThreadPriority(9)), EUnknownEnumException);
}
