// Runs of the front end against a stand-in GUI program on a private bus.
#include "TestEnv.h"
#include "TestSessionBus.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct TRun {
    int Code = -1;
    QString Output;
    QStringList Calls;
};

class FrontEndRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFolder = TestEnv::makeTempDir(QStringLiteral("frontend"));
        // The front end starts the program beside it.
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(HM_FRONT_END), fFolder + QStringLiteral("/HarrowmereCmdLineParser")));
        QFile::setPermissions(fFolder + QStringLiteral("/HarrowmereCmdLineParser"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(
            QFile::link(QStringLiteral(HM_RECORDING_SERVER), fFolder + QStringLiteral("/Harrowmere")));
    }

    TRun Run(const QStringList& pArguments, const QString& pFailMember = QString())
    {
        const QString record = fFolder + QStringLiteral("/calls.txt");
        QFile::remove(record);
        QProcess frontEnd;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HM_RECORD_FILE"), record);
        environment.insert(QStringLiteral("HM_FAIL_MEMBER"), pFailMember);
        frontEnd.setProcessEnvironment(environment);
        frontEnd.start(fFolder + QStringLiteral("/HarrowmereCmdLineParser"), pArguments);
        TRun run;
        if (!frontEnd.waitForFinished(90000))
            return run;
        run.Code = frontEnd.exitStatus() == QProcess::NormalExit ? frontEnd.exitCode() : -1;
        run.Output = QString::fromUtf8(frontEnd.readAllStandardOutput());
        run.Calls = QString::fromUtf8(TestEnv::readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    TTestSessionBus fBus;
    QString fFolder;
};

TEST_F(FrontEndRun, CallsTheStartedInstanceStepByStep)
{
    const TRun run = Run({QStringLiteral("/NOGUI"), QStringLiteral("/EXPAND"), QStringLiteral("3"),
                          QStringLiteral("/FILTER"), QStringLiteral("*.txt"), QStringLiteral("/XML"),
                          QStringLiteral("r.xml"), QStringLiteral("/HTML"), QStringLiteral("r.html"),
                          QStringLiteral("/data/root")});
    EXPECT_EQ(run.Code, 0) << run.Output.toStdString();
    EXPECT_EQ(
        run.Calls,
        (QStringList{"/Application SetVisible false", "/Application SetRootDirectory /data/root",
                     "/Application ExpandToLevel 3", "/Application Filter ",
                     "/SearchFilter SetIncludePattern *.txt",
                     "/Application HTMLExport r.html|false|true|true|", "/Application XMLExport r.xml"}));
}

TEST_F(FrontEndRun, AFailingStepStopsTheRunWithItsErrorAndExitOne)
{
    const TRun run = Run({QStringLiteral("/XML"), QStringLiteral("r.xml"), QStringLiteral("/PRINT"),
                          QStringLiteral("/data/root")},
                         QStringLiteral("XMLExport"));
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Output, QStringLiteral("Harrowmere.Error.Code87: failed as asked\n"));
    ASSERT_FALSE(run.Calls.isEmpty());
    EXPECT_EQ(run.Calls.last(), QStringLiteral("/Application XMLExport r.xml"));
}

TEST_F(FrontEndRun, ACommandLineNotUnderstoodStartsNothing)
{
    const TRun run = Run({QStringLiteral("/data/root"), QStringLiteral("/XML")});
    EXPECT_EQ(run.Code, 160);
    EXPECT_EQ(run.Output, QStringLiteral("Can not find XML export path!\n"));
    EXPECT_TRUE(run.Calls.isEmpty());
}

} // namespace
