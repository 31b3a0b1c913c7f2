#pragma once

#include "KovTypes.h"

#include <QString>

class TCustomRootData;
class TFolderDataHM;

// What a scan root needs of the service's database writer while it scans:
// the root owns its writer for the scan and reports progress and errors
// through it. The service's writer implements it; the model does not know it
// otherwise.
class IScanDataBase {
public:
    virtual ~IScanDataBase() = default;

    // ROOTS: STATUS, and SCANNED_FILES unless the count is -1.
    virtual void SetRootStatus(int pRootID, const QString& pStatus, int pFileCount) = 0;
    // The root folder's totals into its FOLDERS row, then the status with the
    // root folder's file count.
    virtual void UpdateCurrentRootFolderInformation(TFolderDataHM* pRootFolder, const QString& pStatus,
                                                    int pRootID, const QString& pTablePrefix) = 0;
    // ROOTS: ERROR (and ERROR_CODE for codes >= 0, the scan times when asked),
    // SCANNOW=0; keeps the root's error text, code and error-written flag in
    // step. Database errors are logged, not raised.
    virtual void SetRootError(TCustomRootData* pRoot, const QString& pMessage, int pErrorCode,
                              bool pUpdateLastScanTime, bool pUpdateNextScanTime) = 0;
    // The start of the current scan.
    virtual TDateTime BeginScanTime() const = 0;
    // The qualifier in front of the central tables (empty on most dialects).
    virtual QString RootsTablePreFix() const = 0;
};
