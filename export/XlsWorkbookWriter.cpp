/*
 * Turns a workbook held in memory into the bytes of an Excel 97 file: BIFF records in one stream,
 * wrapped in a compound file by libgsf. Build checks the sheet names, collects the pictures and
 * writes every sheet into its own buffer, which fills the shared string table as a side effect.
 * Only then can it write the globals, which hold that table along with fonts, formats and palette.
 * The globals go first in the stream, and each sheet's final position is patched into them.
 * Failures return false with a reason, and the output file is assigned only on success.
 */
#include "XlsWorkbookWriter.h"

#include "BiffData.h"
#include "BiffRecords.h"
#include "GsfObjects.h"
#include "XlsPictures.h"

#include <QHash>
#include <QMap>

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include <cmath>
#include <cstring>
#include <tuple>

namespace XlsWriterDetail {

using Biff::TBody;

// One character above 0xFF makes the whole string two-byte: "é" (0xE9) fits, "€" (0x20AC) does
// not. An empty string counts as fitting.
bool FitsOneByte(const QString& pText)
{
    for (QChar c : pText)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// A string with its length (one or two bytes) and the flag that tells
// one-byte from two-byte characters.
void AppendString(TBody& pBody, const QString& pText, bool pShortLength)
{
    // The short form has one byte for the length, so callers must pass at most 255 characters:
    // font names are cut to that, and sheet names have passed ValidSheetName.
    if (pShortLength)
        pBody.U8(static_cast<quint32>(pText.size()));
    else
        pBody.U16(static_cast<quint32>(pText.size()));
    const bool narrow = FitsOneByte(pText);
    pBody.U8(narrow ? 0 : 1);
    for (QChar c : pText) {
        if (narrow)
            pBody.U8(c.unicode());
        else
            pBody.U16(c.unicode());
    }
}

using Biff::AppendRecord;

QString CutCellText(const QString& pText)
{
    // The limit counts UTF-16 units, so a character outside the basic plane uses up two of it.
    if (pText.size() <= Biff::MaxCellText)
        return pText;
    QString cut = pText.left(Biff::MaxCellText);
    // The cut may fall between the two halves of a surrogate pair. The lone first half is dropped
    // too, leaving the text one unit below the limit.
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

// The strings of all cells, each once, in the order first used.
class TSharedStrings {
public:
    // Gives the text's position in the table, adding it at first sight. Cells "a", "b", "a" get 0,
    // 1, 0, with a total of 3 uses and 2 strings. Positions never change once given, because
    // LABELSST records already written refer to them.
    quint32 Index(const QString& pText)
    {
        ++fTotal;
        auto found = fIndex.constFind(pText);
        if (found != fIndex.constEnd())
            return *found;
        const quint32 index = static_cast<quint32>(fStrings.size());
        fIndex.insert(pText, index);
        fStrings.append(pText);
        return index;
    }

    // The SST record with its CONTINUE records, then EXTSST, appended to the
    // globals (which start the stream, so their offsets are stream
    // positions). A string's header never splits; its characters may, and
    // the continuation then repeats the character-size flag.
    void Write(QByteArray& pGlobals) const
    {
        // Strings per EXTSST entry, chosen so that there are never more than 128 entries: 2000
        // strings give 2000 / 128 + 1 = 16 per bucket and 125 entries, while 100 strings get the
        // minimum of 8 and 13 entries.
        const int perBucket = std::max(8, static_cast<int>(fStrings.size()) / 128 + 1);
        TBody extsst;
        extsst.U16(static_cast<quint32>(perBucket));
        // The first flush writes the SST record itself; flush then switches the id, so all later
        // ones are CONTINUE records.
        quint16 id = Biff::rSst;
        qsizetype recordStart = pGlobals.size();
        TBody record;
        // The header holds uses first, then distinct strings. Both are final only after the last
        // sheet is written, so Write must come after all calls of Index.
        record.U32(fTotal).U32(static_cast<quint32>(fStrings.size()));
        // Ends the current record and starts an empty one. recordStart must follow pGlobals here,
        // since the EXTSST offsets are computed from it.
        auto flush = [&] {
            AppendRecord(pGlobals, id, record.Data);
            id = Biff::rContinue;
            record = TBody();
            recordStart = pGlobals.size();
        };
        for (qsizetype i = 0; i < fStrings.size(); ++i) {
            const QString& text = fStrings[i];
            const bool narrow = FitsOneByte(text);
            const int unit = narrow ? 1 : 2;
            // Three bytes of length and flag plus one character must fit, or the string starts in
            // a new record. With two-byte characters, a record already holding MaxRecordData - 4
            // bytes is flushed first. An empty string needs only its header.
            if (record.Size() + 3 + (text.isEmpty() ? 0 : unit) > Biff::MaxRecordData)
                flush();
            // Comes after the possible flush, so that the entry points to the record that really
            // holds the string. The 4 is the record header: the first value is the position in the
            // stream, the second the offset from the start of that record.
            if (i % perBucket == 0)
                extsst.U32(static_cast<quint32>(recordStart + 4 + record.Size()))
                    .U16(static_cast<quint32>(4 + record.Size()))
                    .U16(0);
            record.U16(static_cast<quint32>(text.size())).U8(narrow ? 0 : 1);
            qsizetype at = 0;
            while (at < text.size()) {
                // Whole characters that still fit. The division rounds down, so a two-byte
                // character is never split and an odd last byte stays unused.
                int room = (Biff::MaxRecordData - record.Size()) / unit;
                if (room == 0) {
                    // The string goes on in a CONTINUE record, which opens with the flag alone;
                    // the length is not repeated. Room is then computed anew, as the flag takes
                    // one byte.
                    flush();
                    record.U8(narrow ? 0 : 1);
                    room = (Biff::MaxRecordData - record.Size()) / unit;
                }
                const qsizetype count = std::min<qsizetype>(room, text.size() - at);
                for (qsizetype k = at; k < at + count; ++k) {
                    if (narrow)
                        record.U8(text[k].unicode());
                    else
                        record.U16(text[k].unicode());
                }
                at += count;
            }
        }
        // Writes what is left, and for a workbook without texts the SST record with just its two
        // counts.
        flush();
        AppendRecord(pGlobals, Biff::rExtSst, extsst.Data);
    }

private:
    QHash<QString, quint32> fIndex;
    QStringList fStrings;
    // Counts every use, repeated texts included, unlike the size of fStrings.
    quint32 fTotal = 0;
};

// Palette entries for the colours the workbook uses: an entry of the
// standard palette when it has the colour, else one of its last entries
// redefined, else the nearest.
class TPalette {
public:
    // Works in two passes: first the colours the standard palette already has are marked as taken,
    // then the missing ones replace entries nobody marked. Replacing at once could overwrite an
    // entry that a later colour matches exactly.
    explicit TPalette(const std::vector<int>& pColors)
    {
        std::array<bool, 56> taken{};
        std::vector<int> missing;
        for (int color : pColors) {
            const int exact = Find(color);
            if (exact >= 0)
                taken[exact] = true;
            else if (std::find(missing.begin(), missing.end(), color) == missing.end())
                missing.push_back(color);
        }
        // Fills from the end and steps over taken entries, so the first entries of the palette are
        // the last to be redefined.
        int slot = static_cast<int>(fColors.size()) - 1;
        for (int color : missing) {
            while (slot >= 0 && taken[slot])
                --slot;
            // All 56 entries are in use. The colours left over are not stored, and Index finds the
            // nearest entry for them.
            if (slot < 0)
                break;
            fColors[slot] = color;
            taken[slot] = true;
            fChanged = true;
        }
    }
    quint16 Index(int pColor) const
    {
        int best = Find(pColor);
        if (best < 0) {
            // No exact entry, so the one with the smallest sum of squared differences over the
            // three colour bytes wins; on a tie the lower index stays. Negative means that nothing
            // has been compared yet.
            long nearest = -1;
            for (int i = 0; i < static_cast<int>(fColors.size()); ++i) {
                long d = 0;
                for (int shift : {0, 8, 16}) {
                    const long c = ((pColor >> shift) & 0xFF) - ((fColors[i] >> shift) & 0xFF);
                    d += c * c;
                }
                if (nearest < 0 || d < nearest) {
                    nearest = d;
                    best = i;
                }
            }
        }
        return static_cast<quint16>(Biff::FirstPaletteIndex + best);
    }
    bool Changed() const { return fChanged; }
    // The entries go out as red, green, blue and a zero byte, red being the high byte of the
    // 0xRRGGBB value. TStyles writes this record only when Changed() is true.
    QByteArray Record() const
    {
        TBody body;
        body.U16(static_cast<quint32>(fColors.size()));
        for (int color : fColors)
            body.U8(color >> 16).U8(color >> 8).U8(color).U8(0);
        return body.Data;
    }

private:
    int Find(int pColor) const
    {
        for (int i = 0; i < static_cast<int>(fColors.size()); ++i)
            if (fColors[i] == pColor)
                return i;
        return -1;
    }
    std::array<int, 56> fColors = Biff::DefaultPalette;
    bool fChanged = false;
};

constexpr const char* DefaultFontName = "Arial";
constexpr int DefaultFontTwips = 200; // 10 points

// The properties by which fonts are shared: formats that agree in all of them use one font record.
// A default-constructed key stands for font 0. An empty name and "Arial" are written alike but
// compare as different keys.
struct TFontKey {
    bool Bold = false;
    bool Italic = false;
    int Underline = 0;
    int Color = -1;
    QString Name;
    int Twips = DefaultFontTwips;
    bool operator==(const TFontKey& other) const = default;
};

// A negative colour means automatic; any other goes through the palette, which must therefore be
// complete before fonts are written. The weight is 700 for bold and 400 for normal.
QByteArray FontRecord(const TFontKey& pFont, const TPalette& pPalette)
{
    TBody body;
    body.U16(static_cast<quint32>(pFont.Twips))
        .U16(pFont.Italic ? 0x02 : 0)
        .U16(pFont.Color < 0 ? Biff::AutomaticColor : pPalette.Index(pFont.Color))
        .U16(pFont.Bold ? 700 : 400)
        .U16(0)
        .U8(static_cast<quint32>(std::clamp(pFont.Underline, 0, 2)))
        .U8(0)
        .U8(0)
        .U8(0);
    AppendString(body, pFont.Name.isEmpty() ? QString::fromLatin1(DefaultFontName) : pFont.Name.left(255),
                 true);
    return body.Data;
}

TFontKey FontOf(const TXlsxFormat& pFormat)
{
    TFontKey font;
    font.Bold = pFormat.Bold;
    font.Italic = pFormat.Italic;
    font.Underline = pFormat.Underline;
    font.Color = pFormat.FontColor;
    font.Name = pFormat.FontName;
    // A size that is zero or negative keeps the default of 200 twips. Twips are twentieths of a
    // point: 10.5 points give 210.
    if (pFormat.FontSize > 0)
        font.Twips = static_cast<int>(std::lround(pFormat.FontSize * 20));
    return font;
}

// Fonts, number formats and cell formats of the globals: the format at
// index i of the workbook is the cell format Biff::FirstCellXf + i - 1, the
// workbook's default one the default cell format.
class TStyles {
public:
    // Registers every font and number format up front, because Write and XfRecord are const and
    // only look them up. fPalette is built in the initialiser list, which is why Colors is static
    // and works on the argument.
    explicit TStyles(const TXlsxWorkbook& pWorkbook) : fWorkbook(pWorkbook), fPalette(Colors(pWorkbook))
    {
        // Format 0 is the workbook's default and is left out here, in Colors and in the last loop
        // over formats in Write.
        for (int i = 1; i < pWorkbook.FormatCount(); ++i) {
            const TXlsxFormat& format = pWorkbook.Format(i);
            FontIndex(FontOf(format));
            // Numbers are given in order of first use: the first text gets
            // FirstCustomNumberFormat, the next one more. "General" in any case is not registered,
            // so that NumberFormat falls back to 0 for it.
            if (!format.NumFormat.isEmpty() && !fNumberFormats.contains(format.NumFormat) &&
                format.NumFormat.compare(u"General", Qt::CaseInsensitive) != 0)
                fNumberFormats.insert(format.NumFormat, Biff::FirstCustomNumberFormat +
                                                            static_cast<int>(fNumberFormats.size()));
        }
    }

    // Must agree with the order in which Write emits the XF records. Format 1 maps to FirstCellXf,
    // format 2 to the one after it; zero, negative and too large indices get the default cell
    // format.
    static quint16 CellXf(int pFormat, int pFormatCount)
    {
        if (pFormat <= 0 || pFormat >= pFormatCount)
            return Biff::DefaultCellXf;
        return static_cast<quint16>(Biff::FirstCellXf + pFormat - 1);
    }

    void Write(QByteArray& pGlobals) const
    {
        // Four fonts before the first of the workbook's own: readers skip
        // the fifth index, so font records 0 to 3 are indices 0 to 3 and
        // record n from 4 on is index n + 1.
        for (int i = 0; i < 4; ++i)
            AppendRecord(pGlobals, Biff::rFont, FontRecord(TFontKey(), fPalette));
        // These follow the four default fonts, so fFonts[0] becomes record 4 and is addressed as
        // index 5, the offset that FontIndex adds.
        for (const TFontKey& font : fFonts)
            AppendRecord(pGlobals, Biff::rFont, FontRecord(font, fPalette));
        // The map runs in the order of the texts, not of the numbers. That does no harm, since
        // each record carries its own number.
        for (auto it = fNumberFormats.begin(); it != fNumberFormats.end(); ++it) {
            TBody body;
            body.U16(static_cast<quint32>(it.value()));
            AppendString(body, it.key(), false);
            AppendRecord(pGlobals, Biff::rFormat, body.Data);
        }
        // The style formats: "Normal" first, then the fourteen others.
        for (int i = 0; i < Biff::DefaultCellXf; ++i)
            AppendRecord(pGlobals, Biff::rXf, XfRecord(TXlsxFormat(), true, i == 0 ? 0 : 0xF4));
        // The position of an XF record is its index. This one follows the DefaultCellXf style
        // formats and so gets exactly that index, and the workbook's formats follow it from format
        // 1 on; adding or moving an XF record shifts every cell's format.
        AppendRecord(pGlobals, Biff::rXf, XfRecord(TXlsxFormat(), false, 0));
        for (int i = 1; i < fWorkbook.FormatCount(); ++i)
            AppendRecord(pGlobals, Biff::rXf, XfRecord(fWorkbook.Format(i), false, 0xFC));
        TBody style;
        style.U16(0x8000).U8(0).U8(0xFF); // the built-in "Normal" style on format 0
        AppendRecord(pGlobals, Biff::rStyle, style.Data);
        if (fPalette.Changed())
            AppendRecord(pGlobals, Biff::rPalette, fPalette.Record());
    }

private:
    // Font and fill colours of all formats but the default one, reduced to 24 bits. Negative
    // values mean that no colour is set. Repeats are left in, as TPalette handles them.
    static std::vector<int> Colors(const TXlsxWorkbook& pWorkbook)
    {
        std::vector<int> colors;
        for (int i = 1; i < pWorkbook.FormatCount(); ++i) {
            const TXlsxFormat& format = pWorkbook.Format(i);
            for (int color : {format.FontColor, format.FillColor})
                if (color >= 0)
                    colors.push_back(color & 0xFFFFFF);
        }
        return colors;
    }

    // The version for the constructor: it adds a font that is not there yet.
    int FontIndex(const TFontKey& pFont)
    {
        if (pFont == TFontKey())
            return 0;
        auto found = std::find(fFonts.begin(), fFonts.end(), pFont);
        if (found == fFonts.end())
            found = fFonts.insert(fFonts.end(), pFont);
        // Skips the four default fonts and the unused index 4: the first own font is 5, the second
        // 6.
        return static_cast<int>(found - fFonts.begin()) + 5;
    }

    // The version used while writing: it cannot add a font, and gives the default font for one
    // that was not registered.
    int FontIndex(const TFontKey& pFont) const
    {
        if (pFont == TFontKey())
            return 0;
        auto found = std::find(fFonts.begin(), fFonts.end(), pFont);
        return found == fFonts.end() ? 0 : static_cast<int>(found - fFonts.begin()) + 5;
    }

    // A format text takes precedence over a format index. An index in the custom range without a
    // text gives 0, since no FORMAT record would define it.
    int NumberFormat(const TXlsxFormat& pFormat) const
    {
        if (!pFormat.NumFormat.isEmpty())
            return fNumberFormats.value(pFormat.NumFormat, 0);
        return pFormat.NumFormatIndex > 0 && pFormat.NumFormatIndex < Biff::FirstCustomNumberFormat
                   ? pFormat.NumFormatIndex
                   : 0;
    }

    // A cell format (style false) or a style format; pUsed tells which
    // groups of attributes the format sets itself.
    QByteArray XfRecord(const TXlsxFormat& pFormat, bool pStyle, quint8 pUsed) const
    {
        static const quint8 horizontal[] = {0, 1, 2, 3};
        // The workbook's order differs from the record's, where 0 is top, 1 centre and 2 bottom.
        // The workbook's 0 and 3 both become bottom, 1 becomes top and 2 centre.
        static const quint8 vertical[] = {2, 0, 1, 2};
        const quint8 h = horizontal[std::clamp(pFormat.HorizontalAlign, 0, 3)];
        const quint8 v = vertical[std::clamp(pFormat.VerticalAlign, 0, 3)];
        auto border = [](int pStyle) { return static_cast<quint32>(std::clamp(pStyle, 0, 13)); };
        constexpr quint32 black = Biff::FirstPaletteIndex;
        // Four bits for each line style, then seven bits for each colour: left and right colours
        // go here, top and bottom ones into border2. A left style of 1 and a bottom style of 2
        // give 0x2001 before the colours.
        quint32 border1 = border(pFormat.LeftBorder) | border(pFormat.RightBorder) << 4 |
                          border(pFormat.TopBorder) << 8 | border(pFormat.BottomBorder) << 12;
        // The colour is set only where there is a line, so a format without borders keeps these
        // bits zero.
        if (pFormat.LeftBorder)
            border1 |= black << 16;
        if (pFormat.RightBorder)
            border1 |= black << 23;
        quint32 border2 = 0;
        if (pFormat.TopBorder)
            border2 |= black;
        if (pFormat.BottomBorder)
            border2 |= black << 7;
        quint32 fill = 0x40 | 0x41 << 7; // the window's fore- and background
        // The fill needs both parts: the pattern in border2 and the colour as foreground in the
        // low seven bits of fill. A solid pattern shows the foreground, so the background stays at
        // the window's.
        if (pFormat.FillColor >= 0) {
            border2 |= 1u << 26; // solid
            fill = fPalette.Index(pFormat.FillColor & 0xFFFFFF) | 0x41 << 7;
        }
        TBody body;
        // Being const, this method picks the FontIndex that only looks up.
        body.U16(static_cast<quint32>(FontIndex(FontOf(pFormat))))
            .U16(static_cast<quint32>(NumberFormat(pFormat)))
            .U16(pStyle ? 0xFFF5 : 0x0001) // locked; a style has no parent, a cell format "Normal"
            .U8(h | (pFormat.WrapText ? 0x08 : 0) | v << 4)
            .U8(0)
            .U8(0)
            .U8(pUsed)
            .U32(border1)
            .U32(border2)
            .U16(fill);
        return body.Data;
    }

    // Held by reference, so the workbook must outlive this object; Build uses it as a temporary
    // within one statement.
    const TXlsxWorkbook& fWorkbook;
    TPalette fPalette;
    std::vector<TFontKey> fFonts;
    QMap<QString, int> fNumberFormats;
};

// Tests one name by itself: not empty, not too long, no apostrophe at either end and none of the
// characters that have a meaning in references. Build checks for duplicates.
bool ValidSheetName(const QString& pName)
{
    static const QString invalid = QStringLiteral("[]:*?/\\");
    if (pName.isEmpty() || pName.size() > TXlsxWorkbook::MaxSheetNameLength || pName.startsWith(u'\'') ||
        pName.endsWith(u'\''))
        return false;
    for (QChar c : pName)
        if (invalid.contains(c))
            return false;
    return true;
}

// A link to a place outside (an URL moniker) or, with a leading "#", to a
// place inside the workbook. Empty when the record would not fit.
QByteArray HyperlinkRecord(quint32 pRow, quint16 pCol, const QString& pTarget)
{
    TBody body;
    // First and last row, then first and last column: the link covers a single cell.
    body.U16(pRow).U16(pRow).U16(pCol).U16(pCol);
    body.Bytes(Biff::HyperlinkClassId.data(), 16);
    body.U32(2);
    if (pTarget.startsWith(u'#')) {
        const QString location = pTarget.mid(1);
        body.U32(Biff::LinkHasLocation);
        // The length is in characters and includes the terminating zero: "#Sheet2!A1" leaves 9
        // characters and gives 10.
        body.U32(static_cast<quint32>(location.size() + 1)).Utf16(location, true);
    } else {
        body.U32(Biff::LinkHasMoniker | Biff::LinkIsAbsolute);
        body.Bytes(Biff::UrlMonikerClassId.data(), 16);
        // Unlike the location above, this length is in bytes: an address of 20 characters gives
        // (20 + 1) * 2 = 42.
        body.U32(static_cast<quint32>((pTarget.size() + 1) * 2)).Utf16(pTarget, true);
    }
    if (body.Size() > Biff::MaxRecordData)
        return QByteArray();
    return body.Data;
}

// One worksheet's records, from its BOF to its EOF.
bool WriteSheet(const TXlsxWorkbook& pWorkbook, const TXlsxSheet& pSheet, bool pActive,
                TSharedStrings& pStrings, const XlsPictures::TPictureWriter& pPictures, QByteArray& pStream,
                QString& pError)
{
    quint32 lastRow = 0;
    quint32 lastCol = 0;
    bool any = false;
    // Checks all cells before the first record is written, so a refused sheet leaves pStream
    // untouched. The later loops rely on it: they need no limit check for cells, and the row and
    // column numbers fit their fields.
    for (const auto& [row, cells] : pSheet.Rows) {
        for (const auto& [col, cell] : cells) {
            if (row >= TXlsWorkbookWriter::MaxRows || col >= TXlsWorkbookWriter::MaxColumns) {
                pError =
                    QStringLiteral("The sheet \"%1\" has a cell in row %2, column %3: the Excel 97 format "
                                   "(.xls) holds %4 rows and %5 columns per sheet. Save the workbook as "
                                   ".xlsx.")
                        .arg(pSheet.Name)
                        .arg(row + 1)
                        .arg(col + 1)
                        .arg(TXlsWorkbookWriter::MaxRows)
                        .arg(TXlsWorkbookWriter::MaxColumns);
                return false;
            }
            if (cell.Kind == TXlsxCell::ckFormula) {
                pError =
                    QStringLiteral("The sheet \"%1\" holds a formula, which is not written in the Excel 97 "
                                   "format (.xls). Save the workbook as .xlsx.")
                        .arg(pSheet.Name);
                return false;
            }
            lastRow = std::max(lastRow, row);
            lastCol = std::max<quint32>(lastCol, col);
            any = true;
        }
    }
    const int formats = pWorkbook.FormatCount();
    TBody bof;
    bof.U16(Biff::Version8).U16(Biff::BofWorksheet).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x06);
    AppendRecord(pStream, Biff::rBof, bof.Data);

    int levels = 0;
    for (const auto& [row, info] : pSheet.RowInfos)
        if (row < TXlsWorkbookWriter::MaxRows)
            levels = std::max(levels, std::clamp(info.Level, 0, 7));
    int columnLevels = 0;
    for (const auto& [col, info] : pSheet.Columns)
        columnLevels = std::max(columnLevels, std::clamp(info.Level, 0, 7));
    // Width and height of the outline margins, then the numbers of level buttons. Two levels give
    // 12 + 14 * 2 = 40 and 3 buttons; without an outline both values are 0.
    TBody guts;
    guts.U16(levels ? 12 + 14 * levels : 0)
        .U16(columnLevels ? 12 + 14 * columnLevels : 0)
        .U16(levels ? levels + 1 : 0)
        .U16(columnLevels ? columnLevels + 1 : 0);
    AppendRecord(pStream, Biff::rGuts, guts.Data);
    // Page breaks shown, summary rows below and columns to the right, the
    // outline symbols shown.
    AppendRecord(pStream, Biff::rWsBool, TBody().U16(0x04C1).Data);

    for (const auto& [col, info] : pSheet.Columns) {
        // Columns past the limit are skipped without an error, unlike cells there. A column with
        // no width, not hidden and outside the outline needs no record.
        if (col >= TXlsWorkbookWriter::MaxColumns || (info.Width < 0 && !info.Hidden && info.Level == 0))
            continue;
        // A hidden or outlined column may have no width of its own; it gets 8.43 characters
        // without the custom width flag 0x02. The record counts in 1/256 of a character, so a
        // width of 10 becomes 2560.
        const double width = info.Width < 0 ? 8.43 : std::min(info.Width, 255.0);
        TBody body;
        body.U16(col)
            .U16(col)
            .U16(static_cast<quint32>(std::lround(width * 256)))
            .U16(Biff::DefaultCellXf)
            .U16((info.Hidden ? 0x01 : 0) | (info.Width >= 0 ? 0x02 : 0) |
                 static_cast<quint32>(std::clamp(info.Level, 0, 7)) << 8)
            .U16(0);
        AppendRecord(pStream, Biff::rColInfo, body.Data);
    }

    // The ends are one past the last used row and column; cells up to row index 9 give 10. A sheet
    // without cells gives zeros throughout. Rows that only have settings do not count.
    TBody dimensions;
    dimensions.U32(0).U32(any ? lastRow + 1 : 0).U16(0).U16(any ? lastCol + 1 : 0).U16(0);
    AppendRecord(pStream, Biff::rDimensions, dimensions.Data);

    // Rows in blocks of 32: the rows' settings, then their cells.
    std::map<quint32, const TXlsxRowInfo*> infos;
    // Both maps hold pointers into pSheet, which stays unchanged during the call. Rows without
    // cells and settings equal to the default are left out.
    std::map<quint32, const std::map<quint16, TXlsxCell>*> rows;
    for (const auto& [row, info] : pSheet.RowInfos)
        if (row < TXlsWorkbookWriter::MaxRows && !(info == TXlsxRowInfo()))
            infos[row] = &info;
    for (const auto& [row, cells] : pSheet.Rows)
        if (!cells.empty())
            rows[row] = &cells;
    std::vector<quint32> used;
    for (const auto& [row, info] : infos)
        used.push_back(row);
    for (const auto& [row, cells] : rows)
        used.push_back(row);
    // A row with both settings and cells is in the list twice. Sorting brings the two together for
    // std::unique, which drops only adjacent repeats, and the blocks below need ascending rows.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (size_t start = 0; start < used.size();) {
        // Rows 0, 5, 31 and 40 make two blocks: the first three have 0 as their quotient, row 40
        // has 1. Blocks without any used row produce nothing.
        const quint32 block = used[start] / 32;
        size_t end = start;
        while (end < used.size() && used[end] / 32 == block)
            ++end;
        for (size_t i = start; i < end; ++i) {
            const quint32 row = used[i];
            auto info = infos.find(row);
            const TXlsxRowInfo settings = info == infos.end() ? TXlsxRowInfo() : *info->second;
            auto cells = rows.find(row);
            quint32 first = 0;
            quint32 last = 0;
            if (cells != rows.end()) {
                first = cells->second->begin()->first;
                // One past the last column; a row that only has settings keeps 0 for both ends.
                last = cells->second->rbegin()->first + 1u;
            }
            // Zero counts as a height of its own; only a negative value means none. Heights are
            // written in twentieths of a point and capped at 409 points, so 15 points become 300.
            const bool customHeight = settings.Height >= 0;
            TBody body;
            body.U16(row)
                .U16(first)
                .U16(last)
                .U16(customHeight ? static_cast<quint32>(std::lround(std::min(settings.Height, 409.0) * 20))
                                  : 0x00FF)
                .U16(0)
                .U16(0)
                .U32(static_cast<quint32>(std::clamp(settings.Level, 0, 7)) |
                     (settings.Collapsed ? 0x10 : 0) | (settings.Hidden ? 0x20 : 0) |
                     (customHeight ? 0x40 : 0) | 0x100 | static_cast<quint32>(Biff::DefaultCellXf) << 16);
            AppendRecord(pStream, Biff::rRow, body.Data);
        }
        for (size_t i = start; i < end; ++i) {
            auto cells = rows.find(used[i]);
            if (cells == rows.end())
                continue;
            for (const auto& [col, cell] : *cells->second) {
                TBody body;
                // Every cell record begins with row, column and format; the cases below append
                // only the value.
                body.U16(used[i]).U16(col).U16(TStyles::CellXf(cell.Format, formats));
                switch (cell.Kind) {
                case TXlsxCell::ckNumber:
                    AppendRecord(pStream, Biff::rNumber, body.F64(cell.Number).Data);
                    break;
                case TXlsxCell::ckString:
                    // An empty text is a blank cell, as in the current format.
                    if (cell.Text.isEmpty())
                        AppendRecord(pStream, Biff::rBlank, body.Data);
                    else
                        AppendRecord(pStream, Biff::rLabelSst,
                                     body.U32(pStrings.Index(CutCellText(cell.Text))).Data);
                    break;
                case TXlsxCell::ckBoolean:
                    AppendRecord(pStream, Biff::rBoolErr, body.U8(cell.Number != 0 ? 1 : 0).U8(0).Data);
                    break;
                case TXlsxCell::ckBlank:
                // The first pass has refused sheets with formulas, so this label only completes
                // the switch.
                case TXlsxCell::ckFormula:
                    AppendRecord(pStream, Biff::rBlank, body.Data);
                    break;
                }
            }
        }
        start = end;
    }

    // The pictures lie over the cells.
    pStream += pPictures.SheetRecords(pSheet);
    TBody window;
    // Grid, headers, zeros, the default grid colour and the outline symbols
    // shown; the active sheet selected and shown.
    window.U16(0x00B6 | (pActive ? 0x0600 : 0)).U16(0).U16(0).U16(0x40).U16(0).U16(0).U16(0).U32(0);
    AppendRecord(pStream, Biff::rWindow2, window.Data);
    // Links stand apart from the cells, so they get their own limit check; one outside the sheet
    // is skipped.
    for (const auto& [cell, target] : pSheet.Links) {
        if (cell.first >= TXlsWorkbookWriter::MaxRows || cell.second >= TXlsWorkbookWriter::MaxColumns)
            continue;
        const QByteArray link = HyperlinkRecord(cell.first, cell.second, target);
        // A target too long for one record is left out; the cell keeps its text.
        if (!link.isEmpty())
            AppendRecord(pStream, Biff::rHyperlink, link);
    }
    AppendRecord(pStream, Biff::rEof, QByteArray());
    return true;
}

// Returns an empty array when libgsf cannot write the properties; CompoundFile then leaves the
// stream out and the workbook is still built.
QByteArray SummaryStream(const QString& pCreator)
{
    TGsfObject<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    auto* value = g_new0(GValue, 1);
    g_value_init(value, G_TYPE_STRING);
    g_value_set_string(value, pCreator.toUtf8().constData());
    // The meta data takes ownership of both the name and the value, which is why the name is
    // duplicated and neither is freed here.
    gsf_doc_meta_data_insert(meta.Object, g_strdup(GSF_META_NAME_CREATOR), value);
    TGsfObject<GsfOutput> memory(gsf_output_memory_new());
    if (!gsf_doc_meta_data_write_to_msole(meta.Object, memory.Object, FALSE))
        return QByteArray();
    gsf_output_close(memory.Object);
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.Object));
    // The bytes belong to the memory output, so they are copied while it still exists.
    return QByteArray(reinterpret_cast<const char*>(bytes),
                      static_cast<qsizetype>(gsf_output_size(memory.Object)));
}

