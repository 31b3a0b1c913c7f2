/*
 * Derives an entry's path and item-id list from each other on first demand and caches both, so a
 * later SetPIDL or new Caption does not change a path already cached.
 */
#include "KovComboItem.h"

#include "WorkerThreadPool.h"

TKovComboItem::~TKovComboItem()
{
    GlobalThreadPool().TerminateWorkItems(qintptr(this));
}

QString TKovComboItem::GetPath() const
{
    // Reads fPidl directly, because GetPIDL calls back into this method.
    if (fPath.isEmpty())
        fPath = fPidl && !fPidl->IsInvalid() ? fPidl->Path() : Caption;
    return fPath;
}

IItemIdList TKovComboItem::GetPIDL() const
{
    if (!fPidl && !GetPath().isEmpty())
        fPidl = TKovItemIdList::CreateFromPath(GetPath());
    return fPidl;
}

int TKovComboItem::CompareTo(const TKovComboItem* other) const
{
    if (Persistent != other->Persistent)
        return Persistent ? -1 : 1;
    const int order = GetPath().compare(other->GetPath());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
