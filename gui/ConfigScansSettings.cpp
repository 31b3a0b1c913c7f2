// The settings pages of Configure Scans: their controls, loading the
// selection's shared settings and enabling the controls for it. Applying is
// in ConfigScansSettingsApply.cpp, the post-scan page in
// ConfigScansSettingsPostScan.cpp.
#include "ConfigScansSettings.h"

#include "BusyCursor.h"
#include "CustomRootData.h"
#include "DBServerUtils.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "PageControl.h"
#include "Path.h"
#include "PatternManager.h"
#include "PatternManagerEdit.h"
#include "PatternMatching.h"
#include "RootList.h"
#include "ScheduleTrigger.h"
#include "ScheduleTriggerFrame.h"
#include "SelectionState.h"
#include "SpinEdit.h"

#include "KovPathEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// The database combo box asks the server for its databases when it first
// drops down.
class TDatabaseComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Left empty, the box drops down like a plain QComboBox. Once set, it runs at every drop-down,
    // so the callback itself has to decide whether there is still work to do.
    std::function<void()> OnDropDown;
    // The callback runs before the base class opens the list, so entries it adds are already there
    // when the popup is laid out.
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

// The cost edit takes digits, the locale's decimal separator and the editing
// keys (copy, paste, cut, undo, backspace, return); other characters are
// dropped as they are typed.
class TCostKeyFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key press before the edit sees it, and false lets it through.
    // The filter looks at typed keys and not at resulting text: Ctrl+V passes as a key whatever
    // the clipboard holds, which is why CostTextValid still has to parse the whole text.
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::KeyPress)
            return QObject::eventFilter(pObject, pEvent);
        const QString text = static_cast<QKeyEvent*>(pEvent)->text();
        // Keys that yield no text, such as the arrows, are passed on so that moving within the
        // edit keeps working.
        if (text.size() != 1)
            return false;
        const QChar c = text.front();
        static const QList<ushort> control = {1, 3, 8, 13, 22, 24, 25, 26, 127};
        // The separator is read from the default locale at each key press. Under a German locale
        // "1,5" can be typed and the point is dropped; under an English one it is the other way
        // round. A minus sign is refused in both.
        const bool accepted =
            c.isDigit() || c == QLocale().decimalPoint().front() || control.contains(c.unicode());
        return !accepted;
    }
};

// Callers test the result for null before reading options from it.
TGlobalOptionsHM* ScanSettingsOptions()
{
    return TGlobalOptionsHM::Instance();
}

// Shows one setting of a whole selection: grayed becomes a partially checked box, the other states
// a plain two-state box. Setting the state by code does not emit clicked, the signal Track listens
// to, so showing a state marks nothing as changed.
void ShowSelectionState(QCheckBox* pBox, TKovSelectionState pState)
{
    pBox->setTristate(pState == TKovSelectionState::ssGrayed);
    pBox->setCheckState(pState == TKovSelectionState::ssGrayed    ? Qt::PartiallyChecked
                        : pState == TKovSelectionState::ssChecked ? Qt::Checked
                                                                  : Qt::Unchecked);
}

// The buddy link makes the label's "&" shortcut move the focus to the control. The label belongs
// to pParent.
QLabel* SettingsLabel(const QString& pText, QWidget* pBuddy, QWidget* pParent)
{
    auto* label = new QLabel(pText, pParent);
    label->setBuddy(pBuddy);
    return label;
}

} // namespace

// The pages have to exist first, as everything after CreatePages writes to their controls. These
// values stay until LoadSettingsOfSelectedRoots replaces them with those of a selection.
TConfigScansSettings::TConfigScansSettings(QWidget* pParent) : QWidget(pParent)
{
    CreatePages();
    // The form's start: the scan options as the options object has them.
    if (TGlobalOptionsHM* o = ScanSettingsOptions()) {
        ReparsePointsCheckBox->setChecked(o->FollowReparsePoints());
        ADSIncludeCheckBox->setChecked(o->ScanADS());
        Md5CheckSumCheckBox->setChecked(o->property("ScanMD5CheckSum").toBool());
        SimFolderCheckBox->setChecked(o->property("CalcDirTreeSim").toBool());
        // A negative distance means no purging: the box stays unchecked and the spin edit keeps
        // the 365 it was built with. Zero is a real value and checks the box.
        const int archive = o->property("ScanArchiveDistanceDefault").toInt();
        ArchiveIntervalCheckbox->setChecked(archive >= 0);
        if (archive >= 0)
            ArchiveIntervalSpinEdit->SetValue(archive);
    }
    ArchiveIntervalSpinEdit->setEnabled(ArchiveIntervalCheckbox->isChecked());
    UpdatePostScanControls();
}

TConfigScansSettings::~TConfigScansSettings() = default;

void TConfigScansSettings::SetRootList(TRootList* pRootList)
{
    fRootList = pRootList;
}

// Only stores the list and refreshes no control. Call LoadSettingsOfSelectedRoots afterwards to
// show the new selection; until then the controls still hold the values of the earlier one.
void TConfigScansSettings::SetSelectedRoots(TCustomRootDataList* pSelectedRoots)
{
    fSelectedRoots = pSelectedRoots;
}

// --- the pages ------------------------------------------------------------------------------------

