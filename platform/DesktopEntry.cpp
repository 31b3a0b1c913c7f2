/*
 * Reads a desktop entry into a table of groups and turns its command lines into argument vectors
 * that are started directly. Load hands the file's bytes to Parse, which stores the values still
 * escaped; the escapes are resolved when Value or ListValue reads one. An Exec line is therefore
 * decoded in two stages: Value resolves the string escapes, then SplitExec applies the quoting
 * rules. Commands builds on SplitExec, checks the field codes and fills in paths, name and icon.
 * Launch picks the line from Actions, runs it through Commands and gives each resulting vector to
 * ChildProcess::Spawn.
 */
#include "DesktopEntry.h"

#include "ChildProcess.h"
#include "FileNames.h"
#include "SysErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The escapes of a string value: \s \n \t \r \\ (a list keeps "\;" for its split).
QString unescape(const QString& value, bool keepSemicolon)
{
    // An unknown escape keeps its backslash, and so does a backslash at the very end. Exec lines
    // depend on this: \" passes through unchanged for SplitExec to interpret, while four
    // backslashes in the file become two here and one after SplitExec, if they stand inside
    // quotes.
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value[++i];
        if (n == u's')
            out += u' ';
        else if (n == u'n')
            out += u'\n';
        else if (n == u't')
            out += u'\t';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'\\')
            out += u'\\';
        else if (n == u';' && keepSemicolon)
            out += QStringLiteral("\\;");
        else
            out += QString(c) + n;
    }
    return out;
}

// Where a program of a command line lies; empty when it is not there.
QString findProgram(const QString& program)
{
    if (program.isEmpty())
        return QString();
    // A name with a slash must be an absolute path to an executable file; a relative one is
    // refused, since its meaning would change with the current folder. A bare name is looked up in
    // the executable search path.
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isAbsolute() && info.isFile() && info.isExecutable() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

bool TDesktopEntry::Load(const QString& fileName)
{
    // Emptied before the file is opened, so a failed load leaves no values of an earlier entry
    // behind. The file name is kept for the %k code.
    fGroups.clear();
    fFileName = fileName;
    // By the path's own bytes: a name that is no UTF-8 is found as well.
    const int fd = ::open(FileNames::Encode(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    // AutoCloseHandle makes the QFile close the descriptor when it goes out of scope. If this open
    // fails, the descriptor has not been taken over and must be closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return Parse(file.readAll());
}

bool TDesktopEntry::Parse(const QByteArray& text)
{
    fGroups.clear();
    QString group;
    for (const QByteArray& raw : text.split('\n')) {
        // Trimming also removes the carriage return of files with CR LF line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            // A group named twice keeps its first appearance.
            if (fGroups.contains(group))
                group = QStringLiteral("\x01duplicate");
            // Creates the group even when no key follows. The result of Parse and the group test
            // in Actions look only at whether the group is present.
            fGroups[group];
            continue;
        }
        // Only the first "=" separates key and value, so "Exec=env A=b prog" gives the key "Exec"
        // and the value "env A=b prog". Lines before the first group, without "=" or with nothing
        // before it are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (group.isEmpty() || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first of several equal keys wins. The value is stored with its escapes, because
        // lists and plain strings resolve them differently.
        if (!fGroups[group].contains(key))
            fGroups[group].insert(key, line.mid(eq + 1).trimmed());
    }
    // The contents of repeated groups were gathered under this name to keep them out of the first
    // appearance; they are dropped here.
    fGroups.remove(QStringLiteral("\x01duplicate"));
    return fGroups.contains(MainGroup());
}

QString TDesktopEntry::Value(const QString& group, const QString& key) const
{
    const auto g = fGroups.constFind(group);
    if (g == fGroups.cend())
        return QString();
    const QString locale = QLocale().name(); // "de_DE"
    // The first key that exists decides, even when its value is empty: a blank "Name[de]" hides a
    // filled "Name".
    for (const QString& k :
         {key + u'[' + locale + u']', key + u'[' + locale.section(u'_', 0, 0) + u']', key}) {
        const auto v = g->constFind(k);
        if (v != g->cend())
            return unescape(*v, false);
    }
    return QString();
}

bool TDesktopEntry::BoolValue(const QString& group, const QString& key) const
{
    // Only the exact lower-case word counts; "True", "1" and a missing key are all false.
    return Value(group, key) == u"true";
}

QStringList TDesktopEntry::ListValue(const QString& group, const QString& key) const
{
    const auto g = fGroups.constFind(group);
    if (g == fGroups.cend())
        return {};
    // Lists are read from the plain key, without translations. "\;" survives this step so that the
    // loop can tell it from a separator: "a\;b;c;" becomes the items "a;b" and "c".
    const QString raw = unescape(g->value(key), true);
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size() && raw[i + 1] == u';') {
            item += u';';
            ++i;
        } else if (raw[i] == u';') {
            // Empty items are left out. As a result no action listed in the file can have the Id
            // "", which Actions reserves for the application itself.
            if (!item.isEmpty())
                items << item;
            item.clear();
        } else {
            item += raw[i];
        }
    }
    if (!item.isEmpty())
        items << item;
    return items;
}

