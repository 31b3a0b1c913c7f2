#pragma once

#include "DBConnection.h"
#include "DateUtils.h"
#include "NodeQueryTexts.h"
#include "TreeNodeHost.h"

#include <QHash>
#include <QList>
#include <QString>

class TCustomRootData;
class TFileAgeDistribution;
class TFolderDataHM;
class TSearchOptionCollectionHM;

// The database reads and writes folder and file nodes ask for. The GUI's
// gateway implements it; a node finds it behind its root's database object,
// so the model needs nothing above itself.
class INodeReads {
public:
    virtual ~INodeReads() = default;
    // The calling thread's connection to the root's database; raises when it
    // cannot be opened.
    virtual TDBConnectionPtr NodeConnection() = 0;
    // Fill the folder's value from its count, CD-size or wasted-space query
    // at the time; errors go to the event log and leave fallbacks.
    virtual void QueryFolderCount(TFolderDataHM* pFolder, TDateTime pTime) = 0;
    virtual void QueryFolderCDSize(TFolderDataHM* pFolder, TDateTime pTime) = 0;
    virtual void QueryFolderWastedSpace(TFolderDataHM* pFolder, TDateTime pTime) = 0;
    // Whether a sub-folder not deleted lies directly below the folder: one
    // row by the parent's index, where the count reads the whole range.
    virtual bool HasLiveSubFolder(TFolderDataHM* pFolder) = 0;
    // The folder's totals from its file rows (at an earlier state when the
    // time is set). Database errors reach the caller.
    virtual void GetTotalFolderInfo(TFolderDataHM* pFolder, TDateTime pLastWriteTime,
                                    const TSearchOptionCollectionHM* pSearchOptions,
                                    TQueryColumns pColumns) = 0;
    // Every class of the distribution from the folder's file rows (with
    // those of its sub-folders when asked) at the time; false when a query
    // failed (that class stays zero, the error goes to the event log).
    virtual bool FillDistribution(TFolderDataHM* pFolder, TFileAgeDistribution* pDistribution, bool pFileAges,
                                  bool pIncludeSubFolders, TDateTime pLastWriteTime) = 0;
    virtual void QueryDeletedSubFolderNestedSetValues(int pFolderID, const QString& pFoldersTable,
                                                      QList<int>& pNSLeftValues,
                                                      QList<int>& pNSRightValues) = 0;
    // FULL_PATH of the folder row; empty when there is none.
    virtual QString QueryFolderPath(int pFolderID, const QString& pTablePrefix) = 0;
    // The whole paths of the folders by FO_ID, read together (a few
    // statements for any number); a folder without a row is missing.
    // Database errors reach the caller.
    virtual QHash<int, QString> QueryFolderPaths(const QList<int>& pFolderIDs, const QString& pTablePrefix) = 0;
    virtual void SetFolderAnnotation(int pFolderID, const QString& pAnnotation,
                                     const QString& pTablePrefix) = 0;
    virtual void SetFileAnnotation(int pFileID, const QString& pAnnotation, const QString& pTablePrefix) = 0;
};

// The root's reads; none without a root or when its database is no gateway.
INodeReads* NodeReadsOf(TCustomRootData* pRoot);
// Writes a warning of the node classes to the event log (type 2).
void LogNodeWarning(const QString& pText);
// What the nodes ask of their root, read from the root itself (hosts that
// have nothing to add answer with it).
TNodeRootInfo NodeRootInfoOf(TCustomRootData* pRoot);
