// Lists and trees saved as CSV, text, HTML, RTF, .xlsx and .xls, each read
// back row by row by an outside reader; quoting, appending and the row
// filters.
#include "AwkwardNameTree.h"
#include "OfficeReaders.h"
#include "SameWorkbookCells.h"
#include "TestEnv.h"

#include "FileNames.h"
#include "FormatSettings.h"
#include "TreeViewExport.h"
#include "XlsxWorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QFont>
#include <QJsonArray>
#include <QStandardItemModel>

#include <unistd.h>

class TreeViewExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSaved = FormatSettings();
        SetFormatSettings(TFormatSettings::Invariant());
        fOut = TestEnv::makeTempDir("listout");
        fModel.setHorizontalHeaderLabels({"Name", "Size \"total\"", "Files"});
        // Every awkward name as the lists show it, with a size and a count.
        const QList<QByteArray> names = TAwkwardNameTree::Names();
        for (int i = 0; i < names.size(); ++i) {
            QList<QStandardItem*> row{new QStandardItem(FileNames::ForDisplay(FileNames::Decode(names[i]))),
                                      new QStandardItem(QString("%1.5 GB").arg(i)),
                                      new QStandardItem(QString::number(1000 * i))};
            fModel.appendRow(row);
        }
        QFont bold;
        bold.setBold(true);
        fModel.item(0, 0)->setFont(bold);
        fModel.item(1)->appendRow(
            {new QStandardItem("child; of it's"), new QStandardItem("12 KB"), new QStandardItem("1,234")});
        fTree.Model = &fModel;
        fTree.Columns = {0, 1, 2};
    }
    void TearDown() override
    {
        QDir(fOut).removeRecursively();
        SetFormatSettings(fSaved);
    }
    // The header and the rows as the model shows them, in tree order.
    QList<QStringList> Shown(const QString& pIndent = QString()) const
    {
        QList<QStringList> rows{{"Name", "Size \"total\"", "Files"}};
        for (int r = 0; r < fModel.rowCount(); ++r) {
            rows << QStringList{fModel.item(r, 0)->text(), fModel.item(r, 1)->text(),
                                fModel.item(r, 2)->text()};
            if (QStandardItem* child = fModel.item(r)->child(0))
                rows << QStringList{pIndent + child->text(), fModel.item(r)->child(0, 1)->text(),
                                    fModel.item(r)->child(0, 2)->text()};
        }
        return rows;
    }

    QStandardItemModel fModel;
    TTreeViewState fTree;
    TFormatSettings fSaved;
    QString fOut;
};

TEST_F(TreeViewExportTest, DelimitedFilesReadBackRowByRow)
{
    struct TCase {
        QString File, Separator, Indent;
    };
    for (const TCase& c : {TCase{"list.csv", ";", " "}, TCase{"list.csv", ",", " "},
                           TCase{"list.txt", "\t", "  "}, TCase{"list.txt", ",", " "}}) {
        SCOPED_TRACE((c.File + " " + c.Separator).toStdString());
        TTreeExportOptions options;
        options.Separator = c.Separator;
        options.IndentText = c.Indent;
        const QString file = fOut + "/" + c.File;
        ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, file, options), 0);
        QList<QStringList> expected = Shown(c.Indent);
        // Grouping that equals the separator is left out of numbers.
        if (c.Separator == ",")
            expected[3][2] = "1234";
        // A name a spreadsheet would take for a formula stays text.
        for (QStringList& row : expected)
            if (row[0] == "=1+1")
                row[0] = "'=1+1";
        EXPECT_EQ(PythonReaders::CsvRows(file, c.Separator), expected);
        QFile::remove(file);
    }
    // Numbers stand unquoted in a CSV file, texts quoted.
    TTreeExportOptions options;
    options.Separator = ";";
    ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, fOut + "/q.csv", options), 0);
    const QString text = QString::fromUtf8(TestEnv::readFile(fOut + "/q.csv"));
    EXPECT_TRUE(text.contains("\"dq\"\"name\";0.5 GB;0\r\n")) << text.toStdString();
}

