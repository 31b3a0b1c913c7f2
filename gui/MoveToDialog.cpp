/*
 * Builds the dialog that collects the settings of a move, copy, delete, ZIP, burn or run operation
 * and translates the state of its controls into an operation type and flags. The radio buttons,
 * the Move/Copy combo and the destination text together decide the operation. A change of kind
 * goes through KindChosen, which swaps the destination text, and then MoveTypeChanged, which
 * decides what the other controls allow. The controls themselves hold the settings, so getters
 * read them and setters write them. Destinations and collapsed sections travel to and from the
 * options store when the kind changes, at the first showing and on closing.
 */
#include "MoveToDialog.h"

#include "DialogTypes.h"
#include "DirectoryHelpers.h"
#include "ExecuteDialogFrame.h"
#include "Exceptions.h"
#include "GlobalOptions.h"
#include "KovPathEdit.h"
#include "Path.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int MoveToHelpContext = 575;
// Indexed by TSection, so the order must stay operation, options, logging.
const char* const MoveToCollapsedKeys[] = {"MoveDialogMoveOperationPanelCollapsed", "MoveDialogMoveOptionsPanelCollapsed",
                                     "MoveDialogLoggingPanelCollapsed"};
// Kept apart because UpdateOperationHeader rewrites the header from it: the bare caption while the
// section is open, or for example "Move Operation - Zip files and folders" while it is collapsed.
const QString MoveToOperationCaption = QStringLiteral("Move Operation");

// Gives the path a kind starts with when the store has none. With a temporary directory of "/tmp",
// "MovePath" gives "/tmp/ObsoleteFiles" and "ZipPath" gives "/tmp/ObsoleteFiles.zip"; any other
// key, "ExecPath" included, gives an empty string.
QString MoveToDefaultDestination(const QString& pKey)
{
    QString temp = TPath::GetTempPath();
    // The names below are simply appended, so exactly one separator has to stand at the end,
    // whether or not the temporary path brought one.
    if (!temp.endsWith(u'/'))
        temp += u'/';
    if (pKey == QLatin1String("MovePath"))
        return temp + QStringLiteral("ObsoleteFiles");
    if (pKey == QLatin1String("ZipPath"))
        return temp + QStringLiteral("ObsoleteFiles.zip");
    return QString();
}

// A section's header: an arrow button over the whole width that shows and
// hides its panel.
QToolButton* MoveToSectionHeader(const QString& pCaption, QWidget* pParent)
{
    auto* header = new QToolButton(pParent);
    header->setText(pCaption);
    // Checked means open. SectionCollapsed reads the state from this button, and no separate flag
    // exists that would have to be kept in step.
    header->setCheckable(true);
    header->setChecked(true);
    header->setArrowType(Qt::DownArrow);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setAutoRaise(true);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    return header;
}

// A radio or check box followed by a combo box and the rest of its caption;
// the caption's label hands clicks on it to the box.
QHBoxLayout* MoveToComboRow(QAbstractButton* pBox, QComboBox* pCombo, QLabel* pLabel)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    row->addWidget(pBox);
    row->addWidget(pCombo);
    // The stretch goes to the label, so the box and the combo stay together at the left and the
    // caption takes the remaining width.
    row->addWidget(pLabel, 1);
    pLabel->setBuddy(pCombo);
    return row;
}

// An inconsistent state of the dialog, in its own words.
EUnknownEnumException MoveToStateError(const QString& pMessage)
{
    // The enum name and the value 0 only satisfy the constructor; the message set next replaces
    // the text. Callers can still catch EUnknownEnumException for each of the dialog's state
    // errors.
    EUnknownEnumException error(QStringLiteral("TMoveToDialog"), 0);
    error.SetMessage(pMessage);
    return error;
}

} // namespace

