/*
 * Writes a tree as an HTML report in one of two forms: an expandable one, with a small table per
 * row and nested blocks that a script folds, or a static one in a single table. Both Export
 * methods prepare through the base class and hand their body to WriteReport, which puts the
 * document start before it and the closing tags after it. Their ExportElement methods write one
 * row and then let the base class go on with the children. BeginExport sets the append state and
 * the start level that the later steps rely on.
 */
#include "HTMLExport.h"

#include "BaseDataHM.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "DiskSpaceGlobalOptions.h"
#include "Exceptions.h"
#include "FileLinks.h"
#include "FileNames.h"
#include "FolderEnumerator.h"
#include "FormatSettings.h"
#include "OptionObjects.h"
#include "ReportHeader.h"
#include "XMLUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

// Written as the last bytes of a report and compared byte for byte when a later one is appended.
// If this text changes, reports that end in the old form are no longer recognised, and their
// closing tags stay in the middle of the file.
const QByteArray THTMLExport::ClosingTags = QByteArrayLiteral("</BODY></HTML>\r\n");

namespace {

// The class names and the onclick selectors have to match the markup that TDynamicHTMLExport
// writes, character for character. "leaf" blocks start hidden, which is why rows below the first
// level are folded when the report opens.
const char* BuiltInStyleSheet =
    "* { padding: 0; }\r\n"
    "body { margin: 0px auto; font-family: Arial, Helvetica; font-size: 11px; }\r\n"
    "h1,h2,h3 { text-align: center; }\r\n"
    "table { width: 100%; font-family: Arial Narrow, Calibri, Arial, Helvetica; position: relative; z-index: "
    "0; "
    "table-layout: fixed; }\r\n"
    "td, th { white-space: nowrap; padding-left: 1ex; padding-right: 1ex; background-color: white; "
    "overflow-x: "
    "hidden; position: relative; z-index: 1; }\r\n"
    "th { background-color: #C0C0C0; }\r\n"
    "table:hover tr td { background-color: #f0f0f0; }\r\n"
    "#container { margin: 1%; }\r\n"
    "#header { background-color: #CCCCCC; border-bottom: 1px solid #000; }\r\n"
    ".leaf { display: none; }\r\n"
    "span[onclick=\"toggleFolding(this)\"]:hover { cursor: pointer; }\r\n"
    "span[onclick=\"toggleFolding(this)\"] { font-family: Courier; }\r\n"
    ".first-col { text-align: left !important; position: relative; z-index: 0; overflow: hidden; }\r\n";

// From the clicked span, four parents up lead over the cell, the row and the tbody that browsers
// add to the table. The next element after that table is taken as the block to fold, so nothing
// may be written between a row's table and its "leaf" block. Without scripts, the noscript style
// shows all the blocks.
const char* FoldingScript = "<script>\r\n"
                            "function getNextSibling(element) {\r\n"
                            "  var next = element.nextSibling;\r\n"
                            "  while (next && next.nodeType != 1) next = next.nextSibling;\r\n"
                            "  return next;\r\n"
                            "}\r\n"
                            "function toggleFolding(e) {\r\n"
                            "  var table = e.parentNode.parentNode.parentNode.parentNode;\r\n"
                            "  var leaf = getNextSibling(table);\r\n"
                            "  if (!leaf) return;\r\n"
                            "  if (leaf.style.display == 'block') {\r\n"
                            "    leaf.style.display = 'none';\r\n"
                            "    e.innerHTML = '+&nbsp;';\r\n"
                            "  } else {\r\n"
                            "    leaf.style.display = 'block';\r\n"
                            "    e.innerHTML = '-&nbsp;';\r\n"
                            "  }\r\n"
                            "}\r\n"
                            "</script>\r\n"
                            "<noscript><style>.leaf { display: block; } td, th { white-space: normal; } "
                            ".first-col { width: 30%; }</style></noscript>\r\n";

// One level of indentation. In the expandable report it also fills the place of the toggle on rows
// without children.
const QString Nbsp5 = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");

int DirLevel(IHierarchicalElement* pElement)
{
    // The level comes as a floating-point value; rounding keeps 2.9999 from becoming 2.
    return static_cast<int>(std::lround(pElement->GetFormattedValue(vt_DirLevel, TSizeFormat::Default)));
}

QString AlignmentName(TColumnAlignment pAlignment)
{
    switch (pAlignment) {
    case TColumnAlignment::taRightJustify:
        return QStringLiteral("right");
    case TColumnAlignment::taCenter:
        return QStringLiteral("center");
    default:
        return QStringLiteral("left");
    }
}

} // namespace

