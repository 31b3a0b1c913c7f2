/*
 * Turns the workbook stream of an Excel 97 file into a TXlsxWorkbook and refuses, with a reason,
 * content it recognises as impossible to write back. Read opens the compound file, checks the
 * names of its parts, loads the stream whole and hands it to TWorkbookParser. The parser walks it
 * record by record, globals first: fonts, cell formats, palette, shared strings and stored
 * pictures go into its fields. Each sheet is then read from the offset its globals entry gives.
 * That order matters, since cells name formats and strings by index and shapes name pictures by
 * number. A failure sets the error text and ends the whole read.
 */
#include "XlsWorkbookReader.h"

#include "BiffData.h"
#include "BiffRecords.h"
#include "FileNames.h"
#include "GsfObjects.h"
#include "XlsPictures.h"
#include "XlsWorkbookWriter.h"

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>

#include <cstring>
#include <optional>

namespace XlsReaderDetail {

// The stream is held in memory in one piece, so ReadStream turns down anything above 512 MiB
// before it allocates.
constexpr qsizetype MaxStreamSize = 512ll * 1024 * 1024;

using Biff::TReader;

// Data is a view into the stream, not a copy: it holds only as long as the stream's bytes stay in
// place and unchanged.
struct TRecord {
    quint16 Id = 0;
    QByteArrayView Data;
};

// The record at pPos, which then stands after it; nothing at the stream's end
// or at a record that runs past it.
std::optional<TRecord> NextRecord(const QByteArray& pStream, qsizetype& pPos)
{
    // A record is a 4-byte header (id, then data size, 16 bits each) followed by its data. With a
    // size of 10 at position 100 the data are bytes 104 to 113 and pPos moves to 114. On failure
    // pPos stays where it was, and a start position beyond the stream ends here too.
    if (pPos + 4 > pStream.size())
        return std::nullopt;
    TReader header(QByteArrayView(pStream).sliced(pPos, 4));
    TRecord record;
    record.Id = header.U16();
    const quint16 size = header.U16();
    if (pPos + 4 + size > pStream.size())
        return std::nullopt;
    record.Data = QByteArrayView(pStream).sliced(pPos + 4, size);
    pPos += 4 + size;
    return record;
}

// The shared strings: the SST record's data with that of its CONTINUE
// records, where a string's characters that go on in the next record start
// with a fresh character-size flag.
bool ReadSharedStrings(const QByteArray& pData, const std::vector<qsizetype>& pBoundaries,
                       QStringList& pStrings)
{
    // pData is the SST and its CONTINUE data joined together; pBoundaries holds, in rising order,
    // the offsets in it where each CONTINUE began. The first four bytes count the uses of strings
    // in the cells and are passed over; the next four count the strings stored here.
    TReader reader(pData);
    size_t boundary = 0;
    reader.Skip(4);
    const quint32 unique = reader.U32();
    // The count comes from the file, so the loop also stops as soon as the reader runs out of
    // data.
    for (quint32 i = 0; i < unique && reader.Ok(); ++i) {
        const quint16 count = reader.U16();
        const quint8 flags = reader.U8();
        bool wide = flags & 0x01;
        // Both sizes stand before the characters, while the data they measure stand after them, so
        // they are kept for the skip at the end of the string.
        const quint32 runs = flags & 0x08 ? reader.U16() : 0;
        const quint32 extra = flags & 0x04 ? reader.U32() : 0;
        QString text;
        text.reserve(count);
        for (quint16 k = 0; k < count && reader.Ok(); ++k) {
            // Boundaries already passed lay in a string's header or in the data after its text,
            // where no fresh flag is expected; they are dropped without reading a byte.
            while (boundary < pBoundaries.size() && pBoundaries[boundary] < reader.Pos())
                ++boundary;
            // The flag has to be looked for before each character, as the width may change in
            // mid-string. Take "ABCD" with one-byte characters starting at offset 11 and a
            // boundary at 13: A and B are bytes 11 and 12, byte 13 is the new flag, and if its low
            // bit is set C and D take two bytes each, from 14 to 17.
            if (boundary < pBoundaries.size() && pBoundaries[boundary] == reader.Pos()) {
                wide = reader.U8() & 0x01;
                ++boundary;
            }
            text += QChar(char16_t(wide ? reader.U16() : reader.U8()));
        }
        // Formatting runs (4 bytes each) and the phonetic data are not kept, but must be stepped
        // over to reach the next string: 2 runs and 12 extra bytes make 20.
        reader.Skip(qsizetype(runs) * 4 + extra);
        pStrings.append(text);
    }
    return reader.Ok();
}

// A font record as the later steps need it. Color is still an index of the file, turned into a
// colour by Format; Underline is 0 for none, 1 for single, 2 for double.
struct TFont {
    // Twentieths of a point, so 200 is 10 points.
    int Twips = 200;
    bool Italic = false;
    quint16 Color = Biff::AutomaticColor;
    bool Bold = false;
    int Underline = 0;
    QString Name;
};

// A cell format as the file packs it. The bits are taken apart in Format, when a cell first uses
// the entry.
struct TXf {
    quint16 Font = 0;
    quint16 NumberFormat = 0;
    quint8 Alignment = 0;
    quint32 Border1 = 0;
    quint32 Border2 = 0;
    quint16 Fill = 0;
};

// A sheet as the globals announce it. Position is the offset of the sheet's first record from the
// start of the stream; Kind is 0 for a worksheet, and Parse refuses the others.
struct TSheetEntry {
    QString Name;
    bool Hidden = false;
    quint8 Kind = 0;
    quint32 Position = 0;
};

// What a record that this program cannot write back holds; null for
// records that are carried or are only view and page settings.
const char* RefusedContent(quint16 pId)
{
    // The result completes the sentence built by Refused, "The workbook holds ...". It is asked
    // for records of the globals and of the sheets alike, so an id added here is refused in both
    // places.
    switch (pId) {
    case Biff::rFormula:
    case Biff::rArray:
    case Biff::rSharedFormula:
    case Biff::rString:
    case Biff::rTable:
        return "formulas";
    case Biff::rNote:
    case Biff::rTextObject:
        return "charts, shapes or comments";
    case Biff::rMergeCells:
        return "merged cells";
    case Biff::rCondFormat:
    case Biff::rCondFormatRule:
        return "conditional formats";
    case Biff::rValidations:
    case Biff::rValidation:
        return "validations";
    case Biff::rPivotView:
        return "pivot tables";
    case Biff::rQueryTable:
        return "data connections";
    case Biff::rName:
        return "defined names";
    case Biff::rFilePass:
        return "encryption";
    // Ids not listed here, unknown ones included, do not stop the reading; the callers pass over
    // those they have no case for.
    default:
        return nullptr;
    }
}

class TWorkbookParser {
public:
    TWorkbookParser(const QByteArray& pStream, TXlsxWorkbook& pWorkbook)
        : fStream(pStream), fWorkbook(pWorkbook)
    {
    }

