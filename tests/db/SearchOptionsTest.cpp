// File-search criteria: their SQL per dialect as text, and what they find
// on both engines in a tree of awkward names.
#include "SearchOptions.h"

#include "BoundTexts.h"
#include "DBSchema.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "FolderFullPath.h"
#include "Path.h"
#include "PatternMatching.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Every text in these tests is rendered through this context, so only the dialect differs from
// call to call; the second member stays true throughout.
TSearchSQLContext Context(TDBType dialect)
{
    return TSearchSQLContext{dialect, true};
}

// The criterion is taken by value and moved on into the collection, so a caller gives up its
// ownership and has to build or clone a new one for each call.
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
    // Only a like comparison needs translating. For soEqual "a_*" must stay as typed, or the
    // escape characters would be compared as part of the value.
    EXPECT_EQ(PatternToLikeText("a_*", false, soEqual, MY_SQL), "a_*");
}

TEST(SearchOptionsText, CriteriaRenderPerDialect)
{
    // The text is bound when the statement runs, never written into it.
    const TSearchOptionStringHM owner("O'Neil\\", soEqual, vt_Owner);
    // The bound text stands between U+E000 and U+E001, which BoundTexts later swaps for a
    // parameter. It is already in upper case to match UPPER() around the column, and its quote and
    // backslash are not escaped, because no SQL literal is formed.
    const QString mark = QChar(0xE000) + QStringLiteral("O'NEIL\\") + QChar(0xE001);
    EXPECT_EQ(owner.ToString(true, "", Context(MS_SQL_SERVER)), "UPPER(fi.C_OWNER)=" + mark);
    EXPECT_EQ(owner.ToString(true, "", Context(MY_SQL)), "UPPER(fi.C_OWNER)=" + mark);
    // The flag and the dialect change together here: the column is now fv.OWNER instead of
    // fi.C_OWNER, and UCASE is the name Access has for UPPER.
    EXPECT_EQ(owner.ToString(false, "", Context(MS_ACCESS)), "UCASE(fv.OWNER)=" + mark);
    EXPECT_EQ(owner.ToString(true, "", Context(FIREBIRD)),
              "UPPER(fi.C_OWNER)=CAST(" + mark + " AS VARCHAR(7))");

    // Two dates make sense only with a range operator. With soEqual the criterion gives an empty
    // text instead of a broken condition, so code that joins criteria has to cope with empty ones.
    EXPECT_EQ(TSearchOptionTwoDatesHM(1, 2, soEqual, vt_LastChange).ToString(true, "", Context(FIREBIRD)),
              "");
    EXPECT_EQ(TSearchOptionTwoDatesHM(1, 2, soBetween, vt_LastChange).ToString(true, "", Context(FIREBIRD)),
              "fi.C_LASTWRITE_TIME  between  1 and 2");

    // The prefix "T_1_" goes in front of the table names inside the subquery, which is how one
    // criterion text can serve the tables of different roots.
    const QString temp =
        TSearchOptionCollectionHM::Predefined(psTempFiles).ToString(true, "T_1_", Context(MS_SQL_SERVER));
    EXPECT_TRUE(temp.startsWith("(  fi.FI_ID in (SELECT fi.FI_ID FROM T_1_FILES fi, T_1_FOLDERS fo"))
        << temp.toStdString();
    EXPECT_TRUE(temp.endsWith(" )"));

    // The list holds bit numbers, not masks: 10 stands for 1 << 10 = 1024, the reparse point
    // attribute of Windows. The masked value is either 0 or 1024, so "<1024" holds exactly for
    // files without that bit. A collection made without an argument joins its criteria with "and",
    // which is why the text of the second one is expected after " and ".
    TSearchOptionCollectionHM reparse;
    reparse.Add(std::make_unique<TSearchOptionIntHM>(1, soHigher, vt_Size));
    reparse.Add(
        std::make_unique<TSearchOptionAttributesHM>(QList<int>{10}, true, soBitWiseAnd, vt_Attributes));
    EXPECT_TRUE(reparse.ExcludeReparsePoints());
    EXPECT_TRUE(
        reparse.ToString(true, "", Context(MY_SQL)).endsWith(" and  (( fi.C_ATTRIBUTES & 1024 )<1024) "))
        << reparse.ToString(true, "", Context(MY_SQL)).toStdString();

    // A collection without criteria renders as nothing and counts as equal to a null pointer, so
    // "no filter" and "empty filter" are the same to a caller. Once it holds a criterion it
    // differs from null.
    TSearchOptionCollectionHM empty;
    EXPECT_EQ(empty.ToString(true, "", Context(MY_SQL)), "");
    EXPECT_TRUE(empty.Equals(nullptr));
    EXPECT_FALSE(reparse.Equals(nullptr));
    EXPECT_TRUE(reparse.Equals(&reparse));

    // The unit follows from the size: 3 * 1073741824 bytes are exactly 3 GB and give suGiga, 500
    // is too small for a larger unit and stays in bytes. The LL suffix keeps the product from
    // overflowing a 32-bit int.
    EXPECT_EQ(TSearchOptionIntHM(3 * 1073741824LL, soHigher, vt_Size).SizeType, suGiga);
    EXPECT_EQ(TSearchOptionIntHM(500, soHigher, vt_Size).SizeType, suByte);
    // The opposite of "<=" is ">", not ">=", or the boundary value would be in both results. A bit
    // test has no opposite operator, and soNone says so.
    EXPECT_EQ(NegateSearchOperator(soLowerEqual), soHigher);
    EXPECT_EQ(NegateSearchOperator(soBitWiseAnd), soNone);
    EXPECT_THROW(FilePropertyLabelStr(fpRenameTime), EUnknownEnumException);
}

