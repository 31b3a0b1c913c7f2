// The workbook layer: what it writes reads back in openpyxl (xlrd for the
// Excel 97 format) and in our own readers; workbooks it cannot carry are
// refused and left byte for byte.
#include "OfficeReaders.h"
#include "SameWorkbookCells.h"
#include "TestEnv.h"

#include "FormatSettings.h"
#include "KOVXLSReadWrite.h"
#include "Path.h"
#include "XlsWorkbookReader.h"
#include "XlsxWorkbookReader.h"
#include "ZipUtils.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

// Takes workbooks through full round trips on real files: CreateForFile opens or starts a book,
// sheets and cells are filled, WriteSecure puts it on disk, and the file is then read by a second
// route and compared. Tests share only the helper WriteSample and fDir, a temporary directory made
// before and removed after each test, which lets some of them count the files left in it. Several
// tests expect the exact cells WriteSample writes, so a change there must be followed in their
// expectations. Refusal and failure tests compare the file's bytes before and after the call.
class XlsxWorkbookTest : public ::testing::Test {
protected:
    void SetUp() override { fDir = TestEnv::makeTempDir("xlsx"); }
    void TearDown() override { QDir(fDir).removeRecursively(); }

    // A workbook of every kind of cell the exports write.
    QString WriteSample(const QString& pName)
    {
        QString error;
        // The extension in pName picks the format, so the same cells can be written as .xlsx and
        // as .xls and compared.
        auto book = TKOVXLSReadWrite::CreateForFile(fDir + "/" + pName, "Harrowmere", error);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns a QString.
        EXPECT_TRUE(book) << error.toStdString();
        TXlsxSheet* sheet = book->AddSheetWithUniqueName("Report");
        // The book's methods take the column before the row, while FindCell, Links and Cell take
        // the row first. WriteText(sheet, 1, 0, ...) fills B1, which is found again with
        // FindCell(0, 1).
        book->WriteText(sheet, 0, 0, "Name");
        book->WriteText(sheet, 1, 0, "Size");
        book->SetColumnHeaderFormat(sheet, 0, 1, 0);
        book->Format2Cell(sheet, 1, 0, false, true, 0x123456); // not in the Excel 97 standard palette
        // The space, #, % and ? all have a meaning in a URL, so the link target has to encode them
        // while the caption keeps them as they are.
        book->AddPathAsLink(sheet, 0, 1, "/tmp/a b#c%d?e", hetClickableAndColorized, "a b#c%d?e");
        book->WriteNumber(sheet, 1, 1, 1.5);
        book->SetCellFormat(sheet, 1, 1, TKOVXLSReadWrite::GetNumberFormat(2, " GB"));
        // Begins like a formula but has to stay text. The quotes, angle bracket and ampersand need
        // escaping in XML, and the tab must not be lost as white space.
        book->WriteText(sheet, 0, 2, "=1+1 \"q\" <t>&\ttab");
        book->WriteDateTime(sheet, 1, 2, 45000.5, true);
        // Key 2 is the zero-based row, which the outside readers report as row 3: hidden, at
        // outline level 1.
        book->Workbook().Sheets[0]->RowInfos[2] = {-1, true, 1, false};
        // Comes after the texts because the width follows from them: the longest in column A is
        // the 17 characters of A3, and 2 more give the 19 that other tests expect.
        book->AutoFitColumns(sheet, 0, 1);
        EXPECT_TRUE(book->WriteSecure(error)) << error.toStdString();
        return book->FileName();
    }

    QString fDir;
};

TEST_F(XlsxWorkbookTest, OpenpyxlReadsTypedCellsFormatsLinksDatesAndOutline)
{
    const QString file = WriteSample("sample.xlsx");
    const QJsonObject sheet = OfficeReaders::XlsxSheets(file).value("Report").toObject();
    const QJsonArray cells = sheet.value("cells").toArray();
    // Two columns by three rows, A1 to B3. A stray or missing cell stops the test here.
    ASSERT_EQ(cells.size(), 6);
    // Finds a cell by its reference. A missing cell gives an empty object whose fields read as an
    // empty string, 0 or false, so the expectations below fail instead of crashing.
    auto cell = [&](const QString& pRef) {
        for (const QJsonValue& c : cells)
            if (c.toObject().value("ref").toString() == pRef)
                return c.toObject();
        return QJsonObject();
    };
    EXPECT_TRUE(cell("A1").value("bold").toBool());
    EXPECT_EQ(cell("A2").value("value").toString(), "a b#c%d?e");
    // Space, #, % and ? become %20, %23, %25 and %3F; left bare, # and ? would end the path part
    // of the URL.
    EXPECT_EQ(cell("A2").value("link").toString(), "file:///tmp/a%20b%23c%25d%3Fe");
    EXPECT_EQ(cell("B2").value("type").toString(), "float");
    EXPECT_EQ(cell("B2").value("value").toDouble(), 1.5);
    EXPECT_EQ(cell("B2").value("format").toString(), "0.00\" GB\"");
    EXPECT_EQ(cell("A3").value("value").toString(), "=1+1 \"q\" <t>&\ttab");
    EXPECT_EQ(cell("A3").value("type").toString(), "str");
    EXPECT_EQ(cell("B3").value("type").toString(), "datetime");
    // Serial 45000.5 is day 45000, 2023-03-15, plus half a day, hence noon.
    EXPECT_EQ(cell("B3").value("value").toString(), "2023-03-15T12:00:00");
    EXPECT_EQ(sheet.value("levels").toObject().value("3").toInt(), 1);
    EXPECT_TRUE(sheet.value("hidden").toObject().value("3").toBool());
}

