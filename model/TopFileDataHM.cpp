/*
 * Rebuilds a file's record from the attributes of one XML element. Text attributes default to
 * empty and numbers to "0", so a missing attribute does not stop the reading.
 */
#include "TopFileDataHM.h"

#ifndef HARROWMERE_SERVICE

#include "XMLParser.h"

namespace {

QString value(const TXMLSAXAttributes& pAttributes, const char* pName, const char* pDefault)
{
    return GetXMLAttributeValue(&pAttributes, QLatin1String(pName), QLatin1String(pDefault));
}

// A 64-bit number whose low 32 bits count.
quint32 low32(const TXMLSAXAttributes& pAttributes, const char* pName)
{
    return static_cast<quint32>(XMLSizeAttributes::ToInt64(value(pAttributes, pName, "0")));
}

} // namespace

TTopFileDataHM::TTopFileDataHM(const TXMLSAXAttributes& pAttributes)
{
    SetName(value(pAttributes, "name", ""));
    SetParentPathCache(value(pAttributes, "Path", ""));
    AssignAttributes(
        static_cast<TAttributes>(XMLSizeAttributes::ToInt64(value(pAttributes, "FileAttributes", "0"))));
    // A control character that XML 1.0 does not allow in a document, so it can only mean that Size
    // is missing; a written "0" still counts as present.
    const QString absent(QChar(0x1));
    const QString size = GetXMLAttributeValue(&pAttributes, QStringLiteral("Size"), absent);
    // Without Size the two halves are joined: SizeHigh 1 and SizeLow 5 give 4294967301. A half
    // written as -1 becomes 0xFFFFFFFF, so its sign does not spill into the other half.
    if (size != absent)
        fSizeRecord.Size = XMLSizeAttributes::ToInt64(size);
    else
        fSizeRecord.Size =
            qint64((quint64(low32(pAttributes, "SizeHigh")) << 32) | low32(pAttributes, "SizeLow"));
    fLastChangeTime.dwLowDateTime = low32(pAttributes, "LastChangeLow");
    fLastChangeTime.dwHighDateTime = low32(pAttributes, "LastChangeHigh");
    fLastAccessTime.dwLowDateTime = low32(pAttributes, "LastAccessLow");
    fLastAccessTime.dwHighDateTime = low32(pAttributes, "LastAccessHigh");
    fCreationTime = TKovFileTime(
        static_cast<quint64>(XMLSizeAttributes::ToInt64(value(pAttributes, "CreationDate", "0"))));
}

#endif
