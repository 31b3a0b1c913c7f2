
#include "FileDictionary.h"

#include "CustomRootData.h"
#include "FileDataHM.h"
#include "Exceptions.h"
#include "Format.h"
#include "Path.h"
#include "PathList.h"

#include <vector>

TFileDictionary::TFileDictionary(bool pOwnsFiles) : fOwnsFiles(pOwnsFiles) {}

TFileDictionary::~TFileDictionary()
{
    Reset();
}

void TFileDictionary::Add(TFileDataHM* pFile)
{
    if (!pFile)
        return;
    const auto it = fFiles.find(pFile->GetElementID());
    if (it != fFiles.end()) {
        // A file named twice (checked in two views, or a checked folder and
        // a checked file below it) counts once: the newer copy takes the
        // older's place and its size.
        if (it.value() == pFile)
            return;
        fTotalFileSize -= it.value()->GetRealSize();
        if (fOwnsFiles)
            delete it.value();
    }
    fFiles.insert(pFile->GetElementID(), pFile);
    fTotalFileSize += pFile->GetRealSize();
}

void TFileDictionary::Add(const TFileDictionary& pOther)
{
    for (TFileDataHM* file : pOther.fFiles)
        Add(file);
}

void TFileDictionary::Reset()
{
    if (fOwnsFiles)
        qDeleteAll(fFiles);
    fFiles.clear();
    fTotalFileSize = 0;
}

TFileDataHM* TFileDictionary::Find(int pFileID) const
{
    return fFiles.value(pFileID, nullptr);
}

QString TFileDictionary::ToSQLString() const
{
    QStringList keys;
    for (auto it = fFiles.keyBegin(); it != fFiles.keyEnd(); ++it)
        keys << QString::number(*it);
    return keys.join(u',');
}

QStringList TFileDictionary::ToSQLStrings(int pChunk) const
{
    QStringList lists, keys;
    for (auto it = fFiles.keyBegin(); it != fFiles.keyEnd(); ++it) {
        keys << QString::number(*it);
        if (keys.size() == pChunk) {
            lists << keys.join(u',');
            keys.clear();
        }
    }
    if (!keys.isEmpty())
        lists << keys.join(u',');
    return lists;
}

namespace {

// Every file's full path into the list: the folders' paths read together
// first. A path that cannot be read, or that would come out without its
// folder, raises naming the file: a bare name would stand for a file of
// the working folder.
void FillPaths(const std::vector<TFileDataHM*>& pFiles, TKovPathList& pList, bool pCheckExisting)
{
    pList.Clear();
    TFileDataHM::QueryParentPaths(pFiles, true);
    for (TFileDataHM* file : pFiles) {
        const QString path = file->GetFullPath();
        if (TPath::IsRelative(path))
            throw EKovException(Format("The path of \"%s\" is not known.", {file->GetName()}));
        if (!pCheckExisting || file->StillExisting())
            pList.Add(path);
    }
}

} // namespace

void TFileDictionary::FillPathList(TKovPathList& pList, bool pCheckExisting) const
{
    FillPaths(std::vector<TFileDataHM*>(fFiles.begin(), fFiles.end()), pList, pCheckExisting);
}

TFileDictionary& TMultiRootFileDictionary::EnsureEntryForKey(int pRootID)
{
    auto& entry = fEntries[pRootID];
    if (!entry)
        entry = std::make_unique<TFileDictionary>(fOwnsFiles);
    return *entry;
}

void TMultiRootFileDictionary::Add(TFileDataHM* pFile)
{
    if (pFile)
        EnsureEntryForKey(pFile->GetRoot() ? pFile->GetRoot()->RootID() : -1).Add(pFile);
}

void TMultiRootFileDictionary::Reset()
{
    for (auto& [id, entry] : fEntries)
        entry->Reset();
}

int TMultiRootFileDictionary::GetCount() const
{
    int count = 0;
    for (const auto& [id, entry] : fEntries)
        count += entry->Count();
    return count;
}

qint64 TMultiRootFileDictionary::TotalFileSize() const
{
    qint64 total = 0;
    for (const auto& [id, entry] : fEntries)
        total += entry->TotalFileSize();
    return total;
}

void TMultiRootFileDictionary::FillPathList(TKovPathList& pList, bool pCheckExisting) const
{
    std::vector<TFileDataHM*> files;
    for (const auto& [id, entry] : fEntries)
        files.insert(files.end(), entry->Files().begin(), entry->Files().end());
    FillPaths(files, pList, pCheckExisting);
}
