/*
 * Converts the pictures of worksheets to and from the drawing records of the Excel 97 workbook
 * format. For writing, Collect must run first: it gathers each distinct picture once and notes per
 * sheet which ones are shown; GroupRecords then writes the shared picture store, and SheetRecords
 * the shapes of one sheet. Shapes name their picture by its place in the store, counted from 1, so
 * the store's order must hold on both sides. For reading, ReadGroup fills the picture list before
 * ReadSheet looks pictures up in it. AnchorOf and PlaceByAnchor translate between a scaled picture
 * at a pixel offset and a pair of cell corners.
 */
#include "XlsPictures.h"

#include "BiffData.h"
#include "BiffRecords.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>

#include <cmath>
#include <functional>
#include <optional>

namespace XlsPictures {

namespace {

// Record types of the drawing format.
enum TArt : quint16 {
    aDggContainer = 0xF000,
    aBStoreContainer = 0xF001,
    aDgContainer = 0xF002,
    aSpgrContainer = 0xF003,
    aSpContainer = 0xF004,
    aDgg = 0xF006,
    aBse = 0xF007,
    aDg = 0xF008,
    aSpgr = 0xF009,
    aSp = 0xF00A,
    aOpt = 0xF00B,
    aClientAnchor = 0xF010,
    aClientData = 0xF011,
    aBlipJpeg = 0xF01D,
    aBlipPng = 0xF01E,
    aBlipDib = 0xF01F,
};

// Picture kinds of a blip store entry, and the record instances of their
// blips with one identifier (the instance + 1 has two).
constexpr quint8 KindJpeg = 5;
constexpr quint8 KindPng = 6;
constexpr quint8 KindDib = 7;
constexpr quint16 InstanceJpeg = 0x46A;
constexpr quint16 InstanceJpegCmyk = 0x6E2;
constexpr quint16 InstancePng = 0x6E0;
constexpr quint16 InstanceDib = 0x7A8;

constexpr quint16 ShapePictureFrame = 75;
constexpr quint32 ShapeGroup = 0x001;
constexpr quint32 ShapePatriarch = 0x004;
constexpr quint32 ShapeHasAnchor = 0x200;
constexpr quint32 ShapeHasType = 0x800;
// The property naming the picture of a shape: its blip store entry, from 1.
constexpr quint16 PropertyPicture = 0x0104;
// This bit and the next are flags on top of the property number. The writer stores 0x4104 for a
// picture; the reader masks both flags out and compares with 0x0104.
constexpr quint16 PropertyIsBlip = 0x4000;
constexpr quint16 PropertyComplex = 0x8000;
// Shape numbers come in blocks of 1024 per drawing.
constexpr quint32 ShapesPerDrawing = 1024;

// An object record's parts: the common one, the clipboard format, the
// picture flags, the end.
constexpr quint16 ObjCommon = 0x15;
constexpr quint16 ObjClipboardFormat = 0x07;
constexpr quint16 ObjPictureFlags = 0x08;
constexpr quint16 ObjEnd = 0x00;
constexpr quint16 ObjTypePicture = 8;

// Used where the sheet gives no size: 8.43 characters make 59 + 5 = 64 pixels, and 12.75 points
// make 17 pixels.
constexpr double DefaultColumnWidth = 8.43;
constexpr double DefaultRowPoints = 12.75;
constexpr int BitmapFileHeader = 14;

// Writes the 8 bytes in front of each drawing record: the version in the low four bits, the
// instance in the twelve above, then type and length. Version 2 with instance 75 gives 0x4B2. The
// length counts the body without these 8 bytes.
void Header(Biff::TBody& pBody, quint16 pVersion, quint16 pInstance, quint16 pType, qsizetype pLength)
{
    pBody.U16(pVersion | pInstance << 4).U16(pType).U32(static_cast<quint32>(pLength));
}

QByteArray Record(quint16 pVersion, quint16 pInstance, quint16 pType, const QByteArray& pBody)
{
    Biff::TBody record;
    Header(record, pVersion, pInstance, pType, pBody.size());
    return record.Data + pBody;
}

// Columns and rows in pixels, as the writer of the current format counts
// them: 7 pixels per character of the default font and a margin of 5, rows
// at 96 pixels per inch; hidden ones have none.
int ColumnPixels(const TXlsxSheet& pSheet, quint32 pCol)
{
    auto found = pSheet.Columns.find(static_cast<quint16>(pCol));
    double width = DefaultColumnWidth;
    if (found != pSheet.Columns.end()) {
        if (found->second.Hidden)
            return 0;
        if (found->second.Width >= 0)
            width = found->second.Width;
    }
    // Below one character the margin shrinks with the width instead of being added whole. Both
    // formulas give 12 pixels at a width of 1, so there is no jump between them.
    return width < 1 ? static_cast<int>(width * 12 + 0.5) : static_cast<int>(width * 7 + 0.5) + 5;
}

int RowPixels(const TXlsxSheet& pSheet, quint32 pRow)
{
    auto found = pSheet.RowInfos.find(pRow);
    double points = DefaultRowPoints;
    if (found != pSheet.RowInfos.end()) {
        if (found->second.Hidden)
            return 0;
        if (found->second.Height >= 0)
            points = found->second.Height;
    }
    return static_cast<int>(std::lround(points * 4 / 3));
}

// The cell pPixels from the corner of cell pStart lies in, and the pixels
// into it; the last cell takes what goes beyond.
void Walk(const std::function<int(quint32)>& pSize, quint32 pStart, long pPixels, quint32 pCount,
          quint16& pCell, quint16& pShare, int pUnit)
{
    quint32 cell = pStart;
    // Hidden cells have no pixels and are stepped over. Example with columns of 64 pixels, start
    // 0, 100 pixels and a unit of 1024: column 0 takes 64, column 1 keeps 36, and the share is 36
    // * 1024 / 64 = 576. A distance that ends exactly on a border gives the next cell with share
    // 0.
    while (cell + 1 < pCount && (pSize(cell) == 0 || pPixels >= pSize(cell))) {
        pPixels -= pSize(cell);
        ++cell;
    }
    const int size = pSize(cell);
    pCell = static_cast<quint16>(cell);
    pShare = size <= 0 ? 0 : static_cast<quint16>(std::clamp<long>(pPixels * pUnit / size, 0, pUnit));
}

bool StartsAs(QByteArrayView pData, const char* pMagic, int pSize)
{
    return pData.size() >= pSize && std::memcmp(pData.data(), pMagic, size_t(pSize)) == 0;
}

QSize NaturalSize(const QByteArray& pData)
{
    QBuffer buffer;
    buffer.setData(pData);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size from the image header is enough as a rule; the picture is decoded when the reader
    // cannot tell it. Unreadable data ends as a null image of 0 by 0, which QSize calls valid but
    // empty.
    QSize size = reader.size();
    if (!size.isValid())
        size = reader.read().size();
    return size;
}

// The drawing records in a container's data, one after the other; false
// when one runs past the data.
bool ForEach(QByteArrayView pData,
             const std::function<bool(quint16 pInstance, quint16 pType, QByteArrayView pBody)>& pVisit)
{
    // The views passed to the visitor point into pData and are not copies. False comes back both
    // for a record that overruns and for a visitor that stops, so a caller with reasons of its own
    // must note them, as ReadSheet does. Empty data gives true.
    Biff::TReader r(pData);
    while (r.Left() > 0) {
        const quint16 versionAndInstance = r.U16();
        const quint16 type = r.U16();
        const quint32 length = r.U32();
        const QByteArrayView body = r.Bytes(length);
        if (!r.Ok())
            return false;
        if (!pVisit(versionAndInstance >> 4, type, body))
            return false;
    }
    return true;
}

bool Damaged(QString& pError, const char* pWhat)
{
    pError = QStringLiteral("The workbook is damaged (%1).").arg(QLatin1String(pWhat));
    return false;
}

} // namespace

TAnchor AnchorOf(const TXlsxSheet& pSheet, const TXlsxImage& pImage, QSize pNatural)
{
    const auto columns = [&](quint32 c) { return ColumnPixels(pSheet, c); };
    const auto rows = [&](quint32 r) { return RowPixels(pSheet, r); };
    const long width = std::max(1l, std::lround(pNatural.width() * pImage.XScale));
    const long height = std::max(1l, std::lround(pNatural.height() * pImage.YScale));
    constexpr quint32 lastColumns = 256;
    constexpr quint32 lastRows = 65536;
    TAnchor a;
    Walk(columns, std::min<quint32>(pImage.Col, lastColumns - 1), std::max(0, pImage.XOffset), lastColumns, a.Col1,
         a.Dx1, 1024);
    Walk(rows, std::min<quint32>(pImage.Row, lastRows - 1), std::max(0, pImage.YOffset), lastRows, a.Row1, a.Dy1,
         256);
    // The corner is computed back from the stored share, which was rounded down, so that width and
    // height are measured from the place the file will really name.
    const long x1 = columns(a.Col1) * long(a.Dx1) / 1024;
    const long y1 = rows(a.Row1) * long(a.Dy1) / 256;
    // A picture of 100 by 34 pixels at the corner of the first cell, with default sizes, ends in
    // column 1 at 576 of 1024 and in row 2 at 0 of 256, as the rows of 17 pixels are used up
    // exactly.
    Walk(columns, a.Col1, x1 + width, lastColumns, a.Col2, a.Dx2, 1024);
    Walk(rows, a.Row1, y1 + height, lastRows, a.Row2, a.Dy2, 256);
    return a;
}

void PlaceByAnchor(const TXlsxSheet& pSheet, const TAnchor& pAnchor, QSize pNatural, TXlsxImage& pImage)
{
    const double x1 = ColumnPixels(pSheet, pAnchor.Col1) * pAnchor.Dx1 / 1024.0;
    const double y1 = RowPixels(pSheet, pAnchor.Row1) * pAnchor.Dy1 / 256.0;
    // The distance runs from the left edge of the first cell to the point in the last one, less
    // the offset x1; the loop adds the cells between. For the anchor of columns 0 to 1 with share
    // 576 that is 36 - 0 + 64 = 100 pixels.
    double width = ColumnPixels(pSheet, pAnchor.Col2) * pAnchor.Dx2 / 1024.0 - x1;
    for (quint32 c = pAnchor.Col1; c < pAnchor.Col2; ++c)
        width += ColumnPixels(pSheet, c);
    double height = RowPixels(pSheet, pAnchor.Row2) * pAnchor.Dy2 / 256.0 - y1;
    for (quint32 r = pAnchor.Row1; r < pAnchor.Row2; ++r)
        height += RowPixels(pSheet, r);
    pImage.Col = pAnchor.Col1;
    pImage.Row = pAnchor.Row1;
    pImage.XOffset = static_cast<int>(std::lround(x1));
    pImage.YOffset = static_cast<int>(std::lround(y1));
    pImage.XScale = pNatural.width() > 0 && width > 0 ? width / pNatural.width() : 1;
    pImage.YScale = pNatural.height() > 0 && height > 0 ? height / pNatural.height() : 1;
}

bool TPictureWriter::Collect(const TXlsxWorkbook& pWorkbook, QString& pError)
{
    int drawing = 0;
    for (const auto& sheet : pWorkbook.Sheets) {
        if (sheet->Images.empty())
            continue;
        // Drawings are found again by the sheet's address, so SheetRecords must be given the same
        // sheet objects. Sheets without pictures get no entry and use up no id; the others are
        // numbered from 1 in workbook order.
        TDrawing& shapes = fDrawings[sheet.get()];
        shapes.Id = ++drawing;
        for (const TXlsxImage& image : sheet->Images) {
            TBlip blip;
            QByteArray data = image.Data;
            const QSize natural = NaturalSize(data);
            // Both tests are needed, since data that cannot be read gives 0 by 0, which passes as
            // valid.
            if (!natural.isValid() || natural.isEmpty()) {
                pError = QStringLiteral("The sheet \"%1\" holds a picture of a kind the Excel 97 format (.xls) "
                                        "cannot hold. Save the workbook as .xlsx.")
                             .arg(sheet->Name);
                return false;
            }
            if (StartsAs(data, "\x89PNG", 4)) {
                blip.Kind = KindPng;
            } else if (StartsAs(data, "\xFF\xD8", 2)) {
                blip.Kind = KindJpeg;
            } else if (StartsAs(data, "BM", 2) && data.size() > BitmapFileHeader) {
                blip.Kind = KindDib;
                // The store keeps a bitmap without its 14-byte file header; ReadGroup builds that
                // header again from the fields that follow it.
                data = data.mid(BitmapFileHeader);
            } else {
                // Another kind an image reader knows (a GIF): as PNG.
                QBuffer png;
                png.open(QIODevice::WriteOnly);
                QImage::fromData(data).save(&png, "PNG");
                data = png.data();
                blip.Kind = KindPng;
            }
            // Compared after the conversions above, in the form that is stored, so the same
            // picture on several sheets takes one entry and its use count grows.
            auto same = std::find_if(fBlips.begin(), fBlips.end(),
                                     [&](const TBlip& b) { return b.Kind == blip.Kind && b.Data == data; });
            if (same == fBlips.end()) {
                blip.Data = data;
                blip.Id = QCryptographicHash::hash(data, QCryptographicHash::Md5);
                same = fBlips.insert(fBlips.end(), blip);
            }
            ++same->Uses;
            // The index is kept from 0 and raised by one when written. Shapes stay in step with
            // the sheet's Images, which must not change before SheetRecords reads them by the same
            // position.
            shapes.Shapes.push_back({static_cast<int>(same - fBlips.begin()), natural});
        }
    }
    return true;
}

QByteArray TPictureWriter::GroupRecords() const
{
    if (fDrawings.empty())
        return QByteArray();
    std::vector<const TDrawing*> drawings;
    for (const auto& [sheet, drawing] : fDrawings)
        drawings.push_back(&drawing);
    // The map is ordered by sheet address, which says nothing about the ids. Sorted, the last
    // drawing is the one with the highest shape numbers.
    std::sort(drawings.begin(), drawings.end(), [](auto a, auto b) { return a->Id < b->Id; });
    quint32 shapes = 0;
    Biff::TBody clusters;
    for (const TDrawing* drawing : drawings) {
        const auto count = static_cast<quint32>(drawing->Shapes.size()) + 1; // and the group's own shape
        shapes += count;
        clusters.U32(static_cast<quint32>(drawing->Id)).U32(count + 1);
    }
    const TDrawing& last = *drawings.back();
    Biff::TBody dgg;
    // One past the highest shape number in use: with 2 as the last id and 3 pictures there, the
    // shapes run up to 2051 and 2 * 1024 + 3 + 1 = 2052 is written.
    dgg.U32(static_cast<quint32>(last.Id) * ShapesPerDrawing + static_cast<quint32>(last.Shapes.size()) + 1)
        .U32(static_cast<quint32>(drawings.size()) + 1)
        .U32(shapes)
        .U32(static_cast<quint32>(drawings.size()));
    dgg.Data += clusters.Data;

    QByteArray store;
    for (const TBlip& blip : fBlips) {
        const quint16 instance = blip.Kind == KindPng ? InstancePng : blip.Kind == KindJpeg ? InstanceJpeg : InstanceDib;
        const quint16 type = blip.Kind == KindPng ? aBlipPng : blip.Kind == KindJpeg ? aBlipJpeg : aBlipDib;
        // A stored picture starts with its 16-byte identifier and one more byte; ReadGroup passes
        // over both before it takes the data.
        const QByteArray picture = Record(0, instance, type, blip.Id + QByteArray(1, char(0xFF)) + blip.Data);
        Biff::TBody entry;
        entry.U8(blip.Kind).U8(blip.Kind);
        entry.Data += blip.Id;
        entry.U16(0xFF)
            .U32(static_cast<quint32>(picture.size()))
            .U32(blip.Uses)
            .U32(0) // the picture is here, not in a stream of its own
            .U8(0)
            .U8(0) // no name
            .U8(0)
            .U8(0);
        store += Record(2, blip.Kind, aBse, entry.Data + picture);
    }
    const QByteArray group = Record(0xF, 0, aDggContainer,
                                    Record(0, 0, aDgg, dgg.Data) +
                                        Record(0xF, static_cast<quint16>(fBlips.size()), aBStoreContainer, store));
    QByteArray records;
    // The store holds the data of all pictures and can outgrow a single workbook record, so it is
    // handed over to be split into continuation records.
    Biff::AppendContinued(records, Biff::rDrawingGroup, group);
    return records;
}

QByteArray TPictureWriter::SheetRecords(const TXlsxSheet& pSheet) const
{
    auto found = fDrawings.find(&pSheet);
    if (found == fDrawings.end())
        return QByteArray();
    const TDrawing& drawing = found->second;
    // The group's own shape takes this number and the pictures those after it: drawing 1 has the
    // group at 1024 and its first picture at 1025.
    const quint32 first = static_cast<quint32>(drawing.Id) * ShapesPerDrawing;
    std::vector<QByteArray> pictures;
    for (size_t i = 0; i < drawing.Shapes.size(); ++i) {
        const TShape& shape = drawing.Shapes[i];
        Biff::TBody sp;
        sp.U32(first + 1 + static_cast<quint32>(i)).U32(ShapeHasAnchor | ShapeHasType);
        Biff::TBody properties;
        properties.U16(PropertyPicture | PropertyIsBlip).U32(static_cast<quint32>(shape.Blip) + 1);
        // The corners depend on the widths, heights and hidden state of the sheet at this moment,
        // so these must be final before the records are made.
        const TAnchor a = AnchorOf(pSheet, pSheet.Images[i], shape.Natural);
        Biff::TBody anchor;
        anchor.U16(0x02) // moves with its cells, keeps its size
            .U16(a.Col1)
            .U16(a.Dx1)
            .U16(a.Row1)
            .U16(a.Dy1)
            .U16(a.Col2)
            .U16(a.Dx2)
            .U16(a.Row2)
            .U16(a.Dy2);
        // The instance of the property record is the number of its properties, here 1, and the
        // reader loops by it. The empty client data stands last, where the object record that
        // follows belongs to the shape.
        pictures.push_back(Record(0xF, 0, aSpContainer,
                                  Record(2, ShapePictureFrame, aSp, sp.Data) + Record(3, 1, aOpt, properties.Data) +
                                      Record(0, 0, aClientAnchor, anchor.Data) + Record(0, 0, aClientData, {})));
    }
    Biff::TBody group;
    group.U32(first).U32(ShapeGroup | ShapePatriarch);
    const QByteArray patriarch =
        Record(0xF, 0, aSpContainer, Record(1, 0, aSpgr, QByteArray(16, '\0')) + Record(2, 0, aSp, group.Data));
    // The lengths are added up beforehand because the container headers go out in the first
    // drawing record while most of the bodies they cover may follow in later ones.
    qsizetype shapesLength = patriarch.size();
    for (const QByteArray& picture : pictures)
        shapesLength += picture.size();
    Biff::TBody dg;
    dg.U32(static_cast<quint32>(pictures.size()) + 1).U32(first + static_cast<quint32>(pictures.size()));
    const QByteArray dgRecord = Record(0, static_cast<quint16>(drawing.Id), aDg, dg.Data);
    Biff::TBody spgr;
    Header(spgr, 0xF, 0, aSpgrContainer, shapesLength);
    Biff::TBody container;
    Header(container, 0xF, 0, aDgContainer, dgRecord.size() + spgr.Size() + shapesLength);

    // The container's headers open in the first drawing record, which holds
    // the first picture; each further picture has a drawing record of its
    // own. Each is followed by its object.
    QByteArray records;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QByteArray data =
            i == 0 ? container.Data + dgRecord + spgr.Data + patriarch + pictures[0] : pictures[i];
        Biff::AppendRecord(records, Biff::rDrawing, data);
        Biff::TBody obj;
        // The 18 bytes of the common part are type, object number, flags and 12 zero bytes. Object
        // numbers start at 1 within the sheet and follow the order of the pictures.
        obj.U16(ObjCommon).U16(18).U16(ObjTypePicture).U16(static_cast<quint32>(i) + 1);
        obj.U16(0x6011); // locked, printed, filled and lined automatically
        obj.Data += QByteArray(12, '\0');
        obj.U16(ObjClipboardFormat).U16(2).U16(0xFFFF);
        obj.U16(ObjPictureFlags).U16(2).U16(0);
        obj.U16(ObjEnd).U16(0);
        Biff::AppendRecord(records, Biff::rObj, obj.Data);
    }
    return records;
}

