/*
 * Puts the charts on the main window's pages and ties them to the presenters that draw them and to
 * the actions, tool bars and menus that steer them. A command writes the global options first,
 * then either has the active presenter apply them or has the window fill its page again.
 * UpdateActions then derives check marks, enabled states and the visible control back from the
 * options, the page and the current root, so the options are the shared state and the widgets
 * mirror them. Several presenters draw on one control, and the chart kind in the options decides
 * whose turn it is. Reads of distributions run through TBackgroundRead, and history work must be
 * ended before the database layer goes.
 */
#include "ChartTabs.h"

#include "DotNetObjectFactory.h"

#include "BackgroundRead.h"
#include "BaseDataHM.h"
#include "BusyCursor.h"
#include "ChartActions.h"
#include "ChartColorConversion.h"
#include "ChartWorkbook.h"
#include "CheckBoxFileDialog.h"
#include "CustomRootData.h"
#include "DatabaseConnection.h"
#include "GUIDataBase.h"
#include "DateTime.h"
#include "Dialog.h"
#include "DirTree.h"
#include "DistributionFilesWindow.h"
#include "Exceptions.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FileFilters.h"
#include "FolderChartPresenters.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "HistoryChartPresenter.h"
#include "KovCharts.h"
#include "MainForm.h"
#include "NodeReads.h"
#include "OptionObjects.h"
#include "Path.h"
#include "PrinterHelpers.h"
#include "Process.h"
#include "SearchOptions.h"
#include "SimilarFolderTreeMapPresenter.h"
#include "SizeArrays.h"
#include "SimilarFoldersTab.h"
#include "SizeArrayChartPresenters.h"
#include "SystemTreemapImages.h"
#include "TreeMapPresenter.h"
#include "TreemapChart.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// TDateTime counts days from 1899-12-30.
const QDate DateTimeEpoch(1899, 12, 30);

// Rounds down to the day, so the time of day is dropped: 2.75 becomes day 2, which is 1900-01-01.
// Rounding to the nearest whole number would move an afternoon to the next day.
QDate ToDate(TDateTime pValue)
{
    return DateTimeEpoch.addDays(qint64(std::floor(pValue)));
}

// Gives the midnight that starts the date, as a whole number of days: 1900-01-01 gives 2.0. ToDate
// turns such a value back into the same date.
TDateTime FromDate(const QDate& pDate)
{
    return TDateTime(DateTimeEpoch.daysTo(pDate));
}

// The three kinds that share the one PieChart control. ShowChartPageControl, UpdateActions and the
// chart pop-up rely on this, so a further pie kind has to be added here too or its control would
// not come to the front.
bool IsPieKind(TDiskSpaceManagementViewType pType)
{
    return pType == dvtPieChart || pType == dvtExtensionsPieChart || pType == dvtUsersPieChart;
}

// The production answer behind QuerySaveFile. It asks for the file, its type and whether to open
// it afterwards, and writes nothing itself. Text and CSV are offered on request, since a chart can
// be saved as numbers just where its page supports it.
TChartTabs::TSaveChoice AskSaveFile(QWidget* pOwner, const QString& pProposal, bool pOfferText, bool pOpen)
{
    TKOVCheckBoxSaveDialog dialog(pOwner);
    TFileFilters filters{TFileFilter::ffPng, TFileFilter::ffJpeg, TFileFilter::ffBmp, TFileFilter::ffGif};
    if (pOfferText) {
        filters.Include(TFileFilter::ffText);
        filters.Include(TFileFilter::ffCsv);
    }
    dialog.Initialize(QStringLiteral("png"), filters, QObject::tr("O&pen file after saving"), pOpen,
                      QString(), false);
    dialog.SetFileType(TFileFilter::ffPng);
    dialog.FileName = pProposal;
    // Reuses the wording of the menu command and cuts the dots, which mark a command that opens a
    // dialog and do not belong in that dialog's title.
    dialog.Title = QObject::tr("Save Chart...").remove(QStringLiteral("..."));
    TChartTabs::TSaveChoice choice;
    // On Cancel the choice goes back as constructed. SaveChart takes an empty file name as the
    // sign to stop.
    if (!dialog.Execute())
        return choice;
    choice.FileName = dialog.FileName;
    choice.FileType = dialog.GetSeletedFileType();
    choice.OpenAfterSave = dialog.Checked1;
    return choice;
}

// The production answer behind AskAppend. SaveChart goes on with drYes (append) and drNo (replace)
// and treats every other result as Cancel, so closing the question in some other way leaves the
// existing file alone.
TKovDialogResult AskAppendToFile(const QString& pFileName)
{
    // The call needs a variable for its last argument; nothing here reads it.
    bool unused = false;
    return TDialog::ShowTaskDialog(
        QObject::tr(
            "Would you like to append to this file?\r\n\r\nPress \"No\" to replace this file.\r\nPress "
            "\"Yes\" to append to this file.\r\nPress \"Cancel\" to abort this operation."),
        QObject::tr("A file named \"%1\" already exists.").arg(pFileName),
        QCoreApplication::applicationName(), diWarning, {dbYes, dbNo, dbCancel}, drCancel, QString(), unused);
}

} // namespace

// SaveChart asks both its questions through these function objects instead of calling the dialogs
// directly, so a caller can put in answers of its own and run SaveChart without a dialog. They are
// static: a replacement holds for the whole process until it is put back.
std::function<TChartTabs::TSaveChoice(QWidget*, const QString&, bool, bool)> TChartTabs::QuerySaveFile =
    AskSaveFile;
std::function<TKovDialogResult(const QString&)> TChartTabs::AskAppend = AskAppendToFile;

// The order of the steps matters. The presenters take the controls in their constructors, the
// menus and tool bars take the finished actions and hang pop-ups on the charts, and
// ShowChartPageControl uses the TreeMapTrackBar that CreateMenusAndToolBars makes. UpdateActions
// comes last because it touches all of them.
TChartTabs::TChartTabs(TMainForm& pForm) : QObject(&pForm), fForm(pForm)
{
    setObjectName(QStringLiteral("ChartTabs"));
    // The chart pages' controls come from the chart assembly: the window
    // installs it as it builds them at its start.
    TDotNetObjectFactory::RegisterChartAssembly();
    // Must come before CreatePresenters, which hands these widgets to the presenters and to the
    // callbacks of the similar folders' tab.
    CreateControls();
    CreatePresenters();
    CreateActions();
    CreateMenusAndToolBars();
    ShowChartPageControl();
    UpdateActions();
}

TChartTabs::~TChartTabs()
{
    // History work is ended first, while the presenters and the window it belongs to still exist;
    // the members go after this body.
    TerminateWorkItems();
    // No expansion may reach a node after the window has gone, and the
    // pool's threads end (with their connections) while the database layer
    // is still there.
    TCustomTreeMapPresenter::TerminateExpandFolderWorkItems();
    TCustomTreeMapPresenter::FreeExpansionPool();
    // Stays null until ShowDistributionFiles has opened its list window for the first time, so
    // there may be nothing to delete.
    if (fDistributionFiles)
        delete fDistributionFiles.data();
}

// ---- construction ----------------------------------------------------------------------------

QToolBar* TChartTabs::PageToolBar(int pPage) const
{
    // A page without a tool bar gives null. CreateMenusAndToolBars uses the results unchecked, so
    // the window must have filled PageToolBars for the chart, history, distribution, extensions
    // and users pages before this object is constructed.
    return fForm.PageToolBars.value(pPage);
}

// Swaps the page's spacers for the widget. The loop runs from the last item to the first because
// takeAt moves the later items down by one; going upwards would skip the item after each removed
// one. takeAt also hands the item over to the caller, hence the delete.
void TChartTabs::PlaceOnPage(int pPage, QWidget* pWidget)
{
    QWidget* page = fForm.MainPageControl->widget(pPage);
    // The page must already have a box layout: for another kind of layout, or none, the cast gives
    // null and the loop below has nothing to work on.
    auto* layout = qobject_cast<QBoxLayout*>(page->layout());
    // The page's filler gives way to the chart.
    for (int i = layout->count() - 1; i >= 0; --i)
        if (layout->itemAt(i)->spacerItem())
            delete layout->takeAt(i);
    pWidget->setParent(page);
    // The stretch of 1 lets the chart take the room the removed spacer had.
    layout->addWidget(pWidget, 1);
}

