#pragma once

#include "FileDataHM.h"

#include <memory>
#include <vector>

// A root's biggest files, largest first, at most Max of them; it owns them.
class TTopFilesList {
public:
    explicit TTopFilesList(int pMax) : fMax(pMax) {}
    // Appended while there is room: the index, or -1 (the caller keeps it).
    int Add(std::unique_ptr<TFileDataHM>& pFile);
    // Copies of the other list's files merged in by size; the Max largest
    // of both stay, the ones already here first among equal sizes.
    void AddBiggest(const TTopFilesList& pTopFiles);
    // Frees the file when the list holds it; false when it does not.
    bool Remove(const TFileDataHM* pFile);
    int Count() const { return int(fFiles.size()); }
    int Max() const { return fMax; }
    TFileDataHM* Item(int pIndex) const { return fFiles.at(pIndex).get(); }

private:
    int fMax;
    std::vector<std::unique_ptr<TFileDataHM>> fFiles;
};
