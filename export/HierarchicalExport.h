#pragma once

#include "ChildOrder.h"
#include "FolderRangeTotals.h"
#include "HierarchicalElement.h"
#include "NodeQueryTexts.h"
#include "RecursionLevel.h"
#include "ViewTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class IKovProgressControl;
class INodeTree;
class TBaseDataHM;
class TBulkBranchReads;
class TDBFailureWatch;
class TCustomRootData;
class TNodeReadsTransaction;
class TMediaSettings;
struct TSizeFormat;
class TViewTypeColumns;

// An exporter of a scanned tree: used for one export. The result is true
// when the export was written completely.
class IHierarchicalExport {
public:
    virtual ~IHierarchicalExport() = default;
    // With the medium's own level.
    virtual bool Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                        const QStringList* pAdditionalFiles, IKovProgressControl* pProgress) = 0;
    virtual bool Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                        const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                        IKovProgressControl* pProgress) = 0;
};
using IHierarchicalExportPtr = std::shared_ptr<IHierarchicalExport>;

// What every tree exporter shares: the walk within the level, the progress
// display, the export columns, and the begin/end protocol that marks the
// root as exporting and turns asynchronous loading off for the walk.
//
// A format's Export calls the base Export first (which ends in BeginExport),
// stops on false, writes its document while walking with ExportElement, and
// ends with EndExport, also when an exception leaves the walk (the
// destructor ends an export that an exception abandoned).
class TBaseExport : public IHierarchicalExport {
public:
    TBaseExport();
    ~TBaseExport() override;
    TBaseExport(const TBaseExport&) = delete;
    TBaseExport& operator=(const TBaseExport&) = delete;

    bool Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                const QStringList* pAdditionalFiles, IKovProgressControl* pProgress) override;
    bool Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                IKovProgressControl* pProgress) override;

    virtual TMediaType MediaType() const = 0;

    // The settings of the medium: this exporter's own copy when one was set,
    // else the program's options (the medium's defaults without options).
    const TMediaSettings& MediaSettings() const;
    // Gives this exporter settings of its own (separator, unit, header...);
    // the program's options stay untouched.
    void SetMediaSettings(const TMediaSettings& pSettings);

    // The header texts of the medium's export columns in column order, each
    // padded to 15 characters, joined by the divider (empty: the medium's
    // list separator).
    QString GetColumnHeaders(const QString& pHeaderDivider);
    // The medium's export columns in column order.
    QList<TViewType> ExportViewTypes();

    // Whether a walk of a whole branch reads it in bulk (the default) or
    // loads each level on demand; the output is the same.
    void SetBulkReads(bool pValue) { fUseBulkReads = pValue; }
    bool BulkReadsAllowed() const { return fUseBulkReads; }

    // The order of each folder's children in the export: the one set here,
    // else the window's for the formats that follow it (else as read).
    void SetChildOrder(const TChildOrder& pOrder) { fOwnOrder = pOrder; }
    const TChildOrder& ChildOrder() const { return fChildOrder; }

    // The scan root an element belongs to; none for elements of no root.
    static TCustomRootData* RootOf(const IHierarchicalElement* pElement);

