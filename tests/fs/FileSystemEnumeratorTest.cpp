#include "FileSystemEnumerator.h"
#include "FileNames.h"
#include "HierarchicalEnumeratorFactory.h"
#include "NestedEnumerators.h"
#include "Privileges.h"
#include "SizeData.h"
#include "SysErrors.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray raw(const QString& path)
{
    return FileNames::Encode(path);
}

void makeDir(const QByteArray& path)
{
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.constData();
}

void makeFile(const QByteArray& path, qint64 length, bool sparse = false)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    if (sparse) {
        ASSERT_EQ(ftruncate(fd, length), 0);
        ASSERT_EQ(pwrite(fd, "x", 1, length / 2), 1);
    } else if (length > 0) {
        const QByteArray data(length, 'a');
        ASSERT_EQ(write(fd, data.constData(), static_cast<size_t>(length)), length);
    }
    ::close(fd);
}

void makeLink(const QByteArray& target, const QByteArray& link)
{
    ASSERT_EQ(::symlink(target.constData(), link.constData()), 0) << link.constData();
}

// What one walk through the contract saw: level by level, as a scan does.
struct TWalkTotals {
    qint64 Files = 0, Folders = 0, Size = 0, Allocated = 0;
    QStringList Names;
    QList<EOSError> Errors;
};

void walk(const IHierarchicalEnumeratorPtr& e, TWalkTotals& t)
{
    TSizeData size;
    try {
        while (e->Next()) {
            t.Names << e->GetObjectName();
            if (e->IsFolder()) {
                ++t.Folders;
                if (auto child = e->GetChildHierachicalEnumerator())
                    walk(child, t);
            } else {
                e->CalculateObjectSize(size);
                ++t.Files;
                t.Size += size.GetSize();
                t.Allocated += size.GetAllocated();
            }
        }
    } catch (const EOSError& error) {
        t.Errors << error;
    }
}

TWalkTotals walkPath(const QString& path, THierarchicalEnumeratorFlags flags = {heoTrackHardLinksAndADS})
{
    TWalkTotals t;
    walk(std::make_shared<TFileSystemEnumerator>(path, THierarchicalEnumeratorOptions::Create(flags, 0)), t);
    return t;
}

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
}

qint64 sumLines(const QByteArray& text)
{
    qint64 sum = 0;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            sum += line.toLongLong();
    return sum;
}

// Capabilities belong to threads: the test takes the right to read any
// folder away from its own thread and gives it back afterwards.
class TWithoutReadRights {
public:
    TWithoutReadRights()
    {
        TPrivilege::DropPrivilege(TPrivilege::SE_BACKUP_NAME);
        TPrivilege::DropPrivilege(TPrivilege::SE_RESTORE_NAME);
    }
    ~TWithoutReadRights()
    {
        TPrivilege::GetPrivilege(TPrivilege::SE_BACKUP_NAME);
        TPrivilege::GetPrivilege(TPrivilege::SE_RESTORE_NAME);
    }
};

class FileSystemEnumeratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFileSystemEnumerator::RegisterWithFactory();
        setenv("TZ", "UTC", 1);
        tzset();
        dir = TestEnv::makeTempDir("fsenum");
        r = raw(dir);
    }
    // Other tests of this program see the factory as it was.
    THierarchicalEnumeratorFactory::TRegistrySnapshot registry;
    QString dir;
    QByteArray r;
};

} // namespace

