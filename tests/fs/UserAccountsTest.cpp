/*
 * Checks how account identifiers and names translate into each other, how groups and full names
 * are read, and how a thread takes on a user's file identity after a password check. The base
 * fixture empties the process-wide caches and the directory settings before a test, so answers
 * come from the machine's own account database and cache counts start at zero. The log-on fixture
 * adds a private PAM service and a folder open to everyone. Tests that act as a user first supply
 * the account and password, which yields a token, and then log on and off on a separate thread, so
 * the main thread keeps its own identity.
 */
#include "UserAccounts.h"

#include "DirectorySearch.h"
#include "Exceptions.h"
#include "PamAuthentication.h"
#include "SysErrors.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/capability.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace {

// These two ids must belong to "nobody" and "nogroup" on the machine, because the tests compare
// them with those names.
constexpr uid_t nobodyUid = 65534;
constexpr gid_t nogroupGid = 65534;
// An id no account of the test machine has.
constexpr uid_t strayId = 4000123;

bool isRoot()
{
    return geteuid() == 0;
}

// Runs the work on a thread of its own: identity and capability changes stay
// with that thread.
void onAccountsThread(const std::function<void()>& work)
{
    // The join makes the call synchronous, so the work may capture the caller's locals by
    // reference. An ASSERT that fails inside the work leaves only the work, and the checks after
    // this call still run.
    std::thread t(work);
    t.join();
}

// Takes capabilities out of the calling thread's effective (and, when asked,
// permitted) set.
void dropCapabilities(std::initializer_list<cap_value_t> caps, bool alsoPermitted = false)
{
    // The flags are changed in a copy of the thread's state and take effect only at cap_set_proc.
    // The effective set may not exceed the permitted one, so clearing a permitted capability
    // requires clearing the effective one too. A capability cleared only in the effective set
    // could be raised again by the thread.
    cap_t state = cap_get_proc();
    std::vector<cap_value_t> list(caps);
    cap_set_flag(state, CAP_EFFECTIVE, int(list.size()), list.data(), CAP_CLEAR);
    if (alsoPermitted)
        cap_set_flag(state, CAP_PERMITTED, int(list.size()), list.data(), CAP_CLEAR);
    ASSERT_EQ(cap_set_proc(state), 0);
    cap_free(state);
}

uid_t ownerOf(const QString& path)
{
    // The structure starts zeroed, so a failed stat records a test failure and returns 0, which is
    // also root's id.
    struct stat st {};
    EXPECT_EQ(stat(path.toLocal8Bit().constData(), &st), 0) << qPrintable(path);
    return st.st_uid;
}

bool canListAsUser(const QString& path)
{
    // Opening the directory is enough: the kernel checks read permission at this point against the
    // calling thread's file identity, so the answer changes between log-on and log-off.
    DIR* d = opendir(path.toLocal8Bit().constData());
    if (!d)
        return false;
    closedir(d);
    return true;
}

QString host()
{
    // A name that is cut off may come back without a terminator. The zeroed buffer and the length
    // of 255 keep a zero byte at the end.
    char buf[256] = {};
    gethostname(buf, sizeof buf - 1);
    return QString::fromLocal8Bit(buf);
}

class UserAccountsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The caches are singletons that outlive a test. Without clearing them, the exact counts
        // below would depend on which tests ran before. Default settings leave no directory server
        // to ask.
        TSID2Username::GetCache().Clear();
        TUserGroupCache::GetInstance().Clear();
        TUserCache::GetInstance().Clear();
        TUserTokenCache::GetInstance().Clear();
        TDirectorySearch::SetSettings(TDirectorySettings());
    }
};

