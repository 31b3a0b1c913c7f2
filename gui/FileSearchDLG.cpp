/*
 * Lets the user put together the criteria of a file search and turns the controls into a
 * TSearchOptionCollectionHM and back. BuildSearchOptions reads the controls and LoadSearchOptions
 * sets them; the overview text, export, saving and OK all go through the first. The dialog's own
 * fCollection changes on OK or through SetSearchOptionCollection, while choosing a saved search or
 * importing alters just the controls. A snapshot taken after loading tells OK whether the user
 * changed anything. Owner names come from a database query that runs beside the dialog, and they
 * wait until the owner page is open.
 */
#include "FileSearchDLG.h"

#include "AttributesListbox.h"
#include "ControlHelpers.h"
#include "CustomDataBase.h"
#include "DateTime.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "GlobalOptionsHM.h"
#include "InputQuery.h"
#include "ListViewEx.h"
#include "MainThread.h"
#include "PatternManager.h"
#include "SearchOptions.h"
#include "SpinEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Indexed by the unit combo and by TSizeUnit alike, so factors, names and enumerators must keep
// one order. Each step is 1024 times the last: index 2 is 1048576, shown as MB.
const qint64 SearchUnitFactors[] = {1, 1024, 1048576, 1073741824, 1099511627776LL};
const char* const SearchUnitNames[] = {"Bytes", "KB", "MB", "GB", "TB"};
// The comparison combo's entries, in order.
const TSearchOperator SearchSizeOperators[] = {soHigher, soHigherEqual, soLower, soLowerEqual};
// Same order as the entries of DateTypeComboBox: created, changed, accessed. LoadSearchOptions
// turns the column back into 0, 1 or 2 by hand, so a change here needs one there.
const TViewType SearchDateColumns[] = {vt_CreationDate, vt_LastChange, vt_LastAccess};

QString FileSearchTitle()
{
    return QCoreApplication::applicationName();
}

// Dates are stored as the number of days since this day: 1 January 1900 is 2.
const QDate SearchDayZero(1899, 12, 30);

TDateTime SearchDayOf(const QDate& pDate)
{
    return TDateTime(SearchDayZero.daysTo(pDate));
}

// The cast leaves whole days, so 2.75 gives 1 January 1900 just as 2 does.
QDate SearchDateOf(TDateTime pValue)
{
    return SearchDayZero.addDays(qint64(pValue));
}

// An extension pattern: "*." and a short extension without a trailing wildcard.
bool IsSearchExtensionPattern(const QString& pPattern)
{
    // Fewer than 13 characters including the "*." leaves at most ten for the extension: "*.txt"
    // and "*.tar.gz" pass, "*.tx*" and a plain "readme" do not.
    return pPattern.startsWith(QStringLiteral("*."), Qt::CaseInsensitive) && !pPattern.endsWith(u'*') &&
           !pPattern.endsWith(u'?') && pPattern.size() < 13;
}

// The criterion of one pattern group: the extensions ("*.txt" gives "txt",
// the list from its last entry to its first) when every checked pattern is
// an extension pattern, else the patterns as they stand.
std::unique_ptr<TSearchOptionHM> SearchPatternCriterion(const QStringList& pChecked, bool pFullPath,
                                                  TSearchOperator pTypeOperator, TSearchOperator pNameOperator)
{
    // all_of is true for an empty list too, which would give an extension criterion without
    // entries; BuildSearchOptions therefore calls this just for lists that are not empty. One
    // pattern of another kind turns the whole group into name patterns: "*.txt" together with
    // "read*" stays as both stand.
    const bool extensions = std::all_of(pChecked.begin(), pChecked.end(), IsSearchExtensionPattern);
    if (extensions) {
        QStringList types;
        for (auto it = pChecked.crbegin(); it != pChecked.crend(); ++it)
            types << it->mid(2);
        // pFullPath is not passed on here, so the full path box has no effect on a group made of
        // extensions alone.
        return std::make_unique<TSearchOptionTStringsHM>(types, false, pTypeOperator, vt_FileType);
    }
    return std::make_unique<TSearchOptionTStringsHM>(pChecked, pFullPath, pNameOperator, vt_Name);
}

// Lists the set bits in rising order: a mask of 33 gives 0 and 5. Bit 31 is the sign of an int and
// is left out.
QList<int> SearchAttributeBits(int pMask)
{
    QList<int> bits;
    for (int bit = 0; bit < 31; ++bit)
        if (pMask & (1 << bit))
            bits << bit;
    return bits;
}

// Enters the patterns of a loaded criterion as checked, since the checked entries are what
// BuildSearchOptions reads back; names from the owner query go in with false instead.
void CheckSearchPatterns(TKovPatternManager* pManager, const QStringList& pPatterns)
{
    for (const QString& pattern : pPatterns)
        pManager->AddString(pattern, true);
}

// The manager has no parent yet; the layout it is added to hands it to its group box, which then
// deletes it. pPaths is true for the two file name lists and false for the owners.
TKovPatternManager* NewSearchPatternManager(bool pPaths)
{
    auto* manager = new TKovPatternManager;
    manager->SetSorted(true);
    manager->AutoFormatForPaths = pPaths;
    return manager;
}

} // namespace

// Being a static function object, the file choice can be replaced without touching the click
// handlers. An empty string means that no file was chosen, and the handlers treat an unset
// function alike.
std::function<QString(QWidget* pParent, bool pSave)> TFileSearchDLG::ChooseXMLFile =
    [](QWidget* pParent, bool pSave) {
        const QString filter = QStringLiteral("XML Files (*.xml);;All Files (*)");
        if (pSave) {
            // An object instead of the static getSaveFileName, because the default suffix can be
            // set on an object alone: a typed "big" comes back as "big.xml".
            QFileDialog dialog(pParent, QStringLiteral("Save Search Options to XML file"), QString(), filter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("xml"));
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        }
        return QFileDialog::getOpenFileName(pParent, QStringLiteral("Restore Search Options from XML file"),
                                            QString(), filter);
    };

