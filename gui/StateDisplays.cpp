/*
 * Writes what the host reports about the current root, the selected element and the active page
 * into the window caption, the overview panel and the status bar. Nothing is cached here: each
 * call asks the host again, so callers must call once more after a change. ReloadStateViews
 * refreshes all three displays, and both UpdateStatusBar and ShowStatusText end in
 * UpdateSelectionStatus, which fills panels 1 and 2. Panel 3 is shared by cluster text, scan
 * progress, hints and status texts, and the last writer wins. UpdateStatusBar and ShowHint leave
 * it alone while the connection is interrupted, whereas ShowStatusText writes it regardless.
 */
#include "StateDisplays.h"

#include "BaseDataHM.h"
#include "CustomRootData.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "Format.h"
#include "GlobalOptionsHM.h"
#include "MainStatusBar.h"
#include "OptionObjects.h"
#include "SizeData.h"
#include "SizeObject.h"

#include "ShownValueText.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QWidget>

namespace {

QString ApplicationTitle()
{
    return QCoreApplication::applicationName();
}

// No root counts as not scanned.
bool RootWasScanned(TCustomRootData* pRoot)
{
    return pRoot && pRoot->HasBeenScanned();
}

// Columns the overview panel never shows.
const TViewTypes& SkippedOverviewColumns()
{
    // Built on the first call and shared by all later ones.
    static const TViewTypes skipped{vt_FullPath,
                                    vt_Percent,
                                    vt_Attributes,
                                    vt_FileType,
                                    vt_Extension,
                                    vt_PathWithoutName,
                                    vt_DirLevel,
                                    vt_Version,
                                    vt_Annotation,
                                    vt_CurrentDate,
                                    vt_Hardlinks,
                                    vt_ADS,
                                    vt_MD5,
                                    vt_UserFullName,
                                    vt_UserComment,
                                    vt_OfficeAuthor,
                                    vt_OfficeLastSaveDate,
                                    vt_SHA256,
                                    vt_InheritPermissions,
                                    vt_OwnPermissions,
                                    vt_FRN};
    return skipped;
}

} // namespace

const QString TStateDisplays::NoScanServiceText =
    QStringLiteral("scan requested, but the scan service is not running");

// The scan notes exclude each other, and the stopped service is tested first. A root scanned
// before that is being scanned again with its service running gets no note at all. For title
// "App", view caption "V" and root "R", neither scanned nor scanning, the result is App - V - R
// followed by "not scanned yet" in quotes.
QString TStateDisplays::CaptionText(const QString& pApplicationTitle, TViewType pViewType,
                                    const QString& pRootTitle, bool pScanned, bool pScanning,
                                    const QString& pSearchInformation, bool pServiceStopped)
{
    QString caption = pApplicationTitle + QStringLiteral(" - ") + ShownViewTypeCaption(pViewType, false) +
                      QStringLiteral(" - ") + pRootTitle;
    // A stopped service matters only while a scan is wanted; otherwise the flag is ignored.
    if (pScanning && pServiceStopped)
        caption += QStringLiteral("  \"%1\"").arg(NoScanServiceText);
    else if (!pScanned)
        caption +=
            QStringLiteral("  \"%1\"")
                .arg(pScanning ? tr("scan in progress") : tr("not scanned yet"));
    if (!pSearchInformation.isEmpty())
        caption += QStringLiteral("  [%1]").arg(pSearchInformation);
    return caption;
}

QString TStateDisplays::FreeSpaceText(qint64 pFreeSpace, qint64 pCapacity)
{
    // One arg() call with three values replaces all the markers in a single pass, so a percent
    // sign inside an inserted text is not taken for a marker.
    return tr("%1: %2 (of: %3)")
        .arg(tr("Free space"), FormatShellSize(false, pFreeSpace), FormatShellSize(false, pCapacity));
}

QString TStateDisplays::CountText(qint64 pCount, const QString& pWord)
{
    // The default locale picks the separators: 1234567 with "Files" reads "1,234,567 Files" in an
    // English one.
    return QStringLiteral("%1 %2").arg(QLocale().toString(pCount), pWord);
}

void TStateDisplays::ReloadStateViews()
{
    UpdateCaption();
    ReloadOverViewPanel();
    UpdateStatusBar();
}

void TStateDisplays::UpdateCaption()
{
    // Without options the root is not even asked for, and the caption falls back to the bare
    // application name.
    TCustomRootData* root = fHost.Options() ? fHost.CurrentRoot() : nullptr;
    if (!root) {
        fHost.SetCaption(ApplicationTitle());
        return;
    }
    const bool scanned = root->HasBeenScanned();
    // Any one of these signs is enough. The host's request flag also covers a scan that the root
    // itself does not report yet.
    const bool scanning = root->StateBits().Contains(rsScanning) || root->InScanProgress() || root->ScanNow() ||
                          fHost.ScanRequested(root);
    // The service is asked about only when a scan is on, because the && stops early otherwise.
    fHost.SetCaption(CaptionText(ApplicationTitle(), fHost.CurrentViewType(), root->GetTitle(), scanned,
                                 scanning, fHost.SearchInformation(), scanning && !fHost.ScanServiceRuns(root)));
}

