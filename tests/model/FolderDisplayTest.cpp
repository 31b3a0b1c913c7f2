// What the tree shows of a folder and of a root: icons as image-list
// indexes, overlay, hint and colour, and the path of an XML report's root
// folder; and a compression change and what it says when it fails.
#include "CustomDataBase.h"
#include "CustomRootData.h"
#include "FolderDataHM.h"
#include "NodeReads.h"
#include "PathCompression.h"
#include "ProgramOptionsGuard.h"
#include "RootTestFixture.h"
#include "SystemImageList.h"
#include "TestEnv.h"
#include "TreeNodeHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A root that needs no database: both pointers of the base class are null, and the scan type is
// whatever the test asks for. The delimiter is fixed to a slash, so a child's path comes out as
// the root's path, a slash and the child's name.
class TPathRoot : public TCustomRootData {
public:
    explicit TPathRoot(const QString& path, TScanType type = TScanType::st_Windows)
        : TCustomRootData(nullptr, nullptr), fType(type)
    {
        SetFullPath(path);
    }
    TScanType GetScanType() const override { return fType; }
    QString GetPathDelimiter() const override { return QStringLiteral("/"); }

private:
    TScanType fType;
};

// The public fields are switches that a test may flip while nodes exist. A changed answer then
// shows whether a node asks the host again or keeps what it found before.
class TDisplayHost : public TDefaultTreeNodeHost {
public:
    bool HasOptions() override { return true; }
    TNodeRootInfo RootInfo(const TCustomRootData* root) override
    {
        // Starts from the root's real values and replaces only the scan state and the error text.
        // The const_cast is there because NodeRootInfoOf takes a non-const root.
        TNodeRootInfo info = NodeRootInfoOf(const_cast<TCustomRootData*>(root));
        // One switch drives both fields, so a root here never has a scan time without having been
        // scanned.
        info.HasBeenScanned = Scanned;
        info.HasLastScanTime = Scanned;
        info.ErrorText = ErrorText;
        return info;
    }
    bool DetermineIconsOnFileExt() override { return IconsByType; }
    bool ColorForCompressed() override { return true; }
    bool GreyOutDeletedFiles() override { return GreyOut; }

    bool Scanned = true;
    bool GreyOut = false;
    QString ErrorText;
    bool IconsByType = true;
};

class FolderDisplayTest : public TRootTestFixture {
protected:
    void SetUp() override
    {
        // The base class sets up first, so that the host installed next is the one in force during
        // the test. TearDown goes the other way round and takes the host off before the base class
        // cleans up.
        TRootTestFixture::SetUp();
        SetTreeNodeHost(&host);
        dir = TestEnv::makeTempDir("folder-display");
        // "sub" is the one folder that exists below dir from the start; tests use other names for
        // folders that are gone.
        QDir().mkpath(dir + "/sub");
    }
    void TearDown() override
    {
        SetTreeNodeHost(nullptr);
        TRootTestFixture::TearDown();
    }
    // The caller owns the new folder, and the parent must outlive its use. When called inside a
    // longer expression, the folder lives until that expression ends.
    std::unique_ptr<TFolderDataHM> Child(TFolderDataHM* parent, const QString& name)
    {
        auto folder = std::make_unique<TFolderDataHM>();
        folder->SetParentFolder(parent);
        folder->SetName(name);
        return folder;
    }

    TDisplayHost host;
    QString dir;
};

int FolderIcon()
{
    return TKovSystemImageList::GetFolderIconNumber();
}

} // namespace

