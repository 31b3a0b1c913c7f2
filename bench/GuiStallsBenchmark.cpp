// harrowmere-bench-gui-stalls: the GUI side of "harrowmere-bench gui-stalls".
// Starts the GUI program's own start-up (THarrowmereStartup::Run) on FOLDER,
// offscreen, with the connection string the program stored (the caller runs
// "Harrowmere /CONNECTIONSTRING -" in folders of the run's own first), and
// once the main window exists takes the steps of a user on the root:
//
//   open                  the start until the tree's first paint of the root
//                         with its first-level folders
//   save-xml:first        File > Save Report As XML of the root as the first
//                         command, through its save dialog, until the file
//                         is written (the root's biggest files not read yet)
//   expand:NAME           the five largest first-level folders, one after
//                         another, until their levels are loaded and painted
//   select-root           the root node selected again
//   page:NAME             each right-hand page shown through its command
//                         (Details, Extensions, Users, Top 100 Files,
//                         Duplicate Files, the folder pie and bar charts,
//                         the extensions' and users' pies, History, the age
//                         and size distributions, the treemap) until its data
//                         is there, nothing is loading and the page painted
//   details-flat          Show Details Flat on the root, its list filled to
//                         its end (every file of the branch listed)
//   details-flat-off      Show Details Flat turned off again, the list of
//                         the root's own level back
//   save-xml              File > Save Report As XML of the root, through its
//                         save dialog, until the file is written
//   export-pdf:NAME       Branch > Export Selected Folder > PDF of the first-
//                         level folder "share" (else the largest), through
//                         its save dialog, until the file is written
//   add-scan-dialog       Scan > Select Directory... (the Add Scan dialog),
//                         the first time, until it has shown its folders
//                         for a second; then Cancel
//   check-data-consistency Scan > Configure Scans..., the root's row
//                         selected, Expert Settings > Check Data
//                         Consistency answered Yes, until the repair ended
//                         and the dialog is closed
//   close                 the window closed as by its close button, until
//                         the program's start-up has returned (printed with
//                         its seconds only: the window is gone)
//
//   harrowmere-bench-gui-stalls FOLDER
//
// prints per step "step=NAME seconds=S longest_stall_ms=N
// main_thread_statements=N", then "worst_stall_ms=N". The stall is the
// largest gap between two beats of a 5 ms timer on the main thread while the
// step runs: everything the main thread does (database reads there
// included) holds the beat. A step that is not done within 120 s is named on
// standard error and the program answers 1. Dialogs that ask something
// (none should) are answered with their default and named on standard error.
//
// With HM_BENCH_STALL_STACK=MS set, a main thread that has not beaten for MS
// milliseconds gets its stack written to standard error by gdb, once per
// stall, to show what holds it (gdb stops the process meanwhile: the figures
// of such a run are longer than the window's own).

#include "AddScanDLG.h"
#include "BenchStop.h"
#include "ChartTabs.h"
#include "ConfigScansDLG.h"
#include "CoreStartup.h"
#include "CustomRootData.h"
#include "DBConnection.h"
#include "DetailsList.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "FolderDataHM.h"
#include "HistoryChartPresenter.h"
#include "KovApplication.h"
#include "KovCharts.h"
#include "MainForm.h"
#include "ProgramStartup.h"
#include "TreeMapPresenter.h"
#include "WorkerThreadPool.h"

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

constexpr int BeatMs = 5;
constexpr qint64 StepTimeoutMs = 120000;
// How long a step waits for the paint of its view once its data is there.
constexpr qint64 PaintTimeoutMs = 2000;
constexpr int LargestFolders = 5;

// The beat of the main thread: the largest gap between two ticks of a 5 ms
// timer since the last restart, and the paints of the widgets below a watched
// one.
class TMainThreadBeat : public QObject {
public:
    TMainThreadBeat()
    {
        fTimer.setTimerType(Qt::PreciseTimer);
        fTimer.setInterval(BeatMs);
        QObject::connect(&fTimer, &QTimer::timeout, [this] { Beat(); });
        fTimer.start();
        fClock.start();
        qApp->installEventFilter(this);
    }
    ~TMainThreadBeat() override
    {
        qApp->removeEventFilter(this);
        fEnd = true;
        if (fWatchdog.joinable())
            fWatchdog.join();
    }

