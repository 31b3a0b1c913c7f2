#include "CopyDeleteLauncher.h"

#include "FileHelpers.h"
#include "FileNames.h"
#include "Path.h"

#include <QFile>

namespace {

// The paths travel as arguments: the script text never changes. The
// launcher goes only after the file is back in its place.
const QString RestoreScript =
    QStringLiteral("[ ! -e \"$2\" ] && mv -- \"$1\" \"$2\" && rm -f -- \"$3\" && exec xdg-open \"$2\"");
// The script's $0: it also marks the launchers this system wrote.
const QString ScriptName = QStringLiteral("harrowmere-restore");

// One argument of a desktop entry's Exec line: quoted, with the quoting and
// the string escapes and "%" doubled.
QString DesktopExecArgument(const QString& pArgument)
{
    QString quoted = QStringLiteral("\"");
    for (QChar c : pArgument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The key's value is a string first: its own backslashes are doubled;
    // "%" starts a field code.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}

// The start of every launcher's Exec line, up to the paths.
QString ExecPrefix()
{
    return QStringLiteral("\nExec=sh -c ") + DesktopExecArgument(RestoreScript) + u' ' +
           DesktopExecArgument(ScriptName) + u' ';
}

// Control characters and bytes that are no UTF-8 cannot stand in a
// desktop entry.
bool CannotBeCarried(const QString& pText)
{
    for (QChar c : pText)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return FileNames::HasEscapes(pText);
}

} // namespace

QString CopyDeleteLauncherPath(const QString& pOriginalPath)
{
    return pOriginalPath + QStringLiteral(".desktop");
}

bool WriteCopyDeleteLauncher(const QString& pOriginalPath, const QString& pMovedPath)
{
    if (CannotBeCarried(pOriginalPath) || CannotBeCarried(pMovedPath))
        return false;
    const QString launcher = CopyDeleteLauncherPath(pOriginalPath);
    QString name = TPath::ExtractFileName(pOriginalPath);
    name.replace(u'\\', QStringLiteral("\\\\"));
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + name + ExecPrefix() +
                         DesktopExecArgument(pMovedPath) + u' ' + DesktopExecArgument(pOriginalPath) + u' ' +
                         DesktopExecArgument(launcher) + QStringLiteral("\nTerminal=false\n");
    QFile file(launcher);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)) {
        QFile::remove(launcher);
        return false;
    }
    return true;
}

QString CreateCopyDeleteStub(const QString& pOriginalPath, const QString& pMovedPath, quint32* pError)
{
    if (WriteCopyDeleteLauncher(pOriginalPath, pMovedPath))
        return CopyDeleteLauncherPath(pOriginalPath);
    const quint32 error = IOCreateSymbolicLink(pOriginalPath, pMovedPath);
    if (pError)
        *pError = error;
    return error == 0 ? pOriginalPath : QString();
}

bool IsCopyDeleteLauncher(const QString& pPath)
{
    if (!pPath.endsWith(QStringLiteral(".desktop")))
        return false;
    QFile file(pPath);
    // A launcher holds three paths; anything much larger is none.
    constexpr qint64 Limit = 64 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > Limit)
        return false;
    const QByteArray text = file.read(Limit);
    return text.startsWith("[Desktop Entry]\n") && text.contains(ExecPrefix().toUtf8());
}
