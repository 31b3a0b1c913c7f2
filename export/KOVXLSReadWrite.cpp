/*
 * Holds one Excel workbook in memory, bound to a file path, and fills it with typed and formatted
 * cells. CreateForFile picks the format from the file name and loads an existing file; the other
 * methods then work on fWorkbook, and WriteSecure or WriteSecureReleasingRows puts the result on
 * disk. Sheet names pass through a chain that cleans, cuts and numbers them until they are unique.
 * Display texts go through Text2Cell, which tries a number, a date and a path link in this order
 * before it settles for plain text.
 */
#include "KOVXLSReadWrite.h"

#include "DateTime.h"
#include "DateUtils.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileLinks.h"
#include "FormatSettings.h"
#include "Path.h"
#include "StringUtils.h"
#include "XlsWorkbookReader.h"
#include "XlsWorkbookWriter.h"
#include "XlsxWorkbookReader.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

constexpr quint32 ErrorFileNotFound = 2;
const QString InvalidSheetNameChars = QStringLiteral("[]/\\*?:");

// Replaces characters one for one, so the length stays the same: "a/b:c" becomes "a_b_c".
QString CleanSheetName(QString pName)
{
    for (QChar& c : pName)
        if (InvalidSheetNameChars.contains(c))
            c = u'_';
    return pName;
}

// Names of Excel's sheets stay within 31 UTF-16 units; a cut never splits
// a surrogate pair.
QString CutSheetName(const QString& pName, int pLength)
{
    if (pName.size() <= pLength)
        return pName;
    // The result can be one unit shorter than pLength: a pair that starts at unit 31 of a 31-unit
    // cut is dropped whole, which leaves 30.
    QString cut = pName.left(pLength);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

// Whether a date text looks like a whole date: the length rules of the
// locale's formats.
bool LooksLikeWholeDate(const QString& pText, double pValue)
{
    const TFormatSettings& fs = FormatSettings();
    // A text such as "2024-05-01 00:00:00" has a whole value, so the time separator is needed to
    // tell that it holds a time.
    const bool timeOfDay = pValue != std::floor(pValue) || pText.contains(fs.TimeSeparator);
    // With a 10-character date format, 6 to 10 characters pass: "1.5.24" does, "1.5." does not.
    if (!timeOfDay)
        return pText.size() >= 6 && pText.size() <= std::max<qsizetype>(fs.ShortDateFormat.size(), 10);
    return pText.size() >= 11 &&
           pText.size() <= std::max<qsizetype>(fs.ShortDateFormat.size(), 10) + fs.LongTimeFormat.size() + 1;
}

bool IsLinkablePath(const QString& pText)
{
    if (!TPath::IsRooted(pText))
        return false;
    for (QChar c : pText)
        if (c == u'*' || c == u'?' || c == u'<' || c == u'>' || c == u'|' || c == u'"' || c == u'\x7f' ||
            c == u'\t' || c == u'\n' || c == u'\r')
            return false;
    // A network path needs a separator after the server name: "\\server" alone is refused,
    // "\\server\share" is accepted.
    if (pText.startsWith(u"//") || pText.startsWith(u"\\\\"))
        return pText.mid(2).contains(u'/') || pText.mid(2).contains(u'\\');
    return true;
}

} // namespace

