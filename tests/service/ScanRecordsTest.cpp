/*
 * Checks how file and folder records are filled from directory entries and from database rows, and
 * how they behave during a scan. The first tests read real temporary files through the enumerator,
 * while the later ones use made-up entries and rows, so that sizes, times and attributes are
 * exact. Folder tests create a root first, then its root folder, then children that point to their
 * parents, since totals, counters and marks travel up that chain. Locals are destroyed in reverse
 * order, so a child on the stack goes before its parent.
 */
#include "DBSchema.h"
#include "DateTime.h"
#include "FileDataHM.h"
#include "FileSystemEnumerator.h"
#include "ScanRecordsFixture.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

// Seconds from 1601-01-01, where file times start, to 1970-01-01, where Unix times start.
constexpr qint64 UnixToFileTimeSeconds = 11644473600LL;

// Shifts the start and then scales to units of 100 nanoseconds: 1000 becomes 11644474600 seconds,
// or 116444746000000000 units.
TKovFileTime FileTimeOfUnix(qint64 pSeconds)
{
    return TKovFileTime(static_cast<quint64>((pSeconds + UnixToFileTimeSeconds) * 10000000LL));
}

// A failed assertion here leaves only this helper; the calling test is marked as failed but runs
// on.
void SetTimes(const QString& pPath, qint64 pAccess, qint64 pModify)
{
    // utimensat expects the access time first and the modification time second. Zero nanoseconds
    // let the tests compare for equality with whole seconds.
    const timespec times[2] = {{static_cast<time_t>(pAccess), 0}, {static_cast<time_t>(pModify), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(pPath).constData(), times, 0), 0);
}

TDateTime Stamp(int pYear, int pMonth, int pDay, int pHour, int pMinute, int pSecond)
{
    TDateTimeFields fields;
    fields.Year = pYear;
    fields.Month = pMonth;
    fields.Day = pDay;
    fields.Hour = pHour;
    fields.Minute = pMinute;
    fields.Second = pSecond;
    return EncodeDateTime(fields);
}

QString CurrentUserName()
{
    // getpwuid returns null when the user has no entry, and the name is then empty.
    const passwd* pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// The records of every entry of the folder, by name.
std::map<QString, std::unique_ptr<TFileDataHM>> FilesOf(const QString& pFolder)
{
    std::map<QString, std::unique_ptr<TFileDataHM>> files;
    TFileSystemEnumerator enumerator(pFolder + '/');
    while (enumerator.Next()) {
        // Folders are skipped. Each record is built while the enumerator stands on its entry,
        // because the next call to Next moves on.
        if (!enumerator.IsFolder())
            files[enumerator.GetObjectName()] = std::make_unique<TFileDataHM>(enumerator, pFolder, true);
    }
    return files;
}

class ScanRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the time zone so that conversions to local time do not depend on the machine.
        // tzset makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

} // namespace

TEST_F(ScanRecordsTest, FileRecordFromEntryOfRealTree)
{
    const QString dir = TestEnv::makeTempDir("scanrecords-files");
    const QString data = TestEnv::writeFile(dir + "/data.bin", QByteArray(5000, 'x'));
    TestEnv::writeFile(dir + "/.hidden", "h");
    const QString readOnly = TestEnv::writeFile(dir + "/locked.txt", "r");
    ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    // Comes after the file is written, since writing would set the modification time again.
    SetTimes(data, 1577934245 /* 2020-01-02 03:04:05 */, 1577847600 /* 2020-01-01 03:00:00 */);

    const auto files = FilesOf(dir);
    // Three entries means the hidden file is listed too. Stopping here on a mismatch also keeps
    // the at() calls below from throwing on a missing name.
    ASSERT_EQ(files.size(), 3u);
    const TFileDataHM& file = *files.at("data.bin");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(data).constData(), &st), 0);
    EXPECT_EQ(file.GetRealSize(), 5000);
    // st_blocks counts units of 512 bytes whatever the block size of the file system, so the
    // expected value is read from the file and not fixed at 5000 rounded up.
    EXPECT_EQ(file.GetAllocatedSize(), static_cast<qint64>(st.st_blocks) * 512);
    EXPECT_EQ(file.GetFileCount(), 1);
    EXPECT_EQ(file.GetLastChangeDate(), FileTimeOfUnix(1577847600));
    EXPECT_EQ(file.GetLastAccessDate(), FileTimeOfUnix(1577934245));
    EXPECT_EQ(file.GetOwner(), CurrentUserName());
    EXPECT_EQ(file.GetFullPath(), dir + "/data.bin");
    EXPECT_EQ(file.GetExtension(), "bin");
    // A record made from an entry has no database row yet, and without a folder record it has no
    // parent ID either; both read as -1.
    EXPECT_EQ(file.GetElementID(), -1);
    EXPECT_EQ(file.GetParentID(), -1);
    EXPECT_EQ(file.ScanFlags(), 0);
    EXPECT_TRUE(files.at(".hidden")->GetAttributes() & attrHidden);
    EXPECT_FALSE(file.GetAttributes() & attrHidden);
    EXPECT_TRUE(files.at("locked.txt")->GetAttributes() & attrReadOnly);
}