void TConfigScansSettings::CreatePages()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = new TKovPageControl(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setTabPosition(QTabWidget::West);
    layout->addWidget(PageControl);
    // The order of these calls is the order of the tabs. Each page is built in full here,
    // including the pages not yet opened, so loading can write to controls on any of them.
    PageControl->addTab(CreateScanOptionsPage(), tr("Scan Options"));
    PageControl->addTab(CreateUpdateOptionsPage(), tr("Update Options"));
    PageControl->addTab(CreateScanFilterPage(), tr("Scan Filter"));
    PageControl->addTab(CreateExpertSettingsPage(), tr("Expert Settings"));
    PageControl->addTab(CreatePostScanActionsPage(), tr("Post Scan Actions"));
}

QWidget* TConfigScansSettings::CreateScanOptionsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("ScanOptionsSheet"));
    auto* layout = new QVBoxLayout(page);
    ReparsePointsCheckBox = new QCheckBox(tr("&Follow Mount Points and External Symbolic Links"), page);
    ADSIncludeCheckBox =
        new QCheckBox(tr("&Count hard-linked files once (and mark files with extended attributes)"), page);
    Md5CheckSumCheckBox =
        new QCheckBox(tr("Calculate &MD5 checksums for files (More accurate duplicate files)"), page);
    SimFolderCheckBox = new QCheckBox(tr("Calculate \"S&imilar Folders\" statistics"), page);
    for (QCheckBox* box : {ReparsePointsCheckBox, ADSIncludeCheckBox, Md5CheckSumCheckBox, SimFolderCheckBox})
        layout->addWidget(box);
    ReparsePointsCheckBox->setObjectName(QStringLiteral("ReparsePointsCheckBox"));
    ADSIncludeCheckBox->setObjectName(QStringLiteral("ADSIncludeCheckBox"));
    Md5CheckSumCheckBox->setObjectName(QStringLiteral("Md5CheckSumCheckBox"));
    SimFolderCheckBox->setObjectName(QStringLiteral("SimFolderCheckBox"));
    Track(ReparsePointsCheckBox, cfFollowLinks);
    Track(ADSIncludeCheckBox, cfTrackHardLinksAndADS);
    Track(Md5CheckSumCheckBox, cfMD5CheckSums);
    Track(SimFolderCheckBox, cfDirTreeSim);
    // Connected after Track on purpose: Qt calls slots in the order of connection, so the clicked
    // box has lost its grayed state and is marked as changed before the coupling to the other box
    // is worked out.
    connect(Md5CheckSumCheckBox, &QCheckBox::clicked, this, [this] { Md5CheckSumCheckBoxClick(); });
    connect(SimFolderCheckBox, &QCheckBox::clicked, this, [this] { SimFolderCheckBoxClick(); });

    auto* archiveRow = new QHBoxLayout;
    ArchiveIntervalCheckbox = new QCheckBox(tr("&Purge Data older than"), page);
    ArchiveIntervalCheckbox->setObjectName(QStringLiteral("ArchiveIntervalCheckbox"));
    ArchiveIntervalSpinEdit = new TKOVSpinEdit(page);
    ArchiveIntervalSpinEdit->setObjectName(QStringLiteral("ArchiveIntervalSpinEdit"));
    ArchiveIntervalSpinEdit->SetMinValue(0);
    ArchiveIntervalSpinEdit->SetMaxValue(999);
    // Shown until a selection with a purge interval of its own is loaded. An interval of 0 days is
    // within the range and differs from "no purging", which is the unchecked box.
    ArchiveIntervalSpinEdit->SetValue(365);
    ArchiveIntervalSpinEdit->setMinimumWidth(70);
    ArchiveIntervalLabel = new QLabel(tr("Day(s)"), page);
    archiveRow->addWidget(ArchiveIntervalCheckbox);
    archiveRow->addWidget(ArchiveIntervalSpinEdit);
    archiveRow->addWidget(ArchiveIntervalLabel);
    archiveRow->addStretch();
    layout->addLayout(archiveRow);
    // The box and the number are two halves of one setting, so they share a flag: touching either
    // one marks the archive interval as changed.
    Track(ArchiveIntervalCheckbox, cfArchiveInterval);
    Track(ArchiveIntervalSpinEdit, cfArchiveInterval);
    connect(ArchiveIntervalCheckbox, &QCheckBox::clicked, this, [this] { ArchiveIntervalCheckboxClick(); });

    auto* costRow = new QHBoxLayout;
    CostPerGBEdit = new QLineEdit(QStringLiteral("1"), page);
    CostPerGBEdit->setObjectName(QStringLiteral("CostPerGBEdit"));
    CostPerGBEdit->setAlignment(Qt::AlignRight);
    CostPerGBEdit->setMaximumWidth(90);
    // The edit is the filter's parent and deletes it.
    CostPerGBEdit->installEventFilter(new TCostKeyFilter(CostPerGBEdit));
    CostLabel = SettingsLabel(tr("C&ost:"), CostPerGBEdit, page);
    CostUnitEdit = new QLineEdit(tr("$/year"), page);
    CostUnitEdit->setObjectName(QStringLiteral("CostUnitEdit"));
    CostUnitEdit->setMaximumWidth(90);
    CostPerGBLabel = new QLabel(tr(" per GB"), page);
    costRow->addWidget(CostLabel);
    costRow->addWidget(CostPerGBEdit);
    costRow->addWidget(CostUnitEdit);
    costRow->addWidget(CostPerGBLabel);
    costRow->addStretch();
    layout->addLayout(costRow);
    Track(CostPerGBEdit, cfCostPerGB);
    Track(CostUnitEdit, cfCostUnit);

    // Built as the form has it, but never shown.
    SimFolderScanButton = new QPushButton(tr("Find similar folders for selected item(s)"), page);
    SimFolderScanButton->setObjectName(QStringLiteral("SimFolderScanButton"));
    SimFolderScanButton->setVisible(false);
    SimFolderScanButton->setEnabled(false);
    layout->addStretch();
    return page;
}