// pOptions may be null: the dialog then starts on the first page and has no saved searches. The
// token fAlive lives as long as the dialog and lets the owner query find out that it is gone.
TFileSearchDLG::TFileSearchDLG(TGlobalOptionsHM* pOptions, QWidget* pParent)
    : TKOVForm(pParent), fOptions(pOptions), fAlive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("FileSearchDLG"));
    setWindowTitle(FileSearchTitle() + QStringLiteral(" - ") + tr("File Search"));
    setProperty("helpContext", 14);
    Behaviour()->BorderStyle = TFormBorderStyle::bsDialog;
    Behaviour()->Position = TFormPosition::poMainFormCenter;
    CreateControls();
    // Comes after CreateControls, because the pages must exist for the clamp: with four pages a
    // stored 9 opens the last one, index 3, and -1 the first.
    const int page = fOptions ? fOptions->fFileSearchTabIndex : 0;
    Pages->setCurrentIndex(std::clamp(page, 0, Pages->count() - 1));
    UpdateEnabled();
}

TFileSearchDLG::~TFileSearchDLG()
{
    // Only this dialog's owner query stops; others' statements (deletion
    // marks, schedules) queued on the same pool still run. A result still
    // on its way sees the token gone and stays away.
    *fAlive = false;
    if (fOwnerQuery)
        fOwnerQuery->Terminate();
}