TEST_F(ScanRecordsTest, TimesInTheFutureBecomeNow)
{
    const QString dir = TestEnv::makeTempDir("scanrecords-future");
    const QString path = TestEnv::writeFile(dir + "/later.txt", "x");
    // 365 days of 86400 seconds put both times 31536000 seconds ahead, far beyond any delay in the
    // test run.
    const qint64 inAYear = QDateTime::currentSecsSinceEpoch() + 365LL * 86400;
    SetTimes(path, inAYear, inAYear);
    const auto files = FilesOf(dir);
    // Read after the records are built, so a time replaced by the current one during the build
    // cannot lie after it.
    const TKovFileTime now = TKovFileTime::FromDateTime(Now());
    EXPECT_LE(files.at("later.txt")->GetLastChangeDate().Date(), now.Date());
    EXPECT_LE(files.at("later.txt")->GetLastAccessDate().Date(), now.Date());
}

// Only the part behind the last dot counts. Ten characters are kept, while eleven give an empty
// extension and not a shortened one; upper case stays as it is.
TEST_F(ScanRecordsTest, ExtensionIsEmptyWhenLongerThanTen)
{
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {{"archive.tar.gz", "gz"},
                 {"noextension", ""},
                 {"ten.abcdefghij", "abcdefghij"},
                 {"eleven.abcdefghijk", ""},
                 {"report.DOCX", "DOCX"}};
    for (const auto& c : cases) {
        TFileDataHM file;
        file.SetName(c.name);
        EXPECT_EQ(file.GetExtension(), c.extension) << c.name;
    }
}

TEST_F(ScanRecordsTest, FileBelowFolderInheritsSystemAndReparseAttributes)
{
    TTestRoot root("/srv/data");
    // The parent carries both bits and the file below has none of its own, so finding them on the
    // file shows that they were passed down.
    TOneEntryEnumerator linkEntry("linked", attrDirectory | attrReparsePoint | attrSystem, "alice");
    TFolderDataHM parent(linkEntry, "/srv/data");
    parent.SetElementID(42);
    parent.SetNSLeft(5);
    TOneEntryEnumerator fileEntry("f.txt", 0, "bob");
    // The last argument asks for the owner: with true the file gets "bob", with false further down
    // the owner stays empty although the entry has one.
    TFileDataHM file(fileEntry, &parent, true);
    EXPECT_EQ(file.GetAttributes() & (attrSystem | attrReparsePoint), attrSystem | attrReparsePoint);
    EXPECT_EQ(file.GetParentID(), 42);
    EXPECT_EQ(file.GetParentNSLeft(), 5);
    EXPECT_EQ(file.GetOwner(), "bob");
    EXPECT_EQ(file.GetFullPath(), "/srv/data/linked/f.txt");

    TOneEntryEnumerator plainEntry("plain", attrDirectory, "alice");
    TFolderDataHM plain(plainEntry, "/srv/data");
    TFileDataHM other(fileEntry, &plain, false);
    // The same entry below a folder without these bits gets neither, so they come from the parent
    // alone.
    EXPECT_EQ(other.GetAttributes() & (attrSystem | attrReparsePoint), 0u);
    EXPECT_EQ(other.GetOwner(), "");
}