// Writes the same sample in both formats and compares the two sheets cell by cell, then checks on
// the .xls side alone what needs its own look: the date as a number, colors, outline and width.
TEST_F(XlsxWorkbookTest, TheExcel97FormatReadsInXlrdAsTheCurrentOneInOpenpyxl)
{
    const QJsonObject xlsx = OfficeReaders::XlsxSheets(WriteSample("sample.xlsx")).value("Report").toObject();
    const QJsonObject book = OfficeReaders::XlsSheets(WriteSample("sample.xls"));
    EXPECT_EQ(book.value("order").toArray(), QJsonArray{"Report"});
    const QJsonObject sheet = book.value("Report").toObject();
    SameWorkbookCells::Expect(xlsx, sheet, true);
    const QMap<QString, QJsonObject> cells = SameWorkbookCells::ByRef(sheet);
    EXPECT_EQ(cells["B3"].value("kind").toString(), "d");
    // Here the date comes back as the raw serial number with a date kind, where the .xlsx reader
    // gives a finished date and time.
    EXPECT_EQ(cells["B3"].value("value").toDouble(), 45000.5);
    EXPECT_EQ(cells["A2"].value("color").toString(), "0000FF");
    // Excel 97 fonts name a color by its place in a palette, so this value survives only if the
    // workbook carries a palette entry for it.
    EXPECT_EQ(cells["B1"].value("color").toString(), "123456");
    EXPECT_TRUE(cells["B1"].value("italic").toBool());
    EXPECT_EQ(sheet.value("levels").toObject().value("3").toInt(), 1);
    EXPECT_TRUE(sheet.value("hidden").toObject().value("3").toBool());
    EXPECT_NEAR(sheet.value("widths").toObject().value("A").toDouble(), 19, 0.01);
}

// Reads both formats back through CreateForFile, the same call that starts a new book, and then
// writes and reads once more to show that a round trip adds and loses nothing.
TEST_F(XlsxWorkbookTest, OwnReaderGivesBackWhatWasWritten)
{
    for (const QString name : {"sample.xlsx", "sample.xls"}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = WriteSample(name);
        QString error;
        // The creator given here is "x", yet Creator() is expected to stay "Harrowmere": an
        // existing file keeps the name it was first written with.
        auto again = TKOVXLSReadWrite::CreateForFile(file, "x", error);
        ASSERT_TRUE(again) << error.toStdString();
        // The sheet was named "Report"; the lookup does not depend on case.
        TXlsxSheet* sheet = again->GetSheetByName("REPORT");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(again->Creator(), "Harrowmere");
        EXPECT_EQ(sheet->FindCell(2, 0)->Text, "=1+1 \"q\" <t>&\ttab");
        EXPECT_EQ(sheet->FindCell(1, 1)->Number, 1.5);
        EXPECT_EQ(again->Workbook().Format(sheet->FindCell(1, 1)->Format).NumFormat, "0.00\" GB\"");
        EXPECT_TRUE(again->Workbook().Format(sheet->FindCell(0, 0)->Format).Bold);
        EXPECT_EQ(again->Workbook().Format(sheet->FindCell(0, 0)->Format).BottomBorder, 1);
        EXPECT_EQ(again->Workbook().Format(sheet->FindCell(1, 0)->Format).FontColor, 0x0000FF);
        EXPECT_EQ(again->Workbook().Format(sheet->FindCell(0, 1)->Format).FontColor, 0x123456);
        EXPECT_EQ(sheet->Links.at({1, 0}), "file:///tmp/a%20b%23c%25d%3Fe");
        EXPECT_EQ(sheet->RowInfos.at(2).Level, 1);
        EXPECT_NEAR(sheet->Columns.at(0).Width, 19, 0.1); // the longest text and 2
        // Written again unchanged, it reads the same.
        ASSERT_TRUE(again->WriteSecure(error)) << error.toStdString();
        auto third = TKOVXLSReadWrite::CreateForFile(file, "x", error);
        ASSERT_TRUE(third);
        EXPECT_NEAR(third->GetSheetByName("Report")->Columns.at(0).Width, 19, 0.1);
        // Still one link after the second write, so carrying the workbook does not double it.
        EXPECT_EQ(third->GetSheetByName("Report")->Links.size(), 1u);
    }
}

