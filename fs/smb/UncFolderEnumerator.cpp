/*
 * Lists a folder on a share from one of two sources, chosen once in the constructor. If the
 * share's path has a local mounted path, a file-system enumerator does the work and its paths are
 * translated back by ToUnc. Otherwise the first Next reads the whole folder through TSmbClient,
 * and the methods for an entry read it at the current index. Most of those methods index the list
 * unchecked, so they may be called only after a Next that returned true.
 */
#include "UncFolderEnumerator.h"

#include "Exceptions.h"
#include "FileSystemCalls.h"
#include "FileSystemEnumerator.h"
#include "Path.h"

namespace {

TKovFileTime FileTime(qint64 pSeconds)
{
    // Zero or less counts as an unknown time and gives a default TKovFileTime.
    return pSeconds > 0 ? TKovFileTime(FileSystemCalls::ToFileTime(pSeconds, 0)) : TKovFileTime();
}

} // namespace

TUncFolderEnumerator::TUncFolderEnumerator(const QString& pPath,
                                           const THierarchicalEnumeratorOptions& pOptions)
    : TBaseHierarchicalEnumerator(pOptions), fPath(pPath)
{
    // The methods that build paths add their own delimiter, so a trailing one would appear twice.
    while (fPath.size() > 2 && (fPath.endsWith(QLatin1Char('\\')) || fPath.endsWith(QLatin1Char('/'))))
        fPath.chop(1);
    fDelimiter = fPath.startsWith(QLatin1String("//")) ? QLatin1Char('/') : QLatin1Char('\\');
    TSmbClient::SplitUnc(fPath, fServer, fShare, fRest);
    fMountedPath = UncToMountedPath(fPath);
    if (!fMountedPath.isEmpty())
        fMounted = std::make_shared<TFileSystemEnumerator>(fMountedPath, fOptions);
}

IHierarchicalEnumeratorPtr TUncFolderEnumerator::CreateForPath(const QString& pPath,
                                                               const THierarchicalEnumeratorOptions& pOptions)
{
    QString server, share, rest;
    if (!TSmbClient::SplitUnc(pPath, server, share, rest) || share.isEmpty() || server == QLatin1String("*"))
        return nullptr;
    return std::make_shared<TUncFolderEnumerator>(pPath, pOptions);
}

QString TUncFolderEnumerator::ToUnc(const QString& pMountedPath) const
{
    // Only the length of the mounted path is cut off, so the argument must lie below it. With
    // "\\srv\docs" mounted at "/mnt/docs", "/mnt/docs/a/b" becomes "\\srv\docs\a\b".
    QString rest = pMountedPath.mid(fMountedPath.size());
    if (fDelimiter != QLatin1Char('/'))
        rest.replace(QLatin1Char('/'), fDelimiter);
    return fPath + rest;
}

bool TUncFolderEnumerator::Next()
{
    if (fMounted)
        return fMounted->Next();
    if (!fRead) {
        QString error;
        const quint32 code = TSmbClient::ListFolder(fServer, fShare, fRest, fEntries, error);
        // Thrown before fRead is set, so a further Next asks the server again.
        if (code != 0)
            throw EOSError(error + QStringLiteral(" Path: ") + fPath, code);
        fRead = true;
    }
    if (++fIndex < fEntries.size())
        return true;
    // Rewinds at the end: one more Next would start again at the first entry, from the list
    // already read.
    Reset();
    return false;
}

void TUncFolderEnumerator::Reset()
{
    if (fMounted)
        fMounted->Reset();
    // fRead and fEntries stay, so a new pass over SMB shows the same entries.
    fIndex = -1;
}

void TUncFolderEnumerator::CalculateObjectSize(ISizeData& pSizeData)
{
    if (fMounted)
        return fMounted->CalculateObjectSize(pSizeData);
    pSizeData.Reset(0);
    const TSmbFileInfo& entry = fEntries.at(fIndex);
    // A folder has no size of its own here and keeps the values set by Reset(0).
    if (entry.IsFolder)
        return;
    pSizeData.SetSize(entry.Size);
    pSizeData.SetAllocated(entry.Allocated);
    pSizeData.SetFiles(1);
}

QString TUncFolderEnumerator::GetOwner()
{
    // The SMB listing does not read owners, so the name is empty there.
    return fMounted ? fMounted->GetOwner() : QString();
}

TAttributes TUncFolderEnumerator::GetAttributes()
{
    if (fMounted)
        return fMounted->GetAttributes();
    const TSmbFileInfo& entry = fEntries.at(fIndex);
    // The server's attribute word has the same bits; the directory bit is
    // what the listing says.
    TAttributes attributes = entry.DosAttributes & ~attrDirectory;
    if (entry.IsFolder)
        attributes |= attrDirectory;
    return attributes;
}

IHierarchicalEnumeratorPtr TUncFolderEnumerator::GetChildHierachicalEnumerator()
{
    if (fMounted) {
        IHierarchicalEnumeratorPtr child = fMounted->GetChildHierachicalEnumerator();
        // The child gets the UNC path, not the mounted one, so callers go on seeing share paths,
        // and it looks for a mount itself.
        return child ? std::make_shared<TUncFolderEnumerator>(ToUnc(child->GetEnumeratedPath()), fOptions)
                     : nullptr;
    }
    return fEntries.at(fIndex).IsFolder ? std::make_shared<TUncFolderEnumerator>(GetFullPath(), fOptions)
                                        : nullptr;
}

qint64 TUncFolderEnumerator::GetSize()
{
    return fMounted ? fMounted->GetSize() : fEntries.at(fIndex).Size;
}

qint64 TUncFolderEnumerator::GetPlainSize()
{
    // The SMB listing knows one size per file, so this equals GetSize.
    return fMounted ? fMounted->GetPlainSize() : fEntries.at(fIndex).Size;
}

QString TUncFolderEnumerator::GetObjectName()
{
    if (fMounted)
        return fMounted->GetObjectName();
    // Checked, unlike the other entry methods: outside the list the name is empty.
    return fIndex >= 0 && fIndex < fEntries.size() ? fEntries.at(fIndex).Name : QString();
}

QString TUncFolderEnumerator::GetFullPath()
{
    if (fMounted)
        return ToUnc(fMounted->GetFullPath());
    return fPath + fDelimiter + GetObjectName();
}

TKovFileTime TUncFolderEnumerator::LastAccessDate()
{
    return fMounted ? fMounted->LastAccessDate() : FileTime(fEntries.at(fIndex).AccessTime);
}

TKovFileTime TUncFolderEnumerator::LastChangeDate()
{
    return fMounted ? fMounted->LastChangeDate() : FileTime(fEntries.at(fIndex).WriteTime);
}

TKovFileTime TUncFolderEnumerator::CreationDate()
{
    return fMounted ? fMounted->CreationDate() : FileTime(fEntries.at(fIndex).CreationTime);
}
