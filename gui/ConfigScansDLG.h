#pragma once

#include "KOVForm.h"
#include "KovTypes.h"
#include "OptionTypes.h"
#include "RootList.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QWidget;
class TConfigScansSettings;
class TGUIDataBase;
class TGlobalOptionsHM;
struct TVirtualNode;
class TVirtualRootData;
class TVirtualStringTreeCopy;
class TVirtualStringTreeEx;

// What Configure Scans asks of the main window: the root list, the
// connection, the scan and tree commands, and the dialogs of other units.
class IConfigScansHost {
public:
    virtual ~IConfigScansHost() = default;
    virtual TRootList* RootList() = 0;
    // The root list's database gateway; none without a connection.
    virtual TGUIDataBase* DBAccess() = 0;
    virtual bool Connected() = 0;
    // The window only reads: no command that writes runs.
    virtual bool RestrictedMode() = 0;
    virtual TGlobalOptionsHM* Options() = 0;
    // Asks the scan service for a scan of the root now, without asking.
    virtual void ScanRootNow(TCustomRootData* pRoot) = 0;
    // The Add Scan dialog; false when cancelled.
    virtual bool ShowAddScanDialog(QString& pPath, TScanType& pScanType) = 0;
    // Adds the path as a root (no scan now); none when it was not added.
    virtual TCustomRootData* ScanDirectory(const QString& pPath, TScanType pScanType) = 0;
    // Removes the root from the database without asking; false when it failed.
    virtual bool RemoveRootFromDatabase(TCustomRootData* pRoot) = 0;
    virtual void AddRootToTree(TCustomRootData* pRoot, bool pRefreshScansList, bool pSelect) = 0;
    virtual void RemoveRootFromTreeView(TCustomRootData* pRoot) = 0;
    virtual QString GetUniqueContainerName() = 0;
    virtual void FillSelectedSheet() = 0;
    virtual void RepaintScansList() = 0;
    // Asks for a text; false when cancelled.
    virtual bool AskText(const QString& pCaption, const QString& pPrompt, QString& pValue) = 0;
};

// Configure Scans: the roots of the scan database in a tree (containers with
// their members), the commands on them (scan now, later, abort, delete,
// containers, exports) and, below, the settings of the selected roots. The
// dialog never scans itself: every change goes through the root objects and
// the root list, which write the ROOTS columns the scan service reads. While
// shown, the root list re-reads ROOTS on a thread every RefreshInterval ms.
class TConfigScansDLG : public TKOVForm {
    Q_OBJECT
public:
    static constexpr int RefreshInterval = 1500;
    // The tree's columns, in index order.
    enum TColumn {
        colLocation,
        colUpdateFrequency,
        colFirstScan,
        colLastScan,
        colNextScan,
        colLastDuration,
        colScannedFiles,
        colState,
        colObservingServer,
        colDatabase,
        ColumnCount
    };
    // Answers of the Scan Now question.
    static constexpr int AnswerYes = 100;
    static constexpr int AnswerNo = 101;
    static constexpr int AnswerYesToAll = 102;
    static constexpr int AnswerNoToAll = 103;

    explicit TConfigScansDLG(IConfigScansHost* pHost, QWidget* pParent = nullptr);
    ~TConfigScansDLG() override;

    // The roots to select when the tree is built (fill before ShowModal), and
    // then the roots the settings show. Does not own its roots.
    TCustomRootDataList& SelectedRoots();
    TCustomRootDataList& ExpandedRoots();
    TGUIDataBase* DBAccess() const;

    // The refresh cycle: the root list re-read (changed), or the connection gone.
    void RootListRefreshed(bool pChanged, bool pConnected);
    // Clears the tree and adds every root again (expand mode: 1 every
    // container open, 2 those the user opened), then restores the selection.
    void RebuildRootsTree(bool pSelectFirst, int pExpandMode);
    // Selects exactly the nodes of the roots (tests and the window).
    void SelectRoots(const QList<TCustomRootData*>& pRoots);
    // The roots of the selected nodes, in tree order.
    QList<TCustomRootData*> SelectedNodeRoots() const;
    // The node of the root; none when it is not shown.
    TVirtualNode* NodeOf(const TCustomRootData* pRoot) const;
    TCustomRootData* RootOf(const TVirtualNode* pNode) const;
    // Pending setting changes are offered first: Cancel, or Yes with an
    // invalid cost, keeps the dialog open.
    bool CanClose() override;
    void reject() override;
    void done(int pResult) override;

    // A cell's text as the tree shows it.
    QString CellText(const TCustomRootData* pRoot, int pColumn) const;

