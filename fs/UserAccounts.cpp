/*
 * Answers who a user is, which groups the user belongs to and how names and security identifiers
 * translate, and lets a thread act on files as another user. Lookups go to the local account
 * databases, to a directory service if one is configured, or to both, and the results are kept in
 * process-wide caches. SupplyUser checks a password and yields a token; LogOn puts the token's
 * identity on the calling thread, and LogOff, on that same thread, restores the one saved before.
 * Several functions leave their error code in a per-thread value read through GetLastError, to be
 * read before the next call.
 */
#include "UserAccounts.h"

#include "CommonMessageManager.h"
#include "DirectorySearch.h"
#include "Exceptions.h"
#include "PamAuthentication.h"
#include "Privileges.h"
#include "SysErrors.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSet>

#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Each thread has its own value, so lookups on other threads do not overwrite it.
thread_local quint32 lastError = 0;

const QString category = QStringLiteral("Security");

// ---------------------------------------------------------------------------
// Local account databases

struct PasswdEntry {
    QString Name;
    uid_t Uid = 0;
    gid_t Gid = 0;
    QString Gecos;
};

// 0 found, NONE_MAPPED not found, else the error number of the lookup.
quint32 nssResult(int rc, const void* result)
{
    // A return value of 0 with a null result is the standard way of saying that no such entry
    // exists.
    if (rc == 0)
        return result ? WinError::SUCCESS : WinError::NONE_MAPPED;
    // The lookup functions report "no such entry" through several numbers.
    if (rc == ENOENT || rc == ESRCH || rc == EBADF || rc == EPERM)
        return WinError::NONE_MAPPED;
    return WinErrorFromErrno(rc);
}

// Repeats a lookup with a larger buffer while it reports ERANGE: 1024, 4096, 16384 and so on up to
// 1,048,576 bytes. At that size the error is returned, so the loop ends.
template <typename Call> quint32 withBuffer(Call call)
{
    std::vector<char> buffer(1024);
    for (;;) {
        const quint32 r = call(buffer);
        if (r != WinErrorFromErrno(ERANGE) || buffer.size() >= (1u << 20))
            return r;
        buffer.resize(buffer.size() * 4);
    }
}

// Copies the texts out of the result, whose pointers lead into the buffer that withBuffer frees on
// return. The entry is unchanged unless the account was found.
quint32 fromPasswd(int rc, const passwd* result, PasswdEntry& entry)
{
    const quint32 r = nssResult(rc, result);
    if (r == WinError::SUCCESS)
        entry = {QString::fromLocal8Bit(result->pw_name), result->pw_uid, result->pw_gid,
                 QString::fromLocal8Bit(result->pw_gecos ? result->pw_gecos : "")};
    return r;
}

quint32 userByUid(uid_t uid, PasswdEntry& entry)
{
    return withBuffer([&](std::vector<char>& buf) {
        passwd pw{}, *result = nullptr;
        const int rc = getpwuid_r(uid, &pw, buf.data(), buf.size(), &result);
        return rc == ERANGE ? WinErrorFromErrno(ERANGE) : fromPasswd(rc, result, entry);
    });
}

quint32 userByName(const QString& name, PasswdEntry& entry)
{
    // A null character would end the C string early, and the lookup would then find the account
    // named by the part before it.
    if (name.isEmpty() || name.contains(QChar(0)))
        return WinError::NONE_MAPPED;
    const QByteArray n = name.toLocal8Bit();
    return withBuffer([&](std::vector<char>& buf) {
        passwd pw{}, *result = nullptr;
        const int rc = getpwnam_r(n.constData(), &pw, buf.data(), buf.size(), &result);
        return rc == ERANGE ? WinErrorFromErrno(ERANGE) : fromPasswd(rc, result, entry);
    });
}

// The name is written only on SUCCESS; a group without an entry leaves it as it was.
quint32 groupByGid(gid_t gid, QString& name)
{
    return withBuffer([&](std::vector<char>& buf) {
        group gr{}, *result = nullptr;
        const int rc = getgrgid_r(gid, &gr, buf.data(), buf.size(), &result);
        if (rc == ERANGE)
            return WinErrorFromErrno(ERANGE);
        const quint32 r = nssResult(rc, result);
        if (r == WinError::SUCCESS)
            name = QString::fromLocal8Bit(result->gr_name);
        return r;
    });
}

quint32 groupByName(const QString& name, gid_t& gid)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return WinError::NONE_MAPPED;
    const QByteArray n = name.toLocal8Bit();
    return withBuffer([&](std::vector<char>& buf) {
        group gr{}, *result = nullptr;
        const int rc = getgrnam_r(n.constData(), &gr, buf.data(), buf.size(), &result);
        if (rc == ERANGE)
            return WinErrorFromErrno(ERANGE);
        const quint32 r = nssResult(rc, result);
        if (r == WinError::SUCCESS)
            gid = result->gr_gid;
        return r;
    });
}

