#pragma once

#include <QImage>
#include <QString>

// Writes a chart image by the file's extension: PNG, BMP, JPEG (quality
// 100) through Qt's writers, GIF through giflib over an 8-bit palette.
// Anything else is written in pOtherFormat ("png" or "bmp"). A failed write
// raises EOSError whose message names the path.
void WriteChartImage(const QImage& pImage, const QString& pFileName, const QByteArray& pOtherFormat = "png");