TEST_F(UserAccountsTest, OwnerAndGroupNamesOfRealFiles)
{
    if (!isRoot())
        GTEST_SKIP() << "changing file owners needs root";
    const QString dir = TestEnv::makeTempDir(QStringLiteral("owners"));
    const QString known = TestEnv::writeFile(dir + "/known", "x");
    const QString stray = TestEnv::writeFile(dir + "/stray", "x");
    // Both files get real owners, so the identifiers looked up below come from stat as they would
    // for scanned files. Giving a file away needs root, hence the skip above.
    ASSERT_EQ(chown(known.toLocal8Bit().constData(), nobodyUid, nogroupGid), 0);
    ASSERT_EQ(chown(stray.toLocal8Bit().constData(), strayId, strayId), 0);

    struct stat st {};
    ASSERT_EQ(stat(known.toLocal8Bit().constData(), &st), 0);
    // User and group ids share the number 65534 here. ForUid and ForGid must keep them apart,
    // giving "nobody" for one and "nogroup" for the other.
    EXPECT_EQ(TSID2Username::GetUserNameFromCache(TSid::ForUid(st.st_uid), known), QStringLiteral("nobody"));
    EXPECT_EQ(TSecurity::GetLastError(), WinError::SUCCESS);
    EXPECT_EQ(TSID2Username::GetUserNameFromCache(TSid::ForGid(st.st_gid), known), QStringLiteral("nogroup"));

    // An owner no account database knows shows as its identifier.
    ASSERT_EQ(stat(stray.toLocal8Bit().constData(), &st), 0);
    // The identifier text has the form S-1-22-1-<uid> for users and S-1-22-2-<gid> for groups, so
    // 4000123 appears once under each prefix.
    EXPECT_EQ(TSID2Username::GetUserNameFromCache(TSid::ForUid(st.st_uid), stray),
              QStringLiteral("S-1-22-1-4000123"));
    EXPECT_EQ(TSecurity::GetLastError(), WinError::NONE_MAPPED);
    EXPECT_EQ(SysErrorMessage(TSecurity::GetLastError()),
              QStringLiteral("No mapping between account names and security IDs was done."));
    EXPECT_EQ(TSID2Username::GetUserNameFromCache(TSid::ForGid(st.st_gid), stray),
              QStringLiteral("S-1-22-2-4000123"));

    // Every answer, the untranslatable ones too, is asked for once.
    EXPECT_EQ(TSID2Username::GetCache().Count(), 4);
    TSID2Username::GetUserNameFromCache(TSid::ForUid(strayId), stray);
    TSID2Username::GetCache().AddToCache(TSid::ForUid(nobodyUid), QStringLiteral("nobody"));
    EXPECT_EQ(TSID2Username::GetCache().Count(), 4);
}

TEST_F(UserAccountsTest, InvalidIdentifierIsNotCached)
{
    // A default-constructed identifier is invalid. It gives an empty name and an error of its own,
    // not NONE_MAPPED, and must not take up a cache entry.
    EXPECT_EQ(TSID2Username::GetUserNameFromCache(TSid()), QString());
    EXPECT_EQ(TSecurity::GetLastError(), WinError::INVALID_PARAMETER);
    EXPECT_EQ(TSID2Username::GetCache().Count(), 0);
}

TEST_F(UserAccountsTest, NamesToIdentifiers)
{
    // Each name is paired with the identifier text it must convert to. A prefix naming this host
    // counts as local. The last entry uses 4294967295, the largest 32-bit value, to show that
    // large parts survive the round trip.
    const struct {
        QString Name;
        const char* Sid;
    } cases[] = {
        {QStringLiteral("nobody"), "S-1-22-1-65534"},
        {QStringLiteral("nogroup"), "S-1-22-2-65534"},
        {host() + QStringLiteral("\\nobody"), "S-1-22-1-65534"},
        {QStringLiteral("root"), "S-1-22-1-0"}, // a user before the group of the same name
        // Unknown to every database: converted as identifier text.
        {QStringLiteral("S-1-5-21-4294967295-3000000000-1-1001"), "S-1-5-21-4294967295-3000000000-1-1001"},
    };
    // The group "root" is already known under the same name.
    EXPECT_EQ(TSID2Username::GetUserNameFromCache(TSid::ForGid(0)), QStringLiteral("root"));
    // The cache now holds the group under "root", yet the "root" case must still yield user id 0,
    // so a cached group may not answer for the user of the same name.
    for (const auto& c : cases) {
        TSid sid;
        ASSERT_TRUE(GetSidForUserName(c.Name, sid)) << qPrintable(c.Name);
        EXPECT_EQ(sid.ToString(), QString::fromLatin1(c.Sid)) << qPrintable(c.Name);
    }
    // Names found are kept under the name the translation shows.
    EXPECT_EQ(TSID2Username::GetSidForUserNameFromCache(QStringLiteral("nobody")), TSid::ForUid(nobodyUid));
}

