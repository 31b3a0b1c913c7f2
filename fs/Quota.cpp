/*
 * Answers how much disk quota a user has on the mount a path lies on, as numbers or as text for a
 * list. SetDrive must come first, since it opens the quota source that SetUser then asks; what
 * went wrong is kept in fStates. Values read are cached per user name until the drive changes.
 * GetUserQuota runs these steps on one shared instance under a lock and turns states and
 * exceptions into words.
 */
#include "Quota.h"

#include "MountTable.h"
#include "SizeData.h"
#include "SysErrors.h"
#include "UserAccounts.h"

#include <QDir>
#include <QMutex>

#include <cmath>

namespace {

const QString NotAvailable = QStringLiteral("not available");
const QString Unknown = QStringLiteral("unknown");
const QString AccessDenied = QStringLiteral("access denied");
const QString Unlimited = QStringLiteral("unlimited");

// Held for the whole of GetUserQuota, because each call may move the shared instance to another
// drive and user.
QMutex gSharedLock;
std::unique_ptr<TQuota> gShared;

QString SizeText(qint64 pSize, TSizeUnit pUnit)
{
    TBasicSizeData value(pSize);
    value.Size = pSize;
    return value.GetFormattedString(vt_Size, TSizeFormat(pUnit, 0, iuAlways), 0, vt_Size);
}

// Both 0 and -1 stand for "no limit". The percentage relies on this test to avoid dividing by
// zero.
bool NoLimit(qint64 pValue)
{
    return pValue == 0 || pValue == -1;
}

} // namespace

TQuota::TQuota(const QString& pDrive, const QString& pUserName)
{
    SetDrive(pDrive);
    SetUser(pUserName);
}

void TQuota::SetDrive(const QString& pPath)
{
    TMountEntry mount;
    // A relative path is taken from the current directory, and the path is cleaned before the
    // mount is looked up.
    const bool found = TMountTable::FindMountFor(QDir::cleanPath(QDir(pPath).absolutePath()), mount);
    // fSource is tested as well, so that after a failed lookup the next call tries again.
    if (found && fSource && mount.MountPoint == fDrive)
        return;
    // The cached values belong to the old mount and would be wrong for the new one, even under the
    // same user name.
    fUserQuotaCache.clear();
    fSource.reset();
    fQuotaUser.reset();
    fUser.clear(); // the next user is looked up on this drive
    fStates = TUserQuotaStates();
    fDrive = found ? mount.MountPoint : pPath;
    if (!found) {
        fStates.Include(uqQuotaError);
        throw EQuotaException(QStringLiteral("Quota not available"), WinError::INVALID_DRIVE,
                              QStringLiteral("TQuota.SetDrive"));
    }
    fSource = DiskQuota::CreateSource();
    switch (fSource->Open(mount.MountPoint, mount.Source)) {
    case DiskQuota::qrOk:
        break;
    case DiskQuota::qrAccessDenied:
        // The source and fDrive stay set after this exception. A second call for the same mount
        // therefore returns early without raising, and the caller has to look at the state.
        fStates.Include(uqNoQuotaPrivileges);
        throw EQuotaException(QStringLiteral("User name error"), WinError::ACCESS_DENIED,
                              QStringLiteral("TQuota.SetDrive"));
    default:
        fStates.Include(uqQuotaNotAvail); // no quotas on this file system
        break;
    }
}

