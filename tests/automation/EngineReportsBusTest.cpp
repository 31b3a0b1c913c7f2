// The console's reports of trees scanned into each engine by the service's
// scan (embedded Firebird and the private MariaDB server): extensions that
// differ only in accents, names that differ only in letter case through
// update scans, and a folder the scan could list but not enter.
#include "DBType.h"
#include "FirebirdEmbedded.h"
#include "ProgramRun.h"
#include "TestEnv.h"
#include "TestMariaDB.h"
#include "TestSessionBus.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

class EngineReportsBus : public ::testing::TestWithParam<TDBType> {
protected:
    void SetUp() override
    {
        fRoot = TestEnv::makeTempDir(QStringLiteral("engine-reports"));
        fOut = TestEnv::makeTempDir(QStringLiteral("engine-reports-out"));
        if (GetParam() == FIREBIRD) {
            fConnection = DefaultFirebirdConnectionString(TestEnv::makeTempDir(QStringLiteral("db")));
            return;
        }
        QString whyNot;
        TestMariaDB* server = TestMariaDB::Get(&whyNot);
        if (!server)
            GTEST_SKIP() << whyNot.toStdString();
        fConnection = server->CreateDatabase();
    }
    void TearDown() override
    {
        if (fRegistered)
            RunProgram(TestEnv::binDir() + QStringLiteral("/Harrowmere"), {QStringLiteral("-UNREGSERVER")});
        for (const QString& closed : fClosed)
            ::chmod(QFile::encodeName(closed).constData(), 0755);
        QDir(fRoot).removeRecursively();
        QDir(fOut).removeRecursively();
    }

    // The service's scan of the folder (again: an update scan of the root
    // the database holds). Unprivileged, it has none of the rights that pass
    // over a folder's permissions (as root it is root without them).
    void Scan(bool pAgain, bool pUnprivileged = false)
    {
        QProcess scan;
        if (pUnprivileged && ::geteuid() == 0)
            scan.setChildProcessModifier([] {
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
            });
        scan.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QStringLiteral("scan"), fRoot, QStringLiteral("--db"), fConnection};
        if (pAgain)
            arguments << QStringLiteral("--again");
        scan.start(QStringLiteral(HM_BENCH_PROGRAM), arguments);
        ASSERT_TRUE(scan.waitForFinished(300000));
        EXPECT_EQ(scan.exitCode(), 0) << scan.readAll().toStdString();
    }
    // The console's run on the root with the switches; the program is
    // registered on the database first.
    void Report(const QStringList& pSwitches)
    {
        const QString program = TestEnv::binDir() + QStringLiteral("/Harrowmere");
        if (!fRegistered) {
            ASSERT_EQ(RunProgram(program, {QStringLiteral("/CONNECTIONSTRING"), QStringLiteral("-")},
                                 fConnection.toUtf8()),
                      0);
            ASSERT_EQ(RunProgram(program, {QStringLiteral("-REGSERVER")}), 0);
            fRegistered = true;
        }
        QString output;
        ASSERT_EQ(RunProgram(TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser"),
                             QStringList{QStringLiteral("/NOGUI")} + pSwitches + QStringList{fRoot}, {},
                             &output),
                  0)
            << output.toStdString();
    }
    // Read by the owner, but not entered by anyone without the rights.
    void Close(const QString& pFolder)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(pFolder).constData(), 0644), 0);
        fClosed << pFolder;
    }

    TTestSessionBus fBus;
    QString fRoot, fOut, fConnection;
    QStringList fClosed;
    bool fRegistered = false;
};

TEST_P(EngineReportsBus, ExtensionsThatDifferOnlyInAccentsAreTwoRows)
{
    TestEnv::writeFile(fRoot + QString::fromUtf8("/d.caf\xC3\xA9"), QByteArray(10, 'd'));
    TestEnv::writeFile(fRoot + QStringLiteral("/e.cafe"), QByteArray(20, 'e'));
    Scan(false);
    Report({QStringLiteral("/EXTENSIONSLIST"), fOut + QStringLiteral("/e.csv")});
    if (HasFatalFailure())
        return;
    const QStringList lines =
        QString::fromUtf8(TestEnv::readFile(fOut + QStringLiteral("/e.csv"))).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.filter(QString::fromUtf8("caf\xC3\xA9")).size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("cafe")).size(), 1) << lines.join('\n').toStdString();
}

