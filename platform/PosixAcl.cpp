#include "PosixAcl.h"

#include "FileNames.h"
#include "SysErrors.h"

#include <QFile>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct TAclHandle {
    acl_t Value;
    explicit TAclHandle(acl_t pValue) : Value(pValue) {}
    ~TAclHandle()
    {
        if (Value)
            acl_free(Value);
    }
    TAclHandle(const TAclHandle&) = delete;
};

int Perms(acl_entry_t pEntry)
{
    acl_permset_t set;
    if (acl_get_permset(pEntry, &set) != 0)
        return 0;
    return (acl_get_perm(set, ACL_READ) > 0 ? 4 : 0) | (acl_get_perm(set, ACL_WRITE) > 0 ? 2 : 0) |
           (acl_get_perm(set, ACL_EXECUTE) > 0 ? 1 : 0);
}

QList<PosixAcl::TEntry> Decode(acl_t pAcl, const struct stat& pSt)
{
    using namespace PosixAcl;
    QList<TEntry> entries;
    int mask = 7;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(pAcl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_get_tag_type(entry, &tag);
        if (tag == ACL_MASK)
            mask = Perms(entry);
    }
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(pAcl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_get_tag_type(entry, &tag);
        TEntry e;
        e.Permissions = Perms(entry);
        switch (tag) {
        case ACL_USER_OBJ:
            e.Tag = tagOwner;
            e.Id = pSt.st_uid;
            break;
        case ACL_USER:
        case ACL_GROUP: {
            auto* id = static_cast<id_t*>(acl_get_qualifier(entry));
            e.Tag = tag == ACL_USER ? tagUser : tagGroup;
            e.Id = id ? *id : 0;
            acl_free(id);
            e.Permissions &= mask;
            break;
        }
        case ACL_GROUP_OBJ:
            e.Tag = tagOwningGroup;
            e.Id = pSt.st_gid;
            e.Permissions &= mask;
            break;
        case ACL_OTHER:
            e.Tag = tagOther;
            break;
        default:
            continue;
        }
        entries.append(e);
    }
    return entries;
}

bool Encode(const QList<PosixAcl::TEntry>& pEntries, acl_t& pAcl)
{
    using namespace PosixAcl;
    pAcl = acl_init(int(pEntries.size()) + 4);
    bool hasOwner = false, hasGroup = false, hasOther = false;
    QList<TEntry> all = pEntries;
    for (const TEntry& e : pEntries) {
        hasOwner |= e.Tag == tagOwner;
        hasGroup |= e.Tag == tagOwningGroup;
        hasOther |= e.Tag == tagOther;
    }
    if (!hasOwner)
        all.append({tagOwner, 0, 0});
    if (!hasGroup)
        all.append({tagOwningGroup, 0, 0});
    if (!hasOther)
        all.append({tagOther, 0, 0});
    for (const TEntry& e : all) {
        acl_entry_t entry;
        if (acl_create_entry(&pAcl, &entry) != 0)
            return false;
        static const acl_tag_t tags[] = {ACL_USER_OBJ, ACL_USER, ACL_GROUP_OBJ, ACL_GROUP, ACL_OTHER};
        acl_set_tag_type(entry, tags[e.Tag]);
        if (e.Tag == tagUser || e.Tag == tagGroup) {
            id_t id = e.Id;
            acl_set_qualifier(entry, &id);
        }
        acl_permset_t set;
        acl_get_permset(entry, &set);
        acl_clear_perms(set);
        if (e.Permissions & 4)
            acl_add_perm(set, ACL_READ);
        if (e.Permissions & 2)
            acl_add_perm(set, ACL_WRITE);
        if (e.Permissions & 1)
            acl_add_perm(set, ACL_EXECUTE);
    }
    return acl_calc_mask(&pAcl) == 0 && acl_valid(pAcl) == 0;
}

// The access list a file without an ACL of its own has: its mode.
QList<PosixAcl::TEntry> ModeEntries(const struct stat& pSt)
{
    using namespace PosixAcl;
    return {{tagOwner, pSt.st_uid, int(pSt.st_mode >> 6) & 7},
            {tagOwningGroup, pSt.st_gid, int(pSt.st_mode >> 3) & 7},
            {tagOther, 0, int(pSt.st_mode) & 7}};
}

} // namespace

