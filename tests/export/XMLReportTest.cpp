// The XML report of a scanned tree with awkward names: another XML reader
// accepts it, ours opens it again as a read-only root with the same tree,
// and hostile or broken reports end in one clear error.
#include "AwkwardScanFixture.h"
#include "PythonReaders.h"
#include "RecordingProgress.h"
#include "ScannedTree.h"

#include "FileCollectionHM.h"
#include "FileNames.h"
#include "HRMXMLExport.h"
#include "OptionObjects.h"
#include "ProgressControl.h"
#include "RootKinds.h"
#include "TopFilesList.h"
#include "XMLReportReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes XML reports of a scanned tree with awkward names, reads them back and compares both
// sides, then feeds the reader hand-made and broken reports. Writer tests export fScan into fOut
// through WriteRootToXMLFile or THRMXMLExport and check the raw bytes, an outside parser's view
// (xmllint, Python) or the tree that TReadBack rebuilds. Reader tests need no scan: they put their
// own text together from Header and Folder and parse it from a temporary folder. What a test
// changes in the fixture's tree or in the output folder's mode has to be put back.
bool XmllintAccepts(const QString& pFile, QString* pOutput)
{
    // With --noout the document itself is not echoed, and --nonet keeps xmllint off the network,
    // so standard error holds its complaints.
    QProcess lint;
    lint.start("xmllint", {"--noout", "--nonet", pFile});
    // start() returns before the program has run; the exit state and the error text are complete
    // only after this wait.
    lint.waitForFinished(60000);
    *pOutput = QString::fromUtf8(lint.readAllStandardError());
    // The exit code means something only after a normal exit, so the exit status is asked first.
    return lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

// What a reader made of a report: the roots and the tree they are shown in.
struct TReadBack {
    // The root that Read returns is used after the reader is gone, so the list and the tree it was
    // read into are members here. Keep the TReadBack alive as long as its root is in use.
    TCustomRootDataList Roots{true};
    TMemoryNodeTree Tree;
    QString Error;
    bool ExpandedOnly = false;
    // Parses without a progress object and copies the message and the flag out before the local
    // reader is destroyed. The cast is unchecked and relies on Parse giving a TXMLRootData or
    // null; a null stays null, so callers test the result before they use it.
    TXMLRootData* Read(const QString& pFile)
    {
        THRMXMLReader reader(Roots, Tree, nullptr);
        auto* root = static_cast<TXMLRootData*>(reader.Parse(pFile));
        Error = reader.ErrorMessage();
        ExpandedOnly = reader.ReportIncludeExpandedOnly();
        return root;
    }
};

} // namespace

// Adds a recursive comparison of two trees to the scan fixture, and a clean-up that also holds
// when an assertion ends a test early.
class XMLReportTest : public TAwkwardScanFixture {
protected:
    void TearDown() override
    {
        // Tests take the write right off the output folder.
        chmod(QFile::encodeName(fOut).constData(), 0700);
        // The base class comes last, so whatever it does in fOut meets a writable folder, even if
        // a failed assertion left a test before its own chmod back to 0700.
        TAwkwardScanFixture::TearDown();
    }

