/*
 * Turns a TServiceUnit into systemd unit file text and back, and keeps that text below the unit
 * folder. Save goes through ToText, which checks the values and throws before the disk is touched,
 * then replaces the file as a whole. Load reads the file through FromText and adds the name, which
 * has no key of its own in the text. QuoteWord and SplitWords are a pair: what one escapes the
 * other has to undo, so they must change together. The unit folder is shared by the whole process
 * and is read and set under a mutex.
 */
#include "ServiceUnitFile.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

QMutex gFolderLock;
QString gUnitFolder;

// These words go into the file as X-StartType, and startTypeFrom compares against them. After
// renaming one, files that hold the old word load as demand.
const char* startTypeName(TServiceStartType type)
{
    switch (type) {
    case TServiceStartType::stBoot:
        return "boot";
    case TServiceStartType::stSystem:
        return "system";
    case TServiceStartType::stAuto:
        return "auto";
    case TServiceStartType::stDemand:
        return "demand";
    case TServiceStartType::stDisabled:
        return "disabled";
    }
    return "demand";
}

// Tries the enum values from 0 up to stDisabled, so the enum must stay without gaps and stDisabled
// must stay last for a type to be read back. Unknown text gives stDemand.
TServiceStartType startTypeFrom(const QString& text)
{
    for (int i = 0; i <= int(TServiceStartType::stDisabled); ++i) {
        if (text == QLatin1String(startTypeName(TServiceStartType(i))))
            return TServiceStartType(i);
    }
    return TServiceStartType::stDemand;
}

// A line break inside a value would end its line early, and the rest would be read as a further
// line of the unit file.
void rejectLineBreaks(const QString& what, const QString& value)
{
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw EInvalidArgumentValue(what, value, "A unit file value cannot hold a line break");
}

// Unit files expand "%" specifiers everywhere; a literal percent sign is "%%".
QString escapeSpecifiers(QString text)
{
    return text.replace(u'%', QLatin1String("%%"));
}

// "500ms", "2s", "infinity" and plain seconds as a unit file writes time spans.
quint32 parseMilliseconds(const QString& text)
{
    // The "ms" test has to come before the "s" test, because "500ms" ends in "s" too. "500ms"
    // gives 500, "2s" gives 2000 and a bare "5" gives 5000. Text that is no number gives 0, so
    // "infinity" becomes 0, which ResetPeriodSeconds takes as failures that are never forgotten.
    const QString t = text.trimmed();
    bool ok = false;
    if (t.endsWith(QLatin1String("ms")))
        return t.chopped(2).toUInt(&ok);
    if (t.endsWith(u's'))
        return t.chopped(1).toUInt(&ok) * 1000;
    return t.toUInt(&ok) * 1000;
}

} // namespace

QString TServiceUnit::UnitFolder()
{
    QMutexLocker lock(&gFolderLock);
    // An empty folder stands for the default, so SetUnitFolder with an empty string restores it.
    // The caller gets its own copy, made while the lock is held.
    return gUnitFolder.isEmpty() ? QStringLiteral("/etc/systemd/system") : gUnitFolder;
}

void TServiceUnit::SetUnitFolder(const QString& folder)
{
    QMutexLocker lock(&gFolderLock);
    gUnitFolder = folder;
}

// Joins the name in unchecked; ToText and Load test it with IsValidServiceName before a file is
// opened.
QString TServiceUnit::UnitFilePath(const QString& name)
{
    return UnitFolder() + "/" + name + ".service";
}

bool TServiceUnit::IsValidServiceName(const QString& name)
{
    // The first character may not be a dot and a slash is not accepted at all, so a name such as
    // "../x" cannot lead out of the unit folder.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_@-][A-Za-z0-9_.@-]{0,200}$"));
    return re.match(name).hasMatch();
}

bool TServiceUnit::IsValidAccountName(const QString& name)
{
    // Either a name, with an optional "$" at its end, or a numeric id of up to ten digits.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z_][A-Za-z0-9_.-]{0,254}\\$?|[0-9]{1,10})$"));
    return re.match(name).hasMatch();
}

QString TServiceUnit::QuoteWord(const QString& word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@+=:,./-]+$"));
    QString w = word;
    // "$" and "%" are doubled even inside quotes, since systemd expands both there. The word 50%
    // comes out as "50%%" with its quotes.
    w.replace(u'$', QLatin1String("$$"));
    w = escapeSpecifiers(w);
    // The test looks at the original word. A plain word contains neither "$" nor "%", so it is
    // returned unchanged; an empty word needs the quotes to remain a word.
    if (!word.isEmpty() && plain.match(word).hasMatch())
        return w;
    // Backslashes go first. The other way round, the backslashes put before the quotes would be
    // doubled as well.
    w.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return u'"' + w + u'"';
}

QStringList TServiceUnit::SplitWords(const QString& line)
{
    QStringList words;
    QString current;
    // Tells an empty quoted word from no word: "" sets it without adding a character, so an empty
    // argument survives the round trip.
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside quotes, spaces belong to the word and the closing quote does not end it: a"b c"d
        // is the single word ab cd. A null quote means outside quotes.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == u'\\' && i + 1 < line.size())
                current += line[++i];
            else
                current += c;
            continue;
        }
        if (c.isSpace()) {
            if (inWord)
                words.append(current);
            current.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == u'"' || c == u'\'')
            quote = c;
        else if (c == u'\\' && i + 1 < line.size())
            current += line[++i];
        else
            current += c;
    }
    if (inWord)
        words.append(current);
    // The doubled signs are undone after the splitting, word by word, the reverse of QuoteWord.
    for (QString& w : words)
        w.replace(QLatin1String("%%"), QLatin1String("%")).replace(QLatin1String("$$"), QLatin1String("$"));
    return words;
}

