// A stand-in for the GUI program: serves "Harrowmere.Application", answers
// every member, writes each call as one line ("path member arg|arg") to the
// file $HM_RECORD_FILE, fails the member named by $HM_FAIL_MEMBER, answers
// the member named by $HM_LATE_MEMBER only after $HM_LATE_MILLISECONDS, and
// ends when its caller leaves the bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTimer>

namespace {

// One object takes the D-Bus calls sent to this process, logs them and picks each reply from the
// member name and environment variables that are read anew per call. main places it at the root
// path, claims the bus name and runs the event loop. handleMessage adds each caller to fWatcher,
// whose signal main ties to quit, so the first watched caller to leave ends the process.
class TRecorder : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& pMessage, const QDBusConnection& pConnection) override
    {
        // A call of Open on /X with "a" and 5 is logged as "/X Open a|5"; an argument without a
        // text form, such as a D-Bus structure, leaves an empty field.
        QStringList arguments;
        for (const QVariant& argument : pMessage.arguments())
            arguments << argument.toString();
        QFile record(qEnvironmentVariable("HM_RECORD_FILE"));
        if (record.open(QIODevice::Append))
            record.write((pMessage.path() + QLatin1Char(' ') + pMessage.member() + QLatin1Char(' ') +
                          arguments.join(QLatin1Char('|')) + QLatin1Char('\n'))
                             .toUtf8());
        if (!fWatcher.watchedServices().contains(pMessage.service()))
            fWatcher.addWatchedService(pMessage.service());
        // The order of the checks matters: a failure wins even for Filter, and Filter is answered
        // before the late check, so it is never delayed.
        if (pMessage.member() == qEnvironmentVariable("HM_FAIL_MEMBER"))
            return pConnection.send(pMessage.createErrorReply(QStringLiteral("Harrowmere.Error.Code87"),
                                                              QStringLiteral("failed as asked")));
        if (pMessage.member() == QStringLiteral("Filter"))
            return pConnection.send(
                pMessage.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/SearchFilter")))));
        if (pMessage.member() == qEnvironmentVariable("HM_LATE_MEMBER")) {
            QTimer::singleShot(LateMilliseconds(), [pMessage, pConnection] {
                QDBusConnection(pConnection).send(pMessage.createReply());
            });
            // True marks the call as handled; otherwise Qt would send its own error reply at once.
            return true;
        }
        return pConnection.send(pMessage.createReply());
    }

    // Also extends the process lifetime in main: 5000 gives 35000 ms in total. An unset or
    // non-numeric variable counts as 0.
    static int LateMilliseconds() { return qEnvironmentVariableIntValue("HM_LATE_MILLISECONDS"); }

    QDBusServiceWatcher fWatcher{QString(), QDBusConnection::sessionBus(),
                                 QDBusServiceWatcher::WatchForUnregistration};
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    TRecorder recorder;
    QObject::connect(&recorder.fWatcher, &QDBusServiceWatcher::serviceUnregistered, &app,
                     &QCoreApplication::quit);
    // Registered before the name is claimed, so a caller that sees the name appear already finds
    // the object.
    if (!bus.registerVirtualObject(QStringLiteral("/"), &recorder, QDBusConnection::SubPath))
        return 2;
    bus.interface()->registerService(QStringLiteral("Harrowmere.Application"),
                                     QDBusConnectionInterface::QueueService,
                                     QDBusConnectionInterface::DontAllowReplacement);
    // A stand-in left behind ends on its own.
    QTimer::singleShot(30000 + TRecorder::LateMilliseconds(), &app, &QCoreApplication::quit);
    return app.exec();
}
