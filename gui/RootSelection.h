#pragma once

#include "DialogTypes.h"
#include "KovTypes.h"
#include "OptionTypes.h"
#include "RootList.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TCustomRootData;
class TDatabaseConnection;
class TFolderDataHM;

// What the root selection needs of the main window: the directory tree and
// its presenter, the root combo, the list of scans, the work items and the
// dialogs that other units own.
class IRootSelectionHost {
public:
    virtual ~IRootSelectionHost() = default;
    // --- the directory tree ---------------------------------------------------------------
    // Hands the root (or none) to the tree presenter; the window refreshes
    // its state displays, selects the root's combo entry and shows the tabs
    // that fit the root.
    virtual void SetPresenterRoot(TCustomRootData* root) = 0;
    virtual TCustomRootData* PresenterRoot() const = 0;
    // Puts the root's folder into the tree: into the kept node when reusing
    // it, else as a new root node (selected when asked).
    virtual void AddToTree(TCustomRootData* root, std::unique_ptr<TFolderDataHM> folder, bool select,
                           bool reuseNode) = 0;
    virtual void RemoveFromTree(TCustomRootData* root, bool keepNode) = 0;
    virtual void SelectRootNode(TCustomRootData* root, bool select) = 0;
    virtual bool SelectPathInTree(const QString& path) = 0;
    // The same, without waiting for the levels down to the path: they are
    // read in the background and the folder is selected when they are there
    // (its selection fills the views then). False while that is awaited.
    virtual bool SelectPathInTreeWhenLoaded(const QString& path)
    {
        SelectPathInTree(path);
        return true;
    }
    virtual bool SelectedNodeIsRoot() const = 0;
    // The root of the selected node and the node's path (none, empty when
    // nothing is selected).
    virtual TCustomRootData* SelectedNodeRoot() const = 0;
    virtual QString SelectedNodePath() const = 0;
    // An empty tree clears the current root; otherwise a node is selected.
    virtual void EnsureSelectionInDirectoryTree() = 0;
    virtual void ClearAllViews() = 0;
    virtual void FillSelectedSheet() = 0;
    virtual void ReloadOverViewPanel() = 0;
    virtual void UpdateCaption() = 0;
    // --- the root combo: the roots after the drives ----------------------------------------
    virtual void SetRootComboRoots(const QList<TCustomRootData*>& roots) = 0;
    // --- work items -------------------------------------------------------------------------
    virtual void StartScanStateWorkItem(TCustomRootData* root, int refreshDelaySeconds) = 0;
    virtual void StopRootWorkItems(TCustomRootData* root) = 0;
    // --- the list of scans ------------------------------------------------------------------
    virtual void RefillScansList() = 0;
    virtual void AddNewRootsToScansList() = 0;
    virtual void RemoveRootFromScansList(int rootId) = 0;
    // The root list is about to be freed: the list of scans lets go of its
    // roots (and of the size reads still pending for them).
    virtual void ClearScansList() = 0;
    // --- dialogs of other units ---------------------------------------------------------------
    // The Add Scan dialog: false (cancelled) while it does not exist.
    virtual bool ShowAddScanDialog(QString& path, TScanType& scanType) = 0;
    virtual void ShowConfigureScans(TCustomRootData* selection) = 0;
    virtual bool BrowseForFolder(const QString& title, QString& path) = 0;
    // Restricted mode switched: every command that writes to the database
    // (scan, scan now, delete, typed and picked paths, the list of scans'
    // scan and delete, container commands) is hidden or disabled while on.
    virtual void ApplyRestrictedMode(bool restricted) = 0;
};

// The program-wide root list and the roots of the main window: which root
// is current, how roots enter and leave the tree, how a typed or picked path
// becomes a scan root, deletion, "scan now", a new location for a moved
// root, and the restricted mode in which the GUI only reads.
class TRootSelection {
public:
    // Answers of the add-scan question.
    static constexpr int AddAndScanNow = 100;
    static constexpr int AddToDatabase = 101;
    static constexpr int CancelAdding = 102;
    static constexpr int MaxPathLength = 255;

    TRootSelection(IRootSelectionHost* host, TDatabaseConnection* connection);
    ~TRootSelection();
    TRootSelection(const TRootSelection&) = delete;
    TRootSelection& operator=(const TRootSelection&) = delete;

    // A short wait between reads of the root list; tests may replace it.
    std::function<void(int ms)> Wait;

    TRootList* RootList() const { return fRootList.get(); }
    // The error text when the folder cannot be reached, empty otherwise (and
    // for a pattern or a path of another kind than a folder or share); a
    // folder that is not there is said not to exist.
    static QString UnreachableText(const QString& path);
    void RefreshGlobalRoots(bool recreate);
    // The roots of the database the window leaves go: out of the tree, out
    // of the list of scans, and the root list itself.
    void FreeRootList();
    TCustomRootData* CurrentRoot() const;
    void SetCurrentRoot(TCustomRootData* root);