// The Excel 97 format keeps its strings in one table split into records of
// at most 8224 bytes: strings that cross a record's end, wide and narrow,
// read back whole; a text longer than a cell holds is cut to 32767.
TEST_F(XlsxWorkbookTest, Excel97StringsThatCrossRecordBoundariesReadBackWhole)
{
    // The first kind of text fits in one byte per character and the second needs two, so narrow
    // and wide strings alternate through the table and record ends fall at many different places
    // among them.
    QStringList texts;
    for (int i = 0; i < 1500; ++i)
        texts << QString("name %1 \u00e4\u00f6").arg(i) << QString("\u540d\u524d %1 \u00e9").arg(i);
    // The wide text takes 40000 bytes and the narrow one 9000, both more than one record holds.
    // The "end" on each shows that the tail arrives, and "last" that the strings after them are
    // still found.
    texts << QString(20000, u'\u6587') + "end" << QString(9000, u'x') + "end" << QString() << "last";
    const QString file = fDir + "/strings.xls";
    QString error;
    {
        auto book = TKOVXLSReadWrite::CreateForFile(file, "x", error);
        ASSERT_TRUE(book) << error.toStdString();
        TXlsxSheet* sheet = book->AddSheetWithUniqueName("Strings");
        // Even indexes go to column A and odd ones to B, two texts a row: text 3001 lands in
        // B1501. The comparison below works the reference out the same way.
        for (int i = 0; i < texts.size(); ++i)
            book->WriteText(sheet, i % 2, i / 2, texts[i]);
        book->WriteText(sheet, 2, 0, QString(40000, u'y'));
        ASSERT_TRUE(book->WriteSecure(error)) << error.toStdString();
    }
    QMap<QString, QString> seen;
    for (const QJsonValue& cell :
         OfficeReaders::XlsSheets(file).value("Strings").toObject().value("cells").toArray())
        seen[cell.toObject().value("ref").toString()] = cell.toObject().value("value").toString();
    TXlsxWorkbook own;
    ASSERT_TRUE(TXlsWorkbookReader::Read(file, own, error)) << error.toStdString();
    const TXlsxSheet& sheet = *own.Sheets.front();
    for (int i = 0; i < texts.size(); ++i) {
        // The empty text at index 3002 is skipped, so the test does not ask whether WriteText
        // leaves a cell for it.
        if (texts[i].isEmpty())
            continue;
        const QString ref = QString(QChar(u'A' + i % 2)) + QString::number(i / 2 + 1);
        EXPECT_EQ(seen.value(ref), texts[i]) << i;
        EXPECT_EQ(sheet.FindCell(quint32(i / 2), quint16(i % 2))->Text, texts[i]) << i;
    }
    EXPECT_EQ(seen.value("C1"), QString(32767, u'y'));
}