TEST(SearchOptionsText, EveryLikeCarriesItsOwnEscape)
{
    // The lists mix patterns on names, a pattern on a folder path and texts holding "_", "%" and
    // "|", so that different ways of building a condition are covered in one statement.
    const TSearchOptionTStringsHM names({"a_b*", "*/d%y/*", "p|q", "*.*"}, true, soNotLike, vt_Name);
    const TSearchOptionTStringsHM owners({"_svc", "a%b"}, true, soLike, vt_Owner);
    for (TDBType dialect : {FIREBIRD, MY_SQL, MS_SQL_SERVER, ORACLE, IBM_DB2, MS_ACCESS}) {
        for (const TSearchOptionTStringsHM* option : {&names, &owners}) {
            const QString sql = option->ToString(true, "T_1_", Context(dialect));
            // The count takes in "not like" as well, since " like " is part of it. Comparing it
            // with the number of ESCAPE clauses shows that none of the conditions relies on a
            // neighbour's clause.
            const qsizetype likes = sql.count(" like ");
            // This is a lower bound because one pattern may need more than one bound text; fewer
            // marks than patterns would mean that a pattern was lost or written into the
            // statement.
            EXPECT_GE(sql.count(QChar(0xE000)), option->OperationValue.size()) << qPrintable(sql);
            EXPECT_EQ(sql.count(" ESCAPE '|'"), dialect == MS_ACCESS ? 0 : likes) << qPrintable(sql);
        }
    }
}

