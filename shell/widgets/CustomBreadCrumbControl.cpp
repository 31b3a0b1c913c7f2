/*
 * Shows a slash-separated path as a row of clickable crumbs, with an optional icon, a combo button
 * and an in-place text editor. SetPath splits the path into items; most property changes only mark
 * the layout as outdated, and UpdateMetrics measures, collapses and places the crumbs before the
 * next painting or hit test. Mouse moves and left presses and releases go to TrackMouse, which
 * turns a position into zone states and a newly pressed zone into a click. Painting reads the same
 * states and rectangles. In edit mode the crumbs are not drawn, and EndEdit either sends the text
 * through SetPath or drops it.
 */
#include "CustomBreadCrumbControl.h"

#include "Dialog.h"
#include "Exceptions.h"
#include "SysErrors.h"
#include "Fernwicket.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>
#include <qdrawutil.h>

namespace {

using Zone = TBreadCrumbZoneState;

// The bar's own skin: 32-bit pictures drawn once. The normal zone background
// is not part of it (normal zones show the bar's background).
QImage paintSkin(const QString& name)
{
    // A new QImage holds undefined pixels, so it is cleared to transparent before anything is
    // drawn on it.
    auto image = [](int w, int h) {
        QImage i(w, h, QImage::Format_ARGB32);
        i.fill(Qt::transparent);
        return i;
    };
    // The 16 by 22 size is only that of the source picture: drawZoneSkinned stretches it to the
    // zone it fills.
    auto zone = [&](QColor top, QColor bottom) {
        QImage i = image(16, 22);
        QPainter p(&i);
        QLinearGradient g(0, 0, 0, 22);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.fillRect(i.rect(), g);
        return i;
    };
    auto glyph = [&](int w, int h, const QPolygonF& shape) {
        QImage i = image(w, h);
        QPainter p(&i);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40, 230));
        p.drawPolygon(shape);
        return i;
    };
    if (name == u"BREADCRUMB_BUTTON_ACTIVE")
        return zone(QColor(250, 250, 250, 200), QColor(225, 225, 225, 200));
    if (name == u"BREADCRUMB_BUTTON_HOT")
        return zone(QColor(232, 244, 252, 230), QColor(196, 226, 247, 230));
    if (name == u"BREADCRUMB_BUTTON_DOWN")
        return zone(QColor(180, 214, 240, 240), QColor(150, 192, 228, 240));
    if (name == u"BREADCRUMB_ARROW_RIGHT")
        return glyph(17, 16, QPolygonF({QPointF(7, 4), QPointF(11, 8), QPointF(7, 12)}));
    if (name == u"BREADCRUMB_ARROW_DOWN")
        return glyph(20, 16, QPolygonF({QPointF(6, 6), QPointF(14, 6), QPointF(10, 10)}));
    if (name == u"BREADCRUMB_BUTTON_COMBO")
        return glyph(19, 16, QPolygonF({QPointF(6, 6), QPointF(13, 6), QPointF(9.5, 10)}));
    // Two open angles pointing left: x = 6 gives the line (8,8), (5,11), (8,14), and x = 10 gives
    // the same shape four pixels further right.
    if (name == u"BREADCRUMB_BUTTON_CHEVRON") {
        QImage i = image(17, 22);
        QPainter p(&i);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 40, 40, 230), 1.5));
        for (int x : {6, 10}) {
            p.drawLine(QPointF(x + 2, 8), QPointF(x - 1, 11));
            p.drawLine(QPointF(x - 1, 11), QPointF(x + 2, 14));
        }
        return i;
    }
    // An unknown name gives a null image, which callers have to test for. BREADCRUMB_BUTTON_NORMAL
    // ends up here, so a normal zone draws no picture with this skin.
    return QImage();
}

// The lowest byte is red and the highest is blue, the reverse of the usual RGB notation. 0xB99D7F
// becomes red 0x7F, green 0x9D, blue 0xB9.
QColor bgrColor(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

const QColor BorderNormal = bgrColor(0xB99D7F);
const QColor BorderActive = bgrColor(0x8F8F8F);
const QColor BorderHot = bgrColor(0xB17F3C);

bool zoneVisible(Zone z)
{
    return z != Zone::zsHidden;
}

// Translates a zone state into the flags a QStyle understands. Active and hot look the same here,
// since both become a raised zone under the mouse; a normal zone only carries the enabled flag.
QStyle::State styleState(Zone z, bool enabled)
{
    QStyle::State s = enabled ? QStyle::State_Enabled : QStyle::State_None;
    if (z == Zone::zsActive || z == Zone::zsHot)
        s |= QStyle::State_MouseOver | QStyle::State_Raised;
    if (z == Zone::zsDown)
        s |= QStyle::State_Sunken | QStyle::State_On;
    return s;
}

} // namespace

// One loader serves every control. Replacing it has no effect on names that are already in the
// fSkins cache, and an empty loader makes every new name a null image.
std::function<QImage(const QString&)> TCustomBreadCrumbControl::SkinLoader = paintSkin;

