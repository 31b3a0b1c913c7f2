// End to end: a tree of names that break careless writers and readers is
// scanned into the embedded database, the program writes its text, CSV,
// HTML, XML and Excel reports of it over automation, and every name comes
// back byte for byte: through other programs' readers (Python's csv,
// html.parser and openpyxl) in the documented display form, and through the
// program's own XML report reader.
#include "ProgramRun.h"
#include "ApplicationCall.h"
#include "CustomRootData.h"
#include "FileNames.h"
#include "FirebirdEmbedded.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"
#include "RootKinds.h"
#include "RootList.h"
#include "TestEnv.h"
#include "TestSessionBus.h"
#include "OptionsTreeNodeHost.h"
#include "XMLReportReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// The awkward names, as bytes on disk; each is a folder holding one file.
const QList<QByteArray>& AwkwardNames()
{
    // Two literals are split because a hex escape takes in every hex digit that follows it: the b
    // of "bom" and of "byte" would otherwise be read as part of the last \x escape. In
    // "ctl\x01one" no split is needed, as o is no hex digit. "tab\there" holds a tab and then
    // "here".
    static const QList<QByteArray> names = {
        QByteArray("\xEF\xBB\xBF"
                   "bom"),                 // a leading U+FEFF
        QByteArray("tab\there"),           // control characters
        QByteArray("ctl\x01one"),          //
        QByteArray("nonchar\xEF\xBF\xBE"), // U+FFFE
        QByteArray("nonchar\xEF\xBF\xBF"), // U+FFFF
        QByteArray("bad\xFF"
                   "byte"),           // not UTF-8
        QByteArray("_x0041_"),        // a spreadsheet's own escape
        QByteArray("   "),            // whitespace only
        QByteArray("back\\x41slash"), // looks like the display form
    };
    return names;
}

// The folder "deep" counts as the first level, so 299 folders named "d" lie below it. That adds 5
// + 299 * 2 = 603 bytes to the path of the top folder.
constexpr int DeepLevels = 300;


// Bytes as the display form shows them, for messages.
std::string Shown(const QByteArray& pBytes)
{
    // Comparisons in the tests are made on the raw bytes; this form only goes into the failure
    // messages of ExpectAll.
    return FileNames::ForDisplay(FileNames::Decode(pBytes)).toStdString();
}

} // namespace

