/*
 * Holds a workbook's cells, row settings, links and pictures in memory and writes them out as an
 * .xlsx or Excel 97 file. Both save calls end in SaveFile, which prepares a working file, lets one
 * of the two format writers fill it and commits it only on success. The .xlsx path converts the
 * shared format list once, then hands each sheet to WriteSheet, whose cells pick their format by
 * index. That list starts with the default format at index 0, and the rest relies on it staying
 * there. Errors travel back as a text plus an errno value, which SaveFile turns into the caller's
 * error code.
 */
#include "XlsxWorkbook.h"

#include "ReportFile.h"
#include "SysErrors.h"
#include "XlsWorkbookWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The system's "cannot write to the specified device", for a writer that
// failed without a system error of its own.
constexpr quint32 WriteFaultError = 29;

bool IsXlsxHexDigit(QChar pChar)
{
    return (pChar >= u'0' && pChar <= u'9') || (pChar >= u'a' && pChar <= u'f') ||
           (pChar >= u'A' && pChar <= u'F');
}

// Whether "_xHHHH_" starts at pAt.
bool XlsxEscapeAt(QStringView pText, qsizetype pAt)
{
    // The pattern is exactly 7 characters, and the length test comes first so that the indexing
    // after it stays inside the text.
    if (pAt + 7 > pText.size() || pText[pAt] != u'_' || pText[pAt + 1] != u'x' || pText[pAt + 6] != u'_')
        return false;
    for (qsizetype i = pAt + 2; i < pAt + 6; ++i)
        if (!IsXlsxHexDigit(pText[i]))
            return false;
    return true;
}

} // namespace

QString XlsxText::Escape(const QString& pText)
{
    // Every pattern contains "_x", so a text without it is returned as it is, without a copy being
    // built.
    if (!pText.contains(QLatin1String("_x")))
        return pText;
    QString out;
    out.reserve(pText.size() + 14);
    for (qsizetype i = 0; i < pText.size(); ++i) {
        // Only the opening "_" is replaced: the added "_x005F" borrows the "_" appended next as
        // its own end. "_x0041_" becomes "_x005F_x0041_". The loop moves on by one character, so
        // in "_x0041_x0042_" the shared middle "_" is escaped too.
        if (XlsxEscapeAt(pText, i))
            out += QLatin1String("_x005F");
        out += pText[i];
    }
    return out;
}

QString XlsxText::Unescape(const QString& pText)
{
    if (!pText.contains(QLatin1String("_x")))
        return pText;
    QString out;
    out.reserve(pText.size());
    for (qsizetype i = 0; i < pText.size(); ++i) {
        if (XlsxEscapeAt(pText, i)) {
            // The four hex digits are one UTF-16 unit: "_x0041_" gives 0x41, "A". A character
            // outside the basic plane takes two patterns, one for each surrogate.
            out += QChar(char16_t(QStringView(pText).mid(i + 2, 4).toUInt(nullptr, 16)));
            // Together with the loop's own step this passes all 7 characters. Decoding therefore
            // runs once over the text: "_x005F_x0041_" gives "_" and then the plain "x0041_", not
            // "A".
            i += 6;
        } else {
            out += pText[i];
        }
    }
    return out;
}

// Unlike Cell, a lookup here never adds an empty row or cell. The pointer is valid only while that
// cell stays in the map.
const TXlsxCell* TXlsxSheet::FindCell(quint32 pRow, quint16 pCol) const
{
    auto row = Rows.find(pRow);
    if (row == Rows.end())
        return nullptr;
    auto cell = row->second.find(pCol);
    return cell == row->second.end() ? nullptr : &cell->second;
}

int TXlsxSheet::LastRow() const
{
    // Starts from the highest row in the cell map. Row settings can only raise it: with cells up
    // to row 4 and a hidden row 6 the result is 6.
    int last = -1;
    if (!Rows.empty())
        last = static_cast<int>(Rows.rbegin()->first);
    // A row that only carries the button of a folded group above is not used.
    for (auto info = RowInfos.rbegin(); info != RowInfos.rend(); ++info) {
        // Searched from the bottom, so the first row that is hidden, outlined or given a height is
        // the last such row and ends the search.
        if (info->second.Hidden || info->second.Level > 0 || info->second.Height >= 0) {
            last = std::max(last, static_cast<int>(info->first));
            break;
        }
    }
    return last;
}

