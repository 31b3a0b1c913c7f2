#include "XlsxWorkbookReader.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QXmlStreamReader>

#include <zip.h>

namespace {

constexpr zip_uint64_t MaxPartSize = 512ull * 1024 * 1024;
const QString RelationshipNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Parts whose content this program cannot write back, and what they hold.
struct TRefusedPart {
    const char* Prefix;
    const char* Holds;
};
const TRefusedPart RefusedParts[] = {
    {"xl/charts/", "charts"},
    {"xl/chartsheets/", "chart sheets"},
    {"xl/drawings/vmlDrawing", "comments or controls"},
    {"xl/pivotTables/", "pivot tables"},
    {"xl/pivotCache/", "pivot tables"},
    {"xl/vbaProject.bin", "macros"},
    {"xl/macrosheets/", "macros"},
    {"xl/dialogsheets/", "dialog sheets"},
    {"xl/comments", "comments"},
    {"xl/threadedComments/", "comments"},
    {"xl/persons/", "comments"},
    {"xl/tables/", "tables"},
    {"xl/queryTables/", "data connections"},
    {"xl/connections.xml", "data connections"},
    {"xl/externalLinks/", "links to other workbooks"},
    {"xl/embeddings/", "embedded objects"},
    {"xl/activeX/", "controls"},
    {"xl/ctrlProps/", "controls"},
    {"xl/slicers/", "slicers"},
    {"xl/slicerCaches/", "slicers"},
    {"xl/timelines/", "timelines"},
};

// Sheet elements that are view or page settings: not carried, nothing of
// the data is lost.
const QStringList DroppedSheetElements = {
    u"sheetPr"_qs,      u"dimension"_qs,     u"sheetViews"_qs, u"sheetFormatPr"_qs, u"sheetCalcPr"_qs,
    u"printOptions"_qs, u"pageMargins"_qs,   u"pageSetup"_qs,  u"headerFooter"_qs,  u"rowBreaks"_qs,
    u"colBreaks"_qs,    u"ignoredErrors"_qs, u"extLst"_qs,     u"phoneticPr"_qs,    u"customSheetViews"_qs};

class TZipArchive {
public:
    explicit TZipArchive(const QString& pFileName)
    {
        int error = 0;
        fZip = zip_open(QFile::encodeName(pFileName).constData(), ZIP_RDONLY, &error);
    }
    ~TZipArchive()
    {
        if (fZip)
            zip_discard(fZip);
    }
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;
    bool IsOpen() const { return fZip != nullptr; }
    QStringList Names() const
    {
        QStringList names;
        zip_int64_t count = zip_get_num_entries(fZip, 0);
        for (zip_int64_t i = 0; i < count; ++i)
            if (const char* name = zip_get_name(fZip, static_cast<zip_uint64_t>(i), 0))
                names << QString::fromUtf8(name);
        return names;
    }
    bool Contains(const QString& pName) const
    {
        return zip_name_locate(fZip, pName.toUtf8().constData(), 0) >= 0;
    }
    // False when the part is missing, too large or damaged.
    bool Read(const QString& pName, QByteArray& pData, QString& pError) const
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(fZip, pName.toUtf8().constData(), 0, &st) != 0) {
            pError = QStringLiteral("The part \"%1\" is missing.").arg(pName);
            return false;
        }
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > MaxPartSize) {
            pError = QStringLiteral("The part \"%1\" is too large.").arg(pName);
            return false;
        }
        zip_file_t* file = zip_fopen(fZip, pName.toUtf8().constData(), 0);
        if (!file) {
            pError = QStringLiteral("The part \"%1\" cannot be opened.").arg(pName);
            return false;
        }
        pData.resize(static_cast<qsizetype>(st.size));
        zip_int64_t read = st.size ? zip_fread(file, pData.data(), st.size) : 0;
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(st.size)) {
            pError = QStringLiteral("The part \"%1\" is damaged.").arg(pName);
            return false;
        }
        return true;
    }

private:
    zip_t* fZip = nullptr;
};

