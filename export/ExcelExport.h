#pragma once

#include "HierarchicalExport.h"
#include "KOVXLSReadWrite.h"
#include "SizeFormat.h"

#include <map>
#include <memory>
#include <vector>

// The Excel report of a scanned tree: one row per element with typed cells
// (numbers with their unit as number format, dates, links of paths) and,
// for an expandable report, an outline that folds folders open and shut.
// The workbook is read first and written whole through a temporary file:
// a workbook that cannot be read is refused, never replaced, and a failed
// or cancelled export leaves the file as it was.
class TExcelExport : public TBaseExport {
public:
    // The sheet name may hold "%TITLE%" (any case) for the root's title.
    explicit TExcelExport(const QString& pSheetName = QString());
    TMediaType MediaType() const override { return cmExcel; }
    using TBaseExport::Export;
    bool Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                IKovProgressControl* pProgress) override;

    // The largest row of a sheet, smaller for tests of the overflow.
    void SetMaxRowCount(quint32 pRows) { fMaxRowCount = pRows; }

protected:
    bool ExportElement(IHierarchicalElement* pElement) override;

private:
    struct TRowGroup {
        int FirstRow;
        int LastRow;
        int Depth;
    };
    void WriteColumnHeaderRow();
    void WriteCell(IHierarchicalElement* pElement, TViewType pViewType, int pColumn);
    void ApplyOutline();

    QString fSheetName;
    std::unique_ptr<TKOVXLSReadWrite> fExcelFile;
    TXlsxSheet* fCurrentSheet = nullptr;
    int fCurrentRow = 0;
    TSizeFormat fSizeFormat;
    int fDecimals = 0;
    int fStartFolderLevel = 0;
    std::vector<TRowGroup> fRowGroups;
    // The size unit of each size column, taken at its first row.
    std::map<int, TSizeUnit> fColumnUnits;
    bool fMaxRowCountExceeded = false;
    quint32 fMaxRowCount = TXlsxWorkbook::MaxRows;
};
