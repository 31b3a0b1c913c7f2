// Runs of the front end against a stand-in GUI program on a private bus.
#include "PrivateSessionBus.h"
#include "TestEnv.h"
#include "TestSessionBus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Code -1 stands for a run that did not end in time or crashed.
struct TRun {
    int Code = -1;
    QString Output;
    QString Errors;
    QStringList Calls;
};

// Every test of this fixture gets a folder of its own holding the front end and, under the name
// Harrowmere, a program that records the calls it receives. Run passes that program its orders
// through the environment, starts the front end, and reads the recorded calls back from a file.
// fBus lives as long as the test object, so it outlasts each run in the test.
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

    // pFailMember names the call that is answered with an error, pLateMember the one answered
    // after 26 seconds; pWithBus false hides the address of the session bus from the front end.
    // Standard output and errors are kept apart, so a test can tell where a text went.
    TRun Run(const QStringList& pArguments, const QString& pFailMember = QString(), bool pWithBus = true,
             const QString& pLateMember = QString())
    {
        const QString record = fFolder + QStringLiteral("/calls.txt");
        // Removed so that the calls of an earlier run in the same test are not counted again.
        QFile::remove(record);
        QProcess frontEnd;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HM_RECORD_FILE"), record);
        environment.insert(QStringLiteral("HM_FAIL_MEMBER"), pFailMember);
        // Just past the bus library's default time limit of 25 seconds.
        environment.insert(QStringLiteral("HM_LATE_MEMBER"), pLateMember);
        environment.insert(QStringLiteral("HM_LATE_MILLISECONDS"), QStringLiteral("26000"));
        if (!pWithBus)
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // LC_ALL outranks the other locale variables, so setting it alone decides the language.
        if (!fLocale.isEmpty())
            environment.insert(QStringLiteral("LC_ALL"), fLocale);
        frontEnd.setProcessEnvironment(environment);
        frontEnd.start(fFolder + QStringLiteral("/HarrowmereCmdLineParser"), pArguments);
        TRun run;
        // The 90 seconds leave room for a step that answers after 26; past them the run is
        // returned with its code still -1.
        if (!frontEnd.waitForFinished(90000))
            return run;
        // exitCode means nothing after a crash, so a crash is turned into -1.
        run.Code = frontEnd.exitStatus() == QProcess::NormalExit ? frontEnd.exitCode() : -1;
        run.Output = QString::fromUtf8(frontEnd.readAllStandardOutput());
        run.Errors = QString::fromUtf8(frontEnd.readAllStandardError());
        // One line is one call; the empty piece after the last line break is dropped. An empty
        // list is how the tests see that no call was made.
        run.Calls = QString::fromUtf8(TestEnv::readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    TTestSessionBus fBus;
    QString fFolder;
    // The locale of the runs; empty: the test's own.
    QString fLocale;
};

// Each line holds the object path, the member and the arguments: the pattern goes to
// /SearchFilter, the rest to /Application. The front end inherits the working folder of the test,
// so r.xml becomes absolute on QDir::currentPath().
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
                     "/Application HTMLExport " + QDir::currentPath() + "/r.html|false|true|true|",
                     "/Application XMLExport " + QDir::currentPath() + "/r.xml"}));
}

TEST_F(FrontEndRun, AFailingStepStopsTheRunWithItsErrorAndExitOne)
{
    const TRun run = Run({QStringLiteral("/XML"), QStringLiteral("r.xml"), QStringLiteral("/PRINT"),
                          QStringLiteral("/data/root")},
                         QStringLiteral("XMLExport"));
    // Exit code 1 stands for a step that failed, 160 for a command line that was refused.
    // XMLExport being the last call shows that /PRINT was not carried out after it.
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Output, QStringLiteral("Harrowmere.Error.Code87: failed as asked\n"));
    ASSERT_FALSE(run.Calls.isEmpty());
    EXPECT_EQ(run.Calls.last(), "/Application XMLExport " + QDir::currentPath() + "/r.xml");
}