// A stream reader over a part that refuses document type declarations.
class TPartReader : public QXmlStreamReader {
public:
    TPartReader(const QByteArray& pData, const QString& pName) : QXmlStreamReader(pData), fName(pName) {}
    bool Next()
    {
        readNext();
        if (tokenType() == DTD)
            raiseError(QStringLiteral("document type declarations are not accepted"));
        return !atEnd() && !hasError();
    }
    bool Check(QString& pError) const
    {
        if (!hasError())
            return true;
        pError = QStringLiteral("The part \"%1\" cannot be read: %2 (line %3).")
                     .arg(fName, errorString())
                     .arg(lineNumber());
        return false;
    }
    QString Attr(const QString& pName) const { return attributes().value(pName).toString(); }
    bool BoolAttr(const QString& pName, bool pDefault) const
    {
        if (!attributes().hasAttribute(pName))
            return pDefault;
        QStringView v = attributes().value(pName);
        return v == u"1" || v == u"true";
    }
    // Reads to the end of the current element, joining the texts of its
    // "t" descendants outside phonetic runs.
    QString CollectText()
    {
        QString text;
        int depth = 1;
        int skipDepth = 0;
        bool inText = false;
        while (depth > 0 && Next()) {
            if (isStartElement()) {
                ++depth;
                if (name() == u"rPh" && !skipDepth)
                    skipDepth = depth;
                inText = name() == u"t" && !skipDepth;
            } else if (isEndElement()) {
                if (skipDepth == depth)
                    skipDepth = 0;
                --depth;
                inText = false;
            } else if (isCharacters() && inText) {
                text += this->text();
            }
        }
        return text;
    }

private:
    QString fName;
};

// "xl/" + a relative target, or an absolute one without its "/".
QString ResolvePart(const QString& pBaseFolder, const QString& pTarget)
{
    if (pTarget.startsWith(u'/'))
        return pTarget.mid(1);
    QStringList parts = pBaseFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : pTarget.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != u".") {
            parts << part;
        }
    }
    return parts.join(u'/');
}

struct TRelationship {
    QString Target;
    bool External = false;
};

bool ReadRelationships(const TZipArchive& pZip, const QString& pPart, QHash<QString, TRelationship>& pResult,
                       QString& pError)
{
    if (!pZip.Contains(pPart))
        return true;
    QByteArray data;
    if (!pZip.Read(pPart, data, pError))
        return false;
    TPartReader r(data, pPart);
    while (r.Next())
        if (r.isStartElement() && r.name() == u"Relationship")
            pResult.insert(r.Attr(u"Id"_qs), {r.Attr(u"Target"_qs), r.Attr(u"TargetMode"_qs) == u"External"});
    return r.Check(pError);
}

// A part's bytes, the relationships stored beside it ("_rels/<name>.rels")
// and the folder its relative targets start from.
bool ReadPartWithRelationships(const TZipArchive& pZip, const QString& pPart, QByteArray& pData,
                               QHash<QString, TRelationship>& pRelationships, QString& pFolder, QString& pError)
{
    if (!pZip.Read(pPart, pData, pError))
        return false;
    const int slash = pPart.lastIndexOf(u'/');
    pFolder = pPart.left(slash);
    return ReadRelationships(pZip, pFolder + QStringLiteral("/_rels/") + pPart.mid(slash + 1) + QStringLiteral(".rels"),
                             pRelationships, pError);
}

int BorderStyle(QStringView pName)
{
    static const char* names[] = {"none",
                                  "thin",
                                  "medium",
                                  "dashed",
                                  "dotted",
                                  "thick",
                                  "double",
                                  "hair",
                                  "mediumDashed",
                                  "dashDot",
                                  "mediumDashDot",
                                  "dashDotDot",
                                  "mediumDashDotDot",
                                  "slantDashDot"};
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
        if (pName == QLatin1StringView(names[i]))
            return i;
    return pName.isEmpty() ? 0 : 1;
}

int RgbColor(QStringView pArgb)
{
    bool ok = false;
    uint value = pArgb.toUInt(&ok, 16);
    return ok ? static_cast<int>(value & 0xFFFFFF) : -1;
}

