#pragma once

#include "BreadCrumbEditor.h"
#include "BreadCrumbItem.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QPainter;

// The icons a bar draws: an image per index, how many there are and their size.
struct TBreadCrumbImages {
    std::function<QImage(int index)> Image;
    int Count = 0;
    QSize Size{16, 16};
};

// An address bar of crumbs: the icon on the left, one crumb per level with a
// caption and a drop-down button, an overflow button for the leading crumbs
// that do not fit, a combo button on the right, and an edit mode in which an
// editor takes the bar's place. Drawn classic, skinned (the bar's own 32-bit
// pictures) or with the style's elements.
class TCustomBreadCrumbControl : public QWidget {
public:
    using TDrawBackgroundEvent =
        std::function<void(TCustomBreadCrumbControl*, QPainter&, const QRect&, bool& defaultDraw)>;
    using TDrawItemEvent =
        std::function<void(TCustomBreadCrumbControl*, QPainter&, TBreadCrumbItem*, bool& defaultDraw)>;
    // A crumb's drop-down button: its zone, its state and the glyph the
    // skinned style draws on it (a null image in the other styles, which
    // draw the style's arrows).
    using TDrawButtonEvent = std::function<void(TCustomBreadCrumbControl*, QPainter&, const QRect&,
                                                TBreadCrumbZoneState, const QImage& glyph, bool& defaultDraw)>;
    using TClickEvent =
        std::function<void(TCustomBreadCrumbControl*, TBreadCrumbItem*, bool button, bool clicked)>;
    using TNotifyEvent = std::function<void(TCustomBreadCrumbControl*)>;
    using TEndEditEvent = std::function<void(TCustomBreadCrumbControl*, QString& editText, bool& apply)>;

    explicit TCustomBreadCrumbControl(QWidget* parent = nullptr);
    ~TCustomBreadCrumbControl() override;

    TBreadCrumbItems& Items() { return *fItems; }
    const TBreadCrumbItems& Items() const { return *fItems; }

    QString Path() const { return GetPath(); }
    void SetPathText(const QString& value) { SetPath(value); }

    void SetImages(std::shared_ptr<TBreadCrumbImages> images);
    const TBreadCrumbImages* Images() const { return fImages.get(); }
    int TextMargin() const { return fTextMargin; }
    void SetTextMargin(int value);
    int ReservedSpace() const { return fReservedSpace; }
    void SetReservedSpace(int value);
    bool Framed() const { return fFramed; }
    void SetFramed(bool value);
    bool HasComboButton() const { return ComboState != TBreadCrumbZoneState::zsHidden; }
    void SetHasComboButton(bool value);
    TBreadCrumbStyle Style() const { return fStyle; }
    void SetStyle(TBreadCrumbStyle value);
    TBreadCrumbStyle ActualStyle() const { return fActualStyle; }
    int DefaultImageIndex() const { return fDefaultImageIndex; }
    void SetDefaultImageIndex(int value);
    QString ComboButtonHint;
    int OverflowMinItemCount = 2;
    int OverflowMinItemWidth = 40;
    int OverflowCount() const { return fOverflowCount; }
    bool EditMode() const { return fEditor != nullptr; }
    void SetEditMode(bool value);
    bool ButtonDown() const { return fButtonDown; }
    void SetButtonDown(bool value);
    bool Hot() const { return fHot; }
    QRect ComboRect() const { return fComboRect; }
    TBreadCrumbZoneState ComboState = TBreadCrumbZoneState::zsNormal;

    virtual void BeginEdit();
    virtual void EndEdit(bool apply);
    void ResetState();
    // The image index of the icon; -1 for none.
    int GetGlyphIndex() const;
    // Lays the crumbs out now (painting does it when needed).
    void UpdateMetrics();

    TDrawBackgroundEvent OnDrawBackground;
    TDrawItemEvent OnDrawItem;
    // Draws the drop-down buttons of crumbs whose whole drawing OnDrawItem
    // left to the bar; clearing defaultDraw leaves the button to the event.
    TDrawButtonEvent OnDrawButton;
    TClickEvent OnBreadCrumbClick;
    TNotifyEvent OnComboClick;
    TNotifyEvent OnBeginEdit;
    TEndEditEvent OnEndEdit;

