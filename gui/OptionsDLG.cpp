/*
 * Builds the tabbed options dialog and carries settings between its controls and the shared
 * options object. Pages are created once in the constructor; ShowModal then fills them through
 * LoadPages, runs the dialog, and afterwards connects to the chosen database and refreshes the
 * main window through ApplyToWindow. Save copies the controls back into the options and writes
 * them out. Handlers set flags for what changed, such as fFileAgesChanged, and ApplyToWindow reads
 * these to decide what to reload. While fLoading is set, the guarded handlers ignore changes made
 * by the loading itself, so LoadPages must finish before edits count.
 */
#include "OptionsDLG.h"

#include "AgentControl.h"
#include "BusyCursor.h"
#include "CdoMessage.h"
#include "CdoTransportSettings.h"
#include "ChartTabs.h"
#include "ComboBoxes.h"
#include "CommonGlobalOptions.h"
#include "CustomRootData.h"
#include "DatabaseConnection.h"
#include "DatabaseConnectionPage.h"
#include "Dialog.h"
#include "DistributionListEditor.h"
#include "DuplicatesTab.h"
#include "EmailFrame.h"
#include "Exceptions.h"
#include "FileGroupsEditFrame.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "GraphicsUtils.h"
#include "Int64Edit.h"
#include "MainForm.h"
#include "MediaOptionsFrame.h"
#include "OptionObjects.h"
#include "PageControl.h"
#include "PatternManager.h"
#include "ProductArt.h"
#include "RootList.h"
#include "ServiceControlChannel.h"
#include "ServiceUtils.h"
#include "SpinEdit.h"
#include "StandardFileTypes.h"
#include "WindowsEventLog.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Factor between the journal interval in the options and the minutes the Agent page shows: a
// stored 300000 is shown as 300000 / 60000 = 5, and a 5 in the box is stored as 300000. LoadAgent
// divides and SaveAgent multiplies, so both must use this one constant.
constexpr int JournalMinute = 60000;
// The most megabytes the General page's two boxes take.
constexpr qint64 MaxMegabytes = 2147483647;

// A page's or group's children top-down.
QVBoxLayout* OptionsColumn(QWidget* pWidget)
{
    // Passing the widget to the layout's constructor installs the layout on it, so callers only
    // add children. A widget takes one such layout; a second call for the same widget would not
    // replace the first.
    return new QVBoxLayout(pWidget);
}

QGroupBox* OptionsGroup(const QString& pTitle, QWidget* pParent)
{
    return new QGroupBox(pTitle, pParent);
}

// Wide enough for the digits of the largest value the box takes, with its
// buttons and frame as the style draws them.
void FitDigits(TKOVSpinEdit* pSpin, qint64 pLargest)
{
    // The style is asked for the full size from a hand-filled option, because button and frame
    // widths differ from style to style. For MaxMegabytes the text measured is the ten digits of
    // 2147483647. Of the 6 extra pixels, 4 are the two sides' margins and 2 remain for the cursor.
    QStyleOptionSpinBox option;
    option.initFrom(pSpin);
    option.buttonSymbols = pSpin->buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                         QStyle::SC_SpinBoxDown;
    option.frame = pSpin->hasFrame();
    // The line edit keeps 2 pixels either side of its text, and room for
    // the cursor after it.
    const int text = pSpin->fontMetrics().horizontalAdvance(QString::number(pLargest)) + 6 +
                     pSpin->Edit()->textMargins().left() + pSpin->Edit()->textMargins().right();
    const QSize size = pSpin->style()->sizeFromContents(QStyle::CT_SpinBox, &option,
                                                        QSize(text, pSpin->sizeHint().height()), pSpin);
    // A minimum and not a fixed width: the layout may still make the box wider, but switching
    // between percent and megabytes cannot cut the digits.
    pSpin->setMinimumWidth(size.width());
}

// The priorities the list offers, in list order.
constexpr TThreadPriority OfferedScanPriorities[] = {tpLower, tpNormal, tpHigher};

// The views whose type list each distribution offers, in list order.
const QList<TViewType> OfferedAgeTypes = {vt_LastAccess, vt_LastChange, vt_CreationDate};
// The order here is only the order on screen. Each combo entry carries its view type as item data,
// and loading and saving go by that data, so entries may be moved without changing what a stored
// setting means.
const QList<TViewType> OfferedSizeTypes = {vt_Size, vt_Alloc};

// Clears the collected distribution data of one kind in a folder and, by recursion, in the folders
// below it, so that it is collected anew under the changed settings. It walks only the children
// already loaded, so it does not bring in further parts of the tree.
void ForgetDistributionData(TFolderDataHM* pFolder, bool pFileAges)
{
    // Ends the walk in two cases: a root without a root folder, and a child that is not a folder,
    // for which the dynamic_cast below gives null.
    if (!pFolder)
        return;
    if (pFileAges)
        pFolder->ClearFileAgesDataCollection();
    else
        pFolder->ClearSizeDistributionDataCollection();
    for (const auto& child : pFolder->LoadedChildren())
        ForgetDistributionData(dynamic_cast<TFolderDataHM*>(child.get()), pFileAges);
}

} // namespace

// Creates every page up front and leaves the controls without stored values; those arrive with
// LoadPages at each ShowModal. The form may be null, and the code that uses it checks for that.
TOptionsDLG::TOptionsDLG(TMainForm* pForm, QWidget* pParent)
    : TKovOptionDlg(pParent), fForm(pForm), fOptions(TGlobalOptionsHM::Instance())
{
    setObjectName(QStringLiteral("OptionsDLG"));
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") + tr("Options"));
    setProperty("helpContext", 13);
    // A working copy of the column set, shared by the export pages. Edits go into the copy, and
    // the options get them only when Save assigns it back, so cancelling leaves the stored columns
    // untouched.
    fColumns = new TViewTypeColumns(*fOptions->fColumns, this);

    AddGroup(0, tr("View"),
             tr("Under the menu group \"View\", you will find settings that affect the presentations in the "
                "main window of Harrowmere."));
    AddGroup(1, tr("Export"),
             tr("Using \"Export\" you can customize the formatting, etc. of different output formats like "
                "Excel, CSV, XML, or printed reports."));
    AddGroup(2, tr("System"),
             tr("The menu items in the group \"System\" will let you define infrastructural settings like "
                "database connection or settings of the \"Harrowmere Agent\"."));
    // The number after the caption is the group the page belongs to, matching the AddGroup calls
    // above: 0 for View, 1 for Export, 2 for System. No page index is passed, while the rest of
    // the class addresses pages by its pg constants, so keep the order of these calls in step with
    // those constants.
    AddPage(CreateGeneralPage(), QStringLiteral("ViewSheet"), tr(" General"), 0, 131);
    AddPage(CreateExportPage(cmScreen), QStringLiteral("Details"), tr(" Details"), 0, 132);
    AddPage(CreateFileGroupsPage(), QStringLiteral("FileGroupsSheet"), tr(" File Groups"), 0, 137);
    AddPage(CreateDuplicatesPage(), QStringLiteral("DuplicatesTabSheet"), tr(" Duplicates"), 0, 133);
    AddPage(CreateDistributionsPage(), QStringLiteral("DistributionsTabSheet"), tr(" Distributions"), 0, 134);
    AddPage(CreateExportPage(cmPrinter), QStringLiteral("Printer"), tr(" Printer"), 1, 140);
    AddPage(CreateExportPage(cmExcel), QStringLiteral("Excel"), tr(" Excel"), 1, 141);
    AddPage(CreateExportPage(cmHTML), QStringLiteral("HTML"), tr(" HTML"), 1, 142);
    AddPage(CreateExportPage(cmCSV), QStringLiteral("CSV"), tr(" CSV"), 1, 143);
    AddPage(CreateExportPage(cmXML), QStringLiteral("XML"), tr(" XML"), 1, 144);
    AddPage(CreateExportPage(cmText), QStringLiteral("Text"), tr(" Text"), 1, 145);
    AddPage(CreateExportPage(cmMail), QStringLiteral("EmailSheet"), tr(" Email"), 1, 146);
    // Created without a parent; adding it to the sheet's layout gives it one, and with it an
    // owner. The stretch after it takes the spare height, so the page's controls stay together at
    // the top.
    DatabasePage = new TDatabaseConnectionPage;
    auto* databaseSheet = new QWidget;
    auto* databaseLayout = OptionsColumn(databaseSheet);
    databaseLayout->addWidget(DatabasePage);
    databaseLayout->addStretch(1);
    AddPage(databaseSheet, QStringLiteral("DatabaseSheet"), tr(" Database"), 2, 135);
    AddPage(CreateAgentPage(), QStringLiteral("ServiceSheet"), tr(" Agent"), 2, 136);

    // The General page needs the window's roots in a database; the Agent
    // page a local agent and the right to change the machine's settings.
    SetPageVisible(pgGeneral, !fForm || (fForm->Database() && fForm->Database()->DBRootAccess()));
    // LoadPages and Save ask PageVisible before they touch the General and Agent pages. A page
    // hidden here is therefore neither filled nor saved, and the settings behind it stay as they
    // are.
    SetPageVisible(pgAgent, !TAgentControl::IsClient() && fOptions->IsUserAnAdmin());

    // As wide as the widest page needs: no label of it is cut.
    resize(std::max(width(), sizeHint().width()), height());

    // The timer runs as long as the dialog object lives, not only while it is shown.
    // ServiceStateTimerTick returns at once when the Agent page is not offered.
    fServiceStateTimer.setInterval(ServiceStateInterval);
    connect(&fServiceStateTimer, &QTimer::timeout, this, &TOptionsDLG::ServiceStateTimerTick);
    fServiceStateTimer.start();
}