TEST_F(UserAccountsTest, IdentifierTextDoesNotBecomeTheAccountName)
{
    // Converting identifier text must not store that text as the name of user 0. If it did, the
    // translation back would show "S-1-22-1-0" instead of "root".
    TSid sid;
    ASSERT_TRUE(GetSidForUserName(QStringLiteral("S-1-22-1-0"), sid));
    EXPECT_EQ(sid, TSid::ForUid(0));
    EXPECT_EQ(SidToUserName(sid), QStringLiteral("root"));
}

TEST_F(UserAccountsTest, UnknownNamesFailWithTheSystemsError)
{
    // The cases are a plain unknown name, malformed identifier text, a name with a foreign domain
    // prefix and a null string. They must all fail with the same error.
    const QString names[] = {QStringLiteral("no-such-account-hm"), QStringLiteral("S-1-5-bogus"),
                             QStringLiteral("otherdomain\\no-such-account-hm"), QString()};
    for (const QString& name : names) {
        // Starting from a valid identifier shows that a failure resets the output and does not
        // leave the old value behind.
        TSid sid = TSid::ForUid(1);
        EXPECT_FALSE(GetSidForUserName(name, sid)) << qPrintable(name);
        EXPECT_FALSE(sid.IsValid()) << qPrintable(name);
        EXPECT_EQ(TSecurity::GetLastError(), WinError::NONE_MAPPED) << qPrintable(name);
    }
    // The record is filled beforehand for the same reason: a failed lookup must hand back an empty
    // one.
    TUserInfoRecord info{QStringLiteral("stale"), QStringLiteral("stale")};
    EXPECT_FALSE(TUser::GetUserInfoFromSystem(QStringLiteral("no-such-account-hm"), info));
    EXPECT_EQ(info, TUserInfoRecord());
    EXPECT_EQ(TSecurity::GetLastError(), WinError::NO_SUCH_USER);
    EXPECT_EQ(SysErrorMessage(TSecurity::GetLastError()),
              QStringLiteral("The specified account does not exist."));
    EXPECT_EQ(TUser::GetUserFullName(QStringLiteral("no-such-account-hm")), QString());
    // Failed lookups are remembered too, and the upper-case key shows that the cache ignores case.
    EXPECT_TRUE(TUserCache::GetInstance().ContainsKey(QStringLiteral("NO-SUCH-ACCOUNT-HM")));
}

TEST_F(UserAccountsTest, FullNameComesFromTheAccountsCommentField)
{
    // The expected texts are those in the machine's account database, where both accounts carry
    // their own name as comment. A field number outside the known ones raises an exception.
    EXPECT_EQ(TUser::GetUserFullName(QStringLiteral("nobody")), QStringLiteral("nobody"));
    EXPECT_EQ(TUser::GetUserExtendedInfo(QStringLiteral("root"), uiFullName), QStringLiteral("root"));
    EXPECT_THROW(TUser::GetUserExtendedInfo(QStringLiteral("root"), TExtendedUserInfo(7)),
                 EInvalidArgumentValue);
}