TEST_F(TreeViewExportTest, HtmlRtfAndWorkbooksReadBackRowByRow)
{
    TTreeExportOptions options;
    options.IndentText = " ";
    const QList<QStringList> shown = Shown(" ");

    ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, fOut + "/list.html", options), 0);
    QList<QStringList> html;
    for (const QJsonValue& row : OfficeReaders::HtmlDocument(fOut + "/list.html").value("rows").toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toObject().value("cells").toArray())
            cells << cell.toString().replace(QChar(0xA0), u' ');
        html << cells;
    }
    EXPECT_EQ(html, shown);

    ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, fOut + "/list.rtf", options), 0);
    EXPECT_EQ(OfficeReaders::RtfTableRows(fOut + "/list.rtf"), shown);
    // The spreadsheet imports the same table (it takes cells as input: a
    // leading "=" is evaluated, tabs and line breaks become blanks).
    const QList<QStringList> office =
        OfficeReaders::OfficeCsvRows(fOut + "/list.rtf", "Rich Text Format (StarCalc)");
    ASSERT_EQ(office.size(), shown.size());
    for (int r = 0; r < shown.size(); ++r)
        EXPECT_EQ(office[r][0],
                  QString(shown[r][0]).replace(u'\t', u' ').replace(u'\n', u' ').replace("=1+1", "2"));

    options.Title = "Details list";
    ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, fOut + "/list.xlsx", options), 0);
    const QJsonObject sheets = OfficeReaders::XlsxSheets(fOut + "/list.xlsx");
    ASSERT_EQ(sheets.keys(), QStringList{"Details list"});
    QMap<QString, QJsonObject> cells;
    for (const QJsonValue& cell : sheets.value("Details list").toObject().value("cells").toArray())
        cells[cell.toObject().value("ref").toString()] = cell.toObject();
    for (int r = 1; r < shown.size(); ++r) {
        const QString row = QString::number(r + 1);
        // Names are text, never formulas; sizes numbers with their unit.
        EXPECT_EQ(cells["A" + row].value("kind").toString(), "s");
        EXPECT_EQ(cells["A" + row].value("value").toString(), shown[r][0].trimmed());
        EXPECT_EQ(cells["B" + row].value("kind").toString(), "n");
        EXPECT_EQ(cells["B" + row].value("format").toString().contains("GB"), shown[r][1].endsWith("GB"));
    }
    EXPECT_TRUE(cells["A1"].value("bold").toBool());
    EXPECT_TRUE(cells["A2"].value("bold").toBool());
    EXPECT_EQ(cells["B3"].value("value").toDouble(), 1.5);
    EXPECT_EQ(cells["C3"].value("value").toDouble(), 1000);
    // A second save adds a sheet.
    ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, fOut + "/list.xlsx", options), 0);
    EXPECT_EQ(OfficeReaders::XlsxSheets(fOut + "/list.xlsx").size(), 2);
}

// A list saved as ".xls" reads in xlrd and in the office suite as the one
// saved as ".xlsx" reads in openpyxl: the sheet's name, the texts, numbers
// as numbers with their units as number formats.
TEST_F(TreeViewExportTest, AListSavedInTheExcel97FormatReadsAsTheCurrentOne)
{
    TTreeExportOptions options;
    options.Title = "Details list";
    ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, fOut + "/list.xlsx", options), 0);
    ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, fOut + "/list.xls", options), 0);
    const QJsonObject xlsx = OfficeReaders::XlsxSheets(fOut + "/list.xlsx").value("Details list").toObject();
    const QJsonObject xls = OfficeReaders::XlsSheets(fOut + "/list.xls");
    EXPECT_EQ(xls.value("order").toArray(), QJsonArray{"Details list"});
    SameWorkbookCells::Expect(xlsx, xls.value("Details list").toObject(), true);

    ASSERT_TRUE(QDir().mkpath(fOut + "/office"));
    const QString converted = OfficeReaders::OfficeConvert(fOut + "/list.xls", "xlsx", fOut + "/office");
    ASSERT_FALSE(converted.isEmpty());
    const QJsonObject office = OfficeReaders::XlsxSheets(converted);
    ASSERT_EQ(office.keys(), QStringList{"Details list"});
    SameWorkbookCells::Expect(xlsx, office.value("Details list").toObject(), false);
    const QMap<QString, QJsonObject> cells =
        SameWorkbookCells::ByRef(office.value("Details list").toObject());
    EXPECT_EQ(cells["B3"].value("value").toDouble(), 1.5);
    EXPECT_TRUE(cells["B3"].value("format").toString().contains("GB"));
    EXPECT_TRUE(cells["A1"].value("bold").toBool());
}

// An Excel 97 sheet holds 65536 rows: a longer list goes on on a further
// sheet named after the first, with its own header row.
TEST_F(TreeViewExportTest, ALongListGoesOnOnAFurtherExcel97Sheet)
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"Number"});
    constexpr int Rows = 70000;
    for (int i = 0; i < Rows; ++i)
        model.appendRow(new QStandardItem(QString::number(i)));
    TTreeViewState tree;
    tree.Model = &model;
    tree.Columns = {0};
    TTreeExportOptions options;
    options.Title = "Long";
    const QString file = fOut + "/long.xls";
    ASSERT_EQ(TTreeViewExport::ExportTreeToFile(tree, file, options), 0);
    static const char* script = R"PY(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
