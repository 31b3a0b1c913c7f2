/*
 * Adds charts as picture sheets to a workbook object and saves it at the end. SaveChartsToWorkbook
 * gets the workbook, then for each chart exports a temporary JPEG, adds a sheet and places the
 * picture on it. A failure returns at once with a message built by SaveError, so WriteSecure is
 * reached only when every chart succeeded.
 */
#include "ChartWorkbook.h"

#include "Exceptions.h"
#include "KOVXLSReadWrite.h"
#include "Path.h"

#include <QTemporaryFile>

namespace {

QString SaveError(const QString& pFileName, const QString& pReason)
{
    return QStringLiteral("An error occurred while saving file \"%1\".").arg(pFileName) + QStringLiteral("\r\n") +
           pReason;
}

} // namespace

bool SaveChartsToWorkbook(const QString& pFileName, const QList<TChartSheet>& pCharts, int pWidth, int pHeight,
                          const QString& pAuthor, QString& pError)
{
    QString reason;
    std::unique_ptr<TKOVXLSReadWrite> workbook = TKOVXLSReadWrite::CreateForFile(pFileName, pAuthor, reason);
    if (!workbook) {
        pError = SaveError(pFileName, reason);
        return false;
    }
    int index = 0;
    for (const TChartSheet& chart : pCharts) {
        if (!chart.Chart) {
            pError = SaveError(pFileName, QStringLiteral("The chart \"%1\" does not exist.").arg(chart.Caption));
            return false;
        }
        // Private folder, unique name: nobody else reads or replaces the
        // image between writing and placing it; it goes when placed.
        QTemporaryFile image(TPath::GetTempPath() + QStringLiteral("chart-XXXXXX.jpg"));
        if (!image.open()) {
            pError = SaveError(pFileName, image.errorString());
            return false;
        }
        // Opening created the file and fixed its name; it is closed so that the export can write
        // to that name. The object still owns the file and removes it at the end of the pass,
        // early returns included.
        image.close();
        if (!chart.Chart->Export(TExportOptions::Create(image.fileName(), TFileFilter::ffJpeg, pWidth, pHeight))) {
            pError = SaveError(pFileName,
                               QStringLiteral("The image of the chart \"%1\" could not be written.").arg(chart.Caption));
            return false;
        }
        TXlsxSheet* sheet = workbook->AddSheetWithName(chart.Caption, index++, false);
        // The sheet is already added when placing the image fails, but only in the workbook
        // object, which is dropped on return.
        try {
            workbook->Image2Cell(image.fileName(), 0, 0, sheet, 1);
        } catch (const Exception& e) {
            pError = SaveError(pFileName, e.Message());
            return false;
        }
    }
    if (!workbook->WriteSecure(reason)) {
        pError = SaveError(pFileName, reason);
        return false;
    }
    return true;
}
