/*
 * Draws a folder's files as a bar histogram by age or by size, offers the same rows as text or
 * CSV, and turns a click on a bar into search conditions. UpdateChart finds the folder, lets the
 * owner's callback load its distribution and hands the totals to FillHistogram, which draws the
 * bars and stores title, captions and labels for the exports. Click remembers the bar that was
 * hit, and ShowFilesOfFileAge later passes that class's conditions to the search callback. The
 * remembered index is only meaningful together with the class list and folder of the current
 * drawing, so UpdateChart resets it.
 */
#include "DistributionChartPresenter.h"

#include "ChartActions.h"
#include "DelimitedText.h"
#include "GlobalOptionsHM.h"
#include "Exceptions.h"
#include "FileFilters.h"
#include "FolderDataHM.h"
#include "HierarchicalElement.h"
#include "KOVEdit.h"
#include "OptionObjects.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

// Falls back to one decimal while no global options exist.
int ShareDecimals()
{
    auto* options = TGlobalOptionsHM::Instance();
    return options ? options->Decimals() : 1;
}

// "12.3 %" in the locale's number format.
QString Share(double pPart, double pWhole)
{
    // The whole must not be 0; callers test that first. A part of 25 in a whole of 200 gives 12.5,
    // shown with the configured number of decimals.
    return QLocale().toString(pPart * 100.0 / pWhole, 'f', ShareDecimals()) + QStringLiteral(" %");
}
} // namespace

THRMDistributionChartPresenter::THRMDistributionChartPresenter(IKovChartControl* pChart,
                                                               TDiskSpaceManagementViewType pChartType,
                                                               TFillDistributionEvent pOnQueryDistribution)
    : TKovChartBasePresenter(pChart), fChartType(pChartType), fOnQueryDistribution(std::move(pOnQueryDistribution))
{
    // Later code tests for one of the two types and takes the other for granted, so anything else
    // has to be refused here.
    if (pChartType != dvtAgeOfFiles && pChartType != dvtSizeOfFiles)
        throw EUnknownEnumException(QStringLiteral("TDiskSpaceManagementViewType"), int(pChartType));
}

int THRMDistributionChartPresenter::GetDefaultExportWidth() const
{
    const int classes = fClasses ? fClasses->GetCount() : 0;
    // Allows 100 for each class plus 100 for the rest, but at least 800: seven classes or fewer
    // give 800, ten give 1100. Before any classes are known the minimum applies.
    return std::max(800, 100 * classes + 100);
}

void THRMDistributionChartPresenter::ApplyUserSettings()
{
    // The base settings go first so that the fixed look of the histogram below overrides them.
    TKovChartBasePresenter::ApplyUserSettings();
    if (IBarChart* bar = fChart->BarChart()) {
        bar->SetOrientation(TBarOrientation::Vertical);
        bar->SetStyle(TBarStyle::Gradient);
    }
    fChart->setOption(int(TChartOption::HorizontalGrid), false);
    fChart->setOption(int(TChartOption::ShowLegend), false);
}

void THRMDistributionChartPresenter::UpdateChart(IHierarchicalElement* pFolder)
{
    fChart->Reset();
    ConnectEvents();
    // Cleared ahead of the early returns, so a folder without files leaves nothing of the previous
    // one to copy or export.
    fRows.clear();
    fTitle.clear();
    fCurrent = pFolder;
    fLastClickedIndex = -1;
    // The distribution of a files node is its folder's.
    auto* folder = dynamic_cast<TFolderDataHM*>(pFolder);
    if (!folder && pFolder)
        folder = dynamic_cast<TFolderDataHM*>(pFolder->GetParentElement());
    if (!folder || folder->GetFormattedValue(vt_Files, TSizeFormat::Plain) == 0)
        return;
    // The callback can lead back into this method. A nested call raises the counter, so the outer
    // call sees a different number afterwards and leaves the newer drawing alone.
    const quint64 update = ++fUpdates;
    if (fOnQueryDistribution)
        fOnQueryDistribution(pFolder);
    if (update != fUpdates)
        return;
    // Fetched only after the callback, which may have just loaded it.
    TFileAgeDistribution* distribution =
        fChartType == dvtAgeOfFiles ? folder->GetFileAgeDistribution() : folder->GetSizeDistribution();
    if (!distribution)
        return;
    fClasses = distribution->FileAges();
    auto* options = TGlobalOptionsHM::Instance();
    const TViewType viewType = options ? options->ViewType() : vt_Size;
    // View types other than files and size count as allocated, matching the choice of bytes in
    // FillHistogram.
    const TViewType sizeType = viewType == vt_Files ? vt_Files : viewType == vt_Size ? vt_Size : vt_Alloc;
    const QString caption =
        fChartType == dvtAgeOfFiles
            ? QObject::tr("Age of Files: \"%1\"").arg(ShownViewTypeCaption(fDateColumn, false))
            : QObject::tr("Size of Files: \"%1\"").arg(ShownViewTypeCaption(fSizeColumn, false));
    // Only the first line of the base title is kept; the second line names the date or size column
    // the classes are based on.
    const QString title = ChartTitle().section(u'\n', 0, 0) + u'\n' + caption;
    const auto total = [&](TViewType pType) {
        return qint64(folder->GetFormattedValue(pType, TSizeFormat::Plain));
    };
    // The file view never reads the size total, so 0 is passed for it.
    FillHistogram(title, *distribution, total(vt_Files), sizeType == vt_Files ? 0 : total(sizeType), viewType);
}

