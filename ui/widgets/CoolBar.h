#pragma once

#include "Serializer.h"

#include <QList>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

class QVBoxLayout;
class TKovCoolBar;

// One band of the cool bar: a tool bar named after the control it holds,
// with a grip that resizes it (left and right), moves it past a neighbour in
// its row (dragged over the neighbour's middle) and moves it to a row of its
// own or back (down and up).
class TKovCoolBand : public QToolBar {
    Q_OBJECT
public:
    TKovCoolBand(TKovCoolBar* pBar, QWidget* pControl);
    QWidget* Control() const { return fControl; }
    // The band's control's name; empty without a control.
    QString ControlName() const;
    int Width() const { return fWidth; }
    void SetWidth(int pWidth);
    // The band starts a new row.
    bool Break() const { return fBreak; }
    void SetBreak(bool pValue);

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    TKovCoolBar* fBar;
    QPointer<QWidget> fControl;
    QWidget* fGrip;
    int fWidth = -1;
    bool fBreak = false;
    int fDragStartX = 0;
    int fDragStartWidth = 0;
    int fDragStartBandWidth = -1;
};

// The main window's bar of bands (the menu bar and the tool bars) in rows,
// which the user resizes by their grips. The arrangement is kept in the
// options file: "Bands" + index per band with its control's "Name", "Width"
// and "Break".
class TKovCoolBar : public QWidget, public IKOVSerializable {
    Q_OBJECT
public:
    explicit TKovCoolBar(QWidget* pParent = nullptr);

    TKovCoolBand* AddBand(QWidget* pControl, int pWidth = -1, bool pBreak = false);
    int BandCount() const { return int(fBands.size()); }
    TKovCoolBand* Band(int pIndex) const { return fBands.value(pIndex); }
    // The first band whose control has the name, case ignored; null when
    // none has (bands without a control never match).
    TKovCoolBand* GetBandByName(const QString& pName) const;
    int IndexOfBand(const TKovCoolBand* pBand) const { return int(fBands.indexOf(pBand)); }
    void MoveBand(TKovCoolBand* pBand, int pIndex);
    // Moves the band to the index within its own row; the row keeps its
    // start (its first band carries the break). False, and nothing moves,
    // when the index lies outside the band's row.
    bool MoveBandInRow(TKovCoolBand* pBand, int pIndex);
    // Lays the rows out again after a change of order, width or break.
    void Realign();

    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;

private:
    QVBoxLayout* fRows;
    QList<TKovCoolBand*> fBands;
};