TCustomBreadCrumbControl::TCustomBreadCrumbControl(QWidget* parent) : QWidget(parent)
{
    // The item list creates its entries through this lambda, so CreateItem decides which item
    // class the control works with.
    fItems = std::make_unique<TBreadCrumbItems>(
        this, [this](TBreadCrumbItems* items) { return CreateItem(items); });
    // Qt no longer clears the widget before painting, so DrawBackground, or a handler that takes
    // its place, has to fill the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events would arrive only while a button is held, and crumbs would
    // never turn hot under a passing mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    determineStyle();
}

TCustomBreadCrumbControl::~TCustomBreadCrumbControl()
{
    // The editor is hidden directly rather than through EndEdit, so destroying the control neither
    // applies the typed text nor calls OnEndEdit.
    if (fEditor) {
        fEditor->HideEditor();
        fEditor = nullptr;
    }
}

std::unique_ptr<TBreadCrumbItem> TCustomBreadCrumbControl::CreateItem(TBreadCrumbItems* items)
{
    return std::make_unique<TBreadCrumbItem>(items);
}

void TCustomBreadCrumbControl::ItemsChanging()
{
    // The pointer may refer to an item that is about to go away, so it is dropped before the list
    // changes.
    fMenuItem = nullptr;
    if (EditMode())
        EndEdit(false);
    // Items changed from outside make fPath outdated, and GetPath then builds the path from the
    // captions. While ParsePath fills the list the flag stays untouched, because there fPath is
    // the source of the items.
    if (!fParsingPath)
        fNeedPath = true;
}

void TCustomBreadCrumbControl::ItemChanged(bool layout)
{
    // Only a flag is set here; the measuring waits for the next UpdateMetrics, so many changes in
    // a row cost one layout.
    if (layout)
        fNeedMetrics = true;
    update();
}

QImage TCustomBreadCrumbControl::Skin(const QString& name) const
{
    // Null images are cached too, so a name the loader does not know is asked for only once. A
    // picture of the wrong depth throws before it is stored and therefore throws again on the next
    // request.
    auto found = fSkins.find(name);
    if (found != fSkins.end())
        return found->second;
    QImage image = SkinLoader ? SkinLoader(name) : QImage();
    if (!image.isNull() && image.depth() != 32)
        throw Exception(QStringLiteral("BreadCrumb skin must be 32 bit: %1").arg(name));
    fSkins[name] = image;
    return image;
}

// ---- properties -----------------------------------------------------------------------------

void TCustomBreadCrumbControl::SetImages(std::shared_ptr<TBreadCrumbImages> images)
{
    fImages = std::move(images);
    ApplyControlHeight();
    ItemChanged(true);
}

void TCustomBreadCrumbControl::SetTextMargin(int value)
{
    fTextMargin = value;
    ItemChanged(true);
}

void TCustomBreadCrumbControl::SetReservedSpace(int value)
{
    // A negative reserve would make UpdateMetrics believe it has more room than the bar offers, so
    // it is ignored and the old value stays.
    if (value < 0)
        return;
    fReservedSpace = value;
    ItemChanged(true);
}

void TCustomBreadCrumbControl::SetFramed(bool value)
{
    fFramed = value;
    ItemChanged(true);
}

void TCustomBreadCrumbControl::SetHasComboButton(bool value)
{
    // The button's presence is kept in ComboState itself, which is why code that resets the state
    // must first check that the button exists.
    ComboState = value ? Zone::zsNormal : Zone::zsHidden;
    ItemChanged(true);
}

void TCustomBreadCrumbControl::SetStyle(TBreadCrumbStyle value)
{
    fStyle = value;
    determineStyle();
}

void TCustomBreadCrumbControl::SetDefaultImageIndex(int value)
{
    fDefaultImageIndex = value;
    update();
}

void TCustomBreadCrumbControl::SetButtonDown(bool value)
{
    fButtonDown = value;
    // The new layout also puts the zone states back to normal, so pressed or hot zones lose their
    // look at the next UpdateMetrics.
    ItemChanged(true);
}

void TCustomBreadCrumbControl::SetEditMode(bool value)
{
    // Leaving edit mode this way applies the typed text. To drop it, call EndEdit(false) instead.
    if (value)
        BeginEdit();
    else
        EndEdit(true);
}

// fStyle keeps what was asked for, while measuring and drawing look only at fActualStyle. It must
// be refreshed whenever fStyle changes.
void TCustomBreadCrumbControl::determineStyle()
{
    // Qt's style stands for the system's visual styles, which are always on:
    // the breadcrumb-themed look takes the style's elements.
    switch (fStyle) {
    case TBreadCrumbStyle::bsVista:
        fActualStyle = TBreadCrumbStyle::bsBreadCrumbThemed;
        break;
    default:
        fActualStyle = fStyle;
        break;
    }
    ItemChanged(true);
}

void TCustomBreadCrumbControl::ApplyControlHeight()
{
    // A height of zero or less means there is nothing to fix, and the widget keeps the height it
    // has.
    const int height = GetControlHeight();
    if (height > 0)
        setFixedHeight(height);
}

// The icon belongs to the last crumb. If its index is outside the list the default index is tried,
// and if that is outside too the result is -1, meaning no icon. With 4 images, a last crumb of 7
// and a default of 2 give 2; a default of 9 gives -1.
int TCustomBreadCrumbControl::GetGlyphIndex() const
{
    if (!fImages)
        return -1;
    int index = fItems->Count() ? (*fItems)[fItems->Count() - 1]->ImageIndex() : -1;
    if (index < 0 || index >= fImages->Count)
        index = fDefaultImageIndex;
    return index >= 0 && index < fImages->Count ? index : -1;
}