void TChartTabs::CreateControls()
{
    // Made without a parent; PlaceOnPage gives it one, and with it an owner. The same goes for the
    // history and distribution charts below.
    ChartStack = new QStackedWidget;
    ChartStack->setObjectName(QStringLiteral("ChartStack"));
    PieChart = new TKovPieChart(ChartStack);
    PieChart->setObjectName(QStringLiteral("PieChart"));
    BarChart = new TKovBarChart(ChartStack);
    BarChart->setObjectName(QStringLiteral("BarChart"));
    TreeMap = new TTreemapChart(ChartStack);
    TreeMap->setObjectName(QStringLiteral("TreeMap"));
    // The similar folders' page keeps a place for its treemap.
    SimFolderTreeMap = new TTreemapChart;
    // The map exists even when the window has no similar folders' tab, because the event filter
    // below and its presenter use it in either case. With a tab, the layout there adopts it.
    SimFolderTreeMap->setObjectName(QStringLiteral("SimFolderTreeMap"));
    if (TSimilarFoldersTab* similar = fForm.SimilarFolders())
        similar->SimFolderTreeMapPlace->layout()->addWidget(SimFolderTreeMap);
    for (TTreemapChart* map : {TreeMap, SimFolderTreeMap}) {
        // The icons beside the captions; their height is also the caption
        // line a folder keeps above its children.
        static const TSystemTreemapImages images;
        // Both maps receive the address of one shared set of images. The static makes it on the
        // first pass of the loop and keeps it until the program ends, so the address stays valid
        // for as long as either map may use it.
        map->SetImages(&images);
        // Sends the map's events through eventFilter first, which picks out double clicks on
        // either map.
        map->installEventFilter(this);
        map->setContextMenuPolicy(Qt::CustomContextMenu);
        // The map is captured by value, so each connection keeps its own map. Capturing the loop
        // variable by reference would leave a dangling reference after the loop.
        connect(map, &QWidget::customContextMenuRequested, this,
                [this, map](const QPoint& pPoint) { TreeMapContextPopup(map, pPoint); });
    }
    ChartStack->addWidget(PieChart);
    ChartStack->addWidget(BarChart);
    ChartStack->addWidget(TreeMap);
    PlaceOnPage(TMainForm::ChartSheet, ChartStack);

    HistoryChart = new TKovLineChart;
    HistoryChart->setObjectName(QStringLiteral("HistoryChart"));
    PlaceOnPage(TMainForm::HistorySheet, HistoryChart);

    DistributionChart = new TKovBarChart;
    DistributionChart->setObjectName(QStringLiteral("DistributionChart"));
    PlaceOnPage(TMainForm::DistributionSheet, DistributionChart);

    // The stacked bars sit in the places the Extensions and Users pages keep
    // beneath their lists.
    const auto stacked = [](QWidget* pPlace, const QString& pName) {
        // A widget takes one layout, so one that the page has already set is used again; a second
        // would be refused by Qt and the chart would not be laid out.
        auto* layout = pPlace->layout() ? pPlace->layout() : new QVBoxLayout(pPlace);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* chart = new TKovBarChart(pPlace);
        chart->setObjectName(pName);
        layout->addWidget(chart);
        return chart;
    };
    ExtensionsBarChart = stacked(fForm.ExtensionsChart, QStringLiteral("ExtensionsBarChart"));
    UsersBarChart = stacked(fForm.UsersChart, QStringLiteral("UsersBarChart"));

    // Keys typed over a chart go on to the window after the chart had them.
    for (TKovBaseChart* chart : std::initializer_list<TKovBaseChart*>{
             PieChart, BarChart, HistoryChart, DistributionChart, ExtensionsBarChart, UsersBarChart})
        chart->SetFormKeyPreview(true);
}

// Presenters are held by shared pointers because the controller gets them as well, in
// RegisterPresenters. The three pie presenters draw on one PieChart and the two distribution
// presenters on one DistributionChart; which of them fills the control follows from the chart kind
// in the options. The callbacks ask the window for its database and selection when they run, so a
// database opened or closed later is respected.
void TChartTabs::CreatePresenters()
{
    fPieChartPresenter = std::make_shared<THRMFolderPieChartPresenter>(PieChart);
    fExtensionsPieChartPresenter =
        std::make_shared<THRMSizeArrayPieChartPresenter>(PieChart, dvtExtensionsPieChart);
    fUsersPieChartPresenter = std::make_shared<THRMSizeArrayPieChartPresenter>(PieChart, dvtUsersPieChart);
    fBarChartPresenter = std::make_shared<THRMFolderBarChartPresenter>(BarChart);
    fExtensionsBarChartPresenter =
        std::make_shared<THRMSizeArrayStackedBarChartPresenter>(ExtensionsBarChart, dvtExtensionsBarChart);
    fUsersBarChartPresenter =
        std::make_shared<THRMSizeArrayStackedBarChartPresenter>(UsersBarChart, dvtUsersBarChart);
    // The presenter calls back when it needs the classes of an element, and QueryDistributionData
    // fills them before it returns. The flag tells the two apart: true for ages, false for sizes.
    fAgeOfFilesChartPresenter = std::make_shared<THRMDistributionChartPresenter>(
        DistributionChart, dvtAgeOfFiles,
        [this](IHierarchicalElement* pElement) { QueryDistributionData(pElement, true); });
    fSizeOfFilesChartPresenter = std::make_shared<THRMDistributionChartPresenter>(
        DistributionChart, dvtSizeOfFiles,
        [this](IHierarchicalElement* pElement) { QueryDistributionData(pElement, false); });
    // The history's queries read through clones of the window's gateway.
    fHistoryChartPresenter =
        std::make_shared<THRMHistoryChartPresenter>(HistoryChart, [this]() -> const TGUIDataBase* {
            TDatabaseConnection* database = fForm.Database();
            return database ? database->DBAccess() : nullptr;
        });

    // Both treemaps show the tree's selection.
    const auto top = [this](TBaseDataHM*& pData) {
        // Without a current root the answer is null, even if the tree still has a selected node.
        pData = fForm.CurrentRoot() ? fForm.SelectedTreeNodeData() : nullptr;
    };
    // Their loads read through clones of the window's gateway.
    const auto gateway = [this]() -> TGUIDataBase* {
        TDatabaseConnection* database = fForm.Database();
        return database ? database->DBAccess() : nullptr;
    };
    fTreeMapPresenter = std::make_shared<TTreeMapPresenter>(TreeMap, top, gateway);
    fSimFolderTreeMapPresenter =
        std::make_shared<TSimilarFolderTreeMapPresenter>(SimFolderTreeMap, top, gateway);
    // Set here once and for good, as is the minimum size of 0 on the next line: the detail slider
    // changes TreeMap alone, so this map keeps showing small folders whatever the slider says.
    fSimFolderTreeMapPresenter->SetSimFolderColorize(true);
    SimFolderTreeMap->SetMinimumSize(0);
    if (TSimilarFoldersTab* similar = fForm.SimilarFolders()) {
        // The tab's callbacks hold this plain pointer and do not keep the presenter alive. They
        // may run as long as this object exists, since its shared pointer is what is sure to hold
        // the presenter.
        TSimilarFolderTreeMapPresenter* presenter = fSimFolderTreeMapPresenter.get();
        similar->ShowFolder = [presenter](TFolderDataHM* pFolder) { presenter->UpdateChart(pFolder); };
        // The pair is copied into the optional, so the tab may change or drop its own afterwards.
        // A null pointer becomes an empty optional and takes the colouring away.
        similar->ColorizePair = [presenter](const TSimFolderPair* pPair) {
            presenter->SetFoldersToColorize(pPair ? std::optional<TSimFolderPair>(*pPair) : std::nullopt);
        };
        similar->ScaleFactor = [presenter] { return presenter->SimFolderScaleFactor(); };
        similar->SetScaleFactor = [presenter](int pFactor) { presenter->SetSimFolderScaleFactor(pFactor); };
    }

    for (THRMFoldersBaseChartPresenter* presenter : std::initializer_list<THRMFoldersBaseChartPresenter*>{
             fPieChartPresenter.get(), fBarChartPresenter.get()}) {
        // The pie and bar charts report what the user does as elements; opening one moves the
        // window's selection there, through OpenElement.
        presenter->SetOpenEvent([this](TBaseDataHM* pElement) { OpenElement(pElement); });
        presenter->SetContextMenuEvent([this](const QList<TBaseDataHM*>& pElements, const QPoint& pPosition) {
            ShowFolderChartMenu(pElements, pPosition);
        });
    }
    for (THRMDistributionChartPresenter* presenter :
         {fAgeOfFilesChartPresenter.get(), fSizeOfFilesChartPresenter.get()}) {
        // Fixed for each presenter at this point and captured by value. ShowDistributionFiles
        // needs it to know whether the limits of a class are dates or bytes, which the conditions
        // alone do not tell it.
        const bool byAge = presenter->ChartType() == dvtAgeOfFiles;
        presenter->SetSearchEvent(
            [this, byAge](IHierarchicalElement* pElement, const QVector<TDistributionCondition>& pConditions,
                          bool pShowAll) { ShowDistributionFiles(pElement, pConditions, byAge, pShowAll); });
    }
}

// Presenter repeats this mapping of kinds to presenters. A new kind has to enter both: registered
// here alone, it would be passed over by the loops that clear the charts, hand out the colour and
// write the workbook, as those ask Presenter.
void TChartTabs::RegisterPresenters(IDiskSpaceManagementController& pController)
{
    pController.RegisterPresenter(dvtPieChart, fPieChartPresenter);
    pController.RegisterPresenter(dvtBarChart, fBarChartPresenter);
    pController.RegisterPresenter(dvtExtensionsBarChart, fExtensionsBarChartPresenter);
    pController.RegisterPresenter(dvtUsersBarChart, fUsersBarChartPresenter);
    pController.RegisterPresenter(dvtAgeOfFiles, fAgeOfFilesChartPresenter);
    pController.RegisterPresenter(dvtHistory, fHistoryChartPresenter);
    pController.RegisterPresenter(dvtExtensionsPieChart, fExtensionsPieChartPresenter);
    pController.RegisterPresenter(dvtUsersPieChart, fUsersPieChartPresenter);
    pController.RegisterPresenter(dvtSizeOfFiles, fSizeOfFilesChartPresenter);
    pController.RegisterPresenter(dvtTreemap, fTreeMapPresenter);
    pController.RegisterPresenter(dvtSimilarFolders, fSimFolderTreeMapPresenter);
}

// Kinds without a presenter give null rather than an error. The callers walk through all numbers
// below DiskSpaceViewTypeCount and rely on the null, which a dynamic_cast passes on, to skip such
// a kind.
IPresenterPtr TChartTabs::Presenter(TDiskSpaceManagementViewType pViewType) const
{
    switch (pViewType) {
    case dvtPieChart:
        return fPieChartPresenter;
    case dvtBarChart:
        return fBarChartPresenter;
    case dvtExtensionsBarChart:
        return fExtensionsBarChartPresenter;
    case dvtUsersBarChart:
        return fUsersBarChartPresenter;
    case dvtAgeOfFiles:
        return fAgeOfFilesChartPresenter;
    case dvtHistory:
        return fHistoryChartPresenter;
    case dvtExtensionsPieChart:
        return fExtensionsPieChartPresenter;
    case dvtUsersPieChart:
        return fUsersPieChartPresenter;
    case dvtSizeOfFiles:
        return fSizeOfFilesChartPresenter;
    case dvtTreemap:
        return fTreeMapPresenter;
    case dvtSimilarFolders:
        return fSimFolderTreeMapPresenter;
    default:
        return nullptr;
    }
}

