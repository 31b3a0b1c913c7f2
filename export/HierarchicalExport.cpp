/*
 * Runs the part of an export that the formats share: settings, columns, the walk over the tree,
 * progress and clean-up. Export stores the level, progress display and child order, then
 * BeginExport prepares the column set, turns asynchronous loading off, marks the root and reads
 * ahead what the walk will need. ExportElement then recurses through the children, taking them
 * from the bulk reads where these hold them and from an enumerator otherwise. EndExport undoes
 * what BeginExport set up, and the destructor calls it too. The column set is one file-level
 * object shared by all exporters, so two exports must not overlap.
 */
#include "HierarchicalExport.h"

#include "DBFailureWatch.h"

#include "BaseDataHM.h"
#include "BulkBranchReads.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "DiskSpaceGlobalOptions.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FileNames.h"
#include "FolderDataHM.h"
#include "FolderEnumerator.h"
#include "GlobalOptions.h"
#include "NodeReadsTransaction.h"
#include "OptionObjects.h"
#include "ProgressControl.h"
#include "TreeNodeHost.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <cmath>
#include <functional>
#include <mutex>

namespace {

// Null both when the program has no options object and when that object holds no media options;
// MediaSettings then falls back to the defaults.
TMediaOptions* programMedia()
{
    auto* options = TKOVDiskSpaceGlobalOptions::Instance();
    return options ? options->fMedia : nullptr;
}

// The medium's defaults for a program without options.
const TMediaSettings& defaultSettings(TMediaType pMedium)
{
    // The lock covers the creation on first use. An entry is never replaced afterwards, so the
    // returned reference stays valid once the lock is released.
    static std::mutex lock;
    static std::array<std::unique_ptr<TMediaSettings>, MediaTypeCount> defaults;
    std::lock_guard guard(lock);
    if (!defaults[pMedium])
        defaults[pMedium] = std::make_unique<TMediaSettings>(pMedium);
    return *defaults[pMedium];
}

// Null until Prepare or Get fills it, and null again after Free.
std::unique_ptr<TViewTypeColumns> gExportColumns;

// The children of a node in an order of their own. Folders and files nodes
// stay where the tree keeps them; files, which their enumerator hands out
// one at a time, are copied.
class TSortedChildren : public TEnumeratorIntf<IHierarchicalElement*> {
public:
    // pPrepare completes each child before they are compared.
    TSortedChildren(const IElementEnumeratorPtr& pChildren, const TChildOrder& pOrder,
                    const std::function<void(IHierarchicalElement*)>& pPrepare)
    {
        // Each child is prepared before it is copied, so that the copy of a file carries the
        // completed values and the sort compares those. The whole level is read here, in the
        // constructor, before the first child is handed out.
        while (pChildren->MoveNext()) {
            IHierarchicalElement* child = pChildren->Current();
            pPrepare(child);
            if (child->GetHierarchicalObjectType() == htFile)
                if (const auto* file = dynamic_cast<const TFileDataHM*>(child))
                    child = fFiles.emplace_back(std::make_unique<TFileDataHM>(file)).get();
            fChildren.push_back(child);
        }
        pOrder.Sort(fChildren);
    }

protected:
    // fNext counts from one, and 0 means before the first child. With three children the calls
    // return true for 1, 2 and 3 and false at 4, where DoGetCurrent gives null.
    bool DoMoveNext() override { return ++fNext <= fChildren.size(); }
    IHierarchicalElement* DoGetCurrent() const override
    {
        return fNext > 0 && fNext <= fChildren.size() ? fChildren[fNext - 1] : nullptr;
    }

private:
    // Borrowed pointers: file copies belong to fFiles, all other nodes to the tree. The copies
    // therefore live only as long as this enumerator.
    std::vector<IHierarchicalElement*> fChildren;
    std::vector<std::unique_ptr<TFileDataHM>> fFiles;
    size_t fNext = 0;
};

bool noGui()
{
    const TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    return (options && options->NOGUI()) || TKovGlobalOptions::FindCmdLineSwitch(QStringLiteral("NOGUI"));
}

} // namespace

// ---- export columns ----

