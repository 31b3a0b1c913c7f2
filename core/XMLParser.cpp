#include "XMLParser.h"

#include "SysErrors.h"
#include "XMLUtils.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>

#include <cerrno>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
                // Blanks too: a name may be blanks alone.
                if (fParser.OnCharacters)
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

// Follows the markup of a document as it arrives and stops it where it
// passes one of its bounds, before the XML engine has seen that part. It
// knows only what the bounds need: tags, quoted values, comments, CDATA,
// processing instructions and declarations; the engine judges the rest.
class TShapeGuard {
public:
    explicit TShapeGuard(const TXMLReadLimits& pLimits) : fLimits(pLimits) {}

    // The number of leading characters of pText within the bounds: all of
    // them, or those before the one that passes a bound (then Error() says
    // which).
    qsizetype Scan(QStringView pText)
    {
        for (qsizetype i = 0; i < pText.size(); ++i) {
            const char16_t c = pText[i].unicode();
            if (!Step(c))
                return i;
            if (c == u'\n') {
                ++fLine;
                fColumn = 0;
            } else {
                ++fColumn;
            }
        }
        return pText.size();
    }

    const QString& Error() const { return fError; }
    // Where the next character stands (1-based), or the one that passed a bound.
    qint64 Line() const { return fLine; }
    qint64 Column() const { return fColumn + 1; }
    qint64 Offset() const { return fOffset; }

private:
    enum class TState { Text, Open, Tag, Quoted, EndTag, Bang, Comment, CData, Declaration, Instruction };

    static bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

    bool Fail(const QString& pWhat)
    {
        fError = pWhat;
        return false;
    }

    bool Step(char16_t c)
    {
        ++fOffset;
        if (++fTokenChars > fLimits.MaxTokenChars)
            return Fail(QStringLiteral("The document holds a tag, text or comment longer than %1 characters.")
                            .arg(fLimits.MaxTokenChars));
        switch (fState) {
        case TState::Text:
            if (c == u'<') {
                fState = TState::Open;
                fTokenChars = 1;
            }
            break;
        case TState::Open:
            if (c == u'/') {
                fState = TState::EndTag;
            } else if (c == u'?') {
                fState = TState::Instruction;
                fRun = 0;
            } else if (c == u'!') {
                fState = TState::Bang;
                fBang.clear();
            } else {
                if (++fDepth > fLimits.MaxDepth)
                    return Fail(QStringLiteral("The document nests elements deeper than %1 levels.")
                                    .arg(fLimits.MaxDepth));
                fState = TState::Tag;
                fAttributes = 0;
                fNameChars = 0;
                return TagStep(c);
            }
            break;
        case TState::Tag:
            return TagStep(c);
        case TState::Quoted:
            if (c == fQuote) {
                fState = TState::Tag;
                fLast = c;
            }
            break;
        case TState::EndTag:
            if (c == u'>') {
                if (fDepth > 0)
                    --fDepth;
                EndToken();
            }
            break;
        case TState::Instruction:
            if (c == u'>' && fRun > 0)
                EndToken();
            fRun = c == u'?' ? 1 : 0;
            break;
        case TState::Bang: {
            fBang += QChar(c);
            static const QString comment = QStringLiteral("--");
            static const QString cdata = QStringLiteral("[CDATA[");
            if (fBang == comment || fBang == cdata) {
                fState = fBang == comment ? TState::Comment : TState::CData;
                fRun = 0;
            } else if (!comment.startsWith(fBang) && !cdata.startsWith(fBang)) {
                // A declaration: what came before this character opened at
                // most one bracket.
                fState = TState::Declaration;
                fQuote = 0;
                fBrackets = fBang.size() > 1 && fBang.front() == u'[' ? 1 : 0;
                return DeclarationStep(c);
            }
            break;
        }
        case TState::Comment:
        case TState::CData: {
            const char16_t closer = fState == TState::Comment ? u'-' : u']';
            if (c == closer) {
                ++fRun;
            } else {
                if (c == u'>' && fRun >= 2)
                    EndToken();
                fRun = 0;
            }
            break;
        }
        case TState::Declaration:
            return DeclarationStep(c);
        }
        return true;
    }

    bool TagStep(char16_t c)
    {
        const bool nameChar =
            !IsSpace(c) && c != u'/' && c != u'>' && c != u'=' && c != u'"' && c != u'\'';
        if (nameChar) {
            if (++fNameChars > fLimits.MaxNameChars)
                return Fail(QStringLiteral("The document holds a name longer than %1 characters.")
                                .arg(fLimits.MaxNameChars));
        } else {
            fNameChars = 0;
        }
        if (c == u'"' || c == u'\'') {
            fQuote = c;
            fState = TState::Quoted;
        } else if (c == u'=') {
            if (++fAttributes > fLimits.MaxAttributes)
                return Fail(QStringLiteral("The document gives an element more than %1 attributes.")
                                .arg(fLimits.MaxAttributes));
        } else if (c == u'>') {
            if (fLast == u'/' && fDepth > 0)
                --fDepth; // an empty element
            EndToken();
            return true;
        }
        if (!IsSpace(c))
            fLast = c;
        return true;
    }