// A text that holds the workbook's own character escape ("_x0041_" is "A"
// to its readers) reads back as written, as a cell's text and as a link's
// caption, also after our reader and writer carried the workbook once more.
TEST_F(XlsxWorkbookTest, TextsThatLookLikeCharacterEscapesReadBackAsWritten)
{
    // openpyxl drops every "x005F_" it meets, so the last texts are for our
    // reader alone.
    const QStringList texts = {"_x0041_", "a_x0041_b_X0042_c", "_x0041__x00ff_", "_x004G_ _x0041", "_x__x"};
    // The second text holds a real control character, which XML 1.0 does not allow and which must
    // therefore be escaped, next to plain text spelled like its escape. Reading has to turn back
    // the first and leave the second alone.
    const QStringList ownReaderOnly = {"_x005F_", "ctl\x01_x0001_", "x005F_x0041_"};
    const QString file = fDir + "/escapes.xlsx";
    QString error;
    {
        auto book = TKOVXLSReadWrite::CreateForFile(file, "Harrowmere", error);
        ASSERT_TRUE(book) << error.toStdString();
        TXlsxSheet* sheet = book->AddSheetWithUniqueName("Names");
        int row = 0;
        for (const QString& text : texts + ownReaderOnly) {
            book->WriteText(sheet, 0, row, text);
            // Column B of the same row; row moves on only here, after both cells are written.
            book->AddPathAsLink(sheet, 1, row++, "/tmp/" + text, hetClickableAndColorized, text);
        }
        ASSERT_TRUE(book->WriteSecure(error)) << error.toStdString();
    }
    QMap<QString, QString> seen;
    for (const QJsonValue& cell :
         OfficeReaders::XlsxSheets(file).value("Names").toObject().value("cells").toArray())
        seen[cell.toObject().value("ref").toString()] = cell.toObject().value("value").toString();
    // These texts stand first in the joined list, so text i is in row i + 1 and the ones for our
    // reader alone lie below them.
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(seen.value("A" + QString::number(i + 1)), texts[i]);
        EXPECT_EQ(seen.value("B" + QString::number(i + 1)), texts[i]);
    }
    // The first pass reads the file as first written and writes it again; the second reads that
    // copy. An escape added or dropped on each trip would show in the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        auto book = TKOVXLSReadWrite::CreateForFile(file, "x", error);
        ASSERT_TRUE(book) << error.toStdString();
        const TXlsxSheet* sheet = book->GetSheetByName("Names");
        ASSERT_TRUE(sheet);
        int row = 0;
        for (const QString& text : texts + ownReaderOnly) {
            EXPECT_EQ(sheet->FindCell(row, 0)->Text, text) << pass;
            EXPECT_EQ(sheet->FindCell(row++, 1)->Text, text) << pass;
        }
        ASSERT_TRUE(book->WriteSecure(error)) << error.toStdString();
    }
}

// Adding a sheet sends the existing one through our reader and writer, so the expectations on
// "Data" show what survives that trip: formula, link, number format and bold.
TEST_F(XlsxWorkbookTest, AWorkbookMadeElsewhereKeepsItsFormulaAndLinkWhenExtended)
{
    const QString file = fDir + "/made-by-openpyxl.xlsx";
    ASSERT_TRUE(OfficeReaders::MakeWorkbook(file, "plain"));
    QString error;
    auto book = TKOVXLSReadWrite::CreateForFile(file, "Harrowmere", error);
    ASSERT_TRUE(book) << error.toStdString();
    TXlsxSheet* sheet = book->AddSheetWithUniqueName("Added");
    book->WriteText(sheet, 0, 0, "new");
    ASSERT_TRUE(book->WriteSecure(error)) << error.toStdString();

    const QJsonObject sheets = OfficeReaders::XlsxSheets(file);
    EXPECT_TRUE(sheets.contains("Added"));
    const QJsonArray cells = sheets.value("Data").toObject().value("cells").toArray();
    QMap<QString, QJsonObject> byRef;
    for (const QJsonValue& c : cells)
        byRef[c.toObject().value("ref").toString()] = c.toObject();
    // The formula comes back as its text and not as a computed number.
    EXPECT_EQ(byRef["A3"].value("value").toString(), "=SUM(A1:A2)");
    // The ? here starts a real query and stays as it is, unlike the ? in a file path, which is
    // written as %3F.
    EXPECT_EQ(byRef["B1"].value("link").toString(), "https://example.org/page?q=1");
    EXPECT_EQ(byRef["B1"].value("value").toString(), "site");
    EXPECT_EQ(byRef["A1"].value("format").toString(), "0.000");
    EXPECT_TRUE(byRef["B2"].value("bold").toBool());
}

TEST_F(XlsxWorkbookTest, WorkbooksThatCannotBeCarriedAreRefusedAndLeftAlone)
{
    // Kind names the workbook to make and also its file, so the cases do not overwrite one
    // another. Reason is a piece of the expected error text.
    struct TCase {
        QString Kind;
        QString Reason;
    };
    for (const TCase& c :
         {TCase{"chart", "charts"}, TCase{"merged", "mergeCells"}, TCase{"comment", "comments"},
          TCase{"linkednumber", "links on cells that are not text"}, TCase{"garbage", "cannot be opened"},
          TCase{"truncated", "cannot be opened"}}) {
        SCOPED_TRACE(c.Kind.toStdString());
        const QString file = fDir + "/" + c.Kind + ".xlsx";
        if (c.Kind == "garbage") {
            TestEnv::writeFile(file, "not a workbook at all");
        } else if (c.Kind == "truncated") {
            ASSERT_TRUE(OfficeReaders::MakeWorkbook(file, "plain"));
            const QByteArray bytes = TestEnv::readFile(file);
            // A zip archive keeps its directory at the end, so the first half begins like a
            // workbook but cannot be opened.
            TestEnv::writeFile(file, bytes.left(bytes.size() / 2));
        } else {
            ASSERT_TRUE(OfficeReaders::MakeWorkbook(file, c.Kind));
        }
        // Taken after the file is made and before it is opened, so that any write by CreateForFile
        // would show in the comparison below.
        const QByteArray before = TestEnv::readFile(file);
        QString error;
        int code = 0;
        EXPECT_FALSE(TKOVXLSReadWrite::CreateForFile(file, "Harrowmere", error, &code));
        EXPECT_TRUE(error.contains(c.Reason)) << error.toStdString();
        EXPECT_EQ(code, TKOVXLSReadWrite::ErrorBadFileType);
        EXPECT_EQ(TestEnv::readFile(file), before);
    }
    // One file for each of the six cases. Hidden files are counted too, so a leftover temporary
    // file would make it seven.
    EXPECT_EQ(QDir(fDir).entryList(QDir::Files | QDir::Hidden).size(), 6);
}