void ExportColumns::Prepare(const TMediaSettings& pSettings)
{
    // Works on a copy, so the visibility and order changes made below never reach the program's
    // own columns.
    auto* options = TKOVDiskSpaceGlobalOptions::Instance();
    if (options && options->fColumns) {
        if (!gExportColumns)
            gExportColumns = std::make_unique<TViewTypeColumns>(*options->fColumns, nullptr);
        else
            gExportColumns->Assign(*options->fColumns);
    } else {
        gExportColumns = std::make_unique<TColumns>();
    }
    if (pSettings.fUseDetailsViewColumns)
        FollowDetailsView(*gExportColumns, pSettings.MediaType());
    // Comes last because the copied columns and FollowDetailsView both bring in new Order values.
    gExportColumns->NormalizeOrders();
    gExportColumns->InvalidateColumnOrder();
}

// Visibility and order are taken from the screen medium for every column first; the rules for
// single columns come after, since the loop would overwrite them.
void ExportColumns::FollowDetailsView(TViewTypeColumns& pColumns, TMediaType pMedium)
{
    for (TColumn* column : pColumns.AllColumns()) {
        const TColumnInfo& screen = column->Media().GetItem(cmScreen);
        TColumnInfo& own = column->Media().GetItem(pMedium);
        own.Visible = screen.Visible;
        own.Order = screen.Order;
    }
    auto setVisible = [&](TViewType pViewType, bool pVisible) {
        if (pColumns.Contains(pViewType))
            pColumns.Column(pViewType).Media().GetItem(pMedium).Visible = pVisible;
    };
    // Printer and HTML always get the name column. For the flat media a hidden path is swapped in
    // for the name: with only vt_Name on screen, a CSV export shows vt_FullPath and hides vt_Name.
    // If the path is already visible, the name stays as the screen has it.
    if (pMedium == cmPrinter || pMedium == cmHTML) {
        setVisible(vt_Name, true);
    } else if (pMedium == cmExcel || pMedium == cmText || pMedium == cmCSV || pMedium == cmMail) {
        // A flat export needs the whole path.
        if (pColumns.Contains(vt_FullPath) &&
            !pColumns.Column(vt_FullPath).Media().GetItem(pMedium).Visible) {
            setVisible(vt_FullPath, true);
            setVisible(vt_Name, false);
        }
    }
}

// A set made here is a plain copy: neither the details list nor the order normalization has been
// applied, as Prepare would do.
TViewTypeColumns& ExportColumns::Get()
{
    if (!gExportColumns) {
        auto* options = TKOVDiskSpaceGlobalOptions::Instance();
        if (options && options->fColumns)
            gExportColumns = std::make_unique<TViewTypeColumns>(*options->fColumns, nullptr);
        else
            gExportColumns = std::make_unique<TColumns>();
    }
    return *gExportColumns;
}

// References obtained from Get are invalid after this.
void ExportColumns::Free()
{
    gExportColumns.reset();
}

// ---- TBaseExport ----

TBaseExport::TBaseExport() = default;

// The call is qualified because the derived part is already gone here: an override of EndExport in
// a format does not run. Exceptions are swallowed, since one leaving a destructor would end the
// program.
TBaseExport::~TBaseExport()
{
    try {
        TBaseExport::EndExport(nullptr);
    } catch (...) {
    }
}

// The reference may point into fOwnSettings, which SetMediaSettings replaces, so it must not be
// kept across that call.
const TMediaSettings& TBaseExport::MediaSettings() const
{
    if (fOwnSettings)
        return *fOwnSettings;
    if (TMediaOptions* media = programMedia())
        return media->Settings(MediaType());
    return defaultSettings(MediaType());
}

void TBaseExport::SetMediaSettings(const TMediaSettings& pSettings)
{
    fOwnSettings = std::make_unique<TMediaSettings>(MediaType());
    fOwnSettings->Assign(pSettings);
}

bool TBaseExport::Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                         const QStringList* pAdditionalFiles, IKovProgressControl* pProgress)
{
    return Export(pRootFolder, pFilePath, MediaSettings().GetRecursionLevel(), pAdditionalFiles, pProgress);
}

