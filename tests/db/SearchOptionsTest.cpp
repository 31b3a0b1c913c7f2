// File-search criteria: their SQL per dialect as text, and what they find
// on both engines in a tree of awkward names.
#include "SearchOptions.h"

#include "DBSchema.h"
#include "Exceptions.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TSearchSQLContext Context(TDBType dialect)
{
    return TSearchSQLContext{dialect, true};
}

TSearchOptionCollectionHM One(std::unique_ptr<TSearchOptionHM> option, bool konjunktive = true)
{
    TSearchOptionCollectionHM c(konjunktive);
    c.Add(std::move(option));
    return c;
}

} // namespace

TEST(SearchOptionsText, LikePatternsEscapeEveryDialectsWildcards)
{
    const struct {
        TDBType dialect;
        const char* pattern;
        bool strip;
        const char* expected;
    } cases[] = {
        {MS_SQL_SERVER, "a[1]_%.txt", false, "a[[]1[]][_][%].txt"},
        {MY_SQL, "a[1]_%.txt", false, "a[1]|_|%.txt"},
        {FIREBIRD, "a[1]_%.txt", false, "a[1]|_|%.txt"},
        {ORACLE, "a|b_c", false, "a||b|_c"},
        {MS_SQL_SERVER, "a|b", false, "a||b"},
        {MS_ACCESS, "a|b", false, "a|b"},
        {FIREBIRD, "*.tmp", false, "%.tmp"},
        {MS_SQL_SERVER, "*.tmp", false, "%.tmp"},
        {MY_SQL, "*/x?", true, "x_"},
        {MY_SQL, "*/x", false, "%/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatternToLikeText(c.pattern, c.strip, soLike, c.dialect), QString(c.expected))
            << c.pattern << " on " << c.dialect;
    EXPECT_EQ(PatternToLikeText("a_*", false, soEqual, MY_SQL), "a_*");
}

TEST(SearchOptionsText, CriteriaRenderPerDialect)
{
    const TSearchOptionStringHM owner("O'Neil\\", soEqual, vt_Owner);
    EXPECT_EQ(owner.ToString(true, "", Context(MS_SQL_SERVER)), "UPPER(fi.C_OWNER)='O''NEIL\\'");
    EXPECT_EQ(owner.ToString(true, "", Context(MY_SQL)), "UPPER(fi.C_OWNER)='O''NEIL\\\\'");
    EXPECT_EQ(owner.ToString(false, "", Context(MS_ACCESS)), "UCASE(fv.OWNER)='O''NEIL\\'");

    EXPECT_EQ(TSearchOptionTwoDatesHM(1, 2, soEqual, vt_LastChange).ToString(true, "", Context(FIREBIRD)),
              "");
    EXPECT_EQ(TSearchOptionTwoDatesHM(1, 2, soBetween, vt_LastChange).ToString(true, "", Context(FIREBIRD)),
              "fi.C_LASTWRITE_TIME  between  1 and 2");

    const QString temp =
        TSearchOptionCollectionHM::Predefined(psTempFiles).ToString(true, "T_1_", Context(MS_SQL_SERVER));
    EXPECT_TRUE(temp.startsWith("(  fi.FI_ID in (SELECT fi.FI_ID FROM T_1_FILES fi, T_1_FOLDERS fo"))
        << temp.toStdString();
    EXPECT_TRUE(temp.endsWith(" )"));

    TSearchOptionCollectionHM reparse;
    reparse.Add(std::make_unique<TSearchOptionIntHM>(1, soHigher, vt_Size));
    reparse.Add(
        std::make_unique<TSearchOptionAttributesHM>(QList<int>{10}, true, soBitWiseAnd, vt_Attributes));
    EXPECT_TRUE(reparse.ExcludeReparsePoints());
    EXPECT_TRUE(
        reparse.ToString(true, "", Context(MY_SQL)).endsWith(" and  (( fi.C_ATTRIBUTES & 1024 )<1024) "))
        << reparse.ToString(true, "", Context(MY_SQL)).toStdString();

    TSearchOptionCollectionHM empty;
    EXPECT_EQ(empty.ToString(true, "", Context(MY_SQL)), "");
    EXPECT_TRUE(empty.Equals(nullptr));
    EXPECT_FALSE(reparse.Equals(nullptr));
    EXPECT_TRUE(reparse.Equals(&reparse));

    EXPECT_EQ(TSearchOptionIntHM(3 * 1073741824LL, soHigher, vt_Size).SizeType, suGiga);
    EXPECT_EQ(TSearchOptionIntHM(500, soHigher, vt_Size).SizeType, suByte);
    EXPECT_EQ(NegateSearchOperator(soLowerEqual), soHigher);
    EXPECT_EQ(NegateSearchOperator(soBitWiseAnd), soNone);
    EXPECT_THROW(FilePropertyLabelStr(fpRenameTime), EUnknownEnumException);
}

// A root's folders and files whose names hold the wildcards and escapes of
// every dialect.
class SearchOptionsOnEngines : public ::testing::TestWithParam<TDBType>, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), TestEnv::makeTempDir("search"), &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        for (TDBTableType t : {tt_folders, tt_files})
            Check()->Execute(LoadTableCreationScript(TDBScriptType::ct_table, t,
                                                     TestEnv::sourceDir() + "/db/scripts",
                                                     GetConnectionStringDatabase(cs), "T_1_", GetParam()));
        const int root = Folder("/r/", QVariant());
        const int temp = Folder("/r/te%mp/", root);
        const int sub = Folder("/r/Sub_Dir/", root);
        File("t.txt", Folder("/r/Temp/", root));
        for (const char* name : {"a%b.txt", "a_b.txt", "axb.txt", "p|q.txt", "[x].txt", "O'Neil.txt",
                                 "back\\slash.txt", "MiXeD.TMP", "plain.txt"})
            File(name, root);
        File("in-temp.txt", temp);
        File("in-sub.txt", sub);
    }
    int Folder(const QString& path, const QVariant& parent)
    {
        RunSql("INSERT INTO T_1_FOLDERS (FO_ID, CURRENT_NAME, PARENT_ID, FULL_PATH) VALUES (?, ?, ?, ?)",
               {++ids, path, parent, path});
        return ids;
    }
    void File(const QString& name, int parent)
    {
        RunSql("INSERT INTO T_1_FILES (FI_ID, CURRENT_NAME, PARENT_ID, C_ATTRIBUTES) VALUES (?, ?, ?, 0)",
               {++ids, name, parent});
    }
    int ids = 0;
    QStringList Found(const TSearchOptionCollectionHM& c)
    {
        auto rows =
            Check()->Query("SELECT fi.CURRENT_NAME FROM T_1_FILES fi WHERE " +
                           c.ToString(true, "T_1_", Context(GetParam())) + " ORDER BY fi.CURRENT_NAME");
        QStringList names;
        for (; !rows->Eof(); rows->MoveNext())
            names << rows->Field(0).toString();
        return names;
    }
};