// Returns the primary group along with the supplementary ones, as numbers, whether or not they
// have names.
std::vector<gid_t> groupIdsOf(const PasswdEntry& user)
{
    const QByteArray n = user.Name.toLocal8Bit();
    int count = 32;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // A negative result means the array was too small, with count normally raised to the number
    // needed: 33 groups fail at 32 and fit on the second round.
    while (getgrouplist(n.constData(), user.Gid, groups.data(), &count) < 0) {
        // Where count did not grow, the size is doubled, since repeating with the same size would
        // never end.
        if (count <= int(groups.size()))
            count = int(groups.size()) * 2;
        groups.resize(size_t(count));
    }
    // Cuts the array to the groups really delivered; the surplus zeros would otherwise read as
    // group 0.
    groups.resize(size_t(count));
    return groups;
}

// Full name and comment from the account's comment field: the full name is
// its first part, the rest (office, telephones, other) the comment.
TUserInfoRecord infoFromGecos(const QString& gecos)
{
    // "Backup Service,Room 5,,," gives the full name "Backup Service" and the comment "Room 5";
    // the empty fields at the end disappear with their commas.
    TUserInfoRecord info;
    const qsizetype comma = gecos.indexOf(QLatin1Char(','));
    info.fFullName = (comma < 0 ? gecos : gecos.left(comma)).trimmed();
    if (comma >= 0) {
        QString rest = gecos.mid(comma + 1);
        while (rest.endsWith(QLatin1Char(',')))
            rest.chop(1);
        info.fComment = rest.trimmed();
    }
    return info;
}

// ---------------------------------------------------------------------------
// Names

QString hostName()
{
    // Zeroed and passed one byte short, so the text ends with a null even when the host name was
    // cut.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buf);
}

// True when the domain part names this computer (its full or short name).
bool isThisComputer(const QString& domain)
{
    // On a host called "srv.example.org", both "SRV" and "srv.example.org" name this computer.
    const QString host = hostName();
    return domain.compare(host, Qt::CaseInsensitive) == 0 ||
           domain.compare(host.section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive) == 0;
}

QString unquote(QString s)
{
    s = s.trimmed();
    // The size test keeps a lone quotation mark from counting as both the opening and the closing
    // one.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

// "domain\user" at the first backslash outside double quotes; without one
// the domain is empty.
void splitAccount(const QString& name, QString& domain, QString& user)
{
    // Quotes hide backslashes: "a\b"\c with the first part quoted gives the domain a\b and the
    // user c.
    bool quoted = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (name[i] == QLatin1Char('\\') && !quoted) {
            domain = unquote(name.left(i));
            user = unquote(name.mid(i + 1));
            return;
        }
    }
    domain.clear();
    user = unquote(name);
}

// Wildcard match of a whole name: "*" any run, "?" one character, letters in
// any case; every other character stands for itself.
bool matchesSpec(const QString& name, const QString& pattern)
{
    const QString n = name.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    // star is the place of the last "*" met in the pattern, -1 before the first; mark is where the
    // name goes on behind the run that star covers.
    qsizetype ni = 0, pi = 0, star = -1, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == QLatin1Char('?') || p[pi] == n[ni])) {
            ++ni;
            ++pi;
        } else if (pi < p.size() && p[pi] == QLatin1Char('*')) {
            star = pi++;
            mark = ni;
        } else if (star >= 0) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // For "admins" and "a*ns", mark moves from 1 to 4, where "ns" fits. Going back to the
            // last star is enough, as an earlier one could gain nothing by a longer run.
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // Stars left at the end match an empty run, so "adm*" accepts "adm".
    while (pi < p.size() && p[pi] == QLatin1Char('*'))
        ++pi;
    return pi == p.size();
}

// ---------------------------------------------------------------------------
// The account directory

bool directorySearch(const TDirectorySettings& settings, const QString& base, TDirectorySearch::TScope scope,
                     const QString& filter, const QStringList& attributes, QList<TDirectoryRow>& rows)
{
    // False means the search failed, and a warning is written. True may still come with no rows,
    // so callers that need a hit test for that too.
    QString error;
    if (TDirectorySearch::Search(settings, base, scope, filter, attributes, rows, error))
        return true;
    TCommonMessageManager::WriteWarning("Directory search %s failed: %s", {filter, error}, category);
    return false;
}

QString accountFilter(const TDirectorySettings& settings, const QString& account)
{
    // The account goes in as an argument of BuildFilter, not by joining strings, so that its
    // special characters are escaped.
    return TDirectorySearch::BuildFilter(
        QLatin1Char('(') + settings.AccountAttribute + QStringLiteral("=%s)"), {account});
}

