// Text and CSV reports of a scanned tree with awkward names, read back by
// Python's csv module; failures of the output report false.
#include "AwkwardScanFixture.h"
#include "PythonReaders.h"
#include "RecordingProgress.h"
#include "ScannedTree.h"

#include "DelimitedText.h"
#include "ExportOptions.h"
#include "FileNames.h"
#include "NotSupportedException.h"
#include "OptionObjects.h"
#include "ProgressControl.h"
#include "TextExport.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

// Exports one scanned tree of awkwardly named files through the text and CSV exporters and checks
// what another program gets out of the result. A test sets up an exporter, lets it write below
// fOut, and reads the file back through Python's csv module or as raw bytes. Configure has to run
// before Export, and PathsAndSizes needs the same exporter afterwards, because the settings decide
// which column holds what. The failing, cancelled and refused exports are judged by their return
// value or exception and by what they leave behind. The plain tests without the fixture cover
// separator captions, quoting and the choice of a file kind.
class TextExportTest : public TAwkwardScanFixture {
protected:
    // Settings of this export only: files, plain byte sizes, no header.
    template <typename TExporter> static void Configure(TExporter& pExporter, const QString& pSeparator)
    {
        TMediaSettings settings(pExporter.MediaType());
        settings.fIncludeHeader = false;
        // Plain bytes without a unit let a size cell be compared with QString::number of the
        // expected size once its grouping commas are gone.
        settings.fSizeUnit = suByte;
        settings.fIncludeUnits = false;
        // With files alone included, the rows can be matched one to one with ExpectedFiles, which
        // knows no folders.
        settings.fIncludedObjectTypes = {htFile};
        settings.SetListSeparator(pSeparator);
        pExporter.SetMediaSettings(settings);
    }
    // The file paths and sizes of the rows, as the export's columns place them.
    template <typename TExporter>
    static QMap<QString, QString> PathsAndSizes(TExporter& pExporter, const QList<QStringList>& pRows)
    {
        // The column list is asked for between Prepare and Free, with the settings the export
        // used. It is held by value, so it stays usable after Free.
        ExportColumns::Prepare(pExporter.MediaSettings());
        const QList<TViewType> columns = pExporter.ExportViewTypes();
        ExportColumns::Free();
        const int path = columns.indexOf(vt_FullPath);
        const int size = columns.indexOf(vt_Size);
        EXPECT_GE(path, 0);
        EXPECT_GE(size, 0);
        // The map sorts by path, so comparing it with ExpectedFiles does not depend on the order
        // in which the report lists the files.
        QMap<QString, QString> result;
        for (const QStringList& row : pRows) {
            // A separator, quote or line break in a name that was not quoted properly would split
            // its row and show up here as a wrong cell count. Such a row is reported and then left
            // out of the result.
            EXPECT_EQ(row.size(), columns.size()) << row.join('|').toStdString();
            // Sizes as the program shows them, grouping aside.
            if (row.size() == columns.size())
                result[row[path]] = QString(row[size]).remove(u',');
        }
        return result;
    }
    static QMap<QString, QString> ExpectedFiles()
    {
        QMap<QString, QString> result;
        // Entries with a negative size are left out, while empty files of size 0 stay in. The path
        // goes through ForDisplay because the report is expected to show names in that form.
        for (const auto& entry : fNames->Entries())
            if (entry.Size >= 0)
                result[FileNames::ForDisplay(fNames->PathOf(entry.Path))] = QString::number(entry.Size);
        return result;
    }
};

TEST_F(TextExportTest, EveryFileReadsBackWithItsNameAndSize)
{
    struct TCase {
        bool Csv;
        QString Separator;
    };
    // The same separator goes to the exporter and to Python's reader. The semicolon is tried with
    // both formats.
    for (const TCase& c : {TCase{true, ","}, TCase{true, ";"}, TCase{false, "\t"}, TCase{false, ";"}}) {
        SCOPED_TRACE(c.Separator.toStdString());
        const QString file = fOut + (c.Csv ? "/report.csv" : "/report.txt");
        QMap<QString, QString> got;
        if (c.Csv) {
            TCSVExport exporter;
            Configure(exporter, c.Separator);
            ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
            got = PathsAndSizes(exporter, PythonReaders::CsvRows(file, c.Separator));
        } else {
            TTextExport exporter;
            Configure(exporter, c.Separator);
            ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
            got = PathsAndSizes(exporter, PythonReaders::CsvRows(file, c.Separator));
        }
        // The keys are compared first so that a missing or misspelt path is reported apart from a
        // wrong size.
        EXPECT_EQ(got.keys(), ExpectedFiles().keys());
        EXPECT_EQ(got, ExpectedFiles());
        // The byte-order mark is checked on the raw bytes because CsvRows decodes with utf-8-sig,
        // which drops it silently.
        EXPECT_TRUE(TestEnv::readFile(file).startsWith("\xEF\xBB\xBF"));
        // Two cases share each file name, so the file goes away before the next case writes its
        // own.
        QFile::remove(file);
    }
}

