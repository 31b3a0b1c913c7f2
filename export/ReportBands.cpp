/*
 * Lays out bands of named objects on pages and paints the pages through a painter or into a PDF.
 * BeginBuild opens the first page, ShowBand adds bands below a running cursor and breaks pages,
 * and EndBuild adds the footers once the page count is known; painting only reads the placed
 * pages. Placing a band copies its visible objects, so one band can be refilled and shown again
 * for the next row. Positions stay in report units until painting scales them to the device.
 */
#include "ReportBands.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <utility>

TReportBand::TReportBand(const QString& pName, TReportBandKind pKind, double pHeight)
    : Height(pHeight), fName(pName), fKind(pKind)
{
}

TReportObject& TReportBand::Add(const TReportObject& pObject)
{
    // The first object of a name keeps the index entry, so Find does not return a later duplicate.
    // The index holds positions, not pointers, because the vector may move its objects as it
    // grows; for the same reason a returned reference holds only until the next Add.
    if (!fIndex.contains(pObject.Name))
        fIndex.insert(pObject.Name, fObjects.size());
    fObjects.push_back(pObject);
    return fObjects.back();
}

TReportObject* TReportBand::Find(const QString& pName)
{
    const auto it = fIndex.constFind(pName);
    return it == fIndex.constEnd() ? nullptr : &fObjects[*it];
}

const TReportObject* TReportBand::Find(const QString& pName) const
{
    const auto it = fIndex.constFind(pName);
    return it == fIndex.constEnd() ? nullptr : &fObjects[*it];
}

double TReportPage::ContentWidth() const
{
    // On the default A4 page this is 793.7 - 37.8 - 37.8, about 718 units; the lower limit keeps
    // the result positive even when the margins exceed the width.
    return std::max(96.0, Width - Left - Right);
}

TReportPage TReportPage::Turned(bool pLandscape) const
{
    TReportPage page = *this;
    // Only the two sizes are swapped; the four margins keep their sides on the turned page.
    if (page.Landscape() != pLandscape)
        std::swap(page.Width, page.Height);
    return page;
}

TBandReport::TBandReport(const QString& pName, const TReportPage& pPage) : fName(pName), fPage(pPage) {}

TReportBand& TBandReport::AddBand(const QString& pName, TReportBandKind pKind, double pHeight)
{
    // Bands are held by pointer, so a reference returned here stays valid when further bands are
    // added.
    fBands.push_back(std::make_unique<TReportBand>(pName, pKind, pHeight));
    return *fBands.back();
}

TReportBand* TBandReport::FindBand(const QString& pName)
{
    for (auto& band : fBands)
        if (band->Name() == pName)
            return band.get();
    return nullptr;
}

TReportObject* TBandReport::FindObject(const QString& pName)
{
    for (auto& band : fBands)
        if (TReportObject* object = band->Find(pName))
            return object;
    return nullptr;
}

const TReportObject* TBandReport::FindObject(const QString& pName) const
{
    for (const auto& band : fBands)
        if (const TReportObject* object = std::as_const(*band).Find(pName))
            return object;
    return nullptr;
}

double TBandReport::FooterHeight() const
{
    double height = 0;
    for (const auto& band : fBands)
        if (band->Kind() == TReportBandKind::bkPageFooter && band->Visible)
            height += band->Height;
    return height;
}

void TBandReport::PlaceBand(TReportBand& pBand, double pTop)
{
    TPlacedBand placed;
    placed.Top = pTop;
    for (const TReportObject& object : pBand.Objects())
        if (object.Visible)
            placed.Objects.push_back(object);
    fPages.back().push_back(std::move(placed));
    // Kept for ShowBandOverLast; moving the cursor is left to the callers.
    fLastTop = pTop;
}

void TBandReport::PlaceBands(TReportBandKind pKind)
{
    for (auto& band : fBands)
        if (band->Kind() == pKind && band->Visible) {
            PlaceBand(*band, fCursor);
            fCursor += band->Height;
        }
}

