// The printed tree report, read back from its PDF with poppler's tools.
#include "AwkwardNameTree.h"
#include "ReportTemplates.h"
#include "ReportTreeFixture.h"
#include "ScannedTree.h"

#include "FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

struct TWord {
    int Page = 0;
    double X = 0;
    double Y = 0;
    QString Text;
};

// The words of every page as pdftotext places them (points from the top left).
QList<TWord> WordsOf(const QString& pPdf)
{
    QProcess process;
    process.start("pdftotext", {"-bbox", pPdf, "-"});
    EXPECT_TRUE(process.waitForFinished(60000));
    QXmlStreamReader xml(process.readAllStandardOutput());
    QList<TWord> words;
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page"))
            ++page;
        else if (xml.name() == QLatin1String("word")) {
            TWord word;
            word.Page = page;
            word.X = xml.attributes().value("xMin").toDouble();
            word.Y = xml.attributes().value("yMin").toDouble();
            word.Text = xml.readElementText();
            words.append(word);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return words;
}

const TWord* Find(const QList<TWord>& pWords, const QString& pText, int pPage = 0)
{
    for (const TWord& word : pWords)
        if (word.Text == pText && (pPage == 0 || word.Page == pPage))
            return &word;
    return nullptr;
}

// Report units (1/96 inch) in points.
constexpr double Points(double pUnits)
{
    return pUnits * 72.0 / 96.0;
}

} // namespace

class PrintedReportTest : public TReportTreeFixture {
protected:
    void SetUp() override
    {
        TReportTreeFixture::SetUp();
        ShowColumns(cmPrinter, {vt_Name, vt_Size, vt_Files});
        Media(cmPrinter).fSizeUnit = suByte;
        Media(cmPrinter).fIncludeUnits = false;
    }
    QString SavePdf(const QString& pName = "tree.pdf")
    {
        const QString path = fDir + "/" + pName;
        EXPECT_TRUE(THRMPrinterExport::SaveTreeReportAsPDF(Top(), fRoot.get(), path))
            << fPresenter->Texts.join("\n").toStdString();
        return path;
    }
    std::unique_ptr<TBandReport> Built()
    {
        auto report = ReportTemplates::CreateTreeReport();
        EXPECT_TRUE(THRMPrinterExport::BuildTreeReport(*report, Top(), fRoot.get()));
        return report;
    }
    // The texts of the name column, row by row, over all pages.
    static QStringList RowNames(const TBandReport& pReport)
    {
        QStringList names;
        for (const auto& page : pReport.Pages())
            for (const TPlacedBand& band : page)
                for (const TReportObject& object : band.Objects)
                    if (object.Name == "Memo1")
                        names << object.Text;
        return names;
    }
};

