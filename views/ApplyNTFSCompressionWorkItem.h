#pragma once

#include "WorkItem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Switches the compression of a file or a folder with everything below it
// (compression on, or off with decompress). A folder's entries are walked
// depth first, links and mount points passed over; an operating-system error
// stops the walk of the folder it happened in, the folders above go on.
class TApplyNTFSCompressionWorkItem : public TBasicWorkItem {
public:
    TApplyNTFSCompressionWorkItem(const QString& pPathToCompress, bool pDecompress);
    void DoWork() override;

    // The paths whose compression was changed, in walk order.
    const QStringList& Changed() const { return fChanged; }
    // "path: reason" for every path that failed (a folder that cannot be
    // listed, an entry that cannot be changed).
    const QStringList& Errors() const { return fErrors; }

    // Queues the change on the global worker pool.
    static std::shared_ptr<TApplyNTFSCompressionWorkItem> Queue(const QString& pPath, bool pDecompress);

private:
    // False when the walk of this folder stopped at an error.
    bool WalkFolder(const QString& pFolder);
    bool Change(const QString& pPath, bool pIsFolder);

    QString fPathToCompress;
    bool fDecompress;
    QStringList fChanged;
    QStringList fErrors;
};