// Title and header bands are copied at this moment, so their texts must be filled in before the
// page opens; a later change to the header shows from the next page on.
void TBandReport::StartPage(bool pFirst)
{
    fPages.emplace_back();
    fCursor = fPage.Top;
    if (pFirst)
        PlaceBands(TReportBandKind::bkReportTitle);
    PlaceBands(TReportBandKind::bkPageHeader);
}

void TBandReport::BeginBuild()
{
    fPages.clear();
    StartPage(true);
}

void TBandReport::NewPage()
{
    if (fPages.empty())
        BeginBuild();
    else
        StartPage(false);
}

double TBandReport::FreeSpace() const
{
    // Footer room is held back while rows are placed, although the footers come only in EndBuild,
    // so their heights and visibility must not change during a build. The result is negative once
    // a too tall band has passed the limit.
    return fPage.Height - fPage.Bottom - FooterHeight() - fCursor;
}

void TBandReport::ShowBand(TReportBand& pBand)
{
    if (fPages.empty())
        BeginBuild();
    if (!pBand.Visible)
        return;
    // A band taller than a whole page is cut at its end, not repeated.
    if (pBand.Height > FreeSpace() && fCursor > fPage.Top + 1)
        NewPage();
    PlaceBand(pBand, fCursor);
    fCursor += pBand.Height;
}

void TBandReport::ShowBandOverLast(TReportBand& pBand)
{
    if (fPages.empty() || fPages.back().empty() || !pBand.Visible)
        return;
    // The cursor stays where it is, so the next ShowBand continues below the band underneath,
    // whatever the height of this one.
    PlaceBand(pBand, fLastTop);
}

// Call it once per build, after the last band: a second run would add another set of footers to
// the pages.
void TBandReport::EndBuild()
{
    const int total = PageCount();
    // With A4 (1122.5 high), a bottom margin of 37.8 and footers of 20 units in total, the first
    // footer starts at 1064.7.
    const double top = fPage.Height - fPage.Bottom - FooterHeight();
    for (int page = 0; page < total; ++page) {
        double cursor = top;
        for (auto& band : fBands) {
            if (band->Kind() != TReportBandKind::bkPageFooter || !band->Visible)
                continue;
            TPlacedBand placed;
            placed.Top = cursor;
            // Copied by value, so the band keeps its placeholders for the next page and the next
            // build.
            for (TReportObject object : band->Objects()) {
                if (!object.Visible)
                    continue;
                object.Text.replace(QLatin1String("[Page#]"), QString::number(page + 1));
                object.Text.replace(QLatin1String("[TotalPages#]"), QString::number(total));
                placed.Objects.push_back(std::move(object));
            }
            fPages[page].push_back(std::move(placed));
            cursor += band->Height;
        }
    }
}