    // Globals first, then the sheets in the order of their entries, which is also the order the
    // active sheet's number counts in.
    bool Parse(QString& pError)
    {
        if (!ParseGlobals(pError))
            return false;
        // One slot for each cell format, so this has to wait for the globals. -1 marks an entry
        // not yet translated; Format relies on the slots being there.
        fXfFormats.assign(fXfs.size(), -1);
        for (const TSheetEntry& entry : fSheets) {
            if (entry.Kind != 0) {
                pError = QStringLiteral(
                    "The workbook holds chart, macro or dialog sheets, which cannot be written back.");
                return false;
            }
            TXlsxSheet* sheet = fWorkbook.AddSheet(entry.Name, static_cast<int>(fWorkbook.Sheets.size()));
            sheet->Hidden = entry.Hidden;
            if (!ParseSheet(entry, *sheet, pError))
                return false;
        }
        // The number comes from the file and may lie outside the sheets: with 3 sheets a 7 becomes
        // 2. The inner max keeps the upper limit at 0 when there are no sheets, as clamp needs a
        // limit not below its lower one.
        fWorkbook.ActiveSheet =
            std::clamp(fActive, 0, std::max(0, static_cast<int>(fWorkbook.Sheets.size()) - 1));
        return true;
    }

private:
    // Corrupt and Refused set the message and return false, so that a caller can fail with a
    // single return statement.
    bool Corrupt(QString& pError, const QString& pWhere)
    {
        pError = QStringLiteral("The workbook is damaged (%1).").arg(pWhere);
        return false;
    }
    bool Refused(QString& pError, const char* pHolds)
    {
        pError =
            QStringLiteral("The workbook holds %1, which cannot be written back.").arg(QLatin1String(pHolds));
        return false;
    }

