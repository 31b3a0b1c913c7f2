/*
 * Reads document properties from two kinds of Office files behind one set of property ids. The
 * file name decides the path: XML packages have their core part unzipped and scanned for the
 * element belonging to the id, other files go to the OLE property reader. Save times from both
 * paths end in one conversion to 100-nanosecond ticks since 1601.
 */
#include "OfficeMetadata.h"

#include "FileHelpers.h"
#include "OlePropertySet.h"
#include "ZipUtils.h"

#include <QDateTime>
#include <QXmlStreamReader>

namespace {

constexpr qint64 MaxCoreXmlSize = 1024 * 1024;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr qint64 FileTimeEpochSeconds = 11644473600LL;

const char* CoreElement(int pPropertyId)
{
    // The names include their prefixes, since the reader compares qualified names. A null result
    // makes the caller give up before it opens the package.
    switch (pPropertyId) {
    case 2:
        return "dc:title";
    case 3:
        return "dc:subject";
    case 4:
        return "dc:creator";
    case 5:
        return "cp:keywords";
    case 6:
        return "dc:description";
    case 8:
        return "cp:lastModifiedBy";
    case 9:
        return "cp:revision";
    case 12:
        return "dcterms:created";
    case 13:
        return "dcterms:modified";
    default:
        return nullptr;
    }
}

TKovFileTime FileTimeOf(const QDateTime& pUtc)
{
    if (!pUtc.isValid())
        return TKovFileTime();
    const qint64 seconds = pUtc.toSecsSinceEpoch() + FileTimeEpochSeconds;
    // 1970-01-01 00:00 gives 11644473600 seconds, or 116444736000000000 ticks. Times at or before
    // 1601 become 0 instead of wrapping round in the unsigned type.
    return seconds <= 0 ? TKovFileTime() : TKovFileTime(quint64(seconds) * 10000000ULL);
}

int Field(const QString& pText, int pFrom, int pLength, bool& pOk)
{
    // Beyond the end of the text mid gives an empty string, so pOk turns false for a missing
    // field.
    return pText.mid(pFrom, pLength).toInt(&pOk);
}

} // namespace

QString ReadOfficeProperty(const QString& pPath, const QString& pFormatId, int pPropertyId)
{
    if (IsOfficeXmlFileName(pPath))
        return ReadOfficeXmlCoreProperty(pPath, pPropertyId);
    if (pFormatId.compare(QLatin1String(OlePropertySet::SummaryInformation), Qt::CaseInsensitive) != 0)
        return QString();
    QVariant value;
    // Only string values pass; a date or number from an OLE file gives empty text here.
    if (!OlePropertySet::ReadSummaryProperty(pPath, pPropertyId, value) ||
        value.typeId() != QMetaType::QString)
        return QString();
    return value.toString();
}

QString ReadOfficeXmlCoreProperty(const QString& pPath, int pPropertyId)
{
    const char* element = CoreElement(pPropertyId);
    QByteArray data;
    if (!element || !ReadFileFromZip(pPath, QStringLiteral("core.xml"), MaxCoreXmlSize, data))
        return QString();
    QXmlStreamReader reader(data);
    int depth = 0;
    // Malformed XML also makes atEnd true, so the loop ends and the result is empty.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return QString(); // no document type processing for outside files
        case QXmlStreamReader::StartElement:
            ++depth;
            // The root has depth 1, so only its direct children count and a deeper element of the
            // same name is passed over.
            if (depth == 2 && reader.qualifiedName() == QLatin1String(element)) {
                // Nested markup is folded into the text; the default behaviour would report an
                // error for it.
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                return reader.hasError() ? QString() : text;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return QString();
}

TKovFileTime ReadOfficeLastSaveTime(const QString& pPath)
{
    if (IsOfficeXmlFileName(pPath)) {
        // Fields sit at fixed positions, as in "2020-01-02T03:04:05Z": year at 0, month at 5, day
        // at 8, hour at 11. A missing date field gives 0, while missing time fields count as zero,
        // so a bare date means midnight.
        const QString text = ReadOfficeXmlCoreProperty(pPath, 13);
        bool ok = false;
        const int year = Field(text, 0, 4, ok);
        if (!ok)
            return TKovFileTime();
        const int month = Field(text, 5, 2, ok);
        if (!ok)
            return TKovFileTime();
        const int day = Field(text, 8, 2, ok);
        if (!ok)
            return TKovFileTime();
        int hour = Field(text, 11, 2, ok);
        hour = ok ? hour : 0;
        int minute = Field(text, 14, 2, ok);
        minute = ok ? minute : 0;
        int second = Field(text, 17, 2, ok);
        second = ok ? second : 0;
        // A month of 13 makes the date invalid, which FileTimeOf turns into 0.
        return FileTimeOf(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC));
    }
    QVariant value;
    if (!OlePropertySet::ReadSummaryProperty(pPath, 13, value) || value.typeId() != QMetaType::QDateTime)
        return TKovFileTime();
    return FileTimeOf(value.toDateTime());
}