TEST_F(FolderDisplayTest, AFoldersIconIsTheFolderIconUnlessItsOwnIsAsked)
{
    TPathRoot root(dir);
    auto top = TFolderDataHM::CreateRootFolder(nullptr, &root, false);
    // Only a root with GreyOutDeletedFiles looks for the path's own icon.
    EXPECT_EQ(top->GetImageIndex(), FolderIcon());

    // From here on a folder's own icon is asked for. "sub" lies on disk and gets the icon of its
    // path, while "gone" does not and falls back to the plain folder icon.
    host.IconsByType = false;
    auto sub = Child(top.get(), "sub");
    EXPECT_EQ(sub->GetFullPath(), dir + "/sub");
    EXPECT_EQ(sub->GetImageIndex(), TKovSystemImageList::GetIndexFromPath(dir + "/sub"));
    auto gone = Child(top.get(), "gone");
    EXPECT_EQ(gone->GetImageIndex(), FolderIcon());
    // Determined once per node.
    host.IconsByType = true;
    // The switch is back, yet "sub" still answers the icon of its path, because the node kept the
    // index from its first lookup.
    EXPECT_EQ(sub->GetImageIndex(), TKovSystemImageList::GetIndexFromPath(dir + "/sub"));
    EXPECT_EQ(sub->GetCustomImageIndex(), -1);

    // A root that is no folder on disk. Its root folder passes on both of the root's indexes,
    // while a folder below has no system icon (-1) and a custom one instead.
    TPathRoot mailbox("mailbox", TScanType::st_Exchange);
    auto store = TFolderDataHM::CreateRootFolder(nullptr, &mailbox, false);
    auto inbox = Child(store.get(), "Inbox");
    // A root folder shows its root's icons.
    EXPECT_EQ(store->GetImageIndex(), mailbox.GetImageIndex());
    EXPECT_EQ(store->GetCustomImageIndex(), mailbox.GetCustomImageIndex());
    EXPECT_EQ(inbox->GetImageIndex(), -1);
    EXPECT_EQ(inbox->GetCustomImageIndex(), 103);
}