    // Reads up to the EOF record of the globals and leaves the parser's fields filled for the
    // sheets. Shared strings and the drawing group can spread over several records, so they are
    // gathered here and decoded after the loop.
    bool ParseGlobals(QString& pError)
    {
        qsizetype pos = 0;
        std::optional<TRecord> bof = NextRecord(fStream, pos);
        if (!bof || bof->Id != Biff::rBof)
            return Corrupt(pError, u"no beginning of the workbook"_qs);
        TReader header(bof->Data);
        const quint16 version = header.U16();
        const quint16 kind = header.U16();
        if (version != Biff::Version8 || kind != Biff::BofGlobals) {
            pError = QStringLiteral("The workbook is not in the Excel 97 format.");
            return false;
        }
        QByteArray sst;
        std::vector<qsizetype> boundaries;
        bool inSst = false;
        QByteArray drawings;
        bool inDrawings = false;
        while (true) {
            std::optional<TRecord> record = NextRecord(fStream, pos);
            if (!record)
                return Corrupt(pError, u"no end of the workbook's globals"_qs);
            if (record->Id == Biff::rEof)
                break;
            // Asked before the record's data are looked at. An encrypted workbook is thus refused
            // at its FILEPASS record, before the scrambled records behind it are taken for fonts
            // or sheets.
            if (const char* refused = RefusedContent(record->Id))
                return Refused(pError, refused);
            TReader r(record->Data);
            if (record->Id == Biff::rContinue && inSst) {
                // The offset is noted before the data are appended, so it is where this record's
                // first byte will stand in the joined data.
                boundaries.push_back(sst.size());
                sst += record->Data.toByteArray();
                continue;
            }
            if (record->Id == Biff::rContinue && inDrawings) {
                drawings += record->Data.toByteArray();
                continue;
            }
            // A CONTINUE record belongs to the record before it. Any other record resets both
            // flags, so a later CONTINUE is not added to the strings or the drawings by mistake.
            inSst = record->Id == Biff::rSst;
            inDrawings = record->Id == Biff::rDrawingGroup;
            if (inDrawings)
                drawings += record->Data.toByteArray();
            switch (record->Id) {
            case Biff::rDate1904:
                // The sheets' dates are plain day numbers; counted from 1904 instead of 1900 the
                // same number means another day, so such a workbook is turned down rather than
                // shifted.
                if (r.U16() != 0)
                    return Refused(pError, "dates of the 1904 date system");
                break;
            case Biff::rWindow1:
                r.Skip(10);
                fActive = r.U16();
                break;
            case Biff::rFont: {
                TFont font;
                font.Twips = r.U16();
                font.Italic = r.U16() & 0x02;
                font.Color = r.U16();
                // The file stores a weight, not a flag: 400 is normal and 700 bold, and anything
                // from 700 up counts as bold.
                font.Bold = r.U16() >= 700;
                // Reads without a use, here and in the other cases, move past a field that is not
                // kept; leaving one out would shift all fields after it.
                r.U16();
                const quint8 underline = r.U8();
                // The accounting underlines, 0x21 and 0x22, are folded into plain single and
                // double.
                font.Underline = underline == 1 || underline == 0x21   ? 1
                                 : underline == 2 || underline == 0x22 ? 2
                                                                       : 0;
                r.Skip(3);
                font.Name = r.String(true);
                fFonts.push_back(font);
                break;
            }
            case Biff::rFormat: {
                const quint16 index = r.U16();
                // Kept by the number the file gives the format, not by position, since a cell
                // format refers to it by that number.
                fNumberFormats[index] = r.String(false);
                break;
            }
            case Biff::rXf: {
                TXf xf;
                xf.Font = r.U16();
                xf.NumberFormat = r.U16();
                r.U16();
                xf.Alignment = r.U8();
                r.Skip(3);
                xf.Border1 = r.U32();
                xf.Border2 = r.U32();
                xf.Fill = r.U16();
                fXfs.push_back(xf);
                break;
            }
            case Biff::rPalette: {
                const quint16 count = r.U16();
                // Entries beyond the palette's 56 are ignored, and those a shorter record does not
                // reach keep their default. Each takes 4 bytes, of which the last is unused: 255,
                // 128, 0 gives 0xFF8000.
                for (quint16 i = 0; i < count && i < fPalette.size(); ++i) {
                    const int red = r.U8();
                    const int green = r.U8();
                    const int blue = r.U8();
                    r.U8();
                    fPalette[i] = red << 16 | green << 8 | blue;
                }
                break;
            }
            case Biff::rBoundSheet: {
                TSheetEntry entry;
                entry.Position = r.U32();
                // Two bits hold the state: 1 is hidden, 2 hidden so that the user interface does
                // not offer it. Both become plain hidden.
                entry.Hidden = (r.U8() & 0x03) != 0;
                entry.Kind = r.U8();
                entry.Name = r.String(true);
                fSheets.push_back(entry);
                break;
            }
            case Biff::rSst:
                sst = record->Data.toByteArray();
                break;
            default:
                break;
            }
            // One check serves all cases above: a record too short for its fields leaves the
            // reader failed. What the case has stored by then does not matter, as the whole read
            // fails.
            if (!r.Ok())
                return Corrupt(pError, QStringLiteral("record %1").arg(record->Id, 4, 16, QChar(u'0')));
        }
        if (!sst.isEmpty() && !ReadSharedStrings(sst, boundaries, fStrings))
            return Corrupt(pError, u"shared strings"_qs);
        // The stored pictures have to be known before a sheet is parsed, because its shapes refer
        // to them by number.
        return fPictures.ReadGroup(drawings, pError);
    }

