#pragma once

#include "DiscRecorder.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Image recorders for one test, and the outside tools that read the images.
namespace DiscImageTools {

// Runs the program with the arguments; true when it ended with 0. Its
// standard output goes to output.
inline bool run(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

struct TEntry {
    QChar Type;
    qint64 Size = 0;
    bool operator==(const TEntry&) const = default;
};
using TListing = QMap<QString, TEntry>;

// "-rw-r--r--    1 0        0               5 Dec 16 03:54 '/backup/t/a b'"
inline TListing xorrisoListing(const QString& image)
{
    static const QRegularExpression line(
        QStringLiteral(R"(^(\S)\S{9}\s+\d+\s+\S+\s+\S+\s+(\d+)\s+\S+\s+\d+\s+\S+\s+'(.*?)'(?: -> '.*')?$)"));
    TListing listing;
    QString out;
    EXPECT_TRUE(run(QStringLiteral("xorriso"),
                                    {QStringLiteral("-indev"), image, QStringLiteral("-find"), QStringLiteral("/"),
                                     QStringLiteral("-exec"), QStringLiteral("lsdl")},
                                    &out));
    for (const QString& text : out.split(u'\n', Qt::SkipEmptyParts)) {
        const auto m = line.match(text);
        if (m.hasMatch())
            listing.insert(m.captured(3).replace(QStringLiteral("'\"'\"'"), QStringLiteral("'")),
                           {m.captured(1).at(0), m.captured(2).toLongLong()});
    }
    return listing;
}

// "Directory listing of /backup/" then "-rw-r--r--   1    0    0     5 Dec 16 2026 [  68 00]  a b "
inline TListing isoinfoListing(const QString& image)
{
    static const QRegularExpression line(
        QStringLiteral(R"(^(\S)\S{9}\s+\d+\s+\d+\s+\d+\s+(\d+)\s+\S+\s+\d+\s+\d+\s+\[[^\]]*\]\s\s(.*?)(?: -> .*)? ?$)"));
    TListing listing;
    QString folder;
    QString out;
    EXPECT_TRUE(run(QStringLiteral("isoinfo"),
                                    {QStringLiteral("-R"), QStringLiteral("-l"), QStringLiteral("-i"), image}, &out));
    for (const QString& text : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (text.startsWith(QLatin1String("Directory listing of "))) {
            folder = text.mid(21).trimmed();
            continue;
        }
        const auto m = line.match(text);
        if (m.hasMatch() && m.captured(3) != QLatin1String(".") && m.captured(3) != QLatin1String(".."))
            listing.insert(folder + m.captured(3), {m.captured(1).at(0), m.captured(2).toLongLong()});
    }
    return listing;
}

// The UDF file system of the image, read by 7z without mounting anything;
// false when the image holds none (7z then refuses it as UDF).
inline bool udfListing(const QString& image, TListing& listing)
{
    listing.clear();
    QString out;
    if (!run(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-tudf"), QStringLiteral("-slt"), image}, &out))
        return false;
    // The entries follow the line of dashes, one "Key = value" block each.
    const qsizetype start = out.indexOf(QStringLiteral("\n----------\n"));
    if (start < 0)
        return false;
    QString path;
    TEntry entry;
    const auto flush = [&] {
        if (!path.isEmpty())
            listing.insert(u'/' + path, entry);
        path.clear();
        entry = TEntry();
    };
    for (const QString& line : out.mid(start + 12).split(u'\n')) {
        if (line.startsWith(QLatin1String("Path = "))) {
            flush();
            path = line.mid(7);
        } else if (line.startsWith(QLatin1String("Folder = "))) {
            entry.Type = line.endsWith(u'+') ? u'd' : u'-';
        } else if (line.startsWith(QLatin1String("Size = "))) {
            entry.Size = line.mid(7).toLongLong();
        }
    }
    flush();
    return true;
}

// Whether the image announces UDF where readers that check the volume
// recognition sequence look (udfinfo does; 7z goes by the anchor alone).
inline bool announcesUdf(const QString& image)
{
    return run(QStringLiteral("udfinfo"), {image});
}

// Copies the image's whole tree out into the folder; true when it worked.
inline bool extract(const QString& image, const QString& folder)
{
    return run(QStringLiteral("xorriso"), {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"),
                                           image, QStringLiteral("-extract"), QStringLiteral("/"), folder});
}

// Makes an image file a recorder while the object lives.
class TImageRecorder {
public:
    explicit TImageRecorder(const QString& path, qint64 capacity = 0) : fPath(path)
    {
        TDiscRecorder::AddImageRecorder(path, capacity);
    }
    ~TImageRecorder() { TDiscRecorder::RemoveImageRecorder(fPath); }
    TImageRecorder(const TImageRecorder&) = delete;
    TImageRecorder& operator=(const TImageRecorder&) = delete;

private:
    QString fPath;
};

} // namespace DiscImageTools
