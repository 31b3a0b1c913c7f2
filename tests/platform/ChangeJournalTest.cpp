// The change-journal reader: record texts, and the records of one root
// through fanotify (as root) and inotify.
#include "ChangeJournal.h"

#include "FileNames.h"
#include "MountTable.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

TEST(ChangeJournalTexts, ReasonNamesInBitOrder)
{
    struct Case {
        quint32 reason;
        const char* text;
    };
    // Names come in the order of their bits, each followed by the separator. 0x3307 has seven bits
    // set (1, 2, 4, 0x100, 0x200, 0x1000, 0x2000) and gives seven names. The unnamed bit 0x8 shows
    // as eight hex digits, while 0x800000 and 0x1000000 leave nothing. CLOSE, the highest bit, has
    // no separator after it.
    const Case cases[] = {
        {0, ""},
        {0x1, "DATA_OVERWRITE "},
        {0x3307, "DATA_OVERWRITE DATA_EXTEND DATA_TRUNCATION FILE_CREATE FILE_DELETE RENAME_OLD_NAME "
                 "RENAME_NEW_NAME "},
        {0x200010, "NAMED_DATA_OVERWRITE STREAM_CHANGE "},
        {0x8, "$00000008 "},
        {0x800000 | 0x1000000, ""}, // no names
        {0x80000100u, "FILE_CREATE CLOSE"},
        {0x4000, "INDEXABLE_CHANG "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsnReasonText(c.reason, " "), QString(c.text)) << c.reason;
    EXPECT_EQ(UsnReasonText(0x201, "|"), "DATA_OVERWRITE|FILE_DELETE|");
}

class ChangeJournalReader : public ::testing::TestWithParam<TChangeJournal::TSource> {};

TEST_P(ChangeJournalReader, DeliversTheRecordsOfItsRootsOnly)
{
    // The skip returns from the test before a folder is made, so nothing is left to remove.
    if (GetParam() == TChangeJournal::TSource::Fanotify && ::geteuid() != 0)
        GTEST_SKIP() << "fanotify needs root rights";
    const QString dir = TestEnv::makeTempDir("journal-reader");
    const QString root = dir + "/root";
    QDir().mkpath(root + "/sub");
    QDir().mkpath(dir + "/outside");
    TMountEntry mount;
    // The journal is opened for a mount point, and AddRoot names the part of it that counts. The
    // folder "outside" lies beside the root under the same parent, so its file tests the limit to
    // the root.
    ASSERT_TRUE(TMountTable::FindMountFor(dir, mount));

    TChangeJournal journal(mount.MountPoint, GetParam());
    std::mutex lock;
    QList<TUsnRecord> records;
    // The callback is set before the journal opens, so that no early record is lost. It shares the
    // list with the searches below, hence the lock on both sides.
    journal.OnNewRecord = [&](const TUsnRecord& r) {
        const std::lock_guard l(lock);
        records << r;
    };
    ASSERT_TRUE(journal.AddRoot(root, false));
    ASSERT_TRUE(journal.Open()) << journal.LastErrorText().toStdString();
    EXPECT_EQ(journal.Source(), GetParam());

    // The reason is a mask, and one common bit is enough for a match. The first match is returned
    // as a copy, because the list may grow and move its records once the lock is released.
    auto find = [&](const QString& name, quint32 reason) -> std::optional<TUsnRecord> {
        const std::lock_guard l(lock);
        for (const TUsnRecord& r : records)
            if (r.FileName == name && (r.Reason & reason))
                return r;
        return std::nullopt;
    };
    // The wait gives up after 20 seconds without failing; the missing record is reported by the
    // checks at the end. The lock is not held during the sleep, so records can come in.
    auto waitFor = [&](const QString& name) {
        QDeadlineTimer deadline(20000);
        while (!find(name, UsnReason::FileCreate) && !deadline.hasExpired())
            QThread::msleep(20);
    };
    TestEnv::writeFile(root + "/sub/a.txt", "abc");
    // The move goes from one folder to another, so the old name must be reported with "sub" as its
    // parent and the new name with the root.
    QFile::rename(root + "/sub/a.txt", root + "/b.txt");
    QDir().mkdir(root + "/new");
    // inotify watches a new folder once its record is read; what comes
    // before that is left to the scan of the folder.
    waitFor("new");
    TestEnv::writeFile(root + "/new/inner.txt", "x");
    QFile::remove(root + "/b.txt");
    TestEnv::writeFile(dir + "/outside/o.txt", "o");
    {
        // A name that is no UTF-8.
        FILE* out = ::fopen((QFile::encodeName(root) + "/odd\xff").constData(), "w");
        // The byte FF cannot occur in UTF-8, so the file is made with the C call, which takes the
        // name as raw bytes.
        ASSERT_TRUE(out);
        ::fclose(out);
    }
    // This change is made last, after the one outside the root. Once its record is in, the reader
    // has moved past the earlier changes, and the absence of o.txt means something.
    TestEnv::writeFile(root + "/last.txt", "z");
    waitFor("last.txt");
    // The loop over the record list at the end takes no lock, so the reading has to be closed
    // before it.
    journal.Close();

    struct stat sub {};
    ASSERT_EQ(::stat(QFile::encodeName(root + "/sub").constData(), &sub), 0);

    struct Case {
        QString name;
        quint32 reason;
        QString parent;
        bool folder;
    };
    const Case cases[] = {
        {"a.txt", UsnReason::FileCreate, root + "/sub", false},
        {"a.txt", UsnReason::DataOverwrite, root + "/sub", false},
        {"a.txt", UsnReason::RenameOldName, root + "/sub", false},
        {"b.txt", UsnReason::RenameNewName, root, false},
        {"new", UsnReason::FileCreate, root, true},
        {"inner.txt", UsnReason::FileCreate, root + "/new", false},
        {"b.txt", UsnReason::FileDelete, root, false},
        {"last.txt", UsnReason::FileCreate, root, false},
        {FileNames::Decode(QByteArray("odd\xff")), UsnReason::FileCreate, root, false},
    };
    for (const Case& c : cases) {
        const auto r = find(c.name, c.reason);
        ASSERT_TRUE(r.has_value()) << c.name.toStdString() << " " << c.reason;
        EXPECT_EQ(r->ParentPath, c.parent) << c.name.toStdString();
        EXPECT_EQ(r->IsFolder(), c.folder) << c.name.toStdString();
        EXPECT_NE(r->ParentFileReferenceNumber, 0u) << c.name.toStdString();
    }
    // The parent's number is the inode of its folder. It must be that of "sub", although a.txt has
    // long been moved out of it.
    EXPECT_EQ(find("a.txt", UsnReason::FileCreate)->ParentFileReferenceNumber, quint64(sub.st_ino));
    // With all 32 bits in the mask, a record with any reason at all would be found.
    EXPECT_FALSE(find("o.txt", 0xFFFFFFFFu).has_value());
    // The numbers run on in reading order.
    for (int i = 1; i < records.size(); ++i)
        EXPECT_GT(records[i].USN, records[i - 1].USN);
    QDir(dir).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Sources, ChangeJournalReader,
                         ::testing::Values(TChangeJournal::TSource::Fanotify,
                                           TChangeJournal::TSource::Inotify),
                         [](const ::testing::TestParamInfo<TChangeJournal::TSource>& info) {
                             // The name becomes the end of the test's name, which may hold only
                             // letters, digits and underscores. Without it the two runs would be
                             // told apart by index only.
                             return std::string(info.param == TChangeJournal::TSource::Fanotify ? "Fanotify"
                                                                                                : "Inotify");
                         });
