// The reads of a branch's file rows (folder contents with sub-folders, file
// types, owners, top files, distributions, per-folder totals) find their
// rows through an index once the root was opened: the plan each engine
// chose never reads the whole FILES table. On each engine, over a scanned
// tree whose branch holds a small part of the files.
#include "GatewayFixture.h"

#include "DBSchema.h"
#include "FirebirdRowFetch.h"
#include "NodeQueryTexts.h"

#include <QSqlQuery>

namespace {

class BranchReadPlansTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        tree = TestEnv::makeTempDir("branch-plans");
        for (int d = 0; d < 30; ++d)
            for (int f = 0; f < 40; ++f)
                WriteFile(QStringLiteral("%1/d%2/f%3.txt").arg(tree).arg(d).arg(f), f);
        for (int f = 0; f < 10; ++f)
            WriteFile(QStringLiteral("%1/d5/below/g%2.dat").arg(tree).arg(f), f);
        ScanWithBench(tree, cs);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(root = ShowOnlyRoot(roots));
        prefix = root->GetDataTablePrefix();
    }
    void TearDown() override
    {
        roots.reset();
        TGatewayFixture::TearDown();
    }
    // The scope of the branch "d5" (its own files and those below it), as
    // a folder node of the window builds it.
    TNodeQueryScope BranchScope()
    {
        auto row = Check()->Query("SELECT FO_ID, NS_LEFT, NS_RIGHT FROM " + prefix + "FOLDERS WHERE CURRENT_NAME=?",
                                  {"d5"});
        EXPECT_FALSE(row->Eof());
        TNodeQueryScope scope;
        scope.Dialect = GetParam();
        scope.Prefix = prefix;
        scope.Id = row->Field(0).toInt();
        scope.NSLeft = row->Field(1).toInt();
        scope.NSRight = row->Field(2).toInt();
        EXPECT_LT(scope.NSLeft, scope.NSRight);
        return scope;
    }
    // The branch reads whose rows come from FILES by the folder numbers.
    QStringList BranchReads()
    {
        const TFolderQueryTexts texts(BranchScope());
        return {texts.GetFilesQuery(0, true, nullptr),
                texts.GetTopFilesQuery(100, 0, true, nullptr),
                texts.GetFileTypesQuery(0, true, nullptr),
                texts.GetUsersQuery(0, true, nullptr),
                texts.GetDistributionQuery("(fi.C_REAL_SIZE >= 0)", true, 0, nullptr),
                texts.GetFolderCDSizeQuery(0, true, nullptr),
                texts.GetRangeFileTotalsByParentQuery(0, true, nullptr),
                texts.GetRangeFilesNodeTotalsQuery()};
    }
    // Where the engine reads the whole FILES table for the statement: the
    // plan's words for it; empty when it does not.
    QString FullReadOfFiles(const QString& pSql)
    {
        if (GetParam() == FIREBIRD) {
            std::shared_ptr<QSqlQuery> query = Check()->ExecuteSelect(pSql);
            const QString plan = TFirebirdRowFetch::Plan(*query);
            EXPECT_FALSE(plan.isEmpty()) << pSql.toStdString();
            return plan.contains("FI NATURAL", Qt::CaseInsensitive) ? plan : QString();
        }
        QStringList full;
        for (auto rows = Check()->Query("EXPLAIN " + pSql); !rows->Eof(); rows->MoveNext())
            if (rows->Field("table").toString() == "fi" && rows->Field("type").toString() == "ALL")
                full << "fi: ALL, possible keys " + rows->Field("possible_keys").toString();
        return full.join(u'|');
    }

    QString tree, prefix;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
};

} // namespace

TEST_P(BranchReadPlansTest, BranchReadsOfFileRowsGoThroughAnIndex)
{
    root->EnsureIndexForFileTypeStatistics();
    ASSERT_TRUE(db->IndexExists(IndexName(prefix + "FILES", "FILE_TYPES", GetParam())));
    if (GetParam() == MY_SQL)
        RunSql("ANALYZE TABLE " + prefix + "FILES");
    for (const QString& sql : BranchReads())
        EXPECT_EQ(FullReadOfFiles(sql), QString()) << sql.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, BranchReadPlansTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
