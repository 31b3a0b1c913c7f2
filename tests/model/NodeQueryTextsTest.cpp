// The statements folder and file nodes build, as text. Whether they run and
// give the right totals is checked over a scanned tree (FolderLoadingTest).
#include "NodeQueryTexts.h"
#include "SearchOptions.h"

#include <gtest/gtest.h>

namespace {

// The id (12) and the range bounds (3 and 9) all differ, so an expected text shows which of them a
// statement used: PARENT_ID = 12 takes direct children only, NS_LEFT from 3 to 9 takes the whole
// branch.
TNodeQueryScope Scope(TDBType dialect)
{
    TNodeQueryScope s;
    s.Dialect = dialect;
    s.Prefix = "R7_";
    s.ClusterSize = 4096;
    s.Id = 12;
    s.NSLeft = 3;
    s.NSRight = 9;
    return s;
}

} // namespace

// Both comparisons use the same time, but the outer one is strict: a file last written at exactly
// 45000.5 does not match, because its current row already holds the state at that time.
TEST(NodeQueryTexts, VersionConditionTakesTheNewestRowWrittenUpToTheTime)
{
    // A version row keeps the values before a change: the state at t is the
    // newest row written at or before t, for files changed after t.
    EXPECT_EQ(FileVersionAtTimeStampCondition(Scope(FIREBIRD), 45000.5),
              " fv.ID = (SELECT max(fv2.ID) FROM R7_FileVersion fv2 WHERE fv2.FI_ID = fv.FI_ID and "
              "fv2.LASTWRITE_TIME <= 45000.5) and fi.C_LASTWRITE_TIME > 45000.5 ");
}

TEST(NodeQueryTexts, ExistenceAtATime)
{
    TNodeQueryScope s = Scope(MY_SQL);
    // Time 0 stands for the present state, so only the missing deletion time counts and the
    // creation time is not looked at.
    EXPECT_EQ(ExistingAtTimeStampCondition(s, "fi", 0), " (fi.DELETION_TIME  is  null ) ");
    // A file created at 1 and deleted at 3 exists at 2. One deleted at exactly 2 no longer does,
    // while one created at exactly 2 does.
    EXPECT_EQ(ExistingAtTimeStampCondition(s, "fi", 2),
              "(( (fi.DELETION_TIME  is  null )  or fi.DELETION_TIME > 2) and (fi.CREATION_TIME <= 2)) ");
    s.HasGlobalOptions = false;
    EXPECT_EQ(ExistingAtTimeStampCondition(s, "fi", 2), "");
}

TEST(NodeQueryTexts, FolderTexts)
{
    // The text is a function so that each row can call its own method with its own arguments,
    // while the loop below supplies the object built for the row's dialect and scan state.
    struct Case {
        const char* name;
        TDBType dialect;
        bool scanning;
        std::function<QString(const TFolderQueryTexts&)> text;
        const char* expected;
    };
    // The texts are compared character by character, double spaces included. The dialect shows in
    // the filter that is always true: "(1=1)" for FIREBIRD and "1" for MY_SQL.
    const Case cases[] = {
        {"child folders", FIREBIRD, false,
         [](const TFolderQueryTexts& q) { return q.GetChildFolderQuery(0, true, true); },
         "SELECT  fo.FO_ID,fo.NS_LEFT,fo.NS_RIGHT,fo.CURRENT_NAME,fo.CREATION_TIME,fo.C_LASTACCESS_TIME,"
         "fo.C_LASTWRITE_TIME,fo.C_REAL_SIZE,fo.C_ALLOCATED_SIZE,fo.C_FILE_COUNT,0,0,1,fo.C_OWNER,"
         "fo.C_ATTRIBUTES,fo.ERROR_CODE,fo.ANNOTATION,fo.FLAGS  FROM R7_FOLDERS fo  WHERE  "
         "(fo.DELETION_TIME  is  null )  and fo.PARENT_ID =12"},
        {"folder count", MY_SQL, false,
         [](const TFolderQueryTexts& q) { return q.GetFolderCountQuery(0, true); },
         "SELECT count(FO_ID)-1  FROM R7_FOLDERS fo WHERE  (fo.DELETION_TIME  is  null )  and "
         "(fo.NS_LEFT >= 3 and fo.NS_LEFT <= 9) and 1"},
        {"current totals while scanning", FIREBIRD, true,
         [](const TFolderQueryTexts& q) {
             // With a scan running, the range is tested on the joined folder's NS_LEFT; the range
             // statements further down, built without a scan, test the file row's own
             // PARENT_NSLEFT. The result columns follow the order of the list passed in.
             return q.GetFolderCurrentInformationQuery(nullptr, TQueryColumns{c_size, c_files});
         },
         "SELECT sum(fi.C_REAL_SIZE), count(fi.FI_ID) FROM R7_FILES fi INNER JOIN R7_FOLDERS fo ON "
         "(fo.FO_ID = fi.PARENT_ID) WHERE (fo.NS_LEFT >= 3 and fo.NS_LEFT <= 9) and  (fi.DELETION_TIME  is  "
         "null )  and (1=1)"},
        {"own files", MY_SQL, false,
         [](const TFolderQueryTexts& q) { return q.GetFileTypesQuery(0, false, nullptr); },
         "SELECT fi.C_FILETYP, sum(fi.C_REAL_SIZE), sum(fi.C_ALLOCATED_SIZE), count(fi.FI_ID), 0, 0, 1 FROM "
         "R7_FILES fi  WHERE  fi.PARENT_ID = 12  and  (fi.DELETION_TIME  is  null )  and 1 GROUP BY "
         "fi.C_FILETYP"},
        {"extensions of a range", MY_SQL, false,
         [](const TFolderQueryTexts& q) { return q.GetRangeGroupedTotalsQuery(false); },
         "SELECT fi.C_FILETYP, sum(fi.C_REAL_SIZE), sum(fi.C_ALLOCATED_SIZE), count(fi.FI_ID), 0, 0, 1, "
         "fi.PARENT_ID, fi.PARENT_NSLEFT FROM R7_FILES fi  WHERE (fi.PARENT_NSLEFT >= 3 and fi.PARENT_NSLEFT "
         "<= "
         "9) and  (fi.DELETION_TIME  is  null )  and 1 GROUP BY fi.C_FILETYP, fi.PARENT_ID, "
         "fi.PARENT_NSLEFT"},
        {"files of a range with their statistics' columns", FIREBIRD, false,
         [](const TFolderQueryTexts& q) {
             // Each condition yields its position in the list, and a blank one becomes 1=1. CASE
             // stops at the first match, so T = 5 gives 0 and T = 0 gives 1; the third branch is
             // not reached behind a blank one.
             return q.GetRangeFileStatisticsQuery({"fi.T >= 2", " ", "fi.T < 1"});
         },
         "SELECT fi.PARENT_ID, fi.PARENT_NSLEFT, fi.C_FILETYP, fi.C_OWNER, CASE WHEN fi.T >= 2 THEN 0 WHEN "
         "1=1 "
         "THEN 1 WHEN fi.T < 1 THEN 2 END, fi.C_REAL_SIZE, fi.C_ALLOCATED_SIZE FROM R7_FILES fi  WHERE "
         "(fi.PARENT_NSLEFT >= 3 and fi.PARENT_NSLEFT <= 9) and  (fi.DELETION_TIME  is  null )  and (1=1)"},
    };
    for (const Case& c : cases) {
        // A new scope for each row keeps the scan flag of one case out of the next.
        TNodeQueryScope s = Scope(c.dialect);
        s.OnUpdateScan = c.scanning;
        EXPECT_EQ(c.text(TFolderQueryTexts(s)), c.expected) << c.name;
    }
}