TEST_F(XlsxWorkbookTest, TheFormatAndItsLimitsFollowTheFileName)
{
    // Rows is the highest row count the format allows: 1048576 for the current one and 65536 for
    // Excel 97.
    struct TCase {
        QString Name;
        bool Excel2007;
        quint32 Rows;
    };
    // Case does not matter in the extension, and only the last one counts: "a.xls.xlsx" is in the
    // current format.
    for (const TCase& c : {TCase{"a.xlsx", true, 1048576}, TCase{"a.XLS", false, 65536},
                           TCase{"a.xls.xlsx", true, 1048576}, TCase{"a.xlsm", true, 1048576}}) {
        SCOPED_TRACE(c.Name.toStdString());
        QString error;
        auto book = TKOVXLSReadWrite::CreateForFile(fDir + "/" + c.Name, "x", error);
        ASSERT_TRUE(book) << error.toStdString();
        EXPECT_EQ(book->UseExcel2007(), c.Excel2007);
        EXPECT_EQ(book->MaxRowCount(), c.Rows);
        // Asking for more rows than the format holds leaves the limit where it was; a smaller
        // number is taken, as the sheet name test does with 10.
        book->SetMaxRowCount(2000000);
        EXPECT_EQ(book->MaxRowCount(), c.Rows);
    }
    // A cell beyond the Excel 97 format's columns or rows is a clear error;
    // nothing is written.
    for (const auto& [row, col] : {std::pair<quint32, quint16>{0, 256}, {65536, 0}}) {
        QString error;
        auto book = TKOVXLSReadWrite::CreateForFile(fDir + "/wide.xls", "x", error);
        TXlsxSheet* sheet = book->AddSheetWithUniqueName("Wide");
        book->WriteNumber(sheet, 0, 0, 1);
        // Columns run from 0 to 255 and rows from 0 to 65535, so 256 and 65536 are the first ones
        // outside. The error is looked for when the book is written, not at this call.
        book->WriteNumber(sheet, col, int(row), 2);
        quint32 code = 0;
        EXPECT_FALSE(book->WriteSecure(error, &code));
        EXPECT_TRUE(error.contains("holds 65536 rows and 256 columns per sheet")) << error.toStdString();
        EXPECT_NE(code, 0u);
        // The cell at A1 was fine, but one cell outside the limits refuses the whole workbook, and
        // no partial file appears.
        EXPECT_FALSE(QFile::exists(fDir + "/wide.xls"));
    }
}