bool TBaseExport::Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                         const TRecursionLevel& pRecursionLevel, const QStringList*,
                         IKovProgressControl* pProgress)
{
    // A copy, so widening it below leaves the caller's level alone. A level holding only htFile
    // becomes htFile, htFolder and htFileCollection.
    fRecursionLevel = pRecursionLevel;
    fRecursionLevel.HierarchicalObjectTypes.Include(htFolder);
    // Files are reached through their folder's files node.
    if (fRecursionLevel.HierarchicalObjectTypes.Contains(htFile))
        fRecursionLevel.HierarchicalObjectTypes.Include(htFileCollection);
    // The progress display and child order must be in place before BeginExport, which shows the
    // one and hands the other to the bulk read.
    fProgress = pProgress;
    TakeChildOrder();
    return BeginExport(pFilePath, pRootFolder);
}

void TBaseExport::TakeChildOrder()
{
    fChildOrder = fOwnOrder ? *fOwnOrder : FollowsWindowOrder() ? TChildOrder::OfWindow() : TChildOrder();
}

TCustomRootData* TBaseExport::RootOf(const IHierarchicalElement* pElement)
{
    const auto* node = dynamic_cast<const TBaseDataHM*>(pElement);
    return node ? node->GetRoot() : nullptr;
}

// A negative count is taken as 0, so that progress never gets a negative maximum or step.
int TBaseExport::FolderCount(IHierarchicalElement* pElement)
{
    const auto* node = dynamic_cast<const TBaseDataHM*>(pElement);
    return node ? std::max(0, int(node->GetFolderCount())) : 0;
}

bool TBaseExport::BeginExport(const QString&, IHierarchicalElement* pRootFolder)
{
    // Created before any reading, so that a connection lost during the preparations below is
    // noticed as well.
    fDatabaseWatch = std::make_unique<TDBFailureWatch>();
    ExportColumns::Prepare(MediaSettings());
    if (fProgress) {
        fProgress->SetMax(std::max(10, FolderCount(pRootFolder)));
        fProgress->SetCaption(QCoreApplication::applicationName() + " " + MediaTypeToString(MediaType()) +
                              QStringLiteral("Export"));
        if (!noGui())
            fProgress->Show();
    }
    // Only a GUI application has a cursor to override. Qt keeps override cursors on a stack, so
    // fCursorSet makes sure that this one is restored exactly once.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        fCursorSet = true;
    }
    TKOVDiskSpaceGlobalOptions::BeginNoAsync();
    // From here on EndExport has work to do; before this point it returns at once.
    fFinalizationNeedsToBeCalled = true;
    fExportingRoot = RootOf(pRootFolder);
    if (fExportingRoot) {
        TRootStates state = fExportingRoot->StateBits();
        state.Include(rsExporting);
        fExportingRoot->SetStateBits(state);
        // Every level the walk loads would sort the whole window's tree
        // again: it sorts once, at the end.
        if (INodeTree* tree = TreeNodeHost().RootTree(fExportingRoot)) {
            tree->BeginUpdate();
            fHeldTree = tree;
        }
        // One transaction for the whole walk: every level it loads reads
        // the same state of the database, and the many small reads do not
        // each end a transaction of their own (ten times faster).
        fTransaction = std::make_unique<TNodeReadsTransaction>(fExportingRoot);
        // A branch walked whole is read in a few statements instead of
        // several per folder.
        if (auto* top = dynamic_cast<TFolderDataHM*>(pRootFolder); top && fUseBulkReads) {
            // Kept only when Read succeeds. Otherwise fBulkReads stays null and the walk loads
            // each level on demand.
            auto bulk = std::make_unique<TBulkBranchReads>();
            if (bulk->Read(*top, fRecursionLevel, BulkFileTexts(), WantsFileRangeTotals(),
                           TypesBulkRowsElsewhere(), fChildOrder))
                fBulkReads = std::move(bulk);
        }
        // Sub-folder counts are read lazily, one statement per folder:
        // the walk takes them all from one read of the exported range.
        if (auto* top = dynamic_cast<TFolderDataHM*>(pRootFolder)) {
            // Emptied first so that ReadRangeTotals cannot keep totals of an earlier export. It
            // runs after the bulk read because it reuses the file totals found there.
            fRangeTotals = TFolderRangeTotals();
            ReadRangeTotals(*top, WantsFileRangeTotals());
            fRangeTotals.Complete(*top);
        }
    }
    return true;
}

