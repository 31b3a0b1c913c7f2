#pragma once

#include "SizeFormat.h"
#include "StreamExport.h"

#include <QtGlobal>

#include <memory>
#include <vector>

class TFileLinesWriter;

// The plain text report: an optional header block, then one line per
// included element in walk order, values joined by the medium's separator.
// A value that holds the separator, a double quote, CR or LF is enclosed in
// double quotes with its quotes doubled, so that every line reads back.
class TTextExport : public TStreamExport {
public:
    TTextExport();
    ~TTextExport() override;
    TMediaType MediaType() const override { return cmText; }
    using TBaseExport::Export;
    // Raises ENotSupportedException for a ".csv" path unless this is a CSV
    // exporter. False when the file cannot be opened or written or the
    // export was cancelled.
    bool Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                IKovProgressControl* pProgress) override;

    // The report as a string (no file, no progress display, no byte-order mark).
    static QString GetTextReportAsString(IHierarchicalElement* pRootNode,
                                         const TRecursionLevel& pRecursionLevel);

    // One line of the element: the values of the export columns.
    QString GetElementLine(const IHierarchicalElement* pElement);
    // The lines the last export wrote (the header block aside).
    qint64 LinesWritten() const { return fLinesWritten; }

protected:
    bool ExportElement(IHierarchicalElement* pElement) override;
    void WriteTextReport(IHierarchicalElement* pRootNode);
    virtual bool IsCSV() const { return false; }
    // The lines show only the export columns.
    TFileTextColumns BulkFileTexts() override;
    // A folder's files read in bulk get their lines on a second thread
    // while the walk goes on.
    bool ExportBulkFiles(TBulkBranchReads& pReads, TBaseDataHM* pNode, bool& pVisited) override;
    bool TypesBulkRowsElsewhere() const override { return true; }
    // The separator the values are joined by.
    QString Separator() const;

private:
    // What every line of one export shares: the columns, how each is
    // written, the separator and the size format, taken once per export
    // instead of once per value.
    struct TLinePlan {
        struct TColumn {
            TViewType ViewType;
            bool AlwaysQuoted;
            bool DropGrouping;
        };
        std::vector<TColumn> Columns;
        QString Separator;
        QChar ThousandSeparator;
        TSizeFormat SizeFormat;
    };
    TLinePlan MakeLinePlan();
    // Appends the element's line (without line end) to pLine.
    static void AppendElementLine(const TLinePlan& pPlan, const IHierarchicalElement* pElement,
                                  QString& pLine);

    // Hands the lines the walk made itself to the file lines' thread.
    void FinishFileLines();

    std::unique_ptr<TLinePlan> fLinePlan;
    QString fLine;
    // While the file lines' thread writes, the walk's own lines wait here
    // for the next piece it hands over.
    std::unique_ptr<TFileLinesWriter> fFileLines;
    QString fPendingLines;
    qint64 fLinesWritten = 0;
};

// The CSV report: text columns in double quotes with inner quotes doubled
// (a text a spreadsheet would take for a formula with a single quote in
// front, FormulaGuarded); numbers, sizes and dates never quoted, and without
// a thousands separator that equals the list or decimal separator.
class TCSVExport : public TTextExport {
public:
    TMediaType MediaType() const override { return cmCSV; }

protected:
    bool IsCSV() const override { return true; }
};

// The texts the options dialog shows for the separator choices; raises
// EUnknownEnumException for any other value.
QString ListSeparatorCaption(int pListSeparatorType);
