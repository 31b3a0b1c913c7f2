#pragma once

#include "ElementDataHM.h"
#include "ProgressControl.h"
#include "ScanFlags.h"

#include <QString>

#include <memory>
#include <vector>

class TFolderDataHM;
class TKOVFileOperationLogFileStream;
class TKOVFileOperationProperties;

// One file of a scanned root. Not kept in the folder tree: the list, the
// collection or the scan job that made it owns it.
class TFileDataHM : public TElementDataHM {
public:
    TFileDataHM();
    // A copy of the other's values.
    explicit TFileDataHM(const TFileDataHM* pFile);
    // The current entry of the enumerator: name, sizes, attributes, times
    // (none later than now) and, when asked, the owner. The parent path is
    // kept with a trailing delimiter for building the full path.
    TFileDataHM(IHierarchicalEnumerator& pEnumerator, const QString& pParentPath, bool pQueryOwner);
    // As above below the parent folder; the file then takes the parent's
    // system and reparse-point inheritance, ID and nested-set position.
    TFileDataHM(IHierarchicalEnumerator& pEnumerator, TFolderDataHM* pParent, bool pQueryOwner = false);

    void Assign(const TFileDataHM* pFile);
    using TElementDataHM::Assign;

    // Also sets the extension (empty when longer than 10 characters).
    void SetName(const QString& pName) override;
    QString GetFullPath() const override;
    QString GetShortPath() const override;
    const QString& GetExtension() const { return fExtension; }
    qint32 GetParentID() const { return fParentID; }
    void SetParentID(qint32 pValue) { fParentID = pValue; }
    // The parent folder's NS_LEFT (PARENT_NSLEFT).
    qint32 GetParentNSLeft() const { return fNSLeft; }
    void SetParentNSLeft(qint32 pValue) { fNSLeft = pValue; }
    // Below 1 counts as 1. The size record holds the allocated size and
    // wasted space of one link: they are divided by the count.
    void SetHardLinks(qint32 pValue);
    bool StillExisting() const override;
    bool Exists() const override;

#ifndef HARROWMERE_SERVICE
    // The icon of the file's type (by its extension when the options say
    // so or the file is gone, else by its content), found once.
    int GetImageIndex() const override;
    QString GetFileType() const override;
    qint64 GetADSSize() const override;
    // The metadata cache's checksums (the stored MD5 when the scan kept it).
    QString GetMD5Text() const override;
    QString GetSHA256Text() const override;

    // ---- Rows of the files select list ----
    // Below the parent folder (none: no parent).
    TFileDataHM(const IFieldRow& pRow, TFolderDataHM* pParent);
    // Attached to the root only (files of several folders).
    TFileDataHM(const IFieldRow& pRow, TCustomRootData* pRoot);
    // Reads the current row by position (see SelectColumnList for files); a
    // null field keeps the value: 0 name, 1-6 sizes, 7 last access, 8 last
    // write, 9 owner, 10 creation, 11 FI_ID, 12 attributes, 13 PARENT_NSLEFT,
    // 14 PARENT_ID and 15 annotation when the row has them.
    void Assign(const IFieldRow& pRow);

    TCustomRootData* GetRoot() const override;
    // The cached parent path; without one the parent folder's full path or
    // the folder path the database holds for PARENT_ID.
    QString GetParentPath() const override;
    // Fills the parent path once from the FULL_PATH of the parent row.
    void QueryPath() const;
    // Gives the files that would each ask for their folder's path (those
    // read with their sub-folders) those paths, read together: a few
    // statements per root for any number of files. With pRaise a path that
    // cannot be read raises (the database's error, or a folder without a
    // row), naming the file; without it such a file is left as it was.
    static void QueryParentPaths(const std::vector<TFileDataHM*>& pFiles, bool pRaise);
    // The parent path equals the path or lies below it, compared by whole
    // segments and case-sensitively ("/data/a" does not hold "/data/ab/x"),
    // also in the local form of both (a mounted share's path).
    bool PathIsSubPathOf(const QString& pSuperPath) const;
    void UpdateAnnotation(const QString& pAnnotation) override;
    // Not into the main window's top-files list when the options leave out
    // system files and the file lies in a "System Volume Information"
    // folder or a recycle bin (none then); else as any element, repainted.
    PVirtualNode AddToList(INodeTree& pList, PVirtualNode pParentNode, bool pCheckSupport) override;

    // ---- Links after a move ----
    // Where the move dialog's options put the file.
    QString MoveTarget() const;
    // A shortcut at the old place to the moved file, described by
    // ShortCutDescription: a symbolic link here, which cannot carry the
    // description (the system keeps no comments on links).
    // pTarget: where the file went (none: MoveTarget).
    bool CreateShortCut(const QString& pTarget = QString()) const;
    // "This file was moved using <title> to "<move path>" by user "<user>"
    // on <date>".
    static QString ShortCutDescription(const QString& pMovePath);
    // A symbolic link at the old place to the moved file.
    bool CreateLink(const QString& pTarget = QString()) const;
    // A launcher at the old place that moves the file back from pMovedPath
    // and opens it (CopyDeleteLauncher.h); a name a launcher cannot carry
    // gets a symbolic link instead.
    bool CreateCopyDeleteShortCut(const QString& pMovedPath) const;

    // ---- Deduplication ----
    // The file is replaced by a hard link to pTargetPath when both still
    // hold the same bytes: 0 done, 1 the link step failed (the file stays
    // as it was), 2 the two lie on different file systems (with pForce
    // the file becomes a symbolic link to the target), 4 merging the
    // permissions failed.
    quint32 ReplaceByHardLink(const QString& pTargetPath, bool pForce, TKOVFileOperationProperties* pProperties,
                              TKOVFileOperationLogFileStream* pStream, const IKovProgressControlPtr& pProgress) const;
#else
    // A file record from the current row of the writer's files-of-a-folder
    // query: FI_ID, CURRENT_NAME, CREATION_TIME, C_LASTWRITE_TIME,
    // C_LASTACCESS_TIME, C_HARDLINKS, C_OWNER, C_ALLOCATED_SIZE, C_REAL_SIZE,
    // C_ATTRIBUTES. Null fields leave the defaults.
    static std::unique_ptr<TFileDataHM> CreateForScan(const IFieldRow& pRow);

    // The system attribute of the parent; with pReparsePointFiles also the
    // reparse-point attribute.
    void PrepareForScan(TAttributes pParentAttributes, bool pReparsePointFiles);
    // Ordinals above 7 are ignored.
    void AddScanFlag(TScanFlag pFlag);
    void AddScanFlag(int pOrdinal);
    bool HasScanFlag(TScanFlag pFlag) const;
    quint8 ScanFlags() const
    {
        return fScanFlags;
    }
    // The UPDATE statement of a changed file over the FILES table of the
    // prefix, its columns chosen by the scan flags; the writer binds the
    // values in the order of the "?" markers.
    QString GetUpdateCommandText(const QString& pTablePrefix) const;
    // The text of the FILES column C_FILETYP: the extension in lower case.
    QString GetFileTypeText() const
    {
        return fExtension.toLower();
    }
#endif

private:
    QString fExtension;
    qint32 fParentID = -1;
#ifdef HARROWMERE_SERVICE
    quint8 fScanFlags = 0;
#endif
};

// New or changed file records of a folder walk, owned by the list.
using TFileList = std::vector<std::unique_ptr<TFileDataHM>>;
