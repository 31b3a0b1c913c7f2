#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

enum class TBreadCrumbZoneState { zsHidden, zsNormal, zsActive, zsHot, zsDown };
enum class TBreadCrumbItemState { isHidden, isOverflow, isNormal };
enum class TBreadCrumbStyle { bsClassic, bsWindowsThemed, bsBreadCrumbThemed, bsVista, bsSkinned };

class TBreadCrumbItems;
class TCustomBreadCrumbControl;

// One crumb of a breadcrumb bar: a caption zone and a drop-down button zone.
// The widths and zone states are the bar's last layout.
class TBreadCrumbItem {
public:
    using TBreadCrumbItemClickEvent = std::function<void(TBreadCrumbItem* item, bool clicked)>;

    explicit TBreadCrumbItem(TBreadCrumbItems* collection) : fCollection(collection) {}
    virtual ~TBreadCrumbItem() = default;

    QString Caption() const { return fCaption; }
    void SetCaption(const QString& value);
    int ImageIndex() const { return fImageIndex; }
    void SetImageIndex(int value);
    bool HasButton() const { return fHasButton; }
    // Also shows or hides the button zone.
    void SetHasButton(bool value);
    TBreadCrumbItemState State() const { return fState; }
    void SetState(TBreadCrumbItemState value);

    // The state as the layout sets it, without laying out again.
    void SetLayoutState(TBreadCrumbItemState value) { fState = value; }

    bool Visible() const { return fState != TBreadCrumbItemState::isHidden; }
    bool Overflow() const { return fState != TBreadCrumbItemState::isNormal; }
    // The crumb before this one; nullptr for the first.
    TBreadCrumbItem* Parent() const;
    int Index() const;
    QRect GetBoundsRect() const { return BoundsRect; }

    bool Down = false;
    QRect BoundsRect;
    int CaptionWidth = 0;
    int ButtonWidth = 0;
    TBreadCrumbZoneState CaptionState = TBreadCrumbZoneState::zsNormal;
    TBreadCrumbZoneState ButtonState = TBreadCrumbZoneState::zsNormal;
    bool CaptionTrimmed = false;
    TBreadCrumbItemClickEvent OnClickCaption;
    TBreadCrumbItemClickEvent OnClickButton;

private:
    void changed(bool layout);

    TBreadCrumbItems* fCollection;
    TBreadCrumbItemState fState = TBreadCrumbItemState::isNormal;
    QString fCaption;
    int fImageIndex = -1;
    bool fHasButton = true;
};

// The crumbs of a bar, in order. Adding or removing one ends editing without
// applying and marks the bar's path text for rebuilding.
class TBreadCrumbItems {
public:
    using TFactory = std::function<std::unique_ptr<TBreadCrumbItem>(TBreadCrumbItems*)>;
    TBreadCrumbItems(TCustomBreadCrumbControl* owner, TFactory factory)
        : fOwner(owner), fFactory(std::move(factory))
    {
    }
    TBreadCrumbItem* Add();
    int Count() const { return int(fItems.size()); }
    TBreadCrumbItem* GetButton(int index) const { return fItems[size_t(index)].get(); }
    TBreadCrumbItem* operator[](int index) const { return GetButton(index); }
    // The first visible crumb whose rectangle holds the point; nullptr when none.
    TBreadCrumbItem* GetItemAtPos(int x, int y) const;
    int IndexOf(const TBreadCrumbItem* item) const;
    void Delete(int index);
    void Clear();
    TCustomBreadCrumbControl* Owner() const { return fOwner; }

private:
    TCustomBreadCrumbControl* fOwner;
    TFactory fFactory;
    std::vector<std::unique_ptr<TBreadCrumbItem>> fItems;
};
