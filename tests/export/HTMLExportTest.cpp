// Both HTML reports of a scanned tree with awkward names, read back by
// html5lib: names and sizes as shown, links that decode to the files' bytes,
// appending into one document, failures and cancel reported as false.
#include "AwkwardScanFixture.h"
#include "OfficeReaders.h"

#include "FileLinks.h"
#include "FileNames.h"
#include "GlobalOptionsHM.h"
#include "HTMLExport.h"
#include "OptionObjects.h"

#include <QDir>
#include <QJsonArray>

// Exports a scanned tree of awkward names as an expandable and as a static HTML report and checks
// the result, partly as html5lib parses it and partly on the raw bytes. Make builds a fresh
// exporter of either kind. FileRows turns a parsed report into a map from linked path to shown
// name and size, and ExpectedFiles builds a map of the same shape from the tree's own entries, so
// the two can be compared directly. NestedRows and RowNamed serve the nesting test, which plays
// the folding script on the parsed tree instead of running it in a browser.
class HTMLExportTest : public TAwkwardScanFixture {
protected:
    static std::unique_ptr<THTMLExport> Make(bool pExpandable, bool pAppend)
    {
        std::unique_ptr<THTMLExport> exporter;
        if (pExpandable)
            exporter = std::make_unique<TDynamicHTMLExport>();
        else
            exporter = std::make_unique<TStaticHTMLExport>();
        TMediaSettings settings(cmHTML);
        settings.fIncludeHeader = false;
        // Bytes without a unit keep the size cell a plain number, which FileRows can compare with
        // the entry's exact size once the thousands separators are gone.
        settings.fSizeUnit = suByte;
        settings.fIncludeUnits = false;
        settings.fIncludedObjectTypes = {htFile};
        // With this set, a second export to the same path extends the document there; the tests of
        // appending depend on it.
        settings.fAppendtoExistingFiles = pAppend;
        exporter->SetMediaSettings(settings);
        return exporter;
    }
    // The files' rows: the bytes of the path the link leads to -> the shown
    // name and the size.
    static QMap<QByteArray, QStringList> FileRows(THTMLExport& pExporter, const QJsonObject& pDocument)
    {
        // A column's position in this list is also the index of its cell in a row, so name and
        // size are found without fixed column numbers.
        const QList<TViewType> columns = ColumnsOf(pExporter);
        const int name = columns.indexOf(vt_Name);
        const int size = columns.indexOf(vt_Size);
        EXPECT_GE(name, 0);
        EXPECT_GE(size, 0);
        QMap<QByteArray, QStringList> result;
        for (const QJsonValue& value : pDocument.value("rows").toArray()) {
            const QJsonObject row = value.toObject();
            const QJsonArray cells = row.value("cells").toArray();
            // Rows without a link and rows with another number of cells are passed over. The count
            // check must come before the cells are indexed, since name and size are positions in
            // the full column list.
            if (row.value("href").isNull() || cells.size() != columns.size())
                continue;
            QString shown = cells[name].toString();
            // The expandable report indents and marks folders before the name.
            while (shown.startsWith(u'\u00a0') || shown.startsWith(u'+'))
                shown.remove(0, 1);
            const QString href = row.value("href").toString();
            EXPECT_TRUE(href.startsWith("file:///")) << href.toStdString();
            // The key is the path in its encoded bytes, not the shown text, because the shown name
            // may differ from the real one. Commas are dropped from the size, so "1,234" becomes
            // "1234". Two rows with the same link would leave a single entry.
            result[FileNames::Encode(TFileLinks::PathOfUrl(href))] = {shown,
                                                                      cells[size].toString().remove(u',')};
        }
        return result;
    }
    // Builds the map FileRows should return. An entry with a negative size gets no row here, while
    // an empty file, with size 0, does.
    static QMap<QByteArray, QStringList> ExpectedFiles()
    {
        QMap<QByteArray, QStringList> result;
        for (const auto& entry : fNames->Entries()) {
            if (entry.Size < 0)
                continue;
            const QString path = fNames->PathOf(entry.Path);
            // The shown name is the part after the last slash, passed through ForDisplay: for
            // "/t/a/b.txt" that is "b.txt". The key comes from LinkedPath, so name and link are
            // checked independently of each other.
            result[LinkedPath(entry.Path)] = {FileNames::ForDisplay(path.mid(path.lastIndexOf('/') + 1)),
                                              QString::number(entry.Size)};
        }
        return result;
    }
};

