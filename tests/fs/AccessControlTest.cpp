/*
 * Exercises access lists on two levels: TAccessControlList and TFileSecurity, which work with
 * accounts, allowed or denied rights and texts, and PosixAcl, which reads and writes the raw
 * entries of a path. Tests on disk make files in a temporary folder, change a list on one level
 * and look at the result on the same or the other one. An edit through TFileSecurity is made on
 * the list that GetAccessControlList returns and reaches the file with ApplyAccessControlList. The
 * text format is shared by the whole process, so a test that changes it has to put UnixEnhanced
 * back. The temporary folder must lie on a file system that supports POSIX access lists.
 */
#include "AccessControl.h"

#include "Exceptions.h"
#include "PosixAcl.h"
#include "UserAccounts.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Named accounts every Debian system has: user daemon (1) and group bin (2).
const TSid Daemon = TSid::ForUid(1);
const TSid Bin = TSid::ForGid(2);

// Writes the mask as 32 binary digits with leading zeros, the way the bit vector format shows
// rights: 0x2 becomes thirty zeros followed by "10".
QString Bits(quint32 mask)
{
    return QStringLiteral("%1").arg(mask, 32, 2, QLatin1Char('0'));
}

// The account that runs the tests (owner of the files they make).
QString Me()
{
    // Looked up at run time, so the expected texts hold for whichever account runs the tests. The
    // effective user counts, as new files belong to it.
    return SidToUserName(TSid::ForUid(::geteuid()));
}

// The expected text of name/rights pairs: sorted by name ignoring case,
// each followed by the separator.
QString Text(QList<std::pair<QString, QString>> entries, const QString& separator = "   ")
{
    // Sorting here lets callers name the entries in any order, which matters because the place of
    // Me() depends on the account: for root the text ends with it, for an account "adam" it comes
    // first. The last entry is followed by the separator too.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    QString text;
    for (const auto& [name, rights] : entries)
        text += name + ": " + rights + separator;
    return text;
}

class AccessControlTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TestEnv::makeTempDir("acl"); }
    void TearDown() override
    {
        // Also covers a test that an assertion ended while the bit vector format was set.
        SetAclStringFormat(TAclStringFormat::UnixEnhanced);
        QDir(dir).removeRecursively();
    }
    // A file (or folder) owned by the test's user with mode 0700, user
    // daemon rw- and group bin r--.
    QString withAcl(const QString& name, bool folder = false)
    {
        const QString path = dir + "/" + name;
        if (folder)
            QDir().mkpath(path);
        else
            TestEnv::writeFile(path, "x");
        ::chmod(QFile::encodeName(path).constData(), 0700);
        // Reading after the chmod gives the entries of mode 0700: the owner with 7, owning group
        // and others with 0. The named entries are added to these, each as tag, id and permission
        // bits, where 6 is rw and 4 is r. The expectations do not stop the caller, so a file
        // system without access lists shows up as failures here first.
        PosixAcl::TAcls acls;
        EXPECT_EQ(PosixAcl::Read(path, acls), 0u);
        acls.Access.append({PosixAcl::tagUser, 1, 6});
        acls.Access.append({PosixAcl::tagGroup, 2, 4});
        EXPECT_EQ(PosixAcl::Write(path, acls), 0u);
        return path;
    }
    QString dir;
};

