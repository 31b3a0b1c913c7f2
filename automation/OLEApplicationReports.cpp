// The members that write the shown root as workbook, PDF, printed report or
// chart image. Each checks every name and need before it writes, and a
// failed write leaves no file behind.
#include "OLEApplication.h"

#include "AutomationViewNames.h"
#include "ChartWorkbook.h"
#include "CustomRootData.h"
#include "ExcelExport.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "HarrowmereOLEException.h"
#include "MainForm.h"
#include "OptionObjects.h"
#include "PrinterExport.h"
#include "PrinterHelpers.h"
#include "ReportPrinter.h"
#include "SystemUtils.h"
#include "ViewContracts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace AutomationViewNames;

namespace {

// The folder of the file must exist: a report goes nowhere else.
void RequireFolder(const QString& pFile)
{
    // absolutePath resolves a relative name against the current directory, so "report.xlsx" asks
    // for the process's working folder. isDir is false for a missing path and also for one that
    // names a file; both end with error 3.
    const QString folder = QFileInfo(pFile).absolutePath();
    if (!QFileInfo(folder).isDir())
        TAutomationObject::Fail(
            3, QStringLiteral("The folder \"%1\" of the export file does not exist.").arg(folder));
}

} // namespace

// Stores the client's choices in the shared options, under one medium: cmExcel for ExcelExport,
// cmPrinter for both PDFExport and Print. The old values are not put back here, so they stay in
// force for that medium after the export has ended.
void TOLEApplication::ApplyExportFlags(TMediaType pMedium, bool pFullBranch, bool pHeader, bool pUnit) const
{
    TGlobalOptionsHM& options = Options();
    if (!options.fMedia)
        return;
    TMediaSettings& settings = options.fMedia->Settings(pMedium);
    settings.SetExportFullBranch(pFullBranch);
    settings.fIncludeHeader = pHeader;
    settings.fIncludeUnits = pUnit;
}

void TOLEApplication::ExcelExport(const QString& ExportPath, const QString& SheetName, bool ExportFullBranch,
                                  bool IncludeHeader, bool IncludeUnit, bool AppendToSheet)
{
    Guard([&] {
        // Without a path the workbook of the last Excel export is written again.
        TGlobalOptionsHM& options = Options();
        // The form itself is not used. If this call fails, the remembered path and the media
        // settings are still untouched.
        ShownForm();
        const QString file = ExportFile(ExportPath.isEmpty() ? options.fDefaultExcelExportFile : ExportPath);
        RequireFolder(file);
        // Remembered after the folder check and before the write: a path into a missing folder
        // does not replace the old default, while a path whose write fails later does.
        options.fDefaultExcelExportFile = file;
        ApplyExportFlags(cmExcel, ExportFullBranch, IncludeHeader, IncludeUnit);
        TExcelExport exporter(TSystem::ExpandEnvironmentStrings(SheetName));
        // AppendToSheet goes into a settings object local to this call and handed to this
        // exporter, whereas the three other flags went to the shared options through
        // ApplyExportFlags.
        TMediaSettings settings(exporter.MediaSettings(), nullptr);
        settings.fAppendtoExistingFiles = AppendToSheet;
        exporter.SetMediaSettings(settings);
        WriteReport(exporter, ShownElement(), file, ExportFullBranch);
    });
}