TXlsxWorkbook::TXlsxWorkbook()
{
    // Index 0 must be the default format: a new TXlsxCell refers to it, and the .xlsx writer
    // passes no format for it.
    fFormats.emplace_back();
}

TXlsxSheet* TXlsxWorkbook::AddSheet(const QString& pName, int pIndex)
{
    // An index out of range is moved to the nearest end: with 3 sheets, 99 appends and -1 inserts
    // at the front.
    pIndex = std::clamp(pIndex, 0, static_cast<int>(Sheets.size()));
    auto sheet = std::make_unique<TXlsxSheet>();
    sheet->Name = pName;
    // The sheet is owned through its pointer, so the address returned stays valid when later
    // insertions shift the vector.
    TXlsxSheet* result = sheet.get();
    Sheets.insert(Sheets.begin() + pIndex, std::move(sheet));
    return result;
}

int TXlsxWorkbook::SheetIndex(const TXlsxSheet* pSheet) const
{
    // Compares addresses, not names; a sheet that is not in this workbook gives -1.
    for (size_t i = 0; i < Sheets.size(); ++i)
        if (Sheets[i].get() == pSheet)
            return static_cast<int>(i);
    return -1;
}

int TXlsxWorkbook::FormatIndex(const TXlsxFormat& pFormat)
{
    // Equal formats share one index, and a default format finds the entry at 0. Entries are only
    // appended, so indices already stored in cells keep their meaning. The search is linear in the
    // number of distinct formats.
    for (size_t i = 0; i < fFormats.size(); ++i)
        if (fFormats[i] == pFormat)
            return static_cast<int>(i);
    fFormats.push_back(pFormat);
    return static_cast<int>(fFormats.size() - 1);
}

int TXlsxWorkbook::NumberFormatCount() const
{
    QSet<QString> codes;
    // Formats that name a built-in number format by index alone have an empty code and are not
    // counted.
    for (const TXlsxFormat& format : fFormats)
        if (!format.NumFormat.isEmpty())
            codes.insert(format.NumFormat);
    return codes.size();
}

namespace {

lxw_format* MakeFormat(lxw_workbook* pWorkbook, const TXlsxFormat& pFormat)
{
    lxw_format* f = workbook_add_format(pWorkbook);
    // A format code takes precedence; the built-in index is used only when there is none.
    if (!pFormat.NumFormat.isEmpty())
        format_set_num_format(f, pFormat.NumFormat.toUtf8().constData());
    else if (pFormat.NumFormatIndex > 0)
        format_set_num_format_index(f, static_cast<uint8_t>(pFormat.NumFormatIndex));
    if (pFormat.Bold)
        format_set_bold(f);
    if (pFormat.Italic)
        format_set_italic(f);
    if (pFormat.Underline == 1)
        format_set_underline(f, LXW_UNDERLINE_SINGLE);
    else if (pFormat.Underline == 2)
        format_set_underline(f, LXW_UNDERLINE_DOUBLE);
    if (pFormat.FontColor >= 0)
        format_set_font_color(f, static_cast<lxw_color_t>(pFormat.FontColor));
    if (!pFormat.FontName.isEmpty())
        format_set_font_name(f, pFormat.FontName.toUtf8().constData());
    if (pFormat.FontSize > 0)
        format_set_font_size(f, pFormat.FontSize);
    if (pFormat.FillColor >= 0) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, static_cast<lxw_color_t>(pFormat.FillColor));
    }
    if (pFormat.BottomBorder)
        format_set_bottom(f, static_cast<uint8_t>(pFormat.BottomBorder));
    if (pFormat.TopBorder)
        format_set_top(f, static_cast<uint8_t>(pFormat.TopBorder));
    if (pFormat.LeftBorder)
        format_set_left(f, static_cast<uint8_t>(pFormat.LeftBorder));
    if (pFormat.RightBorder)
        format_set_right(f, static_cast<uint8_t>(pFormat.RightBorder));
    static const uint8_t horizontal[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
    static const uint8_t vertical[] = {LXW_ALIGN_NONE, LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER,
                                       LXW_ALIGN_VERTICAL_BOTTOM};
    // The range test keeps the index inside the four-entry table; 0 or an unknown value leaves the
    // alignment unset.
    if (pFormat.HorizontalAlign > 0 && pFormat.HorizontalAlign < 4)
        format_set_align(f, horizontal[pFormat.HorizontalAlign]);
    if (pFormat.VerticalAlign > 0 && pFormat.VerticalAlign < 4)
        format_set_align(f, vertical[pFormat.VerticalAlign]);
    if (pFormat.WrapText)
        format_set_text_wrap(f);
    return f;
}