void TStateDisplays::ReloadOverViewPanel()
{
    QWidget* panel = fHost.OverviewPanel();
    if (!panel)
        return;
    // A copy: deleting a label takes it out of the panel's own list.
    qDeleteAll(panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly));
    TCustomRootData* root = fHost.CurrentRoot();
    TBaseDataHM* selected = fHost.SelectedElement();
    TBaseDataHM* folder = selected;
    while (folder && folder->GetParentFolder())
        folder = folder->GetParentFolder();
    // The old labels are gone by now, so leaving here shows an empty panel of fixed height rather
    // than stale details.
    if (!root || !selected || !folder || QCoreApplication::closingDown()) {
        panel->setFixedHeight(23);
        return;
    }
    panel->setToolTip(tr("Details of ") + selected->GetFullPath());
    const int rowHeight = panel->fontMetrics().height() + 2;
    const int left = 4;
    // A panel narrower than 200 pixels is laid out as if it were 200 wide, which keeps it from
    // breaking after nearly every label.
    const int maxRight = std::max(panel->width(), 200);
    int x = left;
    int y = 2;
    int rows = 1;
    // Places labels from left to right and wraps like text. With maxRight 200 and x at 150, a
    // label 60 wide would end at 210, so it goes to x 4 in the next row and the following one
    // starts at 64. The test x > left keeps a label wider than the whole row from leaving an empty
    // row before it. The row count later sets the panel's height.
    auto place = [&](const QString& pText, bool pBold) {
        auto* label = new QLabel(pText, panel);
        // By default QLabel guesses the format, and a file name that looks like markup would be
        // rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setBold(pBold);
        label->setFont(font);
        // Must follow setFont: the wrapping below relies on the width in the final, possibly bold,
        // font.
        label->adjustSize();
        if (x > left && x + label->width() > maxRight) {
            x = left;
            y += rowHeight;
            ++rows;
        }
        label->move(x, y);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        label->show();
        x += label->width();
    };
    const bool scanned = RootWasScanned(root);
    TGlobalOptionsHM* options = fHost.Options();
    QList<TViewType> columns;
    if (options && options->fColumns) {
        for (TColumn* column : options->fColumns->Columns(cmScreen, true))
            columns << column->ViewType();
    } else {
        columns = {vt_Name, vt_Size, vt_Alloc, vt_Files, vt_Folders};
    }
    bool first = true;
    for (TViewType viewType : columns) {
        // Skipped columns leave "first" set, so the name still counts as first when only skipped
        // columns come before it.
        if (SkippedOverviewColumns().Contains(viewType) || (viewType == vt_Folders && !scanned) ||
            (viewType == vt_Error && selected->GetErrorCode() == 0))
            continue;
        // A leading name stands without its caption; a name further back gets one like the other
        // columns.
        if (!(first && viewType == vt_Name))
            place(ShownViewTypeCaption(viewType, false) + QStringLiteral(": "), true);
        // A folder counts its sub-folders only when asked; until then the
        // count reads -1.
        if (viewType == vt_Folders && selected->IsFolder())
            static_cast<TFolderDataHM*>(selected)->GetFolderCount();
        QString value = FileNames::ForDisplay(selected->GetFormattedString(viewType));
        // The values' fixed words ("calculating...", "(not available)") in
        // the window's language; names are shown as they are.
        if (viewType != vt_Name && viewType != vt_FullPath)
            value = ShownValueText(value);
        // The import mark goes to the first value shown, whichever column that is.
        if (first && selected->IsXMLImport())
            value += QStringLiteral(" [XML Import]");
        place(value + QStringLiteral("     "), false);
        first = false;
    }
    x = maxRight; // the second part starts a row of its own
    place(tr("History Interval: "), true);
    place(TDateUtils::DateTimeToString(root->GetHistoryBegin(), dfDate) + QStringLiteral(" - ") +
              TDateUtils::DateTimeToString(root->LastScanTime(), dfDate),
          false);
    // Three rows of 18 pixels give 57.
    panel->setFixedHeight(rowHeight * rows + 3);
}

void TStateDisplays::UpdateStatusBar()
{
    TCustomRootData* root = fHost.CurrentRoot();
    TMainStatusBar* bar = fHost.StatusBar();
    if (!root || !bar || !fHost.SelectedElement())
        return;
    // A free space of -1 means there is no figure, and panel 0 is left as it is.
    if (root->GetFreeSpaceBytes() != -1)
        bar->SetPanelText(0, FreeSpaceText(root->GetFreeSpaceBytes(), root->GetCapacityBytes()));
    if (!fHost.ConnectionInterrupted()) {
        if (root->HasBeenScanned())
            bar->SetPanelText(3, root->GetClusterString());
        else if (!root->GetStatusText().isEmpty())
            bar->SetPanelText(
                3, QStringLiteral("%1: %2").arg(tr("Scanning"), root->GetStatusText()));
        else
            bar->SetPanelText(3, QString());
    }
    UpdateSelectionStatus();
}

