#pragma once

#include "ViewContracts.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>

class IHierarchicalElement;
class QPainter;
class QRect;
class TCustomTreemapChart;

// What every presenter of a treemap control shares: the control, the shown
// element, the zoom kept inside its bounds (100 to 200 percent), the drawing
// style from the options, the pending colour given to a level by a click,
// and the output: image file, clipboard and the printed page.
class TTreeMapChartBasePresenter : public IChartPresenter,
                                   public IExportable,
                                   public IPrintable,
                                   public IToClipboardCopyable {
public:
    // Raises EInvalidArgumentValue when the treemap is missing.
    explicit TTreeMapChartBasePresenter(TCustomTreemapChart* pChart);
    ~TTreeMapChartBasePresenter() override;
    TTreeMapChartBasePresenter(const TTreeMapChartBasePresenter&) = delete;
    TTreeMapChartBasePresenter& operator=(const TTreeMapChartBasePresenter&) = delete;

    // IPresenter / IChartPresenter
    void Update(TUpdateActionLevel pUpdateLevel) override;
    void UpdateChart(IHierarchicalElement* pFolder) override;
    void ApplyUserSettings() override;
    // Prints the page after the print dialog was confirmed.
    void PrintChart(const QStringList& pHeader) override;
    bool WasDataPointClicked() const override { return false; }
    QColor GetColorizeColor() const override { return fColorizeColor; }
    void SetColorizeColor(const QColor& pColor) override { fColorizeColor = pColor; }

    // Fills the map again and saves it; -1 for a size takes the control's
    // (as automation server at least 1024 by 768). A failed write is shown
    // and answers false.
    bool Export(const TExportOptions& pExportOptions) override;
    // One page with the print header (pFirstPageOnly is not used).
    bool Print(bool pShowPrintDialog, bool pFirstPageOnly) override;
    bool CopyToClipboard() override;

    TCustomTreemapChart* Chart() const { return fChart; }
    IHierarchicalElement* CurrentElement() const { return fCurrent; }
    int InternalZoom() const { return fInternalZoom; }

    virtual int ZoomMin() const { return 100; }
    virtual int ZoomMax() const { return 200; }
    virtual int GetDefaultExportWidth() const { return 800; }
    virtual int GetDefaultExportHeight() const { return 800; }

    // The print header of the element (none: the shown one): the program and
    // the time, its version, the element's path (for a root folder the
    // root's title with path, scan settings and limits), the root's drive
    // information and an empty line.
    QStringList PrintHeader(IHierarchicalElement* pElement = nullptr) const;
    // Draws the printed page onto a painter of a printer: the header lines
    // (from two on), the map and the footer with the page number.
    void DrawPage(QPainter& pPainter, const QStringList& pHeader, int pPageNumber);

protected:
    // Connects the control's events to the presenter; subclasses add theirs
    // after the base's (zoom and mouse down).
    virtual void WireEvents();
    void ZoomChanged();
    void MouseDown(Qt::MouseButton pButton, QPoint pPoint);
    void StoreZoom();
    // Prints one page; false when the dialog was cancelled or the printer failed.
    bool PrintPage(const QStringList& pHeader, bool pShowPrintDialog);

    TCustomTreemapChart* fChart;
    IHierarchicalElement* fCurrent = nullptr;
    int fInternalZoom = 100;
    bool fUpdating = false;
    QColor fColorizeColor; // invalid: no colour pending
    QList<QMetaObject::Connection> fConnections;
};
