#pragma once

// Workbooks and HTML documents as outside programs see them: openpyxl,
// xlrd, html5lib and the office suite's converter, through PythonReaders.
#include "PythonReaders.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonObject>
#include <QSize>
#include <QProcess>
#include <QTemporaryDir>

namespace OfficeReaders {

// Every sheet of a workbook by name: "cells" (ref, value, type, kind ("s"
// text, "n" number, "f" formula, "d" date), format,
// link, bold, italic, color), "levels" and "hidden" of rows by row number,
// "widths" of columns by letter.
inline QJsonObject XlsxSheets(const QString& pFile)
{
    static const char* script = R"PY(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {}
for ws in wb.worksheets:
    cells = []
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            v = c.value
            if isinstance(v, (datetime.datetime, datetime.date)):
                v = v.isoformat()
            cells.append({"ref": c.coordinate, "value": v, "type": type(c.value).__name__, "kind": c.data_type,
                          "format": c.number_format, "link": c.hyperlink.target if c.hyperlink else None,
                          "bold": bool(c.font.b), "italic": bool(c.font.i),
                          "color": c.font.color.rgb if c.font.color is not None and isinstance(c.font.color.rgb, str) else None})
    levels = {str(k): d.outlineLevel for k, d in ws.row_dimensions.items() if d.outlineLevel}
    hidden = {str(k): True for k, d in ws.row_dimensions.items() if d.hidden}
    widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
    out[ws.title] = {"cells": cells, "levels": levels, "hidden": hidden, "widths": widths}
json.dump(out, sys.stdout)
)PY";
    return QJsonDocument::fromJson(PythonReaders::Run(script, {pFile})).object();
}

// Every sheet of a workbook in order: "name", "images" (each with "col"
// and "row" of the cell it starts at and "data", its bytes in base64) and
// "cells", the count of cells holding a value.
inline QJsonArray XlsxSheetImages(const QString& pFile, QString* pError = nullptr)
{
    static const char* script = R"PY(
import base64, json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    images = [{"col": im.anchor._from.col, "row": im.anchor._from.row,
               "data": base64.b64encode(im._data()).decode()} for im in ws._images]
    cells = sum(1 for row in ws.iter_rows() for c in row if c.value is not None)
    out.append({"name": ws.title, "images": images, "cells": cells})
json.dump(out, sys.stdout)
)PY";
    return QJsonDocument::fromJson(PythonReaders::Run(script, {pFile}, pError)).array();
}

// The format and size an image reader finds in a picture of
// XlsxSheetImages.
inline std::pair<QByteArray, QSize> PictureFormatAndSize(const QJsonValue& pPicture)
{
    QByteArray data = QByteArray::fromBase64(pPicture["data"].toString().toLatin1());
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    return {format, reader.read().size()};
}

// A workbook made by openpyxl: "plain" (a number format, a formula, a
// link, a bold cell on the sheet "Data"), "chart", "merged", "comment",
// "linkednumber" (a link on a number).
inline bool MakeWorkbook(const QString& pFile, const QString& pKind)
{
    static const char* script = R"PY(
import sys, openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = 1.25
ws["A1"].number_format = "0.000"
ws["A2"] = 2
ws["A3"] = "=SUM(A1:A2)"
ws["B1"] = "site"
ws["B1"].hyperlink = "https://example.org/page?q=1"
ws["B2"] = "bold"
ws["B2"].font = Font(bold=True)
kind = sys.argv[2]
if kind == "chart":
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=1, min_row=1, max_row=2))
    ws.add_chart(chart, "D2")
elif kind == "merged":
    ws.merge_cells("C1:C2")
elif kind == "linkednumber":
    ws["A2"].hyperlink = "https://example.org/two"
elif kind == "comment":
    ws["A2"].comment = Comment("note", "someone")
wb.save(sys.argv[1])
)PY";
    QString error;
    PythonReaders::Run(script, {pFile, pKind}, &error);
    return error.isEmpty() && QFile::exists(pFile);
}

// The text content of the document's elements as html5lib parses it:
// "title", "rows" (of every table row in document order: "cells", the cell
// texts, and "href", its first link), "hrefs", "imgs", the counts of
// "bodies", "heads" and "hrs", and of the parse "errors".
inline QJsonObject HtmlDocument(const QString& pFile)
{
    static const char* script = R"PY(
import json, sys, html5lib
with open(sys.argv[1], 'rb') as f:
    parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
    doc = parser.parse(f.read(), transport_encoding='utf-8')
def text(e):
    return ''.join(e.itertext())
rows = []
for tr in doc.iter('tr'):
    links = [a.get('href') for a in tr.iter('a')]
    rows.append({"cells": [text(c) for c in tr if c.tag in ('td', 'th')], "href": links[0] if links else None})
out = {"title": ''.join(text(t) for t in doc.iter('title')),
       "rows": rows,
       "hrefs": [a.get('href') for a in doc.iter('a')],
       "imgs": [i.get('src') for i in doc.iter('img')],
       "bodies": len(list(doc.iter('body'))),
       "heads": len(list(doc.iter('head'))),
       "hrs": len(list(doc.iter('hr'))),
       "errors": len(parser.errors)}
json.dump(out, sys.stdout)
)PY";
    return QJsonDocument::fromJson(PythonReaders::Run(script, {pFile})).object();
}