// The first case that applies wins: checked duplicates, similar folders, several selected rows,
// then a plain count. Each case writes both panels 1 and 2, so no figure of an earlier case
// remains beside a new one.
void TStateDisplays::UpdateSelectionStatus()
{
    TMainStatusBar* bar = fHost.StatusBar();
    TBaseDataHM* selected = fHost.SelectedElement();
    if (!bar || !selected)
        return;
    // Checked duplicates are what their page sums up.
    if (const TSizeData* checked = fHost.CheckedDuplicates(); checked && checked->Files > 0) {
        bar->SetPanelText(2, SizeTotalText(*checked));
        bar->SetPanelText(1, CountText(checked->Files, tr("checkmarked")));
        return;
    }
    // Both 0 and -1 fall through to the cases below.
    if (const int similar = fHost.SimilarFoldersShown(); similar > 0) {
        bar->SetPanelText(1, CountText(similar, tr("similar folders found")));
        bar->SetPanelText(2, QString());
        return;
    }
    const qint64 duplicates = fHost.DuplicateFilesShown();
    TSizeData total(qint64(0));
    // The call also fills the total. On the duplicates page panel 1 keeps the number of files the
    // list holds, while panel 2 sums the selected rows.
    if (const int rows = fHost.SelectedListRows(total); rows > 1) {
        bar->SetPanelText(2, SizeTotalText(total));
        bar->SetPanelText(1, duplicates >= 0 ? CountText(duplicates, tr("Dup. Files"))
                                             : CountText(rows, tr("Objects")));
        return;
    }
    // One row or none: the page's own count, the tree's folder by default.
    bar->SetPanelText(1, duplicates >= 0 ? CountText(duplicates, tr("Dup. Files"))
                                         : CountText(selected->GetFileCount(), tr("Files")));
    bar->SetPanelText(2, QString());
}

QString TStateDisplays::SizeTotalText(const TSizeData& pTotal) const
{
    TGlobalOptionsHM* options = fHost.Options();
    TViewType viewType = fHost.CurrentViewType();
    if (TSizeObject::IsSizeChangeViewType(viewType))
        viewType = vt_Size;
    if (viewType == vt_Percent) {
        const TBaseDataHM* selected = fHost.SelectedElement();
        const double whole = selected ? double(selected->GetRealSize()) : 0.0;
        // The small addend prevents a division by zero when the selected element is empty or
        // missing. A total of 50 in a whole of 200 still gives 25 percent at any usual rounding.
        return TSizeData::FormatPercent(double(pTotal.Size) / (whole + 0.0001) * 100.0,
                                        options ? options->Decimals() : 1, iuAlways);
    }
    if (viewType == vt_Files)
        return CountText(pTotal.Files, tr("Files"));
    const TSizeFormat format = options ? options->SizeFormat() : TSizeFormat();
    try {
        return pTotal.GetFormattedString(viewType, format, 0, vt_Size);
    } catch (const Exception&) {
        // A view type that is no size of a total shows the size.
        return pTotal.GetFormattedString(vt_Size, format, 0, vt_Size);
    }
}

void TStateDisplays::ShowStatusText(const QString& pText)
{
    if (TMainStatusBar* bar = fHost.StatusBar())
        bar->SetPanelText(3, pText);
    UpdateSelectionStatus();
}

void TStateDisplays::ShowDatabaseInStatusBar(const QString& pDatabaseText)
{
    if (TMainStatusBar* bar = fHost.StatusBar()) {
        // The text is set before the layout, so the panels are arranged with the new text in
        // place.
        bar->SetPanelText(4, pDatabaseText);
        LayoutStatusPanels();
        bar->update();
    }
}

void TStateDisplays::LayoutStatusPanels()
{
    if (TMainStatusBar* bar = fHost.StatusBar())
        bar->LayoutPanels(fHost.FormWidth());
}

void TStateDisplays::ShowHint(const QString& pHint)
{
    TMainStatusBar* bar = fHost.StatusBar();
    if (!bar || QCoreApplication::closingDown() || fHost.ConnectionInterrupted())
        return;
    if (!pHint.isEmpty()) {
        QString text = pHint;
        // Keeps the hint on one line. Each break character becomes a space, so a CR LF pair inside
        // the text leaves two, and trimming removes only those at the ends.
        text.replace(u'\r', u' ').replace(u'\n', u' ');
        bar->SetPanelText(3, text.trimmed());
        return;
    }
    TCustomRootData* root = fHost.CurrentRoot();
    bar->SetPanelText(3, root ? root->GetClusterString() : QString());
}

void TStateDisplays::ClearStatusPanels()
{
    // Needed because UpdateStatusBar and UpdateSelectionStatus return early without a selected
    // element and would leave the old texts standing.
    if (TMainStatusBar* bar = fHost.StatusBar()) {
        bar->SetPanelText(0, QString());
        bar->SetPanelText(1, QString());
        bar->SetPanelText(3, QString());
    }
}
