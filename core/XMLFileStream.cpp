#include "XMLFileStream.h"

#include "SysErrors.h"
#include "XMLUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <cerrno>
#include <charconv>

namespace {

// A report is written in blocks of this many characters: a few system
// calls per megabyte, not one per element.
constexpr qsizetype BufferChars = 64 * 1024;

// U+FFFF goes; every other character XML 1.0 forbids becomes U+FFFD, so that
// names taken from the file system (any bytes but "/" and NUL) always give a
// document that parses.
QString CleanChunk(const QString& text)
{
    if (!TXMLUtils::NeedsXmlCleaning(text))
        return text;
    QString t = text;
    t.remove(QChar(0xFFFF));
    return TXMLUtils::ReplaceInvalidXmlChars(t);
}

} // namespace

void TXMLAttributes::AddAttribute(const QString& pName, const QString& pValue)
{
    // Most values need no reference at all: they go in as they are, without
    // a copy of their own.
    bool plain = true;
    for (QChar c : pValue) {
        const char16_t u = c.unicode();
        if (u == '&' || u == '<' || u == '>' || u == '"' || u < 0x20 || (u >= 0xD800 && u <= 0xDFFF) ||
            u >= 0xFFFE) {
            plain = false;
            break;
        }
    }
    AppendName(pName);
    if (plain) {
        FData += pValue;
    } else {
        QString value = TXMLFileStream::EscapeText(pValue);
        if (value.contains(QLatin1Char('"')))
            value.replace(QLatin1Char('"'), QLatin1String("&quot;"));
        // A reader normalises a raw tab or line break in an attribute to a blank.
        if (value.contains(QLatin1Char('\t')) || value.contains(QLatin1Char('\n'))) {
            value.replace(QLatin1Char('\t'), QLatin1String("&#9;"));
            value.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
        }
        FData += value;
    }
    FData += QLatin1Char('"');
}

void TXMLAttributes::AddAttribute(const QString& pName, qint64 pValue)
{
    AppendName(pName);
    AppendNumber(pValue);
}

void TXMLAttributes::AddAttribute(const QString& pName, quint64 pValue)
{
    AppendName(pName);
    AppendNumber(pValue);
}

void TXMLAttributes::AppendName(const QString& pName)
{
    // The data go into the stream as they are: the name is cleaned here.
    // Room for an element's usual attributes at once, not grown by each.
    if (FData.capacity() == 0)
        FData.reserve(256);
    FData += QLatin1Char(' ');
    FData += CleanChunk(pName);
    FData += QLatin1String("=\"");
}

template <typename TNumber> void TXMLAttributes::AppendNumber(TNumber pValue)
{
    // Digits need no escaping, and none goes through a string of its own.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, pValue).ptr;
    FData += QLatin1StringView(digits, end);
    FData += QLatin1Char('"');
}

TXMLFileStream::TXMLFileStream(const QString& pFileName, bool pAppend, const QString& pEncoding)
    : FAppend(pAppend), FEncoding(pEncoding), FFileName(pFileName)
{
}

TXMLFileStream::~TXMLFileStream()
{
    try {
        EndDocument();
    } catch (...) {
        // A destructor must not throw; EndDocument called by the owner reports it.
    }
}

QString TXMLFileStream::EscapeText(const QString& pText)
{
    bool special = false;
    for (QChar c : pText) {
        const char16_t u = c.unicode();
        if (u == '&' || u == '<' || u == '>' || u < 0x20 || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE) {
            special = true;
            break;
        }
    }
    if (!special)
        return pText;
    QString t = CleanChunk(pText);
    if (t.contains(QLatin1Char('&')))
        t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    if (t.contains(QLatin1Char('<')) || t.contains(QLatin1Char('>'))) {
        t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
        t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    }
    // A raw carriage return would reach a reader as a line feed.
    if (t.contains(QLatin1Char('\r')))
        t.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    return t;
}

QString TXMLFileStream::LineEnd() const
{
    return FIndent ? QStringLiteral("\r\n") : QString();
}

void TXMLFileStream::StartDocument()
{
    EndDocument();
    const QFileInfo info(FFileName);
    if (!QDir().mkpath(info.absolutePath()))
        throw EOSError::CreateWithPath(WinError::PATH_NOT_FOUND, info.absolutePath());
    const bool isNew = !FAppend || !info.exists();
    auto file = std::make_unique<QFile>(FFileName);
    errno = 0;
    if (!file->open(FAppend ? (QIODevice::WriteOnly | QIODevice::Append)
                            : (QIODevice::WriteOnly | QIODevice::Truncate)))
        throw EOSError::CreateWithPath(errno ? WinErrorFromErrno(errno) : WinError::ACCESS_DENIED, FFileName);
    FStream = std::move(file);
    FBuffer.clear();
    FBuffer.reserve(BufferChars + 256);
    FOpenTag = false;
    if (FByteOrderMark && isNew)
        Write(QString(QChar(0xFEFF)));
    if (FIncludeProlog && isNew)
        Write(QStringLiteral("<?xml version=\"%1\" encoding=\"%2\" standalone=\"%3\"?>")
                  .arg(FVersion, FEncoding, FStandAlone ? QStringLiteral("yes") : QStringLiteral("no")) +
              LineEnd());
}

