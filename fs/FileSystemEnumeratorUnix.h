#pragma once

#include "FileMetaData.h"
#include "HierarchicalEnumerator.h"
#include "UnixCommunicator.h"
#include "UnixFileAttributes.h"

#include <QStringList>

// Lists one folder of a Unix host through a communicator, under the URL
// scheme "ssh:" ("ssh:///home" lists /home on the host of the process-wide
// communicator).
//
// The folder is listed on the first Next (children too), so a listing that
// fails raises EKOVCommunicatorError from Next, where the scan expects a
// failed folder. Symbolic links count as folders; one is entered only with
// heoFollowLinks or below a folder reached through a link, when its target is
// absolute and is neither the root of the walk, nor a folder on the chain of
// the walk, nor an ancestor of one.
class TFileSystemEnumeratorUnix : public TBaseHierarchicalEnumerator {
public:
    // A null communicator means the process-wide one at the first listing.
    TFileSystemEnumeratorUnix(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions,
                              IUnixCommunicatorPtr pCommunicator = nullptr);

    static IHierarchicalEnumeratorPtr CreateFor(const QString& pSourceIdentifier,
                                                const THierarchicalEnumeratorOptions& pOptions);
    static IHierarchicalEnumeratorPtr CreateForPath(const QString& pPath,
                                                    const THierarchicalEnumeratorOptions& pOptions);
    // Appends the class to the factory once.
    static void RegisterWithFactory();
    static bool PathIsRooted(const QString& pPath) { return pPath.startsWith(QLatin1Char('/')); }

    bool Next() override;
    // Goes back before the first entry; the listing is kept.
    void Reset() override;
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;
    QString GetObjectName() override { return fCurrent.ObjectName; }
    QString GetFullPath() override;
    QString GetEnumeratedPath() override { return fPath; }
    TAttributes GetAttributes() override;
    bool IsFolder() override { return fCurrent.IsFolder() || fCurrent.IsLink(); }
    bool IsLink() override { return fCurrent.IsLink(); }
    bool IsHidden() override { return fCurrent.IsHidden(); }
    bool IsReadOnly() override { return false; }
    bool IsCompressed() override { return false; }
    qint64 GetSize() override { return fCurrent.FileSize; }
    qint64 GetPlainSize() override { return fCurrent.FileSize; }
    QString GetOwner() override { return fCurrent.Owner; }
    TKovFileTime CreationDate() override { return fCurrent.CreationDate; }
    void CalculateObjectSize(ISizeData& pSizeData) override;

    QString GetLinkDestination() const { return fCurrent.LinkDestination; }
    qint64 GetCountBlocks() const { return fCountBlocks; }
    TUnixFileAttributes GetRecUnixFileAtt() const { return fCurrent; }
    void SetCommunicator(IUnixCommunicatorPtr pCommunicator) { fCommunicator = std::move(pCommunicator); }

private:
    void List();
    bool MayEnterLink(const QString& pTarget) const;

    QString fPath;
    bool fParentWasSymLink = false;
    // The folders the walk went through to get here (link targets included).
    QStringList fChain;
    IUnixCommunicatorPtr fCommunicator;
    bool fListed = false;
    QList<TUnixFileAttributes> fEntries;
    qsizetype fIndex = -1;
    TUnixFileAttributes fCurrent;
    qint64 fCountBlocks = 0;
};

// The metadata cache of objects on a Unix host: the columns a view would
// compute from a local file (owner, permissions, checksums ...) cannot be
// read from here, so every column answers empty text.
class TSSHMetaDataCache : public TCustomMetaDataCache {
public:
    QString GetMetaData(const QString& pFullPath, TViewType pViewType, bool pAllowAsyncCalculation,
                        bool pQueryDataIfNotCached) override;
};