    bool DeclarationStep(char16_t c)
    {
        if (fQuote) {
            if (c == fQuote)
                fQuote = 0;
        } else if (c == u'"' || c == u'\'') {
            fQuote = c;
        } else if (c == u'[') {
            ++fBrackets;
        } else if (c == u']') {
            --fBrackets;
        } else if (c == u'>' && fBrackets <= 0) {
            EndToken();
        }
        return true;
    }

    void EndToken()
    {
        fState = TState::Text;
        fTokenChars = 0;
        fLast = 0;
    }

    const TXMLReadLimits& fLimits;
    TState fState = TState::Text;
    QString fError;
    QString fBang;
    qint64 fTokenChars = 0;
    qint64 fLine = 1;
    qint64 fColumn = 0;
    qint64 fOffset = 0;
    int fDepth = 0;
    int fAttributes = 0;
    int fNameChars = 0;
    int fRun = 0;
    int fBrackets = 0;
    char16_t fQuote = 0;
    char16_t fLast = 0;
};

// The length of the bytes that end with a whole UTF-8 sequence: a sequence
// that the end of pBytes cuts is left for the next block.
qsizetype WholeSequences(QByteArrayView pBytes)
{
    const qsizetype n = pBytes.size();
    for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
        const auto b = static_cast<unsigned char>(pBytes[n - k]);
        if ((b & 0xC0) == 0x80)
            continue;
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > k ? n - k : n;
    }
    return n;
}

// The offset of the first byte in pBytes at which UTF-8 breaks (pBytes is
// known not to be valid).
qsizetype FirstInvalidUtf8(QByteArrayView pBytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    for (qsizetype i = 0; i < pBytes.size(); ++i) {
        const QString ignored = decoder.decode(pBytes.sliced(i, 1)); // decoding happens on conversion
        if (decoder.hasError())
            return i;
    }
    return pBytes.size();
}

// Opens pPath for reading without waiting on it: a named pipe without a
// writer, a device, a socket or a folder is refused, and so is a file larger
// than pMaxBytes. Links are followed, so a link to a device is refused too.
void OpenRegularFile(QFile& pFile, const QString& pPath, qint64 pMaxBytes)
{
    const int fd = ::open(QFile::encodeName(pPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw EOSError::CreateWithPath(error == ENOENT || error == ENOTDIR ? WinError::FILE_NOT_FOUND
                                                                             : WinErrorFromErrno(error),
                                       pPath);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw EKovException(QStringLiteral("\"%1\" is not a regular file: only a file can be read as XML.")
                                .arg(pPath));
    }
    if (info.st_size > pMaxBytes) {
        ::close(fd);
        throw EKovException(QStringLiteral("The file \"%1\" holds %2 bytes; an XML document may hold at most %3.")
                                .arg(pPath)
                                .arg(qint64(info.st_size))
                                .arg(pMaxBytes));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!pFile.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EOSError::CreateWithPath(WinError::ACCESS_DENIED, pPath);
    }
}

// The encoding the document's declaration names, in small letters; empty
// without one.
QString DeclaredEncoding(QByteArrayView pHead)
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*?encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(pHead));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

bool IsUtf8Name(const QString& pName)
{
    return pName.isEmpty() || pName == u"utf-8" || pName == u"utf8";
}