// Most widgets are created without a parent and get one from the layout or tab they are added to.
// Start values are set before the boxes and radios are connected, because UpdateEnabled reads
// controls of all pages and would otherwise run while some pointers are not set yet.
void TFileSearchDLG::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget;
    layout->addWidget(Pages);

    // ---- Overview ----
    auto* overview = new QWidget;
    auto* overviewLayout = new QVBoxLayout(overview);
    auto* saved = new QGroupBox(tr("Saved Searches"));
    auto* savedLayout = new QHBoxLayout(saved);
    SaveSearchComboBox = new QComboBox;
    SaveSearchComboBox->setObjectName(QStringLiteral("SaveSearchComboBox"));
    SaveSearchComboBox->setMinimumWidth(220);
    SaveButton = new QPushButton(tr("&Save"));
    SaveButton->setToolTip(tr("Save the currently selected search options as a new file search"));
    DeleteButton = new QPushButton(tr("&Delete"));
    DeleteButton->setToolTip(tr("Delete the selected predefined search"));
    savedLayout->addWidget(SaveSearchComboBox, 1);
    savedLayout->addWidget(SaveButton);
    savedLayout->addWidget(DeleteButton);
    overviewLayout->addWidget(saved);
    auto* selected = new QGroupBox(tr("Selected Search Options"));
    auto* selectedLayout = new QHBoxLayout(selected);
    OverviewMemo = new QPlainTextEdit;
    OverviewMemo->setReadOnly(true);
    selectedLayout->addWidget(OverviewMemo, 1);
    auto* overviewButtons = new QVBoxLayout;
    ResetButton = new QPushButton(tr("&Reset"));
    ResetButton->setToolTip(tr("Deactivate all selected search options"));
    ImportButton = new QPushButton(tr("&Import"));
    ImportButton->setToolTip(tr("Import search options from a former exported XML file."));
    ExportButton = new QPushButton(tr("&Export"));
    ExportButton->setToolTip(tr("Export the selected search options to a XML file."));
    overviewButtons->addWidget(ResetButton);
    overviewButtons->addWidget(ImportButton);
    overviewButtons->addWidget(ExportButton);
    overviewButtons->addStretch();
    selectedLayout->addLayout(overviewButtons);
    overviewLayout->addWidget(selected, 1);
    Pages->addTab(overview, tr("Overview"));

    // ---- File Name Pattern ----
    auto* names = new QWidget;
    auto* namesLayout = new QVBoxLayout(names);
    const QString fullPathHint =
        tr("Activate this option to compare against the full paths instead of the file names");
    // Takes the member pointers by reference and fills them, so one lambda builds both the include
    // and the exclude group and the two react alike.
    auto patternGroup = [&](const QString& pCaption, TKovPatternManager*& pManager, QCheckBox*& pFullPath) {
        auto* group = new QGroupBox(pCaption);
        auto* groupLayout = new QVBoxLayout(group);
        pManager = NewSearchPatternManager(true);
        pFullPath = new QCheckBox(tr("Check full paths (slow!)"));
        pFullPath->setToolTip(fullPathHint);
        groupLayout->addWidget(pManager, 1);
        groupLayout->addWidget(pFullPath);
        namesLayout->addWidget(group, 1);
        connect(pManager, &TKovPatternManager::Changed, this, [this] { UpdateEnabled(); });
    };
    patternGroup(tr("&Include files matching selected file name pattern"), IncludePatternManager,
                 IncludeFullPathCheckBox);
    patternGroup(tr("&Exclude files matching selected file name pattern"), ExcludePatternManager,
                 ExcludeFullPathCheckBox);
    Pages->addTab(names, tr("File Name Pattern"));

    // ---- Size / Date ----
    auto* sizeDate = new QWidget;
    auto* sizeDateLayout = new QVBoxLayout(sizeDate);
    auto* sizeGroup = new QGroupBox(tr("Include only files with specified &size characteristics"));
    auto* sizeLayout = new QHBoxLayout(sizeGroup);
    SizeCheckBox = new QCheckBox(tr("Only files whose"));
    SizeTypeComboBox = new QComboBox;
    // The position counts: BuildSearchOptions takes index 0 for vt_Size and 1 for vt_Alloc, and
    // throws for another index.
    SizeTypeComboBox->addItems({tr("real size"), tr("allocated space")});
    SizeOperatorComboBox = new QComboBox;
    // These four texts stand in the order of SearchSizeOperators, which is looked up by the index.
    SizeOperatorComboBox->addItems({tr("bigger"), tr("bigger equal"),
                                    tr("smaller"), tr("smaller equal")});
    SizeSpinEdit = new TKOVSpinEdit;
    SizeSpinEdit->SetMinValue(0);
    SizeSpinEdit->SetMaxValue(32000);
    SizeSpinEdit->SetValue(1);
    SizeSpinEdit->setMinimumWidth(90);
    SizeUnitComboBox = new QComboBox;
    for (const char* unit : SearchUnitNames)
        SizeUnitComboBox->addItem(QString::fromLatin1(unit));
    // The enumerator serves as a combo index, so the dialog starts with 1 MB.
    SizeUnitComboBox->setCurrentIndex(suMega);
    for (QWidget* w : std::initializer_list<QWidget*>{SizeCheckBox, SizeTypeComboBox, SizeOperatorComboBox,
                                                      SizeSpinEdit, SizeUnitComboBox})
        sizeLayout->addWidget(w);
    sizeLayout->addWidget(new QLabel(tr("than")));
    sizeLayout->addStretch();
    sizeDateLayout->addWidget(sizeGroup);

    auto* dateGroup = new QGroupBox(tr("Include only files with specified &date characteristics"));
    auto* dateLayout = new QGridLayout(dateGroup);
    DateCheckBox = new QCheckBox(tr("Only files"));
    DateNotCheckBox = new QCheckBox(tr("&not"));
    DateTypeComboBox = new QComboBox;
    DateTypeComboBox->addItems({tr("created"), tr("changed"), tr("accessed")});
    WithinRadio = new QRadioButton(tr("&Within the last"));
    WithinRadio->setChecked(true);
    DaysSpinEdit = new TKOVSpinEdit;
    DaysSpinEdit->SetMinValue(1);
    DaysSpinEdit->SetMaxValue(365);
    DaysSpinEdit->SetValue(1);
    SinceRadio = new QRadioButton(tr("S&ince"));
    BetweenRadio = new QRadioButton(tr("&Between"));
    auto newDate = [](int pDaysBack) {
        auto* edit = new QDateEdit(QDate::currentDate().addDays(-pDaysBack));
        edit->setCalendarPopup(true);
        return edit;
    };
    SinceDateEdit = newDate(30);
    // The later date may stand in either field, as BuildSearchOptions sorts the two.
    BetweenDateEdit1 = newDate(0);
    BetweenDateEdit2 = newDate(30);
    dateLayout->addWidget(DateCheckBox, 0, 0);
    dateLayout->addWidget(DateNotCheckBox, 0, 1);
    dateLayout->addWidget(DateTypeComboBox, 0, 2);
    dateLayout->addWidget(WithinRadio, 1, 0);
    dateLayout->addWidget(DaysSpinEdit, 1, 1);
    dateLayout->addWidget(new QLabel(tr("days")), 1, 2);
    dateLayout->addWidget(SinceRadio, 2, 0);
    dateLayout->addWidget(SinceDateEdit, 2, 1);
    dateLayout->addWidget(BetweenRadio, 3, 0);
    dateLayout->addWidget(BetweenDateEdit1, 3, 1);
    dateLayout->addWidget(new QLabel(tr("and")), 3, 2);
    dateLayout->addWidget(BetweenDateEdit2, 3, 3);
    dateLayout->setColumnStretch(4, 1);
    sizeDateLayout->addWidget(dateGroup);
    sizeDateLayout->addStretch();
    Pages->addTab(sizeDate, tr("Size / Date"));

    // ---- Owner / Attributes ----
    auto* owners = new QWidget;
    auto* ownersLayout = new QHBoxLayout(owners);
    auto* ownerGroup = new QGroupBox(tr("File &Owners"));
    auto* ownerLayout = new QVBoxLayout(ownerGroup);
    UserPatternManager = NewSearchPatternManager(false);
    IgnoreCheckedUsersCheckBox = new QCheckBox(tr("&Ignore checked"));
    IgnoreCheckedUsersCheckBox->setToolTip(
        tr("Activate this option to exclude files owned by the checked users"));
    CheckInvalidButton = new QPushButton(tr("Check invalid"));
    CheckInvalidButton->setToolTip(
        tr("Checks all file owners in the file owners list with an invalid account. "));
    ownerLayout->addWidget(UserPatternManager, 1);
    auto* ownerRow = new QHBoxLayout;
    ownerRow->addWidget(IgnoreCheckedUsersCheckBox);
    ownerRow->addStretch();
    ownerRow->addWidget(CheckInvalidButton);
    ownerLayout->addLayout(ownerRow);
    ownersLayout->addWidget(ownerGroup, 1);
    auto* rightColumn = new QVBoxLayout;
    auto* attributeGroup = new QGroupBox(tr("File &Attributes"));
    auto* attributeLayout = new QVBoxLayout(attributeGroup);
    AttributesListbox = new TAttributesListbox;
    AttributesListbox->SetShowDirectoryAttribute(false);
    attributeLayout->addWidget(AttributesListbox);
    rightColumn->addWidget(attributeGroup, 1);
    auto* pathGroup = new QGroupBox(tr("File Path Length"));
    auto* pathLayout = new QHBoxLayout(pathGroup);
    PathLengthCheckBox = new QCheckBox(tr("&Full Path longer than:"));
    PathLengthSpinEdit = new TKOVSpinEdit;
    PathLengthSpinEdit->SetMinValue(1);
    PathLengthSpinEdit->SetMaxValue(32767);
    PathLengthSpinEdit->SetValue(255);
    PathLengthSpinEdit->setMinimumWidth(90);
    pathLayout->addWidget(PathLengthCheckBox);
    pathLayout->addWidget(PathLengthSpinEdit);
    pathLayout->addWidget(new QLabel(tr("Characters")));
    rightColumn->addWidget(pathGroup);
    ownersLayout->addLayout(rightColumn, 1);
    Pages->addTab(owners, tr("Owner / Attributes"));
    connect(UserPatternManager, &TKovPatternManager::Changed, this, [this] { UpdateEnabled(); });

    // ---- below the pages ----
    MatchAllRadio = new QRadioButton(tr("Files have to match ALL selected &criteria"));
    MatchOneRadio = new QRadioButton(tr("Files have to match at least ONE selected criterion "));
    MatchAllRadio->setChecked(true);
    // Each set of radios is a group of its own: the dialog holds several.
    auto* joinGroup = new QButtonGroup(this);
    joinGroup->addButton(MatchAllRadio);
    joinGroup->addButton(MatchOneRadio);
    auto* dateModeGroup = new QButtonGroup(this);
    for (QRadioButton* radio : {WithinRadio, SinceRadio, BetweenRadio})
        dateModeGroup->addButton(radio);
    layout->addWidget(MatchAllRadio);
    layout->addWidget(MatchOneRadio);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton(tr("OK"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(tr("Cancel"));
    auto* helpButton = new QPushButton(tr("&Help"));
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(helpButton);
    layout->addLayout(buttons);

    // The collection has to be settled before accept() ends the dialog, so that the caller finds
    // fCollection and fSettingsChanged up to date.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        OKButtonClick();
        accept();
    });
    // Cancel leaves fCollection as it was. Saved searches stored or deleted meanwhile stay so,
    // because those handlers write into fOptions at once.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, [this] { Behaviour()->ShowHelp(this); });
    // Connected after the last addTab: QTabWidget reports the first added page as current, and
    // PageChanged would then overwrite the stored page index with 0 before the constructor reads
    // it.
    connect(Pages, &QTabWidget::currentChanged, this, &TFileSearchDLG::PageChanged);
    for (QCheckBox* box : {SizeCheckBox, DateCheckBox, PathLengthCheckBox})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    // Each click on the date box starts from "Within the last".
    connect(DateCheckBox, &QCheckBox::clicked, this, [this] {
        // The clicked signal comes from the user and not from setChecked, so a "Since" or
        // "Between" restored by LoadSearchOptions is kept.
        WithinRadio->setChecked(true);
        UpdateEnabled();
    });
    for (QRadioButton* radio : {WithinRadio, SinceRadio, BetweenRadio})
        connect(radio, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(AttributesListbox, &TAttributesListbox::Changed, this, [this] { UpdateEnabled(); });
    // The activated signal is sent for a choice by the user and not for setCurrentIndex, so the
    // code can move the combo to a search without loading it.
    connect(SaveSearchComboBox, qOverload<int>(&QComboBox::activated), this, &TFileSearchDLG::SavedSearchChosen);
    connect(SaveButton, &QPushButton::clicked, this, &TFileSearchDLG::SaveSearchClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TFileSearchDLG::DeleteSearchClick);
    connect(ResetButton, &QPushButton::clicked, this, [this] {
        // The reset leaves the memo empty; the refresh then writes the text of a collection
        // without criteria.
        ResetControls();
        RefreshOverview();
    });
    connect(ImportButton, &QPushButton::clicked, this, &TFileSearchDLG::ImportClick);
    connect(ExportButton, &QPushButton::clicked, this, &TFileSearchDLG::ExportClick);
    connect(CheckInvalidButton, &QPushButton::clicked, this, &TFileSearchDLG::CheckInvalidOwners);
}

