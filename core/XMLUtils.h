#pragma once

#include <QDomDocument>
#include <QDomNode>
#include <QString>
#include <QStringList>

#include <optional>

class QObject;

// File-level XML helpers over Qt's DOM. Documents are read through our own
// loader: the byte-order mark, then the declaration, then UTF-8 decide the
// encoding; no external entity is ever fetched; and text that consists of
// blanks only is kept inside elements that hold no child elements.
class TXMLUtils {
public:
    // Saves the document (indented, UTF-8 with a declaration) into the file,
    // creating its folder. The file is replaced atomically: a temporary file
    // in the same folder is written, synced and renamed over it. False when
    // the document is null, the name empty or saving fails.
    static bool WriteXMLDocumentToFile(const QDomDocument& pXMLDocument, const QString& pFileName,
                                       bool pIndent = true);
    static bool SaveXMLDocumentToFile(const QDomDocument& pXMLDocument, const QString& pFileName)
    {
        return WriteXMLDocumentToFile(pXMLDocument, pFileName);
    }
    // None for a missing file or one that does not parse; an empty document
    // for a file of 0 bytes.
    static std::optional<QDomDocument> ReadXMLDocumentFromFile(const QString& pFileName);
    static bool IsValidXMLFile(const QString& pXmlFile);
    // Every UTF-16 unit from 128 upwards becomes "&#<decimal>;".
    static QString ConvertToNumericCharacterReference(const QString& pString);
    // A new, empty document (a default QDomDocument is null and creates nothing).
    static QDomDocument CreateDOMDocumentSecure();
    static std::optional<QDomDocument> GetXMLDocumentByXMLString(const QString& pXMLRaw);

    // The text of a file's bytes: a byte-order mark wins, then the encoding
    // the declaration names, then UTF-8; bytes that are no valid UTF-8 are
    // read as Windows-1252.
    static QString DecodeXMLBytes(const QByteArray& pBytes);
    // Parses a text into a fresh document; on failure the document is empty
    // and pErrorText says where and why.
    static bool ParseXML(const QString& pText, QDomDocument& pDocument, QString* pErrorText = nullptr);
    // The document as UTF-8 with an XML declaration.
    static QByteArray DocumentToBytes(const QDomDocument& pDocument, bool pIndent);
    // Writes the bytes into a temporary file next to the target, syncs it and
    // renames it over the target (whose permissions are kept; a new file is
    // readable by its owner only). False with the reason in pErrorText.
    static bool SaveFileAtomically(const QString& pFileName, const QByteArray& pBytes, QString* pErrorText);

    // True when the text holds a character XML 1.0 does not allow.
    static bool NeedsXmlCleaning(const QString& pText);
    // Characters XML 1.0 does not allow (C0 controls other than TAB, LF and
    // CR, lone surrogates, U+FFFE and U+FFFF) become U+FFFD.
    static QString ReplaceInvalidXmlChars(const QString& pText);
};

// Typed values stored as child elements and attributes of a DOM node.
// Lookups of child elements ignore case and take the first match in
// document order. Conversions of bad text raise EConvertError.
class TKOVXMLDomElement {
public:
    static QDomNode GetSubNode(const QString& pNodeName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                               bool pCreateSubNodeIfNotExists);
    static bool SubNodeExists(const QString& pNodeName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument);

    static bool ReadBool(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                         bool& pValue, bool pDefaultValue);
    static bool ReadInteger(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                            int& pValue, int pDefaultValue);
    static bool ReadInt64(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                          qint64& pValue, qint64 pDefaultValue);
    static bool ReadFloat(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                          double& pValue, double pDefaultValue);
    static bool ReadString(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                           QString& pValue);
    static void ReadStrings(QStringList& pStrings, const QDomNode& pXMLNode, QDomDocument& pXMLDocument);

    static void WriteBool(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                          bool pValue);
    static void WriteInteger(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                             int pValue);
    static void WriteInt64(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                           qint64 pValue);
    static void WriteFloat(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                           double pValue);
    static void WriteString(const QString& pVarName, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                            const QString& pValue, bool pUseCDATA = false);

    // The DOM object form: the object's class name as the attribute "Type"
    // and its published properties (string lists as "String" + i, lists as
    // "Item" + i, collections as "CollectionItem" + i, sub-objects as child
    // elements) in the element that pPrefix names below the node, parts
    // separated by "\\" and made when missing. A failure is written to the
    // message log as an error and ends the writing.
    static void WriteObject(QObject* pObject, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                            const QString& pPrefix);
    // Reads such an element back into the object: collections are emptied
    // first on request, items of a stored "Type" that is registered and fits
    // the collection are made of that class. A string list whose element is
    // missing is read from "TTntStringList". Errors reach the caller.
    static void ReadObject(QObject* pObject, const QDomNode& pXMLNode, QDomDocument& pXMLDocument,
                           const QString& pPrefix, bool pClearCollectionsOnReading);

    // The XML text of an object written by the reflection serialiser under
    // the section pObjectName; empty when the object is null.
    static QString GetXMLStringByObject(QObject* pObject, const QString& pObjectName, bool pLineBreak,
                                        bool pUseCDDATA);
    // Fills the object from such a text. Raises EConvertError when the text
    // is no XML.
    static void GetObjectByXMLString(QObject* pObject, const QString& pXMLString);

    // Attribute helpers: an absent attribute is "not found"; an empty one is
    // found with an empty text.
    static bool ReadAttribute(const QString& pName, const QDomNode& pXMLNode, QString& pValue);
    static void WriteAttribute(const QString& pName, const QDomNode& pXMLNode, const QString& pValue);
    static bool ReadFloatAttribute(const QString& pName, const QDomNode& pXMLNode, double& pValue);
    static void WriteFloatAttribute(const QString& pName, const QDomNode& pXMLNode, double pValue);
    static void RemoveChildNodes(const QDomNode& pXMLNode);
    static bool RemoveChildNode(const QDomNode& pXMLNode, const QString& pName);
    static bool GetNodeText(const QDomNode& pXMLNode, QString& pText);

    // The text forms of values: "True"/"False"; decimal integers; floats with
    // up to 15 significant digits and "." as separator whatever the locale.
    static QString BoolToXMLStr(bool pValue);
    static bool XMLStrToBool(const QString& pText);
    static int XMLStrToInt(const QString& pText);
    static qint64 XMLStrToInt64(const QString& pText);
    static QString FloatToXMLStr(double pValue);
    static double XMLStrToFloat(const QString& pText);
};