// UTF-16 and UTF-32 by any of their names.
bool IsWideName(const QString& pName)
{
    for (const char* prefix : {"utf-16", "utf16", "utf-32", "utf32", "ucs-2", "ucs2", "ucs-4", "ucs4"})
        if (pName.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

// An encoding of 16- or 32-bit code units, as a document's first bytes show
// it: by its byte-order mark, or by the "<" it starts with.
struct TWideEncoding {
    const char* Name;
    QStringDecoder::Encoding Encoding;
    int MarkBytes;
    int UnitBytes;
    bool BigEndian;
};

std::optional<TWideEncoding> WideEncodingOf(QByteArrayView pHead)
{
    using E = QStringDecoder;
    static const struct {
        QByteArrayView Start;
        TWideEncoding Encoding;
    } starts[] = {
        {QByteArrayView("\xFF\xFE\x00\x00", 4), {"UTF-32LE", E::Utf32LE, 4, 4, false}},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), {"UTF-32BE", E::Utf32BE, 4, 4, true}},
        {QByteArrayView("\xFF\xFE", 2), {"UTF-16LE", E::Utf16LE, 2, 2, false}},
        {QByteArrayView("\xFE\xFF", 2), {"UTF-16BE", E::Utf16BE, 2, 2, true}},
        {QByteArrayView("<\x00\x00\x00", 4), {"UTF-32LE", E::Utf32LE, 0, 4, false}},
        {QByteArrayView("\x00\x00\x00<", 4), {"UTF-32BE", E::Utf32BE, 0, 4, true}},
        {QByteArrayView("<\x00", 2), {"UTF-16LE", E::Utf16LE, 0, 2, false}},
        {QByteArrayView("\x00<", 2), {"UTF-16BE", E::Utf16BE, 0, 2, true}},
    };
    for (const auto& s : starts)
        if (pHead.startsWith(s.Start))
            return s.Encoding;
    return std::nullopt;
}

// The offset of the first code unit in pBytes (the text after the mark)
// that the encoding does not allow: a surrogate without its partner, a
// value beyond U+10FFFF, or a unit cut by the end. -1 when all are valid.
qsizetype FirstInvalidUnit(QByteArrayView pBytes, const TWideEncoding& pEncoding)
{
    const int width = pEncoding.UnitBytes;
    const auto unit = [&](qsizetype pAt) {
        quint32 value = 0;
        for (int k = 0; k < width; ++k)
            value = (value << 8) | static_cast<unsigned char>(pBytes[pAt + (pEncoding.BigEndian ? k : width - 1 - k)]);
        return value;
    };
    const auto isHigh = [](quint32 u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto isLow = [](quint32 u) { return u >= 0xDC00 && u <= 0xDFFF; };
    qsizetype i = 0;
    for (; i + width <= pBytes.size(); i += width) {
        const quint32 u = unit(i);
        if (width == 4) {
            if (u > 0x10FFFF || isHigh(u) || isLow(u))
                return i;
        } else if (isLow(u)) {
            return i;
        } else if (isHigh(u)) {
            if (i + 2 * width > pBytes.size() || !isLow(unit(i + width)))
                return i;
            i += width;
        }
    }
    return i < pBytes.size() ? i : -1;
}

// Where the end of pText stands: line and column (1-based) of the next character.
std::pair<int, int> EndPosition(const QString& pText)
{
    const qsizetype lastBreak = pText.lastIndexOf(u'\n');
    return {int(pText.count(u'\n') + 1), int(pText.size() - lastBreak)};
}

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
    TEventPump pump(*this, reader, [this](int code, int pos, int line, int col, const QString& msg) {
        AddError(code, pos, line, col, QStringLiteral("Fatal error"), msg);
    });
    TShapeGuard guard(Limits);
    const qsizetype within = guard.Scan(pXML);
    reader.addData(QStringView(pXML).left(within).toString());
    if (!pump.Run())
        return false;
    if (within < pXML.size()) {
        AddError(int(QXmlStreamReader::NotWellFormedError), int(guard.Offset()), int(guard.Line()),
                 int(guard.Column()), QStringLiteral("Fatal error"), guard.Error());
        return false;
    }
    return pump.Finish();
}

bool TxmlParserMS::ParseURL(const QString& pURL)
{
    QString path = pURL;
    const QUrl url(pURL);
    if (url.isLocalFile())
        path = url.toLocalFile();
    QFile file;
    OpenRegularFile(file, path, Limits.MaxFileBytes);
    // The next block of the file, within the size bound (the file may grow
    // after it was opened).
    qint64 offset = 0;
    const auto nextBlock = [&] {
        const QByteArray block = file.read(1 << 20);
        if (block.isEmpty() && file.error() != QFileDevice::NoError)
            throw EOSError::CreateWithPath(WinErrorFromErrno(EIO), path);
        if (offset + block.size() > Limits.MaxFileBytes)
            throw EKovException(QStringLiteral("The file \"%1\" grew beyond %2 bytes while it was read.")
                                    .arg(path)
                                    .arg(Limits.MaxFileBytes));
        offset += block.size();
        return block;
    };
    const auto encodingError = [&](const QString& pText, const QString& pMessage) {
        const auto [line, column] = EndPosition(pText);
        AddError(int(QXmlStreamReader::NotWellFormedError), int(pText.size()), line, column,
                 QStringLiteral("Fatal error"), pMessage);
        return false;
    };

    // A document in UTF-16 or UTF-32, or that declares an 8-bit encoding
    // other than UTF-8, is decoded as a whole (within the size bound); every
    // other is UTF-8 and is read block by block.
    const QByteArray head = file.peek(256);
    const bool utf8Mark = head.startsWith("\xEF\xBB\xBF");
    const QString declared = utf8Mark ? QString() : DeclaredEncoding(head);
    const std::optional<TWideEncoding> wide = utf8Mark ? std::nullopt : WideEncodingOf(head);
    if (wide || (!IsUtf8Name(declared) && !IsWideName(declared))) {
        QByteArray bytes;
        while (!file.atEnd())
            bytes += nextBlock();
        if (!wide) {
            // Our own writer writes UTF-8 whatever the declaration names.
            QStringDecoder utf8(QStringDecoder::Utf8,
                                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            const QString text = utf8.decode(bytes);
            return Parse(utf8.hasError() ? TXMLUtils::DecodeXMLBytes(bytes) : text);
        }
        const QByteArrayView units = QByteArrayView(bytes).sliced(wide->MarkBytes);
        const qsizetype bad = FirstInvalidUnit(units, *wide);
        const QString text = QStringDecoder(wide->Encoding, QStringDecoder::Flag::ConvertInitialBom)
                                 .decode(bad < 0 ? units : units.first(bad));
        if (bad < 0)
            return Parse(text);
        const QByteArrayView unit = units.sliced(bad, std::min<qsizetype>(units.size() - bad, 2 * wide->UnitBytes));
        return encodingError(text, QStringLiteral("The document is in %1, but its bytes %2 at byte %3 are no %1 "
                                                  "character.")
                                       .arg(QLatin1String(wide->Name), QString::fromLatin1(unit.toByteArray().toHex(' ')))
                                       .arg(wide->MarkBytes + bad));
    }
    if (utf8Mark)
        file.read(3);
    offset = utf8Mark ? 3 : 0;
    // A document that declares UTF-16 or UTF-32 in bytes of 8 bits says what
    // it is not: our own writer writes UTF-8 whatever the declaration names.
    const auto utf8Fault = [&](qint64 pAt, unsigned char pByte) {
        const QString byte = QStringLiteral("byte %1 (0x%2) is not UTF-8.").arg(pAt).arg(pByte, 2, 16, QLatin1Char('0'));
        if (IsUtf8Name(declared))
            return QStringLiteral("The document is declared UTF-8, but its ") + byte;
        return QStringLiteral("The document declares the encoding \"%1\" but is written in bytes of 8 bits, which "
                              "are read as UTF-8; its ")
                   .arg(declared) +
               byte;
    };

    QXmlStreamReader reader;
    reader.setNamespaceProcessing(true);
    bool malformed = false;
    TEventPump pump(*this, reader, [&](int code, int pos, int line, int col, const QString& msg) {
        malformed = true;
        AddError(code, pos, line, col, QStringLiteral("Fatal error"), msg);
    });
    TShapeGuard guard(Limits);
    // Hands the engine the text the guard passes; false once the document
    // is refused (the error is then reported).
    const auto feed = [&](const QString& pText) {
        const qsizetype within = guard.Scan(pText);
        reader.addData(within == pText.size() ? pText : pText.left(within));
        if (!pump.Run())
            return false;
        if (within == pText.size())
            return true;
        AddError(int(QXmlStreamReader::NotWellFormedError), int(guard.Offset()), int(guard.Line()),
                 int(guard.Column()), QStringLiteral("Fatal error"), guard.Error());
        return false;
    };
    QByteArray pending; // the start of a sequence that the last block cut
    while (!file.atEnd()) {
        QByteArray block = nextBlock();
        if (!pending.isEmpty())
            block.prepend(pending);
        const qint64 blockStart = offset - block.size();
        const qsizetype whole = file.atEnd() ? block.size() : WholeSequences(block);
        const QByteArrayView text = QByteArrayView(block).first(whole);
        pending = block.sliced(whole);
        // Each block decoded on its own; a U+FEFF at its start is text.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString decoded = decoder.decode(text);
        if (!decoder.hasError()) {
            if (!feed(decoded))
                return false;
            continue;
        }
        // The text before the first byte that is not UTF-8 is read; then
        // the byte is the error, at its place.
        const qsizetype bad = FirstInvalidUtf8(text);
        const qsizetype valid = WholeSequences(text.first(bad));
        if (!feed(QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)
                      .decode(text.first(valid))))
            return false;
        AddError(int(QXmlStreamReader::NotWellFormedError), int(guard.Offset()), int(guard.Line()),
                 int(guard.Column()), QStringLiteral("Fatal error"),
                 utf8Fault(blockStart + valid, static_cast<unsigned char>(text[valid])));
        return false;
    }
    return !malformed && pump.Finish();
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