TEST_F(AccessControlTest, ListTexts)
{
    TAccessControlList list;
    // The entries go in as root, then daemon, and come out sorted by name.
    list.Items = {{TSid::ForUid(0), aetAccessAllowed, 0x1F01FF}, {Daemon, aetAccessAllowed, 0x1200A9}};
    EXPECT_EQ(list.ToString(), "daemon: +r+x   root: full   ");
    // A denied and an allowed entry of one account share one piece of text, the denied rights
    // first: 0x2 gives "-w" ahead of "+r+x".
    list.Items.append({Daemon, aetAccessDenied, 0x2});
    EXPECT_EQ(list.ToString(aiAll, ", "), "daemon: -w+r+x, root: full, ");
    // None of the elements is marked as inherited, so the filter leaves nothing, and the text is
    // empty rather than the "Everyone" text of an empty list.
    EXPECT_EQ(list.ToString(aiInheritedOnly), "");
    SetAclStringFormat(TAclStringFormat::BitVector);
    EXPECT_EQ(list.ToString(),
              "daemon: -" + Bits(0x2) + "+" + Bits(0x1200A9) + " | root: +" + Bits(0x1F01FF) + " | ");
    SetAclStringFormat(TAclStringFormat::UnixEnhanced);

    // A list that is present but empty gives nobody access, while one that is not present at all
    // restricts nobody; the two must not be mixed up.
    TAccessControlList empty;
    EXPECT_EQ(empty.ToString(), "Everyone: -r-w-x");
    empty.Present = false;
    EXPECT_EQ(empty.ToString(), "Everyone: full");
}

TEST_F(AccessControlTest, ElementsCompareAndOrder)
{
    // 0x3 is contained in 0x7 and so lower; 0x8 shares no bit with 0x3 and is neither lower nor
    // higher. An allowed and a denied element are different whatever their bits.
    const TAccessControlElement a(Daemon, aetAccessAllowed, 0x3), more(Daemon, aetAccessAllowed, 0x7),
        other(Daemon, aetAccessAllowed, 0x8), denied(Daemon, aetAccessDenied, 0x7);
    EXPECT_EQ(a.ComparePrivileges(more), prLower);
    EXPECT_EQ(more.ComparePrivileges(a), prHigher);
    EXPECT_EQ(a.ComparePrivileges(other), prDifferent);
    EXPECT_EQ(a.ComparePrivileges(denied), prDifferent);
    // For denied elements the order turns round: denying 0x7 leaves less than denying 0x3, so the
    // larger mask is the lower privilege.
    EXPECT_EQ(denied.ComparePrivileges(TAccessControlElement(Daemon, aetAccessDenied, 0x3)), prLower);

    TAccessControlList list;
    // The rights serve as labels to read the order by. Elements without the flag 0x10 come first,
    // denied 4 before allowed 2 and 1, then those with it, denied 8 before allowed 1. The flags
    // 0x03 do not move an element back.
    list.Items = {{Daemon, aetAccessAllowed, 1, 0x10},
                  {Bin, aetAccessAllowed, 1, 0x03},
                  {Daemon, aetAccessAllowed, 2},
                  {Bin, aetAccessDenied, 4},
                  {Daemon, aetAccessDenied, 8, 0x10}};
    list.OrderCanonically();
    QList<quint32> order;
    for (const auto& e : list.Items)
        order << e.AccessRights;
    EXPECT_EQ(order, (QList<quint32>{4, 2, 1, 8, 1}));
}

TEST_F(AccessControlTest, MergeReplacesHigherAndCombinesDifferent)
{
    TAccessControlList own, foreign;
    own.Items = {{Daemon, aetAccessAllowed, 0x1}, {Bin, aetAccessDenied, 0x2}};
    foreign.Items = {{Daemon, aetAccessAllowed, 0x21},
                     {Bin, aetAccessAllowed, 0x1},
                     {EveryoneSid(), aetAccessAllowed, 0x1}};
    // Daemon's 0x21 contains its own 0x1 and replaces it. Bin's denied 0x2 and allowed 0x1 are
    // different, so both stay, and Everyone is new: one, two and one make the four elements.
    own.MergeInto(foreign);
    ASSERT_EQ(own.Items.size(), 4);
    EXPECT_EQ(own.ToString(), "bin: -w+r   daemon: +r+x   Everyone: +r   ");
}

