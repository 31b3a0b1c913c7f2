// The GUI program as automation server on a private session bus.
#include "TestEnv.h"
#include "TestSessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDomDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

const QString Name = QStringLiteral("Harrowmere.Application");
const QString Interface = QStringLiteral("Harrowmere.IApplication");

// Gives each test its own bus and freshly written activation files. No test launches the server
// itself: the first Call to the unowned name makes the bus start it from those files. The instance
// then lives as long as the connection "client", so disconnecting that connection is how a test
// ends it.
class AutomationBus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(RunProgram(QStringLiteral("-REGSERVER")), 0); }
    void TearDown() override
    {
        // The order matters: the client leaves first so that the instance ends, the activation
        // files go next so that nothing can start another, and the wait lets the name become free
        // before fBus is destroyed with the fixture.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        RunProgram(QStringLiteral("-UNREGSERVER"));
        WaitUntilNoInstance();
    }

    // Runs the program with one switch and returns its exit code. A program that does not start,
    // crashes or runs longer than 60 seconds gives -1, so a comparison with 0 covers these cases
    // too.
    static int RunProgram(const QString& pSwitch)
    {
        QProcess program;
        program.start(TestEnv::binDir() + QStringLiteral("/Harrowmere"), {pSwitch});
        if (!program.waitForFinished(60000))
            return -1;
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // Qt keeps connections by name: while "client" is open this returns the same one, and after
    // disconnectFromBus it opens a new one, which the bus sees as a different caller.
    QDBusConnection Client() const
    {
        return QDBusConnection::connectToBus(fBus.Address(), QStringLiteral("client"));
    }

    // Blocks for up to 60 seconds, which has to cover the start of the program when the call
    // activates it. A failure comes back as a reply of type ErrorMessage, so callers check type()
    // or errorName().
    QDBusMessage Call(const QString& pMember, const QVariantList& pArguments = {},
                      const QString& pPath = QStringLiteral("/Application"),
                      const QString& pInterface = Interface)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(Name, pPath, pInterface, pMember);
        message.setArguments(pArguments);
        return Client().call(message, QDBus::Block, 60000);
    }

    // Asks the bus daemon over the fixture's own connection, not over "client". The question
    // neither activates the program nor makes this connection a caller that would keep the
    // instance alive.
    bool NameHasOwner() const { return fBus.Connection().interface()->isServiceRegistered(Name).value(); }

    // Polls every 50 ms and gives up without an error after 15 seconds; a test that depends on the
    // instance being gone has to find that out by its own checks.
    void WaitUntilNoInstance() const
    {
        QDeadlineTimer deadline(15000);
        while (NameHasOwner() && !deadline.hasExpired())
            QThread::msleep(50);
    }

    TTestSessionBus fBus;
};

// Looks below XDG_DATA_HOME, which must be set for the test. "Harrowmere.SearchFilter" gives
// "dbus-1/services/Harrowmere.SearchFilter.service" in that folder.
QString ServiceFile(const QString& pName)
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/dbus-1/services/") + pName +
           QStringLiteral(".service");
}

// The methods of one interface of an introspection text, each with its
// arguments, in their order.
QStringList Methods(const QString& pXml, const QString& pInterface)
{
    // Text that cannot be parsed leaves the document empty and so yields an empty list, not an
    // error. Callers therefore need a check of the count as well as one of equality.
    QDomDocument document;
    document.setContent(pXml);
    QStringList methods;
    for (QDomElement face = document.documentElement().firstChildElement(QStringLiteral("interface"));
         !face.isNull(); face = face.nextSiblingElement(QStringLiteral("interface"))) {
        // A live object also describes the standard D-Bus interfaces, which would otherwise end up
        // in the list.
        if (face.attribute(QStringLiteral("name")) != pInterface)
            continue;
        for (QDomElement method = face.firstChildElement(QStringLiteral("method")); !method.isNull();
             method = method.nextSiblingElement(QStringLiteral("method"))) {
            // Builds one line per method. A method M with an input a of type i and an output b of
            // type s becomes "M in:a:i out:b:s", so a changed name, direction, type or order shows
            // up as a different string.
            QString text = method.attribute(QStringLiteral("name"));
            for (QDomElement arg = method.firstChildElement(QStringLiteral("arg")); !arg.isNull();
                 arg = arg.nextSiblingElement(QStringLiteral("arg")))
                text += QLatin1Char(' ') + arg.attribute(QStringLiteral("direction")) + QLatin1Char(':') +
                        arg.attribute(QStringLiteral("name")) + QLatin1Char(':') +
                        arg.attribute(QStringLiteral("type"));
            methods << text;
        }
    }
    return methods;
}