QString TServiceUnit::ToText() const
{
    // The checks come before the first line is built, so a bad value raises an exception and
    // yields no partial text.
    if (!ExecutablePath.startsWith(u'/'))
        throw EInvalidArgumentValue("ExecutablePath", ExecutablePath, "The program path must be absolute");
    if (!IsValidServiceName(Name))
        throw EInvalidArgumentValue("Name", Name, "Not a valid service name");
    rejectLineBreaks("Description", Description);
    rejectLineBreaks("ExecutablePath", ExecutablePath);
    for (const QString& a : Arguments)
        rejectLineBreaks("Arguments", a);
    if (!User.isEmpty() && !IsValidAccountName(User))
        throw EInvalidArgumentValue("User", User, "Not an account name of this system");

    QStringList lines;
    lines << "[Unit]";
    lines << "Description=" + escapeSpecifiers(Description.isEmpty() ? Name : Description);
    lines << "After=network-online.target";
    lines << "Wants=network-online.target";
    // Without RestartOnFailure the limits are left out, and reading the text back gives them as 0.
    if (Restart.RestartOnFailure) {
        lines << "StartLimitIntervalSec=" + QString::number(Restart.ResetPeriodSeconds);
        // No burst line is written for 0, which FromText then reads back as 0, no limit.
        if (Restart.MaxRestarts > 0)
            lines << "StartLimitBurst=" + QString::number(Restart.MaxRestarts);
    }
    if (Restart.RebootOnFailure)
        lines << "FailureAction=reboot";
    lines << "";
    lines << "[Service]";
    lines << "Type=simple";
    QStringList words{QuoteWord(ExecutablePath)};
    for (const QString& a : Arguments)
        words << QuoteWord(a);
    lines << "ExecStart=" + words.join(u' ');
    if (!User.isEmpty())
        lines << "User=" + User;
    if (Restart.RestartOnFailure) {
        lines << "Restart=on-failure";
        lines << "RestartSec=" + QString::number(Restart.RestartDelayMs) + "ms";
    } else {
        lines << "Restart=no";
    }
    // The [Install] section is the same for each start type, so this key alone carries the type.
    // systemd ignores keys that begin with "X-".
    lines << QStringLiteral("X-StartType=") + startTypeName(StartType);
    lines << "";
    lines << "[Install]";
    lines << "WantedBy=multi-user.target";
    return lines.join(u'\n') + u'\n';
}

bool TServiceUnit::FromText(const QString& text, TServiceUnit& unit)
{
    TServiceUnit u;
    // A file without X-StartType loads as demand, not as the stAuto a new TServiceUnit starts
    // with.
    u.StartType = TServiceStartType::stDemand;
    QString section;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        // Splits at the first "=", so later ones stay in the value, as in ExecStart=/bin/x --a=b.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == QLatin1String("Unit")) {
            // When a key occurs twice, the later line wins; an ExecStart without words leaves the
            // earlier program in place.
            if (key == QLatin1String("Description"))
                u.Description = QString(value).replace(QLatin1String("%%"), QLatin1String("%"));
            else if (key == QLatin1String("StartLimitIntervalSec"))
                u.Restart.ResetPeriodSeconds = parseMilliseconds(value) / 1000;
            else if (key == QLatin1String("StartLimitBurst"))
                u.Restart.MaxRestarts = value.toUInt();
            else if (key == QLatin1String("FailureAction"))
                u.Restart.RebootOnFailure = value.startsWith(QLatin1String("reboot"));
        } else if (section == QLatin1String("Service")) {
            if (key == QLatin1String("ExecStart")) {
                QStringList words = SplitWords(value);
                if (!words.isEmpty()) {
                    u.ExecutablePath = words.takeFirst();
                    u.Arguments = words;
                }
            } else if (key == QLatin1String("User")) {
                u.User = value;
            } else if (key == QLatin1String("Restart")) {
                // Other restart modes such as "always" count as restart on failure too, and ToText
                // writes them back as on-failure.
                u.Restart.RestartOnFailure = value != QLatin1String("no");
            } else if (key == QLatin1String("RestartSec")) {
                u.Restart.RestartDelayMs = parseMilliseconds(value);
            } else if (key == QLatin1String("X-StartType")) {
                u.StartType = startTypeFrom(value);
            }
        }
    }
    if (u.ExecutablePath.isEmpty())
        return false;
    // The caller's unit is assigned here at the end, so it stays unchanged when false is returned.
    unit = u;
    return true;
}

bool TServiceUnit::Save(QString& error) const
{
    // Can throw EInvalidArgumentValue, and does so before the folder is created.
    const QString text = ToText();
    const QString path = UnitFilePath(Name);
    QDir().mkpath(UnitFolder());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = path + ": " + file.errorString();
        return false;
    }
    // QSaveFile remembers a failed write and makes commit fail, so the result is checked there.
    // Until commit succeeds, an existing unit file keeps its old content.
    file.write(text.toUtf8());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (!file.commit()) {
        error = path + ": " + file.errorString();
        return false;
    }
    return true;
}

bool TServiceUnit::Load(const QString& name, TServiceUnit& unit)
{
    // Must precede UnitFilePath, which does not check the name.
    if (!IsValidServiceName(name))
        return false;
    QFile file(UnitFilePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    TServiceUnit u;
    if (!FromText(QString::fromUtf8(file.readAll()), u))
        return false;
    u.Name = name;
    unit = u;
    return true;
}