// Creates every control first, then connects the signals, then sets the starting state. The order
// matters because MoveTypeChanged and the methods it calls touch controls of all three sections,
// so none of them may run while a pointer is still null.
TMoveToDialog::TMoveToDialog(QWidget* pParent) : TKOVForm(pParent)
{
    setObjectName(QStringLiteral("MoveToDialog"));
    setWindowTitle(tr("Choose Destination"));
    setProperty("helpContext", MoveToHelpContext);
    auto* layout = new QVBoxLayout(this);

    InfoLabel = AddExplanationPanel(this, layout,
                                    tr("Please choose a destination and configure the move options for the files "
                                       "and folders that you have checked."));

    // ---- Move Operation ----
    OperationHeader = MoveToSectionHeader(MoveToOperationCaption, this);
    OperationPanel = new QWidget(this);
    auto* operation = new QVBoxLayout(OperationPanel);
    RecycleBinRadio = new QRadioButton(tr("Move checked items to Recycle Bin"), OperationPanel);
    RecycleBinRadio->setToolTip(tr("Move local files to the Recycle Bin, network files are deleted from disk."));
    DeleteRadio = new QRadioButton(tr("Delete checked items from disk"), OperationPanel);
    DeleteRadio->setToolTip(tr("Erase items from disk. Please note: This operation is not revertible."));
    ZipRadio = new QRadioButton(tr("Move checked items to ZIP file"), OperationPanel);
    ZipRadio->setToolTip(tr("Archive files in a ZIP file. Please configure the Zip file in the \"Destination\" "
                            "field below."));
    PathRadio = new QRadioButton(OperationPanel);
    MoveCopyCombo = new QComboBox(OperationPanel);
    MoveCopyCombo->addItems({tr("Move"), tr("Copy")});
    MoveCopyCombo->setToolTip(tr("Choose here if the items should be moved or copied."));
    PathRadioLabel = new QLabel(tr("checked items to path or burn to disc"), OperationPanel);
    ExecRadio = new QRadioButton(tr("Pass items to executable as parameter"), OperationPanel);
    ExecRadio->setToolTip(tr("Supply the items full path to an executable, script, or batch file. Please "
                             "configure the complete name of the executable/script/batch in the "
                             "\"Destination\" field below."));
    operation->addWidget(RecycleBinRadio);
    operation->addWidget(DeleteRadio);
    operation->addWidget(ZipRadio);
    operation->addLayout(MoveToComboRow(PathRadio, MoveCopyCombo, PathRadioLabel));
    operation->addWidget(ExecRadio);
    DestinationLabel = new QLabel(tr("D&estination:"), OperationPanel);
    DestinationEdit = new TKovPathEdit(OperationPanel);
    DestinationEdit->setObjectName(QStringLiteral("DestinationEdit"));
    DestinationEdit->setToolTip(tr("Configure the full path of the operations destination here."));
    DestinationEdit->FolderMode = true;
    DestinationLabel->setBuddy(DestinationEdit);
    auto* destination = new QHBoxLayout;
    destination->addWidget(DestinationLabel);
    destination->addWidget(DestinationEdit, 1);
    operation->addLayout(destination);
    // Checked while nothing is connected yet, so KindChosen does not run here; the end of the
    // constructor loads the first destination itself.
    PathRadio->setChecked(true);
    layout->addWidget(OperationHeader);
    layout->addWidget(OperationPanel);

    // ---- Move Options ----
    OptionsHeader = MoveToSectionHeader(tr("Move Options"), this);
    OptionsPanel = new QWidget(this);
    auto* options = new QVBoxLayout(OptionsPanel);
    DeleteEmptyFoldersCheck = new QCheckBox(tr("&Delete empty directories after the operation"), OptionsPanel);
    PreserveStructureCheck = new QCheckBox(tr("Preserve directory &structure"), OptionsPanel);
    PreserveStructureCheck->setChecked(true);
    LevelLabel = new QLabel(tr("Lea&ve out directories up to level:"), OptionsPanel);
    LevelSpin = new QSpinBox(OptionsPanel);
    // The spin box cannot hold -1, the value that stands for "no structure";
    // PreserveDirectoryLevel and its setter express that through the check box instead.
    LevelSpin->setRange(0, 255);
    LevelSpin->setToolTip(tr("The first X parent directories will not be included in the destination path.") +
                          u'\n' +
                          tr("0 = include all parents as well as the drive letters (e.g. \"C\", \"D\").") +
                          u'\n' + tr("1 = include all parents without drive letters."));
    LevelLabel->setBuddy(LevelSpin);
    IncludeDriveCheck =
        new QCheckBox(tr("&Include directory with drive letter to avoid name collisions"), OptionsPanel);
    auto* structure = new QHBoxLayout;
    structure->addWidget(PreserveStructureCheck);
    structure->addSpacing(10);
    structure->addWidget(LevelLabel);
    structure->addWidget(LevelSpin);
    structure->addWidget(IncludeDriveCheck);
    structure->addStretch(1);
    PreservePermissionsCheck = new QCheckBox(tr("&Preserve permissions of the original items"), OptionsPanel);
    LeaveShortcutCheck = new QCheckBox(OptionsPanel);
    LeaveShortcutCombo = new QComboBox(OptionsPanel);
    LeaveShortcutCombo->addItems({tr("Leave shortcut"), tr("Leave link")});
    LeaveShortcutLabel = new QLabel(tr("at &original location pointing to new location"), OptionsPanel);
    CollisionCombo = new QComboBox(OptionsPanel);
    CollisionCombo->addItems({tr("Skip"), tr("Rename"), tr("Replace")});
    CollisionCombo->setToolTip(tr("Choose how to handle name conflicts at the move destination"));
    CollisionLabel = new QLabel(tr("e&xisting files"), OptionsPanel);
    CollisionLabel->setBuddy(CollisionCombo);
    auto* collision = new QHBoxLayout;
    collision->setSpacing(5);
    collision->addWidget(CollisionCombo);
    collision->addWidget(CollisionLabel, 1);
    options->addWidget(DeleteEmptyFoldersCheck);
    options->addLayout(structure);
    options->addWidget(PreservePermissionsCheck);
    options->addLayout(MoveToComboRow(LeaveShortcutCheck, LeaveShortcutCombo, LeaveShortcutLabel));
    options->addLayout(collision);
    AppendToDiscCheck = new QCheckBox(tr("Append to the data already on the disc"), OptionsPanel);
    AppendToDiscCheck->setToolTip(tr("A disc that holds data and is not closed takes the items in a new session. "
                                     "Otherwise the burn waits for a blank disc."));
    options->addWidget(AppendToDiscCheck);
    layout->addWidget(OptionsHeader);
    layout->addWidget(OptionsPanel);

    // ---- Logging ----
    LoggingHeader = MoveToSectionHeader(tr("Logging"), this);
    LoggingPanel = new QWidget(this);
    auto* logging = new QGridLayout(LoggingPanel);
    NumberLabel = new QLabel(tr("Number of checked items:"), LoggingPanel);
    // The dashes stand for a value not yet set. SetDecimals compares the size label with the same
    // text, so both places have to change together.
    NumberValue = new QLabel(QStringLiteral("--------"), LoggingPanel);
    SizeLabel = new QLabel(tr("Total size of checked items:"), LoggingPanel);
    SizeValue = new QLabel(QStringLiteral("--------"), LoggingPanel);
    logging->setHorizontalSpacing(5);
    logging->addWidget(NumberLabel, 0, 0);
    logging->addWidget(NumberValue, 0, 1);
    logging->addWidget(SizeLabel, 1, 0);
    logging->addWidget(SizeValue, 1, 1);
    LogCheck = new QCheckBox(tr("&Log performed operations to:"), LoggingPanel);
    LogPathEdit = new TKovPathEdit(LoggingPanel);
    LogPathEdit->FileFilter = QStringLiteral("Text Files (*.txt)|*.txt|CSV Files (*.csv)|*.csv|All files|*.*");
    LogPathEdit->DefaultExt = QStringLiteral("txt");
    UndoCheck = new QCheckBox(tr("Create &Undo script:"), LoggingPanel);
    UndoCheck->setToolTip(tr("Creates a batch file to undo move and copy operations"));
    UndoPathEdit = new TKovPathEdit(LoggingPanel);
    UndoPathEdit->FileFilter = QStringLiteral("Shell Scripts (*.sh)|*.sh");
    UndoPathEdit->DefaultExt = QStringLiteral("sh");
    logging->addWidget(LogCheck, 2, 0);
    logging->addWidget(LogPathEdit, 2, 1);
    logging->addWidget(UndoCheck, 3, 0);
    logging->addWidget(UndoPathEdit, 3, 1);
    logging->setColumnStretch(1, 1);
    layout->addWidget(LoggingHeader);
    layout->addWidget(LoggingPanel);
    layout->addStretch(1);

    // CloseResult goes in as the result of "Close". It differs from mrCancel, and done() tells the
    // two apart: closing keeps the destination and the sections' states, cancelling does not.
    const TExecuteDialogButtons buttons = AddExecuteButtons(this, layout, MoveToHelpContext, CloseResult);
    ExecuteButton = buttons.Execute;
    CloseButton = buttons.Close;
    CancelButton = buttons.Cancel;
    HelpButton = buttons.Help;

    // Switching the kind toggles two radios, one off and one on. Only the one that goes on is
    // handled, so each switch runs KindChosen once, and by then the previous radio is already off.
    for (QRadioButton* radio : {RecycleBinRadio, DeleteRadio, ZipRadio, PathRadio, ExecRadio})
        connect(radio, &QRadioButton::toggled, this, [this](bool pOn) {
            if (pOn)
                KindChosen();
        });
    connect(MoveCopyCombo, &QComboBox::currentIndexChanged, this, [this] {
        // Picking "Move" or "Copy" also selects the path operation, so the user need not click the
        // radio first. If the radio was off, its own signal has run KindChosen already; the call
        // at the end covers the case where it was on and sends no signal.
        PathRadio->setChecked(true);
        PathRadio->setToolTip(
            MoveCopyCombo->currentIndex() == 1
                ? tr("Copy the items to a path or burn them to an optical media. Please configure the destination "
                     "below in the corresponding field.")
                : tr("Move items to a path or burn them to an optical media. Please configure the destination "
                     "below in the corresponding field."));
        PathRadioLabel->setToolTip(PathRadio->toolTip());
        KindChosen();
    });
    // The text itself can change the operation: a path on a disc drive turns a move or copy into a
    // burn. Hence a changed destination re-evaluates everything that depends on the type.
    DestinationEdit->OnChange = [this](QObject*) { MoveTypeChanged(); };
    connect(LeaveShortcutCheck, &QCheckBox::toggled, this, [this](bool pOn) {
        // A checked shortcut box rules out deleting the emptied folders, so that choice is cleared
        // here and LeaveShortcutChanged disables its box. Unchecking the shortcut enables the box
        // again but does not restore the earlier check.
        if (pOn)
            DeleteEmptyFoldersCheck->setChecked(false);
        LeaveShortcutChanged();
    });
    connect(PreserveStructureCheck, &QCheckBox::toggled, this, &TMoveToDialog::StructureChanged);
    connect(LogCheck, &QCheckBox::toggled, LogPathEdit, &QWidget::setEnabled);
    connect(UndoCheck, &QCheckBox::toggled, this, &TMoveToDialog::UpdateUndoScript);
    // In the order of TSection, because the loop uses the section's number as the index.
    const QList<QToolButton*> headers{OperationHeader, OptionsHeader, LoggingHeader};
    // Connected to clicked and not to toggled, so the setChecked in SetSectionCollapsed does not
    // call back into it. A checkable button has already flipped when clicked arrives, so pOpen is
    // the new state.
    for (int section = scOperation; section <= scLogging; ++section)
        connect(headers[section], &QToolButton::clicked, this,
                [this, section](bool pOpen) { SetSectionCollapsed(section, !pOpen); });

    // KindChosen compares against this key to notice a change of kind, so it has to name the kind
    // whose path is loaded on the next line.
    fShownKey = DestinationKey();
    DestinationEdit->SetPath(StoredDestination(fShownKey));
    // The toggled signal reports only changes, so the edit's first state, matching the unchecked
    // box, must be set by hand. The undo edit gets its state from UpdateUndoScript through
    // MoveTypeChanged.
    LogPathEdit->setEnabled(false);
    SetNumberOfFiles(0);
    MoveTypeChanged();
    LeaveShortcutChanged();
}

