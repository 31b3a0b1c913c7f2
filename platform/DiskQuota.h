#pragma once

#include <QString>

#include <functional>
#include <memory>

#include <sys/types.h>

struct if_dqblk;

// Per-user disk quotas of a mounted file system (quotactl): bytes used, the
// soft limit as the warning threshold and the hard limit; -1 means "none".
namespace DiskQuota {

struct TUserQuota {
    qint64 Usage = 0;
    qint64 Threshold = -1;
    qint64 Limit = -1;
};

// The values of a kernel quota block; a limit of 0 (none) becomes -1.
TUserQuota FromDqblk(const struct if_dqblk& pBlock);

enum TResult { qrOk, qrNotAvailable, qrAccessDenied, qrNoUser };

// Where the values come from (the kernel here; tests put a fake behind it).
class IQuotaSource {
public:
    virtual ~IQuotaSource() = default;
    // Makes the mount point the current file system: qrOk, qrNotAvailable
    // (no quotas there) or qrAccessDenied.
    virtual TResult Open(const QString& pMountPoint, const QString& pDevice) = 0;
    virtual TResult GetUser(uid_t pUid, TUserQuota& pQuota) = 0;
};

// quotactl_fd on the mount point, else quotactl on its device: Q_GETINFO,
// then Q_GETQUOTA per user.
std::unique_ptr<IQuotaSource> CreateSystemSource();

// Tests replace the source; an empty factory restores the system's.
void SetSourceFactory(std::function<std::unique_ptr<IQuotaSource>()> pFactory);
std::unique_ptr<IQuotaSource> CreateSource();

} // namespace DiskQuota
