/*
 * Turns privilege names into lists of Linux capabilities and switches these on or off in the
 * effective set of the calling thread. The requests to enable or drop go through one helper, which
 * leaves its outcome in the security last error. Backup requests pass a rate limit first, held in
 * a stamp that the whole process shares and measured by a replaceable clock. The account functions
 * work apart from this: they look up the account and change nothing.
 */
#include "Privileges.h"

#include "CommonMessageManager.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "UserAccounts.h"

#include <QMutex>

#include <sys/capability.h>

#include <atomic>
#include <vector>

const QString TPrivilege::SE_BACKUP_NAME = QStringLiteral("SeBackupPrivilege");
const QString TPrivilege::SE_RESTORE_NAME = QStringLiteral("SeRestorePrivilege");
const QString TPrivilege::SE_TAKE_OWNERSHIP_NAME = QStringLiteral("SeTakeOwnershipPrivilege");
const QString TPrivilege::SE_SHUTDOWN_NAME = QStringLiteral("SeShutdownPrivilege");
const QString TPrivilege::SE_DEBUG_NAME = QStringLiteral("SeDebugPrivilege");
const QString TPrivilege::SE_SERVICE_LOGON_NAME = QStringLiteral("SeServiceLogonRight");

namespace {

constexpr quint32 ERROR_INVALID_ACCOUNT_NAME = WinError::INVALID_ACCOUNT_NAME;

// Tick count up to which backup requests are refused; zero lets the first one through once the
// clock is above zero.
std::atomic<quint64> backupStamp{0};
QMutex tickLock;
TTickSource tickSource;

// The source runs while tickLock is held, so it must not call SetTickSource or it would wait for
// itself.
quint64 tickCount()
{
    QMutexLocker lock(&tickLock);
    return tickSource ? tickSource() : TSystem::TickCount();
}

// The capabilities behind a privilege name (names compare without case, as
// the system's do); empty for an unknown name.
std::vector<cap_value_t> capabilitiesOf(const QString& privilege)
{
    auto is = [&](const QString& name) { return privilege.compare(name, Qt::CaseInsensitive) == 0; };
    if (is(TPrivilege::SE_BACKUP_NAME))
        return {CAP_DAC_READ_SEARCH};
    if (is(TPrivilege::SE_RESTORE_NAME))
        return {CAP_DAC_OVERRIDE, CAP_FOWNER};
    if (is(TPrivilege::SE_TAKE_OWNERSHIP_NAME))
        return {CAP_CHOWN};
    if (is(TPrivilege::SE_SHUTDOWN_NAME))
        return {CAP_SYS_BOOT};
    if (is(TPrivilege::SE_DEBUG_NAME))
        return {CAP_SYS_PTRACE};
    return {};
}

// Memory handed out by libcap has to go back through cap_free, not delete.
struct CapFree {
    void operator()(cap_t c) const { cap_free(c); }
};
using CapPtr = std::unique_ptr<std::remove_pointer_t<cap_t>, CapFree>;

// Works on a copy of the process state: read it, change the effective flags, write it back. A
// privilege with two capabilities is written in one call, so it never ends up half raised.
bool setEffective(const QString& privilege, bool raise)
{
    std::vector<cap_value_t> caps = capabilitiesOf(privilege);
    if (caps.empty()) {
        TSecurity::SetLastError(WinError::INVALID_PARAMETER);
        return false;
    }
    CapPtr state(cap_get_proc());
    if (!state) {
        TSecurity::SetLastError(GetLastOSError());
        return false;
    }
    // Checked before the change so that a missing capability is reported as "not all assigned" and
    // not as a general system error. Dropping needs no such check, because a thread may always
    // lower its effective set.
    if (raise) {
        for (const cap_value_t cap : caps) {
            cap_flag_value_t permitted = CAP_CLEAR;
            if (cap_get_flag(state.get(), cap, CAP_PERMITTED, &permitted) != 0 || permitted != CAP_SET) {
                TSecurity::SetLastError(WinError::NOT_ALL_ASSIGNED);
                TCommonMessageManager::WriteDebug("Privilege %s is not held by the process", {privilege},
                                                  "Security");
                return false;
            }
        }
    }
    // cap_set_flag alters just the copy in memory; nothing takes effect until cap_set_proc
    // succeeds.
    if (cap_set_flag(state.get(), CAP_EFFECTIVE, int(caps.size()), caps.data(),
                     raise ? CAP_SET : CAP_CLEAR) != 0 ||
        cap_set_proc(state.get()) != 0) {
        TSecurity::SetLastError(GetLastOSError());
        return false;
    }
    TSecurity::SetLastError(WinError::SUCCESS);
    return true;
}

} // namespace