TEST_F(UserAccountsTest, LocalGroupsAndPatterns)
{
    // A name qualified with this host yields no group list and leaves no cache entry, while the
    // plain names below are answered from the local groups.
    EXPECT_EQ(TUserGroupCache::GetAllGroups(host() + QStringLiteral("\\root")), nullptr);
    EXPECT_EQ(TUserGroupCache::GetInstance().Count(), 0);

    // A pattern must cover the whole group name, without regard to case. "*" stands for any run of
    // characters and "?" for exactly one, so "r?ot" matches "root" but "?root" would need five
    // characters.
    const struct {
        const char* Pattern;
        bool Match;
    } cases[] = {{"root", true}, {"ROOT", true}, {"ro*", true}, {"r?ot", true},
                 {"*", true},    {"roo", false}, {"x*", false}, {"?root", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TUser::IsInGroup(QStringLiteral("root"), QString::fromLatin1(c.Pattern)), c.Match)
            << c.Pattern;
    // One matching pattern in the list is enough: "x" misses and "r*" hits.
    EXPECT_TRUE(
        TUser::IsInGroup(QStringLiteral("root"), QStringList{QStringLiteral("x"), QStringLiteral("r*")}));
    // An account without groups matches nothing, not even "*".
    EXPECT_FALSE(TUser::IsInGroup(QStringLiteral("no-such-account-hm"), QStringLiteral("*")));
    QStringList groups;
    TUser::GetAllGroups(QStringLiteral("nobody"), groups);
    EXPECT_EQ(groups, QStringList{QStringLiteral("nogroup")});
}

TEST_F(UserAccountsTest, NestedGroupsAreListedOnceAndCyclesEnd)
{
    // A is in B, B in C and D, C in A again.
    const QHash<QString, TUserGroupCache::TGroupEntry> directory = {
        {"cn=a", {"A", {"cn=b"}}},
        {"cn=b", {"B", {"CN=C", "cn=d"}}},
        {"cn=c", {"C", {"cn=a"}}},
        {"cn=d", {"D", {}}},
    };
    // Counts the calls of the reader, which stands in for the directory and looks ids up in lower
    // case, so "CN=C" finds "cn=c".
    int reads = 0;
    const QStringList names =
        TUserGroupCache::CollectGroups({"cn=a", "cn=d"}, [&](const QString& id, auto& entry) {
            ++reads;
            entry = directory.value(id.toLower());
            return directory.contains(id.toLower());
        });
    // D is reached from the start list and from B, and A again from C. Each is still listed and
    // read once, giving four reads for four groups; without that rule the cycle A, B, C would not
    // end.
    EXPECT_EQ(names, (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(reads, 4);
}

TEST_F(UserAccountsTest, DomainAdminWithoutDirectoryIsFalse)
{
    // Being root on the machine does not make an account a domain administrator when no directory
    // is configured.
    EXPECT_FALSE(TUser::IsDomainAdmin(QStringLiteral("root")));
}

// Log-on through a private authentication configuration that accepts one
// password for any account.
class LogOnTest : public UserAccountsTest {
protected:
    static constexpr const char* RightPassword = "right horse battery";

    void SetUp() override
    {
        // The base part must run as well, since it also empties the token cache that the log-on
        // tests count.
        UserAccountsTest::SetUp();
        const QString conf = TestEnv::makeTempDir(QStringLiteral("pam"));
        checker = conf + "/check.sh";
        writeChecker(RightPassword);
        TestEnv::writeFile(conf + "/hm-logon-test", "auth required pam_exec.so expose_authtok quiet " +
                                                        checker.toLocal8Bit() +
                                                        "\naccount required pam_permit.so\n");
        // pam_exec hands the entered password to the script on standard input and takes its exit
        // status as the verdict. The account step permits everyone, so the password alone decides.
        TPamAuthentication::SetService(QStringLiteral("hm-logon-test"), conf);

        // A folder the test user can reach and write, outside the private
        // test root (which only its owner may enter).
        QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/hm-logon-XXXXXX";
        // mkdtemp replaces the X characters in place, so the buffer must be writable and holds the
        // real path afterwards. It creates the folder for its owner alone, which is why chmod has
        // to open it.
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        shared = QString::fromLocal8Bit(tmpl);
        chmod(tmpl.constData(), 0777);
    }
    void TearDown() override
    {
        TPamAuthentication::SetService(QStringLiteral("harrowmere"));
        // The folder lies outside the test root and has to be removed here.
        QDir(shared).removeRecursively();
    }
    void writeChecker(const QByteArray& password)
    {
        // The script drops zero bytes before comparing, and the result of the comparison, its last
        // command, becomes its exit status. The password stands between single quotes and so must
        // not contain one.
        TestEnv::writeFile(checker, "#!/bin/sh\npw=$(tr -d '\\000')\n[ \"$pw\" = '" + password + "' ]\n");
        QFile::setPermissions(checker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString checker;
    QString shared;
};

TEST_F(LogOnTest, WrongPasswordFailsAndIsNeverServedFromTheCache)
{
    TUserTokenPtr token;
    ASSERT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), QString::fromLatin1(RightPassword), token), 0u);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->Uid, nobodyUid);
    EXPECT_EQ(token->Gid, nogroupGid);

    // The account has a cached token, but not for this password.
    for (int i = 0; i < 2; ++i) {
        // Starting with the valid token shows that a refused log-on clears the output. The second
        // round repeats the refusal, so a wrong password is not accepted later either.
        TUserTokenPtr wrong = token;
        EXPECT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), QStringLiteral("wrong"), wrong),
                  WinError::LOGON_FAILURE);
        EXPECT_EQ(wrong, nullptr);
    }
    // The script looks only at the password, so this refusal comes from the unknown account.
    EXPECT_EQ(TUser::SupplyUser(QStringLiteral("no-such-account-hm"), QString::fromLatin1(RightPassword)),
              WinError::LOGON_FAILURE);
    // Only the successful log-on left an entry.
    EXPECT_EQ(TUserTokenCache::GetInstance().Count(), 1);

    // The same credentials again are answered from the cache, whose key holds
    // no password.
    writeChecker("something else");
    TUserTokenPtr again;
    EXPECT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), QString::fromLatin1(RightPassword), again), 0u);
    EXPECT_EQ(again, token);
    auto keys = TUserTokenCache::GetInstance().GetEnumerator();
    ASSERT_TRUE(keys->MoveNext());
    EXPECT_FALSE(keys->GetCurrent().contains(QString::fromLatin1(RightPassword)));
    EXPECT_EQ(TUserTokenCache::UserNameOfKey(keys->GetCurrent()), QStringLiteral("nobody"));
}