TEST_F(AutomationBus, RegistrationWritesActivationFilesAndRemovesThem)
{
    // SetUp has already registered the program, so both files must be there before any call is
    // made.
    for (const QString& name : {Name, QStringLiteral("Harrowmere.SearchFilter")}) {
        const QString text = QString::fromUtf8(TestEnv::readFile(ServiceFile(name)));
        EXPECT_TRUE(text.contains(QStringLiteral("Name=") + name)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Exec=") + TestEnv::binDir() +
                                  QStringLiteral("/Harrowmere -EMBEDDING")))
            << text.toStdString();
    }
    // The first call on the bus: it succeeds only if the bus can start the program from the file
    // just checked.
    const QDBusMessage version = Call(QStringLiteral("GetVersion"));
    ASSERT_EQ(version.type(), QDBusMessage::ReplyMessage) << version.errorMessage().toStdString();
    // The version arrives wrapped in a D-Bus variant and has to be unwrapped before its text can
    // be read.
    EXPECT_FALSE(qvariant_cast<QDBusVariant>(version.arguments().value(0)).variant().toString().isEmpty());

    // The running instance must be gone before the last call below; otherwise it would answer
    // GetVersion even without an activation file.
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    WaitUntilNoInstance();
    ASSERT_EQ(RunProgram(QStringLiteral("-UNREGSERVER")), 0);
    EXPECT_FALSE(QFile::exists(ServiceFile(Name)));
    // With neither an owner nor a file to start one from, the bus itself answers with this error.
    // TearDown then unregisters a second time and ignores the exit code.
    EXPECT_EQ(Call(QStringLiteral("GetVersion")).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
}

TEST_F(AutomationBus, LiveIntrospectionEqualsTheInterfaceFile)
{
    const QString file = QString::fromUtf8(
        TestEnv::readFile(TestEnv::sourceDir() + QStringLiteral("/automation/Harrowmere.xml")));
    // The counts are part of the test: a method added to or removed from the interface file needs
    // its number changed here too.
    const struct {
        const char* Path;
        const char* Interface;
        int Count;
    } objects[] = {{"/Application", "Harrowmere.IApplication", 84},
                   {"/SearchFilter", "Harrowmere.ISearchFilter", 27}};
    // A member call makes this connection the instance's caller.
    ASSERT_EQ(Call(QStringLiteral("GetVersion")).type(), QDBusMessage::ReplyMessage);
    for (const auto& object : objects) {
        const QDBusMessage reply = Call(QStringLiteral("Introspect"), {}, QString::fromUtf8(object.Path),
                                        QStringLiteral("org.freedesktop.DBus.Introspectable"));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QStringList expected = Methods(file, QString::fromUtf8(object.Interface));
        // Keeps the comparison below from passing on two empty lists, as when neither text holds
        // the interface.
        EXPECT_EQ(expected.size(), object.Count);
        // Compares the lists in order, so the live object must also declare its methods in the
        // sequence of the file.
        EXPECT_EQ(Methods(reply.arguments().value(0).toString(), QString::fromUtf8(object.Interface)),
                  expected);
    }
}