TEST_F(PrintedReportTest, ThePdfIsA4WithTitleHeadersAndRowsIndentedPerLevel)
{
    TFolderDataHM* alpha = Folder(Top(), "alpha", 4000);
    TFolderDataHM* deep = Folder(alpha, "deeper", 3000);
    Folder(deep, "deepest", 2000);
    TFolderDataHM* many = Folder(Top(), "many", 0);
    // Enough rows for a second page.
    for (int i = 0; i < 80; ++i)
        Folder(many, QString("row%1").arg(i, 2, 10, QChar('0')), 100 + i);

    const QString pdf = SavePdf();
    const QString info = Run("pdfinfo", {pdf});
    EXPECT_TRUE(
        info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();

    const QList<TWord> words = WordsOf(pdf);
    // Title band on the first page only, above the column captions.
    const TWord* title = Find(words, "Report:", 1);
    ASSERT_TRUE(title);
    EXPECT_FALSE(Find(words, "Report:", 2));
    EXPECT_TRUE(Find(words, "/srv/data", 1));
    EXPECT_TRUE(Find(words, "This", 1) && Find(words, "Folder:", 1));
    // Captions in column order, on every page.
    for (int page : {1, 2}) {
        const TWord* name = Find(words, "Name", page);
        const TWord* size = Find(words, "Size", page);
        const TWord* files = Find(words, "Files", page);
        ASSERT_TRUE(name && size && files) << page;
        EXPECT_LT(name->X, size->X);
        EXPECT_LT(size->X, files->X);
        EXPECT_NEAR(name->X,
                    Points(TBandReport::Margin + ReportTemplates::ColumnsStart + TBandReport::TextPadding),
                    1.0);
        if (page == 1) {
            EXPECT_LT(title->Y, name->Y);
        }
    }
    // Rows in tree order, each level 15 units further right.
    const QStringList order{"/srv/data", "alpha", "deeper", "deepest", "many", "row00", "row79"};
    double lastY = -1;
    int lastPage = 1;
    const double left =
        Points(TBandReport::Margin + ReportTemplates::ColumnsStart + TBandReport::TextPadding);
    const TWord* top = nullptr;
    for (const TWord& word : words)
        if (word.Text == "/srv/data" && word.Page == 1 && std::abs(word.X - left) < 0.5)
            top = &word; // the row, not the title's path or the footer's
    ASSERT_TRUE(top);
    const QMap<QString, int> depth{{"alpha", 1}, {"deeper", 2}, {"deepest", 3},
                                   {"many", 1},  {"row00", 2},  {"row79", 2}};
    for (const QString& name : order.mid(1)) {
        const TWord* row = Find(words, name);
        ASSERT_TRUE(row) << name.toStdString();
        EXPECT_NEAR(row->X - top->X, Points(ReportTemplates::LevelIndent) * depth[name], 0.5)
            << name.toStdString();
        EXPECT_TRUE(row->Page > lastPage || row->Y > lastY) << name.toStdString();
        lastPage = row->Page;
        lastY = row->Y;
    }
    EXPECT_EQ(Find(words, "row00")->Page, 1);
    EXPECT_EQ(Find(words, "row79")->Page, 2);
    // Sizes in the size column, right of the names.
    const TWord* size = Find(words, "9,000");
    ASSERT_TRUE(size);
    EXPECT_GT(size->X, Find(words, "Size", 1)->X - 60);
    // The footer counts the pages.
    EXPECT_TRUE(Run("pdftotext", {"-f", "2", "-l", "2", pdf, "-"}).contains("Page 2 of 2"));

    // A page image for people to look at.
    QDir().mkpath(HM_SCREENSHOT_DIR);
    Run("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf,
                     QString(HM_SCREENSHOT_DIR) + "/printed-tree-report"});
    EXPECT_TRUE(QFileInfo(QString(HM_SCREENSHOT_DIR) + "/printed-tree-report.png").size() > 0);
}

// Letters the font could join ("ff", "fi", "fl") stay letters: a name or a
// path copied from the PDF is the one printed.
TEST_F(PrintedReportTest, TextTakenFromThePdfHasTheNamesOwnLetters)
{
    Folder(Top(), "office_fluff", 10);
    const QString pdf = SavePdf();
    EXPECT_TRUE(Find(WordsOf(pdf), "office_fluff", 1)) << Run("pdftotext", {pdf, "-"}).toStdString();
}

TEST_F(PrintedReportTest, CollapsedFoldersPrintOneRowUnlessTheMediumExportsWholeBranches)
{
    TFolderDataHM* closed = Folder(Top(), "closed", 10);
    Folder(closed, "inside", 5);
    Folder(Top(), "open", 7);
    Collapse(closed);
    for (bool whole : {false, true}) {
        Media(cmPrinter).SetExportFullBranch(whole);
        const QStringList expected = whole ? QStringList{"/srv/data", "closed", "inside", "open"}
                                           : QStringList{"/srv/data", "closed", "open"};
        EXPECT_EQ(RowNames(*Built()), expected) << whole;
    }
}

TEST_F(PrintedReportTest, TheTitleBandFollowsTheMediumsHeaderSetting)
{
    Folder(Top(), "a", 1);
    for (bool header : {true, false}) {
        Media(cmPrinter).fIncludeHeader = header;
        auto report = Built();
        bool titled = false;
        for (const TPlacedBand& band : report->Pages()[0])
            for (const TReportObject& object : band.Objects)
                titled = titled || object.Name == "TitleMemo";
        EXPECT_EQ(titled, header);
    }
}

TEST_F(PrintedReportTest, RowsAreBoldAsTheNodesAskOnlyWhenTheOptionSaysSo)
{
    Folder(Top(), "big", 90);
    Folder(Top(), "small", 10);
    fHost.RootSize = 100;
    for (bool bold : {true, false}) {
        Options().fShowBoldInReport = bold;
        QMap<QString, bool> rows;
        const auto report = Built();
        for (const TPlacedBand& band : report->Pages()[0])
            for (const TReportObject& object : band.Objects)
                if (object.Name == "Memo1")
                    rows[object.Text] = object.Bold;
        EXPECT_EQ(rows.value("big"), bold);
        EXPECT_FALSE(rows.value("small"));
    }
}

