/*
 * Keeps a list of paths sorted and free of duplicates, both in the sense of ComparePaths. Adding
 * and searching first normalize the path and then use the same binary search, so comparison and
 * normalization must stay in step with the stored order. Replacing, removing and clearing go
 * through Delete, so that OnRemove hears of each item. The static functions at the end only take
 * path text apart and do not touch the list.
 */
#include "PathList.h"

#include "Path.h"

TKovPathList::TKovPathList(const QStringList& copyFrom)
{
    AddStrings(copyFrom);
}

TKovPathList::TKovPathList(const QString& initialValue)
{
    AddStrings(initialValue.split(u';', Qt::SkipEmptyParts));
}

int TKovPathList::ComparePaths(const QString& a, const QString& b)
{
    // Case-folded order first; only within one folded class do POSIX paths
    // (which never share a class with Windows-style ones) differ by case.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded;
    if (IsWindowsStylePath(a) && IsWindowsStylePath(b))
        return 0;
    return a.compare(b, Qt::CaseSensitive);
}

// Returns the first index whose item is not less than the path, or the size if there is none.
// Among /a, /c, /e the path /d gives 2, which is also where it would be inserted.
int TKovPathList::lowerBound(const QString& path) const
{
    int lo = 0, hi = int(FItems.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (ComparePaths(FItems[mid], path) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// A root keeps or gets its trailing delimiter and other paths lose theirs, so /srv and /srv/
// become one item.
QString TKovPathList::NormalizePath(const QString& path) const
{
    if (path == QStringLiteral("\\\\*"))
        return path;
    if (IsRootPath(path)) {
        if (path == u"/" || IsPathDelimiterChar(path.back()))
            return path;
        return path + PathDelimiterOf(path);
    }
    return WithoutTrailingDelimiter(path);
}

bool TKovPathList::AcceptPath(const QString& path) const
{
    return !CheckIfExists || PathExists(path);
}

int TKovPathList::IndexOfPath(const QString& path) const
{
    const QString p = NormalizePath(path);
    const int i = lowerBound(p);
    if (i < FItems.size() && ComparePaths(FItems[i], p) == 0)
        return i;
    return -1;
}

// Returns the index of the new or the already present item, or -1 if the path is refused. OnAdd is
// called only for a new item, after it has been inserted.
int TKovPathList::Add(const QString& path)
{
    const QString p = NormalizePath(path);
    if (!AcceptPath(p))
        return -1;
    const int i = lowerBound(p);
    if (i < FItems.size() && ComparePaths(FItems[i], p) == 0)
        return i;
    FItems.insert(i, p);
    if (IsNetworkPath(p))
        FContainsNetworkPath = true;
    changed();
    DoAdd(p, i);
    return i;
}

void TKovPathList::AddStrings(const QStringList& paths)
{
    for (const QString& p : paths)
        Add(p);
}

void TKovPathList::Delete(int index)
{
    if (index < 0 || index >= FItems.size())
        return;
    // OnRemove is called while the item is still in the list at this index.
    DoRemove(FItems[index], index);
    FItems.removeAt(index);
    changed();
}

// The new path goes to its sorted place, which need not be the index given.
void TKovPathList::Put(int index, const QString& path)
{
    if (index < 0 || index >= FItems.size())
        return;
    Delete(index);
    Add(path);
}

bool TKovPathList::Remove(const QString& path)
{
    const int i = IndexOfPath(path);
    if (i < 0)
        return false;
    Delete(i);
    return true;
}

bool TKovPathList::Remove(const QStringList& paths)
{
    bool all = true;
    // Remove() stands first so that it still runs after an earlier path was not found.
    for (const QString& p : paths)
        all = Remove(p) && all;
    return all;
}

void TKovPathList::Clear()
{
    while (!FItems.isEmpty())
        Delete(int(FItems.size()) - 1);
}

// The delimiter at the end of the prefix keeps /srv/ab out of /srv/a, and the folder itself does
// not count as its own subpath. An empty list gives true.
bool TKovPathList::AllItemsSubpathOf(const QString& path) const
{
    const QString prefix = WithoutTrailingDelimiter(path) + PathDelimiterOf(path);
    for (const QString& item : FItems) {
        if (!item.startsWith(prefix, PathCaseSensitivity(item, path)))
            return false;
    }
    return true;
}

// Each item ends in a zero and two more close the list: /a alone gives '/', 'a', 0, 0, 0.
const std::vector<char16_t>& TKovPathList::StringPointer() const
{
    if (FBuffer.empty()) {
        for (const QString& item : FItems) {
            for (QChar c : item)
                FBuffer.push_back(char16_t(c.unicode()));
            FBuffer.push_back(0);
        }
        FBuffer.push_back(0);
        FBuffer.push_back(0);
    }
    return FBuffer;
}

void TKovPathList::DoAdd(const QString& path, int index)
{
    if (OnAdd)
        OnAdd(path, index);
}

void TKovPathList::DoRemove(const QString& path, int index)
{
    if (OnRemove)
        OnRemove(path, index);
}

// Returns the name and puts the folder, with its delimiter or colon, into filePath: C:x gives "x"
// and "C:".
QString TKovPathList::SplitPath(const QString& fullPath, QString& filePath)
{
    qsizetype i = fullPath.size() - 1;
    while (i >= 0 && !IsPathDelimiterChar(fullPath[i]) && fullPath[i] != u':')
        --i;
    filePath = fullPath.left(i + 1);
    return fullPath.mid(i + 1);
}

QStringList TKovPathList::SplitPathByDelimiter(const QString& fullPath, const QString& delimiter)
{
    if (delimiter.isEmpty())
        return fullPath.isEmpty() ? QStringList() : QStringList{fullPath};
    return fullPath.split(delimiter, Qt::SkipEmptyParts);
}

bool TKovPathList::StartsWithDriveLetter(const QString& path)
{
    if (path.size() < 3)
        return false;
    // The backslash is required, so neither D: nor D:/x passes.
    const QChar c = path[0].toUpper();
    return c >= u'A' && c <= u'Z' && path[1] == u':' && path[2] == u'\\';
}

bool TKovPathList::IsUncServer(const QString& path)
{
    if (path.size() <= 2 || !IsPathDelimiterChar(path[0]) || path[1] != path[0])
        return false;
    const QString p = WithoutTrailingDelimiter(path);
    for (qsizetype i = 2; i < p.size(); ++i)
        if (IsPathDelimiterChar(p[i]))
            return false;
    return p.size() > 2;
}
