#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

#include <functional>

class IKovProgressControl;

// What a list or tree view shows: its model, the visible columns in display
// order, and which rows are expanded and selected. Check states come from
// the model (Qt::CheckStateRole of column 0), texts from Qt::DisplayRole,
// the font styling of Excel cells from Qt::FontRole and Qt::ForegroundRole.
struct TTreeViewState {
    const QAbstractItemModel* Model = nullptr;
    QList<int> Columns;
    // Without a function every row counts as expanded, none as selected.
    std::function<bool(const QModelIndex&)> IsExpanded;
    std::function<bool(const QModelIndex&)> IsSelected;
};

// How one export walks and writes the rows.
struct TTreeExportOptions {
    bool Append = false;
    bool CheckedOnly = false;
    bool ExpandedOnly = false;
    bool SelectedOnly = false;
    bool IncludeHeader = true;
    QString Title;
    // Put before the first value once per level below the top.
    QString IndentText = QStringLiteral(" ");
    // Empty: values are quoted only where the separator, a quote, CR or LF
    // would break the line; otherwise every text value is enclosed.
    QString Quote;
    // Empty: the locale's list separator.
    QString Separator;
    // Texts a spreadsheet would take for formulas get a single quote in
    // front (FormulaGuarded); saved delimited files set it, copies keep the
    // texts as shown.
    bool GuardFormulas = false;
    IKovProgressControl* Progress = nullptr;
};

// Saving and copying lists and trees as shown: CSV and other delimited
// text, HTML, RTF and Excel, chosen by the file's extension. Every value
// reads back as it was shown: quotes inside values are doubled, values
// holding the separator, a quote, CR or LF are quoted, HTML and RTF text is
// escaped, and appending to HTML or RTF replaces the closing tags only when
// the file ends in them.
class TTreeViewExport {
public:
    TTreeViewExport() = delete;

    static constexpr int ErrorCancelled = 1223;
    // The role of a cell that HTML shows as a link: the absolute path the
    // link opens (as a file URL). Cells without it are plain text.
    static constexpr int LinkPathRole = Qt::UserRole + 0x4c;

    // 0 on success, else the error's number; the error is shown (in the
    // event log under "NOGUI"). On success the file is added to the
    // desktop's recent documents.
    static int ExportTreeToFile(const TTreeViewState& pTree, const QString& pFileName,
                                const TTreeExportOptions& pOptions);
    // The delimited text of the rows (no title block).
    static QString ExportTreeToText(const TTreeViewState& pTree, const TTreeExportOptions& pOptions);
    // The HTML document of the rows, as a new HTML file would hold it.
    static QString ExportTreeToHtml(const TTreeViewState& pTree, const TTreeExportOptions& pOptions);
    // A new sheet named after the title in the workbook (read first when it
    // exists; a workbook that cannot be carried is refused, unchanged).
    // False with the reason in pError and its number in pErrorCode (the
    // system's error number of a failed write, ErrorCancelled, or 123 for a
    // workbook that is refused); a cancelled export writes nothing.
    static bool ExportTreeToExcel(const TTreeViewState& pTree, const QString& pFileName,
                                  const TTreeExportOptions& pOptions, QString& pError,
                                  int* pErrorCode = nullptr);

    // Whether a shown value reads as a number (written unquoted).
    static bool IsNumberText(const QString& pText);

    // The rows in tree order that the options take.
    static QList<QModelIndex> Rows(const TTreeViewState& pTree, const TTreeExportOptions& pOptions);
};