TEST_F(AccessControlTest, FileTextsInBothFormats)
{
    const QString file = withAcl("f");
    EXPECT_EQ(TFileSecurity::GetPermissions(file), Text({{"bin", "+r"}, {"daemon", "+r+w"}, {Me(), "full"}}));
    SetAclStringFormat(TAclStringFormat::BitVector);
    // Shows the masks the permission bits turn into: 4 becomes 0x120089, 6 becomes 0x12019F and
    // the owner's 7 becomes 0x1F01FF. The owning group and the others have 0 and do not appear in
    // the text.
    EXPECT_EQ(TFileSecurity::GetPermissions(file),
              Text({{"bin", "+" + Bits(0x120089)}, {"daemon", "+" + Bits(0x12019F)}, {Me(), "+" + Bits(0x1F01FF)}},
                   " | "));
    SetAclStringFormat(TAclStringFormat::UnixEnhanced);
    TFileSecurity security(file);
    EXPECT_EQ(security.GetOwner(), Me());
    EXPECT_EQ(TFileSecurity::GetPermissions(dir + "/missing").isEmpty(), false); // the error's message

    // A folder's default entries stay out of the text.
    const QString folder = withAcl("d", true);
    PosixAcl::TAcls acls;
    PosixAcl::Read(folder, acls);
    // The default list gives others 7 while the access list gives them 0, so a mix-up of the two
    // would add an entry to the text.
    acls.Default = {{PosixAcl::tagOwner, 0, 7}, {PosixAcl::tagOwningGroup, 0, 0}, {PosixAcl::tagOther, 0, 7}};
    ASSERT_EQ(PosixAcl::Write(folder, acls), 0u);
    EXPECT_EQ(TFileSecurity::GetPermissions(folder), Text({{"bin", "+r"}, {"daemon", "+r+w"}, {Me(), "full"}}));
}

// Every kind of element reads its owner from itself and its lists as the
// file system gives them: a link (not a folder itself) the access list of
// its target, a pipe without being opened, a missing path its error.
TEST_F(AccessControlTest, ReadsEachKindOfElement)
{
    const QString folder = withAcl("d", true);
    PosixAcl::TAcls acls;
    ASSERT_EQ(PosixAcl::Read(folder, acls), 0u);
    acls.Default = {{PosixAcl::tagOwner, 0, 7}, {PosixAcl::tagOwningGroup, 0, 5}, {PosixAcl::tagOther, 0, 0}};
    ASSERT_EQ(PosixAcl::Write(folder, acls), 0u);
    const QString file = withAcl("f");
    const QString link = dir + "/link";
    ASSERT_TRUE(QFile::link(folder, link));
    const QString pipe = dir + "/pipe";
    // Opening a pipe for reading would wait for a writer that never comes, so a Read that opened
    // it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0640), 0);
    struct stat linkStat {};
    // lstat describes the link itself, whereas stat would follow it to the folder and give the
    // wrong owner to compare with.
    ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &linkStat), 0);
    const gid_t group = linkStat.st_gid; // what the test's folder gives all it holds

    // Entries come back in a fixed order, owner, named users, owning group, named groups, others,
    // although withAcl appended its two at the end. The owner's and owning group's entries carry
    // the real ids.
    const QList<PosixAcl::TEntry> named = {{PosixAcl::tagOwner, ::geteuid(), 7},
                                           {PosixAcl::tagUser, 1, 6},
                                           {PosixAcl::tagOwningGroup, group, 0},
                                           {PosixAcl::tagGroup, 2, 4},
                                           {PosixAcl::tagOther, 0, 0}};
    // Written with id 0 for owner and owning group, but read back with the ids of the folder's
    // owner and group.
    const QList<PosixAcl::TEntry> defaults = {{PosixAcl::tagOwner, ::geteuid(), 7},
                                              {PosixAcl::tagOwningGroup, group, 5},
                                              {PosixAcl::tagOther, 0, 0}};
    const QList<PosixAcl::TEntry> mode = {{PosixAcl::tagOwner, ::geteuid(), 6},
                                          {PosixAcl::tagOwningGroup, group, 4},
                                          {PosixAcl::tagOther, 0, 0}};
    const struct {
        QString Path;
        bool Folder;
        QList<PosixAcl::TEntry> Access, Default;
    } cases[] = {
        {folder, true, named, defaults},
        {file, false, named, {}},
        {link, false, named, {}},
        {pipe, false, mode, {}},
    };
    for (const auto& c : cases) {
        // The assertions are shared by all cases, so the path in the trace tells which one failed.
        SCOPED_TRACE(c.Path.toStdString());
        PosixAcl::TAcls read;
        ASSERT_EQ(PosixAcl::Read(c.Path, read), 0u);
        EXPECT_EQ(read.IsFolder, c.Folder);
        EXPECT_EQ(read.Owner, c.Path == link ? linkStat.st_uid : ::geteuid());
        EXPECT_EQ(read.Access, c.Access);
        EXPECT_EQ(read.Default, c.Default);
    }
    PosixAcl::TAcls missing;
    EXPECT_NE(PosixAcl::Read(dir + "/missing", missing), 0u);
}

