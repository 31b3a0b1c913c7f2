/*
 * Checks listing, attribute and hint-text code against expected values, using a folder listing
 * held in memory. TListEnumerator supplies only names, paths and attribute words; what the tests
 * read beyond that, such as IsLink() or GetSize(), comes from the base class. Some tests check
 * conversions to and from text, others walk the list. An entry may be read only after a Next()
 * that returned true.
 */
#include "HierarchicalEnumerator.h"
#include "HierarchicalObjectData.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

namespace {

struct TEntry {
    QString name;
    TAttributes attributes;
};

// One level made of fixed entries.
class TListEnumerator : public TBaseHierarchicalEnumerator {
public:
    TListEnumerator(QString path, QList<TEntry> entries)
        : fPath(std::move(path)), fEntries(std::move(entries))
    {
    }
    bool Next() override
    {
        // The index starts at -1, so the first call lands on entry 0. At the end Reset() puts it
        // back to -1: the getters then have no valid entry, and a further Next() starts the list
        // over.
        if (++fIndex < fEntries.size())
            return true;
        Reset();
        return false;
    }
    void Reset() override { fIndex = -1; }
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override { return nullptr; }
    QString GetObjectName() override { return fEntries.at(fIndex).name; }
    QString GetFullPath() override { return fPath + "/" + GetObjectName(); }
    QString GetEnumeratedPath() override { return fPath; }
    TAttributes GetAttributes() override { return fEntries.at(fIndex).attributes; }

private:
    QString fPath;
    QList<TEntry> fEntries;
    qsizetype fIndex = -1;
};

TEST(HierarchicalEnumerator, AttributeLetters)
{
    EXPECT_EQ(FileAttributesToString(attrReadOnly | attrHidden | attrCompressed), QString("RHC"));
    EXPECT_EQ(FileAttributesToString(0xFFFFFFFF), QString("RHSDACPTOLEZI"));
    EXPECT_EQ(FileAttributesToString(0x8 | 0x40 | 0x80 | 0x10000 | attrNotALink), QString());
    EXPECT_EQ(StringToFileAttributes("rhc"), attrReadOnly | attrHidden | attrCompressed);
    // Nine letters in mixed case and any order set nine bits: three in 0xD000, three in 0x0700,
    // two in 0x0030 and one in 0x0004.
    EXPECT_EQ(StringToFileAttributes("ZlEoTpDsA"), 0xD734u);
    EXPECT_EQ(StringToFileAttributes(""), 0u);
    EXPECT_EQ(StringToFileAttributes("*"), 0xDF37u);

    const struct {
        const char* text;
        const char* message;
    } errors[] = {
        {"RhR", "File Attribute 'R' exists more then one time in string 'RhR'"},
        {"rI", "Unknown File Attribute 'I' in string 'rI'"},
        {"X", "Unknown File Attribute 'X' in string 'X'"},
        {"R*", "Unknown File Attribute '*' in string 'R*'"},
    };
    for (const auto& e : errors) {
        try {
            StringToFileAttributes(e.text);
            ADD_FAILURE() << e.text;
        } catch (const EConvertError& x) {
            EXPECT_EQ(x.Message(), QString(e.message));
        }
    }
    EXPECT_EQ(FileAttributeToCaption(attrAlternateStreams), QString("Alternate Data Streams"));
    EXPECT_EQ(FileAttributeToCaption(attrReparsePoint), QString("Mount Point / Symbolic Link"));
    EXPECT_EQ(FileAttributeToCaption(0x8), QString());
    EXPECT_EQ(FileAttributeToCaption(attrReadOnly | attrHidden), QString());
}

TEST(HierarchicalEnumerator, FlagsAndOptions)
{
    // The flags are passed in the other order, so the text follows the set's own order. The last
    // name ends in a semicolon too.
    EXPECT_EQ(EnumeratorFlagsToString({heoUseBackupPrivilege, heoFollowLinks}),
              QString("heoFollowLinks;heoUseBackupPrivilege;"));
    EXPECT_EQ(EnumeratorFlagsToString({}), QString());
    const auto o = THierarchicalEnumeratorOptions::Create({heoLegacy}, 4096);
    EXPECT_EQ(o.Flags.ToMask(), 0x40u);
    EXPECT_EQ(TListEnumerator("/", {}).GetClusterSize(), 0);
    EXPECT_TRUE(THierarchicalEnumeratorOptions::Empty().Flags.IsEmpty());
}

TEST(HierarchicalEnumerator, BaseDefaultsFollowTheAttributeWord)
{
    auto e = std::make_shared<TListEnumerator>(
        "/d", QList<TEntry>{{"plain", 0},
                            {"ro-hidden-compressed", attrReadOnly | attrHidden | attrCompressed},
                            {"link", attrDirectory | attrReparsePoint},
                            {"marked", attrDirectory | attrReparsePoint | attrNotALink}});
    ASSERT_TRUE(e->Next());
    EXPECT_FALSE(e->IsFolder() || e->IsLink() || e->IsHidden() || e->IsReadOnly() || e->IsCompressed());
    EXPECT_EQ(e->GetDisplayName(), QString("plain"));
    EXPECT_EQ(e->GetOwner(), QString());
    EXPECT_EQ(e->GetSize(), 0);
    EXPECT_EQ(e->LastChangeDate(), TKovFileTime());
    // Starts at 5 so that the check proves the base class clears the size and does not just leave
    // it untouched.
    TSizeData size(5);
    e->CalculateObjectSize(size);
    EXPECT_TRUE(size.IsZero());
    ASSERT_TRUE(e->Next());
    EXPECT_TRUE(e->IsReadOnly() && e->IsHidden() && e->IsCompressed());
    ASSERT_TRUE(e->Next());
    EXPECT_TRUE(e->IsFolder() && e->IsLink());
    ASSERT_TRUE(e->Next());
    EXPECT_TRUE(e->IsFolder());
    EXPECT_FALSE(e->IsLink()); // bit 31 overrides the reparse bit
    EXPECT_FALSE(e->Next());
    EXPECT_TRUE(e->Next()); // the end reset the listing
    EXPECT_EQ(e->GetObjectName(), QString("plain"));
    EXPECT_EQ(TBaseHierarchicalEnumerator::CreateFor("x:", {}), nullptr);
}

TEST(HierarchicalEnumerator, FullPathsAndLinkOnlyLevels)
{
    auto e = std::make_shared<TListEnumerator>("/d", QList<TEntry>{{"a", 0}, {"b", attrDirectory}});
    QStringList paths;
    auto it = e->GetEnumerator();
    while (it->MoveNext())
        paths << it->Current();
    EXPECT_EQ(paths, QStringList({"/d/a", "/d/b"}));

    const struct {
        QList<TEntry> entries;
        bool result;
    } cases[] = {
        {{}, true},
        {{{"f", 0}}, true},
        {{{"l", attrDirectory | attrReparsePoint}, {"f", 0}}, true},
        {{{"l", attrDirectory | attrReparsePoint}, {"d", attrDirectory}}, false},
        {{{"m", attrDirectory | attrReparsePoint | attrNotALink}}, false},
    };
    // Plain files are passed over, so a level without folders gives true, as does a null
    // enumerator. One real folder is enough for false, and an entry with attrNotALink counts as
    // one despite its reparse bit.
    for (const auto& c : cases)
        EXPECT_EQ(TBaseHierarchicalEnumerator::AllSubFoldersAreLinks(
                      std::make_shared<TListEnumerator>("/", c.entries)),
                  c.result);
    EXPECT_TRUE(TBaseHierarchicalEnumerator::AllSubFoldersAreLinks(nullptr));
}

TEST(HierarchicalEnumerator, HintLines)
{
    const QString pad30 = QString(30, ' ');
    EXPECT_EQ(TBaseHierarchicalObjectData::FormatHintLine("Title"), QString("Title\r\n"));
    EXPECT_EQ(TBaseHierarchicalObjectData::FormatHintLine("Size", "12 KB"),
              QString("Size :").leftJustified(30) + "12 KB\r\n");
    // Three or more blanks start a new line, while the single blank in "12 KB" stays. Further
    // lines get 30 blanks in place of the title, which keeps the values in one column.
    EXPECT_EQ(TBaseHierarchicalObjectData::FormatHintLine("Owner", " alice   bob    carol "),
              QString("Owner :").leftJustified(30) + "alice\r\n" + pad30 + "bob\r\n" + pad30 + "carol\r\n");
    // The padder is shared by the whole class, so it has to be taken out again below or later hint
    // lines would use it. This one writes the width it is asked for: "A :" becomes "A :|30", and
    // the empty title of the second line becomes "|30".
    TBaseHierarchicalObjectData::SetHintPadder(
        [](const QString& t, int w) { return t + "|" + QString::number(w); });
    EXPECT_EQ(TBaseHierarchicalObjectData::FormatHintLine("A", "x   y"), QString("A :|30x\r\n|30y\r\n"));
    TBaseHierarchicalObjectData::SetHintPadder(nullptr);
}

} // namespace
