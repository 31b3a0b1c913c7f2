// The file lines made on other threads come out in the order they were
// handed over, between the walk's own texts.
#include "FileLinesWriter.h"
#include "ExportTextWriter.h"
#include "FileDataHM.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Rows of files named <prefix>0.. with the given sizes, as a record set gives them.
TBulkBranchReads::TFileRows Rows(const QString& pPrefix, const std::vector<qint64>& pSizes)
{
    TBulkBranchReads::TFileRows rows;
    for (size_t i = 0; i < pSizes.size(); ++i) {
        QVariantList row(16);
        row[0] = pPrefix + QString::number(i);
        row[1] = pSizes[i];
        row[2] = pSizes[i];
        row[3] = 1;
        rows.Values.push_back(row);
    }
    return rows;
}

// Each line is the file's name and size; the name "bad" cannot be written.
void Line(const IHierarchicalElement* pFile, QString& pLine)
{
    const QString name = pFile->GetFormattedString(vt_Name, TSizeFormat::Plain);
    if (name.startsWith(u"bad"))
        throw std::runtime_error("no line");
    pLine += name + u';' + pFile->GetFormattedString(vt_Size, TSizeFormat::Plain);
}

// Only files of 100 bytes or more.
TRecursionLevel LargeFiles()
{
    TRecursionLevel level = TRecursionLevel::AllFiles();
    level.ViewType = vt_Size;
    level.Value = 100;
    return level;
}

} // namespace

TEST(FileLinesWriter, PiecesComeOutInOrderBetweenTheWalksTexts)
{
    QByteArray out;
    qint64 lines = 0;
    QString expected;
    {
        TExportTextWriter writer(&out);
        TFileLinesWriter files(writer, Line, LargeFiles());
        // Enough pieces that both threads and the bound on queued rows take part.
        for (int piece = 0; piece < 400; ++piece) {
            const QString prefix = QStringLiteral("p%1f").arg(piece);
            const bool filtered = piece % 2 == 1;
            expected += QStringLiteral("folder %1\r\n").arg(piece);
            std::vector<qint64> sizes;
            for (int i = 0; i < 80; ++i) {
                sizes.push_back(i % 3 == 0 ? 10 : 500);
                if (!filtered || sizes.back() >= 100)
                    expected += prefix + QString::number(i) + u';' + QString::number(sizes.back()) + "\r\n";
            }
            files.Add(QStringLiteral("folder %1\r\n").arg(piece), nullptr, Rows(prefix, sizes), filtered);
        }
        files.Finish(QStringLiteral("end\r\n"));
        expected += "end\r\n";
        lines = files.Lines();
        writer.Close();
    }
    EXPECT_EQ(QString::fromUtf8(out), expected);
    EXPECT_EQ(lines, expected.count(u'\n') - 401);
}

TEST(FileLinesWriter, AFailedPieceEndsTheOutputAndIsRaised)
{
    QByteArray out;
    TExportTextWriter writer(&out);
    TFileLinesWriter files(writer, Line, TRecursionLevel::AllFiles());
    files.Add(QStringLiteral("first\r\n"), nullptr, Rows(QStringLiteral("ok"), {1, 2}), false);
    files.Add(QStringLiteral("second\r\n"), nullptr, Rows(QStringLiteral("bad"), {1}), false);
    EXPECT_THROW(files.Finish(QStringLiteral("never\r\n")), std::runtime_error);
    // Nothing more is taken once a piece failed.
    EXPECT_THROW(files.Add(QString(), nullptr, Rows(QStringLiteral("ok"), {1}), false), std::runtime_error);
    writer.Close();
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("first\r\nok0;1\r\nok1;2\r\n"));
}