TEST_F(AccessControlTest, MergeAndWriteBackRoundTrip)
{
    const QString source = withAcl("src");
    const QString destination = TestEnv::writeFile(dir + "/dst", "y");
    ::chmod(QFile::encodeName(destination).constData(), 0700);
    // The destination starts with its mode alone, so daemon and bin can have come only from the
    // source.
    TFileSecurity::MergePermissions(destination, source);
    EXPECT_EQ(TFileSecurity::GetPermissions(destination), TFileSecurity::GetPermissions(source));
    TFileSecurity a(source), b(destination);
    EXPECT_TRUE(a.Equals(&b));

    // Reading and writing back changes nothing.
    PosixAcl::TAcls before, after;
    PosixAcl::Read(source, before);
    TFileSecurity again(source);
    // Loads the list that the next call writes back; the result is unused on purpose.
    again.GetAccessControlList();
    again.ApplyAccessControlList();
    PosixAcl::Read(source, after);
    // The raw entries are compared because a text could hide a change, such as an added entry
    // without rights.
    EXPECT_EQ(before.Access, after.Access);
    // Merging from no source at all is an invalid argument, not a merge without effect.
    EXPECT_THROW(TFileSecurity::MergePermissions(destination, QStringList()), EInvalidArgumentValue);
}

TEST_F(AccessControlTest, DeniedBitsComeOffAndUnknownAccountsFail)
{
    const QString file = withAcl("g");
    TFileSecurity security(file);
    // Daemon holds rw from withAcl; the denied 0x2 takes the w off and leaves "+r". The file keeps
    // no denied entry, just the smaller allowed one.
    security.GetAccessControlList().Items.append({Daemon, aetAccessDenied, 0x2});
    security.ApplyAccessControlList();
    EXPECT_EQ(TFileSecurity::GetPermissions(file), Text({{"bin", "+r"}, {"daemon", "+r"}, {Me(), "full"}}));

    // Granting takes the rights out of a denied entry instead of adding to it.
    TFileSecurity denied(file);
    // 0x120089 is all that bin's r stands for, so nothing is left and bin drops out of the text.
    denied.GetAccessControlList().Items.append({Bin, aetAccessDenied, 0x120089});
    denied.ApplyAccessControlList();
    EXPECT_EQ(TFileSecurity::GetPermissions(file), Text({{"daemon", "+r"}, {Me(), "full"}}));
    // Adds to what the account has: daemon's r stays and w joins it.
    EXPECT_TRUE(TFileSecurity::SetUserAccessRights(file, 0x120116, "daemon"));
    EXPECT_EQ(TFileSecurity::GetPermissions(file), Text({{"daemon", "+r+w"}, {Me(), "full"}}));
    EXPECT_THROW(TFileSecurity::SetUserAccessRights(file, 1, "no-such-user-here"), EOSError);

    TFileSecurity unknown(file);
    TSid administrators;
    TSid::FromString("S-1-5-32-544", administrators);
    // The SID can be parsed and put in the list, but it belongs to no user or group here, so the
    // error comes only when the list is applied.
    unknown.GetAccessControlList().Items.append({administrators, aetAccessAllowed, 0x1F01FF});
    try {
        unknown.ApplyAccessControlList();
        // Reached only if nothing was thrown. FAIL returns from the test instead of throwing, so
        // the handler below does not swallow it.
        FAIL();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), 1332u);
    }
}

