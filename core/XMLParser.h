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

// The bounds of a document the event parser reads. A document that passes
// one is refused as malformed before the XML engine sees the part that
// passes it, so that the work and the memory of a read grow with the file
// and never with the square of a tag or the depth of a nesting.
struct TXMLReadLimits {
    // The largest file ParseURL reads.
    qint64 MaxFileBytes = qint64(2) << 30;
    // Elements open at once.
    int MaxDepth = 4096;
    // Attributes (namespace declarations included) of one element.
    int MaxAttributes = 256;
    // Characters of the name of an element or an attribute.
    int MaxNameChars = 256;
    // Characters of one tag, comment, processing instruction, CDATA section,
    // declaration or run of text between two tags.
    qint64 MaxTokenChars = qint64(1) << 20;
};

// An event-driven parser for large documents (XML reports read back as a
// root). Each callback does nothing when its event is unset. An exception
// from an event handler stops the parse and passes to the caller of Parse or
// ParseURL. Malformed XML, a document beyond Limits and (ParseURL) text that
// is not in its encoding go to AddError, which subclasses override; then the
// parse answers false. External entities are never fetched.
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
    TXMLReadLimits Limits;

    bool Parse(const QString& pXML);
    // A file path or a "file:" URL. A file that cannot be opened raises
    // EOSError; a path that is no regular file (a pipe, a device, a folder)
    // or a file larger than Limits.MaxFileBytes raises EKovException, and
    // neither is ever waited on. A document declared (or taken to be) UTF-8
    // is read as UTF-8 only: a byte that is not is an error at its place. A
    // document in UTF-16 or UTF-32 (by its byte-order mark or its first "<")
    // is read in it, and a code unit that encoding does not allow is an error
    // naming the encoding. A document of 8-bit bytes that declares UTF-16 or
    // UTF-32 is read as UTF-8 (our writer writes UTF-8 whatever it declares);
    // one that declares another encoding is decoded in that encoding.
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

// The attribute's value taken as size data; false for another name.
template <typename TSizeData>
bool ReadSizeDataAttribute(TSizeData& pSizeData, const QString& pName, const QString& pValue)
{
    using namespace XMLSizeAttributes;
    auto is = [&](const char* n) { return pName.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("Size"))
        pSizeData.Size = ToInt64(pValue);
    else if (is("Allocated"))
        pSizeData.Allocated = ToInt64(pValue);
    else if (is("Files"))
        pSizeData.Files = ToInt(pValue);
    else if (is("Wasted"))
        pSizeData.SetWasted(ToInt64(pValue));
    else if (is("CDRom"))
        pSizeData.SetCDSectors(BytesToCDSectors(ToInt64(pValue)));
    else if (is("Folders"))
        pSizeData.SetFolders(ToInt(pValue));
    else if (is("Compression"))
        pSizeData.SetCompression(ToInt(pValue) & 0xFF);
    else
        return false;
    return true;
}

template <typename TSizeData>
void ReadSizeDataFromXMLAttributes(TSizeData& pSizeData, const TXMLSAXAttributes& pAttributes)
{
    // Each attribute by its index: no search per attribute.
    for (int i = 0; i < pAttributes.getLength(); ++i)
        ReadSizeDataAttribute(pSizeData, pAttributes.getQName(i), pAttributes.getValue(i));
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