TEST_F(HTMLExportTest, EveryFileReadsBackWithItsNameSizeAndLink)
{
    for (bool expandable : {true, false}) {
        SCOPED_TRACE(expandable ? "expandable" : "static");
        const QString file = fOut + "/report.html";
        auto exporter = Make(expandable, false);
        ASSERT_TRUE(exporter->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
        const QJsonObject document = OfficeReaders::HtmlDocument(file);
        const QMap<QByteArray, QStringList> got = FileRows(*exporter, document);
        // The paths are compared on their own first, so a missing or surplus file shows up as a
        // difference in the keys before names and sizes are looked at.
        EXPECT_EQ(got.keys(), ExpectedFiles().keys());
        EXPECT_EQ(got, ExpectedFiles());
        EXPECT_EQ(document.value("heads").toInt(), 1);
        EXPECT_TRUE(TestEnv::readFile(file).endsWith("</BODY></HTML>\r\n"));
        // The next round writes the other kind of report to the same path and should not find this
        // one there.
        QFile::remove(file);
    }
}

TEST_F(HTMLExportTest, TwoAppendedReportsAreOneDocument)
{
    for (bool expandable : {true, false}) {
        SCOPED_TRACE(expandable ? "expandable" : "static");
        const QString file = fOut + "/twice.html";
        const QString image = fOut + "/chart #1.png";
        // One image lies in the report's own folder and one outside it. The first must come out as
        // a relative address, the second as a file URL. Both names hold characters that need
        // escaping: "#" becomes %23, a blank %20 and "%" %25.
        const QStringList images{image, "/elsewhere/pie 100%.png"};
        ASSERT_TRUE(Make(expandable, true)
                        ->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), &images, nullptr));
        ASSERT_TRUE(Make(expandable, true)
                        ->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
        const QByteArray bytes = TestEnv::readFile(file);
        EXPECT_TRUE(bytes.endsWith("</BODY></HTML>\r\n"));
        // The first report's closing tags have to give way to the second report, so they may occur
        // once only, at the very end.
        EXPECT_EQ(bytes.count("</BODY></HTML>"), 1);
        const QJsonObject document = OfficeReaders::HtmlDocument(file);
        EXPECT_EQ(document.value("heads").toInt(), 1);
        EXPECT_EQ(document.value("bodies").toInt(), 1);
        EXPECT_EQ(document.value("hrs").toInt(), 1);
        // Each report links every file once, so two reports give twice the number of expected
        // files. This shows that the second export added its rows and did not replace the first
        // ones.
        EXPECT_EQ(document.value("hrefs").toArray().size(), 2 * ExpectedFiles().size());
        EXPECT_EQ(document.value("imgs").toArray(),
                  QJsonArray({"chart%20%231.png", "file:///elsewhere/pie%20100%25.png"}));
        QFile::remove(file);
    }
}

TEST_F(HTMLExportTest, AnAppendKeepsAFileThatDoesNotEndInTheClosingTags)
{
    const QString file = fOut + "/foreign.html";
    const QByteArray foreign = "<p>notes of the user, not closed, 16 bytes or more";
    TestEnv::writeFile(file, foreign);
    ASSERT_TRUE(Make(false, true)->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
    const QByteArray bytes = TestEnv::readFile(file);
    // The old content must survive byte for byte at the start. It has no closing tags to remove,
    // so the report may only be added behind it.
    EXPECT_TRUE(bytes.startsWith(foreign));
    EXPECT_TRUE(bytes.endsWith("</BODY></HTML>\r\n"));
}

TEST_F(HTMLExportTest, FailuresAndCancelGiveFalse)
{
    for (bool expandable : {true, false}) {
        SCOPED_TRACE(expandable ? "expandable" : "static");
        // On Linux /dev/full can be opened, but writes to it fail for lack of space. This covers a
        // failing write, while the missing folder in the next check covers a file that cannot be
        // created.
        EXPECT_FALSE(Make(expandable, false)
                         ->Export(fScan->Top(), "/dev/full", TRecursionLevel::AllFiles(), nullptr, nullptr));
        EXPECT_FALSE(Make(expandable, false)
                         ->Export(fScan->Top(), "/nonexistent-folder/r.html", TRecursionLevel::AllFiles(),
                                  nullptr, nullptr));
        TRecordingProgress cancel(3);
        const QString file = fOut + "/cancelled.html";
        EXPECT_FALSE(Make(expandable, false)
                         ->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, &cancel));
        // A cancelled report must not look complete, so the closing tags may not be at its end.
        EXPECT_FALSE(TestEnv::readFile(file).endsWith("</BODY></HTML>\r\n"));
        // The exporting mark on the root has to be gone after the failed and the cancelled exports
        // too, not just after a successful one.
        EXPECT_FALSE(fScan->Root()->StateBits().Contains(rsExporting));
    }
}

