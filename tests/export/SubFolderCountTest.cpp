// The "Folders" column of every report is each folder's count of live
// sub-folders, as the window shows it: never the unknown -1 of a count that
// was not read yet, a sub-folder dated deleted not counted.
#include "OfficeReaders.h"
#include "PythonReaders.h"
#include "ScannedTree.h"

#include "DBSchema.h"
#include "ExcelExport.h"
#include "HTMLExport.h"
#include "NodeQueryTexts.h"
#include "OptionObjects.h"
#include "TextExport.h"
#include "TreeTextExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

enum class TFormat { Text, Csv, StaticHtml, ExpandableHtml, Excel, TreeText, TextString };

// The report's folder rows: the folder's name (last path part) -> its
// "Folders" cell.
using TCounts = QMap<QString, QString>;

QString LastPart(QString pText)
{
    // The expandable report indents and marks folders before the name.
    pText.remove(QRegularExpression(QStringLiteral("^[\\x{00a0}+ ]+")));
    while (pText.endsWith(u'/'))
        pText.chop(1);
    return pText.mid(pText.lastIndexOf(u'/') + 1);
}

} // namespace

class SubFolderCountTest : public ::testing::Test {
protected:
    // top: a (a1, a2 (a21), gone (g1) dated deleted), b, c.
    static void SetUpTestSuite()
    {
        fTop = new QString(TestEnv::makeTempDir("subfolders"));
        for (const char* path : {"f", "a/x", "a/a1/", "a/a2/y", "a/a2/a21/z", "a/gone/g1/w", "b/v", "c/"}) {
            const std::filesystem::path full = (*fTop + '/' + path).toStdString();
            std::filesystem::create_directories(QByteArray(path).endsWith('/') ? full : full.parent_path());
            if (!QByteArray(path).endsWith('/'))
                std::ofstream(full) << "data";
        }
        fScan = new TScannedTree(*fTop);
        if (fScan->Error().isEmpty())
            MarkDeleted(QStringLiteral("gone"));
    }
    // Dates the sub-folder of "a" and its branch deleted, as a scan that
    // keeps history leaves a folder that went: its rows stay in a's range.
    static void MarkDeleted(const QString& pName)
    {
        TFolderDataHM* a = Child(fScan->Top(), QStringLiteral("a"));
        TFolderDataHM* gone = a ? Child(a, pName) : nullptr;
        INodeReads* reads = NodeReadsOf(fScan->Root());
        ASSERT_TRUE(gone && reads);
        reads->NodeConnection()->Execute("UPDATE " +
                                             FoldersTableName(RootFullDataTablePrefix(fScan->Root())) +
                                             " SET DELETION_TIME = ? WHERE NS_LEFT >= ? and NS_RIGHT <= ?",
                                         {46000.5, gone->GetNSLeft(), gone->GetNSRight()});
        fScan->Reload();
    }
    static void TearDownTestSuite()
    {
        delete fScan;
        QDir(*fTop).removeRecursively();
        delete fTop;
    }
    void SetUp() override
    {
        ASSERT_TRUE(fScan->Error().isEmpty()) << fScan->Error().toStdString();
        fOut = TestEnv::makeTempDir("countsout");
    }
    void TearDown() override { QDir(fOut).removeRecursively(); }

    // The folder of that name among the loaded children of the folder.
    static TFolderDataHM* Child(TFolderDataHM* pFolder, const QString& pName)
    {
        pFolder->ExpandTreeNode(fScan->View(), nullptr, true, true);
        for (const auto& child : pFolder->LoadedChildren())
            if (child->IsFolder() && child->GetName() == pName)
                return static_cast<TFolderDataHM*>(child.get());
        return nullptr;
    }