TEST_F(FolderDisplayTest, ARootLooksForItsOwnIconOnlyWithGreyOutDeletedFiles)
{
    // These are the options the root itself reads; the GreyOut switch of the display host is a
    // separate one and stays off in this test.
    TRootOptions::SetSource([] {
        TRootOptionValues values = TRootOptionValues::Defaults();
        values.GreyOutDeletedFiles = true;
        return values;
    });
    // Without the program the icon is determined at once.
    TPathRoot existing(dir);
    EXPECT_EQ(existing.GetImageIndex(), TKovSystemImageList::GetIndexFromPath(dir));
    TPathRoot missing(dir + "/missing");
    EXPECT_EQ(missing.GetImageIndex(), FolderIcon());

    // In the program it arrives on the main thread, looked up once however
    // often the list asks meanwhile.
    const TProgramOptionsGuard options;
    int repaints = 0;
    // The callback counts into a local variable by reference, so it has to be cleared before the
    // test returns.
    TCustomRootData::SetScansListInvalidator([&] { ++repaints; });
    TPathRoot shown(dir + "/sub");
    // Both questions come before the event loop has run, so both get the plain folder icon as a
    // placeholder. They must lead to one lookup, not two.
    EXPECT_EQ(shown.GetImageIndex(), FolderIcon());
    EXPECT_EQ(shown.GetImageIndex(), FolderIcon());
    // The result is delivered through the event loop, which has to be pumped by hand here. The
    // limit of ten seconds turns a lookup that does not arrive into a failure instead of a hang.
    QDeadlineTimer deadline(10000);
    while (repaints == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    // Waits a little longer and pumps once more, so that the repaint of a second lookup would
    // still be counted.
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(shown.GetImageIndex(), TKovSystemImageList::GetIndexFromPath(dir + "/sub"));
    TCustomRootData::SetScansListInvalidator(nullptr);
}

TEST_F(FolderDisplayTest, TheRootFolderOfAFailedRootCarriesTheErrorOverlay)
{
    TPathRoot root(dir);
    auto top = TFolderDataHM::CreateRootFolder(nullptr, &root, false);
    auto sub = Child(top.get(), "sub");
    // The overlay 61 needs both an error text and a root that has not been scanned. Once there is
    // a scan, the same text gives -1. The child is checked in each round too, since the error
    // belongs to the root folder alone.
    struct {
        bool scanned;
        QString error;
        int topOverlay;
    } const cases[] = {{false, "Access denied", 61}, {true, "Access denied", -1}, {true, "", -1}};
    for (const auto& c : cases) {
        host.Scanned = c.scanned;
        host.ErrorText = c.error;
        EXPECT_EQ(top->GetOverlayImageIndex(), c.topOverlay) << c.scanned << c.error.toStdString();
        EXPECT_NE(sub->GetOverlayImageIndex(), 61);
    }
}

TEST_F(FolderDisplayTest, TheHintTellsTheScanStateLinkTargetAndFreeSpace)
{
    TPathRoot root(dir);
    auto top = TFolderDataHM::CreateRootFolder(nullptr, &root, false);
    host.Scanned = false;
    const QString hint = top->GetLongHintText();
    // The hint opens with the scan state in capitals on a line of its own. The check that the
    // state is not empty belongs to it: with an empty text, a bare line break would pass.
    EXPECT_TRUE(hint.startsWith(top->GetScanAddOn().toUpper() + "\r\n")) << hint.toStdString();
    EXPECT_FALSE(top->GetScanAddOn().isEmpty());
    EXPECT_TRUE(hint.contains("Free space")) << hint.toStdString();

    host.Scanned = true;
    // The link has to exist on disk. The node is given only a name, a parent and attributes, so
    // the target shown in the hint can come only from the link itself.
    ASSERT_TRUE(QFile::link(dir + "/sub", dir + "/link"));
    auto link = Child(top.get(), "link");
    link->SetAttributes(attrReparsePoint | attrDirectory);
    const QString linkHint = link->GetLongHintText();
    EXPECT_TRUE(linkHint.contains("LINK TARGET")) << linkHint.toStdString();
    EXPECT_TRUE(linkHint.contains(dir + "/sub")) << linkHint.toStdString();
    EXPECT_TRUE(linkHint.contains("Free space")) << linkHint.toStdString();
    // Free space is told for the root folder and for a link, but not for a plain subfolder.
    EXPECT_FALSE(Child(top.get(), "sub")->GetLongHintText().contains("Free space"));
}

TEST_F(FolderDisplayTest, CompressedContentColoursAFolderWhereNothingElseDid)
{
    TPathRoot root(dir);
    auto top = TFolderDataHM::CreateRootFolder(nullptr, &root, false);
    auto sub = Child(top.get(), "sub");
    // Content counts as compressed when it takes less space than its size: 400 of 1000 bytes does,
    // 4096 for 1000 bytes does not, and an empty folder with 0 and 0 does not either.
    struct {
        qint64 size, allocated;
        bool coloured;
    } const cases[] = {{1000, 400, true}, {1000, 4096, false}, {0, 0, false}};
    for (const auto& c : cases) {
        // The record is reset before the next numbers go in, because formatting leaves a mark in
        // it: after the first case bit 2 of Compression is set, and the second case expects it
        // clear.
        sub->SizeRecord().Reset(0);
        sub->SizeRecord().Size = c.size;
        sub->SizeRecord().Allocated = c.allocated;
        QFont font;
        // Starting from the window's text colour stands for a folder that no other rule has
        // coloured yet.
        QColor color = host.WindowTextColor();
        sub->ApplyFormattingToFont(font, color, false);
        EXPECT_EQ(color, c.coloured ? host.ToColor(0xA00000) : host.WindowTextColor()) << c.allocated;
        EXPECT_EQ((sub->SizeRecord().Compression & 2) != 0, c.coloured);
    }
}

TEST_F(FolderDisplayTest, AnXMLReportsRootFolderTakesItsPathAndLearnsWhetherItExists)
{
    TPathRoot root(dir);
    auto top = TFolderDataHM::CreateForXML(nullptr, &root);
    auto sub = TFolderDataHM::CreateForXML(top.get(), &root);
    sub->SetName("sub");
    // The same folder object takes both paths in turn. The existing one comes first, so an answer
    // kept from it would fail the check for the missing one.
    for (const QString& path : {dir, dir + "/missing"}) {
        top->SetRootFolderPathFromXML(path);
        EXPECT_EQ(top->GetName(), path);
        EXPECT_EQ(top->Exists(), path == dir) << path.toStdString();
    }
    // Only the root folder takes a path; for a folder with a parent the call leaves the name
    // alone.
    sub->SetRootFolderPathFromXML(dir + "/elsewhere");
    EXPECT_EQ(sub->GetName(), "sub");
}

TEST_F(FolderDisplayTest, TheTreeNamesFoldersAfterTheShellOnlyWhileDeletedFilesAreGreyedOut)
{
    // A root shown in the tree on a local file system is named by its whole
    // path as the file system resolves it; a share by the shell's name of
    // it. Any other folder, and a root not in the tree, by the last part of
    // its path. Without greying out, or for a folder that is gone, the
    // stored name stands.
    const struct {
        const char* what;
        QString rootPath;
        bool greyOut;
        bool inTree;
        QString child; // empty: the root itself
        QString expected;
    } rows[] = {
        {"plain root", dir, false, true, {}, dir},
        {"plain folder", dir, false, true, "sub", "sub"},
        {"root outside the tree", dir, true, false, {}, QFileInfo(dir).fileName()},
        {"local root", dir, true, true, {}, dir},
        {"local root, resolved", dir + "//sub/", true, true, {}, dir + "/sub"},
        {"folder", dir, true, true, "sub", "sub"},
        {"folder that is gone", dir, true, true, "gone/", "gone/"},
        {"root that is gone", dir + "/missing", true, true, {}, dir + "/missing"},
        {"share root", "//server/share", true, true, {}, "share"},
    };
    // In the resolved row the double slash and the closing slash disappear: dir//sub/ is named
    // dir/sub. The child "gone/" keeps its slash, since a missing folder shows its stored name
    // untouched.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TPathRoot root(row.rootPath);
        // Made before greying out, the share's root counts as there.
        host.GreyOut = row.greyOut && !row.rootPath.startsWith("//");
        auto top = TFolderDataHM::CreateRootFolder(nullptr, &root, false);
        // The row's own value is set only after the root folder exists, so that GetShellName sees
        // it.
        host.GreyOut = row.greyOut;
        // The address of this variable plays the tree node that makes the folder count as shown.
        // The variable is destroyed before top, which was declared earlier, so the pointer is
        // taken off again at the end of the round.
        int node = 0;
        if (row.inTree)
            top->SetVirtualNode(reinterpret_cast<PVirtualNode>(&node));
        const QString name = row.child.isEmpty() ? top->GetShellName() : Child(top.get(), row.child)->GetShellName();
        EXPECT_EQ(name, row.expected);
        top->SetVirtualNode(nullptr);
    }
}