TEST(NodeQueryTexts, DuplicatesCarryTheOptionsExclusions)
{
    TNodeQueryScope s = Scope(MY_SQL);
    // These two bits together group by name and size. The write time is not part of the grouping
    // and therefore has to appear as MAX.
    s.DuplicatesCriteria = 0x1 | 0x4;
    s.DuplicatesExcludeHardLinks = true;
    s.DuplicatesMinValue = 100;
    const QString sql = TFolderQueryTexts(s).GetDuplicateFilesQuery(true, nullptr);
    EXPECT_TRUE(
        sql.startsWith("SELECT fi.CURRENT_NAME, sum(fi.C_REAL_SIZE), sum(fi.C_ALLOCATED_SIZE), "
                       "count(fi.FI_ID), 0, 0, 1 ,fi.C_REAL_SIZE ,MAX(fi.C_LASTWRITE_TIME) FROM R7_FILES fi"))
        << sql.toStdString();
    // The minimum is inclusive: a file of exactly 100 still takes part.
    EXPECT_TRUE(sql.contains("fi.C_REAL_SIZE>=100 and ")) << sql.toStdString();
    // NULL < 2 is not true in SQL, so without the null test files with no recorded link count
    // would drop out.
    EXPECT_TRUE(sql.contains("(fi.C_HARDLINKS is null or fi.C_HARDLINKS<2)"));
    // A group with a single file has no duplicate, hence the count above 1.
    EXPECT_TRUE(sql.endsWith(" GROUP BY fi.CURRENT_NAME,fi.C_REAL_SIZE HAVING count(fi.FI_ID)>1 "));
}

TEST(NodeQueryTexts, TopFilesReadTwiceTheAskedRows)
{
    // Five rows are asked for and FIRST 10 is expected. The descending order has to be in the same
    // statement, or the limit would pick arbitrary rows instead of the largest.
    const QString sql = TFolderQueryTexts(Scope(FIREBIRD)).GetTopFilesQuery(5, 0, true, nullptr);
    EXPECT_TRUE(sql.startsWith("SELECT FIRST 10  fi.CURRENT_NAME")) << sql.toStdString();
    EXPECT_TRUE(sql.contains(" FROM R7_FILES fi  WHERE "));
    EXPECT_TRUE(sql.endsWith(" ORDER BY fi.C_REAL_SIZE DESC"));
}

TEST(NodeQueryTexts, FittingTexts)
{
    // The sample mixes a backslash with U+FFFD, the Unicode replacement character, to show that
    // fitting and escaping treat them separately. A length of -1 means that nothing is cut.
    const QString odd = QString("a\\b") + QChar(0xFFFD) + "c";
    EXPECT_EQ(FitTextForDatabase(odd, -1, MY_SQL), odd); // a Unicode column keeps it
    EXPECT_EQ(FitTextForDatabase(odd, -1, MY_SQL, false), "a\\bc");
    // A limit of 4 leaves three characters, one fewer than the number passed.
    EXPECT_EQ(FitTextForDatabase("abcdef", 4, FIREBIRD), "abc");
    // MySQL reads a backslash in a string literal as an escape sign by default, so it must be
    // doubled there; the Firebird text stays as it is.
    EXPECT_EQ(FitTextForDatabaseEscaped("a\\b", true, -1, MY_SQL), "a\\\\b");
    EXPECT_EQ(FitTextForDatabaseEscaped("a\\b", true, -1, FIREBIRD), "a\\b");
}
