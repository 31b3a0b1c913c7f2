/*
 * Arranges tool-bar bands in rows, lets the user drag them by a grip, and saves and restores the
 * arrangement. The bar holds one flat list of bands in display order; a band with its break flag
 * set, or the first band, starts a row. Reordering and break changes touch only the list and the
 * flags, and show once Realign has rebuilt the row layouts. A band watches its grip's mouse
 * events, resizes itself and asks the bar for moves.
 */
#include "CoolBar.h"

#include "OptionsReaderWriter.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

// The grip at the start of a band, drawn as the style's tool-bar handle.
class TBandGrip : public QWidget {
public:
    explicit TBandGrip(QWidget* pParent) : QWidget(pParent)
    {
        setFixedWidth(style()->pixelMetric(QStyle::PM_ToolBarHandleExtent));
        setCursor(Qt::SizeHorCursor);
        setObjectName(QStringLiteral("BandGrip"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QStyleOption option;
        option.initFrom(this);
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &p, this);
    }
};

} // namespace

TKovCoolBand::TKovCoolBand(TKovCoolBar* pBar, QWidget* pControl)
    : QToolBar(pBar), fBar(pBar), fControl(pControl), fGrip(new TBandGrip(this))
{
    // QToolBar's own dragging is off, since the grip and the event filter take its place.
    setMovable(false);
    setFloatable(false);
    if (pControl)
        setObjectName(pControl->objectName());
    addWidget(fGrip);
    if (pControl)
        addWidget(pControl);
    fGrip->installEventFilter(this);
}

QString TKovCoolBand::ControlName() const
{
    return fControl ? fControl->objectName() : QString();
}