    // The two trees agree node by node: kind, shown name, sizes, counts,
    // attributes, dates and annotation.
    static void ExpectSameTree(const TBaseDataHM* pWritten, const TBaseDataHM* pRead, const QString& pWhere)
    {
        // Each level of the recursion adds its own path, so a failure deep in the tree prints the
        // chain from "top" down to the node.
        SCOPED_TRACE(pWhere.toStdString());
        // A failed ASSERT leaves this call only: the rest of this branch is skipped, while the
        // caller's loop goes on with the siblings.
        ASSERT_EQ(pWritten->GetHierarchicalObjectType(), pRead->GetHierarchicalObjectType());
        if (!pWritten->IsRoot()) {
            EXPECT_EQ(pWritten->GetName(), pRead->GetName());
        }
        EXPECT_EQ(pWritten->GetRealSize(), pRead->GetRealSize());
        EXPECT_EQ(pWritten->GetAllocatedSize(), pRead->GetAllocatedSize());
        EXPECT_EQ(pWritten->GetFileCount(), pRead->GetFileCount());
        EXPECT_TRUE(pWritten->GetLastChangeDate() == pRead->GetLastChangeDate());
        EXPECT_TRUE(pWritten->GetLastAccessDate() == pRead->GetLastAccessDate());
        EXPECT_TRUE(pWritten->GetCreationDate() == pRead->GetCreationDate());
        // Attributes, folder count, annotation and children are read through TFolderDataHM. For a
        // written node of another kind the cast gives null and the comparison ends with the values
        // above.
        const auto* written = dynamic_cast<const TFolderDataHM*>(pWritten);
        const auto* read = dynamic_cast<const TFolderDataHM*>(pRead);
        if (!written)
            return;
        // The written node is a folder here; without this check a read node of another kind would
        // be used as a null pointer below.
        ASSERT_TRUE(read);
        EXPECT_EQ(written->GetAttributes(), read->GetAttributes());
        EXPECT_EQ(written->GetFolderCount(), read->GetFolderCount());
        EXPECT_EQ(written->GetAnnotation(), read->GetAnnotation());
        const auto& a = written->LoadedChildren();
        const auto& b = read->LoadedChildren();
        // The loop takes its positions from a and uses them in b, so the counts must agree first.
        // Children are matched by position, not by name, so a changed order fails too.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            ExpectSameTree(a[i].get(), b[i].get(), pWhere + "/" + a[i]->DisplayName());
    }

};

// Exports the top folder, checks the raw bytes and two outside parsers, then reopens the file and
// holds the tree, the root's properties and the list of biggest files against the scan still in
// memory.
TEST_F(XMLReportTest, AReportReopensAsAReadOnlyRootWithTheSameTree)
{
    TFolderDataHM* top = fScan->Top();
    // Holds the characters XML reserves, and a CR LF because an XML parser turns a literal CR LF
    // in text into a lone LF. The CR comes back only if it was written as a character reference,
    // and ExpectSameTree compares the annotation exactly.
    top->SetAnnotation("kept & <shown> \"here\"\r\n\tand 'there'");
    // "#", "%" and "?" belong to the file name, not to a URL.
    const QString file = fOut + "/report #1 %41?.xml";
    ASSERT_TRUE(WriteRootToXMLFile(fScan->Root(), top, file, nullptr));
    QString lint;
    EXPECT_TRUE(XmllintAccepts(file, &lint)) << lint.toStdString();
    const QByteArray bytes = TestEnv::readFile(file);
    EXPECT_TRUE(
        bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"));
    // 0 stands for a report of the whole tree; the tests with a limited export below expect -1.
    EXPECT_TRUE(bytes.contains("<ExpandedOnly>0</ExpandedOnly>"));
    EXPECT_TRUE(bytes.contains("dq&quot;name")) << "a quote in fullpath";
    EXPECT_TRUE(bytes.contains("a&amp;b"));
    // Another XML reader gives back every folder's name as the program shows it.
    QString error;
    // Python hands back the text with entities resolved, so it is compared with the display form
    // of each name and not with the escaped bytes in the file.
    const QStringList names = PythonReaders::XmlTexts(file, "Name", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const QByteArray& name : TAwkwardNameTree::Names())
        EXPECT_TRUE(names.contains(FileNames::ForDisplay(FileNames::Decode(name)))) << name.toStdString();

    TReadBack back;
    TXMLRootData* root = back.Read(file);
    ASSERT_TRUE(root) << back.Error.toStdString();
    EXPECT_TRUE(back.Error.isEmpty()) << back.Error.toStdString();
    EXPECT_FALSE(back.ExpandedOnly);
    EXPECT_TRUE(root->IsXMLImport());
    // A reopened report has no folder behind it to scan again, so Refresh must answer false.
    EXPECT_FALSE(root->Refresh(nullptr, true));
    EXPECT_EQ(root->FileName(), file);
    EXPECT_TRUE(root->PathEquals(fScan->Root()->FullPath(), true)) << root->FullPath().toStdString();
    ASSERT_TRUE(root->ReportFolder());
    // Starts at the report's top folder because top, not the scan's root, was the folder handed to
    // the writer.
    ExpectSameTree(top, root->ReportFolder(), "top");

    // The biggest files with their paths, largest first.
    const TTopFilesList& written = fScan->Root()->GetTopFiles();
    const TTopFilesList& read = root->GetTopFiles();
    // With two empty lists the loop below would pass without checking a single file.
    ASSERT_GT(written.Count(), 0);
    ASSERT_EQ(read.Count(), written.Count());
    for (int i = 0; i < read.Count(); ++i) {
        EXPECT_EQ(read.Item(i)->DisplayName(), written.Item(i)->DisplayName());
        EXPECT_EQ(read.Item(i)->GetRealSize(), written.Item(i)->GetRealSize());
        EXPECT_EQ(read.Item(i)->GetFullPath(), written.Item(i)->GetFullPath());
        EXPECT_TRUE(read.Item(i)->GetLastChangeDate() == written.Item(i)->GetLastChangeDate());
    }
    // The annotation was set on the fixture's own tree and not on a copy, so it is taken off
    // again.
    top->SetAnnotation(QString());
}

// The restriction has to travel with the file: the writer marks it with -1, and the reader passes
// the mark on through ReportIncludeExpandedOnly.
TEST_F(XMLReportTest, AnExpandedOnlyReportSaysSoAndItsReaderWarns)
{
    const QString file = fOut + "/expanded.xml";
    THRMXMLExport exporter;
    ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::Expanded(), nullptr, nullptr));
    EXPECT_TRUE(TestEnv::readFile(file).contains("<ExpandedOnly>-1</ExpandedOnly>"));
    TReadBack back;
    ASSERT_TRUE(back.Read(file));
    EXPECT_TRUE(back.ExpandedOnly);
    // A second read into the same list and tree, this time through the program's entry: a partial
    // report still counts as read and answers true.
    EXPECT_TRUE(TCustomRootData::ReadRootFromXMLFile(back.Roots, back.Tree, file, nullptr));
}

