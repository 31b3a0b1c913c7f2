/*
 * Presents the POSIX permissions of files and folders as access control lists with SIDs, rights
 * masks and inheritance flags. Decode turns POSIX entries into list elements and Encode turns them
 * back, each account's denied rights taken off its allowed ones. TFileSecurity reads the owner and
 * the list on first use and keeps them; edits to the list stay in memory until
 * ApplyAccessControlList writes them. The texts follow one process-wide format, and within a
 * TAccessListReuse scope GetPermissions keeps the last file's list for the thread.
 */
#include "AccessControl.h"

#include "Exceptions.h"
#include "FileNames.h"
#include "PosixAcl.h"
#include "SysErrors.h"
#include "UserAccounts.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Of the bits 0x01, 0x02 and 0x20, which PermissionsOf tests, each of these three masks has
// exactly one. That lets r, w and x survive the way through RightsOf and back.
constexpr quint32 RightRead = 0x120089;
constexpr quint32 RightWrite = 0x120116;
constexpr quint32 RightExecute = 0x1200A0;
// Added for the owner, whatever the permissions. Together with read, write and execute it gives
// exactly FullMask: 0x0D0040 | 0x120089 | 0x120116 | 0x1200A0 = 0x1F01FF.
constexpr quint32 OwnerExtra = 0x0D0040;
constexpr quint32 FullMask = 0x1F01FF;
constexpr quint32 GenericAll = 0x10000000;
constexpr quint32 GenericRead = 0x80000000;
constexpr quint32 GenericWrite = 0x40000000;
constexpr quint32 GenericExecute = 0x20000000;
// Contains GenericRead, GenericWrite and GenericExecute, so PermissionsOf makes 7 of it.
constexpr quint32 EveryoneRWED = 0xE0010000;

// Atomic, so that one thread can change the format while others build texts.
std::atomic<int> gFormat{int(TAclStringFormat::UnixEnhanced)};

// An enhanced text has the prefix before each letter: 0x1201BF with "+" gives "+r+w+x". A mask
// without any of the three bits gives an empty text, which callers take as nothing to show.
QString RightsText(quint32 pMask, QChar pPrefix)
{
    switch (AclStringFormat()) {
    case TAclStringFormat::UnixEnhanced: {
        QString text;
        if (pMask & 0x01)
            text += pPrefix + QLatin1Char('r');
        if (pMask & 0x02)
            text += pPrefix + QLatin1Char('w');
        if (pMask & 0x20)
            text += pPrefix + QLatin1Char('x');
        return text;
    }
    case TAclStringFormat::BitVector:
        // Zero gives no text here as well; any other mask gives the prefix and 32 binary digits.
        return pMask == 0 ? QString() : pPrefix + QStringLiteral("%1").arg(pMask, 32, 2, QLatin1Char('0'));
    }
    throw EUnknownEnumException(QStringLiteral("TAclStringFormat"), int(AclStringFormat()));
}

// Permissions 6 give 0x120089 | 0x120116 = 0x12019F, and for the owner 0x1F01DF with the extra
// bits. An owner without any permission still gets those extra bits.
quint32 RightsOf(int pPermissions, bool pOwner)
{
    quint32 rights = pOwner ? OwnerExtra : 0;
    if (pPermissions & 4)
        rights |= RightRead;
    if (pPermissions & 2)
        rights |= RightWrite;
    if (pPermissions & 1)
        rights |= RightExecute;
    return rights;
}

// Accepts the specific bit or its generic counterpart for each permission. GenericAll alone is
// enough for 7; bits not tested here have no effect on the file.
int PermissionsOf(quint32 pRights)
{
    if (pRights & GenericAll)
        return 7;
    return ((pRights & (0x01 | GenericRead)) ? 4 : 0) | ((pRights & (0x02 | GenericWrite)) ? 2 : 0) |
           ((pRights & (0x20 | GenericExecute)) ? 1 : 0);
}

