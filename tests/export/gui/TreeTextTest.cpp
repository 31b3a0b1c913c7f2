// The tree as text on the clipboard, read back by Python's csv module.
#include "AwkwardNameTree.h"
#include "PythonReaders.h"
#include "ReportTreeFixture.h"
#include "ScannedTree.h"
#include "TreeTextExport.h"

#include "FileCollectionHM.h"
#include "FileNames.h"
#include "ProgressControl.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// A progress that the user cancels once it was stepped that often.
class TCancelAfter : public IKovProgressControl {
public:
    explicit TCancelAfter(int pSteps) : fLimit(pSteps) {}
    int GetMax() const override { return Max; }
    void SetMax(int pValue) override { Max = pValue; }
    void SetCaption(const QString& pCaption) override { Caption = pCaption; }
    void StepIt() override { ++Steps; }
    void StepIt(int, const QString&, const QString&) override {}
    void StepBy(int) override {}
    void Show() override {}
    void Close() override { Closed = true; }
    // Only the StepIt without arguments counts; the other step calls are ignored. With a limit of
    // 3 this turns true at the third step and stays so.
    bool IsCancelled() const override { return Steps >= fLimit; }
    int Max = 0;
    int Steps = 0;
    bool Closed = false;
    QString Caption;

private:
    int fLimit;
};

QString Clipboard()
{
    return QGuiApplication::clipboard()->text();
}

// Takes the text through a UTF-8 file into Python's reader, so the quoting is judged by a parser
// other than the program's own. A reader error fails the test but still returns the rows, hence
// the size checks in the callers.
QList<QStringList> ReadBack(const QString& pText, const QString& pSeparator)
{
    const QString file = TestEnv::makeTempDir("readback") + "/copied.txt";
    TestEnv::writeFile(file, pText.toUtf8());
    QString error;
    const QList<QStringList> rows = PythonReaders::CsvRows(file, pSeparator, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QFile::remove(file);
    return rows;
}

} // namespace

// The awkward names scanned into a database: folders and their files.
class TreeTextOfScannedTree : public ::testing::Test {
protected:
    // Runs once for the suite, since the tests only read the scan. The scan needs the folder that
    // fNames made, so TearDownTestSuite deletes in the reverse order.
    static void SetUpTestSuite()
    {
        fOptions = new TProgramOptionsGuard();
        fNames = new TAwkwardNameTree();
        fScan = new TScannedTree(fNames->Top());
    }
    static void TearDownTestSuite()
    {
        delete fScan;
        delete fNames;
        delete fOptions;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a scan
        // that failed.
        ASSERT_TRUE(fScan->Error().isEmpty()) << fScan->Error().toStdString();
        // The text medium shows the name and the size.
        TViewTypeColumns& columns = *TGlobalOptionsHM::Instance()->fColumns;
        // Positions 0 and 1 belong to name and size; the hidden columns follow from 2.
        int hidden = 2;
        for (TColumn* column : columns.AllColumns()) {
            TColumnInfo& info = column->Media().GetItem(cmText);
            info.Visible = column->ViewType() == vt_Name || column->ViewType() == vt_Size;
            info.Order = column->ViewType() == vt_Name ? 0 : column->ViewType() == vt_Size ? 1 : hidden++;
        }
        columns.InvalidateColumnOrder();
    }

    static TProgramOptionsGuard* fOptions;
    static TAwkwardNameTree* fNames;
    static TScannedTree* fScan;
};
TProgramOptionsGuard* TreeTextOfScannedTree::fOptions = nullptr;
TAwkwardNameTree* TreeTextOfScannedTree::fNames = nullptr;
TScannedTree* TreeTextOfScannedTree::fScan = nullptr;

