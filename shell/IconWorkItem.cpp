/*
 * Looks up the normal, selected and overlay icon indexes that the caller asked for by bit and
 * reports each one to a viewer. DoWork fills the index fields, then WorkDone, installed as the
 * fOnWorkDone callback, passes them on. fViewerLock guards the viewer pointer, which Terminate
 * clears to stop the reporting.
 */
#include "IconWorkItem.h"

#include "Fernwicket.h"
#include "SystemImageList.h"

TIconWorkItem::TIconWorkItem(const QString& path, TKovIconTypes iconType, IIconViewer* viewer, qintptr tag,
                             qintptr groupTag)
    : fPath(path), fIconViewer(viewer), fIconType(iconType)
{
    SetTag(tag);
    SetGroupTag(groupTag);
    fOnWorkDone = [this] { WorkDone(); };
}

TIconWorkItem::TIconWorkItem(const IItemIdList& absolute, TKovIconTypes iconType, IIconViewer* viewer,
                             qintptr tag, qintptr groupTag)
    : TIconWorkItem(QString(), iconType, viewer, tag, groupTag)
{
    fAbsoluteItemIdList = absolute;
}

void TIconWorkItem::DoWork()
{
    IItemIdList list = fAbsoluteItemIdList;
    // An item list given by the caller wins; a path is parsed only here, which keeps its
    // file-system access out of the constructor.
    if (!list && !fPath.isEmpty())
        list = TKovItemIdList::Parse(fPath);
    if (list) {
        if (fIconType & IconTypeBit(TKovIconType::itSelected))
            fSelectedIconIndex =
                TKovSystemImageList::GetIndexFromItemIdList(list, TKovImageListSize::si_small, true);
        if (fIconType & IconTypeBit(TKovIconType::itNormal))
            fNormalIconIndex =
                TKovSystemImageList::GetIndexFromItemIdList(list, TKovImageListSize::si_small, false);
        if (fIconType & IconTypeBit(TKovIconType::itOverlay)) {
            try {
                TFernwicket fernwicket;
                fernwicket.SetAbsoluteItemIdList(list);
                fOverlayIconIndex = fernwicket.GetOverlayIndex();
            } catch (...) {
                // A failed lookup gives -1, while 0 stays when no overlay was asked for.
                fOverlayIconIndex = -1;
            }
        }
    }
    fAbsoluteItemIdList.reset();
}

void TIconWorkItem::Terminate()
{
    TBasicWorkItem::Terminate();
    std::lock_guard<std::mutex> lock(fViewerLock);
    fIconViewer = nullptr;
}

void TIconWorkItem::WorkDone()
{
    // Held during the IconLoaded calls, so Terminate waits for them to finish. A viewer must not
    // call Terminate on this item from IconLoaded: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(fViewerLock);
    if (!fIconViewer || TerminateRequested())
        return;
    if (fIconType & IconTypeBit(TKovIconType::itNormal))
        fIconViewer->IconLoaded(fNormalIconIndex, TKovIconType::itNormal, Tag());
    if (fIconType & IconTypeBit(TKovIconType::itSelected))
        fIconViewer->IconLoaded(fSelectedIconIndex, TKovIconType::itSelected, Tag());
    if (fIconType & IconTypeBit(TKovIconType::itOverlay))
        fIconViewer->IconLoaded(fOverlayIconIndex, TKovIconType::itOverlay, Tag());
}
