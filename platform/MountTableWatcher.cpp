/*
 * Reports changes by comparing the mount points of two readings. One descriptor stays open to
 * receive the kernel's signal, while the readings use a fresh file and bypass TMountTable's cache,
 * which could be up to a second old.
 */
#include "MountTableWatcher.h"

#include "MountTable.h"

#include <QFile>
#include <QSocketNotifier>

TMountTableWatcher::TMountTableWatcher(QObject* parent) : QObject(parent)
{
    fFile = new QFile(QStringLiteral("/proc/self/mountinfo"), this);
    // Taken before signals are connected, so that file systems already mounted are not reported as
    // new.
    fMountPoints = readMountPoints();
    // If the open fails there is no notifier, and changes are found only when Check is called
    // directly.
    if (fFile->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        fNotifier = new QSocketNotifier(fFile->handle(), QSocketNotifier::Exception, this);
        connect(fNotifier, &QSocketNotifier::activated, this, [this] { Check(); });
    }
}

TMountTableWatcher::~TMountTableWatcher() = default;

QStringList TMountTableWatcher::readMountPoints()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    QStringList points;
    if (!file.open(QIODevice::ReadOnly))
        return points;
    // Mounts stacked on one folder count once, so adding or removing one of several there reports
    // nothing.
    for (const TMountEntry& e : TMountTable::ParseMountInfo(file.readAll()))
        if (!points.contains(e.MountPoint))
            points << e.MountPoint;
    return points;
}

void TMountTableWatcher::Check()
{
    // The descriptor is read to its end so that the next change signals again.
    if (fFile->isOpen()) {
        fFile->seek(0);
        fFile->readAll();
    }
    const QStringList now = readMountPoints();
    for (const QString& p : now)
        if (!fMountPoints.contains(p) && OnMounted)
            OnMounted(p);
    for (const QString& p : fMountPoints)
        if (!now.contains(p) && OnUnmounted)
            OnUnmounted(p);
    fMountPoints = now;
}
