#pragma once

#include "BaseDataHM.h"
#include "DBConnection.h"
#include "FileDataHM.h"
#include "ProgressControl.h"

#include <QString>
#include <QVariantList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TFolderDataHM;
class TSearchOptionCollectionHM;
class TFileDictionary;
class TFileAgeDistribution;
class TKovPathList;

// A folder's files as one node: the files pseudo node of the tree ("[Files]"),
// and the result set behind the details, top-files, duplicates and
// checked-files lists. It holds a statement and reads its rows only when
// the first file is asked for; files are never kept as tree nodes.
class TFileCollectionHM : public TBaseDataHM {
public:
    // The folder's files (with pIncludeSubFolders those below it too) at the
    // time (0: current data), filtered; with pCalculateTotalSizeOnCreate the
    // totals are read at once. Database errors (EOleException) reach the caller.
    TFileCollectionHM(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder, TDateTime pLastChangeDate,
                      bool pCalculateTotalSizeOnCreate, bool pIncludeSubFolders,
                      const TSearchOptionCollectionHM* pSearchOptions);
    // The biggest files (twice the count is read), opened at once.
    static std::unique_ptr<TFileCollectionHM> CreateTopFiles(const TDBConnectionPtr& pConnection,
                                                             TFolderDataHM* pFolder, int pFileCount,
                                                             TDateTime pLastWriteTime,
                                                             bool pIncludeSubFolders);
    // The files of a root's folder carrying the check list's bit, the whole
    // root, deleted rows included.
    static std::unique_ptr<TFileCollectionHM>
    CreateCheckedFiles(const TDBConnectionPtr& pConnection, TFolderDataHM* pRootFolder, quint32 pCheckFlag);
    // Any statement over the files select list, with bound values.
    TFileCollectionHM(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder, const QString& pStatement,
                      const QVariantList& pParameters, bool pIncludeSubFolders);
    ~TFileCollectionHM() override;
    // The files node of a folder read from an XML report: its sizes come
    // from the report, it has no statement and hands out no files.
    static std::unique_ptr<TFileCollectionHM> CreateForXML(TFolderDataHM* pParent);

    // The next file, or none at the end or when the rows cannot be read.
    // With pOwnsFile the collection keeps the node (valid while it lives).
    std::unique_ptr<TFileDataHM> GetNextFile();
    TFileDataHM* GetNextOwnedFile();
    // Back to the first row: the statement runs again; a database error is
    // retried after 5 to 49 ms, then raised.
    void Reset(int pRetryCount = 2);
    // Lets the rows read so far go (a walk of every file keeps no folder's
    // rows); the next file read runs the statement again.
    void CloseRows()
    {
        fRecordSet.reset();
        fAhead.clear();
    }
    // The totals of the current data from a row of the files-node totals
    // columns starting at pStart; none: the folder has no files.
    void AssignTotals(const IFieldRow* pRow, int pStart);
    // New totals and statement for another time or filter.
    void Refresh(TDateTime pLastWriteTime, const TSearchOptionCollectionHM* pSearchOptions);
    // Copies of every file into the dictionary (which owns them).
    void AddAllFilesToFileDictionary(TFileDictionary& pFiles);
    // Copies of the files of the root folder's root that carry the check
    // list's bit (the whole root, deleted rows included) into the dictionary.
    // With pAddToGlobalCheckedPaths each file's path also goes into the
    // options' checked-path list (when there is one).
    static void AddCheckedFilesToDictionary(TFileDictionary& pFiles, quint32 pCheckFlag,
                                            TFolderDataHM* pRootFolder, const TDBConnectionPtr& pConnection,
                                            bool pAddToGlobalCheckedPaths = false);
    // The paths of those files into the selection list; the progress shows
    // them one by one and stops the walk when cancelled.
    static void AddCheckedFilesToSelectionList(TKovPathList& pSelectionList, quint32 pCheckFlag,
                                               TFolderDataHM* pRootFolder,
                                               const TDBConnectionPtr& pConnection,
                                               IKovProgressControl* pProgress = nullptr);
    // Copies of the files whose check mark is set.
    void AddAllCheckedFilesToFileDictionary(TFileDictionary& pFiles);
    // Every file appended to the list, which owns them.
    void AddAllFilesToList(std::vector<std::unique_ptr<TFileDataHM>>& pList);
    // Every file's path added to (removed from) the list.
    void AddToSelectionList(TKovPathList& pList) const override;
    void RemoveFromSelectionList(TKovPathList& pList) const override;
    // Queues the compression change of every file.
    void ApplyCompression(bool pDecompress) override;
    // Every file's full path appended to a shell object's MultiObjects.
    void FillFernwicketWithChilds(QStringList& pMultiObjects);
    // The verb on all files at once; false for SSH and Exchange roots and
    // when the shell did not run it.
    bool InvokeContextMenuCommand(const QString& pCommand) override;
    // The check state of the node's path; where the path list calls it
    // mixed, the files decide: the first file's state, mixed as soon as a
    // checked and an unchecked one were seen, pressed-mixed without files.
    TCheckState GetCheckState() const override;
    // Every file, owned by the list.
    std::vector<std::unique_ptr<TFileDataHM>> GenerateFileList();
    // Each file's full path in its display form followed by the delimiter,
    // written (or appended) in UTF-8: 0, or the error number of the write;
    // 1223 when cancelled.
    quint32 SaveFilesFullPath(const QString& pFileName, const QString& pDelimiter, bool pAppend,
                              IKovProgressControl* pProgress = nullptr);
    // The clipboard text of the list: title line, column header, a line per file.
    QString ClipboardText(IKovProgressControl* pProgress, bool& pCancelled);
    // Puts that text on the clipboard; nothing without files or when
    // cancelled. True when written.
    bool CopyToClipboard(IKovProgressControl* pProgress = nullptr);

