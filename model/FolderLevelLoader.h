#pragma once

#include "DBConnection.h"
#include "DateUtils.h"
#include "SizeData.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class INodeReads;
class INodeTree;
class TBaseDataHM;
class TFileCollectionHM;
class TFolderCollectionHM;
class TFolderDataHM;
class TSearchOptionCollectionHM;

// Reads one level of a folder's tree: its files node, when it has files
// worth showing, then its sub-folders in the database's order, each with its
// totals, as far as the empty-folder, minimum-size and owner filters let them
// through. A database error is logged and tried once more with the reads the
// reconnect gives; the second error reaches the caller.
//
// The loader takes the options, the filter and the folder's time when it is
// made, on the thread that owns the folder; the reads may then run on a
// worker, which uses its own connection (a connection belongs to a thread).
class TFolderLevelLoader {
public:
    // After a failed read, the reads to try once more with; none: the error
    // stands.
    using TReconnect = std::function<INodeReads*()>;
    TFolderLevelLoader(TFolderDataHM& pFolder, INodeReads* pReads, TReconnect pReconnect);
    ~TFolderLevelLoader();

    // Opens the files node and the list of sub-folders. Database errors
    // (EOleException) reach the caller after the one retry.
    void Open();
    // The sub-folders the list holds (after Open).
    int FolderCount() const;
    // The files node when the level shows it; none otherwise or once taken.
    std::unique_ptr<TFileCollectionHM> TakeFiles();
    // The next sub-folder with its totals; none at the end. pShown says
    // whether the filters let it into the level.
    std::unique_ptr<TFolderDataHM> NextFolder(bool& pShown);
    // After Open: the files node and every shown sub-folder appended to the
    // level; pGoOn (when set) is asked after each sub-folder, and false stops
    // the read (ReadLevel then answers false).
    bool ReadLevel(std::vector<std::unique_ptr<TBaseDataHM>>& pLevel, const std::function<bool()>& pGoOn = {});
    // Lets the list of sub-folders go (on the thread that read it).
    void Close();
    // The sizes of what the filters left out of the level read so far.
    const TSizeData& Hidden() const { return fHidden; }

    // The same files node (totals, statement) on another connection: a files
    // node read on a worker keeps the worker's connection, which no other
    // thread may use; none gives a node that reads no files.
    static std::unique_ptr<TFileCollectionHM> FilesNodeOn(const TFileCollectionHM& pFiles,
                                                          const TDBConnectionPtr& pConnection);
    // The NS_LEFTs, sorted, of the folders with an error mark below pTop as
    // they stood at pTime, in one read; none for a merged root's top folder.
    static std::vector<qint32> MarkedFolderLefts(const TFolderDataHM& pTop, INodeReads* pReads,
                                                 TDateTime pTime, const TSearchOptionCollectionHM* pFilter);
    // Every files node of a level read on another thread moved to the calling
    // thread's connection of the folder's root.
    static void BindToThisThread(std::vector<std::unique_ptr<TBaseDataHM>>& pLevel, TFolderDataHM& pFolder);

    // ---- the two ends of a load into a tree (on the tree's thread) ----
    // Starts a load of the folder's level: true when its rows are to be read.
    // False when nothing is to be read: expanded already, no sub-folders, a
    // load running already (the details are then filled after it), or a
    // virtual root, whose level is there at once (expanded here).
    // pOnlyFiles: a folder that holds only files is read for its files node.
    static bool BeginLoad(TFolderDataHM& pFolder, INodeTree& pTree, bool pResort, bool pOnlyFiles = false);
    // Ends a load that read the whole level: its rows go into the tree and
    // the folder is expanded.
    // pHidden: the sizes of what the filters left out of it.
    static void EndLoad(TFolderDataHM& pFolder, INodeTree& pTree,
                        std::vector<std::unique_ptr<TBaseDataHM>> pLevel, const TSizeData& pHidden,
                        bool pResort);
    // Ends a load that read nothing (stopped, or failed with pFailure, which
    // is logged): the folder stays unexpanded, to be loaded again.
    static void EndFailedLoad(TFolderDataHM& pFolder, INodeTree* pTree, const QString& pFailure, bool pResort);

private:
    // The NS_LEFTs of the folders with an error mark below the folder, read
    // once for the level when a folder with sub-folders would be hidden.
    const std::vector<qint32>& MarkedLefts();

    TFolderDataHM& fFolder;
    INodeReads* fReads;
    TReconnect fReconnect;
    bool fShowEmpty;
    // The files view shows a folder that holds files as not empty.
    bool fFilesView;
    TSizeData fHidden{qint64(0)};
    QString fOnlyOwner;
    double fMinSize;
    TDateTime fTime;
    const TSearchOptionCollectionHM* fFilter;
    std::unique_ptr<TFileCollectionHM> fFiles;
    std::unique_ptr<TFolderCollectionHM> fFolders;
    std::optional<std::vector<qint32>> fMarkedLefts;
};
