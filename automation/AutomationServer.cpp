/*
 * Runs the program's side of the session bus: it writes or removes the activation files, publishes
 * the automation objects and ends an instance that no client needs any more. Attach hands two
 * callbacks to the start-up, one for the registration switches and one that builds the server and
 * calls Start. Start registers objects first and bus names second. From then on, an embedded
 * instance lives by its callers: CallerSeen adds them, CallerLeft removes them, and the last one
 * leaving, the idle timer or a lost bus leads to End.
 */
#include "AutomationServer.h"

#include "ApplicationAdaptor.h"
#include "CommandLineParser.h"
#include "CommonGlobalOptions.h"
#include "GlobalOptionsHM.h"
#include "MainForm.h"
#include "OLEApplication.h"
#include "OLESearchFilter.h"
#include "ProgramStartup.h"
#include "SearchFilterAdaptor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

const QString THarrowmereAutomation::ApplicationName = QStringLiteral("Harrowmere.Application");
const QString THarrowmereAutomation::SearchFilterName = QStringLiteral("Harrowmere.SearchFilter");

namespace {

bool HasSwitch(const QStringList& pArguments, const QString& pName)
{
    // One leading character is cut off before the comparison, so "-EMBEDDING" and "/embedding"
    // match while "--EMBEDDING" does not.
    for (const QString& argument : pArguments)
        if ((argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/'))) &&
            argument.mid(1).compare(pName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The Exec line of an activation file quotes what the bus would split.
QString ExecArgument(const QString& pText)
{
    static const QString special = QStringLiteral(" \t\"'\\");
    // An empty text is quoted as well, or it would vanish from the line instead of standing as an
    // empty argument.
    bool quote = pText.isEmpty();
    for (QChar c : pText)
        quote = quote || special.contains(c);
    if (!quote)
        return pText;
    QString escaped = pText;
    // Backslashes are doubled before quotes are escaped. In the other order, the backslash just
    // added in front of a quote would be doubled too. A program at /opt/my app needs no escapes
    // and becomes "/opt/my app" in quotes.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

// The main window as the automation objects see it.
class TMainFormAutomationHost : public IAutomationHost {
public:
    explicit TMainFormAutomationHost(TMainForm& pForm) : fForm(pForm) {}
    TGlobalOptionsHM* Options() const override { return fForm.Options(); }
    QString SelectedPath() const override
    {
        return fForm.CurrentRoot() ? fForm.SelectedNodePath() : QString();
    }
    void RefreshViews() override { fForm.SetViewsToCurrentSettings(); }
    void ReloadAllRoots() override { fForm.ReloadAllRoots(); }
    TCustomRootData* CurrentRoot() const override { return fForm.CurrentRoot(); }
    bool Connected() override { return fForm.Connected(); }
    TMainForm* Form() const override { return &fForm; }

private:
    TMainForm& fForm;
};

int StartForForm(TMainForm& pForm, const QStringList& pArguments)
{
    // The filter that clients set is the options' one, which the window's
    // reads apply (TMainForm::SearchFilterSource).
    auto host = std::make_unique<TMainFormAutomationHost>(pForm);
    // The server receives the plain pointer first and the ownership right after. Moving the
    // unique_ptr does not move the adapter itself, so fHost stays valid for as long as the server
    // holds fOwnedHost.
    auto* server =
        new THarrowmereAutomation(host.get(), HasSwitch(pArguments, QStringLiteral("EMBEDDING")), &pForm);
    server->fOwnedHost = std::move(host);
    return server->Start();
}

void THarrowmereAutomation::PrepareEnvironment(int pArgc, char** pArgv)
{
    // Works on the raw arguments because Qt's argument list needs the application object, and Qt
    // picks its platform plugin while that object is built. Setting the variable later would have
    // no effect.
    bool windowless = false;
    for (int i = 1; i < pArgc; ++i) {
        const bool isSwitch = pArgv[i][0] == '-' || pArgv[i][0] == '/';
        for (const char* name : {"EMBEDDING", "REGSERVER", "UNREGSERVER"})
            windowless = windowless || (isSwitch && strcasecmp(pArgv[i] + 1, name) == 0);
    }
    // A display named by either variable, or a platform the user chose, leaves the environment as
    // it is.
    if (windowless && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void THarrowmereAutomation::Attach(TStartupEnvironment& pEnvironment)
{
    // The flag is set here, ahead of the registration check, and not in Start. mid(1) leaves out
    // the program's own path, which could otherwise be taken for a switch because it may begin
    // with "/".
    pEnvironment.RegisterAutomation = [](const QStringList& pArguments) {
        // A client's instance asks no questions and keeps its window hidden.
        if (HasSwitch(pArguments.mid(1), QStringLiteral("EMBEDDING")))
            TKOVCommonGlobalOptions::SetAutomatedStartFlag(true);
        return HandleRegistration(pArguments, QCoreApplication::applicationFilePath());
    };
    pEnvironment.StartAutomation = StartForForm;
}

QString THarrowmereAutomation::ServiceFolder()
{
    // An unset and an empty XDG_DATA_HOME are treated alike: both lead to .local/share in the home
    // folder.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/dbus-1/services");
}

QString THarrowmereAutomation::ServiceFile(const QString& pBusName)
{
    return ServiceFolder() + QLatin1Char('/') + pBusName + QStringLiteral(".service");
}

int THarrowmereAutomation::HandleRegistration(const QStringList& pArguments, const QString& pProgram)
{
    const QStringList switches = pArguments.mid(1);
    // With both switches given, REGSERVER wins, because removal happens only when regServer is
    // false.
    const bool regServer = HasSwitch(switches, QStringLiteral("REGSERVER"));
    if (!regServer && !HasSwitch(switches, QStringLiteral("UNREGSERVER")))
        return -1;
    int code = 0;
    for (const QString& name : {ApplicationName, SearchFilterName}) {
        const QString file = ServiceFile(name);
        if (!regServer) {
            // A file that does not exist counts as removed, so unregistering twice still answers
            // 0.
            if (QFile::exists(file) && !QFile::remove(file)) {
                std::fprintf(stderr, "Could not remove \"%s\".\n", qPrintable(file));
                // The loop goes on after a failure, so the second name is still handled; the code
                // 5 is kept for the end.
                code = 5;
            }
            continue;
        }
        // QSaveFile writes to a temporary file and replaces the target in commit, so a failed
        // write leaves an earlier activation file whole.
        QSaveFile out(file);
        const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 %3\n")
                                 .arg(name, ExecArgument(QFileInfo(pProgram).absoluteFilePath()),
                                      QStringLiteral("-EMBEDDING"));
        // The folder comes first, since the file cannot be opened without it. The chain stops at
        // the first step that fails.
        if (!QDir().mkpath(ServiceFolder()) || !out.open(QIODevice::WriteOnly) ||
            out.write(text.toUtf8()) < 0 || !out.commit()) {
            std::fprintf(stderr, "Could not write \"%s\": %s\n", qPrintable(file),
                         qPrintable(out.errorString()));
            code = 5;
        }
    }
    return code;
}

THarrowmereAutomation::THarrowmereAutomation(IAutomationHost* pHost, bool pEmbedding, QObject* pParent)
    : QObject(pParent), fHost(pHost), fEmbedding(pEmbedding)
{
    // The timer is only prepared here. Start sets it running for an embedded instance, and the
    // first caller stops it.
    fIdle.setSingleShot(true);
    fIdle.setInterval(IdleMilliseconds);
    connect(&fIdle, &QTimer::timeout, this, &THarrowmereAutomation::End);
}

THarrowmereAutomation::~THarrowmereAutomation()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // A pointer is set only when Start got as far as creating that object, so a server that
        // found no bus gives back nothing.
        if (fApplication) {
            bus.unregisterService(ApplicationName);
            bus.unregisterObject(QStringLiteral("/Application"));
        }
        if (fFilter) {
            bus.unregisterService(SearchFilterName);
            bus.unregisterObject(TOLEApplication::FilterPath());
        }
    }
}

int THarrowmereAutomation::Start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "No session bus: %s\n", qPrintable(bus.lastError().message()));
        // An instance for a client cannot serve without the bus; the window
        // runs on without automation.
        return fEmbedding ? 1 : 0;
    }
    // The objects are children of the server and are deleted with it. The adaptor is not kept in a
    // variable: it attaches itself to its object, and registerObject exports attached adaptors by
    // default.
    fFilter = new TOLESearchFilter(fHost, this);
    new TSearchFilterAdaptor(fFilter);
    connect(fFilter, &TAutomationObject::Called, this, &THarrowmereAutomation::CallerSeen);
    bool ok = bus.registerObject(TOLEApplication::FilterPath(), fFilter);
    if (fEmbedding) {
        fApplication = new TOLEApplication(fHost, this);
        new TApplicationAdaptor(fApplication);
        connect(fApplication, &TAutomationObject::Called, this, &THarrowmereAutomation::CallerSeen);
        // Once one registration has failed, the short circuit skips this one, so the error printed
        // below belongs to the first failure.
        ok = ok && bus.registerObject(QStringLiteral("/Application"), fApplication);
    }
    if (!ok) {
        std::fprintf(stderr, "Error while registering the automation objects: %s\n",
                     qPrintable(bus.lastError().message()));
        return fEmbedding ? 1 : 0;
    }
    // Several processes may serve a name: the first owns it, the others
    // wait in its queue, where a client finds the process it started.
    QStringList names{SearchFilterName};
    if (fEmbedding)
        names << ApplicationName;
    // Names are requested after the objects are registered, so a client that sees a name appear
    // can reach the object behind it at once.
    for (const QString& name : names) {
        const auto reply = bus.interface()->registerService(name, QDBusConnectionInterface::QueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        // Waiting in the queue counts as success. On a real failure an embedded instance gives up,
        // while one with a user's window goes on to the next name.
        if (!reply.isValid() || reply.value() == QDBusConnectionInterface::ServiceNotRegistered) {
            std::fprintf(stderr, "Error while creating COM object. Error Message: %s. Error Code: %d\n",
                         qPrintable(reply.error().message()), 1);
            if (fEmbedding)
                return 1;
        }
    }
    if (fEmbedding) {
        auto* watcher = new QDBusServiceWatcher(this);
        watcher->setConnection(bus);
        watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &THarrowmereAutomation::CallerLeft);
        fWatcher = watcher;
        // Covers a client that starts the instance and then calls nothing: after IdleMilliseconds
        // without a first call, the instance ends.
        fIdle.start();
        // A client's session leaves the user's settings alone, but the
        // filter its clients set is kept for the next session, whichever
        // way this one ends: its caller leaving, the idle time, a stop
        // signal.
        connect(qApp, &QCoreApplication::aboutToQuit, this, &THarrowmereAutomation::SaveClientFilter);
        // Without its bus an instance has nobody left to serve.
        auto* busCheck = new QTimer(this);
        connect(busCheck, &QTimer::timeout, this, [this] {
            if (!QDBusConnection::sessionBus().isConnected())
                End();
        });
        busCheck->start(1000);
    }
    return 0;
}

void THarrowmereAutomation::CallerSeen(const QString& pCaller)
{
    // Without embedding there is no watcher, so this test also protects the cast below. A caller
    // already in the set is being watched and needs no second entry.
    if (!fEmbedding || pCaller.isEmpty() || fCallers.contains(pCaller))
        return;
    // The name must be in the set before the check at the end of this method, because CallerLeft
    // ignores names it does not find there.
    fCallers.insert(pCaller);
    static_cast<QDBusServiceWatcher*>(fWatcher)->addWatchedService(pCaller);
    fIdle.stop();
    // A caller that left before it was watched is gone already.
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(pCaller).value())
        CallerLeft(pCaller);
}

void THarrowmereAutomation::CallerLeft(const QString& pCaller)
{
    // A departure can be reported twice, by the watcher and by the check in CallerSeen. The second
    // report finds nothing to remove and stops here.
    if (!fCallers.remove(pCaller))
        return;
    static_cast<QDBusServiceWatcher*>(fWatcher)->removeWatchedService(pCaller);
    // The idle timer is not started again: when the last caller leaves, the instance ends at once.
    if (fCallers.isEmpty())
        End();
}

void THarrowmereAutomation::SaveClientFilter()
{
    TGlobalOptionsHM* options = fHost->Options();
    if (options && !TKovGlobalOptions::FindCmdLineSwitch(QStringLiteral("ForgetSettings")))
        options->WriteSearchFilter();
}

void THarrowmereAutomation::End()
{
    // Leaving the event loop makes Qt emit aboutToQuit, which is what runs SaveClientFilter.
    QCoreApplication::exit(0);
}
