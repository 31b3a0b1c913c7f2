#pragma once

#include "ScanDataBase.h"
#include "ScanWriteBehind.h"
#include "ServiceDataBase.h"

#include <memory>

class TFileDataHM;
class TFolderDataHM;

// The database writer of a scanning root: the writer itself, seen by the
// root through the interface the model knows, with the queue that lets the
// walk go on while its rows are written.
class TServiceScanDataBase : public TServiceDataBase, public IScanDataBase {
public:
    using TServiceDataBase::TServiceDataBase;
    ~TServiceScanDataBase() override;

    // ---- IScanDataBase
    using TServiceDataBase::SetRootStatus;
    void SetRootStatus(int pRootID, const QString& pStatus, int pFileCount) override;
    void UpdateCurrentRootFolderInformation(TFolderDataHM* pRootFolder, const QString& pStatus, int pRootID,
                                            const QString& pTablePrefix) override;
    using TServiceDataBase::SetRootError;
    void SetRootError(TCustomRootData* pRoot, const QString& pMessage, int pErrorCode,
                      bool pUpdateLastScanTime, bool pUpdateNextScanTime) override;
    TDateTime BeginScanTime() const override { return TServiceDataBase::BeginScanTime(); }
    QString RootsTablePreFix() const override { return TServiceDataBase::RootsTablePreFix(); }

    // The queue of the current scan's rows (made on first use).
    TScanWriteBehind& WriteBehind();

    // The values the writer binds for a folder or file record.
    static TFolderRow FolderRow(TFolderDataHM& pFolder);
    static TFileRow FileRow(const TFileDataHM& pFile);

private:
    std::unique_ptr<TScanWriteBehind> fWriteBehind;
};