// Works out the states anew from the controls and keeps none itself, so it can be called as often
// as needed once CreateControls is done.
void TFileSearchDLG::UpdateEnabled()
{
    const bool size = SizeCheckBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{SizeTypeComboBox, SizeOperatorComboBox, SizeSpinEdit,
                                                      SizeUnitComboBox})
        w->setEnabled(size);
    PathLengthSpinEdit->setEnabled(PathLengthCheckBox->isChecked());
    const bool date = DateCheckBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{DateNotCheckBox, DateTypeComboBox, WithinRadio,
                                                      SinceRadio, BetweenRadio})
        w->setEnabled(date);
    // A value field needs both the date box and its own radio: with "Since" chosen, the number of
    // days stays grey though the date box is ticked.
    DaysSpinEdit->setEnabled(date && WithinRadio->isChecked());
    SinceDateEdit->setEnabled(date && SinceRadio->isChecked());
    BetweenDateEdit1->setEnabled(date && BetweenRadio->isChecked());
    BetweenDateEdit2->setEnabled(date && BetweenRadio->isChecked());
    const bool some = !NoCriterionSelected();
    ResetButton->setEnabled(some);
    ExportButton->setEnabled(some);
    // The text is empty when no saved search is selected, and then there is nothing to delete.
    DeleteButton->setEnabled(!SaveSearchComboBox->currentText().isEmpty());
}

void TFileSearchDLG::showEvent(QShowEvent* pEvent)
{
    // A collection handed in before the dialog is shown takes precedence; otherwise the first show
    // takes the one in the options. Later shows find fCollection set and do not load again.
    if (!fCollection && fOptions)
        SetSearchOptionCollection(fOptions->SearchOptions());
    IncludeFullPathCheckBox->setEnabled(FullPathsAvailable);
    ExcludeFullPathCheckBox->setEnabled(FullPathsAvailable);
    UpdateEnabled();
    RefreshOverview();
    RefillSavedSearches();
    // Needs the refilled combo, as clearing it loses the selection. -1 stands for no saved search
    // in use, and the combo then stays as the refill left it.
    if (fOptions && fOptions->fLastSelectedSavedFileSearchIndex != -1)
        SaveSearchComboBox->setCurrentIndex(fOptions->fLastSelectedSavedFileSearchIndex);
    TKOVForm::showEvent(pEvent);
}

void TFileSearchDLG::PageChanged(int pPage)
{
    if (fOptions)
        fOptions->fFileSearchTabIndex = pPage;
    // Changes on the other pages do not touch the memo, so its text is built when the page comes
    // to the front.
    if (pPage == OverviewPage) {
        RefreshOverview();
        FocusControlIfPossible(OKButton);
    } else if (pPage == OwnerAttributesPage) {
        // Names that arrived while another page was open are entered now.
        MovePendingOwners();
    }
}

// ---- criteria and controls ----