bool TPictureReader::ReadGroup(QByteArrayView pData, QString& pError)
{
    // From here each store entry must add exactly one element, even a deleted or unsupported one.
    // Shapes refer to entries by position, so a skipped entry would shift all later pictures to
    // the wrong shapes.
    fPictures.clear();
    const bool ok = ForEach(pData, [&](quint16, quint16 pType, QByteArrayView pGroup) {
        if (pType != aDggContainer)
            return true;
        return ForEach(pGroup, [&](quint16, quint16 pStoreType, QByteArrayView pStore) {
            if (pStoreType != aBStoreContainer)
                return true;
            return ForEach(pStore, [&](quint16, quint16 pEntryType, QByteArrayView pEntry) {
                if (pEntryType != aBse)
                    return true;
                Biff::TReader r(pEntry);
                r.Skip(2 + 16 + 2);
                const quint32 size = r.U32();
                r.Skip(4 + 4 + 1);
                const quint8 nameLength = r.U8();
                r.Skip(2 + nameLength);
                if (!r.Ok())
                    return false;
                QByteArray picture;
                // An entry whose picture was deleted, or lies outside the
                // group, holds none.
                if (size > 0 && r.Left() >= 8) {
                    const quint16 instance = r.U16() >> 4;
                    const quint16 type = r.U16();
                    const quint32 length = r.U32();
                    const QByteArrayView blip = r.Bytes(length);
                    if (!r.Ok())
                        return false;
                    // An odd instance announces a second identifier of 16 bytes: PNG data with
                    // instance 0x6E0 has one, with 0x6E1 two.
                    const qsizetype ids = (instance & 1) ? 32 : 16;
                    if ((type == aBlipPng || type == aBlipJpeg || type == aBlipDib) && blip.size() > ids + 1) {
                        picture = blip.sliced(ids + 1).toByteArray();
                        if (type == aBlipDib) {
                            // Back to a bitmap file: its header points past
                            // the bitmap header, its bit masks and colours.
                            Biff::TReader dib(picture);
                            const quint32 headerSize = dib.U32();
                            dib.Skip(10);
                            const quint16 bits = dib.U16();
                            const quint32 compression = dib.U32();
                            dib.Skip(12);
                            const quint32 used = dib.U32();
                            // A colour count of 0 means the full palette for up to 8 bits per
                            // pixel and none above. With a 40-byte header and no masks, the pixels
                            // of an 8-bit bitmap start at 14 + 40 + 256 * 4 = 1078, those of a
                            // 24-bit one at 54.
                            const quint32 colours = used ? used : bits <= 8 ? 1u << bits : 0;
                            // Separate masks follow just the 40-byte header; the longer header
                            // forms carry them inside, where headerSize already counts them.
                            const quint32 masks = headerSize == 40 && (compression == 3 || compression == 6)
                                                      ? (compression == 3 ? 12 : 16)
                                                      : 0;
                            Biff::TBody file;
                            file.U8('B').U8('M').U32(static_cast<quint32>(picture.size() + BitmapFileHeader)).U32(0)
                                .U32(BitmapFileHeader + headerSize + masks + colours * 4);
                            picture = file.Data + picture;
                        }
                    } else {
                        // Such an entry does not fail the read here. ReadSheet refuses the
                        // workbook if a picture shape on a sheet names it.
                        fPictures.push_back({QByteArray(), true}); // a metafile or another kind
                        return true;
                    }
                }
                fPictures.push_back({picture, false});
                return true;
            });
        });
    });
    if (!ok)
        return Damaged(pError, "pictures");
    return true;
}

