
/*
 * Keeps a list of at most fMax files that it owns, and merges another list into it by size.
 */
#include "TopFilesList.h"

#include <algorithm>

int TTopFilesList::Add(std::unique_ptr<TFileDataHM>& pFile)
{
    // When full, pFile is not moved from and stays with the caller.
    if (int(fFiles.size()) >= fMax)
        return -1;
    fFiles.push_back(std::move(pFile));
    return int(fFiles.size()) - 1;
}

bool TTopFilesList::Remove(const TFileDataHM* pFile)
{
    const auto found =
        std::find_if(fFiles.begin(), fFiles.end(), [pFile](const auto& pOwn) { return pOwn.get() == pFile; });
    if (found == fFiles.end())
        return false;
    fFiles.erase(found);
    return true;
}

void TTopFilesList::AddBiggest(const TTopFilesList& pTopFiles)
{
    for (const auto& file : pTopFiles.fFiles) {
        // Relies on descending order; an equal size goes behind the files already there.
        size_t at = 0;
        while (at < fFiles.size() && fFiles[at]->GetRealSize() >= file->GetRealSize())
            ++at;
        if (int(at) >= fMax)
            continue;
        // A new object is inserted, so pTopFiles keeps its own.
        fFiles.insert(fFiles.begin() + at, std::make_unique<TFileDataHM>(file.get()));
    }
    while (int(fFiles.size()) > fMax)
        fFiles.pop_back();
}