std::unique_ptr<TKOVXLSReadWrite> TKOVXLSReadWrite::CreateForFile(const QString& pFilepath,
                                                                  const QString& pAuthor, QString& pError,
                                                                  int* pErrorCode)
{
    if (pErrorCode)
        *pErrorCode = 0;
    // std::make_unique cannot reach the private constructor, hence the plain new.
    std::unique_ptr<TKOVXLSReadWrite> result(new TKOVXLSReadWrite());
    result->fFileName = pFilepath;
    if (pFilepath.endsWith(u".xls", Qt::CaseInsensitive))
        result->fFormat = TWorkbookFormat::Excel97;
    // Must follow the choice of fFormat, because the member starts with the row limit of the Xlsx
    // format.
    result->fMaxRows = result->FormatMaxRows();
    QFileInfo info(pFilepath);
    if (info.exists() && info.isFile()) {
        const bool read = result->fFormat == TWorkbookFormat::Excel97
                              ? TXlsWorkbookReader::Read(pFilepath, result->fWorkbook, pError)
                              : TXlsxWorkbookReader::Read(pFilepath, result->fWorkbook, pError);
        if (!read) {
            // Both arguments go into one arg call, so a "%2" inside the path is not taken for a
            // placeholder.
            pError = QStringLiteral("The workbook \"%1\" was left unchanged: %2").arg(pFilepath, pError);
            if (pErrorCode)
                *pErrorCode = ErrorBadFileType;
            return nullptr;
        }
    } else if (!info.exists()) {
        // Only a path that does not exist yet gets its folders created; something that exists but
        // is no regular file skips both branches.
        result->fWorkbook.Creator = pAuthor;
        IOForceDirectories(info.absolutePath());
    }
    if (result->fWorkbook.Creator.isEmpty())
        result->fWorkbook.Creator = pAuthor;
    return result;
}

QString TKOVXLSReadWrite::GetUniqueSheetName(const QString& pSheetNamePrefix, bool pAlwaysAddDate) const
{
    QString name = CleanSheetName(pSheetNamePrefix);
    // The lookup uses the cut name, since that is the form in which a sheet would carry it.
    if (pAlwaysAddDate || name.isEmpty() ||
        GetSheetByName(CutSheetName(name, TXlsxWorkbook::MaxSheetNameLength))) {
        const QString date = TDateUtils::GetPrefixByDateTime(Now());
        name = name.isEmpty() ? date : name + u' ' + date;
    }
    name = CutSheetName(name, TXlsxWorkbook::MaxSheetNameLength);
    // The date stands at the end, so the cut can take it off again: a 31-character prefix loses it
    // completely. The name may then still be taken, and a number has to settle it.
    if (GetSheetByName(name))
        return GetAlternativeSheetName(name, 2);
    return name;
}

QString TKOVXLSReadWrite::GetAlternativeSheetName(const QString& pNewSheetName, int pRecursionLevel) const
{
    // pRecursionLevel is just the first number tried. The loop ends because the workbook has a
    // finite number of sheets.
    for (int n = pRecursionLevel;; ++n) {
        // The base name makes room for the suffix, so the number survives the cut: " (2)" leaves
        // 27 of 31 units for the base, " (10)" leaves 26.
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        const QString name =
            CutSheetName(pNewSheetName, TXlsxWorkbook::MaxSheetNameLength - suffix.size()) + suffix;
        if (!GetSheetByName(name))
            return name;
    }
}

TXlsxSheet* TKOVXLSReadWrite::GetSheetByName(const QString& pSheetName) const
{
    for (const auto& sheet : fWorkbook.Sheets)
        if (sheet->Name.compare(pSheetName, Qt::CaseInsensitive) == 0)
            return sheet.get();
    return nullptr;
}

TXlsxSheet* TKOVXLSReadWrite::AddSheetWithName(const QString& pSheetName, int pIndex,
                                               bool pUseExistingEmptySheets)
{
    // An index equal to the number of sheets stays valid and appends the new sheet at the end.
    pIndex = std::clamp(pIndex, 0, static_cast<int>(fWorkbook.Sheets.size()));
    TXlsxSheet* sheet = nullptr;
    // The bounds check has to come before IsEmpty, which also returns true for an index outside
    // the list; without it the next line would read past the end.
    if (pUseExistingEmptySheets && pIndex < static_cast<int>(fWorkbook.Sheets.size()) && IsEmpty(pIndex))
        sheet = fWorkbook.Sheets[pIndex].get();
    else
        sheet = fWorkbook.AddSheet(QString(), pIndex);
    QString name = CutSheetName(CleanSheetName(pSheetName), TXlsxWorkbook::MaxSheetNameLength);
    // A name the format refuses (empty, or with an apostrophe at either end)
    // gives way to the date-time name.
    if (name.isEmpty() || name.startsWith(u'\'') || name.endsWith(u'\''))
        name = GetUniqueSheetName(QString(), true);
    TXlsxSheet* other = GetSheetByName(name);
    // A reused empty sheet may already bear the wanted name; it keeps it instead of getting a
    // number because of itself.
    if (other && other != sheet)
        name = GetAlternativeSheetName(name, 2);
    sheet->Name = name;
    fWorkbook.ActiveSheet = fWorkbook.SheetIndex(sheet);
    return sheet;
}