// ---- counts ----

void TMoveToDialog::SetNumberOfFiles(int pValue)
{
    NumberValue->setText(QString::number(pValue));
    // With 0 items the button is disabled and its tooltip gives the reason; any positive count
    // enables it and removes the tooltip.
    ExecuteButton->setEnabled(pValue > 0);
    ExecuteButton->setToolTip(pValue > 0 ? QString() : tr("No items have been checked."));
}

void TMoveToDialog::SetTotalSizeOfFiles(qint64 pValue)
{
    // The raw number is kept beside the formatted text so that SetDecimals can format it again
    // without the caller passing it once more.
    fTotalSizeOfFiles = pValue;
    SizeValue->setText(fSizeFormat.Format(pValue));
}

void TMoveToDialog::SetDecimals(int pValue)
{
    fSizeFormat.Decimals = pValue;
    // While the placeholder still stands no size is known, and formatting the field's initial 0
    // would show a size nobody has set.
    if (SizeValue->text() != QLatin1String("--------"))
        SizeValue->setText(fSizeFormat.Format(fTotalSizeOfFiles));
}

// ---- the operation ----

int TMoveToDialog::MoveAction() const
{
    if (RecycleBinRadio->isChecked())
        return maRecycleBin;
    if (DeleteRadio->isChecked())
        return maDelete;
    // One radio covers two actions; the combo's index 1 means copy, and any other index means
    // move. SetMoveAction writes the same pair back.
    if (PathRadio->isChecked())
        return MoveCopyCombo->currentIndex() == 1 ? maCopyToPath : maMoveToPath;
    if (ZipRadio->isChecked())
        return maZip;
    if (ExecRadio->isChecked())
        return maExecute;
    throw MoveToStateError(QStringLiteral("None of the Action move checkboxes is checked!"));
}