// Each case is a file that CreateForFile must refuse with the same closing words and error code,
// and whose bytes must stay as they were. Two of the cases are the valid sample with a single
// record changed.
TEST_F(XlsxWorkbookTest, Excel97WorkbooksThatCannotBeReadAreRefusedAndLeftAlone)
{
    const QString sample = WriteSample("sample.xls");
    const QByteArray valid = TestEnv::readFile(sample);
    // Its bytes are later stored under an .xls name: a sound workbook whose content does not match
    // its extension is refused as well.
    const QString xlsx = WriteSample("sample.xlsx");
    struct TCase {
        QString Name;
        QByteArray Bytes;
    };
    // Our own workbook with one record turned into one that cannot be
    // written back: the number cell into a formula, the text cell into
    // merged cells (the reader refuses such records before their content).
    auto patched = [&](const QByteArray& pRecord, const QByteArray& pInto) {
        QByteArray bytes = valid;
        // Takes the first match, so the pattern must not occur earlier in the file by chance. If
        // it is missing, the expectation below fails and the bytes stay as they are.
        const qsizetype at = bytes.indexOf(pRecord);
        EXPECT_GE(at, 0);
        // Overwrites only as many bytes as pInto has. With four searched for and two written, the
        // last two stay, the file keeps its size and nothing behind the record moves.
        if (at >= 0)
            bytes.replace(at, pInto.size(), pInto);
        return bytes;
    };
    // The length is given because these bytes contain zeros, where a QByteArray made from the
    // pointer alone would end.
    const QByteArray number("\x03\x02\x0e\x00", 4);
    const QByteArray text("\xfd\x00\x0a\x00", 4);
    for (const TCase& c :
         {TCase{"garbage.xls", "not a workbook at all"}, TCase{"truncated.xls", valid.left(1000)},
          TCase{"really-xlsx.xls", TestEnv::readFile(xlsx)},
          TCase{"formula.xls", patched(number, QByteArray("\x06\x00", 2))},
          TCase{"merged.xls", patched(text, QByteArray("\xe5\x00", 2))}}) {
        SCOPED_TRACE(c.Name.toStdString());
        const QString file = TestEnv::writeFile(fDir + "/" + c.Name, c.Bytes);
        QString error;
        int code = 0;
        EXPECT_FALSE(TKOVXLSReadWrite::CreateForFile(file, "x", error, &code));
        EXPECT_TRUE(error.contains("was left unchanged")) << error.toStdString();
        // Only the patched files must name what they hold; for the others the common message is
        // enough.
        if (c.Name == "formula.xls" || c.Name == "merged.xls")
            EXPECT_TRUE(error.contains(c.Name == "formula.xls" ? "holds formulas" : "holds merged cells"))
                << error.toStdString();
        EXPECT_EQ(code, TKOVXLSReadWrite::ErrorBadFileType);
        EXPECT_EQ(TestEnv::readFile(file), c.Bytes);
    }
}

TEST_F(XlsxWorkbookTest, AFailedWriteLeavesTheFileAsItWas)
{
    const QString file = WriteSample("kept.xlsx");
    const QByteArray before = TestEnv::readFile(file);
    QString error;
    auto book = TKOVXLSReadWrite::CreateForFile(file, "x", error);
    ASSERT_TRUE(book);
    // A name the format does not allow makes the write fail half-way.
    book->Workbook().AddSheet("bad[name]", 0)->Cell(0, 0) = {TXlsxCell::ckNumber, 1, {}, 0};
    // The brackets could get in because the sheet was added straight to Workbook();
    // AddSheetWithName would have turned them into underscores.
    EXPECT_FALSE(book->WriteSecure(error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TestEnv::readFile(file), before);
    // The directory holds only the old file, so the failed write left no temporary file behind,
    // not even a hidden one.
    EXPECT_EQ(QDir(fDir).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.xlsx"});
    // A device is written to, never replaced; a full one gives the error.
    TXlsxWorkbook empty;
    empty.AddSheet("S", 0)->Cell(0, 0) = {TXlsxCell::ckNumber, 1, {}, 0};
    // On Linux /dev/full can be opened but fails writes with "no space left", so the error has to
    // be caught while the data goes out.
    EXPECT_FALSE(empty.Save("/dev/full", error));
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());
}

TEST_F(XlsxWorkbookTest, SheetNamesAreCleanedCutAndMadeUnique)
{
    QString error;
    auto book = TKOVXLSReadWrite::CreateForFile(fDir + "/names.xlsx", "x", error);
    ASSERT_TRUE(book);
    // Seven characters are not allowed here and each becomes one underscore; the ] and / side by
    // side give the double one.
    TXlsxSheet* first = book->AddSheetWithName("a[b]/c:d*e?f\\g", 0, false);
    EXPECT_EQ(first->Name, "a_b__c_d_e_f_g");
    // Not cleaned character by character like the name before: the sheet gets a name that begins
    // with "20" instead.
    EXPECT_TRUE(book->AddSheetWithName("'quoted'", 0, false)->Name.startsWith("20"));
    const QString longName(40, u'n');
    TXlsxSheet* cut = book->AddSheetWithName(longName, 0, false);
    EXPECT_EQ(cut->Name, QString(31, u'n'));
    // Names that differ only in case clash. The base is cut to 27 characters so that it and the
    // four of " (2)" fill the 31 a sheet name may have.
    TXlsxSheet* clash = book->AddSheetWithName(longName.toUpper(), 0, false);
    EXPECT_EQ(clash->Name, QString(27, u'N') + " (2)");
    // The number passed in is the one already used, so 2 gives " (3)".
    EXPECT_EQ(book->GetAlternativeSheetName(QString(31, u'n'), 2), QString(27, u'n') + " (3)");
    // The name is taken by the first sheet, so a space and a text beginning with "20" are added,
    // within the same 31 characters.
    const QString dated = book->GetUniqueSheetName("a_b__c_d_e_f_g", false);
    EXPECT_TRUE(dated.startsWith("a_b__c_d_e_f_g 20")) << dated.toStdString();
    EXPECT_LE(dated.size(), 31);
    // The overflow to a new sheet named after the first one.
    book->SetMaxRowCount(10);
    TXlsxSheet* sheet = first;
    // With a limit of 10 the rows are 0 to 9, and the last of them already calls for a new sheet.
    // row comes back as 0, ready for the next write.
    int row = 9;
    EXPECT_TRUE(book->CheckForNewSheet(sheet, row, true));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(book->Workbook().SheetIndex(sheet), 1);
}

TEST_F(XlsxWorkbookTest, DisplayTextsBecomeTypedCells)
{
    // The texts below need a decimal point and a comma between thousands whatever the machine's
    // locale. The settings are global, so the old ones are kept and put back at the end.
    TFormatSettings settings = TFormatSettings::Invariant();
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(settings);
    // Number counts only for number cells; for text cells the unchanged Text is compared. Format
    // is checked for both and is empty where the cell gets no format of its own.
    struct TCase {
        QString Text;
        TXlsxCell::TKind Kind;
        double Number;
        QString Format;
    };
    // The decimals and unit of a text become its number format, and a percentage is stored as a
    // fraction, 12% as 0.12. "1,23 MB" stays text because its comma does not separate thousands.
    // 2024-01-31 is 322 days after day 45000, hence 45322.
    const TCase cases[] = {
        {"1,234.5 MB", TXlsxCell::ckNumber, 1234.5, "0.0\" MB\""},
        {"12%", TXlsxCell::ckNumber, 0.12, "0.0%"},
        {"42", TXlsxCell::ckNumber, 42, ""},
        {"1,23 MB", TXlsxCell::ckString, 0, ""},
        {"2024-01-31", TXlsxCell::ckNumber, 45322, "yyyy-mm-dd"},
        {"=1+1", TXlsxCell::ckString, 0, ""},
        {"abc def", TXlsxCell::ckString, 0, ""},
    };
    QString error;
    auto book = TKOVXLSReadWrite::CreateForFile(fDir + "/typed.xlsx", "x", error);
    TXlsxSheet* sheet = book->AddSheetWithUniqueName("T");
    int row = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // Uses column 1 because column 0 keeps its texts as they are, which the last expectations
        // check.
        book->Text2Cell(c.Text, 1, row, sheet, 1, false);
        const TXlsxCell* cell = sheet->FindCell(row, 1);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->Kind, c.Kind);
        if (c.Kind == TXlsxCell::ckNumber)
            EXPECT_DOUBLE_EQ(cell->Number, c.Number);
        else
            EXPECT_EQ(cell->Text, c.Text);
        EXPECT_EQ(book->Workbook().Format(cell->Format).NumFormat, c.Format);
        ++row;
    }
    // A path becomes a link; the first column stays text.
    book->Text2Cell("/srv/data", 1, row, sheet, 1, false);
    EXPECT_EQ(sheet->Links.at({quint32(row), 1}), "file:///srv/data");
    book->Text2Cell("42", 0, row, sheet, 1);
    EXPECT_EQ(sheet->FindCell(row, 0)->Kind, TXlsxCell::ckString);
    SetFormatSettings(saved);
}