// The actions are made here with their handlers but without their state; check marks and enabled
// states come from UpdateActions. The object names are fixed strings, and CreateMenusAndToolBars
// derives the names of the history check boxes from them, so renaming an action renames its box.
void TChartTabs::CreateActions()
{
    const auto action = [this](const QString& pName, const QString& pCaption, auto pHandler,
                               bool pCheckable = false) {
        auto* result = new QAction(pCaption, this);
        result->setObjectName(pName);
        result->setCheckable(pCheckable);
        // Qt flips a checkable action itself before it reports the trigger. A click on the view
        // already shown would thus lose its check mark; UpdateActions, run after every handler
        // made here, sets the mark again from the options.
        connect(result, &QAction::triggered, this, [this, pHandler] {
            pHandler();
            UpdateActions();
        });
        return result;
    };
    // The handlers below keep this pointer, unlike the methods that ask the window each time. The
    // options object must therefore be the same one for as long as the actions live. Null is
    // allowed and makes the handlers do nothing to the settings.
    TGlobalOptionsHM* const options = fForm.Options();
    // Works in two steps: the call with a member returns a closure, and calling that flips the
    // member. This lets one line name the option while ChangeSetting decides when the flip
    // happens.
    const auto option = [options](bool TGlobalOptionsHM::*pMember) {
        return [options, pMember] {
            if (options)
                options->*pMember = !(options->*pMember);
        };
    };

    // ---- views ----
    ShowPieChartAction = action(
        "ShowPieChartAction", tr("&Pie Chart"), [this] { ShowView(TMainForm::ChartSheet, dvtPieChart); },
        true);
    ShowBarChartAction = action(
        "ShowBarChartAction", tr("&Bar Chart"), [this] { ShowView(TMainForm::ChartSheet, dvtBarChart); },
        true);
    ShowTreeMapChartAction = action(
        "ShowTreeMapChartAction", tr("Tree &Map"), [this] { ShowView(TMainForm::ChartSheet, dvtTreemap); },
        true);
    // Leads to the same view as ShowPieChartAction, but the mark differs: this one is set when the
    // pie shows folders, while ShowPieChartAction is marked for each of the three pie kinds.
    ShowFolderInPieChartAction = action(
        "ShowFolderInPieChartAction", tr("Show Folders in Pie Chart"),
        [this] { ShowView(TMainForm::ChartSheet, dvtPieChart); }, true);
    ShowExtensionInPieChartAction = action(
        "ShowExtensionInPieChartAction", tr("Show Extensions in Pie Chart"),
        [this] { ShowView(TMainForm::ChartSheet, dvtExtensionsPieChart); }, true);
    ShowUserInPieChartAction = action(
        "ShowUserInPieChartAction", tr("Show Users in Pie Chart"),
        [this] { ShowView(TMainForm::ChartSheet, dvtUsersPieChart); }, true);
    ShowHistoryAction = action(
        "ShowHistoryAction", tr("&History"), [this] { ShowView(TMainForm::HistorySheet, dvtHistory); }, true);
    ShowFileAgeDistributionAction = action(
        "ShowFileAgeDistributionAction", tr("Age of &Files"),
        [this] { ShowView(TMainForm::DistributionSheet, dvtAgeOfFiles); }, true);
    ShowSizeDistributionAction = action(
        "ShowSizeDistributionAction", tr("&Size of Files"),
        [this] { ShowView(TMainForm::DistributionSheet, dvtSizeOfFiles); }, true);
    // The chart kind travels with the action as a number. UpdateActions compares it with
    // fChartTypeOnChartPage to mark the right one of the three pie contents.
    ShowPieChartAction->setData(int(dvtPieChart));
    ShowBarChartAction->setData(int(dvtBarChart));
    ShowTreeMapChartAction->setData(int(dvtTreemap));
    ShowFolderInPieChartAction->setData(int(dvtPieChart));
    ShowExtensionInPieChartAction->setData(int(dvtExtensionsPieChart));
    ShowUserInPieChartAction->setData(int(dvtUsersPieChart));

    // ---- settings ----
    Show3DAction = action(
        "Show3DAction", tr("3D view"),
        [this, options] {
            // The treemap has a 3D option separate from the other charts. The test must agree with
            // treemapShown in UpdateActions, or a click would change one option while the check
            // mark shows the other.
            ChangeSetting([this, options] {
                if (!options)
                    return;
                if (ChartType() == dvtTreemap && fForm.ActivePage() == TMainForm::ChartSheet)
                    options->fChartTreeMap3D = !options->fChartTreeMap3D;
                else
                    options->fChart3D = !options->fChart3D;
            });
        },
        true);
    // Passes true, so the page is filled again instead of having the presenter apply its settings
    // to the chart as drawn.
    LegendAction = action(
        "LegendAction", tr("Show Chart Legend"),
        [this, option] { ChangeSetting(option(&TGlobalOptionsHM::fChartShowLegend), true); }, true);
    HoriGridAction = action(
        "HoriGridAction", tr("Horizontal grid"),
        [this, option] { ChangeSetting(option(&TGlobalOptionsHM::fChartHorizontalGrid)); }, true);
    VertGridAction = action(
        "VertGridAction", tr("Vertical grid"),
        [this, option] { ChangeSetting(option(&TGlobalOptionsHM::fChartVerticalGrid)); }, true);
    BackgroundAction = action(
        "BackgroundAction", tr("Show background"),
        [this, option] { ChangeSetting(option(&TGlobalOptionsHM::fChartShowGradient)); }, true);
    ChartShowLabelsAction = action(
        "ChartShowLabelsAction", tr("Show long tooltips"),
        [this, option] {
            // Calls the closure at once. Together with the refresh this has the same effect as
            // ChangeSetting with its refresh flag set.
            option (&TGlobalOptionsHM::fChartShowLabels)();
            fForm.RefreshSelectedSheet();
        },
        true);
    // Zoom works in steps of 10 and keeps the result inside the limits of the options.
    ZoomInAction = action("ZoomInAction", tr("Zoom in"), [this] { Zoom(10); });
    ZoomOutAction = action("ZoomOutAction", tr("Zoom out"), [this] { Zoom(-10); });
    // Options read and written through their accessors.
    const auto flip = [this, options](auto pGet, auto pSet) {
        return [this, options, pGet, pSet] {
            ChangeSetting([options, pGet, pSet] {
                if (options)
                    (options->*pSet)(!(options->*pGet)());
            });
        };
    };
    ShowMarksAction = action(
        "ShowMarksAction", tr("Show &labels"),
        flip(&TGlobalOptionsHM::ChartHistoryShowMarks, &TGlobalOptionsHM::SetChartHistoryShowMarks), true);
    HistoryShowPointsAction = action("HistoryShowPointsAction", tr("Sh&ow data points"),
                                     flip(&TGlobalOptionsHM::ChartShowPointsInLineSeries,
                                          &TGlobalOptionsHM::SetChartShowPointsInLineSeries),
                                     true);
    ShowZeroInHistoryChartAction = action(
        "ShowZeroInHistoryChartAction", tr("Start at 0"),
        flip(&TGlobalOptionsHM::ChartShowZeroInHistory, &TGlobalOptionsHM::SetChartShowZeroInHistory), true);
    ShowZeroInHistoryChartAction->setToolTip(tr("Start left axis values with 0."));
    GridLineCapacityAction = action(
        "GridLineCapacityAction", tr("Total Disk Space"),
        [this, option] { ChangeSetting(option(&TGlobalOptionsHM::fHistoryShowTotalDiskSpace)); }, true);
    GridLineCapacityAction->setToolTip(
        tr("Show the total disk space of the drive for a selected root folder."));
    ChartInterpolationAction = action(
        "ChartInterpolationAction", tr("Equalize Chart"),
        [this, option] { ChangeSetting(option(&TGlobalOptionsHM::fChartHistoryEqualizeSeries)); }, true);
    // Each series is one bit of fHistoryShowTypes: 0 for size, 1 for allocated, 2 for average. The
    // exclusive or flips that bit and leaves the others: from 3 (size and allocated), series 2
    // gives 3 ^ 4 = 7, and series 1 gives 3 ^ 2 = 1. UpdateActions reads the same bits back.
    const auto series = [this, options](int pNumber) {
        return [this, options, pNumber] {
            ChangeSetting(
                [options, pNumber] {
                    if (options)
                        options->fHistoryShowTypes ^= 1 << pNumber;
                },
                true);
        };
    };
    HistorySizeSeriesAction = action("HistorySizeSeriesAction", tr("Size"), series(0), true);
    HistoryAllocSeriesAction = action("HistoryAllocSeriesAction", tr("Allocated"), series(1), true);
    HistoryAvgSeriesAction = action("HistoryAvgSeriesAction", tr("Average"), series(2), true);
    UpdateHistoryAction = action("UpdateHistoryAction", tr("&Update"), [this] { UpdateHistory(); });
    UpdateHistoryAction->setToolTip(tr("Update the History chart"));
    // The overview panel is loaded again besides the chart, so both follow the changed option.
    ShowFreeSpaceInPieAction = action(
        "ShowFreeSpaceInPieAction", tr("Show &Free Space"),
        [this, option] {
            option (&TGlobalOptionsHM::fChartShowFreeSpace)();
            fForm.ReloadOverViewPanel();
            fForm.RefreshSelectedSheet();
        },
        true);
    SetOtherSliceValueAction = action("SetOtherSliceValueAction", tr("Set value for \"Other\" slice"),
                                      [this] { SetOtherSliceValue(); });
    ResetChartColorsAction =
        action("ResetChartColorsAction", tr("&Reset Chart Colors"), [this] { ResetChartColors(); });
    ShowStackedChartAction = action(
        "ShowStackedChartAction", tr("Show horizontal bar chart"), [this] { ToggleStackedChart(); }, true);

    // ---- output ----
    CopyChartAction = action("CopyChartAction", tr("Copy Chart to Clipboard"), [this] { CopyChart(); });
    PrintChartAction = action("PrintChartAction", tr("Print Chart..."), [this] { PrintChart(); });
    SaveChartAction = action("SaveChartAction", tr("Save Chart..."), [this] { SaveChart(false); });
    SaveChartOrTextAction = action("SaveChartOrTextAction", tr("Save Chart..."), [this] { SaveChart(true); });
    ChartEmailAction = action("ChartEmailAction", tr("Send Chart"), [this] { SendChart(); });
    CopyDistributionToClipboardAction =
        action("CopyDistributionToClipboardAction", tr("Copy as &Text"), [this] {
            // The cast gives null when no presenter is active or when it belongs to another kind
            // of chart; the command then does nothing.
            if (auto* presenter = dynamic_cast<THRMDistributionChartPresenter*>(ActivePresenter().get()))
                presenter->CopyTextToClipboard();
        });
    CopyHistoryAsTextAction =
        action("CopyHistoryAsTextAction", tr("Copy as &Text"), [this] { CopyHistoryAsText(); });
    // These two are classes of their own and are not made by the helper above, so their trigger
    // does not run UpdateActions through it.
    LimitDistributionAction = new TChartLimitDistributionAction(this);
    LimitDistributionAction->setObjectName(QStringLiteral("LimitDistributionAction"));
    ShowFilesOfFileAgeAction = new TChartShowFilesOfFileAgeAction(this);
    ShowFilesOfFileAgeAction->setObjectName(QStringLiteral("ShowFilesOfFileAgeAction"));
    ShowFilesOfFileAgeAction->setText(tr("Show Files"));
    for (QAction* distribution :
         {static_cast<QAction*>(LimitDistributionAction), static_cast<QAction*>(ShowFilesOfFileAgeAction)}) {
        distribution->setProperty("Category", QStringLiteral("Distribution"));
        // Disabled until a presenter enables them for a point that was clicked; before that there
        // is no class they could act on.
        distribution->setEnabled(false);
    }
}

