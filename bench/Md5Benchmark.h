#pragma once

#include <QString>

struct TMd5BenchmarkResult {
    qint64 Bytes = 0;
    double Seconds = 0;       // best of the rounds, our digest
    double Md5sumSeconds = 0; // best of the rounds, the system's md5sum
    QString Digest;
    QString Md5sumDigest;
};

// Hashes a file with TMD5 and with the system's md5sum, alternately and
// with a warm cache, and keeps each one's best time.
class TMd5Benchmark {
public:
    // Raises Exception when the file cannot be hashed or md5sum fails.
    static TMd5BenchmarkResult Run(const QString& pFile, int pRounds = 3);
};
