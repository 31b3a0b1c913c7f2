#pragma once

#include <QString>

// Switches a file's or folder's compression where the file system keeps a
// compression flag per file (FS_COMPR_FL). 0, or the error number; a failure
// is written to the event log as a warning naming the path and the reason
// (1: the file system does not compress).
quint32 ChangePathCompression(const QString& pPath, bool pDecompress);
// The same on the global worker pool.
void QueuePathCompression(const QString& pPath, bool pDecompress);
