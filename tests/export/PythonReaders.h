#pragma once

// Real readers for the exported files: Python's own modules read them and
// hand the rows back as JSON, so a test sees what another program sees.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace PythonReaders {

// Runs the script with the arguments; its standard output, or empty with
// the error in pError.
inline QByteArray Run(const QString& pScript, const QStringList& pArguments, QString* pError = nullptr)
{
    QProcess python;
    // The system's interpreter: the Debian packages of the readers serve it.
    const QString program = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    python.start(program, QStringList{"-c", pScript} + pArguments);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        if (pError)
            *pError = QString::fromUtf8(python.readAllStandardError());
        return QByteArray();
    }
    return python.readAllStandardOutput();
}

// The rows of a delimited text file as Python's csv module reads them
// (UTF-8 with or without byte-order mark).
inline QList<QStringList> CsvRows(const QString& pFile, const QString& pDelimiter, QString* pError = nullptr)
{
    static const char* script = "import csv, json, sys\n"
                                "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                "    rows = list(csv.reader(f, delimiter=sys.argv[2]))\n"
                                "json.dump(rows, sys.stdout)\n";
    QList<QStringList> rows;
    const QJsonArray array = QJsonDocument::fromJson(Run(script, {pFile, pDelimiter}, pError)).array();
    for (const QJsonValue& row : array) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

// The texts of every element of that name in an XML file, as Python's own
// XML parser reads them.
inline QStringList XmlTexts(const QString& pFile, const QString& pTag, QString* pError = nullptr)
{
    static const char* script = "import json, sys, xml.etree.ElementTree as ET\n"
                                "tree = ET.parse(sys.argv[1])\n"
                                "json.dump([e.text or '' for e in tree.iter(sys.argv[2])], sys.stdout)\n";
    QStringList texts;
    for (const QJsonValue& text : QJsonDocument::fromJson(Run(script, {pFile, pTag}, pError)).array())
        texts.append(text.toString());
    return texts;
}

} // namespace PythonReaders
