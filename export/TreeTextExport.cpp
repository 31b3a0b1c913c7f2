/*
 * Turns a tree node and the branch below it into separated text, chiefly for the clipboard, and
 * does the same for the files behind a group of values. ExportNodeAsText writes the header block
 * and the captions, then Walk goes down the branch and appends to one string, with
 * ElementExportLine making each line from the medium's visible columns. Meanwhile TTextWalkScope
 * holds changes to shared state, the root's exporting mark and the program's size unit, and puts
 * them back at the end. A cancelled run returns false but leaves the text made so far.
 */
#include "TreeTextExport.h"

#include "DelimitedText.h"
#include "ExportSizeChanges.h"

#include "ClipboardText.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FileNames.h"
#include "FolderDataHM.h"
#include "FolderRangeTotals.h"
#include "FormatSettings.h"
#include "GlobalOptionsHM.h"
#include "GuiClipboard.h"
#include "NodeReads.h"
#include "OptionObjects.h"
#include "Path.h"
#include "ProgressControl.h"
#include "SearchOptions.h"

#include <QCoreApplication>

#include <memory>

namespace {

// The context is fixed, so the free functions here find their translations under the class's name.
QString TreeTextTr(const char* pText)
{
    return QCoreApplication::translate("TTreeTextExport", pText);
}

const TMediaSettings& MediaOf(TMediaType pMedium)
{
    return TTreeTextExport::MediaSettings(pMedium);
}

} // namespace

const TMediaSettings& TTreeTextExport::MediaSettings(TMediaType pMedium)
{
    if (const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance(); options && options->fMedia)
        return options->fMedia->Settings(pMedium);
    // Without options each medium gets default settings on first use. They are kept, so the
    // returned reference stays valid; pMedium is the index and must lie below MediaTypeCount.
    static std::unique_ptr<TMediaSettings> defaults[MediaTypeCount];
    if (!defaults[pMedium])
        defaults[pMedium] = std::make_unique<TMediaSettings>(pMedium);
    return *defaults[pMedium];
}