std::unique_ptr<TSearchOptionCollectionHM> TFileSearchDLG::BuildSearchOptions() const
{
    // A group that is switched off adds nothing, so a dialog without choices gives an empty
    // collection. The flag true asks for files that meet all criteria, false for those that meet
    // at least one.
    auto options = std::make_unique<TSearchOptionCollectionHM>(MatchAllRadio->isChecked());
    if (SizeCheckBox->isChecked()) {
        const int unit = SizeUnitComboBox->currentIndex();
        // 5 with MB gives 5 * 1048576 = 5242880 bytes. The largest input, 32000 TB, is about 3.5 *
        // 10^16 and fits a qint64. The clamp keeps an index of -1, a combo without selection,
        // inside the table.
        const qint64 value = SizeSpinEdit->Value() * SearchUnitFactors[std::clamp(unit, 0, 4)];
        TViewType column;
        switch (SizeTypeComboBox->currentIndex()) {
        case 0:
            column = vt_Size;
            break;
        case 1:
            column = vt_Alloc;
            break;
        default:
            throw EUnknownValueException(QStringLiteral("SizeTypeComboBox: Unexpected item index %1")
                                             .arg(SizeTypeComboBox->currentIndex()));
        }
        const int op = SizeOperatorComboBox->currentIndex();
        // The unit goes along with the byte value so that LoadSearchOptions can show 5 MB again
        // and not 5242880 bytes.
        options->Add(std::make_unique<TSearchOptionIntHM>(value, TSizeUnit(std::clamp(unit, 0, 4)),
                                                          op >= 0 && op < 4 ? SearchSizeOperators[op] : soNone, column));
    }
    // The checked owners form one criterion together: the file's owner has to be among them, or
    // with "Ignore checked" must not be.
    const QStringList owners = UserPatternManager->GetStrings(true, false);
    if (!owners.isEmpty())
        options->Add(std::make_unique<TSearchOptionTStringsHM>(
            owners, false, IgnoreCheckedUsersCheckBox->isChecked() ? soNotIn : soIn, vt_Owner));
    // Include and exclude differ in the operators: extensions give soIn or soNotIn, other patterns
    // soLike or soNotLike. LoadSearchOptions tells the two lists apart by just these.
    const QStringList include = IncludePatternManager->GetStrings(true, false);
    if (!include.isEmpty())
        options->Add(SearchPatternCriterion(include, IncludeFullPathCheckBox->isChecked(), soIn, soLike));
    const QStringList exclude = ExcludePatternManager->GetStrings(true, false);
    if (!exclude.isEmpty())
        options->Add(SearchPatternCriterion(exclude, ExcludeFullPathCheckBox->isChecked(), soNotIn, soNotLike));
    // A mask of 0 means that no attribute is chosen and gives no criterion, even with the negation
    // set.
    if (const int mask = AttributesListbox->Attributes())
        options->Add(std::make_unique<TSearchOptionAttributesHM>(
            SearchAttributeBits(mask), AttributesListbox->NegateAttributes(), soBitWiseAnd, vt_Attributes));
    if (PathLengthCheckBox->isChecked())
        options->Add(
            std::make_unique<TSearchOptionFullPathHM>(quint32(PathLengthSpinEdit->Value()), soHigherEqual));
    if (DateCheckBox->isChecked()) {
        const TViewType column = SearchDateColumns[std::clamp(DateTypeComboBox->currentIndex(), 0, 2)];
        const bool negate = DateNotCheckBox->isChecked();
        // The "not" box turns the operator round instead of adding a flag; LoadSearchOptions reads
        // soLower and soNotBetween as the ticked box.
        auto op = [negate](TSearchOperator pOperator) {
            return negate ? NegateSearchOperator(pOperator) : pOperator;
        };
        if (WithinRadio->isChecked()) {
            // Holds the number of days rather than a date, while "Since" below holds a fixed day.
            options->Add(std::make_unique<TSearchOptionSinceDateHM>(int(DaysSpinEdit->Value()),
                                                                    op(soHigherEqual), column));
        } else if (SinceRadio->isChecked()) {
            options->Add(
                std::make_unique<TSearchOptionDateHM>(SearchDayOf(SinceDateEdit->date()), op(soHigherEqual), column));
        } else {
            const TDateTime first = SearchDayOf(BetweenDateEdit1->date());
            const TDateTime second = SearchDayOf(BetweenDateEdit2->date());
            // The later date goes first, whichever field it stands in: days 45000 and 45030 are
            // passed as 45030, 45000.
            options->Add(std::make_unique<TSearchOptionTwoDatesHM>(std::max(first, second),
                                                                   std::min(first, second), op(soBetween), column));
        }
    }
    return options;
}

bool TFileSearchDLG::NoCriterionSelected() const
{
    // Must test the same conditions as BuildSearchOptions: a new kind of criterion that is missing
    // here would leave Reset and Export grey and keep the search from being saved. Settings that
    // merely shade a criterion, such as "not" or the full path boxes, do not count.
    return IncludePatternManager->CheckedCount() == 0 && ExcludePatternManager->CheckedCount() == 0 &&
           !SizeCheckBox->isChecked() && !DateCheckBox->isChecked() && UserPatternManager->CheckedCount() == 0 &&
           AttributesListbox->Attributes() == 0 && !PathLengthCheckBox->isChecked();
}

// Unticks what makes a criterion and goes back to matching all. Numbers, dates, units and
// operators keep their last values, which have no effect while their box is off.
void TFileSearchDLG::ResetControls()
{
    OverviewMemo->clear();
    IncludePatternManager->CheckAll(false);
    ExcludePatternManager->CheckAll(false);
    UserPatternManager->CheckAll(false);
    SizeCheckBox->setChecked(false);
    DateCheckBox->setChecked(false);
    PathLengthCheckBox->setChecked(false);
    AttributesListbox->SetAttributes(0);
    MatchAllRadio->setChecked(true);
    UpdateEnabled();
}

