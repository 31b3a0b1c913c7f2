// Both HTML reports of a scanned tree with awkward names, read back by
// html5lib: names and sizes as shown, links that decode to the files' bytes,
// appending into one document, failures and cancel reported as false.
#include "AwkwardScanFixture.h"
#include "OfficeReaders.h"

#include "FileLinks.h"
#include "FileNames.h"
#include "HTMLExport.h"
#include "OptionObjects.h"

#include <QDir>
#include <QJsonArray>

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
        settings.fSizeUnit = suByte;
        settings.fIncludeUnits = false;
        settings.fIncludedObjectTypes = {htFile};
        settings.fAppendtoExistingFiles = pAppend;
        exporter->SetMediaSettings(settings);
        return exporter;
    }
    // The files' rows: the bytes of the path the link leads to -> the shown
    // name and the size.
    static QMap<QByteArray, QStringList> FileRows(THTMLExport& pExporter, const QJsonObject& pDocument)
    {
        const QList<TViewType> columns = ColumnsOf(pExporter);
        const int name = columns.indexOf(vt_Name);
        const int size = columns.indexOf(vt_Size);
        EXPECT_GE(name, 0);
        EXPECT_GE(size, 0);
        QMap<QByteArray, QStringList> result;
        for (const QJsonValue& value : pDocument.value("rows").toArray()) {
            const QJsonObject row = value.toObject();
            const QJsonArray cells = row.value("cells").toArray();
            if (row.value("href").isNull() || cells.size() != columns.size())
                continue;
            QString shown = cells[name].toString();
            // The expandable report indents and marks folders before the name.
            while (shown.startsWith(u'\u00a0') || shown.startsWith(u'+'))
                shown.remove(0, 1);
            const QString href = row.value("href").toString();
            EXPECT_TRUE(href.startsWith("file:///")) << href.toStdString();
            result[FileNames::Encode(TFileLinks::PathOfUrl(href))] = {shown,
                                                                      cells[size].toString().remove(u',')};
        }
        return result;
    }
    static QMap<QByteArray, QStringList> ExpectedFiles()
    {
        QMap<QByteArray, QStringList> result;
        for (const auto& entry : fNames->Entries()) {
            if (entry.Size < 0)
                continue;
            const QString path = fNames->PathOf(entry.Path);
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
        EXPECT_EQ(got.keys(), ExpectedFiles().keys());
        EXPECT_EQ(got, ExpectedFiles());
        EXPECT_EQ(document.value("heads").toInt(), 1);
        EXPECT_TRUE(TestEnv::readFile(file).endsWith("</BODY></HTML>\r\n"));
        QFile::remove(file);
    }
}

TEST_F(HTMLExportTest, TwoAppendedReportsAreOneDocument)
{
    for (bool expandable : {true, false}) {
        SCOPED_TRACE(expandable ? "expandable" : "static");
        const QString file = fOut + "/twice.html";
        const QString image = fOut + "/chart #1.png";
        const QStringList images{image, "/elsewhere/pie 100%.png"};
        ASSERT_TRUE(Make(expandable, true)
                        ->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), &images, nullptr));
        ASSERT_TRUE(Make(expandable, true)
                        ->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
        const QByteArray bytes = TestEnv::readFile(file);
        EXPECT_TRUE(bytes.endsWith("</BODY></HTML>\r\n"));
        EXPECT_EQ(bytes.count("</BODY></HTML>"), 1);
        const QJsonObject document = OfficeReaders::HtmlDocument(file);
        EXPECT_EQ(document.value("heads").toInt(), 1);
        EXPECT_EQ(document.value("bodies").toInt(), 1);
        EXPECT_EQ(document.value("hrs").toInt(), 1);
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
    EXPECT_TRUE(bytes.startsWith(foreign));
    EXPECT_TRUE(bytes.endsWith("</BODY></HTML>\r\n"));
}

TEST_F(HTMLExportTest, FailuresAndCancelGiveFalse)
{
    for (bool expandable : {true, false}) {
        SCOPED_TRACE(expandable ? "expandable" : "static");
        EXPECT_FALSE(Make(expandable, false)
                         ->Export(fScan->Top(), "/dev/full", TRecursionLevel::AllFiles(), nullptr, nullptr));
        EXPECT_FALSE(Make(expandable, false)
                         ->Export(fScan->Top(), "/nonexistent-folder/r.html", TRecursionLevel::AllFiles(),
                                  nullptr, nullptr));
        TCancelAfter cancel(3);
        const QString file = fOut + "/cancelled.html";
        EXPECT_FALSE(Make(expandable, false)
                         ->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, &cancel));
        EXPECT_FALSE(TestEnv::readFile(file).endsWith("</BODY></HTML>\r\n"));
        EXPECT_FALSE(fScan->Root()->StateBits().Contains(rsExporting));
    }
}

TEST(HTMLExport, LinksAndTextsAreEscaped)
{
    struct TCase {
        QString Path, Caption, Expected;
    };
    const TCase cases[] = {
        {"/a/x\"y<z>&'%#?.txt", "x\"y<z>&'",
         "<a href=\"file:///a/x%22y%3Cz%3E%26%27%25%23%3F.txt\">x&quot;y&lt;z&gt;&amp;&#39;</a>"},
        {"//otherhost/share/a b", "a b", "<a href=\"smb://otherhost/share/a%20b\">a b</a>"},
        {"/t/tab\there", "=1+1", "<a href=\"file:///t/tab%09here\">=1+1</a>"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(THTMLExport::FormatAsHyperLink(c.Path, c.Caption), c.Expected);
    EXPECT_EQ(THTMLExport::Escape(QString("a\x01") + "b"), "a\ufffdb");
}