namespace {

// The options' column set; the default columns without options.
TViewTypeColumns& ColumnSet()
{
    if (TGlobalOptionsHM* options = TGlobalOptionsHM::Instance(); options && options->fColumns)
        return *options->fColumns;
    // Made once and kept, since callers receive a reference.
    static std::unique_ptr<TColumns> defaults;
    if (!defaults) {
        defaults = std::make_unique<TColumns>();
        defaults->Initialize(true);
    }
    return *defaults;
}

// Gives the columns in the order of the column set. The caption line and the value lines both ask
// here, so they must pass the same pSkipSizeChange to stay in step.
QList<TViewType> VisibleColumns(TMediaType pMedium, bool pSkipSizeChange)
{
    QList<TViewType> result;
    for (TColumn* column : ColumnSet().Columns(pMedium, true)) {
        if (!column || !column->Media().GetItem(pMedium).Visible)
            continue;
        if (pSkipSizeChange && TSizeObject::IsSizeChangeViewType(column->ViewType()))
            continue;
        result.append(column->ViewType());
    }
    return result;
}

// The thousands separator is left out of numbers where it could be taken
// for the decimal separator or, in CSV, for the field separator.
bool DropGrouping(TMediaType pMedium, const QString& pSeparator)
{
    const TFormatSettings& locale = FormatSettings();
    // With a comma for thousands and as list separator, and a dot for decimals, 1,234 becomes 1234
    // in CSV but keeps its comma in the text medium, where Field receives it unchanged.
    return locale.ThousandSeparator == locale.DecimalSeparator ||
           (pMedium == cmCSV && pSeparator == QString(locale.ThousandSeparator));
}

// Marks the node's root as exporting and switches the program's size unit to
// the medium's for the guard's life.
class TTextWalkScope {
public:
    TTextWalkScope(TBaseDataHM* pNode, const TMediaSettings& pMedia)
    {
        fRoot = pNode ? pNode->GetRoot() : nullptr;
        if (fRoot) {
            TRootStates states = fRoot->StateBits();
            // Remembered so that a scope opened inside another export does not take away the outer
            // one's mark when it ends.
            fWasExporting = states.Contains(rsExporting);
            fRoot->SetStateBits(states.Include(rsExporting));
        }
        fOptions = TGlobalOptionsHM::Instance();
        // suDefault means the medium has no unit of its own, so the program's unit stays.
        if (fOptions && pMedia.fSizeUnit != suDefault) {
            fSavedUnit = fOptions->SizeUnit();
            fOptions->SetSizeUnit(pMedia.fSizeUnit);
            fUnitSwitched = true;
        }
    }
    ~TTextWalkScope()
    {
        // Restores the unit only if the same options object is still in place; after a replacement
        // the old pointer may lead to a freed object.
        if (fUnitSwitched && TGlobalOptionsHM::Instance() == fOptions)
            fOptions->SetSizeUnit(fSavedUnit);
        if (fRoot && !fWasExporting) {
            TRootStates states = fRoot->StateBits();
            fRoot->SetStateBits(states.Exclude(rsExporting));
        }
    }
    // A copy would restore the shared state a second time, and too early.
    TTextWalkScope(const TTextWalkScope&) = delete;
    TTextWalkScope& operator=(const TTextWalkScope&) = delete;

private:
    TCustomRootData* fRoot = nullptr;
    bool fWasExporting = false;
    TGlobalOptionsHM* fOptions = nullptr;
    TSizeUnit fSavedUnit = suDefault;
    bool fUnitSwitched = false;
};

// Shared by all levels of the recursion. Settings, Text and Totals belong to the caller and must
// outlive the walk; Cancelled, once set, ends the loops on every level.
struct TTextWalk {
    const TMediaSettings& Settings;
    IKovProgressControl* Progress;
    bool WithFiles;
    QString& Text;
    bool Cancelled = false;
    // The sub-folder counts of the copied branch when they are shown.
    const TFolderRangeTotals* Totals = nullptr;
};

void AppendFiles(TTextWalk& pWalk, TFileCollectionHM* pFiles)
{
    if (!pFiles)
        return;
    // The collection keeps its reading position, so it is rewound first; otherwise files read
    // earlier would be missing. Each file belongs to the loop and is freed after its line.
    pFiles->Reset();
    while (std::unique_ptr<TFileDataHM> file = pFiles->GetNextFile())
        pWalk.Text += TTreeTextExport::ElementExportLine(file.get(), pWalk.Settings, false) + "\r\n";
}

// Whatever is not a folder counts as collapsed. The folder test comes first because the cast holds
// for folders only.
bool IsCollapsed(TBaseDataHM* pNode)
{
    return !pNode->IsFolder() || !static_cast<TFolderDataHM*>(pNode)->IsExpanded();
}

// Writes the node's line and then its children, depth first. pFilesListedByParent prevents
// doubles: a folder with two files writes its own line and both files, and its file collection,
// met later as a child, adds nothing. When the walk starts at a collection the flag is false and
// its files are written.
void Walk(TTextWalk& pWalk, TBaseDataHM* pNode, bool pFilesListedByParent)
{
    if (pWalk.Progress) {
        // Asked before the node writes anything, so a cancelled text ends with a whole line.
        if (pWalk.Progress->IsCancelled()) {
            pWalk.Cancelled = true;
            return;
        }
        pWalk.Progress->StepIt();
    }
    const THierachicalObjectType kind = pNode->GetHierarchicalObjectType();
    // The counts have to be in place before the line below is formatted.
    if (pWalk.Totals)
        pWalk.Totals->CompleteElement(pNode);
    // Without files every visited node gets a line, file collections included.
    if (!pWalk.WithFiles) {
        pWalk.Text += TTreeTextExport::ElementExportLine(pNode, pWalk.Settings, false) + "\r\n";
    } else if (kind == htFileCollection) {
        // A folder's files go out once: below their folder's line.
        if (!pFilesListedByParent)
            AppendFiles(pWalk, static_cast<TFileCollectionHM*>(pNode));
    } else {
        pWalk.Text += TTreeTextExport::ElementExportLine(pNode, pWalk.Settings, false) + "\r\n";
        if (kind == htFolder)
            AppendFiles(pWalk, static_cast<TFolderDataHM*>(pNode)->FilesNode());
    }
    if (kind != htFolder)
        return;
    auto* folder = static_cast<TFolderDataHM*>(pNode);
    // Without the full branch option the text stops where the tree is collapsed. With it, a
    // collapsed folder is opened first; if no tree is found for its root, its children are left
    // out.
    if (IsCollapsed(pNode) || !pNode->GetFirstChild()) {
        if (!pWalk.Settings.ExportFullBranch())
            return;
        if (!folder->IsExpanded()) {
            INodeTree* tree = folder->GetRoot() ? TreeNodeHost().RootTree(folder->GetRoot()) : nullptr;
            if (!tree)
                return;
            // Expands the folder itself so that the loop below finds its children; nothing here
            // collapses it again.
            folder->ExpandTreeNode(*tree, nullptr, false, false);
        }
    }
    // The folder's files went out above exactly when WithFiles is set, so that value tells the
    // children whether they are listed.
    for (TBaseDataHM* child = pNode->GetFirstChild(); child && !pWalk.Cancelled;
         child = child->GetNextSibling())
        Walk(pWalk, child, pWalk.WithFiles);
}

} // namespace