TEST_F(AccessControlTest, EveryoneRecursiveSkipsLinksAndGrandchildren)
{
    const QString top = dir + "/top";
    TestEnv::writeFile(top + "/a.txt", "a");
    TestEnv::writeFile(top + "/sub/deep.txt", "d");
    const QString outside = TestEnv::writeFile(dir + "/outside.txt", "o");
    // Sets the modes explicitly, so the umask has no part in the expected texts. This comes before
    // the link is made, and outside.txt is in the list because its rights must stay as they are.
    for (const QString& p : {top, top + "/a.txt", top + "/sub", top + "/sub/deep.txt", outside})
        ::chmod(QFile::encodeName(p).constData(), 0700);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(top + "/link").constData()),
              0);
    // Reaches the folder and its direct children, a.txt and sub. The file inside sub keeps its
    // mode, and so does outside.txt, which a call that followed the link would have changed.
    EXPECT_TRUE(TFileSecurity::SetEveryoneRWEDAccessToFileOrFolder(top, true, true));
    const QString granted = Text({{"Everyone", "+r+w+x"}, {Me(), "full"}});
    EXPECT_EQ(TFileSecurity::GetPermissions(top), granted);
    EXPECT_EQ(TFileSecurity::GetPermissions(top + "/a.txt"), granted);
    EXPECT_EQ(TFileSecurity::GetPermissions(top + "/sub"), granted);
    EXPECT_EQ(TFileSecurity::GetPermissions(top + "/sub/deep.txt"), Text({{Me(), "full"}}));
    EXPECT_EQ(TFileSecurity::GetPermissions(outside), Text({{Me(), "full"}}));
}

} // namespace

TEST_F(AccessControlTest, AReuseScopeReadsAPathsListOnceAndForgetsItAtItsEnd)
{
    const QString file = withAcl("f");
    const QString other = withAcl("g");
    const QString withDaemon = Text({{"bin", "+r"}, {"daemon", "+r+w"}, {Me(), "full"}});
    const QString withoutDaemon = Text({{"bin", "+r"}, {Me(), "full"}});
    // Changes the file through PosixAcl, behind the back of TFileSecurity, so a remembered list
    // goes stale and the texts show whether it was reused. Named users are removed first, so
    // adding daemon never makes a second entry for it.
    const auto setDaemon = [&](bool pIn) {
        PosixAcl::TAcls acls;
        ASSERT_EQ(PosixAcl::Read(file, acls), 0u);
        acls.Access.removeIf([](const PosixAcl::TEntry& e) { return e.Tag == PosixAcl::tagUser; });
        if (pIn)
            acls.Access.append({PosixAcl::tagUser, 1, 6});
        ASSERT_EQ(PosixAcl::Write(file, acls), 0u);
    };
    {
        const TAccessListReuse outer;
        EXPECT_EQ(TFileSecurity::GetPermissions(file), withDaemon);
        setDaemon(false);
        {
            const TAccessListReuse inner; // nested: the outer scope decides
        }
        // Still the old list, although the file has changed and the inner scope has ended. Another
        // filter does not cause a new read either, so it is the list that is kept, not its text.
        EXPECT_EQ(TFileSecurity::GetPermissions(file, aiNonInheritedOnly), withDaemon);
        // Asking for another path pushes out the remembered one: a scope holds the list of one
        // path at a time.
        EXPECT_EQ(TFileSecurity::GetPermissions(other), withDaemon);
        EXPECT_EQ(TFileSecurity::GetPermissions(file), withoutDaemon); // another path came between
    }
    // Made between the scopes, so a list left over from the first one would show here as a text
    // without daemon.
    setDaemon(true);
    {
        // A new scope reads anew: the last one's list went with it.
        const TAccessListReuse scope;
        EXPECT_EQ(TFileSecurity::GetPermissions(file), withDaemon);
    }
    setDaemon(false);
    // Without a scope the change made just before is seen at once.
    EXPECT_EQ(TFileSecurity::GetPermissions(file), withoutDaemon);
}

