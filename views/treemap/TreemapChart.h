#pragma once

#include "ChartColors.h"
#include "TreemapTypes.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QScrollBar;
class TPhongProperties;

// The treemap control: draws the hierarchy its owner hands out through
// Events as nested rectangles, keeps the drawing as a cached picture, zooms,
// scrolls, shows hints, drags items out, takes drops, prints and saves.
// Everything runs on the main thread (the data source's nodes live there).
class TCustomTreemapChart : public QWidget {
    Q_OBJECT

public:
    explicit TCustomTreemapChart(QWidget* pParent = nullptr);
    ~TCustomTreemapChart() override;

    // The owner's answers: the data source and the notifications.
    TTreemapEvents Events;

    // ---- drawing properties; every setter stores a changed value and
    // marks the cached picture invalid ----
    // Gap between a container's border and its children (pixels at 90 DPI).
    int Padding() const;
    void SetPadding(int pValue);
    // Extra unscaled pixels between a container's caption line and its children.
    int CaptionPadding() const;
    void SetCaptionPadding(int pValue);
    // Added to Padding for the children of the root.
    int LayerDependentPadding() const;
    void SetLayerDependentPadding(int pValue);
    const ITreemapImages* Images() const;
    void SetImages(const ITreemapImages* pValue);
    // Items whose area measure does not exceed this are not drawn.
    qint64 MinimumSize() const;
    void SetMinimumSize(qint64 pValue);
    // Items with a side shorter than this (pixels at 90 DPI) are not drawn.
    qint64 MinimumEdgeSize() const;
    void SetMinimumEdgeSize(qint64 pValue);
    bool ShowText() const;
    void SetShowText(bool pValue);
    // False replaces the leaves of a level by one rest box.
    bool ShowLeafs() const;
    void SetShowLeafs(bool pValue);
    const ITreemapImages* ImageRest() const;
    void SetImageRest(const ITreemapImages* pValue);
    QString CaptionRest() const;
    void SetCaptionRest(const QString& pValue);
    // Setting it sets Parents again.
    TPaintAlgorithm PaintAlgorithm() const;
    void SetPaintAlgorithm(TPaintAlgorithm pValue);
    // Clamped to 0..100.
    int CushionScale() const;
    void SetCushionScale(int pValue);
    int CushionHeight() const;
    void SetCushionHeight(int pValue);
    TTextMode TextMode() const;
    void SetTextMode(TTextMode pValue);
    // Border and BevelWidth take a new value only below Padding.
    int Border() const;
    void SetBorder(int pValue);
    int BevelWidth() const;
    void SetBevelWidth(int pValue);
    // Percent; values below 100 are ignored.
    int ZoomFactor() const;
    void SetZoomFactor(int pValue);
    bool Legend() const;
    void SetLegend(bool pValue);
    // Outlines the hovered item and its ancestors (cushion styles).
    bool HotTrackRectangles() const;
    void SetHotTrackRectangles(bool pValue);
    // Owned by the control; its changes mark the picture invalid.
    TPhongProperties* PhongShading() const;
    // Allows dragging items out; only stored.
    bool OLEDragDrop() const;
    void SetOLEDragDrop(bool pValue);
    // Where the owner puts the shell's commands in its menu; only stored.
    QAction* ShellMenuAnchor() const;
    void SetShellMenuAnchor(QAction* pValue);
    // Containers reserve padding and a caption line for their children.
    bool Parents() const;
    void SetParents(bool pValue);
    // The source delivers children largest first.
    bool DataSortedBySize() const;
    void SetDataSortedBySize(bool pValue);

    // The colour of a level in the list the current style uses.
    TColor Colors(int pLevel) const;
    void SetColors(int pLevel, TColor pColor);
    // The flat styles' and the cushion styles' level colours. Changing them
    // through these references needs SetCacheInvalid(true) afterwards.
    TChartColorList& Colors2D();
    TChartColorList& Colors3D();
    // Refills both lists with the default colours.
    void ResetColors();

    // True: invalidates the window and redraws the picture at once; false
    // only redraws the picture.
    void SetCacheInvalid(bool pValue);
    // The deepest level drawn by the last drawing.
    int DeepestLayer() const;