void TFileSearchDLG::LoadSearchOptions(const TSearchOptionCollectionHM* pOptions)
{
    // The reverse of BuildSearchOptions. What the controls cannot express is passed over, so they
    // may show less than pOptions holds. The reset comes first because the criteria are added one
    // by one and would mix with an earlier state. Storing the collection and refreshing the
    // overview text are left to the caller.
    ResetControls();
    if (!pOptions || pOptions->IsEmpty())
        return;
    for (int i = 0; i < pOptions->Count(); ++i) {
        TSearchOptionHM* item = pOptions->GetItem(i);
        const TSearchOperator op = item->SearchOperator;
        if (auto* list = dynamic_cast<TSearchOptionTStringsHM*>(item)) {
            // Column and operator are looked at together, as a list of texts can hold owners,
            // extensions or names; another pairing is left out.
            if (list->ViewType == vt_Owner && (op == soIn || op == soNotIn)) {
                CheckSearchPatterns(UserPatternManager, list->OperationValue);
                IgnoreCheckedUsersCheckBox->setChecked(op == soNotIn);
            } else if (list->ViewType == vt_FileType && (op == soIn || op == soNotIn)) {
                QStringList patterns;
                // Puts back the "*." that SearchPatternCriterion cut off: "txt" becomes "*.txt".
                for (const QString& type : list->OperationValue)
                    patterns << QStringLiteral("*.") + type;
                CheckSearchPatterns(op == soIn ? IncludePatternManager : ExcludePatternManager, patterns);
            } else if (list->ViewType == vt_Name && (op == soLike || op == soNotLike)) {
                (op == soLike ? IncludeFullPathCheckBox : ExcludeFullPathCheckBox)->setChecked(list->IncludeFolders);
                CheckSearchPatterns(op == soLike ? IncludePatternManager : ExcludePatternManager, list->OperationValue);
            }
        } else if (auto* number = dynamic_cast<TSearchOptionIntHM*>(item)) {
            // The place found is at the same time the combo index: soLower is at 2, "smaller".
            // Other operators and columns have no entry in the combos and are skipped.
            const auto found = std::find(std::begin(SearchSizeOperators), std::end(SearchSizeOperators), op);
            if (found == std::end(SearchSizeOperators) || (number->ViewType != vt_Size && number->ViewType != vt_Alloc))
                continue;
            // A second bound leaves no size shown.
            if (SizeCheckBox->isChecked()) {
                SizeCheckBox->setChecked(false);
            } else if (number->OperationValue != 0) {
                SizeCheckBox->setChecked(true);
                const int unit = std::clamp(int(number->SizeType), 0, 4);
                SizeUnitComboBox->setCurrentIndex(unit);
                // The division leaves whole units: 1500000 bytes with the unit MB show as 1. The
                // clamp keeps the number inside the field's range, 0 to 32000.
                SizeSpinEdit->SetValue(std::clamp<qint64>(number->OperationValue / SearchUnitFactors[unit],
                                                          SizeSpinEdit->MinValue(), SizeSpinEdit->MaxValue()));
                SizeTypeComboBox->setCurrentIndex(number->ViewType == vt_Alloc ? 1 : 0);
                SizeOperatorComboBox->setCurrentIndex(int(found - std::begin(SearchSizeOperators)));
            }
        } else if (auto* attributes = dynamic_cast<TSearchOptionAttributesHM*>(item)) {
            AttributesListbox->SetNegateAttributes(attributes->Negate);
            AttributesListbox->SetAttributes(int(attributes->BitValue()));
        } else if (auto* path = dynamic_cast<TSearchOptionFullPathHM*>(item)) {
            PathLengthCheckBox->setChecked(true);
            PathLengthSpinEdit->SetValue(path->OperationValue);
        } else {
            // Three kinds of date criterion share one box. A date or a number of days goes with
            // soHigherEqual or its reverse soLower, two dates with soBetween or soNotBetween.
            auto* date = dynamic_cast<TSearchOptionDateHM*>(item);
            auto* days = dynamic_cast<TSearchOptionSinceDateHM*>(item);
            auto* two = dynamic_cast<TSearchOptionTwoDatesHM*>(item);
            const bool single = (date || days) && (op == soHigherEqual || op == soLower);
            const bool pair = two && (op == soBetween || op == soNotBetween);
            if (!single && !pair)
                continue;
            // One date criterion fits the page. A second one finds the box ticked and unticks it,
            // so that neither is shown.
            if (DateCheckBox->isChecked()) {
                DateCheckBox->setChecked(false);
                continue;
            }
            // Day 0 stands for no date; such a criterion reaches the continue below without
            // ticking the box.
            if (date && date->OperationValue != 0) {
                SinceRadio->setChecked(true);
                SinceDateEdit->setDate(SearchDateOf(date->OperationValue));
            } else if (days && days->OperationValue != 0) {
                WithinRadio->setChecked(true);
                DaysSpinEdit->SetValue(days->OperationValue);
            } else if (two && two->OperationValue1 != 0 && two->OperationValue2 != 0) {
                BetweenRadio->setChecked(true);
                BetweenDateEdit1->setDate(SearchDateOf(two->OperationValue1));
                BetweenDateEdit2->setDate(SearchDateOf(two->OperationValue2));
            } else {
                continue;
            }
            // Ticked after the value has been accepted, since the ticked box is also the mark by
            // which the next date criterion is recognised as a second one.
            DateCheckBox->setChecked(true);
            DateTypeComboBox->setCurrentIndex(item->ViewType == vt_LastChange   ? 1
                                              : item->ViewType == vt_LastAccess ? 2
                                                                                : 0);
            DateNotCheckBox->setChecked(op == soLower || op == soNotBetween);
        }
    }
    (pOptions->KonjunktiveJoin ? MatchAllRadio : MatchOneRadio)->setChecked(true);
    // Setting a control to the state it already has sends no signal, so the enabled states are
    // brought up to date once more here.
    UpdateEnabled();
}