struct TFontInfo {
    bool Bold = false, Italic = false;
    int Underline = 0;
    int Color = -1;
    QString Name;
    double Size = 0;
};
struct TBorderInfo {
    int Left = 0, Right = 0, Top = 0, Bottom = 0;
};

bool ReadStyles(const TZipArchive& pZip, TXlsxWorkbook& pWorkbook, std::vector<int>& pXfFormats,
                QString& pError)
{
    const QString part = u"xl/styles.xml"_qs;
    if (!pZip.Contains(part))
        return true;
    QByteArray data;
    if (!pZip.Read(part, data, pError))
        return false;
    QHash<int, QString> numFormats;
    std::vector<TFontInfo> fonts;
    std::vector<int> fills;
    std::vector<TBorderInfo> borders;
    TPartReader r(data, part);
    QString section;
    while (r.Next()) {
        if (r.isEndElement() && r.name() == section) {
            section.clear();
            continue;
        }
        if (!r.isStartElement())
            continue;
        const QStringView n = r.name();
        if (n == u"numFmts" || n == u"fonts" || n == u"fills" || n == u"borders" || n == u"cellXfs" ||
            n == u"cellStyleXfs" || n == u"dxfs" || n == u"cellStyles" || n == u"colors") {
            section = n.toString();
        } else if (n == u"numFmt" && section == u"numFmts") {
            numFormats.insert(r.Attr(u"numFmtId"_qs).toInt(), r.Attr(u"formatCode"_qs));
        } else if (n == u"font" && section == u"fonts") {
            TFontInfo font;
            while (r.Next() && !(r.isEndElement() && r.name() == u"font")) {
                if (!r.isStartElement())
                    continue;
                const QStringView m = r.name();
                if (m == u"b")
                    font.Bold = r.BoolAttr(u"val"_qs, true);
                else if (m == u"i")
                    font.Italic = r.BoolAttr(u"val"_qs, true);
                else if (m == u"u")
                    font.Underline = r.Attr(u"val"_qs) == u"double" ? 2
                                     : r.Attr(u"val"_qs) == u"none" ? 0
                                                                    : 1;
                else if (m == u"color" && r.attributes().hasAttribute(QLatin1String("rgb")))
                    font.Color = RgbColor(r.attributes().value(QLatin1String("rgb")));
                else if (m == u"name")
                    font.Name = r.Attr(u"val"_qs);
                else if (m == u"sz")
                    font.Size = r.Attr(u"val"_qs).toDouble();
            }
            fonts.push_back(font);
        } else if (n == u"fill" && section == u"fills") {
            int color = -1;
            bool solid = false;
            while (r.Next() && !(r.isEndElement() && r.name() == u"fill")) {
                if (r.isStartElement() && r.name() == u"patternFill")
                    solid = r.Attr(u"patternType"_qs) == u"solid";
                else if (r.isStartElement() && r.name() == u"fgColor" &&
                         r.attributes().hasAttribute(QLatin1String("rgb")))
                    color = RgbColor(r.attributes().value(QLatin1String("rgb")));
            }
            fills.push_back(solid ? color : -1);
        } else if (n == u"border" && section == u"borders") {
            TBorderInfo border;
            while (r.Next() && !(r.isEndElement() && r.name() == u"border")) {
                if (!r.isStartElement())
                    continue;
                int style = BorderStyle(r.attributes().value(QLatin1String("style")));
                const QStringView m = r.name();
                if (m == u"left" || m == u"start")
                    border.Left = style;
                else if (m == u"right" || m == u"end")
                    border.Right = style;
                else if (m == u"top")
                    border.Top = style;
                else if (m == u"bottom")
                    border.Bottom = style;
            }
            borders.push_back(border);
        } else if (n == u"xf" && section == u"cellXfs") {
            TXlsxFormat format;
            int numFmtId = r.Attr(u"numFmtId"_qs).toInt();
            if (numFormats.contains(numFmtId))
                format.NumFormat = numFormats.value(numFmtId);
            else if (numFmtId > 0)
                format.NumFormatIndex = numFmtId;
            size_t fontId = r.Attr(u"fontId"_qs).toUInt();
            if (fontId < fonts.size()) {
                const TFontInfo& font = fonts[fontId];
                format.Bold = font.Bold;
                format.Italic = font.Italic;
                format.Underline = font.Underline;
                format.FontColor = font.Color;
                if (!fonts.empty() && font.Name != fonts[0].Name)
                    format.FontName = font.Name;
                if (!fonts.empty() && font.Size != fonts[0].Size)
                    format.FontSize = font.Size;
            }
            size_t fillId = r.Attr(u"fillId"_qs).toUInt();
            if (fillId < fills.size())
                format.FillColor = fills[fillId];
            size_t borderId = r.Attr(u"borderId"_qs).toUInt();
            if (borderId < borders.size()) {
                format.LeftBorder = borders[borderId].Left;
                format.RightBorder = borders[borderId].Right;
                format.TopBorder = borders[borderId].Top;
                format.BottomBorder = borders[borderId].Bottom;
            }
            while (r.Next() && !(r.isEndElement() && r.name() == u"xf")) {
                if (r.isStartElement() && r.name() == u"alignment") {
                    static const QStringList horizontal = {u""_qs, u"left"_qs, u"center"_qs, u"right"_qs};
                    static const QStringList vertical = {u""_qs, u"top"_qs, u"center"_qs, u"bottom"_qs};
                    format.HorizontalAlign =
                        std::max<qsizetype>(0, horizontal.indexOf(r.Attr(u"horizontal"_qs)));
                    format.VerticalAlign = std::max<qsizetype>(0, vertical.indexOf(r.Attr(u"vertical"_qs)));
                    format.WrapText = r.BoolAttr(u"wrapText"_qs, false);
                }
            }
            pXfFormats.push_back(pWorkbook.FormatIndex(format));
        }
    }
    return r.Check(pError);
}