// Works in two passes over the views: the first checks them, the second writes them into a hidden
// partial file that is renamed to the target at the end. For the names A, B, C the sheets are
// written C, B, A. A view that is neither a chart nor a list export is written as the directory
// tree.
void TOLEApplication::ExcelReport(const QString& ExportPath, const QString& ExportTypes, bool IncludeHeader)
{
    Guard([&] {
        // Every name and every view is checked before anything is written.
        QList<TDiskSpaceManagementViewType> views;
        for (const QString& part : NameParts(ExportTypes)) {
            TDiskSpaceManagementViewType view;
            if (!ViewOfName(part, view))
                Fail(87,
                     QStringLiteral("Unknown List Type: %1 (Expected Types are: \"scantree\", \"scanslist\", "
                                    "\"piechart\", \"barchart\", \"treemap\", \"historychart\", "
                                    "\"detailslist\", \"extensionslist\", \"userslist\", \"topfileslist\", "
                                    "\"dupfileslist\", \"ageoffileschart\", \"sizeoffileschart\")")
                         .arg(part));
            views << view;
        }
        if (views.isEmpty())
            Fail(87, QStringLiteral("No report type has been passed: ExportTypes is empty."));
        for (const TDiskSpaceManagementViewType view : views) {
            // The presenter is not kept; the writing loop asks for it again. A failure at this
            // point comes before the partial file exists.
            if (IsChart(view))
                ChartPresenter(view, QStringLiteral("ExcelReport"));
            else if (IsListExportView(view) && !ListOfView(view))
                Lacks(NameOfView(view), QStringLiteral("ExcelReport"));
        }
        // Unlike ExcelExport, no remembered path stands in for an empty one, and the path used
        // here is not remembered.
        const QString file = ExportFile(ExportPath);
        RequireFolder(file);
        // Written beside the old workbook, which the new one replaces only
        // once it is whole.
        const QFileInfo target(file);
        // For "/data/report.xlsx" in process 4711 this gives
        // "/data/.report.xlsx.4711.partial.xlsx". The process ID keeps two running instances from
        // writing the same partial file, and the shared folder lets the final rename work without
        // copying.
        const QString partial = target.dir().filePath(QStringLiteral(".%1.%2.partial.xlsx")
                                                          .arg(target.fileName())
                                                          .arg(QCoreApplication::applicationPid()));
        // Clears a leftover of the same name, so that the first view written starts a new
        // workbook.
        QFile::remove(partial);
        try {
            // From the last view to the first, each new sheet in front: the
            // sheets follow the order of the names.
            for (int i = int(views.size()) - 1; i >= 0; --i) {
                if (IsChart(views[i])) {
                    const IPresenterPtr presenter = ChartPresenter(views[i], QStringLiteral("ExcelReport"));
                    // The writer reports its failure in this text; Fail turns it into an
                    // exception, and the handlers below then remove the partial file.
                    QString error;
                    if (!SaveChartsToWorkbook(partial,
                                              {{GetDiskSpaceViewTypeCaption(views[i]),
                                                &FilledChart(views[i], *presenter)}},
                                              -1, -1, QCoreApplication::applicationName(), error))
                        Fail(0, error);
                    continue;
                }
                // A list's sheet is named by its plain title.
                if (IsListExportView(views[i])) {
                    ExportList(views[i], partial, true, false, false, IncludeHeader);
                    continue;
                }
                TExcelExport exporter(QStringLiteral("Directory tree"));
                TMediaSettings settings(exporter.MediaSettings(), nullptr);
                settings.fAppendtoExistingFiles = false;
                exporter.SetMediaSettings(settings);
                WriteReport(exporter, ShownElement(), partial, settings.ExportFullBranch());
            }
        } catch (const EOleException& e) {
            // The client hears of the file it named, not of the hidden one.
            QFile::remove(partial);
            Fail(e.ErrorCode(), QString(e.Message()).replace(partial, file));
        } catch (...) {
            QFile::remove(partial);
            throw;
        }
        // Both names lie in one folder, so the rename replaces an existing workbook in a single
        // step. If it fails, the old workbook is still there and the partial file is removed. The
        // C function takes bytes in the local file name encoding, hence encodeName.
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(file).constData()) != 0) {
            QFile::remove(partial);
            Fail(0, QStringLiteral("Error while exporting to file \"%1\".").arg(file));
        }
    });
}

void TOLEApplication::PDFExport(const QString& ExportPath, bool ExportFullBranch, bool IncludeHeader,
                                bool IncludeUnit)
{
    Guard([&] {
        const QString file = ExportFile(ExportPath);
        RequireFolder(file);
        ApplyExportFlags(cmPrinter, ExportFullBranch, IncludeHeader, IncludeUnit);
        if (!THRMPrinterExport::SaveTreeReportAsPDF(ShownElement(), ShownForm().CurrentRoot(), file))
            Fail(0, QStringLiteral("Error while exporting to file \"%1\".").arg(file));
    });
}

