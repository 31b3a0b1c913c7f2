#pragma once

#include "DateUtils.h"

#include <QFile>
#include <QString>
#include <QStringList>

// Attribute text for TXMLFileStream: each attribute as a blank, its name,
// "=" and its escaped value in quotation marks (tabs and line breaks as
// character references, so that they survive attribute normalisation).
class TXMLAttributes {
public:
    TXMLAttributes() = default;
    void AddAttribute(const QString& pName, const QString& pValue);
    // A number in decimal digits.
    void AddAttribute(const QString& pName, qint64 pValue);
    void AddAttribute(const QString& pName, quint64 pValue);
    void Clear() { FData.clear(); }
    const QString& Data() const { return FData; }
    bool IsEmpty() const { return FData.isEmpty(); }

private:
    void AppendName(const QString& pName);
    template <typename TNumber> void AppendNumber(TNumber pValue);
    QString FData;
};

// A forward-only XML writer for large outputs (reports, exports,
// distributions). It keeps no element stack: the caller nests correctly.
// The file is always UTF-8 whatever encoding the declaration names.
//
//   TXMLFileStream xml(path);
//   xml.StartDocument();
//   xml.StartElement("Folder", &attrs);
//   xml.AddElement("Name", name, nullptr);
//   xml.EndElement("Folder");
//   xml.EndDocument();
//
// File errors raise EOSError.
class TXMLFileStream {
public:
    explicit TXMLFileStream(const QString& pFileName, bool pAppend = false,
                            const QString& pEncoding = QStringLiteral("UTF-8"));
    ~TXMLFileStream();
    TXMLFileStream(const TXMLFileStream&) = delete;
    TXMLFileStream& operator=(const TXMLFileStream&) = delete;

    void StartDocument();
    void EndDocument();
    void StartElement(const QString& pTag, const TXMLAttributes* pAttributes = nullptr);
    void EndElement(const QString& pTag);
    void Characters(const QString& pText);
    void AddElement(const QString& pTag, const TXMLAttributes* pAttributes);
    void AddElement(const QString& pTag, const QString& pContent, const TXMLAttributes* pAttributes);
    void ProcessingInstruction(const QString& pTarget, const QString& pData);
    // An empty element with the attributes "Low" and "High": the two halves
    // of the file time as unsigned decimal numbers.
    void WriteFileTimeToXMLFile(const QString& pNodeName, const TKovFileTime& pValue);
    // An element named after the list with one child "pattern" per entry.
    void WritePatternsToXMLFile(const QString& pListName, const QStringList& pEntries);

    // "&" and "<" ">" become references, and so does a carriage return (a
    // reader would see a line feed); characters XML 1.0 does not allow
    // (C0 controls other than TAB, LF and CR, lone surrogates, U+FFFE) become
    // U+FFFD, and U+FFFF is dropped. Quotation marks stay.
    static QString EscapeText(const QString& pText);

    bool EmptyShortForm() const { return FEmptyShortForm; }
    void SetEmptyShortForm(bool v) { FEmptyShortForm = v; }
    // A new file starts with the UTF-8 byte-order mark (off by default).
    bool ByteOrderMark() const { return FByteOrderMark; }
    void SetByteOrderMark(bool v) { FByteOrderMark = v; }
    bool IncludeProlog() const { return FIncludeProlog; }
    void SetIncludeProlog(bool v) { FIncludeProlog = v; }
    bool Indent() const { return FIndent; }
    void SetIndent(bool v) { FIndent = v; }
    bool StandAlone() const { return FStandAlone; }
    void SetStandAlone(bool v) { FStandAlone = v; }
    const QString& Version() const { return FVersion; }
    void SetVersion(const QString& v) { FVersion = v; }
    const QString& Encoding() const { return FEncoding; }
    void SetEncoding(const QString& v) { FEncoding = v; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& v) { FFileName = v; }

private:
    void Write(const QString& pText);
    // The elements append their pieces to the buffer themselves: no chunk
    // is built per element.
    void CheckOpen() const;
    void AppendClean(const QString& pText);
    void FlushWhenFull();
    void Flush();
    QString LineEnd() const;

    std::unique_ptr<QFile> FStream;
    QString FBuffer;
    QByteArray FBytes;
    bool FAppend;
    QString FLastTag;
    bool FOpenTag = false;
    bool FEmptyShortForm = false;
    bool FIncludeProlog = true;
    bool FByteOrderMark = false;
    bool FIndent = false;
    bool FStandAlone = false;
    QString FVersion = QStringLiteral("1.0");
    QString FEncoding;
    QString FFileName;
};
