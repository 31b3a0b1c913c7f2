/*
 * Turns smb.conf text into a list of shared folders. Parse walks the lines, gathers the path and
 * flags of the current section, and emits a share when the next header or the end of the text
 * closes that section. Shares runs it on the configured file. The file's location is one
 * process-wide string behind a mutex, handed out as a copy.
 */
#include "SambaShares.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex& pathLock()
{
    static QMutex m;
    return m;
}

QString& configPath()
{
    static QString p = QStringLiteral("/etc/samba/smb.conf");
    return p;
}

// A value neither helper knows leaves the default in force: "available = maybe" stays available,
// "printable = maybe" stays not printable.
bool isFalse(const QString& v)
{
    const QString s = v.toLower();
    return s == u"no" || s == u"false" || s == u"0";
}

bool isTrue(const QString& v)
{
    const QString s = v.toLower();
    return s == u"yes" || s == u"true" || s == u"1";
}

} // namespace

QList<TSambaShare> TSambaShares::Parse(const QByteArray& text)
{
    QList<TSambaShare> result;
    QString section;
    QString path;
    bool printable = false;
    bool available = true;
    // Closes the section read so far and resets its settings so that none leak into the next one.
    // Trailing slashes go, but a lone "/" stays: "/srv/pub//" becomes "/srv/pub".
    auto flush = [&]() {
        const QString lower = section.toLower();
        if (!section.isEmpty() && lower != u"global" && lower != u"homes" && lower != u"printers" &&
            !path.isEmpty() && !printable && available && !path.contains(u'%')) {
            QString p = path;
            while (p.size() > 1 && p.endsWith(u'/'))
                p.chop(1);
            result.append({section, p});
        }
        path.clear();
        printable = false;
        available = true;
    };

    // Continuation lines end in a backslash.
    QString joined = QString::fromUtf8(text);
    joined.replace(QStringLiteral("\\\n"), QString());
    for (QString line : joined.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            flush();
            const qsizetype end = line.indexOf(u']');
            // A header without "]" leaves the name empty, so flush drops what follows it.
            section = end > 0 ? line.mid(1, end - 1).trimmed() : QString();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        // Parameter names ignore case, blanks and underscores.
        QString key = line.left(eq).toLower();
        key.remove(u' ').remove(u'_');
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"path" || key == u"directory")
            path = value;
        else if (key == u"printable" || key == u"printok")
            printable = isTrue(value);
        else if (key == u"available")
            available = !isFalse(value);
    }
    // No header follows the last section, so it is closed here.
    flush();
    return result;
}

QList<TSambaShare> TSambaShares::Shares()
{
    QFile f(ConfigPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return Parse(f.readAll());
}

QString TSambaShares::ConfigPath()
{
    QMutexLocker guard(&pathLock());
    return configPath();
}

void TSambaShares::SetConfigPath(const QString& path)
{
    QMutexLocker guard(&pathLock());
    configPath() = path;
}