protected:
    virtual bool BeginExport(const QString& pFileName, IHierarchicalElement* pRootFolder);
    // Safe to call more than once: only the first call after BeginExport acts.
    virtual void EndExport(IHierarchicalElement* pRootFolder);
    // Walks the children within the level; true when at least one was visited.
    virtual bool ExportElement(IHierarchicalElement* pElement);

    // Cancelled by the user, or the database went away: the walk stops and
    // the report is not written.
    bool IsCancelled() const;
    // Whether the database went away while the report read it.
    bool DatabaseFailed() const;
    // Whether the walk visits at least one child of the element: from the
    // bulk reads where they hold the branch (no statement of its own).
    bool HasChildWithinLevel(IHierarchicalElement* pElement);
    // The folders below the element (0 when unknown).
    static int FolderCount(IHierarchicalElement* pElement);
    bool Started() const { return fFinalizationNeedsToBeCalled; }
    // The wide text columns the file rows of a bulk read must carry: every
    // one unless the exporter knows it writes none of the others.
    virtual TFileTextColumns BulkFileTexts();
    // The bulk reads of the branch being walked; none when it loads on demand.
    const TBulkBranchReads* BulkReads() const { return fBulkReads.get(); }
    // Writes the children of a files node or folder that are files the
    // bulk reads hold, and nothing else, on a path of the exporter's own
    // (pVisited: whether it had any); false leaves them to the walk.
    virtual bool ExportBulkFiles(TBulkBranchReads& pReads, TBaseDataHM* pFilesNode, bool& pVisited);
    // Whether the walk's folders get their wasted space and CD sizes from
    // the range read too (else their sub-folder counts only).
    virtual bool WantsFileRangeTotals() const { return false; }
    // Whether ExportBulkFiles hands the rows to other threads, which type
    // them (else the fetching thread does).
    virtual bool TypesBulkRowsElsewhere() const { return false; }
    // Whether the export lists children in the order the window's tree
    // shows them (unless an order was set): every report a person reads
    // does; the XML report, which is read back as a root, keeps the stored
    // order.
    virtual bool FollowsWindowOrder() const { return MediaType() != cmXML; }
    // Takes the order of this export: the one set, or the window's.
    void TakeChildOrder();
    // Reads the sub-folder counts (and file totals where asked) of every
    // folder below the top at once: one statement for the export instead
    // of one for each folder shown. A read of the same top is kept.
    void ReadRangeTotals(TFolderDataHM& pTop, bool pFileTotals);
    // Gives a folder the values of the range read it has not read yet, and
    // its sub-folder count by its own query where the read did not cover it.
    void CompleteFolderTotals(IHierarchicalElement* pElement);
    // The element's text of a column in the medium's size format; bytes of
    // names that are not UTF-8 as "\xFF".
    QString ColumnText(const IHierarchicalElement* pElement, TViewType pViewType) const;
    // The same in the given size format (the medium's, taken once per export).
    static QString ColumnText(const IHierarchicalElement* pElement, TViewType pViewType,
                              const TSizeFormat& pSizeFormat);
    // Shows an export error: in a dialog, or in the event log under "NOGUI".
    static void ShowExportError(const QString& pMessage);

    IKovProgressControl* fProgress = nullptr;
    TRecursionLevel fRecursionLevel;
    bool fFinalizationNeedsToBeCalled = false;

private:
    std::unique_ptr<TMediaSettings> fOwnSettings;
    TCustomRootData* fExportingRoot = nullptr;
    // The window's tree of the root, which sorts once when the walk ends
    // instead of after every level the walk loads.
    INodeTree* fHeldTree = nullptr;
    std::unique_ptr<TNodeReadsTransaction> fTransaction;
    // A connection lost or not opened while the report reads: readers that
    // meet it go on without their rows, so the report learns it here.
    std::unique_ptr<TDBFailureWatch> fDatabaseWatch;
    std::unique_ptr<TBulkBranchReads> fBulkReads;
    std::optional<TChildOrder> fOwnOrder;
    TChildOrder fChildOrder;
    TFolderRangeTotals fRangeTotals;
    bool fUseBulkReads = true;
    bool fCursorSet = false;
};

// The export column set: one copy of the options' columns for the export
// that runs (one at a time), with the medium's columns taken from the
// details list where the medium asks for that.
namespace ExportColumns {
// Copies the options' columns and applies the medium's rules.
void Prepare(const TMediaSettings& pSettings);
// The medium's columns in pColumns become those of the details list, with
// the name or the whole path shown as the medium needs: what a medium that
// follows the details list shows.
void FollowDetailsView(TViewTypeColumns& pColumns, TMediaType pMedium);
// The set, made on first use when no export prepared it.
TViewTypeColumns& Get();
void Free();
} // namespace ExportColumns