// Many actions sit in several bars and menus at once. A QAction has one state for all its places,
// so hiding, disabling or renaming it in one menu shows in the others too. That is why the menus
// bring the states up to date just before they open.
void TChartTabs::CreateMenusAndToolBars()
{
    // The colour picker: the chosen colour goes to the next slice or bar
    // clicked.
    ChartsColorButton = new QToolButton;
    ChartsColorButton->setObjectName(QStringLiteral("ChartsColorButton"));
    ChartsColorButton->setText(tr("Color"));
    ChartsColorButton->setToolTip(tr("Click on a bar or pie slice to assign the selected color"));
    connect(ChartsColorButton, &QToolButton::clicked, this, [this] { ChooseColorizeColor(); });
    TreeMapTrackBar = new QSlider(Qt::Horizontal);
    TreeMapTrackBar->setObjectName(QStringLiteral("TreeMapTrackBar"));
    TreeMapTrackBar->setToolTip(tr("Modify the detail level of the Tree Map"));
    TreeMapTrackBar->setMaximumWidth(120);
    TreeMapTrackBar->setRange(0, 100);
    TreeMapTrackBar->setEnabled(false);
    // The stored value is brought into the slider's range: 150 becomes 100 and -5 becomes 0. This
    // happens before valueChanged is connected, so building the bar does not write the option.
    if (TGlobalOptionsHM* options = fForm.Options())
        TreeMapTrackBar->setValue(std::clamp(options->fTreeMapMinSize, 0, 100));
    // The slider has no connection yet that would pass its starting value on, so the map gets it
    // directly.
    TreeMap->SetMinimumSize(TreeMapTrackBar->value());
    connect(TreeMapTrackBar, &QSlider::valueChanged, this, [this](int pValue) {
        if (TGlobalOptionsHM* options = fForm.Options())
            options->fTreeMapMinSize = pValue;
        TreeMap->SetMinimumSize(pValue);
    });

    // The tool bars keep the frequent commands; the rarer settings wait
    // behind a menu button so that nothing drops out of a narrow page.
    const auto menuButton = [this](QToolBar* pBar, const QString& pName, const QString& pCaption,
                                   const QList<QAction*>& pActions) {
        auto* menu = new QMenu(&fForm);
        menu->addActions(pActions);
        connect(menu, &QMenu::aboutToShow, this, &TChartTabs::UpdateActions);
        auto* button = new QToolButton;
        button->setObjectName(pName);
        button->setText(pCaption);
        button->setMenu(menu);
        // The button has no command of its own, so a click opens the menu straight away.
        button->setPopupMode(QToolButton::InstantPopup);
        pBar->addWidget(button);
        return button;
    };
    QToolBar* chartBar = PageToolBar(TMainForm::ChartSheet);
    chartBar->addActions({ShowPieChartAction, ShowBarChartAction, ShowTreeMapChartAction});
    chartBar->addSeparator();
    menuButton(chartBar, QStringLiteral("PieContentsButton"), tr("Pie Contents"),
               {ShowFolderInPieChartAction, ShowExtensionInPieChartAction, ShowUserInPieChartAction});
    menuButton(chartBar, QStringLiteral("ChartSettingsButton"), tr("Settings"),
               {Show3DAction, HoriGridAction, VertGridAction, BackgroundAction, ChartShowLabelsAction,
                SetOtherSliceValueAction, ResetChartColorsAction});
    chartBar->addSeparator();
    chartBar->addActions({LegendAction, ZoomInAction, ZoomOutAction});
    chartBar->addWidget(ChartsColorButton);
    chartBar->addSeparator();
    chartBar->addActions({CopyChartAction, SaveChartAction, PrintChartAction});
    chartBar->addWidget(TreeMapTrackBar);

    QToolBar* historyBar = PageToolBar(TMainForm::HistorySheet);
    HistoryBeginDateTimePicker = new QDateEdit;
    HistoryEndDateTimePicker = new QDateEdit;
    for (QDateEdit* picker : {HistoryBeginDateTimePicker, HistoryEndDateTimePicker}) {
        picker->setCalendarPopup(true);
        // Fires for changes made in code as well as by the user, which is why SetHistoryPickers
        // blocks the signals while it sets the dates.
        connect(picker, &QDateEdit::dateChanged, this, [this] { HistoryIntervalChanged(); });
    }
    HistoryBeginDateTimePicker->setObjectName(QStringLiteral("HistoryBeginDateTimePicker"));
    HistoryEndDateTimePicker->setObjectName(QStringLiteral("HistoryEndDateTimePicker"));
    historyBar->addWidget(new QLabel(tr("From:")));
    historyBar->addWidget(HistoryBeginDateTimePicker);
    historyBar->addWidget(new QLabel(tr("To:")));
    historyBar->addWidget(HistoryEndDateTimePicker);
    UpdateHistoryButton = new QToolButton;
    UpdateHistoryButton->setObjectName(QStringLiteral("UpdateHistoryButton"));
    // The button takes its text, tool tip and enabled state from the action, so it greys out when
    // UpdateHistory disables that action.
    UpdateHistoryButton->setDefaultAction(UpdateHistoryAction);
    historyBar->addWidget(UpdateHistoryButton);
    historyBar->addSeparator();
    for (QAction* seriesAction :
         {HistorySizeSeriesAction, HistoryAllocSeriesAction, HistoryAvgSeriesAction}) {
        auto* box = new QCheckBox;
        // For example, HistorySizeSeriesAction gives a box named HistorySizeSeriesCheckBox.
        box->setObjectName(
            seriesAction->objectName().replace(QStringLiteral("Action"), QStringLiteral("CheckBox")));
        box->setText(seriesAction->text());
        // Box and action mirror each other without going round in circles: the box reports
        // clicked, which comes from the user, while the setChecked below raises toggled and not
        // clicked. With toggled here, every update of the action would trigger it again and flip
        // the series.
        connect(box, &QCheckBox::clicked, seriesAction, &QAction::trigger);
        // Carries each change of the action over to the box: the renaming and hiding done in
        // SetHistoryPickers as well as the marks from UpdateActions. Both start unchecked and
        // visible, so they agree before the first change arrives.
        connect(seriesAction, &QAction::changed, box, [box, seriesAction] {
            box->setChecked(seriesAction->isChecked());
            box->setVisible(seriesAction->isVisible());
            box->setText(seriesAction->text());
            box->setToolTip(seriesAction->toolTip());
        });
        historyBar->addWidget(box);
    }
    historyBar->addSeparator();
    menuButton(historyBar, QStringLiteral("HistorySettingsButton"), tr("Settings"),
               {ShowMarksAction, HistoryShowPointsAction, ShowZeroInHistoryChartAction,
                GridLineCapacityAction, ChartInterpolationAction, LegendAction, BackgroundAction});
    historyBar->addSeparator();
    historyBar->addActions(
        {CopyChartAction, CopyHistoryAsTextAction, SaveChartOrTextAction, PrintChartAction});

    QToolBar* distributionBar = PageToolBar(TMainForm::DistributionSheet);
    distributionBar->addActions({ShowFileAgeDistributionAction, ShowSizeDistributionAction});
    distributionBar->addSeparator();
    menuButton(distributionBar, QStringLiteral("DistributionSettingsButton"), tr("Settings"),
               {HoriGridAction, VertGridAction, BackgroundAction});
    distributionBar->addActions({ZoomInAction, ZoomOutAction});
    distributionBar->addSeparator();
    distributionBar->addActions(
        {CopyChartAction, CopyDistributionToClipboardAction, SaveChartOrTextAction, PrintChartAction});

    // The lists of the Extensions and Users pages bring their own commands.
    for (int page : {int(TMainForm::ExtensionsSheet), int(TMainForm::UsersSheet)})
        PageToolBar(page)->addAction(ShowStackedChartAction);

    // ---- pop-up menus ----
    ChartPopup = new QMenu(&fForm);
    ChartPopup->setObjectName(QStringLiteral("ChartPopup"));
    ChartPopup->addActions({CopyChartAction, ChartEmailAction, PrintChartAction, SaveChartAction});
    // The separators are kept so that the menu can hide them when it opens with nothing to
    // separate.
    QAction* firstSeparator = ChartPopup->addSeparator();
    ChartPopup->addActions({SetOtherSliceValueAction, ShowFreeSpaceInPieAction, CopyHistoryAsTextAction});
    QAction* secondSeparator = ChartPopup->addSeparator();
    ChartPopup->addActions({ResetChartColorsAction, fForm.ShowActiveToolbarAction});
    // Runs each time before the menu shows. UpdateActions goes first with the general states; the
    // lines after it then fit the menu to the page under the mouse.
    connect(ChartPopup, &QMenu::aboutToShow, this, [this, firstSeparator, secondSeparator] {
        UpdateActions();
        TGlobalOptionsHM* options = fForm.Options();
        const bool pie = fForm.ActivePage() == TMainForm::ChartSheet && IsPieKind(ChartType());
        const TViewType viewType = fForm.CurrentViewType();
        SetOtherSliceValueAction->setVisible(pie);
        // Free space belongs to a drive as a whole and is measured in bytes. It is therefore
        // offered for a pie of the size or allocated view with a root selected, and for no other
        // selection or view.
        ShowFreeSpaceInPieAction->setVisible(pie && (viewType == vt_Size || viewType == vt_Alloc) &&
                                             fForm.SelectedNodeIsRoot());
        ShowFreeSpaceInPieAction->setChecked(options && options->fChartShowFreeSpace);
        CopyHistoryAsTextAction->setVisible(fForm.ActivePage() == TMainForm::HistorySheet);
        // The line above this group goes when all three of its items are hidden, so that two
        // separators do not meet.
        firstSeparator->setVisible(SetOtherSliceValueAction->isVisible() ||
                                   ShowFreeSpaceInPieAction->isVisible() ||
                                   CopyHistoryAsTextAction->isVisible());
        // The shell's item (below, with the shell's menu) is not here yet.
        secondSeparator->setVisible(fForm.ShowActiveToolbarAction->isVisible());
    });
    // The action stands in the history tool bar too. The visibility set for the menu would take it
    // away there as well, so it is shown again as soon as the menu closes.
    connect(ChartPopup, &QMenu::aboutToHide, this, [this] { CopyHistoryAsTextAction->setVisible(true); });

    DistributionPopup = new QMenu(&fForm);
    DistributionPopup->setObjectName(QStringLiteral("DistributionPopup"));
    DistributionPopup->addActions({CopyChartAction, ChartEmailAction, SaveChartAction, PrintChartAction,
                                   CopyDistributionToClipboardAction});
    DistributionPopup->addSeparator();
    DistributionPopup->addActions({LimitDistributionAction, ShowFilesOfFileAgeAction});
    DistributionPopup->setDefaultAction(ShowFilesOfFileAgeAction);
    // The distribution's options join this part with the options dialog.
    QAction* toolbarSeparator = DistributionPopup->addSeparator();
    DistributionPopup->addAction(fForm.ShowActiveToolbarAction);
    connect(DistributionPopup, &QMenu::aboutToShow, this, [this, toolbarSeparator] {
        // The presenter has set the class actions for the point clicked.
        const bool limit = LimitDistributionAction->isEnabled();
        // Both states describe the clicked point, which UpdateActions knows nothing about. They
        // are read before it runs and put back after it, so that its refresh cannot change them.
        const bool files = ShowFilesOfFileAgeAction->isEnabled();
        UpdateActions();
        LimitDistributionAction->setEnabled(limit);
        ShowFilesOfFileAgeAction->setEnabled(files);
        toolbarSeparator->setVisible(fForm.ShowActiveToolbarAction->isVisible());
    });

    StackedBarChartPopUp = new QMenu(&fForm);
    StackedBarChartPopUp->setObjectName(QStringLiteral("StackedBarChartPopUp"));
    StackedBarChartPopUp->addActions({CopyChartAction, ChartEmailAction, SaveChartAction, PrintChartAction});
    StackedBarChartPopUp->addSeparator();
    StackedBarChartPopUp->addAction(ResetChartColorsAction);

    for (TKovBaseChart* chart : std::initializer_list<TKovBaseChart*>{PieChart, BarChart, HistoryChart})
        chart->SetPopupMenu(ChartPopup);
    TreeMap->SetShellMenuAnchor(ChartPopup->menuAction());
    DistributionChart->SetPopupMenu(DistributionPopup);
    ExtensionsBarChart->SetPopupMenu(StackedBarChartPopUp);
    UsersBarChart->SetPopupMenu(StackedBarChartPopUp);
    // Charts whose presenters open no menu of their own get theirs from the
    // control's context-menu request.
    for (TKovBaseChart* chart :
         std::initializer_list<TKovBaseChart*>{HistoryChart, ExtensionsBarChart, UsersBarChart}) {
        chart->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is looked up when it is asked for, so a later SetPopupMenu takes effect. The
        // request carries a position inside the chart, while popup wants one on the screen.
        connect(chart, &QWidget::customContextMenuRequested, this, [chart](const QPoint& pPosition) {
            if (QMenu* menu = chart->GetPopupMenu())
                menu->popup(chart->mapToGlobal(pPosition));
        });
    }

    // The Charts menu of the main menu.
    QMenu* charts = fForm.menuBar()->addMenu(tr("&Charts"));
    charts->setObjectName(QStringLiteral("ChartsMenu"));
    charts->addActions({ShowPieChartAction, ShowBarChartAction, ShowTreeMapChartAction, ShowHistoryAction,
                        ShowFileAgeDistributionAction, ShowSizeDistributionAction});
    charts->addSeparator();
    charts->addActions({ShowFolderInPieChartAction, ShowExtensionInPieChartAction, ShowUserInPieChartAction});
    charts->addSeparator();
    charts->addActions({Show3DAction, LegendAction, HoriGridAction, VertGridAction, BackgroundAction,
                        ChartShowLabelsAction, ZoomInAction, ZoomOutAction});
    charts->addSeparator();
    charts->addActions(
        {CopyChartAction, SaveChartAction, PrintChartAction, ChartEmailAction, ResetChartColorsAction});
    connect(charts, &QMenu::aboutToShow, this, &TChartTabs::UpdateActions);
}

