#pragma once

#include "ViewContracts.h"

#include <QList>
#include <QString>

// One chart that goes into a workbook: the sheet's name and the presenter
// that draws the image.
struct TChartSheet {
    QString Caption;
    IExportable* Chart = nullptr;
};

// Puts each chart on a sheet of its own in the workbook of that file (read
// first when it exists, else made with pAuthor as author): the chart is
// written as a JPEG of the given size (-1: the chart's own) into the private
// temporary folder, placed at the first cell of a new sheet named with its
// caption (made unique with " (2)", " (3)", ...), and the temporary image is
// removed. The new sheets come first in the workbook, in the list's order.
// The workbook is written only when every chart gave its image; false with
// the reason, naming the file, in pError, and the file as it was.
bool SaveChartsToWorkbook(const QString& pFileName, const QList<TChartSheet>& pCharts, int pWidth, int pHeight,
                          const QString& pAuthor, QString& pError);
