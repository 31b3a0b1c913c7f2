/*
 * Sets filters through TOLESearchFilter the way an automation client would and checks what comes
 * of it. The setters turn patterns, sizes, dates and attributes into criteria in a static
 * collection, each found by a column and an operator. The tests look at that collection, at the
 * text or number the getters give back, and at the reload count of the test host. As the
 * collection is shared by the whole process, the fixture empties it around each test.
 */
#include "AutomationTestHost.h"
#include "OLESearchFilter.h"
#include "SearchOptions.h"
#include "ViewTypes.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class SearchFilter : public ::testing::Test {
protected:
    // The collection is static and outlives fFilter, so a new fixture alone does not give a clean
    // start. Resetting here drops what earlier code in the process left, and resetting in TearDown
    // keeps this test's criteria from the next one.
    void SetUp() override { TOLESearchFilter::ResetCollection(); }
    void TearDown() override { TOLESearchFilter::ResetCollection(); }

    // The entries of the list criterion for the column and operator; none
    // gives a list with the single text "<none>".
    static QStringList Entries(TViewType pColumn, TSearchOperator pOperator)
    {
        // The collection can be null after a reset, so it is checked before use.
        const TSearchOptionCollectionHM* collection = TOLESearchFilter::Collection();
        auto* option =
            collection
                ? dynamic_cast<TSearchOptionTStringsHM*>(collection->GetSearchOption(pColumn, pOperator))
                : nullptr;
        // A missing collection, a missing criterion and a criterion of another class all end here
        // as a null pointer. The marker text keeps these apart from a criterion that exists with
        // an empty list.
        return option ? option->OperationValue : QStringList{QStringLiteral("<none>")};
    }

    // The host must stay declared before the filter, which takes its address: members are built in
    // this order and destroyed in reverse.
    TAutomationTestHost fHost;
    TOLESearchFilter fFilter{&fHost};
};

