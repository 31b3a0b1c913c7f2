#pragma once

#include "DateTime.h"
#include "Exceptions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Snapshots of a path's file system, found by providers: a provider lists the
// snapshots that hold a path, the factory picks the first provider (by
// priority) that can serve the path. Here one provider serves btrfs.

// No provider could serve the path; the message is the last reason given.
class EShadowCopyException : public EKovException {
public:
    using EKovException::EKovException;
};

// One snapshot as seen from a path: the folder where the snapshot's source
// is reached (the source subvolume's root), the snapshot's creation time
// (local) and the folder under which the path's contents are reached in the
// snapshot. Immutable.
class TShadowCopy {
public:
    TShadowCopy(const QString& pDriveLetter, TDateTime pDate, const QString& pPath)
        : fDriveLetter(pDriveLetter), fDate(pDate), fPath(pPath)
    {
    }
    const QString& GetDriveLetter() const { return fDriveLetter; }
    TDateTime GetDateTime() const { return fDate; }
    const QString& GetPath() const { return fPath; }

private:
    QString fDriveLetter;
    TDateTime fDate;
    QString fPath;
};
using TShadowCopyList = QList<TShadowCopy>;

class TCustomShadowCopyProvider {
public:
    virtual ~TCustomShadowCopyProvider() = default;
    // The snapshots that hold the path, each extended by the path's part
    // below its source folder; oldest first.
    virtual TShadowCopyList GetShadowCopies(const QString& pPath) = 0;

    // Whether a snapshot of the path's source, extended by the path's part
    // below it, is the folder pShadowCopyPath (compared with a trailing "/"
    // on both sides). The factory's exception reaches the caller.
    static bool ContainsShadowCopy(const QString& pShadowCopyPath, const QString& pPath);
};
using TShadowCopyProviderPtr = std::unique_ptr<TCustomShadowCopyProvider>;

// Snapshots of btrfs subvolumes: a path's source is the subvolume that holds
// it, its snapshots the subvolumes made from that one, wherever a mount of
// the file system shows them (snapshots no mount shows are left out).
class TBtrfsShadowCopyProvider : public TCustomShadowCopyProvider {
public:
    // Only for root ("Administrator privileges required.") and for a path on
    // btrfs (else the reason names the path's file system).
    static bool TryCreateInstance(const QString& pPath, TShadowCopyProviderPtr& pInstance, QString& pReason);
    // Raises EShadowCopyException when the subvolumes cannot be read.
    TShadowCopyList GetShadowCopies(const QString& pPath) override;
    // Makes the kind known to the factory with priority 0 (every program's
    // start-up does); a second call changes nothing.
    static void RegisterWithFactory();
};

// A kind of provider as the factory keeps it.
struct TShadowCopyProviderClass {
    QString ClassName;
    // Serves network paths ("//server/share/...").
    bool Remote = false;
    // A new provider for the path and true; else false and, when it can say
    // so, the reason.
    std::function<bool(const QString& pPath, TShadowCopyProviderPtr& pInstance, QString& pReason)> TryCreateInstance;
};

// The process-wide list of provider kinds, highest priority first; empty
// until the start-up registers the btrfs provider.
class TShadowCopyProviderFactory {
public:
    static QStringList RegisteredClassNames();
    // Before the first kind of a lower priority; equal priorities keep the
    // order of registration.
    static void RegisterClass(const TShadowCopyProviderClass& pClass, int pPriority);
    static void UnregisterClass(const QString& pClassName);
    // The first provider that serves the path (only remote-capable kinds
    // when pRemote is asked for, and for network paths); raises
    // EShadowCopyException with the last reason a kind gave.
    static TShadowCopyProviderPtr CreateShadowCopyProvider(const QString& pPath, bool pRemote = false);
};
