#pragma once

#include "StreamExport.h"

// The HTML reports of a scanned tree. Every text (names, paths, titles,
// headers) is escaped, and links and image sources are percent-encoded, so
// that any file name shows as it is and nothing in it becomes markup.
// Appending to an existing report replaces its closing tags only when the
// file ends in them; otherwise the new report is added after the old text.
class THTMLExport : public TStreamExport {
public:
    TMediaType MediaType() const override { return cmHTML; }
    using TBaseExport::Export;

    // A link to the file with the caption: "file://" and the percent-encoded
    // path, or "smb://" for a path on another computer.
    static QString FormatAsHyperLink(const QString& pPath, const QString& pCaption);
    // Text for an HTML element or attribute value: markup characters become
    // references, characters HTML forbids become U+FFFD (names arrive in
    // their display form, which holds none).
    static QString Escape(const QString& pText);

    // The closing tags every report ends in (appending replaces them).
    static const QByteArray ClosingTags;

protected:
    bool BeginExport(const QString& pFileName, IHierarchicalElement* pRootFolder) override;
    // The head (new file) or the separator (appended report), the report's
    // header and the chart images.
    void WriteDocumentStart(IHierarchicalElement* pRootFolder, const QStringList* pAdditionalFiles);
    // The cells of the element's row after the first cell's opening tag.
    void WriteRowCells(IHierarchicalElement* pElement);
    // Writes the document with pWriteBody between the start and the closing
    // tags; false on a write error or cancel.
    bool WriteReport(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                     const QStringList* pAdditionalFiles, const std::function<void()>& pWriteBody);
    int ColumnWidth(TViewType pViewType) const;
    // How far below the start element the element lies.
    int Depth(IHierarchicalElement* pElement) const;

    // The directory level of the start element; indentation is counted from it.
    int fStartDirLevel = 0;

private:
    void WriteStyleBlock();

    QString fFileName;
    bool fAppending = false;
};

// The expandable report: folders with children fold open and shut in the
// browser.
class TDynamicHTMLExport : public THTMLExport {
public:
    using TBaseExport::Export;
    bool Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                IKovProgressControl* pProgress) override;

protected:
    bool ExportElement(IHierarchicalElement* pElement) override;
};

// The static report: one table (also the body of mailed reports), each
// row's first cell indented by its depth below the start element, so that
// a reader sees what lies inside what.
class TStaticHTMLExport : public THTMLExport {
public:
    using TBaseExport::Export;
    bool Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                IKovProgressControl* pProgress) override;

protected:
    bool ExportElement(IHierarchicalElement* pElement) override;
};