QString NumberText(double pValue)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads "0.3", not
    // "0.30000000000000004".
    return QString::number(pValue, 'g', 15);
}

// The writer takes links as "internal:" places or escaped URLs.
QByteArray WriterUrl(const QString& pTarget)
{
    // "#Sheet2!A1" becomes "internal:Sheet2!A1"; other targets pass unchanged.
    if (pTarget.startsWith(u'#'))
        return "internal:" + pTarget.mid(1).toUtf8();
    return pTarget.toUtf8();
}

QString WriteError(lxw_error pError)
{
    QString text = QString::fromUtf8(lxw_strerror(pError));
    if (errno != 0)
        text += u' ' + QString::fromLocal8Bit(std::strerror(errno));
    return text;
}

// pReleaseRows: each row setting, row and link is let go once the writer
// holds its own copy of it.
bool WriteSheet(lxw_workbook* pWorkbook, TXlsxSheet& pSheet, const std::vector<lxw_format*>& pFormats,
                QString& pError, bool pReleaseRows)
{
    lxw_worksheet* ws = workbook_add_worksheet(pWorkbook, pSheet.Name.toUtf8().constData());
    if (!ws) {
        pError = QStringLiteral("The sheet name \"%1\" is not valid.").arg(pSheet.Name);
        return false;
    }
    // Index 0 and any index outside the list give null, which the library takes as its default
    // format.
    auto format = [&](int pIndex) -> lxw_format* {
        return pIndex > 0 && pIndex < static_cast<int>(pFormats.size()) ? pFormats[pIndex] : nullptr;
    };
    for (const auto& [col, info] : pSheet.Columns) {
        lxw_row_col_options options{};
        options.hidden = info.Hidden;
        options.level = static_cast<uint8_t>(info.Level);
        worksheet_set_column_opt(ws, col, col, info.Width < 0 ? LXW_DEF_COL_WIDTH : info.Width, nullptr,
                                 &options);
    }
    for (auto entry = pSheet.RowInfos.begin(); entry != pSheet.RowInfos.end();) {
        const auto& [row, info] = *entry;
        lxw_row_col_options options{};
        options.hidden = info.Hidden;
        options.level = static_cast<uint8_t>(info.Level);
        options.collapsed = info.Collapsed;
        worksheet_set_row_opt(ws, row, info.Height < 0 ? LXW_DEF_ROW_HEIGHT : info.Height, nullptr, &options);
        // Advances by the iterator that erase returns, since erasing invalidates the current one.
        // The references row and info point into the entry, so this has to be the last step.
        entry = pReleaseRows ? pSheet.RowInfos.erase(entry) : std::next(entry);
    }
    for (auto entry = pSheet.Rows.begin(); entry != pSheet.Rows.end();) {
        const auto& [row, cells] = *entry;
        for (const auto& [col, cell] : cells) {
            lxw_format* f = format(cell.Format);
            auto link = pSheet.Links.find({row, col});
            if (link != pSheet.Links.end()) {
                // Copied out before the link is erased below, because the erase destroys the
                // string it comes from.
                QByteArray url = WriterUrl(link->second);
                if (pReleaseRows)
                    pSheet.Links.erase(link);
                // Links stand on text cells (the reader refuses others).
                if (cell.Kind != TXlsxCell::ckFormula) {
                    // A link cell is written as text, so a number becomes its digits and a boolean
                    // "1" or "0". A formula keeps its formula and is written without the link.
                    const QString caption = cell.Kind == TXlsxCell::ckString  ? cell.Text
                                            : cell.Kind == TXlsxCell::ckBlank ? QString()
                                                                              : NumberText(cell.Number);
                    QByteArray text = XlsxText::Escape(caption).toUtf8();
                    // An empty caption is passed as null, and the library then shows the target
                    // itself. If the library refuses the link, control falls through to the switch
                    // and the cell is written with its plain value.
                    if (worksheet_write_url_opt(ws, row, col, url.constData(), f,
                                                caption.isEmpty() ? nullptr : text.constData(),
                                                nullptr) == LXW_NO_ERROR)
                        continue;
                }
            }
            lxw_error e = LXW_NO_ERROR;
            switch (cell.Kind) {
            case TXlsxCell::ckNumber:
                e = worksheet_write_number(ws, row, col, cell.Number, f);
                break;
            case TXlsxCell::ckString:
                e = worksheet_write_string(ws, row, col, XlsxText::Escape(cell.Text).toUtf8().constData(), f);
                break;
            case TXlsxCell::ckBoolean:
                e = worksheet_write_boolean(ws, row, col, cell.Number != 0, f);
                break;
            case TXlsxCell::ckFormula:
                e = worksheet_write_formula_num(ws, row, col, cell.Text.toUtf8().constData(), f, cell.Number);
                break;
            case TXlsxCell::ckBlank:
                e = worksheet_write_blank(ws, row, col, f);
                break;
            }
            // A text beyond the library's length limit does not fail the save: that cell is passed
            // over and the sheet goes on. Any other error ends it.
            if (e != LXW_NO_ERROR && e != LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
                pError = WriteError(e);
                return false;
            }
        }
        entry = pReleaseRows ? pSheet.Rows.erase(entry) : std::next(entry);
    }
    for (const TXlsxImage& image : pSheet.Images) {
        lxw_image_options options{};
        options.x_offset = image.XOffset;
        options.y_offset = image.YOffset;
        options.x_scale = image.XScale;
        options.y_scale = image.YScale;
        const lxw_error e = worksheet_insert_image_buffer_opt(
            ws, image.Row, image.Col, reinterpret_cast<const unsigned char*>(image.Data.constData()),
            static_cast<size_t>(image.Data.size()), &options);
        if (e != LXW_NO_ERROR) {
            pError = WriteError(e);
            return false;
        }
        // The writer shrinks a picture by the resolution its file states
        // (96 / dpi); the scale is of the picture's pixels, as the reader
        // takes it back, so a picture keeps its size however often the
        // workbook is written again.
        lxw_object_properties* placed = nullptr;
        // The insert call returns no handle, but it appends to this list, so the last entry is the
        // picture just placed.
        for (lxw_object_properties* p = STAILQ_FIRST(ws->image_props); p; p = STAILQ_NEXT(p, list_pointers))
            placed = p;
        // For a 192 dpi picture at scale 1 the library would apply 96 / 192 = 0.5; multiplying by
        // 192 / 96 = 2 cancels that. The test skips pictures without a resolution.
        if (placed && placed->x_dpi > 0 && placed->y_dpi > 0) {
            placed->x_scale *= placed->x_dpi / 96;
            placed->y_scale *= placed->y_dpi / 96;
        }
    }
    if (pSheet.Hidden)
        worksheet_hide(ws);
    return true;
}

} // namespace