TEST_F(TreeTextOfScannedTree, EveryFolderAndFileReadsBackRowByRowWithTheExportsSeparator)
{
    TGlobalOptionsHM& options = *TGlobalOptionsHM::Instance();

    for (const QString& separator : {QString("\t"), QString(";"), QString(",")}) {
        SCOPED_TRACE(separator.toStdString());
        TMediaSettings& text = options.fMedia->Settings(cmText);
        text.fIncludeHeader = false;
        // Whole branches are needed because the row count below expects every entry, whatever the
        // tree shows as collapsed.
        text.SetExportFullBranch(true);
        text.fSizeUnit = suByte;
        text.fIncludeUnits = false;
        text.SetListSeparator(separator);
        // Emptied in each round, so that text left from the previous separator can't pass for a
        // new copy.
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(TTreeTextExport::CopyNodeTextToClipboard(fScan->Top(), nullptr, true));
        const QList<QStringList> rows = ReadBack(Clipboard(), separator);
        // Guards the direct access to rows 0 and 1. The caption line ends with a separator, which
        // the reader returns as an empty third field; the data rows have no such field.
        ASSERT_GT(rows.size(), 2);
        // The captions, each followed by the separator.
        EXPECT_EQ(rows[0], (QStringList{"Name", "Size", ""}));
        // The top folder, then every folder and file once.
        EXPECT_EQ(rows.size(), 2 + fNames->Entries().size());
        // Kept apart because a folder and the file inside it can bear the same name, and one map
        // would let the later row overwrite the earlier.
        QMap<QString, QString> folders, files;
        for (int i = 1; i < rows.size(); ++i) {
            // A name holding the separator would give a third field here if it were not quoted.
            ASSERT_EQ(rows[i].size(), 2) << rows[i].join('|').toStdString();
            // Thousands commas are taken out, so "1,100" and "1100" compare equal whether or not
            // the export grouped the digits.
            const QString size = QString(rows[i][1]).remove(u',');
            // A folder's own files follow its line at once.
            if (i + 1 < rows.size() && rows[i + 1][0] == rows[i][0])
                folders[rows[i][0]] = size;
            else
                files[rows[i][0]] = size;
        }
        EXPECT_EQ(rows[1][0], fNames->Top() + "/");
        for (const QByteArray& raw : TAwkwardNameTree::Names()) {
            const QString name = FileNames::ForDisplay(FileNames::Decode(raw));
            // The position of a name gives its sizes. Index 2 means 1200 for the folder and for
            // the file of that name in it, and 12 for the "file ..." entry. A lost row reads as an
            // empty string from the map and fails the comparison.
            const int index = TAwkwardNameTree::Names().indexOf(raw);
            EXPECT_EQ(files.value(name), QString::number(1000 + 100 * index)) << name.toStdString();
            EXPECT_EQ(files.value("file " + name), QString::number(10 + index)) << name.toStdString();
            EXPECT_EQ(folders.value(name), QString::number(1000 + 100 * index)) << name.toStdString();
        }
        EXPECT_EQ(files.value("leaf.txt"), "4096");
    }
}

TEST_F(TreeTextOfScannedTree, AFilesNodeOnItsOwnGivesItsFiles)
{
    TBaseDataHM* files = fScan->Top()->FilesNode();
    ASSERT_TRUE(files);
    ASSERT_EQ(files->GetHierarchicalObjectType(), htFileCollection);
    // These settings are passed in directly, so the separator and header choice don't depend on
    // what another test left in the program's options.
    TMediaSettings settings(cmText);
    settings.fIncludeHeader = false;
    settings.SetListSeparator("\t");
    QString text;
    ASSERT_TRUE(TTreeTextExport::ExportNodeAsText(files, settings, nullptr, text, true));
    const QList<QStringList> rows = ReadBack(text, "\t");
    QStringList names;
    // The first row holds the captions, which come even without the header block; the files node
    // itself has no row.
    for (const QStringList& row : rows.mid(1))
        names << row.value(0);
    QStringList expected;
    for (const QByteArray& raw : TAwkwardNameTree::Names())
        expected << "file " + FileNames::ForDisplay(FileNames::Decode(raw));
    // Both lists are sorted, because only the set of names matters here and not the order of the
    // export.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST_F(TreeTextOfScannedTree, TheFilesOfSelectedGroupsReadBackWithTheirPaths)
{
    // An apostrophe, a semicolon and a quote: the semicolon collides with the first separator
    // tried, and the quote has to be doubled under both.
    const QStringList wanted{"file it's", "file semi;colon", "file dq\"name"};
    for (const QString& separator : {QString(";"), QString("\t")}) {
        SCOPED_TRACE(separator.toStdString());
        ASSERT_TRUE(TTreeTextExport::CopyGroupedDataFilesToClipboard(fScan->Top(), vt_Name, wanted, separator,
                                                                     nullptr));
        const QList<QStringList> rows = ReadBack(Clipboard(), separator);
        // The captions and one row for each of the three wanted names; other files in the tree
        // must not appear. Unlike the tree copy, this caption row has no trailing separator, so it
        // reads back as five fields and no empty sixth.
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0], (QStringList{"Full Path", "Size", "Last Accessed", "Last Modified", "Owner"}));
        QStringList paths;
        for (const QStringList& row : rows.mid(1)) {
            ASSERT_EQ(row.size(), 5);
            paths << row[0];
        }
        paths.sort();
        QStringList expected;
        for (const QString& name : wanted)
            expected << fNames->Top() + "/" + name;
        expected.sort();
        EXPECT_EQ(paths, expected);
    }
    // Nothing to read without a folder.
    QString text;
    EXPECT_FALSE(TTreeTextExport::GroupedDataFilesText(nullptr, vt_Name, wanted, ";", nullptr, text));
}