// ---- state -----------------------------------------------------------------------------------

TDiskSpaceManagementViewType TChartTabs::ChartType() const
{
    // Without options the pie of folders stands in, so callers get a usable kind in any case.
    return fForm.Options() ? fForm.Options()->ChartType() : dvtPieChart;
}

// Turns the window's exception for a kind without a presenter into null. UpdateActions runs before
// every menu and can then simply disable the commands, while CopyChart and PrintChart raise an
// error of their own.
IPresenterPtr TChartTabs::ActivePresenter() const
{
    try {
        return fForm.GetChartPresenter();
    } catch (const EUnknownEnumException&) {
        return nullptr;
    }
}

void TChartTabs::ShowChartPageControl()
{
    // Only the control of the Charts page's kind shows; other pages' kinds
    // leave it as it is.
    const TDiskSpaceManagementViewType type = ChartType();
    if (type == dvtBarChart)
        ChartStack->setCurrentWidget(BarChart);
    else if (type == dvtTreemap)
        ChartStack->setCurrentWidget(TreeMap);
    else if (IsPieKind(type))
        ChartStack->setCurrentWidget(PieChart);
    // Goes by the control in front, not by the kind. When another page sets a kind such as
    // dvtHistory after the treemap, the map is still the Charts page's control and the slider
    // stays enabled for it.
    TreeMapTrackBar->setEnabled(ChartStack->currentWidget() == TreeMap);
}

// The one place where state flows from the options to the actions. It changes no option, so it can
// be called at any time and as often as wanted once the menus have been made. Without options it
// leaves everything as it stands.
void TChartTabs::UpdateActions()
{
    TGlobalOptionsHM* options = fForm.Options();
    if (!options)
        return;
    const TDiskSpaceManagementViewType type = ChartType();
    const int page = fForm.ActivePage();
    TCustomRootData* root = fForm.CurrentRoot();
    const bool report = root && root->IsXMLImport();
    const bool chartPage = page == TMainForm::ChartSheet;
    const bool pie = IsPieKind(type);
    const IPresenterPtr presenter = ActivePresenter();

    ShowPieChartAction->setChecked(chartPage && pie);
    ShowBarChartAction->setChecked(chartPage && type == dvtBarChart);
    ShowTreeMapChartAction->setChecked(chartPage && type == dvtTreemap);
    // These marks follow the kind last chosen for the Charts page, not the current one, so they
    // still tell what the pie contains while another page has set its own kind.
    for (QAction* action :
         {ShowFolderInPieChartAction, ShowExtensionInPieChartAction, ShowUserInPieChartAction}) {
        action->setEnabled(pie && !report);
        action->setChecked(int(options->fChartTypeOnChartPage) == action->data().toInt());
    }
    // The treemap is left out of this list on purpose of its use: it stays available for an
    // imported report, for which the other charts are disabled.
    for (QAction* action : {ShowPieChartAction, ShowBarChartAction, ShowHistoryAction}) {
        action->setEnabled(!report);
    }
    ShowHistoryAction->setChecked(page == TMainForm::HistorySheet);
    ShowFileAgeDistributionAction->setEnabled(!report);
    ShowSizeDistributionAction->setEnabled(!report);
    // The two marks are opposites of one option, so exactly one is set, also while another page is
    // active.
    ShowFileAgeDistributionAction->setChecked(options->fShowFileAges);
    ShowSizeDistributionAction->setChecked(!options->fShowFileAges);

    // The same condition as in the handler of Show3DAction, so the mark shows the option a click
    // would change.
    const bool treemapShown = chartPage && type == dvtTreemap;
    Show3DAction->setChecked(treemapShown ? options->fChartTreeMap3D : options->fChart3D);
    LegendAction->setChecked(options->fChartShowLegend);
    // Pies and the treemap have no axes. For them the commands are greyed out and shown unchecked,
    // but the options keep their values and the marks return with the next chart that has a grid.
    const bool grids = !chartPage || type == dvtBarChart;
    HoriGridAction->setEnabled(grids);
    VertGridAction->setEnabled(grids);
    ChartShowLabelsAction->setEnabled(grids);
    HoriGridAction->setChecked(grids && options->fChartHorizontalGrid);
    VertGridAction->setChecked(grids && options->fChartVerticalGrid);
    ChartShowLabelsAction->setChecked(grids && options->fChartShowLabels);
    BackgroundAction->setEnabled(!treemapShown);
    BackgroundAction->setChecked(options->fChartShowGradient);
    // Disabled as soon as the limit is reached, since Zoom would clamp a further step back to the
    // same value.
    ZoomInAction->setEnabled(root && presenter && options->ChartZoom() < options->ChartZoomMax());
    ZoomOutAction->setEnabled(root && presenter && options->ChartZoom() > options->ChartZoomMin());
    ShowMarksAction->setChecked(options->ChartHistoryShowMarks());
    HistoryShowPointsAction->setChecked(options->ChartShowPointsInLineSeries());
    ShowZeroInHistoryChartAction->setChecked(options->ChartShowZeroInHistory());
    GridLineCapacityAction->setEnabled(fForm.SelectedNodeIsRoot() && options->ViewType() != vt_Files);
    GridLineCapacityAction->setChecked(options->fHistoryShowTotalDiskSpace);
    ChartInterpolationAction->setChecked(options->fChartHistoryEqualizeSeries);
    const int shown = options->fHistoryShowTypes;
    const bool files = options->ViewType() == vt_Files;
    // In the files view one series stands for both size and allocated, so either bit marks it.
    // With the value 2 the box is checked in the files view (2 & 3 is not 0) but unchecked in the
    // others (2 & 1 is 0).
    HistorySizeSeriesAction->setChecked(files ? (shown & 3) != 0 : (shown & 1) != 0);
    HistoryAllocSeriesAction->setChecked((shown & 2) != 0);
    HistoryAvgSeriesAction->setChecked((shown & 4) != 0);
    ShowFreeSpaceInPieAction->setChecked(options->fChartShowFreeSpace);

    CopyChartAction->setEnabled(root && presenter);
    // Asks with false here because this runs whenever a menu opens; PrintChart asks with true, at
    // the moment the user wants to print.
    PrintChartAction->setEnabled(root && presenter && fForm.SelectedTreeNodeData() &&
                                 TKovPrinter::PrinterReady(false));
    SaveChartAction->setEnabled(root && presenter);
    SaveChartOrTextAction->setEnabled(root && presenter);
    ChartEmailAction->setVisible(true);
    ChartEmailAction->setEnabled(root && presenter);
    // A null presenter or one of another kind makes this null, which disables the text command in
    // the next line.
    auto* distribution = dynamic_cast<THRMDistributionChartPresenter*>(presenter.get());
    CopyDistributionToClipboardAction->setEnabled(distribution && distribution->CanCopyTextToClipBoard());
    CopyHistoryAsTextAction->setEnabled(root && fHistoryChartPresenter && page == TMainForm::HistorySheet);
    // The bars beneath the lists and the control of the Charts page are brought into line here
    // too, so one call leaves the whole set consistent.
    UpdateStackedCharts();
    ShowChartPageControl();
}

