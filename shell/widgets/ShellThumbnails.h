#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>

class QLabel;

// Thumbnails of files: the thumbnail cache (made there for images), then an
// outside provider, then (on the main thread) the file's icon in a silver
// border on the background.
class TShellThumbnails {
public:
    using TOnThumbnailUnavailable = std::function<QImage(const QString& path, int width, int height)>;
    static void SetThumbnailProvider(TOnThumbnailUnavailable provider);

    // Any thread: the cached or new thumbnail, scaled to fit; null when none.
    // A size of 0 or below asks for 200 x 200.
    static QImage ThumbnailOnly(const QString& path, int width, int height);
    // Main thread: the thumbnail, else with iconInstead the icon picture.
    static QImage GetThumbnailBitmap(const QString& path, int width, int height, bool iconInstead,
                                     const QColor& backgroundColor);
    // Main thread: the icon picture of a file for a thumbnail view.
    static QImage IconPicture(const QString& path, int width, int height, const QColor& backgroundColor);
    // Main thread: shows the thumbnail at the label's size (no icon picture);
    // false, the label unchanged, when there is none.
    static bool GetThumbnailImage(const QString& path, QLabel* image);
    // The thumbnail of a file (no icon picture) saved as a JPEG; false when
    // there is none or it cannot be written.
    static bool SaveThumbnailToJPEG(const QString& sourceFile, const QString& thumbnailFile, int width,
                                    int height, int quality);
    // The silver of the icon pictures' border.
    static QColor BorderColor() { return QColor(192, 192, 192); }
};
