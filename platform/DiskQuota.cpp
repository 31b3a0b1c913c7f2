/*
 * Reads per-user disk quotas from the kernel. CreateSource hands out a source from the factory set
 * by SetSourceFactory or, without one, the system's own. A source must be opened on a mount point
 * first; GetUser then queries that file system and converts the kernel's block through FromDqblk.
 * The factory is process-wide and guarded by a mutex.
 */
#include "DiskQuota.h"

#include <QFile>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <linux/quota.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QMutex gFactoryLock;
std::function<std::unique_ptr<DiskQuota::IQuotaSource>()> gFactory;

DiskQuota::TResult ResultOf(int pErrno)
{
    return pErrno == EPERM || pErrno == EACCES ? DiskQuota::qrAccessDenied : DiskQuota::qrNotAvailable;
}

class TSystemSource : public DiskQuota::IQuotaSource {
public:
    ~TSystemSource() override
    {
        if (fFd >= 0)
            ::close(fFd);
    }

    DiskQuota::TResult Open(const QString& pMountPoint, const QString& pDevice) override
    {
        if (fFd >= 0)
            ::close(fFd);
        fDevice = QFile::encodeName(pDevice);
        // A failed open is not reported here: fFd becomes -1, Call goes by the device, and the
        // Q_GETINFO probe decides the result.
        fFd = ::open(QFile::encodeName(pMountPoint).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct if_dqinfo info {};
        if (Call(Q_GETINFO, 0, &info) == 0)
            return DiskQuota::qrOk;
        return ResultOf(errno);
    }

    DiskQuota::TResult GetUser(uid_t pUid, DiskQuota::TUserQuota& pQuota) override
    {
        struct if_dqblk block {};
        if (Call(Q_GETQUOTA, int(pUid), &block) != 0)
            return errno == ESRCH ? DiskQuota::qrNotAvailable : ResultOf(errno);
        pQuota = DiskQuota::FromDqblk(block);
        return DiskQuota::qrOk;
    }

private:
    // The mount point's descriptor where the kernel takes one, else the device.
    long Call(int pCommand, int pId, void* pData)
    {
#ifdef SYS_quotactl_fd
        if (fFd >= 0) {
            const long rc = ::syscall(SYS_quotactl_fd, fFd, QCMD(pCommand, USRQUOTA), pId, pData);
            // Only ENOSYS, a kernel without this call, leads on to the device; any other error is
            // the answer.
            if (rc == 0 || errno != ENOSYS)
                return rc;
        }
#endif
        if (fDevice.isEmpty() || !fDevice.startsWith('/')) {
            errno = ENOTSUP;
            return -1;
        }
        return ::syscall(SYS_quotactl, QCMD(pCommand, USRQUOTA), fDevice.constData(), pId, pData);
    }

    int fFd = -1;
    QByteArray fDevice;
};

} // namespace

DiskQuota::TUserQuota DiskQuota::FromDqblk(const struct if_dqblk& pBlock)
{
    // Values not marked valid keep their defaults. A soft limit of 2048 blocks becomes 2097152
    // bytes; usage is in bytes already.
    TUserQuota quota;
    quota.Usage = (pBlock.dqb_valid & QIF_SPACE) ? qint64(pBlock.dqb_curspace) : 0;
    if (pBlock.dqb_valid & QIF_BLIMITS) {
        // Limits are counted in 1 KiB quota blocks.
        quota.Threshold = pBlock.dqb_bsoftlimit ? qint64(pBlock.dqb_bsoftlimit) * QIF_DQBLKSIZE : -1;
        quota.Limit = pBlock.dqb_bhardlimit ? qint64(pBlock.dqb_bhardlimit) * QIF_DQBLKSIZE : -1;
    }
    return quota;
}

std::unique_ptr<DiskQuota::IQuotaSource> DiskQuota::CreateSystemSource()
{
    return std::make_unique<TSystemSource>();
}

void DiskQuota::SetSourceFactory(std::function<std::unique_ptr<IQuotaSource>()> pFactory)
{
    QMutexLocker lock(&gFactoryLock);
    gFactory = std::move(pFactory);
}

std::unique_ptr<DiskQuota::IQuotaSource> DiskQuota::CreateSource()
{
    // The factory runs under the lock, so it must not call CreateSource or SetSourceFactory
    // itself: the mutex is not recursive.
    QMutexLocker lock(&gFactoryLock);
    return gFactory ? gFactory() : CreateSystemSource();
}
