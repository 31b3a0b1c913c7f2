#pragma once

#ifndef HARROWMERE_SERVICE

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
// that is not one, a document type declaration (entities), folders nested
// deeper than any path can be, or malformed XML end the read with one error
// shown (ErrorMessage), and what was read so far stays. Nothing outside the
// file is ever fetched.
class THRMXMLReader : public TxmlParserMS {
public:
    // The deepest folder nesting a report may have: no path holds more
    // segments than half of PATH_MAX.
    static constexpr int MaxFolderDepth = 2048;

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
};

#endif