bool TPictureReader::ReadSheet(QByteArrayView pData, TXlsxSheet& pSheet, QString& pError) const
{
    // Tells a refusal from damage: ForEach gives false for both, and an empty text after the walk
    // means that a record was broken.
    QString refused;
    std::vector<std::pair<int, TAnchor>> placed;
    std::function<bool(quint16, quint16, QByteArrayView)> visit = [&](quint16, quint16 pType,
                                                                     QByteArrayView pBody) -> bool {
        switch (pType) {
        case aDgContainer:
            return ForEach(pBody, visit);
        case aSpgrContainer:
            // The drawing's own group holds the shapes; a group inside it is
            // a drawn shape of its own.
            return ForEach(pBody, [&](quint16, quint16 pShapeType, QByteArrayView pShape) {
                if (pShapeType == aSpgrContainer) {
                    refused = QStringLiteral("grouped shapes");
                    return false;
                }
                if (pShapeType != aSpContainer)
                    return true;
                bool patriarch = false;
                bool picture = false;
                int blip = -1;
                std::optional<TAnchor> anchor;
                if (!ForEach(pShape, [&](quint16 pInstance, quint16 pPartType, QByteArrayView pPart) {
                        Biff::TReader r(pPart);
                        if (pPartType == aSp) {
                            r.U32();
                            const quint32 flags = r.U32();
                            patriarch = flags & ShapePatriarch;
                            picture = pInstance == ShapePictureFrame;
                        } else if (pPartType == aOpt) {
                            for (quint16 i = 0; i < pInstance && r.Ok(); ++i) {
                                const quint16 id = r.U16();
                                const quint32 value = r.U32();
                                // The loop covers the fixed part, 6 bytes for each property.
                                // Longer data of complex properties lies behind that part and is
                                // not needed, so it is left unread.
                                if ((id & ~PropertyComplex & ~PropertyIsBlip) == PropertyPicture)
                                    blip = static_cast<int>(value);
                            }
                        } else if (pPartType == aClientAnchor) {
                            TAnchor a;
                            r.U16();
                            a.Col1 = r.U16();
                            a.Dx1 = r.U16();
                            a.Row1 = r.U16();
                            a.Dy1 = r.U16();
                            a.Col2 = r.U16();
                            a.Dx2 = r.U16();
                            a.Row2 = r.U16();
                            a.Dy2 = r.U16();
                            anchor = a;
                        }
                        return r.Ok();
                    }))
                    return false;
                if (patriarch)
                    return true;
                // Writing the workbook back would lose what is not a plain picture with an anchor,
                // so the whole sheet is refused instead of skipping the shape.
                if (!picture || !anchor) {
                    refused = QStringLiteral("charts, shapes or comments");
                    return false;
                }
                // Tested before the next condition, as these entries have empty data too and would
                // otherwise get the message about a missing picture.
                if (blip >= 1 && blip <= static_cast<int>(fPictures.size()) && fPictures[size_t(blip - 1)].OtherKind) {
                    refused = QStringLiteral("pictures of a kind other than PNG, JPEG or bitmap");
                    return false;
                }
                if (blip < 1 || blip > static_cast<int>(fPictures.size()) || fPictures[size_t(blip - 1)].Data.isEmpty()) {
                    refused = QStringLiteral("a picture that is not stored in the workbook");
                    return false;
                }
                placed.emplace_back(blip - 1, *anchor);
                return true;
            });
        default:
            return true;
        }
    };
    if (!ForEach(pData, visit)) {
        if (refused.isEmpty())
            return Damaged(pError, "drawing");
        pError = QStringLiteral("The workbook holds %1, which cannot be written back.").arg(refused);
        return false;
    }
    // Pictures are added after the whole walk has succeeded, so a refused or damaged drawing
    // leaves pSheet without new ones. The sheet's columns and rows must be loaded by now, since
    // the scale is worked out from their sizes.
    for (const auto& [blip, anchor] : placed) {
        TXlsxImage image;
        image.Data = fPictures[size_t(blip)].Data;
        PlaceByAnchor(pSheet, anchor, NaturalSize(image.Data), image);
        pSheet.Images.push_back(image);
    }
    return true;
}

bool TPictureReader::IsPictureObject(QByteArrayView pData)
{
    Biff::TReader r(pData);
    // The conditions read part type, length and object type in this order, so they cannot be
    // rearranged. Ok comes last to turn down data that ended too early.
    return r.U16() == ObjCommon && r.U16() >= 2 && r.U16() == ObjTypePicture && r.Ok();
}

} // namespace XlsPictures