QWidget* TConfigScansSettings::CreateUpdateOptionsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("UpdateOptionsSheet"));
    auto* layout = new QVBoxLayout(page);
    ScheduleCheckBox = new QCheckBox(tr("Sche&dule Scan"), page);
    ScheduleCheckBox->setObjectName(QStringLiteral("ScheduleCheckBox"));
    layout->addWidget(ScheduleCheckBox);
    ScheduleGroupBox = new QGroupBox(page);
    ScheduleGroupBox->setObjectName(QStringLiteral("ScheduleGroupBox"));
    auto* groupLayout = new QVBoxLayout(ScheduleGroupBox);
    ScheduleTriggerFrame1 = new TScheduleTriggerFrame(ScheduleGroupBox);
    ScheduleTriggerFrame1->setObjectName(QStringLiteral("ScheduleTriggerFrame1"));
    groupLayout->addWidget(ScheduleTriggerFrame1);
    layout->addWidget(ScheduleGroupBox);
    Track(ScheduleCheckBox, cfSchedule);
    // Track has no branch for a group box or the trigger frame, so their tags are set by hand. The
    // frame reports through its OnChange callback instead, and ControlChange then reads the tag
    // from the frame it is given.
    ScheduleGroupBox->setProperty("Tag", cfSchedule);
    ScheduleTriggerFrame1->setProperty("Tag", cfSchedule);
    ScheduleTriggerFrame1->OnChange = [this](TScheduleTriggerFrame* pFrame) { ControlChange(pFrame); };
    ScheduleTriggerFrame1->OnCalculateNewStartScanTime = [this](TDateTime& pStart) {
        CalculateNewStartScanTime(pStart);
    };
    connect(ScheduleCheckBox, &QCheckBox::clicked, this, [this] { ScheduleCheckBoxClick(); });

    ChgJrlCheckBox = new QCheckBox(tr("Use NTFS Change &Journal"), page);
    ChgJrlCheckBox->setObjectName(QStringLiteral("ChgJrlCheckBox"));
    layout->addWidget(ChgJrlCheckBox);
    Track(ChgJrlCheckBox, cfChangeJournal);
    layout->addStretch();
    return page;
}

QWidget* TConfigScansSettings::CreateScanFilterPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("ScanFilterSheet"));
    auto* layout = new QVBoxLayout(page);
    ExcludesGroupBox = new QGroupBox(tr("&Excludes"), page);
    auto* groupLayout = new QVBoxLayout(ExcludesGroupBox);
    ExcludePatternManager = new TKovPatternManager(ExcludesGroupBox);
    ExcludePatternManager->setObjectName(QStringLiteral("ExcludePatternManager"));
    ExcludePatternManager->SetSorted(true);
    ExcludePatternManager->AutoFormatForPaths = true;
    // ExcludePatternsChanged compares the text joined with this delimiter against the joined text
    // of the stored patterns, so both sides must use the same separator.
    ExcludePatternManager->Delimiter = u':';
    // A drive-letter path stored from elsewhere is kept in its share form.
    ExcludePatternManager->OnBeforeInsertNewPattern = [](QString& pInsert, bool&) {
        // Needs a letter, a colon and at least one more character: "C:\data" is looked up, while
        // "C:" alone or "*.tmp" is left as it is. If ToUNC returns an empty string, the path is
        // inserted unchanged.
        if (pInsert.size() > 2 && pInsert[1] == u':' && pInsert[0].isLetter())
            if (const QString unc = TPath::ToUNC(pInsert, true); !unc.isEmpty())
                pInsert = unc;
    };
    groupLayout->addWidget(ExcludePatternManager);
    layout->addWidget(ExcludesGroupBox);
    // The tag alone connects nothing. Changes go through ExcludePatternsChanged, which compares
    // the patterns before it marks them, rather than through ControlChange.
    ExcludePatternManager->setProperty("Tag", cfExcludePatterns);
    connect(ExcludePatternManager, &TKovPatternManager::Changed, this, [this] { ExcludePatternsChanged(); });
    return page;
}