// ---- path -------------------------------------------------------------------------------------

QString TCustomBreadCrumbControl::GetPath() const
{
    // While fPath is valid it is returned exactly as it was set. Otherwise every non-empty caption
    // is followed by a slash, so the captions "", "usr" and "lib" give "usr/lib/". The result is
    // not stored, and fNeedPath stays set until the next SetPath.
    if (!fNeedPath)
        return fPath;
    QString path;
    for (int i = 0; i < fItems->Count(); ++i)
        if (!(*fItems)[i]->Caption().isEmpty())
            path += (*fItems)[i]->Caption() + u'/';
    return path;
}

void TCustomBreadCrumbControl::SetPath(const QString& value)
{
    // An equal text is skipped only while the crumbs still match it. After a change to the items
    // the same path has to be parsed again to restore them.
    if (value == fPath && !fNeedPath)
        return;
    fPath = value;
    fNeedPath = false;
    ParsePath();
}

void TCustomBreadCrumbControl::ParsePath()
{
    // Set before anything touches the list, so that ItemsChanging does not mark the path just
    // assigned as outdated.
    fParsingPath = true;
    if (EditMode())
        EndEdit(false);
    fItems->Clear();
    // A path change may come from a click handler while the button is still held. Forgetting the
    // press keeps the next mouse move from pressing one of the new crumbs.
    fMouseDown = false;
    // The first crumb has an empty caption and stands for the root, so it exists even for an empty
    // path. Empty parts are skipped: "/usr//lib/" gives the root, "usr" and "lib".
    fItems->Add();
    for (const QString& part : fPath.split(u'/', Qt::SkipEmptyParts))
        fItems->Add()->SetCaption(part);
    fParsingPath = false;
}

// ---- layout -----------------------------------------------------------------------------------

int TCustomBreadCrumbControl::GetComboWidth() const
{
    // The value is one less than the width on screen, because UpdateMetrics adds a pixel to the
    // rectangle. The built-in glyph of 19 pixels gives 21 here and a button 22 wide; a scroll bar
    // extent of 16 gives 15 and a button 16 wide.
    if (fActualStyle == TBreadCrumbStyle::bsSkinned) {
        const QImage combo = Skin(QStringLiteral("BREADCRUMB_BUTTON_COMBO"));
        return combo.isNull() ? 0 : combo.width() + 2;
    }
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) - 1;
}

// Widths follow the current zone states, so these must be set before the call, and a hidden zone
// measures 0. For a text of 40 pixels and a text margin of 5, the themed styles give a caption of
// 50 and a button of 16; the skinned style gives 53 with a button beside it and 54 without, and 19
// for the built-in arrow.
void TCustomBreadCrumbControl::MeasureItem(TBreadCrumbItem* item, int& captionWidth, int& buttonWidth) const
{
    const int text = fontMetrics().horizontalAdvance(item->Caption());
    const bool caption = zoneVisible(item->CaptionState);
    const bool button = zoneVisible(item->ButtonState);
    captionWidth = 0;
    buttonWidth = 0;
    switch (fActualStyle) {
    case TBreadCrumbStyle::bsSkinned: {
        const QImage arrow = Skin(QStringLiteral("BREADCRUMB_ARROW_RIGHT"));
        if (caption)
            captionWidth = text + 1 + 2 * fTextMargin + 2 + (button && !arrow.isNull() ? 0 : 1);
        if (button && !arrow.isNull())
            buttonWidth = arrow.width() + 2;
        break;
    }
    case TBreadCrumbStyle::bsClassic:
        if (caption)
            captionWidth = text + 2 + 2 * fTextMargin + (button ? 0 : 2);
        if (button)
            buttonWidth = 10 + 4;
        break;
    default:
        if (caption)
            captionWidth = text + 2 * fTextMargin;
        if (button)
            buttonWidth = 16;
        break;
    }
}