void TBaseExport::EndExport(IHierarchicalElement*)
{
    if (!fFinalizationNeedsToBeCalled)
        return;
    // Cleared before the clean-up, so a second call, including the destructor's, does nothing.
    fFinalizationNeedsToBeCalled = false;
    fBulkReads.reset();
    fRangeTotals = TFolderRangeTotals();
    fTransaction.reset();
    // Moved into a local so that the message can be shown at the very end, with the progress
    // display closed and the cursor restored. From here on DatabaseFailed and IsCancelled no
    // longer report a lost database, so a format has to ask them before it ends the export.
    const std::unique_ptr<TDBFailureWatch> watch = std::move(fDatabaseWatch);
    if (fHeldTree) {
        INodeTree* tree = fHeldTree;
        // The member is cleared before EndUpdate, so a throw there leaves no pointer behind, and
        // the remaining clean-up still runs.
        fHeldTree = nullptr;
        try {
            tree->EndUpdate();
        } catch (const std::exception&) {
        }
    }
    if (fExportingRoot) {
        TRootStates state = fExportingRoot->StateBits();
        state.Exclude(rsExporting);
        fExportingRoot->SetStateBits(state);
        fExportingRoot = nullptr;
    }
    ExportColumns::Free();
    try {
        TKOVDiskSpaceGlobalOptions::EndNoAsync();
    } catch (...) {
    }
    if (fProgress)
        fProgress->Close();
    if (fCursorSet) {
        QGuiApplication::restoreOverrideCursor();
        fCursorSet = false;
    }
    // The report was not written: the user hears the database's own error.
    if (watch && watch->Failed())
        ShowExportError(watch->Message());
}

bool TBaseExport::IsCancelled() const
{
    return (fProgress && fProgress->IsCancelled()) || DatabaseFailed();
}

bool TBaseExport::DatabaseFailed() const
{
    return fDatabaseWatch && fDatabaseWatch->Failed();
}

// A files node passes even when the level does not include it, matching the exception in
// ExportElement.
bool TBaseExport::HasChildWithinLevel(IHierarchicalElement* pElement)
{
    if (!fRecursionLevel.ShouldInclude(pElement) && pElement->GetHierarchicalObjectType() != htFileCollection)
        return false;
    auto* node = dynamic_cast<TBaseDataHM*>(pElement);
    if (!node)
        return false;
    bool has = false;
    // The result says whether the bulk reads know this node; the answer itself is in has. For an
    // unknown node, a fresh enumerator is advanced once.
    if (fBulkReads && fBulkReads->HasChildren(node, has))
        return has;
    IElementEnumeratorPtr children = GetEnumeratorFiltered(node, fRecursionLevel);
    return children && children->MoveNext();
}

// Returns whether a child was visited, but false also when cancelled, so false alone does not mean
// the element is empty. The element itself is not written here, only its children are walked.
bool TBaseExport::ExportElement(IHierarchicalElement* pElement)
{
    if (IsCancelled())
        return false;
    bool visited = false;
    const THierachicalObjectType kind = pElement->GetHierarchicalObjectType();
    bool walk = fRecursionLevel.ShouldInclude(pElement);
    // A files node outside the level is still walked, unless its root is being removed.
    if (!walk && kind == htFileCollection) {
        const TCustomRootData* root = RootOf(pElement);
        walk = !(root && root->StateBits().Contains(rsRemoving));
    }
    if (walk) {
        if (auto* node = dynamic_cast<TBaseDataHM*>(pElement)) {
            // When ExportBulkFiles returns true it has written the children and set visited
            // itself; children then stays null and the loop below is skipped.
            const bool ownPath = (kind == htFileCollection || kind == htFolder) && fBulkReads &&
                                 ExportBulkFiles(*fBulkReads, node, visited);
            IElementEnumeratorPtr children;
            if (!ownPath) {
                // A null result means that the bulk reads do not hold this node, and its level is
                // then loaded on demand.
                children = fBulkReads ? fBulkReads->Children(node) : nullptr;
                if (!children)
                    children = GetEnumeratorFiltered(node, fRecursionLevel);
                if (children && fChildOrder.Sorted())
                    children = std::make_shared<TSortedChildren>(
                        children, fChildOrder, [this](IHierarchicalElement* pChild) { CompleteFolderTotals(pChild); });
            }
            while (children && children->MoveNext()) {
                if (IsCancelled())
                    return false;
                visited = true;
                if (!fChildOrder.Sorted()) // else done before sorting
                    CompleteFolderTotals(children->Current());
                // The call is virtual, so a format's override sees each child. Its result is
                // ignored: a cancel inside it is caught by the check at the next turn of the loop.
                ExportElement(children->Current());
            }
            // The files are written: their rows need not stay in memory.
            if (kind == htFileCollection)
                static_cast<TFileCollectionHM*>(node)->CloseRows();
        }
    }
    if (fProgress && kind == htFolder) {
        fProgress->StepIt();
        // A folder whose children were not visited also advances by the folders below it, since
        // the maximum counts them all. One with 12 folders beneath moves the display by 13 in
        // total.
        if (!visited)
            fProgress->StepBy(FolderCount(pElement));
    }
    return visited;
}

