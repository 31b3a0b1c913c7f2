// The Excel report of a scanned tree with awkward names, read back by
// openpyxl and once by the office suite: typed cells, unit formats, dates,
// links, outline levels, appending, refusals and cancel.
#include "AwkwardScanFixture.h"
#include "OfficeReaders.h"
#include "SameWorkbookCells.h"

#include "ExcelExport.h"
#include "FileLinks.h"
#include "FileNames.h"
#include "OptionObjects.h"
#include "TextExport.h"

#include <QDir>
#include <QJsonArray>

#include <sys/stat.h>

namespace {

// One sheet's cells by row (1-based, as openpyxl counts) and column letter.
struct TSheetCells {
    // The map keeps rows in ascending order, so begin() is the top row and lastKey() the lowest
    // one used. A blank row has no key, which is how the tests recognise a gap.
    QMap<int, QMap<QString, QJsonObject>> Rows;
    // Both are keyed by the row number as a decimal string. A row without an entry in Levels reads
    // as level 0, because toInt() of a missing value gives 0.
    QJsonObject Levels, Hidden;
};

// Regroups the flat cell list of the reader's JSON by row and column. A sheet the workbook lacks
// arrives as an empty object and gives a result without rows.
TSheetCells CellsOf(const QJsonObject& pSheet)
{
    TSheetCells result;
    for (const QJsonValue& value : pSheet.value("cells").toArray()) {
        const QJsonObject cell = value.toObject();
        const QString ref = cell.value("ref").toString();
        // Splits a reference at its first digit: for "AB12" digits is 2, so left(2) is column "AB"
        // and mid(2) is row 12.
        const int digits = static_cast<int>(ref.indexOf(QRegularExpression("[0-9]")));
        result.Rows[ref.mid(digits).toInt()][ref.left(digits)] = cell;
    }
    result.Levels = pSheet.value("levels").toObject();
    result.Hidden = pSheet.value("hidden").toObject();
    return result;
}

// Turns a zero-based column index into a sheet column: 0 is "A", 25 is "Z". It makes single
// letters only, so 26 gives "[" and the -1 of a failed indexOf gives "@", neither of them a
// column.
QString Letter(int pColumn)
{
    return QString(QChar(u'A' + pColumn));
}

} // namespace

// The base fixture supplies the scan (fScan), the tree's known names and sizes (fNames) and the
// output folder (fOut). Each test adds its own exporter and sets it up through Configure.
class ExcelExportTest : public TAwkwardScanFixture {
protected:
    // Files with sizes in units, no header, a new sheet; pChange adjusts the rest.
    static void Configure(TExcelExport& pExporter, const std::function<void(TMediaSettings&)>& pChange = {})
    {
        TMediaSettings settings(cmExcel);
        settings.fIncludeHeader = false;
        settings.fSizeUnit = suAuto;
        settings.fIncludeUnits = true;
        settings.fIncludedObjectTypes = {htFile};
        settings.fAppendtoExistingFiles = false;
        // Runs after the defaults above, so a test can override any of them, and before the
        // settings are handed to the exporter.
        if (pChange)
            pChange(settings);
        pExporter.SetMediaSettings(settings);
    }
};