// Each place is shown by its own option, whichever page is active, while the one shared action
// shows the option of the page in view. Elsewhere it is disabled and carries the mark of the
// extensions.
void TChartTabs::UpdateStackedCharts()
{
    TGlobalOptionsHM* options = fForm.Options();
    if (!options)
        return;
    const int page = fForm.ActivePage();
    const bool list = page == TMainForm::ExtensionsSheet || page == TMainForm::UsersSheet;
    ShowStackedChartAction->setEnabled(list);
    ShowStackedChartAction->setChecked(page == TMainForm::UsersSheet ? options->fShowUsersChart
                                                                     : options->fShowExtensionChart);
    fForm.ExtensionsChart->setVisible(options->fShowExtensionChart);
    fForm.UsersChart->setVisible(options->fShowUsersChart);
}

void TChartTabs::ToggleStackedChart()
{
    TGlobalOptionsHM* options = fForm.Options();
    const int page = fForm.ActivePage();
    if (!options || (page != TMainForm::ExtensionsSheet && page != TMainForm::UsersSheet))
        return;
    // A reference to the option of the current page, so the flip below writes into the options and
    // the test at the end reads the new value.
    bool& shown = page == TMainForm::UsersSheet ? options->fShowUsersChart : options->fShowExtensionChart;
    shown = !shown;
    // Shows the place before the refresh, so that the chart is already visible when it is filled.
    // Hiding it needs no refresh.
    UpdateStackedCharts();
    // A chart shown again draws the selection at once.
    if (shown)
        fForm.RefreshSelectedSheet();
}

// ---- switching and tuning --------------------------------------------------------------------

void TChartTabs::ShowView(int pPage, int pChartType)
{
    TGlobalOptionsHM* options = fForm.Options();
    // A negative kind switches the page and leaves the options alone. Otherwise they are written
    // before the page is touched, because filling it looks up the presenter by the kind stored
    // there.
    if (options && pChartType >= 0) {
        const auto type = TDiskSpaceManagementViewType(pChartType);
        options->SetChartType(type);
        // The Charts page remembers its own kind, so that a visit to another page, which sets
        // another kind, does not lose it. The distribution page keeps its choice as a flag for
        // ages or sizes.
        if (pPage == TMainForm::ChartSheet)
            options->fChartTypeOnChartPage = type;
        if (pPage == TMainForm::DistributionSheet)
            options->fShowFileAges = type == dvtAgeOfFiles;
    }
    // Brings the right control to the front before the page is filled or switched to. If the page
    // is already the active one, there is no change of page to wait for, and it is filled
    // directly.
    ShowChartPageControl();
    if (fForm.ActivePage() == pPage)
        fForm.FillSelectedSheet();
    else
        fForm.SetActivePage(pPage);
}

// The change is made first in either case, since both ways of showing it read the options. With
// pRefresh the page is filled again; without it the active presenter applies the settings to what
// it shows, and nothing happens when there is no chart presenter.
void TChartTabs::ChangeSetting(const std::function<void()>& pChange, bool pRefresh)
{
    pChange();
    if (pRefresh) {
        fForm.RefreshSelectedSheet();
        return;
    }
    if (auto* presenter = dynamic_cast<IChartPresenter*>(ActivePresenter().get()))
        presenter->ApplyUserSettings();
}

void TChartTabs::Zoom(int pStep)
{
    TGlobalOptionsHM* options = fForm.Options();
    if (!options)
        return;
    // A step that would pass a limit ends on it: 5 below the maximum, a step of 10 adds just the
    // 5.
    options->SetChartZoom(
        std::clamp(options->ChartZoom() + pStep, options->ChartZoomMin(), options->ChartZoomMax()));
    if (auto* presenter = dynamic_cast<IChartPresenter*>(ActivePresenter().get()))
        presenter->ApplyUserSettings();
}

void TChartTabs::SetOtherSliceValue()
{
    TGlobalOptionsHM* options = fForm.Options();
    if (!options)
        return;
    // Brings a stored value into the range the question accepts: 0 is offered as 1 and 120 as 99.
    // It is a local copy, so the option keeps its old value when the user cancels.
    int value = std::clamp(options->fChartOtherSliceValue, 1, 99);
    if (!fForm.AskInteger(tr("Other Slice Value"),
                          tr("Please enter a percentage border value for items merged in the other slice."),
                          value, 1, 99))
        return;
    options->fChartOtherSliceValue = value;
    fForm.ReloadOverViewPanel();
    fForm.RefreshSelectedSheet();
}

void TChartTabs::ResetChartColors()
{
    if (TGlobalOptionsHM* options = fForm.Options())
        options->ResetChartColors();
    // The treemap's colours reset with the treemap.
    fForm.RefreshSelectedSheet();
}

void TChartTabs::ChooseColorizeColor()
{
    // An invalid colour means that the dialog was cancelled; the previous choice then stays.
    const QColor color = QColorDialog::getColor(Qt::red, &fForm, tr("Color"));
    if (!color.isValid())
        return;
    if (TGlobalOptionsHM* options = fForm.Options())
        options->fColouriseColor = ColorToBgr(color);
    // The colour goes to all presenters and not just to the active one, so it is still waiting
    // when the user switches to another chart before clicking. The shared pointer returned by
    // Presenter ends with the condition, but the members of this class keep the presenter alive.
    for (int type = 0; type < DiskSpaceViewTypeCount; ++type)
        if (auto* presenter =
                dynamic_cast<IChartPresenter*>(Presenter(TDiskSpaceManagementViewType(type)).get()))
            presenter->SetColorizeColor(color);
    fForm.ShowStatusText(tr("Click on a bar or pie slice to assign the selected color"));
}

// ---- filling ---------------------------------------------------------------------------------

void TChartTabs::PrepareVisibleCharts()
{
    TGlobalOptionsHM* options = fForm.Options();
    // Done before the test for options, so the page shows a proper control even without them.
    ShowChartPageControl();
    if (!options)
        return;
    const int page = fForm.ActivePage();
    const TDiskSpaceManagementViewType type = ChartType();
    // The treemap and the pies of extensions and users do not come this way; the pie of folders
    // and the bar chart do, because they draw the children of the selected folder.
    if (page == TMainForm::ChartSheet && (type == dvtPieChart || type == dvtBarChart)) {
        // The folder charts draw the loaded children: a folder not read yet
        // is read on a worker, and the page is filled again when it arrives.
        auto* folder = dynamic_cast<TFolderDataHM*>(fForm.SelectedTreeNodeData());
        TDirTree* tree = fForm.DirectoryTree();
        // A read is started for a folder of a scanned root whose children are not there yet. Files
        // nodes fail the cast and are left alone.
        if (folder && tree && !folder->IsExpanded() && folder->GetRoot() &&
            folder->GetRoot()->HasBeenScanned()) {
            // Asked for before the read starts, so that the request is already in place however
            // soon the read ends.
            folder->SetFillDetailsAfterExpanding();
            // A read that already runs is not started a second time; it picks up the request made
            // above.
            if (!folder->IsExpanding())
                tree->DirTreeExpanding(tree->SelectedNode());
            // Reached when the call above left the folder neither being read nor expanded, so no
            // arrival is to be expected that would answer the request.
            if (!folder->IsExpanding() && !folder->IsExpanded())
                folder->SubFolderState(fsFillDetailsAfterExpanding);
        }
    }
    if (page == TMainForm::DistributionSheet) {
        // Both presenters get their column, whichever is shown, so switching between ages and
        // sizes needs no further preparation.
        fAgeOfFilesChartPresenter->SetDateColumn(options->FileAgesDateType());
        fSizeOfFilesChartPresenter->SetSizeColumn(options->SizeDistributionSizeType());
    }
    if (page == TMainForm::HistorySheet)
        SetHistoryPickers();
    // Comes last, so it sees the columns and pickers as set above.
    UpdateActions();
}

