/*
 * Feeds listing text to TUnixListingParser and walks such text with TFileSystemEnumeratorUnix,
 * with no host involved. ParseLine has three outcomes, each with a test of its own: true with a
 * filled entry, false for a line to pass over, and an exception for a line it can't read. The
 * enumerator tests put their text into FakeCommunicator, keyed by folder path, and a folder
 * without text acts as one that can't be listed. Listed keeps the folders asked for, which shows
 * when a listing took place.
 */
#include "FileSystemCalls.h"
#include "FileSystemEnumeratorUnix.h"
#include "SizeData.h"
#include "UnixFileAttributes.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Drops the fraction of a second, so a line with 10:00:00.25 compares equal to a whole second from
// Epoch.
qint64 UtcSeconds(const TKovFileTime& pTime)
{
    return FileSystemCalls::FromFileTime(pTime.Date()).tv_sec;
}

// The text must end in Z: Qt reads an ISO time without a zone as local time, and the result would
// then vary with the machine.
qint64 Epoch(const char* pIsoUtc)
{
    return QDateTime::fromString(QString::fromLatin1(pIsoUtc), Qt::ISODate).toSecsSinceEpoch();
}

struct LineCase {
    const char* Line;
    const char* Name;
    const char* Attributes;
    qint64 Size;
    const char* Owner;
    const char* Target;
    qint64 UtcTime; // 0: no time kept
};

} // namespace

TEST(UnixListingParser, ReadsEntryLines)
{
    // Times differ in offset but mean one moment: 10:00 at +0100 and 04:00 at -0500 are both 09:00
    // UTC. In the second line two blanks follow the offset; the first separates, the second
    // belongs to the name.
    const LineCase cases[] = {
        {"-rw-r--r-- 1 alice staff 1025 2026-03-01 10:00:00.250000000 +0100 plain.txt", "plain.txt",
         "-rw-r--r--", 1025, "alice", "", Epoch("2026-03-01T09:00:00Z")},
        // A negative offset, blanks, quotes and non-ASCII in the name.
        {"-rw-r--r-- 1 bob users 7 2026-03-01 04:00:00.000000000 -0500  it's \"a\" $x; ü",
         " it's \"a\" $x; ü", "-rw-r--r--", 7, "bob", "", Epoch("2026-03-01T09:00:00Z")},
        // SELinux and ACL markers, sticky bits.
        {"drwxrwxrwt. 12 root root 4096 2026-03-01 09:00:00.0 +0000 tmp", "tmp", "drwxrwxrwt", 4096, "root",
         "", Epoch("2026-03-01T09:00:00Z")},
        {"drwxr-x--T+ 2 root root 6 2026-03-01 09:00:00.0 +0000 -leading", "-leading", "drwxr-x--T", 6,
         "root", "", Epoch("2026-03-01T09:00:00Z")},
        {"lrwxrwxrwx 1 root root 4 2026-03-01 09:00:00.0 +0000 my link -> /srv/da ta", "my link",
         "lrwxrwxrwx", 4, "root", "/srv/da ta", Epoch("2026-03-01T09:00:00Z")},
        // Without the long options the whole name behind the time is kept.
        {"-rw-r--r-- 1 alice staff 3 Mar  1 10:00 two words", "two words", "-rw-r--r--", 3, "alice", "", 0},
        {"-rw-r--r-- 1 alice staff 3 Mar  1  2025 old file", "old file", "-rw-r--r--", 3, "alice", "", 0},
        // Colour codes around the name.
        {"drwxr-xr-x 2 a b 6 2026-03-01 09:00:00.0 +0000 \x1b[01;34mblue dir\x1b[0m", "blue dir",
         "drwxr-xr-x", 6, "a", "", Epoch("2026-03-01T09:00:00Z")},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TUnixFileAttributes entry;
        ASSERT_TRUE(TUnixListingParser::ParseLine(QString::fromUtf8(c.Line), entry));
        EXPECT_EQ(entry.ObjectName, QString::fromUtf8(c.Name));
        EXPECT_EQ(entry.Attributes, c.Attributes);
        EXPECT_EQ(entry.FileSize, c.Size);
        EXPECT_EQ(entry.Owner, c.Owner);
        EXPECT_EQ(entry.LinkDestination, QString::fromUtf8(c.Target));
        // 0 doubles as the mark for "no time", so the table can't hold an entry dated exactly
        // 1970-01-01 00:00 UTC.
        if (c.UtcTime == 0)
            EXPECT_EQ(entry.CreationDate.Date(), 0u);
        else
            EXPECT_EQ(UtcSeconds(entry.CreationDate), c.UtcTime);
    }
}