QWidget* TConfigScansSettings::CreateExpertSettingsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("ExpertSettingsSheet"));
    auto* grid = new QGridLayout(page);
    int row = 0;
    ObservingServerEdit = new QLineEdit(page);
    ObservingServerEdit->setObjectName(QStringLiteral("ObservingServerEdit"));
    ObservingServerLabel = SettingsLabel(tr("&Observing Server:"), ObservingServerEdit, page);
    grid->addWidget(ObservingServerLabel, row, 0);
    grid->addWidget(ObservingServerEdit, row++, 1, 1, 2);
    Track(ObservingServerEdit, cfObservingServer);

    auto* databases = new TDatabaseComboBox(page);
    // The list is filled on demand, so building the page does not wait for a server.
    databases->OnDropDown = [this] { FillDatabaseComboBox(); };
    DatabaseComboBox = databases;
    DatabaseComboBox->setObjectName(QStringLiteral("DatabaseComboBox"));
    // Has to come before Track, which connects the line edit of the combo box only if there is
    // one. Otherwise a typed database name would not count as a change.
    DatabaseComboBox->setEditable(true);
    DatabaseLabel = SettingsLabel(tr("&Database:"), DatabaseComboBox, page);
    grid->addWidget(DatabaseLabel, row, 0);
    grid->addWidget(DatabaseComboBox, row++, 1, 1, 2);
    Track(DatabaseComboBox, cfDatabase);

    UpdateAfterScanValuesButton = new QPushButton(tr("&Check Data Consistency"), page);
    UpdateAfterScanValuesButton->setObjectName(QStringLiteral("UpdateAfterScanValuesButton"));
    UpdateAfterScanValuesLabel =
        SettingsLabel(tr("Chec&k Data Consistency"), UpdateAfterScanValuesButton, page);
    grid->addWidget(UpdateAfterScanValuesLabel, row, 0);
    grid->addWidget(UpdateAfterScanValuesButton, row++, 1, Qt::AlignLeft);
    connect(UpdateAfterScanValuesButton, &QPushButton::clicked, this, [this] { CheckDataConsistency(); });

    ScanLocationEdit = new QLineEdit(page);
    ScanLocationEdit->setObjectName(QStringLiteral("ScanLocationEdit"));
    ScanLocationButton = new QToolButton(page);
    ScanLocationButton->setObjectName(QStringLiteral("ScanLocationButton"));
    ScanLocationButton->setText(QStringLiteral("..."));
    ScanLocationLabel = SettingsLabel(tr("Scan Loca&tion:"), ScanLocationEdit, page);
    grid->addWidget(ScanLocationLabel, row, 0);
    grid->addWidget(ScanLocationEdit, row, 1);
    grid->addWidget(ScanLocationButton, row++, 2);
    Track(ScanLocationEdit, cfScanLocation);
    connect(ScanLocationButton, &QToolButton::clicked, this, [this] { ChangeScanLocation(); });

    CredentialsCheckBox = new QCheckBox(tr("Use di&fferent credentials for scan:"), page);
    CredentialsCheckBox->setObjectName(QStringLiteral("CredentialsCheckBox"));
    CredentialsCheckBox->setChecked(true);
    grid->addWidget(CredentialsCheckBox, row++, 0, 1, 3);
    Track(CredentialsCheckBox, cfCredentials);
    connect(CredentialsCheckBox, &QCheckBox::clicked, this, [this] { CredentialsCheckBoxClick(); });
    UserNameEdit = new QLineEdit(page);
    UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
    UserNameEdit->setPlaceholderText(QStringLiteral("<domain>\\<user>"));
    UserNameLabel = SettingsLabel(tr("&User Name:"), UserNameEdit, page);
    grid->addWidget(UserNameLabel, row, 0);
    grid->addWidget(UserNameEdit, row++, 1, 1, 2);
    PasswordEdit = new QLineEdit(page);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordLabel = SettingsLabel(tr("&Password:"), PasswordEdit, page);
    grid->addWidget(PasswordLabel, row, 0);
    grid->addWidget(PasswordEdit, row++, 1, 1, 2);
    // User name, password and the check box share one flag, so editing any of them marks the
    // credentials as a whole.
    Track(UserNameEdit, cfCredentials);
    Track(PasswordEdit, cfCredentials);

    UserAccessPatternManagerEdit = new TKovPatternManagerEdit(page);
    UserAccessPatternManagerEdit->setObjectName(QStringLiteral("UserAccessPatternManagerEdit"));
    UserAccessPatternManagerEdit->DialogMessageText = tr("Please enter your patterns:");
    // The buddy is the inner edit, so the label's shortcut puts the cursor where text can be
    // typed.
    UserAccessLabel = SettingsLabel(tr("User &Access:"), UserAccessPatternManagerEdit->Edit(), page);
    grid->addWidget(UserAccessLabel, row, 0);
    grid->addWidget(UserAccessPatternManagerEdit, row++, 1, 1, 2);
    Track(UserAccessPatternManagerEdit, cfUserAccess);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