// Lays out the bar from right to left in priority: frame, icon and combo button take their space
// first, then leading crumbs collapse, then captions are trimmed. Callers that use BoundsRect or
// fComboRect must call it first; it returns at once when nothing changed.
void TCustomBreadCrumbControl::UpdateMetrics()
{
    if (!fNeedMetrics)
        return;
    QRect area = rect();
    if (fFramed || fActualStyle != TBreadCrumbStyle::bsClassic)
        area.adjust(1, 1, -1, -1);
    // This offset has to equal the one DrawBackground uses after drawing the icon, or the crumbs
    // would overlap it or leave a gap.
    if (!EditMode() && GetGlyphIndex() >= 0)
        area.setLeft(area.left() + fImages->Size.width() + 2 * GetIconMargin());
    if (HasComboButton()) {
        fComboWidth = GetComboWidth();
        // The rectangle ends exactly at the right edge of the area: with right = 199 and a width
        // of 15 it covers 184 to 199, and the crumbs get what lies left of 184.
        fComboRect = QRect(area.right() - fComboWidth, area.top(), fComboWidth + 1, area.height());
        area.setRight(fComboRect.left() - 1);
    } else {
        fComboRect = QRect();
    }
    fCrumbArea = area;
    const int count = fItems->Count();
    int total = 0;
    for (int i = count - 1; i >= 0; --i) {
        TBreadCrumbItem* item = (*fItems)[i];
        // Every layout starts from normal or hidden zones, which also undoes hiding done by an
        // earlier, narrower layout.
        item->CaptionState = item->Caption().isEmpty() ? Zone::zsHidden : Zone::zsNormal;
        item->ButtonState = item->HasButton() ? Zone::zsNormal : Zone::zsHidden;
        MeasureItem(item, item->CaptionWidth, item->ButtonWidth);
        item->CaptionTrimmed = false;
        // The extra pixel matches the bounds set in place, whose inclusive right edge makes a
        // crumb one pixel wider than its two zones.
        total += item->CaptionWidth + item->ButtonWidth + 1;
    }
    const int available = area.width() - fReservedSpace + 1;
    fOverflowCount = 0;
    int overflowWidth = 0;
    int index = 0;
    // Crumbs collapse from the front, and the last OverflowMinItemCount crumbs are never
    // collapsed.
    while (index < count - OverflowMinItemCount && available < total + overflowWidth) {
        TBreadCrumbItem* item = (*fItems)[index];
        // Only one collapsed crumb is shown, so the width of the previous one is taken out
        // together with this crumb's full width. With a total of 300, a first crumb of 67 and a
        // collapsed width of 17, the total becomes 250; a second crumb of 80 then brings it to
        // 170.
        total -= item->CaptionWidth + item->ButtonWidth + overflowWidth + 1;
        item->SetLayoutState(TBreadCrumbItemState::isOverflow);
        item->CaptionState = Zone::zsHidden;
        // The collapsed crumb consists of its button alone, and it gets one even if the item had
        // none before.
        item->ButtonState = Zone::zsNormal;
        MeasureItem(item, item->CaptionWidth, item->ButtonWidth);
        overflowWidth = item->CaptionWidth + item->ButtonWidth + 1;
        total += overflowWidth;
        ++index;
        ++fOverflowCount;
    }
    // If collapsing was not enough, captions shrink from the left, each only as far as needed and
    // not below OverflowMinItemWidth. With 200 available, a total of 260 and a caption of 100, the
    // caption becomes 40 if the minimum allows it, and the loop ends. If all captions reach the
    // minimum, the crumbs may still be too wide.
    for (int i = fOverflowCount; i < count && available < total; ++i) {
        TBreadCrumbItem* item = (*fItems)[i];
        if (item->CaptionWidth > OverflowMinItemWidth) {
            const int width = qMax(available - (total - item->CaptionWidth), OverflowMinItemWidth);
            total -= item->CaptionWidth - width;
            item->CaptionWidth = width;
            item->CaptionTrimmed = true;
        }
    }
    int x = area.left();
    // Places one crumb at x and moves x behind it. It must be called from left to right, starting
    // with the collapsed crumb.
    auto place = [&](TBreadCrumbItem* item) {
        item->BoundsRect = QRect(QPoint(x, area.top()),
                                 QPoint(x + item->CaptionWidth + item->ButtonWidth, area.bottom()));
        x = item->BoundsRect.right() + 1;
    };
    if (fOverflowCount > 0) {
        place((*fItems)[fOverflowCount - 1]);
        // Crumbs in front of the shown collapsed one get an empty rectangle, which contains no
        // point, so the mouse cannot hit them.
        for (int i = 0; i < fOverflowCount - 1; ++i) {
            TBreadCrumbItem* item = (*fItems)[i];
            item->SetLayoutState(TBreadCrumbItemState::isHidden);
            item->CaptionWidth = item->ButtonWidth = 0;
            item->CaptionState = item->ButtonState = Zone::zsHidden;
            item->BoundsRect = QRect();
        }
    }
    for (int i = fOverflowCount; i < count; ++i) {
        (*fItems)[i]->SetLayoutState(TBreadCrumbItemState::isNormal);
        place((*fItems)[i]);
    }
    fNeedMetrics = false;
}

void TCustomBreadCrumbControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fNeedMetrics = true;
}

// ---- painting ---------------------------------------------------------------------------------

void TCustomBreadCrumbControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect area = rect();
    // Pens, brushes or clipping set by a background handler must not reach the crumbs.
    painter.save();
    // DrawBackground shrinks the area it is given, but the crumbs do not depend on that; their
    // places come from UpdateMetrics.
    DrawBackground(painter, area);
    painter.restore();
    if (EditMode())
        return;
    UpdateMetrics();
    DrawItems(painter);
    if (HasComboButton())
        DrawComboButton(painter);
}

