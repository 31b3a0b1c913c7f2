#pragma once

#include <QImage>
#include <QString>

// The freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails): one PNG per
// file and size class, named by the MD5 of the file's URI, valid while its
// Thumb::URI and Thumb::MTime match the file. Image files get a thumbnail made
// and saved on demand; other files only have what another program left there.
class TThumbnailCache {
public:
    static QString CacheFolder();
    // "normal" (up to 128 pixels), "large" (256), "x-large" (512), "xx-large".
    static QString SizeClass(int size);
    static int SizeOfClass(const QString& sizeClass);
    // file:// URI of an absolute path, percent-encoded.
    static QByteArray UriOf(const QString& path);
    static QString CacheFileFor(const QString& path, int size);

    // A valid cached thumbnail of the file; null when there is none.
    static QImage Lookup(const QString& path, int size);
    // The cached thumbnail, else for a readable image a new one, scaled to fit
    // the size class and saved in the cache (0600, atomically). Null when
    // neither exists. Files inside the cache itself never get one.
    static QImage Thumbnail(const QString& path, int size);
};