TOptionsDLG::~TOptionsDLG() = default;

// ---- pages ------------------------------------------------------------------------------------

QWidget* TOptionsDLG::CreateGeneralPage()
{
    auto* page = new QWidget;
    auto* layout = OptionsColumn(page);

    auto* startup = OptionsGroup(tr("Startup"), page);
    LoadOpendDirectorysCheckBox = new QCheckBox(tr("&Load last opened directories on next startup"), startup);
    ContextMenuEntryCheckBox = new QCheckBox(tr("Offer Harrowmere in the file &manager's menu of folders"), startup);
    ContextMenuEntryCheckBox->setToolTip(tr("A right click on a folder in the file manager then opens it in Harrowmere."));
    auto* startupLayout = OptionsColumn(startup);
    startupLayout->addWidget(LoadOpendDirectorysCheckBox);
    startupLayout->addWidget(ContextMenuEntryCheckBox);
    layout->addWidget(startup);

    auto* custom = OptionsGroup(tr("Custom Settings"), page);
    auto* customLayout = new QGridLayout(custom);
    auto* filterLabel = new QLabel(tr("&Hide folders smaller than"), custom);
    FilterFolderSpinEdit = new TKOVSpinEdit(custom);
    FilterFolderComboBox = new QComboBox(custom);
    // The position carries the meaning: index 0 is percent, index 1 megabytes. LoadGeneral,
    // SaveGeneral and FilterModeChanged all test for index 0, and the bold list below follows the
    // same order, so neither list may be reordered on its own.
    FilterFolderComboBox->addItems({tr("% of the scanned directory"), tr("Megabytes")});
    filterLabel->setBuddy(FilterFolderSpinEdit);
    customLayout->addWidget(filterLabel, 0, 0);
    customLayout->addWidget(FilterFolderSpinEdit, 0, 1);
    customLayout->addWidget(FilterFolderComboBox, 0, 2);
    GreyOutDeletedFoldersCheckBox = new QCheckBox(tr("&Show files deleted since last scan grayed out"), custom);
    DetermineIconsOnFileTypesCheckBox =
        new QCheckBox(tr("D&etermine icons based on file extension only (faster)"), custom);
    customLayout->addWidget(GreyOutDeletedFoldersCheckBox, 1, 0, 1, 3);
    customLayout->addWidget(DetermineIconsOnFileTypesCheckBox, 2, 0, 1, 3);
    // Column 3 holds nothing. Giving it the stretch lets it swallow the spare width, so the spin
    // box and the list stay next to their label.
    customLayout->setColumnStretch(3, 1);
    layout->addWidget(custom);

    auto* effects = OptionsGroup(tr("Visual Effects"), page);
    auto* effectsLayout = new QGridLayout(effects);
    CompressedColorCheckBox = new QCheckBox(tr("Different &color for compressed files and folders"), effects);
    auto* boldLabel = new QLabel(tr("Show folders in &bold that are larger than"), effects);
    BoldValueSpinEdit = new TKOVSpinEdit(effects);
    // Unlike the folder filter, where a value of 0 means that no folder is too small to show, the
    // bold limit starts at 1. The 15 set next is only a starting value that LoadGeneral replaces.
    BoldValueSpinEdit->SetMinValue(1);
    BoldValueSpinEdit->SetValue(15);
    BoldModeComboBox = new QComboBox(effects);
    BoldModeComboBox->addItems({tr("% of the scanned directory"), tr("Megabytes")});
    boldLabel->setBuddy(BoldValueSpinEdit);
    PrintBoldCheckBox = new QCheckBox(tr("&Use bold text and colors for printed reports too"), effects);
    effectsLayout->addWidget(CompressedColorCheckBox, 0, 0, 1, 3);
    effectsLayout->addWidget(boldLabel, 1, 0);
    effectsLayout->addWidget(BoldValueSpinEdit, 1, 1);
    effectsLayout->addWidget(BoldModeComboBox, 1, 2);
    effectsLayout->addWidget(PrintBoldCheckBox, 2, 0, 1, 3);
    effectsLayout->setColumnStretch(3, 1);
    layout->addWidget(effects);
    // Sized for the megabyte range although both boxes may start out in percent, so the page does
    // not shift when the user changes the unit.
    for (TKOVSpinEdit* spin : {FilterFolderSpinEdit, BoldValueSpinEdit})
        FitDigits(spin, MaxMegabytes);

    auto* dates = OptionsGroup(tr("Date/Time Format"), page);
    auto* datesLayout = new QHBoxLayout(dates);
    auto* dateLabel = new QLabel(tr("Use the following date/time &format:"), dates);
    DateFormatComboBox = new TDateFormatComboBox(dates);
    DateFormatComboBox->SetAvailableDateFormats({dfDate, dfDateTimeShort, dfDateTimeLong});
    dateLabel->setBuddy(DateFormatComboBox);
    datesLayout->addWidget(dateLabel);
    datesLayout->addWidget(DateFormatComboBox, 1);
    layout->addWidget(dates);

    auto* tree = OptionsGroup(tr("Directory Tree"), page);
    auto* treeLayout = new QGridLayout(tree);
    TreeGradientCheckBox = new QCheckBox(tr("Show &gradient bars as size indicators in directory tree"), tree);
    GradientColorsLabel = new QLabel(tr("Gradient colors:"), tree);
    ColorButton1 = new QPushButton(tree);
    ColorButton2 = new QPushButton(tree);
    GradientPanel = new QWidget(tree);
    // The style sheet built in GradientChanged selects the panel by this name. If the two differ,
    // the gradient is not painted.
    GradientPanel->setObjectName(QStringLiteral("GradientPanel"));
    GradientPanel->setMinimumSize(120, 18);
    LongToolTipsCheckBox = new QCheckBox(tr("Show long &tooltips in the directory tree"), tree);
    treeLayout->addWidget(TreeGradientCheckBox, 0, 0, 1, 4);
    treeLayout->addWidget(GradientColorsLabel, 1, 0);
    treeLayout->addWidget(ColorButton1, 1, 1);
    treeLayout->addWidget(ColorButton2, 1, 2);
    treeLayout->addWidget(GradientPanel, 1, 3);
    treeLayout->addWidget(LongToolTipsCheckBox, 2, 0, 1, 4);
    treeLayout->setColumnStretch(3, 1);
    layout->addWidget(tree);
    layout->addStretch(1);

    // Connected last on purpose. Adding items to an empty combo box selects the first and emits
    // currentIndexChanged, and the handlers use controls from several groups, which have to exist
    // before the first signal reaches them.
    connect(FilterFolderComboBox, &QComboBox::currentIndexChanged, this, &TOptionsDLG::FilterModeChanged);
    connect(BoldModeComboBox, &QComboBox::currentIndexChanged, this, &TOptionsDLG::FilterModeChanged);
    connect(TreeGradientCheckBox, &QCheckBox::toggled, this, &TOptionsDLG::GradientChanged);
    connect(ColorButton1, &QPushButton::clicked, this, [this] { ChooseColor(ColorButton1); });
    connect(ColorButton2, &QPushButton::clicked, this, [this] { ChooseColor(ColorButton2); });
    return page;
}

