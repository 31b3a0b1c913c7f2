#include "TreemapShading.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

// Rounds a channel value to the nearest integer, halves to the even
// neighbour (as RoundHalfEven does), without a library call per pixel:
// adding and removing 1.5 * 2^52 leaves the value rounded in the default
// rounding mode. NaN and values out of 0..255 are clamped first.
inline int ToChannel(double pValue)
{
    if (!(pValue > 0))
        return 0;
    if (pValue >= 255)
        return 255;
    constexpr double magic = 6755399441055744.0;
    const double shifted = pValue + magic;
    return int(shifted - magic);
}

struct TRgb {
    int r, g, b;
};

inline TRgb SplitColor(TColor pColor)
{
    const TColor color = TColorHelper::Resolve(pColor);
    return {int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)};
}

struct TVector {
    double x, y, z;
};

// A zero vector stays as it is.
inline TVector Normalized(TVector pVector)
{
    const double length = std::sqrt(pVector.x * pVector.x + pVector.y * pVector.y + pVector.z * pVector.z);
    if (length == 0)
        return pVector;
    return {pVector.x / length, pVector.y / length, pVector.z / length};
}

inline double Dot(const TVector& pA, const TVector& pB)
{
    return pA.x * pB.x + pA.y * pB.y + pA.z * pB.z;
}

// pBase raised to an integer power; a negative power is the reciprocal.
inline double IntPower(double pBase, int pExponent)
{
    unsigned int n = pExponent < 0 ? 0u - unsigned(pExponent) : unsigned(pExponent);
    double result = 1;
    double factor = pBase;
    while (n) {
        if (n & 1u)
            result *= factor;
        factor *= factor;
        n >>= 1;
    }
    return pExponent < 0 ? 1 / result : result;
}

} // namespace

void TCushionSurface::AddRidge(const QRect& pRect, double pHeight)
{
    // The far edges are exclusive (left + width), so that the ridge's top
    // lies at the centre of the pixels, whose centres are at x + 0.5.
    const double c = 4 * pHeight;
    if (pRect.width() > 0) {
        s2x += (2.0 * pRect.left() + pRect.width()) * c / pRect.width();
        s1x -= c / pRect.width();
    }
    if (pRect.height() > 0) {
        s2y += (2.0 * pRect.top() + pRect.height()) * c / pRect.height();
        s1y -= c / pRect.height();
    }
}

double CushionRidgeHeight(int pCushionHeight, int pCushionScale, int pLevel)
{
    return std::min(double(pCushionHeight), std::pow(pCushionScale / 100.0, pLevel) * pCushionHeight / 100.0);
}