TEST_F(PrintedReportTest, TheSortMarkerStandsRightOfTheSortedCaption)
{
    Folder(Top(), "a", 1);
    struct {
        TSortType Sort;
        const char* Marker;
        const char* Hidden;
        const char* Caption;
    } const cases[] = {{stName, "TriangleAsc", "TriangleDesc", "HeaderMemo1"},
                       {stSize, "TriangleDesc", "TriangleAsc", "HeaderMemo2"}};
    Options().SetViewType(vt_Size);
    for (const auto& c : cases) {
        Options().SetSortType(c.Sort);
        auto report = ReportTemplates::CreateTreeReport();
        ASSERT_TRUE(THRMPrinterExport::PreparePrintedReport(*report, Top(), fRoot.get()));
        const TReportObject* marker = report->FindObject(c.Marker);
        const TReportObject* caption = report->FindObject(c.Caption);
        EXPECT_TRUE(marker->Visible);
        EXPECT_FALSE(report->FindObject(c.Hidden)->Visible);
        EXPECT_GT(marker->Left, caption->Left);
        EXPECT_LE(marker->Left, caption->Left + caption->Width + 2);
        EXPECT_FALSE(report->FindObject("HeaderMemo4")->Visible);
    }
}

TEST_F(PrintedReportTest, ColumnsBeyondThePrintableWidthAreLeftOut)
{
    Folder(Top(), "a", 1);
    ShowColumns(cmPrinter, {vt_Name, vt_FullPath, vt_Size, vt_Owner, vt_LastChange, vt_LastAccess,
                            vt_CreationDate, vt_Attributes, vt_Files, vt_Folders});
    auto report = Built();
    double right = 0;
    int captions = 0;
    for (int n = 1; n <= ReportTemplates::MaxMemos; ++n)
        if (const TReportObject* caption = report->FindObject("HeaderMemo" + QString::number(n));
            caption && caption->Visible) {
            ++captions;
            right = std::max(right, caption->Left + caption->Width);
        }
    EXPECT_GT(captions, 2);
    EXPECT_LT(captions, 10);
    EXPECT_LE(right, TBandReport::PrintableWidth + 0.5);
    for (const TPlacedBand& band : report->Pages()[0])
        for (const TReportObject& object : band.Objects)
            EXPECT_LE(object.Left + object.Width, TBandReport::PrintableWidth + 0.5)
                << object.Name.toStdString();
}

TEST_F(PrintedReportTest, CaptionsAndValuesFitTheirColumnsWithoutOverlapping)
{
    Media(cmPrinter).fSizeUnit = suAuto;
    Media(cmPrinter).fIncludeUnits = true;
    ShowColumns(cmPrinter, {vt_Name, vt_Size, vt_Alloc, vt_Percent, vt_Files, vt_Folders, vt_LastChange,
                            vt_LastAccess});
    // Millions of files: the counts are wider than the columns' own widths.
    for (const char* name : {"a", "b"}) {
        TFolderDataHM* folder = Folder(Top(), name, 123456789, 4321000);
        folder->SetLastChangeDate(TKovFileTime::FromDateTime(Now()));
        folder->SetLastAccessDate(TKovFileTime::FromDateTime(Now()));
    }
    Top()->SetLastChangeDate(TKovFileTime::FromDateTime(Now()));
    // The largest rows print bold, the widest values among them.
    Options().fShowBoldInReport = true;
    fHost.RootSize = Top()->GetRealSize();
    auto report = Built();
    // The width a memo's text takes as the report paints it.
    const auto textWidth = [](const TReportObject& pMemo) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pMemo.FontPixels);
        font.setBold(pMemo.Bold);
        return QFontMetricsF(font).horizontalAdvance(pMemo.Text) + 2 * TBandReport::TextPadding;
    };
    int rows = 0;
    for (const TPlacedBand& band : report->Pages()[0]) {
        std::vector<const TReportObject*> boxes;
        for (const TReportObject& object : band.Objects)
            if (object.Kind == TReportObject::okMemo && object.Visible &&
                (object.Name.startsWith("HeaderMemo") || object.Name.startsWith("Memo")))
                boxes.push_back(&object);
        if (boxes.empty())
            continue;
        rows += boxes.front()->Name.startsWith("Memo");
        std::sort(boxes.begin(), boxes.end(), [](auto* pA, auto* pB) { return pA->Left < pB->Left; });
        for (size_t i = 0; i < boxes.size(); ++i) {
            const TReportObject& box = *boxes[i];
            SCOPED_TRACE(box.Name.toStdString() + " \"" + box.Text.toStdString() + "\"");
            EXPECT_LE(textWidth(box), box.Width);
            EXPECT_LE(box.Left + box.Width, TBandReport::PrintableWidth + 0.5);
            if (i + 1 < boxes.size()) {
                EXPECT_LE(box.Left + box.Width, boxes[i + 1]->Left + 0.01);
            }
        }
    }
    EXPECT_EQ(rows, 3);
    // The name column made room: the dates are on the page.
    const TReportObject* dates = nullptr;
    for (int n = 1; n <= ReportTemplates::MaxMemos; ++n)
        if (const TReportObject* caption = report->FindObject("HeaderMemo" + QString::number(n));
            caption && caption->Visible && caption->Text == Options().fColumns->Column(vt_LastChange).Header())
            dates = caption;
    EXPECT_TRUE(dates);
}

