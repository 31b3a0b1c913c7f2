/*
 * Builds the confirmation shown before deduplication and keeps its controls in step with the
 * figures, options and drives the caller passes in. Setters store raw counts and sizes, and
 * UpdateLabels turns them into text; the total size has an inline setter that only stores, so it
 * appears with the next setter that refreshes the labels. Drives gathered by AddReferenceDrive
 * decide whether symbolic links can be chosen, so they must be added before ApplyOptions. Each
 * showing fills the drive list anew from them, and ApplyToOptions reads the controls back
 * afterwards.
 */
#include "DeduplicateDialog.h"

#include "DialogTypes.h"
#include "ExecuteDialogFrame.h"
#include "Format.h"
#include "GlobalOptions.h"
#include "KovPathEdit.h"
#include "MountTable.h"
#include "OptionObjects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The help context the main window gives the dialog.
constexpr int DeduplicateHelpContext = 562;
constexpr TModalResult CloseResult = mrAbort;

// The n format takes a floating-point value, hence the cast, and .0 drops the decimals: a count of
// 12 gives "12 Files / " followed by the formatted size.
QString Line(int pCount, qint64 pSize, const TSizeFormat& pFormat)
{
    return Format(QStringLiteral("%.0n"), {double(pCount)}) + QStringLiteral(" Files / ") + pFormat.Format(pSize);
}

} // namespace

TDeduplicateDialog::TDeduplicateDialog(QWidget* pParent) : TKOVForm(pParent)
{
    setObjectName(QStringLiteral("DeduplicateDialog"));
    setWindowTitle(tr("Deduplication"));
    setProperty("helpContext", DeduplicateHelpContext);
    auto* layout = new QVBoxLayout(this);

    InfoLabel = AddExplanationPanel(this, layout,
                                    tr("Please confirm that you want to deduplicate the checked files using "
                                       "hardlinks. Note: The deduplication cannot be reverted automatically!"));

    auto* counts = new QGridLayout;
    TotalFilesLabel = new QLabel(tr("Total files:"), this);
    TotalFilesValue = new QLabel(QStringLiteral("--------"), this);
    DuplicatesLabel = new QLabel(tr("Duplicates:"), this);
    DuplicatesValue = new QLabel(QStringLiteral("--------"), this);
    counts->addWidget(TotalFilesLabel, 0, 0);
    counts->addWidget(TotalFilesValue, 0, 1);
    counts->addWidget(DuplicatesLabel, 1, 0);
    counts->addWidget(DuplicatesValue, 1, 1);
    counts->setHorizontalSpacing(5);
    counts->setColumnStretch(1, 1);
    layout->addLayout(counts);

    DrivesGroup = new QGroupBox(tr("Handle files on different drives"), this);
    auto* drives = new QGridLayout(DrivesGroup);
    PerDiskRadio = new QRadioButton(tr("Replace files with hardlinks (per hard disk)"), DrivesGroup);
    SymLinkRadio = new QRadioButton(tr("Replace files located on other drives with symbolic links"), DrivesGroup);
    SymLinkRadio->setChecked(true);
    ReferenceDriveLabel = new QLabel(tr("Reference drive:"), DrivesGroup);
    ReferenceDriveCombo = new QComboBox(DrivesGroup);
    drives->addWidget(PerDiskRadio, 0, 0, 1, 2);
    drives->addWidget(SymLinkRadio, 1, 0, 1, 2);
    drives->addWidget(ReferenceDriveLabel, 2, 0);
    drives->addWidget(ReferenceDriveCombo, 2, 1);
    layout->addWidget(DrivesGroup);
    // clicked comes from the user only, not from setChecked; code that sets the radios itself has
    // to call UpdateReferenceDriveControls, as showEvent does.
    connect(PerDiskRadio, &QRadioButton::clicked, this, &TDeduplicateDialog::UpdateReferenceDriveControls);
    connect(SymLinkRadio, &QRadioButton::clicked, this, &TDeduplicateDialog::UpdateReferenceDriveControls);
    // activated fires only on a user's choice, so refilling the combo in showEvent does not
    // overwrite the remembered drive.
    connect(ReferenceDriveCombo, &QComboBox::activated, this,
            [this] { fLastReferenceDrive = ReferenceDriveCombo->currentText(); });

    LogCheck = new QCheckBox(tr("&Log performed operations to:"), this);
    LogPathEdit = new TKovPathEdit(this);
    LogPathEdit->FileFilter = QStringLiteral("Text Files (*.txt)|*.txt|CSV Files (*.csv)|*.csv|All files|*.*");
    LogPathEdit->DefaultExt = QStringLiteral("txt");
    layout->addWidget(LogCheck);
    layout->addWidget(LogPathEdit);
    // toggled also fires when ApplyOptions or SetLogFile changes the box, so the path field
    // follows them too. It stays silent without a change, which is why the starting state is set
    // by hand further down.
    connect(LogCheck, &QCheckBox::toggled, LogPathEdit, &QWidget::setEnabled);

    const TExecuteDialogButtons buttons =
        AddExecuteButtons(this, layout, DeduplicateHelpContext, CloseResult);
    ExecuteButton = buttons.Execute;
    CloseButton = buttons.Close;
    CancelButton = buttons.Cancel;
    HelpButton = buttons.Help;
    LogPathEdit->setEnabled(LogCheck->isChecked());
    // Needs ExecuteButton, so it comes after the buttons are made. With nothing counted yet it
    // also blanks the dashes put in as placeholders.
    SetTotalNumberOfFiles(0);
}