// The tree of a scan with every kind of entry the walk must count or pass.
TEST_F(FileSystemEnumeratorTest, TotalsOfAGeneratedTreeAgreeWithDuAndFind)
{
    makeDir(r + "/a");
    makeDir(r + "/a/b");
    makeDir(r + "/a/b/c");
    makeDir(r + "/empty dir");
    makeFile(r + "/a/empty", 0);
    makeFile(r + "/a/b/one byte", 1);
    makeFile(r + "/a/b/c/big", 100000);
    makeFile(r + "/sparse", 64 * 1024 * 1024, true);
    makeFile(r + "/a/twice", 5000);
    ASSERT_EQ(::link((r + "/a/twice").constData(), (r + "/a/b/twice again").constData()), 0);
    makeFile(r + "/four", 5000);
    for (const char* name : {"/a/four-2", "/a/b/four-3", "/a/b/c/four-4"})
        ASSERT_EQ(::link((r + "/four").constData(), (r + name).constData()), 0);
    makeFile(r + "/with \"quotes\" and 'single'", 10);
    makeFile(r + "/new\nline", 11);
    makeDir(r + "/bad-\xff\xfe-folder");
    makeFile(r + "/bad-\xff\xfe-folder/inside \xc3(", 12);
    makeFile(r + "/.hidden", 13);
    makeLink("a/b/c/big", r + "/link to file");
    makeLink("../..", r + "/a/b/cycle");         // an ancestor: never entered
    makeLink(r + "/a", r + "/link to folder a"); // the same tree: counted where it lies
    makeLink("nowhere", r + "/broken");

    const TWalkTotals t = walkPath(dir);
    EXPECT_TRUE(t.Errors.isEmpty());

    const QByteArray files = run(
        "find", {dir, "-mindepth", "1", "!", "(", "-type", "d", "-o", "-xtype", "d", ")", "-printf", "x"});
    const QByteArray folders =
        run("find", {dir, "-mindepth", "1", "(", "-type", "d", "-o", "-xtype", "d", ")", "-printf", "x"});
    const QByteArray sizes = run(
        "find", {dir, "-mindepth", "1", "!", "(", "-type", "d", "-o", "-xtype", "d", ")", "-printf", "%s\n"});
    // Folders and links to folders are no files: their own blocks are left out.
    const QByteArray dirBlocks =
        run("find", {dir, "(", "-type", "d", "-o", "-xtype", "d", ")", "-printf", "%b\n"});
    const qint64 du = run("du", {"-s", "-B1", dir}).split('\t').first().toLongLong();

    EXPECT_EQ(t.Files, files.size());
    EXPECT_EQ(t.Folders, folders.size());
    // A hard-linked file counts once, as du counts it: "twice" has one more
    // link, "four" three.
    EXPECT_EQ(t.Size, sumLines(sizes) - 5000 - 3 * 5000);
    EXPECT_EQ(t.Allocated, du - sumLines(dirBlocks) * 512);

    // A name that is not UTF-8 is listed in its reversible form, and its
    // folder entered.
    EXPECT_TRUE(t.Names.contains(FileNames::Decode(QByteArray("bad-\xff\xfe-folder"))));
    EXPECT_TRUE(t.Names.contains(FileNames::Decode(QByteArray("inside \xc3("))));
    EXPECT_TRUE(t.Names.contains(QString("inside ") + QChar(0xF7C3) + "("));
    EXPECT_TRUE(t.Names.contains("new\nline"));
}

TEST_F(FileSystemEnumeratorTest, AnUnreadableFolderIsReportedAndTheWalkGoesOn)
{
    makeDir(r + "/locked");
    makeFile(r + "/locked/secret", 100);
    makeFile(r + "/open", 200);
    ASSERT_EQ(::chmod((r + "/locked").constData(), 0), 0);
    TWalkTotals t;
    {
        TWithoutReadRights noRights;
        t = walkPath(dir);
    }
    ::chmod((r + "/locked").constData(), 0755);

    ASSERT_EQ(t.Errors.size(), 1);
    EXPECT_EQ(t.Errors[0].ErrorCode(), WinError::ACCESS_DENIED);
    EXPECT_TRUE(t.Errors[0].Message().contains(" Path: " + dir + "/locked/"))
        << t.Errors[0].Message().toStdString();
    EXPECT_EQ(t.Files, 1);
    EXPECT_EQ(t.Folders, 1);
    EXPECT_EQ(t.Size, 200);
}

TEST_F(FileSystemEnumeratorTest, TheBackupRightReadsWhatTheThreadMayNot)
{
    makeDir(r + "/locked");
    makeFile(r + "/locked/secret", 100);
    ASSERT_EQ(::chmod((r + "/locked").constData(), 0), 0);
    if (!TPrivilege::GetBackupPrivilege())
        GTEST_SKIP() << "the process holds no right to read every folder";
    TWalkTotals t;
    {
        TWithoutReadRights noRights;
        TPrivilege::SetBackupPrivilegeStamp(0);
        t = walkPath(dir, {heoTrackHardLinksAndADS, heoUseBackupPrivilege});
    }
    ::chmod((r + "/locked").constData(), 0755);
    EXPECT_TRUE(t.Errors.isEmpty());
    EXPECT_EQ(t.Files, 1);
    EXPECT_EQ(t.Size, 100);
}

