/*
 * Keeps a treemap control in step with the shared options and sends its picture to file, clipboard
 * or printer. Zoom travels both ways: ApplyUserSettings takes it from the options to the control,
 * ZoomChanged takes the user's change back, and fUpdating keeps one direction from setting off the
 * other. UpdateChart is the path for a new element: it stores the zoom, marks the drawn map as
 * stale and applies the options again. Printing builds header lines by fixed position, which
 * DrawPage then places by index.
 */
#include "TreeMapChartBasePresenter.h"

#include "ChartColorConversion.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "DiskSpaceManagementController.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "HierarchicalElement.h"
#include "PrinterHelpers.h"
#include "TreemapChart.h"
#include "Version.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

TTreeMapChartBasePresenter::TTreeMapChartBasePresenter(TCustomTreemapChart* pChart) : fChart(pChart)
{
    if (!pChart)
        throw EInvalidArgumentValue(QStringLiteral("You may pass Presenter and TreeMap as Parameters"));
    // A virtual call in a constructor reaches this class's version only, so a subclass has to wire
    // its own events in its own constructor.
    WireEvents();
}

TTreeMapChartBasePresenter::~TTreeMapChartBasePresenter()
{
    // The lambdas capture this and were connected without a context object, so Qt does not cut
    // them when the presenter goes. Left connected, the control would call into a destroyed
    // presenter.
    for (const QMetaObject::Connection& connection : std::as_const(fConnections))
        QObject::disconnect(connection);
}

void TTreeMapChartBasePresenter::WireEvents()
{
    fConnections << QObject::connect(fChart, &TCustomTreemapChart::Zoomed, [this] { ZoomChanged(); });
    fConnections << QObject::connect(fChart, &TCustomTreemapChart::MouseDown,
                                     [this](Qt::MouseButton pButton, Qt::KeyboardModifiers, QPoint pPoint) {
                                         MouseDown(pButton, pPoint);
                                     });
}

void TTreeMapChartBasePresenter::Update(TUpdateActionLevel pUpdateLevel)
{
    // A changed option alters style and zoom only, so the element stays and the current zoom is
    // not stored over the new setting.
    if (pUpdateLevel == ualConfigChanged) {
        ApplyUserSettings();
        return;
    }
    IDiskSpaceManagementController* controller = TDiskSpaceManagementController::Instance();
    UpdateChart(controller ? controller->GetCurrentFolder() : fCurrent);
}

void TTreeMapChartBasePresenter::StoreZoom()
{
    if (auto* options = TGlobalOptionsHM::Instance())
        options->SetChartZoom(fInternalZoom);
}

void TTreeMapChartBasePresenter::UpdateChart(IHierarchicalElement* pFolder)
{
    // Must come before ApplyUserSettings, which overwrites fInternalZoom with the zoom found in
    // the options.
    StoreZoom();
    fCurrent = pFolder;
    fChart->SetCacheInvalid(true);
    ApplyUserSettings();
}

void TTreeMapChartBasePresenter::ApplyUserSettings()
{
    auto* options = TGlobalOptionsHM::Instance();
    if (!options)
        return;
    // The bounds are virtual and the options object is shared, so this presenter's own bounds go
    // in before the zoom is read.
    options->SetChartZoomMin(ZoomMin());
    options->SetChartZoomMax(ZoomMax());
    fInternalZoom = options->ChartZoom();
    if (options->fChartTreeMap3D) {
        fChart->SetPaintAlgorithm(paCushion);
        fChart->SetMinimumSize(0);
    } else {
        fChart->SetPaintAlgorithm(paBevelStyle);
        fChart->SetMinimumSize(options->fTreeMapMin2DSize);
    }
    fChart->SetLegend(options->fChartShowLegend);
    if (fChart->ZoomFactor() != options->ChartZoom()) {
        // The flag makes ZoomChanged return at once; otherwise a zoom that came from the options
        // would be handled as a user's change and stored again.
        fUpdating = true;
        fChart->SetZoomFactor(options->ChartZoom());
        fUpdating = false;
    }
}

