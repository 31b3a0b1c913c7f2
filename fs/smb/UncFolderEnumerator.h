#pragma once

#include "HierarchicalEnumerator.h"
#include "SmbClient.h"

// A folder on a share ("\\server\share\rest" or "//server/share/rest").
// A share mounted here (CIFS) is listed by the file-system enumerator at its
// mount point, with every path given back in the UNC form asked for; any
// other is read over SMB. An SMB folder is read on the first Next; a failure
// raises EOSError from there with the reason ("access denied", ...) and the path.
class TUncFolderEnumerator : public TBaseHierarchicalEnumerator {
public:
    TUncFolderEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

    // A UNC path with a share part.
    static IHierarchicalEnumeratorPtr CreateForPath(const QString& pPath,
                                                    const THierarchicalEnumeratorOptions& pOptions);

    bool Next() override;
    void Reset() override;
    void CalculateObjectSize(ISizeData& pSizeData) override;
    QString GetOwner() override;
    TAttributes GetAttributes() override;
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;
    QString GetEnumeratedPath() override { return fPath; }
    qint64 GetSize() override;
    qint64 GetPlainSize() override;
    QString GetObjectName() override;
    QString GetFullPath() override;
    TKovFileTime LastAccessDate() override;
    TKovFileTime LastChangeDate() override;
    TKovFileTime CreationDate() override;
    // Whether the folder is read from a mount point here.
    bool IsMounted() const { return fMounted != nullptr; }

private:
    QString ToUnc(const QString& pMountedPath) const;

    QString fPath;
    QChar fDelimiter;
    // Mounted: the file-system enumerator and the mount path of fPath.
    IHierarchicalEnumeratorPtr fMounted;
    QString fMountedPath;
    // Over SMB.
    QString fServer, fShare, fRest;
    bool fRead = false;
    QList<TSmbFileInfo> fEntries;
    qsizetype fIndex = -1;
};
