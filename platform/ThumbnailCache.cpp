/*
 * Finds or makes PNG thumbnails in the user's shared thumbnail cache. Thumbnail first asks Lookup
 * for a cached image that still matches the file; failing that, it decodes the file, scales it to
 * the edge of its size class, adds the identifying texts and saves the result. Both sides get
 * their path from CacheFileFor, so URI encoding, hash and size class have to agree for a saved
 * thumbnail to be found again. Saving is optional: when it fails, the caller still receives the
 * image.
 */
#include "ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QUrl>

#include <QBuffer>
#include <QtEndian>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// A PNG chunk: length, type, data, CRC of type and data.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    // The CRC skips the first four bytes, because the length field is not part of it.
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(chunk.size() - 4));
    QByteArray tail(4, '\0');
    qToBigEndian<quint32>(quint32(crc), tail.data());
    return chunk + tail;
}

// The PNG with the thumbnail keys as plain tEXt chunks behind the header,
// where every reader of the cache looks for them (the library compresses
// long values into zTXt chunks).
QByteArray encodeThumbnail(const QImage& image, const QList<QPair<QByteArray, QByteArray>>& texts)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A copy of the pixels alone: the library would write the image's own texts.
    const QImage plain =
        QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format()).copy();
    // On failure an empty array tells Thumbnail to return the image without saving it.
    if (!QImageWriter(&buffer, "png").write(plain))
        return QByteArray();
    // The sum is 33 bytes: signature 8, then the IHDR chunk with length 4, type 4, data 13 and CRC
    // 4. IHDR must be the first chunk, so the texts go right behind it.
    const qsizetype headerEnd = 8 + 4 + 4 + 13 + 4; // signature and IHDR
    QByteArray chunks;
    for (const auto& [key, value] : texts)
        chunks += pngChunk("tEXt", key + '\0' + value);
    return png.left(headerEnd) + chunks + png.mid(headerEnd);
}

} // namespace

QString TThumbnailCache::CacheFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/thumbnails");
}

// Rounds up to the next class: 128 is "normal", 129 is already "large". Sizes above 1024 also end
// in "xx-large".
QString TThumbnailCache::SizeClass(int size)
{
    if (size <= 128)
        return QStringLiteral("normal");
    if (size <= 256)
        return QStringLiteral("large");
    if (size <= 512)
        return QStringLiteral("x-large");
    return QStringLiteral("xx-large");
}

int TThumbnailCache::SizeOfClass(const QString& sizeClass)
{
    if (sizeClass == QLatin1String("normal"))
        return 128;
    if (sizeClass == QLatin1String("large"))
        return 256;
    if (sizeClass == QLatin1String("x-large"))
        return 512;
    return 1024;
}

QByteArray TThumbnailCache::UriOf(const QString& path)
{
    return QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded);
}

// The path must be absolute, as the hash is taken over its URI and another spelling of the path
// gives another cache file.
QString TThumbnailCache::CacheFileFor(const QString& path, int size)
{
    const QByteArray md5 = QCryptographicHash::hash(UriOf(path), QCryptographicHash::Md5).toHex();
    return CacheFolder() + u'/' + SizeClass(size) + u'/' + QString::fromLatin1(md5) + QStringLiteral(".png");
}

QImage TThumbnailCache::Lookup(const QString& path, int size)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QImage();
    QImageReader reader(CacheFileFor(path, size), "png");
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // Compared in whole seconds, the form in which Thumbnail writes Thumb::MTime.
    const qint64 mtime = info.lastModified().toSecsSinceEpoch();
    if (image.text(QStringLiteral("Thumb::URI")).toUtf8() != UriOf(path) ||
        image.text(QStringLiteral("Thumb::MTime")) != QString::number(mtime))
        return QImage();
    return image;
}

QImage TThumbnailCache::Thumbnail(const QString& path, int size)
{
    // Lookup and UriOf rely on an absolute path, so it is made here once.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Otherwise browsing the cache folder would create thumbnails of thumbnails, which would be
    // new files there.
    if (absolute.startsWith(CacheFolder() + u'/'))
        return QImage();
    QImage cached = Lookup(absolute, size);
    if (!cached.isNull())
        return cached;
    QImageReader reader(absolute);
    if (!reader.canRead())
        return QImage();
    // The edge of the class counts, not the requested size: a request for 200 can return an image
    // 256 pixels wide, which then serves the sizes from 129 to 256.
    const int edge = SizeOfClass(SizeClass(size));
    QSize full = reader.size();
    // Lets the reader scale while decoding. 4000 x 3000 with edge 256 becomes 256 x 192; smaller
    // images are not enlarged.
    if (full.isValid() && (full.width() > edge || full.height() > edge))
        reader.setScaledSize(full.scaled(edge, edge, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // Catches images whose size the reader could not tell beforehand, which were decoded in full.
    if (image.width() > edge || image.height() > edge)
        image = image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    const QFileInfo info(absolute);
    const QList<QPair<QByteArray, QByteArray>> texts = {
        {"Thumb::URI", UriOf(absolute)},
        {"Thumb::MTime", QByteArray::number(info.lastModified().toSecsSinceEpoch())},
        {"Thumb::Size", QByteArray::number(info.size())},
        {"Thumb::Mimetype", QMimeDatabase().mimeTypeForFile(info).name().toLatin1()}};
    // The returned image gets the same texts as one that Lookup reads from the cache.
    for (const auto& [key, value] : texts)
        image.setText(QString::fromLatin1(key), QString::fromUtf8(value));
    const QByteArray encoded = encodeThumbnail(image, texts);
    if (encoded.isEmpty())
        return image;

    // Written beside its final name and renamed, so readers never see half a file.
    const QString target = CacheFileFor(absolute, size);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return image;
    ::chmod(QFile::encodeName(CacheFolder()).constData(), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // The temporary file lies in the target folder because rename works only within one file
    // system.
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.hm-thumb-XXXXXX"));
    // mkstemp replaces the X characters in temp itself, so temp holds the real name for the rename
    // and unlink below.
    const int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0)
        return image;
    // A short write counts as a failure, and the temporary file is removed.
    const bool written = ::write(fd, encoded.constData(), size_t(encoded.size())) == encoded.size();
    ::close(fd);
    if (!written || ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0)
        ::unlink(temp.constData());
    return image;
}
