#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

// A window's placement as the settings keep it: 44 bytes of length, flags,
// show command (1 normal, 2 minimised, 3 maximised), minimised and
// maximised positions and the normal rectangle (left, top, right, bottom).
struct TWindowPlacement {
    qint32 length = 44;
    qint32 flags = 0;
    qint32 showCmd = 1;
    QPoint ptMinPosition{-1, -1};
    QPoint ptMaxPosition{-1, -1};
    // Right and bottom are exclusive: left + width, top + height.
    qint32 left = 0, top = 0, right = 0, bottom = 0;

    QRect NormalRect() const { return QRect(left, top, right - left, bottom - top); }
    void SetNormalRect(const QRect& pRect);

    // The 44 bytes, little-endian.
    QByteArray ToBytes() const;
    // Reads as many bytes as there are (at most 44); false for none.
    bool FromBytes(const QByteArray& pBytes);

    static TWindowPlacement Of(const QWidget* pWindow);
    void ApplyTo(QWidget* pWindow) const;
    // Both corners of the normal rectangle lie inside the virtual screen
    // (its right and bottom edges excluded).
    bool InsideVirtualScreen() const;
};
