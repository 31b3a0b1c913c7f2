#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QIODevice;

// The printed reports are built from bands of named objects, laid out in
// report units of 1/96 inch on A4 paper. Code fills the objects (texts,
// positions, visibility) and shows bands one after the other; the report
// breaks pages, repeats the page header and footer on every page and paints
// the pages on any paged device.

// A text box or a straight line of a band; positions relative to the band.
struct TReportObject {
    enum TKind { okMemo, okLine, okTriangle };
    QString Name;
    TKind Kind = okMemo;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    bool Visible = true;
    // Memo: its text, alignment, font.
    QString Text;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Memo: the width grows with its text.
    bool AutoWidth = false;
    // Memo: a text wider than the memo goes on over further lines (broken
    // between words where it can, else anywhere), each Height / lines
    // high, instead of ending in an ellipsis.
    bool WordWrap = false;
    // Font size in report units (pixels at 96 dots per inch).
    int FontPixels = 11;
    bool Bold = false;
    QColor Color = Qt::black;
    // Triangle: pointing down (a descending sort) or up.
    bool PointsDown = false;
};

enum class TReportBandKind { bkReportTitle, bkPageHeader, bkMasterData, bkPageFooter };

class TReportBand {
public:
    TReportBand(const QString& pName, TReportBandKind pKind, double pHeight);

    const QString& Name() const { return fName; }
    TReportBandKind Kind() const { return fKind; }
    double Height = 0;
    bool Visible = true;

    TReportObject& Add(const TReportObject& pObject);
    // None when the band holds no object of that name.
    TReportObject* Find(const QString& pName);
    const TReportObject* Find(const QString& pName) const;
    const std::vector<TReportObject>& Objects() const { return fObjects; }

private:
    QString fName;
    TReportBandKind fKind;
    std::vector<TReportObject> fObjects;
    // Rows are filled by name many times a row: the names' positions.
    QHash<QString, size_t> fIndex;
};

// A band as it was shown: its objects at that moment, at a place on a page.
struct TPlacedBand {
    double Top = 0;
    std::vector<TReportObject> Objects;
};

// The paper a report is laid out on, in report units: its size in the
// orientation it is printed in, and the margins kept free.
struct TReportPage {
    double Width = 210.0 / 25.4 * 96;
    double Height = 297.0 / 25.4 * 96;
    double Left = 10.0 / 25.4 * 96;
    double Top = 10.0 / 25.4 * 96;
    double Right = 10.0 / 25.4 * 96;
    double Bottom = 10.0 / 25.4 * 96;
    // The width between the side margins (never below an inch).
    double ContentWidth() const;
    bool Landscape() const { return Width > Height; }
    // The same paper and margins, turned to the orientation asked for.
    TReportPage Turned(bool pLandscape) const;
};

class TBandReport {
public:
    // On A4 portrait with 10 mm margins unless a page is given.
    explicit TBandReport(const QString& pName, const TReportPage& pPage = TReportPage());

    const QString& Name() const { return fName; }
    const TReportPage& Page() const { return fPage; }
    // The default paper in report units (A4) and its margins.
    static constexpr double PageWidth = 210.0 / 25.4 * 96;
    static constexpr double PageHeight = 297.0 / 25.4 * 96;
    static constexpr double Margin = 10.0 / 25.4 * 96;
    // The width between the margins.
    static constexpr double PrintableWidth = PageWidth - 2 * Margin;
    // Space between a memo's edges and its text.
    static constexpr double TextPadding = 2;
    // The font a memo's text is measured and painted in. Letters are never
    // joined into ligatures: text copied from the report (a path, a name)
    // is the text that was printed.
    static QFont MemoFont(const TReportObject& pMemo);
    // The lines a wrapping memo's text takes within its width (one line
    // for an empty text).
    static QStringList WrappedLines(const TReportObject& pMemo);

    TReportBand& AddBand(const QString& pName, TReportBandKind pKind, double pHeight);
    TReportBand* FindBand(const QString& pName);
    // The object of that name in any band; none when no band holds it.
    TReportObject* FindObject(const QString& pName);
    const TReportObject* FindObject(const QString& pName) const;

    // ---- Building ----
    // Drops the pages built before and opens the first one: the title band
    // (when visible) and the page header.
    void BeginBuild();
    // Places the band below the last one, on a new page when it does not fit.
    void ShowBand(TReportBand& pBand);
    // Places the band at the top of the band shown last (a band drawn over
    // the same row).
    void ShowBandOverLast(TReportBand& pBand);
    void NewPage();
    // Report units left on the page above the footer.
    double FreeSpace() const;
    // Closes the build: the footer of every page; "[Page#]" and
    // "[TotalPages#]" in its texts become the numbers.
    void EndBuild();
    int PageCount() const { return int(fPages.size()); }
    const std::vector<std::vector<TPlacedBand>>& Pages() const { return fPages; }

    // ---- Output ----
    // Paints every page on the painter's device (already begun); pNewPage
    // turns the device's page and answers whether it could.
    bool Paint(QPainter& pPainter, const std::function<bool()>& pNewPage) const;
    // The pages as a PDF document on the device (open for writing).
    // pNextPage, when given, is asked before each page after the first:
    // false stops the painting, and the answer is false.
    bool WritePDF(QIODevice& pDevice, const QString& pTitle,
                  const std::function<bool()>& pNextPage = nullptr) const;

private:
    void PlaceBand(TReportBand& pBand, double pTop);
    // A new page: the title band on the first, the page header on each.
    void StartPage(bool pFirst);
    void PlaceBands(TReportBandKind pKind);
    double FooterHeight() const;

    QString fName;
    TReportPage fPage;
    std::vector<std::unique_ptr<TReportBand>> fBands;
    std::vector<std::vector<TPlacedBand>> fPages;
    double fCursor = 0;
    double fLastTop = 0;
};
