#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// The look of a cell as the workbook stores it. A format read from a file
// may name a built-in number format by its index instead of by its code.
struct TXlsxFormat {
    QString NumFormat;       // empty: general (or NumFormatIndex)
    int NumFormatIndex = -1; // a built-in number format, when NumFormat is empty
    bool Bold = false;
    bool Italic = false;
    int Underline = 0;    // 0 none, 1 single, 2 double
    int FontColor = -1;   // 0xRRGGBB, -1 the default
    QString FontName;     // empty: the default font
    double FontSize = 0;  // 0: the default size
    int FillColor = -1;   // solid fill 0xRRGGBB, -1 none
    int BottomBorder = 0; // border style number, 0 none, 1 thin
    int TopBorder = 0;
    int LeftBorder = 0;
    int RightBorder = 0;
    int HorizontalAlign = 0; // 0 none, 1 left, 2 center, 3 right
    int VerticalAlign = 0;   // 0 none, 1 top, 2 center, 3 bottom
    bool WrapText = false;

    bool operator==(const TXlsxFormat& other) const = default;
    bool IsDefault() const { return *this == TXlsxFormat(); }
};

struct TXlsxCell {
    enum TKind { ckNumber, ckString, ckBoolean, ckFormula, ckBlank };
    TKind Kind = ckBlank;
    double Number = 0; // the value; for a formula its last result
    QString Text;      // the string; for a formula the formula without "="
    int Format = 0;    // index into the workbook's formats; 0 is the default
};

struct TXlsxRowInfo {
    double Height = -1; // -1: the default height
    bool Hidden = false;
    int Level = 0;
    bool Collapsed = false;
    bool operator==(const TXlsxRowInfo& other) const = default;
};

struct TXlsxColumnInfo {
    double Width = -1; // in characters as the writer takes it; -1 the default
    bool Hidden = false;
    int Level = 0;
};

// A picture placed at a cell: its file's bytes (PNG, JPEG, BMP or GIF), the
// offset from the cell's corner in pixels and the scale of its natural size.
struct TXlsxImage {
    quint32 Row = 0;
    quint16 Col = 0;
    int XOffset = 0;
    int YOffset = 0;
    double XScale = 1;
    double YScale = 1;
    QByteArray Data;
};

// The workbook's strings carry a character as "_xHHHH_" (its UTF-16 unit in
// hex); readers decode every such pattern. So a text that holds the pattern
// itself is written with the pattern's "_" as "_x005F_", and reads back as
// it was written.
namespace XlsxText {
QString Escape(const QString& pText);
// Every "_xHHHH_" as its character.
QString Unescape(const QString& pText);
} // namespace XlsxText

// One worksheet: cells by row and column (zero-based), row and column
// settings, hyperlinks and pictures.
class TXlsxSheet {
public:
    QString Name;
    bool Hidden = false;
    std::map<quint32, std::map<quint16, TXlsxCell>> Rows;
    std::map<quint32, TXlsxRowInfo> RowInfos;
    std::map<quint16, TXlsxColumnInfo> Columns;
    // External targets ("file:///...", "https://...") or, with a leading
    // "#", a place inside the workbook.
    std::map<std::pair<quint32, quint16>, QString> Links;
    std::vector<TXlsxImage> Images;

    TXlsxCell& Cell(quint32 pRow, quint16 pCol) { return Rows[pRow][pCol]; }
    const TXlsxCell* FindCell(quint32 pRow, quint16 pCol) const;
    // The last row holding a cell or a row setting; -1 for an empty sheet.
    int LastRow() const;
    bool IsEmpty() const { return Rows.empty() && Images.empty(); }
};

// The file formats a workbook is written in: the current one (.xlsx) and
// that of Excel 97 (.xls).
enum class TWorkbookFormat { Xlsx, Excel97 };

// A workbook held in memory and written whole: read from a file (see
// TXlsxWorkbookReader and TXlsWorkbookReader) or started empty, changed,
// then saved.
class TXlsxWorkbook {
public:
    TXlsxWorkbook();

    static constexpr quint32 MaxRows = 1048576;
    static constexpr quint16 MaxColumns = 16384;
    static constexpr int MaxSheetNameLength = 31;

    std::vector<std::unique_ptr<TXlsxSheet>> Sheets;
    QString Creator;
    int ActiveSheet = 0;

    TXlsxSheet* AddSheet(const QString& pName, int pIndex);
    int SheetIndex(const TXlsxSheet* pSheet) const;
    // The index of an equal format, added when new.
    int FormatIndex(const TXlsxFormat& pFormat);
    const TXlsxFormat& Format(int pIndex) const { return fFormats.at(pIndex); }
    int FormatCount() const { return static_cast<int>(fFormats.size()); }
    // How many distinct number format codes the cells' formats use.
    int NumberFormatCount() const;

    // Writes the workbook into a temporary file beside pFileName and renames
    // it over pFileName, so a failed write leaves an existing file as it was.
    // False with the reason in pError and the system's error number in
    // pErrorCode (a full disk 112, a refused folder 5, ...; 29 when the
    // writer failed without a system error).
    bool Save(const QString& pFileName, QString& pError, quint32* pErrorCode = nullptr,
              TWorkbookFormat pFormat = TWorkbookFormat::Xlsx) const;
    // Saves as Save does, letting each sheet's cells, row settings and links
    // go as they are handed to the writer, which holds a copy of its own
    // until the file is complete: a large sheet is then not held twice. The
    // sheets keep their names, columns and pictures; their rows are gone
    // afterwards, whether the file was written or not.
    bool SaveReleasingRows(const QString& pFileName, QString& pError, quint32* pErrorCode = nullptr,
                           TWorkbookFormat pFormat = TWorkbookFormat::Xlsx);

private:
    bool SaveFile(const QString& pFileName, QString& pError, quint32* pErrorCode, TWorkbookFormat pFormat,
                  bool pReleaseRows) const;
    // The file's bytes at pPath; false with the reason and the system's
    // error number (0 for none). pReleaseRows: as SaveReleasingRows.
    bool WriteXlsx(const QByteArray& pPath, QString& pError, int& pErrno, bool pReleaseRows) const;
    bool WriteExcel97(const QByteArray& pPath, QString& pError, int& pErrno) const;

    std::vector<TXlsxFormat> fFormats;
};
