#pragma once

#include "BranchStatistics.h"
#include "CustomXMLExport.h"

#include <memory>

// The product's XML report: each root starts with its header (program,
// version, date, path, patterns, drive facts, whether only expanded folders
// are in it, the top-files list), and each element's size data come from
// its node. The folder model's report reader opens what this writes.
class THRMXMLExport : public TCustomXMLExport {
public:
    using TCustomXMLExport::TCustomXMLExport;

    ~THRMXMLExport() override;

protected:
    TElementSizeData GetElementSizeData(IHierarchicalElement* pElement) override;
    // From the statistics of the root read in bulk where they cover the
    // element, else the node's own reads; what was taken from the bulk
    // read goes again once the element is written.
    void GetLeafArrays(IHierarchicalElement* pElement, TElementSizeData& pData) override;
    bool ExportElement(IHierarchicalElement* pElement) override;
    void WriteRootStart(IHierarchicalElement* pTopFolder) override;
    // The report carries each folder's wasted space and CD size.
    bool WantsFileRangeTotals() const override { return true; }

private:
    void WriteTopFiles(TCustomRootData& pRoot);

    // The statistics of the root being written, read in a few statements.
    std::unique_ptr<TBranchStatistics> fStatistics;
    std::unique_ptr<TFileAgeDistribution> fLeafAges;
    // The node whose arrays were set from the bulk read for its writing.
    TBaseDataHM* fLent = nullptr;
    bool fLentExtensions = false;
    bool fLentOwners = false;
};

// Saves the root as XML report from its top folder within the level (every
// level unless given; the root's list of biggest files loaded first when
// empty). Without a folder it shows "No folder information ..." and writes
// nothing. Errors are shown; false when the report was not written
// completely.
bool WriteRootToXMLFile(TCustomRootData* pRoot, IHierarchicalElement* pRootFolder, const QString& pFileName,
                        IKovProgressControl* pProgress = nullptr, const QString& pStyleSheet = QString(),
                        const TRecursionLevel& pLevel = TRecursionLevel::Full());
