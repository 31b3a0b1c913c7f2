#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class IAutomationHost;
class TMainForm;
class TOLEApplication;
class TOLESearchFilter;
struct TStartupEnvironment;

// The GUI program as automation server on the session bus: the objects
// "/Application" (bus name "Harrowmere.Application", only when started with
// "-EMBEDDING") and "/SearchFilter" (bus name "Harrowmere.SearchFilter", in
// every process), the activation files that "-REGSERVER" writes and
// "-UNREGSERVER" removes, and the life of an instance a client started.
class THarrowmereAutomation : public QObject {
    Q_OBJECT
public:
    static const QString ApplicationName;
    static const QString SearchFilterName;
    // How long an instance started for a client waits uncalled.
    static constexpr int IdleMilliseconds = 60000;

    // Before the application object exists: an instance for a client and
    // the registration run offscreen when there is no display.
    static void PrepareEnvironment(int pArgc, char** pArgv);
    // Lets the start-up of the GUI program register and serve.
    static void Attach(TStartupEnvironment& pEnvironment);

    // "REGSERVER"/"UNREGSERVER" (after "-" or "/", any case): writes or
    // removes the activation files and answers the exit code; -1 when
    // neither switch is given.
    static int HandleRegistration(const QStringList& pArguments, const QString& pProgram);
    // "$XDG_DATA_HOME/dbus-1/services".
    static QString ServiceFolder();
    static QString ServiceFile(const QString& pBusName);

    THarrowmereAutomation(IAutomationHost* pHost, bool pEmbedding, QObject* pParent = nullptr);
    ~THarrowmereAutomation() override;
    // Registers the objects and bus names; 0 or the exit code of a failure
    // (the reason is logged).
    int Start();

private:
    void CallerSeen(const QString& pCaller);
    void CallerLeft(const QString& pCaller);
    void SaveClientFilter();
    void End();

    IAutomationHost* fHost;
    std::unique_ptr<IAutomationHost> fOwnedHost;
    bool fEmbedding;
    TOLEApplication* fApplication = nullptr;
    TOLESearchFilter* fFilter = nullptr;
    QSet<QString> fCallers;
    QTimer fIdle;
    QObject* fWatcher = nullptr;

    friend class TMainFormAutomationHost;
    friend int StartForForm(TMainForm& pForm, const QStringList& pArguments);
};