void TCustomBreadCrumbControl::DrawBackground(QPainter& painter, QRect& rect)
{
    bool defaultDraw = true;
    if (OnDrawBackground)
        OnDrawBackground(this, painter, rect, defaultDraw);
    if (defaultDraw) {
        const QColor base = palette().color(QPalette::Base);
        switch (fActualStyle) {
        case TBreadCrumbStyle::bsWindowsThemed:
        case TBreadCrumbStyle::bsBreadCrumbThemed: {
            painter.fillRect(rect, base);
            QStyleOptionFrame frame;
            frame.initFrom(this);
            frame.rect = rect;
            frame.lineWidth = 1;
            frame.state |= QStyle::State_Sunken;
            if (fHot)
                frame.state |= QStyle::State_MouseOver;
            style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter, this);
            rect.adjust(1, 1, -1, -1);
            break;
        }
        case TBreadCrumbStyle::bsSkinned:
            if (fFramed) {
                painter.setPen(BorderNormal);
                painter.setBrush(base);
                // With a one-pixel pen, drawRect paints one pixel beyond the width and height, so
                // the rectangle is reduced to keep the right and bottom lines inside.
                painter.drawRect(rect.adjusted(0, 0, -1, -1));
                rect.adjust(1, 1, -1, -1);
            } else {
                painter.fillRect(rect, base);
            }
            break;
        default:
            if (fFramed && !EditMode()) {
                qDrawShadePanel(&painter, rect, palette(), true, 1, &palette().brush(QPalette::Base));
                rect.adjust(1, 1, -1, -1);
            } else {
                painter.fillRect(rect, palette().color(QPalette::Button));
            }
            break;
        }
    }
    // The icon is drawn even when a handler replaced the background, since its space is reserved
    // in the layout either way.
    const int glyph = EditMode() ? -1 : GetGlyphIndex();
    if (glyph >= 0) {
        const QImage icon = fImages->Image(glyph);
        const QSize size = fImages->Size;
        painter.drawImage(QRect(QPoint(rect.left() + GetIconMargin(), rect.top() + (rect.height() - size.height()) / 2),
                                size),
                          icon);
        rect.setLeft(rect.left() + size.width() + 2 * GetIconMargin());
    }
}

void TCustomBreadCrumbControl::DrawItems(QPainter& painter)
{
    // The last collapsed crumb represents all those before it, which have no bounds and are not
    // drawn.
    if (fOverflowCount > 0)
        DrawItem(painter, (*fItems)[fOverflowCount - 1]);
    for (int i = fOverflowCount; i < fItems->Count(); ++i)
        if ((*fItems)[i]->Visible())
            DrawItem(painter, (*fItems)[i]);
}

// A normal zone shows at most a picture. Any other state gets side lines and a picture stretched
// between them. A caption with a button beside it leaves out its right line, because the button's
// left line already separates the two.
void TCustomBreadCrumbControl::drawZoneSkinned(QPainter& painter, const QRect& zone, Zone state,
                                               bool captionFollowedByButton)
{
    if (state == Zone::zsNormal || state == Zone::zsHidden) {
        const QImage normal = Skin(QStringLiteral("BREADCRUMB_BUTTON_NORMAL"));
        if (!normal.isNull())
            painter.drawImage(zone, normal);
        return;
    }
    painter.setPen(state == Zone::zsActive ? BorderActive : BorderHot);
    painter.drawLine(zone.topLeft(), zone.bottomLeft());
    if (!captionFollowedByButton)
        painter.drawLine(zone.topRight(), zone.bottomRight());
    const char* name = state == Zone::zsActive ? "BREADCRUMB_BUTTON_ACTIVE"
                       : state == Zone::zsHot  ? "BREADCRUMB_BUTTON_HOT"
                                               : "BREADCRUMB_BUTTON_DOWN";
    const QImage picture = Skin(QString::fromLatin1(name));
    if (!picture.isNull())
        painter.drawImage(zone.adjusted(1, 0, captionFollowedByButton ? 0 : -1, 0), picture);
}