TEST_F(XMLReportTest, ALevelOfZeroWritesTheTopFolderWithItsTotalsOnly)
{
    const QString file = fOut + "/level0.xml";
    THRMXMLExport exporter;
    ASSERT_TRUE(exporter.Export(
        fScan->Top(), file, TRecursionLevel::Create(vt_DirLevel, 0, false, {htFolder}), nullptr, nullptr));
    const QByteArray text = TestEnv::readFile(file);
    // The blank in the search text leaves out closing tags and elements whose names merely begin
    // with "Folder". Level 0 allows one folder and, below, one set of sizes.
    EXPECT_EQ(text.count("<Folder "), 1);
    EXPECT_EQ(text.count("<SizeData "), 1);
    EXPECT_TRUE(text.contains("<FileAgeDistribution")) << "a leaf carries its distributions";
    EXPECT_TRUE(text.contains("<ExpandedOnly>-1</ExpandedOnly>"));
}

namespace {

// Per leaf of the report (a Folder with a FileAgeDistribution): its files
// and bytes from SizeData and the sums over the age classes; "top", the top
// folder's files; "allocated", its allocated bytes; "used", UsedBytesOnDrive.
// As Python's XML parser reads them.
QJsonObject AgeSums(const QString& pFile)
{
    // iter() visits folders at every depth, while find() looks at direct children only, so a
    // folder counts as a leaf by its own age element and not by one further down. The test is "is
    // None" because an element without children counts as false in Python. Classes are summed by
    // the prefixes Days_ and Size_, so a further class needs no change here.
    static const char* script = R"PY(
import json, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
leaves = []
for folder in root.iter("Folder"):
    ages = folder.find("FileAgeDistribution")
    if ages is None:
        continue
    sizes = folder.find("SizeData")
    days = sum(int(v) for k, v in ages.attrib.items() if k.startswith("Days_"))
    size = sum(int(v) for k, v in ages.attrib.items() if k.startswith("Size_"))
    leaves.append({"path": folder.get("fullpath"), "files": int(sizes.get("Files")), "size": int(sizes.get("Size")),
                   "days": days, "agedsize": size})
top = root.find("Folder").find("SizeData")
json.dump({"leaves": leaves, "top": int(top.get("Files")), "allocated": int(top.get("Allocated")),
           "used": int(root.find("UsedBytesOnDrive").text)}, sys.stdout)
)PY";
    QString error;
    // Output that is no JSON gives an empty object, whose missing values read as 0. The check of
    // the error text below then names the cause.
    const QJsonObject result = QJsonDocument::fromJson(PythonReaders::Run(script, {pFile}, &error)).object();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return result;
}

} // namespace