// The tree, the scan and the exports are made once for the suite, and the tests only read the
// finished reports. What goes wrong on the way is kept in two places: fSetupError stops each test
// in SetUp, fCallErrors holds the failed automation calls and is asserted by the tests themselves.
class AwkwardNamesEndToEnd : public ::testing::Test {
protected:
    // The order matters: the tree must be on disk before the scan, the scan done and the
    // connection registered before the program is called, and the root set before the exports. A
    // failed step is noted in fSetupError and ends the setup.
    static void SetUpTestSuite()
    {
        fTop = new QByteArray(FileNames::Encode(TestEnv::makeTempDir(QStringLiteral("awkward-e2e"))));
        fOut = new QString(TestEnv::makeTempDir(QStringLiteral("awkward-e2e-reports")));
        fFolders = new QList<QByteArray>();
        fFiles = new QList<QByteArray>();
        // Paths go to the file system as byte strings, which Linux takes unchanged, so a name that
        // is not UTF-8 reaches the disk as listed. Missing parents are created too, but only
        // pFolder itself is recorded.
        auto add = [](const QByteArray& pFolder, const QByteArray& pFile, int pSize) {
            std::filesystem::create_directories(pFolder.toStdString());
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, well before the scan reads its size.
            std::ofstream(pFolder.toStdString() + "/" + pFile.toStdString(), std::ios::binary)
                << std::string(size_t(pSize), 'x');
            fFolders->append(pFolder);
        };
        // The size grows before it is used: the nine awkward folders get files of 110, 120 and so
        // on up to 190 bytes, no two alike.
        int size = 100;
        for (const QByteArray& name : AwkwardNames())
            add(*fTop + "/" + name, "f.txt", size += 10);
        // This must run while fFolders holds just the awkward folders. The chain's upper folders,
        // added further down, have no file of their own, and the leaf is added by hand.
        for (const QByteArray& folder : *fFolders)
            fFiles->append(folder + "/f.txt");
        // Starts at level one, so the loop runs from 1 to 299 and the finished path has DeepLevels
        // folders below the top.
        QByteArray deep = *fTop + "/deep";
        for (int level = 1; level < DeepLevels; ++level)
            deep += "/d";
        add(deep, "leaf.txt", 7);
        fFiles->append(deep + "/leaf.txt");
        fDeepest = new QByteArray(deep);
        // The chain's folders above the deepest are in the reports too.
        for (QByteArray up = deep.left(deep.lastIndexOf('/')); up.size() > fTop->size();
             up = up.left(up.lastIndexOf('/')))
            fFolders->append(up);

        // The scan and SetRootDirectory get the same decoded string, so both name the same root.
        const QString top = FileNames::Decode(*fTop);
        const QString connection =
            DefaultFirebirdConnectionString(TestEnv::makeTempDir(QStringLiteral("awkward-e2e-db")));
        QString output;
        // The database is filled before the program itself is started for the first time.
        if (RunProgram(QStringLiteral(HM_BENCH_PROGRAM),
                       {QStringLiteral("scan"), top, QStringLiteral("--db"), connection}, {}, &output) != 0) {
            *fSetupError = QStringLiteral("scan: ") + output;
            return;
        }
        const QString program = TestEnv::binDir() + QStringLiteral("/Harrowmere");
        // The connection string is handed to RunProgram apart from the arguments, where a dash
        // stands in its place. The registration runs only if storing the string returned 0.
        if (RunProgram(program, {QStringLiteral("/CONNECTIONSTRING"), QStringLiteral("-")},
                       connection.toUtf8(), &output) != 0 ||
            RunProgram(program, {QStringLiteral("-REGSERVER")}, {}, &output) != 0) {
            *fSetupError = QStringLiteral("registration: ") + output;
            // Leaves fBus null and no report written; SetUp then fails each test with this output,
            // and deleting the null bus in the teardown does nothing.
            return;
        }
        fBus = new TTestSessionBus();
        // Worked through from top to bottom: the root must be set before the exports that report
        // on it. The arguments are positional and differ by member; HTMLExport, for one, ends with
        // a string where the text and CSV exports end with a bool.
        const struct {
            const char* Member;
            QVariantList Arguments;
        } calls[] = {
            {"SetVisible", {false}},
            {"SetRootDirectory", {top}},
            {"TextExport", {*fOut + QStringLiteral("/r.txt"), true, true, true, false}},
            {"CSVExport", {*fOut + QStringLiteral("/r.csv"), true, true, true, false}},
            {"HTMLExport", {*fOut + QStringLiteral("/r.html"), true, true, true, QString()}},
            {"XMLExport", {*fOut + QStringLiteral("/r.xml")}},
            {"ExportAllFiles", {*fOut + QStringLiteral("/files.txt"), false}},
            {"ExcelExport",
             {*fOut + QStringLiteral("/r.xlsx"), QStringLiteral("Names"), true, true, true, false}},
        };
        // A failed call does not stop the loop, so the list names each member that failed and not
        // just the first.
        for (const auto& call : calls) {
            const QDBusMessage reply =
                CallApplication(fBus->Address(), QString::fromUtf8(call.Member), call.Arguments);
            if (reply.type() != QDBusMessage::ReplyMessage)
                fCallErrors->append(QString::fromUtf8(call.Member) + QStringLiteral(": ") +
                                    reply.errorName() + QStringLiteral(" ") + reply.errorMessage());
        }
    }
    static void TearDownTestSuite()
    {
        // Qt keeps named connections for the whole process, so deleting the bus alone would not
        // drop this one.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        delete fBus;
        fBus = nullptr;
        RunProgram(TestEnv::binDir() + QStringLiteral("/Harrowmere"), {QStringLiteral("-UNREGSERVER")});
        // With an error code remove_all does not throw; a folder that cannot be removed must not
        // end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(fTop->toStdString(), ignored);
        std::filesystem::remove_all(FileNames::Encode(*fOut).toStdString(), ignored);
        delete fTop;
        delete fOut;
        delete fFolders;
        delete fFiles;
        delete fDeepest;
        fTop = nullptr;
        fOut = nullptr;
        fFolders = nullptr;
        fFiles = nullptr;
        fDeepest = nullptr;
    }
    // A fatal failure here keeps GoogleTest from running the test's body, which would look for
    // reports that were never written.
    void SetUp() override { ASSERT_TRUE(fSetupError->isEmpty()) << fSetupError->toStdString(); }

