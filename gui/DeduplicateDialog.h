#pragma once

#include "KOVForm.h"
#include "SizeFormat.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TDeduplicationOptions;
class TKovPathEdit;

// Asks before marked duplicates are replaced by hard links: how many files
// and duplicates are concerned, whether to log the operations to a file and
// how files on other drives than the reference file's are handled. The
// caller deduplicates; the settings travel through TDeduplicationOptions.
class TDeduplicateDialog : public TKOVForm {
    Q_OBJECT
public:
    explicit TDeduplicateDialog(QWidget* pParent = nullptr);

    void SetSizeFormat(const TSizeFormat& pValue);
    const TSizeFormat& SizeFormat() const { return fSizeFormat; }
    // "Execute" only above 0.
    void SetTotalNumberOfFiles(int pValue);
    void SetTotalSizeOfFiles(qint64 pValue) { fTotalSizeOfFiles = pValue; }
    void SetNumberOfDuplicates(int pValue);
    void SetSizeOfDuplicates(qint64 pValue);
    // The path while logging is checked, else empty.
    QString LogFile() const;
    // Checks logging exactly for a path.
    void SetLogFile(const QString& pValue);
    bool UseSymLinksForOtherDrives() const;
    // Without reference drives the per-disk choice stays, whatever the value.
    void SetUseSymLinksForOtherDrives(bool pValue);
    const QString& ReferenceDrive() const { return fLastReferenceDrive; }
    void SetReferenceDrive(const QString& pValue) { fLastReferenceDrive = pValue; }

    void ApplyOptions(const TDeduplicationOptions* pOptions);
    // The path stands also with logging off.
    void ApplyToOptions(TDeduplicationOptions* pOptions) const;
    // The drive (mount point) of the path, once.
    void AddReferenceDrive(const QString& pFullPath);
    void ClearReferenceDrives() { fReferenceDrives.clear(); }
    const QStringList& ReferenceDrives() const { return fReferenceDrives; }

    // Without a visible main window: OK at once, nothing shown.
    int ShowModal();

    // ---- controls ----
    QLabel* InfoLabel = nullptr;
    QLabel* TotalFilesLabel = nullptr;
    QLabel* TotalFilesValue = nullptr;
    QLabel* DuplicatesLabel = nullptr;
    QLabel* DuplicatesValue = nullptr;
    QGroupBox* DrivesGroup = nullptr;
    QRadioButton* PerDiskRadio = nullptr;
    QRadioButton* SymLinkRadio = nullptr;
    QLabel* ReferenceDriveLabel = nullptr;
    QComboBox* ReferenceDriveCombo = nullptr;
    QCheckBox* LogCheck = nullptr;
    TKovPathEdit* LogPathEdit = nullptr;
    QPushButton* ExecuteButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* HelpButton = nullptr;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void UpdateLabels();
    void UpdateReferenceDriveControls();

    TSizeFormat fSizeFormat;
    qint64 fTotalSizeOfFiles = 0;
    qint64 fSizeOfDuplicates = 0;
    int fTotalNumberOfFiles = 0;
    int fNumberOfDuplicates = 0;
    QStringList fReferenceDrives; // sorted, each once
    QString fLastReferenceDrive;
};