bool ReadSharedStrings(const TZipArchive& pZip, QStringList& pStrings, QString& pError)
{
    const QString part = u"xl/sharedStrings.xml"_qs;
    if (!pZip.Contains(part))
        return true;
    QByteArray data;
    if (!pZip.Read(part, data, pError))
        return false;
    TPartReader r(data, part);
    while (r.Next())
        if (r.isStartElement() && r.name() == u"si")
            pStrings << XlsxText::Unescape(r.CollectText());
    return r.Check(pError);
}

// The width the writer takes for a width stored in the file (the writer
// adds the cell padding back).
double WriterColumnWidth(double pStored)
{
    if (pStored <= 0)
        return 0;
    double width = pStored < 1 + 5.0 / 7 ? pStored * 7 / 12 : pStored - 5.0 / 7;
    return std::round(width * 100) / 100;
}

constexpr double EmuPerPixel = 9525;

bool IsImageWeWrite(const QByteArray& pData)
{
    return pData.startsWith("\x89PNG") || pData.startsWith("\xFF\xD8") || pData.startsWith("BM") ||
           pData.startsWith("GIF8");
}

// The pictures of a drawing part, each anchored at a cell; anything else in
// the drawing (charts, shapes, groups) cannot be written back.
bool ReadDrawing(const TZipArchive& pZip, const QString& pPart, TXlsxSheet& pSheet, QString& pError)
{
    QByteArray data;
    QHash<QString, TRelationship> rels;
    QString folder;
    if (!ReadPartWithRelationships(pZip, pPart, data, rels, folder, pError))
        return false;
    auto refuse = [&](const QString& pWhat) {
        pError = QStringLiteral("The sheet \"%1\" holds %2, which this program cannot write back.")
                     .arg(pSheet.Name, pWhat);
        return false;
    };
    TPartReader r(data, pPart);
    while (r.Next()) {
        if (!r.isStartElement())
            continue;
        const QString anchor = r.name().toString();
        if (anchor == u"absoluteAnchor")
            return refuse(QStringLiteral("a drawing that is not anchored at a cell"));
        if (anchor != u"twoCellAnchor" && anchor != u"oneCellAnchor")
            continue;
        TXlsxImage image;
        qint64 colOff = 0, rowOff = 0, cx = 0, cy = 0;
        bool inFrom = false, picture = false;
        QString embed;
        int depth = 1;
        while (depth > 0 && r.Next()) {
            if (r.isEndElement()) {
                if (r.name() == u"from")
                    inFrom = false;
                --depth;
                continue;
            }
            if (!r.isStartElement())
                continue;
            ++depth;
            const QStringView n = r.name();
            if (n == u"from") {
                inFrom = true;
            } else if (inFrom && (n == u"col" || n == u"colOff" || n == u"row" || n == u"rowOff")) {
                const QString name = n.toString();
                const qint64 value = r.readElementText().trimmed().toLongLong();
                --depth;
                if (name == u"col")
                    image.Col =
                        static_cast<quint16>(std::clamp<qint64>(value, 0, TXlsxWorkbook::MaxColumns - 1));
                else if (name == u"row")
                    image.Row =
                        static_cast<quint32>(std::clamp<qint64>(value, 0, TXlsxWorkbook::MaxRows - 1));
                else if (name == u"colOff")
                    colOff = value;
                else
                    rowOff = value;
            } else if (n == u"pic") {
                picture = true;
            } else if (n == u"graphicFrame" || n == u"sp" || n == u"grpSp" || n == u"cxnSp" ||
                       n == u"contentPart") {
                return refuse(QStringLiteral("charts or shapes"));
            } else if (n == u"blip") {
                embed = r.attributes().value(RelationshipNs, QLatin1String("embed")).toString();
            } else if (n == u"ext" && r.attributes().hasAttribute(QLatin1String("cx"))) {
                cx = r.Attr(u"cx"_qs).toLongLong();
                cy = r.Attr(u"cy"_qs).toLongLong();
            }
        }
        if (!r.Check(pError))
            return false;
        if (!picture || embed.isEmpty() || !rels.contains(embed) || rels.value(embed).External)
            return refuse(QStringLiteral("a drawing that is not a picture of its own"));
        if (!pZip.Read(ResolvePart(folder, rels.value(embed).Target), image.Data, pError))
            return false;
        QImage picture2;
        if (!IsImageWeWrite(image.Data) || !picture2.loadFromData(image.Data) || picture2.width() <= 0 ||
            picture2.height() <= 0)
            return refuse(QStringLiteral("a picture of a kind"));
        image.XOffset = static_cast<int>(colOff / EmuPerPixel);
        image.YOffset = static_cast<int>(rowOff / EmuPerPixel);
        if (cx > 0 && cy > 0) {
            image.XScale = cx / EmuPerPixel / picture2.width();
            image.YScale = cy / EmuPerPixel / picture2.height();
        }
        pSheet.Images.push_back(image);
    }
    return r.Check(pError);
}

