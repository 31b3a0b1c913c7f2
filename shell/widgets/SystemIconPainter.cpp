/*
 * Turns system image indexes into pictures of a wanted size. An index becomes an icon name through
 * TKovSystemImageList, iconFor finds an icon for that name, and Image renders and caches it. The
 * other drawing methods build on Image, except Overlay, which goes straight to iconFor, and
 * BitmapFromImage, which works on a given picture. Bad indexes end in null images, empty icons or
 * -1 rather than errors.
 */
#include "SystemIconPainter.h"

#include "SystemImageList.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace {

// Last resort when the theme has nothing: the name's prefix picks one of Qt's standard file icons,
// so "drive-harddisk" gives the drive and an unmatched name the plain file.
QIcon fallbackIcon(const QString& name)
{
    static QFileIconProvider provider;
    if (name.startsWith(QLatin1String("folder")) || name == QLatin1String("user-home") ||
        name == QLatin1String("user-desktop"))
        return provider.icon(QFileIconProvider::Folder);
    if (name == QLatin1String("computer"))
        return provider.icon(QFileIconProvider::Computer);
    if (name.startsWith(QLatin1String("drive-")))
        return provider.icon(QFileIconProvider::Drive);
    if (name.startsWith(QLatin1String("network-")))
        return provider.icon(QFileIconProvider::Network);
    if (name.startsWith(QLatin1String("user-trash")))
        return provider.icon(QFileIconProvider::Trashcan);
    return provider.icon(QFileIconProvider::File);
}

QIcon iconFor(const QString& name)
{
    // An icon set for an extension may name a picture file rather than a theme icon.
    if (name.startsWith(u'/') && QFileInfo(name).isFile())
        return QIcon(name);
    // The program's own pictures (the network computers' images) are
    // resources, named by their resource path.
    if (name.startsWith(QLatin1String(":/")) && QFileInfo::exists(name))
        return QIcon(name);
    // Without a theme name fromTheme would have no theme to search. The setting holds for the
    // whole program.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon icon = QIcon::fromTheme(name);
    // Falls back to the generic icon of the family: "text-x-python" becomes "text-x-generic".
    if (icon.isNull() && name.contains(u'-'))
        icon = QIcon::fromTheme(name.section(u'-', 0, 0) + QStringLiteral("-x-generic"));
    return icon.isNull() ? fallbackIcon(name) : icon;
}

} // namespace

QIcon TSystemIconPainter::Icon(int iconIndex, int size)
{
    const QImage image = Image(iconIndex, size);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QImage TSystemIconPainter::Image(int iconIndex, int size)
{
    const QString name = TKovSystemImageList::IconName(iconIndex);
    if (name.isEmpty())
        return QImage();
    static QHash<QPair<int, int>, QImage> cache;
    // Size is part of the key, since one index may be wanted at 16 and at 48 pixels.
    const auto key = qMakePair(iconIndex, size);
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    QImage image = iconFor(name).pixmap(size, size).toImage();
    // pixmap may return less than was asked for, so the picture is scaled to fit. The aspect ratio
    // is kept: 16 by 8 becomes 32 by 16 for size 32, which is why callers centre by the real width
    // and height.
    if (image.size() != QSize(size, size))
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cache.insert(key, image);
    return image;
}

// Gives an emblem at half the asked size, so a 16-pixel icon asks for one of 8. Indexes other than
// 0 and 1 give a null image, which callers must test for.
QImage TSystemIconPainter::Overlay(int overlayIndex, int size)
{
    if (overlayIndex == 1)
        return iconFor(QStringLiteral("emblem-symbolic-link")).pixmap(size / 2, size / 2).toImage();
    if (overlayIndex == 0)
        return iconFor(QStringLiteral("emblem-shared")).pixmap(size / 2, size / 2).toImage();
    return QImage();
}

QImage TSystemIconPainter::GetAsBitmap(int iconIndex, int height, int width, const QColor& borderColor,
                                       const QColor& backgroundColor)
{
    // A height or width of zero or less means 48.
    const int h = height > 0 ? height : 48;
    const int w = width > 0 ? width : 48;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(backgroundColor.isValid() ? backgroundColor : QColor(Qt::transparent));
    // The icon takes three quarters of the shorter side, which counts as 256 at most: 100 by 48
    // gives 36, drawn at x 32 and y 6.
    const QImage icon = Image(iconIndex, qMin(qMin(w, h), 256) * 3 / 4);
    QPainter painter(&image);
    if (!icon.isNull())
        painter.drawImage((w - icon.width()) / 2, (h - icon.height()) / 2, icon);
    if (borderColor.isValid()) {
        painter.setPen(borderColor);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)));
    }
    return image;
}

int TSystemIconPainter::PixelSize(TKovImageListSize size)
{
    switch (size) {
    case TKovImageListSize::si_small:
        return 16;
    case TKovImageListSize::si_large:
        return 32;
    case TKovImageListSize::si_extralarge:
        return 48;
    case TKovImageListSize::si_jumbo:
        return 256;
    }
    // Reached only by a value outside the enumeration.
    return 16;
}

// Appends the icon centred on a transparent canvas and returns its position in the list, or -1
// with the list untouched. For 48 by 32 the icon is asked for at 32 and, if square, drawn at x 8.
int TSystemIconPainter::CopySystemImageTo(QList<QIcon>& imageList, const QSize& imageSize, int iconNumber)
{
    if (TKovSystemImageList::IconName(iconNumber).isEmpty() || imageSize.isEmpty())
        return -1;
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QImage icon = Image(iconNumber, qMin(imageSize.width(), imageSize.height()));
    // The temporary painter ends with this statement, so the image is finished before it is
    // converted below.
    QPainter(&image).drawImage((image.width() - icon.width()) / 2, (image.height() - icon.height()) / 2,
                               icon);
    imageList << QIcon(QPixmap::fromImage(image));
    return int(imageList.size()) - 1;
}

QImage TSystemIconPainter::BitmapFromImage(const QImage& source, int width, int height,
                                           const QColor& backgroundColor)
{
    // For these sizes the source comes back unchanged, without the background.
    if (width >= 256 || height >= 256 || width <= 0 || height <= 0)
        return source;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(backgroundColor.isValid() ? backgroundColor : QColor(Qt::transparent));
    QPainter painter(&image);
    // Drawn unscaled from the top left corner: a larger source is cropped, a smaller one leaves
    // background to the right and below.
    painter.drawImage(0, 0, source);
    return image;
}
