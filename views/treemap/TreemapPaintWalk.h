#pragma once

#include "TreemapDataSource.h"
#include "TreemapLayout.h"
#include "TreemapShading.h"

#include <vector>

// One step of painting a treemap, in paint order. The walk that asks the
// data source makes the list on the calling thread; painting it may shade
// the cushions elsewhere first.
struct TTreemapDrawOp {
    enum TKind {
        // A flat item: border, bevel or raised edge, colour, caption and image.
        dkFace,
        // A container's children rectangle in the flat styles: border and pattern.
        dkBackground,
        // A shaded item with its caption.
        dkCushion,
        // A container's children rectangle in the cushion styles: pattern only.
        dkCushionBackground,
        // The box that stands for the hidden leaves of a level.
        dkRestBox,
        // A flat item's caption and image alone (the drag image).
        dkCaption,
    };
    TKind Kind = dkFace;
    QRect Rect;
    TTreemapItem Item;
    int Level = 0;
    // Cushions: the surface with the item's own ridge.
    TCushionSurface Surface;
    // Cushions: false where a rest box is written over the item instead.
    bool Caption = true;
    // Rest boxes: the text drawn in them.
    QString Text;
};
using TTreemapDisplayList = std::vector<TTreemapDrawOp>;

// Walks the tree as painting does and lists what is to be painted. Only the
// children of an item are fetched, level by level; items outside pVisible
// are left out, and so is what lies inside them.
class TTreemapPaintWalk {
public:
    TTreemapPaintWalk(const TTreemapDataSource& pSource, const TTreemapSettings& pSettings, int pDpi,
                      int pCollapse);

    // The whole tree in pRect, the root painted on all of it.
    TTreemapDisplayList Chart(const QRect& pRect, const QRect& pVisible);
    // One item painted over pRect (the caption only for the flat styles) and,
    // when pWithChildren, its children inside it, as the drag image shows it.
    TTreemapDisplayList Item(const TTreemapItem& pItem, int pLevel, const QRect& pRect, bool pWithChildren);
    // The deepest level the last walk painted.
    int DeepestLayer() const { return fDeepest; }

private:
    // Paints the item as a cushion when it passes the size tests; answers
    // its surface, the inherited one with its own ridge.
    TCushionSurface AddCushion(const TTreemapItem& pItem, const QRect& pRect, int pLevel, bool pCaption);
    // A flat face or background, when its inner part is large enough.
    bool AddFace(TTreemapDrawOp::TKind pKind, const TTreemapItem& pItem, const QRect& pRect, int pLevel);
    TTreemapDrawOp& Push(TTreemapDrawOp::TKind pKind, const TTreemapItem& pItem, const QRect& pRect, int pLevel);
    void Level(const TTreemapItem& pParent, int pCount, const QRect& pChildrenRect, int pLevel, bool pRoot);
    void Painted(int pLevel) { fDeepest = std::max(fDeepest, pLevel); }

    const TTreemapDataSource& fSource;
    const TTreemapSettings& fSettings;
    TTreemapMetrics fMetrics;
    int fCollapse;
    QRect fVisible;
    // The root's surface, which every item inherits.
    TCushionSurface fSurface;
    int fDeepest = 0;
    TTreemapDisplayList fList;
};
