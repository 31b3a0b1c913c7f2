#pragma once

#include "DialogTypes.h"
#include "DistributionChartPresenter.h"
#include "ViewContracts.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QMenu;
class QSlider;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QWidget;
class IDiskSpaceManagementController;
class IHierarchicalElement;
class TBaseDataHM;
class TChartShowFilesOfFileAgeAction;
class TChartLimitDistributionAction;
class TDistributionFilesWindow;
class TKovBarChart;
class TKovBaseChart;
class TKovLineChart;
class TKovPieChart;
class TMainForm;
class THRMFolderBarChartPresenter;
class THRMHistoryChartPresenter;
class THRMFolderPieChartPresenter;
class THRMSizeArrayPieChartPresenter;
class THRMSizeArrayStackedBarChartPresenter;
class TSimilarFolderTreeMapPresenter;
class TTreeMapPresenter;
class TTreemapChart;

// The chart pages of the main window: the Charts page (folder pie and bar,
// extension and user pies; the treemap's place), the History page with its
// period and series, the Distributions page (age and size of files) and the
// stacked bars of the Extensions and Users pages. It makes the chart
// controls, the presenters that fill them (registered with the view
// controller under their view types), the actions that switch and tune the
// charts, their tool bars and pop-up menus, and it prepares what a
// presenter needs before it draws the tree's selection: the folder's
// children loaded, the distribution read, the period's pickers set.
//
// The treemap of the Charts page and the similar folders' treemap are here
// too: their presenters, the detail track bar, and what a double click or a
// right click on an item does.
class TChartTabs : public QObject {
    Q_OBJECT
public:
    explicit TChartTabs(TMainForm& pForm);
    ~TChartTabs() override;

    // Registers every presenter with the controller under its view type.
    void RegisterPresenters(IDiskSpaceManagementController& pController);

    // Before the controller updates the visible views: shows the control of
    // the chart kind, loads the selected folder's children for the folder
    // charts (the tree fills the page again when they arrive), sets the
    // history period's pickers and the distribution's columns.
    void PrepareVisibleCharts();
    // Empties every chart and stops the history's queries.
    void ClearAllCharts();
    // Stops and awaits the history presenter's work items.
    void TerminateWorkItems();
    // Enables and checks the actions for the current state.
    void UpdateActions();

    // The presenter of a chart view; none for other views.
    IPresenterPtr Presenter(TDiskSpaceManagementViewType pViewType) const;

    // ---- distributions ----
    // Reads the distribution of the element's folder (the element itself,
    // or the folder of a files node) from the database.
    void QueryDistributionData(IHierarchicalElement* pElement, bool pFileAges);
    // The files of the element that meet the conditions of a distribution
    // class (dates for the age of files, else sizes): with pShowAll listed
    // in a window of their own, else the class limits the tree (the file
    // filter takes the conditions).
    void ShowDistributionFiles(IHierarchicalElement* pElement,
                               const QVector<TDistributionCondition>& pConditions, bool pByAge,
                               bool pShowAll);
    // The window of the last drill-down; none before the first.
    TDistributionFilesWindow* DistributionFiles() const;

    // ---- treemap mouse ----
    // A double click: the item's folder is selected in the tree (nothing for
    // the background and an extension block).
    void TreeMapDblClick(TTreemapChart* pChart, QPoint pPoint);
    // A right click: the shell's menu for the item, the chart's own menu
    // for the background and where the shell has nothing.
    void TreeMapContextPopup(TTreemapChart* pChart, QPoint pPoint);
    TTreeMapPresenter* TreeMapPresenter() const;
    TSimilarFolderTreeMapPresenter* SimFolderTreeMapPresenter() const;

    // ---- output ----
    // Saves the visible charts (with text when pOfferText) after asking for
    // the file; the question is replaced by tests.
    void SaveChart(bool pOfferText);
    // Prints the active chart.
    void PrintChart();
    // Copies the active chart as image; raises EUnknownEnumException for
    // ChartType when no chart is active.
    void CopyChart();
    // Sends the active chart by mail: the root's report with the chart's image.
    void SendChart();
    // Copies the history chart's values as text.
    void CopyHistoryAsText();
    // Automation: writes the visible chart views to the file (characters
    // not allowed in names become "_"; the kind by the extension; -1: the
    // chart's default size), asking nothing. True when the file exists.
    bool SaveActiveChart(const QString& pFileName, int pWidth, int pHeight);
    // Automation: puts each visible chart view, in view-type order, on a
    // sheet of its own in the workbook (the default Excel file when
    // pFileName is empty); a write error is shown. True when written.
    bool SaveActiveChartToExcel(const QString& pFileName, int pWidth, int pHeight);

    // What the save dialog answers: the file (empty: cancelled), its kind
    // and the state of "O&pen file after saving".
    struct TSaveChoice {
        QString FileName;
        TFileFilter FileType = TFileFilter::ffUndefined;
        bool OpenAfterSave = false;
    };
    static std::function<TSaveChoice(QWidget* pOwner, const QString& pProposal, bool pOfferText, bool pOpen)>
        QuerySaveFile;
    // Whether to append to an existing text file: Yes append, No replace,
    // Cancel stop (replaced by tests).
    static std::function<TKovDialogResult(const QString& pFileName)> AskAppend;

    // ---- controls ----
    QStackedWidget* ChartStack = nullptr;
    TKovPieChart* PieChart = nullptr;
    TKovBarChart* BarChart = nullptr;
    TTreemapChart* TreeMap = nullptr;
    // The similar folders' page's treemap.
    TTreemapChart* SimFolderTreeMap = nullptr;
    QSlider* TreeMapTrackBar = nullptr;
    QToolButton* ChartsColorButton = nullptr;
    TKovLineChart* HistoryChart = nullptr;
    QDateEdit* HistoryBeginDateTimePicker = nullptr;
    QDateEdit* HistoryEndDateTimePicker = nullptr;
    QToolButton* UpdateHistoryButton = nullptr;
    TKovBarChart* DistributionChart = nullptr;
    TKovBarChart* ExtensionsBarChart = nullptr;
    TKovBarChart* UsersBarChart = nullptr;

