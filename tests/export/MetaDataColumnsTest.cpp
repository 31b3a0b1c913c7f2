// The columns read from the files themselves (link target, document author,
// permissions) in the CSV and HTML reports of a scanned tree, read back: the
// report holds the texts, never the "calculating..." that the window shows
// while the worker pool reads them.
#include "MetaDataTree.h"
#include "OfficeReaders.h"
#include "PythonReaders.h"
#include "ScannedTree.h"

#include "FileMetaData.h"
#include "GlobalOptionsHM.h"
#include "HTMLExport.h"
#include "OptionObjects.h"
#include "SystemUtils.h"
#include "TextExport.h"

#include <QJsonArray>

#include <pwd.h>

namespace {

// Checks that metadata columns are filled in when a report is written, even though they are marked
// as slow and so read on the worker pool for the window. The fixture sets up options, a small tree
// and its scan, and Configure makes the columns visible for one medium and notes their order in
// fColumns. ByName uses that order to reduce CSV or HTML rows to the metadata values by file name,
// which the tests compare with Expected. Configure must therefore run before ByName. The order of
// MetaColumns is also the order of the values in those lists.
const QList<TViewType> MetaColumns{vt_LinkTarget, vt_OfficeAuthor, vt_Permissions};

class MetaDataColumnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TKovGlobalOptions::ExecutableFolder = [d = TestEnv::makeTempDir("exe")] { return d; };
        TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
        TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
        fOptions = TKovGlobalOptions::Create<TGlobalOptionsHM>(
            nullptr, sbdNever, true, TestEnv::makeTempDir("options") + "/GlobalOptions.config", 0, true);
        ASSERT_TRUE(fTree.Made());
        fScan = std::make_unique<TScannedTree>(fTree.Top());
        ASSERT_TRUE(fScan->Error().isEmpty()) << fScan->Error().toStdString();
        fOut = TestEnv::makeTempDir("metadata-out");
        // The window's choice: these columns are read on the worker pool.
        for (TViewType column : MetaColumns)
            SlowMetaDataColumns().Include(column);
    }
    // Takes the columns out of the slow set again, since that set lives outside the fixture and
    // would affect later tests. The scan is released before the options, the reverse of the order
    // in which SetUp made them.
    void TearDown() override
    {
        for (TViewType column : MetaColumns)
            SlowMetaDataColumns().Exclude(column);
        fScan.reset();
        fOptions.reset();
        // Puts back a lookup of the real folder, as the one from SetUp would go on returning this
        // test's temporary folder.
        TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
        QDir(fOut).removeRecursively();
    }
    // The report's settings: files only, the name, the path and the metadata columns shown.
    void Configure(TBaseExport& pExporter, TMediaType pMedium)
    {
        TMediaSettings settings(pMedium);
        settings.fIncludeHeader = false;
        settings.fIncludedObjectTypes = {htFile};
        settings.SetListSeparator(",");
        // The report then takes its own medium's columns, which are the ones made visible just
        // below.
        settings.fUseDetailsViewColumns = false;
        pExporter.SetMediaSettings(settings);
        for (TViewType column : MetaColumns + QList<TViewType>{vt_Name, vt_FullPath})
            fOptions->fColumns->Column(column).Media().GetItem(pMedium).Visible = true;
        ExportColumns::Prepare(settings);
        // The column list is taken between Prepare and Free and kept, because ByName needs it
        // after the export.
        fColumns = pExporter.ExportViewTypes();
        ExportColumns::Free();
        // A failed ASSERT leaves just this function, not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        for (TViewType column : MetaColumns)
            ASSERT_TRUE(fColumns.contains(column)) << ViewTypeName(column).toStdString();
    }
    // What each file's row holds in the metadata columns, by file name.
    QMap<QString, QStringList> ByName(const QList<QStringList>& pRows, int pNameColumn, bool pNameIsPath)
    {
        QMap<QString, QStringList> result;
        for (const QStringList& row : pRows) {
            // Rows of another length are skipped, as the positions in fColumns would not fit them.
            if (row.size() != fColumns.size())
                continue;
            QString name = row[pNameColumn];
            if (pNameIsPath)
                name = name.mid(name.lastIndexOf('/') + 1);
            while (name.startsWith(u'\u00a0') || name.startsWith(u'+'))
                name.remove(0, 1);
            QStringList values;
            for (TViewType column : MetaColumns)
                values << row[fColumns.indexOf(column)];
            result[name] = values;
        }
        return result;
    }
    // Link target, author and permissions of the three files as the file
    // system has them (a name without a document's extension is not read
    // for an author).
    QMap<QString, QStringList> Expected() const
    {
        QMap<QString, QStringList> result;
        // The link is expected to show the document as its target and the other two files an empty
        // text. The permissions are queried directly from each file, so the report must agree with
        // such a direct read.
        for (const QString& path : {fTree.Document(), fTree.Private(), fTree.Link()})
            result[path.mid(path.lastIndexOf('/') + 1)] =
                QStringList{path == fTree.Link() ? fTree.Document() : QString(),
                            path == fTree.Document() ? TMetaDataTree::Author() : QString(),
                            QueryFileMetaDataText(path, vt_Permissions)};
        return result;
    }

    TKovGlobalOptionsPtr<TGlobalOptionsHM> fOptions;
    // The tree is made along with the fixture, before SetUp runs, which is why SetUp first asks
    // whether that succeeded.
    TMetaDataTree fTree;
    std::unique_ptr<TScannedTree> fScan;
    QString fOut;
    QList<TViewType> fColumns;
};