void TTreeMapChartBasePresenter::ZoomChanged()
{
    if (fUpdating)
        return;
    fUpdating = true;
    const int zoom = fChart->ZoomFactor();
    // A zoom outside the bounds is put back to the nearest one.
    const int clamped = std::clamp(zoom, ZoomMin(), ZoomMax());
    // With the default bounds 250 becomes 200 and 80 becomes 100. A Zoomed signal raised by this
    // correction is ignored because fUpdating is set.
    if (clamped != zoom)
        fChart->SetZoomFactor(clamped);
    fUpdating = false;
    // Read back from the control, so what is stored is the zoom it really took.
    fInternalZoom = fChart->ZoomFactor();
    StoreZoom();
}

void TTreeMapChartBasePresenter::MouseDown(Qt::MouseButton pButton, QPoint pPoint)
{
    if (pButton == Qt::LeftButton && fColorizeColor.isValid()) {
        // The colour goes to the whole level under the pointer, not to one item. A negative level
        // means nothing was hit, yet the pending colour is still used up.
        const int layer = fChart->GetLayerByPosition(pPoint);
        if (layer >= 0) {
            fChart->SetColors(layer, ColorToBgr(fColorizeColor));
            fChart->SetCacheInvalid(true);
        }
    }
    // A right click only cancels the pending colour; any click uses it up.
    fColorizeColor = QColor();
}

bool TTreeMapChartBasePresenter::CopyToClipboard()
{
    fChart->CopyToClipboardBitmap();
    return true;
}

bool TTreeMapChartBasePresenter::Export(const TExportOptions& pExportOptions)
{
    UpdateChart(fCurrent);
    int width = pExportOptions.ImageWidth;
    int height = pExportOptions.ImageHeight;
    auto* options = TGlobalOptionsHM::Instance();
    // Only a size of -1 is replaced: a control 640 wide exports at 1024, one 1600 wide at 1600. In
    // normal use -1 is handed on to SaveToFile as it is.
    if (options && options->StartedAsAutomationServer()) {
        if (width == -1)
            width = std::max(fChart->width(), 1024);
        if (height == -1)
            height = std::max(fChart->height(), 768);
    }
    try {
        fChart->SaveToFile(pExportOptions.FilePath, width, height);
    } catch (const EOSError& e) {
        TDialog::ShowError(QStringLiteral("%1\n%2: %3").arg(e.Message(), QObject::tr("Path"), pExportOptions.FilePath));
        return false;
    }
    return true;
}