TEST_F(AutomationBus, MembersAnswerOrFailWithTheirNumberAndMessage)
{
    // The account running the test supplies the one user name that the SetAuthentificatedUser row
    // expects to be accepted.
    const passwd* self = getpwuid(getuid());
    ASSERT_NE(self, nullptr);
    // The rows run from top to bottom against one instance and build on each other: setting "kb"
    // is what makes the next row read "KB", and the last row still finds 2 decimals because the
    // call with "two" changed nothing. Keep a setter before its reader when adding rows.
    const struct {
        const char* Member;
        QVariantList Arguments;
        QString Error; // empty: success
        QString Message;
        // An invalid QVariant, written {}, means the result is not compared. QString() is a valid
        // variant, so the GetColumnCaption row does demand an empty text.
        QVariant Result;
    } cases[] = {
        {"SetSizeUnit", {QStringLiteral("kb")}, {}, {}, {}},
        {"SizeUnit", {}, {}, {}, QStringLiteral("KB")},
        {"SetSizeUnit",
         {QStringLiteral("furlong")},
         QStringLiteral("Harrowmere.Error.Code87"),
         QStringLiteral(
             "TSizeUnit: Unknown size unit: furlong (Expected units are: \"Byte\", \"KB\", \"MB\", \"GB\", "
             "\"TB\" or \"Mixed\")"),
         {}},
        {"SetDecimals",
         {-3},
         QStringLiteral("Harrowmere.Error.Code87"),
         QStringLiteral("No negative decimals allowed: Value = -3"),
         {}},
        {"SetDecimals", {2}, {}, {}, {}},
        {"Decimals", {}, {}, {}, 2},
        {"IsColumnExpensive", {33}, {}, {}, true},
        {"IsColumnExpensive", {37}, {}, {}, false},
        {"GetColumnCaption", {49}, {}, {}, QString()},
        // Column settings of the options per medium; other codes have none.
        {"SetColumnVisible", {4, 2, false}, {}, {}, {}},
        {"ColumnVisible", {4, 2}, {}, {}, false},
        {"SetColumnVisible", {4, 2, true}, {}, {}, {}},
        {"ColumnVisible", {4, 2}, {}, {}, true},
        {"ColumnVisible", {11, 2}, {}, {}, false},
        {"ColumnVisible", {300, 2}, QStringLiteral("Harrowmere.Error.Code87"), {}, {}},
        // The window's lists: a column a list does not have is not visible.
        {"ColumnVisible", {6, 48}, {}, {}, false},
        {"SetColumnVisible", {10, 48, true}, {}, {}, {}},
        {"ColumnVisible", {10, 48}, {}, {}, false},
        {"GetColumnInfo", {49}, {}, {}, 0},
        {"SetSortType", {7}, {}, {}, {}},
        {"SortType", {}, {}, {}, 7},
        {"SetSortType", {0}, {}, {}, {}},
        {"SortType", {}, {}, {}, 0},
        {"SetSortType", {49}, QStringLiteral("Harrowmere.Error.Code87"), {}, {}},
        {"Filter", {}, {}, {}, QVariant::fromValue(QDBusObjectPath(QStringLiteral("/SearchFilter")))},
        {"FirstChildID",
         {0},
         QStringLiteral("Harrowmere.Error.Code87"),
         QStringLiteral("Invalid folder ID (0) has been passed!"),
         {}},
        {"IsFolder", {0}, {}, {}, false},
        {"AddContainer", {QString(), QString()}, {}, {}, {}},
        {"SetHideEmptyFolders", {false}, {}, {}, {}},
        {"HideEmptyFolders", {}, {}, {}, false},
        {"SetDateWithTime", {true}, {}, {}, {}},
        {"DateWithTime", {}, {}, {}, true},
        {"SetReportTitle", {QStringLiteral("Quarterly")}, {}, {}, {}},
        {"ReportTitle", {}, {}, {}, QStringLiteral("Quarterly")},
        {"SetLocale", {QStringLiteral("de_de")}, {}, {}, {}},
        {"Locale", {}, {}, {}, QStringLiteral("de_de")},
        {"IncludeDate", {}, {}, {}, false},
        {"SetIncludeDate", {true}, {}, {}, {}},
        {"IncludeDate", {}, {}, {}, true},
        {"SetIncludeDate", {false}, {}, {}, {}},
        {"SetOption",
         {QStringLiteral("NoSuchOption"), QStringLiteral("1")},
         QStringLiteral("Harrowmere.Error.Code0"),
         QStringLiteral("Unknown Option \"NoSuchOption\": Unknown property: \"NoSuchOption\""),
         {}},
        {"SetRootDirectory",
         {QString()},
         QStringLiteral("Harrowmere.Error.Code0"),
         QStringLiteral("Root directory cannot be empty. Please specify a valid root directory first."),
         {}},
        {"ExpandToLevel", {200}, QStringLiteral("Harrowmere.Error.Code87"), {}, {}},
        // Without a root shown an export fails, naming what is missing.
        {"XMLExport",
         {QStringLiteral("/tmp/r.xml")},
         QStringLiteral("Harrowmere.Error.Code0"),
         QStringLiteral("No root directory has been loaded by now!"),
         {}},
        {"ChartExport",
         {QStringLiteral("/tmp/p.png"), QStringLiteral("pie")},
         QStringLiteral("Harrowmere.Error.Code0"),
         QStringLiteral("No root directory has been loaded by now!"),
         {}},
        // The treemap is drawn like the other charts: it too needs the root.
        {"ChartExport",
         {QStringLiteral("/tmp/p.png"), QStringLiteral("treemap")},
         QStringLiteral("Harrowmere.Error.Code0"),
         QStringLiteral("No root directory has been loaded by now!"),
         {}},
        {"RootCount",
         {},
         QStringLiteral("Harrowmere.Error.Code0"),
         QStringLiteral("The connection to the database failed!"),
         {}},
        {"SetAuthentificatedUser",
         {QStringLiteral("no-such-account")},
         QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
         {},
         {}},
        {"SetAuthentificatedUser", {QString::fromLocal8Bit(self->pw_name)}, {}, {}, {}},
        // A wrong signature gets the bus's error; the instance serves on.
        {"SetDecimals",
         {QStringLiteral("two")},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
         {},
         {}},
        {"Decimals", {}, {}, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Member);
        const QDBusMessage reply = Call(QString::fromUtf8(c.Member), c.Arguments);
        if (c.Error.isEmpty()) {
            // Leaves the whole test at the first call that should have succeeded, since later rows
            // may rely on what it set. The checks of expected errors let the loop go on.
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            if (c.Result.isValid()) {
                QVariant value = reply.arguments().value(0);
                // Object paths are compared by their text, so the check does not depend on how
                // QVariant compares a D-Bus type.
                if (value.canConvert<QDBusObjectPath>() && c.Result.canConvert<QDBusObjectPath>())
                    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(value).path(),
                              qvariant_cast<QDBusObjectPath>(c.Result).path());
                else
                    EXPECT_EQ(value, c.Result);
            }
            continue;
        }
        EXPECT_EQ(reply.errorName(), c.Error) << reply.errorMessage().toStdString();
        // An empty Message leaves the text open: ColumnVisible with 300 is checked for its error
        // name alone.
        if (!c.Message.isEmpty()) {
            EXPECT_EQ(reply.errorMessage(), c.Message);
        }
    }
}

