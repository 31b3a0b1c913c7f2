#pragma once

#include "KovTypes.h"

#include <QString>

class TBasicActionHM;
class TCustomRootData;
class TServiceDataBase;
struct TFileRow;

// The post-scan actions of a root, run by the scan controller after a scan
// that was not aborted: each POSTSCANACTIONS row's actions, in order, on the
// root's current files that match the row's criteria.
class TActionExecutorHM {
public:
    struct TRootFacts {
        int RootID = 0;
        // The full prefix of the root's data tables.
        QString TablePrefix;
        qint32 BytesPerCluster = 0;
        QString RootPath;
        // Whether the root's scan follows symbolic links; otherwise no file
        // is reached through one.
        bool FollowLinks = false;
    };
    static void Execute(TServiceDataBase& pWriter, const TRootFacts& pRoot);
};

// After a scan: makes sure EVENTLOG exists and runs the root's actions;
// errors go to the event log.
void RunPostScanActions(TServiceDataBase& pWriter, TCustomRootData* pRoot);

// The moved file's row is dated deleted; the stub left for it (read at
// pStubPath, in the file's folder; empty when none was left) gets a row of
// its own, and the folders above lose what the file held beyond the stub.
void ReplaceFileWithStubFile(TServiceDataBase& pWriter, const TFileRow& pFile, const QString& pStubPath,
                             TDateTime pTime);