QStringList TTreeMapChartBasePresenter::PrintHeader(IHierarchicalElement* pElement) const
{
    IHierarchicalElement* element = pElement ? pElement : fCurrent;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    QStringList header;
    header << QApplication::applicationName() + QStringLiteral(" - ") +
                  locale.toString(now.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
                  locale.toString(now.time(), QLocale::ShortFormat);
    header << QStringLiteral("V ") + TVersion::GetFileInfo(fiProductVersion);
    // An element of another kind, or none, gives a null node and so no root; the lines below then
    // fall back to the plain path or to empty text.
    auto* node = dynamic_cast<TBaseDataHM*>(element);
    TCustomRootData* root = node ? node->GetRoot() : nullptr;
    if (element && element->GetParentElement())
        header << element->GetFullPath();
    else if (root)
        header << root->GetTitleString({itPath, itScanSettings, itLimitToUserExtension});
    else
        header << (element ? element->GetFullPath() : QString());
    // Empty text still takes its place, so the header has five lines in every case and DrawPage
    // finds each at its index.
    header << (root ? root->GetTitleString({itDriveInfo}) : QString());
    header << QString();
    return header;
}

bool TTreeMapChartBasePresenter::Print(bool pShowPrintDialog, bool)
{
    return PrintPage(PrintHeader(), pShowPrintDialog);
}

void TTreeMapChartBasePresenter::PrintChart(const QStringList& pHeader)
{
    PrintPage(pHeader, true);
}

// An empty header is allowed: value(0) then gives an empty job name, and the page is printed
// without header lines.
bool TTreeMapChartBasePresenter::PrintPage(const QStringList& pHeader, bool pShowPrintDialog)
{
    // The map tells its levels apart by colour: printed in colour unless
    // the dialog says otherwise.
    TKovPrinter::Printer().setColorMode(QPrinter::Color);
    if (pShowPrintDialog) {
        QPrintDialog dialog(&TKovPrinter::Printer(), fChart);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // A job's name is one line.
    if (!TKovPrinter::StartPrintJob(pHeader.value(0).simplified()))
        return false;
    try {
        DrawPage(TKovPrinter::Painter(), pHeader, 1);
    } catch (const EOSError& e) {
        // The job is ended before the message appears, so it does not stay open while the user
        // reads.
        TKovPrinter::EndPrintJob();
        TDialog::ShowError(e.Message());
        return false;
    }
    return TKovPrinter::EndPrintJob();
}

void TTreeMapChartBasePresenter::DrawPage(QPainter& pPainter, const QStringList& pHeader, int pPageNumber)
{
    // Lengths below are tenths of a millimetre from the top left of the
    // printable area.
    const double unit = pPainter.device()->logicalDpiY() / 254.0;
    const int width = pPainter.device()->width();
    const int height = pPainter.device()->height();
    // At 254 dpi one tenth of a millimetre is one pixel; at 600 dpi it is about 2.36, so a 58
    // tenths font gets 137 pixels. The floor of 1 is needed because Qt rejects a pixel size of 0.
    auto font = [&](int pTenths, bool pBold) {
        QFont f(QStringLiteral("Sans Serif"));
        f.setPixelSize(std::max(1, int(pTenths * unit)));
        f.setBold(pBold);
        return f;
    };
    auto line = [&](const QString& pText, int pTop, int pTenths, bool pBold, bool pCentred) {
        pPainter.setFont(font(pTenths, pBold));
        // The box takes its height from the font set just above, so the two steps cannot be
        // swapped.
        const QRect box(0, int(pTop * unit), width, pPainter.fontMetrics().height());
        pPainter.drawText(box, (pCentred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop, pText);
    };
    pPainter.save();
    if (pHeader.size() >= 2) {
        line(pHeader[0].isEmpty() ? QObject::tr("Treemap") : pHeader[0], 0, 58, true, true);
        line(pHeader[1], 70, 24, true, true);
        if (pHeader.size() > 2)
            line(pHeader[2], 100, 50, false, true);
        if (pHeader.size() > 3)
            line(pHeader[3], 190, 34, true, false);
        if (pHeader.size() > 4)
            line(pHeader[4], 250, 34, false, false);
    }
    // The map's place is a share of the page, not a length: on 2000 by 3000 pixels it runs from
    // (100, 600) to (1900, 2700), both corners included.
    const QRect map(QPoint(width / 20, height / 5), QPoint(width - width / 20, height - height / 10));
    fChart->PrintPartial(pPainter, map);
    // The footer stands in the last 5 mm of the printable area.
    pPainter.setFont(font(34, false));
    const int footerHeight = pPainter.fontMetrics().height();
    // Half the text height is taken off to centre the line on that mark: at 254 dpi, with a height
    // of 2870 and text 40 high, the box starts at 2800.
    pPainter.drawText(QRect(0, height - int(50 * unit) - footerHeight / 2, width, footerHeight), Qt::AlignHCenter,
                      QObject::tr("Page ") + QString::number(pPageNumber));
    // Gives the caller's painter back its own font and state.
    pPainter.restore();
}