    // ---- view actions ----
    QAction* ShowPieChartAction = nullptr;
    QAction* ShowBarChartAction = nullptr;
    QAction* ShowTreeMapChartAction = nullptr;
    QAction* ShowFolderInPieChartAction = nullptr;
    QAction* ShowExtensionInPieChartAction = nullptr;
    QAction* ShowUserInPieChartAction = nullptr;
    QAction* ShowHistoryAction = nullptr;
    QAction* ShowFileAgeDistributionAction = nullptr;
    QAction* ShowSizeDistributionAction = nullptr;
    // ---- settings ----
    QAction* Show3DAction = nullptr;
    QAction* LegendAction = nullptr;
    QAction* HoriGridAction = nullptr;
    QAction* VertGridAction = nullptr;
    QAction* BackgroundAction = nullptr;
    QAction* ChartShowLabelsAction = nullptr;
    QAction* ZoomInAction = nullptr;
    QAction* ZoomOutAction = nullptr;
    QAction* ShowMarksAction = nullptr;
    QAction* HistoryShowPointsAction = nullptr;
    QAction* ShowZeroInHistoryChartAction = nullptr;
    QAction* GridLineCapacityAction = nullptr;
    QAction* ChartInterpolationAction = nullptr;
    QAction* HistorySizeSeriesAction = nullptr;
    QAction* HistoryAllocSeriesAction = nullptr;
    QAction* HistoryAvgSeriesAction = nullptr;
    QAction* UpdateHistoryAction = nullptr;
    QAction* ShowFreeSpaceInPieAction = nullptr;
    QAction* SetOtherSliceValueAction = nullptr;
    QAction* ResetChartColorsAction = nullptr;
    // Shows or hides the stacked bar beneath the Extensions or Users list.
    QAction* ShowStackedChartAction = nullptr;
    // ---- output ----
    QAction* CopyChartAction = nullptr;
    QAction* PrintChartAction = nullptr;
    QAction* SaveChartAction = nullptr;
    QAction* SaveChartOrTextAction = nullptr;
    QAction* ChartEmailAction = nullptr;
    QAction* CopyDistributionToClipboardAction = nullptr;
    QAction* CopyHistoryAsTextAction = nullptr;
    TChartLimitDistributionAction* LimitDistributionAction = nullptr;
    TChartShowFilesOfFileAgeAction* ShowFilesOfFileAgeAction = nullptr;
    // ---- pop-up menus ----
    QMenu* ChartPopup = nullptr;
    QMenu* DistributionPopup = nullptr;
    QMenu* StackedBarChartPopUp = nullptr;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void CreateControls();
    void CreatePresenters();
    void CreateActions();
    void CreateMenusAndToolBars();
    // The chart control of a page, laid below the page's tool bar.
    void PlaceOnPage(int pPage, QWidget* pWidget);
    // Sets ChartType (when pChartType >= 0) and shows the page; refreshes
    // the view itself when the page is shown already.
    void ShowView(int pPage, int pChartType);
    void ShowChartPageControl();
    // Runs pChange on the options, then has the active presenter apply the
    // settings (pRefresh: refill the visible views instead).
    void ChangeSetting(const std::function<void()>& pChange, bool pRefresh = false);
    void Zoom(int pStep);
    void SetOtherSliceValue();
    void ResetChartColors();
    // The stacked bars follow their options; the action, the active list's.
    void UpdateStackedCharts();
    void ToggleStackedChart();
    void ChooseColorizeColor();
    void HistoryIntervalChanged();
    void UpdateHistory();
    void SetHistoryPickers();
    // Opens an element of a folder chart: its tree node is selected.
    void OpenElement(TBaseDataHM* pElement);
    // The shell's menu for the elements of a folder chart, the chart's own
    // menu for the background.
    void ShowFolderChartMenu(const QList<TBaseDataHM*>& pElements, const QPoint& pScreenPosition);
    // The presenter of the chart the user sees (none); raises for an
    // unknown chart kind on the Charts page.
    IPresenterPtr ActivePresenter() const;
    TDiskSpaceManagementViewType ChartType() const;
    QToolBar* PageToolBar(int pPage) const;

    TMainForm& fForm;
    std::shared_ptr<THRMFolderPieChartPresenter> fPieChartPresenter;
    std::shared_ptr<THRMFolderBarChartPresenter> fBarChartPresenter;
    std::shared_ptr<THRMSizeArrayPieChartPresenter> fExtensionsPieChartPresenter;
    std::shared_ptr<THRMSizeArrayPieChartPresenter> fUsersPieChartPresenter;
    std::shared_ptr<THRMSizeArrayStackedBarChartPresenter> fExtensionsBarChartPresenter;
    std::shared_ptr<THRMSizeArrayStackedBarChartPresenter> fUsersBarChartPresenter;
    std::shared_ptr<THRMDistributionChartPresenter> fAgeOfFilesChartPresenter;
    std::shared_ptr<THRMDistributionChartPresenter> fSizeOfFilesChartPresenter;
    std::shared_ptr<THRMHistoryChartPresenter> fHistoryChartPresenter;
    std::shared_ptr<TTreeMapPresenter> fTreeMapPresenter;
    std::shared_ptr<TSimilarFolderTreeMapPresenter> fSimFolderTreeMapPresenter;
    QPointer<TDistributionFilesWindow> fDistributionFiles;
    bool fSettingPickers = false;
};
