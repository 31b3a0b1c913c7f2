/*
 * Turns XML bytes into a DOM tree, lets callers read and change that tree by element name, and
 * writes it back to disk. A file read goes from raw bytes through DecodeXMLBytes to text and then
 * through ParseXML to a QDomDocument; a save goes through DocumentToBytes to SaveFileAtomically.
 * On the tree, the typed Read and Write helpers convert values to and from text and meet in
 * GetSubNode, which finds or creates the child element. Whole objects pass through a
 * TXMLOptionsReaderWriter driven by TKOVSerializer. Documents and nodes are passed in by the
 * caller, and QDom nodes are shared handles, so a change through a copied node changes the same
 * tree.
 */
#include "XMLUtils.h"

#include "CommonMessageManager.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "OptionsReaderWriter.h"
#include "Serializer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Judges one UTF-16 unit, looking at its neighbour only for surrogates; i must be a valid index.
// Tab, line feed and carriage return are the only units below 0x20 that pass.
bool IsInvalidXmlUnit(const QString& text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    if (u < 0x20)
        return u != 0x09 && u != 0x0A && u != 0x0D;
    // In 16 bits this can only be 0xFFFE or 0xFFFF, neither of which is an XML character.
    if (u >= 0xFFFE)
        return true;
    // A surrogate is valid only as half of a pair. For high, high, low the first unit is invalid,
    // since a high one follows it, and the other two form a pair.
    if (QChar::isHighSurrogate(u))
        return i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode());
    if (QChar::isLowSurrogate(u))
        return i == 0 || !QChar::isHighSurrogate(text.at(i - 1).unicode());
    return false;
}

// Windows-1252 in 0x80..0x9F; the rest matches Latin-1.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One byte gives one character, so the length is known beforehand and the loop fills every
// position of the uninitialized string. Byte 0x80 takes entry 0 of the table, 0x20AC; byte 0xE9
// lies outside the table's range and becomes 0x00E9.
QString DecodeCp1252(QByteArrayView bytes)
{
    QString s(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The cast matters where char is signed: byte 0x80 would otherwise be negative, fail the
        // range test and miss the table.
        const auto b = static_cast<unsigned char>(bytes[i]);
        s[i] = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return s;
}

// Decodes and reports through ok whether every byte was valid UTF-8, so that DecodeXMLBytes can
// fall back to another encoding.
QString DecodeUtf8Strict(QByteArrayView bytes, bool& ok)
{
    // Stateless takes the buffer as complete: a sequence cut off at the end counts as an error
    // instead of being held for a next call.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(bytes);
    ok = !dec.hasError();
    return s;
}

// An empty string counts as blank too.
bool IsBlank(const QString& s)
{
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

// Removes the text nodes of blanks only (the indentation of a saved file)
// from an element that holds child elements.
void DropIndentation(QDomNode element)
{
    // An element without child elements keeps its text even when that is all blanks, because there
    // the blanks are its value.
    bool hasElements = false;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement()) {
            hasElements = true;
            break;
        }
    if (!hasElements)
        return;
    QDomNode n = element.firstChild();
    while (!n.isNull()) {
        // The next sibling is taken first, since a removed node no longer leads to its old
        // neighbours.
        QDomNode next = n.nextSibling();
        // isText also answers true for a CDATA section, so sections are excluded by name: blanks
        // in one were written on purpose and stay.
        if (n.isText() && !n.isCDATASection() && IsBlank(n.nodeValue()))
            element.removeChild(n);
        n = next;
    }
}

} // namespace

// ---- TXMLUtils ----

bool TXMLUtils::NeedsXmlCleaning(const QString& pText)
{
    for (qsizetype i = 0; i < pText.size(); ++i)
        if (IsInvalidXmlUnit(pText, i))
            return true;
    return false;
}

