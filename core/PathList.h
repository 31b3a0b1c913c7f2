#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A sorted list of paths without duplicates. POSIX paths keep their letter
// case; Windows-style paths (from stored data) ignore it, as their system did.
class TKovPathList {
public:
    using TKovPathListOperation = std::function<void(const QString& path, int index)>;

    TKovPathList() = default;
    explicit TKovPathList(const QStringList& copyFrom);
    // Entries separated by ";".
    explicit TKovPathList(const QString& initialValue);
    virtual ~TKovPathList() = default;
    TKovPathList(const TKovPathList&) = default;
    TKovPathList& operator=(const TKovPathList&) = default;

    // Normalises the path; -1 when it is refused (AcceptPath), else its index
    // (the existing entry's index when it was there already).
    int Add(const QString& path);
    void AddStrings(const QStringList& paths);
    void Delete(int index);
    // Replaces an entry; the list stays sorted, so the new text may move.
    void Put(int index, const QString& path);
    bool Remove(const QString& path);
    // True only when every path was present; all are tried.
    bool Remove(const QStringList& paths);
    void Clear();

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    const QString& operator[](int index) const { return FItems[index]; }
    const QStringList& Strings() const { return FItems; }
    QString DelimitedText() const { return FItems.join(u';'); }

    int IndexOfPath(const QString& path) const;
    bool ContainsPath(const QString& path) const { return IndexOfPath(path) >= 0; }
    // True when the list is empty or every entry lies below the path.
    bool AllItemsSubpathOf(const QString& path) const;

    // All paths, each followed by a zero character, the whole ended by two more
    // zeros: the form file-operation and clipboard calls take. Kept until the
    // next change.
    const std::vector<char16_t>& StringPointer() const;

    bool CheckIfExists = false;
    // Set once a network path is added; never reset.
    bool ContainsNetworkPath() const { return FContainsNetworkPath; }
    TKovPathListOperation OnAdd;
    TKovPathListOperation OnRemove;

    // "\\*" (the whole network) stays as it is, a root gets its trailing
    // delimiter, any other path loses it.
    virtual QString NormalizePath(const QString& path) const;
    virtual bool AcceptPath(const QString& path) const;

    // The order of the list: a strict weak order in which two Windows-style
    // paths differing only in case are equal.
    static int ComparePaths(const QString& a, const QString& b);

    // pFilePath gets everything up to and including the last "\", "/" or ":";
    // the result is the rest.
    static QString SplitPath(const QString& fullPath, QString& filePath);
    static QStringList SplitPathByDelimiter(const QString& fullPath, const QString& delimiter);
    static bool StartsWithDriveLetter(const QString& path);
    // Two leading delimiters and a server name, nothing more.
    static bool IsUncServer(const QString& path);

protected:
    virtual void DoAdd(const QString& path, int index);
    virtual void DoRemove(const QString& path, int index);

private:
    int lowerBound(const QString& path) const;
    void changed() { FBuffer.clear(); }

    QStringList FItems;
    bool FContainsNetworkPath = false;
    mutable std::vector<char16_t> FBuffer;
};