TEST_F(SearchFilter, PatternsBecomeExtensionOrNameCriteria)
{
    // One entry that cannot be a plain extension sends the whole pattern to the name column:
    // "*.doc;*.t?t" gives no file-type criterion for "doc". Extension lists are expected last
    // entry first, name lists in the order given.
    const struct {
        const char* Value;
        TViewType Column;
        TSearchOperator Operator;
        QStringList Entries;
    } cases[] = {
        {"*.txt", vt_FileType, soIn, {"txt"}},
        {"*.doc;*.txt", vt_FileType, soIn, {"txt", "doc"}},
        // The file-type column holds only a name's last extension, as it
        // stands: wildcards and double extensions stay name patterns.
        {"*.t?t", vt_Name, soLike, {"*.t?t"}},
        {"*.tar.gz", vt_Name, soLike, {"*.tar.gz"}},
        {"*.", vt_Name, soLike, {"*."}},
        {"*.doc;*.t?t", vt_Name, soLike, {"*.doc", "*.t?t"}},
        {"*.do?", vt_Name, soLike, {"*.do?"}},
        {"*.tx*", vt_Name, soLike, {"*.tx*"}},
        {"*.abcdefghijk", vt_Name, soLike, {"*.abcdefghijk"}},
        {"report;memo", vt_Name, soLike, {"report", "memo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // Extension and name criteria can stand side by side, so without this reset a criterion of
        // an earlier case would stay and the count of 1 below would fail.
        TOLESearchFilter::ResetCollection();
        fFilter.SetIncludePattern(QString::fromUtf8(c.Value));
        EXPECT_EQ(Entries(c.Column, c.Operator), c.Entries);
        EXPECT_EQ(TOLESearchFilter::Collection()->Count(), 1);
    }
    fFilter.SetExcludePattern(QStringLiteral("*.bak"));
    EXPECT_EQ(Entries(vt_FileType, soNotIn), QStringList{QStringLiteral("bak")});
}

TEST_F(SearchFilter, ExtensionPatternsReadBackAsTheyWereSet)
{
    fFilter.SetIncludePattern(QStringLiteral("*.doc;*.txt"));
    // Every entry ends with a line end, the last one too. The text comes back in the order it was
    // set, although the stored list is expected as "txt", "doc".
    EXPECT_EQ(fFilter.IncludePattern(), QStringLiteral("*.doc\r\n*.txt\r\n"));
    fFilter.SetExcludePattern(QStringLiteral("*.bak"));
    EXPECT_EQ(fFilter.ExcludePattern(), QStringLiteral("*.bak\r\n"));
    // A name criterion beside them is what the getter gives.
    fFilter.SetIncludePattern(QStringLiteral("memo"));
    EXPECT_EQ(fFilter.IncludePattern(), QStringLiteral("memo\r\n"));
}

TEST_F(SearchFilter, EmptyOrStarRemovesNameAndExtensionCriteria)
{
    for (const char* clear : {"", "*"}) {
        fFilter.SetIncludePattern(QStringLiteral("*.txt"));
        fFilter.SetIncludePattern(QStringLiteral("memo"));
        // The two patterns sit under different columns, so the second does not replace the first.
        // One clearing call must then remove both.
        EXPECT_EQ(TOLESearchFilter::Collection()->Count(), 2);
        fFilter.SetIncludePattern(QString::fromUtf8(clear));
        EXPECT_EQ(TOLESearchFilter::Collection()->Count(), 0) << clear;
    }
}

TEST_F(SearchFilter, ListsAreReplacedAndReadBackWithLineEnds)
{
    fFilter.SetIncludePattern(QStringLiteral("alpha;beta"));
    fFilter.SetIncludePattern(QStringLiteral("gamma;delta"));
    EXPECT_EQ(fFilter.IncludePattern(), QStringLiteral("gamma\r\ndelta\r\n"));
    // One reload for each of the two calls that changed the list.
    EXPECT_EQ(fHost.Reloads, 2);
    // The same entries in other letters change nothing.
    fFilter.SetIncludePattern(QStringLiteral("GAMMA;Delta"));
    EXPECT_EQ(fHost.Reloads, 2);
    fFilter.SetIncludeUserNamePattern(QStringLiteral("alice;\"bob smith\""));
    // The quotes keep the name with a blank together as one entry, and they are part of the text
    // read back.
    EXPECT_EQ(fFilter.IncludeUserNamePattern(), QStringLiteral("alice\r\n\"bob smith\"\r\n"));
}

TEST_F(SearchFilter, SizeBoundsInTheCurrentUnit)
{
    fHost.Options()->SetSizeUnit(suMega);
    fFilter.SetMaxSize(vt_Size, 10);
    auto* option =
        dynamic_cast<TSearchOptionIntHM*>(TOLESearchFilter::Collection()->GetSearchOption(vt_Size, soLower));
    ASSERT_NE(option, nullptr);
    // The criterion holds bytes while the getter answers in the current unit: 10 * 1024 * 1024 =
    // 10485760, read back as 10.
    EXPECT_EQ(option->OperationValue, 10485760);
    EXPECT_EQ(fFilter.MaxSize(vt_Size), 10);

    const int reloads = fHost.Reloads;
    fFilter.SetMinSize(vt_Size, 0);
    // A minimum of zero adds no criterion, so only the maximum is counted, yet the call still
    // reloads once.
    EXPECT_EQ(TOLESearchFilter::Collection()->Count(), 1);
    EXPECT_EQ(fHost.Reloads, reloads + 1);
    fFilter.SetMaxSize(vt_Size, 0);
    EXPECT_EQ(TOLESearchFilter::Collection()->Count(), 0);
}

TEST_F(SearchFilter, BadValuesFailWithTheirNumberAndChangeNothing)
{
    // The large unit is needed for the overflow case: INT_MAX is about 2^31, and times 2^40 bytes
    // that is about 2^71, beyond a signed 64-bit number.
    fHost.Options()->SetSizeUnit(suTera);
    const struct {
        const char* Name;
        std::function<void()> Call;
        qint64 Code;
        QString MessageStart;
        // Whether the failing call still causes one reload; the collection must be empty
        // afterwards in either case.
        bool Reloads;
    } cases[] = {
        {"size type", [&] { fFilter.SetMinSize(vt_Files, 1); }, 87, QStringLiteral("Unknown Size Type: 7 ("),
         false},
        {"64-bit overflow", [&] { fFilter.SetMaxSize(vt_Size, INT_MAX); }, 87, QStringLiteral("The size"),
         true},
        {"signed byte", [&] { fFilter.SetMinSize(300, 1); }, 87, QStringLiteral("The value 300"), false},
        {"month 13", [&] { fFilter.SetMinDate(vt_LastChange, QStringLiteral("2024-13-01")); }, 87,
         QStringLiteral("Could not convert '2024-13-01' to valid date (Format: 'YYYY-MM-DD')"), false},
        {"date type", [&] { fFilter.SetMinDate(vt_Size, QStringLiteral("2024-01-01")); }, 87,
         QStringLiteral("Unknown Date Type: 2 ("), false},
        {"attribute letter", [&] { fFilter.SetIncludeAttributes(QDBusVariant(QStringLiteral("RQ"))); }, 87,
         QString(), false},
        {"attribute date", [&] { fFilter.SetIncludeAttributes(QDBusVariant(QDate(2024, 1, 2))); }, 87,
         QStringLiteral("Parameter is not a String or Ordinal type: 2024-01-02"), false},
        // Each entry is a condition of every read of the tree: a long list
        // would keep the program from answering.
        {"a pattern of 4 MiB", [&] { fFilter.SetIncludePattern(QString(4 << 20, u'x')); }, 87,
         QStringLiteral("The pattern holds 4194304 characters; a pattern may hold at most 4096."), false},
        {"an exclude pattern of 101 entries",
         [&] { fFilter.SetExcludePattern(QStringLiteral("n;").repeated(100) + QStringLiteral("n")); }, 87,
         QStringLiteral("The pattern lists 101 entries; a pattern may list at most 100."), false},
        {"an owner pattern of 4 MiB", [&] { fFilter.SetIncludeUserNamePattern(QString(4 << 20, u'u')); }, 87,
         QStringLiteral("The pattern holds 4194304"), false},
        {"an excluded owner pattern of 101 entries",
         [&] { fFilter.SetExcludeUserNamePattern(QStringLiteral("u;").repeated(100) + QStringLiteral("u")); }, 87,
         QStringLiteral("The pattern lists 101 entries"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Taken anew for each case, as the host's counter keeps growing through the loop.
        const int reloads = fHost.Reloads;
        const auto [code, message] = FailureOf(c.Call);
        EXPECT_EQ(code, c.Code);
        EXPECT_TRUE(message.startsWith(c.MessageStart)) << message.toStdString();
        EXPECT_EQ(fHost.Reloads, reloads + (c.Reloads ? 1 : 0));
        // Nothing is reset between the cases, so a criterion left by one would also fail those
        // after it.
        EXPECT_TRUE(!TOLESearchFilter::Collection() || TOLESearchFilter::Collection()->IsEmpty());
    }
}

TEST_F(SearchFilter, APatternAtItsBoundsIsTaken)
{
    // One repeat fewer plus a last "n" without a semicolon gives exactly the maximum number of
    // entries. They are all equal, so the size check also requires that duplicates are kept.
    const QString entries = QStringLiteral("n;").repeated(TOLESearchFilter::MaxPatternEntries - 1) + QStringLiteral("n");
    fFilter.SetIncludePattern(entries);
    EXPECT_EQ(Entries(vt_Name, soLike).size(), TOLESearchFilter::MaxPatternEntries);
    fFilter.SetIncludeUserNamePattern(QString(TOLESearchFilter::MaxPatternChars, u'u'));
    EXPECT_EQ(Entries(vt_Owner, soLike), QStringList{QString(TOLESearchFilter::MaxPatternChars, u'u')});
}

TEST_F(SearchFilter, DatesAttributesAndJoin)
{
    fFilter.SetMinDate(vt_LastAccess, QStringLiteral("2024-02-29"));
    auto* date = dynamic_cast<TSearchOptionDateHM*>(
        TOLESearchFilter::Collection()->GetSearchOption(vt_LastAccess, soHigherEqual));
    ASSERT_NE(date, nullptr);
    // The lower date bound is inclusive, and a leap day passes as a valid date.
    EXPECT_EQ(date->OperationValue, EncodeDate(2024, 2, 29));
    fFilter.SetMinDate(vt_LastAccess, QString());
    EXPECT_EQ(TOLESearchFilter::Collection()->Count(), 0);

    fFilter.SetIncludeAttributes(QDBusVariant(QStringLiteral("RH")));
    EXPECT_EQ(fFilter.IncludeAttributes().variant().toString(), QStringLiteral("RH"));
    fFilter.SetExcludeAttributes(QDBusVariant(4));
    // A number is taken as well as letters, but the getter answers in letters: 4 reads back as
    // "S".
    EXPECT_EQ(fFilter.ExcludeAttributes().variant().toString(), QStringLiteral("S"));
    fFilter.SetIncludeAttributes(QDBusVariant(0));
    EXPECT_EQ(fFilter.IncludeAttributes().variant().toString(), QString());
    // Zero removed the include criterion; the exclude criterion set before it is the one left.
    EXPECT_EQ(TOLESearchFilter::Collection()->Count(), 1);

    // One criterion: the join changes nothing visible, so nothing reloads.
    const int reloads = fHost.Reloads;
    fFilter.SetMatchAllFilters(false);
    EXPECT_FALSE(fFilter.MatchAllFilters());
    EXPECT_EQ(fHost.Reloads, reloads);

    fFilter.SetMinFullPathLength(200);
    EXPECT_EQ(fFilter.MinFullPathLength(), 200);
    fFilter.SetMinFullPathLength(0);
    EXPECT_EQ(fFilter.MinFullPathLength(), 0);
    fFilter.SetFolderMinSize(5);
    EXPECT_EQ(fFilter.FolderMinSize(), 5);
    EXPECT_FALSE(fHost.Options()->property("PercentFilterFolderMode").toBool());
}

} // namespace
