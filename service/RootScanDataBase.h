#pragma once

#include "ScanDataBase.h"

#include <memory>

class TServiceDataBase;

// The root's view of its scan writer while it scans: the controller opens a
// writer for the root and hands it over in this wrapper, which the root owns
// for the scan. Statements go to the writer's roots connection with bound
// values.
class TRootScanDataBase : public IScanDataBase {
public:
    explicit TRootScanDataBase(std::unique_ptr<TServiceDataBase> pWriter);
    ~TRootScanDataBase() override;

    TServiceDataBase* Writer() const { return fWriter.get(); }

    void SetRootStatus(int pRootID, const QString& pStatus, int pFileCount) override;
    void UpdateCurrentRootFolderInformation(TFolderDataHM* pRootFolder, const QString& pStatus, int pRootID,
                                            const QString& pTablePrefix) override;
    void SetRootError(TCustomRootData* pRoot, const QString& pMessage, int pErrorCode,
                      bool pUpdateLastScanTime, bool pUpdateNextScanTime) override;
    TDateTime BeginScanTime() const override;
    QString RootsTablePreFix() const override;

private:
    std::unique_ptr<TServiceDataBase> fWriter;
};