void TMoveToDialog::SetMoveAction(int pValue)
{
    switch (pValue) {
    case maRecycleBin:
        RecycleBinRadio->setChecked(true);
        break;
    case maDelete:
        DeleteRadio->setChecked(true);
        break;
    case maMoveToPath:
    case maCopyToPath:
        PathRadio->setChecked(true);
        // Set after the radio. If the index changes, the combo's signal selects the path radio
        // again and refreshes the dependent controls; if it stays, the radio's own signal has done
        // that already.
        MoveCopyCombo->setCurrentIndex(pValue == maCopyToPath ? 1 : 0);
        break;
    case maZip:
        ZipRadio->setChecked(true);
        break;
    case maExecute:
        ExecRadio->setChecked(true);
        break;
    default:
        throw MoveToStateError(QStringLiteral("Unknown MoveAction: ") + QString::number(pValue));
    }
}

// Asks about the text now in the edit, whatever kind is chosen. MoveType and MoveFlags therefore
// call it only for the two path actions, and UpdateUndoScript tests the path radio first.
bool TMoveToDialog::DestinationIsDisc() const
{
    return IsCDROMDrivePath(DestinationEdit->Path());
}

// Reduces six actions to operation types. The Recycle Bin and the plain delete both become
// foDelete and differ only in MoveFlags, while a move and a copy to a disc both become foBurnDisc.
// Type and flags therefore have to be read together, in the same state of the dialog.
TFileOperationType TMoveToDialog::MoveType() const
{
    switch (MoveAction()) {
    case maRecycleBin:
    case maDelete:
        return foDelete;
    case maMoveToPath:
        return DestinationIsDisc() ? foBurnDisc : foMove;
    case maCopyToPath:
        return DestinationIsDisc() ? foBurnDisc : foCopy;
    case maZip:
        return foZip;
    case maExecute:
        return foExec;
    }
    // MoveAction returns a handled value or throws by itself, so this is reached only when an
    // action is added there without a case here.
    throw MoveToStateError(QStringLiteral("Unknown MoveType: ") + QString::number(MoveAction()));
}

