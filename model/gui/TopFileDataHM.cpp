/*
 * Builds a file node from the attributes of one report element, with no database behind it. Each
 * value is read as text with a default for an absent attribute, then converted; a half that is no
 * number ends the construction with an exception.
 */
#include "TopFileDataHM.h"

#include "FileNames.h"
#include "XMLParser.h"

namespace {

QString value(const TXMLSAXAttributes& pAttributes, const char* pName, const char* pDefault)
{
    return GetXMLAttributeValue(&pAttributes, QLatin1String(pName), QLatin1String(pDefault));
}

// One half of a 64-bit number: a decimal number of at most 32 bits.
quint32 low32(const TXMLSAXAttributes& pAttributes, const char* pName)
{
    // toUInt refuses signs below zero, letters and values above 4294967295, so a half can never
    // spill into the other one.
    const QString text = value(pAttributes, pName, "0");
    bool ok = false;
    const uint half = text.toUInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("The element \"TopFile\" has the half \"%1\" \"%2\", which is no "
                                           "32-bit number.")
                                .arg(QLatin1String(pName), text));
    return half;
}

} // namespace

TTopFileDataHM::TTopFileDataHM(const TXMLSAXAttributes& pAttributes)
{
    // Written in the display form of names.
    SetName(FileNames::FromDisplay(value(pAttributes, "name", "")));
    SetParentPathCache(FileNames::FromDisplay(value(pAttributes, "Path", "")));
    AssignAttributes(
        static_cast<TAttributes>(XMLSizeAttributes::ToInt64(value(pAttributes, "FileAttributes", "0"))));
    // XML 1.0 text cannot hold this character, so it tells an absent "Size" from one that is
    // present but empty.
    const QString absent(QChar(0x1));
    const QString size = GetXMLAttributeValue(&pAttributes, QStringLiteral("Size"), absent);
    // "SizeHigh" 1 and "SizeLow" 5 give 4294967296 + 5 = 4294967301. The high half is widened
    // first, since a 32-bit value cannot be shifted by 32.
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
