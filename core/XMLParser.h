#pragma once

#include "Exceptions.h"

#include <QString>
#include <QXmlStreamAttributes>

#include <exception>
#include <functional>

// The attributes of one element as the event parser hands them out.
class TXMLSAXAttributes {
public:
    TXMLSAXAttributes() = default;
    explicit TXMLSAXAttributes(const QXmlStreamAttributes& pAttributes) : fAttributes(pAttributes) {}
    int getLength() const { return int(fAttributes.size()); }
    QString getQName(int pIndex) const { return fAttributes.at(pIndex).qualifiedName().toString(); }
    QString getValue(int pIndex) const { return fAttributes.at(pIndex).value().toString(); }
    // Raises EKovException when the element has no attribute of that name.
    QString getValueFromQName(const QString& pQName) const;

private:
    QXmlStreamAttributes fAttributes;
};

using TXMLStartElementEvent =
    std::function<void(const QString& strNamespaceURI, const QString& strLocalName, const QString& strQName,
                       const TXMLSAXAttributes& oAttributes)>;
using TXMLEndElementEvent =
    std::function<void(const QString& strNamespaceURI, const QString& strLocalName, const QString& strQName)>;
using TXMLCharactersEvent = std::function<void(const QString& strChars)>;
using TXMLDocumentEvent = std::function<void()>;

// An event-driven parser for large documents (XML reports read back as a
// root). Each callback does nothing when its event is unset. An exception
// from an event handler stops the parse and passes to the caller of Parse or
// ParseURL. Malformed XML goes to AddError, which subclasses override; then
// the parse answers false. External entities are never fetched.
class TxmlParserMS {
public:
    TxmlParserMS() = default;
    virtual ~TxmlParserMS() = default;

    TXMLStartElementEvent OnStartElement;
    TXMLEndElementEvent OnEndElement;
    TXMLCharactersEvent OnCharacters;
    TXMLDocumentEvent OnStartDocument;
    TXMLDocumentEvent OnEndDocument;

    // A document with a document type declaration (and so with entity
    // declarations) is refused as malformed unless this is set; reports
    // never carry one.
    bool AllowDocumentType = true;

    bool Parse(const QString& pXML);
    // A file path or a "file:" URL. A file that cannot be opened raises EOSError.
    bool ParseURL(const QString& pURL);

protected:
    virtual void AddError(const QString& pErrorName, const QString& pMessage);
    virtual void AddError(int pErrorCode, int pPosition, int pLine, int pColumn, const QString& pErrorName,
                          const QString& pErrorMessage);
};

// Size data from the attributes "Size", "Allocated", "Files", "Wasted",
// "CDRom", "Folders" and "Compression" (names ignore case). The size-data
// type provides the fields Size, Allocated and Files and the setters
// SetWasted, SetCDSectors, SetFolders and SetCompression.
namespace XMLSizeAttributes {
qint64 ToInt64(const QString& pText);
int ToInt(const QString& pText);
// Bytes to 2048-byte sectors, a half going to the even neighbour.
qint64 BytesToCDSectors(qint64 pBytes);
} // namespace XMLSizeAttributes

template <typename TSizeData>
bool ReadSizeDataAttribute(TSizeData& pSizeData, const TXMLSAXAttributes& pAttributes, const QString& pName)
{
    using namespace XMLSizeAttributes;
    auto is = [&](const char* n) { return pName.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("Size"))
        pSizeData.Size = ToInt64(pAttributes.getValueFromQName(pName));
    else if (is("Allocated"))
        pSizeData.Allocated = ToInt64(pAttributes.getValueFromQName(pName));
    else if (is("Files"))
        pSizeData.Files = ToInt(pAttributes.getValueFromQName(pName));
    else if (is("Wasted"))
        pSizeData.SetWasted(ToInt64(pAttributes.getValueFromQName(pName)));
    else if (is("CDRom"))
        pSizeData.SetCDSectors(BytesToCDSectors(ToInt64(pAttributes.getValueFromQName(pName))));
    else if (is("Folders"))
        pSizeData.SetFolders(ToInt(pAttributes.getValueFromQName(pName)));
    else if (is("Compression"))
        pSizeData.SetCompression(ToInt(pAttributes.getValueFromQName(pName)) & 0xFF);
    else
        return false;
    return true;
}

template <typename TSizeData>
void ReadSizeDataFromXMLAttributes(TSizeData& pSizeData, const TXMLSAXAttributes& pAttributes)
{
    for (int i = 0; i < pAttributes.getLength(); ++i)
        ReadSizeDataAttribute(pSizeData, pAttributes, pAttributes.getQName(i));
}

template <typename TSizeData> TSizeData* CreateSizeDataFromXMLAttributes(const TXMLSAXAttributes& pAttributes)
{
    auto* sd = new TSizeData();
    try {
        ReadSizeDataFromXMLAttributes(*sd, pAttributes);
    } catch (...) {
        delete sd;
        throw;
    }
    return sd;
}

// The attribute's value; the default when there is none.
QString GetXMLAttributeValue(const TXMLSAXAttributes* pAttributes, const QString& pName,
                             const QString& pDefault);