QString TTreeTextExport::Field(const QString& pValue, const QString& pSeparator)
{
    return DelimitedField(pValue, pSeparator);
}

QString TTreeTextExport::ElementExportLine(TBaseDataHM* pNode, TMediaType pMedium, bool pSkipSizeChange)
{
    return ElementExportLine(pNode, MediaOf(pMedium), pSkipSizeChange);
}

// Returns the line without a line end; callers add it. Each value is formatted, put into display
// form, freed of grouping where needed and passed to Field last, since quoting depends on the
// final text.
QString TTreeTextExport::ElementExportLine(TBaseDataHM* pNode, const TMediaSettings& media,
                                           bool pSkipSizeChange)
{
    const TMediaType pMedium = media.MediaType();
    const QString separator = media.GetListSeparator();
    const TSizeFormat sizeFormat = media.GetSizeFormat();
    const bool dropGrouping = DropGrouping(pMedium, separator);
    const QChar thousands = FormatSettings().ThousandSeparator;
    QStringList values;
    // The copied text holds what the files hold, never "calculating...".
    const TSyncMetaDataScope atOnce;
    for (TViewType viewType : VisibleColumns(pMedium, pSkipSizeChange)) {
        QueryExportSizeChange(pNode, viewType);
        QString value = pNode->GetFormattedString(viewType, sizeFormat);
        value = FileNames::ForDisplay(value);
        // Limited to number columns: a folder named "a,b" must keep its comma. The file and folder
        // counts are tested by themselves, next to the size and percent sets.
        if (dropGrouping && (SizeViewTypes().Contains(viewType) || PercentViewTypes().Contains(viewType) ||
                             viewType == vt_Files || viewType == vt_Folders))
            value.remove(thousands);
        values.append(Field(value, separator));
    }
    return values.join(separator);
}

QString TTreeTextExport::ColumnHeaderExportLine(TMediaType pMedium, bool pSkipSizeChange)
{
    return ColumnHeaderExportLine(MediaOf(pMedium), pSkipSizeChange);
}

// Unlike ElementExportLine, this one brings its own line end.
QString TTreeTextExport::ColumnHeaderExportLine(const TMediaSettings& pSettings, bool pSkipSizeChange)
{
    const TMediaType pMedium = pSettings.MediaType();
    const QString separator = pSettings.GetListSeparator();
    QString line;
    for (TViewType viewType : VisibleColumns(pMedium, pSkipSizeChange))
        line += Field(ViewTypeCaption(viewType, false), separator) + separator;
    return line + "\r\n";
}