TEST_F(ExcelExportTest, EveryFileIsARowOfTypedCellsWithItsLink)
{
    TExcelExport exporter("Files");
    Configure(exporter);
    const QString file = fOut + "/files.xlsx";
    ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
    const QList<TViewType> columns = ColumnsOf(exporter);
    // The position is taken from the exporter's own column list, so the test follows a changed
    // column order.
    const int path = columns.indexOf(vt_FullPath);
    const int size = columns.indexOf(vt_Size);
    ASSERT_GE(path, 0);
    ASSERT_GE(size, 0);
    const TSheetCells sheet = CellsOf(OfficeReaders::XlsxSheets(file).value("Files").toObject());
    // The link's path -> the path as shown, the size.
    QMap<QByteArray, QPair<QString, qint64>> expected;
    // Entries with a negative size are left out, as they are no files. The key is the path in
    // bytes and the value the text for display, so the link and the visible name are checked
    // separately.
    for (const auto& entry : fNames->Entries())
        if (entry.Size >= 0)
            expected[LinkedPath(entry.Path)] = {FileNames::ForDisplay(fNames->PathOf(entry.Path)),
                                                entry.Size};
    // Every element the walk visits has a row: the folders and files nodes too.
    ASSERT_GT(sheet.Rows.size(), expected.size());
    // Without a report header the captions are in row 1.
    EXPECT_TRUE(sheet.Rows[1][Letter(path)].value("bold").toBool());

    QMap<QByteArray, QPair<QString, qint64>> got;
    int dates = 0;
    // Starts at the second row, past the captions, which carry neither a size nor a link.
    for (auto row = std::next(sheet.Rows.begin()); row != sheet.Rows.end(); ++row) {
        const QJsonObject pathCell = row.value()[Letter(path)];
        const QJsonObject sizeCell = row.value()[Letter(size)];
        const QString link = pathCell.value("link").toString();
        // Folder and files nodes have rows too, but their links are not among the expected files,
        // so they are passed over here.
        if (!expected.contains(FileNames::Encode(TFileLinks::PathOfUrl(link))))
            continue;
        // The number in the unit its format shows.
        const QString format = sizeCell.value("format").toString();
        // The unit stands as quoted text at the end of the number format, while the cell holds the
        // scaled number. A value of 1.5 with a format ending in " KB" is 1.5 * 1024 = 1536 bytes.
        static const QMap<QString, double> units{{"\" Bytes\"", 1}, {"\" KB\"", 1024}, {"\" MB\"", 1048576}};
        double factor = 0;
        for (auto unit = units.begin(); unit != units.end(); ++unit)
            if (format.endsWith(unit.key()))
                factor = unit.value();
        // The factor stays 0 when the format ends in none of the units above, so an unknown unit
        // fails here and not as a puzzling size of 0.
        EXPECT_GT(factor, 0) << format.toStdString();
        EXPECT_TRUE(sizeCell.value("type") == "float" || sizeCell.value("type") == "int");
        // Rounding undoes the fraction left by the division into units, so sizes can be compared
        // to the exact byte.
        got[FileNames::Encode(TFileLinks::PathOfUrl(link))] = {
            pathCell.value("value").toString(), std::llround(sizeCell.value("value").toDouble() * factor)};
        // A date column without a cell in this row is skipped. A date that is present must be a
        // real date cell, not text that looks like one.
        for (int i = 0; i < columns.size(); ++i)
            if (DateViewTypes().Contains(columns[i]) && row.value().contains(Letter(i))) {
                EXPECT_EQ(row.value()[Letter(i)].value("type").toString(), "datetime");
                ++dates;
            }
    }
    EXPECT_EQ(got, expected);
    // Keeps the date check from passing on nothing: there must be at least as many date cells as
    // files.
    EXPECT_GE(dates, expected.size());

    // The office suite reads the same names.
    const QList<QStringList> office = OfficeReaders::OfficeCsvRows(file);
    // The loop below pairs the two readers by position, so their row counts must agree first. The
    // office rows count from 0 and the sheet's from 1, hence office[i] against row i + 1.
    ASSERT_EQ(office.size(), sheet.Rows.size());
    for (int i = 1; i < office.size(); ++i)
        EXPECT_EQ(office[i][path], sheet.Rows[i + 1][Letter(path)].value("value").toString());
}