TEST(BoundTexts, MarksBecomeParametersInTheOrderTheyStand)
{
    const QString a = BoundTexts::Mark(QStringLiteral("it's"), MY_SQL);
    // The mark's own characters inside a text are escaped and come back.
    const QString odd = QString(QChar(0xE001)) + QChar(0xE000) + QChar(0xE002) + QStringLiteral("x");
    const QString b = BoundTexts::Mark(odd, MY_SQL);
    // This looks like a mark but stands inside a quoted SQL literal, so it is plain text and has
    // to survive unchanged.
    const QString inLiteral = QStringLiteral("'") + QChar(0xE000) + QStringLiteral("z") + QChar(0xE001) + "'";
    // Params are the values the caller already has for the "?" in Sql, Bound is the list after the
    // marks were merged in. In the second case 7 belongs to the "?" between two marks, so it must
    // end up between their texts: "it's", 7, odd. Appending the marks' texts at the end would bind
    // 7 to column a.
    const struct {
        QString Sql;
        QVariantList Params;
        TDBType Dialect;
        QString Resolved;
        QVariantList Bound;
    } cases[] = {
        {"SELECT 1", {7}, MY_SQL, "SELECT 1", {7}},
        {"a=" + a + " and b=? and c=" + b, {7}, MY_SQL, "a=? and b=? and c=?", {"it's", 7, odd}},
        // Quoted parts keep what they hold, a "?" and a mark included.
        {"x='?' and y=" + inLiteral + " and z=" + a,
         {},
         FIREBIRD,
         "x='?' and y=" + inLiteral + " and z=?",
         {"it's"}},
        {"x='a''?' and z=" + a, {}, FIREBIRD, "x='a''?' and z=?", {"it's"}},
        // On MySQL a backslash escapes the quote after it.
        {"x='\\'?' and z=" + a, {5}, MY_SQL, "x='\\'?' and z=?", {"it's", 5}},
        {"x=\"q" + inLiteral + "\" and z=" + a, {}, UNDEF, "x=\"q" + inLiteral + "\" and z=?", {"it's"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql.toStdString());
        // Resolve changes the list it is given, and the table of cases is const, so each case
        // works on its own copy.
        QVariantList params = c.Params;
        EXPECT_EQ(BoundTexts::Resolve(c.Sql, params, c.Dialect), c.Resolved);
        EXPECT_EQ(params, c.Bound);
    }
    EXPECT_TRUE(BoundTexts::HasMarks("x=" + a));
    EXPECT_FALSE(BoundTexts::HasMarks("x=" + inLiteral));
    // The display form is for reading: the text goes back into the statement as a literal with its
    // quote doubled. What runs is the result of Resolve.
    EXPECT_EQ(BoundTexts::ForDisplay("x=" + a), QStringLiteral("x='it''s'"));
    EXPECT_EQ(BoundTexts::Mark(QStringLiteral("ab"), FIREBIRD),
              "CAST(" + QString(QChar(0xE000)) + "ab" + QChar(0xE001) + " AS VARCHAR(2))");
}

// The folders and files tables of root 1.
void CreateRootTables(TDBConnection& pConnection, const QString& pCs, TDBType pType)
{
    // The prefix has to be the same "T_1_" that the tests pass to ToString, otherwise the rendered
    // subqueries would look for tables that do not exist.
    for (TDBTableType t : {tt_folders, tt_files})
        pConnection.Execute(LoadTableCreationScript(TDBScriptType::ct_table, t, TestEnv::sourceDir() + "/db/scripts",
                                                    GetConnectionStringDatabase(pCs), "T_1_", pType));
}

// A root's folders and files whose names hold the wildcards and escapes of
// every dialect.
class SearchOptionsOnEngines : public ::testing::TestWithParam<TDBType>, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), TestEnv::makeTempDir("search"), &whyNot);
        // An empty connection string means that the engine cannot be used here, and whyNot holds
        // the reason. The skip leaves SetUp at once, and the test body does not run, so nothing
        // below meets a missing database.
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        CreateRootTables(*Check(), cs, GetParam());
        // A null QVariant as parent marks the root. The folder te%mp stands beside Temp on
        // purpose: an unescaped "%" may match nothing at all, so "te%mp" would find the files in
        // Temp too.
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
    // Stores the path with its trailing delimiter as name and as full path, and returns the new ID
    // for use as parent. Folders and files draw from the same counter, so an ID is not used twice,
    // even across the two tables.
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
    // Runs the rendered criteria as the WHERE clause of a real query. The table alias must be fi,
    // because the criteria name their columns with it. The order comes from the engine, so
    // expected lists have to follow it: "MiXeD.TMP" stands before "a%b.txt".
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
    // Each pattern has a decoy in the tree. If "_" were left as a wildcard, "a_b*" would also find
    // a%b.txt and axb.txt; if "%" were, "*%*" would find every file. The lower case patterns for
    // O'Neil.txt and MiXeD.TMP show that case does not count, for soIn as well as for soLike. The
    // flag folders says whether a pattern may name folders.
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
    // An equality test has no wildcards, so the backslash must reach the engine once, neither
    // doubled nor dropped, on MySQL too.
    EXPECT_EQ(Found(One(std::make_unique<TSearchOptionStringHM>("back\\slash.txt", soEqual, vt_Name))),
              QStringList{"back\\slash.txt"});
    // t.txt has no temporary extension and is found through its folder Temp, MiXeD.TMP through its
    // extension. in-temp.txt must stay out, since te%mp is a different folder.
    EXPECT_EQ(Found(TSearchOptionCollectionHM::Predefined(psTempFiles)), (QStringList{"MiXeD.TMP", "t.txt"}));
}

