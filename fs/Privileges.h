#pragma once

#include "ThreadSafeCache.h"

#include <QString>

// Privileges by their system names ("SeBackupPrivilege", ...), carried by
// Linux capabilities. A privilege is enabled by raising its capabilities from
// the permitted set into the effective set of the calling thread (capabilities
// belong to threads on Linux; threads started afterwards inherit them):
//
//   "SeBackupPrivilege"         CAP_DAC_READ_SEARCH (read any file, list any folder)
//   "SeRestorePrivilege"        CAP_DAC_OVERRIDE and CAP_FOWNER
//   "SeTakeOwnershipPrivilege"  CAP_CHOWN
//   "SeShutdownPrivilege"       CAP_SYS_BOOT
//   "SeDebugPrivilege"          CAP_SYS_PTRACE
//
// A privilege whose capabilities are not all permitted is not held: enabling
// it fails with 1300 (not all assigned) as the security last error
// (TSecurity::GetLastError).
class TPrivilege {
public:
    TPrivilege() = delete;

    static const QString SE_BACKUP_NAME;
    static const QString SE_RESTORE_NAME;
    static const QString SE_TAKE_OWNERSHIP_NAME;
    static const QString SE_SHUTDOWN_NAME;
    static const QString SE_DEBUG_NAME;
    static const QString SE_SERVICE_LOGON_NAME;

    // True when the privilege is now enabled; false for an unknown name or
    // one the process does not hold.
    static bool GetPrivilege(const QString& pPrivilege);
    // Takes the privilege out of the effective set (it stays permitted, so it
    // can be enabled again).
    static bool DropPrivilege(const QString& pPrivilege);
    static bool IsPrivilegeEnabled(const QString& pPrivilege);

    // "SeBackupPrivilege", asked for at most once per 500 ms for the whole
    // process: within that time after the last request the answer is false
    // without trying, however many files ask.
    static bool GetBackupPrivilege();
    static constexpr quint64 BackupPrivilegeRetryDelay = 500;
    // "SeTakeOwnershipPrivilege" and, when that succeeded, "SeRestorePrivilege".
    static bool GetFileSystemPrivilege();
    static bool GetShutDownPrivilege();
    static bool GetDebugPrivilege();

    // Account rights. Any account may run a service here, so granting or
    // removing "SeServiceLogonRight" only checks the account; other rights
    // have no counterpart (50, not supported). 1315 when the account is not
    // found; the name is pDomain "\" pUserName, or pUserName alone.
    static quint32 AddLogOnAsServicePrivilege(const QString& pUserName, const QString& pDomain);
    static quint32 AddRemovePrivilege(const QString& pUserName, const QString& pDomain,
                                      const QString& pPermissionName, bool pAddPermission);

    // The earliest tick count after which the backup privilege may be asked
    // for again (shared with the file helpers).
    static quint64 BackupPrivilegeStamp();
    static void SetBackupPrivilegeStamp(quint64 stamp);
    // Where the rate limit reads the time (null: TSystem::TickCount).
    static void SetTickSource(TTickSource source);
};