    // The colour as 0xRRGGBB, or -1, the value for "no colour of its own", when the index lies
    // outside the palette.
    int Color(quint16 pIndex) const
    {
        if (pIndex < Biff::FirstPaletteIndex || pIndex >= Biff::FirstPaletteIndex + fPalette.size())
            return -1;
        return fPalette[pIndex - Biff::FirstPaletteIndex];
    }

    // The workbook's format for a cell format of the file.
    int Format(quint16 pXf)
    {
        // Cells may name a format the file does not define; they get format 0 instead of failing
        // the read.
        if (pXf >= fXfs.size())
            return 0;
        // Each cell format is translated once, at the first cell that uses it, so formats without
        // a cell do not enter the workbook. Waiting until then also means that palette, fonts and
        // number formats are complete, in whatever order the globals held them.
        if (fXfFormats[pXf] >= 0)
            return fXfFormats[pXf];
        const TXf& xf = fXfs[pXf];
        TXlsxFormat format;
        // The file's font numbers leave out 4: numbers 0 to 3 are the first four font records and
        // 5 is the fifth, at index 4 in fFonts.
        const size_t fontRecord = xf.Font < 4 ? xf.Font : xf.Font - 1u;
        if (fontRecord < fFonts.size()) {
            const TFont& font = fFonts[fontRecord];
            // The first font is taken as the workbook's normal one. Name and size are set just
            // where they differ from it, so other cells keep the format's defaults. fFonts cannot
            // be empty here, as the check above found an entry.
            const TFont& normal = fFonts.front();
            format.Bold = font.Bold;
            format.Italic = font.Italic;
            format.Underline = font.Underline;
            format.FontColor = font.Color == Biff::AutomaticColor ? -1 : Color(font.Color);
            if (font.Name != normal.Name)
                format.FontName = font.Name;
            if (font.Twips != normal.Twips)
                format.FontSize = font.Twips / 20.0;
        }
        // Custom formats are carried as text, built-in ones by their number. 0, the general
        // format, leaves both fields at their defaults.
        if (xf.NumberFormat >= Biff::FirstCustomNumberFormat)
            format.NumFormat = fNumberFormats.value(xf.NumberFormat);
        else if (xf.NumberFormat > 0)
            format.NumFormatIndex = xf.NumberFormat;
        // These tables turn the file's alignment codes into the workbook's. They have 8 entries
        // because a 3-bit code indexes them; codes without a counterpart become 0. Vertically the
        // file's 0, 1, 2 (top, centre, bottom) become 1, 2, 0.
        static const int horizontal[] = {0, 1, 2, 3, 0, 0, 0, 0};
        static const int vertical[] = {1, 2, 0, 0, 0, 0, 0, 0};
        // Bits 0 to 2 are the horizontal code, bit 3 the wrapping, bits 4 to 6 the vertical code.
        // 0x1A thus gives horizontal 2, wrapped, and vertical 1, which the table turns into 2.
        format.HorizontalAlign = horizontal[xf.Alignment & 0x07];
        format.WrapText = xf.Alignment & 0x08;
        format.VerticalAlign = vertical[(xf.Alignment >> 4) & 0x07];
        // Four line styles of 4 bits each, from the lowest up: left, right, top, bottom. 0x2121
        // means 1, 2, 1, 2.
        format.LeftBorder = static_cast<int>(xf.Border1 & 0x0F);
        format.RightBorder = static_cast<int>((xf.Border1 >> 4) & 0x0F);
        format.TopBorder = static_cast<int>((xf.Border1 >> 8) & 0x0F);
        format.BottomBorder = static_cast<int>((xf.Border1 >> 12) & 0x0F);
        // The top six bits are the fill pattern, and 1 is the solid one. Its colour is the
        // pattern's foreground, the low 7 bits of Fill.
        if (((xf.Border2 >> 26) & 0x3F) == 1)
            format.FillColor = Color(xf.Fill & 0x7F);
        fXfFormats[pXf] = fWorkbook.FormatIndex(format);
        return fXfFormats[pXf];
    }