TEST_F(PrintedReportTest, TheHeaderNamesTheUnitsAndLeavesOutWhatIsNotKnown)
{
    Folder(Top(), "a", 20160);
    auto report = Built();
    const QString folder = report->FindObject("FolderMemo")->Text;
    EXPECT_TRUE(folder.contains("Used: 20,160 Bytes")) << folder.toStdString();
    // A report's root has no drive: no empty fields.
    const QString drive = report->FindObject("RootMemo")->Text;
    EXPECT_FALSE(drive.contains(QRegularExpression(":\\s*(    |$)"))) << drive.toStdString();
}

TEST_F(PrintedReportTest, AnAncestorWithASiblingStillToComeDrawsItsLineBesideTheRow)
{
    TFolderDataHM* a = Folder(Top(), "a", 1);
    TFolderDataHM* b = Folder(a, "b", 1);
    Folder(b, "c", 1);
    Folder(Top(), "z", 1);
    auto report = Built();
    // The row of "c": its connector, and over it the line of "a" (which has
    // "z" below it), two levels up.
    double connector = -1;
    QList<double> continuation;
    for (const TPlacedBand& band : report->Pages()[0]) {
        bool isC = false;
        for (const TReportObject& object : band.Objects)
            isC = isC || (object.Name == "Memo1" && object.Text == "c");
        for (const TReportObject& object : band.Objects) {
            if (isC && object.Name == "TreeLine1")
                connector = object.Left;
            if (object.Name == "TreeLine4")
                continuation << object.Left;
        }
    }
    ASSERT_GE(connector, 0);
    EXPECT_TRUE(continuation.contains(connector - 2 * ReportTemplates::LevelIndent));
}