TEST_F(FileSystemEnumeratorTest, SizeRecordOfOneFile)
{
    struct Case {
        qint64 Length;
        qint64 Allocated, Wasted;
        qint32 CDSectors;
    };
    // 4096-byte blocks on the test volume.
    for (const Case& c :
         {Case{0, 0, 0, 0}, Case{1, 4096, 4095, 1}, Case{2049, 4096, 2047, 2}, Case{8192, 8192, 0, 4}}) {
        const QByteArray path = r + "/f" + QByteArray::number(c.Length);
        makeFile(path, c.Length);
        auto e = TFileSystemEnumerator::CreateForObject(FileNames::Decode(path));
        TSizeData s;
        e->CalculateObjectSize(s);
        EXPECT_EQ(s.GetSize(), c.Length);
        EXPECT_EQ(s.GetAllocated(), c.Allocated) << c.Length;
        EXPECT_EQ(s.GetWasted(), c.Wasted) << c.Length;
        EXPECT_EQ(s.GetCDSectors(), c.CDSectors) << c.Length;
        EXPECT_EQ(s.GetFiles(), 1);
        EXPECT_EQ(s.GetCompression(), 1);
        EXPECT_EQ(e->GetFullPath(), FileNames::Decode(path));
    }
}

TEST_F(FileSystemEnumeratorTest, AHardLinkedFileCountsOnceOnlyWhenAsked)
{
    makeFile(r + "/f", 5000);
    makeDir(r + "/sub");
    for (const char* name : {"/g", "/h", "/sub/i"})
        ASSERT_EQ(::link((r + "/f").constData(), (r + name).constData()), 0);
    // Tracked, the walk counts the file once, as du does, and every link
    // tells how many it has; one link asked alone holds the sizes.
    const TWalkTotals tracked = walkPath(dir);
    EXPECT_EQ(tracked.Files, 4);
    EXPECT_EQ(tracked.Size, 5000);
    EXPECT_EQ(tracked.Allocated, 8192);
    const THierarchicalEnumeratorOptions track =
        THierarchicalEnumeratorOptions::Create({heoTrackHardLinksAndADS}, 0);
    TSizeData s;
    TFileSystemEnumerator::CreateForObject(dir + "/g", track)->CalculateObjectSize(s);
    EXPECT_EQ(s.GetHardlinks(), 4);
    EXPECT_EQ(s.GetSize(), 5000);
    EXPECT_EQ(s.GetAllocated(), 8192);
    // Untracked, every link counts in full.
    const TWalkTotals plain = walkPath(dir, {});
    EXPECT_EQ(plain.Size, 4 * 5000);
    EXPECT_EQ(plain.Allocated, 4 * 8192);
    TFileSystemEnumerator::CreateForObject(dir + "/g")->CalculateObjectSize(s);
    EXPECT_EQ(s.GetHardlinks(), 1);
    EXPECT_EQ(s.GetAllocated(), 8192);
    EXPECT_EQ(TFileSystemEnumerator::CreateForObject(dir + "/g")->GetFileReferenceNumber(),
              TFileSystemEnumerator::CreateForObject(dir + "/f")->GetFileReferenceNumber());
}

TEST_F(FileSystemEnumeratorTest, AttributesFromTheSystem)
{
    makeFile(r + "/.hidden", 1);
    makeFile(r + "/readonly", 1);
    ::chmod((r + "/readonly").constData(), 0444);
    makeFile(r + "/sparse", 1 << 20, true);
    makeFile(r + "/streams", 10);
    ASSERT_EQ(setxattr((r + "/streams").constData(), "user.note", "0123456789", 10, 0), 0);
    makeLink("streams", r + "/link");
    makeDir(r + "/sub");

    const THierarchicalEnumeratorOptions track =
        THierarchicalEnumeratorOptions::Create({heoTrackHardLinksAndADS}, 0);
    QMap<QString, TAttributes> seen;
    QMap<QString, qint64> sizes;
    auto e = std::make_shared<TFileSystemEnumerator>(dir, track);
    TSizeData s;
    while (e->Next()) {
        e->CalculateObjectSize(s);
        sizes[e->GetObjectName()] = e->GetSize();
        seen[e->GetObjectName()] = e->GetAttributes();
        if (e->GetObjectName() == "streams") {
            EXPECT_EQ(s.GetCompression(), 5);
        }
        if (e->GetObjectName() == "sparse") {
            EXPECT_TRUE(e->IsCompressed());
        }
    }
    EXPECT_EQ(FileAttributesToString(seen[".hidden"]), "H");
    EXPECT_EQ(FileAttributesToString(seen["readonly"]), "R");
    EXPECT_EQ(FileAttributesToString(seen["sparse"]), "P");
    EXPECT_EQ(FileAttributesToString(seen["streams"]), "Z");
    EXPECT_EQ(sizes["streams"], 20); // length and the attribute value
    EXPECT_EQ(FileAttributesToString(seen["link"]), "L");
    EXPECT_EQ(FileAttributesToString(seen["sub"]), "D");

    // Without the option no stream query runs.
    auto plain = TFileSystemEnumerator::CreateForObject(dir + "/streams");
    EXPECT_EQ(plain->GetAttributes() & attrAlternateStreams, 0u);
    EXPECT_EQ(plain->GetSize(), 10);
}

