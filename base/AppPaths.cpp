/*
 * Works out folder paths from environment variables, then the effective user, then fixed defaults;
 * a variable set to empty counts as unset, and nothing touches the disk until a path goes through
 * Ensure.
 */
#include "AppPaths.h"

#include "FileNames.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {

static QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

static QString homeSub(const char* xdgVar, const char* fallback)
{
    QString base = env(xdgVar);
    if (base.isEmpty())
        base = QDir::homePath() + "/" + fallback;
    return base;
}

QString DataDir()
{
    const QString v = env("HARROWMERE_DATADIR");
    if (!v.isEmpty())
        return v;
    if (geteuid() == 0)
        return "/var/lib/harrowmere";
    return homeSub("XDG_DATA_HOME", ".local/share") + "/harrowmere";
}

QString RuntimeDir()
{
    const QString v = env("XDG_RUNTIME_DIR");
    if (!v.isEmpty())
        return v + "/harrowmere";
    if (geteuid() == 0)
        return "/run/harrowmere";
    // The user id in the name keeps users apart in the shared temporary folder.
    return QDir::tempPath() + "/harrowmere-" + QString::number(geteuid());
}

QString SysConfDir()
{
    const QString v = env("HARROWMERE_SYSCONFDIR");
    return v.isEmpty() ? QStringLiteral("/etc/harrowmere") : v;
}

QString UserConfigDir()
{
    return homeSub("XDG_CONFIG_HOME", ".config") + "/Kov Software";
}

QString Ensure(const QString& dir)
{
    // A folder that already exists keeps its mode; chmod follows mkpath because a new folder's
    // mode otherwise depends on the umask.
    if (!QDir(dir).exists()) {
        QDir().mkpath(dir);
        ::chmod(FileNames::Encode(dir).constData(), 0700);
    }
    return dir;
}

} // namespace AppPaths