// Collects the flags that go with MoveType. With the empty folders box checked, the Recycle Bin
// action yields fofDeleteToRecycleBin and fofDeleteEmptyFolders, while a plain delete yields only
// the second.
TFileOperationFlags TMoveToDialog::MoveFlags() const
{
    TFileOperationFlags flags;
    const bool emptyFolders = DeleteEmptyFoldersCheck->isChecked();
    switch (MoveAction()) {
    case maRecycleBin:
        flags.Include(fofDeleteToRecycleBin);
        // The Recycle Bin is a delete with one more flag, so it goes on to the shared handling of
        // empty folders.
        [[fallthrough]];
    case maDelete:
    case maExecute:
        if (emptyFolders)
            flags.Include(fofDeleteEmptyFolders);
        break;
    case maMoveToPath:
    case maCopyToPath: {
        const bool move = MoveAction() == maMoveToPath;
        // A burn leaves the originals in place, so a move to a disc needs this flag to differ from
        // a copy to it. A move to a folder has its own type, foMove, and does without the flag.
        if (move && DestinationIsDisc())
            flags.Include(fofDeleteFilesAfterOperation);
        if (PreservePermissionsCheck->isChecked())
            flags.Include(fofPreservePermissions);
        // A copy leaves the source folders filled, so the check box counts only for a move, even
        // if it was checked before the switch to "Copy".
        if (move && emptyFolders)
            flags.Include(fofDeleteEmptyFolders);
        break;
    }
    case maZip:
        if (PreservePermissionsCheck->isChecked())
            flags.Include(fofPreservePermissions);
        if (emptyFolders)
            flags.Include(fofDeleteEmptyFolders);
        break;
    }
    return flags;
}

// ---- the settings ----

QString TMoveToDialog::MovePath() const
{
    return DestinationEdit->Path();
}

void TMoveToDialog::SetMovePath(const QString& pValue)
{
    DestinationEdit->SetPath(pValue);
}

bool TMoveToDialog::PreservePermissions() const
{
    return PreservePermissionsCheck->isChecked();
}

void TMoveToDialog::SetPreservePermissions(bool pValue)
{
    PreservePermissionsCheck->setChecked(pValue);
}

bool TMoveToDialog::PreserveDirStructure() const
{
    return PreserveStructureCheck->isChecked();
}

void TMoveToDialog::SetPreserveDirStructure(bool pValue)
{
    PreserveStructureCheck->setChecked(pValue);
}

// The answer depends on the kind. With structure checked, the drive box unchecked and the spin at
// 5, a path operation returns 5 but a ZIP returns 1, because the spin is hidden for a ZIP and the
// drive box takes its place.
int TMoveToDialog::PreserveDirectoryLevel() const
{
    if (!PreserveStructureCheck->isChecked())
        return -1;
    if (ZipRadio->isChecked())
        return IncludeDriveCheck->isChecked() ? 0 : 1;
    return LevelSpin->value();
}

void TMoveToDialog::SetPreserveDirectoryLevel(int pValue)
{
    // -1 only unchecks the box and leaves the spin's number alone, so it is there again when
    // structure is switched back on. Other values go to the spin only; the drive box that a ZIP
    // uses has its own setter.
    PreserveStructureCheck->setChecked(pValue != -1);
    if (pValue != -1)
        LevelSpin->setValue(pValue);
}

bool TMoveToDialog::IncludedDriveDirectory() const
{
    return IncludeDriveCheck->isChecked();
}