class TreeTextTest : public TReportTreeFixture {
protected:
    void SetUp() override
    {
        // The base has to run first: it creates the options guard, and only after that may the
        // columns and media settings be changed.
        TReportTreeFixture::SetUp();
        ShowColumns(cmText, {vt_Name, vt_Size});
        TMediaSettings& text = Media(cmText);
        text.fIncludeHeader = false;
        text.fSizeUnit = suByte;
        text.fIncludeUnits = false;
        text.SetListSeparator("\t");
    }
    QStringList Lines(TMediaType pMedium = cmText)
    {
        QString text;
        EXPECT_TRUE(TTreeTextExport::ExportNodeAsText(Top(), pMedium, nullptr, text, false));
        EXPECT_TRUE(text.endsWith("\r\n"));
        QStringList lines = text.split("\r\n");
        // The text ends with a line break, so the split leaves an empty last piece: "a\r\nb\r\n"
        // gives "a", "b" and "".
        lines.removeLast();
        return lines;
    }
};

TEST_F(TreeTextTest, ACollapsedFolderIsOneLineUnlessTheMediumCopiesWholeBranches)
{
    TFolderDataHM* closed = Folder(Top(), "closed", 10);
    Folder(closed, "inside", 5);
    TFolderDataHM* open = Folder(Top(), "open", 7);
    Folder(open, "shown", 7);
    Collapse(closed);
    // The same tree is exported both ways, so only the branch setting can make "inside" appear.
    // "shown" comes out in both, as its parent was not collapsed.
    for (bool whole : {false, true}) {
        Media(cmText).SetExportFullBranch(whole);
        QStringList names;
        for (const QString& line : Lines().mid(1))
            names << line.section('\t', 0, 0);
        const QStringList expected = whole ? QStringList{"/srv/data", "closed", "inside", "open", "shown"}
                                           : QStringList{"/srv/data", "closed", "open", "shown"};
        EXPECT_EQ(names, expected) << whole;
    }
}

TEST_F(TreeTextTest, TheHeaderEndsWithASeparatorAndEveryLineHasAFieldPerColumn)
{
    Folder(Top(), "", 3); // an empty first value still takes its field
    for (const QString& separator : {QString("\t"), QString(";")}) {
        Media(cmText).SetListSeparator(separator);
        const QStringList lines = Lines();
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], "Name" + separator + "Size" + separator);
        // The empty name leaves nothing before the separator, yet the size stays in the second
        // field.
        EXPECT_EQ(lines[2], separator + "3");
        // The captions are skipped because their trailing separator gives them two, while a data
        // line with two columns has one.
        for (const QString& line : lines.mid(1))
            EXPECT_EQ(line.count(separator), 1) << line.toStdString();
    }
}

// Names go out in their display form: a tab or a line break in a name is
// "\xHH", so no name breaks a line or a field; a quote is quoted.
TEST_F(TreeTextTest, ValuesHoldingAQuoteAreQuotedAndControlCharactersEscaped)
{
    // The separator is a tab here, so the semicolon needs no quotes. The name with a tab needs
    // none either, since the escaped form no longer holds a real tab; only the quote leads to
    // quoting and is doubled.
    struct {
        QString Name;
        QString Field;
    } const cases[] = {{"plain", "plain"},
                       {"tab\there", "tab\\x09here"},
                       {"say \"hi\"", "\"say \"\"hi\"\"\""},
                       {"two\r\nlines", "two\\x0D\\x0Alines"},
                       {"semi;colon", "semi;colon"}};
    for (const auto& c : cases) {
        TFolderDataHM* folder = Folder(Top(), c.Name, 1);
        // Gives the line of a single element, without captions and without a line break at its
        // end.
        EXPECT_EQ(TTreeTextExport::ElementExportLine(folder, cmText, false), c.Field + "\t1")
            << c.Name.toStdString();
    }
}