// Ties a control to its setting: the flag is stored in the "Tag" property, and the signal fitting
// the control's type leads to ControlChange, which reads the flag back. A control of a type
// without a branch here gets its tag but reports nothing until it is connected separately.
void TConfigScansSettings::Track(QWidget* pControl, quint32 pFlag)
{
    pControl->setProperty("Tag", pFlag);
    // Only what the user does marks a setting: loading and applying set the
    // controls by code.
    if (auto* box = qobject_cast<QCheckBox*>(pControl))
        connect(box, &QCheckBox::clicked, this, [this, box] {
            // A grayed box takes a definite state once the user clicks it.
            box->setTristate(false);
            // Qt has already moved the state on when clicked arrives: a grayed box goes to
            // checked. With tristate off, further clicks switch between checked and unchecked.
            ControlChange(box);
        });
    else if (auto* edit = qobject_cast<QLineEdit*>(pControl))
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { ControlChange(edit); });
    else if (auto* combo = qobject_cast<QComboBox*>(pControl)) {
        // Covers picking an entry from the list; typing is reported by the line edit below.
        // Neither signal fires for setEditText, so loading a name marks nothing.
        connect(combo, &QComboBox::activated, this, [this, combo] { ControlChange(combo); });
        if (combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, combo] { ControlChange(combo); });
    } else if (auto* spin = qobject_cast<TKOVSpinEdit*>(pControl))
        connect(spin, &TKOVSpinEdit::Changed, this, [this, spin] {
            // Loading calls SetValue on the spin edit, and a change reported during that time is
            // not the user's, so it is ignored while fLoading is set.
            if (!fLoading)
                ControlChange(spin);
        });
    else if (auto* patterns = qobject_cast<TKovPatternManagerEdit*>(pControl))
        connect(patterns, &TKovPatternManagerEdit::Changed, this, [this, patterns] {
            if (!fLoading)
                ControlChange(patterns);
        });
}

// A sender without a tag gives flag 0, which MarkChanged ignores.
void TConfigScansSettings::ControlChange(QObject* pSender)
{
    if (pSender)
        MarkChanged(pSender->property("Tag").toUInt());
}

void TConfigScansSettings::MarkChanged(quint32 pFlag)
{
    // Returns without a signal if there is nothing new to record. With flags 1 set, a further 1 is
    // ignored, but a pFlag of 3 passes, since 1 & 3 is 1 and not 3, and the flags become 3.
    // Listeners therefore hear of the first change to a setting and not of each key typed.
    if (pFlag == 0 || (fConfigChangedFlags & pFlag) == pFlag)
        return;
    fConfigChangedFlags |= pFlag;
    emit ConfigChanged(fConfigChangedFlags);
}

// Unlike MarkChanged this emits even if no flag was set, so listeners are told after each load
// that the page matches the selection.
void TConfigScansSettings::ResetConfigChangedFlags()
{
    fConfigChangedFlags = 0;
    emit ConfigChanged(fConfigChangedFlags);
}

bool TConfigScansSettings::IsContainer(const TCustomRootData* pRoot) const
{
    // A null root counts as no container.
    return pRoot && pRoot->IsVirtualRoot();
}

QList<TCustomRootData*> TConfigScansSettings::Selection() const
{
    // Returns a list of its own, so a caller can go on iterating while fSelectedRoots changes. The
    // entries still point to the same roots. Without a selection the list is empty.
    return fSelectedRoots ? QList<TCustomRootData*>(fSelectedRoots->begin(), fSelectedRoots->end())
                          : QList<TCustomRootData*>();
}

// --- loading ---------------------------------------------------------------------------------------