TEST_F(ScanRecordsTest, FileRecordFromWriterRow)
{
    const TDateTime created = Stamp(2021, 3, 4, 5, 6, 7);
    const TDateTime written = Stamp(2022, 1, 2, 3, 4, 5);
    const TDateTime accessed = Stamp(2023, 6, 7, 8, 9, 10);
    // The row is read by position: ID, name, creation, write and access time, hard links, owner,
    // allocated size, real size, attributes. Changing the order of the columns breaks this without
    // a compile error.
    const auto file = TFileDataHM::CreateForScan(
        TValueRow({12, "b.DOC", created, written, accessed, 3, "bob", 300, 1000, 0x21}));
    EXPECT_EQ(file->GetElementID(), 12);
    EXPECT_EQ(file->GetName(), "b.DOC");
    EXPECT_EQ(file->GetExtension(), "DOC");
    // The type text is in lower case, whereas the extension keeps the case of the name.
    EXPECT_EQ(file->GetFileTypeText(), "doc");
    EXPECT_EQ(file->GetCreationDate(), TKovFileTime::FromDateTime(created));
    EXPECT_EQ(file->GetLastChangeDate(), TKovFileTime::FromDateTime(written));
    EXPECT_EQ(file->GetLastAccessDate(), TKovFileTime::FromDateTime(accessed));
    EXPECT_EQ(file->GetHardLinks(), 3);
    EXPECT_EQ(file->GetOwner(), "bob");
    // The value must not be divided again: with 3 links, 300 stays 300 and does not become 100.
    EXPECT_EQ(file->GetAllocatedSize(), 300); // stored per link
    EXPECT_EQ(file->GetRealSize(), 1000);
    EXPECT_EQ(file->GetAttributes(), 0x21u);

    const QVariant null;
    // Null columns fall back to values that mean "not set": ID -1 for no row, and one hard link,
    // so that a size divided by the links stays defined.
    const auto empty =
        TFileDataHM::CreateForScan(TValueRow({null, null, null, null, null, null, null, null, null, null}));
    EXPECT_EQ(empty->GetElementID(), -1);
    EXPECT_EQ(empty->GetHardLinks(), 1);
    EXPECT_EQ(empty->GetFileCount(), 1);
    EXPECT_TRUE(empty->GetOwner().isEmpty());
}

// Sizes are shared out among the links: 3000 allocated and 300 wasted over 3 links read as 1000
// and 100. Returning to one link gives the full amounts again, so the division loses nothing here.
TEST_F(ScanRecordsTest, HardLinksDivideAllocatedSizeAndWaste)
{
    TFileDataHM file;
    file.SizeRecord().Allocated = 3000;
    file.SizeRecord().Wasted = 300;
    file.SetHardLinks(3);
    EXPECT_EQ(file.GetAllocatedSize(), 1000);
    EXPECT_EQ(file.GetWastedSpace(), 100);
    file.SetHardLinks(1);
    EXPECT_EQ(file.GetAllocatedSize(), 3000);
    EXPECT_EQ(file.GetWastedSpace(), 300);
    // Zero links is taken as one, which avoids a division by zero.
    file.SetHardLinks(0);
    EXPECT_EQ(file.GetHardLinks(), 1);
    EXPECT_EQ(file.GetAllocatedSize(), 3000);
}