void TCustomBreadCrumbControl::DrawItem(QPainter& painter, TBreadCrumbItem* item)
{
    bool defaultDraw = true;
    if (OnDrawItem)
        OnDrawItem(this, painter, item, defaultDraw);
    if (!defaultDraw)
        return;
    const QRect bounds = item->BoundsRect;
    // The two zones meet without a gap, at the same x that TrackMouse uses to tell them apart.
    // With left = 0, a caption of 50 and a button of 16, the caption covers 0 to 49 and the button
    // 50 to 66.
    const QRect captionZone(bounds.left(), bounds.top(), item->CaptionWidth, bounds.height());
    const QRect buttonZone(bounds.right() - item->ButtonWidth, bounds.top(), item->ButtonWidth + 1, bounds.height());
    const bool hasCaption = zoneVisible(item->CaptionState) && item->CaptionWidth > 0;
    const bool hasButton = zoneVisible(item->ButtonState) && item->ButtonWidth > 0;
    const bool overflow = item->State() == TBreadCrumbItemState::isOverflow;
    // The crumb whose menu is open shows as pressed.
    const bool down = item->Down || item == fMenuItem;
    // Pressed crumbs move their caption one pixel right and down; the skinned glyph stays in place
    // and changes its picture instead.
    const QPoint shift = down ? QPoint(1, 1) : QPoint();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    auto drawCaption = [&](const QRect& zone) {
        // Only a trimmed caption loses its end to an ellipsis.
        const QString text =
            item->CaptionTrimmed
                ? fontMetrics().elidedText(item->Caption(), Qt::ElideRight, qMax(0, zone.width() - 2 * fTextMargin + 2))
                : item->Caption();
        painter.drawText(zone.translated(shift), Qt::AlignCenter | Qt::TextSingleLine, text);
    };
    switch (fActualStyle) {
    case TBreadCrumbStyle::bsSkinned: {
        if (hasCaption) {
            drawZoneSkinned(painter, captionZone, item->CaptionState, hasButton);
            // drawZoneSkinned may have left a border colour in the pen, so the text colour is set
            // again.
            painter.setPen(palette().color(QPalette::ButtonText));
            drawCaption(captionZone);
        }
        // The glyph is chosen before the button is drawn because the OnDrawButton handler receives
        // it as well.
        const QImage glyph = hasButton ? Skin(QString::fromLatin1(overflow ? "BREADCRUMB_BUTTON_CHEVRON"
                                                                  : down   ? "BREADCRUMB_ARROW_DOWN"
                                                                           : "BREADCRUMB_ARROW_RIGHT"))
                                       : QImage();
        if (hasButton && DoDrawButton(painter, buttonZone, item->ButtonState, glyph)) {
            drawZoneSkinned(painter, buttonZone.adjusted(0, 1, 0, -1), item->ButtonState, false);
            if (!glyph.isNull()) {
                // A glyph may exceed the zone by up to four pixels each way before it is scaled
                // down.
                const QSize size = glyph.size().boundedTo(buttonZone.size() + QSize(4, 4));
                QRect target(QPoint(), size);
                target.moveCenter(buttonZone.center());
                painter.drawImage(target, glyph);
            }
        }
        break;
    }
    case TBreadCrumbStyle::bsClassic: {
        // One panel surrounds the whole crumb as soon as either zone is highlighted; the line
        // between the zones is added further down.
        if ((hasCaption && item->CaptionState != Zone::zsNormal) ||
            (hasButton && item->ButtonState != Zone::zsNormal))
            qDrawShadePanel(&painter, bounds, palette(), down, 1);
        if (hasCaption)
            drawCaption(captionZone.adjusted(2, 0, -2, 0));
        if (hasButton && DoDrawButton(painter, buttonZone, item->ButtonState, QImage())) {
            if (hasCaption && item->ButtonState != Zone::zsNormal)
                qDrawShadeLine(&painter, buttonZone.topLeft(), buttonZone.bottomLeft(), palette(), !down);
            QStyleOption arrow;
            arrow.initFrom(this);
            arrow.rect = QRect(0, 0, 9, 9);
            arrow.rect.moveCenter(buttonZone.center() + shift);
            painter.save();
            const QStyle::PrimitiveElement element = overflow ? QStyle::PE_IndicatorArrowLeft
                                                     : down     ? QStyle::PE_IndicatorArrowDown
                                                                : QStyle::PE_IndicatorArrowRight;
            style()->drawPrimitive(element, &arrow, &painter, this);
            painter.restore();
        }
        break;
    }
    default: {
        // Normal zones get no panel, so the bar's background shows through.
        auto panel = [&](const QRect& zone, Zone state) {
            if (state == Zone::zsNormal || state == Zone::zsHidden)
                return;
            QStyleOptionToolButton option;
            option.initFrom(this);
            option.rect = zone;
            option.state = styleState(state, isEnabled()) | QStyle::State_AutoRaise;
            style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
        };
        if (hasCaption) {
            panel(captionZone, item->CaptionState);
            drawCaption(captionZone);
        }
        if (hasButton && DoDrawButton(painter, buttonZone, item->ButtonState, QImage())) {
            panel(buttonZone, item->ButtonState);
            QStyleOption arrow;
            arrow.initFrom(this);
            arrow.rect = QRect(0, 0, 8, 8);
            arrow.rect.moveCenter(buttonZone.center() + shift);
            const QStyle::PrimitiveElement element = overflow ? QStyle::PE_IndicatorArrowLeft
                                                     : down     ? QStyle::PE_IndicatorArrowDown
                                                                : QStyle::PE_IndicatorArrowRight;
            style()->drawPrimitive(element, &arrow, &painter, this);
        }
        break;
    }
    }
}

// Returns true when the control should draw the button itself. A handler that clears defaultDraw
// has drawn it, and its painter changes are undone in either case.
bool TCustomBreadCrumbControl::DoDrawButton(QPainter& painter, const QRect& zone, TBreadCrumbZoneState state,
                                            const QImage& glyph)
{
    bool defaultDraw = true;
    if (OnDrawButton) {
        painter.save();
        OnDrawButton(this, painter, zone, state, glyph, defaultDraw);
        painter.restore();
    }
    return defaultDraw;
}

void TCustomBreadCrumbControl::DrawComboButton(QPainter& painter)
{
    const QRect zone = fComboRect;
    const bool down = ComboState == Zone::zsDown;
    painter.save();
    // Clipping left behind by an item handler could cut off the button. It is switched off here
    // and comes back with the restore.
    painter.setClipping(false);
    drawComboButton(painter, zone, down);
    painter.restore();
}

