/*
 * Checks two layers of command line handling: the static lookups and standard switches of
 * TCommandLineParser, and TKovCommandLineParser, which runs registered commands at given moments.
 * Tests that touch process-wide state use a fixture that sets up known formats, hooks and message
 * handlers and cleans up after them. The tests of registered switches mostly go through Walk,
 * which turns commands and plain parameters into one ordered log of strings. Errors reach the
 * caller in two ways, and both are covered: FireMoment throws them, while switches for
 * tmInitialize already run during registration and leave a message or an exit code.
 */
#include "CommandLineParser.h"
#include "CoreStartup.h"
#include "FormatSettings.h"
#include "MailCommandLine.h"
#include "MessageManager.h"
#include "TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Keeps the written messages in memory, text and extra text joined without a separator. The level
// is mlDebug so that debug messages are caught too; otherwise the check that no password is logged
// would prove little.
class TCapture : public TAbstractMessageHandler {
public:
    TCapture() { SetMessageLevel(mlDebug); }
    QStringList lines;

protected:
    void WriteMessage(const QString& m, const QString& e, TMessageLevel, const QString&) override
    {
        lines.append(m + e);
    }
};

// Tests that change the process's command line, the format settings, the
// hooks or the message handlers put them back.
class ProcessCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handlers every program's start installs.
        TCoreStartup::RegisterCommandLineHandlers();
        // Saved before anything is changed, for TearDown to put back.
        savedParameters = TCommandLineParser::Parameters();
        savedSettings = FormatSettings();
        // A fixed date format and separator keep the expectations independent of the locale the
        // tests run under.
        TFormatSettings s = TFormatSettings::Invariant();
        s.ShortDateFormat = "dd/mm/yyyy";
        s.DateSeparator = '/';
        SetFormatSettings(s);
        // The other handlers go first, so the messages of a test end up in the capture alone.
        TMessageManager::Clear();
        TMessageManager::Enregister(capture);
    }
    void TearDown() override
    {
        TCommandLineParser::SetParameters(savedParameters);
        SetFormatSettings(savedSettings);
        TCommandLineParser::SupplyUser = savedSupplyUser;
        // Tests set these hooks to lambdas that refer to their local variables. Clearing them
        // keeps a later test from calling into variables that no longer exist.
        TCommandLineParser::OnSetShortcutRunAsAdministrator = nullptr;
        TCommandLineParser::SetExitCode(0);
        TMailCommandLine::OnSend = nullptr;
        TMessageManager::Clear();
    }
    QStringList savedParameters;
    TFormatSettings savedSettings;
    // Initialised when the fixture is constructed, before a test can set the hook. Calling SetUp
    // again does not overwrite it.
    std::function<quint32(const QString&, const QString&)> savedSupplyUser = TCommandLineParser::SupplyUser;
    // One capture serves the whole test: its lines add up even when SetUp runs several times.
    std::shared_ptr<TCapture> capture = std::make_shared<TCapture>();
};

} // namespace

// ---- Lookups ----