TEST(HTMLExport, LinksAndTextsAreEscaped)
{
    struct TCase {
        QString Path, Caption, Expected;
    };
    // Path and caption are escaped by different rules: a quote becomes %22 in the link but &quot;
    // in the text. A path that starts with two slashes gives an smb link with the host first. A
    // caption starting with "=" stays as it is, since it has no special meaning in HTML.
    const TCase cases[] = {
        {"/a/x\"y<z>&'%#?.txt", "x\"y<z>&'",
         "<a href=\"file:///a/x%22y%3Cz%3E%26%27%25%23%3F.txt\">x&quot;y&lt;z&gt;&amp;&#39;</a>"},
        {"//otherhost/share/a b", "a b", "<a href=\"smb://otherhost/share/a%20b\">a b</a>"},
        {"/t/tab\there", "=1+1", "<a href=\"file:///t/tab%09here\">=1+1</a>"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(THTMLExport::FormatAsHyperLink(c.Path, c.Caption), c.Expected);
    // The literal is split because "\x01b" would be read as one hexadecimal escape that takes in
    // the "b". The control character must come out as the replacement character U+FFFD.
    EXPECT_EQ(THTMLExport::Escape(QString("a\x01") + "b"), "a\ufffdb");
}

TEST_F(HTMLExportTest, TheExpandableReportFoldsFoldersBelowTheStart)
{
    TDynamicHTMLExport exporter;
    TMediaSettings settings(cmHTML);
    settings.fIncludeHeader = true;
    settings.fIncludedObjectTypes = {htFolder, htFileCollection};
    exporter.SetMediaSettings(settings);
    const QString file = fOut + "/tree.html";
    ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::Full(), nullptr, nullptr));
    const QString html = QString::fromUtf8(TestEnv::readFile(file));
    const QString nbsp5 = QString("&nbsp;").repeated(5);
    // The start element: neither indented nor folded.
    const QString start = "<tr><td class=\"first-col\" width=\"";
    // The text stops inside the width attribute, so it matches a first cell of any width. The
    // cell's content starts two characters after the next occurrence of the quote and bracket that
    // close the tag.
    const int first = html.indexOf(start);
    ASSERT_GE(first, 0);
    EXPECT_FALSE(html.mid(html.indexOf("\">", first) + 2, 6).startsWith("&nbsp;"));
    // One level below with children: five blanks, the marker, and the
    // children in a folded div; two levels below without: fifteen blanks.
    auto lead = [&](const QString& pPath, const QString& pName) {
        const int row = html.indexOf(THTMLExport::FormatAsHyperLink(pPath, pName));
        EXPECT_GE(row, 0) << pName.toStdString();
        // Searching backwards from the link finds the start of the cell that holds it. What lies
        // between the end of that tag and the link is the row's lead: its blanks and, if present,
        // its marker.
        const int cell = html.indexOf("\">", html.lastIndexOf(start, row)) + 2;
        return std::make_pair(html.mid(cell, row - cell), row);
    };
    const auto plain = lead(fNames->Top() + "/plain", "plain");
    EXPECT_EQ(plain.first, nbsp5 + "<span onclick=\"toggleFolding(this)\">+&nbsp;</span>");
    // The closing tags take 13 characters (5 for the row, 8 for the table), so 15 leaves room for
    // just two characters, such as one "\r\n", before the div. The folded part must follow its
    // row's table directly, because the script shows or hides the next element.
    EXPECT_EQ(html.indexOf("<div class=\"leaf\">", plain.second),
              html.indexOf("</tr></table>", plain.second) + 15);
    EXPECT_EQ(lead(fNames->Top() + "/plain/deeper", "deeper").first, nbsp5 + nbsp5 + nbsp5);
    EXPECT_TRUE(html.contains("</td><td  align=\"right\" width=\""));
    const QJsonObject document = OfficeReaders::HtmlDocument(file);
    EXPECT_TRUE(document.value("title").toString().contains(" Report, "));
    EXPECT_EQ(document.value("heads").toInt(), 1);
}