json.dump([{"name": s.name, "rows": s.nrows, "header": s.cell_value(0, 0), "first": s.cell_value(1, 0),
            "last": s.cell_value(s.nrows - 1, 0)} for s in book.sheets()], sys.stdout)
)PY";
    const QJsonArray sheets = QJsonDocument::fromJson(PythonReaders::Run(script, {file})).array();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0]["name"].toString(), "Long");
    EXPECT_EQ(sheets[0]["rows"].toInt(), 65536);
    EXPECT_EQ(sheets[0]["header"].toString(), "Number");
    EXPECT_EQ(sheets[0]["first"].toString(), "0"); // the first column is text
    EXPECT_EQ(sheets[1]["name"].toString(), "Long (2)");
    EXPECT_EQ(sheets[1]["header"].toString(), "Number");
    EXPECT_EQ(sheets[0]["rows"].toInt() + sheets[1]["rows"].toInt() - 2, Rows);
    EXPECT_EQ(sheets[1]["last"].toString(), QString::number(Rows - 1));
}

TEST_F(TreeViewExportTest, AppendingKeepsOneDocument)
{
    TTreeExportOptions options;
    options.Append = true;
    options.Title = "Users list <all>";
    for (const QString name : {"a.html", "a.rtf", "a.txt"}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = fOut + "/" + name;
        ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, file, options), 0);
        ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, file, options), 0);
    }
    const QByteArray html = TestEnv::readFile(fOut + "/a.html");
    EXPECT_EQ(html.count("<HTML>"), 1);
    EXPECT_EQ(html.count("</BODY></HTML>"), 1);
    EXPECT_TRUE(html.endsWith("</BODY></HTML>"));
    EXPECT_EQ(OfficeReaders::HtmlDocument(fOut + "/a.html").value("rows").toArray().size(),
              2 * Shown().size());
    const QByteArray rtf = TestEnv::readFile(fOut + "/a.rtf");
    EXPECT_EQ(rtf.count("{\\rtf1"), 1);
    EXPECT_EQ(OfficeReaders::RtfTableRows(fOut + "/a.rtf"), Shown(" ") + Shown(" "));
    // Text: the title block before each list.
    const QStringList lines = QString::fromUtf8(TestEnv::readFile(fOut + "/a.txt").mid(3)).split("\r\n");
    EXPECT_EQ(lines.count("Users list <all>"), 2);
    // A file of someone else's that does not end in the closing tags keeps
    // every byte.
    const QByteArray foreign = "<p>not closed";
    TestEnv::writeFile(fOut + "/f.html", foreign);
    ASSERT_EQ(TTreeViewExport::ExportTreeToFile(fTree, fOut + "/f.html", options), 0);
    EXPECT_TRUE(TestEnv::readFile(fOut + "/f.html").startsWith(foreign));
}

TEST_F(TreeViewExportTest, RowFiltersAndFailures)
{
    QSet<QPair<int, int>> selected{{1, -1}};
    fTree.IsSelected = [&](const QModelIndex& pIndex) {
        return selected.contains({pIndex.row(), pIndex.parent().isValid() ? pIndex.parent().row() : -1});
    };
    fTree.IsExpanded = [](const QModelIndex&) { return false; };
    TTreeExportOptions options;
    options.SelectedOnly = true;
    EXPECT_EQ(TTreeViewExport::Rows(fTree, options).size(), 2); // the row and its child
    options.ExpandedOnly = true;
    EXPECT_EQ(TTreeViewExport::Rows(fTree, options).size(), 1); // the child is hidden
    options = {};
    options.CheckedOnly = true;
    fModel.item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(TTreeViewExport::Rows(fTree, options).size(), 1);
    fTree.Columns.clear();
    EXPECT_EQ(TTreeViewExport::ExportTreeToText(fTree, {}), QString());

    fTree.Columns = {0};
    // A folder that cannot be made: its parent is a file.
    const QString blocked = TestEnv::writeFile(fOut + "/plain-file", "x") + "/sub";
    for (const QString& path : {QString("/dev/full"), blocked + "/x.csv", blocked + "/x.html",
                                blocked + "/x.rtf", blocked + "/x.xlsx"})
        EXPECT_NE(TTreeViewExport::ExportTreeToFile(fTree, path, {}), 0) << path.toStdString();
    // A workbook that cannot be carried stays as it was.
    const QString garbage = TestEnv::writeFile(fOut + "/bad.xlsx", "no workbook");
    EXPECT_NE(TTreeViewExport::ExportTreeToFile(fTree, garbage, {}), 0);
    EXPECT_EQ(TestEnv::readFile(garbage), "no workbook");
}