// The requested width is kept apart from the one shown: asking for 40 where the minimum hint is 60
// shows 60 but stores 40. A width of 0 or less means automatic; it lifts both limits that
// setFixedWidth had set, and Realign then gives the band a stretch factor.
void TKovCoolBand::SetWidth(int pWidth)
{
    fWidth = pWidth;
    if (pWidth > 0)
        setFixedWidth(std::max(pWidth, minimumSizeHint().width()));
    else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void TKovCoolBand::SetBreak(bool pValue)
{
    // Just the flag; the rows change at the next Realign.
    fBreak = pValue;
}

bool TKovCoolBand::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject != fGrip)
        return false;
    if (pEvent->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(pEvent);
        // Global coordinates are used because the grip moves along with the band while it is
        // dragged.
        fDragStartX = int(e->globalPosition().x());
        fDragStartWidth = width();
        // The stored width is remembered besides the actual one, so that an automatic band (0) can
        // become automatic again after a move.
        fDragStartBandWidth = fWidth;
        return true;
    }
    if (pEvent->type() == QEvent::MouseMove &&
        (static_cast<QMouseEvent*>(pEvent)->buttons() & Qt::LeftButton)) {
        auto* e = static_cast<QMouseEvent*>(pEvent);
        // Dragged down past the band, the band starts a new row; dragged up
        // onto the row above, it joins it again.
        const int y = int(e->position().y());
        // The height is measured from the grip. With a band 30 high, y above 30 breaks the row and
        // y below -15 joins the row above.
        if ((y > height() && !fBreak) || (y < -height() / 2 && fBreak)) {
            SetBreak(!fBreak);
            fBar->Realign();
            return true;
        }
        // Dragged over the middle of a neighbour in the same row, the band
        // changes places with it; a drag that moves the band leaves its width.
        const int x = fBar->mapFromGlobal(e->globalPosition().toPoint()).x();
        const int index = fBar->IndexOfBand(this);
        // A band that starts a row has no left neighbour to swap with, as the band before it in
        // the list belongs to the row above.
        const TKovCoolBand* left = !fBreak ? fBar->Band(index - 1) : nullptr;
        const TKovCoolBand* right = fBar->Band(index + 1);
        int target = -1;
        if (left && x < left->geometry().center().x())
            target = index - 1;
        else if (right && !right->Break() && x > right->geometry().center().x())
            target = index + 1;
        if (target >= 0) {
            // Undoes the resizing that earlier moves of this same drag have caused.
            SetWidth(fDragStartBandWidth);
            fBar->MoveBandInRow(this, target);
            // Measuring starts afresh from the new place; otherwise the distance travelled for the
            // swap would count as resizing.
            fDragStartX = int(e->globalPosition().x());
            fDragStartWidth = width();
            return true;
        }
        // Dragging the grip to the left widens the band, as it moves its start.
        const int delta = fDragStartX - int(e->globalPosition().x());
        SetWidth(std::max(fDragStartWidth + delta, minimumSizeHint().width()));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

TKovCoolBar::TKovCoolBar(QWidget* pParent) : QWidget(pParent), fRows(new QVBoxLayout(this))
{
    fRows->setContentsMargins(0, 0, 0, 0);
    fRows->setSpacing(0);
}

TKovCoolBand* TKovCoolBar::AddBand(QWidget* pControl, int pWidth, bool pBreak)
{
    auto* band = new TKovCoolBand(this, pControl);
    band->SetWidth(pWidth);
    band->SetBreak(pBreak);
    fBands.append(band);
    Realign();
    return band;
}

TKovCoolBand* TKovCoolBar::GetBandByName(const QString& pName) const
{
    // Bands without a control have no name to match and are passed over; of equal names the first
    // in the list wins.
    for (TKovCoolBand* band : fBands)
        if (band->Control() && band->ControlName().compare(pName, Qt::CaseInsensitive) == 0)
            return band;
    return nullptr;
}

// Changes the list alone, without break flags or layout, so the caller has to call Realign. An
// unknown band or an index out of range changes nothing.
void TKovCoolBar::MoveBand(TKovCoolBand* pBand, int pIndex)
{
    const qsizetype from = fBands.indexOf(pBand);
    if (from < 0 || pIndex < 0 || pIndex >= fBands.size())
        return;
    fBands.move(from, pIndex);
}

bool TKovCoolBar::MoveBandInRow(TKovCoolBand* pBand, int pIndex)
{
    const int from = IndexOfBand(pBand);
    if (from < 0)
        return false;
    // The row runs from the nearest band at or before this one that has a break, or the first
    // band, up to the one before the next break.
    int first = from;
    while (first > 0 && !fBands.at(first)->Break())
        --first;
    int last = from;
    while (last + 1 < fBands.size() && !fBands.at(last + 1)->Break())
        ++last;
    if (pIndex < first || pIndex > last)
        return false;
    if (pIndex == from)
        return true;
    // The break belongs to the row's start, not to the band that happens to stand there. Moving C
    // to the front of A (break), B, C must give C (break), A, B, so the flag is taken off before
    // the move and put on whichever band is first afterwards.
    const bool rowBreak = fBands.at(first)->Break();
    fBands.at(first)->SetBreak(false);
    fBands.move(from, pIndex);
    fBands.at(first)->SetBreak(rowBreak);
    Realign();
    return true;
}

void TKovCoolBar::Realign()
{
    // The rows are built anew: each band that breaks, and the first, starts one.
    while (QLayoutItem* row = fRows->takeAt(0)) {
        if (auto* l = row->layout())
            while (QLayoutItem* item = l->takeAt(0))
                delete item;
        delete row;
    }
    QHBoxLayout* row = nullptr;
    for (TKovCoolBand* band : fBands) {
        if (!row || band->Break()) {
            if (row)
                row->addStretch(1);
            row = new QHBoxLayout;
            row->setSpacing(2);
            fRows->addLayout(row);
        }
        // A band with a set width gets no stretch; an automatic one takes a share of the spare
        // room.
        row->addWidget(band, band->Width() > 0 ? 0 : 1);
    }
    if (row)
        row->addStretch(1);
    // The new places count at once: a drag in progress measures against them.
    fRows->activate();
}

void TKovCoolBar::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    TSectionGuard prefix(pWriter, pPrefix, true);
    // Clears the section first, so that a shorter list of bands leaves no entries of a longer one
    // behind.
    pWriter.EraseCurrentSection();
    pWriter.WriteObjectType(QString::fromLatin1(metaObject()->className()));
    for (int i = 0; i < fBands.size(); ++i) {
        const TKovCoolBand* band = fBands.at(i);
        TSectionGuard section(pWriter, "Bands" + QString::number(i), true);
        pWriter.WriteString(QStringLiteral("Name"), band->ControlName());
        // An automatic band is saved with its present width on screen, so reading it back gives it
        // a fixed width.
        pWriter.WriteInteger(QStringLiteral("Width"), band->Width() > 0 ? band->Width() : band->width());
        pWriter.WriteBool(QStringLiteral("Break"), band->Break());
    }
}

void TKovCoolBar::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    TSectionGuard prefix(pReader, pPrefix, false);
    if (!prefix.Ok())
        return;
    // Section i names the band for place i, and going upwards leaves the places already filled
    // alone: saved C, A, B over A, B, C moves C to the front, and the rest fits. A missing section
    // or an unknown name skips that place, and a missing width or break keeps the band's present
    // value.
    for (int i = 0; i < fBands.size(); ++i) {
        TSectionGuard section(pReader, "Bands" + QString::number(i), false);
        if (!section.Ok())
            continue;
        QString name;
        if (!pReader.ReadString(QStringLiteral("Name"), name))
            continue;
        TKovCoolBand* band = GetBandByName(name);
        if (!band)
            continue; // a band this program no longer has
        MoveBand(band, i);
        int width = 0;
        if (pReader.ReadInteger(QStringLiteral("Width"), width))
            band->SetWidth(width);
        bool brk = false;
        if (pReader.ReadBool(QStringLiteral("Break"), brk))
            band->SetBreak(brk);
    }
    // One rebuild after the loop is enough, since MoveBand and SetBreak do not touch the layout.
    Realign();
}
