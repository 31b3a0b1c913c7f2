/*
 * Finds a picture for a file in steps: the cache is asked first, then the installed provider, and
 * GetThumbnailBitmap may fall back to the icon. Showing and saving go through ThumbnailOnly too,
 * so the scaling is settled there. The provider is the shared state here, and providerLock guards
 * it.
 */
#include "ShellThumbnails.h"

#include "SystemIconPainter.h"
#include "SystemImageList.h"
#include "ThumbnailCache.h"

#include <QLabel>
#include <QMutex>
#include <QPixmap>

namespace {
QMutex providerLock;
TShellThumbnails::TOnThumbnailUnavailable& provider()
{
    static TShellThumbnails::TOnThumbnailUnavailable p;
    return p;
}
} // namespace

void TShellThumbnails::SetThumbnailProvider(TOnThumbnailUnavailable value)
{
    QMutexLocker lock(&providerLock);
    provider() = std::move(value);
}

QImage TShellThumbnails::ThumbnailOnly(const QString& path, int width, int height)
{
    if (width <= 0 || height <= 0)
        width = height = 200;
    // The cache takes one edge length and gets the longer side; a result that exceeds the shorter
    // side is scaled down below.
    QImage image = TThumbnailCache::Thumbnail(path, qMax(width, height));
    if (image.isNull()) {
        TOnThumbnailUnavailable p;
        {
            // Copied under the lock and called outside it, so a slow provider does not hold up
            // other threads and may itself call SetThumbnailProvider without a deadlock.
            QMutexLocker lock(&providerLock);
            p = provider();
        }
        if (p)
            image = p(path, width, height);
    }
    // One percent of excess is let through without rescaling: at width 200 an image of 202 stays,
    // one of 203 is scaled.
    if (!image.isNull() && (image.width() > width * 101 / 100 || image.height() > height * 101 / 100))
        image = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage TShellThumbnails::IconPicture(const QString& path, int width, int height,
                                     const QColor& backgroundColor)
{
    const int index = TKovSystemImageList::GetIndexFromPath(path, TKovImageListSize::si_jumbo);
    return TSystemIconPainter::GetAsBitmap(index, height, width, BorderColor(), backgroundColor);
}

QImage TShellThumbnails::GetThumbnailBitmap(const QString& path, int width, int height, bool iconInstead,
                                            const QColor& backgroundColor)
{
    const QImage image = ThumbnailOnly(path, width, height);
    if (!image.isNull() || !iconInstead)
        return image;
    return IconPicture(path, width > 0 ? width : 200, height > 0 ? height : 200, backgroundColor);
}

bool TShellThumbnails::GetThumbnailImage(const QString& path, QLabel* image)
{
    if (!image)
        return false;
    const QImage thumbnail = ThumbnailOnly(path, image->width(), image->height());
    if (thumbnail.isNull())
        return false;
    image->setPixmap(QPixmap::fromImage(thumbnail));
    return true;
}

bool TShellThumbnails::SaveThumbnailToJPEG(const QString& sourceFile, const QString& thumbnailFile, int width,
                                           int height, int quality)
{
    const QImage image = ThumbnailOnly(sourceFile, width, height);
    // JPEG has no alpha channel, hence the opaque format before saving.
    return !image.isNull() &&
           image.convertToFormat(QImage::Format_RGB32).save(thumbnailFile, "JPEG", quality);
}