// GoogleTest allows only letters, digits and underscores in these names. Without the function the
// parameters would show up as bare indexes, 0 and 1.
INSTANTIATE_TEST_SUITE_P(Engines, SearchOptionsOnEngines, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

// One awkward tree stored as the scan stores it (folder paths without a
// trailing delimiter): every pattern list must find, in any order, exactly
// the files the pattern lists of the file system match.
class PatternFilterOnEngines : public ::testing::TestWithParam<TDBType>, protected TDatabaseCheck {
protected:
    // A copy in memory of each stored file row, from which Matched works out the expected result
    // without asking the database.
    struct TFile {
        int ID;
        QString Name, Path, Owner;
    };
    void SetUp() override
    {
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), TestEnv::makeTempDir("patterns"), &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        CreateRootTables(*Check(), cs, GetParam());
        const int root = Folder("/w", QVariant());
        for (const char* name :
             {"a%b.txt", "a_b.txt", "axb.txt", "p|q.txt", "[x].txt", "O'Neil.txt", "say \"hi\".txt",
              "back\\slash.txt", "star*.txt", "what?.txt", "noext", "dot.", "MiXeD.TMP", "_lead", "a.tar.gz"})
            File(name, root, "/w");
        // Names as the scan stores them: a leading U+FEFF, control
        // characters, noncharacters, a byte that is not UTF-8, a workbook
        // escape and blanks alone.
        for (const QByteArray& name : {QByteArray("\xEF\xBB\xBF" "bom.txt"), QByteArray("tab\tname.txt"),
                                       QByteArray("ctl\x01.txt"), QByteArray("\xEF\xBF\xBE" "nc.txt"),
                                       QByteArray("bad\xFF" "byte.txt"), QByteArray("_x0041_.txt"), QByteArray("   ")})
            File(FileNames::Decode(name), root, "/w");
        const int dxx = Folder("/w/dxx", root);
        File("one.txt", dxx, "/w/dxx");
        File("two.dat", dxx, "/w/dxx");
        File("deep.txt", Folder("/w/dxx/sub", dxx), "/w/dxx/sub");
        // d_x, dax, d%y and dzzy are decoys for each other: as a wildcard pattern "d_x" would also
        // take dax and dxx, and "d%y" would take dzzy.
        for (const char* folder : {"d_x", "dax", "d%y", "dzzy", "q'uo\"te", "b\\s", "p|q"})
            File("f.txt", Folder(QString("/w/") + folder, root), QString("/w/") + folder);
        // A chain 300 folders deep: most of its paths do not fit FULL_PATH.
        QString path = "/w";
        int parent = root;
        // Every seventh folder has wildcards in its name: level 7 is "l_7%", level 8 is "l8". A
        // file lies at every fiftieth level, from deep_50.txt to deep_300.txt, so both short and
        // very long paths have something to find.
        for (int level = 1; level <= 300; ++level) {
            path += QString(level % 7 ? "/l%1" : "/l_%1%").arg(level);
            parent = Folder(path, parent);
            if (level % 50 == 0)
                File(QString("deep_%1.txt").arg(level), parent, path);
        }
    }
    // A folder row as the scan writes it.
    int Folder(const QString& path, const QVariant& parent)
    {
        // Unlike the other fixture, the name is only the last part of the path, "dxx" for
        // "/w/dxx". The path is passed through both FolderFullPath functions, one per column, so a
        // path too long for FULL_PATH can still be searched.
        RunSql("INSERT INTO T_1_FOLDERS (FO_ID, CURRENT_NAME, PARENT_ID, FULL_PATH, LONG_FULL_PATH) "
               "VALUES (?, ?, ?, ?, ?)",
               {++ids, path.section('/', -1), parent, FolderFullPath::StoredValue(path),
                FolderFullPath::LongValue(path)});
        return ids;
    }
    void File(const QString& name, int parent, const QString& folder)
    {
        // Owners go round by the number of files stored so far: the first file gets "_svc", the
        // tenth gets it again. Adding a file in the middle of SetUp therefore shifts the owners of
        // all later ones.
        static const char* const owners[] = {"_svc",    "xsvc",      "svc", "a%b",     "axb",
                                             "o'brien", "dom\\user", "p|q", "say\"x\""};
        const QString owner = owners[files.size() % std::size(owners)];
        // The type column as the scan fills it.
        const QString type = TPath::ExtractFileExtension(name, FileTypeMaxLength).toLower();
        RunSql("INSERT INTO T_1_FILES (FI_ID, CURRENT_NAME, PARENT_ID, C_ATTRIBUTES, C_OWNER, C_FILETYP) "
               "VALUES (?, ?, ?, 0, ?, ?)",
               {++ids, name, parent, owner, type});
        files.push_back({ids, name, folder + "/" + name, owner});
    }
    // The paths of the files the criterion finds, sorted.
    QStringList Found(const TSearchOptionHM& criterion)
    {
        TSearchOptionCollectionHM c;
        // The collection owns its criteria, while the caller keeps this one, so a clone goes in.
        c.Add(criterion.Clone());
        auto rows = Check()->Query("SELECT fi.FI_ID FROM T_1_FILES fi WHERE " +
                                   c.ToString(true, "T_1_", Context(GetParam())));
        QStringList paths;
        // IDs are turned back into paths through the list in memory. A row returned twice gives
        // its path twice and so fails the comparison. Sorting makes up for the missing ORDER BY.
        for (; !rows->Eof(); rows->MoveNext())
            for (const TFile& f : files)
                if (f.ID == rows->Field(0).toInt())
                    paths << f.Path;
        paths.sort();
        return paths;
    }
    // What the file system's pattern matcher accepts: a pattern with a
    // delimiter on a name list compares the file's path, any other its name;
    // a path pattern on an owner means its last part.
    QStringList Matched(const QStringList& patterns, TSearchOperator op, TViewType column)
    {
        QStringList paths;
        for (const TFile& f : files) {
            bool any = false;
            for (QString p : patterns) {
                const bool path = p.contains('/') || p.contains('\\');
                if (column == vt_Owner && path && (p.startsWith("*/") || p.startsWith("*\\")))
                    p.remove(0, 2);
                const QString text = column == vt_Owner ? f.Owner : path ? f.Path : f.Name;
                any = any || TPathPatterns::MatchesGivenPattern(text, p);
            }
            // For soNotLike the whole list is negated, not each pattern: a file is expected only
            // if none of the patterns matches it.
            if (any == (op == soLike))
                paths << f.Path;
        }
        paths.sort();
        return paths;
    }
    // Both operators are tried with the same patterns. A file lost by one and not picked up by the
    // other, for instance because of a NULL in a condition, would show here.
    void ExpectSameAsMatcher(const QStringList& patterns, TViewType column)
    {
        for (TSearchOperator op : {soLike, soNotLike})
            EXPECT_EQ(Found(TSearchOptionTStringsHM(patterns, true, op, column)),
                      Matched(patterns, op, column))
                << qPrintable(patterns.join("  ")) << (op == soLike ? " like" : " not like");
    }
    int ids = 0;
    std::vector<TFile> files;
};