    // Unpacks a number squeezed into 32 bits. Bit 1 tells a signed 30-bit integer from the upper
    // half of a double whose lower 34 bits are zero; bit 0 asks for a division by 100. 0x134B has
    // both bits set: 0x134B >> 2 is 1234, and the result 12.34. 0x3FF00000 has neither and is 1.0.
    static double RkValue(quint32 pRk)
    {
        double value = 0;
        if (pRk & 0x02) {
            // The cast to a signed type comes before the shift, so that negative integers keep
            // their sign.
            value = static_cast<qint32>(pRk) >> 2;
        } else {
            // The two flag bits are cleared first; left in, they would become part of the number.
            const quint64 bits = quint64(pRk & 0xFFFFFFFC) << 32;
            std::memcpy(&value, &bits, sizeof value);
        }
        return pRk & 0x01 ? value / 100 : value;
    }

    static void SetCell(TXlsxSheet& pSheet, quint32 pRow, quint16 pCol, TXlsxCell::TKind pKind,
                        double pNumber, const QString& pText, int pFormat)
    {
        // All four fields are set, so nothing remains of an earlier record for the same cell.
        TXlsxCell& cell = pSheet.Cell(pRow, pCol);
        cell.Kind = pKind;
        cell.Number = pNumber;
        cell.Text = pText;
        cell.Format = pFormat;
    }

    // Reads a HLINK record: the cell range, a class id and a 4-byte field that are passed over,
    // flags, and then the optional parts the flags announce. These have no directory, so even
    // unused ones must be read, in this order, to find the next.
    bool ParseLink(TReader& r, TXlsxSheet& pSheet, QString& pError)
    {
        const quint16 firstRow = r.U16();
        const quint16 lastRow = r.U16();
        const quint16 firstCol = r.U16();
        const quint16 lastCol = r.U16();
        r.Skip(16);
        r.U32();
        const quint32 flags = r.U32();
        // Reads a string led by its length in 16-bit units and cuts it at its terminating zero.
        auto linkString = [&] {
            const quint32 units = r.U32();
            // A length the record cannot hold is caught before it is used. Skipping one byte more
            // than is left makes the reader fail, so the check of Ok() further down reports the
            // link as damaged.
            if (units > quint32(r.Left() / 2)) {
                r.Skip(r.Left() + 1);
                return QString();
            }
            QString text = r.Utf16(units);
            const qsizetype end = text.indexOf(QChar(u'\0'));
            return end < 0 ? text : text.left(end);
        };
        if (flags & Biff::LinkHasDisplayName)
            linkString();
        if (flags & Biff::LinkHasFrameName)
            linkString();
        QString target;
        if (flags & Biff::LinkHasMoniker) {
            if (flags & Biff::LinkMonikerAsString) {
                target = linkString();
            } else {
                std::array<quint8, 16> classId{};
                for (quint8& b : classId)
                    b = r.U8();
                // The class id tells how the data after it are laid out. Only the layout of a URL
                // moniker is read here, so another kind, such as a file moniker, cannot be decoded
                // and is refused.
                if (classId != Biff::UrlMonikerClassId)
                    return Refused(pError, "links of a kind other than addresses");
                const quint32 bytes = r.U32();
                if (bytes > quint32(r.Left()))
                    return Corrupt(pError, u"link"_qs);
                // The address ends at its terminating zero; what may follow
                // it inside the moniker is not needed.
                target = r.Utf16(bytes / 2);
                const qsizetype end = target.indexOf(QChar(u'\0'));
                if (end >= 0)
                    target.truncate(end);
                // An odd size leaves one byte over: of 11 bytes, 5 characters take 10. It is
                // skipped so that the location is read from the right place.
                r.Skip(bytes % 2);
            }
        }
        // An address and a location are joined as in a URL; without an address the result starts
        // with "#" and names a place in the workbook itself.
        if (flags & Biff::LinkHasLocation)
            target += u'#' + linkString();
        if (!r.Ok())
            return Corrupt(pError, u"link"_qs);
        // Links are kept by single cell, so one spread over several cells has no place to go.
        if (firstRow != lastRow || firstCol != lastCol)
            return Refused(pError, "links over ranges of cells");
        if (!target.isEmpty())
            pSheet.Links[{firstRow, firstCol}] = target;
        return true;
    }

