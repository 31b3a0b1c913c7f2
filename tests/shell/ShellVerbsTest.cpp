#include "ShellVerbs.h"
#include "FileNames.h"
#include "TestEnv.h"
#include "TrashStore.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

class ShellVerbsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("verbs"));
        // An entry left by an earlier test would upset the exact counts of 3 and 1 below.
        QDir(TTrashStore::HomeTrash()).removeRecursively();
    }
    void TearDown() override
    {
        QDir(dir).removeRecursively();
        QDir(TTrashStore::HomeTrash()).removeRecursively();
    }
    QString dir;
};

TEST_F(ShellVerbsTest, DeleteFillsTheTrashAndUndeleteRestores)
{
    // A blank, a percent sign and a line break all need encoding in the info file; a bare "%"
    // there could be read back as the start of an escape.
    const QStringList names = {"blank name.txt", "100%.txt", "line\nbreak.txt"};
    QStringList paths;
    for (const QString& n : names)
        paths << TestEnv::writeFile(dir + "/" + n, n.toUtf8());
    // With no callback to ask, a move into the trash still goes through; deleting from the trash,
    // further down, does not.
    const TShellVerbs::TResult deleted = TShellVerbs::Delete(paths, nullptr);
    EXPECT_EQ(deleted.Verb, "delete");
    EXPECT_EQ(deleted.Done, paths);
    const QList<TTrashEntry> entries = TTrashStore::Entries();
    ASSERT_EQ(entries.size(), 3);
    QStringList originals;
    for (const TTrashEntry& e : entries) {
        originals << e.OriginalPath;
        EXPECT_TRUE(QFile::exists(e.FilesPath()));
        EXPECT_TRUE(e.DeletionDate.isValid());
        // The info file is what other readers expect: percent-encoded path.
        const QByteArray info = TestEnv::readFile(e.InfoPath());
        EXPECT_TRUE(info.startsWith("[Trash Info]\n"));
        // "[Trash Info]" is 12 bytes and its line end one more, so mid(13) skips the header, which
        // has a blank of its own.
        EXPECT_FALSE(info.mid(13).contains(' ')) << info.constData();
    }
    // Both lists are sorted because the test does not count on the order of Entries().
    originals.sort();
    QStringList expected = paths;
    expected.sort();
    EXPECT_EQ(originals, expected);

    // One target exists again: that entry stays in the trash.
    TestEnv::writeFile(paths[0], "new");
    // Undelete is given the files' places in the trash, not the paths they came from.
    QStringList trashed;
    for (const TTrashEntry& e : entries)
        trashed << e.FilesPath();
    const TShellVerbs::TResult restored = TShellVerbs::Undelete(trashed);
    EXPECT_EQ(restored.Verb, "undelete");
    // One refusal does not stop the others: two files come back, and Error tells of the one whose
    // name was taken.
    EXPECT_EQ(restored.Done.size(), 2);
    EXPECT_EQ(restored.Error, 183u);
    EXPECT_EQ(TestEnv::readFile(paths[0]), "new");
    EXPECT_EQ(TestEnv::readFile(paths[2]), names[2].toUtf8());
    ASSERT_EQ(TTrashStore::Entries().size(), 1);
    // The last entry goes for good only when confirmed.
    const TTrashEntry left = TTrashStore::Entries().first();
    // No callback counts as no answer, so nothing is done and the file stays.
    EXPECT_TRUE(TShellVerbs::Delete({left.FilesPath()}, nullptr).Done.isEmpty());
    EXPECT_TRUE(QFile::exists(left.FilesPath()));
    const auto gone =
        TShellVerbs::Delete({left.FilesPath()}, [](const QString&) { return TShellVerbs::TAnswer::Yes; });
    EXPECT_EQ(gone.Done, QStringList({left.FilesPath()}));
    EXPECT_TRUE(TTrashStore::Entries().isEmpty());
    // The info file has to go with its file, or the trash would list an entry without content.
    EXPECT_FALSE(QFile::exists(left.InfoPath()));
}

TEST_F(ShellVerbsTest, DeleteReportsNothingWhenCancelled)
{
    // A path that does not exist leaves the whole result empty, even Verb, which otherwise reads
    // "delete".
    const TShellVerbs::TResult none = TShellVerbs::Delete({dir + "/missing"}, nullptr);
    EXPECT_EQ(none.Verb, QString());
    EXPECT_TRUE(none.Done.isEmpty());
}