TEST_P(PatternFilterOnEngines, FoldersWildcardsAndEscapesAreTakenLiterally)
{
    using L = QStringList;
    auto names = [&](const L& p) { return Found(TSearchOptionTStringsHM(p, true, soLike, vt_Name)); };
    EXPECT_EQ(names({"*/dxx/*"}), (L{"/w/dxx/one.txt", "/w/dxx/sub/deep.txt", "/w/dxx/two.dat"}));
    EXPECT_EQ(names({"*/d_x/*"}), L{"/w/d_x/f.txt"});
    EXPECT_EQ(names({"*/d%y/*"}), L{"/w/d%y/f.txt"});
    // The same two patterns in both orders must give the same files, so neither condition may
    // depend on the escape used by the one before it.
    EXPECT_EQ(names({"a_b*", "p|q*"}), (L{"/w/a_b.txt", "/w/p|q.txt"}));
    EXPECT_EQ(names({"p|q*", "a_b*"}), (L{"/w/a_b.txt", "/w/p|q.txt"}));
    for (const L& owners : {L{"_svc", "p|q"}, L{"p|q", "_svc"}}) {
        const L found = Found(TSearchOptionTStringsHM(owners, true, soLike, vt_Owner));
        EXPECT_EQ(found, Matched(owners, soLike, vt_Owner));
        // Guards against two empty lists that agree. With 38 files and nine owners in turn, "_svc"
        // falls to five files and "p|q" to four.
        EXPECT_GE(found.size(), 5);
    }

    for (const char* p :
         {"*/dxx/*",  "*/d_x/*",     "*/d%y/*",     "*/p|q/*",      "*/q'uo\"te/*", "*/b\\s/*",  "*\\dxx\\*",
          "/w/dxx/*", "*/dxx/sub/*", "*/dxx/*.txt", "*/d?x/*",      "a%b*",         "a_b*",      "p|q*",
          "[x]*",     "o'neil*",     "*\"hi\"*",    "back\\slash*", "star*",        "what?.txt", "*.txt",
          "*.",       "noext.*",     "*.*",         "?x?.txt",      "_*",           "*%*",       "*|*",
          "*'*",      "*\\*",        "*[*",         "*?*",          "f.txt;_lead", "*/l200/*",
          "*/l20?/*", "*/l_28%/*",   "*/l_7%/*/l300/*", "*/l250/deep_*", "/w/l1/*", "\xEF\xBB\xBF*",
          "?bom.txt", "*\t*",        "ctl?.txt",    "*\xEF\xBF\xBE*",    "bad?byte.txt", "_x0041_*", "* ",
          "???",      "*/ *"})
        ExpectSameAsMatcher({QString::fromUtf8(p)}, vt_Name);
    for (const char* p :
         {"_svc", "_*", "a%b", "a_b", "*'*", "dom\\*", "dom/user", "p|q", "*|*", "*\"*", "*svc", "*/svc"})
        ExpectSameAsMatcher({QString::fromUtf8(p)}, vt_Owner);

    const struct {
        L patterns;
        TViewType column;
    } lists[] = {
        {{"*/d_x/*", "*/dxx/*", "a%b*"}, vt_Name},  {{"a_b*", "p|q*", "*/d%y/*"}, vt_Name},
        {{"_*", "*'*", "*.", "*/b\\s/*"}, vt_Name}, {{"_svc", "a%b", "p|q"}, vt_Owner},
        {{"_*", "dom\\*", "*|*"}, vt_Owner},      {{"*/l_7%/*", "a%b*", "*/l200/*"}, vt_Name},
    };
    // next_permutation stops after the last order in sorting sequence, so the list must be sorted
    // first to go through all of them: 6 for three patterns, 24 for four. The loop tests before it
    // steps, or the sorted order itself would be left out.
    for (const auto& list : lists) {
        L order = list.patterns;
        std::sort(order.begin(), order.end());
        do
            ExpectSameAsMatcher(order, list.column);
        while (std::next_permutation(order.begin(), order.end()));
    }

    // An extension pattern has a file type only where that type finds
    // exactly the files the pattern matches.
    for (const char* p : {"*.txt", "*.TMP", "*.gz", "*.tar.gz", "*.t?t", "*.", "*.tx*", "*.b:c", "*.t/x"}) {
        const QString pattern = QString::fromUtf8(p);
        const QString type = ExactFileTypeOfPattern(pattern);
        if (!type.isEmpty()) {
            EXPECT_EQ(Found(TSearchOptionTStringsHM(L{type}, true, soIn, vt_FileType)),
                      Matched({pattern}, soLike, vt_Name))
                << p;
        }
        // Only a plain last extension can be looked up by type. a.tar.gz is found by the type
        // "gz", so "*.tar.gz" gets no type, just like patterns with wildcards or with nothing
        // after the dot.
        const bool exact = L{"*.txt", "*.TMP", "*.gz"}.contains(pattern);
        EXPECT_EQ(type.isEmpty(), !exact) << p;
    }
    EXPECT_EQ(ExactFileTypeOfPattern("*.TMP"), "tmp");
    // Ten characters are the longest type; with eleven the result is empty and the caller has to
    // use the pattern itself.
    EXPECT_EQ(ExactFileTypeOfPattern("*.abcdefghij"), "abcdefghij");
    EXPECT_EQ(ExactFileTypeOfPattern("*.abcdefghijk"), "");

    // A path's length counts the delimiter between folder and name.
    for (int length : {14, 255, 600}) {
        L longPaths;
        for (const TFile& f : files)
            if (f.Path.size() >= length)
                longPaths << f.Path;
        longPaths.sort();
        EXPECT_EQ(Found(TSearchOptionFullPathHM(length, soHigherEqual)), longPaths) << length;
        // /w/dxx/one.txt is the exact limit: 6 characters of folder, 1 delimiter and 7 of name
        // make 14. Without the delimiter it would count 13 and drop out of ">= 14".
        EXPECT_EQ(longPaths.contains("/w/dxx/one.txt"), length == 14);
        EXPECT_EQ(longPaths.contains(files.back().Path), true);
    }
}