void TDeduplicateDialog::SetSizeFormat(const TSizeFormat& pValue)
{
    fSizeFormat = pValue;
    UpdateLabels();
}

void TDeduplicateDialog::SetTotalNumberOfFiles(int pValue)
{
    fTotalNumberOfFiles = pValue;
    UpdateLabels();
    // Zero and negative counts both lock the button, and the tooltip then says why.
    ExecuteButton->setEnabled(pValue > 0);
    ExecuteButton->setToolTip(pValue > 0 ? QString() : tr("No items have been checked."));
}

void TDeduplicateDialog::SetNumberOfDuplicates(int pValue)
{
    fNumberOfDuplicates = pValue;
    UpdateLabels();
}

void TDeduplicateDialog::SetSizeOfDuplicates(qint64 pValue)
{
    fSizeOfDuplicates = pValue;
    UpdateLabels();
}

// A line disappears, caption included, only when its count and its size are both 0; 3 files of 0
// bytes are still shown.
void TDeduplicateDialog::UpdateLabels()
{
    const bool files = fTotalNumberOfFiles != 0 || fTotalSizeOfFiles != 0;
    TotalFilesLabel->setText(files ? tr("Total files:") : QString());
    TotalFilesValue->setText(files ? Line(fTotalNumberOfFiles, fTotalSizeOfFiles, fSizeFormat) : QString());
    const bool duplicates = fNumberOfDuplicates != 0 || fSizeOfDuplicates != 0;
    DuplicatesLabel->setText(duplicates ? tr("Duplicates:") : QString());
    DuplicatesValue->setText(duplicates ? Line(fNumberOfDuplicates, fSizeOfDuplicates, fSizeFormat) : QString());
}

QString TDeduplicateDialog::LogFile() const
{
    return LogCheck->isChecked() ? LogPathEdit->Path() : QString();
}

void TDeduplicateDialog::SetLogFile(const QString& pValue)
{
    // An empty path unchecks logging and also clears the field.
    LogCheck->setChecked(!pValue.isEmpty());
    LogPathEdit->SetPath(pValue);
}

bool TDeduplicateDialog::UseSymLinksForOtherDrives() const
{
    return SymLinkRadio->isChecked();
}

void TDeduplicateDialog::SetUseSymLinksForOtherDrives(bool pValue)
{
    // Called before any drive was added, this turns a wanted true into the per-disk choice, and
    // adding drives later does not bring it back.
    const bool symLinks = !fReferenceDrives.isEmpty() && pValue;
    SymLinkRadio->setChecked(symLinks);
    // Needed also when symLinks is false: Qt refuses to uncheck the checked button of an exclusive
    // group, so it is checking this one that releases the other.
    PerDiskRadio->setChecked(!symLinks);
}