bool ReadSheetData(const TZipArchive& pZip, const QString& pPart, TXlsxSheet& pSheet,
                   const QStringList& pStrings, const std::vector<int>& pXfFormats, QString& pError);

// The writer puts a link on a text cell only: a link on a formula or a
// number could not be written back as it is.
bool ReadSheet(const TZipArchive& pZip, const QString& pPart, TXlsxSheet& pSheet, const QStringList& pStrings,
               const std::vector<int>& pXfFormats, QString& pError)
{
    if (!ReadSheetData(pZip, pPart, pSheet, pStrings, pXfFormats, pError))
        return false;
    for (const auto& [place, target] : pSheet.Links) {
        const TXlsxCell* cell = pSheet.FindCell(place.first, place.second);
        if (cell && cell->Kind != TXlsxCell::ckString && cell->Kind != TXlsxCell::ckBlank) {
            pError =
                QStringLiteral("The sheet \"%1\" holds links on cells that are not text, which this program "
                               "cannot write back.")
                    .arg(pSheet.Name);
            return false;
        }
    }
    return true;
}

bool ReadSheetData(const TZipArchive& pZip, const QString& pPart, TXlsxSheet& pSheet,
                   const QStringList& pStrings, const std::vector<int>& pXfFormats, QString& pError)
{
    QByteArray data;
    QHash<QString, TRelationship> rels;
    QString folder;
    if (!ReadPartWithRelationships(pZip, pPart, data, rels, folder, pError))
        return false;
    auto format = [&](const QString& pStyle) {
        size_t index = pStyle.toUInt();
        return index < pXfFormats.size() ? pXfFormats[index] : 0;
    };
    TPartReader r(data, pPart);
    int depth = 0;
    quint32 currentRow = 0;
    int nextRow = 0;
    int nextCol = 0;
    while (r.Next()) {
        if (r.isEndElement()) {
            --depth;
            continue;
        }
        if (!r.isStartElement())
            continue;
        ++depth;
        const QStringView n = r.name();
        if (depth == 2) {
            if (n == u"cols" || n == u"sheetData" || n == u"hyperlinks")
                continue;
            if (n == u"drawing") {
                const QString id = r.attributes().value(RelationshipNs, QLatin1String("id")).toString();
                if (!rels.contains(id) ||
                    !ReadDrawing(pZip, ResolvePart(folder, rels.value(id).Target), pSheet, pError)) {
                    if (pError.isEmpty())
                        pError = QStringLiteral("The sheet \"%1\" has a drawing without its part.")
                                     .arg(pSheet.Name);
                    return false;
                }
                r.skipCurrentElement();
                --depth;
                continue;
            }
            if (!DroppedSheetElements.contains(n.toString())) {
                pError =
                    QStringLiteral("The sheet \"%1\" holds \"%2\", which this program cannot write back.")
                        .arg(pSheet.Name, n.toString());
                return false;
            }
            r.skipCurrentElement();
            --depth;
        } else if (n == u"col") {
            int first = r.Attr(u"min"_qs).toInt();
            int last = r.Attr(u"max"_qs).toInt();
            if (first < 1 || last < first || last > TXlsxWorkbook::MaxColumns) {
                pError = QStringLiteral("The sheet \"%1\" has a bad column range.").arg(pSheet.Name);
                return false;
            }
            TXlsxColumnInfo info;
            if (r.attributes().hasAttribute(QLatin1String("width")) && r.BoolAttr(u"customWidth"_qs, false))
                info.Width = WriterColumnWidth(r.Attr(u"width"_qs).toDouble());
            info.Hidden = r.BoolAttr(u"hidden"_qs, false);
            info.Level = r.Attr(u"outlineLevel"_qs).toInt();
            if (info.Width >= 0 || info.Hidden || info.Level)
                for (int c = first; c <= last; ++c)
                    pSheet.Columns[static_cast<quint16>(c - 1)] = info;
        } else if (n == u"row") {
            int row = r.attributes().hasAttribute(QLatin1String("r")) ? r.Attr(u"r"_qs).toInt() - 1 : nextRow;
            if (row < 0 || row >= static_cast<int>(TXlsxWorkbook::MaxRows)) {
                pError = QStringLiteral("The sheet \"%1\" has a bad row number.").arg(pSheet.Name);
                return false;
            }
            currentRow = static_cast<quint32>(row);
            nextRow = row + 1;
            nextCol = 0;
            TXlsxRowInfo info;
            if (r.BoolAttr(u"customHeight"_qs, false))
                info.Height = r.Attr(u"ht"_qs).toDouble();
            info.Hidden = r.BoolAttr(u"hidden"_qs, false);
            info.Level = r.Attr(u"outlineLevel"_qs).toInt();
            info.Collapsed = r.BoolAttr(u"collapsed"_qs, false);
            if (!(info == TXlsxRowInfo()))
                pSheet.RowInfos[currentRow] = info;
        } else if (n == u"c") {
            quint32 row = currentRow;
            quint16 col = static_cast<quint16>(nextCol);
            if (r.attributes().hasAttribute(QLatin1String("r")) &&
                !TXlsxWorkbookReader::ParseCellReference(r.attributes().value(QLatin1String("r")), row,
                                                         col)) {
                pError = QStringLiteral("The sheet \"%1\" has a bad cell reference.").arg(pSheet.Name);
                return false;
            }
            nextCol = col + 1;
            const QString type = r.Attr(u"t"_qs);
            TXlsxCell cell;
            cell.Format = format(r.Attr(u"s"_qs));
            QString value;
            bool hasValue = false;
            bool hasFormula = false;
            QString formula;
            // The cell's children: the value, the formula, an inline string.
            while (r.Next() && !(r.isEndElement() && r.name() == u"c")) {
                if (!r.isStartElement())
                    continue;
                if (r.name() == u"v") {
                    value = r.readElementText();
                    hasValue = true;
                } else if (r.name() == u"f") {
                    const QString kind = r.Attr(u"t"_qs);
                    formula = r.readElementText();
                    if ((kind == u"shared" && formula.isEmpty()) || kind == u"array" ||
                        kind == u"dataTable") {
                        pError = QStringLiteral("The sheet \"%1\" holds shared or array formulas, which this "
                                                "program cannot write back.")
                                     .arg(pSheet.Name);
                        return false;
                    }
                    hasFormula = true;
                } else if (r.name() == u"is") {
                    value = r.CollectText();
                    hasValue = true;
                }
            }
            --depth; // the loop above took the cell's end
            if (!r.Check(pError))
                return false;
            if (hasFormula) {
                cell.Kind = TXlsxCell::ckFormula;
                cell.Text = formula;
                cell.Number = type.isEmpty() || type == u"n" ? value.toDouble() : 0;
            } else if (!hasValue) {
                cell.Kind = TXlsxCell::ckBlank;
                if (cell.Format == 0)
                    continue;
            } else if (type == u"s") {
                bool ok = false;
                int index = value.toInt(&ok);
                if (!ok || index < 0 || index >= pStrings.size()) {
                    pError = QStringLiteral("The sheet \"%1\" refers to a missing string.").arg(pSheet.Name);
                    return false;
                }
                cell.Kind = TXlsxCell::ckString;
                cell.Text = pStrings.at(index);
            } else if (type == u"inlineStr" || type == u"str" || type == u"e") {
                cell.Kind = TXlsxCell::ckString;
                cell.Text = XlsxText::Unescape(value);
            } else if (type == u"b") {
                cell.Kind = TXlsxCell::ckBoolean;
                cell.Number = value.trimmed() == u"1" ? 1 : 0;
            } else if (type.isEmpty() || type == u"n") {
                bool ok = false;
                cell.Kind = TXlsxCell::ckNumber;
                cell.Number = value.toDouble(&ok);
                if (!ok) {
                    pError = QStringLiteral("The sheet \"%1\" has a bad number.").arg(pSheet.Name);
                    return false;
                }
            } else {
                pError = QStringLiteral("The sheet \"%1\" has cells of the type \"%2\", which this program "
                                        "cannot write back.")
                             .arg(pSheet.Name, type);
                return false;
            }
            pSheet.Cell(row, col) = cell;
        } else if (n == u"hyperlink") {
            QStringView ref = r.attributes().value(QLatin1String("ref"));
            ref = ref.left(ref.indexOf(u':') < 0 ? ref.size() : ref.indexOf(u':'));
            quint32 row = 0;
            quint16 col = 0;
            if (!TXlsxWorkbookReader::ParseCellReference(ref, row, col)) {
                pError = QStringLiteral("The sheet \"%1\" has a bad hyperlink.").arg(pSheet.Name);
                return false;
            }
            QString target;
            const QString id = r.attributes().value(RelationshipNs, QLatin1String("id")).toString();
            if (!id.isEmpty())
                target = rels.value(id).Target;
            const QString location = r.Attr(u"location"_qs);
            if (!location.isEmpty())
                target += u'#' + location;
            if (!target.isEmpty())
                pSheet.Links[{row, col}] = target;
        }
    }
    return r.Check(pError);
}

} // namespace

