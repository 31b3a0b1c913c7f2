#pragma once

#include "DiskQuota.h"
#include "Exceptions.h"
#include "KovTypes.h"
#include "SizeFormat.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

enum TUserQuotaState {
    uqNoQuotaPrivileges,
    uqNoUserPrivileges,
    uqQuotaNotAvail,
    uqUserNameError,
    uqQuotaError
};
using TUserQuotaStates = TEnumSet<TUserQuotaState, 5>;

enum TQuotaViewType { qvUsage, qvThreshold, qvLimit, qvRelative, qvUsageRelative };

// A failure of the quota source: the message, an error code and the
// operation that failed ("TQuota.SetDrive").
class EQuotaException : public Exception {
public:
    EQuotaException(const QString& pMessage, quint32 pCode, const QString& pSource)
        : Exception(pMessage), fCode(pCode), fSource(pSource)
    {
    }
    quint32 Code() const { return fCode; }
    const QString& Source() const { return fSource; }

private:
    quint32 fCode;
    QString fSource;
};

// The disk quota of one user on one drive: the mount a path lies on. The
// source stays per drive, each user's values per user name.
class TQuota {
public:
    TQuota() = default;
    // Raises EQuotaException as SetDrive and SetUser do.
    TQuota(const QString& pDrive, const QString& pUserName);

    const QString& Drive() const { return fDrive; }
    // The mount point of the path; the same mount changes nothing. Raises
    // EQuotaException when the path lies on no mount or the quotas may not
    // be read.
    void SetDrive(const QString& pPath);
    const QString& User() const { return fUser; }
    void SetUser(const QString& pUserName);
    TUserQuotaStates UserQuotaStates() const { return fStates; }

    // Bytes; -1 for no limit. Raise EQuotaException without a quota user.
    qint64 QuotaLimit() const;
    qint64 QuotaUsage() const;
    qint64 QuotaThreshold() const;

    // The text of the users list: a size, a percentage, "unlimited", or
    // "not available", "unknown" and "access denied" for failures.
    static QString GetUserQuota(const QString& pUser, const QString& pDrive, TQuotaViewType pQuotaView,
                                TSizeUnit pUnit);
    // Forgets the shared instance of GetUserQuota (tests, new sources).
    static void ResetShared();

private:
    const DiskQuota::TUserQuota& Values(const char* pSource) const;

    std::unique_ptr<DiskQuota::IQuotaSource> fSource;
    QString fDrive;
    QString fUser;
    TUserQuotaStates fStates;
    std::optional<DiskQuota::TUserQuota> fQuotaUser;
    QHash<QString, std::optional<DiskQuota::TUserQuota>> fUserQuotaCache;
};