TEST_F(TextExportTest, AFolderReportHasTheHeaderAndOneLinePerFolderInWalkOrder)
{
    TTextExport exporter;
    TMediaSettings settings(cmText);
    settings.fIncludeHeader = true;
    exporter.SetMediaSettings(settings);
    const QString file = fOut + "/folders.txt";
    ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::Full(), nullptr, nullptr));
    // The first three bytes are the UTF-8 byte-order mark. The report then opens with an empty
    // line, which is why the title is in lines[1] and the first folder in lines[6].
    const QStringList lines = QString::fromUtf8(TestEnv::readFile(file).mid(3)).split("\r\n");
    ASSERT_GT(lines.size(), 6);
    EXPECT_TRUE(lines[0].isEmpty());
    EXPECT_TRUE(lines[1].contains(" Report, "));
    EXPECT_TRUE(lines[4].isEmpty());
    // The root's line comes first, a parent before its children.
    EXPECT_TRUE(lines[6].contains(fNames->Top())) << lines[6].toStdString();
    // The expression has to match the whole line, and the tab after "plain" keeps the line of
    // "/plain/deeper" from matching. A folder that is not found gives -1 and fails the comparisons
    // below.
    const int plain = lines.indexOf(QRegularExpression(".*/plain\\t.*"));
    const int deeper = lines.indexOf(QRegularExpression(".*/plain/deeper\\t.*"));
    EXPECT_GT(plain, 6);
    EXPECT_GT(deeper, plain);
}

TEST_F(TextExportTest, AnOutputThatFailsGivesFalse)
{
    const QString locked = fOut + "/locked";
    QDir().mkpath(locked);
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0500), 0);
    // Three different failures: /dev/full can be opened but refuses the data, the locked folder
    // does not let a file be created, and the last path has no folder at all.
    for (const QString& path : {QStringLiteral("/dev/full"), locked + "/report.csv",
                                QStringLiteral("/nonexistent-folder/report.csv")}) {
        SCOPED_TRACE(path.toStdString());
        if (path.startsWith(locked) && geteuid() == 0)
            continue; // root writes anywhere
        TCSVExport exporter;
        Configure(exporter, ",");
        EXPECT_FALSE(exporter.Export(fScan->Top(), path, TRecursionLevel::AllFiles(), nullptr, nullptr));
        // A failed export must also clear the exporting state on the root, which the following
        // cases and tests share.
        EXPECT_FALSE(fScan->Root()->StateBits().Contains(rsExporting));
    }
    chmod(QFile::encodeName(locked).constData(), 0700);
}

TEST_F(TextExportTest, ACancelledExportGivesFalse)
{
    TCSVExport exporter;
    Configure(exporter, ",");
    // Exporter, settings and level are the same as in the progress test, where the export
    // succeeds, so the false result comes from this progress object.
    TRecordingProgress cancelled(0);
    EXPECT_FALSE(
        exporter.Export(fScan->Top(), fOut + "/c.csv", TRecursionLevel::AllFiles(), nullptr, &cancelled));
}

TEST_F(TextExportTest, TheProgressCountsTheFoldersAndEndsClosed)
{
    TRecordingProgress progress;
    TCSVExport exporter;
    Configure(exporter, ",");
    ASSERT_TRUE(
        exporter.Export(fScan->Top(), fOut + "/p.csv", TRecursionLevel::AllFiles(), nullptr, &progress));
    // The folders below the top folder: one per awkward name, "plain" and "deeper".
    EXPECT_EQ(progress.Max, TAwkwardNameTree::Names().size() + 2);
    EXPECT_TRUE(progress.Caption.endsWith(" CSVExport")) << progress.Caption.toStdString();
    EXPECT_TRUE(progress.Closed);
    EXPECT_GE(progress.Steps, 14);
}

TEST_F(TextExportTest, APlainTextExporterRefusesACsvPath)
{
    TTextExport exporter;
    // The wrong file ending raises an exception instead of returning false, and it must do so
    // before an output file is created.
    EXPECT_THROW(exporter.Export(fScan->Top(), fOut + "/x.csv", TRecursionLevel::Full(), nullptr, nullptr),
                 ENotSupportedException);
    EXPECT_FALSE(QFile::exists(fOut + "/x.csv"));
}

TEST(ListSeparatorCaption, NamesEveryChoiceAndRefusesOthers)
{
    EXPECT_EQ(ListSeparatorCaption(lsDefault), "Default (System regional settings)");
    EXPECT_EQ(ListSeparatorCaption(lsTab), "Tabulator");
    // 7 lies outside the known choices and must throw, not yield an empty caption.
    EXPECT_THROW(ListSeparatorCaption(7), EUnknownEnumException);
}