bool directoryNameForSid(const TSid& sid, QString& name)
{
    const TDirectorySettings settings = TDirectorySearch::Settings();
    if (!settings.IsConfigured())
        return false;
    QList<TDirectoryRow> rows;
    // The identifier is compared in its binary form, with its bytes escaped for the filter text.
    const QString filter =
        QStringLiteral("(objectSid=") + TDirectorySearch::EscapeFilterBytes(sid.ToBinary()) + ')';
    if (!directorySearch(settings, settings.BaseDN, TDirectorySearch::dsSubtree, filter,
                         {settings.AccountAttribute, QStringLiteral("cn")}, rows) ||
        rows.isEmpty())
        return false;
    // The account attribute comes first and the common name stands in for it; an entry with
    // neither counts as not found.
    name = rows.first().Text(settings.AccountAttribute);
    if (name.isEmpty())
        name = rows.first().Text(QStringLiteral("cn"));
    return !name.isEmpty();
}

bool directorySidForName(const QString& account, TSid& sid)
{
    const TDirectorySettings settings = TDirectorySearch::Settings();
    if (!settings.IsConfigured())
        return false;
    QList<TDirectoryRow> rows;
    if (!directorySearch(settings, settings.BaseDN, TDirectorySearch::dsSubtree,
                         accountFilter(settings, account), {QStringLiteral("objectSid")}, rows))
        return false;
    // Rows without a readable identifier are passed over, and the first usable one decides. The
    // attribute was requested as "objectSid", but its values are looked up under the lower-case
    // name.
    for (const TDirectoryRow& row : rows) {
        const QList<QByteArray> values = row.Values.value(QStringLiteral("objectsid"));
        if (!values.isEmpty() && TSid::FromBinary(values.first(), sid))
            return true;
    }
    return false;
}

bool directoryUserInfo(const QString& account, TUserInfoRecord& info)
{
    const TDirectorySettings settings = TDirectorySearch::Settings();
    if (!settings.IsConfigured())
        return false;
    QList<TDirectoryRow> rows;
    if (!directorySearch(
            settings, settings.BaseDN, TDirectorySearch::dsSubtree, accountFilter(settings, account),
            {QStringLiteral("displayName"), QStringLiteral("cn"), QStringLiteral("description")}, rows) ||
        rows.isEmpty())
        return false;
    const TDirectoryRow& row = rows.first();
    // The display name is preferred and the common name fills in when it is empty. info is not
    // touched when the search fails or finds nothing.
    info.fFullName = row.Text(QStringLiteral("displayName"));
    if (info.fFullName.isEmpty())
        info.fFullName = row.Text(QStringLiteral("cn"));
    info.fComment = row.Text(QStringLiteral("description"));
    return true;
}

QStringList directoryGroupsOf(const QString& account)
{
    // Does not test whether a directory is configured; GetAllGroups does so before calling.
    const TDirectorySettings settings = TDirectorySearch::Settings();
    QList<TDirectoryRow> rows;
    if (!directorySearch(settings, settings.BaseDN, TDirectorySearch::dsSubtree,
                         accountFilter(settings, account), {QStringLiteral("memberOf")}, rows) ||
        rows.isEmpty())
        return {};
    const QStringList attributes = {settings.AccountAttribute, QStringLiteral("cn"),
                                    QStringLiteral("memberOf")};
    return TUserGroupCache::CollectGroups(
        rows.first().Texts(QStringLiteral("memberOf")),
        [&](const QString& dn, TUserGroupCache::TGroupEntry& entry) {
            // Reads one group by its distinguished name: a base search looks at that entry alone,
            // and the filter accepts any object class. Answering false leaves the group out and
            // does not follow its own memberships.
            QList<TDirectoryRow> group;
            if (!directorySearch(settings, dn, TDirectorySearch::dsBase, QStringLiteral("(objectClass=*)"),
                                 attributes, group) ||
                group.isEmpty())
                return false;
            entry.Name = group.first().Text(settings.AccountAttribute);
            if (entry.Name.isEmpty())
                entry.Name = group.first().Text(QStringLiteral("cn"));
            entry.MemberOf = group.first().Texts(QStringLiteral("memberOf"));
            return !entry.Name.isEmpty();
        });
}

// ---------------------------------------------------------------------------
// Acting as another user

struct ThreadIdentity {
    // True between a successful LogOn and LogOff; the other fields hold the thread's own identity
    // only then.
    bool Active = false;
    uid_t FsUid = 0;
    gid_t FsGid = 0;
    std::vector<gid_t> Groups;
};
thread_local ThreadIdentity savedIdentity;

uid_t currentFsUid()
{
    // -1 is no valid id, so nothing changes, and the call returns the id in force. There is no
    // separate call that only reads it.
    return uid_t(setfsuid(uid_t(-1)));
}
gid_t currentFsGid()
{
    return gid_t(setfsgid(gid_t(-1)));
}

// The raw call changes the calling thread's groups only; the library's
// wrapper would change them for every thread of the process.
bool setThreadGroups(const std::vector<gid_t>& groups)
{
    return syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
}