void TConfigScansSettings::LoadSettingsOfSelectedRoots()
{
    // In restricted mode nothing is loaded: the controls, the change flags and the post-scan texts
    // stay as they are.
    if (fRestricted)
        return;
    // Stands in for a missing selection, so the getters below can be called without a null check
    // at each one. It has to live as long as the reference that may be bound to it.
    TCustomRootDataList empty(false);
    const TCustomRootDataList& roots = fSelectedRoots ? *fSelectedRoots : empty;
    // Set while code fills the controls. The spin edit, the user access patterns and the exclude
    // patterns check it before they report a change.
    fLoading = true;
    ShowSelectionState(ReparsePointsCheckBox, roots.GetFollowLinks());
    ShowSelectionState(ADSIncludeCheckBox, roots.GetTrackHardLinksAndADS());
    ShowSelectionState(Md5CheckSumCheckBox, roots.GetCalcMD5CheckSums());
    ShowSelectionState(SimFolderCheckBox, roots.GetCalcDirTreeSim());

    // A cost of -1 is shown as an empty edit. Otherwise 15 significant digits are used, enough to
    // show 0.1 as 0.1 without the rounding tail of a double, with the locale's own separator.
    const double cost = roots.GetCostPerGB();
    CostPerGBEdit->setText(cost == -1 ? QString() : QLocale().toString(cost, 'g', 15));
    CostUnitEdit->setText(roots.GetCostUnit());

    // -2 grays the box, -1 unchecks it, and 0 or more checks it and is the number of days: 30
    // gives a checked box with 30 beside it. For the negative values the spin edit keeps its old
    // number but is disabled.
    const qint32 archive = roots.GetArchiveInterval();
    ArchiveIntervalCheckbox->setTristate(archive == -2);
    ArchiveIntervalCheckbox->setCheckState(archive == -2   ? Qt::PartiallyChecked
                                           : archive == -1 ? Qt::Unchecked
                                                           : Qt::Checked);
    if (archive >= 0)
        ArchiveIntervalSpinEdit->SetValue(archive);
    ArchiveIntervalSpinEdit->setEnabled(archive >= 0);

    const TCustomScheduleTrigger* trigger = roots.GetScheduleTrigger();
    LoadScheduleTrigger(trigger);
    ScheduleCheckBox->setChecked(trigger != nullptr);

    ChgJrlCheckBox->setEnabled(roots.GetEnableNTFSChangeJournal() &&
                               TGlobalOptionsHM::MachineScopeWritable());
    ShowSelectionState(ChgJrlCheckBox, roots.GetChangeJournalActive());

    // Cleared first because GetExcludePatterns may return null; without this the patterns of the
    // previous selection would stay on the page.
    ExcludePatternManager->Clear();
    if (TPathPatterns* patterns = roots.GetExcludePatterns())
        ExcludePatternManager->Assign(patterns->Items(), false);

    ObservingServerEdit->setText(roots.GetServerNames());
    DatabaseComboBox->setEditText(roots.GetRemoteDatabase());
    ScanLocationEdit->setText(roots.GetFullPath());
    UserAccessPatternManagerEdit->SetText(roots.GetAuthorizedUsers());
    ScanLocationButton->setEnabled(roots.VitualRootCount() < roots.Count());

    if (!roots.IsEmpty() && roots.OnlyExchangeScansIncluded()) {
        UserNameEdit->setPlaceholderText(QStringLiteral("<username>"));
        UserNameEdit->setToolTip(tr("Enter the user name here"));
    } else {
        UserNameEdit->setPlaceholderText(QStringLiteral("<domain>\\<user>"));
        UserNameEdit->setToolTip(tr("Enter the user name and domain here"));
    }
    const QString userName = roots.GetUserName();
    // This name is a marker and not an account: the box is grayed and both edits are emptied, so
    // nothing left from an earlier selection is shown.
    if (userName == QLatin1String("INVALID")) {
        CredentialsCheckBox->setTristate(true);
        CredentialsCheckBox->setCheckState(Qt::PartiallyChecked);
        UserNameEdit->clear();
        PasswordEdit->clear();
    } else {
        // Here the box follows from the name: an empty user name leaves it unchecked, any other
        // one checks it.
        CredentialsCheckBox->setTristate(false);
        CredentialsCheckBox->setChecked(!userName.isEmpty());
        UserNameEdit->setText(userName);
        // A password stored under another installation's key reads as none.
        QString password;
        // An exception leaving this method would skip the end of the load, so fLoading would stay
        // set and later edits of the guarded controls would go unnoticed. Caught here, it leaves
        // the password empty and the load goes on.
        try {
            password = roots.GetPassword();
        } catch (const std::exception&) {
        }
        PasswordEdit->setText(password);
    }
    fLoading = false;
    // Drops any flag raised while the controls were being filled, such as by the schedule frame,
    // whose callback does not check fLoading. The post-scan page is loaded after this point and is
    // covered by neither the guard nor this reset.
    ResetConfigChangedFlags();

    // Emptied before the query, which may not run at all, so the texts of the previous selection
    // cannot be carried over.
    fActionsXML.clear();
    fConditionalsXML.clear();
    TGlobalOptionsHM* o = ScanSettingsOptions();
    // Only the first selected root is asked, however many are selected. With the option off, no
    // selection or no database, both texts stay empty.
    if (o && o->property("PostScanActions").toBool() && !roots.IsEmpty() && fDataBase)
        fDataBase->QueryFirstPostScanAction(roots[0]->RootID(), fActionsXML, fConditionalsXML);
    LoadPostScanPage();
    // Comes last because it reads the schedule, archive and credentials boxes, whose states are
    // set above.
    UpdateControlsEnabled(!roots.IsEmpty());
}

void TConfigScansSettings::LoadScheduleTrigger(const TCustomScheduleTrigger* pTrigger)
{
    TScheduleTriggerFrame* frame = ScheduleTriggerFrame1;
    // No trigger means no schedule. This return comes before BeginUpdate, so the update calls stay
    // paired.
    if (!pTrigger) {
        frame->SetScheduleType(TScheduleType::st_None);
        return;
    }
    // ScheduleCheckBoxClick calls this method inside an update of its own, so these pairs can be
    // nested. Each BeginUpdate needs its EndUpdate.
    frame->BeginUpdate();
    frame->SetStartDateTime(pTrigger->ScanTime());
    // The one interval of the trigger counts days for a daily schedule and weeks for a weekly one;
    // a monthly schedule uses its days of the month instead. For other types just the start time
    // and the type are taken over.
    switch (pTrigger->GetScheduleType()) {
    case TScheduleType::st_Daily:
        frame->SetDaysInterval(pTrigger->GetInterval());
        break;
    case TScheduleType::st_Weekly:
        frame->SetWeeksInterval(pTrigger->GetInterval());
        frame->SetDaysOfWeek(pTrigger->GetDaysOfTheWeek());
        break;
    case TScheduleType::st_Monthly:
        frame->SetDaysOfMonth(pTrigger->GetDaysOfTheMonth());
        break;
    default:
        break;
    }
    // Set after the values belonging to it, so the frame already holds the interval and days when
    // it takes on the type.
    frame->SetScheduleType(pTrigger->GetScheduleType());
    frame->EndUpdate();
}