// The statement uses positional placeholders, so the order of the columns is the order in which
// values must be bound. With sizes and links there are nine: attributes, four for type, owner and
// sizes, links, two times and the ID. The checksum columns are set to a literal null and add no
// placeholder.
TEST_F(ScanRecordsTest, ScanFlagsChooseTheUpdateStatement)
{
    const QString head = "UPDATE " + FilesTableName("T_12_") + " SET C_ATTRIBUTES=?";
    const QString sizes = ", C_FILETYP=?, C_OWNER=?, C_REAL_SIZE=?, C_ALLOCATED_SIZE=?";
    const QString times = ", C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=?";
    const QString md5 = ", MD5_CHECKSUM_LOW = null, MD5_CHECKSUM_HIGH = null";
    const QString tail = " WHERE FI_ID=?";
    const struct {
        bool reset, update, links;
        QString text;
    } cases[] = {
        {false, false, true, head + times + tail},
        {false, true, true, head + sizes + ", C_HARDLINKS=?" + times + tail},
        {false, true, false, head + sizes + times + tail},
        {true, false, true, head + times + md5 + tail},
        {true, true, true, head + sizes + ", C_HARDLINKS=?" + times + md5 + tail},
        {true, true, false, head + sizes + times + md5 + tail},
    };
    for (const auto& c : cases) {
        TFileDataHM file;
        if (c.reset)
            file.AddScanFlag(TScanFlag::sfResetMD5);
        if (c.update)
            file.AddScanFlag(TScanFlag::sfUpdateSizes);
        if (c.links)
            file.AddScanFlag(TScanFlag::sfUpdateHardlinks);
        EXPECT_EQ(file.GetUpdateCommandText("T_12_"), c.text);
    }
    // The expected texts above use this same function, so only this check ties the table name to a
    // fixed string.
    EXPECT_EQ(FilesTableName("T_12_"), "T_12_FILES");
}

TEST_F(ScanRecordsTest, ScanFlagBitsAndOrdinalsAboveTheRange)
{
    TFileDataHM file;
    // A flag's ordinal is its bit position. The first has ordinal 0 and gives 0x01, the next adds
    // 0x10, and ordinal 7 adds 0x80, which makes 0x91.
    file.AddScanFlag(TScanFlag::sfDetectedWhileScan);
    EXPECT_EQ(file.ScanFlags(), 0x01);
    file.AddScanFlag(TScanFlag::sfUpdateHardlinks);
    EXPECT_EQ(file.ScanFlags(), 0x11);
    file.AddScanFlag(7);
    EXPECT_EQ(file.ScanFlags(), 0x91);
    // Ordinals outside 0 to 7 are ignored: they neither change the mask nor wrap round to another
    // bit.
    file.AddScanFlag(8);
    file.AddScanFlag(-1);
    EXPECT_EQ(file.ScanFlags(), 0x91);
    EXPECT_TRUE(file.HasScanFlag(TScanFlag::sfDetectedWhileScan));
    EXPECT_FALSE(file.HasScanFlag(TScanFlag::sfResetMD5));
}

TEST_F(ScanRecordsTest, FolderStatesAboveFifteenAreIgnored)
{
    TFolderDataHM folder;
    folder.AddFolderState(fsScanComplete);
    folder.AddFolderState(15);
    // A copy, so it keeps the two valid states for comparison while the folder is changed further.
    const TFolderStates before = folder.GetFolderStates();
    folder.AddFolderState(16);
    folder.AddFolderState(200);
    // Removing a state out of range must have no effect either, just like adding one.
    folder.SubFolderState(16);
    EXPECT_TRUE(folder.GetFolderStates() == before);
    EXPECT_EQ(before.ToMask(), (1u << fsScanComplete) | (1u << 15));
    folder.SubFolderState(fsScanComplete);
    EXPECT_FALSE(folder.HasFolderState(fsScanComplete));
    folder.SetScanInProcess(true);
    EXPECT_TRUE(folder.HasFolderState(fsScanInProcess));
}