    // ---- the commands ----
    void ScanNowActionExecute();
    void ScanLaterActionExecute();
    void AbortScanActionExecute();
    void CancelNextScanActionExecute();
    void AddScanActionExecute();
    void RemoveRootFromDBActionExecute();
    void ChangeDirectoryActionExecute();
    void AddContainerActionExecute();
    // A container item's click: pName names the target ("Add C&ontainer..."
    // or empty: ask); with only containers selected it deletes them.
    void VirtualRootModifyActionExecute(const QString& pName);
    // Rename (one container selected) or take the selected roots out of
    // their containers.
    void VirtualRootContextMenuItem2Click();
    // Moves the selected roots into the container (none: out of theirs).
    void MoveSelectedRootsToContainer(TVirtualRootData* pTarget);
    // Whether the selection may be dropped on the node (none: outside any node).
    bool CanDropOn(const TVirtualNode* pTarget) const;
    void DropOn(TVirtualNode* pTarget);
    void ExportToSQLServerActionExecute();
    void ExportInsertRootsQueryActionExecute();
    // Enables the commands for the selection (the update handlers).
    void UpdateActions();
    // Adapts the container items to the selection and rebuilds their submenu.
    void RootsPopupPopup();

    // ---- controls ----
    TVirtualStringTreeEx* RootsList = nullptr;
    QWidget* TopPanel = nullptr;
    QWidget* ButtonsPanel = nullptr;
    QWidget* CenterPanel = nullptr;
    // The settings pages of the selected roots (a unit of their own).
    TConfigScansSettings* Settings = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* ApplySettingsButton = nullptr;
    QStatusBar* StatusBar = nullptr;
    QMenu* RootsPopup = nullptr;
    QMenu* ExportMenu = nullptr;
    QMenu* ExpertMenu = nullptr;
    QMenu* ContainerSubmenu = nullptr;

    QAction* AddScanAction = nullptr;
    QAction* ScanNowAction = nullptr;
    QAction* ScanLaterAction = nullptr;
    QAction* AbortScanAction = nullptr;
    QAction* CancelNextScanAction = nullptr;
    QAction* RemoveRootFromDBAction = nullptr;
    QAction* UpdateServerNameAction = nullptr;
    QAction* SetDatabaseAction = nullptr;
    QAction* ChangeDirectoryAction = nullptr;
    QAction* PropertiesAction = nullptr;
    QAction* UpdateAfterScanValuesAction = nullptr;
    QAction* ExportToSQLServerAction = nullptr;
    QAction* ExportInsertRootsQueryAction = nullptr;
    TVirtualStringTreeCopy* CopyRootsToClipboardAction = nullptr;
    QAction* PostScanConditionalsAction = nullptr;
    QAction* PostScanApplyAction = nullptr;
    QAction* ApplySettingsAction = nullptr;
    QAction* AddContainerAction = nullptr;
    QAction* VirtualRootContextMenuItem = nullptr;
    QAction* VirtualRootContextMenuItem2 = nullptr;

    // The Scan Later time question (caption, prompt, value); tests replace it.
    std::function<bool(const QString&, const QString&, TDateTime&)> AskDateTime;
    // The current time; tests replace it.
    std::function<TDateTime()> Now;

signals:
    // The tree was built anew.
    void RootsTreeRebuilt();

protected:
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void CreateActions();
    void CreateLayout();
    void CreatePopup();
    void FormShow();
    void FormClose();
    // Adds the root's node (and its container's first); none when skipped.
    TVirtualNode* AddRootNode(TCustomRootData* pRoot, int pExpandMode);
    void RootsListChange();
    void LoadSettingsOfSelectedRoots();
    // Offers pending setting changes for saving; false when cancelled.
    bool AskToApplyModifications(bool pWithCancel);
    // After a container change: the root list and the tree read anew.
    void RefreshAfterContainerChange();
    void ShowHint();
    QString Text(const TVirtualNode* pNode, int pColumn) const;
    QVariant Data(const TVirtualNode* pNode, int pColumn, int pRole) const;
    TVirtualRootData* ContainerOf(const TCustomRootData* pRoot) const;
    // Asks for a container name until it is unused by any root; false when cancelled.
    bool AskContainerName(const QString& pCaption, const QString& pPrompt, QString& pName);
    bool Restricted() const;
    bool SelectionHasContainer() const;
    bool SelectionHasRoot() const;
    void SortByColumn(int pColumn);

    IConfigScansHost* fHost;
    bool fForceReloadRootList = false;
    std::unique_ptr<TCustomRootDataList> fSelectedRoots;
    std::unique_ptr<TCustomRootDataList> fExpandedRoots;
    bool fIgnoreCollapseExpand = false;
    quint32 fConfigChangedFlags = 0;
    bool fRefreshLastSelectedRoots = true;
    TVirtualNode* fDragStartNode = nullptr;
    TVirtualNode* fDropNode = nullptr;
    TVirtualRootData* fDropTargetVirtualRoot = nullptr;
    bool fUpdatingScanNow = false;
    // The close was asked for and granted (the close event asks before reject).
    bool fCloseAsked = false;
    int fLastRootsCount = -1;
    int fSortColumn = colLocation;
    Qt::SortOrder fSortOrder = Qt::AscendingOrder;
};