// Each failed workbook write gives its own error number: a full disk, a
// refused folder and a missing one are told apart; a workbook that cannot
// be read stays 123.
TEST_F(TreeViewExportTest, AFailedWorkbookWriteGivesItsOwnErrorNumber)
{
    fTree.Columns = {0};
    const QString full = fOut + "/full.xlsx";
    ASSERT_TRUE(QFile::link("/dev/full", full));
    // Root may write into any folder but not into the kernel's.
    const QString refused = ::geteuid() == 0 ? QStringLiteral("/sys") : fOut + "/refused";
    if (::geteuid() != 0) {
        ASSERT_TRUE(QDir().mkpath(refused));
        QFile::setPermissions(refused, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString blocked = TestEnv::writeFile(fOut + "/plain-file", "x") + "/sub";
    struct TCase {
        QString File;
        int Code;
    };
    for (const TCase& c :
         {TCase{full, 112}, TCase{refused + "/list.xlsx", 5}, TCase{blocked + "/list.xlsx", 3},
          TCase{TestEnv::writeFile(fOut + "/old.xls", "no workbook"), 123}})
        EXPECT_EQ(TTreeViewExport::ExportTreeToFile(fTree, c.File, {}), c.Code) << c.File.toStdString();
    EXPECT_TRUE(QFileInfo(full).isSymLink());
    EXPECT_FALSE(QFile::exists(refused + "/list.xlsx"));
    if (::geteuid() != 0)
        QFile::setPermissions(refused, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A saved list's names that a spreadsheet would take for formulas stay
// texts (a single quote in front); the program's own numbers, a negative
// size change too, stay numbers; a copy keeps the names as shown.
TEST_F(TreeViewExportTest, NamesThatLookLikeFormulasStayTextsInSavedLists)
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"Name", "Change"});
    const QStringList guarded = {"=1+2", "=HYPERLINK(\"#x\",\"y\")", "+1+2", "-x", "@SUM(A1)", "\tx", "\rx"};
    const QStringList plain = {"a=b", "x-1", " =1"};
    for (const QString& name : guarded + plain)
        model.appendRow({new QStandardItem(name), new QStandardItem("-1.5 GB")});
    TTreeViewState tree;
    tree.Model = &model;
    tree.Columns = {0, 1};
    for (const QString& separator : {QStringLiteral(";"), QStringLiteral("\t")}) {
        const QString file = fOut + (separator == ";" ? "/names.csv" : "/names.txt");
        TTreeExportOptions options;
        options.Separator = separator;
        ASSERT_EQ(TTreeViewExport::ExportTreeToFile(tree, file, options), 0);
        const QList<QStringList> rows = PythonReaders::CsvRows(file, separator);
        ASSERT_EQ(rows.size(), guarded.size() + plain.size() + 1);
        for (int i = 0; i < guarded.size() + plain.size(); ++i) {
            const QString name = (guarded + plain)[i];
            EXPECT_EQ(rows[i + 1][0], i < guarded.size() ? "'" + name : name) << i;
            EXPECT_EQ(rows[i + 1][1], "-1.5 GB") << i;
        }
        EXPECT_TRUE(TestEnv::readFile(file).contains(separator.toUtf8() + "-1.5 GB\r\n"));
    }
    EXPECT_TRUE(TTreeViewExport::ExportTreeToText(tree, {}).contains("\r\n=1+2"));

    // A workbook holds them as texts, and a name that holds the format's own
    // character escape is escaped in its turn, so that it is not read as "A".
    model.appendRow({new QStandardItem("_x0041_"), new QStandardItem("-1.5 GB")});
    const QString book = fOut + "/names.xlsx";
    ASSERT_EQ(TTreeViewExport::ExportTreeToFile(tree, book, {}), 0);
    QProcess unzip;
    unzip.start("unzip", {"-p", book, "xl/sharedStrings.xml"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_TRUE(unzip.readAllStandardOutput().contains("<t>_x005F_x0041_</t>"));
    TXlsxWorkbook read;
    QString error;
    ASSERT_TRUE(TXlsxWorkbookReader::Read(book, read, error)) << error.toStdString();
    const TXlsxSheet& sheet = *read.Sheets.front();
    for (int i = 0; i < model.rowCount(); ++i) {
        const TXlsxCell* cell = sheet.FindCell(quint32(i + 1), 0);
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->Kind, TXlsxCell::ckString) << i;
        EXPECT_EQ(cell->Text, model.item(i)->text()) << i;
    }
}