    // The step named in the stack samples.
    void Restart(const QString& pStep)
    {
        {
            const std::lock_guard lock(fStepLock);
            fStep = pStep;
        }
        fLast = fClock.elapsed();
        fLargest = 0;
    }
    // Samples the main thread's stack with gdb whenever it has not beaten
    // for pAfterMs.
    void SampleStalls(qint64 pAfterMs)
    {
        fWatchdog = std::thread([this, pAfterMs] {
            qint64 sampled = -1;
            while (!fEnd) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const qint64 last = fLast;
                if (last == sampled || fClock.elapsed() - last < pAfterMs)
                    continue;
                sampled = last;
                QString step;
                {
                    const std::lock_guard lock(fStepLock);
                    step = fStep;
                }
                QProcess gdb;
                gdb.setProcessChannelMode(QProcess::MergedChannels);
                gdb.start("gdb",
                          {"-p", QString::number(::getpid()), "-batch", "-ex", "thread 1", "-ex", "bt 60"});
                gdb.waitForFinished(60000);
                std::fprintf(stderr, "---- main thread stalled %lld ms in step %s ----\n%s\n",
                             fClock.elapsed() - last, qPrintable(step), gdb.readAll().constData());
            }
        });
    }
    qint64 LongestGapMs()
    {
        Beat();
        return fLargest;
    }
    // The paints counted below the widget from now on.
    void Watch(QWidget* pWidget)
    {
        fWatched = pWidget;
        fPaints = 0;
    }
    int Paints() const { return fPaints; }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint && fWatched && pObject->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(pObject);
            if (widget == fWatched || fWatched->isAncestorOf(widget))
                ++fPaints;
        }
        return false;
    }

private:
    void Beat()
    {
        const qint64 now = fClock.elapsed();
        fLargest = std::max(fLargest, now - fLast);
        fLast = now;
    }
    QTimer fTimer;
    QElapsedTimer fClock;
    std::atomic<qint64> fLast{0};
    qint64 fLargest = 0;
    std::mutex fStepLock;
    QString fStep;
    std::thread fWatchdog;
    std::atomic<bool> fEnd{false};
    QWidget* fWatched = nullptr;
    int fPaints = 0;
};

// Answers dialogs that wait for the user with their default, so that the
// run goes on; progress windows stay, the window's reads own them. A save
// dialog gets the file named for it, its boxes ("open after saving")
// cleared.
class TDialogAnswerer {
public:
    TDialogAnswerer()
    {
        fTimer.setInterval(20);
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || qobject_cast<QProgressDialog*>(dialog) ||
                QString::fromLatin1(dialog->metaObject()->className()).contains(QLatin1String("Progress")))
                return;
            if (!fLeave.isEmpty() && dialog->inherits(fLeave.constData()))
                return;
            if (auto* files = qobject_cast<QFileDialog*>(dialog); files && !fSaveAs.isEmpty()) {
                for (QCheckBox* box : files->findChildren<QCheckBox*>())
                    box->setChecked(false);
                if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(std::exchange(fSaveAs, QString()));
                QMetaObject::invokeMethod(files, "accept");
                return;
            }
            std::fprintf(stderr, "harrowmere-bench-gui-stalls: answered the dialog \"%s\"\n",
                         qPrintable(dialog->windowTitle()));
            dialog->accept();
        });
        fTimer.start();
    }
    // The file the next save dialog is answered with.
    void SaveAs(const QString& pFile) { fSaveAs = pFile; }
    // Dialogs of the class (empty: none) are the step's own to answer.
    void Leave(const QByteArray& pClassName) { fLeave = pClassName; }

private:
    QTimer fTimer;
    QString fSaveAs;
    QByteArray fLeave;
};

