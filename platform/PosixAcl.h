#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// The POSIX ACLs of a file or folder (libacl): the access ACL with every
// entry already limited by the mask, and a folder's default ACL.
namespace PosixAcl {

enum TTag { tagOwner, tagUser, tagOwningGroup, tagGroup, tagOther };

// Permission bits as in a mode: 4 read, 2 write, 1 execute.
struct TEntry {
    TTag Tag = tagOther;
    // The uid or gid of named users and groups; the owner's uid and the
    // owning group's gid for those two.
    quint32 Id = 0;
    int Permissions = 0;
    bool operator==(const TEntry&) const = default;
};

struct TAcls {
    uid_t Owner = 0;
    gid_t Group = 0;
    bool IsFolder = false;
    QList<TEntry> Access;
    QList<TEntry> Default; // folders only; empty when none is set
};

// Reads the ACLs (the mode's three entries where the file system has no
// ACLs). Returns 0 or the system error number.
quint32 Read(const QString& pPath, TAcls& pAcls);
// Writes the access ACL (and a folder's default ACL; an empty list removes
// it), with the mask computed from the entries. Missing owner, owning-group
// and other entries get no permissions. Where the file system has no ACLs
// only the three mode entries are written (named entries are dropped).
// Links are not followed. Returns 0 or the system error number.
quint32 Write(const QString& pPath, const TAcls& pAcls);

} // namespace PosixAcl
