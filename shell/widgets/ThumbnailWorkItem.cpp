/*
 * Loads one thumbnail in two stages: DoWork turns the item into a path and reads the picture, then
 * WorkDone, called through fOnWorkDone, falls back to the icon picture if wanted and hands the
 * result to the viewer. fPath and fImage carry the state between the stages, while fViewerLock
 * guards the viewer pointer that Terminate clears.
 */
#include "ThumbnailWorkItem.h"

#include "ShellThumbnails.h"

TThumbnailWorkItem::TThumbnailWorkItem(const IItemIdList& absolute, int width, int height,
                                       IThumbnailViewer* viewer, int index, qintptr tag, qintptr groupTag,
                                       bool iconInstead, const QColor& backgroundColor)
    : fWidth(width), fHeight(height), fBackgroundColor(backgroundColor), fAbsoluteItemIdList(absolute),
      fThumbnailViewer(viewer), fIndex(index), fIconInstead(iconInstead)
{
    SetTag(tag);
    SetGroupTag(groupTag);
    fOnWorkDone = [this] { WorkDone(); };
}

void TThumbnailWorkItem::DoWork()
{
    try {
        if (fAbsoluteItemIdList)
            fPath = fAbsoluteItemIdList->Path();
        fAbsoluteItemIdList.reset();
        if (!fPath.isEmpty())
            fImage = TShellThumbnails::ThumbnailOnly(fPath, fWidth, fHeight);
    } catch (...) {
        fImage = QImage();
    }
}

void TThumbnailWorkItem::Terminate()
{
    TBasicWorkItem::Terminate();
    // Waits for a delivery in progress, so the viewer is not called again once this returns.
    std::lock_guard<std::mutex> lock(fViewerLock);
    fThumbnailViewer = nullptr;
}

void TThumbnailWorkItem::WorkDone()
{
    std::lock_guard<std::mutex> lock(fViewerLock);
    if (!fThumbnailViewer || TerminateRequested()) {
        fImage = QImage();
        return;
    }
    // A width or height of 0 or less becomes 200 for the icon picture only.
    if (fImage.isNull() && fIconInstead && !fPath.isEmpty())
        fImage = TShellThumbnails::IconPicture(fPath, fWidth > 0 ? fWidth : 200, fHeight > 0 ? fHeight : 200,
                                               fBackgroundColor);
    fThumbnailViewer->ThumbnailLoaded(fImage, fIndex, Tag());
}
