#pragma once

#include "HierarchicalExport.h"
#include "SizeData.h"
#include "ReportFile.h"
#include "ViewTypes.h"

#include <memory>
#include <optional>

class TExtensionSizeArray;
class TFileAgeDistribution;
class TUserSizeArray;
class TXMLFileStream;

// The XML report of whole scan roots: one "Root" element per root (a
// container's members as nested "Root" elements) holding a "Folder" element
// per element the walk visits. The file is written beside the target under
// a temporary name and renamed over it only when complete, so a failed or
// cancelled export leaves an existing report as it was.
class TCustomXMLExport : public TBaseExport {
public:
    // The style sheet is referenced (and copied beside the report) when set
    // and present.
    explicit TCustomXMLExport(const QString& pStyleSheetFullPath = QString());
    ~TCustomXMLExport() override;

    TMediaType MediaType() const override { return cmXML; }
    using TBaseExport::Export;
    // Exports the whole root of the element (from its top folder). False when
    // the file cannot be written or the export was cancelled.
    bool Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                IKovProgressControl* pProgress) override;

    // The element at the top of the element's tree.
    static IHierarchicalElement* TopOf(IHierarchicalElement* pElement);

protected:
    // What the "SizeData" element and a leaf's arrays of an element hold;
    // the arrays belong to the element (none: left out).
    struct TElementSizeData {
        TSizeData Sizes;
        TFileAgeDistribution* FileAges = nullptr;
        TUserSizeArray* Owners = nullptr;
        TExtensionSizeArray* Extensions = nullptr;
    };
    virtual TElementSizeData GetElementSizeData(IHierarchicalElement* pElement) = 0;
    // Adds the arrays of an element that is a leaf of the export: only a
    // leaf's are written, and only a leaf's are read.
    virtual void GetLeafArrays(IHierarchicalElement* pElement, TElementSizeData& pData) = 0;
    // Opens the "Root" element of the root of the top folder.
    virtual void WriteRootStart(IHierarchicalElement* pTopFolder);
    // Opens the "Folder" element and writes the element's values.
    virtual void WriteFolderStart(IHierarchicalElement* pElement);

    bool BeginExport(const QString& pFileName, IHierarchicalElement* pRootFolder) override;
    void EndExport(IHierarchicalElement* pRootFolder) override;
    bool ExportElement(IHierarchicalElement* pElement) override;
    bool ExportRoot(IHierarchicalElement* pTopFolder);

    std::unique_ptr<TXMLFileStream> fStream;
    QString fStyleSheetFullPath;
    TViewTypes fOptionalSizeColumns;

private:
    void CopyStyleSheet();
    void Commit();

    QString fFileName;
    // The report's file while it is written.
    std::unique_ptr<TReportFile> fFile;
    bool fCompleted = false;
    // The current-date column's text of this report.
    std::optional<QString> fCurrentDateText;
};