TEST_F(ScanRecordsTest, FolderFromEntryIsNumberedAfterItsParent)
{
    TTestRoot root("/srv/data");
    TOneEntryEnumerator rootEntry("", attrDirectory | attrSystem, "root");
    // The entry has an empty name; the path of the root folder comes from the root itself.
    TFolderDataHM* rootFolder = TFolderDataHM::CreateRootFolder(&root, &rootEntry);
    ASSERT_EQ(root.RootFolder(), rootFolder);
    EXPECT_TRUE(rootFolder->IsRoot());
    EXPECT_EQ(rootFolder->GetFullPath(), "/srv/data");
    rootFolder->SetAttributes(attrDirectory | attrSystem);
    rootFolder->InitNestSets(1);
    // The new folder starts one behind the parent's right value, 4 + 1 = 5, so this has to be set
    // before the child is created.
    rootFolder->SetNSRight(4);

    TOneEntryEnumerator entry("sub", attrDirectory, QString());
    TFolderDataHM folder(entry, rootFolder, true);
    EXPECT_EQ(folder.GetNSLeft(), 5);
    // Left equal to right is an empty range, which counts as no subfolders.
    EXPECT_EQ(folder.GetNSRight(), 5);
    EXPECT_EQ(folder.GetTotalSubFoldersByNesteSets(), 0);
    EXPECT_TRUE(folder.HasFolderState(fsScanInProcess));
    // The owner was asked for but the entry gave none, and the record shows this text in place of
    // an empty name.
    EXPECT_EQ(folder.GetOwner(), "<Access Denied>");
    EXPECT_TRUE(folder.GetAttributes() & attrSystem);
    EXPECT_EQ(folder.GetRealSize(), 0);
    EXPECT_EQ(folder.GetFullPath(), "/srv/data/sub");
    // The local path ends in a separator, the full path does not.
    EXPECT_EQ(folder.GetFullLocalPath(), "/srv/data/sub/");
    EXPECT_FALSE(folder.HasLock()); // single-threaded scans take no folder locks
    // Moves both ends by the same distance, 5 to 8, so the width of the range is kept.
    folder.MoveNestedSets(3);
    EXPECT_EQ(folder.GetNSLeft(), 8);
    EXPECT_EQ(folder.GetNSRight(), 8);
}

TEST_F(ScanRecordsTest, NewFolderGoesOnTheListWithItsChildEnumerator)
{
    TOneEntryEnumerator entry("new", attrDirectory, "carol");
    entry.Child = std::make_shared<TOneEntryEnumerator>("child", 0);
    TFolderDataHM folder(entry, "/srv/data");
    EXPECT_EQ(folder.GetFullPath(), "/srv/data/new");
    // Starts as null: AddToFolderList creates the list on first use. The assertions check it
    // before it is dereferenced.
    std::unique_ptr<TFolderList> list;
    folder.AddToFolderList(list, entry);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front(), &folder);
    EXPECT_TRUE(folder.IsNew());
    // Compares the shared pointers, so the folder must hold the very enumerator that the entry
    // handed out.
    EXPECT_EQ(folder.ChildEnumerator(), entry.Child);
    EXPECT_EQ(folder.GetOwner(), "carol");
}

TEST_F(ScanRecordsTest, FolderRowsOfTheWriter)
{
    TTestRoot root("/srv/data");
    const TDateTime created = Stamp(2020, 5, 6, 7, 8, 9);
    // Folder rows are read by position as well: ID, left, right, name, creation time, file count,
    // owner.
    TFolderDataHM folder(TValueRow({31, 4, 9, "docs", created, 17, "dave"}), true, nullptr);
    EXPECT_EQ(folder.GetElementID(), 31);
    EXPECT_EQ(folder.GetNSLeft(), 4);
    EXPECT_EQ(folder.GetNSRight(), 9);
    EXPECT_EQ(folder.GetName(), "docs");
    EXPECT_EQ(folder.GetCreationDate(), TKovFileTime::FromDateTime(created));
    EXPECT_EQ(folder.GetFileCount(), 17);
    EXPECT_EQ(folder.GetOwner(), "dave");
    // A null creation time keeps the one there.
    folder.Assign(TValueRow({31, 4, 9, "docs", QVariant(), 17, "dave"}), true);
    EXPECT_EQ(folder.GetCreationDate(), TKovFileTime::FromDateTime(created));

    TFolderDataHM rootFolder;
    // A root row has its own, shorter layout, with the file count directly behind the right value.
    rootFolder.AssignRoot(TValueRow({1, 1, 20, 300}), &root, false);
    EXPECT_EQ(rootFolder.GetElementID(), 1);
    EXPECT_EQ(rootFolder.GetNSRight(), 20);
    EXPECT_EQ(rootFolder.GetFileCount(), 300);
    EXPECT_FALSE(rootFolder.IsNew());
    TFolderDataHM newRoot;
    // For a new root the row holds only the ID; the columns that are absent read as null.
    newRoot.AssignRoot(TValueRow({55}), &root, true);
    EXPECT_EQ(newRoot.GetElementID(), 55);
    EXPECT_TRUE(newRoot.IsNew());

    // Without a row the folder is still a usable root folder: it takes its name from the root,
    // while the ID and the folder count stay at -1.
    const auto fromNoRow = TFolderDataHM::CreateRootFolder(nullptr, &root, true);
    EXPECT_TRUE(fromNoRow->IsRoot());
    EXPECT_EQ(fromNoRow->GetName(), "/srv/data");
    EXPECT_EQ(fromNoRow->GetElementID(), -1);
    EXPECT_EQ(fromNoRow->GetFolderCount(), -1);
}

