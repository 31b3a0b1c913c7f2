// File dictionaries for IN lists and merged top-file lists.
#include "FileDictionary.h"
#include "FileDataHM.h"
#include "TopFilesList.h"

#include <gtest/gtest.h>

namespace {

TFileDataHM* File(int id, qint64 size)
{
    auto* file = new TFileDataHM();
    file->SetElementID(id);
    file->SizeRecord().Size = size;
    return file;
}

} // namespace

TEST(FileDictionary, KeysGoIntoInListsOfAtMost1500)
{
    TFileDictionary files(true);
    EXPECT_EQ(files.ToSQLString(), "");
    EXPECT_TRUE(files.ToSQLStrings().isEmpty());
    files.Add(File(5, 1));
    files.Add(File(7, 2));
    EXPECT_EQ(files.ToSQLString(), "5,7");
    for (int id = 100; id < 3099; ++id)
        files.Add(File(id, 1));
    const QStringList lists = files.ToSQLStrings();
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists[0].split(',').size(), 1500);
    EXPECT_EQ(lists[1].split(',').size(), 1500);
    EXPECT_EQ(lists[2].split(',').size(), 1);
    EXPECT_EQ(files.TotalFileSize(), 3 + 2999);
    files.Add(File(5, 10)); // replaces the first and its size
    EXPECT_EQ(files.Count(), 3001);
    EXPECT_EQ(files.TotalFileSize(), 2 + 2999 + 10);
}

TEST(FileDictionary, AFileAddedAgainCountsOnce)
{
    // The same node again, and a copy of it (a file checked in two views).
    TFileDictionary files(true);
    TFileDataHM* first = File(5, 100);
    files.Add(first);
    files.Add(first);
    files.Add(File(7, 30));
    files.Add(File(5, 100));
    EXPECT_EQ(files.Count(), 2);
    EXPECT_EQ(files.TotalFileSize(), 130);
    // A dictionary merged into one that holds its files already.
    TFileDictionary again(false);
    again.Add(files.Find(5));
    again.Add(files.Find(7));
    again.Add(files);
    EXPECT_EQ(again.Count(), 2);
    EXPECT_EQ(again.TotalFileSize(), 130);
    // Per root: two copies of one file of a root, one size.
    TMultiRootFileDictionary roots(true);
    roots.Add(File(5, 100));
    roots.Add(File(5, 100));
    roots.Add(File(6, 1));
    EXPECT_EQ(roots.GetCount(), 2);
    EXPECT_EQ(roots.TotalFileSize(), 101);
    files.Reset();
    EXPECT_EQ(files.TotalFileSize(), 0);
}

TEST(TopFilesList, MergingKeepsTheBiggest)
{
    const struct {
        QList<qint64> own, other;
        int max;
        QList<qint64> merged;
    } cases[] = {
        {{100, 90, 80}, {95, 50}, 4, {100, 95, 90, 80}}, {{100}, {50}, 10, {100, 50}}, {{}, {5}, 0, {}}};
    for (const auto& c : cases) {
        TTopFilesList own(c.max), other(10);
        for (qint64 size : c.own) {
            std::unique_ptr<TFileDataHM> file(File(1, size));
            own.Add(file);
        }
        for (qint64 size : c.other) {
            std::unique_ptr<TFileDataHM> file(File(2, size));
            other.Add(file);
        }
        own.AddBiggest(other);
        QList<qint64> sizes;
        for (int i = 0; i < own.Count(); ++i)
            sizes << own.Item(i)->GetRealSize();
        EXPECT_EQ(sizes, c.merged);
    }
}