void TChartTabs::ClearAllCharts()
{
    // History work is ended before the charts are emptied, so that no result of it is still on its
    // way to a chart without an element.
    TerminateWorkItems();
    for (int type = 0; type < DiskSpaceViewTypeCount; ++type)
        if (auto* presenter =
                dynamic_cast<IChartPresenter*>(Presenter(TDiskSpaceManagementViewType(type)).get()))
            presenter->UpdateChart(nullptr);
}

// Called by the distribution presenters when they need data. It returns when the classes are
// filled, or leaves them as they are if there is no folder, no reads or no distribution. pFileAges
// picks between the ages and the sizes for both the object filled and the caption.
void TChartTabs::QueryDistributionData(IHierarchicalElement* pElement, bool pFileAges)
{
    auto* element = dynamic_cast<TBaseDataHM*>(pElement);
    auto* folder = dynamic_cast<TFolderDataHM*>(element);
    // Decided before the fallback below: a selected folder counts with its subfolders, while a
    // files node counts just the files of the folder it belongs to.
    const bool withSubFolders = folder != nullptr;
    if (!folder && element)
        folder = dynamic_cast<TFolderDataHM*>(element->GetParentElement());
    if (!folder)
        return;
    INodeReads* reads = NodeReadsOf(folder->GetRoot());
    // Filled here once, with the selection's own scope and time.
    TFileAgeDistribution* distribution = folder->Distribution(pFileAges);
    if (!reads || !distribution)
        return;
    // A class that cannot be read is logged by the reads and stays empty.
    // The classes are read on a worker, one statement each, while the
    // window answers.
    // A gateway of its own: the window's stays free for the main thread.
    const TDateTime time = element->GetPreviousSizesTime();
    // The clone belongs to this call and goes when it ends. Without a database or gateway the
    // root's own reads take its place.
    TDatabaseConnection* database = fForm.Database();
    std::unique_ptr<TGUIDataBase> own =
        database && database->DBAccess() ? database->DBAccess()->Clone() : nullptr;
    INodeReads* worker = own ? static_cast<INodeReads*>(own.get()) : reads;
    // Run comes back when the read has ended, so the lambda may refer to the locals of this
    // method, and the cloned gateway outlives its use. An exception of the read arrives here on
    // the calling thread.
    TBackgroundRead::Run(&fForm,
                         QCoreApplication::applicationName() + QStringLiteral(" - ") +
                             (pFileAges ? tr("Age of Files") : tr("Size of Files")),
                         [&](TBackgroundRead::TTask&) {
                             worker->FillDistribution(folder, distribution, pFileAges, withSubFolders, time);
                         });
}

// Turns the limits of a clicked class into a file search and shows its result. The scope is worked
// out as in QueryDistributionData, so the files listed are those that were counted. Without reads
// or conditions it does nothing; the window's column below needs a first condition.
void TChartTabs::ShowDistributionFiles(IHierarchicalElement* pElement,
                                       const QVector<TDistributionCondition>& pConditions, bool pByAge,
                                       bool pShowAll)
{
    auto* element = dynamic_cast<TBaseDataHM*>(pElement);
    auto* folder = dynamic_cast<TFolderDataHM*>(element);
    const bool withSubFolders = folder != nullptr;
    if (!folder && element)
        folder = dynamic_cast<TFolderDataHM*>(element->GetParentElement());
    INodeReads* reads = folder ? NodeReadsOf(folder->GetRoot()) : nullptr;
    if (!reads || pConditions.isEmpty())
        return;
    TSearchOptionCollectionHM search;
    // An age limit is passed on as a date, a size limit as a whole number of bytes. All conditions
    // go into one search, such as a lower and an upper limit of the same class.
    for (const TDistributionCondition& condition : pConditions) {
        if (pByAge)
            search.Add(
                std::make_unique<TSearchOptionDateHM>(condition.Value, condition.Operator, condition.Column));
        else
            search.Add(std::make_unique<TSearchOptionIntHM>(qint64(condition.Value), suByte,
                                                            condition.Operator, condition.Column));
    }
    TGlobalOptionsHM* options = fForm.Options();
    // pShowAll false leads to the filter in every case. With pShowAll true the option decides: on
    // means the filter, off means the separate window, and missing options count as off.
    if (!pShowAll || (options && options->fShowAllFilesOfDistribution)) {
        // The class becomes the tree's filter: every root shows only its
        // files, and "Show all Distribution intervals" takes it away again.
        // "Show Files" lists them flat in the Details list besides; a double
        // click lists them in a window of their own and leaves the filter.
        TBusyCursor busy;
        fForm.StartFileSearch(element, search);
        return;
    }
    std::vector<std::unique_ptr<TFileDataHM>> files;
    {
        // The block ends the busy cursor and the collection before the window appears. The
        // collection gets the address of the search, which is declared further out and so outlives
        // it.
        TBusyCursor busy;
        TFileCollectionHM collection(reads->NodeConnection(), folder, element->GetPreviousSizesTime(), false,
                                     withSubFolders, &search);
        collection.AddAllFilesToList(files);
    }
    // One window is made at first need and used again: a later class replaces the list in it
    // instead of opening another.
    if (!fDistributionFiles)
        fDistributionFiles = new TDistributionFilesWindow(&fForm);
    const QString caption = element->GetFullPath() + u'\n' + search.ToLabelString();
    // The list is moved into the window, so the local one must not be used afterwards. By age the
    // column is the one that was searched; otherwise it is the one DistributionColumn gives for
    // true.
    fDistributionFiles->SetFiles(caption, std::move(files),
                                 pByAge ? pConditions.first().Column
                                        : TFolderDataHM::DistributionColumn(true));
    fDistributionFiles->show();
    fDistributionFiles->raise();
}

TDistributionFilesWindow* TChartTabs::DistributionFiles() const
{
    return fDistributionFiles;
}

void TChartTabs::OpenElement(TBaseDataHM* pElement)
{
    if (pElement)
        fForm.DirectoryChanged(pElement);
}

// Serves the pie and bar charts as well as the treemap. It tries the shell's menu and falls back
// to ChartPopup, also when ShowContextMenu returns false, so the user gets a menu either way.
void TChartTabs::ShowFolderChartMenu(const QList<TBaseDataHM*>& pElements, const QPoint& pScreenPosition)
{
    TBaseDataHM* shown = fForm.SelectedTreeNodeData();
    TCustomRootData* root = shown ? shown->GetRoot() : nullptr;
    // A single element equal to the selected node stands for the chart as a whole and not for one
    // of its parts, so it gets the chart's menu.
    const bool background = pElements.size() == 1 && pElements.first() == shown;
    // The shell's commands for the slices and bars; restricted mode and
    // remote roots keep to the chart's own menu.
    if (!background && root && !fForm.RestrictedMode() && !root->IsXMLImport() &&
        root->ShowContextMenu(pElements, pScreenPosition))
        return;
    ChartPopup->popup(pScreenPosition);
}

// ---- history ---------------------------------------------------------------------------------

void TChartTabs::SetHistoryPickers()
{
    TCustomRootData* root = fForm.CurrentRoot();
    // Without the blockers each setDate would run HistoryIntervalChanged. The first would store
    // the new begin together with the old end in the root, and the dates shown next would no
    // longer be the root's own. They hold until the method returns.
    const QSignalBlocker blockBegin(HistoryBeginDateTimePicker);
    const QSignalBlocker blockEnd(HistoryEndDateTimePicker);
    const QDate today = ToDate(Today());
    HistoryBeginDateTimePicker->setDate(root ? ToDate(root->GetHistoryBegin()) : today);
    HistoryEndDateTimePicker->setDate(root ? ToDate(root->GetHistoryEnd()) : today);
    // In the files view the size series counts files, so it takes that caption and the allocated
    // series is hidden. The check boxes follow through the changed signal of the actions.
    const bool files = fForm.CurrentViewType() == vt_Files;
    const QString caption = ShownViewTypeCaption(files ? vt_Files : vt_Size, false);
    HistorySizeSeriesAction->setText(caption);
    HistorySizeSeriesAction->setToolTip(tr("Show the %1 in the History graph.").arg(caption));
    HistoryAllocSeriesAction->setVisible(!files);
}

// Stores the interval and enables the update button, but leaves the chart alone, so that a user
// who changes both dates waits for one read and not two.
void TChartTabs::HistoryIntervalChanged()
{
    const TDateTime begin = FromDate(HistoryBeginDateTimePicker->date());
    const TDateTime end = FromDate(HistoryEndDateTimePicker->date());
    TCustomRootData* root = fForm.CurrentRoot();
    if (root)
        root->SetHistoryInterval(begin, end);
    UpdateHistoryAction->setEnabled(true);
    fForm.ReloadOverViewPanel();
}

void TChartTabs::UpdateHistory()
{
    TCustomRootData* root = fForm.CurrentRoot();
    // An interval needs an end later than its beginning; the same day twice counts as empty.
    // Without a root the pickers themselves are compared.
    const bool empty = root ? root->HistoryIntervalEmpty()
                            : !(HistoryEndDateTimePicker->date() > HistoryBeginDateTimePicker->date());
    if (empty) {
        TDialog::Show(tr("Begin date is younger (or equal) to the end date."), TKovDialogType::dtInformation,
                      {dbOk}, drOk);
        return;
    }
    // Work for the old interval ends first, then the chart is emptied, and then the page is filled
    // with the new one. The button stays disabled until a date changes again; UpdateActions does
    // not touch it.
    TerminateWorkItems();
    fHistoryChartPresenter->UpdateChart(nullptr);
    fForm.RefreshSelectedSheet();
    UpdateHistoryAction->setEnabled(false);
}

// ---- output ----------------------------------------------------------------------------------

void TChartTabs::CopyChart()
{
    const TDiskSpaceManagementViewType type = ChartType();
    // The menu disables the command in this case, so the exception is for calls that come another
    // way.
    if (!ActivePresenter())
        throw EUnknownEnumException(QStringLiteral("TDiskSpaceManagementViewType"), qint64(type));
    fForm.Controller()->CopyToClipboard(type);
}