quint32 PosixAcl::Read(const QString& pPath, TAcls& pAcls)
{
    const QByteArray path = FileNames::Encode(pPath);
    // The path is walked once: a report reads the lists of every folder of a
    // deep tree, and each call by a long path walks all its folders again.
    // The descriptor only names the element (nothing is opened for reading,
    // so devices and pipes are not touched); the lists are read through its
    // short name under /proc. A link is read by its path, as its lists are
    // those of its target.
    struct stat st {};
    const int fd = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 ? ::lstat(path.constData(), &st) != 0 : ::fstat(fd, &st) != 0) {
        const quint32 error = GetLastOSError();
        if (fd >= 0)
            ::close(fd);
        return error;
    }
    const QByteArray shortName = QByteArray("/proc/self/fd/") + QByteArray::number(fd);
    const auto get = [&](acl_type_t pType) {
        if (fd < 0 || S_ISLNK(st.st_mode))
            return acl_get_file(path.constData(), pType);
        acl_t acl = acl_get_file(shortName.constData(), pType);
        // Without /proc mounted the short name is not there.
        if (!acl && errno == ENOENT)
            acl = acl_get_file(path.constData(), pType);
        return acl;
    };
    pAcls = TAcls();
    pAcls.Owner = st.st_uid;
    pAcls.Group = st.st_gid;
    pAcls.IsFolder = S_ISDIR(st.st_mode);
    // Most files carry no ACL of their own: their access list is the mode's
    // three entries and a folder's default list is empty, which the one
    // look-up of each attribute tells without the library's own reading
    // and stat of the file. A link's lists are its target's: read as below.
    const auto missing = [&](const char* pAttribute) {
        ssize_t found = ::getxattr(fd >= 0 ? shortName.constData() : path.constData(), pAttribute, nullptr, 0);
        if (found < 0 && errno == ENOENT && fd >= 0)
            found = ::getxattr(path.constData(), pAttribute, nullptr, 0);
        return found < 0 && errno == ENODATA;
    };
    if (!S_ISLNK(st.st_mode) && missing("system.posix_acl_access") &&
        (!pAcls.IsFolder || missing("system.posix_acl_default"))) {
        if (fd >= 0)
            ::close(fd);
        pAcls.Access = ModeEntries(st);
        return 0;
    }
    TAclHandle access(get(ACL_TYPE_ACCESS));
    const int accessError = errno;
    TAclHandle defaults(access.Value && pAcls.IsFolder ? get(ACL_TYPE_DEFAULT) : nullptr);
    if (fd >= 0)
        ::close(fd);
    if (!access.Value) {
        if (accessError != ENOTSUP) {
            errno = accessError;
            return GetLastOSError();
        }
        pAcls.Access = ModeEntries(st);
        return 0;
    }
    pAcls.Access = Decode(access.Value, st);
    if (defaults.Value)
        pAcls.Default = Decode(defaults.Value, st);
    return 0;
}

quint32 PosixAcl::Write(const QString& pPath, const TAcls& pAcls)
{
    const QByteArray path = FileNames::Encode(pPath);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return GetLastOSError();
    if (S_ISLNK(st.st_mode))
        return WinError::ACCESS_DENIED; // ACLs of links are those of their targets
    acl_t raw = nullptr;
    const bool ok = Encode(pAcls.Access, raw);
    TAclHandle access(raw);
    if (!ok)
        return WinError::INVALID_PARAMETER;
    if (acl_set_file(path.constData(), ACL_TYPE_ACCESS, access.Value) != 0) {
        if (errno != ENOTSUP)
            return GetLastOSError();
        // No ACLs here: the mode carries the three standard entries.
        mode_t mode = st.st_mode & ~mode_t(0777);
        for (const TEntry& e : pAcls.Access) {
            if (e.Tag == tagOwner)
                mode |= mode_t(e.Permissions) << 6;
            else if (e.Tag == tagOwningGroup)
                mode |= mode_t(e.Permissions) << 3;
            else if (e.Tag == tagOther)
                mode |= mode_t(e.Permissions);
        }
        return ::chmod(path.constData(), mode) == 0 ? 0 : GetLastOSError();
    }
    if (!S_ISDIR(st.st_mode))
        return 0;
    if (pAcls.Default.isEmpty())
        return acl_delete_def_file(path.constData()) == 0 || errno == ENOTSUP ? 0 : GetLastOSError();
    acl_t rawDefault = nullptr;
    const bool defaultOk = Encode(pAcls.Default, rawDefault);
    TAclHandle defaults(rawDefault);
    if (!defaultOk)
        return WinError::INVALID_PARAMETER;
    return acl_set_file(path.constData(), ACL_TYPE_DEFAULT, defaults.Value) == 0 ? 0 : GetLastOSError();
}