QWidget* TOptionsDLG::CreateFileGroupsPage()
{
    auto* page = new QWidget;
    FileGroupsFrame = new TFileGroupsEditFrame(page);
    FileGroupsFrame->ConfirmDelete = false;
    OptionsColumn(page)->addWidget(FileGroupsFrame);
    // Assigning the stored groups in LoadPages can raise Changed too; the fLoading test keeps that
    // from counting as an edit. Save copies the groups back only when the flag is set, and
    // ApplyToWindow refreshes the extensions list by the same flag.
    connect(FileGroupsFrame, &TFileGroupsEditFrame::Changed, this, [this] {
        if (!fLoading)
            fFileGroupChanged = true;
    });
    return page;
}

QWidget* TOptionsDLG::CreateDuplicatesPage()
{
    auto* page = new QWidget;
    auto* layout = OptionsColumn(page);
    auto* general = OptionsGroup(tr("General"), page);
    auto* generalLayout = new QGridLayout(general);
    DupLoadPerDirectoryCheckBox = new QCheckBox(tr("&Reload duplicates for selected subfolders"), general);
    DupExcludeSystemFilesCheckBox = new QCheckBox(tr("Exclude &system files"), general);
    ExcludeHardlinksCheckBox = new QCheckBox(tr("Exclude hard&links"), general);
    MinDuplicatesSizeLabel = new QLabel(tr("M&inimum size:"), general);
    MinDuplicatesSizeSpinEdit = new TSizeValueEdit(general);
    MinDuplicatesSizeSpinEdit->SetMinValue(1);
    MinDuplicatesSizeSpinEdit->SetMaxValue(1073741824);
    MinDuplicatesSizeLabel->setBuddy(MinDuplicatesSizeSpinEdit);
    generalLayout->addWidget(DupLoadPerDirectoryCheckBox, 0, 0, 1, 2);
    generalLayout->addWidget(DupExcludeSystemFilesCheckBox, 1, 0, 1, 2);
    generalLayout->addWidget(ExcludeHardlinksCheckBox, 2, 0, 1, 2);
    // The edit stands 10 pixels after the end of its label.
    generalLayout->setHorizontalSpacing(10);
    generalLayout->addWidget(MinDuplicatesSizeLabel, 3, 0);
    generalLayout->addWidget(MinDuplicatesSizeSpinEdit, 3, 1, Qt::AlignLeft);
    generalLayout->setColumnStretch(1, 1);
    layout->addWidget(general);

    auto* criteria = OptionsGroup(tr("File &Criteria"), page);
    auto* criteriaLayout = new QHBoxLayout(criteria);
    DupNameCheckBox = new QCheckBox(tr("Name"), criteria);
    DupSizeCheckBox = new QCheckBox(tr("Size"), criteria);
    DupDateCheckBox = new QCheckBox(tr("Last modified date"), criteria);
    DupMD5CheckBox = new QCheckBox(tr("MD5 checksum"), criteria);
    for (QCheckBox* box : {DupNameCheckBox, DupSizeCheckBox, DupDateCheckBox, DupMD5CheckBox}) {
        criteriaLayout->addWidget(box);
        // Uses clicked, which only the user's action emits, and not toggled. CriterionClicked sets
        // check marks itself, and with toggled each of those changes would call it again.
        connect(box, &QCheckBox::clicked, this, [this, box] { CriterionClicked(box); });
    }
    criteriaLayout->addStretch(1);
    layout->addWidget(criteria);

    auto* excludes = OptionsGroup(tr("&Excludes"), page);
    DuplicatesExcludePattern = new TKovPatternManager(excludes);
    DuplicatesExcludePattern->SetSorted(true);
    DuplicatesExcludePattern->AutoFormatForPaths = true;
    // This is part of the stored format: LoadDuplicates hands the saved exclude pattern over as
    // one delimited text, and SaveDuplicates reads it back the same way. Another character here
    // would split existing settings differently.
    DuplicatesExcludePattern->Delimiter = u':';
    OptionsColumn(excludes)->addWidget(DuplicatesExcludePattern);
    layout->addWidget(excludes, 1);
    return page;
}

QWidget* TOptionsDLG::CreateDistributionsPage()
{
    auto* page = new QWidget;
    DistributionsPageControl = new QTabWidget(page);
    DistributionsPageControl->setObjectName(QStringLiteral("DistributionsPageControl"));
    // Makes one inner tab with its type list and returns the list, leaving room below for the
    // editor that EnsureDistributionEditor adds later. The flag pFileAges selects which of the two
    // change flags an edit sets.
    auto makeInner = [this](const QString& pTitle, const QString& pLabel, const QList<TViewType>& pTypes,
                            bool pFileAges) {
        auto* inner = new QWidget;
        auto* innerLayout = OptionsColumn(inner);
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(pLabel, inner);
        auto* combo = new QComboBox(inner);
        for (TViewType type : pTypes)
            combo->addItem(ShownViewTypeCaption(type, true), int(type));
        label->setBuddy(combo);
        row->addWidget(label);
        row->addWidget(combo, 1);
        innerLayout->addLayout(row);
        // Connected after the items are in, so filling the list does not mark a change. Later
        // selections by LoadPages are kept out by fLoading.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, pFileAges] {
            if (!fLoading)
                (pFileAges ? fFileAgesChanged : fSizeDistChanged) = true;
        });
        DistributionsPageControl->addTab(inner, pTitle);
        return combo;
    };
    // Age of Files must stay the first tab: EnsureDistributionEditor takes index 0 for ages and
    // any other index for sizes.
    FileAgesTypeComboBox = makeInner(tr("Age of Files"), tr("Type of file &date:"), OfferedAgeTypes, true);
    SizeDistTypeComboBox = makeInner(tr("Size of Files"), tr("Type of file &size:"), OfferedSizeTypes, false);
    OptionsColumn(page)->addWidget(DistributionsPageControl);
    // Connected only after both tabs exist. Adding the first tab to an empty tab widget makes it
    // current and emits currentChanged, which would otherwise build an editor during construction.
    connect(DistributionsPageControl, &QTabWidget::currentChanged, this, [this] { EnsureDistributionEditor(); });
    return page;
}

