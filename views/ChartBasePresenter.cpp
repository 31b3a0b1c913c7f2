/*
 * Keeps a chart control in step with the shown folder and the global options. Update either
 * reapplies the settings or hands a folder to UpdateChart, which empties the chart so that a
 * derived class can fill it through FillInEdit. ApplyZoom carries the zoom from the options to the
 * chart, ZoomChanged carries it back, and fUpdating keeps one from setting off the other. A
 * missing options instance is tolerated throughout.
 */
#include "ChartBasePresenter.h"

#include "DiskSpaceManagementController.h"
#include "GlobalOptionsHM.h"
#include "Exceptions.h"
#include "HierarchicalElement.h"
#include "Dialog.h"
#include "OptionObjects.h"

#include <QObject>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Forwards the chart's events to the presenter for as long as it lives; the
// presenter cuts the link when it goes, so a late event reaches nobody.
class TKovChartBasePresenter::TEventSink : public IChartControlEvent {
public:
    explicit TEventSink(TKovChartBasePresenter* pOwner) : fOwner(pOwner) {}
    void Click(IKovMouseEvent& evt) override
    {
        if (fOwner)
            fOwner->Click(evt);
    }
    void Hint(IKovHintEvent& evt) override
    {
        if (fOwner)
            fOwner->ChartHint(evt);
    }
    void Key(IKovKeyEvent& evt) override
    {
        if (fOwner)
            fOwner->ChartKey(evt);
    }
    void PropertyChanged() override
    {
        if (fOwner)
            fOwner->ZoomChanged();
    }
    TKovChartBasePresenter* fOwner;
};


TKovChartBasePresenter::TKovChartBasePresenter(IKovChartControl* pChart) : fChart(pChart)
{
    if (!pChart)
        throw EInvalidArgumentValue(QStringLiteral("You may not pass nil value for chart."));
    // The sink does not exist yet during this Reset, so nothing it raises can reach a presenter
    // whose derived part is still unbuilt.
    fChart->Reset();
    fEvents = std::make_shared<TEventSink>(this);
    ConnectEvents();
}

TKovChartBasePresenter::~TKovChartBasePresenter()
{
    // Only the sink is touched, not fChart, so this destructor also works when the chart was
    // destroyed first.
    fEvents->fOwner = nullptr;
}

void TKovChartBasePresenter::ConnectEvents()
{
    fChart->SetEvents(fEvents);
}

void TKovChartBasePresenter::Update(TUpdateActionLevel pUpdateLevel)
{
    if (pUpdateLevel == ualConfigChanged) {
        ApplyUserSettings();
        return;
    }
    // The controller's folder: a view filled while not on screen (an image
    // export) shows the selection too, not what it showed last.
    // Without a controller (a chart on its own) the last element again.
    IDiskSpaceManagementController* controller = TDiskSpaceManagementController::Instance();
    UpdateChart(controller ? controller->GetCurrentFolder() : fCurrent);
}

void TKovChartBasePresenter::StoreZoom()
{
    if (auto* options = TGlobalOptionsHM::Instance())
        options->SetChartZoom(fInternalZoom);
}

// The zoom is put back after the reset, not before it. A null folder is accepted and leads to
// empty titles.
void TKovChartBasePresenter::UpdateChart(IHierarchicalElement* pFolder)
{
    fCurrent = pFolder;
    fChart->Reset();
    fChart->SetZoom(fInternalZoom);
    StoreZoom();
}

void TKovChartBasePresenter::ApplyZoom()
{
    if (auto* options = TGlobalOptionsHM::Instance())
        fInternalZoom = options->ChartZoom();
    fChart->SetZoom(fInternalZoom);
}

void TKovChartBasePresenter::ApplyUserSettings()
{
    auto* options = TGlobalOptionsHM::Instance();
    if (options) {
        options->SetChartZoomMin(ZoomMin());
        options->SetChartZoomMax(ZoomMax());
        fChart->setOption(int(TChartOption::ThreeD), options->fChart3D);
        fChart->setOption(int(TChartOption::ShowLegend), options->fChartShowLegend);
        fChart->setOption(int(TChartOption::HorizontalGrid), options->fChartVerticalGrid);
        fChart->setOption(int(TChartOption::VerticalGrid), options->fChartHorizontalGrid);
    }
    fChart->setOption(int(TChartOption::Antialiasing), true);
    // While the flag is set, a change event caused by ApplyZoom returns early from ZoomChanged.
    // The catch block must clear it too, or later zoom changes would be ignored.
    fUpdating = true;
    try {
        ApplyZoom();
    } catch (...) {
        fUpdating = false;
        throw;
    }
    fUpdating = false;
    StoreZoom();
    const bool files = options && options->ViewType() == vt_Files;
    // The axis format holds one suffix for all labels, so the automatic unit has to become a fixed
    // one, suMega. File counts are whole numbers without a suffix.
    const TSizeUnit unit = options ? options->SizeUnit() : suAuto;
    fChart->SetAxisYFormat(files ? QStringLiteral("{#,##0}")
                                 : QStringLiteral("{#,##0.##}") + SizeUnitSuffix(unit == suAuto ? suMega : unit));
    if (options && options->fChartShowGradient)
        fChart->setBackground(-1, 0xFFC7DEF5LL);
    else
        fChart->setBackground(-1, -1);
}