TEST(UnixListingParser, SkipsLinesThatAreNoEntries)
{
    // The device line has "1, 3" where a size would stand, yet it must be passed over and not
    // raise. The entries "." and ".." are dropped because entering them would list the same folder
    // or its parent again.
    for (const char* line :
         {"total 48", "insgesamt 12", "crw-rw-rw- 1 root root 1, 3 2026-03-01 09:00:00.0 +0000 null",
          "prw-r--r-- 1 root root 0 2026-03-01 09:00:00.0 +0000 fifo",
          "drwxr-xr-x 2 a b 6 2026-03-01 09:00:00.0 +0000 .",
          "drwxr-xr-x 2 a b 6 2026-03-01 09:00:00.0 +0000 .."}) {
        TUnixFileAttributes entry;
        EXPECT_FALSE(TUnixListingParser::ParseLine(line, entry)) << line;
    }
}

TEST(UnixListingParser, FailsOnLinesItCannotRead)
{
    // Accepting any of these would report an entry with a wrong or empty name
    // (an empty folder name relists its parent without end).
    for (const char* line : {"", "ls: cannot open directory '.': Permission denied",
                             "-rw-r--r-- 1 alice staff 12 2026-03-01 09:00:00.0 +0000 ",
                             "-rw-r--r-- 1 alice staff twelve 2026-03-01 09:00:00.0 +0000 x",
                             "prefix -rw-r--r-- 1 alice staff 1 2026-03-01 09:00:00.0 +0000 x",
                             "-rw-r--r-- 1 alice staff 1 2026-13-41 09:00:00.0 +0000 x"}) {
        TUnixFileAttributes entry;
        EXPECT_THROW(TUnixListingParser::ParseLine(line, entry), EKOVCommunicatorError) << line;
    }
}

TEST(UnixListingParser, ReadsAWholeListing)
{
    // Starts at -1 so that 48 can only come from ParseListing. The first of the three lines gives
    // this number and no entry, which leaves two entries.
    qint64 blocks = -1;
    const auto entries =
        TUnixListingParser::ParseListing("insgesamt 48\n"
                                         "drwxr-xr-x 2 a b 6 2026-03-01 09:00:00.0 +0000 sub\n"
                                         "-rw-r--r-- 1 a b 3 2026-03-01 09:00:00.0 +0000 file\n",
                                         &blocks);
    // Stops the test on a wrong count, as the lines below index both entries.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].ObjectName, "sub");
    EXPECT_TRUE(entries[0].IsFolder());
    EXPECT_EQ(entries[1].ObjectName, "file");
    EXPECT_EQ(blocks, 48);
}

namespace {

// Answers every folder with a listing from memory.
class FakeCommunicator : public TUnixCommunicatorBase {
public:
    QHash<QString, QString> Listings;
    QStringList Listed;
    QString ListFolder(const QString& pFolder) override
    {
        // Noted before the check below, so a folder that fails to list is recorded too.
        Listed << pFolder;
        // Raises for an unknown path, because an empty text would look like an empty folder.
        if (!Listings.contains(pFolder))
            throw EKOVCommunicatorError(5, "cannot list " + pFolder);
        return Listings.value(pFolder);
    }
    bool Connect() override { return true; }
    void Disconnect() override {}
    bool IsConnected() const override { return true; }
    QString LastError() const override { return {}; }
    QString HostName() const override { return "fake"; }
};

// Builds one listing line; pType is the type letter alone, the permissions are fixed. For a link,
// pName carries the target as well, as in "ok -> /srv/data". It is filled in last, so a percent
// sign in it isn't taken for a placeholder.
QString Line(const char* pType, const QString& pName, qint64 pSize = 0)
{
    return QString("%1rwxr-xr-x 1 u g %2 2026-03-01 09:00:00.0 +0000 %3\n").arg(pType).arg(pSize).arg(pName);
}

} // namespace

TEST(FileSystemEnumeratorUnix, TakesOnlySshUrls)
{
    auto e = TFileSystemEnumeratorUnix::CreateFor("ssh:///var/log", {});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEnumeratedPath(), "/var/log");
    auto upper = TFileSystemEnumeratorUnix::CreateFor("SSH:/var", {});
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetEnumeratedPath(), "/var");
    // A plain path without the scheme gives null, not an exception.
    EXPECT_EQ(TFileSystemEnumeratorUnix::CreateForPath("/var/log", {}), nullptr);
}

