/*
 * Times the program's own download of a URL against the curl program and checks that both files
 * match. Each round deletes the previous pair, fetches the URL once each way and compares the
 * results. A progress maker shared by the whole process is installed before the first round and
 * taken out after the last, so the timed downloads report to a display that draws nothing.
 */
#include "DownloadBenchmark.h"

#include "BenchMedian.h"
#include "Exceptions.h"
#include "Streams.h"
#include "UrlDownload.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The display a person would watch, minus the window: it only counts.
class TCountingProgress : public IKovProgressControl {
public:
    int GetMax() const override { return FMax; }
    void SetMax(int value) override { FMax = value; }
    void SetCaption(const QString&) override {}
    void StepIt() override { StepBy(1); }
    void StepIt(int delta, const QString&, const QString&) override { StepBy(delta); }
    void StepBy(int delta) override { FPosition += delta; }
    void Show() override {}
    void Close() override {}
    // The display itself never asks a download to stop, so each round is meant to run to its end.
    bool IsCancelled() const override { return false; }

private:
    int FMax = 100;
    int FPosition = 0;
};

double timeCurl(const QString& url, const QString& file)
{
    QElapsedTimer timer;
    // Started before the process, so the time includes launching curl; timeDownload has no such
    // cost.
    timer.start();
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), file, url});
    if (!curl.waitForStarted())
        throw EKovException(QStringLiteral("curl did not start: ") + curl.errorString());
    curl.waitForFinished(-1);
    if (curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        throw EKovException(QStringLiteral("curl failed with exit code %1").arg(curl.exitCode()));
    return timer.nsecsElapsed() / 1e9;
}

double timeDownload(const QString& url, const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    // A false result becomes an exception, so an incomplete download does not enter the median.
    if (!DownloadUrlToFile(url, file, false, true))
        throw EKovException(QStringLiteral("The download was cancelled."));
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

TDownloadBenchmarkResult TDownloadBenchmark::Run(const QString& pUrl, int pRounds)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw EKovException(QStringLiteral("No temporary folder: ") + folder.errorString());
    SetDownloadProgressMaker([](const TDownloadProgressRequest&) { return std::make_shared<TCountingProgress>(); });
    TDownloadBenchmarkResult result;
    std::vector<double> ours, curls;
    const QString mine = folder.filePath(QStringLiteral("download.bin"));
    const QString theirs = folder.filePath(QStringLiteral("curl.bin"));
    for (int round = 0; round < pRounds; ++round) {
        QFile::remove(mine);
        QFile::remove(theirs);
        ours.push_back(timeDownload(pUrl, mine));
        curls.push_back(timeCurl(pUrl, theirs));
        result.Bytes = QFileInfo(mine).size();
        TKovFileStream a(mine, TFileMode::fmOpenRead);
        TKovFileStream b(theirs, TFileMode::fmOpenRead);
        // Once false, Equal stays false for the remaining rounds. The sizes are compared first, so
        // files of different length are not read through.
        result.Equal = result.Equal && QFileInfo(theirs).size() == result.Bytes && a.ContentEquals(b);
    }
    SetDownloadProgressMaker(nullptr);
    result.Seconds = ::Median(ours);
    result.CurlSeconds = ::Median(curls);
    return result;
}
