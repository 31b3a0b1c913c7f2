#pragma once

#include <QString>

#include <unordered_map>

class TCustomRootData;
class TDBConnection;
class TFileDataHM;
class TFolderDataHM;

// The paths of the folders of a branch, read in one statement, so that the
// files of a flat list get their folder's path without a statement each.
class TFolderPaths {
public:
    // The folder and every folder below it; none where the branch cannot be
    // read at once (a merged root's tables, a failed read), and the files
    // then read their paths themselves.
    static TFolderPaths OfBranch(const TFolderDataHM& pTop, TDBConnection& pConnection);
    // Gives the file its folder's path when the folder is among them.
    void GiveParentPath(TFileDataHM& pFile) const;
    int Count() const { return int(fPaths.size()); }

private:
    // By FO_ID, each with its root's delimiter at the end.
    std::unordered_map<int, QString> fPaths;
};