bool TXlsxWorkbookReader::ParseCellReference(QStringView pReference, quint32& pRow, quint16& pCol)
{
    qsizetype i = 0;
    quint32 col = 0;
    while (i < pReference.size() && pReference[i].isLetter() && pReference[i].unicode() < 128) {
        col = col * 26 + (pReference[i].toUpper().unicode() - 'A' + 1);
        if (col > TXlsxWorkbook::MaxColumns)
            return false;
        ++i;
    }
    while (i < pReference.size() && pReference[i] == u'$')
        ++i;
    bool ok = false;
    const quint32 row = pReference.mid(i).toUInt(&ok);
    if (col == 0 || !ok || row == 0 || row > TXlsxWorkbook::MaxRows || pReference.mid(i).startsWith(u'+'))
        return false;
    pRow = row - 1;
    pCol = static_cast<quint16>(col - 1);
    return true;
}

bool TXlsxWorkbookReader::Read(const QString& pFileName, TXlsxWorkbook& pWorkbook, QString& pError)
{
    TZipArchive zip(pFileName);
    if (!zip.IsOpen()) {
        pError = QStringLiteral("The file is not a workbook of the Excel 2007 format or cannot be opened.");
        return false;
    }
    const QStringList names = zip.Names();
    for (const TRefusedPart& refused : RefusedParts) {
        for (const QString& name : names) {
            if (name.startsWith(QLatin1StringView(refused.Prefix), Qt::CaseInsensitive)) {
                pError = QStringLiteral("The workbook holds %1, which this program cannot write back.")
                             .arg(QLatin1StringView(refused.Holds));
                return false;
            }
        }
    }
    QHash<QString, TRelationship> workbookRels;
    if (!ReadRelationships(zip, u"xl/_rels/workbook.xml.rels"_qs, workbookRels, pError))
        return false;
    QStringList strings;
    std::vector<int> xfFormats;
    if (!ReadSharedStrings(zip, strings, pError) || !ReadStyles(zip, pWorkbook, xfFormats, pError))
        return false;

    QByteArray data;
    const QString workbookPart = u"xl/workbook.xml"_qs;
    if (!zip.Read(workbookPart, data, pError))
        return false;
    struct TSheetEntry {
        QString Name, Part;
        bool Hidden;
    };
    std::vector<TSheetEntry> entries;
    {
        TPartReader r(data, workbookPart);
        while (r.Next()) {
            if (!r.isStartElement())
                continue;
            if (r.name() == u"sheet") {
                const QString id = r.attributes().value(RelationshipNs, QLatin1String("id")).toString();
                if (!workbookRels.contains(id)) {
                    pError = QStringLiteral("The sheet \"%1\" has no part.").arg(r.Attr(u"name"_qs));
                    return false;
                }
                entries.push_back({r.Attr(u"name"_qs), ResolvePart(u"xl"_qs, workbookRels.value(id).Target),
                                   !r.Attr(u"state"_qs).isEmpty() && r.Attr(u"state"_qs) != u"visible"});
            } else if (r.name() == u"definedName") {
                pError =
                    QStringLiteral("The workbook holds defined names, which this program cannot write back.");
                return false;
            } else if (r.name() == u"workbookPr" && r.BoolAttr(u"date1904"_qs, false)) {
                pError = QStringLiteral(
                    "The workbook counts dates from 1904, which this program cannot write back.");
                return false;
            } else if (r.name() == u"workbookView") {
                pWorkbook.ActiveSheet = r.Attr(u"activeTab"_qs).toInt();
            }
        }
        if (!r.Check(pError))
            return false;
    }
    if (entries.empty()) {
        pError = QStringLiteral("The workbook has no sheets.");
        return false;
    }
    for (const TSheetEntry& entry : entries) {
        TXlsxSheet* sheet = pWorkbook.AddSheet(entry.Name, static_cast<int>(pWorkbook.Sheets.size()));
        sheet->Hidden = entry.Hidden;
        if (!ReadSheet(zip, entry.Part, *sheet, strings, xfFormats, pError))
            return false;
    }
    if (zip.Contains(u"docProps/core.xml"_qs) && zip.Read(u"docProps/core.xml"_qs, data, pError)) {
        TPartReader r(data, u"docProps/core.xml"_qs);
        while (r.Next())
            if (r.isStartElement() && r.name() == u"creator")
                pWorkbook.Creator = r.readElementText();
    }
    pError.clear();
    return true;
}