// Names on standard error what the progress windows show (their bar's
// value of its maximum and their text) four times a second while it
// changes: a bar that does not move with the work shows here.
class TProgressWatch {
public:
    TProgressWatch()
    {
        fTimer.setInterval(250);
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(widget);
                if (!progress || !progress->isVisible())
                    continue;
                const QString shown = QStringLiteral("%1 of %2: %3")
                                          .arg(progress->value())
                                          .arg(progress->maximum())
                                          .arg(progress->labelText().simplified());
                if (shown == fLast)
                    continue;
                fLast = shown;
                std::fprintf(stderr, "harrowmere-bench-gui-stalls: progress %s\n", qPrintable(shown));
            }
        });
        fTimer.start();
    }

private:
    QTimer fTimer;
    QString fLast;
};

// The user's steps on the main window, each timed and its longest stall
// taken.
class TUserSteps : public QObject {
public:
    explicit TUserSteps(const QString& pFolder) : fFolder(pFolder) { fOpened.start(); }

    // The window exists (the start-up has not shown it yet): the steps
    // begin with its first paint of the root.
    void Attach(TMainForm& pForm)
    {
        fForm = &pForm;
        QObject::connect(fForm, &TMainForm::FirstRootPaint, this, [this] {
            if (fStarted)
                return;
            fStarted = true;
            Report("open", fOpened.nsecsElapsed() / 1e9, fStartStatements);
            // The page the window opens on is filled within "open".
            std::fprintf(stderr, "harrowmere-bench-gui-stalls: the window opened on the page \"%s\"\n",
                         qPrintable(fForm->MainPageControl->tabText(fForm->ActivePage())));
            // The steps run from the event loop, which goes on under them.
            QTimer::singleShot(0, this, [this] { RunSteps(); });
        });
        QTimer::singleShot(StepTimeoutMs, this, [this] {
            if (fStarted)
                return;
            std::fprintf(stderr,
                         "harrowmere-bench-gui-stalls: the root of %s was not painted within %lld s\n",
                         qPrintable(fFolder), StepTimeoutMs / 1000);
            QCoreApplication::exit(1);
        });
    }
    // The beat's mark begins before the start-up.
    void Begin()
    {
        fStartStatements = TDBConnection::MainThreadStatements();
        fBeat.Restart("open");
        if (const qint64 after = qEnvironmentVariableIntValue("HM_BENCH_STALL_STACK"); after > 0)
            fBeat.SampleStalls(after);
    }
    int ExitCode() const { return fFailed || !fStarted ? 1 : 0; }

private:
    TDirTreeModel& Model() const { return *fForm->DirectoryTree()->Model(); }

