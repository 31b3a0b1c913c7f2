/*
 * Holds the crumbs of a bar and reports changes that affect its layout. Property setters report
 * through changed, which stays silent for a hidden crumb. Adding and removing happen between
 * ItemsChanging and ItemChanged, so the bar can act while the old crumbs still exist. The list
 * owns the crumbs, and a pointer from Add stays valid until that crumb is removed.
 */
#include "BreadCrumbItem.h"

#include "CustomBreadCrumbControl.h"

void TBreadCrumbItem::changed(bool layout)
{
    if (Visible())
        fCollection->Owner()->ItemChanged(layout);
}

void TBreadCrumbItem::SetCaption(const QString& value)
{
    if (value == fCaption)
        return;
    fCaption = value;
    changed(true);
}

void TBreadCrumbItem::SetImageIndex(int value)
{
    if (value == fImageIndex)
        return;
    fImageIndex = value;
    changed(true);
}

void TBreadCrumbItem::SetHasButton(bool value)
{
    fHasButton = value;
    ButtonState = value ? TBreadCrumbZoneState::zsNormal : TBreadCrumbZoneState::zsHidden;
    changed(true);
}

void TBreadCrumbItem::SetState(TBreadCrumbItemState value)
{
    if (value == fState)
        return;
    // A layout is requested just when the crumb appears or disappears; going from isNormal to
    // isOverflow keeps it visible and asks for none.
    const bool bothVisible = Visible() && value != TBreadCrumbItemState::isHidden;
    fState = value;
    if (!bothVisible)
        fCollection->Owner()->ItemChanged(true);
}

TBreadCrumbItem* TBreadCrumbItem::Parent() const
{
    const int index = Index();
    // Index 3 gives crumb 2; the first crumb, and one not in the list (-1), give nullptr.
    return index > 0 ? fCollection->GetButton(index - 1) : nullptr;
}

int TBreadCrumbItem::Index() const
{
    return fCollection->IndexOf(this);
}

TBreadCrumbItem* TBreadCrumbItems::Add()
{
    fOwner->ItemsChanging();
    fItems.push_back(fFactory(this));
    fOwner->ItemChanged(true);
    return fItems.back().get();
}

TBreadCrumbItem* TBreadCrumbItems::GetItemAtPos(int x, int y) const
{
    for (const auto& item : fItems)
        if (item->Visible() && item->BoundsRect.contains(x, y))
            return item.get();
    return nullptr;
}

int TBreadCrumbItems::IndexOf(const TBreadCrumbItem* item) const
{
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].get() == item)
            return int(i);
    return -1;
}

void TBreadCrumbItems::Delete(int index)
{
    // The index must lie between 0 and Count() - 1; it is not checked here.
    fOwner->ItemsChanging();
    fItems.erase(fItems.begin() + index);
    fOwner->ItemChanged(true);
}

void TBreadCrumbItems::Clear()
{
    // Clearing an empty list does not notify the bar, so a running edit is left alone.
    if (fItems.empty())
        return;
    fOwner->ItemsChanging();
    fItems.clear();
    fOwner->ItemChanged(true);
}