QWidget* TOptionsDLG::CreateExportPage(TMediaType pMediaType)
{
    auto* page = new QWidget;
    auto* layout = OptionsColumn(page);
    auto* frame = new TMediaOptionsFrame(page);
    // The frame asks for the columns through this callback and gets the dialog's working copy.
    // Since all frames made here receive the same pointer, column changes on one page belong to
    // the set the others use too.
    frame->OnGetCurrentColumns = [this](TMediaOptionsFrame*, TViewTypeColumns*& pColumns) { pColumns = fColumns; };
    // Indexed by media type. Types that have no page leave their slot empty, which is why
    // LoadPages tests each entry before using it.
    fFrames[pMediaType] = frame;
    if (pMediaType == cmScreen)
        frame->VisibleColumnsGroupBox()->setTitle(tr("Visible Columns"));
    layout->addWidget(frame, 1);
    if (pMediaType == cmExcel) {
        auto* target = OptionsGroup(tr("Default Target File"), page);
        auto* targetLayout = new QHBoxLayout(target);
        auto* label = new QLabel(tr("&Path of the default target file:"), target);
        ExcelDefaultTargetPathEdit = new QLineEdit(target);
        label->setBuddy(ExcelDefaultTargetPathEdit);
        auto* browse = new QToolButton(target);
        browse->setText(QStringLiteral("..."));
        connect(browse, &QToolButton::clicked, this, [this] {
            const QString file = QFileDialog::getSaveFileName(
                this, QString(), ExcelDefaultTargetPathEdit->text(),
                tr("Excel files (*.xlsx *.xls);;All files (*)"));
            // The file dialog returns an empty string when the user cancels; the path entered
            // before is then kept.
            if (!file.isEmpty())
                ExcelDefaultTargetPathEdit->setText(file);
        });
        targetLayout->addWidget(label);
        targetLayout->addWidget(ExcelDefaultTargetPathEdit, 1);
        targetLayout->addWidget(browse);
        layout->addWidget(target);
        auto* formatting = OptionsGroup(tr("Formatting"), page);
        auto* formattingLayout = new QGridLayout(formatting);
        CollapsableExcelReportCheckBox = new QCheckBox(tr("Generate expandable/&collapsible Excel report"), formatting);
        auto* linksLabel = new QLabel(tr("&Format file and folder paths as: "), formatting);
        ExcelHyperlinksFormatComboBox = new QComboBox(formatting);
        // The order has to follow THyperLinkExportType, because loading and saving convert between
        // the list index and that type by a plain cast. The separator list of the CSV page relies
        // on TListSeparatorType in the same way.
        ExcelHyperlinksFormatComboBox->addItems(
            {tr("Plain text"), tr("Hyperlinks"), tr("Colorized & underlined hyperlinks")});
        linksLabel->setBuddy(ExcelHyperlinksFormatComboBox);
        formattingLayout->addWidget(CollapsableExcelReportCheckBox, 0, 0, 1, 2);
        formattingLayout->addWidget(linksLabel, 1, 0);
        formattingLayout->addWidget(ExcelHyperlinksFormatComboBox, 1, 1);
        formattingLayout->setColumnStretch(2, 1);
        layout->addWidget(formatting);
    }
    if (pMediaType == cmCSV) {
        auto* separator = OptionsGroup(tr("List separator"), page);
        auto* separatorLayout = new QHBoxLayout(separator);
        auto* label = new QLabel(tr("&Separate list columns using:"), separator);
        ListSeperatorCsvComboBox = new QComboBox(separator);
        ListSeperatorCsvComboBox->addItems({tr("Default (System regional settings)"), tr("Semicolon"),
                                            tr("Comma"), tr("Tabulator")});
        label->setBuddy(ListSeperatorCsvComboBox);
        separatorLayout->addWidget(label);
        separatorLayout->addWidget(ListSeperatorCsvComboBox, 1);
        layout->addWidget(separator);
    }
    if (pMediaType == cmMail) {
        // Reports go over SMTP or to the desktop's mail client: the user chooses.
        EmailFrame = new TEmailFrame(page);
        layout->addWidget(EmailFrame);
        // Two frames do not fit the page's height: the page scrolls, and the
        // export format keeps the height the other pages give it.
        frame->setMinimumHeight(460);
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area takes ownership of the page, and for the mail type it is the scroll area
        // that goes back to the caller in the page's place.
        scroll->setWidget(page);
        // As wide as the page wants: only the height scrolls.
        scroll->setMinimumWidth(page->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
        return scroll;
    }
    return page;
}

QWidget* TOptionsDLG::CreateAgentPage()
{
    auto* page = new QWidget;
    auto* layout = OptionsColumn(page);
    auto* agent = OptionsGroup(tr("Agent Options"), page);
    auto* form = new QGridLayout(agent);
    auto* priorityLabel = new QLabel(tr("Process &priority:"), agent);
    ScanPriorityComboBox = new QComboBox(agent);
    // The entries stand in the order of OfferedScanPriorities, through which ScanPriority and
    // SetScanPriority translate the index. A new entry needs its place in that array and in the
    // bounds of 3 used there.
    ScanPriorityComboBox->addItems({tr("Below normal"), tr("Normal"), tr("Above normal")});
    priorityLabel->setBuddy(ScanPriorityComboBox);
    auto* journalLabel = new QLabel(tr("Query &Change Journal every"), agent);
    ChgJrlIntervalEdit = new TKOVSpinEdit(agent);
    ChgJrlIntervalEdit->SetMinValue(1);
    ChgJrlIntervalEdit->SetMaxValue(999);
    journalLabel->setBuddy(ChgJrlIntervalEdit);
    auto* threadsLabel = new QLabel(tr("Ma&ximum number of threads:"), agent);
    MaxThreadsSpinEdit = new TKOVSpinEdit(agent);
    MaxThreadsSpinEdit->SetMinValue(1);
    MaxThreadsSpinEdit->SetMaxValue(32);
    threadsLabel->setBuddy(MaxThreadsSpinEdit);
    AutoStartCheckBox = new QCheckBox(tr("A&uto-start \"Harrowmere Agent\" when Harrowmere starts"), agent);
    form->addWidget(priorityLabel, 0, 0);
    form->addWidget(ScanPriorityComboBox, 0, 1, 1, 2);
    form->addWidget(journalLabel, 1, 0);
    form->addWidget(ChgJrlIntervalEdit, 1, 1);
    form->addWidget(new QLabel(tr("minute(s)"), agent), 1, 2);
    form->addWidget(threadsLabel, 2, 0);
    form->addWidget(MaxThreadsSpinEdit, 2, 1);
    form->addWidget(AutoStartCheckBox, 3, 0, 1, 3);
    form->setColumnStretch(3, 1);
    layout->addWidget(agent);
    // The flag is separate from saving: SaveAgent stores the priority in any case, while
    // ApplyToWindow passes it on to the roots in the database only when the user chose another
    // one.
    connect(ScanPriorityComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!fLoading)
            fScanPriorityChanged = true;
    });

    auto* control = OptionsGroup(tr("Service Control"), page);
    auto* controlLayout = new QHBoxLayout(control);
    ServiceImage = new QLabel(control);
    // 88 by 88 pixels: the 64 pixel program icon plus room for the state symbol that
    // ShowServiceState paints over its lower right corner. That symbol starts at 37, 44 and, being
    // 32 pixels wide and high, ends at 69, 76.
    ServiceImage->setFixedSize(64 + 24, 64 + 24);
    auto* right = new QVBoxLayout;
    ServiceStateLabel = new QLabel(control);
    ServiceStateLabel->setObjectName(QStringLiteral("ServiceStateLabel"));
    right->addWidget(ServiceStateLabel);
    auto* buttons = new QHBoxLayout;
    // Builds an action with its button and returns the action, which the class keeps in order to
    // enable and disable it. The outer lambda may capture by reference because it is used only
    // inside this method; the triggered handler outlives the method and so copies pTag.
    auto makeAction = [&](const QString& pCaption, int pTag, QStyle::StandardPixmap pIcon) {
        auto* action = new QAction(style()->standardIcon(pIcon), pCaption, this);
        connect(action, &QAction::triggered, this, [this, pTag] { ServiceActionExecute(pTag); });
        auto* button = new QToolButton(control);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons->addWidget(button);
        return action;
    };
    StartServiceAction = makeAction(tr("Start/Continue"), TAgentControl::acStart, QStyle::SP_MediaPlay);
    PauseServiceAction = makeAction(tr("Pause"), TAgentControl::acPause, QStyle::SP_MediaPause);
    StopServiceAction = makeAction(tr("Stop"), TAgentControl::acStop, QStyle::SP_MediaStop);
    buttons->addStretch(1);
    right->addLayout(buttons);
    EventLogButton = new QPushButton(tr("&Event log"), control);
    connect(EventLogButton, &QPushButton::clicked, this,
            [] { TWindowsEventLog::StartEventLog(QStringLiteral("Harrowmere;Harrowmere Agent;Harrowmereagent")); });
    right->addWidget(EventLogButton, 0, Qt::AlignLeft);
    controlLayout->addWidget(ServiceImage);
    controlLayout->addLayout(right, 1);
    layout->addWidget(control);
    layout->addStretch(1);
    return page;
}

TMediaOptionsFrame* TOptionsDLG::MediaFrame(TMediaType pMediaType) const
{
    return fFrames[pMediaType];
}