TEST_P(EngineReportsBus, NamesThatDifferOnlyInLetterCaseAreCountedAsFindCountsThem)
{
    for (const char* path :
         {"Readme.txt", "README.txt", "readme.txt", "Docs/a.txt", "Docs/b.txt", "Docs/c.txt", "docs/a.txt",
          "docs/b.txt", "docs/c.txt", "DOCS/sub/a.txt", "DOCS/sub/b.txt", "DOCS/sub/c.txt"})
        TestEnv::writeFile(fRoot + QLatin1Char('/') + QLatin1String(path),
                           QByteArray(int(strlen(path)), 'x'));
    Scan(false);
    Scan(true);
    TestEnv::writeFile(fRoot + QStringLiteral("/README.txt"), QByteArray(2000, 'g'));
    TestEnv::writeFile(fRoot + QStringLiteral("/docs/d.txt"), QByteArray(5, 'n'));
    ASSERT_TRUE(QFile::remove(fRoot + QStringLiteral("/Docs/a.txt")));
    Scan(true);
    Scan(true);
    Report({QStringLiteral("/XML"), fOut + QStringLiteral("/r.xml")});
    if (HasFatalFailure())
        return;

    // What find counts below the root.
    qint64 files = 0, folders = 0, bytes = 0;
    for (QDirIterator it(fRoot, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo entry(it.next());
        if (entry.isDir()) {
            ++folders;
        } else {
            ++files;
            bytes += entry.size();
        }
    }
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(TestEnv::readFile(fOut + QStringLiteral("/r.xml"))));
    const QDomElement totals = xml.documentElement()
                                   .firstChildElement(QStringLiteral("Folder"))
                                   .firstChildElement(QStringLiteral("SizeData"));
    EXPECT_EQ(totals.attribute(QStringLiteral("Files")).toLongLong(), files);
    EXPECT_EQ(totals.attribute(QStringLiteral("Folders")).toLongLong(), folders);
    EXPECT_EQ(totals.attribute(QStringLiteral("Size")).toLongLong(), bytes);
    const QByteArray text = TestEnv::readFile(fOut + QStringLiteral("/r.xml"));
    for (const char* folder : {"/Docs", "/docs", "/DOCS/sub"})
        EXPECT_TRUE(text.contains(QFile::encodeName(fRoot) + folder)) << folder;
    EXPECT_FALSE(text.contains(QFile::encodeName(fRoot) + "/Docs/sub"));
}

// With empty folders hidden (the default), a folder whose listing failed is
// still shown: it is not known to be empty, nor are the folders above it,
// however empty they are otherwise. Folders that are empty all the way down
// stay hidden.
TEST_P(EngineReportsBus, AFolderListedButNotEnteredStaysInTheReport)
{
    TestEnv::writeFile(fRoot + QStringLiteral("/open.txt"), QByteArray(100, 'o'));
    for (const char* closed : {"/closed", "/a/b/closed"}) {
        TestEnv::writeFile(fRoot + QLatin1String(closed) + QStringLiteral("/in.txt"), QByteArray(1000, 'c'));
        Close(fRoot + QLatin1String(closed));
    }
    ASSERT_TRUE(QDir().mkpath(fRoot + QStringLiteral("/empty/inner")));
    Scan(false, true);
    Report({QStringLiteral("/XML"), fOut + QStringLiteral("/r.xml")});
    if (HasFatalFailure())
        return;
    const QByteArray text = TestEnv::readFile(fOut + QStringLiteral("/r.xml"));
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(text));
    QStringList folders;
    const QDomNodeList elements = xml.elementsByTagName(QStringLiteral("Folder"));
    for (int i = 0; i < elements.size(); ++i)
        folders << elements.at(i).toElement().attribute(QStringLiteral("fullpath"));
    const struct {
        const char* Folder;
        bool Shown;
    } cases[] = {{"/closed", true},     {"/a", true},      {"/a/b", true},
                 {"/a/b/closed", true}, {"/empty", false}, {"/empty/inner", false}};
    for (const auto& c : cases)
        EXPECT_EQ(folders.contains(fRoot + QLatin1String(c.Folder)), c.Shown) << c.Folder << "\n"
                                                                              << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineReportsBus, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });
