#include "XMLParser.h"

#include "SysErrors.h"
#include "XMLUtils.h"

#include <QFile>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Feeds the reader and turns its tokens into the parser's events. Answers
// false on malformed input; handler exceptions pass through.
class TEventPump {
public:
    TEventPump(TxmlParserMS& parser, QXmlStreamReader& reader,
               const std::function<void(int, int, int, int, const QString&)>& error)
        : fParser(parser), fReader(reader), fError(error)
    {
    }

    // Processes every complete token; false once the document is malformed.
    bool Run()
    {
        while (!fReader.atEnd()) {
            const auto token = fReader.readNext();
            switch (token) {
            case QXmlStreamReader::StartDocument:
                if (fParser.OnStartDocument)
                    fParser.OnStartDocument();
                break;
            case QXmlStreamReader::EndDocument:
                if (fParser.OnEndDocument)
                    fParser.OnEndDocument();
                break;
            case QXmlStreamReader::StartElement:
                if (fParser.OnStartElement)
                    fParser.OnStartElement(fReader.namespaceUri().toString(), fReader.name().toString(),
                                           fReader.qualifiedName().toString(),
                                           TXMLSAXAttributes(fReader.attributes()));
                break;
            case QXmlStreamReader::EndElement:
                if (fParser.OnEndElement)
                    fParser.OnEndElement(fReader.namespaceUri().toString(), fReader.name().toString(),
                                         fReader.qualifiedName().toString());
                break;
            case QXmlStreamReader::DTD:
                if (!fParser.AllowDocumentType) {
                    fError(int(QXmlStreamReader::NotWellFormedError), int(fReader.characterOffset()),
                           int(fReader.lineNumber()), int(fReader.columnNumber()),
                           QStringLiteral("The document type declaration is not allowed here."));
                    return false;
                }
                break;
            case QXmlStreamReader::Characters:
                if (fParser.OnCharacters && !fReader.isWhitespace())
                    fParser.OnCharacters(fReader.text().toString());
                break;
            default:
                break;
            }
        }
        if (fReader.hasError() && fReader.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            fError(int(fReader.error()), int(fReader.characterOffset()), int(fReader.lineNumber()),
                   int(fReader.columnNumber()), fReader.errorString());
            return false;
        }
        return true;
    }

    bool Finish()
    {
        if (fReader.hasError()) {
            fError(int(fReader.error()), int(fReader.characterOffset()), int(fReader.lineNumber()),
                   int(fReader.columnNumber()), fReader.errorString());
            return false;
        }
        return true;
    }

private:
    TxmlParserMS& fParser;
    QXmlStreamReader& fReader;
    std::function<void(int, int, int, int, const QString&)> fError;
};

} // namespace

QString TXMLSAXAttributes::getValueFromQName(const QString& pQName) const
{
    for (const QXmlStreamAttribute& a : fAttributes)
        if (a.qualifiedName() == pQName)
            return a.value().toString();
    throw EKovException("The element has no attribute \"" + pQName + "\".");
}

void TxmlParserMS::AddError(const QString&, const QString&) {}

void TxmlParserMS::AddError(int, int, int, int, const QString&, const QString&) {}

bool TxmlParserMS::Parse(const QString& pXML)
{
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(true);
    reader.addData(pXML);
    TEventPump pump(*this, reader, [this](int code, int pos, int line, int col, const QString& msg) {
        AddError(code, pos, line, col, QStringLiteral("Fatal error"), msg);
    });
    return pump.Run() && pump.Finish();
}

bool TxmlParserMS::ParseURL(const QString& pURL)
{
    QString path = pURL;
    const QUrl url(pURL);
    if (url.isLocalFile())
        path = url.toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EOSError::CreateWithPath(file.exists() ? WinError::ACCESS_DENIED : WinError::FILE_NOT_FOUND,
                                       path);

    // Our reports are UTF-8 whatever their declaration says; files with a
    // byte-order mark or in another encoding are decoded as a whole.
    const QByteArray head = file.peek(4);
    const bool hasMark =
        head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
    if (!hasMark) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        QXmlStreamReader reader;
        reader.setNamespaceProcessing(true);
        bool decodeFailed = false;
        bool malformed = false;
        TEventPump pump(*this, reader, [&](int code, int pos, int line, int col, const QString& msg) {
            malformed = true;
            AddError(code, pos, line, col, QStringLiteral("Fatal error"), msg);
        });
        qint64 fed = 0;
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(1 << 20);
            const QString text = decoder.decode(chunk);
            if (decoder.hasError()) {
                decodeFailed = true;
                break;
            }
            fed += chunk.size();
            reader.addData(text);
            if (!pump.Run())
                return false;
        }
        if (!decodeFailed)
            return !malformed && pump.Finish();
        // Events already delivered cannot be taken back: only a document that
        // failed before its first event is read again in its own encoding.
        if (fed > 0 && reader.tokenType() != QXmlStreamReader::NoToken) {
            AddError(int(QXmlStreamReader::NotWellFormedError), int(fed), int(reader.lineNumber()),
                     int(reader.columnNumber()), QStringLiteral("Fatal error"),
                     QStringLiteral("The document is not valid UTF-8."));
            return false;
        }
        file.seek(0);
    }
    return Parse(TXMLUtils::DecodeXMLBytes(file.readAll()));
}

namespace XMLSizeAttributes {

qint64 ToInt64(const QString& pText)
{
    bool ok = false;
    const qint64 v = pText.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError("'" + pText + "' is not a valid integer value");
    return v;
}

int ToInt(const QString& pText)
{
    bool ok = false;
    const int v = pText.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError("'" + pText + "' is not a valid integer value");
    return v;
}

qint64 BytesToCDSectors(qint64 pBytes)
{
    qint64 q = pBytes / 2048;
    const qint64 r = pBytes % 2048;
    if (r * 2 > 2048 || (r * 2 == 2048 && (q & 1)))
        ++q;
    return q;
}

} // namespace XMLSizeAttributes

QString GetXMLAttributeValue(const TXMLSAXAttributes* pAttributes, const QString& pName,
                             const QString& pDefault)
{
    if (!pAttributes)
        return pDefault;
    try {
        return pAttributes->getValueFromQName(pName);
    } catch (const EKovException&) {
        return pDefault;
    }
}