TXlsxSheet* TKOVXLSReadWrite::AddSheetWithUniqueName(const QString& pSheetPrefix)
{
    return AddSheetWithName(GetUniqueSheetName(pSheetPrefix, pSheetPrefix.isEmpty()), 0, true);
}

bool TKOVXLSReadWrite::CheckForNewSheet(TXlsxSheet*& pSheet, int& pRowNo, bool pAppendToRight)
{
    // With fMaxRows at 100, rows up to 98 stay on the sheet and row 99 moves on to a new one. The
    // workbook needs at least one sheet by then, as the name comes from the first.
    if (pRowNo < static_cast<int>(fMaxRows) - 1)
        return false;
    const QString name = GetAlternativeSheetName(fWorkbook.Sheets.front()->Name, 2);
    int index = 0;
    if (pAppendToRight)
        index = ++fSheetCount;
    pSheet = AddSheetWithName(name, index, false);
    pRowNo = 0;
    return true;
}

int TKOVXLSReadWrite::CellFormat(TXlsxSheet* pSheet, int pColumn, int pRow) const
{
    const TXlsxCell* cell = pSheet->FindCell(static_cast<quint32>(pRow), static_cast<quint16>(pColumn));
    return cell ? cell->Format : 0;
}

void TKOVXLSReadWrite::ChangeFormat(TXlsxSheet* pSheet, int pColumn, int pRow,
                                    const std::function<void(TXlsxFormat&)>& pChange)
{
    TXlsxCell& cell = pSheet->Cell(static_cast<quint32>(pRow), static_cast<quint16>(pColumn));
    // Works on a copy, because cells refer to formats by index and others may share this one. The
    // changed copy gets its own index, and those cells keep their look.
    TXlsxFormat format = fWorkbook.Format(cell.Format);
    pChange(format);
    cell.Format = fWorkbook.FormatIndex(format);
}

bool TKOVXLSReadWrite::SetCellFormat(TXlsxSheet* pSheet, int pColumn, int pRow, const QString& pNumberFormat)
{
    // Checked before the cell is touched, so on false its format is as before and the caller can
    // choose another way to show the value.
    if (fWorkbook.NumberFormatCount() > MaxNumberFormats)
        return false;
    ChangeFormat(pSheet, pColumn, pRow, [&](TXlsxFormat& f) {
        f.NumFormat = pNumberFormat;
        // The index copied from the cell belongs to its earlier number format, so it is reset
        // together with the text.
        f.NumFormatIndex = -1;
    });
    return true;
}

QString TKOVXLSReadWrite::GetNumberFormat(int pDecimals, const QString& pUnit)
{
    QString format = u"0"_qs;
    if (pDecimals > 0)
        format += u'.' + QString(pDecimals, u'0');
    // The percent sign stays outside the quotes, because Excel then shows the value times 100.
    // Other units are literal text: 2 decimals and " GB" give 0.00" GB".
    if (pUnit == u"%")
        format += pUnit;
    else if (!pUnit.isEmpty())
        format += u'"' + QString(pUnit).replace(u'"', u"\"\""_qs) + u'"';
    return format;
}

void TKOVXLSReadWrite::SetColumnHeaderFormat(TXlsxSheet* pSheet, int pFirstColumn, int pLastColumn, int pRow)
{
    for (int c = pFirstColumn; c <= pLastColumn; ++c)
        ChangeFormat(pSheet, c, pRow, [](TXlsxFormat& f) {
            f.Bold = true;
            f.BottomBorder = 1;
        });
}

