#pragma once

#include "FileHelpers.h"
#include "FileOperationOptions.h"
#include "KOVForm.h"
#include "SizeFormat.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TKovPathEdit;

// Asks what happens to the checked files: to the Trash, deleted, zipped,
// moved or copied to a folder (burnt when it lies on a disc recorder) or
// handed to a program, with the options of that operation. It only collects
// the settings; the caller runs the file operation. The last destination of
// each kind and the sections' collapsed states are kept in the options store.
class TMoveToDialog : public TKOVForm {
    Q_OBJECT
public:
    // The operations of MoveAction, in the order the options store them.
    enum TMoveAction { maRecycleBin, maDelete, maMoveToPath, maZip, maExecute, maCopyToPath };
    // The result of "Close" (the other way out besides "Cancel").
    static constexpr int CloseResult = 3;

    explicit TMoveToDialog(QWidget* pParent = nullptr);

    // "Execute" only above 0, otherwise its hint says why.
    void SetNumberOfFiles(int pValue);
    qint64 TotalSizeOfFiles() const { return fTotalSizeOfFiles; }
    void SetTotalSizeOfFiles(qint64 pValue);
    int Decimals() const { return fSizeFormat.Decimals; }
    void SetDecimals(int pValue);

    // Raise EUnknownEnumException when no operation is chosen.
    int MoveAction() const;
    void SetMoveAction(int pValue);
    TFileOperationType MoveType() const;
    TFileOperationFlags MoveFlags() const;

    QString MovePath() const;
    void SetMovePath(const QString& pValue);
    bool PreservePermissions() const;
    void SetPreservePermissions(bool pValue);
    bool PreserveDirStructure() const;
    void SetPreserveDirStructure(bool pValue);
    // -1 without structure; for a ZIP 0 with the drive box, else 1; else the spin's levels.
    int PreserveDirectoryLevel() const;
    void SetPreserveDirectoryLevel(int pValue);
    bool IncludedDriveDirectory() const;
    void SetIncludedDriveDirectory(bool pValue);
    bool DeleteEmptyFoldersAfterMove() const;
    void SetDeleteEmptyFoldersAfterMove(bool pValue);
    TFileCollisionBehavior FileCollisionBehavior() const;
    void SetFileCollisionBehavior(TFileCollisionBehavior pValue);
    // A burn grows a written disc that is not closed (the check box, only
    // offered while the destination is a disc).
    bool AppendToWrittenDisc() const;
    void SetAppendToWrittenDisc(bool pValue);
    TLinkType MoveLeaveLinkType() const;
    void SetMoveLeaveLinkType(TLinkType pValue);
    // The path while its box is checked, else empty; a path checks the box.
    QString LogFile() const;
    void SetLogFile(const QString& pValue);
    QString UndoScript() const;
    void SetUndoScript(const QString& pValue);

    // Without a visible main window: OK at once, nothing shown.
    int ShowModal();
    void done(int pResult) override;

    // The section's collapsed state; the operation's header then names it.
    void SetSectionCollapsed(int pSection, bool pCollapsed);
    bool SectionCollapsed(int pSection) const;
    enum TSection { scOperation, scOptions, scLogging };

    // ---- controls ----
    QLabel* InfoLabel = nullptr;
    QToolButton* OperationHeader = nullptr;
    QWidget* OperationPanel = nullptr;
    QRadioButton* RecycleBinRadio = nullptr;
    QRadioButton* DeleteRadio = nullptr;
    QRadioButton* ZipRadio = nullptr;
    QRadioButton* PathRadio = nullptr;
    QComboBox* MoveCopyCombo = nullptr;
    QLabel* PathRadioLabel = nullptr;
    QRadioButton* ExecRadio = nullptr;
    QLabel* DestinationLabel = nullptr;
    TKovPathEdit* DestinationEdit = nullptr;
    QToolButton* OptionsHeader = nullptr;
    QWidget* OptionsPanel = nullptr;
    QCheckBox* DeleteEmptyFoldersCheck = nullptr;
    QCheckBox* PreserveStructureCheck = nullptr;
    QLabel* LevelLabel = nullptr;
    QSpinBox* LevelSpin = nullptr;
    QCheckBox* IncludeDriveCheck = nullptr;
    QCheckBox* PreservePermissionsCheck = nullptr;
    QCheckBox* LeaveShortcutCheck = nullptr;
    QComboBox* LeaveShortcutCombo = nullptr;
    QLabel* LeaveShortcutLabel = nullptr;
    QComboBox* CollisionCombo = nullptr;
    QLabel* CollisionLabel = nullptr;
    QCheckBox* AppendToDiscCheck = nullptr;
    QToolButton* LoggingHeader = nullptr;
    QWidget* LoggingPanel = nullptr;
    QLabel* NumberLabel = nullptr;
    QLabel* NumberValue = nullptr;
    QLabel* SizeLabel = nullptr;
    QLabel* SizeValue = nullptr;
    QCheckBox* LogCheck = nullptr;
    TKovPathEdit* LogPathEdit = nullptr;
    QCheckBox* UndoCheck = nullptr;
    TKovPathEdit* UndoPathEdit = nullptr;
    QPushButton* ExecuteButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* HelpButton = nullptr;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    // A radio or "Move"/"Copy" chose the operation.
    void KindChosen();
    // The operation chose: destination, its mode and what the options allow.
    void MoveTypeChanged();
    void LeaveShortcutChanged();
    void StructureChanged();
    void UpdateUndoScript();
    void UpdateOperationHeader();
    // The options store's name of the chosen kind's destination ("MovePath",
    // "ZipPath", "ExecPath"); empty for the Trash and the delete.
    QString DestinationKey() const;
    QString StoredDestination(const QString& pKey) const;
    void StoreDestination();
    bool DestinationIsDisc() const;

    TSizeFormat fSizeFormat;
    qint64 fTotalSizeOfFiles = 0;
    bool fShown = false;
    // The kind whose destination the edit shows.
    QString fShownKey;
};