bool CompoundFile(const QByteArray& pWorkbook, const QString& pCreator, QByteArray& pFile, QString& pError)
{
    EnsureGsfInitialised();
    TGsfObject<GsfOutput> memory(gsf_output_memory_new());
    bool ok = true;
    {
        // The inner block ends the storage's life before the memory is read. The compound file is
        // complete only once the storage has been closed, and its children have to be closed
        // before it.
        TGsfObject<GsfOutfile> storage(gsf_outfile_msole_new(memory.Object));
        auto addStream = [&](const char* pName, const QByteArray& pData) {
            TGsfObject<GsfOutput> stream(gsf_outfile_new_child(storage.Object, pName, FALSE));
            ok = ok && stream.Object &&
                 gsf_output_write(stream.Object, static_cast<size_t>(pData.size()),
                                  reinterpret_cast<const guint8*>(pData.constData()));
            // The close stands before "&& ok" so that it is also carried out after an earlier
            // failure. The same holds for the storage below.
            if (stream.Object)
                ok = gsf_output_close(stream.Object) && ok;
        };
        addStream(Biff::WorkbookStream, pWorkbook);
        const QByteArray summary = SummaryStream(pCreator);
        if (!summary.isEmpty())
            addStream(Biff::SummaryStream, summary);
        ok = gsf_output_close(GSF_OUTPUT(storage.Object)) && ok;
    }
    if (!ok) {
        pError = QStringLiteral("The compound file of the workbook could not be built.");
        return false;
    }
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.Object));
    pFile = QByteArray(reinterpret_cast<const char*>(bytes),
                       static_cast<qsizetype>(gsf_output_size(memory.Object)));
    return true;
}

} // namespace XlsWriterDetail