// pStart is both input and result, and is left alone for schedule types other than weekly and
// monthly.
void TConfigScansSettings::CalculateNewStartScanTime(double& pStart)
{
    const TScheduleTriggerFrame* frame = ScheduleTriggerFrame1;
    const TScheduleType type = frame->ScheduleType();
    if (type != TScheduleType::st_Weekly && type != TScheduleType::st_Monthly)
        return;
    const TDateTime next = TCustomScheduleTrigger::CalcNextScanTime(
        type, frame->Interval(), frame->DaysOfWeek(), frame->DaysOfMonth(), frame->StartTime(), Now());
    // The start can move earlier but not later: with pStart on the 10th, a next scan on the 8th
    // replaces it, while one on the 12th leaves it.
    if (next < pStart)
        pStart = next;
}

// --- enabling and couplings ----------------------------------------------------------------------------

void TConfigScansSettings::UpdateControlsEnabled(bool pEnabled)
{
    // Restricted mode wins over the caller's wish, and nearly every condition below builds on this
    // value.
    const bool e = pEnabled && !fRestricted;
    TCustomRootDataList empty(false);
    const TCustomRootDataList& roots = fSelectedRoots ? *fSelectedRoots : empty;
    const bool admin = TGlobalOptionsHM::MachineScopeWritable();
    ScheduleCheckBox->setEnabled(e);
    const bool scheduled = e && ScheduleCheckBox->isChecked();
    ScheduleGroupBox->setEnabled(scheduled);
    ScheduleTriggerFrame1->setEnabled(scheduled);
    // Repeats the two conditions used while loading and adds the overall one, so this result is
    // the one that stays.
    ChgJrlCheckBox->setEnabled(e && roots.GetEnableNTFSChangeJournal() && admin);
    ReparsePointsCheckBox->setEnabled(e && !roots.AnyExchangeScansIncluded());
    // One answer for three boxes, so they are enabled or disabled together.
    const bool windows = e && roots.OnlyWindowsScansIncluded();
    for (QWidget* w : {static_cast<QWidget*>(ADSIncludeCheckBox), static_cast<QWidget*>(Md5CheckSumCheckBox),
                       static_cast<QWidget*>(SimFolderCheckBox)})
        w->setEnabled(windows);
    ArchiveIntervalCheckbox->setEnabled(e);
    ArchiveIntervalLabel->setEnabled(e);
    ObservingServerEdit->setEnabled(e);
    ObservingServerLabel->setEnabled(e);
    UserAccessPatternManagerEdit->setEnabled(e);
    UserAccessLabel->setEnabled(e);
    // Compares with Qt::Checked because isChecked() is also true for a grayed box. While the
    // selected roots differ, the number of days stays locked until the user clicks the box.
    ArchiveIntervalSpinEdit->setEnabled(e && ArchiveIntervalCheckbox->checkState() == Qt::Checked);
    // Without a root list the kind is UNDEF, which leaves the database name disabled just as for a
    // database that is not on one of the two servers.
    const TDBType kind = fRootList ? fRootList->CurrentDB() : UNDEF;
    const bool serverDatabase = e && (kind == MS_SQL_SERVER || kind == MY_SQL);
    DatabaseComboBox->setEnabled(serverDatabase);
    DatabaseLabel->setEnabled(serverDatabase);
    // One scan moves at a time: a typed location belongs to exactly one root.
    const bool oneRoot = e && roots.Count() == 1 && !IsContainer(roots[0]);
    ScanLocationEdit->setEnabled(oneRoot);
    ScanLocationLabel->setEnabled(oneRoot);
    // True if at least one selected root is not virtual: 3 roots with 2 virtual ones pass, 2 of 2
    // do not, and neither does 0 of 0. Unlike typing a location, the button is available for
    // several roots.
    ScanLocationButton->setEnabled(e && roots.VitualRootCount() < roots.Count());
    // A single root with a running check is enough to disable the button for the whole selection.
    bool checking = false;
    for (TCustomRootData* root : roots)
        checking = checking || root->CheckDataConsistencyExecuting();
    UpdateAfterScanValuesButton->setEnabled(e && !checking);
    UpdateAfterScanValuesLabel->setEnabled(e && !checking);
    CredentialsCheckBox->setEnabled(e && !roots.AnyRedemptionScansIncluded());
    CredentialsCheckBoxClick();
    const bool edits = e && CredentialsCheckBox->checkState() == Qt::Checked;
    for (QWidget* w : {static_cast<QWidget*>(UserNameEdit), static_cast<QWidget*>(UserNameLabel),
                       static_cast<QWidget*>(PasswordEdit), static_cast<QWidget*>(PasswordLabel)})
        w->setEnabled(edits);
}

void TConfigScansSettings::CredentialsCheckBoxClick()
{
    // Comparing with Qt::Checked keeps the edits disabled for a grayed box, for which isChecked()
    // would return true.
    const bool edits = CredentialsCheckBox->isEnabled() && CredentialsCheckBox->checkState() == Qt::Checked;
    for (QWidget* w : {static_cast<QWidget*>(UserNameEdit), static_cast<QWidget*>(UserNameLabel),
                       static_cast<QWidget*>(PasswordEdit), static_cast<QWidget*>(PasswordLabel)})
        w->setEnabled(edits);
}