    // The report's texts and link paths as the Python reader of its kind
    // sees them, as bytes; false with the reason when the reader failed.
    static bool ReadReport(const QString& pKind, const QString& pFile, QSet<QByteArray>& pTexts,
                           QSet<QByteArray>& pLinks, QString& pError)
    {
        // openpyxl is not part of Python's standard library, so a trial import decides whether the
        // workbook can be read at all.
        if (pKind == QStringLiteral("xlsx") &&
            RunProgram(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0) {
            // A marker and not a message: ExpectFlatReport turns it into a skipped test. It can
            // only come up for the xlsx kind.
            pError = QStringLiteral("skip");
            return false;
        }
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(HM_REPORT_NAMES_READER), pKind, pFile});
        // Waits up to five minutes. The exit status is looked at before the exit code because the
        // code means nothing after a crash.
        if (!python.waitForFinished(300000) || python.exitStatus() != QProcess::NormalExit ||
            python.exitCode() != 0) {
            pError = QString::fromUtf8(python.readAllStandardError());
            return false;
        }
        // Output that is no JSON object yields an empty one and so empty sets; it then shows up as
        // missing names in ExpectAll, not as an error here.
        const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        // JSON strings are Unicode and cannot carry a lone byte such as FF, so the texts come in
        // hex: "626164ff62797465" is the name bad, FF, byte.
        for (const QJsonValue& text : result.value(QStringLiteral("texts")).toArray())
            pTexts.insert(QByteArray::fromHex(text.toString().toLatin1()));
        for (const QJsonValue& link : result.value(QStringLiteral("links")).toArray())
            pLinks.insert(QByteArray::fromHex(link.toString().toLatin1()));
        return true;
    }

    // Every expected byte string is among the read ones; the missing ones are
    // named in the failure.
    static void ExpectAll(const QList<QByteArray>& pExpected, const QSet<QByteArray>& pRead,
                          const char* pWhat)
    {
        // The check goes one way: headings, sizes and other texts the report holds besides the
        // expected ones are ignored.
        int missing = 0;
        for (const QByteArray& bytes : pExpected)
            if (!pRead.contains(bytes)) {
                ++missing;
                // Names the first twelve only, since a broken report could miss all 309 folders;
                // the total follows below.
                if (missing <= 12)
                    ADD_FAILURE() << pWhat << " misses \"" << Shown(bytes) << "\"";
            }
        EXPECT_EQ(missing, 0) << pWhat << ": " << missing << " of " << pExpected.size() << " missing";
    }

    // The paths of the awkward folders and of every folder of the deep chain.
    static QList<QByteArray> FolderPaths() { return *fFolders; }
    static QList<QByteArray> AwkwardPaths()
    {
        QList<QByteArray> paths;
        for (const QByteArray& name : AwkwardNames())
            paths << *fTop + "/" + name;
        // The deepest folder joins the nine awkward ones, which makes ten paths.
        return paths << *fDeepest;
    }

    // A flat report (text, CSV, workbook) holds the whole path of every
    // folder; a workbook's links lead to them too.
    static void ExpectFlatReport(const QString& pKind, const QString& pFile, bool pLinks)
    {
        // The list covers the calls of the whole setup, so one failed export fails the tests of
        // the other reports as well.
        ASSERT_TRUE(fCallErrors->isEmpty()) << fCallErrors->join(QStringLiteral("\n")).toStdString();
        QSet<QByteArray> texts, links;
        QString error;
        if (!ReadReport(pKind, pFile, texts, links, error)) {
            // Skipping or failing here returns from this helper only. The callers have no
            // statement after it, and one added there would still run.
            if (error == QStringLiteral("skip"))
                GTEST_SKIP() << "python3-openpyxl is not installed";
            FAIL() << error.toStdString();
        }
        // These paths are part of the full list below too; checked apart, they get a message of
        // their own.
        ExpectAll(AwkwardPaths(), texts, "the awkward paths");
        ExpectAll(FolderPaths(), texts, "the paths of all folders");
        // Links are checked for the awkward paths and the deepest folder, not for the folders in
        // between.
        if (pLinks)
            ExpectAll(AwkwardPaths(), links, "the links");
    }

    // Raw bytes, so that names which are not UTF-8 can be appended without conversion.
    inline static QByteArray* fTop = nullptr;
    inline static QByteArray* fDeepest = nullptr;
    // Holds the nine awkward folders first, then the deepest one, then its 299 parents from the
    // bottom up. The top folder is not in it.
    inline static QList<QByteArray>* fFolders = nullptr;
    inline static QList<QByteArray>* fFiles = nullptr;
    // A temporary folder apart from the scanned tree, so the reports do not become part of what is
    // scanned.
    inline static QString* fOut = nullptr;
    inline static TTestSessionBus* fBus = nullptr;
    // Only the pointers are const; the string and the list behind them exist before the suite's
    // setup runs and are filled by it.
    inline static const std::unique_ptr<QString> fSetupError = std::make_unique<QString>();
    inline static const std::unique_ptr<QStringList> fCallErrors = std::make_unique<QStringList>();
};

