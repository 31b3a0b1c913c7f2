#pragma once

#include "VirtualTree.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class TDeduplicateDialog;
class TDuplicatesList;
class TFileDataHM;
class TFolderDataHM;
class TKOVFileOperationLogFileStream;
class TMainForm;
class IKovProgressControl;

// The "Duplicate Files" page of the main window: groups of files equal by
// the root's duplicate criteria, their files loaded when a group opens, the
// byte comparison that weeds out false matches, deleting, and replacing
// duplicates by hard links to one reference file.
class TDuplicatesTab : public QObject {
    Q_OBJECT
public:
    explicit TDuplicatesTab(TMainForm& pForm);
    ~TDuplicatesTab() override;

    // Fills the empty list with the groups of the current root (or of the
    // selected folder when loading per folder).
    void FillDuplicatesList();
    // Empties the list and the checked total.
    void ClearDuplicatesList();
    // Loads the files of a group row that has none yet; false for a file
    // row or when loading failed (the error goes to the event log).
    bool AddDupFilesToNode(TVirtualNode* pNode, bool pSilent);
    // Replaces the checked or selected duplicates by hard links after the
    // Deduplicate dialog; true when every group succeeded.
    bool Deduplicate(TMarkState pMarkState);
    // One group: its marked files become hard links to the reference file.
    bool DeduplicateGroup(TVirtualNode* pGroupNode, TMarkState pMarkState, TKOVFileOperationLogFileStream* pLog,
                          const std::shared_ptr<IKovProgressControl>& pProgress, bool pUseSymbolicLinks);
    // Compares the marked rows' files byte by byte and removes those that
    // differ; answers their number (the message tells it).
    int CompareDuplicatesByteByByte(TMarkState pMarkState);
    // The Delete key: the selected files to the Trash; rows only of files
    // gone from disk.
    void DeleteSelectedDuplicates();
    // Loads the files of every (or every selected) group; false when cancelled.
    bool LoadAllDuplicateFiles(bool pOnlySelected);
    // Checks every file of the selected groups but the newest.
    void CheckOlderFiles();
    // Enables the actions by the list's selection, checks and the root.
    void UpdateActions();
    // Enter: the selected file rows among the first selected row and its
    // following siblings open with the desktop's application.
    void OpenSelectedFiles();
    // The folders whose files a group loads: a merged root's members'
    // folders instead of its own; the folder itself otherwise.
    std::vector<TFolderDataHM*> LoadFolders(TFolderDataHM* pFolder) const;
    // The context menu at a point of the list's viewport: the commands
    // alone without a selection, the shell's menu with the page's for one
    // file row, the page's popup otherwise.
    void ShowContextMenu(const QPoint& pAt);
    TDeduplicateDialog* DeduplicateDialog();

    // The reference (kept, the link target) and the first file to replace
    // among a group's files; none when there is nothing to do. pMarked tells
    // which files are marked; pDriveOf gives a file's drive.
    struct TReferenceChoice {
        TFileDataHM* Reference = nullptr;
        TFileDataHM* FirstToReplace = nullptr;
    };
    static TReferenceChoice ChooseReference(const std::vector<TFileDataHM*>& pFiles,
                                            const std::vector<bool>& pMarked);

    // ---- controls ----
    TDuplicatesList* List = nullptr;
    QToolBar* ToolBar = nullptr;
    QMenu* Popup = nullptr;
    QAction* ReloadDuplicateFilesAction = nullptr;
    QAction* DeduplicateAction = nullptr;
    QAction* ReplaceSelectedDuplicatesByHardLinksAction = nullptr;
    QAction* CompareSelectedDuplicatesByteByByteAction = nullptr;
    QAction* CheckOldFilesAction = nullptr;
    // Waits for the main window's commands: hidden and off.
    QAction* MoveDuplicatesAction = nullptr;
    QAction* CheckSelectedItemsAction = nullptr;
    QAction* UncheckSelectedItemsAction = nullptr;
    QAction* ExpandAllAction = nullptr;
    QAction* CollapseAllAction = nullptr;
    // The page's check button: the list for the folder selected in the tree.
    QAction* LoadPerDirectoryAction = nullptr;
    QAction* ShowDuplicatesOptionsAction = nullptr;
    // The first item of the popup, and the popup without a selection.
    QMenu* CommandsMenu = nullptr;
    QMenu* PopupSubMenu = nullptr;

    // The message the byte comparison ends with (tests read it).
    static QString CompareResultMessage(int pCount);

private:
    void CreateControls();
    void CreateActions();
    // A file row's deletion stored and its row removed.
    void RemoveDeletedFileRow(TVirtualNode* pNode);
    bool Writable() const;
    void ExpandGroup(TVirtualNode* pGroupNode);

    TMainForm& fForm;
    TDeduplicateDialog* fDialog = nullptr;
};
