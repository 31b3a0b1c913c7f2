#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "BiffRecords.h"

#include <algorithm>
#include <cstring>

// Little-endian bodies and reads of the Excel 97 workbook's records and of
// the drawing records inside them, shared by its writer and its reader.
namespace Biff {

// Record bodies.
class TBody {
public:
    QByteArray Data;
    TBody& U8(quint32 pValue)
    {
        Data.append(char(pValue & 0xFF));
        return *this;
    }
    TBody& U16(quint32 pValue) { return U8(pValue).U8(pValue >> 8); }
    TBody& U32(quint32 pValue) { return U16(pValue & 0xFFFF).U16(pValue >> 16); }
    TBody& F64(double pValue)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &pValue, sizeof bits);
        return U32(quint32(bits)).U32(quint32(bits >> 32));
    }
    TBody& Bytes(const quint8* pData, int pSize)
    {
        Data.append(reinterpret_cast<const char*>(pData), pSize);
        return *this;
    }
    // UTF-16 units, with a terminating zero when asked.
    TBody& Utf16(const QString& pText, bool pTerminated)
    {
        for (QChar c : pText)
            U16(c.unicode());
        if (pTerminated)
            U16(0);
        return *this;
    }
    int Size() const { return static_cast<int>(Data.size()); }
};

inline void AppendRecord(QByteArray& pStream, quint16 pId, const QByteArray& pData)
{
    TBody header;
    header.U16(pId).U16(static_cast<quint32>(pData.size()));
    pStream += header.Data;
    pStream += pData;
}

// A record whose data may be longer than one record holds: the rest goes on
// in CONTINUE records.
inline void AppendContinued(QByteArray& pStream, quint16 pId, const QByteArray& pData)
{
    qsizetype at = 0;
    do {
        const qsizetype count = std::min<qsizetype>(MaxRecordData, pData.size() - at);
        AppendRecord(pStream, at == 0 ? pId : quint16(rContinue), pData.mid(at, count));
        at += count;
    } while (at < pData.size());
}

// Reads that stop at the end of the data: a short record
// makes Ok() false instead of reading past it.
class TReader {
public:
    explicit TReader(QByteArrayView pData) : fData(pData) {}
    quint8 U8() { return fPos + 1 <= fData.size() ? quint8(fData[fPos++]) : Fail(); }
    quint16 U16()
    {
        const quint16 low = U8();
        return quint16(low | U8() << 8);
    }
    quint32 U32()
    {
        const quint32 low = U16();
        return low | quint32(U16()) << 16;
    }
    double F64()
    {
        const quint64 low = U32();
        const quint64 bits = low | quint64(U32()) << 32;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void Skip(qsizetype pCount)
    {
        if (pCount < 0 || fPos + pCount > fData.size())
            Fail();
        else
            fPos += pCount;
    }
    QString Utf16(qsizetype pUnits)
    {
        QString text;
        for (qsizetype i = 0; i < pUnits && fOk; ++i)
            text += QChar(char16_t(U16()));
        return text;
    }
    // A string with a one- or two-byte length, its flags and characters;
    // rich-text runs and phonetic data after it are skipped.
    QString String(bool pShortLength)
    {
        const quint16 count = pShortLength ? U8() : U16();
        const quint8 flags = U8();
        const quint16 runs = flags & 0x08 ? U16() : 0;
        const quint32 extra = flags & 0x04 ? U32() : 0;
        QString text;
        for (quint16 i = 0; i < count && fOk; ++i)
            text += QChar(char16_t(flags & 0x01 ? U16() : U8()));
        Skip(qsizetype(runs) * 4);
        Skip(extra);
        return text;
    }
    QByteArrayView Bytes(qsizetype pCount)
    {
        if (pCount < 0 || fPos + pCount > fData.size()) {
            Fail();
            return QByteArrayView();
        }
        fPos += pCount;
        return fData.sliced(fPos - pCount, pCount);
    }
    bool Ok() const { return fOk; }
    qsizetype Pos() const { return fPos; }
    qsizetype Left() const { return fData.size() - fPos; }

private:
    quint8 Fail()
    {
        fOk = false;
        return 0;
    }
    QByteArrayView fData;
    qsizetype fPos = 0;
    bool fOk = true;
};

} // namespace Biff