void TChartTabs::PrintChart()
{
    // A printer that cannot be asked says why (once) and nothing prints.
    if (!fForm.CurrentRoot() || !fForm.SelectedTreeNodeData() || !TKovPrinter::PrinterReady(true))
        return;
    const IPresenterPtr presenter = ActivePresenter();
    if (!presenter)
        throw EArgumentNilException(QStringLiteral("ChartPresenter is not Assigned!"));
    // A presenter that cannot print is passed over without a message.
    if (auto* printable = dynamic_cast<IPrintable*>(presenter.get())) {
        TGlobalOptionsHM* options = fForm.Options();
        // The first argument turns false just when the options ask for a run without windows;
        // missing options count as an ordinary run.
        printable->Print(!(options && options->NOGUI()), false);
    }
}

void TChartTabs::SendChart()
{
    TCustomRootData* root = fForm.CurrentRoot();
    if (!root || !root->GetRootFolder() || !ActivePresenter())
        return;
    // The root alone in the body (its own line), the chart attached.
    const TRecursionLevel level =
        TRecursionLevel::Create(vt_DirLevel, 0, true, THierachicalObjectTypes{htFolder, htFileCollection});
    // The set holds just the current kind, so the mail carries one chart even if the page shows
    // several views.
    TDiskSpaceManagementViewTypes charts;
    charts.Include(ChartType());
    fForm.Controller()->PerformExport(root->GetRootFolder(), QString(), cmMail, level, charts);
}

// Asks for a file, settles its type, asks about an existing text file and then exports. Each
// question can end it before anything is written or any option is changed.
void TChartTabs::SaveChart(bool pOfferText)
{
    TGlobalOptionsHM* options = fForm.Options();
    const TDiskSpaceManagementViewTypes visible = fForm.GetVisibleViews();
    QString caption;
    // Takes the caption of the first visible kind that is a chart. The mask has one bit for each
    // kind: kind 3 is tested with 1 << 3 = 8. The loop stops at the first caption that is not
    // empty.
    for (int type = 0; type < DiskSpaceViewTypeCount && caption.isEmpty(); ++type)
        if (visible.Contains(TDiskSpaceManagementViewType(type)) && (ChartViewsMask & (1u << type)))
            caption = GetDiskSpaceViewTypeCaption(TDiskSpaceManagementViewType(type));
    const QString proposal = QCoreApplication::applicationName() + u' ' + caption;
    const TSaveChoice choice =
        QuerySaveFile(&fForm, proposal, pOfferText, options && options->fOpenSavedFiles);
    if (choice.FileName.isEmpty())
        return;
    // If the dialog settled no type, the file name decides.
    const TFileFilter type = choice.FileType == TFileFilter::ffUndefined
                                 ? TFileFilterUtils::GetFileType(choice.FileName)
                                 : choice.FileType;
    // The question applies to text and CSV, which can grow at the end; for pictures it is not
    // asked.
    if ((type == TFileFilter::ffText || type == TFileFilter::ffCsv) && QFileInfo::exists(choice.FileName)) {
        const TKovDialogResult answer = AskAppend(choice.FileName);
        if (answer != drYes && answer != drNo)
            return;
        // The chosen type's own medium keeps the answer: the text and the
        // CSV export each read theirs.
        if (options && options->fMedia)
            options->fMedia->GetSettingsForFileType(type).fAppendtoExistingFiles = answer == drYes;
    }
    // The -1 values stand where SaveActiveChart passes a width and a height, so no size is
    // demanded here.
    fForm.Controller()->Export(TExportOptions::Create(choice.FileName, type, -1, -1),
                               TDiskSpaceManagementViewTypes(), false);
    // Remembered after the export, so a cancelled save leaves the old choice in the options.
    if (options)
        options->fOpenSavedFiles = choice.OpenAfterSave;
    // An export that left no file behind must not start a program with a missing document.
    if (choice.OpenAfterSave && QFileInfo::exists(choice.FileName))
        TProcess::Start(choice.FileName);
}

// ---- treemap mouse ---------------------------------------------------------------------------

bool TChartTabs::eventFilter(QObject* pObject, QEvent* pEvent)
{
    // The casts below rest on this test: the object is one of the two maps, and the event type
    // tells that it is a mouse event. Returning true keeps the double click from the map itself;
    // all other events go on as usual.
    if (pEvent->type() == QEvent::MouseButtonDblClick && (pObject == TreeMap || pObject == SimFolderTreeMap)) {
        auto* map = static_cast<TTreemapChart*>(pObject);
        TreeMapDblClick(map, static_cast<QMouseEvent*>(pEvent)->position().toPoint());
        return true;
    }
    return QObject::eventFilter(pObject, pEvent);
}

void TChartTabs::TreeMapDblClick(TTreemapChart* pChart, QPoint pPoint)
{
    // The background (-2) and an extension block (-1) open nothing.
    TBaseDataHM* element = TBaseDataHM::TreeMapIDToBaseData(pChart->GetIDByPosition(pPoint));
    if (!element)
        return;
    // The selection moves first, so that the treemap of similar folders, shown again below, starts
    // from the new folder.
    fForm.DirectoryChanged(element);
    if (pChart == SimFolderTreeMap)
        if (TSimilarFoldersTab* similar = fForm.SimilarFolders())
            similar->ShowSimilarFolderTreemap();
}

void TChartTabs::TreeMapContextPopup(TTreemapChart* pChart, QPoint pPoint)
{
    const QPoint global = pChart->mapToGlobal(pPoint);
    // GetIDByPosition fills both in. The starting values mean background (-2) and no entry (-1),
    // so the checks below also hold when nothing was hit.
    qint64 parentID = -2;
    int index = -1;
    const qint64 id = pChart->GetIDByPosition(pPoint, parentID, index);
    TBaseDataHM* element = TBaseDataHM::TreeMapIDToBaseData(id);
    if (id == -1) {
        // An extension block: its folder's entry, or a repaint when the
        // folder's list has changed under the map.
        TBaseDataHM* parent = parentID < 0 ? fForm.SelectedTreeNodeData()
                                           : TBaseDataHM::TreeMapIDToBaseData(parentID);
        // A negative parent means that the block lies directly in the folder shown. The index was
        // taken when the map was laid out, so with index 5 and a list that now has 4 entries the
        // block no longer exists; the map is then marked for a new layout and no menu opens.
        auto* folder = dynamic_cast<TFolderDataHM*>(parent);
        const TExtensionSizeArray* extensions = folder ? folder->GetExtensionSizeArray() : nullptr;
        if (!extensions || index < 0 || index >= extensions->Count()) {
            pChart->SetCacheInvalid(true);
            return;
        }
    }
    // Items get the shell's menu (a files node: its folder's); the
    // background and extension blocks the chart's own.
    if (auto* files = dynamic_cast<TFileCollectionHM*>(element))
        element = dynamic_cast<TBaseDataHM*>(files->GetParentElement());
    // The id is tested as well as the element, so blocks and background, whose ids are negative,
    // go on to the chart's own menu.
    if (element && id >= 0) {
        ShowFolderChartMenu({element}, global);
        return;
    }
    ChartPopup->popup(global);
}

TTreeMapPresenter* TChartTabs::TreeMapPresenter() const
{
    return fTreeMapPresenter.get();
}

TSimilarFolderTreeMapPresenter* TChartTabs::SimFolderTreeMapPresenter() const
{
    return fSimFolderTreeMapPresenter.get();
}

// Uses the history presenter itself and not the active one, so it does not depend on the chart
// kind in the options.
void TChartTabs::CopyHistoryAsText()
{
    if (fHistoryChartPresenter->CanCopyTextToClipboard())
        fHistoryChartPresenter->CopyTextToClipboard();
}

// Saves without a question, for callers that already know the name and the size. The type is left
// undefined for the export to settle, and the result tells whether the file is there afterwards.
bool TChartTabs::SaveActiveChart(const QString& pFileName, int pWidth, int pHeight)
{
    const QString file = TPath::GetValidFilePath(pFileName);
    fForm.Controller()->Export(TExportOptions::Create(file, TFileFilter::ffUndefined, pWidth, pHeight),
                               TDiskSpaceManagementViewTypes(), false);
    return QFileInfo::exists(file);
}

// Collects one sheet for each visible chart kind whose presenter can export, and writes them into
// one workbook. An empty name means the default file of the options. On failure it shows the
// reason itself, so a caller has just the false to deal with.
bool TChartTabs::SaveActiveChartToExcel(const QString& pFileName, int pWidth, int pHeight)
{
    TGlobalOptionsHM* options = fForm.Options();
    const QString file = pFileName.isEmpty() && options ? options->fDefaultExcelExportFile : pFileName;
    const TDiskSpaceManagementViewTypes visible = fForm.GetVisibleViews();
    QList<TChartSheet> sheets;
    for (int type = 0; type < DiskSpaceViewTypeCount; ++type) {
        const auto view = TDiskSpaceManagementViewType(type);
        if (!visible.Contains(view) || !(ChartViewsMask & (1u << type)))
            continue;
        // The sheet keeps a plain pointer. The presenter belongs to this object and so outlives
        // the list, which ends with this call.
        if (auto* chart = dynamic_cast<IExportable*>(Presenter(view).get()))
            sheets << TChartSheet{GetDiskSpaceViewTypeCaption(view), chart};
    }
    QString error;
    if (SaveChartsToWorkbook(file, sheets, pWidth, pHeight, QCoreApplication::applicationName(), error))
        return true;
    TDialog::ShowError(tr("An error occurred while saving file \"%1\".").arg(file) + QStringLiteral("\r\n") + error);
    return false;
}

// Ends the work of the history presenter and of no other; the treemaps' expansions are ended
// separately in the destructor. It may be called again when nothing is running, as UpdateHistory
// and ClearAllCharts do.
void TChartTabs::TerminateWorkItems()
{
    if (fHistoryChartPresenter)
        fHistoryChartPresenter->TerminateWorkItems();
}
