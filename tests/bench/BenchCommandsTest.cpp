// Every command of the benchmark program on a small tree, as its users run
// it with the output piped: each ends with exit code 0 and its result line.
// The commands that open an embedded database in a temporary folder of
// their own end the engine before that folder goes.
#include "ConnectionString.h"
#include "FirebirdEmbedded.h"
#include "TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The defaults describe a run that failed, so one that is cut off for time fails both checks of
// ExpectRan.
struct TBenchRun {
    int ExitCode = -1;
    QProcess::ExitStatus Status = QProcess::CrashExit;
    QString Output, Errors;
};

TBenchRun RunBench(const QStringList& pArguments)
{
    QProcess bench;
    bench.start(HM_BENCH_PROGRAM, pArguments);
    TBenchRun run;
    // The second wait lets the killed process end before its QProcess is destroyed; the run keeps
    // its failing defaults and carries only the error text.
    if (!bench.waitForFinished(600000)) {
        bench.kill();
        bench.waitForFinished();
        run.Errors = QStringLiteral("did not end within 600 s");
        return run;
    }
    run.ExitCode = bench.exitCode();
    run.Status = bench.exitStatus();
    run.Output = QString::fromLocal8Bit(bench.readAllStandardOutput());
    run.Errors = QString::fromLocal8Bit(bench.readAllStandardError());
    return run;
}

// pResultLine is a regular expression; the multiline option lets ^ and $ match at each line, so
// other output may surround the result line. A failure is recorded without ending the test, so the
// remaining commands still run.
void ExpectRan(const QStringList& pArguments, const QString& pResultLine)
{
    const TBenchRun run = RunBench(pArguments);
    const std::string what = pArguments.join(' ').toStdString();
    EXPECT_EQ(run.Status, QProcess::NormalExit) << what << "\n" << run.Errors.toStdString();
    EXPECT_EQ(run.ExitCode, 0) << what << "\n" << run.Errors.toStdString();
    EXPECT_TRUE(QRegularExpression(pResultLine, QRegularExpression::MultilineOption).match(run.Output).hasMatch())
        << what << "\noutput: " << run.Output.toStdString() << "\nerrors: " << run.Errors.toStdString();
}

} // namespace

TEST(BenchCommands, EachEndsWithItsResultLineAndExitCodeZero)
{
    const QString base = TestEnv::makeTempDir("bench-commands");
    const QString tree = base + "/tree";
    // Comes first, since the commands below read this tree; its 400 files return in the expected
    // counts of enumerate and copy.
    ExpectRan({"generate", tree, "--files", "400", "--folders", "40", "--duplicates", "2", "--overlaps", "1"},
              "^files=400 folders=40 bytes=\\d+$");
    ASSERT_TRUE(QDir(tree).exists());
    // Lies beside the tree, not in it, so the counts of the tree stay as generated.
    const QString file = TestEnv::writeFile(base + "/one.bin", QByteArray(100000, 'x'));

    struct TCase {
        QStringList Arguments;
        QString ResultLine;
    };
    // Counts are fixed only where the input settles them, such as the 400 files of enumerate;
    // other numbers and the times are left open. A pattern without $ accepts whatever follows on
    // the line. The commands first-paint and details take a number of files instead of the tree.
    const TCase cases[] = {
        {{"enumerate", tree}, "^files=400 folders=40 size=\\d+ allocated=\\d+ seconds="},
        {{"scan", tree}, "^files=\\d+ folders=\\d+ size=\\d+ allocated=\\d+ rows=\\d+ seconds="},
        {{"md5", file}, "^digests agree: "},
        {{"checksums", tree}, "^files=\\d+ bytes=\\d+ seconds="},
        {{"similar", tree}, "^planted_duplicates=\\d+ "},
        {{"duplicates", tree}, "^files=\\d+ groups=\\d+ duplicates=\\d+ "},
        {{"foldersize", tree}, "^files=\\d+ folders=\\d+ size=\\d+ seconds="},
        {{"tree", tree}, "^files=\\d+ load_seconds="},
        {{"treemap", tree}, "^files=\\d+ items=\\d+ load_seconds="},
        {{"export", tree, "--format", "csv"}, "^ncdu_seconds="},
        {{"console-reports", tree, "--runs", "1"}, "^report=\\S+ seconds="},
        {{"shell-list", tree}, "^items=\\d+ first_rows_seconds="},
        {{"first-paint", "--files", "200"}, "^files=200 folders=\\d+ first_paint_seconds="},
        {{"details", "--files", "200"}, "^files=200 fill_seconds="},
        {{"copy", tree}, "^files=400 bytes=\\d+ seconds=.* equal=yes,yes,yes "},
        {{"gui-stalls", tree}, "^worst_stall_ms=\\d+$"},
    };
    for (const TCase& c : cases)
        ExpectRan(c.Arguments, c.ResultLine);

    // "pump" copies the scan of one database into another.
    const QString from = base + "/from.fdb", to = base + "/to.fdb";
    CreateFirebirdDatabase(from);
    CreateFirebirdDatabase(to);
    // The scan has to fill the first database before pump reads it; its one folder is the roots=1
    // of the result.
    ExpectRan({"scan", tree, "--db", FirebirdFileConnectionString(from)}, "^files=\\d+ ");
    ExpectRan({"pump", FirebirdFileConnectionString(from), FirebirdFileConnectionString(to)},
              "^roots=1 rows=\\d+ seconds=");
    QDir(base).removeRecursively();
}
