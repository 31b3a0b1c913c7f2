#pragma once

#include "DBConnection.h"
#include "DBType.h"
#include "Hashes.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class TCustomRootData;
class TFolderDataHM;

// One pair of the stored similar-folder results.
class TSimFolderPair {
public:
    TSimFolderPair(qint32 pTree1NSLeft, qint32 pTree2NSLeft, qint32 pTree1NSRight, qint32 pTree2NSRight,
                   const QString& pTree1Path, const QString& pTree2Path, double pSimScore,
                   qint64 pFolder1Size, qint64 pFolder2Size, qint32 pFolder1FileCount,
                   qint32 pFolder2FileCount);

    // Ascending by the column; raises EUnknownEnumException for a view type
    // that is no column of a pair.
    int Compare(const TSimFolderPair& pFolderPair, TViewType pCompareType) const;
    QString GetFormattedString(TViewType pViewType, const TSizeFormat& pSizeFormat) const;
    qint64 GetPlainSize(TViewType pViewType) const;

    qint32 Folder1NSLeft;
    qint32 Folder2NSLeft;
    qint32 Folder1NSRight;
    qint32 Folder2NSRight;
    QString Folder1Path;
    QString Folder2Path;
    qint64 Folder1Size;
    qint64 Folder2Size;
    qint32 Folder1FileCount;
    qint32 Folder2FileCount;
    double SimScore;
};

// One entry of the side-by-side comparison of a pair: a folder, a file, or a
// placeholder for an entry the other folder lacks.
class TSimFolderBaseData {
public:
    TSimFolderBaseData() = default;
    static std::unique_ptr<TSimFolderBaseData> CreateStubFile(const QString& pName, qint64 pSize,
                                                              const TMD5Hash& pMD5Hash,
                                                              const QString& pFullPath, bool pIsDuplicate);
    static std::unique_ptr<TSimFolderBaseData> CreateStubFolder(qint32 pNSRight, const QString& pName,
                                                                qint64 pSize, const TMD5Hash& pMD5Hash,
                                                                const QString& pFullPath, bool pIsDuplicate);
    // Folders first, then by name ignoring case, equal names larger first.
    int Compare(const TSimFolderBaseData& pFolder) const;
    bool IsStub() const { return ID == -1 || ID == -2; }
    bool IsFile() const { return NSRight == -1 || ID == -1; }
    // Replaces (and frees) the file entries.
    void SetFiles(std::vector<std::unique_ptr<TSimFolderBaseData>> pFiles) { Files = std::move(pFiles); }

    qint32 ID = 0;
    qint32 NSRight = 0;
    QString Name;
    QString FullPath;
    qint64 Size = 0;
    TMD5Hash MD5Hash = TMD5::Int64ToMD5Hash(0, 0);
    std::vector<std::unique_ptr<TSimFolderBaseData>> Files;
    bool IsDuplicate = false;
    bool IsExpanded = false;
};

// NS_LEFT -> folder entry.
using TSimFolderTreeData = QMap<qint32, std::shared_ptr<TSimFolderBaseData>>;

// Colours (0x00BBGGRR) of the comparison view.
struct TColorScheme {
    quint32 DetailsRoot1CellColor = 0xFFFF00;
    quint32 DetailsRoot2CellColor = 0x00FFFF;
    quint32 DetailsStubFontColor = 0x808080;
    quint32 DetailsDuplicateFontColor = 0;
    quint32 DetailsNonDuplicateFontColor = 3937500;
};

// Loads a root's stored similar-folder pairs and the folders and files to
// compare them, over a connection of its own.
class TSimilarFolders {
public:
    // The root's database and data tables; a connection failure raises.
    explicit TSimilarFolders(TCustomRootData* pRoot);
    TSimilarFolders(const QString& pConnectionString, TDBType pDBType, const QString& pTablePrefix);

    // The pairs whose folders both lie in the range; false (no pairs) when
    // the root has no result table. A read error raises.
    bool LoadSimilarFolders(qint32 pNSLeft, qint32 pNSRight);
    bool LoadSimilarFolders(const TFolderDataHM* pFolder);
    // Appends the pairs that pass the filters and do not lie inside another
    // listed pair, by (Folder1NSLeft, Folder2NSLeft).
    void FilterChildFolderPairs(QList<const TSimFolderPair*>& pFolderPairs) const;
    // The live folders of the range; a folder already present raises.
    void LoadFolders(qint32 pFolderNsLeft, qint32 pFolderNsRight, TSimFolderTreeData& pSimFolderTreeData);
    // The checksums that both subtrees hold: replaces those of the previous
    // comparison.
    void LoadDuplicates(qint32 pFolder1Root, qint32 pFolder1RootNSRight, qint32 pFolder2Root,
                        qint32 pFolder2RootNSRight);
    // The folder's files with checksum into its entry (nothing without an entry).
    void LoadFiles(qint32 pFolderNsLeft, TSimFolderTreeData& pSimFolderTreeData);

    const std::vector<std::unique_ptr<TSimFolderPair>>& Data() const { return fSimFolderData; }
    const QSet<TMD5Hash>& DuplicateFiles() const { return fDuplicateFiles; }

    qint32 SimFilterValue = 0;
    qint64 SizeFilterValue = 0;
    TColorScheme ColorScheme;

    // The statements, as text.
    static QString PairsQuery(const QString& pSimScoresTable, qint32 pNSLeft, qint32 pNSRight);
    static QString FoldersQuery(TDBType pDialect, const QString& pFoldersTable, qint32 pNSLeft,
                                qint32 pNSRight);
    static QString DuplicatesQuery(TDBType pDialect, const QString& pFilesTable, qint32 pFolder1Root,
                                   qint32 pFolder1RootNSRight, qint32 pFolder2Root,
                                   qint32 pFolder2RootNSRight);
    static QString FilesQuery(TDBType pDialect, const QString& pFilesTable, qint32 pFolderNsLeft);

private:
    bool TableExists(const QString& pTable);

    TDBType fDBType;
    TDBConnectionPtr fSQLConn;
    QString fTablePrefix;
    QString fFilesTableName;
    QString fFoldersTableName;
    QString fSimScoresTableName;
    std::vector<std::unique_ptr<TSimFolderPair>> fSimFolderData;
    QSet<TMD5Hash> fDuplicateFiles;
};