void TCustomBreadCrumbControl::drawComboButton(QPainter& painter, const QRect& zone, bool down)
{
    switch (fActualStyle) {
    case TBreadCrumbStyle::bsSkinned: {
        drawZoneSkinned(painter, zone, ComboState, false);
        const QImage glyph = Skin(QStringLiteral("BREADCRUMB_BUTTON_COMBO"));
        if (!glyph.isNull()) {
            QRect target(QPoint(), glyph.size());
            target.moveCenter(zone.center());
            painter.drawImage(target, glyph);
        }
        // The skin picture already is the arrow, so this style leaves before the common arrow is
        // drawn.
        return;
    }
    case TBreadCrumbStyle::bsClassic: {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = zone;
        button.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
        break;
    }
    default: {
        if (ComboState != Zone::zsNormal) {
            QStyleOptionToolButton option;
            option.initFrom(this);
            option.rect = zone;
            option.state = styleState(ComboState, isEnabled()) | QStyle::State_AutoRaise;
            style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
        }
        break;
    }
    }
    // The arrow of the combo button, drawn by the bar itself.
    const QPointF centre = QRectF(zone).center() + (down ? QPointF(1, 1) : QPointF());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawPolygon(QPolygonF({centre + QPointF(-4, -2), centre + QPointF(4, -2), centre + QPointF(0, 2.5)}));
    painter.restore();
}

// ---- mouse ------------------------------------------------------------------------------------

void TCustomBreadCrumbControl::SetCaptionState(TBreadCrumbItem* item, Zone state, bool clicked)
{
    setZoneState(item, false, state, clicked);
}

void TCustomBreadCrumbControl::SetButtonState(TBreadCrumbItem* item, Zone state, bool clicked)
{
    setZoneState(item, true, state, clicked);
}

// One zone of a crumb changes and the other follows it: hot beside active,
// otherwise the same state. A zone pressed down is a click.
void TCustomBreadCrumbControl::setZoneState(TBreadCrumbItem* item, bool button, Zone state, bool clicked)
{
    Zone& zone = button ? item->ButtonState : item->CaptionState;
    Zone& other = button ? item->CaptionState : item->ButtonState;
    // An unchanged state ends here, so dragging within a pressed crumb does not click again.
    // Hidden zones stay hidden whatever is asked for.
    if (zone == state || !zoneVisible(zone))
        return;
    zone = state;
    // A hot button makes its caption active, while a hot caption makes the button hot too. A
    // pressed zone presses both, so sliding from caption to button with the mouse held is not a
    // second click.
    if (zoneVisible(other))
        other = state == (button ? Zone::zsHot : Zone::zsActive) ? (button ? Zone::zsActive : Zone::zsHot) : state;
    item->Down = item->CaptionState == Zone::zsDown || item->ButtonState == Zone::zsDown;
    update(item->BoundsRect);
    if (state != Zone::zsDown)
        return;
    // The item's own event comes first, then the control's. The clicked argument is false when the
    // zone went down only because the mouse passed over it while fButtonDown was set.
    const TBreadCrumbItem::TBreadCrumbItemClickEvent& event = button ? item->OnClickButton : item->OnClickCaption;
    if (event)
        event(item, clicked);
    DoBreadCrumbClick(item, button, clicked);
}

// Brings all zones in line with the mouse position. While fButtonDown is set, crumbs go down on
// mere hovering, so an open menu can follow the mouse from crumb to crumb.
void TCustomBreadCrumbControl::TrackMouse(const QPoint& point, bool leftDown)
{
    if (EditMode())
        return;
    UpdateMetrics();
    const bool menuOpen = fButtonDown;
    if (HasComboButton()) {
        const Zone state = !fComboRect.contains(point) ? Zone::zsNormal
                           : (leftDown || menuOpen)    ? Zone::zsDown
                                                       : Zone::zsHot;
        if (state != ComboState) {
            ComboState = state;
            update(fComboRect);
            // Only a real press counts as a click; hovering with a menu open just shows the button
            // pressed. After the handler ran the crumbs may have changed, so tracking stops here.
            if (state == Zone::zsDown && leftDown) {
                DoComboClick();
                return;
            }
        }
    }
    for (int i = fItems->Count() - 1; i >= 0; --i) {
        // A click may rebuild the crumbs: stop once they changed.
        if (i >= fItems->Count())
            return;
        TBreadCrumbItem* item = (*fItems)[i];
        if (!item->Visible() || !item->BoundsRect.contains(point)) {
            // Both calls are needed although one zone normally follows the other: a call for a
            // hidden zone does nothing, so a crumb without a caption is reset by the second one.
            SetCaptionState(item, Zone::zsNormal, false);
            SetButtonState(item, Zone::zsNormal, false);
            continue;
        }
        const bool inCaption = point.x() < item->BoundsRect.left() + item->CaptionWidth;
        if (inCaption && zoneVisible(item->CaptionState)) {
            if (leftDown)
                SetCaptionState(item, Zone::zsDown, true);
            else if (!fButtonDown)
                SetCaptionState(item, Zone::zsHot, false);
            else if (zoneVisible(item->ButtonState))
                SetButtonState(item, Zone::zsDown, false);
            else
                SetCaptionState(item, Zone::zsDown, false);
        } else if (!inCaption && zoneVisible(item->ButtonState)) {
            // A press with no menu open, or hovering with one open, pushes the button down. A
            // press while a menu is open gives hot instead, so clicking again releases the button
            // rather than reopening the menu.
            SetButtonState(item, leftDown == fButtonDown ? Zone::zsHot : Zone::zsDown, leftDown);
        }
    }
    if (leftDown && fButtonDown)
        fButtonDown = false;
}

void TCustomBreadCrumbControl::mouseMoveEvent(QMouseEvent* event)
{
    // A held button is passed on as a press, so dragging onto another crumb clicks that crumb.
    TrackMouse(event->position().toPoint(), fMouseDown);
}

void TCustomBreadCrumbControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    fMouseDown = true;
    const QPoint point = event->position().toPoint();
    UpdateMetrics();
    // This has to be found out before TrackMouse, because a click handler may rebuild the crumbs
    // and the point would then be tested against the new ones.
    const bool onCrumb = fItems->GetItemAtPos(point.x(), point.y()) ||
                         (HasComboButton() && fComboRect.contains(point));
    TrackMouse(point, true);
    // Only a click on empty space of the bar is the bar's own click.
    if (!onCrumb && !EditMode())
        Click();
}

void TCustomBreadCrumbControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    fMouseDown = false;
    // Tracking without a pressed button takes the crumb under the mouse from down back to hot.
    TrackMouse(event->position().toPoint(), false);
}

void TCustomBreadCrumbControl::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    fHot = true;
    update();
}

void TCustomBreadCrumbControl::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    fHot = false;
    // While a menu is open the mouse leaves the bar for the menu, and the crumb has to keep its
    // pressed look.
    if (!fButtonDown)
        ResetState();
    update();
}

void TCustomBreadCrumbControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // An opening menu may take the focus, which must not reset the crumb it belongs to.
    if (!fButtonDown)
        ResetState();
}

void TCustomBreadCrumbControl::ResetState()
{
    fButtonDown = false;
    fButtonDownLock = false;
    fMouseDown = false;
    fHot = false;
    // The crumbs are not shown during editing, so only the flags are cleared.
    if (EditMode())
        return;
    for (int i = 0; i < fItems->Count(); ++i) {
        TBreadCrumbItem* item = (*fItems)[i];
        // Hidden zones must stay hidden, since setting them to normal would show zones for which
        // the layout reserved no width.
        if (zoneVisible(item->CaptionState))
            item->CaptionState = Zone::zsNormal;
        if (zoneVisible(item->ButtonState))
            item->ButtonState = Zone::zsNormal;
        item->Down = false;
    }
    if (HasComboButton())
        ComboState = Zone::zsNormal;
    update();
}

bool TCustomBreadCrumbControl::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !EditMode()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (HasComboButton() && fComboRect.contains(help->pos()) && !ComboButtonHint.isEmpty()) {
            // Passing the button's rectangle makes Qt hide the hint once the mouse leaves the
            // button.
            QToolTip::showText(help->globalPos(), ComboButtonHint, this, fComboRect);
            return true;
        }
    }
    return QWidget::event(event);
}

void TCustomBreadCrumbControl::DoComboClick()
{
    if (OnComboClick)
        OnComboClick(this);
}

void TCustomBreadCrumbControl::DoBreadCrumbClick(TBreadCrumbItem* item, bool button, bool clicked)
{
    if (OnBreadCrumbClick)
        OnBreadCrumbClick(this, item, button, clicked);
}

// ---- edit mode --------------------------------------------------------------------------------

void TCustomBreadCrumbControl::BeginEdit()
{
    if (EditMode())
        return;
    // Hot and pressed marks are cleared first, while the control still counts as showing crumbs;
    // ResetState would leave the zones alone once editing began.
    ResetState();
    IBreadCrumbEditor* editor = GetEditor();
    if (!editor)
        return;
    // Host and text are set before the editor is shown, and fEditor before DoBeginEdit, so the
    // handler finds editing already in progress.
    editor->SetHost(this);
    editor->SetText(GetEditText());
    fEditor = editor;
    editor->ShowEditor();
    DoBeginEdit();
    update();
}

void TCustomBreadCrumbControl::DoBeginEdit()
{
    if (OnBeginEdit)
        OnBeginEdit(this);
}

// The handler is also called when editing is cancelled. It may change the text as well as the
// decision to apply it.
void TCustomBreadCrumbControl::DoEndEdit(QString& text, bool& apply)
{
    if (OnEndEdit)
        OnEndEdit(this, text, apply);
}

void TCustomBreadCrumbControl::EndEdit(bool apply)
{
    IBreadCrumbEditor* editor = fEditor;
    if (!editor)
        return;
    // Cleared before any handler or SetPath runs. ParsePath and ItemsChanging may call EndEdit
    // again, and with no editor set that call returns at once.
    fEditor = nullptr;
    QString text = EditTextToPath(editor->GetText());
    DoEndEdit(text, apply);
    if (apply) {
        try {
            SetPath(text);
        } catch (const EFernwicketError&) {
            if (GetShowErrorMessages())
                ShowPathError(text);
            // The editor stays open with what was typed.
            fEditor = editor;
            return;
        }
    }
    // Reached both after applying and after cancelling; only a rejected path returns earlier and
    // keeps the editor.
    releaseEditor(editor);
    update();
}

void TCustomBreadCrumbControl::ShowPathError(const QString& path)
{
    TDialog::ShowError(SysErrorMessage(WinError::PATH_NOT_FOUND) + QStringLiteral(": ") + path);
}

void TCustomBreadCrumbControl::releaseEditor(IBreadCrumbEditor* editor)
{
    editor->HideEditor();
    // Layout leaves out the icon's space during editing, so metrics computed then no longer fit
    // once the crumbs return.
    fNeedMetrics = true;
}
