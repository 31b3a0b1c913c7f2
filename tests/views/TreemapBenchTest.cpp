// "harrowmere-bench treemap" on a tiny tree: the figures it prints, and its
// refusal of bad arguments.
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Runs the bench as a separate process on five small files and checks the form of its output, not
// the timings, which differ from run to run.
TEST(TreemapBench, PrintsLoadRedrawAndHitTestFiguresOfATinyTree)
{
    const QString folder = TestEnv::makeTempDir("treemapbench");
    TestEnv::writeFile(folder + "/top.txt", QByteArray(100, 'x'));
    TestEnv::writeFile(folder + "/a/one.bin", QByteArray(3000, 'a'));
    TestEnv::writeFile(folder + "/a/two.txt", QByteArray(50, 'b'));
    TestEnv::writeFile(folder + "/a/deep/three.bin", QByteArray(7000, 'c'));
    TestEnv::writeFile(folder + "/b/four.png", QByteArray(1200, 'd'));

    QProcess bench;
    bench.start(HM_BENCH_PROGRAM, {"treemap", folder});
    // Waits up to five minutes, as the limit is in milliseconds. A program that cannot be started
    // fails here as well.
    ASSERT_TRUE(bench.waitForFinished(300000));
    const QString out = QString::fromUtf8(bench.readAllStandardOutput());
    ASSERT_EQ(bench.exitCode(), 0) << bench.readAllStandardError().toStdString() << out.toStdString();
    const QStringList lines = out.trimmed().split('\n');
    // One summary line and one line for each of the four drawing styles.
    ASSERT_EQ(lines.size(), 5) << out.toStdString();

    const QRegularExpression head(
        "^files=5 items=(\\d+) load_seconds=\\d+\\.\\d+ duc_seconds=\\d+\\.\\d+ ratio=\\d+\\.\\d+$");
    const QRegularExpressionMatch match = head.match(lines[0]);
    ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
    // The root, its three folders and a file group at least.
    EXPECT_GE(match.captured(1).toInt(), 5) << lines[0].toStdString();

    const QStringList styles{"standard", "bevel", "cushion", "phong"};
    for (int i = 0; i < styles.size(); ++i) {
        const QRegularExpression form("^style=" + styles[i] +
                                      " redraw_seconds=\\d+\\.\\d+ redraw_ratio=\\d+\\.\\d+ "
                                      "hit_test_ms=\\d+\\.\\d+ statements=0$");
        EXPECT_TRUE(form.match(lines[i + 1]).hasMatch()) << lines[i + 1].toStdString();
    }
    QDir(folder).removeRecursively();
}

TEST(TreemapBench, RefusesBadArguments)
{
    const QString missing = TestEnv::makeTempDir("treemapbench-args") + "/missing";
    // Three ways to go wrong: no folder named, a folder that does not exist, and an unknown option
    // after a valid folder. Each must end with exit code 2 and the usage text on the error stream.
    for (const QStringList& args : {QStringList{"treemap"}, QStringList{"treemap", missing},
                                    QStringList{"treemap", TestEnv::root(), "--colour", "red"}}) {
        QProcess bench;
        bench.start(HM_BENCH_PROGRAM, args);
        ASSERT_TRUE(bench.waitForFinished(60000));
        EXPECT_EQ(bench.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(bench.readAllStandardError().contains("harrowmere-bench treemap FOLDER"))
            << args.join(' ').toStdString();
    }
}