TEST_F(XlsxWorkbookTest, PicturesAreCarriedWhenTheWorkbookIsWrittenAgain)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString png = fDir + "/chart.png";
    ASSERT_TRUE(picture.save(png));
    const QString jpeg = fDir + "/chart.jpg";
    ASSERT_TRUE(picture.save(jpeg));
    const QString bmp = fDir + "/chart.bmp";
    ASSERT_TRUE(picture.save(bmp));
    for (const QString name : {"pictures.xlsx", "pictures.xls"}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = fDir + "/" + name;
        QString error;
        auto book = TKOVXLSReadWrite::CreateForFile(file, "x", error);
        TXlsxSheet* sheet = book->AddSheetWithUniqueName("Chart");
        book->WriteText(sheet, 0, 0, "cell");
        book->Image2Cell(png, 2, 3, sheet, 0.5);
        // Exact, 10.5375, and looked at before the other pictures are added.
        EXPECT_EQ(sheet->Columns.at(40).Width, 8.43 * 80 / 64);
        book->Image2Cell(jpeg, 5, 40, sheet, 1);
        book->Image2Cell(bmp, 1, 70, sheet, 1.5);
        // No chart.gif was made, so the path is invalid. The throw must leave the sheet as it was,
        // since exactly three pictures are expected after reading.
        EXPECT_THROW(book->Image2Cell(fDir + "/chart.gif", 0, 0, sheet, 1), EInvalidPathException);
        ASSERT_TRUE(book->WriteSecure(error)) << error.toStdString();
        // The first pass reads the workbook as written, the second reads what the first wrote
        // again, so a drift in place, scale or data would show.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            auto again = TKOVXLSReadWrite::CreateForFile(file, "x", error);
            ASSERT_TRUE(again) << error.toStdString();
            const TXlsxSheet* read = again->GetSheetByName("Chart");
            ASSERT_EQ(read->Images.size(), 3u);
            const struct {
                quint32 Row;
                quint16 Col;
                double Scale;
                QString File;
            } expected[] = {{3, 2, 0.5, png}, {40, 5, 1, jpeg}, {70, 1, 1.5, bmp}};
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(read->Images[i].Row, expected[i].Row);
                EXPECT_EQ(read->Images[i].Col, expected[i].Col);
                EXPECT_NEAR(read->Images[i].XScale, expected[i].Scale, 0.05);
                EXPECT_NEAR(read->Images[i].YScale, expected[i].Scale, 0.05);
                // The picture's bytes equal those of its file, so it is carried as it is and not
                // encoded again, the bitmap included.
                EXPECT_EQ(read->Images[i].Data, TestEnv::readFile(expected[i].File));
            }
            EXPECT_EQ(read->FindCell(0, 0)->Text, "cell");
            // "More" is taken in the second pass and gets another name, so two sheets are added in
            // all; with "Chart" that makes the three counted at the end.
            again->WriteText(again->AddSheetWithUniqueName("More"), 0, 0, "text");
            ASSERT_TRUE(again->WriteSecure(error)) << error.toStdString();
        }
    }
    EXPECT_EQ(OfficeReaders::XlsxSheets(fDir + "/pictures.xlsx").size(), 3);
    // The .xls result holds its "order" list beside the sheets, so the list is counted here and
    // not the object.
    EXPECT_EQ(OfficeReaders::XlsSheets(fDir + "/pictures.xls").value("order").toArray().size(), 3);
}