bool TXlsWorkbookWriter::Build(const TXlsxWorkbook& pWorkbook, QByteArray& pFile, QString& pError)
{
    using namespace XlsWriterDetail;
    if (pWorkbook.Sheets.empty()) {
        pError = QStringLiteral("The workbook has no sheet.");
        return false;
    }
    // Names are compared in lower case, so "Data" and "data" count as the same sheet.
    QSet<QString> names;
    for (const auto& sheet : pWorkbook.Sheets) {
        if (!ValidSheetName(sheet->Name)) {
            pError = QStringLiteral("The sheet name \"%1\" is not valid.").arg(sheet->Name);
            return false;
        }
        if (names.contains(sheet->Name.toLower())) {
            pError = QStringLiteral("The sheet name \"%1\" is used twice.").arg(sheet->Name);
            return false;
        }
        names.insert(sheet->Name.toLower());
    }
    // An active sheet out of range moves to the nearest valid one. This relies on the check for an
    // empty workbook above, as the upper bound would otherwise be -1.
    const int active = std::clamp(pWorkbook.ActiveSheet, 0, static_cast<int>(pWorkbook.Sheets.size()) - 1);
    XlsPictures::TPictureWriter pictures;
    // Has to come before the sheets, which fetch their picture records from this object, and
    // before GroupRecords in the globals.
    if (!pictures.Collect(pWorkbook, pError))
        return false;
    TSharedStrings strings;
    std::vector<QByteArray> sheets;
    // The sheets are written before the globals although they follow them in the stream: this
    // fills the string table and gives the sizes needed for the positions.
    for (size_t i = 0; i < pWorkbook.Sheets.size(); ++i) {
        sheets.emplace_back();
        if (!WriteSheet(pWorkbook, *pWorkbook.Sheets[i], static_cast<int>(i) == active, strings,
                        pictures, sheets.back(), pError))
            return false;
    }

    QByteArray globals;
    TBody bof;
    bof.U16(Biff::Version8).U16(Biff::BofGlobals).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x06);
    AppendRecord(globals, Biff::rBof, bof.Data);
    AppendRecord(globals, Biff::rCodePage, TBody().U16(1200).Data); // UTF-16
    TBody window;
    window.U16(0x0168)
        .U16(0x001E)
        .U16(0x3A5C)
        .U16(0x2328)
        .U16(0x0038)
        .U16(static_cast<quint32>(active))
        .U16(0)
        .U16(1)
        .U16(0x0258);
    AppendRecord(globals, Biff::rWindow1, window.Data);
    AppendRecord(globals, Biff::rDate1904, TBody().U16(0).Data);
    TStyles(pWorkbook).Write(globals);
    std::vector<qsizetype> positions;
    for (const auto& sheet : pWorkbook.Sheets) {
        TBody body;
        body.U32(0).U8(sheet->Hidden ? 1 : 0).U8(0);
        AppendString(body, sheet->Name, true);
        // The sheet's position is the first field of the record, after the 4 bytes of record
        // header. It is written as 0 now, and its place is remembered for the patch below.
        positions.push_back(globals.size() + 4);
        AppendRecord(globals, Biff::rBoundSheet, body.Data);
    }
    globals += pictures.GroupRecords();
    // The globals must already hold everything that precedes the table, since EXTSST stores
    // absolute positions. Inserting anything before it afterwards would make them wrong.
    strings.Write(globals);
    AppendRecord(globals, Biff::rEof, QByteArray());

    // Each sheet's position in the stream goes into its BOUNDSHEET record.
    quint32 at = static_cast<quint32>(globals.size());
    QByteArray stream = globals;
    for (size_t i = 0; i < sheets.size(); ++i) {
        for (int b = 0; b < 4; ++b)
            stream[positions[i] + b] = char((at >> (8 * b)) & 0xFF);
        at += static_cast<quint32>(sheets[i].size());
        stream += sheets[i];
    }
    // Readers take the stream up to its last EOF; a stream shorter than a
    // standard block is padded, as the format's own writers do.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    // The padding lies behind the last sheet, so the positions stored above still hold.
    return CompoundFile(stream, pWorkbook.Creator, pFile, pError);
}