TSid SidOf(const PosixAcl::TEntry& pEntry)
{
    switch (pEntry.Tag) {
    case PosixAcl::tagOwner:
    case PosixAcl::tagUser:
        return TSid::ForUid(pEntry.Id);
    case PosixAcl::tagOwningGroup:
    case PosixAcl::tagGroup:
        return TSid::ForGid(pEntry.Id);
    case PosixAcl::tagOther:
        break;
    }
    // The POSIX class "other" has no id and is represented by the Everyone SID; Encode turns that
    // SID back into tagOther.
    return EveryoneSid();
}

// Appends to the list, so that access and default entries can be put into one list by two calls.
// The elements are all allowed ones, as a POSIX entry grants and has no form for denying.
void Decode(const QList<PosixAcl::TEntry>& pEntries, quint8 pFlags, TAccessControlList& pList)
{
    for (const PosixAcl::TEntry& e : pEntries)
        pList.Items.append(TAccessControlElement(
            SidOf(e), aetAccessAllowed, RightsOf(e.Permissions, e.Tag == PosixAcl::tagOwner), pFlags));
}

// The POSIX entries of the list: per account, its allowed rights less its
// denied ones.
QList<PosixAcl::TEntry> Encode(const TAccessControlList& pList, bool pDefault, const PosixAcl::TAcls& pFile)
{
    struct TRights {
        quint32 Allowed = 0;
        quint32 Denied = 0;
    };
    QList<TSid> order;
    QMap<QString, TRights> rights;
    for (const TAccessControlElement& e : pList.Items) {
        const bool inheritable = e.Inheritance & (TInheritanceFlags::hfObjectInheritAce |
                                                  TInheritanceFlags::hfContainerInheritAce);
        // Default entries exist for folders only and come from elements that are inherited by
        // children. An inheritable element that is not inherit-only counts in both passes, so it
        // ends up in the access and the default entries.
        const bool applies =
            pDefault ? pFile.IsFolder && (e.IsInheritOnly() || inheritable) : !e.IsInheritOnly();
        if (!applies)
            continue;
        // Elements of one account are gathered into a single entry, keyed by the SID text. The
        // separate list keeps the order of first appearance, which the map would lose.
        const QString key = e.Sid.ToString();
        if (!rights.contains(key))
            order.append(e.Sid);
        TRights& r = rights[key];
        (e.AccessElementType == aetAccessAllowed ? r.Allowed : r.Denied) |= e.AccessRights;
    }
    QList<PosixAcl::TEntry> entries;
    for (const TSid& sid : order) {
        const TRights& r = rights[sid.ToString()];
        PosixAcl::TEntry entry;
        // With 0x12019F allowed and 0x120116 denied, 0x89 remains, whose bit 0x01 gives permission
        // 4.
        entry.Permissions = PermissionsOf(r.Allowed & ~r.Denied);
        uid_t uid = 0;
        gid_t gid = 0;
        if (sid == EveryoneSid()) {
            entry.Tag = PosixAcl::tagOther;
        } else if (sid.IsUnixUser(&uid)) {
            // The tag depends on the file being written, not on where the element came from: the
            // owner entry of user 1000, put on a file owned by user 0, becomes a named user entry.
            entry.Tag = uid == pFile.Owner ? PosixAcl::tagOwner : PosixAcl::tagUser;
            entry.Id = uid;
        } else if (sid.IsUnixGroup(&gid)) {
            entry.Tag = gid == pFile.Group ? PosixAcl::tagOwningGroup : PosixAcl::tagGroup;
            entry.Id = gid;
        } else {
            // A SID that is neither Everyone nor a Unix user or group has no POSIX form. The
            // exception comes before anything is written.
            throw EOSError::CreateWithPath(WinError::NONE_MAPPED, sid.ToString());
        }
        entries.append(entry);
    }
    return entries;
}