    // Lets the event loop turn until the test holds; false after the time-out.
    static bool WaitUntil(const std::function<bool()>& pDone, qint64 pTimeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!pDone()) {
            if (waited.elapsed() > pTimeoutMs)
                return false;
            // The beat wakes the loop every 5 ms.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    void Report(const QString& pName, double pSeconds, qint64 pStatements)
    {
        const qint64 stall = fBeat.LongestGapMs();
        fWorst = std::max(fWorst, stall);
        std::printf("step=%s seconds=%.3f longest_stall_ms=%lld main_thread_statements=%lld\n",
                    qPrintable(pName), pSeconds, stall, TDBConnection::MainThreadStatements() - pStatements);
        std::fflush(stdout);
    }

    // Runs the action, waits until pDone holds with the pools idle, then for
    // a paint of pView, and reports the step.
    void Step(const QString& pName, QWidget* pView, const std::function<void()>& pAction,
              const std::function<bool()>& pDone)
    {
        QElapsedTimer took;
        took.start();
        const qint64 statements = TDBConnection::MainThreadStatements();
        fBeat.Restart(pName);
        pAction();
        const bool done =
            WaitUntil([&] { return pDone() && !GlobalThreadPool().WorkActive(); }, StepTimeoutMs);
        if (!done) {
            std::fprintf(stderr, "harrowmere-bench-gui-stalls: %s: no data within %lld s\n",
                         qPrintable(pName), StepTimeoutMs / 1000);
            fFailed = true;
        }
        // The view shows what arrived: the paint it asked for, or one asked
        // here when it painted before the data was seen to be there.
        fBeat.Watch(pView);
        pView->update();
        WaitUntil([&] { return fBeat.Paints() > 0; }, PaintTimeoutMs);
        fBeat.Watch(nullptr);
        Report(pName, took.nsecsElapsed() / 1e9, statements);
    }

    void RunSteps()
    {
        SaveFirstReport();
        ExpandLargestFolders();
        SelectRoot();
        ShowPages();
        ListFlat();
        SaveReports();
        AddScanDialog();
        CheckDataConsistency();
        std::printf("worst_stall_ms=%lld\n", fWorst);
        std::fflush(stdout);
        // Closed as by its close button: the program ends when its last
        // window has gone.
        fClosing.start();
        fForm->close();
        QTimer::singleShot(StepTimeoutMs, qApp, [] {
            std::fprintf(stderr,
                         "harrowmere-bench-gui-stalls: the program did not end after its window closed\n");
            QCoreApplication::exit(1);
        });
    }

public:
    // The close step: from the close until the start-up returned.
    void ReportClose()
    {
        if (!fClosing.isValid())
            return;
        std::printf("step=close seconds=%.3f\n", fClosing.nsecsElapsed() / 1e9);
        std::fflush(stdout);
    }

private:
    // Runs pVisit on the modal dialog of the class every 20 ms while the
    // step runs (it answers the dialog itself).
    template <class TDialogClass>
    void WithDialog(const std::function<void(TDialogClass& pDialog)>& pVisit,
                    const std::function<void()>& pOpen)
    {
        fAnswerer.Leave(TDialogClass::staticMetaObject.className());
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<TDialogClass*>(QApplication::activeModalWidget()))
                pVisit(*dialog);
        });
        poll.start();
        pOpen();
        poll.stop();
        fAnswerer.Leave(QByteArray());
    }

    // Scan > Select Directory... the first time: the dialog shows the
    // folders, a second later Cancel.
    void AddScanDialog()
    {
        bool closed = false;
        QElapsedTimer shown;
        Step(
            "add-scan-dialog", fForm->DirectoryTree(),
            [&] {
                WithDialog<TScanDirectoryDialog>(
                    [&](TScanDirectoryDialog& pDialog) {
                        if (!shown.isValid())
                            shown.start();
                        else if (shown.elapsed() > 1000 && !closed) {
                            closed = true;
                            pDialog.CancelButton->click();
                        }
                    },
                    [&] { fForm->ScanAction->trigger(); });
            },
            [&] { return closed; });
    }

    // Scan > Configure Scans..., the root selected, Expert Settings > Check
    // Data Consistency answered Yes; done when the repair has ended.
    void CheckDataConsistency()
    {
        TCustomRootData* checked = nullptr;
        bool closed = false;
        Step(
            "check-data-consistency", fForm->DirectoryTree(),
            [&] {
                WithDialog<TConfigScansDLG>(
                    [&](TConfigScansDLG& pDialog) {
                        QTreeView* list = pDialog.RootsList;
                        if (!checked) {
                            if (list->model()->rowCount() == 0)
                                return;
                            if (pDialog.SelectedNodeRoots().isEmpty()) {
                                list->setCurrentIndex(list->model()->index(0, 0));
                                return;
                            }
                            if (!pDialog.UpdateAfterScanValuesAction->isEnabled())
                                return;
                            checked = pDialog.SelectedNodeRoots().first();
                            // Its question is answered Yes, its default.
                            pDialog.UpdateAfterScanValuesAction->trigger();
                            return;
                        }
                        if (!closed && !checked->CheckDataConsistencyExecuting()) {
                            closed = true;
                            pDialog.CloseButton->click();
                        }
                    },
                    [&] { fForm->ConfigScansAction->trigger(); });
            },
            [&] { return closed; });
    }

    void ExpandLargestFolders()
    {
        TDirTree* tree = fForm->DirectoryTree();
        const QModelIndex top = Model().index(0, 0);
        std::vector<std::pair<qint64, QPersistentModelIndex>> folders;
        for (int i = 0; i < Model().rowCount(top); ++i) {
            const QModelIndex index = Model().index(i, 0, top);
            TBaseDataHM* element = Model().DataOf(index);
            if (element && element->IsFolder())
                folders.emplace_back(element->GetRealSize(), index);
        }
        std::sort(folders.begin(), folders.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        folders.resize(std::min<size_t>(folders.size(), LargestFolders));
        for (const auto& [size, index] : folders) {
            auto* folder = dynamic_cast<TFolderDataHM*>(Model().DataOf(index));
            const QString name = folder ? folder->GetName() : QString();
            Step(
                "expand:" + name, tree, [&] { tree->expand(index); },
                [&] {
                    return index.isValid() && tree->isExpanded(index) && !tree->LevelsLoading() &&
                           (!folder || !folder->IsExpanding());
                });
        }
    }

    void SelectRoot()
    {
        TDirTree* tree = fForm->DirectoryTree();
        const QModelIndex top = Model().index(0, 0);
        TBaseDataHM* root = Model().DataOf(top);
        Step(
            "select-root", tree, [&] { tree->setCurrentIndex(top); },
            [&] {
                auto* folder = dynamic_cast<TFolderDataHM*>(root);
                return fForm->SelectedTreeNodeData() == root && (!folder || !folder->IsExpanding()) &&
                       !tree->LevelsLoading();
            });
    }

    static bool HasRows(QAbstractItemView* pView)
    {
        return pView && pView->model() && pView->model()->rowCount() > 0;
    }

    void ShowPages()
    {
        TChartTabs& tabs = *fForm->ChartTabs();
        // The whole page area is watched for the paint: the page the
        // command brings up is painted with it.
        const auto page = [&](const char* pName, QAction* pCommand, const std::function<bool()>& pDone) {
            Step(
                QStringLiteral("page:") + QLatin1String(pName), fForm->MainPageControl,
                [&] { pCommand->trigger(); }, pDone);
        };
        const auto chartValues = [](TKovBaseChart* pChart) {
            return [pChart] { return pChart && pChart->GetValueCount() > 0; };
        };
        page("details", fForm->ShowDetailsAction, [&] { return HasRows(fForm->DetailsList()); });
        page("extensions", fForm->ShowExtensionsAction, [&] { return HasRows(fForm->ExtensionsList); });
        page("users", fForm->ShowUsersAction, [&] { return HasRows(fForm->UsersList); });
        page("top-100-files", fForm->ShowTopFilesAction, [&] { return HasRows(fForm->TopFilesList); });
        // The list fills on the main thread within the command; an empty
        // list (no duplicates by the criteria) is data too.
        page("duplicate-files", fForm->ShowDuplicateFilesAction, [] { return true; });
        page("pie-chart", tabs.ShowPieChartAction, chartValues(tabs.PieChart));
        page("bar-chart", tabs.ShowBarChartAction, chartValues(tabs.BarChart));
        page("extensions-pie-chart", tabs.ShowExtensionInPieChartAction, chartValues(tabs.PieChart));
        page("users-pie-chart", tabs.ShowUserInPieChartAction, chartValues(tabs.PieChart));
        page("history", tabs.ShowHistoryAction, [&] {
            auto history = std::dynamic_pointer_cast<THRMHistoryChartPresenter>(tabs.Presenter(dvtHistory));
            return !history || !history->WorkActive();
        });
        page("age-of-files", tabs.ShowFileAgeDistributionAction, chartValues(tabs.DistributionChart));
        page("size-of-files", tabs.ShowSizeDistributionAction, chartValues(tabs.DistributionChart));
        page("treemap", tabs.ShowTreeMapChartAction,
             [] { return !TTreeMapPresenter::ExpansionPool().WorkActive(); });
    }

    // Selects the tree's row, untimed, and waits until the window has it.
    void Select(const QModelIndex& pIndex)
    {
        TDirTree* tree = fForm->DirectoryTree();
        TBaseDataHM* element = Model().DataOf(pIndex);
        tree->setCurrentIndex(pIndex);
        WaitUntil([&] { return fForm->SelectedTreeNodeData() == element && !tree->LevelsLoading(); },
                  StepTimeoutMs);
    }

    // The flat list of the root filled to its end, and the list by level
    // again.
    void ListFlat()
    {
        Select(Model().index(0, 0));
        fForm->ShowDetailsAction->trigger();
        TDetailsList* list = fForm->DetailsList();
        const auto* root = dynamic_cast<TFolderDataHM*>(Model().DataOf(Model().index(0, 0)));
        const qint64 files = root ? root->SizeRecord().Files : 0;
        // The command returns once the list is filled; a fill that ended
        // short is named.
        Step(
            "details-flat", list, [&] { fForm->ShowDetailsPlainAction->trigger(); },
            [&] { return fForm->ShowDetailsPlain() && list->RowCount() > 0; });
        if (list->RowCount() != files)
            std::fprintf(stderr, "harrowmere-bench-gui-stalls: the flat list holds %d rows of %lld files\n",
                         list->RowCount(), files);
        Step(
            "details-flat-off", list, [&] { fForm->ShowDetailsPlainAction->trigger(); },
            [&] { return !fForm->ShowDetailsPlain() && list->RowCount() > 0; });
    }

    // File > Save Report As XML as the first command on the opened window:
    // nothing of the root but its first level is read yet.
    void SaveFirstReport()
    {
        const QString xml = fFiles.filePath(QStringLiteral("first-report.xml"));
        fAnswerer.SaveAs(xml);
        Step(
            "save-xml:first", fForm->DirectoryTree(), [&] { fForm->XMLExportAction->trigger(); },
            [&] { return QFileInfo(xml).size() > 0; });
    }

    // The XML report of the root and the PDF report of a first-level
    // folder, each through its command and save dialog.
    void SaveReports()
    {
        const QString xml = fFiles.filePath(QStringLiteral("report.xml"));
        fAnswerer.SaveAs(xml);
        Step(
            "save-xml", fForm->DirectoryTree(), [&] { fForm->XMLExportAction->trigger(); },
            [&] { return QFileInfo(xml).size() > 0; });
        TDirTree* tree = fForm->DirectoryTree();
        const QModelIndex top = Model().index(0, 0);
        QModelIndex folder;
        qint64 largest = -1;
        for (int i = 0; i < Model().rowCount(top); ++i) {
            const QModelIndex index = Model().index(i, 0, top);
            TBaseDataHM* element = Model().DataOf(index);
            if (!element || !element->IsFolder())
                continue;
            const qint64 size = element->GetName() == QLatin1String("share") ? LLONG_MAX : element->GetRealSize();
            if (size > largest) {
                largest = size;
                folder = index;
            }
        }
        if (!folder.isValid())
            return;
        TBaseDataHM* element = Model().DataOf(folder);
        Select(folder);
        const QString pdf = fFiles.filePath(QStringLiteral("report.pdf"));
        fAnswerer.SaveAs(pdf);
        Step(
            "export-pdf:" + element->GetName(), tree, [&] { fForm->PDFSubFolderExportAction->trigger(); },
            [&] { return QFileInfo(pdf).size() > 0; });
    }

    QString fFolder;
    // The reports' private folder.
    QTemporaryDir fFiles;
    TMainForm* fForm = nullptr;
    TMainThreadBeat fBeat;
    TDialogAnswerer fAnswerer;
    TProgressWatch fProgressWatch;
    QElapsedTimer fOpened;
    QElapsedTimer fClosing;
    qint64 fStartStatements = 0;
    qint64 fWorst = 0;
    bool fStarted = false;
    bool fFailed = false;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TKovApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Harrowmere"));
    const TBenchStop stop;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2 || !QFileInfo(arguments[1]).isDir()) {
        std::fprintf(stderr,
                     "usage: harrowmere-bench-gui-stalls FOLDER (the connection string stored for the "
                     "GUI program)\n");
        return 2;
    }
    const QString folder = QFileInfo(arguments[1]).canonicalFilePath();
    // The program's own start: the same switches, options, window and loop.
    const QStringList start{arguments[0], folder};
    TCoreStartup::Start(start);
    TUserSteps steps(folder);
    TStartupEnvironment environment = TStartupEnvironment::System();
    environment.StartAutomation = [&steps](TMainForm& pForm, const QStringList&) {
        steps.Attach(pForm);
        return 0;
    };
    steps.Begin();
    const int code = THarrowmereStartup::Run(start, environment);
    steps.ReportClose();
    TCoreStartup::Stop();
    return code != 0 ? code : steps.ExitCode();
}