bool TDesktopEntry::IsUsableApplication() const
{
    const QString g = MainGroup();
    if (Value(g, QStringLiteral("Type")) != u"Application" || BoolValue(g, QStringLiteral("Hidden")) ||
        BoolValue(g, QStringLiteral("Terminal")))
        return false;
    // TryExec is optional: when absent it rules nothing out, when given its program must be found.
    const QString tryExec = Value(g, QStringLiteral("TryExec"));
    if (!tryExec.isEmpty() && findProgram(tryExec).isEmpty())
        return false;
    QStringList arguments;
    // Launch looks up the program with the same findProgram, so both agree on what can be found.
    return SplitExec(Value(g, QStringLiteral("Exec")), arguments) && !arguments.isEmpty() &&
           !findProgram(arguments.first()).isEmpty();
}

QList<TDesktopEntry::TAction> TDesktopEntry::Actions() const
{
    QList<TAction> actions;
    actions << TAction{QString(), Name(), Icon(), Value(MainGroup(), QStringLiteral("Exec"))};
    for (const QString& id : ListValue(MainGroup(), QStringLiteral("Actions"))) {
        const QString group = QStringLiteral("Desktop Action ") + id;
        // An action that is listed but has no group or no Exec line is left out, so its Id can't
        // be launched either.
        if (!fGroups.contains(group))
            continue;
        const QString exec = Value(group, QStringLiteral("Exec"));
        if (exec.isEmpty())
            continue;
        QString icon = Value(group, QStringLiteral("Icon"));
        // An action without an icon of its own shows the application's.
        actions << TAction{id, Value(group, QStringLiteral("Name")), icon.isEmpty() ? Icon() : icon, exec};
    }
    return actions;
}

// Splits at blanks outside quotes. Quotes may begin or end inside an argument: a"b c"d is the
// single argument "ab cd", marked as quoted as a whole. On an open quote the result is false and
// arguments holds only what was finished before it.
bool TDesktopEntry::SplitExec(const QString& exec, QStringList& arguments, QList<bool>* quoted)
{
    arguments.clear();
    if (quoted)
        quoted->clear();
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'"') {
                // The closing quote ends the quoting but not the argument; only a blank or the end
                // of the line does that. Within quotes a backslash is removed just before a quote,
                // backtick, dollar sign or another backslash; outside quotes it is an ordinary
                // character.
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument) {
                arguments << current;
                if (quoted)
                    *quoted << wasQuoted;
            }
            current.clear();
            inArgument = wasQuoted = false;
            continue;
        }
        // Set by an opening quote too, so that "" yields an empty argument instead of vanishing.
        inArgument = true;
        if (c == u'"')
            inQuotes = wasQuoted = true;
        else
            current += c;
    }
    if (inQuotes)
        return false;
    if (inArgument) {
        arguments << current;
        if (quoted)
            *quoted << wasQuoted;
    }
    return true;
}

bool TDesktopEntry::TakesFiles(const QString& exec)
{
    QStringList arguments;
    QList<bool> quoted;
    if (!SplitExec(exec, arguments, &quoted))
        return false;
    for (qsizetype a = 0; a < arguments.size(); ++a) {
        // Codes in quoted arguments are not expanded by Commands, so they don't count here either.
        if (quoted[a])
            continue;
        const QString& arg = arguments[a];
        for (qsizetype i = 0; i + 1 < arg.size(); ++i) {
            if (arg[i] != u'%')
                continue;
            if (QStringView(u"fFuU").contains(arg[i + 1]))
                return true;
            // Steps over the code's second character. In "%%f" the pair "%%" is consumed together,
            // and the "f" after it is not taken for a file code.
            ++i;
        }
    }
    return false;
}