// The content of pValue is assigned to the dialog's own object and the pointer is not kept; null
// stands for an empty collection that matches all. The snapshot must follow the load, because it
// reads the controls.
void TFileSearchDLG::SetSearchOptionCollection(const TSearchOptionCollectionHM* pValue)
{
    if (!fCollection)
        fCollection = std::make_unique<TSearchOptionCollectionHM>(true);
    *fCollection = pValue ? *pValue : TSearchOptionCollectionHM(true);
    LoadSearchOptions(fCollection.get());
    TakeLoadedSnapshot();
}

// Keeps what the controls make of the loaded collection, which can differ from it: 1500000 bytes
// in MB are shown as 1 and read back as 1048576. OKButtonClick compares with this to tell a change
// by the user from such a loss.
void TFileSearchDLG::TakeLoadedSnapshot()
{
    fLoadedAsShown = BuildSearchOptions();
}

// Written from the controls, not from fCollection, so that choices show before OK.
void TFileSearchDLG::RefreshOverview()
{
    OverviewMemo->setPlainText(BuildSearchOptions()->ToLabelString());
}

void TFileSearchDLG::OKButtonClick()
{
    std::unique_ptr<TSearchOptionCollectionHM> built = BuildSearchOptions();
    // The stored index names the saved search in use. Once the controls differ from that search,
    // or the entry is gone, the index becomes -1.
    if (fOptions && fOptions->fLastSelectedSavedFileSearchIndex != -1) {
        const TSearchQueryHM* saved =
            fOptions->fPredefinedSearchOptions->GetItem(fOptions->fLastSelectedSavedFileSearchIndex);
        if (!saved || !built->Equals(saved->SearchOptions.get()))
            fOptions->fLastSelectedSavedFileSearchIndex = -1;
    }
    // The controls show what they can of the collection; when they still
    // show just that, the collection stays whole.
    if (fLoadedAsShown && built->Equals(fLoadedAsShown.get()) &&
        built->KonjunktiveJoin == fLoadedAsShown->KonjunktiveJoin) {
        fSettingsChanged = false;
        return;
    }
    // The join is compared apart from the criteria: going from ALL to ONE with the same criteria
    // counts as a change too.
    fSettingsChanged = !built->Equals(fCollection.get()) ||
                       (fCollection && built->KonjunktiveJoin != fCollection->KonjunktiveJoin);
    // Stores the new collection and takes a new snapshot with it, so another OK without edits
    // reports no change.
    if (fSettingsChanged)
        SetSearchOptionCollection(built.get());
}

// ---- saved searches ----

void TFileSearchDLG::RefillSavedSearches()
{
    // Read before clear(), which drops the selection to -1.
    const int index = SaveSearchComboBox->currentIndex();
    SaveSearchComboBox->clear();
    if (fOptions)
        for (int i = 0; i < fOptions->fPredefinedSearchOptions->Count(); ++i)
            SaveSearchComboBox->addItem(fOptions->fPredefinedSearchOptions->GetItem(i)->Name);
    // Adding the first item to an empty combo selects it, so the old index is set again, -1
    // included. After the last of three searches was deleted, index 2 becomes 1; with no entries
    // left the result is -1.
    SaveSearchComboBox->setCurrentIndex(std::min(index, SaveSearchComboBox->count() - 1));
    UpdateEnabled();
}

// Shows the saved search in the controls; fCollection follows with OK. The index is remembered at
// once, so a later Cancel does not take it back.
void TFileSearchDLG::SavedSearchChosen(int pIndex)
{
    if (!fOptions || pIndex < 0 || pIndex >= fOptions->fPredefinedSearchOptions->Count())
        return;
    const QString name = fOptions->fPredefinedSearchOptions->GetItem(pIndex)->Name;
    LoadSearchOptions(fOptions->fPredefinedSearchOptions->GetSearchOptionsByName(name).get());
    RefreshOverview();
    SaveSearchComboBox->setCurrentIndex(pIndex);
    fOptions->fLastSelectedSavedFileSearchIndex = pIndex;
    FocusControlIfPossible(OKButton);
}

void TFileSearchDLG::SaveSearchClick()
{
    // Checked before the name is asked for; SaveSearchAs checks again because it can be called
    // without this handler.
    if (NoCriterionSelected()) {
        TDialog::Show(QStringLiteral("Please select the search options for the new file search first."),
                      TKovDialogType::dtInformation, {dbOk}, drOk);
        return;
    }
    // The name of the current search is offered, so keeping it leads to the overwrite question in
    // SaveSearchAs.
    QString name = SaveSearchComboBox->currentText();
    if (name.isEmpty())
        name = QStringLiteral("NewFileSearch");
    if (!TInputQuery::QueryString(FileSearchTitle() + QStringLiteral(" - Save File Search"),
                                  QStringLiteral("Please enter a name for the new file search."), name))
        return;
    SaveSearchAs(name);
}

// Returns true when the search was stored. Without options, with a blank name, without criteria or
// after a "No" the saved searches stay as they are.
bool TFileSearchDLG::SaveSearchAs(const QString& pName)
{
    if (!fOptions || pName.trimmed().isEmpty())
        return false;
    if (NoCriterionSelected()) {
        TDialog::Show(QStringLiteral("Please select the search options for the new file search first."),
                      TKovDialogType::dtInformation, {dbOk}, drOk);
        return false;
    }
    TSearchQueryCollectionHM* searches = fOptions->fPredefinedSearchOptions;
    // Brings the combo in line with the list, as the index found below is used for both.
    RefillSavedSearches();
    int index = -1;
    // Case is ignored, so "big files" meets an existing "Big Files"; overwriting replaces its
    // options and keeps the old spelling.
    for (int i = 0; i < searches->Count(); ++i)
        if (searches->GetItem(i)->Name.compare(pName, Qt::CaseInsensitive) == 0)
            index = i;
    std::shared_ptr<TSearchOptionCollectionHM> built = BuildSearchOptions();
    if (index < 0) {
        searches->Add(pName, built);
        RefillSavedSearches();
        // Relies on Add putting the new search at the end.
        index = searches->Count() - 1;
    } else {
        const QString name = searches->GetItem(index)->Name;
        if (TDialog::ShowError(FileSearchTitle(),
                               QStringLiteral("Do you really want to overwrite the file search \"%1\"?").arg(name),
                               TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo) != drYes)
            return false;
        searches->GetItem(index)->SearchOptions = built;
    }
    SaveSearchComboBox->setCurrentIndex(index);
    fOptions->fLastSelectedSavedFileSearchIndex = index;
    if (isVisible())
        FocusControlIfPossible(OKButton);
    UpdateEnabled();
    return true;
}

