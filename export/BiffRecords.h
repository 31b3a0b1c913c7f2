#pragma once

#include <QtGlobal>

#include <array>

// The record numbers and fixed values of the Excel 97 workbook format
// (BIFF8) that its writer and its reader share.
namespace Biff {

enum TRecord : quint16 {
    rFormula = 0x0006,
    rEof = 0x000A,
    rNote = 0x001C,
    rDate1904 = 0x0022,
    rFont = 0x0031,
    rFilePass = 0x002F,
    rContinue = 0x003C,
    rWindow1 = 0x003D,
    rCodePage = 0x0042,
    rObj = 0x005D,
    rColInfo = 0x007D,
    rGuts = 0x0080,
    rWsBool = 0x0081,
    rBoundSheet = 0x0085,
    rPalette = 0x0092,
    rPivotView = 0x00B0,
    rMulRk = 0x00BD,
    rMulBlank = 0x00BE,
    rRString = 0x00D6,
    rXf = 0x00E0,
    rMergeCells = 0x00E5,
    rDrawingGroup = 0x00EB,
    rDrawing = 0x00EC,
    rSst = 0x00FC,
    rLabelSst = 0x00FD,
    rExtSst = 0x00FF,
    rName = 0x0018,
    rQueryTable = 0x01AD,
    rCondFormat = 0x01B0,
    rCondFormatRule = 0x01B1,
    rValidations = 0x01B2,
    rTextObject = 0x01B6,
    rHyperlink = 0x01B8,
    rValidation = 0x01BE,
    rDimensions = 0x0200,
    rBlank = 0x0201,
    rNumber = 0x0203,
    rLabel = 0x0204,
    rBoolErr = 0x0205,
    rString = 0x0207,
    rRow = 0x0208,
    rArray = 0x0221,
    rWindow2 = 0x023E,
    rRk = 0x027E,
    rStyle = 0x0293,
    rFormat = 0x041E,
    rSharedFormula = 0x04BC,
    rBof = 0x0809,
    rTable = 0x0236,
};

// The largest record body; longer data goes on in CONTINUE records.
constexpr int MaxRecordData = 8224;
constexpr quint16 Version8 = 0x0600;
constexpr quint16 BofGlobals = 0x0005;
constexpr quint16 BofWorksheet = 0x0010;
// Cell formats start after the 15 style formats and the default cell format.
constexpr int FirstCellXf = 16;
constexpr int DefaultCellXf = 15;
// Codes of number formats the workbook defines itself start here.
constexpr int FirstCustomNumberFormat = 164;
// A font colour of "automatic" and the first palette index.
constexpr quint16 AutomaticColor = 0x7FFF;
constexpr int FirstPaletteIndex = 8;
// Most characters a cell holds.
constexpr int MaxCellText = 32767;

// The colours of palette entries 8 to 63 until a workbook changes them.
constexpr std::array<int, 56> DefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The class id of a hyperlink record and of the URL moniker inside it, in
// the byte order the file stores them.
constexpr std::array<quint8, 16> HyperlinkClassId = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                     0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<quint8, 16> UrlMonikerClassId = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                      0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
// Flags of a hyperlink: it has a moniker, it is absolute, it has a place
// inside the document, the moniker is stored as a string.
constexpr quint32 LinkHasMoniker = 0x01;
constexpr quint32 LinkIsAbsolute = 0x02;
constexpr quint32 LinkHasDisplayName = 0x10;
constexpr quint32 LinkHasLocation = 0x08;
constexpr quint32 LinkHasFrameName = 0x80;
constexpr quint32 LinkMonikerAsString = 0x100;
constexpr quint32 LinkHasGuid = 0x20;
constexpr quint32 LinkHasCreationTime = 0x40;

// Names of the compound file's streams.
constexpr const char* WorkbookStream = "Workbook";
constexpr const char* SummaryStream = "\005SummaryInformation";
constexpr const char* DocumentSummaryStream = "\005DocumentSummaryInformation";

} // namespace Biff