    // Reads one sheet from its BOF to its EOF record into pSheet. Needs the globals parsed, for
    // strings, formats and pictures.
    bool ParseSheet(const TSheetEntry& pEntry, TXlsxSheet& pSheet, QString& pError)
    {
        qsizetype pos = pEntry.Position;
        std::optional<TRecord> bof = NextRecord(fStream, pos);
        // The offset comes from the file. If it does not lead to a BOF record, the bytes there are
        // not the start of a sheet and must not be read as one.
        if (!bof || bof->Id != Biff::rBof)
            return Corrupt(pError, QStringLiteral("sheet \"%1\"").arg(pEntry.Name));
        TReader header(bof->Data);
        header.U16();
        // The globals' entry already called this a worksheet; the sheet's own first record has to
        // agree.
        if (header.U16() != Biff::BofWorksheet) {
            pError = QStringLiteral(
                "The workbook holds chart, macro or dialog sheets, which cannot be written back.");
            return false;
        }
        // The sheet's drawing goes on over its drawing records (and their
        // CONTINUE records), between which stand the shapes' objects.
        QByteArray drawing;
        bool inDrawing = false;
        while (true) {
            std::optional<TRecord> record = NextRecord(fStream, pos);
            if (!record)
                return Corrupt(pError, QStringLiteral("sheet \"%1\"").arg(pEntry.Name));
            // The drawing is decoded at the end, when its pieces are complete and the columns'
            // widths and rows' heights, which anchors are measured in, have been read.
            if (record->Id == Biff::rEof)
                return drawing.isEmpty() || fPictures.ReadSheet(drawing, pSheet, pError);
            // A second BOF before the sheet's EOF opens a nested part, as an embedded chart does.
            // Its records must not be taken for cells of this sheet, nor its EOF for the sheet's
            // end.
            if (record->Id == Biff::rBof)
                return Refused(pError, "charts, shapes or comments");
            if (const char* refused = RefusedContent(record->Id))
                return Refused(pError, refused);
            if (record->Id == Biff::rDrawing || (record->Id == Biff::rContinue && inDrawing)) {
                drawing += record->Data.toByteArray();
                inDrawing = true;
                continue;
            }
            // A CONTINUE record after an object or any other record is not part of the drawing;
            // this keeps it from being appended.
            inDrawing = false;
            if (record->Id == Biff::rObj) {
                // A picture's object record needs no reading beyond its kind, as the picture
                // itself comes from the drawing.
                if (!XlsPictures::TPictureReader::IsPictureObject(record->Data))
                    return Refused(pError, "charts, shapes or comments");
                continue;
            }
            TReader r(record->Data);
            switch (record->Id) {
            case Biff::rNumber: {
                const quint16 row = r.U16();
                const quint16 col = r.U16();
                const quint16 xf = r.U16();
                const double value = r.F64();
                // A short record stores nothing and does not add a format to the workbook; the
                // check after the switch then reports it.
                if (r.Ok())
                    SetCell(pSheet, row, col, TXlsxCell::ckNumber, value, QString(), Format(xf));
                break;
            }
            case Biff::rRk: {
                const quint16 row = r.U16();
                const quint16 col = r.U16();
                const quint16 xf = r.U16();
                const quint32 rk = r.U32();
                if (r.Ok())
                    SetCell(pSheet, row, col, TXlsxCell::ckNumber, RkValue(rk), QString(), Format(xf));
                break;
            }
            case Biff::rMulRk:
            case Biff::rMulBlank: {
                const quint16 row = r.U16();
                quint16 col = r.U16();
                const bool numbers = record->Id == Biff::rMulRk;
                // One record holds a run of neighbouring cells and ends with the last column's
                // number, 2 bytes that are no cell. With a first column of 3 and two numbers of 6
                // bytes each, 14 bytes are left at first, then 8, then 2, which ends the loop
                // after columns 3 and 4.
                while (r.Ok() && r.Left() > 2) {
                    const quint16 xf = r.U16();
                    const quint32 rk = numbers ? r.U32() : 0;
                    if (r.Ok())
                        SetCell(pSheet, row, col++, numbers ? TXlsxCell::ckNumber : TXlsxCell::ckBlank,
                                numbers ? RkValue(rk) : 0, QString(), Format(xf));
                }
                break;
            }
            case Biff::rLabelSst: {
                const quint16 row = r.U16();
                const quint16 col = r.U16();
                const quint16 xf = r.U16();
                const quint32 index = r.U32();
                // Checked before the list is indexed, as the number comes from the file.
                if (r.Ok() && index >= quint32(fStrings.size()))
                    return Corrupt(pError, u"shared string"_qs);
                if (r.Ok())
                    SetCell(pSheet, row, col, TXlsxCell::ckString, 0, fStrings[index], Format(xf));
                break;
            }
            case Biff::rLabel:
            case Biff::rRString: {
                const quint16 row = r.U16();
                const quint16 col = r.U16();
                const quint16 xf = r.U16();
                const quint16 count = r.U16();
                const quint8 flags = r.U8();
                QString text;
                // Here the text stands in the record itself, with one character width throughout.
                // Formatting runs that follow it in a rich string are not read.
                for (quint16 i = 0; i < count && r.Ok(); ++i)
                    text += QChar(char16_t(flags & 0x01 ? r.U16() : r.U8()));
                if (r.Ok())
                    SetCell(pSheet, row, col, TXlsxCell::ckString, 0, text, Format(xf));
                break;
            }
            case Biff::rBlank: {
                const quint16 row = r.U16();
                const quint16 col = r.U16();
                const quint16 xf = r.U16();
                if (r.Ok())
                    SetCell(pSheet, row, col, TXlsxCell::ckBlank, 0, QString(), Format(xf));
                break;
            }
            case Biff::rBoolErr: {
                const quint16 row = r.U16();
                const quint16 col = r.U16();
                const quint16 xf = r.U16();
                const quint8 value = r.U8();
                // The second byte tells whether the first is an error code instead of a truth
                // value.
                if (r.U8() != 0)
                    return Refused(pError, "error values");
                if (r.Ok())
                    SetCell(pSheet, row, col, TXlsxCell::ckBoolean, value != 0, QString(), Format(xf));
                break;
            }
            case Biff::rRow: {
                const quint16 row = r.U16();
                r.Skip(4);
                const quint16 height = r.U16();
                r.Skip(4);
                const quint32 flags = r.U32();
                TXlsxRowInfo info;
                // The height counts when bit 0x40 marks it as set by hand. Its top bit is a flag
                // and is masked off; the rest is in twentieths of a point, so 300 is 15 points.
                if (flags & 0x40)
                    info.Height = (height & 0x7FFF) / 20.0;
                info.Level = static_cast<int>(flags & 0x07);
                info.Collapsed = flags & 0x10;
                info.Hidden = flags & 0x20;
                // Rows that differ in nothing from the defaults get no entry.
                if (r.Ok() && !(info == TXlsxRowInfo()))
                    pSheet.RowInfos[row] = info;
                break;
            }
            case Biff::rColInfo: {
                const quint16 first = r.U16();
                const quint16 last = r.U16();
                const quint16 width = r.U16();
                r.U16();
                const quint16 flags = r.U16();
                // One record covers a range of columns. A last column beyond the sheet's limit is
                // cut off there, not treated as damage.
                for (quint32 col = first; r.Ok() && col <= last && col < TXlsWorkbookWriter::MaxColumns;
                     ++col) {
                    TXlsxColumnInfo& info = pSheet.Columns[static_cast<quint16>(col)];
                    // Widths are in 1/256 of a character: 2560 is 10 characters.
                    info.Width = width / 256.0;
                    info.Hidden = flags & 0x01;
                    info.Level = (flags >> 8) & 0x07;
                }
                break;
            }
            case Biff::rHyperlink:
                if (!ParseLink(r, pSheet, pError))
                    return false;
                break;
            default:
                break;
            }
            if (!r.Ok())
                return Corrupt(pError, QStringLiteral("record %1").arg(record->Id, 4, 16, QChar(u'0')));
        }
    }

