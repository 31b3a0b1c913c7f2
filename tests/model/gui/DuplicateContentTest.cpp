// The content check of a duplicate group: files that differ leave the view,
// files that match each other end up together, each set in its own group.
#include "DuplicateFileGroup.h"
#include "FileDataHM.h"
#include "MemoryNodeTree.h"
#include "SizeData.h"
#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct TCase {
    const char* Name;
    // One content per file, in list order; "-" stands for a file that
    // cannot be read.
    std::vector<const char*> Contents;
    int Deleted;
    // The names in the first group, then in each new group, as sets.
    std::vector<QStringList> Groups;
};

// Cases print as their names, in test names and in failure messages alike.
void PrintTo(const TCase& c, std::ostream* os)
{
    *os << c.Name;
}

class TDuplicateContentTest : public ::testing::TestWithParam<TCase> {};

QStringList NamesBelow(TMemoryNodeTree& list, PVirtualNode group)
{
    QStringList names;
    for (PVirtualNode node = list.FirstChild(group); node; node = list.NextSibling(node))
        names << list.NodeData(node)->GetName();
    names.sort();
    return names;
}

} // namespace

TEST_P(TDuplicateContentTest, SplitsTheGroupByContent)
{
    const TCase& c = GetParam();
    const QString dir = TestEnv::makeTempDir(QString("dup_") + c.Name);
    TMemoryNodeTree list;
    TDuplicateFileGroup group(TSizeData(), &list);
    std::vector<std::unique_ptr<TFileDataHM>> files;
    for (size_t i = 0; i < c.Contents.size(); ++i) {
        auto file = std::make_unique<TFileDataHM>();
        file->SetName(QString("f%1").arg(i));
        file->SetParentPathCache(dir + '/');
        if (QByteArray(c.Contents[i]) != "-")
            TestEnv::writeFile(file->GetFullPath(), QByteArray(c.Contents[i]).repeated(1000));
        file->SizeRecord().Size = 4000;
        file->SetVirtualNode(list.AddChild(nullptr, file.get()));
        group.Add(file.get());
        files.push_back(std::move(file));
    }
    ASSERT_EQ(group.GetFileCount(), int(c.Contents.size()));

    std::vector<std::unique_ptr<TDuplicateFileGroup>> made;
    EXPECT_EQ(group.CompareChildNodesByteByByte(made), c.Deleted);

    std::vector<QStringList> groups{NamesBelow(list, group.GroupNode())};
    for (const auto& newGroup : made) {
        groups.push_back(NamesBelow(list, newGroup->GroupNode()));
        EXPECT_EQ(newGroup->GetFileCount(), int(groups.back().size()));
    }
    EXPECT_EQ(groups, c.Groups);
    EXPECT_EQ(group.GetFileCount(), int(groups.front().size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, TDuplicateContentTest,
                         ::testing::Values(
                             // Three equal and one different: the different one leaves the view.
                             TCase{"three_and_one", {"a", "a", "b", "a"}, 1, {{"f0", "f1", "f3"}}},
                             // Two of equal size but other content: both go.
                             TCase{"two_differ", {"a", "b"}, 2, {QStringList()}},
                             // Two sets: the first stays, the second gets a group of its own.
                             TCase{"two_sets", {"a", "b", "a", "b", "c"}, 1, {{"f0", "f2"}, {"f1", "f3"}}},
                             // No match for the first: the first set of the rest keeps the group,
                             // the next set gets a new one.
                             TCase{"late_set", {"c", "a", "b", "a", "b"}, 1, {{"f1", "f3"}, {"f2", "f4"}}},
                             // An unreadable reference hands over to the next file and stays.
                             TCase{"unreadable_reference", {"-", "a", "a", "b"}, 1, {{"f0", "f1", "f2"}}}),
                         ::testing::PrintToStringParamName());
