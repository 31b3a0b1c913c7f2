#pragma once

#include "DBConnection.h"

#include <QString>
#include <QStringList>

// What a root's stored rows must satisfy after a scan that ended, compared
// with the folder on disk and with themselves: one live row per path, every
// live folder's NS_LEFT..NS_RIGHT holding exactly its live descendants,
// every live file carrying its folder's NS_LEFT, the live paths being the
// tree's, and the root folder's file count, size and allocated size being
// the tree's. Symbolic links are not followed (a link to a folder is a
// folder row that holds nothing).
//
// Used by the tests of every kind of scan and by the benchmark, so that a
// scan that leaves its tables broken is caught wherever it runs.
class TStoredTreeCheck {
public:
    // The problems found, one text each; empty when the rows are sound.
    // pTablePrefix is the full prefix of the root's tables ("T_1_").
    static QStringList Problems(const TDBConnectionPtr& pConnection, const QString& pTablePrefix,
                                const QString& pTreePath);
    // The rows against themselves only, for a tree that a scan left partial:
    // the nested sets as above, and every live folder's file count, size and
    // allocated size being those of the live files below it.
    static QStringList StoredRowProblems(const TDBConnectionPtr& pConnection, const QString& pTablePrefix);

    // What the tree on disk holds: non-folder entries, their sizes and
    // allocated bytes, and the folders below the top (links to folders
    // count as folders and are not entered).
    struct TTotals {
        qint64 Files = 0;
        qint64 Folders = 0;
        qint64 Size = 0;
        qint64 Allocated = 0;
    };
    static TTotals TreeTotals(const QString& pTreePath);
};