void TMoveToDialog::SetIncludedDriveDirectory(bool pValue)
{
    IncludeDriveCheck->setChecked(pValue);
}

bool TMoveToDialog::DeleteEmptyFoldersAfterMove() const
{
    return DeleteEmptyFoldersCheck->isChecked();
}

void TMoveToDialog::SetDeleteEmptyFoldersAfterMove(bool pValue)
{
    DeleteEmptyFoldersCheck->setChecked(pValue);
}

TFileCollisionBehavior TMoveToDialog::FileCollisionBehavior() const
{
    // The index is cast straight to the enum, so the combo's entries have to stay in the enum's
    // order. An empty selection, index -1, is raised to 0.
    return TFileCollisionBehavior(qBound(0, CollisionCombo->currentIndex(), 2));
}

void TMoveToDialog::SetFileCollisionBehavior(TFileCollisionBehavior pValue)
{
    CollisionCombo->setCurrentIndex(int(pValue));
}

bool TMoveToDialog::AppendToWrittenDisc() const
{
    return AppendToDiscCheck->isChecked();
}

void TMoveToDialog::SetAppendToWrittenDisc(bool pValue)
{
    AppendToDiscCheck->setChecked(pValue);
}

TLinkType TMoveToDialog::MoveLeaveLinkType() const
{
    if (!LeaveShortcutCheck->isChecked())
        return ltNone;
    switch (LeaveShortcutCombo->currentIndex()) {
    case 0:
        return ltShortCut;
    case 1:
        return ltAuto;
    }
    throw MoveToStateError(QStringLiteral("ItemIndex of LeaveShortcutComboBox is unexpected: \"%1\"")
                                    .arg(LeaveShortcutCombo->currentIndex()));
}

// The combo offers only two choices, so a hard link, a symbolic link and ltAuto all select "Leave
// link". Reading back afterwards gives ltAuto: what was set as ltHardLink does not come back as
// such.
void TMoveToDialog::SetMoveLeaveLinkType(TLinkType pValue)
{
    switch (pValue) {
    case ltShortCut:
        LeaveShortcutCheck->setChecked(true);
        LeaveShortcutCombo->setCurrentIndex(0);
        break;
    case ltNone:
        LeaveShortcutCheck->setChecked(false);
        break;
    case ltHardLink:
    case ltSymbolicLink:
    case ltAuto:
        LeaveShortcutCheck->setChecked(true);
        LeaveShortcutCombo->setCurrentIndex(1);
        break;
    default:
        throw MoveToStateError(
            QStringLiteral("Unexpected enumerator passed to setter of MoveLeaveLinkType property: ") +
            QString::number(int(pValue)));
    }
    LeaveShortcutChanged();
}

QString TMoveToDialog::LogFile() const
{
    return LogCheck->isChecked() ? LogPathEdit->Path() : QString();
}

void TMoveToDialog::SetLogFile(const QString& pValue)
{
    LogPathEdit->SetPath(pValue);
    // An empty path leaves the box as it was, so passing one does not switch the log off.
    if (!pValue.isEmpty())
        LogCheck->setChecked(true);
}

QString TMoveToDialog::UndoScript() const
{
    return UndoCheck->isChecked() ? UndoPathEdit->Path() : QString();
}

void TMoveToDialog::SetUndoScript(const QString& pValue)
{
    UndoPathEdit->SetPath(pValue);
    if (!pValue.isEmpty())
        UndoCheck->setChecked(true);
    // The toggled signal comes only when the box changes, so the edit's state is refreshed here in
    // every case.
    UpdateUndoScript();
}

// ---- what the choices allow ----

QString TMoveToDialog::DestinationKey() const
{
    if (PathRadio->isChecked())
        return QStringLiteral("MovePath");
    if (ZipRadio->isChecked())
        return QStringLiteral("ZipPath");
    if (ExecRadio->isChecked())
        return QStringLiteral("ExecPath");
    return QString();
}

QString TMoveToDialog::StoredDestination(const QString& pKey) const
{
    TKovGlobalOptions* store = TKovGlobalOptions::Instance();
    // The default serves twice: as the store's fallback for a key without a value, and as the
    // answer when there is no store at all.
    return store ? store->ReadString(pKey, MoveToDefaultDestination(pKey)) : MoveToDefaultDestination(pKey);
}

// Saves under the kind chosen now, which is right on closing. KindChosen cannot use it, because by
// then the radios already name the new kind while the edit still shows the old one's path.
void TMoveToDialog::StoreDestination()
{
    const QString key = DestinationKey();
    if (!key.isEmpty() && TKovGlobalOptions::Instance())
        TKovGlobalOptions::Instance()->WriteString(key, DestinationEdit->Path());
}

