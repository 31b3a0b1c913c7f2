#pragma once

#include "KovTypes.h"
#include "ScanFlags.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The values the database writer's insert executors bind for one folder or
// file. The scan's folder and file records fill them (times already turned
// from UTC file times into local day numbers; a time that cannot be
// converted is 0) and read the new folder ID back.


struct TFileRow {
    int ID = 0; // FI_ID, known for stored files
    int ParentID = 0;
    int ParentNSLeft = 0;
    QString Name;
    qint64 RealSize = 0;
    qint64 AllocatedSize = 0;
    quint32 Attributes = 0;
    int HardLinks = 1;
    QString FileType;
    QString Owner;
    TDateTime LastAccessTime = 0;
    TDateTime LastWriteTime = 0;
    TDateTime CreationTime = 0;
    TScanFlags ScanFlags;
};
using TFileRows = QList<TFileRow>;

struct TFolderRow {
    int ID = 0;       // FO_ID; set by the insert where the dialect returns it
    int ParentID = 0; // the ID of the parent folder's record (used for a parent ID below 0)
    int NSLeft = 0;
    int NSRight = 0; // the highest NS_LEFT below the folder (written with the initial scan's sizes)
    qint64 FRN = 0;  // file reference number, a 64-bit integer in every dialect but Access
    QString Name;
    QString Owner;
    quint32 Attributes = 0;
    QString FullPath;
    TDateTime CreationTime = 0;
    TDateTime LastAccessTime = 0;
    TDateTime LastWriteTime = 0;
    // Totals of everything below the folder.
    qint64 RealSize = 0;
    qint64 AllocatedSize = 0;
    int FileCount = 0;
};
using TFolderRows = QList<TFolderRow>;

// The stored rows of the folders in one range of the folder numbering
// (NS_LEFT), by folder key: which folders the range holds, and the files and
// sub-folders of each (a folder without any has no entry there).
struct TStoredFolderRange {
    QSet<int> Folders;
    QHash<int, TFileRows> Files;
    QHash<int, TFolderRows> SubFolders;
};
