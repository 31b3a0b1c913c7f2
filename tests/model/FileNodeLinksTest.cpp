// File nodes below paths. (The launcher a moved file leaves is tested in
// the file-system and post-scan action tests.)
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "MemoryNodeTree.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A path that cannot be opened answers a marker instead of empty bytes, so a comparison with
// expected content tells a missing file from an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Program options of their own, in a private folder.
TKovGlobalOptionsPtr<TGlobalOptionsHM> OpenOptions()
{
    // makeTempDir runs once, when the capture is initialised, and later calls of the hook answer
    // that same folder. The hooks are static, so they stay set after the options object is gone.
    TKovGlobalOptions::ExecutableFolder = [d = TestEnv::makeTempDir("exe")] { return d; };
    TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
    TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
    return TKovGlobalOptions::Create<TGlobalOptionsHM>(
        nullptr, sbdNever, true, TestEnv::makeTempDir("options") + "/GlobalOptions.config", 0, true);
}

// A host whose top-files list is the one it was given.
class TTopFilesHost : public TDefaultTreeNodeHost {
public:
    // Only the address is kept and compared, so the host says yes to that one list and no to a
    // different tree, whatever it holds.
    explicit TTopFilesHost(const INodeTree* list) : fList(list) {}
    bool IsTopFilesList(const INodeTree* list) override { return list == fList; }

private:
    const INodeTree* fList;
};

} // namespace

TEST(FileNodeLinks, TheTopFilesListLeavesOutSystemFolders)
{
    auto options = OpenOptions();
    TMemoryNodeTree topFiles, details;
    TTopFilesHost host(&topFiles);
    // The host is a local object, so it has to be taken off again at the end of the test. The
    // checks in between are EXPECTs, which go on after a failure and so reach that step.
    SetTreeNodeHost(&host);
    const struct {
        const char* parent;
        bool listed;
    } cases[] = {{"/data/docs/", true},
                 {"/mnt/c/System Volume Information/", false},
                 {"/mnt/c/$RECYCLE.BIN/S-1-5/", false},
                 {"/media/usb/.Trash-1000/files/", false}};
    for (const auto& c : cases) {
        TFileDataHM file;
        file.SetName("big.iso");
        file.SetParentPathCache(c.parent);
        EXPECT_EQ(file.AddToList(topFiles, nullptr, false) != nullptr, c.listed) << c.parent;
        // Other lists take every file.
        EXPECT_NE(file.AddToList(details, nullptr, false), nullptr) << c.parent;
    }
    // With the option off, a path that the loop saw refused is taken.
    options->setProperty("TopFilesExcludeSystemFiles", false);
    TFileDataHM file;
    file.SetName("big.iso");
    file.SetParentPathCache("/mnt/c/System Volume Information/");
    EXPECT_NE(file.AddToList(topFiles, nullptr, false), nullptr);
    SetTreeNodeHost(nullptr);
}

TEST(FileNodeLinks, TheShortcutPointsAtTheMovedFileAndNamesTheMove)
{
    const QString dir = TestEnv::makeTempDir("shortcut");
    auto options = OpenOptions();
    options->setProperty("MovePath", dir + "/moved");
    options->setProperty("MovePreserveDirStructure", false);
    TFileDataHM file;
    file.SetName("report \"q\".txt");
    file.SetParentPathCache(dir + "/");
    // Only the target is written; nothing lies at the old path, where the link is to be made. With
    // MovePreserveDirStructure off, the target is MovePath plus the bare file name.
    TestEnv::writeFile(dir + "/moved/report \"q\".txt", "moved");
    ASSERT_TRUE(file.CreateShortCut());
    // The first check reads the link's own target, the second follows the link to the content.
    EXPECT_EQ(QFileInfo(file.GetFullPath()).symLinkTarget(), dir + "/moved/report \"q\".txt");
    EXPECT_EQ(ReadAll(file.GetFullPath()), "moved");
    const QString text = TFileDataHM::ShortCutDescription(dir + "/moved");
    EXPECT_TRUE(text.startsWith("This file was moved using " + QCoreApplication::applicationName() +
                                " to \"" + dir + "/moved\" by user \""))
        << text.toStdString();
}

TEST(FileNodeLinks, PathIsSubPathOfComparesWholeSegments)
{
    TFolderDataHM folder;
    folder.SetName("/data/ab/x");
    TFileDataHM file;
    file.SetParentFolder(&folder);
    file.SetName("f.txt");
    // The file's path is /data/ab/x/f.txt. "/data/a" is a prefix of it as text but ends inside the
    // segment "ab", so it does not count. A closing slash makes no difference, letter case does,
    // and an empty path is above nothing.
    const struct {
        const char* super;
        bool below;
    } cases[] = {{"/data/ab/x", true}, {"/data/ab", true},  {"/data/ab/", true},     {"/", true},
                 {"/data/a", false},   {"/data/AB", false}, {"/data/ab/x/y", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(file.PathIsSubPathOf(c.super), c.below) << c.super;
}

TEST(FileNodeLinks, ReplaceByHardLinkAnswersTheEngineCode)
{
    const QString dir = TestEnv::makeTempDir("hardlink");
    // ASSERT_TRUE needs a function that returns void. The file closes as f goes out of scope, so
    // its bytes are written out before the next step.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(dir + "/a.bin", "twin");
    write(dir + "/b.bin", "twin");
    write(dir + "/c.bin", "other");
    TFileDataHM file;
    file.SetParentPathCache(dir + "/");
    file.SetName("a.bin");
    EXPECT_EQ(file.ReplaceByHardLink(dir + "/b.bin", false, nullptr, nullptr, {}), 0u);
    struct stat a {}, b {};
    ::stat(QFile::encodeName(dir + "/a.bin").constData(), &a);
    ::stat(QFile::encodeName(dir + "/b.bin").constData(), &b);
    // Equal inode numbers show one file under two names, which equal content alone would not.
    EXPECT_EQ(a.st_ino, b.st_ino);
    file.SetName("c.bin");
    // The contents differ here, so the answer is 1 and c.bin keeps its own bytes.
    EXPECT_EQ(file.ReplaceByHardLink(dir + "/b.bin", false, nullptr, nullptr, {}), 1u);
    EXPECT_EQ(ReadAll(dir + "/c.bin"), "other");
    QDir(dir).removeRecursively();
}