// A report of a whole tree takes minutes: the run waits for the step's own
// answer however long it takes.
TEST_F(FrontEndRun, AStepLongerThanTheBusDefaultTimeLimitIsWaitedFor)
{
    const TRun run = Run({QStringLiteral("/NOGUI"), QStringLiteral("/XML"), QStringLiteral("r.xml"),
                          QStringLiteral("/PRINT"), QStringLiteral("/data/root")},
                         QString(), true, QStringLiteral("XMLExport"));
    EXPECT_EQ(run.Code, 0) << run.Output.toStdString();
    EXPECT_EQ(run.Output, QString());
    ASSERT_FALSE(run.Calls.isEmpty());
    // Print comes after the slow export, so its call shows that the run waited and went on.
    EXPECT_EQ(run.Calls.last(), QStringLiteral("/Application Print false|true|true"));
}

TEST_F(FrontEndRun, ACommandLineNotUnderstoodStartsNothing)
{
    // A root is given but /XML lacks its path, so the line is refused before any call is made.
    const TRun run = Run({QStringLiteral("/data/root"), QStringLiteral("/XML")});
    EXPECT_EQ(run.Code, 160);
    EXPECT_EQ(run.Output, QStringLiteral("Can not find XML export path!\n"));
    EXPECT_TRUE(run.Calls.isEmpty());
}