TEST_F(LogOnTest, LogOnWithoutSuppliedUserIsInvalidHandle)
{
    // Without a supplied user there is no token to act with, whether it is left out or passed as
    // null. Logging off without a log-on still succeeds.
    EXPECT_EQ(TUser::LogOn(false), WinError::INVALID_HANDLE);
    EXPECT_EQ(TUser::LogOn(nullptr, false), WinError::INVALID_HANDLE);
    EXPECT_EQ(TUser::LogOff(), 0u);
}

TEST_F(LogOnTest, ThreadActsAsTheUserUntilLogOff)
{
    if (!isRoot())
        GTEST_SKIP() << "acting as another user needs root";
    // The user is supplied on this thread but used by another one, which logs on without passing a
    // token. The supplied user is therefore not bound to a thread, while the identity taken on is.
    ASSERT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), QString::fromLatin1(RightPassword)), 0u);
    const QString closed = shared + "/closed";
    // Mode 0 grants nobody access, so only a privileged thread can list this folder.
    ASSERT_EQ(mkdir(closed.toLocal8Bit().constData(), 0), 0);
    onAccountsThread([&] {
        ASSERT_EQ(TUser::LogOn(false), 0u);
        // New files belong to the file identity of the thread that creates them. The owners of the
        // two files, checked below, therefore show who the thread was before and after the
        // log-off.
        TestEnv::writeFile(shared + "/as-user", "x");
        EXPECT_FALSE(canListAsUser(closed));
        EXPECT_EQ(TUser::LogOff(), 0u);
        TestEnv::writeFile(shared + "/as-self", "x");
        EXPECT_TRUE(canListAsUser(closed));
        // With the backup privilege the user may read what it otherwise cannot.
        ASSERT_EQ(TUser::LogOn(true), 0u);
        EXPECT_TRUE(canListAsUser(closed));
        EXPECT_EQ(TUser::LogOff(), 0u);
    });
    EXPECT_EQ(ownerOf(shared + "/as-user"), nobodyUid);
    EXPECT_EQ(ownerOf(shared + "/as-self"), 0u);
    // Other threads were never affected.
    EXPECT_EQ(uid_t(setfsuid(uid_t(-1))), geteuid());
}

TEST_F(LogOnTest, WithoutTheRightToChangeIdentityLogOnIsAccessDenied)
{
    TUserTokenPtr token;
    // The token is obtained before the capabilities go, so the refusal below concerns the change
    // of identity and not the password.
    ASSERT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), QString::fromLatin1(RightPassword), token), 0u);
    onAccountsThread([&] {
        dropCapabilities({CAP_SETUID, CAP_SETGID});
        // A refused log-on must leave the thread as it was, hence the file identity is read before
        // and after.
        const uid_t before = uid_t(setfsuid(uid_t(-1)));
        EXPECT_EQ(TUser::LogOn(token, false), WinError::ACCESS_DENIED);
        EXPECT_EQ(uid_t(setfsuid(uid_t(-1))), before);
        EXPECT_EQ(SysErrorMessage(WinError::ACCESS_DENIED), QStringLiteral("Access is denied."));
    });
}

} // namespace