bool TXlsxWorkbook::Save(const QString& pFileName, QString& pError, quint32* pErrorCode,
                         TWorkbookFormat pFormat) const
{
    return SaveFile(pFileName, pError, pErrorCode, pFormat, false);
}

bool TXlsxWorkbook::SaveReleasingRows(const QString& pFileName, QString& pError, quint32* pErrorCode,
                                      TWorkbookFormat pFormat)
{
    // Only the .xlsx writer lets rows go as it runs. For Excel 97 they stay until the file is done
    // and are cleared by the loop below.
    const bool ok = SaveFile(pFileName, pError, pErrorCode, pFormat, true);
    // What a failed write did not reach goes too.
    for (const auto& sheet : Sheets) {
        sheet->Rows.clear();
        sheet->RowInfos.clear();
        sheet->Links.clear();
    }
    return ok;
}

bool TXlsxWorkbook::SaveFile(const QString& pFileName, QString& pError, quint32* pErrorCode,
                             TWorkbookFormat pFormat, bool pReleaseRows) const
{
    // Each failure keeps the system's own number: a full disk is not a bad
    // file name.
    auto fail = [&](const QString& pText, int pErrno) {
        pError = pText;
        if (pErrorCode)
            *pErrorCode = pErrno != 0 ? WinErrorFromErrno(pErrno) : WriteFaultError;
        return false;
    };
    if (pErrorCode)
        *pErrorCode = 0;
    // Written beside the old workbook, which it replaces only when whole.
    TReportFile file(pFileName);
    // Cleared so that a failure without a system error is reported as WriteFaultError and not
    // under a number left from an earlier call.
    errno = 0;
    if (!file.Prepare(pError))
        return fail(pError, errno);
    const QByteArray temporaryPath = QFile::encodeName(file.WorkPath());
    int error = 0;
    const bool ok = pFormat == TWorkbookFormat::Excel97 ? WriteExcel97(temporaryPath, pError, error)
                                                        : WriteXlsx(temporaryPath, pError, error, pReleaseRows);
    // Returning before Commit leaves the existing file untouched.
    if (!ok)
        return fail(pError, error);
    errno = 0;
    if (!file.Commit(pError))
        return fail(pError, errno);
    return true;
}

