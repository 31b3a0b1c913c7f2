/*
 * Paints the splash picture, the logo and a fallback program icon into transparent pixmaps at run
 * time, so the application object must exist before they are called. Logo and ProgramIcon share
 * drawMark, which scales with the rectangle it gets. The strings are changeable globals; Logo
 * reads CompanyName at each call, so a new name shows in logos drawn afterwards.
 */
#include "ProductArt.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace ProductArt {

QString CompanyName = QStringLiteral("Kov Software");
QString WebAddress = QStringLiteral("https://www.harrowmere.com");
QString SupportMail = QStringLiteral("support@harrowmere.com");
QString ProductPage = QStringLiteral("https://www.harrowmere.com/harrowmere");

namespace {

// Concentric rings of a disk, as the product's mark.
void drawMark(QPainter& p, const QRectF& r)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rings[] = {QColor(0x1d, 0x4e, 0x89), QColor(0x2f, 0x80, 0xc8), QColor(0x6c, 0xb4, 0xe8),
                            QColor(0xf2, 0xa9, 0x3b)};
    QRectF ring = r;
    for (const QColor& c : rings) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(ring);
        // The step comes from the full width, so the rings are equally wide. For a width of 90 it
        // is 10: the disks measure 90, 70, 50 and 30, and the white centre 10.
        const qreal step = r.width() / 9;
        ring.adjust(step, step, -step, -step);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(ring);
}

} // namespace

QPixmap SplashPicture()
{
    QPixmap pixmap(512, 307);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel offset centres the 1-pixel outline on whole pixels, which keeps its straight
    // edges sharp and inside the 512 x 307 picture.
    shape.addRoundedRect(QRectF(0.5, 0.5, 511, 306), 14, 14);
    QLinearGradient g(0, 0, 0, 307);
    g.setColorAt(0, QColor(0xff, 0xff, 0xff));
    g.setColorAt(0.75, QColor(0xe6, 0xee, 0xf7));
    g.setColorAt(1, QColor(0xc9, 0xd9, 0xec));
    p.fillPath(shape, g);
    p.setPen(QPen(QColor(0x9a, 0xb3, 0xd0), 1));
    p.drawPath(shape);
    // The band the web address sits on.
    p.fillRect(QRectF(0, 262, 512, 1), QColor(0x9a, 0xb3, 0xd0));
    return pixmap;
}

QPixmap Logo(int pWidth, int pHeight)
{
    QPixmap pixmap(pWidth, pHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, pWidth, 0);
    g.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    g.setColorAt(1, QColor(0x6c, 0xb4, 0xe8));
    p.fillRect(pixmap.rect(), g);
    // The mark is a square beside the text. At a height of 60 it spans 12 to 60 across and 6 to 54
    // down, and the text starts at 70 in 20-pixel type.
    drawMark(p, QRectF(12, 6, pHeight - 12, pHeight - 12));
    QFont f = QApplication::font();
    f.setBold(true);
    f.setPixelSize(pHeight / 3);
    p.setFont(f);
    // Needed because drawMark leaves the painter without a pen, and text is drawn with the pen.
    p.setPen(Qt::white);
    p.drawText(QRect(pHeight + 10, 0, pWidth - pHeight - 20, pHeight), Qt::AlignVCenter | Qt::AlignLeft, CompanyName);
    return pixmap;
}

QIcon ProgramIcon()
{
    const QIcon own = QApplication::windowIcon();
    // An icon can be non-null and still offer no sizes; the drawn one then replaces it.
    if (!own.isNull() && !own.availableSizes().isEmpty())
        return own;
    QIcon icon;
    for (int size : {16, 32, 48, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        drawMark(p, QRectF(0, 0, size, size));
        // Painting ends before the icon takes the pixmap, which should not be copied while a
        // painter is active on it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace ProductArt