void TMoveToDialog::KindChosen()
{
    // Each kind of destination brings its own last path.
    const QString key = DestinationKey();
    if (key != fShownKey) {
        // The old kind's path goes under the old key before the edit is overwritten. Going from
        // path to ZIP saves the text as "MovePath", then loads "ZipPath". This happens at the
        // switch itself, whatever the dialog's result will be.
        if (!fShownKey.isEmpty() && TKovGlobalOptions::Instance())
            TKovGlobalOptions::Instance()->WriteString(fShownKey, DestinationEdit->Path());
        // The Recycle Bin and the delete have no key: the edit keeps its text, but fShownKey
        // becomes empty. The next switch then saves nothing and loads the new kind's path from the
        // store.
        if (!key.isEmpty())
            DestinationEdit->SetPath(StoredDestination(key));
        fShownKey = key;
    }
    // Needed even with an unchanged key: "Move" and "Copy" share "MovePath", yet they allow
    // different options.
    MoveTypeChanged();
}

// Brings all dependent controls in line with the operation. The enabled states are set first,
// because the update methods called at the end read them from LeaveShortcutCheck and
// PreserveStructureCheck. The Recycle Bin and the delete leave the edit's browse mode as it was,
// since the edit is disabled for them.
void TMoveToDialog::MoveTypeChanged()
{
    const bool withDestination = PathRadio->isChecked() || ZipRadio->isChecked() || ExecRadio->isChecked();
    DestinationEdit->setEnabled(withDestination);
    DestinationLabel->setEnabled(withDestination);
    if (PathRadio->isChecked()) {
        DestinationEdit->FolderMode = true;
        DestinationEdit->FileFilter.clear();
        DestinationEdit->FirstFilterExecutables = false;
        DestinationEdit->DefaultExt.clear();
    } else if (ZipRadio->isChecked()) {
        DestinationEdit->FolderMode = false;
        DestinationEdit->FileFilter = QStringLiteral("ZIP Files (*.zip)|*.zip|All files|*.*");
        DestinationEdit->FirstFilterExecutables = false;
        DestinationEdit->DefaultExt = QStringLiteral("zip");
    } else if (ExecRadio->isChecked()) {
        DestinationEdit->FolderMode = false;
        // Both filters have the same pattern, so the flag set next is what tells the first from
        // the second. The other branches reset it, or it would carry over to folders and ZIP
        // files.
        DestinationEdit->FileFilter = QStringLiteral("Executables|*|All files|*");
        DestinationEdit->FirstFilterExecutables = true;
        DestinationEdit->DefaultExt.clear();
    }
    const TFileOperationType type = MoveType();
    const bool movesOrCopies = type == foMove || type == foCopy;
    LeaveShortcutCheck->setEnabled(type == foMove);
    PreservePermissionsCheck->setEnabled(movesOrCopies);
    PreserveStructureCheck->setEnabled(movesOrCopies || type == foZip);
    // Name conflicts can be configured for the same operations as structure: move, copy and ZIP.
    // The state is taken from the box set just above.
    CollisionCombo->setEnabled(PreserveStructureCheck->isEnabled());
    CollisionLabel->setEnabled(PreserveStructureCheck->isEnabled());
    AppendToDiscCheck->setEnabled(type == foBurnDisc);
    const bool zip = type == foZip;
    // A ZIP replaces the number of levels with the yes-or-no drive box, matching the two values
    // PreserveDirectoryLevel can return for it.
    LevelLabel->setVisible(!zip);
    LevelSpin->setVisible(!zip);
    IncludeDriveCheck->setVisible(zip);
    LeaveShortcutChanged();
    StructureChanged();
    UpdateUndoScript();
    UpdateOperationHeader();
}

void TMoveToDialog::LeaveShortcutChanged()
{
    const bool shortcut = LeaveShortcutCheck->isEnabled() && LeaveShortcutCheck->isChecked();
    LeaveShortcutCombo->setEnabled(shortcut);
    LeaveShortcutLabel->setEnabled(LeaveShortcutCheck->isEnabled());
    // Deleting emptied folders needs a source that is really emptied, so neither a copy nor a
    // checked shortcut box allows it.
    DeleteEmptyFoldersCheck->setEnabled(!LeaveShortcutCheck->isChecked() && MoveType() != foCopy);
}

void TMoveToDialog::StructureChanged()
{
    // The level and drive controls need both conditions: the operation supports structure, and the
    // user wants it. This runs on a click on the box as well as on a change of operation.
    const bool structure = PreserveStructureCheck->isEnabled() && PreserveStructureCheck->isChecked();
    IncludeDriveCheck->setEnabled(structure);
    LevelLabel->setEnabled(structure);
    LevelSpin->setEnabled(structure);
}