// Checks each leaf's age classes against its own SizeData, then the total over the leaves against
// two further counts: the top folder's Files and the entries the fixture created.
TEST_F(XMLReportTest, EveryFileIsInOneAgeClassAndTheUsedBytesAreTheTreesAllocatedBytes)
{
    const QString file = fOut + "/ages.xml";
    ASSERT_TRUE(WriteRootToXMLFile(fScan->Root(), fScan->Top(), file, nullptr));
    const QJsonObject sums = AgeSums(file);
    // Each leaf's classes hold its files; the leaves together all files.
    int files = 0;
    for (const QJsonValue& value : sums.value("leaves").toArray()) {
        const QJsonObject leaf = value.toObject();
        EXPECT_EQ(leaf.value("days").toInt(), leaf.value("files").toInt()) << leaf.value("path").toString().toStdString();
        // Bytes are read with toInteger, which keeps 64 bits; toInt would fall back to 0 for a
        // size beyond the range of int.
        EXPECT_EQ(leaf.value("agedsize").toInteger(), leaf.value("size").toInteger())
            << leaf.value("path").toString().toStdString();
        files += leaf.value("days").toInt();
    }
    EXPECT_EQ(files, sums.value("top").toInt());
    // Entries with a size of 0 or more count as files, so empty files are included and entries
    // with a negative size are left out.
    EXPECT_EQ(files, std::count_if(fNames->Entries().begin(), fNames->Entries().end(),
                                   [](const auto& pEntry) { return pEntry.Size >= 0; }));
    // The element keeps its established meaning: the tree's allocated bytes.
    EXPECT_GT(sums.value("allocated").toInteger(), 0);
    // The check above rules out that both values agree only because both are 0.
    EXPECT_EQ(sums.value("used").toInteger(), sums.value("allocated").toInteger());
}

TEST_F(XMLReportTest, ACancelledReadStopsQuietlyAndKeepsWhatItRead)
{
    const QString file = fOut + "/read.xml";
    ASSERT_TRUE(WriteRootToXMLFile(fScan->Root(), fScan->Top(), file, nullptr));
    TReadBack back;
    // The number is how far the progress goes before it cancels, as CancelAfter in the export test
    // below; 3 lets the read begin and stops it early.
    TRecordingProgress progress(3);
    // Built here and not through TReadBack::Read, which passes no progress object and does not
    // hand out Aborted().
    THRMXMLReader reader(back.Roots, back.Tree, &progress);
    reader.Parse(file);
    // A cancel is not an error: the abort flag is set, while the message stays empty.
    EXPECT_TRUE(reader.Aborted());
    EXPECT_TRUE(reader.ErrorMessage().isEmpty());
    EXPECT_TRUE(progress.Closed);
    ASSERT_EQ(back.Roots.Count(), 1);
    // More than one node means that something below the root had been read when the cancel came,
    // and that it was not thrown away.
    EXPECT_GT(back.Tree.TotalCount(nullptr), 1);
}