TEST_F(TreeTextTest, ACancelledCopyReturnsFalseAndCopiesWhatWasBuilt)
{
    for (int i = 0; i < 5; ++i)
        Folder(Top(), QString("f%1").arg(i), 1);
    // The steps for the top folder, "f0" and "f1" reach the limit of 3, so "f2" to "f4" are never
    // written.
    TCancelAfter progress(3);
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(TTreeTextExport::CopyNodeTextToClipboard(Top(), &progress, false));
    EXPECT_TRUE(progress.Closed);
    // The top folder and its five children; the maximum covers the whole tree even though the copy
    // stops early.
    EXPECT_EQ(progress.Max, 6);
    EXPECT_EQ(progress.Caption, "Harrowmere - Export to Clipboard");
    const QStringList lines = Clipboard().split("\r\n", Qt::SkipEmptyParts);
    // The top folder shows 5, the sum of five folders of size 1, although only two of them made it
    // into the text.
    EXPECT_EQ(lines, (QStringList{"Name\tSize\t", "/srv/data\t5", "f0\t1", "f1\t1"}));

    // Six steps can't reach 1000, so this copy runs to its end and has seven line breaks: one for
    // the captions and six for the folders.
    TCancelAfter never(1000);
    EXPECT_TRUE(TTreeTextExport::CopyNodeTextToClipboard(Top(), &never, false));
    EXPECT_EQ(Clipboard().count("\r\n"), 7);
}

TEST_F(TreeTextTest, TheMediumsUnitHoldsForTheCopyAndTheProgramsUnitComesBack)
{
    Folder(Top(), "big", 3 * 1048576);
    // Differs from the medium's unit on purpose: if the export left its own unit behind, the check
    // after it would find suMega.
    Options().SetSizeUnit(suKilo);
    Media(cmText).fSizeUnit = suMega;
    Media(cmText).fIncludeUnits = true;
    const QStringList lines = Lines();
    // Accepts "3 MB" as well as "3.00 MB", so the number of decimals is left open.
    EXPECT_TRUE(QRegularExpression("^big\t3(\\.0+)? MB$").match(lines[2]).hasMatch())
        << lines[2].toStdString();
    EXPECT_EQ(Options().SizeUnit(), suKilo);
    // The export must also clear its mark on the root data, or the root would still count as being
    // exported.
    EXPECT_FALSE(fRoot->StateBits().Contains(rsExporting));
}

TEST_F(TreeTextTest, TheHeaderBlockNamesTheProgramAndThePath)
{
    Media(cmText).fIncludeHeader = true;
    const QStringList lines = Lines();
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("Harrowmere Report ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "/srv/data");
    EXPECT_EQ(lines[3], "Name\tSize\t");

    // The title template's variables are expanded, never the path's text.
    qputenv("HM_REPORT_OWNER", "ops");
    Options().fReportTitle = "%HM_REPORT_OWNER%: %PATH%";
    // fTop may be used directly because the first call of Lines has already made the folder
    // through Top. The path now looks like a variable itself, so expanding the finished title once
    // more would wrongly turn it into "ops".
    fTop->SetRootFolderPathFromXML("/srv/%HM_REPORT_OWNER%");
    EXPECT_EQ(Lines()[1], "ops: /srv/%HM_REPORT_OWNER%");
    // Removed again, as the environment is shared by the tests that run later in this process.
    qunsetenv("HM_REPORT_OWNER");
}

TEST_F(TreeTextTest, GroupingIsLeftOutWhereItCouldBeTakenForAnotherSeparator)
{
    TFolderDataHM* big = Folder(Top(), "big", 1234567);
    // Grouping is dropped when the thousands mark equals the decimal mark, or equals the list
    // separator of the CSV medium. With ';' as separator the comma is unambiguous again, so
    // 1234567 goes out as "1,234,567".
    struct {
        QChar Decimal, Thousands;
        TMediaType Medium;
        QString Separator, Size;
    } const cases[] = {{'.', ',', cmText, "\t", "1,234,567"},
                       {',', ',', cmText, "\t", "1234567"},
                       {'.', ',', cmCSV, ",", "1234567"},
                       {'.', ',', cmCSV, ";", "1,234,567"}};
    for (const auto& c : cases) {
        TFormatSettings locale = TFormatSettings::Invariant();
        locale.DecimalSeparator = c.Decimal;
        locale.ThousandSeparator = c.Thousands;
        SetFormatSettings(locale);
        // Repeated per case, since SetUp prepared the columns and units of cmText only, and two
        // cases use cmCSV.
        ShowColumns(c.Medium, {vt_Name, vt_Size});
        TMediaSettings& media = Media(c.Medium);
        media.fSizeUnit = suByte;
        media.fIncludeUnits = false;
        media.SetListSeparator(c.Separator);
        EXPECT_EQ(TTreeTextExport::ElementExportLine(big, c.Medium, false), "big" + c.Separator + c.Size)
            << c.Separator.toStdString() << " " << QString(c.Decimal).toStdString();
        // Leaving the grouping out must not alter the global settings; TearDown later brings back
        // those from before the test.
        EXPECT_EQ(FormatSettings().ThousandSeparator, c.Thousands); // the process keeps its settings
    }
}