    // The collection's notices.
    void ItemsChanging();
    void ItemChanged(bool layout);

    // A skin picture by name ("BREADCRUMB_BUTTON_HOT" ...); a null image is
    // a missing picture. Tests set their own.
    static std::function<QImage(const QString& name)> SkinLoader;

protected:
    virtual void SetPath(const QString& value);
    virtual QString GetPath() const;
    virtual QString GetEditText() const { return GetPath(); }
    virtual QString EditTextToPath(const QString& text) const { return text; }
    virtual void DrawBackground(QPainter& painter, QRect& rect);
    virtual void DrawItem(QPainter& painter, TBreadCrumbItem* item);
    // Fires OnDrawButton for a crumb's button; true when the bar is to draw
    // the button itself.
    virtual bool DoDrawButton(QPainter& painter, const QRect& zone, TBreadCrumbZoneState state,
                              const QImage& glyph);
    virtual void DrawComboButton(QPainter& painter);
    virtual void DrawItems(QPainter& painter);
    virtual int GetComboWidth() const;
    virtual void MeasureItem(TBreadCrumbItem* item, int& captionWidth, int& buttonWidth) const;
    virtual void DoComboClick();
    virtual IBreadCrumbEditor* GetEditor() { return nullptr; }
    virtual int GetControlHeight() const { return 0; }
    virtual int GetIconMargin() const { return 2; }
    virtual std::unique_ptr<TBreadCrumbItem> CreateItem(TBreadCrumbItems* items);
    virtual void DoBeginEdit();
    virtual void DoEndEdit(QString& text, bool& apply);
    virtual void ParsePath();
    virtual void DoBreadCrumbClick(TBreadCrumbItem* item, bool button, bool clicked);
    virtual bool GetShowErrorMessages() const { return false; }
    // The message for an edited path that names nothing.
    virtual void ShowPathError(const QString& path);
    // Empty space of the bar was clicked.
    virtual void Click() {}

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

    // Mouse tracking at a point of the bar; leftDown: a left click is in progress.
    void TrackMouse(const QPoint& point, bool leftDown);
    void SetCaptionState(TBreadCrumbItem* item, TBreadCrumbZoneState state, bool clicked);
    void SetButtonState(TBreadCrumbItem* item, TBreadCrumbZoneState state, bool clicked);
    void ApplyControlHeight();
    QImage Skin(const QString& name) const;

    bool fNeedMetrics = true;
    bool fNeedPath = false;
    bool fParsingPath = false;
    bool fButtonDownLock = false;
    bool fMouseDown = false;
    QString fPath;
    IBreadCrumbEditor* fEditor = nullptr;
    // The crumb whose drop-down menu is open.
    TBreadCrumbItem* fMenuItem = nullptr;

private:
    void determineStyle();
    void releaseEditor(IBreadCrumbEditor* editor);
    void setZoneState(TBreadCrumbItem* item, bool button, TBreadCrumbZoneState state, bool clicked);
    void drawComboButton(QPainter& painter, const QRect& zone, bool down);
    void drawZoneSkinned(QPainter& painter, const QRect& zone, TBreadCrumbZoneState state, bool captionFollowedByButton);

    std::unique_ptr<TBreadCrumbItems> fItems;
    std::shared_ptr<TBreadCrumbImages> fImages;
    int fTextMargin = 6;
    int fReservedSpace = 16;
    bool fFramed = false;
    TBreadCrumbStyle fStyle = TBreadCrumbStyle::bsBreadCrumbThemed;
    TBreadCrumbStyle fActualStyle = TBreadCrumbStyle::bsClassic;
    int fDefaultImageIndex = -1;
    int fOverflowCount = 0;
    bool fHot = false;
    bool fButtonDown = false;
    QRect fComboRect;
    int fComboWidth = 0;
    QRect fCrumbArea;
    mutable std::map<QString, QImage> fSkins;
};
