#pragma once

#include "CustomXMLExport.h"

// The product's XML report: each root starts with its header (program,
// version, date, path, patterns, drive facts, whether only expanded folders
// are in it, the top-files list), and each element's size data come from
// its node. The folder model's report reader opens what this writes.
class THRMXMLExport : public TCustomXMLExport {
public:
    using TCustomXMLExport::TCustomXMLExport;

protected:
    TElementSizeData GetElementSizeData(IHierarchicalElement* pElement) override;
    void WriteRootStart(IHierarchicalElement* pTopFolder) override;
    // The report carries each folder's wasted space and CD size.
    bool WantsFileRangeTotals() const override { return true; }

private:
    void WriteTopFiles(TCustomRootData& pRoot);
};

// Saves the root as XML report from its top folder within the level (every
// level unless given; the root's list of biggest files loaded first when
// empty). Without a folder it shows "No folder information ..." and writes
// nothing. Errors are shown; false when the report was not written
// completely.
bool WriteRootToXMLFile(TCustomRootData* pRoot, IHierarchicalElement* pRootFolder, const QString& pFileName,
                        IKovProgressControl* pProgress = nullptr, const QString& pStyleSheet = QString(),
                        const TRecursionLevel& pLevel = TRecursionLevel::Full());