TEST_F(ScanRecordsTest, AddCarriesSizesAndTimesToEveryAncestor)
{
    TTestRoot root("/srv/data");
    TOneEntryEnumerator rootEntry("", attrDirectory);
    TFolderDataHM* rootFolder = TFolderDataHM::CreateRootFolder(&root, &rootEntry);
    rootFolder->ResetSizes();
    // Sets the totals to zero, so that the sums expected below come from the Add calls alone.
    rootFolder->SizeRecord().Reset(0);
    TOneEntryEnumerator aEntry("a", attrDirectory);
    TFolderDataHM a(aEntry, rootFolder, false);
    TOneEntryEnumerator bEntry("b", attrDirectory);
    TFolderDataHM b(bEntry, &a, false);

    TOneEntryEnumerator first("1.txt", 0);
    first.Size = 100;
    first.Access = FileTimeOfUnix(2000);
    first.Change = FileTimeOfUnix(1000);
    TFileDataHM one(first, &b);
    // With true the file is added to b and to each folder above it.
    b.Add(one, true);

    TOneEntryEnumerator second("2.txt", 0);
    second.Size = 50;
    second.Access = FileTimeOfUnix(1500); // older access, newer change
    second.Change = FileTimeOfUnix(3000);
    TFileDataHM two(second, &b);
    b.Add(two, true);
    // With false the file counts for a only. So a reaches 100 + 50 + 100 = 250 with 3 files, while
    // the root folder stays at 150 with 2.
    a.Add(one, false);

    EXPECT_EQ(b.GetRealSize(), 150);
    EXPECT_EQ(b.GetFileCount(), 2);
    EXPECT_EQ(a.GetRealSize(), 250);
    EXPECT_EQ(a.GetFileCount(), 3);
    EXPECT_EQ(rootFolder->GetRealSize(), 150);
    EXPECT_EQ(rootFolder->GetFileCount(), 2);
    // The newest change time wins, 3000 over 1000. The newest access time is 2000, which lies
    // before that change, so it is raised to 3000.
    EXPECT_EQ(b.GetLastChangeDate(), FileTimeOfUnix(3000));
    // The access time never lies before the change time.
    EXPECT_EQ(b.GetLastAccessDate(), FileTimeOfUnix(3000));
    EXPECT_EQ(rootFolder->GetLastAccessDate(), FileTimeOfUnix(3000));
}