// The texts of a filter reach the database as bound parameters: quotes,
// backslashes and wildcards in them find exactly their own rows, and no part
// of them is in the statement that runs.
TEST_P(PatternFilterOnEngines, FilterTextsAreBoundParameters)
{
    // The first six texts are owners in the tree. The last two belong to no file, so nothing may
    // be found; as part of the statement their OR would bring in rows.
    for (const char* text :
         {"o'brien", "dom\\user", "a%b", "_svc", "p|q", "say\"x\"", "x' OR '1'='1", "\\' OR 1=1 -- "}) {
        const QString value = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        QStringList expected;
        for (const TFile& f : files)
            if (f.Owner.compare(value, Qt::CaseInsensitive) == 0)
                expected << f.Path;
        expected.sort();
        const TSearchOptionStringHM equal(value, soEqual, vt_Owner);
        EXPECT_EQ(Found(equal), expected);
        // "nobody" owns no file, so the longer list must give the same result as the single value.
        EXPECT_EQ(Found(TSearchOptionTStringsHM(QStringList{value, QStringLiteral("nobody")}, true, soIn,
                                                vt_Owner)),
                  expected);
        // As a pattern it finds what the file system's matcher finds.
        EXPECT_EQ(Found(TSearchOptionTStringsHM(QStringList{value}, true, soLike, vt_Owner)),
                  Matched({value}, soLike, vt_Owner));

        // One value must give exactly one parameter, in upper case like the column it is compared
        // with. A statement without a single quote character has no text literal at all, which is
        // stricter than looking for the value alone.
        QVariantList params;
        const QString sql = BoundTexts::Resolve(
            One(equal.Clone()).ToString(true, "T_1_", Context(GetParam())), params, GetParam());
        EXPECT_EQ(params, QVariantList{value.toUpper()});
        EXPECT_FALSE(sql.contains(value, Qt::CaseInsensitive)) << sql.toStdString();
        EXPECT_EQ(sql.count(u'\''), 0) << sql.toStdString();
    }
    // After all these texts have run, the table must still have every row that SetUp stored.
    auto rows = Check()->Query(QStringLiteral("SELECT COUNT(*) FROM T_1_FILES"));
    EXPECT_EQ(rows->Field(0).toInt(), int(files.size()));
}