void TMoveToDialog::UpdateUndoScript()
{
    // An undo script is offered for a move or copy to a folder, not for a disc, so typing a disc's
    // path into the destination disables it.
    UndoCheck->setEnabled(PathRadio->isChecked() && !DestinationIsDisc());
    UndoPathEdit->setEnabled(UndoCheck->isEnabled() && UndoCheck->isChecked());
}

void TMoveToDialog::UpdateOperationHeader()
{
    if (!SectionCollapsed(scOperation)) {
        OperationHeader->setText(MoveToOperationCaption);
        return;
    }
    QString summary;
    switch (MoveType()) {
    case foMove:
        summary = tr("Move to directory");
        break;
    case foCopy:
        summary = tr("Copy to directory");
        break;
    case foDelete:
        // Both deletes arrive here as foDelete; the flag tells which one was chosen.
        summary = MoveFlags().Has(fofDeleteToRecycleBin) ? tr("Move to Recycle Bin") : tr("Delete files and folders");
        break;
    case foZip:
        summary = tr("Zip files and folders");
        break;
    case foExec:
        summary = tr("Pass to executable");
        break;
    // The one type left is foBurnDisc, for a move as well as a copy.
    default:
        summary = tr("Burn to disk");
        break;
    }
    OperationHeader->setText(MoveToOperationCaption + QStringLiteral(" - ") + summary);
}

// ---- sections ----

void TMoveToDialog::SetSectionCollapsed(int pSection, bool pCollapsed)
{
    QToolButton* header = pSection == scOperation ? OperationHeader
                          : pSection == scOptions ? OptionsHeader
                                                  : LoggingHeader;
    QWidget* panel = pSection == scOperation ? OperationPanel : pSection == scOptions ? OptionsPanel : LoggingPanel;
    // Must come before UpdateOperationHeader, which asks SectionCollapsed and so reads this check
    // state.
    header->setChecked(!pCollapsed);
    header->setArrowType(pCollapsed ? Qt::RightArrow : Qt::DownArrow);
    panel->setVisible(!pCollapsed);
    if (pSection == scOperation)
        UpdateOperationHeader();
    // Before the dialog is shown there is no size on screen to correct; afterwards it shrinks or
    // grows with the panel.
    if (isVisible())
        adjustSize();
}

bool TMoveToDialog::SectionCollapsed(int pSection) const
{
    const QToolButton* header = pSection == scOperation ? OperationHeader
                                : pSection == scOptions ? OptionsHeader
                                                        : LoggingHeader;
    // Reads the button and not the panel's visibility, because every child of a hidden dialog
    // counts as invisible, and the state would be wrong before showing and after closing.
    return !header->isChecked();
}

// ---- showing and closing ----

void TMoveToDialog::showEvent(QShowEvent* pEvent)
{
    // Restores the stored state at the first showing only, so a later show event does not undo
    // what the user has changed meanwhile.
    if (!fShown) {
        fShown = true;
        if (TKovGlobalOptions* store = TKovGlobalOptions::Instance()) {
            const QString key = DestinationKey();
            // The edit's text is only the fallback: a path in the store takes precedence over one
            // set through SetMovePath before the first showing.
            if (!key.isEmpty())
                DestinationEdit->SetPath(store->ReadString(key, DestinationEdit->Path()));
            SetSectionCollapsed(scOperation, store->ReadBool(MoveToCollapsedKeys[scOperation], false));
            SetSectionCollapsed(scOptions, store->ReadBool(MoveToCollapsedKeys[scOptions], false));
            // The logging section starts collapsed unless a log is switched on; only then does the
            // stored state count. The caller therefore has to set the log file before showing the
            // dialog.
            SetSectionCollapsed(scLogging, LogCheck->isChecked()
                                               ? store->ReadBool(MoveToCollapsedKeys[scLogging], false)
                                               : true);
        }
        // Restoring may have put a disc's path into the edit, which changes the operation type and
        // thus the options allowed.
        MoveTypeChanged();
        LeaveShortcutChanged();
    }
    TKOVForm::showEvent(pEvent);
}

int TMoveToDialog::ShowModal()
{
    if (!TKovGlobalOptions::MainFormVisible()) {
        // Set so that result() agrees with the return value. done() does not run on this way out,
        // so neither the destination nor the sections' states are written to the store.
        setResult(mrOk);
        return mrOk;
    }
    return TKOVForm::ShowModal();
}

void TMoveToDialog::done(int pResult)
{
    // Any result but mrCancel saves, "Close" included. The values are read before the base class
    // ends the dialog.
    if (pResult != mrCancel) {
        StoreDestination();
        if (TKovGlobalOptions* store = TKovGlobalOptions::Instance())
            for (int section = scOperation; section <= scLogging; ++section)
                store->WriteBool(MoveToCollapsedKeys[section], SectionCollapsed(section));
    }
    TKOVForm::done(pResult);
}