TEST_F(ScanRecordsTest, SubFoldersInScanCountedAcrossThreads)
{
    TTestRoot root("/srv/data");
    // Set before any folder is created, and the two lock checks below confirm that the folders got
    // their locks.
    root.SetMultiThreaded(true);
    TOneEntryEnumerator rootEntry("", attrDirectory);
    TFolderDataHM* rootFolder = TFolderDataHM::CreateRootFolder(&root, &rootEntry);
    TOneEntryEnumerator aEntry("a", attrDirectory);
    TFolderDataHM a(aEntry, rootFolder, false);
    TOneEntryEnumerator bEntry("b", attrDirectory);
    TFolderDataHM b(bEntry, &a, false);
    ASSERT_TRUE(rootFolder->HasLock());
    ASSERT_TRUE(b.HasLock());

    constexpr int Threads = 8;
    constexpr int Rounds = 2000;
    auto run = [&](auto step) {
        std::vector<std::thread> threads;
        // Every thread gets its own copy of t, as the loop changes it while earlier threads run.
        // The other captures are references, which stay valid because all threads are joined
        // before run returns.
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t] {
                // Odd threads work on b and even ones on a, so both levels are changed at once.
                TFolderDataHM& target = t % 2 ? b : a;
                for (int i = 0; i < Rounds; ++i)
                    step(target);
            });
        for (auto& thread : threads)
            thread.join();
    };
    run([](TFolderDataHM& f) { f.IncSubFoldersInScan(1); });
    // Four threads of 2000 rounds give b 8000. Those also count in a, which has 8000 of its own,
    // so a and the root folder reach 16000; a lost update would show as a smaller number.
    EXPECT_EQ(b.GetSubFoldersInScan(), Threads / 2 * Rounds);
    EXPECT_EQ(a.GetSubFoldersInScan(), Threads * Rounds);
    EXPECT_EQ(rootFolder->GetSubFoldersInScan(), Threads * Rounds);

    // Starts only after all increments are done and takes off exactly as many, so the lower limit
    // of 0 cannot hide a wrong count.
    run([](TFolderDataHM& f) { f.DecSubFoldersInScan(); });
    EXPECT_EQ(b.GetSubFoldersInScan(), 0);
    EXPECT_EQ(a.GetSubFoldersInScan(), 0);
    EXPECT_EQ(rootFolder->GetSubFoldersInScan(), 0);
    // Never below 0.
    b.DecSubFoldersInScan();
    EXPECT_EQ(b.GetSubFoldersInScan(), 0);
    // The extra decrement must not push a folder further up below 0 either.
    EXPECT_EQ(rootFolder->GetSubFoldersInScan(), 0);
}

TEST_F(ScanRecordsTest, OwnerReReadIsMarkedUpToTheRoot)
{
    TTestRoot root("/srv/data");
    TOneEntryEnumerator rootEntry("", attrDirectory);
    TFolderDataHM* rootFolder = TFolderDataHM::CreateRootFolder(&root, &rootEntry);
    TOneEntryEnumerator aEntry("a", attrDirectory);
    TFolderDataHM a(aEntry, rootFolder, false);
    // Only a is marked by hand; the mark on the root folder shows that it travels up the chain.
    a.MarkForOwnerReRead();
    EXPECT_TRUE(a.OwnerReReadNeeded());
    EXPECT_TRUE(rootFolder->OwnerReReadNeeded());
    // A plain root knows no owners: the folder shows that it could not read one.
    a.QueryOwner();
    EXPECT_EQ(a.GetOwner(), "<Access Denied>");
}

TEST_F(ScanRecordsTest, CompletedParentsAreFreedUpToTheRootFolder)
{
    TTestRoot root("/srv/data");
    TOneEntryEnumerator rootEntry("", attrDirectory);
    TFolderDataHM* rootFolder = TFolderDataHM::CreateRootFolder(&root, &rootEntry);
    TOneEntryEnumerator entry("x", attrDirectory);
    // a and b are on the heap because c deletes them; c is on the stack, as it frees its parents
    // but not itself.
    auto* a = new TFolderDataHM(entry, rootFolder, false);
    auto* b = new TFolderDataHM(entry, a, false);
    TFolderDataHM c(entry, b, false);
    // Both parents are marked as finished first, since freeing is meant for folders whose scan is
    // complete.
    a->SetScanInProcess(false);
    b->SetScanInProcess(false);
    // From here on a and b point to deleted folders and must not be used.
    c.FreeParentsIfNotRootFolder(); // frees b and a, keeps the root folder
    EXPECT_EQ(c.GetParentFolder(), nullptr);
    // The full path is still complete although the parents are gone, so c cannot depend on them
    // for it any longer.
    EXPECT_EQ(c.GetFullPath(), "/srv/data/x/x/x");
    EXPECT_EQ(root.RootFolder(), rootFolder);
}