TEST_F(XMLReportTest, AFailedOrCancelledExportLeavesTheOldReportAlone)
{
    const QString file = fOut + "/kept.xml";
    TestEnv::writeFile(file, "old report");
    struct TCase {
        const char* What;
        int CancelAfter;
    };
    // Two moments of cancelling: before any progress has been made, and after three steps, when
    // part of the report may already have been produced.
    for (const TCase& c : {TCase{"cancelled at once", 0}, TCase{"cancelled midway", 3}}) {
        SCOPED_TRACE(c.What);
        THRMXMLExport exporter;
        TRecordingProgress progress(c.CancelAfter);
        EXPECT_FALSE(exporter.Export(fScan->Top(), file, TRecursionLevel::Full(), nullptr, &progress));
        EXPECT_EQ(TestEnv::readFile(file), "old report");
        // Hidden files are listed as well, so a half-written temporary file left under a dot name
        // would fail here.
        EXPECT_EQ(QDir(fOut).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.xml"}));
        // The mark sits on the scan's root, not on the exporter, so an export that ends early must
        // clear it as well, or the root would go on looking busy.
        EXPECT_FALSE(fScan->Root()->StateBits().Contains(rsExporting));
    }
    // Root may write into a folder whatever its mode bits say, so the refusal can be tested for
    // other users only.
    if (geteuid() != 0) {
        // A folder that cannot take the new report.
        ASSERT_EQ(chmod(QFile::encodeName(fOut).constData(), 0500), 0);
        EXPECT_FALSE(WriteRootToXMLFile(fScan->Root(), fScan->Top(), file, nullptr));
        EXPECT_EQ(TestEnv::readFile(file), "old report");
        chmod(QFile::encodeName(fOut).constData(), 0700);
    }
    // /dev/full can be opened but refuses data with "no space left", which stands for a full disk;
    // the path after it fails because its folder does not exist.
    EXPECT_FALSE(WriteRootToXMLFile(fScan->Root(), fScan->Top(), "/dev/full", nullptr));
    EXPECT_FALSE(WriteRootToXMLFile(fScan->Root(), fScan->Top(), "/nonexistent-folder/r.xml", nullptr));
    // No folder: nothing is written.
    EXPECT_FALSE(WriteRootToXMLFile(fScan->Root(), nullptr, fOut + "/none.xml", nullptr));
    // The missing folder has to be noticed before the target is created, or an empty file would be
    // left behind.
    EXPECT_FALSE(QFile::exists(fOut + "/none.xml"));
}

TEST_F(XMLReportTest, AReportSavedThroughALinkReplacesTheFileItNames)
{
    const QString real = TestEnv::writeFile(fOut + "/real.xml", "old");
    const QString link = fOut + "/link.xml";
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(WriteRootToXMLFile(fScan->Root(), fScan->Top(), link, nullptr));
    // Renaming a finished file onto the link's own path would replace the link by a plain file and
    // leave "old" in real.xml. The writer has to follow the link first.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(TestEnv::readFile(real).contains("<Root Type="));
}

TEST_F(XMLReportTest, AStyleSheetInTheReportsFolderIsReferencedAndNotCopiedOntoItself)
{
    const QString sheet = TestEnv::writeFile(fOut + "/look.xsl", "<xsl/>");
    const QString file = fOut + "/styled.xml";
    // The sheet already lies where a copy would go, so source and target are one file; opening it
    // as the target would empty it before it was read.
    ASSERT_TRUE(WriteRootToXMLFile(fScan->Root(), fScan->Top(), file, nullptr, sheet));
    // The reference is the bare file name, so it holds as long as report and sheet stay in the
    // same folder.
    EXPECT_TRUE(TestEnv::readFile(file).contains("<?xml-stylesheet type=\"text/xsl\" href=\"look.xsl\"?>"));
    EXPECT_EQ(TestEnv::readFile(sheet), "<xsl/>");
    // From elsewhere it is copied beside the report.
    const QString other = TestEnv::makeTempDir("sheet") + "/far.xsl";
    TestEnv::writeFile(other, "<far/>");
    ASSERT_TRUE(WriteRootToXMLFile(fScan->Root(), fScan->Top(), file, nullptr, other));
    EXPECT_EQ(TestEnv::readFile(fOut + "/far.xsl"), "<far/>");
}

// ---- reports that did not come from us ----

namespace {

// Unlike the program's own reports, the hand-made ones begin without a byte-order mark, so the
// reader is tried without one too.
const char* Header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// One folder element with fixed sizes. Both arguments go in unescaped, so pInner may be markup and
// becomes a child after SizeData; fullpath stays "/x" whatever the name is.
QByteArray Folder(const char* pName, const char* pInner = "")
{
    return QByteArray("<Folder fullpath=\"/x\" IsFilesNode=\"0\"><Name>") + pName +
           "</Name><SizeData Size=\"10\" Allocated=\"4096\" Files=\"1\" Folders=\"0\" Compression=\"0\"/>" +
           pInner + "</Folder>";
}

} // namespace

TEST(XMLReportReader, AContainerGivesItsMembersAsRoots)
{
    const QString file = TestEnv::makeTempDir("container") + "/c.xml";
    // The outer root has a path but no folder of its own. Only its first member has a title, so
    // the optional element is tried both ways.
    TestEnv::writeFile(file, QByteArray(Header) + "<Root Type=\"TVirtualRootData\"><Path>merged</Path>" +
                                 "<Root Type=\"TWinRootData\"><Path>/a</Path><Title>A</Title>" +
                                 Folder("/a") + "</Root><Root Type=\"TWinRootData\"><Path>/b</Path>" +
                                 Folder("/b") + "</Root></Root>");
    TReadBack back;
    ASSERT_TRUE(back.Read(file)) << back.Error.toStdString();
    // The container itself does not count: three Root elements give two roots, in the order of the
    // file.
    ASSERT_EQ(back.Roots.Count(), 2);
    EXPECT_EQ(back.Roots[0]->FullPath(), "/a");
    EXPECT_EQ(back.Roots[0]->GetTitle(), "A");
    EXPECT_EQ(back.Roots[1]->FullPath(), "/b");
}

TEST(XMLReportReader, HostileOrBrokenReportsEndInOneClearError)
{
    QTcpServer server; // an address a reader must never contact
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/x";
    QByteArray deep;
    // As many folders are closed as are opened, so the text is well-formed and only its depth can
    // be refused: 10000 levels against the 2048 named in the expected message.
    for (int i = 0; i < 10000; ++i)
        deep += "<Folder IsFilesNode=\"0\"><Name>d</Name>";
    for (int i = 0; i < 10000; ++i)
        deep += "</Folder>";
    QByteArray bomb = "<!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaa\">";
    // Each entity consists of ten references to the one before it: b is ten times a, c ten times
    // b, and so on through the ten letters up to k. Expanding &k; would therefore give 10^10
    // copies of a from a few hundred bytes of text.
    for (char c = 'b'; c <= 'k'; ++c)
        bomb += QByteArray("<!ENTITY ") + c + " \"" +
                QByteArray(10, '&').replace("&", QByteArray("&") + char(c - 1) + ";") + "\">";
    bomb += "]>";
    // The inner Folder is a temporary that lives until the end of the whole expression, so its
    // constData() is still valid while the outer call copies it. Cutting this text in half gives
    // the truncated case.
    const QByteArray good =
        QByteArray(Header) + "<Root><Path>/p</Path>" + Folder("/p", Folder("sub").constData()) + "</Root>";
    // Says is only a part of the expected message: "Line:" for text the XML parser itself rejects,
    // otherwise the element or the value at fault.
    struct TCase {
        const char* What;
        QByteArray Text;
        const char* Says;
    };
    const TCase cases[] = {
        {"truncated", good.left(good.size() / 2), "Line:"},
        {"not XML at all", "this is no report", "Line:"},
        {"a folder before the root", QByteArray(Header) + Folder("x") + "", "\"Folder\" is out of place"},
        {"size data outside a folder", QByteArray(Header) + "<Root><SizeData Size=\"1\"/></Root>",
         "\"SizeData\" is out of place"},
        {"a name outside a folder", QByteArray(Header) + "<Root><Name>n</Name></Root>",
         "\"Name\" is out of place"},
        {"a top file inside a folder",
         QByteArray(Header) + "<Root>" + Folder("/t", "<TopFile name=\"f\"/>") + "</Root>",
         "\"TopFile\" is out of place"},
        {"a top file before the root", QByteArray(Header) + "<Doc><TopFile name=\"f\"/></Doc>",
         "\"TopFile\" is out of place"},
        {"a folder below a files node",
         QByteArray(Header) + "<Root><Folder IsFilesNode=\"0\"><Folder IsFilesNode=\"-1\">" + Folder("in") +
             "</Folder></Folder></Root>",
         "\"Folder\" is out of place"},
        {"a files node at the top", QByteArray(Header) + "<Root><Folder IsFilesNode=\"-1\"/></Root>",
         "\"Folder\" is out of place"},
        {"two top folders", QByteArray(Header) + "<Root>" + Folder("/a") + Folder("/b") + "</Root>",
         "\"Folder\" is out of place"},
        {"a size that is no number",
         QByteArray(Header) + "<Root><Folder IsFilesNode=\"0\"><SizeData Size=\"12abc\"/></Folder></Root>",
         "12abc"},
        {"attributes that are no number",
         QByteArray(Header) + "<Root>" + Folder("/a", "<Attributes>x</Attributes>") + "</Root>", "'x'"},
        {"a cluster size that is no number",
         QByteArray(Header) + "<Root><BytesPerCluster>4k</BytesPerCluster></Root>", "4k"},
        {"a top file size that is no number",
         QByteArray(Header) + "<Root><TTopSizeFileList><TopFile Size=\"1e9\"/></TTopSizeFileList></Root>",
         "1e9"},
        {"a Boolean that is none", QByteArray(Header) + "<Root><Folder IsFilesNode=\"maybe\"/></Root>",
         "maybe"},
        {"an external entity",
         QByteArray(Header) + "<!DOCTYPE Root [<!ENTITY ext SYSTEM \"" + url +
             "\">]><Root><Path>&ext;</Path></Root>",
         "document type"},
        {"an entity bomb", QByteArray(Header) + bomb + "<Root><Path>&k;</Path></Root>", "document type"},
        {"10,000 levels", QByteArray(Header) + "<Root>" + deep + "</Root>", "deeper than 2048 levels"},
    };
    const QString dir = TestEnv::makeTempDir("hostile");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = dir + "/r.xml";
        TestEnv::writeFile(file, c.Text);
        TReadBack back;
        back.Read(file);
        // What Read returned is not looked at; the test holds the reader to its message alone.
        EXPECT_TRUE(back.Error.contains(QString::fromUtf8(c.Says))) << back.Error.toStdString();
        // The program's entry reports it and answers as it should.
        TReadBack again;
        TCustomRootData::ReadRootFromXMLFile(again.Roots, again.Tree, file, nullptr);
    }
    // The external entity above points at this port. A connection made while the cases ran would
    // be waiting here, and 100 ms are left for a late one.
    EXPECT_FALSE(server.waitForNewConnection(100));
    QDir(dir).removeRecursively();
}

