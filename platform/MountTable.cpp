/*
 * Parses the kernel's mount table and answers which mount holds a path. Both lookups go through
 * Entries, which serves one table shared by the whole process, taken from a fixture or from the
 * system's file. A mutex guards that table, and callers receive their own list, so they search it
 * without holding the lock. The lookups rely on the parser keeping the file's order and storing
 * absolute mount points without trailing slashes.
 */
#include "MountTable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace {

// entries holds the parsed fixture while one is set, otherwise the system's table; loaded and age
// concern the system's table alone.
struct TMountCache {
    QMutex lock;
    std::optional<QByteArray> fixture;
    QList<TMountEntry> entries;
    QElapsedTimer age;
    bool loaded = false;
};

TMountCache& cache()
{
    static TMountCache c;
    return c;
}

QString withoutTrailingSlash(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

} // namespace

bool TMountEntry::IsRemote() const
{
    static const QStringList remote = {"cifs", "smb3", "smbfs", "nfs", "nfs4", "sshfs", "fuse.sshfs"};
    return remote.contains(FileSystemType);
}

bool TMountEntry::IsSmbShare() const
{
    // The type alone is not enough: the source must also have the form of a network share.
    return (FileSystemType == u"cifs" || FileSystemType == u"smb3" || FileSystemType == u"smbfs") &&
           Source.startsWith(u"//");
}

// Works on bytes and converts from UTF-8 at the very end, because one character may be spread over
// several escapes. A backslash without three octal digits after it is kept as it stands.
QString DecodeMountInfoField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = oct.size() == 3;
            for (char d : oct)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(char(oct.toInt(nullptr, 8)));
                // Skips the digits, and the loop's own step passes the backslash: "\040" is octal
                // for 32, a blank, and uses up four bytes.
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

QList<TMountEntry> TMountTable::ParseMountInfo(const QByteArray& text)
{
    // Each line: id parent major:minor root mount-point options [optional fields...] - type source
    // super-options
    QList<TMountEntry> result;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        // Blanks inside a field are escaped in the file, so the split must come before the
        // decoding.
        const QList<QByteArray> f = line.split(' ');
        const qsizetype sep = f.indexOf(QByteArray("-"));
        // Six fixed fields come first, then zero or more optional ones, so the "-" stands at index
        // 6 or later. In "40 22 8:1 / /data rw shared:5 - ext4 /dev/sda1 rw" it is at 7, with the
        // type at 8, the source at 9 and the super options at 10.
        if (f.size() < 6 || sep < 6 || sep + 2 >= f.size())
            continue;
        TMountEntry e;
        bool ok1 = false, ok2 = false;
        e.MountId = f[0].toInt(&ok1);
        e.ParentId = f[1].toInt(&ok2);
        const QList<QByteArray> dev = f[2].split(':');
        if (!ok1 || !ok2 || dev.size() != 2)
            continue;
        e.DevMajor = dev[0].toUInt();
        e.DevMinor = dev[1].toUInt();
        e.Root = DecodeMountInfoField(f[3]);
        e.MountPoint = withoutTrailingSlash(DecodeMountInfoField(f[4]));
        e.MountOptions = QString::fromUtf8(f[5]);
        e.FileSystemType = DecodeMountInfoField(f[sep + 1]);
        e.Source = DecodeMountInfoField(f[sep + 2]);
        if (sep + 3 < f.size())
            e.SuperOptions = QString::fromUtf8(f[sep + 3]);
        if (!e.MountPoint.startsWith(u'/'))
            continue;
        result.append(e);
    }
    return result;
}

QList<TMountEntry> TMountTable::Entries()
{
    TMountCache& c = cache();
    QMutexLocker guard(&c.lock);
    if (c.fixture)
        return c.entries;
    // loaded is tested first, as the timer has not been started before the first read.
    if (!c.loaded || c.age.elapsed() > 1000) {
        QFile f(QStringLiteral("/proc/self/mountinfo"));
        QByteArray text;
        if (f.open(QIODevice::ReadOnly))
            text = f.readAll();
        c.entries = ParseMountInfo(text);
        c.loaded = true;
        c.age.start();
    }
    return c.entries;
}

bool TMountTable::FindMountFor(const QString& path, TMountEntry& entry)
{
    if (!path.startsWith(u'/'))
        return false;
    const QList<TMountEntry> all = Entries();
    int bestLen = -1;
    for (const TMountEntry& e : all) {
        const QString& mp = e.MountPoint;
        // The added slash keeps "/mnt/a" from covering "/mnt/ab". The root needs its own test,
        // since "/" plus a slash would match almost nothing.
        const bool covers = mp == u"/" || path == mp || path.startsWith(mp + u'/');
        // Later lines are mounted later and hide earlier mounts on the same point.
        if (covers && mp.size() >= bestLen) {
            // Two mount points of equal length that both cover the path are the same folder, so >=
            // affects stacked mounts alone.
            bestLen = int(mp.size());
            entry = e;
        }
    }
    return bestLen >= 0;
}

bool TMountTable::FindMountPoint(const QString& mountPoint, TMountEntry& entry)
{
    const QString mp = withoutTrailingSlash(mountPoint);
    bool found = false;
    // Runs to the end on purpose: of several mounts on one folder the last is the visible one.
    for (const TMountEntry& e : Entries()) {
        if (e.MountPoint == mp) {
            entry = e;
            found = true;
        }
    }
    return found;
}

void TMountTable::SetFixture(const QByteArray& mountInfoText)
{
    TMountCache& c = cache();
    QMutexLocker guard(&c.lock);
    c.fixture = mountInfoText;
    c.entries = ParseMountInfo(mountInfoText);
}

void TMountTable::ClearFixture()
{
    TMountCache& c = cache();
    QMutexLocker guard(&c.lock);
    c.fixture.reset();
    // entries still holds the fixture's table, so the next call must read the file whatever the
    // timer says.
    c.loaded = false;
}
