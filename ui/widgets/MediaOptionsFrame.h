#pragma once

#include "OptionObjects.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class TKOVDiskSpaceGlobalOptions;
class TKOVSpinEdit;

// The panel that edits one output medium's export settings: the columns and
// their order, full branch or expanded part, single files, size units, the
// header, the charts and a style sheet. Loaded with a medium, it shows only
// what matters for that medium; the options dialog places one per medium
// and writes them back when it saves.
class TMediaOptionsFrame : public QWidget {
    Q_OBJECT
public:
    explicit TMediaOptionsFrame(QWidget* pParent = nullptr);

    // The column set the frame edits while it is open (the dialog's working
    // copy): column widths go there as the selection moves.
    std::function<void(TMediaOptionsFrame*, TViewTypeColumns*&)> OnGetCurrentColumns;

    // Shows the medium's settings and columns from the options.
    void ApplyOptionsToMediaFrameControls(TKOVDiskSpaceGlobalOptions* pOptions, TMediaType pMediaType);
    // Writes the controls into the medium's settings and the column set.
    void ApplyMediaFrameControlsToOptions(TKOVDiskSpaceGlobalOptions* pOptions);
    void WriteColumnsToOptions(TKOVDiskSpaceGlobalOptions* pOptions);

    TMediaType MediaType() const { return fMediaType; }

    // The column entries' states: checked, unchecked, and the greyed forms
    // while the list follows the Details view.
    enum TColumnState { csGreyedUnchecked = 1, csChecked = 2, csUnchecked = 3, csGreyedChecked = 4 };
    static int ColumnState(const QTreeWidgetItem* pItem);

    QGroupBox* LevelOfDetailDirectoryTreelGroupBox() const { return fDepthGroup; }
    QRadioButton* FullBranchRadioButton() const { return fFullBranch; }
    QRadioButton* ExpandedFoldersOnlyRadioButton() const { return fExpandedOnly; }
    QGroupBox* LevelOfDetailFilesGroupBox() const { return fFilesGroup; }
    QRadioButton* ExportFoldersAndSingleFilesRadioButton() const { return fSingleFiles; }
    QRadioButton* ExportFoldersAndFilesNodeRadioButton() const { return fFilesNode; }
    QGroupBox* UnitsGroupBox() const { return fUnitsGroup; }
    QCheckBox* ExportUnitsCheckBox() const { return fExportUnits; }
    QComboBox* ExportUnitsComboBox() const { return fUnitCombo; }
    QGroupBox* VisibleColumnsGroupBox() const { return fColumnsGroup; }
    QTreeWidget* ColumnList() const { return fColumnList; }
    QPushButton* UpButton() const { return fUpButton; }
    QPushButton* DownButton() const { return fDownButton; }
    QMenu* ColumnMenu() const { return fColumnMenu; }
    QWidget* ExportHeaderPanel() const { return fHeaderPanel; }
    QCheckBox* ExportHeaderCheckBox() const { return fIncludeHeader; }
    QWidget* SizeOfColumnPanel() const { return fWidthPanel; }
    TKOVSpinEdit* ColumnWidthSpin() const { return fWidthSpin; }
    QWidget* UseDetailsViewColumnsPanel() const { return fDetailsPanel; }
    QCheckBox* UseDetailsViewColumnsCheckbox() const { return fUseDetails; }
    QGroupBox* StyleSheetGroupBox() const { return fStyleGroup; }
    QLineEdit* StyleSheetPathEdit() const { return fStylePath; }
    QGroupBox* IncludedChartsGroupBox() const { return fChartsGroup; }
    // The chart box of a view kind; null for kinds without one.
    QCheckBox* ChartCheckBox(TDiskSpaceManagementViewType pViewType) const;

    // What a click on an entry's state picture does.
    void ClickColumnState(QTreeWidgetItem* pItem);
    void CheckSelected(bool pChecked);
    void MoveSelected(int pDelta);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void SetVisibility();
    void ShowSettings(const TMediaSettings& pSettings);
    void UnitChanged();
    void UseDetailsClicked();
    void SetColumnState(QTreeWidgetItem* pItem, int pState);
    // Brings back the changed entry's check when no column is left.
    void EnsureOneColumn(QTreeWidgetItem* pChanged);
    void CurrentColumnChanged(QTreeWidgetItem* pCurrent, QTreeWidgetItem* pPrevious);
    void UpdateUpDown();
    void SingleFilesChosen();
    TViewTypeColumns* CurrentColumns();
    void UpdateStyleSheetHint();

    TMediaType fMediaType = cmScreen;
    int fShownColumnSetCount = 0;
    bool fNoteAttached = false;

    QGroupBox* fDepthGroup = nullptr;
    QRadioButton* fFullBranch = nullptr;
    QRadioButton* fExpandedOnly = nullptr;
    QGroupBox* fFilesGroup = nullptr;
    QRadioButton* fSingleFiles = nullptr;
    QRadioButton* fFilesNode = nullptr;
    QGroupBox* fUnitsGroup = nullptr;
    QCheckBox* fExportUnits = nullptr;
    QComboBox* fUnitCombo = nullptr;
    QGroupBox* fColumnsGroup = nullptr;
    QTreeWidget* fColumnList = nullptr;
    QPushButton* fUpButton = nullptr;
    QPushButton* fDownButton = nullptr;
    QMenu* fColumnMenu = nullptr;
    QWidget* fHeaderPanel = nullptr;
    QCheckBox* fIncludeHeader = nullptr;
    QWidget* fWidthPanel = nullptr;
    TKOVSpinEdit* fWidthSpin = nullptr;
    QWidget* fDetailsPanel = nullptr;
    QCheckBox* fUseDetails = nullptr;
    QGroupBox* fStyleGroup = nullptr;
    QLineEdit* fStylePath = nullptr;
    QGroupBox* fChartsGroup = nullptr;
    QList<QPair<TDiskSpaceManagementViewType, QCheckBox*>> fChartBoxes;
};
