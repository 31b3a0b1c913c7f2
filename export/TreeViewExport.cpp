/*
 * Turns the rows a list or tree view shows into delimited text, HTML, RTF or an Excel sheet.
 * ExportTreeToFile picks the writer by the file's extension, settles separator and quoting on a
 * copy of the options, and turns thrown errors into the number it returns. In each format Rows
 * decides which model rows take part, and the level of a row becomes indent text in front of its
 * first value, except in Excel cells. Appending to HTML or RTF first finds where the closing text
 * begins and cuts there, so the new table continues the same document. Delimited text and Excel
 * look for a cancel between rows.
 */
#include "TreeViewExport.h"

#include "ReportFile.h"

#include "DelimitedText.h"

#include "Dialog.h"
#include "Exceptions.h"
#include "ExportTextWriter.h"
#include "FormatSettings.h"
#include "HTMLExport.h"
#include "KOVXLSReadWrite.h"
#include "ProgressControl.h"
#include "RecentlyUsed.h"
#include "SysErrors.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>

namespace {

// Stands in for a failure that brings no error number, because 0 means success to the callers of
// ExportTreeToFile.
constexpr int ErrorWriteFault = 29;
constexpr int RtfColumnWidth = 2400; // twips

const QByteArray HtmlClosingTags = QByteArrayLiteral("</BODY></HTML>");

QString HeaderText(const TTreeViewState& pTree, int pColumn)
{
    return pTree.Model->headerData(pColumn, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString CellText(const TTreeViewState& pTree, const QModelIndex& pRow, int pColumn)
{
    return pTree.Model->data(pRow.siblingAtColumn(pColumn), Qt::DisplayRole).toString();
}

// Counts the parents up to the invisible root: a top row gives 0, its grandchild 2. Callers repeat
// the indent text that many times.
int LevelOf(const QModelIndex& pIndex)
{
    int level = 0;
    for (QModelIndex parent = pIndex.parent(); parent.isValid(); parent = parent.parent())
        ++level;
    return level;
}

// One value of a delimited line.
QString Field(const QString& pValue, const QString& pIndent, const QString& pSeparator, const QString& pQuote,
              bool pDropGrouping, bool pGuardFormulas)
{
    const TFormatSettings& locale = FormatSettings();
    // The guard sees indent and value together, and it serves the text results below; a value that
    // leaves as a number goes out unguarded.
    const QString text = pGuardFormulas ? FormulaGuarded(pIndent + pValue) : pIndent + pValue;
    const QString trimmed = pValue.trimmed();
    if (TTreeViewExport::IsNumberText(trimmed) && !trimmed.startsWith(locale.DecimalSeparator) &&
        !trimmed.startsWith(locale.ThousandSeparator)) {
        // With a comma as both list and thousands separator, 1,234 becomes 1234 here and can stand
        // in the line without quotes.
        QString number = trimmed;
        if (pDropGrouping)
            number.remove(locale.ThousandSeparator);
        // A number that still holds the separator, such as 1,5 with a decimal comma and a comma
        // between fields, falls through and is quoted as text in its shown form.
        if (!number.contains(pSeparator))
            return pIndent + number;
    }
    if (!pQuote.isEmpty())
        return Quoted(text, pQuote);
    return DelimitedField(text, pSeparator);
}

QString Separator(const TTreeExportOptions& pOptions)
{
    return pOptions.Separator.isEmpty() ? QString(FormatSettings().ListSeparator) : pOptions.Separator;
}

bool Cancelled(const TTreeExportOptions& pOptions)
{
    return pOptions.Progress && pOptions.Progress->IsCancelled();
}

// The size of the file without the closing text when it ends in it
// (trailing blanks and line breaks aside); -1 otherwise.
qint64 SizeWithoutTail(const QString& pFileName, const QByteArray& pTail)
{
    QFile file(pFileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 size = file.size();
    // The 64 extra bytes leave room for blanks after the tail. With more blanks than that the tail
    // is no longer whole in the window, and the file counts as not ending in it.
    const qint64 window = std::min<qint64>(size, pTail.size() + 64);
    file.seek(size - window);
    QByteArray end = file.read(window);
    while (!end.isEmpty() && QByteArrayView(" \t\r\n").contains(end.back()))
        end.chop(1);
    if (!end.endsWith(pTail))
        return -1;
    // Example: 1000 bytes ending in the 14 bytes of the HTML tail and CR LF. The window is 78
    // bytes, 76 after the chop, and 1000 - 78 + 76 - 14 = 984 is the offset of the tail's first
    // byte.
    return size - window + end.size() - pTail.size();
}

QString HtmlIndent(const QString& pIndentText, int pLevel)
{
    // Escaping comes first: after the replacement it would turn the ampersand of each entity into
    // visible text. Plain blanks would collapse in a browser.
    QString indent = THTMLExport::Escape(pIndentText.repeated(pLevel));
    indent.replace(u' ', QStringLiteral("&nbsp;"));
    return indent;
}

// The document (pOpen: with its opening tags) through the writer.
void WriteHtmlDocument(TExportTextWriter& writer, bool pOpen, const TTreeViewState& pTree,
                       const TTreeExportOptions& pOptions, const QList<QModelIndex>& pRows)
{
    if (pOpen)
        writer.WriteLine(QStringLiteral("<HTML><BODY>"));
    if (!pOptions.Title.isEmpty())
        writer.WriteLine(QStringLiteral("<h2 style=\"font-family: 'Arial'\">") +
                         THTMLExport::Escape(pOptions.Title) + QStringLiteral("</h2>"));
    writer.WriteLine(QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">"));
    if (pOptions.IncludeHeader) {
        QString line = QStringLiteral("<tr>");
        for (int column : pTree.Columns)
            line += QStringLiteral("<th>") + THTMLExport::Escape(HeaderText(pTree, column)) +
                    QStringLiteral("</th>");
        writer.WriteLine(line + QStringLiteral("</tr>"));
    }
    for (const QModelIndex& row : pRows) {
        QString line = QStringLiteral("<tr>");
        bool first = true;
        for (int column : pTree.Columns) {
            line += QStringLiteral("<td>");
            // The indent goes into the first visible column, whichever model column that is, and
            // stays outside the link so that the link covers the text alone.
            if (first)
                line += HtmlIndent(pOptions.IndentText, LevelOf(row));
            const QString text = CellText(pTree, row, column);
            const QString link =
                pTree.Model->data(row.siblingAtColumn(column), TTreeViewExport::LinkPathRole).toString();
            line += (link.isEmpty() ? THTMLExport::Escape(text) : THTMLExport::FormatAsHyperLink(link, text)) +
                    QStringLiteral("</td>");
            first = false;
        }
        writer.WriteLine(line + QStringLiteral("</tr>"));
    }
    writer.WriteLine(QStringLiteral("</table>"));
    writer.Write(QString::fromLatin1(HtmlClosingTags));
}

void WriteHtml(const TTreeViewState& pTree, const QString& pFileName, const TTreeExportOptions& pOptions,
               const QList<QModelIndex>& pRows)
{
    // Measured before the writer takes the file. -1 means nothing to cut: no append, a missing or
    // empty file, or other text at its end.
    const qint64 cut =
        pOptions.Append && QFileInfo(pFileName).size() > 0 ? SizeWithoutTail(pFileName, HtmlClosingTags) : -1;
    TExportTextWriter writer(pFileName, pOptions.Append);
    if (cut >= 0)
        writer.Truncate(cut);
    // The size is asked after the cut. A new file, or one of at most three bytes, gets the opening
    // tags; a longer one is taken as a document already begun.
    WriteHtmlDocument(writer, !pOptions.Append || writer.Size() <= 3, pTree, pOptions, pRows);
    writer.Close();
}

QByteArray RtfText(const QString& pText)
{
    QByteArray result;
    for (qsizetype i = 0; i < pText.size(); ++i) {
        const char16_t c = pText[i].unicode();
        // These three are RTF syntax; an unescaped brace would open or close a group and unbalance
        // the document.
        if (c == u'\\' || c == u'{' || c == u'}') {
            result += '\\';
            result += char(c);
        } else if (c == u'\t') {
            result += "\\tab ";
        } else if (c == u'\r') {
            if (i + 1 < pText.size() && pText[i + 1] == u'\n')
                ++i;
            result += "\\line ";
        } else if (c == u'\n') {
            result += "\\line ";
        } else if (c < 0x20) {
            result += "\\u65533?";
        } else if (c < 0x80) {
            result += char(c);
        } else {
            // The control word takes a signed 16-bit number and then a fallback character for
            // readers without Unicode. U+00E9 gives 233, U+FF21 gives 65313 - 65536 = -223. A
            // character beyond 16 bits is written as its two surrogates, each with a number of its
            // own.
            result += "\\u" + QByteArray::number(static_cast<qint16>(c)) + '?';
        }
    }
    return result;
}

void WriteRtf(const TTreeViewState& pTree, const QString& pFileName, const TTreeExportOptions& pOptions,
              const QList<QModelIndex>& pRows)
{
    const bool existing = pOptions.Append && QFileInfo(pFileName).size() > 0;
    const qint64 cut = existing ? SizeWithoutTail(pFileName, QByteArrayLiteral("}")) : -1;
    QByteArray text;
    // A cut of -1 covers a new or empty file as well as one that does not end in a brace; each of
    // them gets a full RTF header.
    if (cut < 0)
        text += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\r\n";
    if (!pOptions.Title.isEmpty())
        text += "{\\b\\fs28 " + RtfText(pOptions.Title) + "}\\par\r\n";
    // RTF describes a table row by row, so this text is repeated before each one. It lists the
    // right edges of the cells: 2400, 4800 and 7200 twips for three columns.
    QByteArray rowStart = "\\trowd\\trgaph60";
    for (int i = 1; i <= pTree.Columns.size(); ++i)
        rowStart += "\\cellx" + QByteArray::number(i * RtfColumnWidth);
    rowStart += "\r\n";
    if (pOptions.IncludeHeader && !pTree.Columns.isEmpty()) {
        text += rowStart;
        for (int column : pTree.Columns)
            text += "\\pard\\intbl{\\b " + RtfText(HeaderText(pTree, column)) + "}\\cell\r\n";
        text += "\\row\r\n";
    }
    for (const QModelIndex& row : pRows) {
        if (pTree.Columns.isEmpty())
            break;
        text += rowStart;
        bool first = true;
        for (int column : pTree.Columns) {
            QString value = CellText(pTree, row, column);
            if (first)
                value = pOptions.IndentText.repeated(LevelOf(row)) + value;
            text += "\\pard\\intbl " + RtfText(value) + "\\cell\r\n";
            first = false;
        }
        text += "\\row\r\n";
    }
    // The paragraph reset leaves the table and the brace closes the document group. On a later
    // append SizeWithoutTail passes over the line break behind the brace.
    text += "\\pard\\par\r\n}\r\n";
    TReportFile file(pFileName);
    QString error;
    if (!file.Open(error, pOptions.Append))
        throw EOSError(error, ErrorWriteFault);
    auto& device = static_cast<QFile&>(file.Device());
    if (cut >= 0 && !device.resize(cut))
        throw EOSError(device.errorString(), ErrorWriteFault);
    // A short write skips Commit and leaves error empty, so the device's own message is used then.
    if (device.write(text) != text.size() || !file.Commit(error))
        throw EOSError(error.isEmpty() ? device.errorString() : error, ErrorWriteFault);
}

void WriteText(const TTreeViewState& pTree, const QString& pFileName, const TTreeExportOptions& pOptions)
{
    const bool existed = pOptions.Append && QFileInfo(pFileName).size() > 3;
    TExportTextWriter writer(pFileName, pOptions.Append);
    if (!pOptions.Title.isEmpty() && pOptions.IncludeHeader) {
        if (existed)
            writer.WriteLine(QString());
        writer.WriteLine(QString());
        writer.WriteLine(pOptions.Title);
        writer.WriteLine(QString());
    }
    writer.Write(TTreeViewExport::ExportTreeToText(pTree, pOptions));
    writer.Close();
}

bool IsExcelFile(const QString& pFileName)
{
    const QString suffix = QFileInfo(pFileName).suffix().toLower();
    return suffix == u"xlsx" || suffix == u"xls" || suffix == u"xlsm";
}

} // namespace

bool TTreeViewExport::IsNumberText(const QString& pText)
{
    if (pText.isEmpty())
        return false;
    double value = 0;
    QString unit;
    return TKOVXLSReadWrite::ParseDisplayNumber(pText, value, unit);
}

QList<QModelIndex> TTreeViewExport::Rows(const TTreeViewState& pTree, const TTreeExportOptions& pOptions)
{
    QList<QModelIndex> rows;
    const QAbstractItemModel* model = pTree.Model;
    auto expanded = [&](const QModelIndex& pIndex) { return !pTree.IsExpanded || pTree.IsExpanded(pIndex); };
    auto selected = [&](const QModelIndex& pIndex) { return pTree.IsSelected && pTree.IsSelected(pIndex); };
    // Tree order: a row, then its children.
    std::function<void(const QModelIndex&, bool)> walk = [&](const QModelIndex& pParent, bool pVisible) {
        // Each row is visited whether taken or not, since a row further down can qualify although
        // its parent does not.
        for (int r = 0; r < model->rowCount(pParent); ++r) {
            const QModelIndex index = model->index(r, 0, pParent);
            // With SelectedOnly the direct children of a selected row count too, unless
            // ExpandedOnly is set. If A is selected, with child B and grandchild C, then A and B
            // are taken and C is not; with ExpandedOnly it is A alone.
            bool take = !pOptions.SelectedOnly || selected(index) ||
                        (!pOptions.ExpandedOnly && pParent.isValid() && selected(pParent));
            take = take &&
                   (!pOptions.CheckedOnly || model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked);
            take = take && (!pOptions.ExpandedOnly || pVisible);
            if (take)
                rows.append(index);
            // One collapsed ancestor makes the whole branch below it invisible, even where rows
            // inside that branch are expanded themselves.
            walk(index, pVisible && expanded(index));
        }
    };
    walk(QModelIndex(), true);
    return rows;
}

QString TTreeViewExport::ExportTreeToText(const TTreeViewState& pTree, const TTreeExportOptions& pOptions)
{
    const QString separator = Separator(pOptions);
    const TFormatSettings& locale = FormatSettings();
    // Grouped numbers must not split a field: this export's numbers go
    // without a thousands separator that equals the list or decimal one.
    const bool dropGrouping =
        separator == QString(locale.ThousandSeparator) || locale.ThousandSeparator == locale.DecimalSeparator;
    QString text;
    if (pOptions.IncludeHeader && !pTree.Columns.isEmpty()) {
        QStringList captions;
        for (int column : pTree.Columns) {
            const QString caption = HeaderText(pTree, column);
            // Captions are neither guarded nor stripped of grouping. With a quote set they are all
            // enclosed, even one that reads as a number, unlike the values.
            captions << (pOptions.Quote.isEmpty() ? Field(caption, QString(), separator, QString(), false, false)
                                                  : Quoted(caption, pOptions.Quote));
        }
        text += captions.join(separator) + QStringLiteral("\r\n");
    }
    const QList<QModelIndex> rows = Rows(pTree, pOptions);
    if (pOptions.Progress) {
        if (pOptions.Progress->GetMax() < rows.size())
            pOptions.Progress->SetMax(static_cast<int>(rows.size()));
        pOptions.Progress->Show();
    }
    if (pTree.Columns.isEmpty())
        return text;
    for (const QModelIndex& row : rows) {
        if (Cancelled(pOptions))
            break;
        QStringList values;
        const QString indent = pOptions.IndentText.repeated(LevelOf(row));
        bool first = true;
        for (int column : pTree.Columns) {
            values << Field(CellText(pTree, row, column), first ? indent : QString(), separator,
                            pOptions.Quote, dropGrouping, pOptions.GuardFormulas);
            first = false;
        }
        text += values.join(separator) + QStringLiteral("\r\n");
        if (pOptions.Progress)
            pOptions.Progress->StepIt();
    }
    return text;
}

QString TTreeViewExport::ExportTreeToHtml(const TTreeViewState& pTree, const TTreeExportOptions& pOptions)
{
    QByteArray html;
    {
        TExportTextWriter writer(&html);
        WriteHtmlDocument(writer, true, pTree, pOptions, Rows(pTree, pOptions));
        writer.Close();
    }
    return QString::fromUtf8(html);
}

bool TTreeViewExport::ExportTreeToExcel(const TTreeViewState& pTree, const QString& pFileName,
                                        const TTreeExportOptions& pOptions, QString& pError, int* pErrorCode)
{
    int refused = 0;
    auto book =
        TKOVXLSReadWrite::CreateForFile(pFileName, QCoreApplication::applicationName(), pError, &refused);
    if (pErrorCode)
        *pErrorCode = refused;
    if (!book)
        return false;
    TXlsxSheet* sheet = book->AddSheetWithUniqueName(pOptions.Title);
    int row = sheet->LastRow() + 1;
    const int lastColumn = static_cast<int>(pTree.Columns.size()) - 1;
    // Sheet and row are captured by reference, so after a change of sheet the same call writes the
    // captions there and steps the row below them.
    auto writeHeader = [&] {
        for (int i = 0; i <= lastColumn; ++i)
            book->WriteText(sheet, i, row, HeaderText(pTree, pTree.Columns[i]));
        if (lastColumn >= 0)
            book->SetColumnHeaderFormat(sheet, 0, lastColumn, row);
        ++row;
    };
    if (pOptions.IncludeHeader)
        writeHeader();
    const QList<QModelIndex> rows = Rows(pTree, pOptions);
    if (pOptions.Progress) {
        if (pOptions.Progress->GetMax() < rows.size())
            pOptions.Progress->SetMax(static_cast<int>(rows.size()));
        pOptions.Progress->Show();
    }
    for (const QModelIndex& index : rows) {
        // Up to the write at the end the workbook is changed in memory, so returning here leaves
        // the file as it was.
        if (Cancelled(pOptions)) {
            pError = QStringLiteral("The export was cancelled.");
            if (pErrorCode)
                *pErrorCode = ErrorCancelled;
            return false;
        }
        for (int i = 0; i <= lastColumn; ++i) {
            const QModelIndex cell = index.siblingAtColumn(pTree.Columns[i]);
            book->Text2Cell(pTree.Model->data(cell, Qt::DisplayRole).toString(), i, row, sheet, 2);
            const QVariant font = pTree.Model->data(cell, Qt::FontRole);
            const QVariant color = pTree.Model->data(cell, Qt::ForegroundRole);
            // Without a font from the model this is the application's default font; the isValid
            // tests below keep its bold or italic out of the cell.
            const QFont f = font.value<QFont>();
            int rgb = -1;
            if (color.isValid()) {
                const QColor c =
                    color.canConvert<QBrush>() ? color.value<QBrush>().color() : color.value<QColor>();
                // Black counts as no colour of its own and stays -1. For others the alpha byte is
                // masked off: opaque red 0xFFFF0000 becomes 0xFF0000.
                if (c.isValid() && c != QColor(Qt::black))
                    rgb = static_cast<int>(c.rgb() & 0xFFFFFF);
            }
            book->Format2Cell(sheet, i, row, font.isValid() && f.bold(), font.isValid() && f.italic(), rgb);
        }
        if (pOptions.Progress)
            pOptions.Progress->StepIt();
        // When the rows go on in a new sheet, the captions are repeated there if wanted and the
        // row is not stepped here.
        if (book->CheckForNewSheet(sheet, row, true)) {
            if (pOptions.IncludeHeader)
                writeHeader();
        } else {
            ++row;
        }
    }
    for (const auto& used : book->Workbook().Sheets)
        if (!used->IsEmpty())
            book->AutoFitColumns(used.get(), 0, lastColumn);
    QString error;
    quint32 code = 0;
    if (!book->WriteSecureReleasingRows(error, &code)) {
        // The two-argument form of arg fills both places in one pass; chained calls would also
        // replace a %2 that is part of the file name.
        pError = QStringLiteral("An error occurred while writing to the Excel file: \"%1\". \r\n\r\n%2")
                     .arg(pFileName, error);
        if (code == WinError::SHARING_VIOLATION)
            pError += QStringLiteral("\r\nPlease ensure that the file is not opened in another application.");
        if (pErrorCode)
            *pErrorCode = static_cast<int>(code);
        return false;
    }
    return true;
}

int TTreeViewExport::ExportTreeToFile(const TTreeViewState& pTree, const QString& pFileName,
                                      const TTreeExportOptions& pOptions)
{
    TTreeExportOptions options = pOptions;
    options.Separator = Separator(pOptions);
    // A saved list is opened by spreadsheets: names stay texts there.
    options.GuardFormulas = true;
    const QString suffix = QFileInfo(pFileName).suffix().toLower();
    // A csv file without a quote of the caller's gets the double quote, so its texts are all
    // enclosed; in other text files just those that need it are.
    if (options.Quote.isEmpty() && suffix == u"csv")
        options.Quote = QStringLiteral("\"");
    int result = 0;
    try {
        if (IsExcelFile(pFileName)) {
            QString error;
            int code = 0;
            if (!ExportTreeToExcel(pTree, pFileName, options, error, &code)) {
                // A cancel brings no message box, and below it outranks whatever error number came
                // back.
                if (!Cancelled(options))
                    TDialog::ShowError(error);
                result = Cancelled(options) ? ErrorCancelled : code != 0 ? code : ErrorWriteFault;
            }
        } else if (suffix == u"html" || suffix == u"htm") {
            WriteHtml(pTree, pFileName, options, Rows(pTree, options));
        } else if (suffix == u"rtf") {
            WriteRtf(pTree, pFileName, options, Rows(pTree, options));
        } else {
            WriteText(pTree, pFileName, options);
        }
    } catch (const EOSError& e) {
        TDialog::ShowError(QStringLiteral("An error occurred while saving file \"%1\".").arg(pFileName) +
                           QStringLiteral("\r\n") + e.Message());
        result = e.ErrorCode() ? static_cast<int>(e.ErrorCode()) : ErrorWriteFault;
    }
    // A cancelled text export has still written the lines built so far; this turns it into
    // ErrorCancelled and keeps the file out of the recent documents. The HTML and RTF writers do
    // not look at the progress themselves, so a cancel during their work shows up here.
    if (result == 0 && Cancelled(options))
        result = ErrorCancelled;
    if (result == 0)
        AddToDesktopRecentDocuments(pFileName, QCoreApplication::applicationName());
    return result;
}
