#pragma once

#include "ColorHelper.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QMimeData;
class QPainter;
class TCustomTreemapChart;

enum TPaintAlgorithm { paStandard, paCushion, paBevelStyle, paCushionPhong };
// What happens to a caption that does not fit its item.
enum TTextMode { tmCutOff, tmDontShow, tmShowPossible };

// The ID that names no item.
constexpr qint64 TreemapNoItem = -2;

// One item as the data source describes it. Only items with a positive
// value are drawn; the control presets Color to the level colour before it
// asks the source.
struct TTreemapItem {
    qint64 Value = 0;
    QString Caption;
    bool HasChildren = false;
    qint64 ID = TreemapNoItem;
    TColor Color = 0;
    // The fill pattern of the bevelled style, drawn in BrushBkColor behind.
    Qt::BrushStyle BrushStyle = Qt::SolidPattern;
    TColor BrushBkColor = 0;

    void Initialize() { *this = TTreemapItem(); }
    void Assign(const TTreemapItem& pOther) { *this = pOther; }
};

// The rectangles from the root down to a hit item.
using THierarchyRects = QList<QRect>;

// What a hit test found.
struct THintData {
    TTreemapItem TreemapItem;
    qint64 ParentID = 0;
    // The item's index among its siblings; -1 when the hit resolves to a parent.
    int Index = -1;
    QString HintPath;
    // 0 is the root, 1 its children.
    int Layer = 0;
    THierarchyRects HierarchyRects;

    void Initialize() { *this = THintData(); }
    void Assign(const THintData& pOther) { *this = pOther; }
};

// The pictures drawn beside captions (the shell's icons in the program).
class ITreemapImages {
public:
    virtual ~ITreemapImages() = default;
    // The height of every picture, in pixels at 90 DPI.
    virtual int Height() const = 0;
    // A null pixmap for an index without a picture.
    virtual QPixmap Pixmap(int pIndex) const = 0;
};

// The control's events: its owner assigns what it answers; an empty one is
// not assigned. The data source is the first two; the control asks for the
// children of an item in index order, passing the previous child's ID so
// that a source can walk sibling chains.
struct TTreemapEvents {
    std::function<void(TCustomTreemapChart* pSender, qint64 pParentID, int& pChildCount)> OnGetChildCount;
    std::function<void(TCustomTreemapChart* pSender, qint64 pParentID, int pIndex, qint64 pPreviousElementID,
                       TTreemapItem& pTreemapData)>
        OnGetChildData;
    std::function<void(TCustomTreemapChart* pSender, const TTreemapItem& pTreemapData, int& pImageIndex)>
        OnGetImageIndex;
    std::function<void(TCustomTreemapChart* pSender, qint64 pElementID, QString& pHintText)> OnGetHint;
    // Asked only when OnGetHint is not assigned.
    std::function<void(TCustomTreemapChart* pSender, qint64 pElementID, qint64 pParentID, int pIndex,
                       QString& pHintText)>
        OnGetHintExt;
    std::function<void(TCustomTreemapChart* pSender, QPainter& pCanvas, const QRect& pRect,
                       const TTreemapItem& pData)>
        OnAfterDrawItem;
    std::function<void(TCustomTreemapChart* pSender, QPainter& pCanvas)> OnAfterDraw;
    // The data dragged out for an item; none: no drag.
    std::function<QMimeData*(TCustomTreemapChart* pSender, qint64 pElementID, qint64 pParentID, int pIndex)>
        OnCreateDataObject;
    std::function<void(TCustomTreemapChart* pSender, const QMimeData* pSource, qint64 pElementID,
                       qint64 pParentID, int pIndex, Qt::KeyboardModifiers pShift, QPoint pPt,
                       Qt::DropAction& pEffect, bool& pAccept)>
        OnDragOver;
    std::function<void(TCustomTreemapChart* pSender, const QMimeData* pSource, qint64 pElementID,
                       qint64 pParentID, int pIndex, Qt::KeyboardModifiers pShift, QPoint pPt,
                       Qt::DropAction& pEffect)>
        OnDrop;
    // pDoSave comes preset to true; false skips the file.
    std::function<void(TCustomTreemapChart* pSender, const QString& pFilePath, bool& pDoSave)> OnBeforeSave;
    std::function<void(TCustomTreemapChart* pSender)> OnZoom;
};