void THRMDistributionChartPresenter::FillHistogram(const QString& pTitle, TFileAgeDistribution& pDistribution,
                                                   qint64 pFolderFiles, qint64 pFolderSize, TViewType pViewType)
{
    fTitle = pTitle;
    fRows.clear();
    // Taken from the distribution itself, so labels and later drill-down conditions match the bars
    // even when this method is called directly.
    fClasses = pDistribution.FileAges();
    fChart->SetTitle(pTitle);
    fChart->SetZoom(fInternalZoom);
    const TSizeUnit optionUnit = TGlobalOptionsHM::Instance() ? TGlobalOptionsHM::Instance()->SizeUnit() : suAuto;
    const TSizeFormat textFormat = TGlobalOptionsHM::Instance() ? TGlobalOptionsHM::Instance()->SizeFormat() : TSizeFormat::Default;
    // Bar heights need one common unit, so the automatic setting becomes a fixed one here. The
    // label texts still follow the user's own format.
    const TSizeFormat valueFormat(optionUnit == suAuto ? suMega : optionUnit);
    fChart->BeginEdit();
    try {
        fChart->SetSeriesOption(int(TSeriesOption::ColorEachPoint), true);
        fChart->SetAxisXFormat(QString::fromLatin1(ChartKeywordLegendText));
        for (int i = 0; i < pDistribution.Count(); ++i) {
            const TBasicSizeData& data = pDistribution.GetFileAge(i);
            const QString caption = fClasses->GetLabel(i);
            QString label;
            double value = 0;
            if (pViewType == vt_Files) {
                label = QLocale().toString(qint64(data.Files)) + u' ' + QObject::tr("Files");
                if (pFolderFiles != 0)
                    label += u'\n' + Share(data.Files, pFolderFiles);
                value = data.Files;
            } else {
                const qint64 bytes = pViewType == vt_Size ? data.Size : data.Allocated;
                label = textFormat.Format(bytes);
                // A folder whose files are all empty has no share to give.
                if (pFolderSize != 0)
                    label += u'\n' + Share(bytes, pFolderSize);
                value = valueFormat.FormatValue(bytes);
            }
            fChart->AddValueWithLabel(i, value, caption, ChartColorAuto, label);
            fRows.append({caption, label});
        }
    } catch (...) {
        // Ends the edit begun above before the exception travels on, so the chart is not left in
        // editing state.
        fChart->EndEdit();
        throw;
    }
    fChart->EndEdit();
    fChart->setOption(int(TChartOption::ShowCategoryAxis), true);
    StoreZoom();
    ApplyUserSettings();
}

QString THRMDistributionChartPresenter::AsText() const
{
    if (fRows.isEmpty())
        return QString();
    // Title and labels keep the line feeds they have on the chart, and each row closes with a tab
    // before its line end.
    QString text = fTitle + QStringLiteral("\r\n");
    for (const auto& [caption, label] : fRows)
        text += caption + u'\t' + label + QStringLiteral("\t\r\n");
    return text;
}

QString THRMDistributionChartPresenter::AsCsv(const QString& pSeparator) const
{
    if (fRows.isEmpty())
        return QString();
    // A title or label holding the separator, a quote or a line break stays
    // one field: a reader gets one row per class.
    QString text = DelimitedField(fTitle, pSeparator) + QStringLiteral("\r\n");
    for (const auto& [caption, label] : fRows)
        text += DelimitedField(caption, pSeparator) + pSeparator + DelimitedField(label, pSeparator) +
                QStringLiteral("\r\n");
    return text;
}

void THRMDistributionChartPresenter::CopyTextToClipboard() const
{
    SetClipboardTextWithRetry(QApplication::clipboard(), AsText());
}