bool TXlsxWorkbook::WriteXlsx(const QByteArray& pPath, QString& pError, int& pErrno, bool pReleaseRows) const
{
    pErrno = 0;
    lxw_workbook_options options{};
    // The constant memory mode flushes a row once a later one is begun. WriteSheet sets all row
    // options before the first cell, so the whole sheet has to stay in memory.
    options.constant_memory = LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(pPath.constData(), &options);
    if (!wb) {
        pError = QStringLiteral("The workbook could not be created.");
        return false;
    }
    // Kept in a variable because the properties hold a bare pointer, which must stay valid until
    // workbook_set_properties has copied the text.
    QByteArray author = Creator.toUtf8();
    lxw_doc_properties properties{};
    properties.author = author.data();
    workbook_set_properties(wb, &properties);

    std::vector<lxw_format*> formats(fFormats.size(), nullptr);
    // Slot 0 stays null for the default format; the others keep the same index as in fFormats, so
    // a cell's Format can be used directly.
    for (size_t i = 1; i < fFormats.size(); ++i)
        formats[i] = MakeFormat(wb, fFormats[i]);
    bool ok = true;
    for (const auto& sheet : Sheets)
        // Only SaveReleasingRows, which may change the workbook, asks to let rows go.
        if (!(ok = WriteSheet(wb, *sheet, formats, pError, pReleaseRows)))
            break;
    if (ok && !Sheets.empty()) {
        // Clamped to the existing sheets: 7 with 3 sheets gives 2. The test for an empty list
        // above is needed, as the upper bound would otherwise be -1.
        int active = std::clamp(ActiveSheet, 0, static_cast<int>(Sheets.size()) - 1);
        lxw_worksheet* ws = workbook_get_worksheet_by_name(wb, Sheets[active]->Name.toUtf8().constData());
        // The library makes a sheet visible when it is activated, so a hidden one is left alone.
        if (ws && !Sheets[active]->Hidden)
            worksheet_activate(ws);
    }
    errno = 0;
    // Closing writes the file and also frees the library's workbook, so it is done even after a
    // sheet has failed. In that case the first error is kept and the result of closing is ignored.
    lxw_error closed = workbook_close(wb);
    if (ok && closed != LXW_NO_ERROR) {
        pErrno = errno;
        pError = WriteError(closed);
        ok = false;
    }
    return ok;
}

bool TXlsxWorkbook::WriteExcel97(const QByteArray& pPath, QString& pError, int& pErrno) const
{
    pErrno = 0;
    QByteArray file;
    // The whole file is built in memory before anything is opened. A refusal here leaves pErrno at
    // 0, as no system call failed.
    if (!TXlsWorkbookWriter::Build(*this, file, pError))
        return false;
    const int fd = ::open(pPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    // write may take only part of the data: if 65536 of 100000 bytes go out, the next round asks
    // for the remaining 34464. An interrupted call is repeated, and a result of 0 counts as
    // failure so that the loop cannot spin.
    for (qsizetype done = 0; ok && done < file.size();) {
        const ssize_t written = ::write(fd, file.constData() + done, static_cast<size_t>(file.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
            done += written;
    }
    // Saved before close, which may overwrite errno.
    if (!ok)
        pErrno = errno;
    // Some write errors only show up on closing, so a failed close fails the save. It does not
    // replace an earlier error.
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        pErrno = errno;
        ok = false;
    }
    // With no error number to describe, the text is that of a general input/output error, while
    // pErrno stays 0.
    if (!ok)
        pError = QString::fromLocal8Bit(std::strerror(pErrno != 0 ? pErrno : EIO));
    return ok;
}
