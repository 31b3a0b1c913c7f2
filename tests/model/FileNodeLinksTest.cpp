// File nodes below paths, and the launcher that brings a moved file back.
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "MemoryNodeTree.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs the launcher as a desktop would and waits until it has done its work.
void Launch(const QString& launcher, const QString& fakeBin, const QString& until, int waits = 100)
{
    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", fakeBin + ':' + env.value("PATH"));
    gio.setProcessEnvironment(env);
    gio.start("gio", {"launch", launcher});
    ASSERT_TRUE(gio.waitForFinished(10000));
    ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    for (int i = 0; i < waits && !QFile::exists(until); ++i)
        QThread::msleep(50);
}

// Program options of their own, in a private folder.
TKovGlobalOptionsPtr<TGlobalOptionsHM> OpenOptions()
{
    TKovGlobalOptions::ExecutableFolder = [d = TestEnv::makeTempDir("exe")] { return d; };
    TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
    TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
    return TKovGlobalOptions::Create<TGlobalOptionsHM>(
        nullptr, sbdNever, true, TestEnv::makeTempDir("options") + "/GlobalOptions.config", 0, true);
}

// A host whose top-files list is the one it was given.
class TTopFilesHost : public TDefaultTreeNodeHost {
public:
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
    TestEnv::writeFile(dir + "/moved/report \"q\".txt", "moved");
    ASSERT_TRUE(file.CreateShortCut());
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
    const struct {
        const char* super;
        bool below;
    } cases[] = {{"/data/ab/x", true}, {"/data/ab", true},  {"/data/ab/", true},     {"/", true},
                 {"/data/a", false},   {"/data/AB", false}, {"/data/ab/x/y", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(file.PathIsSubPathOf(c.super), c.below) << c.super;
}

TEST(FileNodeLinks, TheLauncherBringsBackExactlyThatFile)
{
    if (QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_SKIP() << "gio is not installed";
    const QString names[] = {"quote\"s 'and' more", "$(touch pwned)", "100% sure", "two  blanks ",
                             "back\\slash `tick`;&|"};
    for (const QString& name : names) {
        const QString dir = TestEnv::makeTempDir("launch");
        const QString fakeBin = dir + "/bin";
        QDir().mkpath(fakeBin);
        // The desktop's opener is replaced: it records what it was asked to open.
        Write(fakeBin + "/xdg-open",
              QByteArray("#!/bin/sh\nprintf '%s' \"$1\" > \"") + (dir + "/opened").toUtf8() + "\"\n");
        QFile::setPermissions(fakeBin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(dir + "/old");
        QDir().mkpath(dir + "/moved");
        const QString original = dir + "/old/" + name;
        const QString moved = dir + "/moved/" + name;
        Write(moved, "content of " + name.toUtf8());

        ASSERT_TRUE(TFileDataHM::WriteCopyDeleteLauncher(original, moved)) << name.toStdString();
        Launch(original + ".desktop", fakeBin, dir + "/opened");
        EXPECT_EQ(ReadAll(original), "content of " + name.toUtf8()) << name.toStdString();
        EXPECT_FALSE(QFile::exists(moved)) << name.toStdString();
        EXPECT_FALSE(QFile::exists(original + ".desktop")) << name.toStdString();
        EXPECT_EQ(ReadAll(dir + "/opened"), original.toUtf8()) << name.toStdString();
        EXPECT_FALSE(QFile::exists(dir + "/old/pwned") || QFile::exists("pwned"));
    }
}

TEST(FileNodeLinks, TheLauncherStaysWhenTheFileCannotComeBack)
{
    if (QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_SKIP() << "gio is not installed";
    const QString dir = TestEnv::makeTempDir("launch");
    const QString original = dir + "/taken.txt";
    const QString moved = dir + "/moved.txt";
    Write(moved, "moved");
    ASSERT_TRUE(TFileDataHM::WriteCopyDeleteLauncher(original, moved));
    Write(original, "something else took the place");
    Launch(original + ".desktop", dir, dir + "/never", 20);
    EXPECT_EQ(ReadAll(original), "something else took the place");
    EXPECT_EQ(ReadAll(moved), "moved");
    EXPECT_TRUE(QFile::exists(original + ".desktop"));
    // A name a launcher cannot carry is refused.
    EXPECT_FALSE(TFileDataHM::WriteCopyDeleteLauncher(dir + "/new\nline", moved));
}
