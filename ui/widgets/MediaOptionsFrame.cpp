/*
 * Shows and edits the options of one media type at a time: tree depth, object types, size unit,
 * columns and charts. ApplyOptionsToMediaFrameControls picks the media type and fills the
 * controls; it has to run before ApplyMediaFrameControlsToOptions, which writes them back to the
 * settings of that same type. Each column row carries its state in its item data, and mouse, Space
 * key, context menu and details box change it through SetColumnState. Column widths share a single
 * spin box, so a width is stored when another row becomes current and, for the row still current,
 * on saving.
 */
#include "MediaOptionsFrame.h"

#include "ColumnSettings.h"
#include "Dialog.h"
#include "DiskSpaceGlobalOptions.h"
#include "SizeFormat.h"
#include "SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These two sets are what the pair of radio buttons stands for. ShowSettings compares the stored
// set with the first one, so changing it also changes which stored settings show as "Include
// single files".
const THierachicalObjectTypes SingleFileTypes{htFolder, htFile, htFileCollection};
const THierachicalObjectTypes FilesNodeTypes{htFolder, htFileCollection};

} // namespace

TMediaOptionsFrame::TMediaOptionsFrame(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("MediaOptionsFrame"));
    auto* main = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    fDepthGroup = new QGroupBox(tr("Depth of Directory Tree"), this);
    fFullBranch = new QRadioButton(tr("Export the full directory &branch"), fDepthGroup);
    fFullBranch->setToolTip(tr("The complete Directory Tree will be exported."));
    fExpandedOnly = new QRadioButton(tr("Export expanded ele&ments only"), fDepthGroup);
    fExpandedOnly->setToolTip(tr("Only those parts of the Directory Tree will be exported that are "
                                 "expanded/visible on the left pane of the main window."));
    auto* depth = new QVBoxLayout(fDepthGroup);
    depth->addWidget(fFullBranch);
    depth->addWidget(fExpandedOnly);
    fFilesGroup = new QGroupBox(tr("Exported Elements"), this);
    fSingleFiles = new QRadioButton(tr("Include single files in &export"), fFilesGroup);
    fFilesNode = new QRadioButton(tr("D&o not export single files"), fFilesGroup);
    auto* files = new QVBoxLayout(fFilesGroup);
    files->addWidget(fSingleFiles);
    files->addWidget(fFilesNode);
    // The depth group takes half the width.
    top->addWidget(fDepthGroup, 1);
    top->addWidget(fFilesGroup, 1);
    main->addLayout(top);

    fUnitsGroup = new QGroupBox(tr("Used Size Unit"), this);
    fExportUnits = new QCheckBox(tr("I&nclude units in export"), fUnitsGroup);
    auto* unitLabel = new QLabel(tr("Si&ze Unit:"), fUnitsGroup);
    fUnitCombo = new QComboBox(fUnitsGroup);
    // The position in the combo box is cast to TSizeUnit and back when settings are saved and
    // shown, so the entries have to stay in the order of that enumeration, including the two added
    // after the loop.
    for (TSizeUnit unit : {suByte, suKilo, suMega, suGiga, suTera})
        fUnitCombo->addItem(SizeUnitSuffix(unit).trimmed());
    fUnitCombo->addItem(tr("Automatic Units"));
    fUnitCombo->addItem(tr("Last used in user interface"));
    unitLabel->setBuddy(fUnitCombo);
    auto* units = new QHBoxLayout(fUnitsGroup);
    units->addWidget(fExportUnits);
    units->addStretch();
    units->addWidget(unitLabel);
    units->addWidget(fUnitCombo);
    main->addWidget(fUnitsGroup);

    fColumnsGroup = new QGroupBox(tr("Exported Columns"), this);
    fColumnList = new QTreeWidget(fColumnsGroup);
    fColumnList->setObjectName(QStringLiteral("ColumnList"));
    fColumnList->setHeaderHidden(true);
    fColumnList->setRootIsDecorated(false);
    fColumnList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fColumnList->setToolTip(tr("Use the column list to specify which information shall be included in the "
                               "report for this export type."));
    fColumnList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse presses arrive at the viewport but key presses at the list itself, so eventFilter has
    // to watch both.
    fColumnList->viewport()->installEventFilter(this);
    fColumnList->installEventFilter(this);
    fUpButton = new QPushButton(QStringLiteral("\u25B2"), fColumnsGroup);
    fUpButton->setToolTip(tr("Move the selected column up."));
    fDownButton = new QPushButton(QStringLiteral("\u25BC"), fColumnsGroup);
    fDownButton->setToolTip(tr("Move the selected column down."));
    fColumnMenu = new QMenu(this);
    fColumnMenu->addAction(tr("&Check Selected"), this, [this] { CheckSelected(true); });
    fColumnMenu->addAction(tr("&Uncheck selected"), this, [this] { CheckSelected(false); });
    auto* columns = new QGridLayout(fColumnsGroup);
    // The list spans three grid rows. The buttons take the first two and the stretch on the third
    // keeps them at the top.
    columns->addWidget(fColumnList, 0, 0, 3, 1);
    columns->addWidget(fUpButton, 0, 1);
    columns->addWidget(fDownButton, 1, 1);
    columns->setRowStretch(2, 1);

    fHeaderPanel = new QWidget(fColumnsGroup);
    fIncludeHeader = new QCheckBox(tr("&Include header information"), fHeaderPanel);
    (new QHBoxLayout(fHeaderPanel))->addWidget(fIncludeHeader);
    fHeaderPanel->layout()->setContentsMargins(0, 0, 0, 0);
    fWidthPanel = new QWidget(fColumnsGroup);
    auto* widthLabel = new QLabel(tr("&Size of selected column (in pixels):"), fWidthPanel);
    fWidthSpin = new TKOVSpinEdit(fWidthPanel);
    fWidthSpin->SetMinValue(0);
    fWidthSpin->SetMaxValue(4000);
    fWidthSpin->setToolTip(tr("Define a pixel size that is used for this column when printing the report."));
    widthLabel->setBuddy(fWidthSpin);
    auto* width = new QHBoxLayout(fWidthPanel);
    width->setContentsMargins(0, 0, 0, 0);
    width->addWidget(widthLabel);
    width->addWidget(fWidthSpin);
    width->addStretch();
    fDetailsPanel = new QWidget(fColumnsGroup);
    fUseDetails = new QCheckBox(tr("Use same columns as in &details view"), fDetailsPanel);
    (new QHBoxLayout(fDetailsPanel))->addWidget(fUseDetails);
    fDetailsPanel->layout()->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(fDetailsPanel, 3, 0, 1, 2);
    columns->addWidget(fWidthPanel, 4, 0, 1, 2);
    columns->addWidget(fHeaderPanel, 5, 0, 1, 2);
    main->addWidget(fColumnsGroup, 1);

    fStyleGroup = new QGroupBox(tr("Style Sheet"), this);
    auto* styleLabel = new QLabel(tr("Pa&th to style sheet (optional):"), fStyleGroup);
    fStylePath = new QLineEdit(fStyleGroup);
    styleLabel->setBuddy(fStylePath);
    auto* style = new QHBoxLayout(fStyleGroup);
    style->addWidget(styleLabel);
    style->addWidget(fStylePath, 1);
    main->addWidget(fStyleGroup);

    fChartsGroup = new QGroupBox(tr("Charts to include"), this);
    auto* charts = new QGridLayout(fChartsGroup);
    auto* chartsLabel = new QLabel(tr("&Configure the charts that are added to the export."), fChartsGroup);
    charts->addWidget(chartsLabel, 0, 0, 1, 4);
    const QList<QPair<TDiskSpaceManagementViewType, QString>> chartTexts{
        {dvtPieChart, tr("Pie chart")},   {dvtBarChart, tr("Bar chart")},
        {dvtTreemap, tr("Tree map")},     {dvtAgeOfFiles, tr("Age of Files")},
        {dvtHistory, tr("History")},      {dvtExtensionsPieChart, tr("Extensions")},
        {dvtUsersPieChart, tr("Users")},  {dvtSizeOfFiles, tr("Size of Files")}};
    for (int i = 0; i < chartTexts.size(); ++i) {
        auto* box = new QCheckBox(chartTexts[i].second, fChartsGroup);
        // Pairs each box with its chart type. Loading, saving and ChartCheckBox all go through
        // this list, so a new chart needs only an entry in chartTexts.
        fChartBoxes.append({chartTexts[i].first, box});
        // Four boxes to a row beneath the label: i = 5 lands in grid row 2, column 1.
        charts->addWidget(box, 1 + i / 4, i % 4);
    }
    chartsLabel->setBuddy(fChartBoxes.first().second);
    main->addWidget(fChartsGroup);

    connect(fFullBranch, &QRadioButton::clicked, this, [this] { fExpandedOnly->setChecked(!fFullBranch->isChecked()); });
    connect(fExpandedOnly, &QRadioButton::clicked, this, [this] { fFullBranch->setChecked(!fExpandedOnly->isChecked()); });
    connect(fUnitCombo, &QComboBox::currentIndexChanged, this, &TMediaOptionsFrame::UnitChanged);
    connect(fUseDetails, &QCheckBox::clicked, this, &TMediaOptionsFrame::UseDetailsClicked);
    connect(fUpButton, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(fDownButton, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    // Runs for changes by the user and by code alike; code that must not move widths between
    // columns blocks the list's signals first.
    connect(fColumnList, &QTreeWidget::currentItemChanged, this, &TMediaOptionsFrame::CurrentColumnChanged);
    connect(fColumnList, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { fColumnMenu->exec(fColumnList->viewport()->mapToGlobal(pos)); });
    connect(fStylePath, &QLineEdit::textChanged, this, &TMediaOptionsFrame::UpdateStyleSheetHint);
    // The note about single files is for the user's own choice: it is
    // attached once the button first takes the focus, never while loading.
    fSingleFiles->installEventFilter(this);
    UpdateStyleSheetHint();
    UpdateUpDown();
}

// Returns nullptr for a view type that has no box, so callers have to check the result.
QCheckBox* TMediaOptionsFrame::ChartCheckBox(TDiskSpaceManagementViewType pViewType) const
{
    for (const auto& [type, box] : fChartBoxes)
        if (type == pViewType)
            return box;
    return nullptr;
}

// The state is kept under a role of its own because a check mark alone could not tell a greyed row
// from a normal one.
int TMediaOptionsFrame::ColumnState(const QTreeWidgetItem* pItem)
{
    return pItem->data(0, TColumnSettings::StateImageRole).toInt();
}

// Stores the state and derives the look from it: csGreyedChecked gives a ticked, disabled row,
// csUnchecked an empty, enabled one. Changing the check mark directly would leave the stored state
// behind, and saving reads only the stored state.
void TMediaOptionsFrame::SetColumnState(QTreeWidgetItem* pItem, int pState)
{
    pItem->setData(0, TColumnSettings::StateImageRole, pState);
    pItem->setCheckState(0, pState == csChecked || pState == csGreyedChecked ? Qt::Checked : Qt::Unchecked);
    // The frame decides what a click on the box does, not the list.
    Qt::ItemFlags flags = pItem->flags() & ~Qt::ItemIsUserCheckable;
    const bool greyed = pState == csGreyedChecked || pState == csGreyedUnchecked;
    pItem->setFlags(greyed ? flags & ~Qt::ItemIsEnabled : flags | Qt::ItemIsEnabled);
}

// Relies on fMediaType being set already. For cmCSV, for example, the depth, files, units, header
// and details parts show, while width, style sheet and charts are hidden.
void TMediaOptionsFrame::SetVisibility()
{
    const TMediaType m = fMediaType;
    fDepthGroup->setVisible(m != cmScreen);
    fFilesGroup->setVisible(m != cmXML && m != cmPrinter);
    fUnitsGroup->setVisible(m == cmExcel || m == cmText || m == cmCSV);
    fColumnsGroup->setTitle(m == cmScreen ? tr("Visible Columns") : tr("Exported Columns"));
    fHeaderPanel->setVisible(m != cmScreen && m != cmXML);
    fWidthPanel->setVisible(m == cmPrinter);
    fDetailsPanel->setVisible(m != cmScreen && m != cmXML);
    fStyleGroup->setVisible(m == cmHTML || m == cmXML);
    fChartsGroup->setVisible(m == cmHTML || m == cmMail);
}

void TMediaOptionsFrame::ApplyOptionsToMediaFrameControls(TKOVDiskSpaceGlobalOptions* pOptions,
                                                           TMediaType pMediaType)
{
    fMediaType = pMediaType;
    SetVisibility();
    const TMediaSettings& settings = pOptions->fMedia->Settings(pMediaType);
    // With signals on, filling the list and clearing the current row could run
    // CurrentColumnChanged, which would write the old spin box value into a column.
    fColumnList->blockSignals(true);
    // isVisibleTo answers whether the panel would show once the frame does, so this also works
    // before the frame is on screen. It depends on SetVisibility having run above.
    fColumnList->setEnabled(!(settings.fUseDetailsViewColumns && fDetailsPanel->isVisibleTo(this)));
    TColumnSettings::AssignTo(*pOptions->fColumns, fColumnList, pMediaType);
    // Remembered so that EnsureOneColumn can tell a complete list from one that leaves columns
    // out.
    fShownColumnSetCount = pOptions->fColumns->Count();
    // Sets each row's stored state once more through SetColumnState, so that check mark and
    // enabled flag agree with it.
    for (int i = 0; i < fColumnList->topLevelItemCount(); ++i)
        SetColumnState(fColumnList->topLevelItem(i), ColumnState(fColumnList->topLevelItem(i)));
    fColumnList->setCurrentItem(nullptr);
    fColumnList->blockSignals(false);
    // The handler that normally sets the spin box was blocked, so it is reset here to match a list
    // without a current row.
    fWidthSpin->SetValue(0);
    fWidthSpin->setEnabled(false);
    ShowSettings(settings);
    UpdateUpDown();
}

void TMediaOptionsFrame::ShowSettings(const TMediaSettings& pSettings)
{
    // setChecked does not emit clicked, so loading settings triggers none of the handlers meant
    // for the user's own clicks.
    fFullBranch->setChecked(pSettings.ExportFullBranch());
    fExpandedOnly->setChecked(!pSettings.ExportFullBranch());
    fIncludeHeader->setChecked(pSettings.fIncludeHeader);
    fExportUnits->setChecked(pSettings.fIncludeUnits);
    fUnitCombo->setCurrentIndex(int(pSettings.fSizeUnit));
    // Called directly because setCurrentIndex emits nothing when the index stays the same. It has
    // to follow the loading of fExportUnits, since automatic units force that box on.
    UnitChanged();
    fUseDetails->setChecked(pSettings.fUseDetailsViewColumns);
    // Any set other than SingleFileTypes shows as "Do not export single files".
    if (pSettings.fIncludedObjectTypes == SingleFileTypes)
        fSingleFiles->setChecked(true);
    else
        fFilesNode->setChecked(true);
    for (const auto& [type, box] : fChartBoxes)
        box->setChecked(pSettings.fCharts.Contains(type));
}

// Writes to the media type that was loaded last. To switch types without losing edits, call this
// before loading the next one, because loading replaces both fMediaType and the controls.
void TMediaOptionsFrame::ApplyMediaFrameControlsToOptions(TKOVDiskSpaceGlobalOptions* pOptions)
{
    TMediaSettings& settings = pOptions->fMedia->Settings(fMediaType);
    settings.SetExportFullBranch(fFullBranch->isChecked());
    settings.fIncludeHeader = fIncludeHeader->isChecked();
    settings.fIncludeUnits = fExportUnits->isChecked();
    settings.fSizeUnit = TSizeUnit(fUnitCombo->currentIndex());
    settings.fUseDetailsViewColumns = fUseDetails->isChecked();
    WriteColumnsToOptions(pOptions);
    if (fFilesNode->isChecked())
        settings.fIncludedObjectTypes = FilesNodeTypes;
    else if (fSingleFiles->isChecked())
        settings.fIncludedObjectTypes = SingleFileTypes;
    // Only types with a box are touched; any other chart in the set stays as it was.
    for (const auto& [type, box] : fChartBoxes) {
        if (box->isChecked())
            settings.fCharts.Include(type);
        else
            settings.fCharts.Exclude(type);
    }
}

void TMediaOptionsFrame::WriteColumnsToOptions(TKOVDiskSpaceGlobalOptions* pOptions)
{
    TViewTypeColumns& columns = *pOptions->fColumns;
    // Gives nullptr for a row whose view type has no column in these options; such rows are
    // skipped.
    auto columnOf = [&](const QTreeWidgetItem* item) -> TColumn* {
        const auto vt = TViewType(item->data(0, TColumnSettings::ViewTypeRole).toInt());
        return columns.Contains(vt) ? &columns.Column(vt) : nullptr;
    };
    // The current row's width may still be only in the spin box, as CurrentColumnChanged stores it
    // when the row is left. Without a current row no width is written.
    if (QTreeWidgetItem* current = fColumnList->currentItem())
        if (TColumn* column = columnOf(current))
            column->Media().GetItem(fMediaType).Width = int(fWidthSpin->Value());
    for (int i = 0; i < fColumnList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = fColumnList->topLevelItem(i);
        if (TColumn* column = columnOf(item)) {
            TColumnInfo& info = column->Media().GetItem(fMediaType);
            const int state = ColumnState(item);
            info.Visible = state == csChecked || state == csGreyedChecked;
            // The row position becomes the column order, so the third row gets 2. Columns that
            // have no row in the list keep their old order and visibility.
            info.Order = i;
        }
    }
    // The orders were changed directly in the column data, so the collection has to be told that
    // its column order is out of date.
    columns.InvalidateColumnOrder();
}

void TMediaOptionsFrame::UnitChanged()
{
    // Automatic units differ per value: without the unit the numbers mean nothing.
    if (fUnitCombo->currentIndex() == suAuto) {
        fExportUnits->setChecked(true);
        // The box is locked while automatic units are chosen. Choosing another unit unlocks it but
        // leaves it ticked.
        fExportUnits->setEnabled(false);
    } else {
        fExportUnits->setEnabled(true);
    }
}

// Greying keeps the tick readable in the state: csChecked turns into csGreyedChecked and comes
// back as csChecked when the box is cleared again.
void TMediaOptionsFrame::UseDetailsClicked()
{
    const bool follow = fUseDetails->isChecked();
    fColumnList->setEnabled(!follow);
    for (int i = 0; i < fColumnList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = fColumnList->topLevelItem(i);
        const int state = ColumnState(item);
        if (follow)
            SetColumnState(item, state == csChecked ? csGreyedChecked : csGreyedUnchecked);
        else
            SetColumnState(item, state == csGreyedChecked ? csChecked : csUnchecked);
    }
    UpdateUpDown();
}

void TMediaOptionsFrame::ClickColumnState(QTreeWidgetItem* pItem)
{
    const int state = ColumnState(pItem);
    if (state == csGreyedChecked || state == csGreyedUnchecked)
        return;
    // The clicked row sets the target for the whole selection. If it is checked and two other
    // selected rows are not, all three end up unchecked rather than each being reversed.
    const int target = state == csChecked ? csUnchecked : csChecked;
    const QList<QTreeWidgetItem*> selected = fColumnList->selectedItems();
    if (!selected.isEmpty() && selected.contains(pItem)) {
        for (QTreeWidgetItem* item : selected)
            if (ColumnState(item) == csChecked || ColumnState(item) == csUnchecked)
                SetColumnState(item, target);
    } else {
        SetColumnState(pItem, target);
    }
    // If this click removed the last tick, the clicked row gets it back.
    EnsureOneColumn(pItem);
}

void TMediaOptionsFrame::CheckSelected(bool pChecked)
{
    QTreeWidgetItem* changed = nullptr;
    for (QTreeWidgetItem* item : fColumnList->selectedItems()) {
        // Rows that are greyed and checked are fixed and keep their state.
        if (ColumnState(item) == csGreyedChecked)
            continue;
        SetColumnState(item, pChecked ? csChecked : csUnchecked);
        // The first row changed is the one that EnsureOneColumn ticks again if none is left.
        if (!changed)
            changed = item;
    }
    if (changed)
        EnsureOneColumn(changed);
}

// Keeps at least one column chosen in a complete list; greyed checked rows count as well. If none
// is left, pChanged is ticked before the message appears, so the list is already valid while the
// dialog is open.
void TMediaOptionsFrame::EnsureOneColumn(QTreeWidgetItem* pChanged)
{
    // The XML list leaves columns out; there its fixed ones always go.
    if (fColumnList->topLevelItemCount() != fShownColumnSetCount)
        return;
    for (int i = 0; i < fColumnList->topLevelItemCount(); ++i) {
        const int state = ColumnState(fColumnList->topLevelItem(i));
        if (state == csChecked || state == csGreyedChecked)
            return;
    }
    SetColumnState(pChanged, csChecked);
    TDialog::ShowError(fMediaType == cmScreen
                           ? tr("At least one column must be selected to display the data in the \"Details\" view!")
                           : tr("At least one column must be selected to export data!"));
}

void TMediaOptionsFrame::MoveSelected(int pDelta)
{
    QTreeWidgetItem* item = fColumnList->currentItem();
    if (!item)
        return;
    const int from = fColumnList->indexOfTopLevelItem(item);
    const int to = from + pDelta;
    // At the first row a step of -1 gives -1, and at the last row a step of 1 gives the row count;
    // both leave the list as it is.
    if (to < 0 || to >= fColumnList->topLevelItemCount())
        return;
    // Taking out the current row makes another one current for a moment. Unblocked, that would run
    // CurrentColumnChanged and move widths about; as the same row becomes current again, the spin
    // box stays right.
    fColumnList->blockSignals(true);
    fColumnList->takeTopLevelItem(from);
    // Inserting at the target index fits both directions: row 2 moved down is taken out first,
    // then goes in at 3 of the shortened list and ends up as row 3.
    fColumnList->insertTopLevelItem(to, item);
    fColumnList->clearSelection();
    fColumnList->setCurrentItem(item);
    item->setSelected(true);
    fColumnList->blockSignals(false);
    UpdateUpDown();
}

void TMediaOptionsFrame::UpdateUpDown()
{
    QTreeWidgetItem* item = fColumnList->currentItem();
    // Without a current row index is -1, which would pass the test for the down button, so this
    // flag has to rule it out.
    const bool enabled = fColumnList->isEnabled() && item;
    const int index = item ? fColumnList->indexOfTopLevelItem(item) : -1;
    fUpButton->setEnabled(enabled && index > 0);
    fDownButton->setEnabled(enabled && index < fColumnList->topLevelItemCount() - 1);
}

// Asks the owner of the frame for the columns being edited. The result is nullptr when no callback
// is set or it leaves the pointer alone, and callers have to allow for that.
TViewTypeColumns* TMediaOptionsFrame::CurrentColumns()
{
    TViewTypeColumns* columns = nullptr;
    if (OnGetCurrentColumns)
        OnGetCurrentColumns(this, columns);
    return columns;
}

void TMediaOptionsFrame::CurrentColumnChanged(QTreeWidgetItem* pCurrent, QTreeWidgetItem* pPrevious)
{
    UpdateUpDown();
    TViewTypeColumns* columns = CurrentColumns();
    if (!columns)
        return;
    auto infoOf = [&](const QTreeWidgetItem* item) -> TColumnInfo* {
        const auto vt = TViewType(item->data(0, TColumnSettings::ViewTypeRole).toInt());
        return columns->Contains(vt) ? &columns->Column(vt).Media().GetItem(fMediaType) : nullptr;
    };
    // The spin box still holds the width of the row being left, so it has to be stored before
    // SetValue below replaces it.
    if (pPrevious)
        if (TColumnInfo* info = infoOf(pPrevious))
            info->Width = int(fWidthSpin->Value());
    TColumnInfo* info = pCurrent ? infoOf(pCurrent) : nullptr;
    // A row without column data, or no row at all, shows 0 and locks the spin box.
    fWidthSpin->setEnabled(info);
    fWidthSpin->SetValue(info ? info->Width : 0);
}

void TMediaOptionsFrame::SingleFilesChosen()
{
    // With the full branch exported the files do not depend on what is expanded, so the note would
    // not apply.
    if (fFullBranch->isChecked())
        return;
    TDialog::ShowDoNotAskAgainDialog(
        tr("Please note: only files visible in the Directory Tree will be included in the export.") +
            QStringLiteral("\n\n") +
            tr("To include only certain files, expand their parent node by clicking on it.") + QStringLiteral("\n") +
            tr("To include all files, change the option \"Depth of Directory Tree\" to \"Export the full "
               "directory branch\"."),
        QStringLiteral("{F1D6B140-DCEB-4052-A263-53A42FCBCCE5}"), diInformation);
}

void TMediaOptionsFrame::UpdateStyleSheetHint()
{
    fStylePath->setToolTip(fStylePath->text().isEmpty()
                               ? tr("Here you can define an optional style sheet which will be used to customize "
                                    "the created report.")
                               : fStylePath->text());
}

bool TMediaOptionsFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == fSingleFiles && !fNoteAttached &&
        (pEvent->type() == QEvent::FocusIn || pEvent->type() == QEvent::MouseButtonPress)) {
        // The flag makes sure of a single connection; a second one would show the note twice. The
        // press comes before clicked, so even the first click on the button is covered, and the
        // event goes on to the button as usual.
        fNoteAttached = true;
        connect(fSingleFiles, &QRadioButton::clicked, this, &TMediaOptionsFrame::SingleFilesChosen);
    } else if (pWatched == fColumnList->viewport() && pEvent->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(pEvent);
        const QPoint pos = mouse->position().toPoint();
        if (QTreeWidgetItem* item = fColumnList->itemAt(pos)) {
            const QRect rect = fColumnList->visualItemRect(item);
            // Width of the strip at the row's left edge that counts as the check box. With an
            // indicator of 13 and a margin of 2 it is 13 + 4 + 4 = 21 pixels, so offsets 0 to 20
            // toggle the row.
            const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                            2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4;
            if (pos.x() < rect.left() + box) {
                ClickColumnState(item);
                // Swallowing the press keeps the view from changing the selection, so a click on
                // the box of one selected row can act on all of them.
                return true;
            }
        }
    } else if (pWatched == fColumnList && pEvent->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Space) {
        if (QTreeWidgetItem* item = fColumnList->currentItem()) {
            const int state = ColumnState(item);
            // Space toggles just the current row, not the whole selection, and leaves greyed rows
            // alone.
            if (state == csChecked || state == csUnchecked) {
                SetColumnState(item, state == csChecked ? csUnchecked : csChecked);
                EnsureOneColumn(item);
            }
        }
        // The key is consumed even when nothing was toggled, so the list does not handle Space in
        // its own way.
        return true;
    }
    return QWidget::eventFilter(pWatched, pEvent);
}