bool TDesktopEntry::Commands(const QString& exec, const QStringList& paths, QList<QStringList>& commands,
                             QString* error) const
{
    commands.clear();
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        commands.clear();
        return false;
    };
    QStringList arguments;
    QList<bool> quoted;
    if (!SplitExec(exec, arguments, &quoted))
        return fail(QStringLiteral("Unclosed quote in the command line \"%1\"").arg(exec));
    if (arguments.isEmpty())
        return fail(QStringLiteral("No program in the command line \"%1\"").arg(exec));
    QChar fileCode;
    // First pass: the whole line is checked before any vector is built. At most one file code is
    // accepted, and %F and %U must be an argument by themselves because they expand to several
    // arguments.
    for (qsizetype a = 0; a < arguments.size(); ++a) {
        const QString& arg = arguments[a];
        for (qsizetype i = 0; !quoted[a] && i + 1 < arg.size(); ++i) {
            if (arg[i] != u'%')
                continue;
            const QChar code = arg[++i];
            if (QStringView(u"fFuU").contains(code)) {
                if (!fileCode.isNull())
                    return fail(QStringLiteral("More than one file code in \"%1\"").arg(exec));
                if ((code == u'F' || code == u'U') && arg.size() != 2)
                    return fail(QStringLiteral("A file list code inside an argument in \"%1\"").arg(exec));
                fileCode = code;
            } else if (!QStringView(u"%icekdDnNvm").contains(code)) {
                return fail(QStringLiteral("Unknown field code %%%1 in \"%2\"").arg(code).arg(exec));
            }
        }
    }
    const bool perPath = fileCode == u'f' || fileCode == u'u';
    // With %f and three paths there are three runs, each using paths[r]. Without paths there is
    // still one run, which starts the program with no file. A line with %F, %U or no file code
    // gives one run in any case.
    const qsizetype runs = perPath ? qMax<qsizetype>(paths.size(), 1) : 1;
    const auto asUri = [](const QString& path) {
        return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    };
    for (qsizetype r = 0; r < runs; ++r) {
        QStringList command;
        for (qsizetype a = 0; a < arguments.size(); ++a) {
            const QString& arg = arguments[a];
            if (quoted[a]) {
                // Nothing is ever put inside a quoted argument: it may be handed to a shell.
                command << QString(arg).replace(QStringLiteral("%%"), QStringLiteral("%"));
                continue;
            }
            // Each path becomes an argument of its own, blanks included; an empty list adds
            // nothing.
            if (arg == u"%F" || arg == u"%U") {
                for (const QString& p : paths)
                    command << (arg == u"%F" ? p : asUri(p));
                continue;
            }
            // Expands to two arguments, or to none when the entry has no icon.
            if (arg == u"%i") {
                if (!Icon().isEmpty())
                    command << QStringLiteral("--icon") << Icon();
                continue;
            }
            QString out;
            bool dropped = false;
            for (qsizetype i = 0; i < arg.size(); ++i) {
                // A "%" at the end of an argument has no code after it and stays as it is.
                if (arg[i] != u'%' || i + 1 == arg.size()) {
                    out += arg[i];
                    continue;
                }
                const QChar code = arg[++i];
                if (code == u'%')
                    out += u'%';
                else if (code == u'f' || code == u'u') {
                    if (paths.isEmpty())
                        dropped = true;
                    else
                        out += code == u'f' ? paths[r] : asUri(paths[r]);
                } else if (code == u'c')
                    out += Name();
                else if (code == u'k')
                    out += fFileName;
                // %e is no code; the deprecated ones (%d %D %n %N %v %m) go.
            }
            // Without a path the whole argument around %f or %u is left out, so "--open=%f" does
            // not remain as "--open=". A lone code that expands to nothing, such as "%n", is left
            // out as well, while "%%" gives "%" and stays.
            if (!dropped && !(out.isEmpty() && arg.size() == 2 && arg[0] == u'%' && arg[1] != u'%'))
                command << out;
        }
        commands << command;
    }
    return true;
}

quint32 TDesktopEntry::Launch(const QString& actionId, const QStringList& paths) const
{
    QString exec;
    for (const TAction& a : Actions())
        if (a.Id == actionId)
            exec = a.Exec;
    QList<QStringList> commands;
    // An unknown action Id leaves exec empty and ends here too.
    if (exec.isEmpty() || !Commands(exec, paths, commands))
        return WinError::INVALID_PARAMETER;
    QString folder = Value(MainGroup(), QStringLiteral("Path"));
    // A Path that is missing or no folder falls back to the folder of the first path; with no
    // paths the folder stays empty, which means the caller's.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = paths.isEmpty() ? QString() : QFileInfo(paths.first()).absolutePath();
    // The commands start one after another without waiting for any to end. The first failure
    // returns at once, and programs started before it keep running.
    for (const QStringList& command : commands) {
        ChildProcess::TSpawnSpec spec;
        // Spawn makes no search of its own, so the program must be resolved to a path first.
        spec.Program = findProgram(command.first());
        if (spec.Program.isEmpty())
            return WinError::FILE_NOT_FOUND;
        spec.Arguments = command.mid(1);
        spec.WorkingDirectory = folder;
        ChildProcess::TSpawned spawned;
        if (const int e = ChildProcess::Spawn(spec, spawned))
            return WinErrorFromErrno(e);
        // The caller of Spawn owns this handle. Closing it does not end the program, and no pipes
        // were asked for, so nothing else needs closing.
        ChildProcess::CloseHandle(spawned.Handle);
    }
    return 0;
}