void TKOVXLSReadWrite::SetReportHeaderFormat(TXlsxSheet* pSheet, int pNumberOfRows, int pStartRow)
{
    for (int r = pStartRow; r <= pStartRow + pNumberOfRows; ++r)
        ChangeFormat(pSheet, 0, r, [](TXlsxFormat& f) { f.Bold = true; });
}

void TKOVXLSReadWrite::SetAlignment(TXlsxSheet* pSheet, int pColumn, int pRow, int pHorizontal, int pVertical)
{
    ChangeFormat(pSheet, pColumn, pRow, [&](TXlsxFormat& f) {
        f.HorizontalAlign = pHorizontal;
        f.VerticalAlign = pVertical;
    });
}

void TKOVXLSReadWrite::Format2Cell(TXlsxSheet* pSheet, int pColumn, int pRow, bool pBold, bool pItalic,
                                   int pColor)
{
    // Returns before ChangeFormat, which would otherwise ask for the cell although there is
    // nothing to change.
    if (!pBold && !pItalic && pColor < 0)
        return;
    ChangeFormat(pSheet, pColumn, pRow, [&](TXlsxFormat& f) {
        // Bold and italic are only added: false leaves what the cell already has. In the same way
        // a negative colour keeps the present one.
        f.Bold = f.Bold || pBold;
        f.Italic = f.Italic || pItalic;
        if (pColor >= 0)
            f.FontColor = pColor;
    });
}

void TKOVXLSReadWrite::WriteText(TXlsxSheet* pSheet, int pColumn, int pRow, const QString& pText)
{
    TXlsxCell& cell = pSheet->Cell(static_cast<quint32>(pRow), static_cast<quint16>(pColumn));
    cell.Kind = TXlsxCell::ckString;
    cell.Text = ReplaceNonCharacters(pText, u"?"_qs);
}

void TKOVXLSReadWrite::WriteNumber(TXlsxSheet* pSheet, int pColumn, int pRow, double pValue)
{
    TXlsxCell& cell = pSheet->Cell(static_cast<quint32>(pRow), static_cast<quint16>(pColumn));
    cell.Kind = TXlsxCell::ckNumber;
    cell.Number = pValue;
    // Drops the text the cell may have held before it became a number.
    cell.Text.clear();
}

void TKOVXLSReadWrite::WriteDateTime(TXlsxSheet* pSheet, int pColumn, int pRow, double pValue, bool pWithTime)
{
    // The date is stored as a plain number whose fraction is the time of day, 0.5 being noon; the
    // number format makes it readable as a date.
    WriteNumber(pSheet, pColumn, pRow, pValue);
    ChangeFormat(pSheet, pColumn, pRow, [&](TXlsxFormat& f) {
        f.NumFormat = pWithTime ? u"yyyy-mm-dd hh:mm:ss"_qs : u"yyyy-mm-dd"_qs;
        f.NumFormatIndex = -1;
    });
}

int TKOVXLSReadWrite::HyperlinkCount(const TXlsxSheet* pSheet) const
{
    return static_cast<int>(pSheet->Links.size());
}

void TKOVXLSReadWrite::AddPathAsLink(TXlsxSheet* pSheet, int pColumn, int pRow, const QString& pPath,
                                     THyperLinkExportType pHyperLinkExportType, const QString& pCaption)
{
    // The text is written first, so the cell shows the path or caption even when no link follows.
    WriteText(pSheet, pColumn, pRow, pCaption.isEmpty() ? pPath : pCaption);
    if (pPath.isEmpty() || pHyperLinkExportType == hetNotClickable ||
        HyperlinkCount(pSheet) >= MaxHyperlinksPerSheet)
        return;
    // Links are keyed by row and column, so a second link for the same cell replaces the first.
    pSheet->Links[{static_cast<quint32>(pRow), static_cast<quint16>(pColumn)}] = TFileLinks::FileUrl(pPath);
    if (pHyperLinkExportType == hetClickableAndColorized)
        ChangeFormat(pSheet, pColumn, pRow, [](TXlsxFormat& f) {
            f.Underline = 1;
            f.FontColor = 0x0000FF;
        });
}

