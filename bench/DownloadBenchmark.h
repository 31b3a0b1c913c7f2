#pragma once

#include <QString>

struct TDownloadBenchmarkResult {
    qint64 Bytes = 0;
    double Seconds = 0;     // median of the rounds, DownloadUrlToFile with progress
    double CurlSeconds = 0; // median of the rounds, "curl -s -o"
    bool Equal = true;      // every round's two files hold the same bytes
};

// Fetches the URL with DownloadUrlToFile (a progress display that counts)
// and with "curl -s -o", alternately, into a temporary folder beside the
// system's temporary files, and compares each pair of files; the files are
// removed again. Both trust what CURL_CA_BUNDLE names.
class TDownloadBenchmark {
public:
    // Raises Exception when a download fails or curl cannot be run.
    static TDownloadBenchmarkResult Run(const QString& pUrl, int pRounds = 5);
};
