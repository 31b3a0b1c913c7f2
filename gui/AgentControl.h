#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// What the agent control needs of the main window.
class IAgentControlHost {
public:
    virtual ~IAgentControlHost() = default;
    // The options dialog on a page; true when the user confirmed it.
    virtual bool ShowOptionsPage(int page) = 0;
    // Draws the status bar again (its agent panel asks StateImageIndex).
    virtual void RepaintStatusBar() = 0;
};

// The GUI's hold on the scan service "Harrowmere_Agent": the start with the
// GUI, the start, pause and stop commands of the status bar, the state its
// panel shows, and the main timer that shows the service's last error from
// the machine settings and clears it.
class TAgentControl : public QObject {
    Q_OBJECT
public:
    static const QString ServiceName;
    static constexpr int MainTimerInterval = 5000;
    static constexpr int DatabasePage = 12;
    static constexpr int ServicePage = 13;
    // The state the service manager answers for a service it does not know.
    static constexpr quint32 NotInstalled = 1060;
    // The command tags of the Start, Pause and Stop actions.
    enum TAgentCommand { acStart = 0, acPause = 1, acStop = 2 };
    // The values of "LastServiceError".
    enum TServiceError { seDatabaseConnection = 4, seScanPath = 16, seScanMessage = 32 };

    explicit TAgentControl(IAgentControlHost* host, QObject* parent = nullptr);

    // The wait while a scan error is shown (5000 ms, processing events);
    // tests record it instead.
    std::function<void(int ms)> Wait;

    // A remote client controls no service.
    static bool IsClient();
    // Starts a stopped (continues a paused) service when the options ask
    // for it; a failure is shown and the options open on the service page.
    void AutoStartService();
    // The Start, Pause and Stop actions; their results are not shown (the
    // panel shows the outcome at the next tick).
    void AgentStateExecute(int tag);

    // The state for the agent panel, remembered as the state last drawn.
    quint32 QueryServiceState();
    int LastServiceState() const { return fLastServiceState; }
    void ForgetServiceState() { fLastServiceState = -1; }
    // The panel's image: 0 running, 1 paused, 2 stopped, 3 any other state.
    static int StateImageIndex(quint32 state);
    // The panel's words after the image: what keeps scans from running
    // ("Agent stopped", "Agent not installed", ...); empty while it runs.
    static QString StateText(quint32 state);
    // What the panel's tool tip says while the service is not installed:
    // the command that installs it from the program's service folder.
    static QString InstallHint();
    // Which entries of the panel's menu are enabled in a state.
    struct TMenuState {
        bool Start = false;
        bool Pause = false;
        bool Stop = false;
    };
    static TMenuState MenuState(quint32 state);
    // A double click on the panel opens the options on the service page.
    void PanelDoubleClicked();

    // The main timer, switched on when the form shows (not for a remote
    // client or a user who is no administrator).
    QTimer* MainTimer() { return &fMainTimer; }
    void StartMainTimer();
    void MainTimerTimer();
    void HandleServiceError(int error);

private:
    IAgentControlHost* fHost;
    QTimer fMainTimer;
    int fLastServiceState = -1;
    bool fHandlingServiceError = false;
};