TEST_F(ShellVerbsTest, OpenHandsOneAbsoluteArgument)
{
    const QString bin = dir + "/bin";
    const QString record = dir + "/args";
    // The script writes each argument followed by a "--" line, so a name split in two would show
    // two marks. It writes to a .tmp file and renames it, so the waiting loop never sees a
    // half-written record.
    TestEnv::writeFile(bin + "/xdg-open",
                       ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > '" + record +
                        ".tmp'\nmv '" + record + ".tmp' '" + record + "'\n")
                           .toUtf8());
    QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + oldPath);
    // Blanks, quotes, a leading dash, and a byte that is no UTF-8.
    for (const QString& name : {QString("-x $(id) \"q\".txt"), FileNames::Decode("bad\xff.txt")}) {
        SCOPED_TRACE(FileNames::ForDisplay(name).toStdString());
        QFile::remove(record);
        TestEnv::writeFile(dir + "/" + name, "x");
        const QString previous = QDir::currentPath();
        // Open gets a bare name, which means the right file only while dir is the current folder;
        // the record must then show the absolute path.
        QDir::setCurrent(dir);
        const bool started = TShellVerbs::Open(name);
        QDir::setCurrent(previous);
        ASSERT_TRUE(started);
        // The program runs on its own after Open returns, so the record is waited for, up to 500
        // times 10 ms, or 5 seconds.
        for (int i = 0; i < 500 && !QFile::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Compared as encoded bytes, since the \xff byte has to arrive unchanged.
        EXPECT_EQ(TestEnv::readFile(record), FileNames::Encode(dir + "/" + name) + "\n--\n");
    }
    qputenv("PATH", oldPath);
}

TEST_F(ShellVerbsTest, PasteNeverOverwritesNorEntersItself)
{
    TestEnv::writeFile(dir + "/src/a.txt", "source");
    TestEnv::writeFile(dir + "/src/sub/b.txt", "b");
    TestEnv::writeFile(dir + "/dst/a.txt", "target");
    // The name is taken and there is nobody to ask, so nothing is copied.
    auto result = TShellVerbs::Paste({dir + "/src/a.txt"}, false, dir + "/dst", nullptr);
    EXPECT_TRUE(result.Done.isEmpty());
    EXPECT_EQ(TestEnv::readFile(dir + "/dst/a.txt"), "target");
    // Even a Yes does not replace the target: the copy goes beside it under a numbered name.
    result = TShellVerbs::Paste({dir + "/src/a.txt"}, false, dir + "/dst",
                                [](const QString&) { return TShellVerbs::TAnswer::Yes; });
    EXPECT_EQ(result.Done, QStringList({dir + "/dst/a (2).txt"}));
    EXPECT_EQ(TestEnv::readFile(dir + "/dst/a.txt"), "target");
    // A folder copied into its own sub-folder would keep finding its own copy, so this must fail
    // with an error.
    result = TShellVerbs::Paste({dir + "/src"}, false, dir + "/src/sub", nullptr);
    EXPECT_TRUE(result.Done.isEmpty());
    EXPECT_NE(result.Error, 0u);
    // With true the paste is a move: the sub-folder turns up in dst and is gone from src.
    result = TShellVerbs::Paste({dir + "/src/sub"}, true, dir + "/dst", nullptr);
    EXPECT_EQ(result.Verb, "paste");
    EXPECT_EQ(TestEnv::readFile(dir + "/dst/sub/b.txt"), "b");
    EXPECT_FALSE(QFile::exists(dir + "/src/sub"));
}

TEST_F(ShellVerbsTest, ClipboardDataCarriesUrisAndCutMarker)
{
    // The data is never handed to the clipboard, so the test owns and frees it. The blank in the
    // name must survive the trip through a URI.
    std::unique_ptr<QMimeData> data(TShellVerbs::CreateClipboardData({dir + "/x y"}, true));
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    bool cut = false;
    EXPECT_EQ(TShellVerbs::PathsFromClipboardData(data.get(), &cut), QStringList({dir + "/x y"}));
    EXPECT_TRUE(cut);
    EXPECT_EQ(TShellVerbs::CopyPathText({"/a", "/b"}), "/a\n/b");
}

} // namespace