bool TKOVXLSReadWrite::ParseDisplayNumber(const QString& pText, double& pValue, QString& pUnit)
{
    const TFormatSettings& fs = FormatSettings();
    QString text = pText.trimmed();
    QString number = text;
    pUnit.clear();
    // The last blank separates number and unit, and the unit keeps it: "1.5 GB" gives "1.5" and "
    // GB". Without a blank, the unit starts at the last percent, euro or dollar sign.
    const int blank = text.lastIndexOf(u' ');
    if (blank >= 0) {
        pUnit = text.mid(blank);
        number = text.left(blank).trimmed();
    } else {
        int tail = -1;
        for (QChar c : {u'%', u'\u20ac', u'$'})
            tail = std::max<int>(tail, text.lastIndexOf(c));
        if (tail >= 0) {
            const QString unit = text.mid(tail);
            if (unit.contains(u'.') || unit.size() >= 8)
                return false;
            pUnit = unit;
            number = text.left(tail);
        }
    }
    // Also refuses a sign in front: "$5" has its unit at position 0, which leaves no number.
    if (number.isEmpty())
        return false;
    // Groups after the first must have three digits. With "," for thousands and "." for decimals,
    // "1,234.50" passes, as the point is at position 3 of the last group, while "1,23" is refused.
    const QStringList groups = number.split(fs.ThousandSeparator);
    if (groups.size() >= 2) {
        for (int i = 1; i < groups.size() - 1; ++i)
            if (groups[i].size() != 3)
                return false;
        const int decimal = groups.back().indexOf(fs.DecimalSeparator);
        if (decimal >= 0 ? decimal != 3 : groups.back().size() != 3)
            return false;
    }
    number.remove(fs.ThousandSeparator);
    // Accepts a price written without cents, such as "12.-", as 12.
    if (number.endsWith(QString(fs.DecimalSeparator) + u'-'))
        number.chop(2);
    if (fs.DecimalSeparator != u'.')
        number.replace(fs.DecimalSeparator, u'.');
    for (QChar c : number)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'+' && c != u'e' &&
            c != u'E')
            return false;
    bool ok = false;
    pValue = number.toDouble(&ok);
    return ok && std::isfinite(pValue);
}

void TKOVXLSReadWrite::Text2Cell(const QString& pText, int pCol, int pRow, TXlsxSheet* pSheet, int pDecimals,
                                 bool pAssumeText)
{
    // A hyphen or parenthesis rules out a number here, so "2024-05-01" goes on to the date check.
    if (!pAssumeText && !pText.contains(u'-') && !pText.contains(u'(')) {
        double value = 0;
        QString unit;
        if (ParseDisplayNumber(pText, value, unit)) {
            // The unit keeps its blank for the format: "1.5 GB" shows as it did.
            if (unit.trimmed() == u"%") {
                // Matches the percent format, which multiplies by 100 for display: "50 %" is
                // stored as 0.5.
                value /= 100;
                unit = u"%"_qs;
            }
            // A whole number without a unit needs no number format, so "5" stays "5" whatever
            // pDecimals says and uses up none of the limited formats.
            if (unit.isEmpty() && value == std::floor(value)) {
                WriteNumber(pSheet, pCol, pRow, value);
                return;
            }
            WriteNumber(pSheet, pCol, pRow, value);
            // Without its format the number would lose its unit, and a percentage would show as a
            // fraction, so the original text replaces it.
            if (!SetCellFormat(pSheet, pCol, pRow, GetNumberFormat(pDecimals, unit)))
                WriteText(pSheet, pCol, pRow, pText);
            return;
        }
    }
    if (!pAssumeText) {
        TDateTime date = 0;
        const QString trimmed = pText.trimmed();
        if (!trimmed.isEmpty() && TryTextToDateTime(trimmed, date) && LooksLikeWholeDate(trimmed, date)) {
            WriteDateTime(pSheet, pCol, pRow, date, date != std::floor(date));
            return;
        }
    }
    // Stands outside the pAssumeText checks, so a path becomes a link even in a column that is
    // taken as text.
    if (IsLinkablePath(pText)) {
        AddPathAsLink(pSheet, pCol, pRow, pText, hetClickableAndColorized, pText);
        return;
    }
    WriteText(pSheet, pCol, pRow, pText);
}