// Each bad unit is replaced by U+FFFD, one for one, so the length and the positions of the other
// characters stay the same. Text that needs no change is returned without a copy being edited.
QString TXMLUtils::ReplaceInvalidXmlChars(const QString& pText)
{
    if (!NeedsXmlCleaning(pText))
        return pText;
    QString t = pText;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (IsInvalidXmlUnit(pText, i))
            t[i] = QChar(QChar::ReplacementCharacter);
    return t;
}

// Chooses the encoding in a fixed order: byte-order mark, then the zero byte beside a leading
// angle bracket, then the declared name, then strict UTF-8, and last Windows-1252, which accepts
// any byte. The mark is cut off before decoding, so it does not reach the parser.
QString TXMLUtils::DecodeXMLBytes(const QByteArray& pBytes)
{
    const QByteArrayView b(pBytes);
    if (b.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(b.sliced(3));
    // Must come before the UTF-16 test: the UTF-32 little-endian mark FF FE 00 00 begins with the
    // UTF-16 mark FF FE. The length is given because the literal holds zero bytes, at which a
    // plain string would end.
    if (b.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)))
        return QStringDecoder(QStringDecoder::Utf32LE).decode(b.sliced(4));
    if (b.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return QStringDecoder(QStringDecoder::Utf32BE).decode(b.sliced(4));
    if (b.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(b.sliced(2));
    if (b.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(b.sliced(2));
    // UTF-16 without a mark still starts with "<" and a zero byte.
    if (b.size() >= 2 && b[0] == '<' && b[1] == 0)
        return QStringDecoder(QStringDecoder::Utf16LE).decode(b);
    if (b.size() >= 2 && b[0] == 0 && b[1] == '<')
        return QStringDecoder(QStringDecoder::Utf16BE).decode(b);

    // Anchored at the start and kept from crossing a closing angle bracket, so only the XML
    // declaration itself can name the encoding, not an attribute further down.
    static const QRegularExpression declEncoding(
        QStringLiteral("^\\s*<\\?xml[^>]*?encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    // Latin-1 maps every byte to one character, so the head can be searched before the encoding is
    // known. Only the first 256 bytes are looked at.
    const QString head = QString::fromLatin1(b.first(qMin<qsizetype>(b.size(), 256)));
    const QRegularExpressionMatch m = declEncoding.match(head);
    if (m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        if (name == u"windows-1252" || name == u"cp1252" || name == u"ansi")
            return DecodeCp1252(b);
        if (name == u"iso-8859-1" || name == u"latin1" || name == u"latin-1" || name == u"us-ascii")
            return QString::fromLatin1(b);
        // A name the decoder does not know is not an error; the bytes then go through the same
        // UTF-8 attempt as undeclared ones.
        if (name != u"utf-8" && name != u"utf8") {
            QStringDecoder dec(name.toLatin1().constData());
            if (dec.isValid())
                return dec.decode(b);
        }
    }
    bool ok = false;
    // The strict result is used only when every byte was valid; one bad byte sends the whole
    // document to Windows-1252, not just that byte.
    QString s = DecodeUtf8Strict(b, ok);
    return ok ? s : DecodeCp1252(b);
}

// Gives a document that has no root element and yet is not null, so nodes can be created and
// appended at once, and WriteXMLDocumentToFile does not turn it away as null.
QDomDocument TXMLUtils::CreateDOMDocumentSecure()
{
    // A default-constructed document stays null and adopts no nodes; one that
    // has parsed something is a real document.
    QDomDocument doc;
    doc.setContent(QStringLiteral("<x/>"));
    doc.removeChild(doc.documentElement());
    return doc;
}

// Builds the tree from reader events, with current as the node that is open: a start tag appends
// an element and steps into it, an end tag steps back to the parent. On failure pDocument is an
// empty document, never half a tree, and pErrorText, which may be null, gets the message with line
// and column. On success the text is cleared.
bool TXMLUtils::ParseXML(const QString& pText, QDomDocument& pDocument, QString* pErrorText)
{
    pDocument = CreateDOMDocumentSecure();
    QXmlStreamReader r(pText);
    // Names keep their prefix as written, and a prefix without a declaration is no error.
    r.setNamespaceProcessing(false);
    QDomNode current = pDocument;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            QDomElement e = pDocument.createElement(r.qualifiedName().toString());
            for (const QXmlStreamAttribute& a : r.attributes())
                e.setAttribute(a.qualifiedName().toString(), a.value().toString());
            const auto ns = r.namespaceDeclarations();
            for (const QXmlStreamNamespaceDeclaration& d : ns)
                e.setAttribute(d.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                    : "xmlns:" + d.prefix().toString(),
                               d.namespaceUri().toString());
            current.appendChild(e);
            current = e;
            break;
        }
        case QXmlStreamReader::EndElement:
            // Done at the end tag because only then are all the children known. Without it the old
            // indentation would stay in the tree as text nodes and be saved again.
            DropIndentation(current);
            current = current.parentNode();
            break;
        case QXmlStreamReader::Characters:
            // Text outside the root can only be white space, and a document node cannot hold text.
            // Comments and processing instructions at that level are kept.
            if (current.isDocument())
                break;
            if (r.isCDATA())
                current.appendChild(pDocument.createCDATASection(r.text().toString()));
            else
                current.appendChild(pDocument.createTextNode(r.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            current.appendChild(pDocument.createComment(r.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            current.appendChild(pDocument.createProcessingInstruction(
                r.processingInstructionTarget().toString(), r.processingInstructionData().toString()));
            break;
        // The XML declaration arrives here and is not stored; DocumentToBytes writes its own.
        default:
            break;
        }
    }
    // A return of true therefore guarantees a root element. An error the reader has already raised
    // is kept, not overwritten.
    if (!r.hasError() && pDocument.documentElement().isNull())
        r.raiseError(QStringLiteral("The document has no root element."));
    if (r.hasError()) {
        if (pErrorText)
            *pErrorText = QStringLiteral("%1 (line %2, column %3)")
                              .arg(r.errorString())
                              .arg(r.lineNumber())
                              .arg(r.columnNumber());
        pDocument = CreateDOMDocumentSecure();
        return false;
    }
    if (pErrorText)
        pErrorText->clear();
    return true;
}

// Always produces UTF-8 with a matching declaration, saving the top-level nodes one after another.
QByteArray TXMLUtils::DocumentToBytes(const QDomDocument& pDocument, bool pIndent)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (QDomNode n = pDocument.firstChild(); !n.isNull(); n = n.nextSibling()) {
        // A declaration stored in the tree as a processing instruction is skipped; a second one
        // would make the output malformed.
        if (n.isProcessingInstruction() && n.nodeName().compare(u"xml", Qt::CaseInsensitive) == 0)
            continue;
        QString text;
        QTextStream ts(&text);
        // An indent of -1 makes QDom add no white space at all, so the line break after the root
        // is added below.
        n.save(ts, pIndent ? 2 : -1);
        out += text.toUtf8();
        if (!pIndent && n.isElement())
            out += '\n';
    }
    return out;
}

// Writes a temporary file beside the target, flushes it to disk and renames it over the target. A
// reader sees either the old content or the new, never a part, and a failure before the rename
// leaves the old file as it was. Missing folders are created. pErrorText may be null.
bool TXMLUtils::SaveFileAtomically(const QString& pFileName, const QByteArray& pBytes, QString* pErrorText)
{
    auto fail = [&](const QString& what, int err) {
        if (pErrorText)
            *pErrorText = what + ": " + QString::fromLocal8Bit(std::strerror(err));
        return false;
    };
    QFileInfo info(pFileName);
    // Replace the file a link points to, not the link.
    const QString target =
        info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QString dir = QFileInfo(target).absolutePath();
    // The error number may be zero here, and the message would then report success as the reason,
    // so EACCES stands in.
    if (!QDir().mkpath(dir))
        return fail("Cannot create the folder \"" + dir + "\"", errno ? errno : EACCES);

    // The temporary file lies in the target's own folder because rename works only within one file
    // system. mkstemp writes the final name into this buffer, which the later calls use.
    QByteArray tmpl = FileNames::Encode(target) + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return fail("Cannot create a temporary file in \"" + dir + "\"", errno);
    struct stat st;
    // mkstemp gives access to the owner only, so the mode of an existing target is carried over;
    // otherwise each save would take away the rights of others.
    if (::stat(FileNames::Encode(target).constData(), &st) == 0)
        (void)::fchmod(fd, st.st_mode & 07777);
    // write may take fewer bytes than asked, so the loop goes on from the count done so far. An
    // interrupted call is simply repeated.
    qsizetype done = 0;
    while (done < pBytes.size()) {
        const ssize_t n = ::write(fd, pBytes.constData() + done, size_t(pBytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Kept before the cleanup, since close and unlink may change errno.
            const int err = errno;
            ::close(fd);
            ::unlink(tmpl.constData());
            return fail("Cannot write \"" + target + "\"", err);
        }
        done += n;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return fail("Cannot write \"" + target + "\"", err);
    }
    if (::rename(tmpl.constData(), FileNames::Encode(target).constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return fail("Cannot replace \"" + target + "\"", err);
    }
    // The rename is an entry in the folder, so the folder is flushed too, to have it survive a
    // power loss. This is best effort: the new file is already in place, so a failure here is not
    // reported.
    const int dfd = ::open(FileNames::Encode(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// A null document or an empty name gives false without a log entry; a failed save is logged with
// its reason.
bool TXMLUtils::WriteXMLDocumentToFile(const QDomDocument& pXMLDocument, const QString& pFileName,
                                       bool pIndent)
{
    if (pXMLDocument.isNull() || pFileName.isEmpty())
        return false;
    QString error;
    if (SaveFileAtomically(pFileName, DocumentToBytes(pXMLDocument, pIndent), &error))
        return true;
    TCommonMessageManager::WriteDebug("Error when saving XML document \"%s\". Error: %s", {pFileName, error});
    return false;
}

// No value means the file is missing, unreadable or malformed, and the cause is not reported.
std::optional<QDomDocument> TXMLUtils::ReadXMLDocumentFromFile(const QString& pFileName)
{
    QFile f(pFileName);
    if (pFileName.isEmpty() || !f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // An empty file counts as an empty document here, while IsValidXMLFile refuses it, as the
    // parser finds no root.
    if (bytes.isEmpty())
        return CreateDOMDocumentSecure();
    QDomDocument doc;
    if (!ParseXML(DecodeXMLBytes(bytes), doc))
        return std::nullopt;
    return doc;
}

// Runs a full parse and throws the tree away, so it costs as much as reading the document. Only a
// parse error is logged; a missing or unreadable file just gives false.
bool TXMLUtils::IsValidXMLFile(const QString& pXmlFile)
{
    QFile f(pXmlFile);
    if (pXmlFile.isEmpty() || !f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    QDomDocument doc;
    QString error;
    if (ParseXML(DecodeXMLBytes(f.readAll()), doc, &error))
        return true;
    TCommonMessageManager::WriteDebug("Invalid XML file \"%s\": %s", {pXmlFile, error});
    return false;
}

// Codes below 128 are copied unchanged, markup characters included, so this does not escape text.
// The letter é becomes a decimal reference with the number 233.
QString TXMLUtils::ConvertToNumericCharacterReference(const QString& pString)
{
    QString out;
    out.reserve(pString.size());
    for (QChar c : pString) {
        if (c.unicode() < 128)
            out += c;
        else
            out += QLatin1String("&#") + QString::number(c.unicode()) + QLatin1Char(';');
    }
    return out;
}

// Takes text that is already decoded; the parser's message is dropped, so call ParseXML directly
// where it is needed.
std::optional<QDomDocument> TXMLUtils::GetXMLDocumentByXMLString(const QString& pXMLRaw)
{
    QDomDocument doc;
    if (!ParseXML(pXMLRaw, doc))
        return std::nullopt;
    return doc;
}

// ---- TKOVXMLDomElement ----

QString TKOVXMLDomElement::BoolToXMLStr(bool pValue)
{
    return pValue ? QStringLiteral("True") : QStringLiteral("False");
}

// Accepts the words in any case, or a number, where zero is false: "-1" gives true and "0.0"
// false. Anything else, empty text included, raises EConvertError.
bool TKOVXMLDomElement::XMLStrToBool(const QString& pText)
{
    const QString t = pText.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (ok)
        return d != 0;
    throw EConvertError("'" + pText + "' is not a valid boolean value");
}

// A leading "$" marks hexadecimal, read as unsigned and then reinterpreted: "$FF" gives 255 and
// "$FFFFFFFF" gives -1. Decimal text beyond the range of int raises EConvertError.
int TKOVXMLDomElement::XMLStrToInt(const QString& pText)
{
    bool ok = false;
    const QString t = pText.trimmed();
    const int v = t.startsWith(u'$') ? int(t.mid(1).toUInt(&ok, 16)) : t.toInt(&ok, 10);
    if (!ok)
        throw EConvertError("'" + pText + "' is not a valid integer value");
    return v;
}

// Follows the rules of XMLStrToInt over 64 bits, so sixteen F digits after "$" give -1.
qint64 TKOVXMLDomElement::XMLStrToInt64(const QString& pText)
{
    bool ok = false;
    const QString t = pText.trimmed();
    const qint64 v = t.startsWith(u'$') ? qint64(t.mid(1).toULongLong(&ok, 16)) : t.toLongLong(&ok, 10);
    if (!ok)
        throw EConvertError("'" + pText + "' is not a valid integer value");
    return v;
}

// Writes up to 15 significant digits with a point as decimal sign whatever the user's locale,
// which is what XMLStrToFloat expects; 0.1 is stored as "0.1".
QString TKOVXMLDomElement::FloatToXMLStr(double pValue)
{
    return QString::number(pValue, 'g', 15);
}

double TKOVXMLDomElement::XMLStrToFloat(const QString& pText)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(pText.trimmed(), &ok);
    if (!ok)
        throw EConvertError("'" + pText + "' is not a valid floating point value");
    return v;
}

// Finds the first child element of that name, ignoring case. An empty name means the node itself,
// which lets the Read and Write helpers work on the node they are given. Only direct children are
// searched; the name is not split as a path. pXMLDocument is used only to create the element,
// which gets the name as passed.
QDomNode TKOVXMLDomElement::GetSubNode(const QString& pNodeName, const QDomNode& pXMLNode,
                                       QDomDocument& pXMLDocument, bool pCreateSubNodeIfNotExists)
{
    if (pXMLNode.isNull())
        return QDomNode();
    if (pNodeName.isEmpty())
        return pXMLNode;
    for (QDomNode n = pXMLNode.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement() && n.nodeName().compare(pNodeName, Qt::CaseInsensitive) == 0)
            return n;
    if (!pCreateSubNodeIfNotExists)
        return QDomNode();
    QDomNode parent = pXMLNode;
    return parent.appendChild(pXMLDocument.createElement(pNodeName));
}

bool TKOVXMLDomElement::SubNodeExists(const QString& pNodeName, const QDomNode& pXMLNode,
                                      QDomDocument& pXMLDocument)
{
    return !GetSubNode(pNodeName, pXMLNode, pXMLDocument, false).isNull();
}

// False leaves pText untouched. The text of an element includes that of its descendants.
bool TKOVXMLDomElement::GetNodeText(const QDomNode& pXMLNode, QString& pText)
{
    if (pXMLNode.isNull())
        return false;
    pText = pXMLNode.toElement().text();
    return true;
}

// Clears pValue first, so a missing element gives an empty string and false, while an element that
// is present but empty gives an empty string and true.
bool TKOVXMLDomElement::ReadString(const QString& pVarName, const QDomNode& pXMLNode,
                                   QDomDocument& pXMLDocument, QString& pValue)
{
    pValue.clear();
    return GetNodeText(GetSubNode(pVarName, pXMLNode, pXMLDocument, false), pValue);
}

// The default stands only for a missing element. One that is present but empty or unreadable
// raises EConvertError from XMLStrToBool, with pValue left at the default. The other typed readers
// keep the same rule.
bool TKOVXMLDomElement::ReadBool(const QString& pVarName, const QDomNode& pXMLNode,
                                 QDomDocument& pXMLDocument, bool& pValue, bool pDefaultValue)
{
    QString text;
    pValue = pDefaultValue;
    if (!ReadString(pVarName, pXMLNode, pXMLDocument, text))
        return false;
    pValue = XMLStrToBool(text);
    return true;
}

bool TKOVXMLDomElement::ReadInteger(const QString& pVarName, const QDomNode& pXMLNode,
                                    QDomDocument& pXMLDocument, int& pValue, int pDefaultValue)
{
    QString text;
    pValue = pDefaultValue;
    if (!ReadString(pVarName, pXMLNode, pXMLDocument, text))
        return false;
    pValue = XMLStrToInt(text);
    return true;
}

bool TKOVXMLDomElement::ReadInt64(const QString& pVarName, const QDomNode& pXMLNode,
                                  QDomDocument& pXMLDocument, qint64& pValue, qint64 pDefaultValue)
{
    QString text;
    pValue = pDefaultValue;
    if (!ReadString(pVarName, pXMLNode, pXMLDocument, text))
        return false;
    pValue = XMLStrToInt64(text);
    return true;
}

bool TKOVXMLDomElement::ReadFloat(const QString& pVarName, const QDomNode& pXMLNode,
                                  QDomDocument& pXMLDocument, double& pValue, double pDefaultValue)
{
    QString text;
    pValue = pDefaultValue;
    if (!ReadString(pVarName, pXMLNode, pXMLDocument, text))
        return false;
    pValue = XMLStrToFloat(text);
    return true;
}

// Reads String0, String1 and so on and stops at the first number that is missing, so later ones
// after a gap are not read. Empty elements count as empty strings.
void TKOVXMLDomElement::ReadStrings(QStringList& pStrings, const QDomNode& pXMLNode,
                                    QDomDocument& pXMLDocument)
{
    pStrings.clear();
    QString text;
    for (int i = 0; ReadString("String" + QString::number(i), pXMLNode, pXMLDocument, text); ++i)
        pStrings.append(text);
    // Tried only when there is no String0: one element that holds the whole list, parted by
    // semicolons and quoted with double quotes.
    if (pStrings.isEmpty() && ReadString(QStringLiteral("DelimitedText"), pXMLNode, pXMLDocument, text))
        pStrings = TStringList::ParseDelimitedText(text, u';', u'"');
}

// Replaces the whole content of the element, child elements included, and creates the element when
// needed. Characters XML does not allow are replaced first, so the saved document can be parsed
// again.
void TKOVXMLDomElement::WriteString(const QString& pVarName, const QDomNode& pXMLNode,
                                    QDomDocument& pXMLDocument, const QString& pValue, bool pUseCDATA)
{
    QDomNode node = GetSubNode(pVarName, pXMLNode, pXMLDocument, true);
    if (node.isNull())
        return;
    RemoveChildNodes(node);
    QString value = TXMLUtils::ReplaceInvalidXmlChars(pValue);
    if (pUseCDATA) {
        // "]]>" cannot stand inside one section: split it over two.
        QStringList parts = value.split(QStringLiteral("]]>"));
        // Each cut puts the two brackets at the end of one section and the angle bracket at the
        // start of the next. From "a]]>b" come the parts "a" and "b", stored as "a]]" and ">b";
        // read back, the texts join to the original.
        for (int i = 0; i < parts.size(); ++i) {
            QString part = parts[i];
            if (i > 0)
                part.prepend(QStringLiteral(">"));
            if (i + 1 < parts.size())
                part.append(QStringLiteral("]]"));
            node.appendChild(pXMLDocument.createCDATASection(part));
        }
    } else if (!value.isEmpty()) {
        node.appendChild(pXMLDocument.createTextNode(value));
    }
}

void TKOVXMLDomElement::WriteBool(const QString& pVarName, const QDomNode& pXMLNode,
                                  QDomDocument& pXMLDocument, bool pValue)
{
    WriteString(pVarName, pXMLNode, pXMLDocument, BoolToXMLStr(pValue));
}

void TKOVXMLDomElement::WriteInteger(const QString& pVarName, const QDomNode& pXMLNode,
                                     QDomDocument& pXMLDocument, int pValue)
{
    WriteString(pVarName, pXMLNode, pXMLDocument, QString::number(pValue));
}

void TKOVXMLDomElement::WriteInt64(const QString& pVarName, const QDomNode& pXMLNode,
                                   QDomDocument& pXMLDocument, qint64 pValue)
{
    WriteString(pVarName, pXMLNode, pXMLDocument, QString::number(pValue));
}

void TKOVXMLDomElement::WriteFloat(const QString& pVarName, const QDomNode& pXMLNode,
                                   QDomDocument& pXMLDocument, double pValue)
{
    WriteString(pVarName, pXMLNode, pXMLDocument, FloatToXMLStr(pValue));
}

// Unlike element names, attribute names must match in case. A missing attribute gives false and
// leaves pValue alone, so it can be told from an empty one.
bool TKOVXMLDomElement::ReadAttribute(const QString& pName, const QDomNode& pXMLNode, QString& pValue)
{
    const QDomElement e = pXMLNode.toElement();
    if (e.isNull() || !e.hasAttribute(pName))
        return false;
    pValue = e.attribute(pName);
    return true;
}

// A node that is no element is skipped without an error.
void TKOVXMLDomElement::WriteAttribute(const QString& pName, const QDomNode& pXMLNode, const QString& pValue)
{
    QDomElement e = pXMLNode.toElement();
    if (!e.isNull())
        e.setAttribute(pName, TXMLUtils::ReplaceInvalidXmlChars(pValue));
}

// Raises EConvertError when the attribute is there but is not a number.
bool TKOVXMLDomElement::ReadFloatAttribute(const QString& pName, const QDomNode& pXMLNode, double& pValue)
{
    QString text;
    if (!ReadAttribute(pName, pXMLNode, text))
        return false;
    pValue = XMLStrToFloat(text);
    return true;
}

void TKOVXMLDomElement::WriteFloatAttribute(const QString& pName, const QDomNode& pXMLNode, double pValue)
{
    WriteAttribute(pName, pXMLNode, FloatToXMLStr(pValue));
}

void TKOVXMLDomElement::RemoveChildNodes(const QDomNode& pXMLNode)
{
    // The copy is a handle to the same node; it is needed because removeChild cannot be called on
    // the const parameter.
    QDomNode node = pXMLNode;
    while (!node.lastChild().isNull())
        node.removeChild(node.lastChild());
}

// Searches from the end, so among children of the same name the last one goes, whereas GetSubNode
// finds the first. One call removes at most one element; false means there was none.
bool TKOVXMLDomElement::RemoveChildNode(const QDomNode& pXMLNode, const QString& pName)
{
    QDomNode node = pXMLNode;
    for (QDomNode n = node.lastChild(); !n.isNull(); n = n.previousSibling())
        if (n.isElement() && n.nodeName().compare(pName, Qt::CaseInsensitive) == 0) {
            node.removeChild(n);
            return true;
        }
    return false;
}

QString TKOVXMLDomElement::GetXMLStringByObject(QObject* pObject, const QString& pObjectName, bool pLineBreak,
                                                bool pUseCDDATA)
{
    if (!pObject)
        return QString();
    auto rw = std::make_shared<TXMLOptionsReaderWriter>(QString(), QString(), false, false, 0, true);
    // A request for line breaks overrides the one for CDATA: sections are used only in the form
    // without line breaks.
    rw->SetUseCDATA(pUseCDDATA && !pLineBreak);
    TKOVSerializer::WriteObjectToOptions(pObject, *rw, pObjectName);
    return rw->GetXMLString(pLineBreak);
}

// Reads into an object the caller has already created; the empty name passed on means no prefix.
void TKOVXMLDomElement::GetObjectByXMLString(QObject* pObject, const QString& pXMLString)
{
    auto rw = std::make_shared<TXMLOptionsReaderWriter>(QString(), QString(), false, false, 0, true);
    rw->Assign(pXMLString);
    TKOVSerializer::ReadObjectFromOptions(pObject, *rw, QString());
}

// Writes straight into the caller's tree through a reader-writer attached to the node. A standard
// exception is logged and not passed on, so the caller gets no sign that the object was not fully
// written. ReadObject, in contrast, lets exceptions through.
void TKOVXMLDomElement::WriteObject(QObject* pObject, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                    const QString& pPrefix)
{
    if (!pObject || !pXMLNode.isElement())
        return;
    try {
        TXMLOptionsReaderWriter rw(QString(), QStringLiteral("TXMLOptionsReaderWriter"), false, false, 0, true);
        rw.AttachTo(pXMLDocument, pXMLNode.toElement());
        TKOVSerializer::WriteObjectToOptions(pObject, rw, pPrefix);
    } catch (const std::exception& e) {
        // No dialog at this floor: the message log carries it to the user.
        TCommonMessageManager::Write(e);
    }
}

void TKOVXMLDomElement::ReadObject(QObject* pObject, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                                   const QString& pPrefix, bool pClearCollectionsOnReading)
{
    if (!pObject || !pXMLNode.isElement())
        return;
    QString prefix = pPrefix;
    if (qobject_cast<TStringList*>(pObject) && !prefix.isEmpty()) {
        // The element of a string list stored by another build of the
        // program may be named for that build's class.
        QStringList parts = prefix.split(u'\\');
        QDomNode node = pXMLNode;
        // Walks to the parent of the last path part without creating anything; a missing step ends
        // the walk with a null node and the prefix stays as given.
        for (int i = 0; i < parts.size() - 1 && !node.isNull(); ++i)
            node = GetSubNode(parts.at(i), node, pXMLDocument, false);
        // The other name is used only when the expected element is absent. With the prefix
        // "Options\Items", if Options holds no Items but has a TTntStringList, the prefix becomes
        // "Options\TTntStringList".
        if (!node.isNull() && !SubNodeExists(parts.last(), node, pXMLDocument) &&
            SubNodeExists(QStringLiteral("TTntStringList"), node, pXMLDocument)) {
            parts.last() = QStringLiteral("TTntStringList");
            prefix = parts.join(u'\\');
        }
    }
    TXMLOptionsReaderWriter rw(QString(), QStringLiteral("TXMLOptionsReaderWriter"), false, false, 0, true);
    rw.AttachTo(pXMLDocument, pXMLNode.toElement());
    // Must be set before the read below, which is the call it governs.
    rw.SetClearCollectionsOnReading(pClearCollectionsOnReading);
    TKOVSerializer::ReadObjectFromOptions(pObject, rw, prefix);
}