// Folders and files nodes alone are enough here, since outline levels follow the depth in the
// tree. The start element is level 0, its children level 1 and visible, their children level 2 and
// hidden until unfolded.
TEST_F(ExcelExportTest, AnExpandableReportHasOutlineLevelsFoldedBelowTheFirst)
{
    TExcelExport exporter("Tree");
    Configure(exporter, [](TMediaSettings& pSettings) {
        pSettings.fIncludedObjectTypes = {htFolder, htFileCollection};
        pSettings.fExpandableReport = true;
    });
    const QString file = fOut + "/tree.xlsx";
    ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::Full(), nullptr, nullptr));
    const int path = ColumnsOf(exporter).indexOf(vt_FullPath);
    const TSheetCells sheet = CellsOf(OfficeReaders::XlsxSheets(file).value("Tree").toObject());
    // Finds a row by the path it shows. If two rows show the same path, the later one wins.
    QMap<QString, int> rowOf;
    for (auto row = sheet.Rows.begin(); row != sheet.Rows.end(); ++row)
        rowOf[row.value()[Letter(path)].value("value").toString()] = row.key();
    const QString top = fNames->Top();
    // Must hold before the lookups below, because operator[] gives row 0 for a path that is not
    // there.
    ASSERT_TRUE(rowOf.contains(top + "/plain/deeper"));
    EXPECT_EQ(sheet.Levels.value(QString::number(rowOf[top])).toInt(), 0);
    EXPECT_EQ(sheet.Levels.value(QString::number(rowOf[top + "/plain"])).toInt(), 1);
    EXPECT_FALSE(sheet.Hidden.contains(QString::number(rowOf[top + "/plain"])));
    EXPECT_EQ(sheet.Levels.value(QString::number(rowOf[top + "/plain/deeper"])).toInt(), 2);
    EXPECT_TRUE(sheet.Hidden.value(QString::number(rowOf[top + "/plain/deeper"])).toBool());
}

TEST_F(ExcelExportTest, AppendingContinuesTwoRowsBelowOnTheSameSheet)
{
    const QString file = fOut + "/twice.xlsx";
    int firstRows = 0;
    // The first pass creates the workbook and the second appends to it. Each uses a fresh
    // exporter, so the place to continue has to come from the file and not from remembered state.
    for (int i = 0; i < 2; ++i) {
        TExcelExport exporter("Twice");
        Configure(exporter, [](TMediaSettings& pSettings) { pSettings.fAppendtoExistingFiles = true; });
        ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
        if (i == 0)
            firstRows = CellsOf(OfficeReaders::XlsxSheets(file).value("Twice").toObject()).Rows.lastKey();
    }
    const QJsonObject sheets = OfficeReaders::XlsxSheets(file);
    EXPECT_EQ(sheets.size(), 1);
    const TSheetCells sheet = CellsOf(sheets.value("Twice").toObject());
    // One blank row separates the two reports.
    EXPECT_FALSE(sheet.Rows.contains(firstRows + 1));
    // The header row again.
    EXPECT_EQ(sheet.Rows[firstRows + 2]["A"].value("value"), sheet.Rows[1]["A"].value("value"));
    EXPECT_TRUE(sheet.Rows[firstRows + 2]["A"].value("bold").toBool());
    // With n rows in the first report, row n + 1 is blank and the second fills n + 2 to 2n + 1.
    // For n = 5 that is rows 7 to 11.
    EXPECT_EQ(sheet.Rows.lastKey(), 2 * firstRows + 1);
    // Without appending, a second sheet with the date in its name.
    TExcelExport exporter("Twice");
    // Configure turns appending off by default, so the existing sheet stays and this report goes
    // to a sheet of its own.
    Configure(exporter);
    ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
    EXPECT_EQ(OfficeReaders::XlsxSheets(file).size(), 2);
}

