/*
 * Compresses or decompresses a path through the file system, either at once or as a work item on
 * another thread, and logs a warning with the reason when it fails.
 */
#include "PathCompression.h"

#include "FileHelpers.h"
#include "NodeReads.h"
#include "SysErrors.h"
#include "ThreadUtils.h"

#include <QCoreApplication>

// Returns 0 on success, else the system's error code, which has then already been logged.
quint32 ChangePathCompression(const QString& pPath, bool pDecompress)
{
    const quint32 error = IOSetCompression(pPath, pDecompress);
    if (error == 0)
        return 0;
    // The system's own text for this code would not tell the user that the file system is the
    // cause.
    const QString reason =
        error == WinError::INVALID_FUNCTION
            ? QCoreApplication::translate("PathCompression", "the file system does not support compression")
            : SysErrorMessage(error);
    const QString text =
        pDecompress ? QCoreApplication::translate("PathCompression", "\"%1\" could not be decompressed: %2")
                    : QCoreApplication::translate("PathCompression", "\"%1\" could not be compressed: %2");
    LogNodeWarning(text.arg(pPath, reason));
    return error;
}

// Returns before the work is done. The path is captured by value because the caller's string may
// be gone by then; the error code is dropped, so a failure shows only in the log.
void QueuePathCompression(const QString& pPath, bool pDecompress)
{
    TProcedureWorkItem::Create([pPath, pDecompress] { ChangePathCompression(pPath, pDecompress); });
}