void TXMLFileStream::EndDocument()
{
    if (!FStream)
        return;
    try {
        Flush();
    } catch (...) {
        FStream.reset();
        throw;
    }
    // What the system could not take at the end must not pass unnoticed.
    errno = 0;
    const bool flushed = FStream->flush();
    FStream->close();
    const bool failed = !flushed || FStream->error() != QFileDevice::NoError;
    FStream.reset();
    if (failed)
        throw EOSError::CreateWithPath(errno ? WinErrorFromErrno(errno) : WinError::CANTWRITE, FFileName);
}

void TXMLFileStream::Write(const QString& pText)
{
    CheckOpen();
    FBuffer += pText;
    FlushWhenFull();
}

void TXMLFileStream::CheckOpen() const
{
    if (!FStream)
        throw EOSError("The XML document \"" + FFileName + "\" is not open.", WinError::INVALID_HANDLE);
}

void TXMLFileStream::AppendClean(const QString& pText)
{
    if (TXMLUtils::NeedsXmlCleaning(pText))
        FBuffer += CleanChunk(pText);
    else
        FBuffer += pText;
}

void TXMLFileStream::FlushWhenFull()
{
    if (FBuffer.size() >= BufferChars)
        Flush();
}

void TXMLFileStream::Flush()
{
    if (FBuffer.isEmpty())
        return;
    // Encoded into the same bytes each time: no block of its own per flush.
    // Each block is encoded on its own, as a whole string would be.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    FBytes.resize(encoder.requiredSpace(FBuffer.size()));
    const char* end = encoder.appendToBuffer(FBytes.data(), FBuffer);
    const qint64 size = end - FBytes.constData();
    FBuffer.resize(0); // keeps its capacity for the next block
    errno = 0;
    if (FStream->write(FBytes.constData(), size) != size)
        throw EOSError::CreateWithPath(errno ? WinErrorFromErrno(errno) : WinError::CANTWRITE, FFileName);
}

void TXMLFileStream::StartElement(const QString& pTag, const TXMLAttributes* pAttributes)
{
    CheckOpen();
    if (FOpenTag) {
        FBuffer += QLatin1Char('>');
        if (FIndent)
            FBuffer += QLatin1String("\r\n");
    }
    FBuffer += QLatin1Char('<');
    AppendClean(pTag);
    // The attributes cleaned their names and values as they were added.
    if (pAttributes)
        FBuffer += pAttributes->Data();
    FLastTag = pTag;
    FOpenTag = true;
    FlushWhenFull();
}

void TXMLFileStream::Characters(const QString& pText)
{
    const bool openTag = FOpenTag;
    FOpenTag = false;
    CheckOpen();
    if (openTag)
        FBuffer += QLatin1Char('>');
    FBuffer += EscapeText(pText);
    FlushWhenFull();
}

void TXMLFileStream::EndElement(const QString& pTag)
{
    const bool openTag = FOpenTag;
    FOpenTag = false;
    CheckOpen();
    if (!openTag) {
        FBuffer += QLatin1String("</");
        AppendClean(pTag);
        FBuffer += QLatin1Char('>');
    } else if (FEmptyShortForm && pTag == FLastTag) {
        FBuffer += QLatin1String("/>");
    } else {
        FBuffer += QLatin1String("></");
        AppendClean(pTag);
        FBuffer += QLatin1Char('>');
    }
    if (FIndent)
        FBuffer += QLatin1String("\r\n");
    FlushWhenFull();
}

void TXMLFileStream::AddElement(const QString& pTag, const TXMLAttributes* pAttributes)
{
    StartElement(pTag, pAttributes);
    EndElement(pTag);
}

void TXMLFileStream::AddElement(const QString& pTag, const QString& pContent,
                                const TXMLAttributes* pAttributes)
{
    StartElement(pTag, pAttributes);
    try {
        Characters(pContent);
    } catch (...) {
        EndElement(pTag);
        throw;
    }
    EndElement(pTag);
}

void TXMLFileStream::ProcessingInstruction(const QString& pTarget, const QString& pData)
{
    QString chunk = FOpenTag ? QStringLiteral(">") : QString();
    chunk += QLatin1String("<?") + pTarget + QLatin1Char(' ') + pData + QLatin1String("?>");
    FOpenTag = false;
    Write(CleanChunk(chunk) + LineEnd());
}

void TXMLFileStream::WriteFileTimeToXMLFile(const QString& pNodeName, const TKovFileTime& pValue)
{
    TXMLAttributes attrs;
    attrs.AddAttribute(QStringLiteral("Low"), quint64(pValue.dwLowDateTime));
    attrs.AddAttribute(QStringLiteral("High"), quint64(pValue.dwHighDateTime));
    AddElement(pNodeName, &attrs);
}

void TXMLFileStream::WritePatternsToXMLFile(const QString& pListName, const QStringList& pEntries)
{
    StartElement(pListName, nullptr);
    for (const QString& entry : pEntries)
        AddElement(QStringLiteral("pattern"), entry, nullptr);
    EndElement(pListName);
}