void TFileSearchDLG::DeleteSearchClick()
{
    const QString name = SaveSearchComboBox->currentText();
    if (!fOptions || name.isEmpty())
        return;
    if (TDialog::Show(QStringLiteral("Do you really want to delete the file search \"%1\"?").arg(name),
                      TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo) != drYes)
        return;
    fOptions->fPredefinedSearchOptions->Delete(name);
    RefillSavedSearches();
    ResetControls();
    // RefillSavedSearches may have moved on to a neighbouring search, which the reset controls
    // would not match.
    SaveSearchComboBox->setCurrentIndex(-1);
    fOptions->fLastSelectedSavedFileSearchIndex = -1;
    UpdateEnabled();
}

// ---- XML files ----

void TFileSearchDLG::ImportClick()
{
    const QString file = ChooseXMLFile ? ChooseXMLFile(this, false) : QString();
    if (!file.isEmpty())
        ImportFrom(file);
}

void TFileSearchDLG::ImportFrom(const QString& pFileName)
{
    // Whatever the file holds of criteria is shown; the dialog's collection
    // waits for OK.
    TSearchOptionCollectionHM read(true);
    read.ApplyFromXML(pFileName);
    // The values are taken over into the controls, so the local collection may go at the end of
    // the method.
    LoadSearchOptions(&read);
    RefreshOverview();
}

void TFileSearchDLG::ExportClick()
{
    const QString file = ChooseXMLFile ? ChooseXMLFile(this, true) : QString();
    if (file.isEmpty())
        return;
    try {
        // Writes what the controls show now, whether or not OK has taken it over. A std::exception
        // from building or writing ends in a message, and the dialog stays open.
        BuildSearchOptions()->SaveToXML(file);
    } catch (const std::exception& e) {
        TDialog::ShowError(e, QString());
    }
}

// ---- owners ----

void TFileSearchDLG::StartOwnerQuery(TCustomDataBase* pDataBase, const QString& pQuery)
{
    if (!pDataBase)
        return;
    // The callback gets no plain this, as it runs apart from the main thread and may outlast the
    // dialog. Held weakly, the token can expire together with the dialog.
    std::weak_ptr<bool> alive = fAlive;
    QPointer<TFileSearchDLG> self(this);
    auto done = [alive, self](TSQLQueryWorkItem* pItem) {
        // While paused, looks every 100 ms whether to go on; a request to terminate ends the wait
        // as well.
        while (pItem->Paused() && !pItem->TerminateRequested())
            QThread::msleep(100);
        // Ends before the rows are read when the dialog is gone or the query was called off.
        if (pItem->TerminateRequested() || alive.expired())
            return;
        // A failed query is logged and leaves the owner list as it was.
        if (!pItem->ErrorMessage().isEmpty()) {
            LogDatabaseError(pItem->ErrorMessage(), pItem->SQLQuery().value(0), 2, pItem->CommandTimeOut());
            return;
        }
        QStringList owners;
        // Takes the first column of each row; a result without rows gives an empty list, which is
        // still delivered.
        while (!pItem->RecordSetEmptyOrNull()) {
            owners << pItem->GetStrReturnValue(0);
            pItem->RecordSetMoveNext();
        }
        // The rows were read here; only the names cross to the main thread,
        // and only to a dialog that still lives.
        MainThread::Queue([alive, self, owners] {
            // This runs on the thread that also destroys the dialog, so the dialog cannot go
            // between the test and the call. The flag is tested as well as the token, because it
            // is cleared at the start of the destructor, before the members go.
            if (!alive.expired() && *alive.lock() && self)
                self->OwnersArrived(owners);
        });
    };
    // Kept here as well as handed to the database's queue, so that the destructor can call off the
    // query.
    fOwnerQuery = std::make_shared<TSQLQueryWorkItem>(pQuery, pDataBase->DBConnection(), false, done);
    pDataBase->QueueWorkItem(fOwnerQuery);
}

// Names wait in fPendingOwners and move to the list at once if its page is open, otherwise when
// PageChanged reports that page. A newer result replaces one still waiting.
void TFileSearchDLG::OwnersArrived(const QStringList& pOwners)
{
    fPendingOwners = std::make_unique<QStringList>(pOwners);
    if (Pages->currentIndex() == OwnerAttributesPage)
        MovePendingOwners();
}

void TFileSearchDLG::MovePendingOwners()
{
    if (!fPendingOwners)
        return;
    // Names already listed, for example from a loaded criterion, are not entered twice. as_const
    // keeps the range loop from detaching the list.
    for (const QString& owner : std::as_const(*fPendingOwners))
        if (UserPatternManager->IndexOf(owner) < 0)
            UserPatternManager->AddString(owner, false);
    UserPatternManager->CheckAll(false);
    // Dropped so that the next visit to the page does not merge the same names again.
    fPendingOwners.reset();
    UpdateEnabled();
}

// Goes by the text alone: "S-1-22-1-1005" is ticked, "root" is not. It adds ticks and removes
// none. Row i of the list box has to be entry i of the manager.
void TFileSearchDLG::CheckInvalidOwners()
{
    // Owners without an account show as "S-1-22-1-<uid>" here.
    for (int i = 0; i < UserPatternManager->Count(); ++i)
        if (UserPatternManager->Items(i).startsWith(QStringLiteral("S-1-"), Qt::CaseInsensitive))
            UserPatternManager->ListBox()->topLevelItem(i)->setCheckState(0, Qt::Checked);
    // The ticks are set on the items directly, so the buttons are brought up to date here without
    // counting on the Changed signal.
    UpdateEnabled();
}
