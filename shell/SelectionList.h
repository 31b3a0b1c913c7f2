#pragma once

#include "ItemIdList.h"
#include "PathList.h"
#include "SelectionState.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class TKovShellLink;
class TBasicWorkItem;

// The set of checked files and folders behind the check boxes of the shell
// controls. An entry means the item and everything below it; a folder is
// stored as "/path/*" (the root as "/*"), a file as its plain path. The list is
// kept minimal: when all children of a folder are checked the folder's entry
// replaces theirs, and unchecking an item below a folder entry replaces that
// entry by entries for everything else down to the item.
class TKovBaseSelectionList {
public:
    using TNotifyEvent = std::function<void(TKovBaseSelectionList* sender)>;
    using TInvalidPathEvent = std::function<void(TKovBaseSelectionList* sender, const QString& path)>;

    explicit TKovBaseSelectionList(TKovShellLink* parent = nullptr);
    virtual ~TKovBaseSelectionList();
    TKovBaseSelectionList(const TKovBaseSelectionList&) = delete;
    TKovBaseSelectionList& operator=(const TKovBaseSelectionList&) = delete;

    void Assign(const TKovBaseSelectionList& other) { SetPaths(other.Paths()); }
    QStringList Paths() const;
    virtual void SetPaths(const QStringList& value);
    QString GetListItem(int index) const;
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }

    // Totals of the selection; never negative.
    qint64 Size() const { return fSize > 0 ? fSize : 0; }
    int FileCount() const { return fFileCount > 0 ? fFileCount : 0; }
    int FolderCount() const { return fFolderCount > 0 ? fFolderCount : 0; }
    TKovShellLink* Parent() const { return fParent; }

    // The section holds one key per entry (escaped so that any path reads
    // back); other sections of the file stay. The file is replaced atomically;
    // a failure raises EOSError.
    void SaveToIniFile(const QString& fileName, const QString& section) const;
    void LoadFromIniFile(const QString& fileName, const QString& section);

    virtual void Clear();
    // Stops the size calculation and zeroes the totals.
    void ResetCalculation();

    virtual TKovSelectionState GetSelectionState(const QString& path, bool& isSubItemOf) = 0;
    virtual void SelectionChanged(const QString& path) = 0;
    virtual QString CompletePathSelected(const QString& path) = 0;
    virtual void AddPathToSelection(const QString& path) = 0;
    virtual void RemovePathFromSelection(const QString& path) = 0;

    TInvalidPathEvent OnInvalidPath;
    TNotifyEvent OnChange;
    TNotifyEvent OnCompletedCalculateFiles;

protected:
    // The entries, each read or change under the lock.
    QStringList entries() const;
    int indexOfEntry(const QString& entry) const;
    void appendEntry(const QString& entry);
    QString takeEntry(int index);
    void clearEntries();
    void fireCompleted();

    TKovShellLink* fParent;
    qint64 fSize = 0;
    int fFileCount = 0;
    int fFolderCount = 0;
    bool fDestroying = false;
    // Replaced whenever the calculation is cancelled: an item that slipped
    // past the cancellation finds its token expired and changes nothing.
    std::shared_ptr<int> fCalculationToken = std::make_shared<int>(0);

private:
    mutable std::mutex fLock;
    QStringList fList;
};

class TKovSelectionList : public TKovBaseSelectionList {
public:
    explicit TKovSelectionList(TKovShellLink* parent = nullptr);
    // Same owner, entries (as they are, without recalculation) and options.
    static std::unique_ptr<TKovSelectionList> CreateCopy(const TKovSelectionList& other);
    ~TKovSelectionList() override;

    bool HandleShellLinks = true;
    bool CalculateSelectedFiles = true;
    bool FollowReparsePoint = false;
    bool RemoveInvalidPaths = true;

    TKovSelectionState IsPathSelected(const QString& path);
    TKovSelectionState IsPIDLSelected(const IItemIdList& pidl, bool& isSubItemOf);
    TKovSelectionState GetSelectionState(const QString& path, bool& isSubItemOf) override;
    void SelectionChanged(const QString& path) override;
    QString CompletePathSelected(const QString& path) override;
    IItemIdList CompletePIDLSelected(const IItemIdList& pidl);
    void AddPathToSelection(const QString& path) override;
    void RemovePathFromSelection(const QString& path) override;
    void AddPIDLToSelection(const IItemIdList& pidl);
    void RemovePIDLFromSelection(const IItemIdList& pidl);
    void PathWasRenamed(const QString& oldPath, const QString& newPath);
    void Clear() override;

    void BeginUpdate();
    void EndUpdate();

    // The selected files one by one: files checked themselves first, then the
    // files below each checked folder, depth first. Empty ends a pass.
    QString FindNext();
    void ResetFindNext();
    // Every selected file once, sorted.
    TKovPathList GetListOfAllFiles();

    bool DifferentDrives() const;
    bool IsLocalPathSelected() const;
    bool IsUNCPathSelected() const;

    // Entry form: a folder gets "/*" appended, a file stays; false for
    // anything else. Subclasses may accept paths that do not exist.
    virtual bool MakeSearchMask(QString& path);
    virtual bool IsCoveredBySelection(const QString& mask);
    virtual TKovSelectionState ComputeSelectionState(const QString& mask, bool& isSubItemOf);
    virtual void RemoveSubEntries(const QString& path);
    virtual bool IsCompletelySelected(const QString& path);
    virtual QString FindCompletedAncestor(const QString& parentFolder, const QString& path);
    virtual QString ExpandSelectionExcept(const QString& parentFolder, const QString& excluded);

    // File-system helpers.
    static bool IsFile(const QString& path);
    static bool IsFolder(const QString& path);
    // A symbolic link to a folder; its target is the canonical folder.
    static bool IsFolderShortcut(const QString& path, QString* target = nullptr);
    // Raises EInvalidOperation for an empty path; false when a folder cannot be made.
    static bool ForceDirectories(const QString& fullPath);
    // Creates a new file; never truncates one: false with 80 in error when it exists.
    static bool CreateFile(const QString& fullPath, quint32* error = nullptr);
    static bool IsFolderToIgnore(const QString& name) { return name == u"." || name == u".."; }
    // The folder part, with trailing "/", of the path without its trailing "/".
    static QString GetParentPathFromPath(const QString& path);
    static TKovSelectionState BoolToSelectionState(bool value)
    {
        return value ? TKovSelectionState::ssChecked : TKovSelectionState::ssUnChecked;
    }

protected:
    void DeleteEntry(int index, bool recalculate);
    void StartSizeCalculation(const QString& path, bool subtract);
    void SizeCalculationDone(TBasicWorkItem* item);

private:
    QString resolveShortcut(const QString& path);
    void closeSearches();

    struct Search {
        void* Dir;
        QString Path;    // with trailing "/"
        bool SubFolders; // its files are done; now its sub-folders
    };
    std::vector<Search> fStack;
    int fi = 0;
    int fSelectedFilesCounter = 0;
    std::atomic<int> fIsUpdating{0};
};