void TKOVXLSReadWrite::Image2Cell(const QString& pImagePath, int pCol, int pRow, TXlsxSheet* pSheet,
                                  double pScale)
{
    static const QStringList imageSuffixes{u"bmp"_qs, u"jpg"_qs, u"jpeg"_qs, u"png"_qs};
    // Judges by the suffix alone, without looking at the content, and throws before the sheet is
    // changed.
    if (!imageSuffixes.contains(QFileInfo(pImagePath).suffix().toLower()))
        throw EInvalidPathException(QStringLiteral("The path does not belong to an image file."));
    QFile file(pImagePath);
    if (!file.open(QIODevice::ReadOnly))
        throw EOSError(file.errorString(), ErrorFileNotFound);
    TXlsxImage image;
    image.Row = static_cast<quint32>(pRow);
    image.Col = static_cast<quint16>(pCol);
    image.XScale = image.YScale = pScale;
    image.Data = file.readAll();
    constexpr double DefaultWidth = 8.43;
    // Column A's width is read before the loop overwrites it. A missing or zero width counts as
    // 8.43, which becomes 10.5375; a second image on the sheet starts from that and widens the
    // columns again.
    auto first = pSheet->Columns.find(0);
    const double widthA =
        first != pSheet->Columns.end() && first->second.Width > 0 ? first->second.Width : DefaultWidth;
    for (quint16 c = 0; c <= 40; ++c) // A to AO
        pSheet->Columns[c].Width = widthA * 80 / 64;
    pSheet->Images.push_back(image);
}

void TKOVXLSReadWrite::AutoFitColumns(TXlsxSheet* pSheet, int pFirstColumn, int pLastColumn)
{
    for (int c = pFirstColumn; c <= pLastColumn; ++c) {
        int longest = 0;
        for (const auto& [row, cells] : pSheet->Rows) {
            auto cell = cells.find(static_cast<quint16>(c));
            if (cell == cells.end())
                continue;
            // A cell that is not text counts as 12 characters, since its displayed length depends
            // on its number format.
            int length =
                cell->second.Kind == TXlsxCell::ckString ? static_cast<int>(cell->second.Text.size()) : 12;
            longest = std::max(longest, length);
        }
        // A longest text of 30 characters gives a width of 32. A column without content keeps the
        // width it had.
        if (longest > 0)
            pSheet->Columns[static_cast<quint16>(c)].Width = std::min(100, longest + 2);
    }
}

quint32 TKOVXLSReadWrite::FormatMaxRows() const
{
    return fFormat == TWorkbookFormat::Excel97 ? TXlsWorkbookWriter::MaxRows : TXlsxWorkbook::MaxRows;
}

bool TKOVXLSReadWrite::WriteSecure(QString& pError, quint32* pErrorCode)
{
    return fWorkbook.Save(fFileName, pError, pErrorCode, fFormat);
}

bool TKOVXLSReadWrite::WriteSecureReleasingRows(QString& pError, quint32* pErrorCode)
{
    return fWorkbook.SaveReleasingRows(fFileName, pError, pErrorCode, fFormat);
}

bool TKOVXLSReadWrite::IsEmpty() const
{
    // A workbook without sheets counts as empty too.
    for (int i = 0; i < static_cast<int>(fWorkbook.Sheets.size()); ++i)
        if (!IsEmpty(i))
            return false;
    return true;
}

bool TKOVXLSReadWrite::IsEmpty(int pIndex) const
{
    // An index outside the list counts as empty, so callers that go on to use the sheet must check
    // the range themselves.
    return pIndex < 0 || pIndex >= static_cast<int>(fWorkbook.Sheets.size()) ||
           fWorkbook.Sheets[pIndex]->IsEmpty();
}
