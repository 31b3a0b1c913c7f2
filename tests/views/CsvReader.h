#pragma once

#include <QProcess>
#include <QString>

// The rows that a CSV reader (Python's csv module) gets from a file written
// in UTF-8 (a byte-order mark is skipped), as JSON text: a list of rows, each
// a list of fields. Empty when the reader failed.
inline QString CsvRowsAsJson(const QString& pPath)
{
    QProcess python;
    python.start("python3", {"-c", "import csv,sys,json; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                                   "encoding='utf-8-sig', newline='')))))",
                             pPath});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QString();
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}