TEST_F(MetaDataColumnsTest, TheCsvReportHoldsLinkTargetAuthorAndPermissions)
{
    TCSVExport exporter;
    ASSERT_NO_FATAL_FAILURE(Configure(exporter, cmCSV));
    ASSERT_TRUE(fColumns.contains(vt_FullPath));
    const QString file = fOut + "/report.csv";
    ASSERT_TRUE(exporter.Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
    const QMap<QString, QStringList> got =
        ByName(PythonReaders::CsvRows(file, ","), fColumns.indexOf(vt_FullPath), true);
    // Only the three known files are compared. A file missing from the report gives an empty list,
    // which differs from the three expected values and so fails.
    for (const auto& [name, values] : Expected().asKeyValueRange())
        EXPECT_EQ(got.value(name), values) << name.toStdString();
    // Only the owner appears in the private file's permissions.
    const QString permissions = got.value("private.txt").value(2);
    // The test's own user made the file, so that account's name must appear. Position 2 is the
    // permissions column in MetaColumns.
    EXPECT_TRUE(permissions.contains(QString::fromLocal8Bit(getpwuid(getuid())->pw_name)))
        << permissions.toStdString();
    EXPECT_FALSE(TestEnv::readFile(file).contains(CalculatingText().toUtf8()));
}

TEST_F(MetaDataColumnsTest, TheHtmlReportHoldsLinkTargetAuthorAndPermissions)
{
    for (bool expandable : {false, true}) {
        SCOPED_TRACE(expandable ? "expandable" : "static");
        std::unique_ptr<THTMLExport> exporter;
        if (expandable)
            exporter = std::make_unique<TDynamicHTMLExport>();
        else
            exporter = std::make_unique<TStaticHTMLExport>();
        ASSERT_NO_FATAL_FAILURE(Configure(*exporter, cmHTML));
        ASSERT_TRUE(fColumns.contains(vt_Name));
        const QString file = fOut + "/report.html";
        ASSERT_TRUE(exporter->Export(fScan->Top(), file, TRecursionLevel::AllFiles(), nullptr, nullptr));
        QList<QStringList> rows;
        for (const QJsonValue& row : OfficeReaders::HtmlDocument(file).value("rows").toArray()) {
            QStringList cells;
            for (const QJsonValue& cell : row.toObject().value("cells").toArray())
                cells << cell.toString();
            rows << cells;
        }
        // Here the name column itself identifies the file, and ByName strips the blanks and
        // markers in front of it.
        const QMap<QString, QStringList> got = ByName(rows, fColumns.indexOf(vt_Name), false);
        for (const auto& [name, values] : Expected().asKeyValueRange())
            EXPECT_EQ(got.value(name), values) << name.toStdString();
        EXPECT_FALSE(TestEnv::readFile(file).contains(CalculatingText().toUtf8()));
        QFile::remove(file);
    }
}

} // namespace