bool THRMDistributionChartPresenter::Export(const TExportOptions& pExportOptions)
{
    const TFileFilter type = ExportFileType(pExportOptions);
    // A failed image is a failure, also where an older file of that name stays.
    if (type != TFileFilter::ffText && type != TFileFilter::ffCsv)
        return TKovChartBasePresenter::Export(pExportOptions);
    // The writer calls back with the file type and separator; plain text ignores the separator
    // because its columns are split by tabs.
    return WriteTextExport(
        pExportOptions.FilePath, type,
        [this](TFileFilter pType, const QString& pSeparator) {
            return pType == TFileFilter::ffText ? AsText() : AsCsv(pSeparator);
        },
        false);
}

QVector<TDistributionCondition> THRMDistributionChartPresenter::ClassConditions(int pClass) const
{
    QVector<TDistributionCondition> conditions;
    // An unknown class yields an empty list, which is also what a size distribution with a single
    // class gives, as it has no border on either side.
    if (!fClasses || pClass < 0 || pClass >= fClasses->GetCount())
        return conditions;
    // With size borders 100 and 200 and a third, open class, class 0 asks for at most 100, class 1
    // for above 100 and at most 200, class 2 for above 200. Neighbours share a border with
    // opposite comparisons, so no size falls into two classes or between them.
    if (fChartType == dvtSizeOfFiles) {
        // The bar counts sizes above the border before it and at most its
        // own; the last class has no upper border.
        if (pClass > 0)
            conditions.append({fSizeColumn, soHigher, double(fClasses->GetItem(pClass - 1))});
        if (pClass < fClasses->GetCount() - 1)
            conditions.append({fSizeColumn, soLowerEqual, double(fClasses->GetItem(pClass))});
    } else {
        // The bar counts dates before the younger class's border and from
        // its own border on (the oldest class has no lower border): a file
        // changed during the day before a border is listed as it is counted.
        if (pClass > 0)
            conditions.append({fDateColumn, soLower, fClasses->FileAgeFromNow(pClass - 1)});
        // Class 0 keeps its own border even when it is the only class. With three classes, class 1
        // gets both borders and class 2 just the upper one from class 1.
        if (pClass == 0 || pClass < fClasses->GetCount() - 1)
            conditions.append({fDateColumn, soHigherEqual, fClasses->FileAgeFromNow(pClass)});
    }
    return conditions;
}

void THRMDistributionChartPresenter::ShowFilesOfFileAge(QObject* pSender)
{
    // "Show Files" and a double click (the menu's default item) ask for the
    // class's files, "Limit to this Distribution" for the limit alone. The
    // option tells the window which of the two asks came from "Show Files".
    const bool showAll = qobject_cast<TChartLimitDistributionAction*>(pSender) == nullptr;
    if (fLastClickedIndex < 0 || !fOnSearch)
        return;
    // Set before the search starts, so the receiver can already read it. A double click passes no
    // sender and therefore stores false, although it also lists the files.
    if (auto* options = TGlobalOptionsHM::Instance())
        options->fShowAllFilesOfDistribution = qobject_cast<TChartShowFilesOfFileAgeAction*>(pSender) != nullptr;
    // Passes the element UpdateChart was given, which can be a files node rather than the folder
    // whose distribution was drawn.
    fOnSearch(fCurrent, ClassConditions(fLastClickedIndex), showAll);
}

void THRMDistributionChartPresenter::Click(IKovMouseEvent& pEvent)
{
    // Stored before the menu opens, because popup returns at once and the chosen action reads the
    // index later. A click beside the bars stores -1, which disables the drill-down.
    fLastClickedIndex = pEvent.ValueHit ? pEvent.Index : -1;
    if (pEvent.Button == TChartMouseButton::Right) {
        QMenu* menu = fChart->GetPopupMenu();
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (!qobject_cast<TChartLimitDistributionAction*>(action) &&
                !qobject_cast<TChartShowFilesOfFileAgeAction*>(action))
                continue;
            // Both drill-down actions need a bar; other menu entries are left as they are.
            action->setEnabled(pEvent.ValueHit);
            // Bound anew on every opening: the chart may have changed hands.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            // Without the disconnect above, each opening would add another connection and one
            // choice would start several searches.
            QObject::connect(action, &QAction::triggered, action, [this, action] { ShowFilesOfFileAge(action); });
        }
        menu->popup(fChart->ClientToScreen(pEvent.Position));
        return;
    }
    if (pEvent.DoubleClick && fLastClickedIndex != -1)
        ShowFilesOfFileAge(nullptr);
}