    // The branch copied as tree text, whole: its captions line, then a line
    // per folder.
    TCounts TreeText(TFolderDataHM* pStart)
    {
        TMediaSettings settings(cmText);
        settings.fIncludeHeader = false;
        settings.SetListSeparator(QStringLiteral(";"));
        settings.SetExportFullBranch(true);
        QString text;
        EXPECT_TRUE(TTreeTextExport::ExportNodeAsText(pStart, settings, nullptr, text, false));
        const QString file = TestEnv::writeFile(fOut + "/tree.txt", text.toUtf8());
        QList<QStringList> rows = PythonReaders::CsvRows(file, QStringLiteral(";"));
        QFile::remove(file);
        if (rows.isEmpty())
            return {};
        // Each caption is followed by the separator.
        const QStringList captions = rows.takeFirst().mid(0, rows.isEmpty() ? 0 : rows.first().size());
        const qsizetype count = captions.indexOf(ViewTypeCaption(vt_Folders, false));
        const qsizetype name = captions.indexOf(ViewTypeCaption(vt_FullPath, false));
        EXPECT_GE(count, 0);
        EXPECT_GE(name, 0);
        TCounts result;
        // The files nodes' lines have no path.
        for (const QStringList& row : rows)
            if (count >= 0 && name >= 0 && row.size() == captions.size() && !row[name].isEmpty())
                result[LastPart(row[name])] = row[count].trimmed();
        return result;
    }

    // The report of the folder's branch (its folders' rows) read back.
    TCounts Report(TFormat pFormat, TFolderDataHM* pStart, bool pBulk)
    {
        std::unique_ptr<TBaseExport> exporter;
        QString file = fOut + "/report";
        switch (pFormat) {
        case TFormat::Text:
            exporter = std::make_unique<TTextExport>();
            file += ".txt";
            break;
        case TFormat::Csv:
            exporter = std::make_unique<TCSVExport>();
            file += ".csv";
            break;
        case TFormat::StaticHtml:
            exporter = std::make_unique<TStaticHTMLExport>();
            file += ".html";
            break;
        case TFormat::ExpandableHtml:
            exporter = std::make_unique<TDynamicHTMLExport>();
            file += ".html";
            break;
        case TFormat::Excel:
            exporter = std::make_unique<TExcelExport>("Folders");
            file += ".xlsx";
            break;
        case TFormat::TreeText:
            return TreeText(pStart);
        case TFormat::TextString:
            // The medium's own settings: the report as a string takes no others.
            exporter = std::make_unique<TTextExport>();
            file += ".txt";
            break;
        }
        if (pFormat != TFormat::TextString) {
            TMediaSettings settings(exporter->MediaType());
            settings.fIncludeHeader = false;
            settings.fIncludeUnits = false;
            settings.fIncludedObjectTypes = {htFolder};
            settings.fAppendtoExistingFiles = false;
            settings.SetListSeparator(QStringLiteral(";"));
            exporter->SetMediaSettings(settings);
        }
        const QString separator = exporter->MediaSettings().GetListSeparator();
        exporter->SetBulkReads(pBulk);
        ExportColumns::Prepare(exporter->MediaSettings());
        const QList<TViewType> columns = exporter->ExportViewTypes();
        ExportColumns::Free();
        const int count = columns.indexOf(vt_Folders);
        const int name = std::max(columns.indexOf(vt_FullPath), columns.indexOf(vt_Name));
        EXPECT_GE(count, 0);
        EXPECT_GE(name, 0);
        if (pFormat == TFormat::TextString)
            TestEnv::writeFile(file,
                               TTextExport::GetTextReportAsString(pStart, TRecursionLevel::Full()).toUtf8());
        else
            EXPECT_TRUE(exporter->Export(pStart, file, TRecursionLevel::Full(), nullptr, nullptr));

        QList<QStringList> rows;
        if (pFormat == TFormat::Text || pFormat == TFormat::Csv || pFormat == TFormat::TextString) {
            rows = PythonReaders::CsvRows(file, separator);
        } else if (pFormat == TFormat::Excel) {
            QMap<int, QStringList> byRow;
            const QJsonObject sheet = OfficeReaders::XlsxSheets(file).value("Folders").toObject();
            for (const QJsonValue& value : sheet.value("cells").toArray()) {
                const QJsonObject cell = value.toObject();
                const QString ref = cell.value("ref").toString();
                const int column = ref.at(0).unicode() - u'A';
                QStringList& row = byRow[ref.mid(1).toInt()];
                while (row.size() <= column)
                    row.append(QString());
                row[column] = cell.value("value").toVariant().toString();
            }
            for (QStringList& row : byRow) {
                while (row.size() < columns.size())
                    row.append(QString());
                rows.append(row);
            }
        } else {
            for (const QJsonValue& value : OfficeReaders::HtmlDocument(file).value("rows").toArray()) {
                QStringList row;
                for (const QJsonValue& cell : value.toObject().value("cells").toArray())
                    row.append(cell.toString());
                rows.append(row);
            }
        }
        // The header row (the HTML reports have one always) aside.
        const QString header = ExportColumns::Get().Column(vt_Folders).Header();
        ExportColumns::Free();
        TCounts result;
        // A folder's row comes before the row of its files node (the same
        // path, or none).
        for (const QStringList& row : rows)
            if (row.size() == columns.size() && row[count].trimmed() != header && !row[name].isEmpty() &&
                !result.contains(LastPart(row[name])))
                // The count without a unit the medium may add.
                result[LastPart(row[name])] = row[count].trimmed().section(u' ', 0, 0);
        QFile::remove(file);
        return result;
    }