TEST(PathCompressionTest, TheFlagIsSetAndClearedOrTheReasonIsLogged)
{
    QStringList logged;
    // The writer collects into a local list by reference and is therefore removed at the end of
    // the test.
    SetDatabaseErrorLogWriter([&logged](const QString& text, int) { logged << text; });
    const QString dir = TestEnv::makeTempDir("compression");
    const QString file = dir + "/data.bin";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    // Answers -1 when the file cannot be opened or its file system refuses the request for flags.
    // A value from 0 up therefore means that per-file flags are supported.
    auto flags = [](const QString& path) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        int value = 0;
        const bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &value) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok ? value : -1;
    };
    // Depends on where the temporary folder lies: without per-file flags there, this part is left
    // out. The second argument of ChangePathCompression chooses the direction, false setting the
    // flag and true clearing it.
    if (flags(file) >= 0) {
        // The file system keeps the flag per file.
        EXPECT_EQ(ChangePathCompression(file, false), 0u);
        EXPECT_TRUE(flags(file) & FS_COMPR_FL);
        EXPECT_EQ(ChangePathCompression(file, true), 0u);
        EXPECT_FALSE(flags(file) & FS_COMPR_FL);
        EXPECT_TRUE(logged.isEmpty());
    }
    // A failure is told twice, by a code other than 0 and by one logged line that names the path.
    // The count is an ASSERT because the line is read right after it.
    EXPECT_NE(ChangePathCompression(dir + "/missing.bin", false), 0u);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(dir + "/missing.bin")) << logged[0].toStdString();

    // A file system without per-file flags (tmpfs) says so.
    const QString shm = QStringLiteral("/dev/shm");
    if (QFileInfo(shm).isWritable()) {
        // The process number in the name keeps test runs that go on at the same time from using
        // the same file.
        const QString onTmpfs =
            shm + "/harrowmere-compression-" + QString::number(QCoreApplication::applicationPid());
        QFile f(onTmpfs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // The expectation holds only where the request for flags is refused; a /dev/shm that does
        // answer it skips these checks.
        if (flags(onTmpfs) < 0) {
            EXPECT_EQ(ChangePathCompression(onTmpfs, false), 1u);
            // Two lines by now: the one for the missing file and this one.
            ASSERT_EQ(logged.size(), 2);
            EXPECT_TRUE(logged[1].contains("does not support compression")) << logged[1].toStdString();
        }
        QFile::remove(onTmpfs);
    }
    SetDatabaseErrorLogWriter(nullptr);
}
