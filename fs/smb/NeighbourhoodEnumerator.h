#pragma once

#include "NetworkComputerEnumerator.h"

#include <functional>

// The computers of the network neighbourhood ("\\*" or "\\"): the servers of
// every workgroup and domain that browsing shows, or of the one named by the
// domain filter (letter case ignored).
class TNetworkComputerEnumerator : public TBaseNetworkComputerEnumerator {
public:
    // The names in one container of the browse tree: the workgroups and
    // domains for "", the servers of a workgroup for its name.
    using TBrowseSource = std::function<QStringList(const QString& pContainer)>;

    // pDomain: empty for no filter, else gets a leading "\\".
    explicit TNetworkComputerEnumerator(
        const QString& pDomain = QString(),
        const THierarchicalEnumeratorOptions& pOptions = THierarchicalEnumeratorOptions());

    static IHierarchicalEnumeratorPtr CreateForPath(const QString& pPath,
                                                    const THierarchicalEnumeratorOptions& pOptions);

    bool Next() override;
    // The next Next browses again.
    void Reset() override;
    QString GetObjectName() override;
    QString GetEnumeratedPath() override { return fDomain; }
    int GetImageIndex() override { return imgServer; }

    // Browsing goes through SMB (NetBIOS broadcasts); tests set a source of their own.
    static void SetBrowseSource(TBrowseSource pSource);

private:
    QString fDomain;
    bool fLoaded = false;
    QStringList fServers;
    qsizetype fCurrent = -1;
};