bool IsFolder(const QString& pPath)
{
    // lstat does not follow links, so a link to a folder is no folder here. A path that cannot be
    // examined gives false as well.
    struct stat st {};
    return ::lstat(FileNames::Encode(pPath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TAclStringFormat AclStringFormat()
{
    return TAclStringFormat(gFormat.load());
}

void SetAclStringFormat(TAclStringFormat pFormat)
{
    gFormat = int(pFormat);
}

TSid EveryoneSid()
{
    return TSid(1, {0});
}

// ---------------------------------------------------------------------------

TAccessControlElement::TAccessControlElement(const TSid& pSid, TAccessElementType pType, quint32 pRights,
                                             quint8 pInheritance)
    : Inheritance(pInheritance), Sid(pSid), AccessElementType(pType), AccessRights(pRights)
{
}

const QString& TAccessControlElement::UserName() const
{
    // Looked up once and kept, as many comparisons and texts ask for it. Sid must therefore not
    // change after the first call.
    if (!fUserName)
        fUserName = Sid == EveryoneSid() ? QStringLiteral("Everyone") : SidToUserName(Sid);
    return *fUserName;
}

bool TAccessControlElement::Equals(const TAccessControlElement& pAce) const
{
    // The inheritance flags are left out of the comparison.
    return AccessRights == pAce.AccessRights && AccessElementType == pAce.AccessElementType &&
           UserName().compare(pAce.UserName(), Qt::CaseInsensitive) == 0;
}

TPrivilegeRelation TAccessControlElement::ComparePrivileges(const TAccessControlElement& pCompare) const
{
    if (AccessElementType != pCompare.AccessElementType)
        return prDifferent;
    const quint32 mine = AccessRights, theirs = pCompare.AccessRights;
    if (mine == theirs)
        return prEqual;
    // Each side is tested for bits the other lacks. 0x03 against 0x01 is more, while 0x01 against
    // 0x02 has something extra on both sides and counts as different.
    const bool theyHaveMore = theirs & ~mine, iHaveMore = mine & ~theirs;
    if (theyHaveMore && iHaveMore)
        return prDifferent;
    // For denied elements the relation is reversed: who is denied more has the lower privileges.
    const bool allowed = AccessElementType == aetAccessAllowed;
    if (theyHaveMore)
        return allowed ? prLower : prHigher;
    return allowed ? prHigher : prLower;
}

namespace {
bool Passes(const TAccessControlElement& pAce, TAclInheritance pInheritance)
{
    switch (pInheritance) {
    case aiInheritedOnly:
        return pAce.IsInherited();
    case aiNonInheritedOnly:
        return !pAce.IsInherited();
    default:
        return true;
    }
}
} // namespace

QString TAccessControlElement::ToString(bool pName, TAclInheritance pInheritance) const
{
    // An element the filter leaves out gives an empty text even when only the name is asked for.
    if (!Passes(*this, pInheritance))
        return QString();
    if (pName)
        return UserName();
    return RightsText(AccessRights,
                      AccessElementType == aetAccessAllowed ? QLatin1Char('+') : QLatin1Char('-'));
}

QString TAccessControlElement::ToString(TAclInheritance pInheritance, bool pShowAll) const
{
    const QString rights = ToString(false, pInheritance);
    // With pShowAll the name is given even when there are no rights to show after it.
    if (rights.isEmpty() && !pShowAll)
        return QString();
    return UserName() + QStringLiteral(": ") + rights;
}

// ---------------------------------------------------------------------------

TAccessControlElement* TAccessControlList::Find(const QString& pName)
{
    // Gives the first element of that name. The pointer leads into Items and is no longer valid
    // once elements are added or removed.
    for (TAccessControlElement& e : Items)
        if (e.UserName().compare(pName, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool TAccessControlList::Equals(const TAccessControlList* pOther) const
{
    if (!pOther)
        return false;
    for (const TAccessControlElement& mine : Items) {
        const bool found = std::any_of(pOther->Items.begin(), pOther->Items.end(), [&](const auto& theirs) {
            return theirs.UserName().compare(mine.UserName(), Qt::CaseInsensitive) == 0 &&
                   mine.Equals(theirs);
        });
        if (!found)
            return false;
    }
    return true;
}

void TAccessControlList::MergeInto(const TAccessControlList& pForeign)
{
    // TUserPermission takes a list it may change, so the constant argument is copied for it.
    TAccessControlList foreign = pForeign;
    for (qsizetype i = 0; i < pForeign.Items.size(); ++i) {
        const TAccessControlElement theirs = pForeign.Items[i];
        // The same account, not the same name: a user and a group may share
        // a name here (every user's private group does).
        auto own =
            std::find_if(Items.begin(), Items.end(), [&](const auto& e) { return e.Sid == theirs.Sid; });
        if (own == Items.end()) {
            Items.append(theirs);
            continue;
        }
        TAccessControlElement* mine = &*own;
        // Decides by how their element compares with ours: higher replaces ours, different is
        // merged right by right, and equal or lower leaves ours as it is. For allowed elements,
        // 0x12019F replaces 0x120089.
        switch (theirs.ComparePrivileges(*mine)) {
        case prHigher:
            // The position is worked out from the pointer, which must not be used after the
            // removal.
            Items.removeAt(mine - Items.data());
            Items.append(theirs);
            break;
        case prDifferent: {
            TUserPermission own(*this, mine->Sid);
            own.Merge(TUserPermission(foreign, theirs.Sid));
            break;
        }
        default:
            break;
        }
    }
}

void TAccessControlList::OrderCanonically()
{
    // Sorts into three groups: elements without any flags, then those with flags that are not
    // inherited, then the inherited ones. Within a group denied elements come before allowed ones,
    // and the stable sort keeps the order of equals.
    auto group = [](const TAccessControlElement& e) {
        if (e.Inheritance == 0)
            return 0;
        return e.IsInherited() ? 2 : 1;
    };
    std::stable_sort(Items.begin(), Items.end(), [&](const auto& a, const auto& b) {
        const int ga = group(a), gb = group(b);
        if (ga != gb)
            return ga < gb;
        return a.AccessElementType == aetAccessDenied && b.AccessElementType == aetAccessAllowed;
    });
}

QString TAccessControlList::ToString(TAclInheritance pShow, const QString& pSeparator) const
{
    const QString everyone = QStringLiteral("Everyone") + QStringLiteral(": ");
    // An absent list restricts nobody and reads as full access, whereas a present but empty list
    // grants nothing.
    if (!Present)
        return everyone + QStringLiteral("full");
    if (Items.isEmpty())
        return everyone + QStringLiteral("-r-w-x");
    const bool unix = AclStringFormat() == TAclStringFormat::UnixEnhanced;
    const QString separator =
        !pSeparator.isEmpty() ? pSeparator : (unix ? QStringLiteral("   ") : QStringLiteral(" | "));
    struct TRights {
        quint32 Allowed = 0;
        quint32 Denied = 0;
    };
    QMap<QString, TRights> byName;
    for (const TAccessControlElement& e : Items) {
        // Inherit-only elements say nothing about the file itself and are left out, as are
        // accounts without a name.
        if (e.IsInheritOnly() || !Passes(e, pShow) || e.UserName().isEmpty())
            continue;
        const quint32 a = e.AccessElementType == aetAccessAllowed ? e.AccessRights : 0;
        const quint32 d = e.AccessElementType == aetAccessDenied ? e.AccessRights : 0;
        // All elements of a name are combined into one text part. With 0x03 allowed and 0x02
        // denied, the Unix format gives "-w+r".
        auto it = byName.find(e.UserName());
        if (it == byName.end())
            byName.insert(e.UserName(), {a, d});
        else
            *it = {(it->Allowed | a) & ~d, it->Denied | d};
    }
    QStringList names = byName.keys();
    // The map sorts by case; this order ignores it, so that "bob" comes before "Zoe".
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QString text;
    for (const QString& name : names) {
        const TRights& r = byName[name];
        const quint32 effective = r.Allowed & ~r.Denied;
        QString rights;
        // An owner with rwx has all bits of FullMask and reads "full". A group with rwx has
        // 0x1201BF, lacks the owner's extra bits and reads "+r+w+x".
        if (unix && ((effective & FullMask) == FullMask || effective == GenericAll))
            rights = QStringLiteral("full");
        else
            rights = RightsText(r.Denied, QLatin1Char('-')) + RightsText(effective, QLatin1Char('+'));
        // The separator follows each part, the last one included.
        if (!rights.isEmpty())
            text += name + QStringLiteral(": ") + rights + separator;
    }
    return text;
}

// ---------------------------------------------------------------------------

TUserPermission::TUserPermission(TAccessControlList& pOwner, const TSid& pSid) : fList(pOwner), fSid(pSid) {}

int TUserPermission::Index(TAccessElementType pType) const
{
    // Searches from the end, so the last element of this account and type is the one read and
    // changed.
    for (qsizetype i = fList.Items.size() - 1; i >= 0; --i)
        if (fList.Items[i].Sid == fSid && fList.Items[i].AccessElementType == pType)
            return int(i);
    return -1;
}

// Returns a position rather than a pointer, since a later append may move the elements. A new
// element starts with no rights; Merge removes those that stay empty.
int TUserPermission::Ensure(TAccessElementType pType)
{
    int i = Index(pType);
    if (i < 0) {
        fList.Items.append(TAccessControlElement(fSid, pType, 0));
        i = int(fList.Items.size() - 1);
    }
    return i;
}

quint32 TUserPermission::AllowedPermissions() const
{
    const int i = Index(aetAccessAllowed);
    return i < 0 ? 0 : fList.Items[i].AccessRights;
}

quint32 TUserPermission::DeniedPermissions() const
{
    const int i = Index(aetAccessDenied);
    return i < 0 ? 0 : fList.Items[i].AccessRights;
}

void TUserPermission::SetAllowedPermissions(quint32 pValue)
{
    // Allowing a right lifts its denial. The rights given replace the allowed ones held so far, so
    // a caller that wants to add must include the old ones.
    const int denied = Ensure(aetAccessDenied);
    fList.Items[denied].AccessRights &= ~pValue;
    fList.Items[Ensure(aetAccessAllowed)].AccessRights = pValue;
}

void TUserPermission::SetDeniedPermissions(quint32 pValue)
{
    // A right that is already allowed cannot be denied here: with 0x01 allowed, denying 0x03
    // stores only 0x02.
    const quint32 allowed = AllowedPermissions();
    fList.Items[Ensure(aetAccessDenied)].AccessRights = pValue & ~allowed;
}

void TUserPermission::Merge(const TUserPermission& pOther)
{
    // Denied rights go first and allowed ones second, so that a right allowed on either side wins.
    // With 0x01 allowed and 0x02 denied here and 0x02 allowed there, the result is 0x03 allowed
    // and nothing denied.
    SetDeniedPermissions(pOther.DeniedPermissions() | DeniedPermissions());
    SetAllowedPermissions(pOther.AllowedPermissions() | AllowedPermissions());
    fList.Items.removeIf(
        [&](const TAccessControlElement& e) { return e.Sid == fSid && e.AccessRights == 0; });
}

// ---------------------------------------------------------------------------

TFileSecurity::TFileSecurity(const QString& pFilePath)
{
    SetFilePath(pFilePath);
}

void TFileSecurity::SetFilePath(const QString& pPath)
{
    // What was read belongs to the old path, so both the list and the owner are forgotten and read
    // again when next needed.
    fFilePath = pPath;
    fList.reset();
    fOwnerRead = false;
}

void TFileSecurity::ReadOwnerAndGroup()
{
    if (fOwnerRead)
        return;
    struct stat st {};
    // lstat reports the owner of a link itself, matching the lchown calls in the two setters.
    if (::lstat(FileNames::Encode(fFilePath).constData(), &st) != 0)
        RaiseLastOSError(fFilePath);
    fOwnerSid = TSid::ForUid(st.st_uid);
    fGroupSid = TSid::ForGid(st.st_gid);
    fOwnerRead = true;
}

QString TFileSecurity::GetOwner()
{
    ReadOwnerAndGroup();
    const QString name = SidToUserName(fOwnerSid);
    return name.isEmpty() ? QStringLiteral("No information") : name;
}

QString TFileSecurity::GetGroup()
{
    ReadOwnerAndGroup();
    const QString name = SidToUserName(fGroupSid);
    return name.isEmpty() ? QStringLiteral("No information") : name;
}

void TFileSecurity::SetOwner(const QString& pName)
{
    TSid sid;
    uid_t uid = 0;
    // A name that exists but belongs to a group is refused here, just as SetGroup refuses a user.
    if (!GetSidForUserName(pName, sid) || !sid.IsUnixUser(&uid))
        throw EOSError::CreateWithPath(WinError::NONE_MAPPED, pName);
    // An id of -1 tells lchown to leave that one unchanged, so the group stays.
    if (::lchown(FileNames::Encode(fFilePath).constData(), uid, gid_t(-1)) != 0)
        RaiseLastOSError(fFilePath);
    fOwnerRead = false;
}

void TFileSecurity::SetGroup(const QString& pName)
{
    TSid sid;
    gid_t gid = 0;
    if (!GetSidForUserName(pName, sid) || !sid.IsUnixGroup(&gid))
        throw EOSError::CreateWithPath(WinError::NONE_MAPPED, pName);
    if (::lchown(FileNames::Encode(fFilePath).constData(), uid_t(-1), gid) != 0)
        RaiseLastOSError(fFilePath);
    fOwnerRead = false;
}

// Reads the file on the first call only. The reference leads to the kept list, so callers edit it
// in place and then call ApplyAccessControlList; SetFilePath ends its validity.
TAccessControlList& TFileSecurity::GetAccessControlList()
{
    if (!fList) {
        PosixAcl::TAcls acls;
        if (const quint32 rc = PosixAcl::Read(fFilePath, acls))
            throw EOSError::CreateWithPath(rc, fFilePath);
        TAccessControlList list;
        Decode(acls.Access, 0, list);
        // The default entries of a folder apply to new children and not to the folder, hence
        // inherit-only. Encode relies on that flag to keep them out of the access entries.
        Decode(acls.Default,
               TInheritanceFlags::hfObjectInheritAce | TInheritanceFlags::hfContainerInheritAce |
                   TInheritanceFlags::hfInheritOnlyAce,
               list);
        // Stored only after a complete read, so a failure leaves no half-filled list and the next
        // call tries again.
        fList = list;
    }
    return *fList;
}

void TFileSecurity::SetAccessControlList(const TAccessControlList& pList)
{
    // Passing the object's own list back neither copies nor writes it. Edits made through the
    // reference go to the file with ApplyAccessControlList.
    if (fList && &pList == &*fList)
        return;
    fList = pList;
    ApplyAccessControlList();
}

void TFileSecurity::ApplyAccessControlList()
{
    TAccessControlList& list = GetAccessControlList();
    list.OrderCanonically();
    PosixAcl::TAcls acls;
    // The file is read again for its current owner, group and kind, which Encode needs to choose
    // the tags and to decide on default entries.
    if (const quint32 rc = PosixAcl::Read(fFilePath, acls))
        throw EOSError::CreateWithPath(rc, fFilePath);
    // Both sets are worked out before the write, so an account that cannot be mapped raises its
    // error while the file is still unchanged.
    acls.Access = Encode(list, false, acls);
    acls.Default = Encode(list, true, acls);
    if (const quint32 rc = PosixAcl::Write(fFilePath, acls))
        throw EOSError::CreateWithPath(rc, fFilePath);
}

bool TFileSecurity::Equals(TFileSecurity* pObject)
{
    if (!pObject)
        return false;
    ReadOwnerAndGroup();
    pObject->ReadOwnerAndGroup();
    return fOwnerSid == pObject->fOwnerSid && fGroupSid == pObject->fGroupSid &&
           GetAccessControlList().Equals(&pObject->GetAccessControlList());
}

QString TFileSecurity::ToString(TAclInheritance pInheritance, const QString& pSeparator)
{
    // A failed read gives the error's message in place of the rights, so the callers of this text
    // need not handle EOSError from it.
    try {
        return GetAccessControlList().ToString(pInheritance, pSeparator);
    } catch (const EOSError& e) {
        return e.Message();
    }
}

namespace {

// Whether a reuse scope lives on this thread, and the list last read in it.
thread_local bool tReuse = false;
thread_local std::optional<TFileSecurity> tReused;

} // namespace

// Scopes may be nested: only the outermost one finds the flag unset and becomes the owner.
TAccessListReuse::TAccessListReuse() : fOwner(!tReuse)
{
    tReuse = true;
}

TAccessListReuse::~TAccessListReuse()
{
    // An inner scope leaves the kept list to the outer one, which still uses it.
    if (!fOwner)
        return;
    tReused.reset();
    tReuse = false;
}

QString TFileSecurity::GetPermissions(const QString& pFullPath, TAclInheritance pInheritance,
                                      const QString& pSeparator)
{
    // Outside a scope the file is read for each text. Inside one, repeated calls for the same path
    // share one read, so a change made to the file meanwhile does not show until another path is
    // asked for or the scope ends.
    if (!tReuse)
        return TFileSecurity(pFullPath).ToString(pInheritance, pSeparator);
    // A list that could not be read is tried again on the next text: its
    // error text is the same, and nothing wrong is kept.
    if (!tReused || tReused->FilePath() != pFullPath)
        tReused.emplace(pFullPath);
    return tReused->ToString(pInheritance, pSeparator);
}

void TFileSecurity::MergePermissions(const QString& pDestinationPath, const QStringList& pSourcePaths)
{
    if (pSourcePaths.isEmpty())
        throw EInvalidArgumentValue(QStringLiteral("The number of source path was 0."));
    TFileSecurity destination(pDestinationPath);
    TAccessControlList& list = destination.GetAccessControlList();
    // Each source is merged into the destination's list in memory. A source that cannot be read
    // raises its error before the destination is written.
    for (const QString& source : pSourcePaths)
        list.MergeInto(TFileSecurity(source).GetAccessControlList());
    destination.ApplyAccessControlList();
}

void TFileSecurity::MergePermissions(const QString& pDestinationPath, const QString& pSourcePath)
{
    MergePermissions(pDestinationPath, QStringList{pSourcePath});
}

bool TFileSecurity::SetUserAccessRights(const QString& pFullPath, quint32 pRights, const QString& pUserName)
{
    TSid sid;
    // An empty name stands for the user of this process. Unknown names raise an exception, whereas
    // errors in reading or writing the file's list give false.
    if (!pUserName.isEmpty()) {
        TUserInfoRecord info;
        if (!TUser::GetUserInfoFromSystem(pUserName, info))
            throw EOSError(QStringLiteral("User name not found."), WinError::NO_SUCH_USER);
        GetSidForUserName(pUserName, sid);
    } else {
        sid = GetProcessUserSid();
    }
    if (!sid.IsValid())
        throw EOSError(QStringLiteral("SID of user invalid or could not be retrieved"),
                       WinError::NONE_MAPPED);
    TFileSecurity security(pFullPath);
    TAccessControlList* list;
    try {
        list = &security.GetAccessControlList();
    } catch (const EOSError&) {
        return false;
    }
    const bool folder = IsFolder(pFullPath);
    // Denied entries lose the rights; the first allowed entry gains them.
    for (TAccessControlElement& e : list->Items)
        if (e.Sid == sid && e.AccessElementType == aetAccessDenied && !e.IsInherited() && !e.IsInheritOnly())
            e.AccessRights &= ~pRights;
    // A denied element left without rights says nothing more and is dropped. The denial has to go
    // because Encode would otherwise take it off the rights granted below.
    list->Items.removeIf([&](const TAccessControlElement& e) {
        return e.Sid == sid && e.AccessElementType == aetAccessDenied && e.AccessRights == 0;
    });
    // Inherited and inherit-only elements are passed over, as they do not state the file's own
    // rights. When no element is left, a new one is added.
    auto allowed = std::find_if(list->Items.begin(), list->Items.end(), [&](const TAccessControlElement& e) {
        return e.Sid == sid && e.AccessElementType == aetAccessAllowed && !e.IsInherited() &&
               !e.IsInheritOnly();
    });
    if (allowed != list->Items.end()) {
        allowed->AccessRights |= pRights;
        if (folder)
            allowed->SetDirectoryDefaultInheritance();
    } else {
        TAccessControlElement added(sid, aetAccessAllowed, pRights);
        if (folder)
            added.SetDirectoryDefaultInheritance();
        list->Items.append(added);
    }
    try {
        security.ApplyAccessControlList();
        return true;
    } catch (const EOSError&) {
        return false;
    }
}

bool TFileSecurity::GrandFullAccessPermissions(const QString& pFullPath, const TSid& pUserSid)
{
    try {
        TFileSecurity security(pFullPath);
        TAccessControlList& list = security.GetAccessControlList();
        // Added beside any elements the account already has; Encode combines them, and GenericAll
        // then gives permission 7.
        TAccessControlElement added(pUserSid, aetAccessAllowed, GenericAll);
        if (IsFolder(pFullPath))
            added.Inheritance =
                TInheritanceFlags::hfObjectInheritAce | TInheritanceFlags::hfContainerInheritAce;
        list.Items.append(added);
        security.ApplyAccessControlList();
        return true;
    } catch (const EOSError&) {
        return false;
    }
}

bool TFileSecurity::SetEveryoneRWEDAccessToFileOrFolder(const QString& pFilePath, bool pRecursive,
                                                        bool pInherited)
{
    // A failure on the folder itself is noted but does not keep its children from being tried.
    bool ok = true;
    const bool folder = IsFolder(pFilePath);
    try {
        TFileSecurity security(pFilePath);
        TAccessControlList& list = security.GetAccessControlList();
        const TSid everyone = EveryoneSid();
        // The old elements go first, inheritable ones included, so that the new one alone decides
        // the rights of Everyone.
        list.Items.removeIf([&](const TAccessControlElement& e) { return e.Sid == everyone; });
        list.Items.append(TAccessControlElement(everyone, aetAccessAllowed, EveryoneRWED,
                                                folder && pInherited ? 0x03 : 0x00));
        security.ApplyAccessControlList();
    } catch (const EOSError&) {
        ok = false;
    }
    if (pRecursive && folder) {
        // What links in the folder point to is not changed.
        const QFileInfoList children = QDir(pFilePath).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                                     QDir::System | QDir::NoDotAndDotDot);
        // The call stands before "&& ok", so one failing child does not stop the others, and the
        // result still stays false.
        for (const QFileInfo& child : children)
            if (!child.isSymLink())
                ok = SetEveryoneRWEDAccessToFileOrFolder(child.filePath(), false, true) && ok;
    }
    return ok;
}

bool TFileSecurity::CopyAccessControlList(const QString& pSource, const QString& pDestination)
{
    // Errors in reading the source or writing the destination both end as false.
    try {
        TFileSecurity source(pSource);
        TFileSecurity destination(pDestination);
        destination.SetAccessControlList(source.GetAccessControlList());
        destination.ApplyAccessControlList();
        return true;
    } catch (const EOSError&) {
        return false;
    }
}