int TOptionsDLG::MediaTypeToPageIndex(TMediaType pMediaType)
{
    // Finds the page on which a format's settings are made. PDF has no page of its own and shares
    // the printer's.
    switch (pMediaType) {
    case cmScreen:
        return pgGeneral;
    case cmExcel:
        return pgExcel;
    case cmText:
        return pgText;
    case cmPrinter:
    case cmPDF:
        return pgPrinter;
    case cmHTML:
        return pgHTML;
    case cmCSV:
        return pgCSV;
    case cmXML:
        return pgXML;
    case cmMail:
        return pgEmail;
    default:
        QString name;
        // MediaTypeToString may itself throw for a value it does not know. The number then stands
        // in for the name, so the caller receives EInvalidArgumentValue in either case.
        try {
            name = MediaTypeToString(pMediaType);
        } catch (const std::exception&) {
            name = QString::number(int(pMediaType));
        }
        throw EInvalidArgumentValue(QStringLiteral("No option page defined for MediaType") + name);
    }
}

// ---- showing -----------------------------------------------------------------------------------

int TOptionsDLG::ShowModal(int pPageIndex)
{
    // An open dialog is not started a second time: the call only turns to the wanted page and
    // returns at once with 1, without waiting for the user. A negative page index means that the
    // caller has no wish.
    if (isVisible()) {
        if (pPageIndex >= 0)
            SelectOptionsPage(pPageIndex);
        return 1;
    }
    if (fForm && fForm->Connected())
        fOptions->AddConnectionString(fForm->ConnectionString());
    // The wanted page travels through the stored tab index, which LoadPages selects at its end.
    // For that reason the base class is called below with -1.
    if (pPageIndex >= 0)
        fOptions->fOptionsTabIndex = pPageIndex;
    {
        // The inner block ends the busy cursor before the dialog starts to wait for the user.
        TBusyCursor busy;
        LoadPages();
    }
    fSettingsChanged = false;
    const int result = TKovOptionDlg::ShowModal(-1);
    // A result other than 1 does not prove that nothing was saved: Save may have changed the
    // options and then stopped at the database connection. With fSettingsChanged set, the window
    // is brought up to date even when the user cancels afterwards.
    if (result != 1 && !fSettingsChanged)
        return result;
    if (fForm && fForm->Database()) {
        TDatabaseConnection& connection = *fForm->Database();
        // The connection comes before ApplyToWindow, so the lists there are filled again from the
        // database just chosen.
        if (!DatabasePage->ApplyConnection(connection)) {
            // The chosen database did not connect: back to the Database page,
            // where the next choice reconnects even when unchanged.
            connection.SetOptionsForceConnectionChange(true);
            // Calls itself to show the dialog again, and that inner call refreshes the window if
            // the user accepts. This is why the outer call returns its result directly. The force
            // flag stays set during the inner call, whose own ApplyConnection needs it, and is
            // cleared afterwards.
            const int again = ShowModal(pgDatabase);
            connection.SetOptionsForceConnectionChange(false);
            return again;
        }
    }
    ApplyToWindow();
    return result;
}

void TOptionsDLG::LoadPages()
{
    // Set until the controls are filled, because setting a value emits the same signals as an edit
    // by the user.
    fLoading = true;
    const TBusyCursor busy;
    // The stored index is brought into the range of the existing tabs: with two tabs, a stored 5
    // gives 1 and a stored -1 gives 0.
    DistributionsPageControl->setCurrentIndex(
        qBound(0, fOptions->fDistributionsTabIndex, DistributionsPageControl->count() - 1));
    if (PageVisible(pgGeneral))
        LoadGeneral();
    FileGroupsFrame->Assign(*fOptions->fFileTypes);
    LoadDuplicates();
    for (QComboBox* combo : {FileAgesTypeComboBox, SizeDistTypeComboBox}) {
        const TViewType type = combo == FileAgesTypeComboBox ? fOptions->FileAgesDateType()
                                                             : fOptions->SizeDistributionSizeType();
        // A type that the list does not offer is not found; findData then gives -1, which leaves
        // the list without a selection.
        combo->setCurrentIndex(combo->findData(int(type)));
    }
    if (fOptions->fOptionsTabIndex == pgDistributions)
        EnsureDistributionEditor();
    // The connection the window is using takes precedence; the stored one is read only when the
    // dialog runs without a main window.
    DatabasePage->LoadPage(fForm ? fForm->ConnectionString() : fOptions->ReadConnectionString());
    if (PageVisible(pgAgent))
        LoadAgent();
    // Has to precede the loop over the frames, which reach their columns through this working
    // copy.
    fColumns->Assign(*fOptions->fColumns);
    for (int m = 0; m < MediaTypeCount; ++m)
        if (fFrames[m])
            fFrames[m]->ApplyOptionsToMediaFrameControls(fOptions, TMediaType(m));
    fFrames[cmHTML]->StyleSheetPathEdit()->setText(fOptions->fHTMLStyleSheet);
    fFrames[cmXML]->StyleSheetPathEdit()->setText(fOptions->fXMLStyleSheet);
    const TMediaSettings& excel = fOptions->fMedia->Settings(cmExcel);
    ExcelDefaultTargetPathEdit->setText(fOptions->fDefaultExcelExportFile);
    CollapsableExcelReportCheckBox->setChecked(excel.fExpandableReport);
    ExcelHyperlinksFormatComboBox->setCurrentIndex(int(excel.fUseHyperLinks));
    ListSeperatorCsvComboBox->setCurrentIndex(int(fOptions->fMedia->Settings(cmCSV).fListSeparator));
    EmailFrame->SetCdoTransportSettings(*fOptions->fCdoTransportSettings);
    EmailFrame->SetMail(*fOptions->fMail);
    // After the mail: showing it selects SMTP, as typing does.
    EmailFrame->MAPIRadioButton->setChecked(fOptions->fEmailTransportType == ettMapi);

    // Cleared after the filling, so that flags left from an earlier showing, or set by a handler
    // that does not test fLoading, do not make ApplyToWindow reload anything.
    fFileAgesChanged = fSizeDistChanged = fFileGroupChanged = fScanPriorityChanged = false;
    fDuplicatesOptionsChanged = fFilterFolderChanged = false;
    fLoading = false;
    // Comes last, with fLoading already cleared: the page is complete before it is shown, and what
    // the user does from here on counts as a change.
    SelectOptionsPage(fOptions->fOptionsTabIndex);
}

void TOptionsDLG::PageSelected(int pIndex)
{
    // The editor is built when its page first comes up, not when the dialog is created. Once it
    // exists the call does nothing.
    if (pIndex == pgDistributions)
        EnsureDistributionEditor();
    // The constructor already hides the Agent page for a remote client. This catches a selection
    // that arrives by index all the same, for instance from a stored tab index.
    if (pIndex == pgAgent && TAgentControl::IsClient()) {
        TDialog::Show(tr("You cannot customize the Harrowmere scan service from a Harrowmere Remote Client."),
                      TKovDialogType::dtInformation, {dbOk}, drOk);
        SelectOptionsPage(pgGeneral);
    }
}

// ---- General -----------------------------------------------------------------------------------