    // A reference to the caller's bytes, which have to outlive the parser, as does the workbook it
    // fills.
    const QByteArray& fStream;
    TXlsxWorkbook& fWorkbook;
    std::vector<TFont> fFonts;
    std::vector<TXf> fXfs;
    std::vector<int> fXfFormats;
    QHash<quint16, QString> fNumberFormats;
    // Starts as the default palette, which stays in force when the file has no palette record.
    std::array<int, 56> fPalette = Biff::DefaultPalette;
    std::vector<TSheetEntry> fSheets;
    QStringList fStrings;
    XlsPictures::TPictureReader fPictures;
    int fActive = 0;
};

// Loads the whole stream. False for one that is too large or cannot be read; an empty one succeeds
// here and fails in the parser for want of a first record.
bool ReadStream(GsfInput* pInput, QByteArray& pData)
{
    const gsf_off_t size = gsf_input_size(pInput);
    if (size < 0 || size > MaxStreamSize)
        return false;
    pData.resize(static_cast<qsizetype>(size));
    return size == 0 || gsf_input_read(pInput, static_cast<size_t>(size),
                                       reinterpret_cast<guint8*>(pData.data())) != nullptr;
}

// The author from the summary stream. Missing or unreadable properties give an empty string and do
// not fail the read, since the cells do not depend on them.
QString Creator(GsfInfile* pStorage)
{
    TGsfObject<GsfInput> stream(gsf_infile_child_by_name(pStorage, Biff::SummaryStream));
    if (!stream.Object)
        return QString();
    TGsfObject<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    if (GError* error = gsf_doc_meta_data_read_from_msole(meta.Object, stream.Object)) {
        g_error_free(error);
        return QString();
    }
    GsfDocProp* prop = gsf_doc_meta_data_lookup(meta.Object, GSF_META_NAME_CREATOR);
    const GValue* value = prop ? gsf_doc_prop_get_val(prop) : nullptr;
    // The text belongs to the metadata object, which goes away on return; fromUtf8 makes the copy
    // that is handed out.
    return value && G_VALUE_HOLDS_STRING(value) ? QString::fromUtf8(g_value_get_string(value)) : QString();
}

// A part's name without the control characters some names start with.
QString PrintableName(QString pName)
{
    pName.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return pName;
}

} // namespace XlsReaderDetail

