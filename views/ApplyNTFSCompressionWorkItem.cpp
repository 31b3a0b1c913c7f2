/*
 * Compresses or decompresses a path, and the branch below it if it is a folder, as a work item of
 * the global thread pool. The path itself is changed first; a folder is then walked recursively,
 * each level changing its entries before it descends. Changed paths and error texts collect in two
 * lists on the item, and termination is polled between entries and folders.
 */
#include "ApplyNTFSCompressionWorkItem.h"

#include "Exceptions.h"
#include "FileHelpers.h"
#include "FileSystemEnumerator.h"
#include "HierarchicalEnumeratorFactory.h"
#include "SysErrors.h"
#include "WorkerThreadPool.h"

#include <QFileInfo>

TApplyNTFSCompressionWorkItem::TApplyNTFSCompressionWorkItem(const QString& pPathToCompress, bool pDecompress)
    : fPathToCompress(pPathToCompress), fDecompress(pDecompress)
{
}

std::shared_ptr<TApplyNTFSCompressionWorkItem> TApplyNTFSCompressionWorkItem::Queue(const QString& pPath,
                                                                                    bool pDecompress)
{
    auto item = std::make_shared<TApplyNTFSCompressionWorkItem>(pPath, pDecompress);
    GlobalThreadPool().AddWorkItem(item);
    return item;
}

bool TApplyNTFSCompressionWorkItem::Change(const QString& pPath, bool pIsFolder)
{
    quint32 attributes = pIsFolder ? FILE_ATTRIBUTE_DIRECTORY : 0;
    const quint32 error = IOChangeCompression(pPath, fDecompress, attributes);
    if (error != 0) {
        // The failure is recorded here, so callers only have to decide whether to stop.
        fErrors << pPath + QStringLiteral(": ") + SysErrorMessage(error);
        return false;
    }
    fChanged << pPath;
    return true;
}

void TApplyNTFSCompressionWorkItem::DoWork()
{
    if (Terminated())
        return;
    const QFileInfo info(fPathToCompress);
    // The change comes first in the condition, so a file or a link is still changed itself; only a
    // folder that is no link and whose own change succeeded is walked.
    if (!Change(fPathToCompress, info.isDir()) || !info.isDir() || info.isSymLink())
        return;
    WalkFolder(fPathToCompress);
}

bool TApplyNTFSCompressionWorkItem::WalkFolder(const QString& pFolder)
{
    TFileSystemEnumerator::RegisterWithFactory();
    try {
        IHierarchicalEnumeratorPtr entries =
            THierarchicalEnumeratorFactory::CreateForPath(pFolder, THierarchicalEnumeratorOptions());
        if (!entries)
            return false;
        // Subfolders wait here until the listing ends. If an entry fails before that, the ones
        // gathered so far are not walked either.
        QStringList folders;
        while (entries->Next()) {
            if (Terminated())
                return false;
            // A link keeps no data of its own and leads out of the branch
            // (a symbolic link cannot even be opened for its flags): passed over.
            if (entries->IsLink())
                continue;
            const QString path = entries->GetFullPath();
            const bool isFolder = entries->IsFolder();
            // An error stops the walk of this folder; the folders above go on.
            if (!Change(path, isFolder))
                return false;
            if (isFolder)
                folders << path;
        }
        for (const QString& folder : folders) {
            if (Terminated())
                return false;
            // The result is not used: a failed subfolder has already recorded its error, and its
            // siblings are still walked.
            WalkFolder(folder);
        }
        return true;
    } catch (const std::exception& e) {
        // Caught at each level, so an exception ends this folder's walk but not its parent's.
        fErrors << pFolder + QStringLiteral(": ") + ExceptionMessage(e);
        return false;
    }
}
