/*
 * Reads the program's parameters in two ways. TKovCommandLineParser holds registered switches,
 * binds values and child switches to them, and runs their commands either at registration or when
 * FireMoment is called; parameters that belong to no switch go to the file, folder or not-known
 * handlers. The static TCommandLineParser searches the parameters directly and handles a few
 * standard options itself. The parameter list, the parser instance and the exit code are shared by
 * the process and guarded by one mutex.
 */
#include "CommandLineParser.h"

#include "CommonMessageManager.h"
#include "FileNames.h"
#include "FormatSettings.h"
#include "StringUtils.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

namespace {

// For a child switch that stands without a parent or is registered for tmInitialize.
constexpr int ExitCodeWrongPlace = 87;
// For a missing mandatory value and for a switch whose validation fails.
constexpr int ExitCodeBadValue = 160;

QMutex gParserStateLock;
QStringList gParameters;
bool gParametersSet = false;
ICommandLineParserPtr gParserInstance;
int gExitCode = 0;

// Takes off one surrounding pair only. A lone quote character stays as it is, and a text of just
// two quotes becomes empty.
QString withoutQuotes(const QString& s)
{
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        return s.mid(1, s.size() - 2);
    return s;
}

// Works before the application object exists by reading the kernel's copy of the command line, in
// which a zero byte ends each argument.
QStringList readProcessParameters()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QStringList result;
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray bytes = f.readAll();
        // Just the final terminator is cut, or the split would add an empty parameter at the end:
        // "prog\0/x\0" gives two entries. An empty last argument is kept.
        if (bytes.endsWith('\0'))
            bytes.chop(1);
        for (const QByteArray& a : bytes.split('\0'))
            result.append(FileNames::Decode(a));
    }
    return result;
}

// The parameters FindSwitch looks at: the text split at blanks, or the
// process's parameters without the program.
QStringList lookupList(const QString& commandLine)
{
    // The program at index 0 is left out, since the searches start at the first entry of the list.
    if (commandLine.isEmpty())
        return TCommandLineParser::Parameters().mid(1);
    QStringList parts;
    SplitDelimitedQuoted(commandLine, parts, u' ', true, false);
    // Blanks in a row would leave empty parts, and FindPathAfterSwitch would take one of them for
    // the value.
    parts.removeAll(QString());
    return parts;
}