void TConfigScansSettings::Md5CheckSumCheckBoxClick()
{
    // Similar folders are found by checksums: no checksums, no similarity.
    if (Md5CheckSumCheckBox->checkState() == Qt::Unchecked &&
        SimFolderCheckBox->checkState() != Qt::Unchecked) {
        // Changing the box by code emits no clicked, so the change has to be reported by hand
        // below. For the same reason the two coupled handlers cannot set each other off.
        SimFolderCheckBox->setTristate(false);
        SimFolderCheckBox->setChecked(false);
        ControlChange(SimFolderCheckBox);
    }
}

void TConfigScansSettings::SimFolderCheckBoxClick()
{
    // A grayed checksum box is not enough: it is switched fully on and marked as changed, so the
    // setting then counts for the whole selection. Unchecking similar folders leaves the checksums
    // as they are.
    if (SimFolderCheckBox->checkState() == Qt::Checked && Md5CheckSumCheckBox->checkState() != Qt::Checked) {
        Md5CheckSumCheckBox->setTristate(false);
        Md5CheckSumCheckBox->setChecked(true);
        ControlChange(Md5CheckSumCheckBox);
    }
}

// Only switches the spin edit; the change itself is marked by the connection made in Track.
// Clicking a grayed box checks it, which unlocks the number of days.
void TConfigScansSettings::ArchiveIntervalCheckboxClick()
{
    ArchiveIntervalSpinEdit->setEnabled(ArchiveIntervalCheckbox->isEnabled() &&
                                        ArchiveIntervalCheckbox->checkState() == Qt::Checked);
}

void TConfigScansSettings::ScheduleCheckBoxClick()
{
    TScheduleTriggerFrame* frame = ScheduleTriggerFrame1;
    const bool on = ScheduleCheckBox->isChecked();
    frame->BeginUpdate();
    if (on) {
        // Daily is the starting point for a selection without a common schedule. If the roots
        // share a trigger, it is loaded over this, so unticking and ticking the box again brings
        // the stored schedule back in place of values edited in the frame.
        frame->SetScheduleType(TScheduleType::st_Daily);
        if (fSelectedRoots)
            if (const TCustomScheduleTrigger* shared = fSelectedRoots->GetScheduleTrigger())
                LoadScheduleTrigger(shared);
    } else
        frame->SetScheduleType(TScheduleType::st_None);
    // Closes the outer update, so the step through the daily type and the loaded trigger belong to
    // one change of the frame.
    frame->EndUpdate();
    ScheduleGroupBox->setEnabled(on && ScheduleCheckBox->isEnabled());
    frame->setEnabled(on && ScheduleCheckBox->isEnabled());
}

// An empty result does not tell whether no list is shared or the shared one has no patterns;
// ExcludePatternsChanged asks for the list separately to tell them apart.
QString TConfigScansSettings::SharedExcludePatternsText() const
{
    TPathPatterns* shared = fSelectedRoots ? fSelectedRoots->GetExcludePatterns() : nullptr;
    return shared ? TCustomRootData::JoinExcludePatterns(shared->Items()) : QString();
}

void TConfigScansSettings::ExcludePatternsChanged()
{
    if (fLoading)
        return;
    const bool shared = fSelectedRoots && fSelectedRoots->GetExcludePatterns();
    QString current = SharedExcludePatternsText();
    QString edited = ExcludePatternManager->DelimitedText();
    // Quotes are taken out of both texts, so a pattern that is quoted on one side only does not
    // count as a change.
    current.remove(u'"');
    edited.remove(u'"');
    // With "a:b" stored, editing to "a" marks the setting. Going back to "a:b" marks nothing new
    // but does not withdraw the flag either. The second condition covers a selection without a
    // shared list: any entry in the manager is then a change.
    if (edited != current || (!shared && ExcludePatternManager->Count() > 0))
        MarkChanged(cfExcludePatterns);
}

void TConfigScansSettings::FillDatabaseComboBox()
{
    // Entries already present mean the server has been asked. If the query fails the list stays
    // empty, so the next drop-down tries again.
    if (DatabaseComboBox->count() > 0 || !fDataBase)
        return;
    TBusyCursor busy;
    QStringList names;
    if (GetServerCatalogNames(&names, fDataBase->GetConnectionString(), 2)) {
        // Adding entries to an empty combo box makes Qt select the first one and overwrite the
        // edit text, so the name shown before is kept and put back. setEditText does not count as
        // an edit by the user.
        const QString text = DatabaseComboBox->currentText();
        DatabaseComboBox->addItems(names);
        DatabaseComboBox->setEditText(text);
    }
}

// Parses with the same default locale that loading formats with. An empty edit is not valid, and
// that includes the one shown for a cost of -1, so a caller has to treat an untouched empty cost
// separately.
bool TConfigScansSettings::CostTextValid() const
{
    const QString text = CostPerGBEdit->text().trimmed();
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    // The upper bound rules out infinity, and a NaN fails both comparisons. Zero is allowed.
    return !text.isEmpty() && ok && value >= 0 && value <= std::numeric_limits<double>::max();
}

void TConfigScansSettings::SetPostScanPageVisible(bool pVisible)
{
    // The tab is looked up by its page and not by a fixed number, so the order in CreatePages can
    // change. Hiding it keeps the page and its controls alive.
    PageControl->setTabVisible(PageControl->indexOf(PostScanActionsPage), pVisible);
}