bool TXlsWorkbookReader::Read(const QString& pFileName, TXlsxWorkbook& pWorkbook, QString& pError)
{
    using namespace XlsReaderDetail;
    // Has to come before the first call into libgsf.
    EnsureGsfInitialised();
    GError* error = nullptr;
    TGsfObject<GsfInput> input(gsf_input_stdio_new(FileNames::Encode(pFileName).constData(), &error));
    if (error)
        g_error_free(error);
    // GLib wants the error pointer to be null when it is passed on, so it is reset after the first
    // error was freed. The library's own texts are dropped: both failures end in the one message
    // below.
    error = nullptr;
    TGsfObject<GsfInfile> storage(input.Object ? gsf_infile_msole_new(input.Object, &error) : nullptr);
    if (error)
        g_error_free(error);
    if (!storage.Object) {
        pError = QStringLiteral("The file cannot be opened as an Excel 97 workbook.");
        return false;
    }
    // Every part of the file must be one this program writes back.
    for (int i = 0; i < gsf_infile_num_children(storage.Object); ++i) {
        const QString name = QString::fromUtf8(gsf_infile_name_by_index(storage.Object, i));
        // Of these four parts the workbook and the summary are read further down; the other two
        // are let through without being read.
        if (name == QLatin1String(Biff::WorkbookStream) || name == QLatin1String(Biff::SummaryStream) ||
            name == QLatin1String(Biff::DocumentSummaryStream) || name == u"\001CompObj")
            continue;
        if (name == u"Book")
            pError = QStringLiteral("The workbook is in a format older than Excel 97.");
        else if (name.startsWith(u"_VBA_PROJECT"))
            pError = QStringLiteral("The workbook holds macros, which cannot be written back.");
        else
            pError = QStringLiteral("The workbook holds the part \"%1\", which cannot be written back.")
                         .arg(PrintableName(name));
        return false;
    }
    TGsfObject<GsfInput> workbook(gsf_infile_child_by_name(storage.Object, Biff::WorkbookStream));
    QByteArray stream;
    if (!workbook.Object || !ReadStream(workbook.Object, stream)) {
        pError = QStringLiteral("The file cannot be opened as an Excel 97 workbook.");
        return false;
    }
    // Up to here a failure leaves the caller's workbook as it was. From here on it is replaced,
    // and a failed parse leaves it partly filled.
    pWorkbook = TXlsxWorkbook();
    pWorkbook.Creator = Creator(storage.Object);
    return TWorkbookParser(stream, pWorkbook).Parse(pError);
}
