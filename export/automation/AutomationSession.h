#pragma once

#include <QString>

#include <memory>

class TCustomRootData;
class TFolderDataHM;
class TGUIDataBase;
class TGlobalOptionsHM;
class TMainForm;
class TMemoryNodeTree;
class TRootList;
class ITreeNodeHost;

// The roots and the shown root of the automation members while the main
// window offers no database connection and directory tree of its own: a
// connection made from the options' connection string, the root list read
// over it, and the shown root's top folder in a tree held in memory, whose
// levels load from the database as exports walk them.
class TAutomationSession {
public:
    explicit TAutomationSession(TMainForm& pForm);
    ~TAutomationSession();
    TAutomationSession(const TAutomationSession&) = delete;
    TAutomationSession& operator=(const TAutomationSession&) = delete;

    // Connects on first use; none when there is no connection string or
    // the database cannot be reached (LastError tells why).
    TRootList* Roots();
    const QString& LastError() const { return fLastError; }
    // Reads the root list again.
    void RefreshRoots();
    // Adds a root row for the path (asking for a scan when told); raises
    // the database's failure.
    void AddRoot(const QString& pPath, bool pScanNow);

    // Deletes the root and its data from the database; raises its failure.
    void Remove(TCustomRootData* pRoot);

    // Shows the root: its top folder read from the database.
    void Show(TCustomRootData* pRoot);
    TCustomRootData* Current() const { return fCurrent; }
    // Expands the shown root's tree that many levels deep.
    void Expand(int pLevels);
    // Loads the folder's children into the tree.
    void ExpandNode(TFolderDataHM* pFolder);
    // The shown root's folder of the path (expanding on the way down); none
    // when the path is not below the root.
    TFolderDataHM* FindFolder(const QString& pPath);
    // Counts the roots shown: element IDs of an earlier one are void.
    int Generation() const { return fGeneration; }
    TFolderDataHM* Top() const { return fTop.get(); }

private:
    void Expand(TFolderDataHM* pFolder, int pLevels);

    TMainForm& fForm;
    std::unique_ptr<TGUIDataBase> fDatabase;
    std::unique_ptr<TRootList> fRoots;
    std::unique_ptr<TMemoryNodeTree> fTree;
    std::unique_ptr<ITreeNodeHost> fNodeHost;
    ITreeNodeHost* fOldNodeHost = nullptr;
    TCustomRootData* fCurrent = nullptr;
    std::unique_ptr<TFolderDataHM> fTop;
    QString fLastError;
    int fGeneration = 0;
};