TEST_F(FrontEndRun, HelpVersionAndFaultyCommandLinesAnswerWithoutStartingAnything)
{
    const QString hint = QStringLiteral(
        "To get a list of valid command line options please call \"HarrowmereCmdLineParser --help\".\n");
    const struct {
        QStringList Arguments;
        int Code;
        QString Output; // the whole output, or its first line when it ends in "..."
    } cases[] = {
        {{"--help"}, 0, "Usage: HarrowmereCmdLineParser [switches] ROOT..."},
        {{"-h"}, 0, "Usage: HarrowmereCmdLineParser [switches] ROOT..."},
        {{"/?"}, 0, "Usage: HarrowmereCmdLineParser [switches] ROOT..."},
        {{"/HELP"}, 0, "Usage: HarrowmereCmdLineParser [switches] ROOT..."},
        {{"--version"}, 0, "HarrowmereCmdLineParser " HM_VERSION "\n"},
        {{}, 160, "You can not call HarrowmereCmdLineParser without command line options.\n" + hint},
        {{"/CSV", "out.csv"}, 160, "Unknown switch \"/CSV\".\n" + hint},
        {{"--nogui", "/XML", "r.xml", "/data/root"}, 160, "Unknown switch \"--nogui\".\n" + hint},
        {{"/NOGUI", "/data/root"},
         160,
         "Nothing to do: no report switch (/XML, /HTML, /SAVE, /EXCEL, a list, a chart with an image path) "
         "and "
         "no /PRINT was given.\n" +
             hint},
        {{"/NOGUI", "/XML", "f", "/HTML", "f", "/data/root"},
         160,
         "The file \"" + QDir::currentPath() +
             "/f\" is given for two reports (/HTML and /XML): each report needs a file of its own.\n"},
        {{"/NOGUI", "/EXPAND", "99999", "/XML", "r.xml", "/data/root"},
         160,
         "The expand level 99999 is out of range: /EXPAND takes a level from -128 to 127 (below 0: every level) "
         "or a size in megabytes (\"500MB\").\nUsage: \"... /EXPAND <directory level to expand> ...\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        const TRun run = Run(c.Arguments);
        EXPECT_EQ(run.Code, c.Code);
        // The three dots only mark the case and are cut off. The added line break makes the whole
        // first line count, so the output must have nothing after ROOT on it.
        if (c.Output.endsWith(QStringLiteral("..."))) {
            EXPECT_TRUE(run.Output.startsWith(c.Output.chopped(3) + QLatin1Char('\n')))
                << run.Output.toStdString();
            EXPECT_GT(run.Output.count(QLatin1Char('\n')), 20);
        } else {
            EXPECT_EQ(run.Output, c.Output);
        }
        EXPECT_EQ(run.Errors, QString());
        EXPECT_TRUE(run.Calls.isEmpty());
    }
}

// Beside the program's German bundle the front end answers in German when
// the locale asks for it, and in English otherwise.
TEST_F(FrontEndRun, AGermanLocaleGivesGermanMessagesFromTheProgramsBundle)
{
    // The bundle is taken from beside the GUI program and put beside the front end under the same
    // name, before the first run.
    const QString bundle = QFileInfo(QStringLiteral(HM_GUI_PROGRAM)).absolutePath() + QStringLiteral("/Harrowmere.de");
    ASSERT_TRUE(QFile::copy(bundle, fFolder + QStringLiteral("/Harrowmere.de"))) << bundle.toStdString();
    const struct {
        const char* Locale;
        QString Output;
    } cases[] = {
        {"de_DE.UTF-8",
         QString::fromUtf8("Unbekannter Schalter \"/CSV\".\nEine Liste der g\u00fcltigen Befehlszeilenoptionen zeigt "
                           "\"HarrowmereCmdLineParser --help\".\n")},
        {"en_US.UTF-8",
         QStringLiteral("Unknown switch \"/CSV\".\nTo get a list of valid command line options please call "
                        "\"HarrowmereCmdLineParser --help\".\n")},
    };
    for (const auto& c : cases) {
        // Run reads fLocale when it builds the environment. The bundle stays in place for both
        // cases, so the locale alone makes the difference.
        fLocale = QString::fromLatin1(c.Locale);
        const TRun run = Run({QStringLiteral("/CSV"), QStringLiteral("out.csv")});
        EXPECT_EQ(run.Code, 160) << c.Locale;
        EXPECT_EQ(run.Output, c.Output) << c.Locale;
        EXPECT_TRUE(run.Calls.isEmpty());
    }
}

TEST_F(FrontEndRun, WithoutASessionBusTheRunBringsItsOwnAndPrintsNothingOfIt)
{
    const TRun run = Run({QStringLiteral("/NOGUI"), QStringLiteral("/XML"), QStringLiteral("r.xml"),
                          QStringLiteral("/data/root")},
                         QString(), false);
    EXPECT_EQ(run.Code, 0) << run.Errors.toStdString();
    EXPECT_EQ(run.Output, QString());
    EXPECT_EQ(run.Errors, QString());
    // value gives an empty text for an index outside the list, so a run without calls fails here
    // instead of crashing. Index 1 is the call after SetVisible.
    EXPECT_EQ(run.Calls.value(1), QStringLiteral("/Application SetRootDirectory /data/root"));
    EXPECT_EQ(run.Calls.value(run.Calls.size() - 1), "/Application XMLExport " + QDir::currentPath() + "/r.xml");
}

TEST_F(FrontEndRun, ABusThatDoesNotStartIsReportedWithWhatItSaid)
{
    // A script in place of the daemon, which writes one line to its error output and fails; that
    // line has to turn up at the end of FailureLine.
    const QString daemon = TestEnv::writeFile(fFolder + QStringLiteral("/broken-daemon"),
                                              "#!/bin/sh\necho \"no socket here\" >&2\nexit 1\n");
    QFile::setPermissions(daemon, QFile::ReadOwner | QFile::ExeOwner);
    TPrivateSessionBus bus;
    EXPECT_FALSE(bus.Start(daemon));
    EXPECT_EQ(bus.FailureLine(),
              QStringLiteral("org.freedesktop.DBus.Error.Spawn.Failed: the session bus \"%1\" did not start: "
                             "no socket here")
                  .arg(daemon));
    // For a program that does not exist, only the error name is checked and the wording after it
    // is left open.
    TPrivateSessionBus missing;
    EXPECT_FALSE(missing.Start(fFolder + QStringLiteral("/no-daemon")));
    EXPECT_TRUE(
        missing.FailureLine().startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn.Failed: ")));
}

TEST(GuiProgramStart, WithoutARunTimeFolderPrintsNothingAndLeavesNothingBehind)
{
    // Serves as the program's temporary folder and is empty at the start, so whatever lies in it
    // at the end came from this run.
    const QString temp = TestEnv::makeTempDir(QStringLiteral("start-temp"));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this variable Qt warns on the error output and falls back to a folder under the
    // temporary one; the checks at the end rule out both.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("TMPDIR"), temp);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(HM_GUI_PROGRAM), {QStringLiteral("-UNREGSERVER")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), QString());
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
