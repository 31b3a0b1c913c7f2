#pragma once

#include "ChartColors.h"
#include "PhongProperties.h"
#include "TreemapTypes.h"

#include <QFont>
#include <QString>

// Every drawing setting of the treemap control, as one plain value that a
// drawing takes whole. The control owns one and hands it to each renderer.
struct TTreemapSettings {
    // Gap between a container's border and its children, pixels at 90 DPI.
    int Padding = 3;
    // Extra unscaled pixels between a container's caption line and its children.
    int CaptionPadding = 0;
    // Added to Padding for the children of the root only.
    int LayerDependentPadding = 6;
    // Pictures beside captions; not owned.
    const ITreemapImages* Images = nullptr;
    // Items whose area measure does not exceed this are not drawn.
    qint64 MinimumSize = 0;
    // Items with a side shorter than this (pixels at 90 DPI) are not drawn.
    qint64 MinimumEdgeSize = 0;
    bool ShowText = true;
    // False: the leaves of a level give way to one rest box.
    bool ShowLeafs = true;
    // Picture 0 of it is drawn in the rest box; not owned.
    const ITreemapImages* ImageRest = nullptr;
    QString CaptionRest;
    TPaintAlgorithm PaintAlgorithm = paBevelStyle;
    // Per-level factor of the cushion ridge height, percent.
    int CushionScale = 95;
    // Cushion ridge height, percent.
    int CushionHeight = 50;
    TTextMode TextMode = tmShowPossible;
    // Width of the black border lines.
    int Border = 1;
    // Width of the white bevel of the standard style.
    int BevelWidth = 1;
    bool Legend = true;
    bool HotTrackRectangles = false;
    // Containers reserve padding and a caption line for their children.
    bool Parents = true;
    // The source delivers children largest first, so descent may stop at the
    // first child too small to hold children.
    bool DataSortedBySize = false;
    TPhongParameters Phong;
    // The level colours of the flat and of the cushion styles.
    TChartColorList Colors2D;
    TChartColorList Colors3D;
    QFont Font;

    TTreemapSettings() { ResetColors(); }

    // Refills both level colour lists with their sixteen defaults.
    void ResetColors();
    bool IsCushion() const { return PaintAlgorithm == paCushion || PaintAlgorithm == paCushionPhong; }
    // The list the current style uses: cushion colours for the cushion styles.
    const TChartColorList& LevelColors() const { return IsCushion() ? Colors3D : Colors2D; }
    TChartColorList& LevelColors() { return IsCushion() ? Colors3D : Colors2D; }
    // The colour of a level in that list; any level wraps.
    TColor LevelColor(int pLevel) const { return TColor(LevelColors().GetItem(pLevel)); }
    // Children overlap their left and top neighbour by this many pixels, so
    // that adjacent borders coincide: 1 for the flat styles, 0 for cushions.
    int CollapseOffset() const { return IsCushion() ? 0 : 1; }
};