bool TTreeTextExport::ExportNodeAsText(TBaseDataHM* pNode, TMediaType pMedium, IKovProgressControl* pProgress,
                                       QString& pText, bool pWithFiles)
{
    return ExportNodeAsText(pNode, MediaOf(pMedium), pProgress, pText, pWithFiles);
}

// False for a missing node, with empty text, and for a cancelled walk, with the lines made up to
// then.
bool TTreeTextExport::ExportNodeAsText(TBaseDataHM* pNode, const TMediaSettings& media,
                                       IKovProgressControl* pProgress, QString& pText, bool pWithFiles)
{
    pText.clear();
    if (!pNode)
        return false;
    // Opened ahead of the header because the drive information already contains sizes.
    TTextWalkScope scope(pNode, media);
    if (media.fIncludeHeader) {
        const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        pText += QCoreApplication::applicationName() + " " + TreeTextTr("Report") + " " +
                 FormatDateTime(FormatSettings().LongDateFormat, Now()) + "\r\n";
        const QString path = FileNames::ForDisplay(pNode->GetFormattedString(vt_FullPath, TSizeFormat::Default));
        const QString unc = TPath::ToUNC(path, true);
        // An empty UNC result means there is no such form, and the path is shown as it is.
        const QString shown = unc.isEmpty() ? path : unc;
        pText += (options ? options->GenerateReportTitle(shown) : shown) + "\r\n";
        if (TCustomRootData* root = pNode->GetRoot())
            pText += root->GetDriveInformation(media.GetSizeFormat(), QStringLiteral("    ")) + "\r\n";
        if (TreeNodeHost().SearchMode())
            pText += TreeNodeHost().SearchInformation() + "\r\n";
    }
    // Outside the condition above: the captions appear even when the header block is switched off.
    pText += ColumnHeaderExportLine(media, false);
    if (pProgress) {
        pProgress->SetMax(pNode->NumberOfTreeNodes());
        pProgress->SetCaption(QCoreApplication::applicationName() + " - " + TreeTextTr("Export to Clipboard"));
        pProgress->StepIt(0, TreeTextTr("Folders done:"), TreeTextTr("Folders left:"));
        pProgress->Show();
    }
    TTextWalk walk{media, pProgress, pWithFiles, pText};
    // Counts not read yet come from one read of the branch, not a
    // statement for each folder.
    TFolderRangeTotals totals;
    // The read is spared when the folder count is not a visible column; Totals then stays null and
    // Walk skips it.
    if (VisibleColumns(media.MediaType(), false).contains(vt_Folders)) {
        totals.ReadCountsOf(pNode);
        walk.Totals = &totals;
    }
    // False because no parent has listed anything yet, so a file collection as the starting node
    // writes its files.
    Walk(walk, pNode, false);
    if (pProgress)
        pProgress->Close();
    return !walk.Cancelled;
}

bool TTreeTextExport::CopyNodeTextToClipboard(TBaseDataHM* pNode, IKovProgressControl* pProgress,
                                              bool pWithFiles)
{
    return CopyNodeTextToClipboard(pNode, MediaOf(cmText), pProgress, pWithFiles);
}

bool TTreeTextExport::CopyNodeTextToClipboard(TBaseDataHM* pNode, const TMediaSettings& pSettings,
                                              IKovProgressControl* pProgress, bool pWithFiles)
{
    QString text;
    // A cancelled run still puts its partial text on the clipboard, though the result is false. A
    // null node leaves the clipboard as it was.
    const bool complete = ExportNodeAsText(pNode, pSettings, pProgress, text, pWithFiles);
    if (!pNode)
        return false;
    // The second way is tried only when the first one fails.
    const bool copied = WriteClipboardText(text) || TGuiClipboard::SetTextWithRetry(text);
    return complete && copied;
}