// A workbook (or a document the spreadsheet imports with the input filter)
// converted by the office suite (headless) into pOutDir in the format (a
// file extension with an optional filter, as "--convert-to" takes it); the
// converted file's path, or empty when the suite is missing or fails.
inline QString OfficeConvert(const QString& pFile, const QString& pFormat, const QString& pOutDir,
                             const QString& pInputFilter = QString())
{
    QTemporaryDir profile;
    QProcess office;
    QStringList arguments{"-env:UserInstallation=file://" + profile.path(),
                          "--headless",
                          "--convert-to",
                          pFormat,
                          "--outdir",
                          pOutDir,
                          pFile};
    if (!pInputFilter.isEmpty())
        arguments << "--infilter=" + pInputFilter;
    office.start("soffice", arguments);
    if (!office.waitForFinished(180000) || office.exitCode() != 0)
        return QString();
    const QString converted =
        pOutDir + "/" + QFileInfo(pFile).completeBaseName() + "." + pFormat.section(u':', 0, 0);
    return QFile::exists(converted) ? converted : QString();
}

// The first sheet of a workbook (or a document the spreadsheet imports
// with the input filter) converted to CSV by the office suite (headless);
// its rows, or none when the suite is missing or fails.
inline QList<QStringList> OfficeCsvRows(const QString& pFile, const QString& pInputFilter = QString())
{
    QTemporaryDir out;
    const QString csv =
        OfficeConvert(pFile, "csv:Text - txt - csv (StarCalc):44,34,76", out.path(), pInputFilter);
    if (csv.isEmpty())
        return {};
    return PythonReaders::CsvRows(csv, ",");
}

// Every sheet of an Excel 97 workbook as xlrd reads it, in the shape of
// XlsxSheets: "cells" (ref, value, kind ("s" text, "n" number, "d" date,
// "b" boolean), format, link, bold, italic, color), "levels" and "hidden"
// of rows by row number, "widths" of columns by letter; and "order", the
// sheets' names in the workbook's order.
inline QJsonObject XlsSheets(const QString& pFile)
{
    static const char* script = R"PY(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
kinds = {xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_NUMBER: "n", xlrd.XL_CELL_DATE: "d", xlrd.XL_CELL_BOOLEAN: "b"}
out = {"order": [s.name for s in book.sheets()]}
for sh in book.sheets():
    cells = []
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            link = sh.hyperlink_map.get((r, c))
            rgb = book.colour_map.get(font.colour_index)
            cells.append({"ref": xlrd.cellname(r, c), "value": cell.value, "kind": kinds.get(cell.ctype, "?"),
                          "format": book.format_map[xf.format_key].format_str,
                          "link": link.url_or_path if link else None,
                          "bold": font.weight >= 700, "italic": bool(font.italic),
                          "color": "%02X%02X%02X" % rgb if rgb else None})
    levels = {str(r + 1): i.outline_level for r, i in sh.rowinfo_map.items() if i.outline_level}
    hidden = {str(r + 1): True for r, i in sh.rowinfo_map.items() if i.hidden}
    widths = {xlrd.colname(c): i.width / 256 for c, i in sh.colinfo_map.items()}
    out[sh.name] = {"cells": cells, "levels": levels, "hidden": hidden, "widths": widths}
json.dump(out, sys.stdout)
)PY";
    return QJsonDocument::fromJson(PythonReaders::Run(script, {pFile})).object();
}

// The rows of the tables of an RTF document: the text of each cell with
// its escapes, "\\uN?" characters, tabs and line breaks decoded.
inline QList<QStringList> RtfTableRows(const QString& pFile)
{
    static const char* script = R"PY(
import json, re, sys
data = open(sys.argv[1], 'rb').read().decode('ascii')
rows, cells, units = [], [], []
token = re.compile(r"\\u(-?\d+)\??|\\([a-z]+)(-?\d+)? ?|\\([\\{}])|[{}]|([^\\{}\r\n]+)|[\r\n]")
for m in token.finditer(data):
    if m.group(1) is not None:
        units.append(int(m.group(1)) & 0xFFFF)
    elif m.group(2) is not None:
        word = m.group(2)
        if word == 'cell':
            cells.append(b''.join(u.to_bytes(2, 'little') for u in units).decode('utf-16-le', 'replace'))
            units = []
        elif word == 'row':
            rows.append(cells)
            cells = []
        elif word == 'tab':
            units.append(9)
        elif word == 'line':
            units.append(10)
        elif word in ('pard', 'trowd'):
            units = []
    elif m.group(4) is not None:
        units.append(ord(m.group(4)))
    elif m.group(5) is not None:
        units.extend(ord(c) for c in m.group(5))
json.dump(rows, sys.stdout)
)PY";
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(PythonReaders::Run(script, {pFile})).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

} // namespace OfficeReaders