TEST_F(HTMLExportTest, TheUserStyleSheetIsLinkedOrCopiedInline)
{
    // The folder is made once, when the lambda is created, and each call then returns that same
    // path.
    TKovGlobalOptions::ExecutableFolder = [d = TestEnv::makeTempDir("exe")] { return d; };
    TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
    TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
    // The options object has to outlive the exports below, which take the style sheet from it.
    auto options = TKovGlobalOptions::Create<TGlobalOptionsHM>(
        nullptr, sbdNever, true, TestEnv::makeTempDir("options") + "/GlobalOptions.config", 0, true);
    const QString css =
        TestEnv::writeFile(fOut + "/own.css", "td { color: red; } </style><script>x()</script>");
    struct TCase {
        QString Sheet, Expected;
    };
    // The three cases are a web address, linked with its "&" escaped; a local file that does not
    // exist, linked as a file URL; and a readable file, copied into the report. In the copy each
    // "</" becomes "<\/", so the sheet's own closing tag is no longer one.
    const TCase cases[] = {
        {"https://example.org/a.css?x=1&y=2",
         "<link rel=\"stylesheet\" href=\"https://example.org/a.css?x=1&amp;y=2\" type=\"text/css\">"},
        {fOut + "/missing #1.css",
         "<link rel=\"stylesheet\" href=\"file://" + fOut + "/missing%20%231.css\" type=\"text/css\">"},
        {css, "<style>\r\ntd { color: red; } <\\/style><script>x()<\\/script>\r\n</style>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sheet.toStdString());
        options->fHTMLStyleSheet = c.Sheet;
        const QString file = fOut + "/styled.html";
        ASSERT_TRUE(
            Make(false, false)->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
        const QString html = QString::fromUtf8(TestEnv::readFile(file));
        EXPECT_TRUE(html.contains(c.Expected)) << html.left(400).toStdString();
        EXPECT_FALSE(html.contains("</style><script>x()")); // the sheet cannot end the style element
        QFile::remove(file);
    }
}

namespace {

// The report as html5lib parses it, with the expandable report's folding
// script played on the parsed tree: for each row, its first cell's text and
// the number of blanks it starts with; for each folding marker, the text of
// the row it sits in and of every row in the element its click shows or
// hides (four parents up, then the next element), with that element's tag
// and class.
QJsonObject NestedRows(const QString& pFile)
{
    // The parsed elements hold no reference to their parent, so the script builds a map from child
    // to parent first. Four steps up from a marker lead from span to td, tr, tbody and table; the
    // parser adds the tbody even where the report has none. A step that leads nowhere gives None,
    // which the test then sees as an empty text.
    static const char* script = R"PY(
import json, sys, html5lib
with open(sys.argv[1], 'rb') as f:
    doc = html5lib.parse(f.read(), transport_encoding='utf-8', namespaceHTMLElements=False)
parent = {c: p for p in doc.iter() for c in p}
def text(e):
    return ''.join(e.itertext())
rows = []
for tr in doc.iter('tr'):
    cells = [c for c in tr if c.tag == 'td']
    if cells:
        first = text(cells[0])
        rows.append({"first": first, "lead": len(first) - len(first.lstrip('\u00a0'))})
markers = []
for span in doc.iter('span'):
    if span.get('onclick') != 'toggleFolding(this)':
        continue
    table = span
    for _ in range(4):
        table = parent.get(table)
    siblings = list(parent[table]) if table is not None and table in parent else []
    shown = siblings[siblings.index(table) + 1] if table in siblings and siblings.index(table) + 1 < len(siblings) else None
    row = span
    while row is not None and row.tag != 'tr':
        row = parent.get(row)
    markers.append({"table": table.tag if table is not None else None,
                    "row": text(row) if row is not None else None,
                    "shows": shown.tag if shown is not None else None,
                    "class": shown.get('class') if shown is not None else None,
                    "inside": [text(tr) for tr in shown.iter('tr')] if shown is not None else []})
json.dump({"rows": rows, "markers": markers}, sys.stdout)
)PY";
    return QJsonDocument::fromJson(PythonReaders::Run(script, {pFile})).object();
}

// The row whose text holds the name (a name the tree holds once).
QJsonObject RowNamed(const QJsonArray& pRows, const QString& pKey, const QString& pName)
{
    for (const QJsonValue& row : pRows)
        if (row.toObject().value(pKey).toString().contains(pName))
            return row.toObject();
    // The failure is recorded but does not stop the test. The empty object returned makes later
    // lookups give 0 or an empty text instead of ending in a crash.
    ADD_FAILURE() << "no row holds " << pName.toStdString();
    return {};
}

} // namespace

TEST_F(HTMLExportTest, BothReportsShowWhatLiesInsideWhat)
{
    for (const bool expandable : {false, true}) {
        SCOPED_TRACE(expandable ? "expandable" : "static");
        std::unique_ptr<THTMLExport> exporter = Make(expandable, false);
        TMediaSettings settings(cmHTML);
        settings.fIncludeHeader = false;
        // This replaces the settings from Make, which ask for files only; without rows for folders
        // there would be no nesting to compare.
        settings.fIncludedObjectTypes = {htFolder, htFile};
        exporter->SetMediaSettings(settings);
        const QString file = fOut + "/nested.html";
        ASSERT_TRUE(exporter->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
        const QJsonObject parsed = NestedRows(file);
        // "plain" lies below the start, "deeper" below it, "leaf.txt" below that.
        const QJsonArray rows = parsed.value("rows").toArray();
        const int plain = RowNamed(rows, "first", "plain").value("lead").toInt();
        const int deeper = RowNamed(rows, "first", "deeper").value("lead").toInt();
        const int leaf = RowNamed(rows, "first", "leaf.txt").value("lead").toInt();
        EXPECT_EQ(rows.first().toObject().value("lead").toInt(), 0); // the start element
        // The order of the leads is checked, not their exact widths, so the test holds for both
        // kinds of report even if they indent by different amounts.
        EXPECT_GT(plain, 0);
        EXPECT_GT(deeper, plain);
        EXPECT_GT(leaf, deeper);
        const QJsonArray markers = parsed.value("markers").toArray();
        if (!expandable) {
            EXPECT_TRUE(markers.isEmpty());
            // The end of the loop is not reached for the static report, so its file is removed
            // here.
            QFile::remove(file);
            continue;
        }
        // A click on a folder's marker shows and hides exactly what lies below it.
        for (const QJsonValue& value : markers) {
            const QJsonObject marker = value.toObject();
            EXPECT_EQ(marker.value("table").toString(), "table");
            EXPECT_EQ(marker.value("shows").toString(), "div");
            EXPECT_EQ(marker.value("class").toString(), "leaf");
        }
        const QJsonObject plainMarker = RowNamed(markers, "row", "plain");
        const QJsonObject deeperMarker = RowNamed(markers, "row", "deeper");
        // The row texts are joined because they hold blanks and other cells besides the name. A
        // search in the joined text finds a name anywhere in a row, while a search in the list
        // would need the whole row to be equal.
        auto inside = [](const QJsonObject& pMarker) {
            QStringList texts;
            for (const QJsonValue& row : pMarker.value("inside").toArray())
                texts << row.toString();
            return texts.join('\n');
        };
        EXPECT_TRUE(inside(plainMarker).contains("deeper"));
        EXPECT_TRUE(inside(plainMarker).contains("leaf.txt"));
        EXPECT_TRUE(inside(deeperMarker).contains("leaf.txt"));
        // Together with the checks above this fixes the direction of the nesting: the outer
        // folder's div holds the inner one, and not the other way round.
        EXPECT_FALSE(inside(deeperMarker).contains("plain"));
        EXPECT_FALSE(inside(plainMarker).contains("=1+1")); // a sibling's content stays outside
        QFile::remove(file);
    }
}