// A tree deeper than the name column has room to indent, printed on both
// sides of the paper: a reader takes each row's parent from the page (the
// nearest row above on the level before) and its path from the parent's
// and the row's name. Every path comes out as the tree has it.
TEST_F(PrintedReportTest, EveryRowOfADeepTreeTellsItsParentOnBothSidesOfThePaper)
{
    // Narrow names beside many values, as a report of a disk has them.
    ShowColumns(cmPrinter,
                {vt_Name, vt_Size, vt_Alloc, vt_Percent, vt_Files, vt_Folders, vt_LastChange, vt_LastAccess});
    // The same names in different places, and a chain deeper than a page
    // can indent.
    QStringList expected{"/srv/data"};
    const auto add = [&](TFolderDataHM* pParent, const QString& pName) {
        TFolderDataHM* folder = Folder(pParent, pName, 10);
        expected << folder->GetFullPath();
        return folder;
    };
    TFolderDataHM* lib = add(Top(), "lib");
    TFolderDataHM* sdk = add(lib, "google-cloud-sdk");
    add(sdk, "bin");
    TFolderDataHM* deep = add(sdk, "lib");
    for (int level = 1; level <= 30; ++level) {
        deep = add(deep, QString("d%1").arg(level));
        add(deep, "__pycache__");
    }
    add(sdk, "platform");
    add(lib, "bin");
    add(Top(), "share");

    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        const TReportPage page = TReportPage().Turned(landscape);
        auto report = ReportTemplates::CreateTreeReport(page);
        ASSERT_TRUE(THRMPrinterExport::BuildTreeReport(*report, Top(), fRoot.get()));
        QStringList read;
        std::vector<QString> above; // the path last read on each level
        double top = -1;
        int deepest = 0;
        int continued = 0;
        for (const auto& rows : report->Pages()) {
            // Each page read alone: the report node's path is in its footer,
            // the path of its first row's parent (when that is deeper) above
            // its rows.
            above.clear();
            for (const TPlacedBand& band : rows)
                for (const TReportObject& object : band.Objects)
                    if (object.Name == "PathFooterMemo")
                        above.insert(above.begin(), object.Text);
            ASSERT_EQ(above.size(), 1u);
            for (const TPlacedBand& band : rows)
                for (const TReportObject& object : band.Objects)
                    if (object.Name == "ContinuedMemo") {
                        ++continued;
                        ASSERT_TRUE(object.Text.startsWith(above.front() + "/")) << object.Text.toStdString();
                        ASSERT_TRUE(object.Text.endsWith(" (continued)")) << object.Text.toStdString();
                        const QString path = object.Text.chopped(12).mid(above.front().size());
                        for (const QString& name : path.split('/', Qt::SkipEmptyParts))
                            above.push_back(above.back() + "/" + name);
                    }
            for (const TPlacedBand& band : rows)
                for (const TReportObject& object : band.Objects) {
                    if (object.Name != "Memo1")
                        continue;
                    if (top < 0)
                        top = object.Left;
                    const double steps = (object.Left - top) / ReportTemplates::LevelIndent;
                    const int level = int(std::lround(steps));
                    ASSERT_NEAR(steps, level, 0.01) << object.Text.toStdString();
                    ASSERT_LE(level, int(above.size())) << object.Text.toStdString();
                    above.resize(size_t(level));
                    above.push_back(level == 0 ? object.Text : above.back() + "/" + object.Text);
                    read << above.back();
                    deepest = std::max(deepest, level);
                    // The name keeps room to be read, wrapped where it is long.
                    EXPECT_GE(object.Width, 60) << object.Text.toStdString();
                }
        }
        EXPECT_EQ(read, expected);
        // Pages began below their first row's parent.
        EXPECT_GT(continued, 0);
        // Levels are kept as deep as the names have room: more than three
        // upright, more again across.
        EXPECT_GT(deepest, landscape ? 6 : 3);
        EXPECT_LT(deepest, 33);

        // The PDF shows the levels as laid out: each level's name a step
        // further in, the deepest ones as a path from their ancestor there.
        const QString pdf = fDir + (landscape ? "/deep-across.pdf" : "/deep.pdf");
        ASSERT_TRUE(THRMPrinterExport::SaveTreeReportAsPDF(Top(), fRoot.get(), pdf, page));
        const QList<TWord> words = WordsOf(pdf);
        const TWord* first = Find(words, "lib");
        ASSERT_TRUE(first);
        // "d1" stands on level 4, below "lib" on level 3.
        for (int level = 2; level < deepest; ++level) {
            if (level == 3)
                continue;
            // A long name wraps: its first line starts where the row does.
            const TWord* word = Find(words, QString("d%1").arg(level - 3));
            for (const TWord& each : words)
                if (level == 2 && !word && each.Text.startsWith("google-"))
                    word = &each;
            ASSERT_TRUE(word) << level;
            EXPECT_NEAR(word->X - first->X, Points(ReportTemplates::LevelIndent) * (level - 1), 0.5) << level;
        }
        bool path = false;
        for (const TWord& word : words)
            path = path || word.Text.startsWith(QString("d%1/d%2").arg(deepest - 3).arg(deepest - 2));
        EXPECT_TRUE(path) << Run("pdftotext", {pdf, "-"}).toStdString();
        if (!landscape) {
            QDir().mkpath(HM_SCREENSHOT_DIR);
            Run("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf,
                             QString(HM_SCREENSHOT_DIR) + "/printed-tree-report-deep"});
        }
    }
}

TEST_F(PrintedReportTest, AFileThatCannotBeWrittenGivesTheErrorAndFalse)
{
    Folder(Top(), "a", 1);
    const QString existing = fDir + "/kept.pdf";
    TestEnv::writeFile(existing, "old");
    for (const QString& path : {fDir + "/missing/report.pdf", QString("/dev/full")}) {
        fPresenter->Texts.clear();
        EXPECT_FALSE(THRMPrinterExport::SaveTreeReportAsPDF(Top(), fRoot.get(), path)) << path.toStdString();
        ASSERT_EQ(fPresenter->Texts.size(), 1) << path.toStdString();
        EXPECT_TRUE(fPresenter->Texts[0].contains("An error occurred while saving file \"" + path + "\"."))
            << fPresenter->Texts[0].toStdString();
    }
    EXPECT_TRUE(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile());
    EXPECT_TRUE(THRMPrinterExport::SaveTreeReportAsPDF(Top(), fRoot.get(), existing));
    EXPECT_TRUE(TestEnv::readFile(existing).startsWith("%PDF"));
}