TEST_F(AwkwardNamesEndToEnd, TheTextReportHoldsEveryPath)
{
    ExpectFlatReport(QStringLiteral("text"), *fOut + QStringLiteral("/r.txt"), false);
}

TEST_F(AwkwardNamesEndToEnd, TheCsvReportHoldsEveryPath)
{
    ExpectFlatReport(QStringLiteral("csv"), *fOut + QStringLiteral("/r.csv"), false);
}

TEST_F(AwkwardNamesEndToEnd, TheWorkbookHoldsEveryPathAndLinksToIt)
{
    ExpectFlatReport(QStringLiteral("xlsx"), *fOut + QStringLiteral("/r.xlsx"), true);
}

TEST_F(AwkwardNamesEndToEnd, TheListOfAllFilesHoldsEveryFilePath)
{
    ASSERT_TRUE(fCallErrors->isEmpty()) << fCallErrors->join(QStringLiteral("\n")).toStdString();
    QSet<QByteArray> texts, links;
    QString error;
    ASSERT_TRUE(
        ReadReport(QStringLiteral("lines"), *fOut + QStringLiteral("/files.txt"), texts, links, error))
        << error.toStdString();
    // Ten paths: one f.txt in each awkward folder and the leaf at the end of the chain.
    ExpectAll(*fFiles, texts, "the file paths");
}

TEST_F(AwkwardNamesEndToEnd, TheHtmlReportShowsEveryNameAndLinksToItsPath)
{
    ASSERT_TRUE(fCallErrors->isEmpty()) << fCallErrors->join(QStringLiteral("\n")).toStdString();
    QSet<QByteArray> texts, links;
    QString error;
    ASSERT_TRUE(ReadReport(QStringLiteral("html"), *fOut + QStringLiteral("/r.html"), texts, links, error))
        << error.toStdString();
    // The text shows a folder's bare name and the link its whole path, so the two are checked
    // against different lists. The name of three spaces has to come through untrimmed.
    ExpectAll(AwkwardNames(), texts, "the names");
    ExpectAll(AwkwardPaths(), links, "the links");
}

TEST_F(AwkwardNamesEndToEnd, TheXmlReportReadsBackEveryNameAndPath)
{
    ASSERT_TRUE(fCallErrors->isEmpty()) << fCallErrors->join(QStringLiteral("\n")).toStdString();
    // Read as a program with options does: the nodes learn their root's
    // path style from the root.
    TOptionsTreeNodeHost host;
    SetTreeNodeHost(&host);
    // Declared after the host and so run before the host is destroyed, also when an assertion
    // below returns early. Without it the global pointer would outlive the local object.
    const auto restore = qScopeGuard([] { SetTreeNodeHost(nullptr); });
    TCustomRootDataList roots{true};
    TMemoryNodeTree tree;
    THRMXMLReader reader(roots, tree, nullptr);
    // The cast gives null both for a failed parse and for a root of another class; the next
    // assertion covers the two.
    auto* root = dynamic_cast<TXMLRootData*>(reader.Parse(*fOut + QStringLiteral("/r.xml")));
    ASSERT_TRUE(root && root->ReportFolder()) << reader.ErrorMessage().toStdString();
    EXPECT_TRUE(reader.ErrorMessage().isEmpty()) << reader.ErrorMessage().toStdString();
    // Every folder's name and path as the reader gives them, as bytes.
    QSet<QByteArray> names, paths;
    // A std::function, because a lambda held by auto could not call itself by name. The recursion
    // goes as deep as the tree, some 300 calls for the chain. Files are collected along with
    // folders, which does no harm as ExpectAll ignores extras.
    std::function<void(const TBaseDataHM*)> walk = [&](const TBaseDataHM* pNode) {
        names.insert(FileNames::Encode(pNode->GetName()));
        paths.insert(FileNames::Encode(pNode->GetFullPath()));
        if (const auto* folder = dynamic_cast<const TFolderDataHM*>(pNode))
            for (const auto& child : folder->LoadedChildren())
                walk(child.get());
    };
    walk(root->ReportFolder());
    ExpectAll(AwkwardNames(), names, "the names");
    ExpectAll(AwkwardPaths(), paths, "the awkward paths");
    ExpectAll(FolderPaths(), paths, "the paths of all folders");
}