void TDeduplicateDialog::ApplyOptions(const TDeduplicationOptions* pOptions)
{
    if (!pOptions)
        return;
    LogPathEdit->SetPath(pOptions->fLogFilePath);
    LogCheck->setChecked(pOptions->fLoggingActive);
    // Through the setter rather than the radio, so that the rule about missing drives holds for
    // stored options as well.
    SetUseSymLinksForOtherDrives(pOptions->fUseSymLinksForOtherDrives);
}

void TDeduplicateDialog::ApplyToOptions(TDeduplicationOptions* pOptions) const
{
    if (!pOptions)
        return;
    pOptions->fLogFilePath = LogPathEdit->Path();
    pOptions->fLoggingActive = LogCheck->isChecked();
    pOptions->fUseSymLinksForOtherDrives = UseSymLinksForOtherDrives();
}

void TDeduplicateDialog::AddReferenceDrive(const QString& pFullPath)
{
    TMountEntry mount;
    // A path without a known mount adds no drive.
    if (!TMountTable::FindMountFor(pFullPath, mount))
        return;
    QString drive = mount.MountPoint;
    // One spelling per drive, so that duplicates are found: "/mnt/data" becomes "/mnt/data/",
    // while "/" stays as it is.
    if (!drive.endsWith(u'/'))
        drive += u'/';
    // Mount points are case-sensitive: "/A" and "/a" are two drives.
    const auto at = std::lower_bound(fReferenceDrives.begin(), fReferenceDrives.end(), drive);
    // lower_bound gives the first entry not less than the drive: either the drive itself, then
    // nothing is added, or the place where inserting keeps the list sorted. With "/" and "/mnt/b/"
    // held, "/mnt/a/" goes between them.
    if (at == fReferenceDrives.end() || *at != drive)
        fReferenceDrives.insert(at, drive);
}

void TDeduplicateDialog::UpdateReferenceDriveControls()
{
    // isEnabled is false also while the surrounding group is disabled, so the combo never opens up
    // without a choice of drives.
    const bool enabled = SymLinkRadio->isEnabled() && SymLinkRadio->isChecked();
    ReferenceDriveLabel->setEnabled(enabled);
    ReferenceDriveCombo->setEnabled(enabled);
}

void TDeduplicateDialog::showEvent(QShowEvent* pEvent)
{
    // Runs at each showing; without the clearing the drives would be listed again below the old
    // ones.
    ReferenceDriveCombo->clear();
    // Files on a single drive can all be hard-linked, so the question arises from two drives on.
    // Below that the per-disk choice is forced and the group locked.
    const bool choice = fReferenceDrives.size() >= 2;
    if (!choice) {
        PerDiskRadio->setChecked(true);
        SymLinkRadio->setChecked(false);
    } else {
        ReferenceDriveCombo->addItems(fReferenceDrives);
        // The first drive is preselected when the remembered one is not in the list.
        int index = 0;
        for (int i = 0; i < fReferenceDrives.size(); ++i)
            if (fReferenceDrives[i].compare(fLastReferenceDrive, Qt::CaseInsensitive) == 0)
                index = i;
        ReferenceDriveCombo->setCurrentIndex(index);
    }
    DrivesGroup->setEnabled(choice);
    PerDiskRadio->setEnabled(choice);
    SymLinkRadio->setEnabled(choice);
    // After the enabling above, since it reads the radio's enabled state.
    UpdateReferenceDriveControls();
    TKOVForm::showEvent(pEvent);
}

int TDeduplicateDialog::ShowModal()
{
    if (!TKovGlobalOptions::MainFormVisible()) {
        // Keeps result() in agreement with the returned value. showEvent does not run on this
        // path, so the radios stay as the options set them.
        setResult(mrOk);
        return mrOk;
    }
    return TKOVForm::ShowModal();
}