void TQuota::SetUser(const QString& pUserName)
{
    // SetDrive clears fUser, so the same name is looked up again after a change of drive.
    if (pUserName == fUser && fSource)
        return;
    fQuotaUser.reset();
    fStates = TUserQuotaStates();
    fUser = pUserName;
    if (auto cached = fUserQuotaCache.constFind(pUserName); cached != fUserQuotaCache.constEnd()) {
        fQuotaUser = *cached;
        return;
    }
    TSid sid;
    uid_t uid = 0;
    // This return and the two below come before the cache is filled, so such a name is looked up
    // afresh when it is set again after another one.
    if (!GetSidForUserName(pUserName, sid) || !sid.IsUnixUser(&uid)) {
        fStates = TUserQuotaStates{uqUserNameError};
        return;
    }
    if (!fSource) {
        fStates.Include(uqQuotaError);
        return;
    }
    DiskQuota::TUserQuota values;
    DiskQuota::TResult result;
    try {
        result = fSource->GetUser(uid, values);
    } catch (const std::exception&) {
        // A source that throws is turned into a state here; the exception does not reach the
        // caller, unlike those of SetDrive.
        fStates.Include(uqQuotaError);
        return;
    }
    if (result == DiskQuota::qrOk)
        fQuotaUser = values;
    fUserQuotaCache.insert(pUserName, fQuotaUser);
    switch (result) {
    case DiskQuota::qrOk:
        fStates.Exclude(uqNoUserPrivileges).Exclude(uqUserNameError);
        break;
    case DiskQuota::qrAccessDenied:
        fStates.Include(uqNoUserPrivileges);
        break;
    case DiskQuota::qrNotAvailable:
        fStates.Include(uqQuotaError);
        break;
    default:
        fStates.Include(uqUserNameError);
        break;
    }
}

// The three readers go through this check, and pSource tells the exception which of them was
// called.
const DiskQuota::TUserQuota& TQuota::Values(const char* pSource) const
{
    if (!fQuotaUser)
        throw EQuotaException(QStringLiteral("The QuotaUser CoObject was not assigned"),
                              WinError::INVALID_HANDLE, QLatin1String(pSource));
    return *fQuotaUser;
}

qint64 TQuota::QuotaLimit() const
{
    return Values("TQuota.GetQuotaLimit").Limit;
}

qint64 TQuota::QuotaUsage() const
{
    return Values("TQuota.GetQuotaUsage").Usage;
}

qint64 TQuota::QuotaThreshold() const
{
    return Values("TQuota.GetQuotaThreshold").Threshold;
}

QString TQuota::GetUserQuota(const QString& pUser, const QString& pDrive, TQuotaViewType pQuotaView,
                             TSizeUnit pUnit)
{
    QMutexLocker lock(&gSharedLock);
    if (!gShared)
        gShared = std::make_unique<TQuota>();
    TQuota& quota = *gShared;
    try {
        quota.SetDrive(pDrive);
    } catch (const EQuotaException&) {
        return NotAvailable;
    }
    // Has to be read before SetUser, which empties the states and would lose what SetDrive found
    // out about the mount.
    if (quota.fStates.Contains(uqQuotaNotAvail) || quota.fStates.Contains(uqNoQuotaPrivileges))
        return NotAvailable;
    quota.SetUser(pUser);
    if (quota.fStates.Contains(uqUserNameError))
        return Unknown;
    if (quota.fStates.Contains(uqQuotaError))
        return NotAvailable;
    if (quota.fStates.Contains(uqNoUserPrivileges))
        return AccessDenied;
    qint64 limit, usage, threshold;
    try {
        limit = quota.QuotaLimit();
        usage = quota.QuotaUsage();
        threshold = quota.QuotaThreshold();
    } catch (const EQuotaException&) {
        return Unknown;
    }
    // The limit column follows the limit alone; a missing threshold does not
    // make a set limit "unlimited".
    if (pQuotaView == qvLimit && NoLimit(limit))
        return Unlimited;
    // A threshold of 0 under a set limit is shown as a size; -1 alone means there is none.
    if (pQuotaView == qvThreshold && (NoLimit(limit) || threshold == -1))
        return Unlimited;
    // Usage 750 of limit 1000 gives 75, and 1500 of 1000 gives 150, as the value is not capped.
    // Without a limit the result is 0.
    const int percent =
        usage != 0 && !NoLimit(limit) ? int(std::lround(double(usage) / double(limit) * 100.0)) : 0;
    switch (pQuotaView) {
    case qvUsage:
        return SizeText(usage, pUnit);
    case qvThreshold:
        return SizeText(threshold, pUnit);
    case qvLimit:
        return SizeText(limit, pUnit);
    case qvRelative:
        return QString::number(percent) + QLatin1Char('%');
    case qvUsageRelative:
        return QStringLiteral("%1  (%2%)").arg(SizeText(usage, pUnit)).arg(percent);
    }
    return SizeText(0, pUnit);
}

// The next GetUserQuota builds a new instance, which creates its source and reads its values anew.
void TQuota::ResetShared()
{
    QMutexLocker lock(&gSharedLock);
    gShared.reset();
}