QFont TBandReport::MemoFont(const TReportObject& pMemo)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text in report units; the painter's scale enlarges it in Paint.
    font.setPixelSize(pMemo.FontPixels);
    font.setBold(pMemo.Bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Breaks the text with the font and padding used for painting, so the line count matches what is
// drawn: a memo 100 wide breaks at 96.
QStringList TBandReport::WrappedLines(const TReportObject& pMemo)
{
    const QString text = pMemo.Text;
    const double width = std::max(1.0, pMemo.Width - 2 * TextPadding);
    QTextLayout layout(text, MemoFont(pMemo));
    QTextOption option;
    // A file name or path has no blanks to break at: it breaks anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

namespace {

void PaintObject(QPainter& pPainter, const TReportObject& pObject, double pTop)
{
    const QRectF box(pObject.Left, pTop + pObject.Top, pObject.Width, pObject.Height);
    switch (pObject.Kind) {
    case TReportObject::okLine:
        pPainter.setPen(QPen(pObject.Color, 0.75));
        // The box's diagonal: zero height gives a horizontal line, zero width a vertical one.
        pPainter.drawLine(box.topLeft(), box.bottomRight());
        break;
    case TReportObject::okTriangle: {
        QPainterPath path;
        if (pObject.PointsDown) {
            path.moveTo(box.topLeft());
            path.lineTo(box.topRight());
            path.lineTo(box.center().x(), box.bottom());
        } else {
            path.moveTo(box.bottomLeft());
            path.lineTo(box.bottomRight());
            path.lineTo(box.center().x(), box.top());
        }
        path.closeSubpath();
        pPainter.fillPath(path, pObject.Color);
        break;
    }
    case TReportObject::okMemo: {
        const QFont font = TBandReport::MemoFont(pObject);
        pPainter.setFont(font);
        pPainter.setPen(pObject.Color);
        // Text keeps a small padding inside its box, so that neighbouring
        // columns never touch.
        QRectF area = box.adjusted(TBandReport::TextPadding, 0, -TBandReport::TextPadding, 0);
        // AutoWidth wins over WordWrap: a box that grows with its text needs no further lines.
        if (pObject.WordWrap && !pObject.AutoWidth) {
            const QStringList lines = TBandReport::WrappedLines(pObject);
            // The lines share the box height evenly: 3 lines in a box 42 high get 14 each, so
            // Height must suit the number of lines or they crowd together.
            const double pitch = box.height() / double(lines.size());
            pPainter.save();
            pPainter.setClipRect(area.adjusted(0, -1, 1, 1));
            for (qsizetype i = 0; i < lines.size(); ++i)
                pPainter.drawText(QRectF(area.left(), area.top() + double(i) * pitch, area.width(), pitch),
                                  int(pObject.Alignment) | Qt::TextDontClip, lines[i]);
            pPainter.restore();
            break;
        }
        if (pObject.AutoWidth)
            area.setWidth(std::max(box.width(), QFontMetricsF(font).horizontalAdvance(pObject.Text) + 2));
        // One line per memo; what does not fit ends in an ellipsis at the
        // memo's edge, so that a reader sees that it was shortened.
        QString text = pObject.Text;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // A text with line breaks of its own is not elided; the clip rectangle cuts what goes
        // beyond the box.
        if (!text.contains(u'\n'))
            text = QFontMetricsF(font).elidedText(text, Qt::ElideRight, area.width());
        pPainter.save();
        pPainter.setClipRect(area.adjusted(0, -1, 1, 1));
        pPainter.drawText(area, int(pObject.Alignment) | Qt::TextDontClip, text);
        pPainter.restore();
        break;
    }
    }
}

} // namespace

bool TBandReport::Paint(QPainter& pPainter, const std::function<bool()>& pNewPage) const
{
    // An inch is 96 units, so a device with 1200 dots per inch gets a scale of 12.5.
    const double scale = pPainter.device()->logicalDpiX() / 96.0;
    for (size_t page = 0; page < fPages.size(); ++page) {
        if (page > 0 && !pNewPage())
            return false;
        pPainter.save();
        pPainter.scale(scale, pPainter.device()->logicalDpiY() / 96.0);
        // Only the left margin is shifted here; the top margin is already in each band's Top,
        // because the cursor starts there.
        pPainter.translate(fPage.Left, 0);
        for (const TPlacedBand& band : fPages[page])
            for (const TReportObject& object : band.Objects)
                PaintObject(pPainter, object, band.Top);
        pPainter.restore();
    }
    return true;
}

bool TBandReport::WritePDF(QIODevice& pDevice, const QString& pTitle,
                           const std::function<bool()>& pNextPage) const
{
    QPdfWriter writer(&pDevice);
    writer.setTitle(pTitle);
    writer.setCreator(QCoreApplication::applicationName());
    // Report units are 1/96 inch, points 1/72.
    const QSizeF portrait(std::min(fPage.Width, fPage.Height) * 72 / 96, std::max(fPage.Width, fPage.Height) * 72 / 96);
    writer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                                     fPage.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // pNextPage is asked before newPage, so a stop adds no empty page.
    const bool painted =
        Paint(painter, [&writer, &pNextPage] { return (!pNextPage || pNextPage()) && writer.newPage(); });
    // The end call stands first so that the document is closed even when painting stopped early.
    return painter.end() && painted;
}
