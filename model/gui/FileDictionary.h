#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class TFileDataHM;
class TKovPathList;

// File nodes keyed by FI_ID: what a move, delete or export works on.
class TFileDictionary {
public:
    // The most keys one IN list may carry: Firebird refuses longer lists.
    static constexpr int MaxInListKeys = 1500;

    explicit TFileDictionary(bool pOwnsFiles);
    ~TFileDictionary();
    TFileDictionary(const TFileDictionary&) = delete;
    TFileDictionary& operator=(const TFileDictionary&) = delete;

    // Replaces a file of the same key (freed when owned): each key's size
    // counts once, the last added copy's.
    void Add(TFileDataHM* pFile);
    void Add(const TFileDictionary& pOther);
    void Reset();
    int Count() const { return int(fFiles.size()); }
    qint64 TotalFileSize() const { return fTotalFileSize; }
    bool OwnsFiles() const { return fOwnsFiles; }
    TFileDataHM* Find(int pFileID) const;
    const QMap<int, TFileDataHM*>& Files() const { return fFiles; }

    // The keys joined by "," for an IN list; empty for none.
    QString ToSQLString() const;
    // The same in lists of at most pChunk keys each.
    QStringList ToSQLStrings(int pChunk = MaxInListKeys) const;
    // Every file's full path (with pCheckExisting only those still there),
    // the folders' paths read together. A path that cannot be read raises
    // (EKovException with the database's error, naming the file).
    void FillPathList(TKovPathList& pList, bool pCheckExisting) const;

private:
    QMap<int, TFileDataHM*> fFiles;
    bool fOwnsFiles;
    qint64 fTotalFileSize = 0;
};

// Per-root dictionaries keyed by ROOT_ID.
class TMultiRootFileDictionary {
public:
    explicit TMultiRootFileDictionary(bool pOwnsFiles) : fOwnsFiles(pOwnsFiles) {}
    TFileDictionary& EnsureEntryForKey(int pRootID);
    void Add(TFileDataHM* pFile);
    void Reset();
    int GetCount() const;
    qint64 TotalFileSize() const;
    void FillPathList(TKovPathList& pList, bool pCheckExisting) const;
    const std::map<int, std::unique_ptr<TFileDictionary>>& Entries() const { return fEntries; }

private:
    bool fOwnsFiles;
    std::map<int, std::unique_ptr<TFileDictionary>> fEntries;
};