TEST_F(AccessControlTest, ListsReadFromTheModeOrTheFilesOwnLists)
{
    using PosixAcl::TEntry;
    const uid_t me = ::geteuid();
    const gid_t group = ::getegid();
    // Builds the entries a bare mode stands for, one per octal digit: 0640 becomes owner 6, owning
    // group 4, others 0.
    const auto modeEntries = [&](int owner, int owning, int other) {
        return QList<TEntry>{{PosixAcl::tagOwner, me, owner}, {PosixAcl::tagOwningGroup, group, owning},
                             {PosixAcl::tagOther, 0, other}};
    };
    const QList<TEntry> named = {{PosixAcl::tagOwner, me, 7},
                                 {PosixAcl::tagUser, 1, 6},
                                 {PosixAcl::tagOwningGroup, group, 0},
                                 {PosixAcl::tagGroup, 2, 4},
                                 {PosixAcl::tagOther, 0, 0}};
    const QList<TEntry> defaults = {{PosixAcl::tagOwner, me, 7},
                                    {PosixAcl::tagOwningGroup, group, 5},
                                    {PosixAcl::tagOther, 0, 1}};

    const QString plainFile = TestEnv::writeFile(dir + "/plain", "x");
    ::chmod(QFile::encodeName(plainFile).constData(), 0640);
    const QString plainFolder = dir + "/plain-folder";
    QDir().mkpath(plainFolder);
    ::chmod(QFile::encodeName(plainFolder).constData(), 0751);
    // A folder whose only list of its own is the default one: its access
    // list is still its mode.
    const QString defaultsOnly = dir + "/defaults-only";
    QDir().mkpath(defaultsOnly);
    ::chmod(QFile::encodeName(defaultsOnly).constData(), 0750);
    PosixAcl::TAcls acls;
    ASSERT_EQ(PosixAcl::Read(defaultsOnly, acls), 0u);
    // Replaces the default list and leaves the access list as it was read, so the write does not
    // alter the mode's rights.
    acls.Default = defaults;
    ASSERT_EQ(PosixAcl::Write(defaultsOnly, acls), 0u);
    // The opposite case to defaults-only: named access entries but no default list, so Default has
    // to come back empty.
    const QString withList = withAcl("with-list", true);
    const QString link = dir + "/link";
    ASSERT_TRUE(QFile::link(withList, link));

    struct TCase {
        QString Path;
        QList<TEntry> Access;
        QList<TEntry> Default;
    };
    const QList<TCase> cases = {{plainFile, modeEntries(6, 4, 0), {}},
                                {plainFolder, modeEntries(7, 5, 1), {}},
                                {defaultsOnly, modeEntries(7, 5, 0), defaults},
                                {withList, named, {}},
                                // A link's lists are its target's.
                                {link, named, {}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        PosixAcl::TAcls read;
        ASSERT_EQ(PosixAcl::Read(c.Path, read), 0u);
        EXPECT_EQ(read.Access, c.Access);
        EXPECT_EQ(read.Default, c.Default);
    }
}