void TOLEApplication::Print(bool ExportFullBranch, bool IncludeHeader, bool IncludeUnit)
{
    Guard([&] {
        TBaseDataHM* element = ShownElement();
        QString printer;
        TKovPrinter::GetDefaultPrinterName(printer);
        // Element and printer are both settled before ApplyExportFlags, so a call without a
        // default printer leaves the shared settings as they were.
        if (printer.isEmpty())
            Fail(0, QStringLiteral("There is no default printer currently selected."));
        ApplyExportFlags(cmPrinter, ExportFullBranch, IncludeHeader, IncludeUnit);
        if (!ShownForm().PrintCurrentRootSilent(element))
            Fail(0, QStringLiteral("The report could not be printed on \"%1\".").arg(printer));
    });
}

// Passes -1 for width and height, as ExcelReport does for its chart sheets; ChartExportEx hands on
// the client's own sizes.
void TOLEApplication::ChartExport(const QString& ExportPath, const QString& ChartType)
{
    Guard([&] { ExportCharts(ExportPath, ChartType, -1, -1); });
}

void TOLEApplication::ChartExportEx(const QString& ExportPath, const QString& ChartType, int Width,
                                    int Height)
{
    Guard([&] { ExportCharts(ExportPath, ChartType, Width, Height); });
}

// Does the work of ChartExport and ChartExportEx inside their Guard. The checks run from chart
// type and presenter to path, file format and folder; the chart is filled after the last of them,
// so a refused call does not reach the export.
void TOLEApplication::ExportCharts(const QString& pExportPath, const QString& pChartType, int pWidth,
                                   int pHeight)
{
    const QList<TDiskSpaceManagementViewType> views = ChartViews(pChartType);
    if (views.isEmpty())
        Fail(87, UnknownChartType);
    // One file holds one image: a second chart would overwrite the first.
    if (views.size() > 1)
        Fail(87, QStringLiteral("Only one chart can be written to the file \"%1\" (ChartType = \"%2\").")
                     .arg(pExportPath, pChartType));
    const TDiskSpaceManagementViewType view = views.first();
    const IPresenterPtr presenter = ChartPresenter(view, QStringLiteral("ChartExport"));
    ShownForm();
    if (pExportPath.isEmpty())
        Fail(87, QStringLiteral("No export path has been passed."));
    // Lower case for the comparison, so "Plot.PNG" passes as png, while the error message quotes
    // the suffix as the client wrote it. The suffix is the text after the last dot; a name without
    // one has an empty suffix and is refused.
    const QString extension = QFileInfo(pExportPath).suffix().toLower();
    static const QStringList images = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("png"),
                                       QStringLiteral("jpeg"), QStringLiteral("gif")};
    static const QStringList texts = {QStringLiteral("txt"), QStringLiteral("csv")};
    // Text output is open to these three charts: "ages.csv" is accepted for dvtAgeOfFiles, while
    // the same name with another chart ends with error 123.
    const bool textChart = view == dvtAgeOfFiles || view == dvtHistory || view == dvtSizeOfFiles;
    if (!images.contains(extension) && !(textChart && texts.contains(extension)))
        Fail(123, QStringLiteral("Not supported image file format \"%1\" in file name \"%2\".")
                      .arg(QFileInfo(pExportPath).suffix().isEmpty()
                               ? QString()
                               : QLatin1Char('.') + QFileInfo(pExportPath).suffix(),
                           pExportPath));
    const QString file = ExportFile(pExportPath);
    RequireFolder(file);
    if (!FilledChart(view, *presenter).Export(TExportOptions::Create(file, TFileFilter::ffUndefined, pWidth, pHeight)))
        Fail(0, QStringLiteral("Error while exporting chart to file \"%1\".").arg(file));
}
