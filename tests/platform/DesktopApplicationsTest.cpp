/*
 * Checks how desktop entries become argument lists, and how the applications for a MIME type are
 * found, ordered and started. The first tests parse entries from texts in memory and need no
 * files. The later ones use a fixture that points the XDG variables at a temporary folder, where
 * entries are written whose program is a script that records its arguments. Lookups go through
 * TMimeApplications, and the launch test follows an entry from there to the recorded lines. The
 * environment belongs to the whole process, so the fixture must save it first and put it back at
 * the end.
 */
#include "DesktopEntry.h"
#include "MimeApplications.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Expected holds one inner list for each command to be started, with the program as its first
// item.
struct ExecCase {
    const char* Exec;
    QStringList Paths;
    QList<QStringList> Expected; // empty: the line is refused
};

TEST(DesktopEntryTest, CommandLinesBecomeArgumentVectors)
{
    TDesktopEntry entry;
    ASSERT_TRUE(entry.Parse("[Desktop Entry]\nType=Application\nName=Viewer\nIcon=viewer\n"));
    // A blank, a command substitution and quotes: a shell would change each of these, so the path
    // must come through as one untouched argument.
    const QString odd = "/t/-x $(id) \"q\".txt";
    // %F puts all paths into one command, while %f makes one command for each path, so "/a" and
    // "/b" give two. %U turns a path into a URL, with the blank as %20. %i becomes two arguments,
    // %c the name, %% a percent sign, and %d vanishes. Without paths, "viewer %f" still gives one
    // command. Refused are an open quote, the unknown %z, %F joined to other text, two file codes
    // in one line, and an empty line.
    const QList<ExecCase> cases = {
        {"viewer %F", {"/a b", odd}, {{"viewer", "/a b", odd}}},
        {"viewer --one %f", {"/a", "/b"}, {{"viewer", "--one", "/a"}, {"viewer", "--one", "/b"}}},
        {"viewer --file=%f", {"/a"}, {{"viewer", "--file=/a"}}},
        {"viewer %U", {"/a b"}, {{"viewer", "file:///a%20b"}}},
        {"viewer %i %c 100%% %d", {}, {{"viewer", "--icon", "viewer", "Viewer", "100%"}}},
        {"\"/opt/my app/run\" \"a \\\"b\\\" \\$c\" %f", {"/x"}, {{"/opt/my app/run", "a \"b\" $c", "/x"}}},
        // A file name is never put inside a quoted argument (it may go to a shell).
        {"sh -c \"cat %f\"", {"/x;rm"}, {{"sh", "-c", "cat %f"}}},
        {"viewer %f", {}, {{"viewer"}}},
        {"viewer \"open", {"/a"}, {}},
        {"viewer %z", {"/a"}, {}},
        {"viewer --all=%F", {"/a"}, {}},
        {"viewer %f %U", {"/a"}, {}},
        {"", {"/a"}, {}},
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(c.Exec);
        QList<QStringList> commands;
        QString error;
        // A refused line must return false, leave the commands empty and set an error. An accepted
        // one must leave the error empty.
        EXPECT_EQ(entry.Commands(c.Exec, c.Paths, commands, &error), !c.Expected.isEmpty());
        EXPECT_EQ(commands, c.Expected);
        EXPECT_EQ(error.isEmpty(), !c.Expected.isEmpty());
    }
    EXPECT_TRUE(TDesktopEntry::TakesFiles("viewer --file=%f"));
    // A code inside quotes is plain text and takes no file. In the next line %% is read first as a
    // percent sign, which leaves a plain f.
    EXPECT_FALSE(TDesktopEntry::TakesFiles("viewer \"%f\""));
    EXPECT_FALSE(TDesktopEntry::TakesFiles("viewer %%f"));
}

TEST(DesktopEntryTest, KeysListsLocalesAndActions)
{
    TDesktopEntry entry;
    // The doubled backslashes reach the parser as single ones: \s is a blank in the name, and \;
    // keeps "a;b" together as one type. The action "gone" is listed but has no group of its own.
    ASSERT_TRUE(entry.Parse("# comment\n[Desktop Entry]\nType=Application\nName=Edit\\sor\nName[xx]=X\n"
                            "MimeType=text/plain;a\\;b;\nExec=true %f\nActions=new;gone;\n"
                            "[Desktop Action new]\nName=New\nExec=true --new %F\n"));
    EXPECT_EQ(entry.Name(), "Edit or");
    EXPECT_EQ(entry.MimeTypes(), QStringList({"text/plain", "a;b"}));
    const QList<TDesktopEntry::TAction> actions = entry.Actions();
    // The list has two items with "new" at index 1, so positions here are not those in the Actions
    // key.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1].Id, "new");
    EXPECT_EQ(actions[1].Exec, "true --new %F");
    EXPECT_TRUE(entry.IsUsableApplication());
    // These entries are well formed and must still parse; it is IsUsableApplication that turns
    // them down.
    for (const char* bad : {"Hidden=true", "Terminal=true", "TryExec=/no/such/program"}) {
        TDesktopEntry other;
        ASSERT_TRUE(other.Parse(QByteArray("[Desktop Entry]\nType=Application\nExec=true\n") + bad));
        EXPECT_FALSE(other.IsUsableApplication()) << bad;
    }
    EXPECT_FALSE(TDesktopEntry().Parse("[Other]\nName=x\n"));
}

class MimeApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("apps"));
        // The old values are kept by position, so TearDown has to go through the same names in the
        // same order.
        for (const char* v : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            saved << qgetenv(v);
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir + "/home"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir + "/system"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + "/config"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir + "/etc"));
        // The MIME database is read from the same folders.
        QDir().mkpath(dir + "/system");
        // XDG_DATA_DIRS no longer leads to /usr/share, so without this link the MIME database
        // would not be found there, nor the rule that C source is a kind of text.
        QFile::link("/usr/share/mime", dir + "/system/mime");
        // A stand-in program that records its arguments, one per line.
        recorder = TestEnv::writeFile(dir + "/bin/record", ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' "
                                                            "\"$a\"; done >> '" +
                                                            dir + "/args'\n")
                                                               .toUtf8());
        // A newly written file has no right to execute, and the launch needs it.
        QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        int i = 0;
        // A variable that was not set before comes back as an empty one, which the XDG rules treat
        // like an unset one.
        for (const char* v : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qputenv(v, saved[i++]);
        QDir(dir).removeRecursively();
    }
    // The name is also the first argument of the command, so each recorded run starts with the
    // application it came from. Script path and name stand unquoted in the line and must not
    // contain blanks.
    void app(const QString& file, const QString& name, const QString& types)
    {
        TestEnv::writeFile(file, ("[Desktop Entry]\nType=Application\nName=" + name + "\nMimeType=" + types +
                                  "\nExec=" + recorder + " " + name + " %F\n")
                                     .toUtf8());
    }
    static QStringList ids(const QList<TMimeApplications::TApplication>& apps)
    {
        QStringList result;
        for (const auto& a : apps)
            result << a.DesktopId;
        return result;
    }
    QString dir;
    QString recorder;
    QList<QByteArray> saved;
};

TEST_F(MimeApplicationsTest, DefaultsAssociationsAndParentTypes)
{
    app(dir + "/system/applications/zeta.desktop", "Zeta", "text/plain;");
    app(dir + "/system/applications/alpha.desktop", "Alpha", "text/plain;image/png;");
    app(dir + "/system/applications/kde/sub.desktop", "Sub", "text/x-csrc;");
    app(dir + "/system/applications/removed.desktop", "Removed", "text/plain;");
    app(dir + "/home/applications/zeta.desktop", "Zeta", "text/plain;"); // the user's copy wins
    app(dir + "/system/applications/added.desktop", "Added", "image/jpeg;");
    // The first default does not exist, so zeta takes its place. "added" declares only image/jpeg
    // and gets text/plain from this list, while "removed" declares text/plain and loses it. alpha,
    // known only by its own declaration, comes last.
    TestEnv::writeFile(dir + "/config/mimeapps.list",
                       "[Default Applications]\ntext/plain=missing.desktop;zeta."
                       "desktop;\n[Added Associations]\ntext/plain=added.desktop;"
                       "\n[Removed Associations]\ntext/plain=removed.desktop;\n");
    const auto plain = TMimeApplications::ApplicationsFor("text/plain");
    EXPECT_EQ(ids(plain), QStringList({"zeta.desktop", "added.desktop", "alpha.desktop"}));
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_TRUE(plain[0].IsDefault);
    EXPECT_TRUE(plain[0].Entry.FileName().startsWith(dir + "/home/"));
    // C source is text: its own application, then those of text/plain.
    EXPECT_EQ(ids(TMimeApplications::ApplicationsFor("text/x-csrc")),
              QStringList({"zeta.desktop", "added.desktop", "alpha.desktop", "kde-sub.desktop"}));
    TDesktopEntry sub;
    // The entry lies in the subfolder kde, and the slash becomes a dash in its id. An id that
    // itself holds a path, as in the next line, finds nothing.
    EXPECT_TRUE(TMimeApplications::FindEntry("kde-sub.desktop", sub));
    EXPECT_FALSE(TMimeApplications::FindEntry("../zeta.desktop", sub));
    // Only applications that take every given type remain: zeta and added lack image/png.
    EXPECT_EQ(ids(TMimeApplications::ApplicationsForAll({"text/plain", "image/png"})),
              QStringList({"alpha.desktop"}));
}

TEST_F(MimeApplicationsTest, LaunchHandsEachPathAsOneArgument)
{
    app(dir + "/system/applications/rec.desktop", "Rec", "text/plain;");
    TDesktopEntry entry;
    ASSERT_TRUE(TMimeApplications::FindEntry("rec.desktop", entry));
    const QString odd = dir + "/-x $(id) \"q\".txt";
    EXPECT_EQ(entry.Launch(QString(), {odd, dir + "/b"}), 0u);
    // Launch does not wait for the program to end, so the file is polled for its three lines, at
    // most 500 times 10 ms, about five seconds. After that the comparison below reports what is
    // missing.
    for (int i = 0; i < 500 && TestEnv::readFile(dir + "/args").count('\n') < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TestEnv::readFile(dir + "/args"), ("Rec\n" + odd + "\n" + dir + "/b\n").toUtf8());
    // An action the entry does not have starts nothing and is answered with 87, where a successful
    // launch gives 0.
    EXPECT_EQ(entry.Launch("no-such-action", {odd}), 87u);
}

} // namespace