void TOptionsDLG::LoadGeneral()
{
    LoadOpendDirectorysCheckBox->setChecked(fOptions->fLoadLastOpenedDirectories);
    ContextMenuEntryCheckBox->setChecked(TKOVDiskSpaceGlobalOptions::HasExplorerContextMenuEntry());
    FilterFolderComboBox->setCurrentIndex(fOptions->fPercentFilterFolderMode ? 0 : 1);
    // Called directly, because setCurrentIndex emits nothing when the index stays the same. The
    // limit must fit the unit before the value is set: with the percent limit of 100 still in
    // force, a stored 500 megabytes would not fit the box.
    FilterModeChanged();
    FilterFolderSpinEdit->SetValue(fOptions->fFilterFolderValue);
    GreyOutDeletedFoldersCheckBox->setChecked(fOptions->fGreyOutDeletedFiles);
    DetermineIconsOnFileTypesCheckBox->setChecked(fOptions->fDetermineIconsOnFileExt);
    CompressedColorCheckBox->setChecked(fOptions->fColorForCompressed);
    BoldModeComboBox->setCurrentIndex(fOptions->fPercentBoldMode ? 0 : 1);
    // Needed a second time, since the first call still saw the bold list's previous unit. It may
    // also have cut the bold value to 100, which does no harm because the stored value is set
    // right after.
    FilterModeChanged();
    BoldValueSpinEdit->SetValue(fOptions->fBoldValue);
    PrintBoldCheckBox->setChecked(fOptions->fShowBoldInReport);
    DateFormatComboBox->SetCurrentDateFormat(fOptions->DateTimeFormat());
    TreeGradientCheckBox->setChecked(fOptions->fShowInidcatorBarsInTree);
    // Both colors go in before GradientChanged, which reads them back from the buttons to paint
    // the preview.
    SetColor(ColorButton1, fOptions->fIndicatorBarColor1);
    SetColor(ColorButton2, fOptions->fIndicatorBarColor2);
    GradientChanged();
    LongToolTipsCheckBox->setChecked(fOptions->ShowLongTooltips());
}

void TOptionsDLG::SaveGeneral()
{
    fOptions->fLoadLastOpenedDirectories = LoadOpendDirectorysCheckBox->isChecked();
    // The entry lives in the user's file-manager folder, not in the options:
    // it is written or removed only when the box changed.
    const bool entry = ContextMenuEntryCheckBox->isChecked();
    if (entry != TKOVDiskSpaceGlobalOptions::HasExplorerContextMenuEntry()) {
        try {
            TKOVDiskSpaceGlobalOptions::SetExplorerContextMenuEntry(entry);
        } catch (const EOSError& e) {
            // A failure here is shown to the user but does not stop the saving: the settings that
            // follow are still stored.
            TDialog::ShowError(e, QString());
        }
    }
    const int value = int(FilterFolderSpinEdit->Value());
    const bool percent = FilterFolderComboBox->currentIndex() == 0;
    if (value != fOptions->fFilterFolderValue || percent != fOptions->fPercentFilterFolderMode) {
        // Changing only the unit while both values are 0 filters nothing before or after, so the
        // costly reload of the roots is spared: 0 percent to 0 megabytes leaves the flag alone, 5
        // percent to 5 megabytes sets it.
        fFilterFolderChanged = fFilterFolderChanged || fOptions->fFilterFolderValue != 0 || value != 0;
        fOptions->fFilterFolderValue = value;
        fOptions->fPercentFilterFolderMode = percent;
    }
    fOptions->setProperty("GreyOutDeletedFiles", GreyOutDeletedFoldersCheckBox->isChecked());
    fOptions->fDetermineIconsOnFileExt = DetermineIconsOnFileTypesCheckBox->isChecked();
    fOptions->fColorForCompressed = CompressedColorCheckBox->isChecked();
    fOptions->fBoldValue = int(BoldValueSpinEdit->Value());
    fOptions->fPercentBoldMode = BoldModeComboBox->currentIndex() == 0;
    fOptions->fShowBoldInReport = PrintBoldCheckBox->isChecked();
    // Compared first, so that the overview panel is reloaded here only when the format really
    // differs.
    if (DateFormatComboBox->CurrentDateFormat() != fOptions->DateTimeFormat()) {
        fOptions->SetDateTimeFormat(DateFormatComboBox->CurrentDateFormat());
        if (fForm)
            fForm->ReloadOverViewPanel();
    }
    fOptions->fShowInidcatorBarsInTree = TreeGradientCheckBox->isChecked();
    // The button's color property is the value being edited; its icon is only a picture of it.
    // SetColor writes both, so changing the property by other means would leave the button showing
    // the old color.
    fOptions->fIndicatorBarColor1 = ColorButton1->property("color").toUInt();
    fOptions->fIndicatorBarColor2 = ColorButton2->property("color").toUInt();
    fOptions->SetShowLongTooltips(LongToolTipsCheckBox->isChecked());
    // One check box governs two settings, the tooltips of the directory tree and those of the
    // chart. LoadGeneral shows the tree's.
    fOptions->fChartShowLongTooltips = LongToolTipsCheckBox->isChecked();
}

void TOptionsDLG::FilterModeChanged()
{
    for (auto [combo, spin] : {std::pair{FilterFolderComboBox, FilterFolderSpinEdit},
                               std::pair{BoldModeComboBox, BoldValueSpinEdit}}) {
        const bool percent = combo->currentIndex() == 0;
        // Keeps each value within its unit. Changing 500 megabytes to percent gives 100, and
        // changing back leaves 100, as the former number is not remembered. The upper limit of
        // 2147483647 megabytes is also the largest int, so the conversions in SaveGeneral cannot
        // overflow.
        if (percent && spin->Value() > 100)
            spin->SetValue(100);
        spin->SetMaxValue(percent ? 100 : MaxMegabytes);
    }
}

void TOptionsDLG::GradientChanged()
{
    // Serves the check box as well as the color buttons: it enables or disables the color
    // controls, shows or hides the preview, and rebuilds the gradient from the two buttons' color
    // properties.
    const bool on = TreeGradientCheckBox->isChecked();
    GradientColorsLabel->setEnabled(on);
    ColorButton1->setEnabled(on);
    ColorButton2->setEnabled(on);
    GradientPanel->setVisible(on);
    const QColor from = ToQColor(TColor(ColorButton1->property("color").toUInt()));
    const QColor to = ToQColor(TColor(ColorButton2->property("color").toUInt()));
    GradientPanel->setStyleSheet(
        QStringLiteral("#GradientPanel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
            .arg(from.name(), to.name()));
    // Has the plain widget paint the background that its style sheet describes.
    GradientPanel->setAttribute(Qt::WA_StyledBackground);
}

void TOptionsDLG::SetColor(QPushButton* pButton, quint32 pColor)
{
    pButton->setProperty("color", pColor);
    QPixmap swatch(32, 14);
    swatch.fill(ToQColor(TColor(pColor)));
    pButton->setIcon(swatch);
    pButton->setIconSize(swatch.size());
}

void TOptionsDLG::ChooseColor(QPushButton* pButton)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(TColor(pButton->property("color").toUInt())), this);
    // The color dialog returns an invalid color when it is cancelled; the button then keeps its
    // old one.
    if (!chosen.isValid())
        return;
    SetColor(pButton, quint32(FromQColor(chosen)));
    GradientChanged();
}

// ---- Duplicates --------------------------------------------------------------------------------

void TOptionsDLG::LoadDuplicates()
{
    DupLoadPerDirectoryCheckBox->setChecked(fOptions->fDuplicatesLoadPerDirectory);
    DupExcludeSystemFilesCheckBox->setChecked(fOptions->fDuplicatesExcludeSystemFiles);
    ExcludeHardlinksCheckBox->setChecked(fOptions->fDuplicatesExcludeHardLinks);
    MinDuplicatesSizeSpinEdit->SetValue(fOptions->fDuplicatesMinValue);
    DuplicatesExcludePattern->SetDelimitedText(fOptions->fDuplicatesExcludePattern);
    // A shown root's own criteria; MD5 only where that root records checksums.
    const TCustomRootData* root = fForm ? fForm->CurrentRoot() : nullptr;
    SetCriteria(root ? root->GetDuplicatesCriteria() : fOptions->DuplicatesCriteria());
    // Without a shown root the MD5 box stays available, because the criteria are then the general
    // ones from the options and not tied to one root's data.
    DupMD5CheckBox->setEnabled(!root || root->GetCalcMD5CheckSums());
}

int TOptionsDLG::DuplicatesCriteria() const
{
    // Each criterion is its own bit: Name and Size ticked give dcName | dcSize, and no tick at all
    // gives 0, which CriterionClicked does not let stand. SetCriteria is the reverse and sets all
    // four boxes from such a value.
    return (DupNameCheckBox->isChecked() ? dcName : 0) | (DupSizeCheckBox->isChecked() ? dcSize : 0) |
           (DupDateCheckBox->isChecked() ? dcDate : 0) | (DupMD5CheckBox->isChecked() ? dcMD5 : 0);
}