bool TPrivilege::GetPrivilege(const QString& pPrivilege)
{
    return setEffective(pPrivilege, true);
}

bool TPrivilege::DropPrivilege(const QString& pPrivilege)
{
    return setEffective(pPrivilege, false);
}

// Needs all capabilities of the privilege to be effective: with CAP_FOWNER but not
// CAP_DAC_OVERRIDE the restore privilege counts as off. The last error is left as it was.
bool TPrivilege::IsPrivilegeEnabled(const QString& pPrivilege)
{
    const std::vector<cap_value_t> caps = capabilitiesOf(pPrivilege);
    CapPtr state(cap_get_proc());
    if (caps.empty() || !state)
        return false;
    for (const cap_value_t cap : caps) {
        cap_flag_value_t v = CAP_CLEAR;
        if (cap_get_flag(state.get(), cap, CAP_EFFECTIVE, &v) != 0 || v != CAP_SET)
            return false;
    }
    return true;
}

bool TPrivilege::GetBackupPrivilege()
{
    // Read and written without a lock: a race costs one extra request at most.
    if (tickCount() <= backupStamp.load())
        return false;
    const bool result = GetPrivilege(SE_BACKUP_NAME);
    // Set after failures too, so a process without the privilege does not ask again for each file.
    // A request ending at tick 10000 stores 10500; calls up to and including 10500 get false, and
    // 10501 tries again.
    backupStamp.store(tickCount() + BackupPrivilegeRetryDelay);
    return result;
}

bool TPrivilege::GetFileSystemPrivilege()
{
    return GetPrivilege(SE_TAKE_OWNERSHIP_NAME) && GetPrivilege(SE_RESTORE_NAME);
}

bool TPrivilege::GetShutDownPrivilege()
{
    return GetPrivilege(SE_SHUTDOWN_NAME);
}

bool TPrivilege::GetDebugPrivilege()
{
    return GetPrivilege(SE_DEBUG_NAME);
}

quint32 TPrivilege::AddLogOnAsServicePrivilege(const QString& pUserName, const QString& pDomain)
{
    return AddRemovePrivilege(pUserName, pDomain, SE_SERVICE_LOGON_NAME, true);
}

quint32 TPrivilege::AddRemovePrivilege(const QString& pUserName, const QString& pDomain,
                                       const QString& pPermissionName, bool pAddPermission)
{
    QString account = pUserName;
    // "DOM" and "DOM\" both give "DOM\anna" for the user "anna"; the separator is not doubled.
    if (!pDomain.isEmpty())
        account = (pDomain.endsWith(QLatin1Char('\\')) ? pDomain : pDomain + QLatin1Char('\\')) + pUserName;
    TSid sid;
    // The account is checked before the right, so an unknown account gives 1315 even when the
    // right is unsupported as well.
    if (!GetSidForUserName(account, sid))
        return ERROR_INVALID_ACCOUNT_NAME;
    if (pPermissionName.compare(SE_SERVICE_LOGON_NAME, Qt::CaseInsensitive) != 0)
        return WinError::NOT_SUPPORTED;
    TCommonMessageManager::WriteDebug(
        "%s %s for %s: every account may run a service",
        {pAddPermission ? QStringLiteral("Granting") : QStringLiteral("Removing"), pPermissionName, account},
        "Security");
    return WinError::SUCCESS;
}

quint64 TPrivilege::BackupPrivilegeStamp()
{
    return backupStamp.load();
}

void TPrivilege::SetBackupPrivilegeStamp(quint64 stamp)
{
    backupStamp.store(stamp);
}

void TPrivilege::SetTickSource(TTickSource source)
{
    QMutexLocker lock(&tickLock);
    tickSource = std::move(source);
}