    const QString& Statement() const { return fStatement; }
    bool IncludeSubFolders() const { return fIncludeSubFolders; }
    TFolderDataHM* Folder() const;

    // ---- Distributions ----
    // Totals of the folder's own files per file-age class and per size
    // class of the options (the defaults without options), made on first
    // use; the gateway fills them.
    TFileAgeDistribution* GetFileAgeDistribution();
    TFileAgeDistribution* GetSizeDistribution();
    // The distribution as it stands, made empty on first use and never
    // filled here: for a caller that fills it itself, once.
    TFileAgeDistribution* Distribution(bool pFileAges);
    void ClearFileAgesDataCollection();
    void ClearSizeDistributionDataCollection();

    // ---- node behaviour ----
    // The icon of files of no known type; none for Exchange roots.
    int GetImageIndex() const override;
    int GetCustomImageIndex() const override;
    THierachicalObjectType GetHierarchicalObjectType() const override { return htFileCollection; }
    QString GetFullPath() const override;
    QString GetShortPath() const override;
    int GetPathLength() const override;
    bool StillExisting() const override;
    // A files node stands for the files of its folder: it is there while
    // the folder is (else every files node would show as deleted).
    bool Exists() const override;
    // While unknown (-1), the rows of the open record set.
    qint32 GetFileCount() const override;

private:
    void Setup(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder, bool pIncludeSubFolders);
    void CalculateTotals(TDateTime pLastChangeDate, const TSearchOptionCollectionHM* pSearchOptions);
    void Open();
    // Rewinds and hands every file to the visitor until it answers false.
    // False when the rows could not be read (logged).
    bool ForEachFile(const std::function<bool(TFileDataHM&)>& pVisit) const;
    // Walks the files of the root folder's root that carry the check bit,
    // with the progress as described for the selection list.
    static void ForEachCheckedFile(quint32 pCheckFlag, TFolderDataHM* pRootFolder,
                                   const TDBConnectionPtr& pConnection, IKovProgressControl* pProgress,
                                   const std::function<void(TFileDataHM&)>& pVisit);

    QString fStatement;
    QVariantList fParameters;
    TDBConnectionPtr fConnection;
    TDBRecordSetPtr fRecordSet;
    // Files of several folders read ahead of the caller, their folders'
    // paths read together (a statement per batch, not one per file).
    std::deque<std::unique_ptr<TFileDataHM>> fAhead;
    static constexpr size_t ReadAheadFiles = 1000;
    bool fIncludeSubFolders = false;
    std::vector<std::unique_ptr<TFileDataHM>> fOwnedFiles;
    std::unique_ptr<TFileAgeDistribution> fFileAgeDistribution;
    std::unique_ptr<TFileAgeDistribution> fSizeDistribution;
};