// The awkward names scanned into a database, printed whole.
TEST(PrintedReportOfScannedTree, EveryNameIsPrintedAsTheProgramShowsIt)
{
    TProgramOptionsGuard options;
    TAwkwardNameTree names;
    TScannedTree scan(names.Top());
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
    TMediaSettings& printer = TGlobalOptionsHM::Instance()->fMedia->Settings(cmPrinter);
    printer.SetExportFullBranch(true);
    const QString dir = TestEnv::makeTempDir("scanned-report");
    const QString pdf = dir + "/scanned.pdf";
    THRMPrinterExport::DropPrinterColumns();
    ASSERT_TRUE(THRMPrinterExport::SaveTreeReportAsPDF(scan.Top(), scan.Root(), pdf));
    QProcess process;
    process.start("pdftotext", {"-raw", pdf, "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    // One printed line per name: control characters become blanks.
    const QString text = QString::fromUtf8(process.readAllStandardOutput()).simplified();
    for (const QByteArray& raw : TAwkwardNameTree::Names()) {
        QString shown = FileNames::ForDisplay(FileNames::Decode(raw));
        shown.replace(QRegularExpression("[\\t\\r\\n]"), " ");
        shown.remove(QChar(0xFEFF)); // invisible: text extraction may drop it
        EXPECT_TRUE(text.contains(shown.simplified())) << shown.toStdString();
    }
    EXPECT_TRUE(text.contains("deeper"));
    QDir().mkpath(HM_SCREENSHOT_DIR);
    QProcess::execute("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf,
                                   QString(HM_SCREENSHOT_DIR) + "/printed-tree-report-awkward-names"});
    THRMPrinterExport::DropPrinterColumns();
    QDir(dir).removeRecursively();
}

// A scanned branch printed whole: each folder's "Folders" cell is its count
// of live sub-folders, also for folders whose count nobody read before.
TEST(PrintedReportOfScannedTree, EachFolderPrintsItsSubFolderCount)
{
    TProgramOptionsGuard options;
    const QString top = TestEnv::makeTempDir("counted");
    // A file in each folder: empty folders may be hidden.
    for (const char* path : {"a/a1", "a/a2/a21", "b"}) {
        QDir().mkpath(top + "/" + path);
        for (QString folder = path; !folder.isEmpty(); folder = folder.section(u'/', 0, -2))
            TestEnv::writeFile(top + "/" + folder + "/file", "data");
    }
    TScannedTree scan(top);
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
    TGlobalOptionsHM* program = TGlobalOptionsHM::Instance();
    program->fMedia->Settings(cmPrinter).SetExportFullBranch(true);
    program->fMedia->Settings(cmPrinter).fUseDetailsViewColumns = false;
    const QList<TViewType> shown{vt_Name, vt_Folders};
    int hidden = int(shown.size());
    for (TColumn* column : program->fColumns->AllColumns()) {
        TColumnInfo& info = column->Media().GetItem(cmPrinter);
        const qsizetype at = shown.indexOf(column->ViewType());
        info.Visible = at >= 0;
        info.Order = at >= 0 ? int(at) : hidden++;
    }
    program->fColumns->InvalidateColumnOrder();
    THRMPrinterExport::DropPrinterColumns();

    auto report = ReportTemplates::CreateTreeReport();
    ASSERT_TRUE(THRMPrinterExport::BuildTreeReport(*report, scan.Top(), scan.Root()));
    QMap<QString, QString> counts;
    for (const auto& page : report->Pages())
        for (const TPlacedBand& band : page) {
            QString name, count;
            for (const TReportObject& object : band.Objects) {
                if (object.Name == "Memo1")
                    name = object.Text.trimmed();
                else if (object.Name == "Memo2")
                    count = object.Text.trimmed();
            }
            if (!name.isEmpty())
                counts[name] = count;
        }
    // The files nodes' rows aside.
    const QMap<QString, QString> expected{{scan.Top()->GetName().trimmed(), "5"},
                                          {"a", "3"},
                                          {"a1", "0"},
                                          {"a2", "1"},
                                          {"a21", "0"},
                                          {"b", "0"}};
    for (auto folder = expected.begin(); folder != expected.end(); ++folder)
        EXPECT_EQ(counts.value(folder.key()), folder.value()) << folder.key().toStdString();
    THRMPrinterExport::DropPrinterColumns();
    QDir(top).removeRecursively();
}