QImage ShadeCushion(const QRect& pRect, const TCushionSurface& pSurface, TColor pColor)
{
    if (pRect.width() <= 0 || pRect.height() <= 0)
        return QImage();
    QImage image(pRect.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image; // too large to allocate: nothing to draw rather than a crash
    const TRgb color = SplitColor(pColor);
    // The light comes from the unit vector of (1, -2, 10).
    constexpr double lx = 0.09759, ly = -0.19518, lz = 0.9759;
    for (int row = 0; row < pRect.height(); ++row) {
        const double y = pRect.top() + row;
        const double ny = -(2 * pSurface.s1y * (y + 0.5) + pSurface.s2y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < pRect.width(); ++column) {
            const double x = pRect.left() + column;
            const double nx = -(2 * pSurface.s1x * (x + 0.5) + pSurface.s2x);
            double cosa = (lx * nx + ly * ny + lz) / std::sqrt(nx * nx + ny * ny + 1);
            if (cosa > 1)
                cosa = 1;
            double v = 215 * cosa;
            if (v < 0)
                v = 0;
            const double f = (v + 40) / 255;
            line[column] = qRgb(ToChannel(color.r * f), ToChannel(color.g * f), ToChannel(color.b * f));
        }
    }
    return image;
}

QImage ShadePhong(const QRect& pRect, const TCushionSurface& pSurface, TColor pColor, const TPhongParameters& pPhong)
{
    if (pRect.width() <= 0 || pRect.height() <= 0)
        return QImage();
    QImage image(pRect.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image; // too large to allocate: nothing to draw rather than a crash
    const TVector light = Normalized({pPhong.LightX, pPhong.LightY, pPhong.LightZ});
    const TVector view = Normalized({pPhong.ViewX, pPhong.ViewY, pPhong.ViewZ});
    const double ka = pPhong.AmbientCoeff / 100.0;
    const double kd = pPhong.DiffuseCoeff / 100.0;
    const double ks = pPhong.SpecularCoeff / 100.0;

    // Per channel, value = ambient + diffuse * d + specular * s.
    double ambient[3], diffuse[3], specular[3];
    if (pPhong.DifferentLayerColors) {
        const TRgb color = SplitColor(pColor);
        const double channel[3] = {color.r / 255.0, color.g / 255.0, color.b / 255.0};
        for (int i = 0; i < 3; ++i) {
            ambient[i] = channel[i] * ka;
            diffuse[i] = channel[i] * kd;
            specular[i] = ks;
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            ambient[i] = pPhong.AmbientColor[i] / 100.0 * ka;
            diffuse[i] = pPhong.DiffuseColor[i] / 100.0 * kd;
            specular[i] = ks * pPhong.SpecularColor[i] / 100.0;
        }
    }

    for (int row = 0; row < pRect.height(); ++row) {
        const double y = pRect.top() + row;
        const double gy = 2 * pSurface.s1y * (y + 0.5) + pSurface.s2y;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < pRect.width(); ++column) {
            const double x = pRect.left() + column;
            const TVector normal = Normalized({2 * pSurface.s1x * (x + 0.5) + pSurface.s2x, gy, 1});
            const double d = Dot(normal, light);
            const TVector reflection{2 * d * normal.x - light.x, 2 * d * normal.y - light.y,
                                     2 * d * normal.z - light.z};
            double s = IntPower(Dot(reflection, view), pPhong.Shininess);
            if (s < 0)
                s = 0;
            line[column] = qRgb(ToChannel(255 * (ambient[0] + diffuse[0] * d + specular[0] * s)),
                                ToChannel(255 * (ambient[1] + diffuse[1] * d + specular[1] * s)),
                                ToChannel(255 * (ambient[2] + diffuse[2] * d + specular[2] * s)));
        }
    }
    return image;
}

void SmoothBox3x3(QImage& pImage, const QRect& pRect)
{
    const QRect area = pRect.intersected(pImage.rect());
    if (area.width() < 5 || area.height() < 3)
        return;
    const QImage::Format format = pImage.format();
    const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
    if (!direct) {
        pImage.convertTo(QImage::Format_RGB32);
        if (pImage.format() != QImage::Format_RGB32)
            return; // no memory for the conversion: left as it was
    }

    // Rows 1 .. height - 2 and columns 2 .. width - 3 of the area, in
    // reading order, in place: the pixels above and to the left are already
    // smoothed when a pixel takes its average.
    for (int row = 1; row <= area.height() - 2; ++row) {
        const int y = area.top() + row;
        auto* above = reinterpret_cast<QRgb*>(pImage.scanLine(y - 1));
        auto* line = reinterpret_cast<QRgb*>(pImage.scanLine(y));
        auto* below = reinterpret_cast<QRgb*>(pImage.scanLine(y + 1));
        for (int column = 2; column <= area.width() - 3; ++column) {
            const int x = area.left() + column;
            int r = 0, g = 0, b = 0;
            for (const QRgb* source : {above, line, below}) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const QRgb pixel = source[x + dx];
                    r += qRed(pixel);
                    g += qGreen(pixel);
                    b += qBlue(pixel);
                }
            }
            line[x] = (line[x] & 0xFF000000u) | (QRgb(r / 9) << 16) | (QRgb(g / 9) << 8) | QRgb(b / 9);
        }
    }

    if (!direct)
        pImage.convertTo(format);
}

QBrush ContainerPatternBrush(TColor pFill, TColor pDot)
{
    const TRgb fill = SplitColor(pFill);
    const TRgb dot = SplitColor(pDot);
    QImage pattern(3, 3, QImage::Format_RGB32);
    pattern.fill(qRgb(fill.r, fill.g, fill.b));
    pattern.setPixel(1, 1, qRgb(dot.r, dot.g, dot.b));
    return QBrush(pattern);
}
