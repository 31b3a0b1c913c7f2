#pragma once

#include "Sid.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// The permissions of files and folders as an editable list of entries,
// shown as short permission texts ("Administrators: full   Users: +r+x   ").
// Here the list is the POSIX access ACL (entries limited by the mask): the
// owner, the owning group, named users and groups as their SIDs, "other" as
// Everyone; r, w and x are the rights 0x120089, 0x120116 and 0x1200A0, the
// owner's entry adds 0x0D0040 (so owner rwx is "full"). A folder's default
// ACL rides along as inherit-only entries and stays out of texts.

enum TAccessElementType { aetAccessAllowed, aetAccessDenied };

// The entry's flag byte.
namespace TInheritanceFlags {
constexpr quint8 hfObjectInheritAce = 0x01;
constexpr quint8 hfContainerInheritAce = 0x02;
constexpr quint8 hfNoPropagateInheritAce = 0x04;
constexpr quint8 hfInheritOnlyAce = 0x08;
constexpr quint8 hfInheritedAce = 0x10;
} // namespace TInheritanceFlags

enum TAclInheritance { aiAll, aiInheritedOnly, aiNonInheritedOnly };
enum TPrivilegeRelation { prEqual, prHigher, prLower, prDifferent };
enum class TAclStringFormat { UnixEnhanced, BitVector };

// The process-wide text format (the options' AclStringFormat).
TAclStringFormat AclStringFormat();
void SetAclStringFormat(TAclStringFormat pFormat);

// The identifier of Everyone (world authority, sub-authority 0).
TSid EveryoneSid();

class TAccessControlElement {
public:
    TAccessControlElement() = default;
    TAccessControlElement(const TSid& pSid, TAccessElementType pType, quint32 pRights,
                          quint8 pInheritance = 0);

    quint8 Inheritance = 0;
    TSid Sid;
    TAccessElementType AccessElementType = aetAccessAllowed;
    quint32 AccessRights = 0;

    // The account name, translated on first request and kept; Everyone for
    // the world identifier.
    const QString& UserName() const;

    bool Equals(const TAccessControlElement& pAce) const;
    TPrivilegeRelation ComparePrivileges(const TAccessControlElement& pCompare) const;
    bool IsInherited() const { return Inheritance & TInheritanceFlags::hfInheritedAce; }
    bool IsInheritOnly() const { return Inheritance & TInheritanceFlags::hfInheritOnlyAce; }
    void SetDirectoryDefaultInheritance() { Inheritance = 0x13; }
    // The name (pName) or the rights text; empty when the filter drops it.
    QString ToString(bool pName, TAclInheritance pInheritance) const;
    QString ToString(TAclInheritance pInheritance, bool pShowAll) const;

private:
    mutable std::optional<QString> fUserName;
};

class TAccessControlList {
public:
    QList<TAccessControlElement> Items;
    // The object has an ACL at all (always, here: the mode is one).
    bool Present = true;

    // The first entry of that name (ignoring case); null when none.
    TAccessControlElement* Find(const QString& pName);
    bool Equals(const TAccessControlList* pOther) const;
    // Adds the foreign entries by account (a user and a group may share a
    // name): new accounts are appended, higher rights replace the own entry,
    // different ones are combined.
    void MergeInto(const TAccessControlList& pForeign);
    // Entries without flags, then entries with flags, then inherited ones;
    // denied before allowed within each group.
    void OrderCanonically();
    // The separator follows every name; empty means the format's default.
    QString ToString(TAclInheritance pShow = aiAll, const QString& pSeparator = QString()) const;
};

// One account's allowed and denied entry within a list (the last of each
// kind, appended with no rights when missing).
class TUserPermission {
public:
    TUserPermission(TAccessControlList& pOwner, const TSid& pSid);
    quint32 AllowedPermissions() const;
    quint32 DeniedPermissions() const;
    // The allowed bits come off the denied mask.
    void SetAllowedPermissions(quint32 pValue);
    // Only bits that are not allowed are denied.
    void SetDeniedPermissions(quint32 pValue);
    // Both masks ORed with the other's; entries left without rights go.
    void Merge(const TUserPermission& pOther);
    const TSid& Sid() const { return fSid; }

private:
    int Index(TAccessElementType pType) const;
    int Ensure(TAccessElementType pType);
    TAccessControlList& fList;
    TSid fSid;
};

// While one lives on this thread, the permission texts asked for one path
// after another read its access list once: a report writing a folder's
// three permission columns reads the folder's list once, not three times.
// Scopes nest (the outermost decides); asking for another path reads that
// one. Only for a report of what is there at one moment: an edit of the
// list inside the scope is not seen.
class TAccessListReuse {
public:
    TAccessListReuse();
    ~TAccessListReuse();
    TAccessListReuse(const TAccessListReuse&) = delete;
    TAccessListReuse& operator=(const TAccessListReuse&) = delete;

private:
    bool fOwner;
};

// The permissions of one file or folder.
class TFileSecurity {
public:
    explicit TFileSecurity(const QString& pFilePath);

    const QString& FilePath() const { return fFilePath; }
    void SetFilePath(const QString& pPath);

    // Account names; "No information" when there is none. Raise EOSError.
    QString GetOwner();
    QString GetGroup();
    // Changes the owner (group) of the file; raises EOSError.
    void SetOwner(const QString& pName);
    void SetGroup(const QString& pName);

    // Read on first request; raises EOSError.
    TAccessControlList& GetAccessControlList();
    // Copies the entries of another list and applies them.
    void SetAccessControlList(const TAccessControlList& pList);
    // Orders the list canonically and writes it: on each account the denied
    // bits come off its allowed bits. An account without uid or gid fails
    // with 1332; links are not written through. Raises EOSError.
    void ApplyAccessControlList();
    bool Equals(TFileSecurity* pObject);
    // The list's text; a failure gives the error's message.
    QString ToString(TAclInheritance pInheritance, const QString& pSeparator = QString());

    static QString GetPermissions(const QString& pFullPath, TAclInheritance pInheritance = aiAll,
                                  const QString& pSeparator = QString());
    // Raises EInvalidArgumentValue for no sources, EOSError when reading or
    // writing fails.
    static void MergePermissions(const QString& pDestinationPath, const QStringList& pSourcePaths);
    static void MergePermissions(const QString& pDestinationPath, const QString& pSourcePath);
    // Grants the rights to the user (the process user when empty): they
    // come out of the user's denied entries and into an allowed one. Raises
    // EOSError for an unknown user; true when the list was written.
    static bool SetUserAccessRights(const QString& pFullPath, quint32 pRights, const QString& pUserName);
    static bool GrandFullAccessPermissions(const QString& pFullPath, const TSid& pUserSid);
    // Everyone gets read, write, execute and delete; with pRecursive on a
    // folder also every file and folder directly inside it (links skipped).
    static bool SetEveryoneRWEDAccessToFileOrFolder(const QString& pFilePath, bool pRecursive,
                                                    bool pInherited);
    static bool CopyAccessControlList(const QString& pSource, const QString& pDestination);

private:
    void ReadOwnerAndGroup();

    QString fFilePath;
    std::optional<TAccessControlList> fList;
    TSid fOwnerSid;
    TSid fGroupSid;
    bool fOwnerRead = false;
};