    inline static QString* fTop = nullptr;
    inline static TScannedTree* fScan = nullptr;
    QString fOut;
};

TEST_F(SubFolderCountTest, EveryReportShowsTheLiveSubFolderCountOfEachFolder)
{
    const QString topName = LastPart(*fTop);
    const TCounts everyFolder{{topName, "6"}, {"a", "3"}, {"a1", "0"}, {"a2", "1"},
                              {"a21", "0"},   {"b", "0"}, {"c", "0"}};
    const TCounts branchA{{"a", "3"}, {"a1", "0"}, {"a2", "1"}, {"a21", "0"}};

    // The window's counts: each folder's own query.
    fScan->Reload();
    TFolderDataHM* a = Child(fScan->Top(), "a");
    ASSERT_NE(a, nullptr);
    // "a/gone" is dated deleted: its rows lie in a's range.
    QList<int> deletedLefts, deletedRights;
    a->QueryDeletedSubFolderNestedSetValues(deletedLefts, deletedRights);
    ASSERT_FALSE(deletedLefts.isEmpty());
    EXPECT_GT(deletedLefts.first(), a->GetNSLeft());
    EXPECT_LE(deletedLefts.first(), a->GetNSRight());
    TFolderDataHM* a2 = Child(a, "a2");
    ASSERT_NE(a2, nullptr);
    const std::pair<TFolderDataHM*, const char*> shown[] = {
        {fScan->Top(), "6"}, {a, "3"}, {a2, "1"}, {Child(a, "a1"), "0"}};
    for (const auto& [folder, expected] : shown) {
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(QString::number(folder->GetFolderCount()), expected) << folder->GetName().toStdString();
    }

    const struct {
        const char* Name;
        TFormat Format;
    } formats[] = {{"text", TFormat::Text},
                   {"CSV", TFormat::Csv},
                   {"static HTML", TFormat::StaticHtml},
                   {"expandable HTML", TFormat::ExpandableHtml},
                   {"Excel", TFormat::Excel},
                   {"tree text", TFormat::TreeText},
                   {"text as a string", TFormat::TextString}};
    for (const auto& format : formats) {
        for (bool branch : {false, true}) {
            for (bool bulk : {true, false}) {
                // These walk without an export's bulk reads.
                if ((format.Format == TFormat::TreeText || format.Format == TFormat::TextString) && !bulk)
                    continue;
                SCOPED_TRACE(std::string(format.Name) + (branch ? ", branch a" : ", root") +
                             (bulk ? ", read in bulk" : ", loaded on demand"));
                // Freshly loaded: no count read before the export.
                fScan->Reload();
                TFolderDataHM* start = branch ? Child(fScan->Top(), "a") : fScan->Top();
                ASSERT_NE(start, nullptr);
                ASSERT_LT(start->SizeRecord().Folders, 0);
                EXPECT_EQ(Report(format.Format, start, bulk), branch ? branchA : everyFolder);
            }
        }
    }
}