// Lists the files whose value in pViewType is one of pValues. A selected folder counts with its
// sub-folders, a file collection stands for its parent folder alone, and any other selection gives
// false and empty text.
bool TTreeTextExport::GroupedDataFilesText(TBaseDataHM* pTreeSelection, TViewType pViewType,
                                           const QStringList& pValues, const QString& pSeparator,
                                           IKovProgressControl* pProgress, QString& pText)
{
    pText.clear();
    if (!pTreeSelection)
        return false;
    TFolderDataHM* folder = nullptr;
    bool subFolders = false;
    if (pTreeSelection->GetHierarchicalObjectType() == htFolder) {
        folder = static_cast<TFolderDataHM*>(pTreeSelection);
        subFolders = true;
    } else if (pTreeSelection->GetHierarchicalObjectType() == htFileCollection &&
               pTreeSelection->GetParentFolder() && pTreeSelection->GetParentFolder()->IsFolder()) {
        folder = static_cast<TFolderDataHM*>(pTreeSelection->GetParentFolder());
    }
    INodeReads* reads = folder ? NodeReadsOf(folder->GetRoot()) : nullptr;
    if (!reads)
        return false;
    // The current search filter is copied, so the condition added next does not change the filter
    // itself.
    TSearchOptionCollectionHM options;
    if (const TSearchOptionCollectionHM* filter = TreeNodeHost().SearchFilter())
        options.Assign(*filter);
    options.Add(std::make_unique<TSearchOptionTStringsHM>(pValues, false, soIn, pViewType));
    // Receives the address of options, which is declared earlier and therefore outlives it.
    TFileCollectionHM files(reads->NodeConnection(), folder, pTreeSelection->GetPreviousSizesTime(), true,
                            subFolders, &options);

    // A fixed set, independent of the columns visible in the tree; the size format is that of the
    // text medium.
    const QList<TViewType> columns{vt_FullPath, vt_Size, vt_LastAccess, vt_LastChange, vt_Owner};
    const TSizeFormat sizeFormat = MediaOf(cmText).GetSizeFormat();
    QStringList captions;
    for (TViewType column : columns)
        captions << Field(ViewTypeCaption(column, false), pSeparator);
    // From here on the text is not empty, which CopyGroupedDataFilesToClipboard relies on.
    pText = captions.join(pSeparator) + "\r\n";
    if (pProgress) {
        pProgress->SetMax(files.GetFileCount());
        pProgress->SetCaption(QCoreApplication::applicationName() + " - " + TreeTextTr("Export to Clipboard"));
        pProgress->StepIt(0, TreeTextTr("Files done:"), TreeTextTr("Files left:"));
        pProgress->Show();
    }
    bool cancelled = false;
    while (std::unique_ptr<TFileDataHM> file = files.GetNextFile()) {
        // The file just fetched is dropped on cancelling, and the loop is left by break so that
        // the progress display is still closed.
        if (pProgress && pProgress->IsCancelled()) {
            cancelled = true;
            break;
        }
        QStringList values;
        const TSyncMetaDataScope atOnce;
        for (TViewType column : columns) {
            QueryExportSizeChange(file.get(), column);
            values << Field(FileNames::ForDisplay(file->GetFormattedString(column, sizeFormat)), pSeparator);
        }
        pText += values.join(pSeparator) + "\r\n";
        if (pProgress)
            pProgress->StepIt();
    }
    if (pProgress)
        pProgress->Close();
    return !cancelled;
}

bool TTreeTextExport::CopyGroupedDataFilesToClipboard(TBaseDataHM* pTreeSelection, TViewType pViewType,
                                                      const QStringList& pValues, const QString& pSeparator,
                                                      IKovProgressControl* pProgress)
{
    QString text;
    const bool complete =
        GroupedDataFilesText(pTreeSelection, pViewType, pValues, pSeparator, pProgress, text);
    // Empty text means that there was no usable selection, and the clipboard keeps its content. A
    // selection without matching files still copies the caption line.
    if (text.isEmpty())
        return false;
    const bool copied = WriteClipboardText(text) || TGuiClipboard::SetTextWithRetry(text);
    return complete && copied;
}