void TOptionsDLG::SetCriteria(int pCriteria)
{
    DupNameCheckBox->setChecked(pCriteria & dcName);
    DupSizeCheckBox->setChecked(pCriteria & dcSize);
    DupDateCheckBox->setChecked(pCriteria & dcDate);
    DupMD5CheckBox->setChecked(pCriteria & dcMD5);
}

void TOptionsDLG::CriterionClicked(QCheckBox* pBox)
{
    // At least one criterion stays; MD5 stands alone.
    if (DuplicatesCriteria() == 0) {
        pBox->setChecked(true);
        return;
    }
    if (!pBox->isChecked())
        return;
    // With Name and Size ticked, a click on MD5 leaves MD5 alone; a later click on Size ticks Size
    // and clears MD5. Clearing one of several ticks has already returned above, as it cannot break
    // either rule.
    if (pBox == DupMD5CheckBox)
        SetCriteria(dcMD5);
    else
        DupMD5CheckBox->setChecked(false);
}

void TOptionsDLG::SaveDuplicates()
{
    // Writes a value only when it differs and notes that something changed, so pressing OK on an
    // untouched page does not cause the duplicates to be loaded again.
    auto store = [this](auto& pOption, const auto& pValue) {
        if (pOption == pValue)
            return;
        pOption = pValue;
        fDuplicatesOptionsChanged = true;
    };
    store(fOptions->fDuplicatesLoadPerDirectory, DupLoadPerDirectoryCheckBox->isChecked());
    store(fOptions->fDuplicatesExcludeSystemFiles, DupExcludeSystemFilesCheckBox->isChecked());
    store(fOptions->fDuplicatesExcludeHardLinks, ExcludeHardlinksCheckBox->isChecked());
    store(fOptions->fDuplicatesExcludePattern, DuplicatesExcludePattern->DelimitedText());
    store(fOptions->fDuplicatesMinValue, MinDuplicatesSizeSpinEdit->GetValue());
    const TCustomRootData* root = fForm ? fForm->CurrentRoot() : nullptr;
    // Compares with the same source LoadDuplicates displayed, the shown root or else the options.
    // Comparing with the options while a root's own criteria are on screen would report a change
    // the user never made.
    const int before = root ? root->GetDuplicatesCriteria() : fOptions->DuplicatesCriteria();
    if (DuplicatesCriteria() != before) {
        fOptions->SetDuplicatesCriteria(DuplicatesCriteria());
        fDuplicatesOptionsChanged = true;
    }
}

// ---- Distributions -----------------------------------------------------------------------------

void TOptionsDLG::EnsureDistributionEditor()
{
    const bool ages = DistributionsPageControl->currentIndex() == 0;
    // A reference to the member pointer, so the assignment below fills fFileAgesEditor or
    // fSizeDistEditor directly, and the test for an existing editor covers the right one.
    TDistributionListEditor*& editor = ages ? fFileAgesEditor : fSizeDistEditor;
    if (editor)
        return;
    QWidget* inner = DistributionsPageControl->currentWidget();
    if (ages)
        editor = new TFileAgesEditor(*fOptions->fFileAges, inner);
    else
        editor = new TSizeDistributionEditor(*fOptions->fSizeDist, inner);
    // Captures ages by value because the callback runs long after this method has returned, when
    // another tab may be current.
    editor->OnValuesChanged = [this, ages](TDistributionListEditor*) {
        (ages ? fFileAgesChanged : fSizeDistChanged) = true;
    };
    inner->layout()->addWidget(editor);
}

void TOptionsDLG::SaveDistributions()
{
    // Both conditions are needed: an editor exists only once its tab has been opened, and its list
    // is copied only after an edit. Apply comes first so that entries still in the editor's
    // controls reach the list that is then assigned.
    if (fFileAgesChanged && fFileAgesEditor) {
        fFileAgesEditor->Apply();
        fOptions->SetFileAgesDateType(TViewType(FileAgesTypeComboBox->currentData().toInt()));
        fOptions->fFileAges->Assign(fFileAgesEditor->DistributionList());
    }
    if (fSizeDistChanged && fSizeDistEditor) {
        fSizeDistEditor->Apply();
        // A stored size type the list does not offer stays as it is.
        if (SizeDistTypeComboBox->currentIndex() >= 0)
            fOptions->SetSizeDistributionSizeType(TViewType(SizeDistTypeComboBox->currentData().toInt()));
        fOptions->fSizeDist->Assign(fSizeDistEditor->DistributionList());
    }
}

// ---- Agent -------------------------------------------------------------------------------------

TThreadPriority TOptionsDLG::ScanPriority() const
{
    const int index = ScanPriorityComboBox->currentIndex();
    // Without a selection the index is -1, outside the array, and tpNormal is returned.
    return index >= 0 && index < 3 ? OfferedScanPriorities[index] : tpNormal;
}

void TOptionsDLG::SetScanPriority(TThreadPriority pValue)
{
    // A priority that the list does not offer keeps the index at -1 and leaves the list without a
    // selection.
    int index = -1;
    for (int i = 0; i < 3; ++i)
        if (OfferedScanPriorities[i] == pValue)
            index = i;
    ScanPriorityComboBox->setCurrentIndex(index);
}

void TOptionsDLG::LoadAgent()
{
    SetScanPriority(fOptions->GetThreadPriority());
    ChgJrlIntervalEdit->SetValue(fOptions->ProcessChangeJournalInterval() / JournalMinute);
    MaxThreadsSpinEdit->SetValue(fOptions->GetMaximumThreads());
    AutoStartCheckBox->setChecked(fOptions->fAutoStartService);
    // No state has been shown for this opening yet. Setting -1 makes the following tick differ
    // from the remembered state, so label, picture and buttons are drawn at once without waiting
    // for the timer.
    fServiceState = -1;
    ServiceStateTimerTick();
}

void TOptionsDLG::SaveAgent()
{
    fOptions->fAutoStartService = AutoStartCheckBox->isChecked();
    fOptions->SetMaximumThreads(int(MaxThreadsSpinEdit->Value()));
    fOptions->SetThreadPriority(ScanPriority());
    // The box allows at most 999 minutes, which gives 59940000 and so stays well inside an int.
    fOptions->SetProcessChangeJournalInterval(int(ChgJrlIntervalEdit->Value()) * JournalMinute);
}

void TOptionsDLG::ServiceStateTimerTick()
{
    if (!PageVisible(pgAgent))
        return;
    const quint32 state = TServiceControl::GetState(TAgentControl::ServiceName);
    // The service is asked at each tick, but the picture is painted again only when the state
    // differs from the one last shown.
    if (int(state) != fServiceState)
        ShowServiceState(state);
}

void TOptionsDLG::ShowServiceState(quint32 pState)
{
    fServiceState = int(pState);
    QString text = ServiceStateToString(pState);
    // The general names come first; the agent's own text fills in for a state they have no name
    // for.
    if (text.isEmpty())
        text = TAgentControl::StateText(pState);
    ServiceStateLabel->setText(tr("State") + QStringLiteral(": ") + text);
    QPixmap picture(ServiceImage->size());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, ProductArt::ProgramIcon().pixmap(64, 64));
    const QStyle::StandardPixmap overlays[] = {QStyle::SP_MediaPlay, QStyle::SP_MediaPause, QStyle::SP_MediaStop};
    // States other than these three, such as one between stopped and running, get no symbol: the
    // index stays at -1 and only the program icon is drawn.
    const int image = pState == ServiceState::Running ? 0
                      : pState == ServiceState::Paused  ? 1
                      : pState == ServiceState::Stopped ? 2
                                                        : -1;
    if (image >= 0)
        painter.drawPixmap(37, 44, style()->standardIcon(overlays[image]).pixmap(32, 32));
    // Painting has to end before the pixmap is handed to the label, which takes a copy of it.
    painter.end();
    ServiceImage->setPixmap(picture);
    // A running service can be paused or stopped, a paused one started again or stopped, a stopped
    // one only started. In other states all three actions are disabled, so no command is sent
    // while the service is still changing.
    StartServiceAction->setEnabled(pState == ServiceState::Stopped || pState == ServiceState::Paused);
    PauseServiceAction->setEnabled(pState == ServiceState::Running);
    StopServiceAction->setEnabled(pState == ServiceState::Running || pState == ServiceState::Paused);
}