TEST_F(ExcelExportTest, RefusedWorkbooksAndACancelledExportLeaveTheFileAlone)
{
    struct TCase {
        QString Kind;
        bool Cancel;
    };
    // The first two workbooks must be refused without any cancelling. The "plain" one is a
    // workbook that an export can append to, as a later test does, so there the failure comes from
    // the cancel.
    for (const TCase& c : {TCase{"chart", false}, TCase{"garbage", false}, TCase{"plain", true}}) {
        SCOPED_TRACE(c.Kind.toStdString());
        const QString file = fOut + "/" + c.Kind + ".xlsx";
        if (c.Kind == "garbage") {
            TestEnv::writeFile(file, QByteArray(100, 'x'));
        } else {
            ASSERT_TRUE(OfficeReaders::MakeWorkbook(file, c.Kind));
        }
        // The whole content is kept for comparison, as a refused export must not change a single
        // byte.
        const QByteArray before = TestEnv::readFile(file);
        TExcelExport exporter("Data");
        Configure(exporter);
        TRecordingProgress cancelled(0);
        EXPECT_FALSE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr,
                                     c.Cancel ? &cancelled : nullptr));
        EXPECT_EQ(TestEnv::readFile(file), before);
        // The exporting mark on the root has to be taken back on the failing paths too, or the
        // tree would stay marked as being exported.
        EXPECT_FALSE(fScan->Root()->StateBits().Contains(rsExporting));
    }
    TExcelExport exporter("Data");
    const QString old = TestEnv::writeFile(fOut + "/old.xls", "not a workbook");
    EXPECT_FALSE(exporter.Export(fScan->Top(), old, TRecursionLevel::AllFiles(), nullptr, nullptr));
    EXPECT_EQ(TestEnv::readFile(old), "not a workbook");
    // On Linux this device can be opened, but each write to it fails for lack of space, which
    // exercises a failure while writing.
    EXPECT_FALSE(exporter.Export(fScan->Top(), "/dev/full", TRecursionLevel::AllFiles(), nullptr, nullptr));
    // The four are the three case files and old.xls. Hidden files are counted as well, so a
    // temporary file left behind by a failed export would show up.
    EXPECT_EQ(QDir(fOut).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// A report to ".xls" holds what the one to ".xlsx" holds: the sheet, every
// cell with its kind, value, number format, link and boldness, the outline;
// a second export into it adds a sheet.
TEST_F(ExcelExportTest, AnExcel97ReportHoldsWhatTheCurrentFormatHolds)
{
    // Index 0 holds what was read from the .xlsx, index 1 what was read from the .xls.
    QJsonObject sheets[2];
    const QString names[2] = {"report.xlsx", "report.xls"};
    for (int i = 0; i < 2; ++i) {
        const QString file = fOut + "/" + names[i];
        TExcelExport exporter("Files");
        Configure(exporter, [](TMediaSettings& pSettings) {
            pSettings.fIncludeHeader = true;
            pSettings.fExpandableReport = true;
        });
        ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
        sheets[i] = i == 0 ? OfficeReaders::XlsxSheets(file) : OfficeReaders::XlsSheets(file);
    }
    // The .xls reader lists the sheet names in workbook order under "order", beside the sheets
    // themselves.
    EXPECT_EQ(sheets[1].value("order").toArray(), QJsonArray{"Files"});
    const QJsonObject xlsx = sheets[0].value("Files").toObject();
    const QJsonObject xls = sheets[1].value("Files").toObject();
    SameWorkbookCells::Expect(xlsx, xls, true);
    // Two empty outlines would compare equal as well, so the levels must first be shown to exist.
    EXPECT_FALSE(xls.value("levels").toObject().isEmpty());
    EXPECT_EQ(xls.value("levels"), xlsx.value("levels"));
    EXPECT_EQ(xls.value("hidden"), xlsx.value("hidden"));

    TExcelExport again("Files");
    Configure(again);
    ASSERT_TRUE(
        again.Export(fScan->Top(), fOut + "/report.xls", TRecursionLevel::AllFiles(), nullptr, nullptr));
    const QJsonArray order = OfficeReaders::XlsSheets(fOut + "/report.xls").value("order").toArray();
    ASSERT_EQ(order.size(), 2);
    // The new sheet comes before the old one. Its name gets the date appended, of which the test
    // fixes just the century, "20", to be independent of the day it runs.
    EXPECT_TRUE(order[0].toString().startsWith("Files 20")) << order[0].toString().toStdString();
    EXPECT_EQ(order[1].toString(), "Files");
}

TEST_F(ExcelExportTest, AnExportAppendedToAWorkbookMadeElsewhereKeepsItsFormulaAndLink)
{
    const QString file = fOut + "/made-by-openpyxl.xlsx";
    ASSERT_TRUE(OfficeReaders::MakeWorkbook(file, "plain"));
    TExcelExport exporter("data"); // sheet names compare without case
    Configure(exporter, [](TMediaSettings& pSettings) { pSettings.fAppendtoExistingFiles = true; });
    ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
    const QJsonObject sheets = OfficeReaders::XlsxSheets(file);
    // The export was named "data" but went into the existing "Data", whose spelling is kept and
    // beside which no second sheet appears.
    ASSERT_EQ(sheets.keys(), QStringList{"Data"});
    const TSheetCells sheet = CellsOf(sheets.value("Data").toObject());
    EXPECT_EQ(sheet.Rows[3]["A"].value("value").toString(), "=SUM(A1:A2)");
    // The cell must still be a formula. A text cell with the same characters would pass the check
    // of the value above but not this one.
    EXPECT_EQ(sheet.Rows[3]["A"].value("kind").toString(), "f");
    EXPECT_EQ(sheet.Rows[1]["B"].value("link").toString(), "https://example.org/page?q=1");
    EXPECT_EQ(sheet.Rows[1]["A"].value("format").toString(), "0.000");
    // The export's header row two rows below the last one used.
    EXPECT_FALSE(sheet.Rows.contains(4));
    // The existing cells reach down to row 3, row 4 stays blank and the captions follow in row 5.
    EXPECT_TRUE(sheet.Rows[5]["A"].value("bold").toBool());
}

TEST_F(ExcelExportTest, TheReportHeaderAndTheTitleInTheSheetName)
{
    TExcelExport exporter("%title% x");
    Configure(exporter, [](TMediaSettings& pSettings) { pSettings.fIncludeHeader = true; });
    const QString file = fOut + "/header.xlsx";
    ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
    const QJsonObject sheets = OfficeReaders::XlsxSheets(file);
    ASSERT_EQ(sheets.size(), 1);
    // The name depends on the title put in for the placeholder, so it is read from the workbook
    // instead of being spelled out.
    const QString name = sheets.keys().first();
    // Excel allows at most 31 characters in a sheet name and no slash, so a title made from a path
    // has to be shortened and cleaned.
    EXPECT_LE(name.size(), 31);
    EXPECT_FALSE(name.contains('/'));
    EXPECT_FALSE(name.contains("%title%", Qt::CaseInsensitive));
    const TSheetCells sheet = CellsOf(sheets.value(name).toObject());
    EXPECT_TRUE(sheet.Rows[1]["A"].value("value").toString().contains(" Report, "));
    EXPECT_TRUE(sheet.Rows[1]["A"].value("bold").toBool());
    // The blank row between the report header and the captions, which puts the first data row at
    // 6.
    EXPECT_FALSE(sheet.Rows.contains(4));
    EXPECT_TRUE(sheet.Rows[5]["A"].value("bold").toBool()); // the column headers
    EXPECT_TRUE(sheet.Rows.contains(6));
}

TEST_F(ExcelExportTest, AFullSheetContinuesOnNewSheetsWithTheirHeaderRow)
{
    TExcelExport whole("Whole");
    Configure(whole);
    const QString file = fOut + "/over.xlsx";
    ASSERT_TRUE(whole.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
    // The number of data rows without the captions, measured on an export with no row limit as the
    // reference for the split one.
    const int rows = CellsOf(OfficeReaders::XlsxSheets(file).value("Whole").toObject()).Rows.size() - 1;
    // Without this the next export would add its sheets to the same workbook, and the "Whole"
    // sheet would be counted in the loop below.
    QFile::remove(file);

    TExcelExport exporter("Over");
    Configure(exporter, [](TMediaSettings& pSettings) { pSettings.fExpandableReport = true; });
    // The limit includes the caption row, leaving 9 data rows to a sheet. For example, 20 data
    // rows would take three sheets with 9, 9 and 2.
    exporter.SetMaxRowCount(10);
    EXPECT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
    const QJsonObject sheets = OfficeReaders::XlsxSheets(file);
    ASSERT_GT(sheets.size(), 2);
    EXPECT_TRUE(sheets.contains("Over"));
    EXPECT_TRUE(sheets.contains("Over (2)"));
    int data = 0;
    for (const QString& name : sheets.keys()) {
        const TSheetCells sheet = CellsOf(sheets.value(name).toObject());
        EXPECT_LE(sheet.Rows.lastKey(), 10) << name.toStdString();
        EXPECT_TRUE(sheet.Rows[1]["A"].value("bold").toBool()) << name.toStdString();
        EXPECT_TRUE(sheet.Levels.isEmpty()); // no outline once a sheet overflowed
        data += sheet.Rows.size() - 1;
    }
    // Adding up the sheets without their captions must give the reference count, so a row lost or
    // written twice at a sheet break is noticed.
    EXPECT_EQ(data, rows);
}

TEST_F(ExcelExportTest, FilesComeInTheOrderOfTheCsvReport)
{
    TExcelExport excel("Order");
    Configure(excel);
    ASSERT_TRUE(
        excel.Export(fScan->Top(), fOut + "/order.xlsx", TRecursionLevel::AllFiles(), nullptr, nullptr));
    TCSVExport csv;
    TMediaSettings settings(cmCSV);
    settings.fIncludeHeader = false;
    settings.fIncludedObjectTypes = {htFile};
    // Has to match the separator handed to the CSV reader below.
    settings.SetListSeparator(";");
    csv.SetMediaSettings(settings);
    ASSERT_TRUE(csv.Export(fScan->Top(), fOut + "/order.csv", TRecursionLevel::AllFiles(), nullptr, nullptr));

    const int csvPath = ColumnsOf(csv).indexOf(vt_FullPath);
    QStringList fromCsv;
    for (const QStringList& row : PythonReaders::CsvRows(fOut + "/order.csv", ";"))
        fromCsv << row.value(csvPath);
    const QString path = Letter(ColumnsOf(excel).indexOf(vt_FullPath));
    // The set only tells file rows from the folder rows that the Excel sheet also has. The order
    // compared is that of the two lists.
    const QSet<QString> files(fromCsv.begin(), fromCsv.end());
    QStringList fromExcel;
    const TSheetCells sheet =
        CellsOf(OfficeReaders::XlsxSheets(fOut + "/order.xlsx").value("Order").toObject());
    // The map runs through the rows from top to bottom, so fromExcel gets the order of the sheet.
    for (const auto& row : sheet.Rows)
        if (files.contains(row[path].value("value").toString()))
            fromExcel << row[path].value("value").toString();
    // Both reports could miss the same file and still agree, so the CSV is first measured against
    // the number of files in the tree.
    EXPECT_EQ(fromCsv.size(), std::count_if(fNames->Entries().begin(), fNames->Entries().end(),
                                            [](const auto& pEntry) { return pEntry.Size >= 0; }));
    EXPECT_EQ(fromExcel, fromCsv);
}

TEST_F(ExcelExportTest, SizesHaveOneUnitPerColumnAndTheRootIsAHundredPercentOfItself)
{
    TExcelExport exporter("Sums");
    Configure(exporter, [](TMediaSettings& pSettings) {
        pSettings.fIncludedObjectTypes = {htFolder, htFileCollection};
        pSettings.fExpandableReport = true;
    });
    const QString file = fOut + "/sums.xlsx";
    ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::Full(), nullptr, nullptr));
    const QList<TViewType> columns = ColumnsOf(exporter);
    const QString size = Letter(columns.indexOf(vt_Size));
    const QString percent = Letter(columns.indexOf(vt_Percent));
    ASSERT_GE(columns.indexOf(vt_Size), 0);
    ASSERT_GE(columns.indexOf(vt_Percent), 0);
    const TSheetCells sheet = CellsOf(OfficeReaders::XlsxSheets(file).value("Sums").toObject());
    // Row 1 holds the captions, row 2 the start element.
    const QJsonObject root = sheet.Rows[2][size];
    // The cell holds the fraction 1.0, and its percent format shows that as 100 %.
    EXPECT_NEAR(sheet.Rows[2][percent].value("value").toDouble(), 1.0, 1e-6); // shown as 100 %
    EXPECT_TRUE(sheet.Rows[2][percent].value("format").toString().endsWith("%"));
    // The tree's 20 KB are shown in KB, down to the smallest file.
    EXPECT_TRUE(root.value("format").toString().endsWith("\" KB\"")) << root.value("format").toString().toStdString();
    // The value in KB times 1024 must meet the known total to within half a byte.
    EXPECT_NEAR(root.value("value").toDouble() * 1024, double(fNames->TotalBytes()), 0.5);
    // The start element's children (outline level 1) sum to its size and
    // their shares to the whole.
    double children = 0;
    double shares = 0;
    int rows = 0;
    for (auto row = std::next(sheet.Rows.begin()); row != sheet.Rows.end(); ++row) {
        // Sizes in one column can be compared by eye only if they share a unit, so each row must
        // have the root's format, however small its size.
        EXPECT_EQ(row.value()[size].value("format"), root.value("format")) << row.key();
        // Deeper rows are already contained in their parents' sizes and would be counted twice.
        // Children of 5 KB and 15 KB under a root of 20 KB give shares of 0.25 and 0.75, which add
        // up to 1.
        if (sheet.Levels.value(QString::number(row.key())).toInt() != 1)
            continue;
        children += row.value()[size].value("value").toDouble();
        shares += row.value()[percent].value("value").toDouble();
        ++rows;
    }
    EXPECT_GT(rows, 2);
    EXPECT_NEAR(children, root.value("value").toDouble(), 1e-9);
    EXPECT_NEAR(shares, 1.0, 1e-6);
}