// Accepts whatever the first character is, so "/name", "-name" and "+name" all match; isSwitchText
// insists on a slash or a dash.
bool matchesAfterFirstChar(const QString& parameter, const QString& name)
{
    return !parameter.isEmpty() && QStringView(parameter).mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

bool isSwitchText(const QString& parameter, const QString& name)
{
    return parameter.size() > 1 && (parameter[0] == u'/' || parameter[0] == u'-') &&
           QStringView(parameter).mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

// Returns an item to its unbound state. Position -1 is what CollectChildren takes as free, and the
// used flag starts as true so that only a command that clears it has the value reported. The
// children are reset before the list is dropped, because they can be the registered items
// themselves and would carry their values into the next turn.
void resetItem(const ICommandLineItemPtr& item)
{
    item->SetValue(QString());
    item->SetPosition(-1);
    item->SetWasOptionalValueUsed(true);
    if (item->GetIsParent()) {
        for (const ICommandLineItemPtr& child : item->GetChildren()) {
            child->SetValue(QString());
            child->SetPosition(-1);
            child->SetWasOptionalValueUsed(true);
        }
        item->SetChildren(TCommandLineItemList());
    }
}

// Whatever way a switch's turn ends, its binding does not outlive it.
struct ResetOnExit {
    ICommandLineItemPtr item;
    ~ResetOnExit() { resetItem(item); }
};

} // namespace

ECommandLineParserCriticalException::ECommandLineParserCriticalException(const QString& message, int exitCode)
    : ECommandLineParserException(message), fExitCode(exitCode)
{
}

// ---- TCommandLineItem ----

TCommandLineItem::TCommandLineItem(const QString& parameter, const TParameterCommand& command,
                                   const TTimeMoments& moments, TValueExpected hasValue, bool isParent,
                                   const TValidateEvent& validate)
    : fTimeMoments(moments), fParameter(parameter), fHasValue(hasValue), fIsParent(isParent),
      fCommand(command), fValidate(validate)
{
}

void TCommandLineItem::SetChildren(const TCommandLineItemList& value)
{
    // Only a parent holds children.
    fChildren = fIsParent ? value : TCommandLineItemList();
}

// ---- TKovCommandLineParser ----

TKovCommandLineParser::TKovCommandLineParser() : fParameters(TCommandLineParser::Parameters()) {}

// Index 0 of the list must be the program: the scans start at 1, and MatchSwitch refuses anything
// lower.
TKovCommandLineParser::TKovCommandLineParser(const QStringList& parameters) : fParameters(parameters) {}

// With tmInitialize the switch is processed during this call, before later registrations are
// known, so its command must not depend on them. When a name is registered twice, FireMoment finds
// the first item only.
void TKovCommandLineParser::RegisterCmdLineSwitch(const QString& name, const TParameterCommand& command,
                                                  const TTimeMoments& moments, TValueExpected hasValue,
                                                  bool isParent, const TValidateEvent& validate)
{
    auto item = std::make_shared<TCommandLineItem>(name, command, moments, hasValue, isParent, validate);
    fItems.append(item);
    if (moments.Contains(tmInitialize))
        ProcessAtInitialize(item);
}

void TKovCommandLineParser::RegisterCmdLineSwitch(const QStringList& names, const TParameterCommand& command,
                                                  const TTimeMoments& moments, TValueExpected hasValue,
                                                  bool isParent, const TValidateEvent& validate)
{
    // Each name gets an item of its own, with its own value and position; the names share just the
    // command and the validator.
    for (const QString& name : names)
        RegisterCmdLineSwitch(name, command, moments, hasValue, isParent, validate);
}

// Returns the item whose switch stands at the index, or null for anything to be read as a plain
// parameter. With "only" given, no other registered switch is recognised.
ICommandLineItemPtr TKovCommandLineParser::MatchSwitch(int index, const ICommandLineItemPtr& only) const
{
    if (index < 1 || index >= fParameters.size())
        return nullptr;
    const QString& p = fParameters[index];
    // A lone slash or dash is no switch.
    if (p.size() < 2 || !fSwitchIndicators.contains(p[0]))
        return nullptr;
    // An existing absolute path is a path, whatever switches the program has.
    if (p[0] == u'/' && QFileInfo::exists(p))
        return nullptr;
    const QStringView name = QStringView(p).mid(1);
    if (only)
        return name.compare(only->GetParameter(), Qt::CaseInsensitive) == 0 ? only : nullptr;
    for (const ICommandLineItemPtr& item : fItems)
        if (name.compare(item->GetParameter(), Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

// Returns the index at which reading goes on after the switch's value; "index" is the place just
// behind the switch. For a switch at 1 with "x" at 2 the result is 3. If a recognised switch
// stands at 2, an optional value is taken as absent and the result is 2, while a mandatory one
// raises. With "bind" false the item is left unchanged.
int TKovCommandLineParser::ValueEnd(const ICommandLineItemPtr& item, int index,
                                    const ICommandLineItemPtr& only, bool bind) const
{
    if (item->GetHasValue() == veNo)
        return index;
    // Only a recognised switch stops a value; an unknown "/foo" is taken as the value.
    const bool follows = index < fParameters.size() && !MatchSwitch(index, only);
    if (!follows) {
        if (item->GetHasValue() == veYes)
            throw ECommandLineParserCriticalException(QStringLiteral("Mandatory value missing"),
                                                      ExitCodeBadValue);
        return index;
    }
    const QString value = withoutQuotes(fParameters[index]);
    if (bind)
        item->SetValue(value);
    // An empty value is not stepped over, so the caller goes on at that same parameter.
    return value.isEmpty() ? index : index + 1;
}

// Gathers the child switches that directly follow a parent and returns the index behind them. For
// "prog /P /c 5 /Q", where /P takes no value and /c takes one, it starts at 2, binds "5" to /c and
// returns 4, because the parent /Q ends the group. A plain parameter ends it too.
int TKovCommandLineParser::CollectChildren(const ICommandLineItemPtr& parent, int index) const
{
    TCommandLineItemList children = parent->GetChildren();
    while (index < fParameters.size()) {
        ICommandLineItemPtr child = MatchSwitch(index, nullptr);
        if (!child || child->GetIsParent())
            break;
        // The item is already bound when the same child is repeated, so a copy takes the further
        // value and the first one is kept. The copy needs no validator, since FireMoment calls the
        // parent's only.
        if (child->GetPosition() != -1)
            child = std::make_shared<TCommandLineItem>(child->GetParameter(), child->GetCommand(),
                                                       child->GetTimeMoments(), child->GetHasValue(),
                                                       child->GetIsParent(), TValidateEvent());
        child->SetPosition(index);
        // Appended before its value is bound, so that a missing value still
        // leaves the child where the reset finds it.
        children.append(child);
        parent->SetChildren(children);
        index = ValueEnd(child, index + 1, nullptr, true);
    }
    return index;
}

// Reports a parameter that belongs to no switch. The folder test comes first because a folder also
// exists; an empty text goes to the not-known handler, and a handler that is not set is passed
// over.
void TKovCommandLineParser::ReportPlain(const QString& parameter, int position) const
{
    const QFileInfo fi(parameter);
    const TCommandLineEvent* event = &fOnParameterNotKnown;
    if (!parameter.isEmpty() && fi.isDir())
        event = &fOnFolderFound;
    else if (!parameter.isEmpty() && fi.exists())
        event = &fOnFileFound;
    if (*event)
        (*event)(parameter, position);
}

// A command that clears the used flag thereby says that the optional value was not meant for it,
// and the value is then reported like a plain parameter. It stands one place behind its switch: a
// switch at 3 has its value at 4.
void TKovCommandLineParser::ReportUnusedOptionalValues(const ICommandLineItemPtr& item) const
{
    TCommandLineItemList items{item};
    if (item->GetIsParent())
        items += item->GetChildren();
    for (const ICommandLineItemPtr& i : items)
        if (i->GetHasValue() == veOptional && !i->GetValue().isEmpty() && !i->GetWasOptionalValueUsed())
            ReportPlain(i->GetValue(), i->GetPosition() + 1);
}

// Walks all parameters once and runs the switches registered for the moment, in command line
// order. Plain parameters are reported at each call, whatever the moment. Exceptions go to the
// caller and leave the rest unread, though commands that ran before stay done.
void TKovCommandLineParser::FireMoment(TTimeMoment moment)
{
    int i = 1;
    while (i < fParameters.size()) {
        const ICommandLineItemPtr item = MatchSwitch(i, nullptr);
        if (!item) {
            ReportPlain(fParameters[i], i);
            ++i;
            continue;
        }
        if (!item->GetTimeMoments().Contains(moment)) {
            // The value is stepped over unbound, or the next round would report it as a plain
            // parameter. A missing mandatory value raises here too.
            i = ValueEnd(item, i + 1, nullptr, false);
            continue;
        }
        // Stands before the first step that can raise and lasts until the unused values are
        // reported, which still needs the binding.
        ResetOnExit reset{item};
        item->SetPosition(i);
        int next = ValueEnd(item, i + 1, nullptr, true);
        // Children in their proper place are consumed by CollectChildren, so one met here has no
        // parent before it.
        if (!item->GetIsParent())
            throw ECommandLineParserCriticalException(QStringLiteral("Child-switch without parent detected"),
                                                      ExitCodeWrongPlace);
        next = CollectChildren(item, next);
        // Validation runs after the children are gathered, so it can judge them together with the
        // parent, and before the command has any effect.
        if (const TValidateEvent validate = item->GetValidate(); validate && !validate(item))
            throw ECommandLineParserCriticalException(
                QStringLiteral("Commandline arguments invalid for parameter:\"") + item->GetParameter() +
                    u'"',
                ExitCodeBadValue);
        if (const TParameterCommand command = item->GetCommand())
            command(item);
        ReportUnusedOptionalValues(item);
        i = next;
    }
}

// Handles every occurrence of this one switch. A critical error is written, sets the exit code and
// ends the scan; other parser errors are written and the scan goes on.
void TKovCommandLineParser::ProcessAtInitialize(const ICommandLineItemPtr& item)
{
    int i = 1;
    while (i < fParameters.size()) {
        if (!MatchSwitch(i, item)) {
            ++i;
            continue;
        }
        // Set before anything can raise, so that the scan moves on even when an error is caught
        // before the value's end is known.
        int next = i + 1;
        try {
            ResetOnExit reset{item};
            item->SetPosition(i);
            next = ValueEnd(item, i + 1, item, true);
            if (!item->GetIsParent())
                throw ECommandLineParserCriticalException(
                    QStringLiteral("Child-switches are not allowed in TimeMoment tmInitialize"),
                    ExitCodeWrongPlace);
            if (const TValidateEvent validate = item->GetValidate(); validate && !validate(item))
                throw ECommandLineParserCriticalException(
                    QStringLiteral("Commandline arguments invalid for parameter:\"") + item->GetParameter() +
                        u'"',
                    ExitCodeBadValue);
            if (const TParameterCommand command = item->GetCommand())
                command(item);
            ReportUnusedOptionalValues(item);
        } catch (const ECommandLineParserCriticalException& e) {
            TCommonMessageManager::WriteError(e.Message());
            TCommandLineParser::SetExitCode(e.ExitCode());
            return;
        } catch (const ECommandLineParserException& e) {
            TCommonMessageManager::WriteError(e.Message());
        }
        i = next;
    }
}

// ---- TCommandLineParser ----

std::function<void(const QString&)> TCommandLineParser::OnSetShortcutRunAsAdministrator;
// Gets the user name and the password and returns a system error code, 0 for success.
std::function<quint32(const QString&, const QString&)> TCommandLineParser::SupplyUser;
// Gets the whole parameter list; true asks for the program to end.
std::function<bool(const QStringList&)> TCommandLineParser::HandleMailOptions;

// The process is asked once and the list is kept, so later calls give the same parameters until
// SetParameters replaces them.
QStringList TCommandLineParser::Parameters()
{
    QMutexLocker lock(&gParserStateLock);
    if (!gParametersSet) {
        gParameters = readProcessParameters();
        gParametersSet = true;
    }
    return gParameters;
}

void TCommandLineParser::SetParameters(const QStringList& parameters)
{
    QMutexLocker lock(&gParserStateLock);
    gParameters = parameters;
    gParametersSet = true;
    // The next Instance call builds a parser from the new list; switches registered on the old one
    // have to be registered again.
    gParserInstance.reset();
}

ICommandLineParserPtr TCommandLineParser::Instance()
{
    // Fetched before the lock is taken, because Parameters takes the same mutex, which cannot be
    // locked twice by one thread.
    const QStringList parameters = Parameters();
    QMutexLocker lock(&gParserStateLock);
    if (!gParserInstance)
        gParserInstance = std::make_shared<TKovCommandLineParser>(parameters);
    return gParserInstance;
}

int TCommandLineParser::ExitCode()
{
    QMutexLocker lock(&gParserStateLock);
    return gExitCode;
}

void TCommandLineParser::SetExitCode(int exitCode)
{
    QMutexLocker lock(&gParserStateLock);
    gExitCode = exitCode;
}

// Gives the parameter as it is stored, and an empty text for an index outside the list, so
// IsSwitch is simply false there.
QString TCommandLineParser::ParamStrWithQuotes(int index)
{
    const QStringList parameters = Parameters();
    return index >= 0 && index < parameters.size() ? parameters[index] : QString();
}

bool TCommandLineParser::IsSwitch(int index, const QString& name)
{
    return isSwitchText(ParamStrWithQuotes(index), name);
}

bool TCommandLineParser::FindSwitch(const QString& name, const QString& commandLine)
{
    return FindSwitch(name, lookupList(commandLine));
}

bool TCommandLineParser::FindSwitch(const QString& name, const QStringList& parameters)
{
    for (const QString& p : parameters)
        if (matchesAfterFirstChar(p, name))
            return true;
    return false;
}

QString TCommandLineParser::FindPathAfterSwitch(const QString& name, const QString& commandLine)
{
    return FindPathAfterSwitch(name, lookupList(commandLine));
}

// The first match decides, and the parameter behind it is returned even if it looks like a switch.
// An empty result can mean that the switch is absent, stands last or has an empty value.
QString TCommandLineParser::FindPathAfterSwitch(const QString& name, const QStringList& parameters)
{
    for (qsizetype i = 0; i < parameters.size(); ++i)
        if (matchesAfterFirstChar(parameters[i], name))
            return i + 1 < parameters.size() ? withoutQuotes(parameters[i + 1]) : QString();
    return QString();
}

// Leaves "value" untouched and returns false when the switch is absent or its text is none of the
// four accepted, so a caller can preset a default.
bool TCommandLineParser::FindBooleanValueAfterSwitch(const QString& name, bool& value,
                                                     const QString& commandLine)
{
    const QString text = FindPathAfterSwitch(name, commandLine);
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("1")) {
        value = true;
        return true;
    }
    if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("0")) {
        value = false;
        return true;
    }
    return false;
}

// Returns true when the program should end after these options. For "prog /USERNAME demo /PASSWORD
// x" the count is 4: the name is read at 2, the password at 4, and the loop ends at 5.
bool TCommandLineParser::HandleStandardOptions()
{
    const QStringList parameters = Parameters();
    auto at = [&](int i) { return i >= 0 && i < parameters.size() ? parameters[i] : QString(); };
    // Indexes 1 .. count; the last parameter is never a standard switch (each takes a value).
    const int count = int(parameters.size()) - 1;
    bool endProgram = false;
    int i = 1;
    while (i < count) {
        if (isSwitchText(at(i), QStringLiteral("SETADMINFLAG"))) {
            ++i;
            const QString shortcut = at(i);
            if (QFileInfo(shortcut).isFile()) {
                if (OnSetShortcutRunAsAdministrator)
                    OnSetShortcutRunAsAdministrator(shortcut);
                else
                    TCommonMessageManager::WriteDebug(
                        QStringLiteral(
                            "Shortcuts carry no run-as-administrator mark here; %s is left as it is"),
                        {shortcut});
            }
            // Set even when the path names no file.
            endProgram = true;
        }
        if (isSwitchText(at(i), QStringLiteral("SHORTDATEFORMAT"))) {
            ++i;
            const QString format = at(i);
            // A missing format leaves the settings alone rather than blanking them.
            if (!format.isEmpty()) {
                TFormatSettings settings = FormatSettings();
                settings.ShortDateFormat = format;
                // The first character that is no letter, digit or underscore becomes the date
                // separator: "dd.mm.yyyy" gives a dot, while "yyyymmdd" keeps the separator in
                // force. Unicode properties make letters beyond ASCII count as letters.
                static const QRegularExpression nonWord(QStringLiteral("\\W"),
                                                        QRegularExpression::UseUnicodePropertiesOption);
                const QRegularExpressionMatch m = nonWord.match(format);
                if (m.hasMatch())
                    settings.DateSeparator = m.captured(0).at(0);
                SetFormatSettings(settings);
            }
        }
        if (isSwitchText(at(i), QStringLiteral("USERNAME"))) {
            ++i;
            const QString userName = at(i);
            QString password;
            // The password switch counts only directly behind the user name; without it the
            // password stays empty.
            if (isSwitchText(at(i + 1), QStringLiteral("PASSWORD"))) {
                i += 2;
                password = at(i);
            }
            if (!userName.isEmpty()) {
                TCommonMessageManager::WriteDebug(
                    QStringLiteral("Logging on user %s given on the command line"), {userName});
                const quint32 error = SupplyUser ? SupplyUser(userName, password) : 0;
                if (error != 0)
                    TCommonMessageManager::WriteError(QStringLiteral("Logging on user %s failed: %s"),
                                                      {userName, SysErrorMessage(error)});
            }
        }
        ++i;
    }
    // Called whatever was found above, and with the program still at index 0.
    if (HandleMailOptions && HandleMailOptions(parameters))
        endProgram = true;
    return endProgram;
}
