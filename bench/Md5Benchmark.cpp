/*
 * Times TMD5 against the md5sum program on one file. Run reads the file once beforehand, then
 * takes both timings in each round and keeps the smaller of each; the digests are returned without
 * being compared.
 */
#include "Md5Benchmark.h"

#include "Exceptions.h"
#include "Hashes.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <limits>

namespace {

QString RunMd5sum(const QString& pFile)
{
    QProcess process;
    // The -- keeps a file name starting with a dash from being read as an option.
    process.start(QStringLiteral("md5sum"), {QStringLiteral("--"), pFile});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw Exception(
            QStringLiteral("md5sum failed: %1").arg(QString::fromLocal8Bit(process.readAllStandardError())));
    return QString::fromLatin1(process.readAllStandardOutput().left(32));
}

} // namespace

TMd5BenchmarkResult TMd5Benchmark::Run(const QString& pFile, int pRounds)
{
    TMd5BenchmarkResult result;
    result.Bytes = QFileInfo(pFile).size();
    // Starting at the largest double lets the first round's time win in qMin.
    result.Seconds = result.Md5sumSeconds = std::numeric_limits<double>::max();
    RunMd5sum(pFile); // warms the cache
    QElapsedTimer timer;
    for (int round = 0; round < pRounds; ++round) {
        timer.start();
        TMD5Hash hash;
        if (!TMD5::Calculate(pFile, false, hash))
            throw Exception(QStringLiteral("no digest of %1").arg(pFile));
        result.Seconds = qMin(result.Seconds, timer.nsecsElapsed() / 1e9);
        result.Digest = hash.ToString();

        // This time includes starting the md5sum process.
        timer.start();
        result.Md5sumDigest = RunMd5sum(pFile);
        result.Md5sumSeconds = qMin(result.Md5sumSeconds, timer.nsecsElapsed() / 1e9);
    }
    return result;
}