TEST_F(AutomationBus, TheInstanceEndsWhenItsCallerLeaves)
{
    ASSERT_EQ(Call(QStringLiteral("GetVersion")).type(), QDBusMessage::ReplyMessage);
    // The process number has to be fetched while the instance still owns the name; afterwards the
    // bus can no longer tell it.
    const QString owner = fBus.Connection().interface()->serviceOwner(Name).value();
    const uint pid = fBus.Connection().interface()->servicePid(owner).value();
    ASSERT_GT(pid, 0u);
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDeadlineTimer deadline(60000);
    // Signal 0 delivers nothing and only tests whether the process exists, so 0 means it is still
    // there. The loop ends when the process is gone or after 60 seconds, and the check below tells
    // the two apart.
    while (::kill(pid_t(pid), 0) == 0 && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_NE(::kill(pid_t(pid), 0), 0) << "the instance still runs";
}

// The filter a client set is there again in the next instance, whichever
// way the last one ended: its caller leaving, or a stop signal from outside,
// which ends it the normal way instead of killing it. The user's other
// settings stay as they were.
TEST_F(AutomationBus, TheFilterOutlivesTheInstanceHoweverItEnds)
{
    const QString filterPath = QStringLiteral("/SearchFilter");
    const QString filterInterface = QStringLiteral("Harrowmere.ISearchFilter");
    // Reads the first argument as text, whether the member returns a plain value or one wrapped in
    // a D-Bus variant.
    const auto value = [](const QDBusMessage& pReply) {
        const QVariant v = pReply.arguments().value(0);
        return v.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(v).variant().toString() : v.toString();
    };
    // Pattern and unit differ from row to row, so a value left over from an earlier round cannot
    // pass for the one just set.
    const struct {
        const char* Ending;
        int Signal; // 0: the caller leaves
        const char* Pattern;
        const char* Unit;
    } cases[] = {
        {"caller leaves", 0, "*.t?t", "KB"},
        {"SIGTERM", SIGTERM, "report;memo", "GB"},
        {"SIGINT", SIGINT, "*.tar.gz", "TB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ending);
        QDBusMessage reply = Call(QStringLiteral("SetIncludePattern"), {QString::fromUtf8(c.Pattern)},
                                  filterPath, filterInterface);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        reply = Call(QStringLiteral("SetSizeUnit"), {QString::fromUtf8(c.Unit)});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The pattern is read back instead of being compared with the row's text, so the test does
        // not depend on the form in which the program returns it. It must not be empty, or a lost
        // filter could look like a kept one.
        const QString pattern = value(Call(QStringLiteral("IncludePattern"), {}, filterPath, filterInterface));
        ASSERT_FALSE(pattern.isEmpty());

        const QString owner = fBus.Connection().interface()->serviceOwner(Name).value();
        const uint pid = fBus.Connection().interface()->servicePid(owner).value();
        ASSERT_GT(pid, 0u);
        // On a signal the client stays connected, so the signal alone accounts for the end. With 0
        // the disconnect is the only cause, and the next Call opens a new connection.
        if (c.Signal)
            ASSERT_EQ(::kill(pid_t(pid), c.Signal), 0);
        else
            QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDeadlineTimer deadline(15000);
        while (::kill(pid_t(pid), 0) == 0 && !deadline.hasExpired())
            QThread::msleep(50);
        ASSERT_NE(::kill(pid_t(pid), 0), 0) << "the instance still runs";
        // The process can vanish a moment before the bus releases its name; the next call should
        // find the name free and start a new instance.
        WaitUntilNoInstance();

        // The next call starts a new instance.
        EXPECT_EQ(value(Call(QStringLiteral("IncludePattern"), {}, filterPath, filterInterface)), pattern);
        // The counterpart to the kept filter: a size unit set over the bus, such as "GB" in the
        // second row, must not reach the next instance.
        EXPECT_NE(value(Call(QStringLiteral("SizeUnit"))), QString::fromUtf8(c.Unit));
        // A different process number shows that the pattern came from a new process and not from
        // the old one's memory. This instance also serves the next round.
        const QString newOwner = fBus.Connection().interface()->serviceOwner(Name).value();
        EXPECT_NE(fBus.Connection().interface()->servicePid(newOwner).value(), pid);
    }
}

} // namespace
