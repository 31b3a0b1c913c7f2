#pragma once

#include "Sid.h"
#include "ThreadSafeCache.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <vector>

// Accounts: names behind security identifiers (the owner column of every
// scanned file), identifiers behind names, groups of users, full names, and
// logging a user on with a password to act as that user while scanning.
//
// Local users and groups come from the system's account databases (NSS);
// domain accounts from the account directory when one is configured
// (TDirectorySearch). Names are shown without their domain; an identifier
// that cannot be translated shows as its "S-1-..." text. Every answer that
// costs a lookup is cached with a fixed lifetime, so a scan asks once per
// owner, not once per file.

struct TUserInfoRecord {
    QString fFullName;
    QString fComment;
    void Reset()
    {
        fFullName.clear();
        fComment.clear();
    }
    bool operator==(const TUserInfoRecord& other) const = default;
};

enum TExtendedUserInfo { uiFullName, uiComment };

// What logging a user on yields: the identity a thread takes on to act as
// that user on the file system.
struct TUserToken {
    QString UserName;
    uid_t Uid = uid_t(-1);
    gid_t Gid = gid_t(-1);
    std::vector<gid_t> Groups; // supplementary groups, the primary one included
};
using TUserTokenPtr = std::shared_ptr<const TUserToken>;

// The security layer's own last error of the calling thread (Windows
// numbering), set where the operations below say so.
class TSecurity {
public:
    TSecurity() = delete;
    static quint32 GetLastError();
    static void SetLastError(quint32 code);
    static bool IsLoggedOnUserInGroup(const QString& pGroupName);
};

// Identifier to account name (24 hours).
class TSidCache : public TThreadSafeCache<TSid, QString> {
public:
    TSidCache();
    // The valid identifier cached with this name; a user's identifier wins
    // over a group's of the same name (local users and groups have names of
    // their own, "root" is both).
    bool LookupAccountSid(const QString& pName, TSid& pSid);
};

// Account name (any case) to full name and comment (5 minutes).
class TUserCache : public TThreadSafeCache<QString, TUserInfoRecord> {
public:
    TUserCache();
    static TUserCache& GetInstance();
};

// Log-on tokens (24 hours), keyed by the account name and a salted hash of
// the password (see CredentialKey): a token is only handed out again for the
// same name with the same password, and no password is kept.
class TUserTokenCache : public TThreadSafeCache<QString, TUserTokenPtr> {
public:
    TUserTokenCache();
    static TUserTokenCache& GetInstance();
    // The name, a separator and a keyed hash of the password under a random
    // key made when the process starts.
    static QString CredentialKey(const QString& pUserName, const QString& pPassword);
    // The account name part of a key.
    static QString UserNameOfKey(const QString& pKey);
};

// Group names of a user (1 hour), the groups of groups included.
class TUserGroupCache : public TThreadSafeCache<QString, std::shared_ptr<const QStringList>> {
public:
    TUserGroupCache();
    static TUserGroupCache& GetInstance();

    // The user's groups, or null. "host\user" with this computer's name gives
    // null and caches nothing (local accounts have no directory groups); a
    // bare name gives the directory groups when a directory is configured,
    // else the local groups of the account.
    static std::shared_ptr<const QStringList> GetAllGroups(const QString& pUsername);
    // True when a group name of the user matches the pattern ("*" and "?",
    // any case).
    static bool IsUserInGroup(const QString& pUserName, const QString& pGroupName);
    static bool IsUserInGroups(const QString& pUserName, const QStringList& pGroupNames);

    // A group as the directory describes it: its name and the groups it is a
    // member of (by identifier).
    struct TGroupEntry {
        QString Name;
        QStringList MemberOf;
    };
    using TGroupReader = std::function<bool(const QString& pId, TGroupEntry& pEntry)>;
    // Depth first from the given groups: each group's name, then its own
    // groups. A group met again is neither listed nor followed again, so
    // groups nested into themselves end the walk.
    static QStringList CollectGroups(const QStringList& pFirstIds, const TGroupReader& pRead);
};

class TUser {
public:
    TUser() = delete;

    // The name of the process user, without domain.
    static QString GetLoggedOnUser();
    static bool IsLoggedOnInGroup(const QString& pGroupName);
    static bool IsLoggedOnInGroup(const QStringList& pGroupNames);
    static bool IsInGroup(const QString& pUserName, const QString& pGroupName);
    static bool IsInGroup(const QString& pUserName, const QStringList& pGroupNames);
    static void GetAllGroups(const QString& pUserName, QStringList& pGroups);
    // True when the directory lists the user among the members of the
    // administrators group; false without a directory or on any error.
    static bool IsDomainAdmin(const QString& pUserName);

    static bool GetUserInfoFromSystem(const QString& pUserName, TUserInfoRecord& pUserInfo);
    static QString GetUserFullName(const QString& pUserName);
    static QString GetUserComment(const QString& pUserName);
    // Uncached; the name exactly as given. Raises EInvalidArgumentValue for a
    // value outside the enumeration.
    static QString GetUserExtendedInfo(const QString& pUserName, TExtendedUserInfo pInfo);

    // Checks the password and keeps the token; 0 or the error number (1326
    // wrong name or password). The token is null on failure.
    static quint32 SupplyUser(const QString& pUserName, const QString& pPassword, TUserTokenPtr& pUserToken);
    static quint32 SupplyUser(const QString& pUserName, const QString& pPassword);
    // The calling thread acts on the file system as the token's user (its
    // file-system ids and groups) until LogOff; with the backup privilege it
    // may also read what that user cannot. 0, 6 for no token, 5 when this
    // process may not change its identity (not root).
    static quint32 LogOn(const TUserTokenPtr& pUserToken, bool pRequestBackupPrivilege);
    // Tries the cached tokens until one works; 6 when there is none.
    static quint32 LogOn(bool pRequestBackupPrivilege);
    // Back to the thread's own identity; 0 on success.
    static quint32 LogOff();
};

class TSID2Username {
public:
    TSID2Username() = delete;

    static TSidCache& GetCache();
    static QString GetSidAsString(const TSid& pSID);
    // The account name (no domain). An identifier nobody knows gives its
    // "S-1-..." text with 1332 (none mapped) as the last error, an invalid one
    // empty text with 87; other failures give the error's text. The system
    // name is accepted for callers that know where a file lives; accounts are
    // looked up in this machine's databases and the directory either way.
    static QString GetUserNameFromSystem(const TSid& aSID, const QString& SystemName = QString());
    // Cached translation; the path names the file whose owner is asked for
    // (accounts of network paths are looked up like local ones).
    static QString GetUserNameFromCache(const TSid& aSID, const QString& FilePath = QString());
    // The cached identifier of the name, or an invalid identifier.
    static TSid GetSidForUserNameFromCache(const QString& pUserName);
};

// The process user's identifier (effective uid).
TSid GetProcessUserSid();
bool StringToSid(const QString& text, TSid& sid);
QString SidToUserName(const TSid& sid);
// The identifier of a user (first) or group name, "domain\name" accepted;
// an unknown name that is an "S-1-..." text converts as such. False with the
// last error set when neither works.
bool GetSidForUserName(const QString& name, TSid& sid);
inline TSid DuplicateSid(const TSid& sid)
{
    return sid;
}
inline bool SidEquals(const TSid& a, const TSid& b)
{
    return a.IsValid() && a == b;
}
inline void ReleaseSid(TSid& sid)
{
    sid = TSid();
}
inline QString GetAdministratorsSidString()
{
    return QStringLiteral("S-1-5-32-544");
}