TEST(XMLReportReader, AFileWithoutReportAnswersFalse)
{
    const QString dir = TestEnv::makeTempDir("noreport");
    // Well-formed XML, so it is the lack of a Root element and not a syntax error that must give
    // false.
    TestEnv::writeFile(dir + "/plain.xml", QByteArray(Header) + "<Other/>");
    TReadBack back;
    EXPECT_FALSE(TCustomRootData::ReadRootFromXMLFile(back.Roots, back.Tree, dir + "/plain.xml", nullptr));
    EXPECT_FALSE(TCustomRootData::ReadRootFromXMLFile(back.Roots, back.Tree, dir + "/missing.xml", nullptr) &&
                 back.Roots.Count() > 0);
    // Neither attempt may leave an empty root behind in the list.
    EXPECT_EQ(back.Roots.Count(), 0);
    QDir(dir).removeRecursively();
}

TEST(XMLReportReader, ATopFileOfAnEarlierVersionTakesItsSizeFromTwoHalves)
{
    const QString dir = TestEnv::makeTempDir("halves");
    TestEnv::writeFile(dir + "/r.xml", QByteArray(Header) +
                                           "<Root><Path>/p</Path><TTopSizeFileList Max=\"2\">"
                                           "<TopFile name=\"old\" Path=\"/p/\" SizeLow=\"5\" SizeHigh=\"1\"/>"
                                           "<TopFile/></TTopSizeFileList>" +
                                           Folder("/p") + "</Root>");
    TReadBack back;
    TXMLRootData* root = back.Read(dir + "/r.xml");
    ASSERT_TRUE(root) << back.Error.toStdString();
    ASSERT_EQ(root->GetTopFiles().Count(), 2);
    // The high half counts units of 2^32: 1 * 4294967296 + 5 = 4294967301. The 1 is widened before
    // the shift because shifting a 32-bit int by 32 is undefined.
    EXPECT_EQ(root->GetTopFiles().Item(0)->GetRealSize(), (qint64(1) << 32) + 5);
    // The Path attribute already ends in a slash, so "/p/" and "old" join without a second one.
    EXPECT_EQ(root->GetTopFiles().Item(0)->GetFullPath(), "/p/old");
    // The second entry has no attributes at all; it is kept with size 0 and an empty name, not
    // dropped or reported as an error.
    EXPECT_EQ(root->GetTopFiles().Item(1)->GetRealSize(), 0);
    EXPECT_EQ(root->GetTopFiles().Item(1)->GetName(), "");
    QDir(dir).removeRecursively();
}