// Sets the thread's file-system identity; false (and nothing changed) when
// the process may not.
bool setThreadIdentity(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
{
    const uid_t oldUid = currentFsUid();
    const gid_t oldGid = currentFsGid();
    // The first call only counts the groups; a failure gives -1, which max turns into an empty
    // list.
    std::vector<gid_t> oldGroups(size_t(std::max(getgroups(0, nullptr), 0)));
    getgroups(int(oldGroups.size()), oldGroups.data());
    // Groups go first: when the process may not set them, nothing has changed yet and there is
    // nothing to undo.
    if (!setThreadGroups(groups))
        return false;
    // Neither call reports failure, so the test below reads both ids back. If one did not take,
    // the ids and then the groups are put back.
    setfsgid(gid);
    setfsuid(uid);
    if (currentFsGid() == gid && currentFsUid() == uid)
        return true;
    setfsuid(oldUid);
    setfsgid(oldGid);
    setThreadGroups(oldGroups);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------

quint32 TSecurity::GetLastError()
{
    return lastError;
}

void TSecurity::SetLastError(quint32 code)
{
    lastError = code;
}

bool TSecurity::IsLoggedOnUserInGroup(const QString& pGroupName)
{
    return TUser::IsLoggedOnInGroup(pGroupName);
}

// ---------------------------------------------------------------------------

TSidCache::TSidCache() : TThreadSafeCache<TSid, QString>(TSidEqualityComparer::GetInstance()) {}

// Searches the cache backwards, from name to identifier, by walking its keys. The name must match
// in letter case as well. Nothing outside the cache is asked, and pSid is a fresh TSid when there
// is no match.
bool TSidCache::LookupAccountSid(const QString& pName, TSid& pSid)
{
    pSid = TSid();
    bool found = false;
    auto keys = GetEnumerator();
    while (keys->MoveNext()) {
        const TSid key = keys->GetCurrent();
        QString name;
        // The entry may have gone since the keys were listed, so a failed read is skipped.
        if (!TryGetValue(key, name) || name != pName)
            continue;
        // A match that is no Unix group wins at once. A group is only remembered, the first one
        // found, because a user of the same name may follow later in the walk.
        if (!key.IsUnixGroup()) {
            pSid = key;
            return true;
        }
        if (!found) {
            pSid = key;
            found = true;
        }
    }
    return found;
}

TUserCache::TUserCache()
    : TThreadSafeCache<QString, TUserInfoRecord>(TCaseInSensitiveStringComparer::GetInstance())
{
    Lifetime = 300000;
}

TUserCache& TUserCache::GetInstance()
{
    // Built on first use and shared by the whole process; the language makes this creation happen
    // once even when threads race.
    static TUserCache instance;
    return instance;
}

TUserTokenCache::TUserTokenCache() = default;

TUserTokenCache& TUserTokenCache::GetInstance()
{
    static TUserTokenCache instance;
    return instance;
}

// Makes a cache key that depends on the password without containing it: user name, separator, then
// a keyed SHA-256 digest in hex. Another password gives another key, so it misses the cache and
// SupplyUser checks it anew.
QString TUserTokenCache::CredentialKey(const QString& pUserName, const QString& pPassword)
{
    // Drawn at random once per process, so the same credentials give different keys in another
    // run.
    static const QByteArray secret = [] {
        QByteArray key(32, '\0');
        // fillRange counts 32-bit words: 32 bytes are 8 words.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), key.size() / 4);
        return key;
    }();
    // The null between the parts keeps "ab" with "c" apart from "a" with "bc", which would
    // otherwise give the same bytes.
    QByteArray data = pUserName.toUtf8() + '\0' + pPassword.toUtf8();
    const QByteArray mac = QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
    // Overwrites the plain password in this array as soon as the digest is made.
    data.fill('\0');
    return pUserName + QChar(0x1F) + QString::fromLatin1(mac.toHex());
}

QString TUserTokenCache::UserNameOfKey(const QString& pKey)
{
    // Splits at the last separator: the hex digest holds none, so a user name that contains one
    // stays whole.
    return pKey.left(pKey.lastIndexOf(QChar(0x1F)));
}

TUserGroupCache::TUserGroupCache()
{
    Lifetime = 3600000;
}

TUserGroupCache& TUserGroupCache::GetInstance()
{
    static TUserGroupCache instance;
    return instance;
}

// Gives the user's group names, from the cache if present. A null pointer means that a name
// qualified with this computer was given, and such names are not cached. An unknown user gives an
// empty list, so callers must tell the two apart.
std::shared_ptr<const QStringList> TUserGroupCache::GetAllGroups(const QString& pUsername)
{
    TUserGroupCache& cache = GetInstance();
    std::shared_ptr<const QStringList> list;
    if (cache.TryGetValue(pUsername, list))
        return list;
    QString domain, user;
    const bool qualified = pUsername.contains(QLatin1Char('\\'));
    if (qualified) {
        domain = pUsername.section(QLatin1Char('\\'), 0, 0);
        // Everything behind the first backslash, further backslashes included.
        user = pUsername.section(QLatin1Char('\\'), 1);
        if (isThisComputer(domain))
            return nullptr;
    } else {
        user = pUsername;
    }
    auto groups = std::make_shared<QStringList>();
    // A configured directory is the one source used. Without it, the local databases serve plain
    // names, and a name with a foreign domain gets an empty list.
    if (TDirectorySearch::Settings().IsConfigured()) {
        *groups = directoryGroupsOf(user);
    } else if (!qualified) {
        PasswdEntry entry;
        if (userByName(user, entry) == WinError::SUCCESS) {
            for (const gid_t gid : groupIdsOf(entry)) {
                QString name;
                // Groups without a name are left out, and a name shared by several group ids
                // appears once.
                if (groupByGid(gid, name) == WinError::SUCCESS && !groups->contains(name))
                    groups->append(name);
            }
        }
    }
    list = std::move(groups);
    cache.AddToCache(pUsername, list);
    return list;
}

bool TUserGroupCache::IsUserInGroup(const QString& pUserName, const QString& pGroupName)
{
    const auto groups = GetAllGroups(pUserName);
    if (!groups)
        return false;
    // The group name may be a pattern: "admin*" accepts "Administrators".
    for (const QString& g : *groups) {
        if (matchesSpec(g, pGroupName))
            return true;
    }
    return false;
}

bool TUserGroupCache::IsUserInGroups(const QString& pUserName, const QStringList& pGroupNames)
{
    // One matching group is enough; an empty list of groups answers false.
    for (const QString& g : pGroupNames) {
        if (IsUserInGroup(pUserName, g))
            return true;
    }
    return false;
}

// Follows memberships from group to group, depth first, and returns the names in the order they
// were found. The caller supplies the reading of one group, so this walk knows nothing of the
// directory. If A is a member of B and B of A, starting at A gives A, B and stops.
QStringList TUserGroupCache::CollectGroups(const QStringList& pFirstIds, const TGroupReader& pRead)
{
    QStringList names;
    QSet<QString> seen;
    // A std::function, because the lambda has to call itself.
    std::function<void(const QStringList&)> walk = [&](const QStringList& ids) {
        for (const QString& id : ids) {
            const QString key = id.toLower();
            if (seen.contains(key))
                continue;
            // Marked before reading, so a circle of memberships ends and a group that cannot be
            // read is not tried twice.
            seen.insert(key);
            TGroupEntry entry;
            // A second group with a known name is dropped along with its own memberships.
            if (!pRead(id, entry) || names.contains(entry.Name, Qt::CaseInsensitive))
                continue;
            names.append(entry.Name);
            walk(entry.MemberOf);
        }
    };
    walk(pFirstIds);
    return names;
}

// ---------------------------------------------------------------------------

QString TUser::GetLoggedOnUser()
{
    // Uses the effective user id of the process. LogOn changes only the thread's file-system
    // identity, so this name stays the same while the thread acts as someone else.
    PasswdEntry entry;
    if (userByUid(geteuid(), entry) != WinError::SUCCESS)
        return QString();
    return entry.Name.left(260);
}

bool TUser::IsLoggedOnInGroup(const QString& pGroupName)
{
    return IsInGroup(GetLoggedOnUser(), pGroupName);
}

bool TUser::IsLoggedOnInGroup(const QStringList& pGroupNames)
{
    return IsInGroup(GetLoggedOnUser(), pGroupNames);
}

bool TUser::IsInGroup(const QString& pUserName, const QString& pGroupName)
{
    return TUserGroupCache::IsUserInGroup(pUserName, pGroupName);
}

bool TUser::IsInGroup(const QString& pUserName, const QStringList& pGroupNames)
{
    return TUserGroupCache::IsUserInGroups(pUserName, pGroupNames);
}

void TUser::GetAllGroups(const QString& pUserName, QStringList& pGroups)
{
    // For a null list, pGroups keeps what the caller had in it.
    if (const auto groups = TUserGroupCache::GetAllGroups(pUserName))
        pGroups = *groups;
}

// Works in two searches: the first finds the administrators' group by its identifier, the second
// lists the users whose memberOf names that group. The user is then looked for among their account
// names. Without a directory, or when a search fails, the answer is false.
bool TUser::IsDomainAdmin(const QString& pUserName)
{
    const TDirectorySettings settings = TDirectorySearch::Settings();
    if (!settings.IsConfigured())
        return false;
    QList<TDirectoryRow> rows;
    // The identifier goes in its binary form, which every directory that
    // stores identifiers as octet strings can match.
    TSid administrators;
    TSid::FromString(GetAdministratorsSidString(), administrators);
    const QString groupFilter = QStringLiteral("(&(objectSID=%1)(objectclass=group))")
                                    .arg(TDirectorySearch::EscapeFilterBytes(administrators.ToBinary()));
    if (!directorySearch(settings, settings.BaseDN, TDirectorySearch::dsSubtree, groupFilter,
                         {QStringLiteral("distinguishedName")}, rows) ||
        rows.isEmpty())
        return false;
    QString groupDN = rows.first().Text(QStringLiteral("distinguishedName")).trimmed();
    // Directories that do not deliver the attribute still give the entry's own name with the row.
    if (groupDN.isEmpty())
        groupDN = rows.first().DN;
    // The group's name comes from the directory: it goes into the next filter
    // escaped like any outside text.
    const QString memberFilter =
        TDirectorySearch::BuildFilter(QStringLiteral("(&(memberOf=%s)(objectclass=user))"), {groupDN});
    if (!directorySearch(settings, settings.BaseDN, TDirectorySearch::dsSubtree, memberFilter,
                         {QStringLiteral("sAMAccountName")}, rows))
        return false;
    for (const TDirectoryRow& row : rows) {
        for (const QString& name : row.Texts(QStringLiteral("sAMAccountName"))) {
            // The whole account name is compared, so a pUserName with a domain in front does not
            // match.
            if (name.trimmed().compare(pUserName, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// Fills pUserInfo from the local account's comment field or from the directory. On failure the
// record is reset and the thread's last error is NO_SUCH_USER; a success leaves the last error
// alone.
bool TUser::GetUserInfoFromSystem(const QString& pUserName, TUserInfoRecord& pUserInfo)
{
    pUserInfo.Reset();
    QString domain, account;
    splitAccount(pUserName, domain, account);
    account = pUserName.mid(pUserName.lastIndexOf(QLatin1Char('\\')) + 1);
    // Names without a domain count as local, like those qualified with this computer.
    const bool local = domain.isEmpty() || isThisComputer(domain);
    PasswdEntry entry;
    if (local && userByName(account, entry) == WinError::SUCCESS) {
        pUserInfo = infoFromGecos(entry.Gecos);
        return true;
    }
    // A local name not found in the databases gets a second chance if a directory is configured; a
    // name of another domain goes straight there.
    if ((!local || TDirectorySearch::Settings().IsConfigured()) && directoryUserInfo(account, pUserInfo))
        return true;
    TSecurity::SetLastError(WinError::NO_SUCH_USER);
    pUserInfo.Reset();
    return false;
}

// Full name and comment share one cached record, so asking for both costs one lookup.
static TUserInfoRecord cachedUserInfo(const QString& pUserName)
{
    TUserCache& cache = TUserCache::GetInstance();
    TUserInfoRecord info;
    if (cache.TryGetValue(pUserName, info))
        return info;
    // A failed lookup is kept like a success: the cache's short lifetime
    // bounds how long it stands.
    TUser::GetUserInfoFromSystem(pUserName, info);
    cache.AddToCache(pUserName, info);
    return info;
}

QString TUser::GetUserFullName(const QString& pUserName)
{
    return cachedUserInfo(pUserName).fFullName;
}

QString TUser::GetUserComment(const QString& pUserName)
{
    return cachedUserInfo(pUserName).fComment;
}

QString TUser::GetUserExtendedInfo(const QString& pUserName, TExtendedUserInfo pInfo)
{
    // Refused before any lookup, so a wrong selector raises even for an unknown user.
    if (pInfo != uiFullName && pInfo != uiComment)
        throw EInvalidArgumentValue(QStringLiteral("GetUserExtendedInfo(TExtendedUserInfo)"),
                                    QString::number(int(pInfo)), QString());
    TUserInfoRecord info;
    PasswdEntry entry;
    // Looks the name up whole, without splitting off a domain, and goes past the user cache.
    if (userByName(pUserName, entry) == WinError::SUCCESS) {
        info = infoFromGecos(entry.Gecos);
    } else if (!directoryUserInfo(pUserName, info)) {
        TSecurity::SetLastError(WinError::NO_SUCH_USER);
        return QString();
    }
    return pInfo == uiFullName ? info.fFullName : info.fComment;
}

// Checks the credentials and hands out a token with the user's ids and groups. The domain part is
// split off but takes no part in the check. On any failure pUserToken is empty, and nothing is
// cached, so the next call asks again.
quint32 TUser::SupplyUser(const QString& pUserName, const QString& pPassword, TUserTokenPtr& pUserToken)
{
    pUserToken.reset();
    TUserTokenCache& cache = TUserTokenCache::GetInstance();
    const QString key = TUserTokenCache::CredentialKey(pUserName, pPassword);
    TUserTokenPtr token;
    // The key covers the password, so a hit means these credentials were accepted before; the
    // password is not checked again.
    if (cache.TryGetValue(key, token) && token) {
        pUserToken = token;
        return WinError::SUCCESS;
    }
    QString domain, user;
    splitAccount(pUserName, domain, user);
    QString reason;
    // The reason for a refusal goes to the debug log only; the caller gets LOGON_FAILURE for
    // whatever was wrong.
    const TPamAuthentication::TResult result = TPamAuthentication::CheckPassword(user, pPassword, reason);
    if (result != TPamAuthentication::paOk) {
        TCommonMessageManager::WriteDebug("Log-on of %s refused: %s", {pUserName, reason}, category);
        return WinError::LOGON_FAILURE;
    }
    PasswdEntry entry;
    const quint32 rc = userByName(user, entry);
    // A password can be right for an account that the local databases do not know. Without user
    // and group ids there is nothing to act as, so this too is a failed log-on; other lookup
    // errors keep their own code.
    if (rc != WinError::SUCCESS) {
        TCommonMessageManager::WriteDebug("Log-on of %s: the account has no local identity", {pUserName},
                                          category);
        return rc == WinError::NONE_MAPPED ? WinError::LOGON_FAILURE : rc;
    }
    auto made = std::make_shared<TUserToken>();
    // The name as the account database spells it, not as it was typed.
    made->UserName = entry.Name;
    made->Uid = entry.Uid;
    made->Gid = entry.Gid;
    made->Groups = groupIdsOf(entry);
    pUserToken = made;
    cache.AddToCache(key, pUserToken);
    return WinError::SUCCESS;
}

quint32 TUser::SupplyUser(const QString& pUserName, const QString& pPassword)
{
    TUserTokenPtr token;
    return SupplyUser(pUserName, pPassword, token);
}

quint32 TUser::LogOn(const TUserTokenPtr& pUserToken, bool pRequestBackupPrivilege)
{
    if (!pUserToken)
        return WinError::INVALID_HANDLE;
    // Works on a copy. If the thread already acts as another user, the first saved identity is
    // kept: after LogOn as B and then as C, LogOff returns to the thread's own identity, not to B.
    ThreadIdentity own = savedIdentity;
    if (!own.Active) {
        own.FsUid = currentFsUid();
        own.FsGid = currentFsGid();
        // getgroups with size 0 only counts; the second call fills the array.
        own.Groups.resize(size_t(std::max(getgroups(0, nullptr), 0)));
        getgroups(int(own.Groups.size()), own.Groups.data());
        own.Active = true;
    }
    if (!setThreadIdentity(pUserToken->Uid, pUserToken->Gid, pUserToken->Groups)) {
        TCommonMessageManager::WriteDebug("Cannot act as %s: the process may not change its identity",
                                          {pUserToken->UserName}, category);
        return WinError::ACCESS_DENIED;
    }
    // Stored after the change succeeded, so a refused LogOn leaves no false state for LogOff.
    savedIdentity = own;
    // Leaving uid 0 clears the file-system capabilities of the thread; the
    // backup privilege is raised again from the permitted set (errors ignored).
    if (pRequestBackupPrivilege)
        TPrivilege::GetPrivilege(TPrivilege::SE_BACKUP_NAME);
    return WinError::SUCCESS;
}

quint32 TUser::LogOn(bool pRequestBackupPrivilege)
{
    TUserTokenCache& cache = TUserTokenCache::GetInstance();
    // The answer when the cache holds no token; otherwise the code of the last attempt is
    // returned.
    quint32 result = WinError::INVALID_HANDLE;
    auto keys = cache.GetEnumerator();
    while (keys->MoveNext()) {
        TUserTokenPtr token;
        if (!cache.TryGetValue(keys->GetCurrent(), token) || !token)
            continue;
        result = LogOn(token, pRequestBackupPrivilege);
        if (result == WinError::SUCCESS)
            break;
    }
    return result;
}

// Without an earlier LogOn on this thread there is nothing to restore, which counts as success.
// When the identity cannot be set back, the saved one is kept, so the call can be repeated.
quint32 TUser::LogOff()
{
    if (!savedIdentity.Active)
        return WinError::SUCCESS;
    if (!setThreadIdentity(savedIdentity.FsUid, savedIdentity.FsGid, savedIdentity.Groups))
        return WinError::ACCESS_DENIED;
    savedIdentity = ThreadIdentity();
    return WinError::SUCCESS;
}

// ---------------------------------------------------------------------------

TSidCache& TSID2Username::GetCache()
{
    static TSidCache instance;
    return instance;
}

QString TSID2Username::GetSidAsString(const TSid& pSID)
{
    return pSID.ToString();
}

// The returned text may be a name, the identifier as text when nobody knows it, or a system error
// message. Only GetLastError tells which. An invalid identifier gives an empty text and
// INVALID_PARAMETER.
QString TSID2Username::GetUserNameFromSystem(const TSid& aSID, const QString& SystemName)
{
    Q_UNUSED(SystemName);
    if (!aSID.IsValid()) {
        TSecurity::SetLastError(WinError::INVALID_PARAMETER);
        return QString();
    }
    QString name;
    quint32 rc = WinError::NONE_MAPPED;
    uid_t uid = 0;
    gid_t gid = 0;
    // Identifiers that stand for Unix ids are resolved in the local databases alone; the directory
    // is asked for the others.
    if (aSID.IsUnixUser(&uid)) {
        PasswdEntry entry;
        rc = userByUid(uid, entry);
        name = entry.Name;
    } else if (aSID.IsUnixGroup(&gid)) {
        rc = groupByGid(gid, name);
    } else if (directoryNameForSid(aSID, name)) {
        rc = WinError::SUCCESS;
    }
    TSecurity::SetLastError(rc);
    if (rc == WinError::SUCCESS)
        return name;
    if (rc == WinError::NONE_MAPPED)
        return aSID.ToString();
    return SysErrorMessage(rc);
}

QString TSID2Username::GetUserNameFromCache(const TSid& aSID, const QString& FilePath)
{
    TSidCache& cache = GetCache();
    QString name;
    if (cache.TryGetValue(aSID, name)) {
        TSecurity::SetLastError(WinError::SUCCESS);
        return name;
    }
    // Accounts of network paths are looked up like local ones: in this
    // machine's databases and the directory, so the path chooses nothing.
    Q_UNUSED(FilePath);
    name = GetUserNameFromSystem(aSID);
    const quint32 rc = TSecurity::GetLastError();
    // The text shown for an unknown identifier is cached like a name, which saves repeated
    // searches. Invalid identifiers are not stored.
    if (rc != WinError::INVALID_PARAMETER)
        cache.AddToCache(aSID, name);
    // Set once more after the cache call, so the caller reads the code of the lookup itself.
    TSecurity::SetLastError(rc);
    return name;
}

// Asks the cache alone: a name not translated before gives a default TSid, and no search is
// started.
TSid TSID2Username::GetSidForUserNameFromCache(const QString& pUserName)
{
    TSid sid;
    GetCache().LookupAccountSid(pUserName, sid);
    return sid;
}

// ---------------------------------------------------------------------------

TSid GetProcessUserSid()
{
    // Follows the effective user id of the process, so it does not change when a thread logs on as
    // another user.
    return TSid::ForUid(geteuid());
}

bool StringToSid(const QString& text, TSid& sid)
{
    return TSid::FromString(text, sid);
}

QString SidToUserName(const TSid& sid)
{
    return TSID2Username::GetUserNameFromCache(sid);
}

// Translates a name in steps: cache, local users, cached or local groups, directory, and last the
// text of an identifier. A step is tried only while the name counts as unknown; another error,
// such as a failed database access, ends the search and is reported. On failure sid is reset and
// the code is left for GetLastError.
bool GetSidForUserName(const QString& name, TSid& sid)
{
    // A cached group of that name answers only when no user has it: users and
    // groups have names of their own here, and the user comes first.
    const TSid cached = TSID2Username::GetSidForUserNameFromCache(name);
    // The cache is asked with the full name as given, while results are stored without the domain.
    // sid already holds a cached group here, and the branch below that accepts that group relies
    // on it.
    sid = cached;
    if (cached.IsValid() && !cached.IsUnixGroup()) {
        TSecurity::SetLastError(WinError::SUCCESS);
        return true;
    }
    QString domain, account;
    splitAccount(name, domain, account);
    quint32 rc = WinError::NONE_MAPPED;
    if (domain.isEmpty() || isThisComputer(domain)) {
        PasswdEntry entry;
        gid_t gid = 0;
        // A user replaces a cached group of the same name. If no such user exists, the cached
        // group stands, and without one the group database is asked.
        rc = userByName(account, entry);
        if (rc == WinError::SUCCESS)
            sid = TSid::ForUid(entry.Uid);
        else if (rc == WinError::NONE_MAPPED && cached.IsValid())
            rc = WinError::SUCCESS;
        else if (rc == WinError::NONE_MAPPED && (rc = groupByName(account, gid)) == WinError::SUCCESS)
            sid = TSid::ForGid(gid);
    }
    // Also reached with a name of another domain, for which the local databases were skipped. Only
    // the account part is searched.
    if (rc == WinError::NONE_MAPPED && directorySidForName(account, sid))
        rc = WinError::SUCCESS;
    if (rc == WinError::SUCCESS) {
        // Kept under the name the forward translation shows (no domain).
        TSID2Username::GetCache().AddToCache(sid, account);
        TSecurity::SetLastError(rc);
        return true;
    }
    // Drops a cached group that may still be in sid, so a failure does not hand it out.
    sid = TSid();
    // An identifier nobody knows, given as its text, converts as such; it is
    // not cached as a name, so its translation stays what the system says.
    if (rc == WinError::NONE_MAPPED && name.startsWith(QLatin1String("S-1"), Qt::CaseInsensitive)) {
        // "S-1-5-32-544" is taken as it stands, without asking whether an account belongs to it.
        if (TSid::FromString(name, sid)) {
            TSecurity::SetLastError(WinError::SUCCESS);
            return true;
        }
        TCommonMessageManager::WriteDebug("%s is no valid security identifier", {name}, category);
    }
    TSecurity::SetLastError(rc);
    return false;
}