TEST(CommandLineLookups, FindSwitchLooksFromTheSecondCharacterOn)
{
    struct Case {
        QString commandLine;
        bool found;
    };
    // Dropping the first character decides most of these cases: "xDebugLog" leaves a match, while
    // "DEBUGLOG" leaves "EBUGLOG" and fails. The rest has to match as a whole but in any case, so
    // "/DEBUGLOGX" fails. Quotes are removed and hold a parameter together, so "/DEBUGLOG x" in
    // quotes is one longer word.
    const Case cases[] = {
        {"prog /DEBUGLOG", true},        {"prog -debuglog", true},
        {"prog xDebugLog", true}, // the first character is not examined
        {"prog \"/DEBUGLOG\"", true},    {"prog \"/some folder\" -DebugLog", true},
        {"prog DEBUGLOG", false},        {"prog /DEBUGLOGX", false},
        {"prog \"/DEBUGLOG x\"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCommandLineParser::FindSwitch("DEBUGLOG", c.commandLine), c.found)
            << qPrintable(c.commandLine);
    // The overload for lists takes parameters that are already split.
    EXPECT_TRUE(TCommandLineParser::FindSwitch("DEBUGMODE", QStringList{"a", "-DEBUGMODE"}));
}

TEST(CommandLineLookups, PathAfterSwitchAndBooleanValues)
{
    // The result is the parameter behind the switch, without its quotes.
    EXPECT_EQ(TCommandLineParser::FindPathAfterSwitch("EXPORT", "prog -export \"/tmp/a b.csv\" x"),
              "/tmp/a b.csv");
    EXPECT_EQ(TCommandLineParser::FindPathAfterSwitch("EXPORT", QStringList{"/EXPORT", "\"/tmp/q\""}),
              "/tmp/q");
    // A switch at the end and a missing switch both give an empty string; callers cannot tell them
    // apart by the result.
    EXPECT_EQ(TCommandLineParser::FindPathAfterSwitch("EXPORT", "prog x /EXPORT"), "");
    EXPECT_EQ(TCommandLineParser::FindPathAfterSwitch("EXPORT", "prog x y"), "");

    struct Case {
        QString after;
        bool result;
        bool value; // starts true; "unchanged" cases keep it
    };
    // The return value tells whether a boolean was recognised, not what it is. "yes" and a missing
    // value are not recognised and leave the variable alone.
    const Case cases[] = {
        {"TRUE", true, true}, {"1", true, true},    {"False", true, false},
        {"0", true, false},   {"yes", false, true}, {"", false, true},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because an unrecognised value must leave exactly this true
        // behind.
        bool value = true;
        const QString line = "prog /NOGUI " + c.after;
        EXPECT_EQ(TCommandLineParser::FindBooleanValueAfterSwitch("NOGUI", value, line), c.result)
            << qPrintable(c.after);
        EXPECT_EQ(value, c.value) << qPrintable(c.after);
    }
}

TEST_F(ProcessCommandLine, ProcessParametersServeTheLookups)
{
    TCommandLineParser::SetParameters({"/opt/prog", "-DebugLog", "\"quoted\"", "/SETADMINFLAG"});
    EXPECT_EQ(TCommandLineParser::ParamStrWithQuotes(0), "/opt/prog");
    // Quotes are kept here, whereas FindPathAfterSwitch at the end of this test strips them from
    // the same parameter.
    EXPECT_EQ(TCommandLineParser::ParamStrWithQuotes(2), "\"quoted\"");
    // An index past the end gives an empty string, not an error.
    EXPECT_EQ(TCommandLineParser::ParamStrWithQuotes(9), "");
    EXPECT_TRUE(TCommandLineParser::IsSwitch(1, "debuglog"));
    EXPECT_TRUE(TCommandLineParser::IsSwitch(3, "SetAdminFlag"));
    // Being in the right place is not enough: a quoted word without "/" or "-" is no switch.
    EXPECT_FALSE(TCommandLineParser::IsSwitch(2, "quoted"));
    EXPECT_TRUE(TCommandLineParser::FindSwitch("DEBUGLOG"));
    EXPECT_EQ(TCommandLineParser::FindPathAfterSwitch("DEBUGLOG"), "quoted");
}

// ---- Standard switches ----

TEST_F(ProcessCommandLine, StandardSwitches)
{
    struct Case {
        QStringList args;
        QString user, password, dateFormat;
        QChar separator;
    };
    const Case cases[] = {
        // The user name is taken without a password; the date format still applies.
        {{"/USERNAME", "bob", "/SHORTDATEFORMAT", "yyyy.mm.dd"}, "bob", "", "yyyy.mm.dd", '.'},
        {{"-username", "ann", "/PASSWORD", "s3cret", "/SHORTDATEFORMAT", "dd-mm-yyyy"},
         "ann",
         "s3cret",
         "dd-mm-yyyy",
         '-'},
        // Only letters: the separator stays.
        {{"/SHORTDATEFORMAT", "ddmmyyyy"}, "", "", "ddmmyyyy", '/'},
        // The last parameter is never a standard switch.
        {{"x", "/SHORTDATEFORMAT"}, "", "", "dd/mm/yyyy", '/'},
        {{"/USERNAME"}, "", "", "dd/mm/yyyy", '/'},
    };
    for (const Case& c : cases) {
        // Each case starts from the fixture's state, so a date format set by one does not show up
        // in the next.
        SetUp();
        QString user, password;
        // Stands in for the real logon and has to be set on each pass, as TearDown puts the old
        // hook back. The returned code counts as a failed logon, which the message check below
        // relies on.
        TCommandLineParser::SupplyUser = [&](const QString& u, const QString& p) {
            user = u;
            password = p;
            return quint32(1326);
        };
        TCommandLineParser::SetParameters(QStringList{"prog"} + c.args);
        // False means that the program goes on; these switches only adjust settings.
        EXPECT_FALSE(TCommandLineParser::HandleStandardOptions()) << qPrintable(c.args.join(' '));
        EXPECT_EQ(user, c.user) << qPrintable(c.args.join(' '));
        EXPECT_EQ(password, c.password) << qPrintable(c.args.join(' '));
        EXPECT_EQ(FormatSettings().ShortDateFormat, c.dateFormat) << qPrintable(c.args.join(' '));
        // The separator is taken from the format itself: "yyyy.mm.dd" sets '.', "dd-mm-yyyy" sets
        // '-'.
        EXPECT_EQ(FormatSettings().DateSeparator, c.separator) << qPrintable(c.args.join(' '));
        // The password is passed to the hook but must not appear in a message, not even when the
        // logon fails.
        for (const QString& line : capture->lines)
            EXPECT_FALSE(line.contains("s3cret")) << qPrintable(line);
        if (!c.user.isEmpty()) {
            EXPECT_TRUE(capture->lines.join('\n').contains("Logging on user " + c.user + " failed"));
        }
        TearDown();
    }
}

TEST_F(ProcessCommandLine, SetAdminFlagAndMailEndTheProgram)
{
    const QString dir = TestEnv::makeTempDir("stdswitches");
    const QString shortcut = TestEnv::writeFile(dir + "/app.lnk", "x");
    QStringList marked;
    TCommandLineParser::OnSetShortcutRunAsAdministrator = [&](const QString& p) { marked.append(p); };
    TCommandLineParser::SetParameters({"prog", "/SETADMINFLAG", shortcut});
    EXPECT_TRUE(TCommandLineParser::HandleStandardOptions());
    // A missing shortcut ends the program as well, but the hook is not called for it, so only the
    // existing file is in the list.
    TCommandLineParser::SetParameters({"prog", "/SETADMINFLAG", dir + "/missing.lnk"});
    EXPECT_TRUE(TCommandLineParser::HandleStandardOptions());
    EXPECT_EQ(marked, QStringList{shortcut});

    const QString body = TestEnv::writeFile(dir + "/body.txt", "Hello");
    int sent = 0;
    // Takes the place of sending. The counter proves that it was called exactly once; without it
    // the check inside could be skipped unnoticed.
    TMailCommandLine::OnSend = [&](const TMailCommandLine& m) {
        ++sent;
        EXPECT_EQ(m.Subject, "Report");
    };
    TCommandLineParser::SetParameters({"prog", "/EMAILSUBJECT", "Report", "/EMAILCONTENTFILE", body});
    EXPECT_TRUE(TCommandLineParser::HandleStandardOptions());
    EXPECT_EQ(sent, 1);
}

// ---- Registered switches ----

namespace {

// Registers switches on a command line of its own and records, in order,
// what the walk did: "a=v@1[c=1@3]" for a command, "?x@2", "file:x@2",
// "folder:x@2" for plain parameters.
struct Walk {
    // Puts "prog" in front as parameter 0, so positions in the log count from 1 within the given
    // arguments. The callbacks hold a pointer to this object, which therefore must stay where it
    // is while the parser is in use.
    explicit Walk(const QStringList& args) : parser(QStringList{"prog"} + args)
    {
        parser.SetOnParameterNotKnown(
            [this](const QString& p, int i) { log << QString("?%1@%2").arg(p).arg(i); });
        parser.SetOnFileFound(
            [this](const QString& p, int i) { log << QString("file:%1@%2").arg(p).arg(i); });
        parser.SetOnFolderFound(
            [this](const QString& p, int i) { log << QString("folder:%1@%2").arg(p).arg(i); });
    }
    // Formats the item while the command runs, because value, position and children are gone after
    // the walk. The item itself is kept in "seen" so that a test can check just that.
    TParameterCommand recorder()
    {
        return [this](const ICommandLineItemPtr& item) {
            QString entry =
                QString("%1=%2@%3").arg(item->GetParameter(), item->GetValue()).arg(item->GetPosition());
            if (!item->GetChildren().isEmpty()) {
                QStringList children;
                for (const ICommandLineItemPtr& c : item->GetChildren())
                    children
                        << QString("%1=%2@%3").arg(c->GetParameter(), c->GetValue()).arg(c->GetPosition());
                entry += "[" + children.join(",") + "]";
            }
            log << entry;
            seen.push_back(item);
        };
    }
    // The last argument makes the switch a parent, which may stand alone; child() passes false for
    // one that needs a parent before it. Both default to tmCreate, the moment most tests fire.
    void parent(const QString& name, TValueExpected v, TTimeMoments m = {tmCreate})
    {
        parser.RegisterCmdLineSwitch(name, recorder(), m, v, true);
    }
    void child(const QString& name, TValueExpected v, TTimeMoments m = {tmCreate})
    {
        parser.RegisterCmdLineSwitch(name, recorder(), m, v, false);
    }
    TKovCommandLineParser parser;
    QStringList log;
    std::vector<ICommandLineItemPtr> seen;
};

} // namespace

TEST(KovCommandLineParser, WalksBindValuesAndChildren)
{
    struct Case {
        QStringList args;
        QStringList expected;
    };
    // A bound value uses up its position. In the first case "-a" is at 1 and takes "val" at 2, so
    // "plain" is reported at 3. A switch without a value takes nothing: behind "-n" at 3, "y" is a
    // plain parameter at 4.
    const Case cases[] = {
        {{"-a", "val", "plain"}, {"a=val@1", "?plain@3"}},
        {{"/A", "\"quoted value\""}, {"a=quoted value@1"}},
        // An optional value followed by a registered switch binds nothing.
        {{"-o", "-a", "x"}, {"o=@1", "a=x@2"}},
        {{"-o", "x", "-n", "y"}, {"o=x@1", "n=@3", "?y@4"}},
        // A child given twice after one parent is there twice.
        {{"-p", "-c", "1", "-c", "2", "rest"}, {"p=@1[c=1@2,c=2@4]", "?rest@6"}},
        // A plain parameter ends the children.
        {{"-p", "-c", "1", "x"}, {"p=@1[c=1@2]", "?x@4"}},
        // Unknown switch-like parameters are plain parameters.
        {{"-zz", "/NOSUCHSWITCH"}, {"?-zz@1", "?/NOSUCHSWITCH@2"}},
    };
    for (const Case& c : cases) {
        Walk w(c.args);
        w.parent("a", veYes);
        w.parent("o", veOptional);
        w.parent("n", veNo);
        w.parent("p", veNo);
        w.child("c", veYes);
        // Registering for tmCreate runs nothing yet; the whole line is walked here.
        w.parser.FireMoment(tmCreate);
        EXPECT_EQ(w.log, c.expected) << qPrintable(c.args.join(' '));
        // Bindings hold only during the walk.
        for (const ICommandLineItemPtr& item : w.seen) {
            // -1 marks an item that is not bound to a parameter.
            EXPECT_EQ(item->GetPosition(), -1);
            EXPECT_EQ(item->GetValue(), "");
            EXPECT_TRUE(item->GetChildren().isEmpty());
        }
    }
}

TEST(KovCommandLineParser, SecondChildIsACopy)
{
    Walk w({"-p", "-c", "1", "-c", "2"});
    std::vector<ICommandLineItemPtr> children;
    QStringList values;
    // Registered directly rather than through parent(), as the test needs the child items
    // themselves and not their text.
    w.parser.RegisterCmdLineSwitch(
        "p",
        [&](const ICommandLineItemPtr& item) {
            // The values have to be read inside the command; after the walk the items are still
            // there but no longer bound.
            const TCommandLineItemList list = item->GetChildren();
            children.assign(list.begin(), list.end());
            for (const ICommandLineItemPtr& c : list)
                values << c->GetValue();
        },
        {tmCreate}, veNo, true);
    w.child("c", veYes);
    w.parser.FireMoment(tmCreate);
    ASSERT_EQ(children.size(), 2u);
    // One registered switch, given twice, yields two separate items. With a single shared item the
    // second value would overwrite the first and both entries would read "2".
    EXPECT_NE(children[0], children[1]);
    EXPECT_EQ(values, (QStringList{"1", "2"}));
    // No validation was registered for "c", and the copy has none either.
    EXPECT_FALSE(children[1]->GetValidate());
}

TEST(KovCommandLineParser, SwitchesOfOtherMomentsAreSkippedWithTheirValues)
{
    // During tmCreate "-a" does not act, yet it still takes "val" with it; otherwise the log would
    // show "?val@2".
    Walk w({"-a", "val", "-n"});
    w.parent("a", veYes, {tmShow});
    w.parent("n", veNo, {tmCreate, tmShow});
    w.parser.FireMoment(tmCreate);
    EXPECT_EQ(w.log, QStringList{"n=@3"});
    // The same parser can be fired for several moments and walks the line from the start each
    // time.
    w.log.clear();
    w.parser.FireMoment(tmShow);
    EXPECT_EQ(w.log, (QStringList{"a=val@1", "n=@3"}));
}

TEST(KovCommandLineParser, CriticalErrorsCarryExitCodes)
{
    struct Case {
        QStringList args;
        TTimeMoment moment;
        int exitCode;
        QString message;
    };
    // In the second case the plain "x" ends the children of "-n", so "-c" has no parent left. In
    // the fourth "-n" is a registered switch and therefore not accepted as the value of "-a".
    const Case cases[] = {
        {{"-c", "1"}, tmCreate, 87, "Child-switch without parent detected"},
        {{"-n", "x", "-c", "1"}, tmCreate, 87, "Child-switch without parent detected"},
        {{"x", "-a"}, tmCreate, 160, "Mandatory value missing"},
        {{"-a", "-n"}, tmCreate, 160, "Mandatory value missing"},
        // Also where the switch does not act.
        {{"-a"}, tmShow, 160, "Mandatory value missing"},
        {{"-p", "-c"}, tmCreate, 160, "Mandatory value missing"},
        {{"-v", "bad"}, tmCreate, 160, "Commandline arguments invalid for parameter:\"v\""},
    };
    for (const Case& c : cases) {
        Walk w(c.args);
        w.parent("a", veYes);
        w.parent("n", veNo);
        w.parent("p", veNo);
        w.child("c", veYes);
        // The check runs on the bound item, so it can read the value. When it returns false, the
        // message names the switch.
        w.parser.RegisterCmdLineSwitch("v", w.recorder(), {tmCreate}, veYes, true,
                                       [](const ICommandLineItemPtr& i) { return i->GetValue() == "good"; });
        try {
            w.parser.FireMoment(c.moment);
            // Reached only when nothing was thrown. It records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error for " << qPrintable(c.args.join(' '));
        } catch (const ECommandLineParserCriticalException& e) {
            EXPECT_EQ(e.ExitCode(), c.exitCode) << qPrintable(c.args.join(' '));
            EXPECT_EQ(e.Message(), c.message) << qPrintable(c.args.join(' '));
        }
    }
}

TEST(KovCommandLineParser, PathsAreNotSwitches)
{
    const QString dir = TestEnv::makeTempDir("cmdpaths");
    const QString file = TestEnv::writeFile(dir + "/data.xml", "<x/>");
    // "tmp" is a switch of this program, but "/tmp" is the folder.
    Walk w({"/tmp", "-tmp", file, dir, dir + "/missing.xml", "relative/missing"});
    w.parent("tmp", veNo);
    w.parser.FireMoment(tmCreate);
    // With "/" an existing path wins over a switch of the same name, while "-tmp" can only be the
    // switch. Existing files and folders go to their own callbacks; paths that do not exist are
    // reported as unknown parameters.
    EXPECT_EQ(w.log, (QStringList{"folder:/tmp@1", "tmp=@2", "file:" + file + "@3", "folder:" + dir + "@4",
                                  "?" + dir + "/missing.xml@5", "?relative/missing@6"}));

    // A path as the value of a switch.
    Walk v({"/OUT", dir, "-OUT", "/tmp"});
    // A path that serves as a value is bound to its switch and not reported as a folder too.
    v.parent("OUT", veYes);
    v.parser.FireMoment(tmCreate);
    EXPECT_EQ(v.log, (QStringList{"OUT=" + dir + "@1", "OUT=/tmp@3"}));
}

TEST(KovCommandLineParser, OptionalValueNotUsedIsReportedAsParameter)
{
    Walk w({"-o", "/tmp", "-o", "word"});
    // The command itself decides whether it wanted the value. When it declines, the walk treats
    // the value as a plain parameter in its own position: "/tmp" as a folder at 2, "word" as
    // unknown at 4.
    w.parser.RegisterCmdLineSwitch(
        "o", [](const ICommandLineItemPtr& item) { item->SetWasOptionalValueUsed(false); }, {tmCreate},
        veOptional, true);
    w.parser.FireMoment(tmCreate);
    EXPECT_EQ(w.log, (QStringList{"folder:/tmp@2", "?word@4"}));
}

TEST_F(ProcessCommandLine, InitializeSwitchesRunAtRegistration)
{
    // No moment is fired in this test, as registering for tmInitialize walks the line at once.
    // That walk does not report plain parameters: "x" at 1 is missing from the log although the
    // callback is set.
    Walk ok({"x", "-init", "v1", "-init", "v2"});
    ok.parent("init", veYes, {tmInitialize});
    EXPECT_EQ(ok.log, (QStringList{"init=v1@2", "init=v2@4"}));
    EXPECT_EQ(TCommandLineParser::ExitCode(), 0);

    // Registration does not throw here: the error ends up as exit code and message.
    Walk child({"-kid", "1"});
    child.child("kid", veYes, {tmInitialize});
    EXPECT_EQ(TCommandLineParser::ExitCode(), 87);
    EXPECT_TRUE(capture->lines.contains("Child-switches are not allowed in TimeMoment tmInitialize"));

    // The exit code belongs to the process and stays until it is reset, so each part starts from
    // 0.
    TCommandLineParser::SetExitCode(0);
    Walk missing({"-init"});
    missing.parent("init", veYes, {tmInitialize});
    EXPECT_EQ(TCommandLineParser::ExitCode(), 160);
    // The command is not run when its mandatory value is missing.
    EXPECT_TRUE(missing.log.isEmpty());

    // A plain parser error is written and the walk goes on.
    TCommandLineParser::SetExitCode(0);
    Walk plain({"-e", "1", "-e", "2"});
    QStringList values;
    plain.parser.RegisterCmdLineSwitch(
        "e",
        [&](const ICommandLineItemPtr& item) {
            values << item->GetValue();
            // This exception is not the critical one: its message is written, the exit code stays
            // 0 and the second "-e" still gets its turn.
            throw ECommandLineParserException("bad " + item->GetValue());
        },
        {tmInitialize}, veYes, true);
    EXPECT_EQ(values, (QStringList{"1", "2"}));
    EXPECT_TRUE(capture->lines.contains("bad 2"));
    EXPECT_EQ(TCommandLineParser::ExitCode(), 0);
}
