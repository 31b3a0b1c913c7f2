#include "DBText.h"

#include <QStringDecoder>

QString DBTextFromUtf8(const char* pData, qsizetype pSize)
{
    // QString::fromUtf8 differs only for a text that begins with U+FEFF.
    if (pSize < 3 || static_cast<unsigned char>(pData[0]) != 0xEF ||
        static_cast<unsigned char>(pData[1]) != 0xBB || static_cast<unsigned char>(pData[2]) != 0xBF)
        return QString::fromUtf8(pData, pSize);
    // Stateless: the text is decoded alone; ConvertInitialBom: its first
    // character is decoded as any other.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(pData, pSize));
}
