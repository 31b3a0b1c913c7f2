#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QSocketNotifier;
class QFile;

// Reports file systems mounted and unmounted: the kernel marks the mount
// table as changed (an exceptional condition on /proc/self/mountinfo), and
// the table is read again and compared with the last one.
class TMountTableWatcher : public QObject {
    Q_OBJECT
public:
    explicit TMountTableWatcher(QObject* parent = nullptr);
    ~TMountTableWatcher() override;

    std::function<void(const QString& mountPoint)> OnMounted;
    std::function<void(const QString& mountPoint)> OnUnmounted;

    // Reads the table now and reports the differences (also what the kernel
    // signals calls).
    void Check();

private:
    QStringList readMountPoints();

    QFile* fFile = nullptr;
    QSocketNotifier* fNotifier = nullptr;
    QStringList fMountPoints;
};
