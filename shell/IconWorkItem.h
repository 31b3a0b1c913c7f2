#pragma once

#include "ItemIdList.h"
#include "WorkItem.h"

#include <mutex>

enum class TKovIconType { itNormal, itOverlay, itSelected };
using TKovIconTypes = quint32; // bit (1 << ordinal) per kind
constexpr TKovIconTypes IconTypeBit(TKovIconType t)
{
    return 1u << int(t);
}

class IIconViewer {
public:
    virtual ~IIconViewer() = default;
    virtual void IconLoaded(int iconIndex, TKovIconType kind, qintptr tag) = 0;
};

// Finds the icon indexes of an object on a pool worker and hands them to the
// viewer on the main thread (unless terminated first).
class TIconWorkItem : public TBasicWorkItem {
public:
    TIconWorkItem(const QString& path, TKovIconTypes iconType, IIconViewer* viewer, qintptr tag,
                  qintptr groupTag);
    TIconWorkItem(const IItemIdList& absolute, TKovIconTypes iconType, IIconViewer* viewer, qintptr tag,
                  qintptr groupTag);
    void DoWork() override;
    void Terminate() override;
    int NormalIconIndex() const { return fNormalIconIndex; }
    int SelectedIconIndex() const { return fSelectedIconIndex; }
    int OverlayIconIndex() const { return fOverlayIconIndex; }

private:
    void WorkDone();

    int fNormalIconIndex = -1;
    int fSelectedIconIndex = -1;
    int fOverlayIconIndex = 0;
    IItemIdList fAbsoluteItemIdList;
    QString fPath;
    IIconViewer* fIconViewer;
    TKovIconTypes fIconType;
    std::mutex fViewerLock;
};
