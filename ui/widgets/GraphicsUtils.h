#pragma once

#include "ChartColors.h"
#include "ColorHelper.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QString>

class QFontMetrics;
class QPainter;

// The colour list of the options (the chart colours are kept in one).
using TKovColorList = TChartColorList;

enum class TGradientDirection { gdHorizontal, gdVertical };

// System colours (high byte $FF) from now on resolve through the
// application's palette: one table maps each system colour index to its
// palette role. The GUI calls it at start.
void RegisterSystemColors();
QPalette::ColorRole SystemColorRole(int pIndex);

// The colour as Qt draws it; system colours resolved, clNone transparent.
QColor ToQColor(TColor pColor);
TColor FromQColor(const QColor& pColor);

int GetRectWidth(const QRect& pRect);
int GetRectHeight(const QRect& pRect);

// One line of text from (X, Y), at most pWidth wide, ended by an ellipsis
// when it does not fit; nothing for a negative width. "&" stays itself.
void DrawTextInWidth(QPainter& pPainter, int pX, int pY, const QString& pText, int pWidth, Qt::Alignment pAlignment);
// One gradient from start to end; with a third colour the rectangle is cut
// in the middle along the direction: start to third, then third to end.
void DrawGradient(QPainter& pPainter, TGradientDirection pDirection, const QRect& pRect, TColor pStartColor,
                  TColor pEndColor, TColor pThirdColor, const QRect* pClipRect = nullptr);
// A framed bar filled to the fraction with a gradient that keeps its full
// length, the text centred over it. The background is derived from the
// painter's brush colour.
void DrawColoredPercentageBar(QPainter& pPainter, const QRect& pRect, TColor pStartColor, double pFraction,
                              TColor pEndColor, const QString& pText);
void DrawPercentageBar(QPainter& pPainter, const QRect& pRect, const QString& pText, double pFraction);
void DrawShadowedColorBox(QPainter& pPainter, TColor pColor, int pX, int pY, int pSize, int pShadowOffset);
QPixmap CreateColorQuadBitmap(TColor pColor, int pX, int pY, int pSize);

QString PadTextRightToWidth(const QString& pText, int pWidth, const QFontMetrics& pMetrics);
QString PadTextLeftToWidth(const QString& pText, int pWidth, const QFontMetrics& pMetrics);
// Padded to the width of that many blanks in the tool tips' font.
QString PadTextRightForHint(const QString& pText, int pBlanks);
// The name shortened in its middle to fit; the extension (3 to 6 characters
// with its dot) stays at the end. Without metrics, those of the active
// window, else the application's font.
QString ShortenNameToWidth(const QString& pName, int pWidth, const QFontMetrics* pMetrics = nullptr);

// An image list that fills itself (LoadImages) on creation.
class TKovRessourceImageList {
public:
    virtual ~TKovRessourceImageList() = default;
    void Create() { LoadImages(); }
    // Adds the bitmap resource of that name (":/name" or a file path), with
    // fuchsia as the transparent colour; its index, -1 when it is missing.
    int AddResourceBitmap(const QString& pResourceName);
    const QList<QIcon>& Images() const { return fImages; }

protected:
    virtual void LoadImages() = 0;
    QList<QIcon> fImages;
};

// Adds the PNG resource of that name; its index, -1 when it is missing.
int AddPngResource(QList<QIcon>& pImages, const QString& pResourceName);

// The process-wide squares of the chart colours, 16 x 16, built once from
// the colours as they are at first use.
class TKovColorQuadImageList {
public:
    static TKovColorQuadImageList& Instance();
    // -1 when the colour has no square.
    int GetImageIndex(TColor pColor) const;
    const QList<QIcon>& Images() const { return fImages; }
    int Width() const { return 16; }

private:
    TKovColorQuadImageList();
    void InitializeColors();
    QList<QIcon> fImages;
    QHash<TColor, int> fImageIndices;
};