TEST_F(ExcelExportTest, ANewWorkbookGetsTheModeOfANewCsvReport)
{
    // With this mask a file created with mode 0666 ends up as 0640: read and write for the owner,
    // read for the group, nothing for others.
    const mode_t saved = umask(027);
    TExcelExport excel("Mode");
    Configure(excel);
    const bool excelWritten =
        excel.Export(fScan->Top(), fOut + "/mode.xlsx", TRecursionLevel::AllFiles(), nullptr, nullptr);
    TCSVExport csv;
    TMediaSettings settings(cmCSV);
    csv.SetMediaSettings(settings);
    const bool csvWritten =
        csv.Export(fScan->Top(), fOut + "/mode.csv", TRecursionLevel::AllFiles(), nullptr, nullptr);
    // The mask belongs to the whole process. It is restored before the first ASSERT, which would
    // leave the test early and pass the changed mask on to later tests; that is why both results
    // are kept in variables until here.
    umask(saved);
    ASSERT_TRUE(excelWritten);
    ASSERT_TRUE(csvWritten);
    const QFile::Permissions expected = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    // On Unix Qt also reports what the current user may do, in the User flags. These are masked
    // out to leave owner, group and others.
    const auto mode = [](const QString& pFile) {
        return QFile::permissions(pFile) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    EXPECT_EQ(mode(fOut + "/mode.csv"), expected);
    EXPECT_EQ(mode(fOut + "/mode.xlsx"), expected);
    // A workbook written again keeps the mode its file has.
    QFile::setPermissions(fOut + "/mode.xlsx", QFile::ReadOwner | QFile::WriteOwner);
    // The mask is back to its old value and the file is now 0600, so the mode checked below can
    // only come from the existing file.
    TExcelExport again("Mode");
    Configure(again);
    ASSERT_TRUE(again.Export(fScan->Top(), fOut + "/mode.xlsx", TRecursionLevel::AllFiles(), nullptr, nullptr));
    EXPECT_EQ(mode(fOut + "/mode.xlsx"), QFile::ReadOwner | QFile::WriteOwner);
}
