#pragma once

#include "XlsxWorkbook.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
#include <QString>

#include <map>
#include <vector>

// The pictures of an Excel 97 workbook: their files (PNG, JPEG, device-
// independent bitmaps) in the drawing group of the workbook's globals, and
// on each sheet a drawing whose picture shapes point into that group and
// lie over the cells by a two-cell anchor, each with its picture object.
namespace XlsPictures {

// Where a picture lies: its first and last cell, and the offsets into them
// in 1/1024 of the column's width and 1/256 of the row's height.
struct TAnchor {
    quint16 Col1 = 0, Dx1 = 0, Row1 = 0, Dy1 = 0;
    quint16 Col2 = 0, Dx2 = 0, Row2 = 0, Dy2 = 0;
};

// The anchor of a picture of that natural size on the sheet, from the
// widths and heights of its columns and rows in pixels (as the current
// format's writer counts them), and the picture back from an anchor.
TAnchor AnchorOf(const TXlsxSheet& pSheet, const TXlsxImage& pImage, QSize pNatural);
void PlaceByAnchor(const TXlsxSheet& pSheet, const TAnchor& pAnchor, QSize pNatural, TXlsxImage& pImage);

// Writes the pictures of a workbook.
class TPictureWriter {
public:
    // Takes every sheet's pictures; false with the reason when a picture is
    // of no kind an image reader knows.
    bool Collect(const TXlsxWorkbook& pWorkbook, QString& pError);
    // The drawing group of the globals (with its CONTINUE records); empty
    // when no sheet holds a picture.
    QByteArray GroupRecords() const;
    // The sheet's drawing and picture objects, to stand after its cells;
    // empty when it holds no picture.
    QByteArray SheetRecords(const TXlsxSheet& pSheet) const;

private:
    struct TBlip {
        quint16 Kind = 0; // the drawing format's number of the picture's type
        QByteArray Data;  // as the format stores it (a bitmap without its file header)
        QByteArray Id;    // 16 bytes naming the data
        quint32 Uses = 0;
    };
    struct TShape {
        int Blip = 0; // index into fBlips
        QSize Natural;
    };
    struct TDrawing {
        int Id = 0; // 1, 2, ... in the order of the sheets
        std::vector<TShape> Shapes;
    };
    std::vector<TBlip> fBlips;
    std::map<const TXlsxSheet*, TDrawing> fDrawings;
};

// Reads the pictures of a workbook.
class TPictureReader {
public:
    // The drawing group of the globals: the pictures it stores. False with
    // the reason.
    bool ReadGroup(QByteArrayView pData, QString& pError);
    // A sheet's drawing (its drawing records' data one after the other):
    // each picture shape becomes a picture of the sheet. False with the
    // reason when it holds shapes of another kind or is damaged.
    bool ReadSheet(QByteArrayView pData, TXlsxSheet& pSheet, QString& pError) const;
    // What an object record holds: true for a picture.
    static bool IsPictureObject(QByteArrayView pData);

private:
    struct TStored {
        QByteArray Data;        // the picture's file; empty: none stored
        bool OtherKind = false; // a metafile or another kind not carried
    };
    std::vector<TStored> fPictures; // by the number a shape names, from 1
};

} // namespace XlsPictures