// Takes over a zoom changed in the chart itself. With the base bounds of 35 and 200, a zoom of 250
// is set back to 200; an event raised by that SetZoom finds fUpdating set and stops, so there is
// no recursion.
void TKovChartBasePresenter::ZoomChanged()
{
    if (fUpdating)
        return;
    fUpdating = true;
    int zoom = fChart->GetZoom();
    // A zoom outside the bounds is put back to the nearest one.
    const int clamped = std::clamp(zoom, ZoomMin(), ZoomMax());
    if (clamped != zoom)
        fChart->SetZoom(clamped);
    fUpdating = false;
    fInternalZoom = fChart->GetZoom();
    StoreZoom();
}

QString TKovChartBasePresenter::GetChartTitleSuffix() const
{
    auto* options = TGlobalOptionsHM::Instance();
    return QStringLiteral("(%1)").arg(ShownViewTypeCaption(options ? options->ViewType() : vt_Size, false));
}

QString TKovChartBasePresenter::ElementTitle() const
{
    if (!fCurrent)
        return QString();
    QString path = fCurrent->IsRoot() ? fCurrent->GetFormattedString(vt_TitleOfScan) : QString();
    // A root without a title of its own is named by its path.
    if (path.isEmpty())
        path = fCurrent->GetFullPath();
    // Trailing slashes go, but a lone one stays: "/data/" becomes "/data", while "/" is kept.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString TKovChartBasePresenter::ChartTitle() const
{
    if (!fCurrent)
        return QString();
    return ElementTitle() + u'\n' + GetChartTitleSuffix();
}

// BeginEdit and EndEdit stay paired on failure: if pFill throws, the settings are skipped, EndEdit
// still runs and the exception goes on to the caller.
void TKovChartBasePresenter::FillInEdit(const std::function<void()>& pFill)
{
    // The settings go in with the values: the chart is drawn once, not once
    // for each setting (a chart of many values takes its time to draw).
    fChart->BeginEdit();
    try {
        pFill();
        ApplyUserSettings();
    } catch (...) {
        fChart->EndEdit();
        throw;
    }
    fChart->EndEdit();
}

// Only stSize reorders by value; with another sort type, or without options, the values keep the
// order they were added in.
void TKovChartBasePresenter::SortBySortType()
{
    auto* options = TGlobalOptionsHM::Instance();
    if (options && options->SortType() == stSize)
        fChart->Sort(int(TChartSortField::ByValue), int(TChartSortDirection::Descending));
    else
        fChart->Sort(int(TChartSortField::AsAdded), int(TChartSortDirection::Ascending));
}

bool TKovChartBasePresenter::Export(const TExportOptions& pExportOptions)
{
    // Width and height fall back separately: 1200 by 0 is exported as 1200 by 800 with the base
    // defaults.
    const int width = pExportOptions.ImageWidth > 0 ? pExportOptions.ImageWidth : GetDefaultExportWidth();
    const int height = pExportOptions.ImageHeight > 0 ? pExportOptions.ImageHeight : GetDefaultExportHeight();
    try {
        fChart->ExportWithResolution(pExportOptions.FilePath, width, height);
    } catch (const EOSError& e) {
        TDialog::ShowError(QStringLiteral("%1\n%2: %3").arg(e.Message(), QObject::tr("Path"), pExportOptions.FilePath));
        return false;
    }
    return QFileInfo::exists(pExportOptions.FilePath);
}

bool TKovChartBasePresenter::Print(bool pShowPrintDialog, bool)
{
    const QString title = ChartTitle();
    fChart->Print(title.section(u'\n', 0, 0), title.split(u'\n'), pShowPrintDialog);
    return true;
}

void TKovChartBasePresenter::PrintChart(const QStringList& pHeader)
{
    // For an empty list value(0) yields an empty string, where indexing would be out of range.
    fChart->Print(pHeader.value(0), pHeader, true);
}

bool TKovChartBasePresenter::CopyToClipboard()
{
    fChart->ExportToClipBoard();
    return true;
}

TFileFilter TKovChartBasePresenter::ExportFileType(const TExportOptions& pExportOptions)
{
    return pExportOptions.FileType == TFileFilter::ffUndefined ? TFileFilterUtils::GetFileType(pExportOptions.FilePath)
                                                               : pExportOptions.FileType;
}

bool TKovChartBasePresenter::WriteTextExport(const QString& pPath, TFileFilter pType, const TTextOfType& pText,
                                             bool pByteOrderMark)
{
    // The save dialog stores "append?" in the chosen type's medium.
    bool append = false;
    QString separator = QStringLiteral(",");
    if (auto* options = TGlobalOptionsHM::Instance(); options && options->fMedia) {
        const TMediaSettings& media = options->fMedia->GetSettingsForFileType(pType);
        append = media.fAppendtoExistingFiles;
        separator = media.GetListSeparator();
    }
    QFile file(pPath);
    if (!file.open(append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray bytes;
    // A new or truncated file has size 0 here and gets the mark; appending to a file with content
    // skips it, so no mark lands in the middle of the text.
    if (pByteOrderMark && file.size() == 0)
        bytes = QByteArrayLiteral("\xEF\xBB\xBF");
    bytes += pText(pType, separator).toUtf8();
    // QFile buffers its writes, so an error may show only at the flush. A short write, or -1 for a
    // failed one, differs from the size and gives false.
    return file.write(bytes) == bytes.size() && file.flush();
}