TEST_F(FileSystemEnumeratorTest, LinksToAnotherFileSystemAreEnteredOnlyWhenFollowed)
{
    const QByteArray other =
        "/dev/shm/hm-fsenum-" + QUuid::createUuid().toString(QUuid::Id128).left(8).toLatin1();
    struct stat st;
    if (::stat("/dev/shm", &st) != 0)
        GTEST_SKIP() << "no second file system";
    makeDir(other);
    makeFile(other + "/outside", 7);
    makeLink(other, other + "/loop"); // a cycle within the other file system
    makeDir(r + "/here");
    makeLink(other, r + "/here/away");
    makeFile(r + "/here/local", 5); // the folder has a real file, so its links are not followed by default

    const TWalkTotals plain = walkPath(dir);
    const TWalkTotals followed = walkPath(dir, {heoFollowLinks});
    QDir(FileNames::Decode(other)).removeRecursively();

    EXPECT_EQ(plain.Files, 1);
    EXPECT_EQ(plain.Size, 5);
    EXPECT_EQ(followed.Files, 2);
    EXPECT_EQ(followed.Size, 12);
    EXPECT_EQ(followed.Folders, 3); // here, away, away/loop (listed, not entered)
}

TEST_F(FileSystemEnumeratorTest, ListingFailuresAndEmptyLevels)
{
    try {
        TFileSystemEnumerator e(dir + "/missing/");
        e.Next();
        FAIL() << "no error for a missing folder";
    } catch (const EOSError& error) {
        EXPECT_EQ(error.ErrorCode(), WinError::PATH_NOT_FOUND);
        EXPECT_TRUE(error.Message().contains(" Path: " + dir + "/missing/")) << error.Message().toStdString();
    }
    TFileSystemEnumerator single(dir + "/missing");
    EXPECT_FALSE(single.Next());
    EXPECT_EQ(single.GetLastErrorCode(), WinError::FILE_NOT_FOUND);

    EXPECT_THROW(TFileSystemEnumerator(""), EInvalidArgumentValue);
    TFileSystemEnumerator fresh(dir);
    TSizeData s;
    EXPECT_THROW(fresh.CalculateObjectSize(s), EInvalidOp);
    EXPECT_FALSE(fresh.Next()); // an empty folder
}

