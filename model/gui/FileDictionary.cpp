
#include "FileDictionary.h"

#include "CustomRootData.h"
#include "FileDataHM.h"
#include "PathList.h"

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

void TFileDictionary::FillPathList(TKovPathList& pList, bool pCheckExisting) const
{
    pList.Clear();
    for (TFileDataHM* file : fFiles)
        if (!pCheckExisting || file->StillExisting())
            pList.Add(file->GetFullPath());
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
    pList.Clear();
    for (const auto& [id, entry] : fEntries)
        for (TFileDataHM* file : entry->Files())
            if (!pCheckExisting || file->StillExisting())
                pList.Add(file->GetFullPath());
}