TEST(DelimitedText, AppendedQuotedValuesDoubleTheirQuotes)
{
    // The leading x shows that the value is appended to what the line already holds. For a"b"" the
    // five quotes after b are two doubled quotes and the closing one. Separators and line breaks
    // stay as they are inside the quotes.
    const struct {
        const char* value;
        const char* line;
    } cases[] = {{"", "x\"\""},
                 {"a", "x\"a\""},
                 {"\"", "x\"\"\"\""},
                 {"a\"b\"\"", "x\"a\"\"b\"\"\"\"\""},
                 {"\"a;b\n", "x\"\"\"a;b\n\""}};
    for (const auto& c : cases) {
        QString line = "x";
        AppendQuoted(line, QString::fromUtf8(c.value));
        EXPECT_EQ(line, QString::fromUtf8(c.line)) << c.value;
        EXPECT_EQ(line.mid(1), Quoted(QString::fromUtf8(c.value))) << c.value;
    }
}

TEST_F(TextExportTest, TheLevelLimitsWhatIsWritten)
{
    struct TCase {
        const char* What;
        TRecursionLevel Level;
        int Lines;
    };
    // The top folder's tree: "plain" (4096 bytes below it) and a folder of
    // 1000, 1100, ... bytes for each awkward name, each with its files node.
    const int names = int(TAwkwardNameTree::Names().size());
    // Level 1 gives the root, one folder per awkward name and "plain"; "deeper" is one level too
    // far down. For the size limit, the first nine awkward folders hold 1000 to 1800 bytes and
    // drop out, while the tenth with exactly 1900 stays. The root, "plain" and "deeper" make up
    // the other three lines.
    const TCase cases[] = {
        {"level 0: the root only",
         TRecursionLevel::Create(vt_DirLevel, 0, false, {htFolder, htFileCollection}), 1},
        {"level 1: and its children",
         TRecursionLevel::Create(vt_DirLevel, 1, false, {htFolder, htFileCollection}), 1 + names + 1},
        {"at least 1900 bytes", TRecursionLevel::Create(vt_Size, 1900, false, {htFolder}),
         1 + (names - 9) + 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTextExport exporter;
        TMediaSettings settings(cmText);
        settings.fIncludeHeader = false;
        // The first two levels also let files nodes through, but only folders are included here,
        // so the files nodes add no lines to the count.
        settings.fIncludedObjectTypes = {htFolder};
        exporter.SetMediaSettings(settings);
        const QString file = fOut + "/level.txt";
        ASSERT_TRUE(exporter.Export(fScan->Top(), file, c.Level, nullptr, nullptr));
        const QList<QStringList> rows = PythonReaders::CsvRows(file, "\t");
        EXPECT_EQ(rows.size(), c.Lines);
        QFile::remove(file);
    }
}

TEST_F(TextExportTest, AnAppendingExportAddsItsReportAfterTheFirst)
{
    TTextExport first;
    TMediaSettings settings(cmText);
    settings.fAppendtoExistingFiles = true;
    first.SetMediaSettings(settings);
    const QString file = fOut + "/twice.txt";
    const TRecursionLevel rootOnly = TRecursionLevel::Create(vt_DirLevel, 0, false, {htFolder});
    ASSERT_TRUE(first.Export(fScan->Top(), file, rootOnly, nullptr, nullptr));
    const QByteArray once = TestEnv::readFile(file);
    // A new exporter writes the second report, so appending has to work from the existing file and
    // not from what the first exporter remembers.
    TTextExport second;
    second.SetMediaSettings(settings);
    ASSERT_TRUE(second.Export(fScan->Top(), file, rootOnly, nullptr, nullptr));
    const QByteArray twice = TestEnv::readFile(file);
    EXPECT_TRUE(twice.startsWith(once));
    // One byte-order mark; the second report starts with its empty line.
    EXPECT_EQ(twice.count("\xEF\xBB\xBF"), 1);
    EXPECT_TRUE(twice.mid(once.size()).startsWith("\r\n"));
}

TEST_F(TextExportTest, HeadersArePaddedToFifteenCharacters)
{
    TTextExport exporter;
    ExportColumns::Prepare(exporter.MediaSettings());
    const QStringList headers = exporter.GetColumnHeaders("|").split('|');
    ExportColumns::Free();
    ASSERT_FALSE(headers.isEmpty());
    for (const QString& header : headers) {
        EXPECT_GE(header.size(), 15) << header.toStdString();
        // A header of exactly 15 characters may end in padding, so only longer ones are checked
        // for a trailing blank.
        if (header.size() > 15) {
            EXPECT_FALSE(header.endsWith(' ')) << "a long header is not padded";
        }
    }
}

TEST(ExportOptions, TakeTheKindFromThePathWhenNoneIsGiven)
{
    // The ending .png decides only while the kind is undefined; in the second call the given ffBmp
    // wins over the same path.
    EXPECT_EQ(TExportOptions::Create("/t/chart.png", TFileFilter::ffUndefined, -1, -1).FileType,
              TFileFilter::ffPng);
    EXPECT_EQ(TExportOptions::Create("/t/chart.png", TFileFilter::ffBmp, 10, 20).FileType,
              TFileFilter::ffBmp);
}