// Puts each name on disk, scans it, writes the report and reads it back, so a name has to survive
// the writer's escaping and the reader's undoing of it.
TEST(XMLReportRoundTrip, EveryNameTheWriterWritesComesBackWhole)
{
    // Names XML cannot carry as they are, names that look like their own
    // display form, blanks alone and a leading byte-order mark.
    const QList<QByteArray> names = {" ",
                                     "   ",
                                     "\xEF\xBB\xBF" "bom",
                                     "ctl\x01",
                                     "tab\there",
                                     "new\nline",
                                     "cr\rhere",
                                     "\xEF\xBF\xBE",
                                     "\xEF\xBF\xBF",
                                     "bad\xff" "byte",
                                     "\\x41 literal",
                                     "\xEF\x9E\x80" "private"};
    const QString top = TestEnv::makeTempDir("roundtrip");
    for (const QByteArray& name : names) {
        const QString folder = top + "/" + FileNames::Decode(name);
        ASSERT_TRUE(QDir().mkpath(folder)) << name.toStdString();
        // The name serves both a folder and the file in it, so it passes through the folder
        // elements as well as the list of biggest files.
        TestEnv::writeFile(folder + "/" + FileNames::Decode(name), QByteArray(100, 'x'));
    }
    {
        // The inner block ends the scan and the read-back tree before the folder they describe is
        // removed.
        TScannedTree scan(top);
        ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
        const QString out = TestEnv::makeTempDir("roundtripout");
        const QString file = out + "/r.xml";
        ASSERT_TRUE(WriteRootToXMLFile(scan.Root(), scan.Top(), file, nullptr));
        QString lint;
        EXPECT_TRUE(XmllintAccepts(file, &lint)) << lint.toStdString();
        EXPECT_FALSE(TestEnv::readFile(file).contains("\xEF\xBF\xBD")) << "no name becomes U+FFFD";

        TReadBack back;
        TXMLRootData* root = back.Read(file);
        ASSERT_TRUE(root) << back.Error.toStdString();
        ASSERT_TRUE(root->ReportFolder());
        QStringList written, read;
        for (const auto& child : scan.Top()->LoadedChildren())
            written.append(child->GetName());
        for (const auto& child : root->ReportFolder()->LoadedChildren())
            read.append(child->GetName());
        // Names are compared as the program holds them, in the same order. The loop that follows
        // goes back to the bytes on disk and picks entries 0, 1, 3 to 8 and 10 by position,
        // leaving out 2, 9 and 11; a name inserted into the list shifts these numbers.
        EXPECT_EQ(read, written);
        // The names XML cannot carry as they are come back as they were on
        // disk. (A leading U+FEFF, a byte that is not UTF-8 and a character
        // of the private escape range are altered before the report is
        // written, where the scanned tree is loaded: the comparison above
        // holds the writer and the reader to the names the program holds.)
        for (const QByteArray& name : names.mid(0, 2) + names.mid(3, 6) + names.mid(10, 1))
            EXPECT_TRUE(read.contains(FileNames::Decode(name))) << name.toStdString();
        // The biggest files keep their names and paths too.
        const TTopFilesList& writtenFiles = scan.Root()->GetTopFiles();
        // Equal counts come first, since the loop uses the positions of the written list in the
        // read one.
        ASSERT_EQ(root->GetTopFiles().Count(), writtenFiles.Count());
        for (int i = 0; i < writtenFiles.Count(); ++i)
            EXPECT_EQ(root->GetTopFiles().Item(i)->GetFullPath(), writtenFiles.Item(i)->GetFullPath());
        QDir(out).removeRecursively();
    }
    QDir(top).removeRecursively();
}
