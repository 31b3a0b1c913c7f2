#pragma once

#include "XMLParser.h"

#include <QList>
#include <QString>

class IKovProgressControl;
class INodeTree;
class TBaseDataHM;
class TCustomRootData;
class TCustomRootDataList;
class TFolderDataHM;
class TXMLRootData;

// Reads an XML report back as read-only roots (TXMLRootData) of a root list,
// their folders and files nodes added to a tree. Each "Root" element that
// holds a folder tree becomes one root; a container's nested "Root"
// elements each become one, the container itself none.
//
// The reader trusts nothing in the file: an element out of place, a number
// that is not one, a date half that is no 32-bit number, a document type
// declaration (entities), folders nested deeper than any path can be, more
// roots than a report has, a document beyond the parser's limits, text that
// is not in its encoding, a path that is no regular file, or malformed XML
// end the read with one error shown (ErrorMessage), and what was read so far
// stays. Nothing outside the file is ever fetched.
//
// Names and paths are read in the display form the report writer gives them
// (FileNames::ForDisplay) and become the names they stand for again.
class THRMXMLReader : public TxmlParserMS {
public:
    // The deepest folder nesting a report may have: no path holds more
    // segments than half of PATH_MAX.
    static constexpr int MaxFolderDepth = 2048;
    // The most roots one report gives (a container and its members).
    static constexpr int MaxRoots = 4096;

    THRMXMLReader(TCustomRootDataList& pRoots, INodeTree& pTree, IKovProgressControl* pProgress);

    // The last root read; none when the file had no report root or the read
    // was aborted before one. A file that cannot be opened is an error too.
    TCustomRootData* Parse(const QString& pFileName);

    bool Aborted() const { return fAborted; }
    bool RootDetected() const { return fRootDetected; }
    bool ReportIncludeExpandedOnly() const { return fReportIncludeExpandedOnly; }
    // The text of the first error; empty when none.
    const QString& ErrorMessage() const { return fErrorMessage; }
    // Every root read, in file order.
    const QList<TCustomRootData*>& Roots() const { return fRoots; }

protected:
    void AddError(const QString& pErrorName, const QString& pMessage) override;
    void AddError(int pErrorCode, int pPosition, int pLine, int pColumn, const QString& pErrorName,
                  const QString& pErrorMessage) override;

private:
    struct TRootFrame {
        TXMLRootData* Root;
        TBaseDataHM* Node;
        int Depth;
    };

    void HRMAddError(const QString& pMessage);
    [[noreturn]] void Terminate();
    [[noreturn]] void Misplaced(const QString& pTag);
    void StartingDocument();
    void EndingDocument();
    void StartingElement(const QString& pQName, const TXMLSAXAttributes& pAttributes);
    void EndingElement(const QString& pQName);
    void Characters(const QString& pChars);
    void StartFolder(const TXMLSAXAttributes& pAttributes);
    void EndRoot();
    TFolderDataHM* CurrentFolder() const;
    // A date half: a decimal number of at most 32 bits.
    quint32 DateHalf(const QString& pElement, const TXMLSAXAttributes& pAttributes, const char* pHalf);

    TCustomRootDataList& fRootList;
    INodeTree& fTree;
    IKovProgressControl* fProgressForm;
    bool fShowError = true;
    bool fAborted = false;
    TXMLRootData* fRoot = nullptr;
    TBaseDataHM* fFolder = nullptr;
    int fDepth = 0;
    QString fChars;
    QString fFileName;
    bool fReportIncludeExpandedOnly = false;
    bool fRootDetected = false;
    QString fErrorMessage;
    QList<TRootFrame> fFrames;
    QList<TCustomRootData*> fRoots;
    int fRootsBefore = 0;
};
