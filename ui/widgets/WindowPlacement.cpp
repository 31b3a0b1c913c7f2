/*
 * Stores a window's show state and normal rectangle as a 44-byte little-endian record, reads such
 * a record back and applies it to a window. Reading and writing share one field order, which must
 * stay the same in both. Applying does not run the screen test, so a caller that wants it must ask
 * first.
 */
#include "WindowPlacement.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <QWidget>

constexpr qint32 SW_SHOWNORMAL = 1;
constexpr qint32 SW_SHOWMINIMIZED = 2;
constexpr qint32 SW_SHOWMAXIMIZED = 3;

void TWindowPlacement::SetNormalRect(const QRect& pRect)
{
    // QRect::right() is left + width - 1, so the exclusive edges are worked out from the size:
    // left 10 and width 100 give 110, not 109.
    left = pRect.left();
    top = pRect.top();
    right = pRect.left() + pRect.width();
    bottom = pRect.top() + pRect.height();
}

QByteArray TWindowPlacement::ToBytes() const
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << length << flags << showCmd << qint32(ptMinPosition.x()) << qint32(ptMinPosition.y())
      << qint32(ptMaxPosition.x()) << qint32(ptMaxPosition.y()) << left << top << right << bottom;
    return bytes;
}

bool TWindowPlacement::FromBytes(const QByteArray& pBytes)
{
    if (pBytes.isEmpty())
        return false;
    // The current fields supply whatever a short input lacks: 12 bytes replace length, flags and
    // showCmd and leave the positions and the rectangle as they were.
    QByteArray full = ToBytes();
    full.replace(0, qMin<qsizetype>(pBytes.size(), 44), pBytes.left(44));
    QDataStream s(full);
    s.setByteOrder(QDataStream::LittleEndian);
    qint32 minX, minY, maxX, maxY;
    s >> length >> flags >> showCmd >> minX >> minY >> maxX >> maxY >> left >> top >> right >> bottom;
    ptMinPosition = QPoint(minX, minY);
    ptMaxPosition = QPoint(maxX, maxY);
    return true;
}

TWindowPlacement TWindowPlacement::Of(const QWidget* pWindow)
{
    TWindowPlacement p;
    // Minimised is tested first, so a window that is both minimised and maximised is stored as
    // minimised.
    p.showCmd = pWindow->isMinimized() ? SW_SHOWMINIMIZED : pWindow->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    const QRect normal = pWindow->isMaximized() || pWindow->isMinimized() ? pWindow->normalGeometry() : pWindow->geometry();
    p.SetNormalRect(normal.isValid() ? normal : pWindow->geometry());
    return p;
}

void TWindowPlacement::ApplyTo(QWidget* pWindow) const
{
    pWindow->setGeometry(NormalRect());
    if (showCmd == SW_SHOWMAXIMIZED)
        pWindow->setWindowState(pWindow->windowState() | Qt::WindowMaximized);
    else if (showCmd == SW_SHOWMINIMIZED)
        pWindow->setWindowState(pWindow->windowState() | Qt::WindowMinimized);
}

bool TWindowPlacement::InsideVirtualScreen() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect v = screen->virtualGeometry();
    const auto inside = [&](int x, int y) {
        return x >= v.left() && x < v.left() + v.width() && y >= v.top() && y < v.top() + v.height();
    };
    // The exclusive corner is tested as a point: on a screen spanning 0 to 1920, a right of 1919
    // passes and 1920 does not.
    return inside(left, top) && inside(right, bottom);
}