// A write that lets each row go once the writer holds it writes the parts a
// write that holds them writes: several sheets, links on more than one cell
// of a row, folded rows and pictures.
TEST_F(XlsxWorkbookTest, AWriteThatLetsRowsGoWritesWhatAHoldingOneWrites)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString png = fDir + "/chart.png";
    ASSERT_TRUE(picture.save(png));
    QString error;
    // Builds the same workbook under either name, so that the way of writing is the only
    // difference between the two files.
    auto fill = [&](const QString& pName) {
        auto book = TKOVXLSReadWrite::CreateForFile(fDir + "/" + pName, "Harrowmere", error);
        for (const QString name : {"First", "Second"}) {
            TXlsxSheet* sheet = book->AddSheetWithUniqueName(name);
            for (int row = 0; row < 40; ++row) {
                const QString n = QString::number(row);
                book->AddPathAsLink(sheet, 0, row, "/tmp/" + name + n, hetClickableAndColorized, name + n);
                book->WriteNumber(sheet, 1, row, row * 1.5);
                book->AddPathAsLink(sheet, 2, row, "/tmp/other" + n, hetClickableAndColorized, "other" + n);
                // The three remainders run out of step, so hidden rows and outline levels 0 to 3
                // meet in many combinations. Row 1, for example, is hidden at level 1.
                sheet->RowInfos[row] = {-1, row % 3 == 1, row % 4, row % 5 == 0};
            }
            book->Image2Cell(png, 4, 10, sheet, 0.5);
        }
        return book;
    };
    auto held = fill("held.xlsx");
    ASSERT_TRUE(held && held->WriteSecure(error)) << error.toStdString();
    auto released = fill("released.xlsx");
    ASSERT_TRUE(released && released->WriteSecureReleasingRows(error)) << error.toStdString();
    // After this write the book no longer holds its cells, links or row settings, so anything
    // about them has to be asked before it.
    for (const auto& sheet : released->Workbook().Sheets)
        EXPECT_TRUE(sheet->Rows.empty() && sheet->Links.empty() && sheet->RowInfos.empty());
    // The parts are compared unpacked because zip entries carry times that may differ between the
    // two files. The .rels parts hold the targets of the links, and drawing2.xml belongs to the
    // second picture.
    for (const QString part : {"sheet1.xml", "sheet2.xml", "sheet1.xml.rels", "sheet2.xml.rels",
                               "sharedStrings.xml", "styles.xml", "workbook.xml", "drawing2.xml"}) {
        SCOPED_TRACE(part.toStdString());
        QByteArray want;
        QByteArray got;
        ASSERT_TRUE(ReadFileFromZip(held->FileName(), part, 1 << 24, want));
        ASSERT_TRUE(ReadFileFromZip(released->FileName(), part, 1 << 24, got));
        EXPECT_EQ(got, want);
    }
}