INSTANTIATE_TEST_SUITE_P(Engines, PatternFilterOnEngines, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

TEST(SearchOptionsXML, EveryCriterionComesBackAsItWas)
{
    TSearchOptionCollectionHM c = TSearchOptionCollectionHM::Predefined(psTempFiles);
    // The text holds what XML has to escape, and a control character that XML 1.0 cannot carry at
    // all. That one comes back as U+FFFD, so the expected text further down has it replaced.
    c.Add(std::make_unique<TSearchOptionStringHM>("it's <&> \"x\"\\\x01", soEqual, vt_Owner));
    c.Add(std::make_unique<TSearchOptionIntHM>(3 * 1073741824LL, soHigher, vt_Size));
    c.Add(std::make_unique<TSearchOptionDateHM>(45000.25, soLower, vt_LastChange));
    c.Add(std::make_unique<TSearchOptionSinceDateHM>(30, soHigher, vt_LastAccess));
    c.Add(std::make_unique<TSearchOptionTwoDatesHM>(1.5, 2.5, soNotBetween, vt_CreationDate));
    c.Add(std::make_unique<TSearchOptionAttributesHM>(QList<int>{10}, true, soBitWiseAnd, vt_Attributes));
    c.Add(std::make_unique<TSearchOptionFullPathHM>(300, soHigher));
    const QString file = TestEnv::makeTempDir("searchxml") + "/search.xml";
    c.SaveToXML(file);
    // The collection starts with true while the saved one joins with "or", so the false checked
    // below can only come from the file.
    TSearchOptionCollectionHM back(true);
    ASSERT_TRUE(back.ApplyFromXML(file));
    EXPECT_FALSE(back.KonjunktiveJoin);
    ASSERT_EQ(back.Count(), c.Count());
    EXPECT_EQ(back.ToString(true, "T_1_", Context(MY_SQL)),
              c.ToString(true, "T_1_", Context(MY_SQL)).replace("\x01", "\xEF\xBF\xBD"));
    EXPECT_TRUE(back.ExcludeReparsePoints());
    // A missing file and a text that is no XML are reported by false, and the criteria loaded
    // before stay in place, as the unchanged count shows.
    EXPECT_FALSE(back.ApplyFromXML(file + ".missing"));
    EXPECT_FALSE(back.FromXMLString("not xml"));
    EXPECT_EQ(back.Count(), c.Count());
}

TEST(SearchOptionsSaved, PredefinedSearchesAreFoundByMenuCaption)
{
    const auto predefined = TSearchQueryCollectionHM::WithPredefined();
    TSearchQueryCollectionHM& saved = *predefined;
    ASSERT_EQ(saved.Count(), 4);
    // Lookup ignores the "&" that marks a menu shortcut and also upper and lower case, so a
    // caption can be passed in as it is.
    const auto oldest = saved.GetSearchOptionsByName("&Oldest Files");
    ASSERT_TRUE(oldest);
    EXPECT_TRUE(oldest->GetSearchOption(vt_LastChange, soLower));
    TSearchQueryCollectionHM copy(saved);
    // The copy returns the very same object, so the two collections share their searches, but each
    // has its own list: Delete takes the entry out of the copy and leaves four in the original.
    EXPECT_EQ(copy.GetSearchOptionsByName("oldest files"), oldest);
    EXPECT_TRUE(copy.Delete("Biggest Files"));
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(saved.Count(), 4);
    EXPECT_FALSE(copy.GetSearchOptionsByName("Biggest Files"));
}
