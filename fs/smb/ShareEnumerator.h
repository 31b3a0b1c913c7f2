#pragma once

#include "HierarchicalEnumerator.h"
#include "SmbClient.h"

// The shares of one server ("\\server" or "//server"): every share but IPC$,
// a hidden one ("name$") with attributes 18. Below a share the share's folder
// enumerator takes over. The list is read on the first Next; a server that
// refuses it raises EOSError from there.
class TShareEnumerator : public TBaseHierarchicalEnumerator {
public:
    // Raises EArgumentNilException for an empty name; a name without leading
    // delimiters gets "\\".
    explicit TShareEnumerator(const QString& pServerName, const THierarchicalEnumeratorOptions& pOptions =
                                                              THierarchicalEnumeratorOptions());

    // A bare server name ("\\server", a trailing delimiter allowed), not "\\*".
    static IHierarchicalEnumeratorPtr CreateForPath(const QString& pPath,
                                                    const THierarchicalEnumeratorOptions& pOptions);

    bool Next() override;
    void Reset() override { fIterator = -1; }
    QString GetObjectName() override;
    QString GetFullPath() override;
    QString GetEnumeratedPath() override { return fServerName; }
    TAttributes GetAttributes() override;
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;
    // The share's folder on the server: not told over SMB, so empty.
    QString GetLocalPath() const { return QString(); }

private:
    QString fServerName;
    QChar fDelimiter;
    bool fRead = false;
    QList<TSmbShareInfo> fShares;
    qsizetype fIterator = -1;
};