    // ---- hit testing ----
    // The ID of the item under a client point; TreemapNoItem below the chart.
    qint64 GetIDByPosition(QPoint pPoint);
    qint64 GetIDByPosition(QPoint pPoint, qint64& pParentID, int& pIndex);
    // The level under a client point (0 the root); -1 below the chart.
    int GetLayerByPosition(QPoint pPoint);

    // ---- the picture ----
    // Redraws the cached picture now when it is invalid or too old.
    void ForceUpdateCachedBitmap();
    // Asks for one redraw of the picture; any number of requests before the
    // event loop runs again give one redraw (data sources call it per change).
    void Invalidate();
    // Asks for one redraw within pMaxDelayMs: requests made meanwhile join
    // it. For sources that change in many small steps (a tree loading), so
    // that the event loop keeps time for them between redraws.
    void InvalidateWithin(int pMaxDelayMs);
    // Moves both scroll positions (zoomed only) and redraws.
    void ScrollBy(int pDeltaX, int pDeltaY);

    // ---- output ----
    // Prints the chart on one page of the program's printer.
    void Print();
    // Draws the chart and the legend into pRect of a running print job's painter.
    void PrintPartial(QPainter& pCanvas, const QRect& pRect);
    // Paints the whole tree into pRect of any canvas (no zoom, no legend).
    void DrawChart(QPainter& pCanvas, const QRect& pRect);
    // The chart with its legend, as the clipboard and SaveToFile take it.
    QImage ExportImage();
    void CopyToClipboardBitmap();
    // Writes the chart as an image whose format follows the extension (BMP
    // for an unknown one); -1 takes the control's width or height. An empty
    // path writes nothing; a failed write raises EOSError naming the path.
    void SaveToFile(const QString& pFilePath, int pWidth = -1, int pHeight = -1);

    // ---- layout of the client area ----
    // The client area less legend and scroll bars.
    QRect ChartRect() const;
    QRect LegendRect() const;
    // The virtual area at the current zoom.
    QRect ZoomRect() const;
    int LegendHeight() const;
    QScrollBar* HorzScrollBar() const;
    QScrollBar* VertScrollBar() const;

    // The cached picture's clock (milliseconds, any origin); tests replace it.
    using TClock = std::function<qint64()>;
    void SetCacheAgeClock(TClock pClock);
    // Milliseconds after which a clean picture is redrawn anyway.
    static constexpr int CacheAgeLimit = 5000;
    static constexpr int ZoomStep = 10;

signals:
    // A mouse button went down at a client point.
    void MouseDown(Qt::MouseButton pButton, Qt::KeyboardModifiers pModifiers, QPoint pPoint);
    // The zoom factor changed.
    void Zoomed();

protected:
    bool event(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dragLeaveEvent(QDragLeaveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;

    // Stores the value and marks the picture invalid.
    template <typename T> void Store(T& pField, const T& pValue);
    // The client rectangles; a zoom too large for them falls back to 100.
    void UpdateRects();
    // The rectangles at the current zoom; why they cannot be used, or empty.
    QString ComputeRects();
    void UpdateScrollRanges();
    // Redraws the picture when invalid or old; pFull computes the client
    // rectangles first.
    void UpdateCache(bool pFull);
    THintData HitTest(QPoint pClientPoint);
    QString HintText(const THintData& pHit);
    void ShowHint(QPoint pClientPoint, QPoint pGlobalPoint);
    void StartDrag(QPoint pPoint);
    // Below the drawing area: on the legend or the horizontal scroll bar.
    bool BelowChart(QPoint pPoint) const;
    // The chart drawn unzoomed at pChartSize, the legend below it.
    QImage ComposeExport(QSize pChartSize);
    void ScrollTo(int pX, int pY);
    void ChangeZoom(int pDelta);
    bool HandleKey(QKeyEvent* pEvent);
};

// The control as forms place it.
class TTreemapChart : public TCustomTreemapChart {
    Q_OBJECT

public:
    using TCustomTreemapChart::TCustomTreemapChart;
};