TEST_P(SearchOptionsOnEngines, FindExactlyTheFilesMeant)
{
    const struct {
        QStringList patterns;
        TSearchOperator op;
        bool folders;
        QStringList expected;
    } cases[] = {
        {{"a%b*"}, soLike, false, {"a%b.txt"}},
        {{"a_b*"}, soLike, false, {"a_b.txt"}},
        {{"p|q*"}, soLike, false, {"p|q.txt"}},
        {{"[x]*"}, soLike, false, {"[x].txt"}},
        {{"o'neil*"}, soLike, false, {"O'Neil.txt"}},
        {{"back\\slash*"}, soLike, false, {"back\\slash.txt"}},
        {{"*.tmp", "*%*"}, soLike, false, {"MiXeD.TMP", "a%b.txt"}},
        {{"o'neil.txt", "BACK\\SLASH.TXT"}, soIn, false, {"O'Neil.txt", "back\\slash.txt"}},
        {{"*/te%mp/*"}, soLike, true, {"in-temp.txt"}},
        {{"*/sub_dir/*"}, soLike, true, {"in-sub.txt"}},
        {{"*/sub_dir/in-*"}, soLike, true, {"in-sub.txt"}},
    };
    for (const auto& c : cases) {
        const QStringList found =
            Found(One(std::make_unique<TSearchOptionTStringsHM>(c.patterns, c.folders, c.op, vt_Name)));
        EXPECT_EQ(found, c.expected) << c.patterns.join(" ").toStdString();
    }
    EXPECT_EQ(Found(One(std::make_unique<TSearchOptionStringHM>("back\\slash.txt", soEqual, vt_Name))),
              QStringList{"back\\slash.txt"});
    EXPECT_EQ(Found(TSearchOptionCollectionHM::Predefined(psTempFiles)), (QStringList{"MiXeD.TMP", "t.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchOptionsOnEngines, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

TEST(SearchOptionsXML, EveryCriterionComesBackAsItWas)
{
    TSearchOptionCollectionHM c = TSearchOptionCollectionHM::Predefined(psTempFiles);
    c.Add(std::make_unique<TSearchOptionStringHM>("it's <&> \"x\"\\\x01", soEqual, vt_Owner));
    c.Add(std::make_unique<TSearchOptionIntHM>(3 * 1073741824LL, soHigher, vt_Size));
    c.Add(std::make_unique<TSearchOptionDateHM>(45000.25, soLower, vt_LastChange));
    c.Add(std::make_unique<TSearchOptionSinceDateHM>(30, soHigher, vt_LastAccess));
    c.Add(std::make_unique<TSearchOptionTwoDatesHM>(1.5, 2.5, soNotBetween, vt_CreationDate));
    c.Add(std::make_unique<TSearchOptionAttributesHM>(QList<int>{10}, true, soBitWiseAnd, vt_Attributes));
    c.Add(std::make_unique<TSearchOptionFullPathHM>(300, soHigher));
    const QString file = TestEnv::makeTempDir("searchxml") + "/search.xml";
    c.SaveToXML(file);
    TSearchOptionCollectionHM back(true);
    ASSERT_TRUE(back.ApplyFromXML(file));
    EXPECT_FALSE(back.KonjunktiveJoin);
    ASSERT_EQ(back.Count(), c.Count());
    EXPECT_EQ(back.ToString(true, "T_1_", Context(MY_SQL)),
              c.ToString(true, "T_1_", Context(MY_SQL)).replace("\x01", "\xEF\xBF\xBD"));
    EXPECT_TRUE(back.ExcludeReparsePoints());
    EXPECT_FALSE(back.ApplyFromXML(file + ".missing"));
    EXPECT_FALSE(back.FromXMLString("not xml"));
    EXPECT_EQ(back.Count(), c.Count());
}

TEST(SearchOptionsSaved, PredefinedSearchesAreFoundByMenuCaption)
{
    const auto predefined = TSearchQueryCollectionHM::WithPredefined();
    TSearchQueryCollectionHM& saved = *predefined;
    ASSERT_EQ(saved.Count(), 4);
    const auto oldest = saved.GetSearchOptionsByName("&Oldest Files");
    ASSERT_TRUE(oldest);
    EXPECT_TRUE(oldest->GetSearchOption(vt_LastChange, soLower));
    TSearchQueryCollectionHM copy(saved);
    EXPECT_EQ(copy.GetSearchOptionsByName("oldest files"), oldest);
    EXPECT_TRUE(copy.Delete("Biggest Files"));
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(saved.Count(), 4);
    EXPECT_FALSE(copy.GetSearchOptionsByName("Biggest Files"));
}