// Makes text fit for element content and for quoted attribute values alike, as both kinds of
// quotes are replaced. Characters that XML does not allow are dealt with first. Each character is
// then looked at once, so the "&" of an added entity is not escaped again: a<b becomes a&lt;b.
QString THTMLExport::Escape(const QString& pText)
{
    QString text = TXMLUtils::ReplaceInvalidXmlChars(pText);
    QString result;
    result.reserve(text.size() + 16);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            result += QStringLiteral("&amp;");
            break;
        case '<':
            result += QStringLiteral("&lt;");
            break;
        case '>':
            result += QStringLiteral("&gt;");
            break;
        case '"':
            result += QStringLiteral("&quot;");
            break;
        case '\'':
            result += QStringLiteral("&#39;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

QString THTMLExport::FormatAsHyperLink(const QString& pPath, const QString& pCaption)
{
    // Both texts go into one arg call, which fills the places in a single pass. With two calls, a
    // "%20" in the encoded path could be taken for a place marker by the second one.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(Escape(TFileLinks::FileUrl(pPath)), Escape(pCaption));
}

int THTMLExport::ColumnWidth(TViewType pViewType) const
{
    return ExportColumns::Get().Column(pViewType).Media().GetItem(cmHTML).Width;
}

// Counted from the report's top folder: with a start level of 3, an element at level 5 has depth
// 2.
int THTMLExport::Depth(IHierarchicalElement* pElement) const
{
    return DirLevel(pElement) - fStartDirLevel;
}

// Decides whether the report starts a new document or continues an old one, and opens the stream
// through the base class. The old file's end is inspected before the stream is opened and cut off
// only afterwards.
bool THTMLExport::BeginExport(const QString& pFileName, IHierarchicalElement* pRootFolder)
{
    fFileName = pFileName;
    fAppending = false;
    fStartDirLevel = pRootFolder ? DirLevel(pRootFolder) : 0;
    // -1 means that nothing is cut off.
    qint64 cut = -1;
    QFileInfo info(pFileName);
    // A file of fewer than 5 bytes counts as new, and the report gets a full document head.
    if (MediaSettings().fAppendtoExistingFiles && info.isFile() && info.size() >= 5) {
        fAppending = true;
        QFile old(pFileName);
        // The closing tags take 16 bytes, so a file of 1000 bytes is compared from 984 on and cut
        // there if they match. If the file is shorter than the tags or ends otherwise, it is kept
        // whole and the new report follows its last byte.
        if (old.open(QIODevice::ReadOnly) && old.seek(info.size() - ClosingTags.size()) &&
            old.read(ClosingTags.size()) == ClosingTags)
            cut = info.size() - ClosingTags.size();
    }
    if (!TStreamExport::BeginExport(pFileName, pRootFolder))
        return false;
    // The old report's closing tags give way to the new report.
    if (cut >= 0) {
        try {
            // The stream is open by now, so a failure here has to end the export before it returns
            // false.
            fStream->Truncate(cut);
        } catch (const EOSError&) {
            ShowExportError(QStringLiteral("An error occurred while opening the file: ") + pFileName);
            EndExport(pRootFolder);
            return false;
        }
    }
    return true;
}

// A style sheet chosen by the user comes in one of three ways. An address with "://" is linked, a
// readable file is copied into the report so that the report does not depend on it, and an
// unreadable one is linked by its file URL.
void THTMLExport::WriteStyleBlock()
{
    const auto* options = TKOVDiskSpaceGlobalOptions::Instance();
    const QString userSheet = options ? options->fHTMLStyleSheet : QString();
    if (!userSheet.isEmpty()) {
        QFile file(userSheet);
        if (userSheet.contains(QStringLiteral("://"))) {
            fStream->WriteLine(QStringLiteral("<link rel=\"stylesheet\" href=\"%1\" type=\"text/css\">")
                                   .arg(Escape(userSheet)));
        } else if (file.open(QIODevice::ReadOnly)) {
            // The sheet's text cannot end the style element early.
            QString css = QString::fromUtf8(file.readAll());
            css.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
            fStream->Write(QStringLiteral("<style>\r\n") + css + QStringLiteral("\r\n</style>\r\n"));
        } else {
            fStream->WriteLine(QStringLiteral("<link rel=\"stylesheet\" href=\"%1\" type=\"text/css\">")
                                   .arg(Escape(TFileLinks::FileUrl(userSheet))));
        }
    }
    fStream->Write(QStringLiteral("<style>\r\n") + QString::fromLatin1(BuiltInStyleSheet) +
                   QStringLiteral("</style>\r\n"));
    fStream->Write(QString::fromLatin1(FoldingScript));
}

void THTMLExport::WriteDocumentStart(IHierarchicalElement* pRootFolder, const QStringList* pAdditionalFiles)
{
    // An appended report lies inside the body of the old one and uses its head, styles and script;
    // only a rule separates the two.
    if (!fAppending) {
        fStream->WriteLine(QStringLiteral("<!DOCTYPE HTML>"));
        fStream->WriteLine(QStringLiteral("<HTML>\r\n<HEAD>\r\n<TITLE>") +
                           Escape(QCoreApplication::applicationName() + QStringLiteral(" Report, ") +
                                  FileNames::ForDisplay(pRootFolder->GetFullPath())) +
                           QStringLiteral("</TITLE>"));
        fStream->WriteLine(
            QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"));
        WriteStyleBlock();
        fStream->WriteLine(QStringLiteral("</HEAD>\r\n<BODY>"));
    } else {
        fStream->WriteLine(QStringLiteral("<HR>"));
    }
    if (MediaSettings().fIncludeHeader) {
        fStream->WriteLine(QStringLiteral("<h1 align=\"center\">") + Escape(TReportHeader::TitleLine()) +
                           QStringLiteral("</h1>"));
        fStream->WriteLine(QStringLiteral("<h1 align=\"center\">") +
                           Escape(TReportHeader::RootTitle(pRootFolder)) + QStringLiteral("</h1>"));
        // The blanks are replaced after the escaping. The other way round, the "&" of each
        // "&nbsp;" would be escaped and show up as text.
        fStream->WriteLine(
            QStringLiteral("<h3>") +
            Escape(TReportHeader::DriveInformation(pRootFolder)).replace(u' ', QStringLiteral("&nbsp;")) +
            QStringLiteral("</h3>"));
    }
    if (pAdditionalFiles) {
        const QString reportFolder = QFileInfo(fFileName).absolutePath();
        // An image next to the report is named without its folder, so the two can be moved
        // together; "my pie.png" becomes "my%20pie.png". Images elsewhere get a full file URL.
        for (const QString& image : *pAdditionalFiles) {
            const QFileInfo info(image);
            const QString source = info.absolutePath() == reportFolder
                                       ? QString::fromLatin1(QUrl::toPercentEncoding(info.fileName()))
                                       : TFileLinks::FileUrl(info.absoluteFilePath());
            fStream->WriteLine(
                QStringLiteral("<p align=\"center\"><img src=\"%1\"></p>").arg(Escape(source)));
        }
    }
}

// The caller has already opened the row and its first cell, with whatever indentation it needs.
// This method fills that cell, adds the others and closes the last one; closing the row is left to
// the caller.
void THTMLExport::WriteRowCells(IHierarchicalElement* pElement)
{
    const THyperLinkExportType links = MediaSettings().fUseHyperLinks;
    TViewTypeColumns& columns = ExportColumns::Get();
    bool first = true;
    QString line;
    for (TViewType viewType : ExportViewTypes()) {
        // From the second column on, this closes the cell before and opens the next, so the first
        // cell keeps the attributes its caller gave it.
        if (!first)
            line += QStringLiteral("</td><td  align=\"%1\" width=\"%2\">")
                        .arg(AlignmentName(columns.Column(viewType).Alignment()))
                        .arg(ColumnWidth(viewType));
        first = false;
        const QString value = ColumnText(pElement, viewType);
        if (links != hetNotClickable &&
            (viewType == vt_Name || viewType == vt_FullPath || viewType == vt_PathWithoutName)) {
            IHierarchicalElement* target = pElement;
            // A file collection links to the path of its parent, while the caption stays its own
            // value.
            if (pElement->GetHierarchicalObjectType() == htFileCollection && pElement->GetParentElement())
                target = pElement->GetParentElement();
            line += FormatAsHyperLink(target->GetFullPath(), value);
        } else {
            line += Escape(value);
        }
    }
    fStream->WriteLine(line + QStringLiteral("</td>"));
}

// Gives true only when the report is complete and its stream is closed. A cancelled walk gives
// false without a message, and a write error gives false after one. EndExport runs on each of
// these ways out, and before any other exception is passed on.
bool THTMLExport::WriteReport(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                              const QStringList* pAdditionalFiles, const std::function<void()>& pWriteBody)
{
    bool result = false;
    try {
        WriteDocumentStart(pRootFolder, pAdditionalFiles);
        pWriteBody();
        // A cancelled walk left the report unfinished: it never replaces
        // the target.
        if (!IsCancelled()) {
            // Nothing may be written after these tags, as BeginExport looks for them at the very
            // end of the file.
            fStream->Write(QString::fromLatin1(ClosingTags));
            // Closed inside the try block, so that a write error that shows only on closing is
            // reported too and the result stays false.
            CloseStream();
            result = true;
        }
    } catch (const EOSError& e) {
        ShowExportError(QStringLiteral("An error occurred while saving file \"%1\".").arg(pFilePath) +
                        QStringLiteral("\r\n") + e.Message());
    } catch (...) {
        EndExport(pRootFolder);
        throw;
    }
    EndExport(pRootFolder);
    return result;
}

// ---- expandable report ----

bool TDynamicHTMLExport::Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                                const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                                IKovProgressControl* pProgress)
{
    // The body is written only after the base class has prepared the export; until then there is
    // no stream to rely on.
    if (!THTMLExport::Export(pRootFolder, pFilePath, pRecursionLevel, pAdditionalFiles, pProgress))
        return false;
    return WriteReport(pRootFolder, pFilePath, pAdditionalFiles, [&] {
        fStream->WriteLine(QStringLiteral("<div id=\"container\">"));
        // The headings form a table of their own, as does each row. The columns line up only
        // because both use the same widths, including the 60 added to the first: a width of 200
        // gives 260 here and in ExportElement.
        QString header = QStringLiteral("<table><tr id=\"header\">");
        bool first = true;
        for (TViewType viewType : ExportViewTypes()) {
            header += first ? QStringLiteral("<th class=\"first-col\"") : QStringLiteral("</th><th");
            header += QStringLiteral(" width=\"%1\">").arg(ColumnWidth(viewType) + (first ? 60 : 0));
            header += Escape(ExportColumns::Get().Column(viewType).Header());
            first = false;
        }
        fStream->WriteLine(header + QStringLiteral("</th></tr></table>"));
        ExportElement(pRootFolder);
        fStream->WriteLine(QStringLiteral("</div>\r\n"));
    });
}

// Writes the element's row as a table and its children after it, inside a block that can be
// folded. The nesting of these blocks mirrors the tree, so closing a parent hides everything below
// it.
bool TDynamicHTMLExport::ExportElement(IHierarchicalElement* pElement)
{
    if (IsCancelled())
        return false;
    // Limited to the level of the report: a folder whose children are left out must not get a
    // toggle, as no block would follow it.
    const bool hasChildren = HasChildWithinLevel(pElement);
    const int depth = Depth(pElement);
    // A type that is not included gets no row, but its children are still visited below.
    if (MediaSettings().fIncludedObjectTypes.Contains(pElement->GetHierarchicalObjectType())) {
        const QList<TViewType> viewTypes = ExportViewTypes();
        const int width = viewTypes.isEmpty() ? 60 : ColumnWidth(viewTypes.first()) + 60;
        fStream->WriteLine(QStringLiteral("<table>"));
        QString start = QStringLiteral("<tr><td class=\"first-col\" width=\"%1\">").arg(width);
        // At depth 2 the name stands after ten blanks and then either the toggle or five more, so
        // names of one level line up.
        for (int i = 0; i < depth; ++i)
            start += Nbsp5;
        // The top row has neither toggle nor block, which keeps its direct children in view.
        if (depth > 0)
            start +=
                hasChildren ? QStringLiteral("<span onclick=\"toggleFolding(this)\">+&nbsp;</span>") : Nbsp5;
        fStream->Write(start);
        WriteRowCells(pElement);
        fStream->WriteLine(QStringLiteral("</tr></table>"));
    }
    // The same condition as for the toggle above; the two have to change together, or a toggle
    // would fold the wrong block.
    const bool fold = hasChildren && depth > 0;
    if (fold)
        fStream->WriteLine(QStringLiteral("<div class=\"leaf\">"));
    // The base class goes on to the children, whose tables land inside the block just opened. The
    // block is closed before the result is passed on, also when the walk was cancelled.
    const bool visited = THTMLExport::ExportElement(pElement);
    if (fold)
        fStream->WriteLine(QStringLiteral("</div>"));
    return visited;
}

// ---- static report ----

bool TStaticHTMLExport::Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                               const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                               IKovProgressControl* pProgress)
{
    if (!THTMLExport::Export(pRootFolder, pFilePath, pRecursionLevel, pAdditionalFiles, pProgress))
        return false;
    return WriteReport(pRootFolder, pFilePath, pAdditionalFiles, [&] {
        QStringList headers;
        // Short headings are filled up with blanks to 15 characters, so "Size" gets 11 of them;
        // longer ones are not cut. Padding comes before escaping, so entities do not count towards
        // the length.
        for (TViewType viewType : ExportViewTypes())
            headers << Escape(ExportColumns::Get().Column(viewType).Header().leftJustified(15, u' '));
        fStream->WriteLine(
            QStringLiteral("<table border=\"1\" cellpadding=\"1\" cellspacing=\"0\"><tr><th>") +
            headers.join(QStringLiteral("</th><th>")) + QStringLiteral("</th></tr>"));
        // Writes the rows of the whole tree between the heading row and the closing tag of the one
        // table.
        ExportElement(pRootFolder);
        fStream->WriteLine(QStringLiteral("</TABLE>"));
    });
}

// Rows follow one another in tree order within one table, so only the indentation shows the level:
// at depth 2 the first cell starts with ten blanks.
bool TStaticHTMLExport::ExportElement(IHierarchicalElement* pElement)
{
    if (IsCancelled())
        return false;
    if (MediaSettings().fIncludedObjectTypes.Contains(pElement->GetHierarchicalObjectType())) {
        fStream->Write(QStringLiteral("<tr><td>") + Nbsp5.repeated(std::max(0, Depth(pElement))));
        WriteRowCells(pElement);
        fStream->WriteLine(QStringLiteral("</tr>"));
    }
    // Reached for types without a row too, so included elements below them still appear.
    return THTMLExport::ExportElement(pElement);
}