    // --- the tree ------------------------------------------------------------------------------
    bool AddRootToTree(TCustomRootData* root, const QString& subDirectory, bool reloadSilently,
                       bool refreshScansList, bool forceReload, bool select);
    void RemoveRootFromTreeView(TCustomRootData* root, bool keepRootNode);
    void RemoveSelectedRootFromTreeView();
    void RemoveAllRootsFromTreeView();
    void ReloadRootCombo();
    void ReloadRoot(TCustomRootData* root, const QString& subPath);
    void ReloadSelectedRoot();
    // Every shown root again, the current one last, the selection kept.
    void ReloadAllRoots(bool reloadSilently, bool forceReload);
    // True when the selected node's root became the current root.
    bool SelectRootOfSelectedNode();
    // The root combo: an entry chosen while the list closes, and Enter in
    // its edit field.
    void RootComboSelected(const QString& path);
    void RootComboEntered(const QString& path);
    // The roots the combo lists: no XML reports, containers, or roots whose
    // database cannot be reached.
    QList<TCustomRootData*> RootComboRoots() const;

    // --- new roots --------------------------------------------------------------------------------
    // "Select Directory...": the Add Scan dialog, then the chosen path.
    void ScanActionExecute();
    void PathEntered(const QString& path, bool silent, TScanType scanType);
    TCustomRootData* AddScanForPath(const QString& path, bool offerApplyForAll, TScanType scanType,
                                    bool silent);
    TCustomRootData* ScanDirectory(const QString& path, bool scanNow, TScanType scanType);
    TCustomRootData* AddRootToDatabase(const QString& path, bool scanNow);
    bool HasScanRequestedMark(const TCustomRootData* root) const;

    // --- existing roots ----------------------------------------------------------------------------
    void DeleteSelectedRoot();
    bool RemoveRootFromDatabase(TCustomRootData* root, bool askForPermission);
    void ScanRootNow(TCustomRootData* root, bool silent);
    bool ChangeScanLocation(TCustomRootData* root);

    // --- after connecting --------------------------------------------------------------------------
    bool UpdateAllRootsDatabaseStructure();
    void ReopenLastRoots();
    // With the local scan service stopped, the roots it was scanning can no
    // longer finish: they are marked aborted. Roots of other computers are
    // left to their own services.
    void AbortScansOfStoppedLocalService();

    // The root is scanned by this computer's scan service: it names this
    // computer as its observer, or none.
    static bool ObservedHere(TCustomRootData* root);

    // --- restricted mode -----------------------------------------------------------------------------
    // Reads the restricted-mode file when it exists: its connection string
    // (empty when it names none) goes to *connectionString. False without a file.
    bool ReadRestrictedModeFile(QString* connectionString);
    // At start-up: the file, else the machine value "RestrictedMode".
    void InitRestrictedMode();
    // After each connection: the file, the machine value or a database
    // without write access.
    void DecideRestrictedMode();
    bool RestrictedMode() const { return fRestrictedMode; }
    void SetRestrictedMode(bool value);
    const QStringList& AccessibleDatabases() const { return fAccessibleDatabases; }

    // The restricted-mode file's text: "ConnectionString:" with the
    // connection string to the end of its line (optionally after ";"), then
    // the names of the databases the user may see, separated by ";" or line
    // breaks. Without "ConnectionString:" the whole text names databases.
    struct TRestrictedModeFile {
        QString ConnectionString;
        QStringList AccessibleDatabases;
    };
    static TRestrictedModeFile ParseRestrictedModeText(const QString& text);

private:
    bool Automated() const;
    // Roots for the folders that match a pattern, in a container named after
    // the path's server.
    TCustomRootData* ExpandPattern(const QString& path, bool askEach, TScanType scanType);
    // The folders (or a server's shares) that match the pattern of the path.
    static QStringList PatternMembers(const QString& path, QString& error);
    // Starts (or continues) the local service for a scan now.
    void StartScanServiceIfStopped();
    void RefuseInRestrictedMode();

    IRootSelectionHost* fHost;
    TDatabaseConnection* fConnection;
    std::unique_ptr<TRootList> fRootList;
    QStringList fAccessibleDatabases;
    QSet<int> fScanRequested;
    QString fLastComboPath;
    bool fRestrictedMode = false;
    bool fRestrictedModeFile = false;
    // Remembered answers of a run of additions.
    int fApplyForAllAnswer = -1;
    TKovDialogResult fAddAnywayAnswer = drNone;
};