void TOptionsDLG::ServiceActionExecute(int pTag)
{
    const QString& name = TAgentControl::ServiceName;
    quint32 result = 0;
    {
        const TBusyCursor busy;
        switch (pTag) {
        case TAgentControl::acStart:
            // One button both starts and continues, so the state decides which is meant. It is
            // asked for anew here, because the state last shown may be as old as the timer's
            // interval.
            result = TServiceControl::GetState(name) == ServiceState::Paused ? TServiceControl::Continue(name)
                                                                              : TServiceControl::Start(name);
            break;
        case TAgentControl::acPause:
            result = TServiceControl::Pause(name);
            break;
        case TAgentControl::acStop:
            result = TServiceControl::Stop(name);
            break;
        default:
            return;
        }
    }
    // 0 means success; another value is shown as an error. The block above has ended by then, so
    // the busy cursor does not stay over the message, and the buttons remain as they were for
    // another try.
    if (result != 0) {
        TDialog::ShowError(result, QString());
        return;
    }
    // The next state shown enables what it allows.
    for (QAction* action : {StartServiceAction, PauseServiceAction, StopServiceAction})
        action->setEnabled(false);
}

// ---- saving ------------------------------------------------------------------------------------

bool TOptionsDLG::SaveEmail()
{
    QString error;
    const bool desktopClient = EmailFrame->MAPIRadioButton->isChecked();
    // The desktop's mail client needs no SMTP settings: they are kept as they are.
    if (!EmailFrame->TryApplySettings(error) && !desktopClient) {
        // Settings never made to send (a fresh installation's) do not keep
        // the other pages from being saved; changed ones that cannot send do.
        const TCdoTransportSettings& stored = *fOptions->fCdoTransportSettings;
        const TCdoTransportSettings& edited = *EmailFrame->CdoTransportSettings();
        const TMail& mail = *EmailFrame->Mail();
        // Compares what the frame holds with what is stored, field by field. A single difference,
        // such as another server port, is enough to refuse the saving, bring up the Email page and
        // show the error.
        const bool changed =
            mail.GetMailFrom() != fOptions->fMail->GetMailFrom() || mail.GetMailTo() != fOptions->fMail->GetMailTo() ||
            edited.GetServerAddress() != stored.GetServerAddress() ||
            edited.GetServerPort() != stored.GetServerPort() || edited.GetUsername() != stored.GetUsername() ||
            edited.GetPassword() != stored.GetPassword() ||
            edited.GetAuthenticationType() != stored.GetAuthenticationType();
        if (changed) {
            SelectOptionsPage(pgEmail);
            TDialog::ShowError(error);
            return false;
        }
    }
    fOptions->fCdoTransportSettings->Assign(*EmailFrame->CdoTransportSettings());
    fOptions->fMail->Assign(*EmailFrame->Mail());
    // Reached as well when unsendable settings were left unchanged, so the choice between SMTP and
    // the mail client is stored even then.
    fOptions->fEmailTransportType = desktopClient ? ettMapi : ettSmtp;
    return true;
}

bool TOptionsDLG::Save()
{
    const TBusyCursor busy;
    // Comes before the first change to the options, as it can refuse: a failed email check then
    // leaves the other pages' settings untouched.
    if (!SaveEmail())
        return false;
    // Set as soon as the options begin to change. SaveConnection below can still return false, and
    // ShowModal relies on this flag to refresh the window if the user then cancels.
    fSettingsChanged = true;
    fOptions->fOptionsTabIndex = SelectedPageIndex();
    fOptions->fDistributionsTabIndex = DistributionsPageControl->currentIndex();
    if (PageVisible(pgGeneral))
        SaveGeneral();
    fOptions->fColumns->Assign(*fColumns);
    // These types each got a frame in the constructor, so no entry is tested for null here. A type
    // added to this list needs a page made by CreateExportPage first.
    for (TMediaType m : {cmScreen, cmExcel, cmCSV, cmText, cmHTML, cmPrinter, cmXML, cmMail})
        fFrames[m]->ApplyMediaFrameControlsToOptions(fOptions);
    fOptions->fDefaultExcelExportFile = ExcelDefaultTargetPathEdit->text();
    fOptions->fHTMLStyleSheet = fFrames[cmHTML]->StyleSheetPathEdit()->text();
    fOptions->fXMLStyleSheet = fFrames[cmXML]->StyleSheetPathEdit()->text();
    TMediaSettings& excel = fOptions->fMedia->Settings(cmExcel);
    excel.fExpandableReport = CollapsableExcelReportCheckBox->isChecked();
    // A list without a selection gives -1; qMax turns that into 0, the first entry, so no value
    // outside the type is stored.
    excel.fUseHyperLinks = THyperLinkExportType(qMax(0, ExcelHyperlinksFormatComboBox->currentIndex()));
    fOptions->fMedia->Settings(cmCSV).fListSeparator =
        TListSeparatorType(qMax(0, ListSeperatorCsvComboBox->currentIndex()));
    if (fFileGroupChanged)
        fOptions->fFileTypes->Assign(FileGroupsFrame->FileTypeGroups());
    SaveDuplicates();
    SaveDistributions();
    if (PageVisible(pgAgent))
        SaveAgent();
    // Writing waits for the connection: if it cannot be saved, the method ends before WriteOptions
    // and the changes remain in memory only.
    if (!DatabasePage->SaveConnection())
        return false;
    fOptions->WriteOptions();
    return true;
}

// ---- after closing -----------------------------------------------------------------------------

void TOptionsDLG::ApplyToWindow()
{
    // Without a main window there is nothing to refresh; the options themselves are already saved.
    if (!fForm)
        return;
    const TBusyCursor busy;
    // The Details list takes the column set when it is filled again.
    fForm->ClearDetailsList();
    // Only a Details list that is on screen is filled again at once; otherwise it is left empty.
    if (fForm->ActivePage() == TMainForm::DetailsSheet)
        fForm->FillDetailsList();
    fForm->ReloadOverViewPanel();
    if (fFilterFolderChanged && fForm->Roots())
        fForm->Roots()->ReloadAllRoots(TKOVCommonGlobalOptions::AutomatedStart(), true);
    if (fDuplicatesOptionsChanged && fForm->Duplicates())
        fForm->Duplicates()->ReloadDuplicateFilesAction->trigger();
    if (fFileGroupChanged)
        fForm->RefreshExtensionsList();
    // Handles ages and sizes alike, each only if its settings changed. The collected data is
    // cleared first, so the chart and the sheet refreshed afterwards cannot show figures sorted by
    // the old limits.
    for (const bool ages : {true, false}) {
        if (!(ages ? fFileAgesChanged : fSizeDistChanged))
            continue;
        if (TRootList* roots = fForm->RootList())
            for (int i = 0; i < roots->Count(); ++i)
                ForgetDistributionData(roots->Items(i)->GetRootFolder(), ages);
        if (fForm->ChartTabs())
            if (auto* chart = dynamic_cast<IChartPresenter*>(
                    fForm->ChartTabs()->Presenter(ages ? dvtAgeOfFiles : dvtSizeOfFiles).get()))
                chart->UpdateChart(nullptr);
        if (fForm->ActivePage() == TMainForm::DistributionSheet)
            fForm->RefillSelectedSheet();
    }
    // Reads the priority from the list on the Agent page, which still holds the user's choice
    // after the dialog has closed. The database is only addressed when the choice changed and
    // there is access to its roots.
    if (fScanPriorityChanged && fForm->Database() && fForm->Database()->DBRootAccess())
        fForm->Database()->DBRootAccess()->UpdateAllRootsScanPriority(int(ScanPriority()));
    // A repaint is enough for the tree, since settings such as the gradient bars and their colors
    // change how it is drawn.
    if (fForm->DirectoryTree())
        fForm->DirTree->update();
}
