/*
 * Writes a chart image to disk, picking the encoder by the file name's suffix. GIF takes its own
 * path through giflib: the image is reduced to 8-bit indexes, its colour table becomes a giflib
 * palette, and the lines are written one by one. The other formats go through QImageWriter. Both
 * paths end in the same error function, which turns errno into the code of an EOSError.
 */
#include "ChartImageWriter.h"

#include "Exceptions.h"
#include "SysErrors.h"

#include <QFileInfo>
#include <QImageWriter>

#include <gif_lib.h>

#include <cerrno>
#include <cstring>

namespace {

[[noreturn]] void RaiseWriteError(const QString& pFileName, const QString& pReason, int pErrno)
{
    // An errno of 0 means the cause is unknown to the system, so it is reported as a general I/O
    // error.
    const quint32 code = WinErrorFromErrno(pErrno ? pErrno : EIO);
    throw EOSError(QString("Cannot write the image file \"%1\": %2").arg(pFileName, pReason), code);
}

// giflib wants a palette of a power of two entries.
ColorMapObject* MakeColorMap(const QList<QRgb>& pColors)
{
    // Doubles from 2 until the colours fit: 5 colours give 8 entries, 256 stay 256. The entries
    // left over are filled with black.
    int size = 2;
    while (size < pColors.size())
        size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    if (!map)
        return nullptr;
    for (int i = 0; i < size; ++i) {
        const QRgb c = i < pColors.size() ? pColors[i] : qRgb(0, 0, 0);
        map->Colors[i] = GifColorType{static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                                      static_cast<GifByteType>(qBlue(c))};
    }
    return map;
}

void WriteGif(const QImage& pImage, const QString& pFileName)
{
    // Each pixel takes a near palette colour instead of a dither pattern, which keeps flat chart
    // areas even.
    const QImage indexed = pImage.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    ColorMapObject* map = MakeColorMap(indexed.colorTable());
    if (!map)
        RaiseWriteError(pFileName, "out of memory", ENOMEM);
    int error = 0;
    // Cleared so that an old error is not reported for this file, and saved below before other
    // calls can change it.
    errno = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(pFileName).constData(), false, &error);
    if (!gif) {
        const int err = errno;
        GifFreeMapObject(map);
        RaiseWriteError(pFileName, err ? QString::fromLocal8Bit(std::strerror(err)) : GifErrorString(error), err);
    }
    // The first failing step makes ok false, and the remaining steps and lines are skipped.
    bool ok = EGifPutScreenDesc(gif, indexed.width(), indexed.height(), map->BitsPerPixel, 0, map) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < indexed.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
    // Read before closing, because EGifCloseFile frees the structure. The palette is still ours to
    // free, as giflib works on its own copy.
    const int writeError = gif->Error;
    const int closed = EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    if (!ok || closed != GIF_OK) {
        // No half-written file is left behind, also when only the closing failed.
        QFile::remove(pFileName);
        RaiseWriteError(pFileName, GifErrorString(ok ? error : writeError), 0);
    }
}

} // namespace

void WriteChartImage(const QImage& pImage, const QString& pFileName, const QByteArray& pOtherFormat)
{
    const QString suffix = QFileInfo(pFileName).suffix().toLower();
    if (suffix == "gif") {
        WriteGif(pImage, pFileName);
        return;
    }
    // A known suffix wins over pOtherFormat: "chart.JPG" is written as JPEG whatever the caller
    // passed.
    QByteArray format = pOtherFormat;
    if (suffix == "png")
        format = "png";
    else if (suffix == "bmp")
        format = "bmp";
    else if (suffix == "jpg" || suffix == "jpeg")
        format = "jpeg";
    QImageWriter writer(pFileName, format);
    if (format == "jpeg")
        writer.setQuality(100);
    errno = 0;
    // PNG gets the image as it is; for the other formats it is converted to 32-bit RGB without an
    // alpha channel.
    const QImage image = format == "png" ? pImage : pImage.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(image)) {
        const int err = errno;
        RaiseWriteError(pFileName, writer.errorString(), err);
    }
}
