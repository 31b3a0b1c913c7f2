#pragma once

#include <QString>

#include <vector>

struct TConsoleReportsOptions {
    QString Folder;
    // "firebird" (an embedded file) or "mariadb" (a server of the run's own).
    QString Engine = QStringLiteral("firebird");
    int Runs = 3;
};

struct TConsoleReport {
    // "xml", "csv", "txt", "html" or "xlsx".
    QString Format;
    // Median of the runs: the whole console run, program start included.
    double Seconds = 0;
    qint64 Bytes = 0;
    // The largest peak resident size (VmHWM) of the GUI instance over the runs.
    qint64 PeakKiB = 0;
};

struct TConsoleReportsResult {
    qint64 Files = 0;
    qint64 Folders = 0;
    double ScanSeconds = 0;
    std::vector<TConsoleReport> Reports;
    // Median of the runs of "ncdu -0 -o FILE FOLDER"; -1 when ncdu did not run.
    double NcduSeconds = -1;
};

// What users run: the folder is scanned into a fresh database (untimed),
// then each whole-tree report of the console ("HarrowmereCmdLineParser
// /NOGUI /EXPAND 127" with /XML, /SAVE .csv, /SAVE .txt, /HTML or /EXCEL) is
// timed as the whole run of the console, the start of the GUI instance it
// drives included, beside ncdu writing its export of the same tree. The
// rounds alternate (every report, then ncdu), after one warm-up of each.
class TConsoleReportsBenchmark {
public:
    static TConsoleReportsResult Run(const TConsoleReportsOptions& pOptions);
};
