#pragma once

#include "ItemIdList.h"
#include "WorkItem.h"

#include <QColor>
#include <QImage>

#include <mutex>

class IThumbnailViewer {
public:
    virtual ~IThumbnailViewer() = default;
    // A null image when there is no thumbnail.
    virtual void ThumbnailLoaded(const QImage& image, int index, qintptr tag) = 0;
};

// Reads a thumbnail on a pool worker; the icon picture that may stand in for
// it is drawn on the main thread, where the viewer gets the result.
class TThumbnailWorkItem : public TBasicWorkItem {
public:
    TThumbnailWorkItem(const IItemIdList& absolute, int width, int height, IThumbnailViewer* viewer,
                       int index, qintptr tag, qintptr groupTag, bool iconInstead,
                       const QColor& backgroundColor);
    void DoWork() override;
    void Terminate() override;
    const QImage& Image() const { return fImage; }

private:
    void WorkDone();

    int fWidth;
    int fHeight;
    QColor fBackgroundColor;
    QImage fImage;
    IItemIdList fAbsoluteItemIdList;
    QString fPath;
    IThumbnailViewer* fThumbnailViewer;
    int fIndex;
    bool fIconInstead;
    std::mutex fViewerLock;
};