TEST(FileSystemEnumeratorUnix, AChildListsOnItsFirstNextAndRaisesThere)
{
    auto fake = std::make_shared<FakeCommunicator>();
    fake->Listings["/r"] = Line("d", "gone");
    auto root = std::make_shared<TFileSystemEnumeratorUnix>("/r", THierarchicalEnumeratorOptions{}, fake);
    ASSERT_TRUE(root->Next());
    auto child = root->GetChildHierachicalEnumerator();
    ASSERT_NE(child, nullptr);
    // Creating the child has asked for no listing yet. "/r/gone" has no text in the fake, so the
    // failure comes with the child's first Next.
    EXPECT_EQ(fake->Listed, QStringList{"/r"});
    EXPECT_THROW(child->Next(), EKOVCommunicatorError);
}

TEST(FileSystemEnumeratorUnix, EntersLinksOnlyWhereNoCycleCanArise)
{
    auto fake = std::make_shared<FakeCommunicator>();
    // Seen from /r, "/" lies above and "/r" is the folder itself, so entering either would come
    // round again. "../x" is refused as well, while "/r/..x" is entered: there "..x" is a plain
    // name and no step upwards.
    fake->Listings["/r"] = Line("l", "up -> /") + Line("l", "self -> /r") + Line("l", "rel -> ../x") +
                           Line("l", "parent -> /r/..x") + Line("l", "ok -> /srv/data");
    // Keyed by the path through the link, /r/ok, not by its target /srv/data. The other links need
    // no text, since a child that is created but not advanced lists nothing.
    fake->Listings["/r/ok"] =
        Line("l", "back -> /srv") + Line("l", "loop -> /srv/data/") + Line("l", "on -> /opt");
    THierarchicalEnumeratorOptions follow;
    follow.Flags.Include(heoFollowLinks);

    auto noFollow = std::make_shared<TFileSystemEnumeratorUnix>("/r", THierarchicalEnumeratorOptions{}, fake);
    QStringList entered;
    while (noFollow->Next())
        if (noFollow->GetChildHierachicalEnumerator())
            entered << noFollow->GetObjectName();
    EXPECT_TRUE(entered.isEmpty());

    auto root = std::make_shared<TFileSystemEnumeratorUnix>("/r", follow, fake);
    IHierarchicalEnumeratorPtr ok;
    while (root->Next())
        if (auto child = root->GetChildHierachicalEnumerator()) {
            entered << root->GetObjectName();
            // Ends up as the child of "ok", the last link in the listing.
            ok = child;
        }
    EXPECT_EQ(entered, (QStringList{"parent", "ok"}));
    // Below the link: neither the link's own target, nor one above it.
    entered.clear();
    while (ok->Next())
        if (ok->GetChildHierachicalEnumerator())
            entered << ok->GetObjectName();
    // "/srv" is above the target of the link and "/srv/data/" is that target despite its trailing
    // slash, so "/opt" alone remains.
    EXPECT_EQ(entered, QStringList{"on"});
}

TEST(FileSystemEnumeratorUnix, SizesOnStorageCountWholeClusters)
{
    struct {
        qint64 Size, Allocated, Wasted;
        // The values fit clusters of 512 bytes and sectors of 2048. 1025 bytes take three
        // clusters, 1536, and waste 511; 2049 bytes take five, 2560, and need a second sector. An
        // empty file takes no space but still counts as one file.
        qint32 Sectors;
    } const cases[] = {{1024, 1024, 0, 1}, {1025, 1536, 511, 1}, {0, 0, 0, 0}, {2049, 2560, 511, 2}};
    for (const auto& c : cases) {
        auto fake = std::make_shared<FakeCommunicator>();
        fake->Listings["/r"] = Line("-", "f", c.Size);
        TFileSystemEnumeratorUnix e("/r", {}, fake);
        ASSERT_TRUE(e.Next());
        TSizeData size;
        e.CalculateObjectSize(size);
        EXPECT_EQ(size.GetSize(), c.Size);
        EXPECT_EQ(size.GetAllocated(), c.Allocated);
        EXPECT_EQ(size.GetWasted(), c.Wasted);
        EXPECT_EQ(size.GetCDSectors(), c.Sectors);
        EXPECT_EQ(size.GetFiles(), 1);
        EXPECT_EQ(e.GetFullPath(), "/r/f");
    }
}

TEST(SSHMetaDataCache, AnswersNothingFromTheLocalFileOfTheSamePath)
{
    // "/etc/hostname" here is not the host's file: no column may read it.
    TSSHMetaDataCache cache;
    // Claims every column with a value that isn't empty, so an empty answer shows that the
    // handler's value was not used.
    cache.OnGetMetaData = [](TCustomMetaDataCache&, TViewType, bool& handled, QString& value) {
        handled = true;
        value = "local";
    };
    for (const TViewType column : {vt_Owner, vt_Permissions, vt_MD5, vt_Name, vt_LinkTarget})
        for (const bool async : {false, true})
            EXPECT_EQ(cache.GetMetaData("/etc/hostname", column, async, true), QString())
                << ViewTypeName(column).toStdString();
}