void TBaseExport::ReadRangeTotals(TFolderDataHM& pTop, bool pFileTotals)
{
    using TParts = TFolderRangeTotals::TParts;
    const TParts parts = pFileTotals ? TParts::All : TParts::Counts;
    if (fRangeTotals.IsReadFor(pTop, parts))
        return;
    // A branch read in bulk has its files' totals by folder already.
    const TBulkBranchReads* bulk = BulkReads();
    // The bulk totals are handed over only when they were read for this same top; otherwise null
    // is passed.
    fRangeTotals.Read(pTop, bulk && bulk->IsBranchOf(&pTop) ? bulk->FileRangeTotals() : nullptr, parts);
}

void TBaseExport::CompleteFolderTotals(IHierarchicalElement* pElement)
{
    fRangeTotals.CompleteElement(pElement);
}

bool TBaseExport::ExportBulkFiles(TBulkBranchReads&, TBaseDataHM*, bool&)
{
    return false;
}

TFileTextColumns TBaseExport::BulkFileTexts()
{
    return {fc_owner, fc_annotation};
}

// Reads the shared set through Get, so the result reflects the medium's rules only between
// BeginExport and EndExport.
QList<TViewType> TBaseExport::ExportViewTypes()
{
    TViewTypeColumns& columns = ExportColumns::Get();
    QList<TViewType> result;
    const int count = columns.GetColumnCount(MediaType());
    for (int i = 0; i < count; ++i)
        result.append(columns.GetColumnPosition(MediaType(), i));
    return result;
}

// Padding never cuts: a header of 4 characters gets 11 spaces, one of 20 stays whole. The divider
// stands between headers only, not after the last.
QString TBaseExport::GetColumnHeaders(const QString& pHeaderDivider)
{
    const QString divider = pHeaderDivider.isEmpty() ? MediaSettings().GetListSeparator() : pHeaderDivider;
    TViewTypeColumns& columns = ExportColumns::Get();
    QStringList headers;
    for (TViewType viewType : ExportViewTypes())
        headers.append(columns.Column(viewType).Header().leftJustified(15, u' '));
    return headers.join(divider);
}

// Looks up the settings on every call; a loop over many rows does better to fetch the size format
// once and use the static overload.
QString TBaseExport::ColumnText(const IHierarchicalElement* pElement, TViewType pViewType) const
{
    return ColumnText(pElement, pViewType, MediaSettings().GetSizeFormat());
}

QString TBaseExport::ColumnText(const IHierarchicalElement* pElement, TViewType pViewType,
                                const TSizeFormat& pSizeFormat)
{
    // A report writes what the file holds, never "calculating...": the
    // metadata columns are read here and now.
    const TSyncMetaDataScope atOnce;
    // Names go out in their display form: bytes that are not UTF-8 and
    // characters a report cannot carry as "\xHH", which reads back.
    return FileNames::ForDisplay(pElement->GetFormattedString(pViewType, pSizeFormat));
}

void TBaseExport::ShowExportError(const QString& pMessage)
{
    TDialog::ShowError(pMessage);
}
