#pragma once

#include "KOVForm.h"
#include "OptionTypes.h"

#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TCustomRootData;
class TKOVSpinEdit;
class TKovShellBreadCrumbBar;
class TKovShellLink;
class TKovShellList;
class TKovShellTree;
class TRootList;
class TSSHLoginInformation;

// The Add Scan dialog: the user picks what a new root scans (a local folder
// or share, a folder on a Unix host over SSH, an Exchange server, a SQL
// Server connection) and the dialog turns the choice into the root path the
// root list stores ("ssh://", "exchange://", "sql://" or a folder with its
// trailing delimiter). The same form shows the read-only properties of SSH
// and Exchange roots.
//
// The remembered choices (last page, last Exchange server, the Exchange mode
// and the default SSH login) live in the options object.
class TScanDirectoryDialog : public TKOVForm {
    Q_OBJECT
public:
    static constexpr int MaxPathLength = 255;

    explicit TScanDirectoryDialog(QWidget* pParent = nullptr);
    ~TScanDirectoryDialog() override;

    // Runs the dialog for a new root. True with the root path (and its scan
    // type) when a root should be added. With pShowRootIncludedConfirmation
    // a folder inside an existing root is added only after the user agrees
    // (Configure Scans asks, the main window does not). A path that equals a
    // root with the same settings is refused as already scanned. pRootList
    // may be none: then nothing is compared.
    static bool ShowScanDialog(QString& pNewScanPath, TScanType& pScanType, bool pShowRootIncludedConfirmation,
                               TRootList* pRootList, QWidget* pParent = nullptr);
    // Read-only property windows of an SSH and an Exchange root.
    static void ShowSSHProperties(const TSSHLoginInformation& pSSHLogin, const QString& pPath,
                                  QWidget* pParent = nullptr);
    static void ShowExchangeProperties(const QString& pExchangeServer, QWidget* pParent = nullptr);

    // The type of the active page (st_Unknown when none); setting a type
    // without a page raises EUnknownEnumException.
    TScanType SelectedScanType() const;
    void SetSelectedScanType(TScanType pValue);
    // The directory edit's text as a path of the active page ("/" first on
    // the SSH page; empty: "/" for SSH, "default" for Exchange).
    QString Path() const;
    // "ssh://..." and "exchange://..." switch to their page.
    void SetPath(const QString& pValue);
    // None unless the SSH page is active.
    TSSHLoginInformation* SSHLogin();
    bool ScanExchangeWithRedemption() const;
    void SetScanExchangeWithRedemption(bool pValue);
    // Whether the dialog holds exactly the root's settings.
    bool SettingsEquals(TCustomRootData* pRoot);

    // The SSH page: the edits into the login (a dotted address is written
    // without leading zeros), then the connection test; failures are shown.
    // An unknown host key is offered for trust and, once stored, tested again.
    void CopyEditsToSSHLogin();
    bool TestSSHConnection(bool pShowSuccess);
    // What OK does: false keeps the dialog open.
    bool CanAccept();

    // ---- controls ----
    QTabWidget* PageControl = nullptr;
    QWidget* WindowsSheet = nullptr;
    QWidget* SSHSheet = nullptr;
    QWidget* ExchangeSheet = nullptr;
    QWidget* SQLSheet = nullptr;
    TKovShellTree* KovShellTree1 = nullptr;
    TKovShellBreadCrumbBar* KovShellBreadCrumbBar1 = nullptr;
    TKovShellList* KovShellList1 = nullptr;
    QLineEdit* ServerNameEdit = nullptr;
    TKOVSpinEdit* ServerPortEdit = nullptr;
    QLineEdit* UserNameEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* PasswordConfirmationEdit = nullptr;
    QComboBox* ServerTypeCombo = nullptr;
    QLabel* DirectoryLabel = nullptr;
    QLineEdit* EditDirectory = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* ButtonCustom = nullptr;

protected:
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void CreateControls();
    void PageChanged();
    void ButtonCustomClick();
    void OKButtonClick();
    void TreeChanged();
    void ListSelectionChanged();
    // Only the given page, OK hidden: the property windows.
    void ShowOnly(QWidget* pSheet);

    std::unique_ptr<TSSHLoginInformation> fSSHLogin;
    std::unique_ptr<TKovShellLink> fShellLink;
    QString fLastSelectedSSHPath;
    QString fLastSelectedExchangePath;
    QWidget* fLastPage = nullptr;
    bool fShellReady = false;
};