TEST_F(FileSystemEnumeratorTest, LevelRestartsWildcardsAndTheFactory)
{
    makeFile(r + "/a.txt", 1);
    makeFile(r + "/b.txt", 1);
    makeFile(r + "/c.log", 1);
    auto names = [](const IHierarchicalEnumeratorPtr& e) {
        QStringList n;
        while (e->Next())
            n << e->GetObjectName();
        n.sort();
        return n;
    };
    auto e = std::make_shared<TFileSystemEnumerator>(dir);
    EXPECT_EQ(names(e), QStringList({"a.txt", "b.txt", "c.log"}));
    EXPECT_EQ(names(e), QStringList({"a.txt", "b.txt", "c.log"})); // the level starts again
    EXPECT_EQ(e->GetEnumeratedPath(), dir + "/");
    EXPECT_EQ(names(std::make_shared<TFileSystemEnumerator>(dir + "/*.txt")),
              QStringList({"a.txt", "b.txt"}));
    // Patterns ignore letter case, as every pattern list does.
    EXPECT_EQ(names(std::make_shared<TFileSystemEnumerator>(dir + "/*.TXT")),
              QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(names(std::make_shared<TFileSystemEnumerator>(dir + "/C.*")), QStringList({"c.log"}));

    const auto options = THierarchicalEnumeratorOptions::Empty();
    auto viaPath = THierarchicalEnumeratorFactory::CreateForPath(dir, options);
    ASSERT_TRUE(std::dynamic_pointer_cast<TFileSystemEnumerator>(viaPath));
    EXPECT_EQ(names(viaPath).size(), 3);
    auto viaUrl = THierarchicalEnumeratorFactory::CreateFor("FILE://" + dir, options);
    ASSERT_TRUE(viaUrl);
    EXPECT_EQ(viaUrl->GetEnumeratedPath(), dir);
    EXPECT_FALSE(TFileSystemEnumerator::CreateForPath("relative/path", options));
    // A server and its shares are the network's, never local folders.
    for (const char* network : {"//server", "//server/", "//server/share/", "//server/share/x"})
        EXPECT_FALSE(TFileSystemEnumerator::CreateForPath(network, options)) << network;
}

TEST_F(FileSystemEnumeratorTest, BenchPrintsTheTotalsAndRefusesBadArguments)
{
    makeDir(r + "/x");
    makeFile(r + "/x/f", 3000);
    makeFile(r + "/g", 10);
    const QString bench = TestEnv::binDir() + "/harrowmere-bench";
    QProcess p;
    p.start(bench, {"enumerate", dir});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString line = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const QRegularExpression form("^files=2 folders=1 size=3010 allocated=8192 seconds=\\d+\\.\\d+$");
    EXPECT_TRUE(form.match(line).hasMatch()) << line.toStdString();

    for (const QStringList& args :
         {QStringList{}, QStringList{"enumerate"}, QStringList{"count", dir},
          QStringList{"enumerate", dir + "/missing"}, QStringList{"enumerate", "--threads", "zero", dir}}) {
        p.start(bench, args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains("usage: harrowmere-bench enumerate"))
            << args.join(' ').toStdString();
    }
}

// The images come from the icon table the program gives: a folder's by its
// full path, a file's by its name alone; only the normal and the selected
// kind have one.
TEST_F(FileSystemEnumeratorTest, ImagesAreIconTableIndexesByTheProgramsLookUp)
{
    makeDir(r + "/sub");
    makeFile(r + "/a.txt", 1);
    auto e = std::make_shared<TFileSystemEnumerator>(dir);
    auto provider = std::dynamic_pointer_cast<IImageProvider>(IHierarchicalEnumeratorPtr(e));
    ASSERT_TRUE(provider);
    QStringList asked;
    SetSystemIconIndexLookup([&](const QString& pPath, bool pByName) {
        asked << (pByName ? "name:" : "path:") + pPath;
        return pByName ? 7 : 3;
    });
    QMap<QString, QList<int>> images;
    while (e->Next()) {
        int list = -5;
        for (TImageKind kind : {ikNormal, ikSelected, ikState, ikOverlay})
            images[e->GetObjectName()] << provider->GetImage(kind, 16, list);
        EXPECT_EQ(list, SystemImageList);
    }
    // A wrapper answers with the image of what it wraps.
    auto nested = std::make_shared<TBaseNestedHierarchicalEnumerator>(std::make_shared<TFileSystemEnumerator>(dir));
    while (nested->Next()) {
        int list = -5;
        EXPECT_EQ(nested->GetImage(ikNormal, 16, list), nested->IsFolder() ? 3 : 7);
        EXPECT_EQ(list, SystemImageList);
    }
    SetSystemIconIndexLookup(nullptr);
    EXPECT_EQ(images.value("sub"), (QList<int>{3, 3, -1, -1}));
    EXPECT_EQ(images.value("a.txt"), (QList<int>{7, 7, -1, -1}));
    EXPECT_TRUE(asked.contains("path:" + dir + "/sub")) << asked.join(", ").toStdString();
    EXPECT_TRUE(asked.contains("name:a.txt")) << asked.join(", ").toStdString();
    // Without a look-up there is no image.
    ASSERT_TRUE(e->Next());
    int list = 0;
    EXPECT_EQ(provider->GetImage(ikNormal, 16, list), -1);
    QDir(dir).removeRecursively();
}
