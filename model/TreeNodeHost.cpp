/*
 * Holds the process-wide pointer to the installed node host and the few default answers that need
 * more than a constant. Nodes reach their environment through TreeNodeHost, which falls back to a
 * default host.
 */
#include "TreeNodeHost.h"

#include "PathCompression.h"
#include "SizeDisplaySettings.h"

#ifndef HARROWMERE_SERVICE
#include "CustomRootData.h"
#include "FileMetaData.h"
#endif

#include <atomic>

namespace {
// Not owned. The atomic covers the pointer only, so a host must be uninstalled before it is
// destroyed.
std::atomic<ITreeNodeHost*> gHost{nullptr};
} // namespace

TSizeFormat TDefaultTreeNodeHost::ScreenSizeFormat()
{
    return SizeDisplaySettings().SizeFormat;
}

TViewTypes TDefaultTreeNodeHost::Columns()
{
    return TViewTypes{vt_Name, vt_Size, vt_Alloc, vt_Percent, vt_Files, vt_Folders, vt_LastChange};
}

#ifndef HARROWMERE_SERVICE
QColor TDefaultTreeNodeHost::ToColor(quint32 colorValue)
{
    // System colours carry the high byte; the only one the nodes meet is the
    // window text of a growth value without change.
    if (colorValue & 0xFF000000)
        return WindowTextColor();
    // Red sits in the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(int(colorValue & 0xFF), int((colorValue >> 8) & 0xFF), int((colorValue >> 16) & 0xFF));
}

void TDefaultTreeNodeHost::QueueCompression(const QString& path, bool decompress)
{
    QueuePathCompression(path, decompress);
}

std::unique_ptr<TCustomMetaDataCache> ITreeNodeHost::CreateMetaDataCache(const TCustomRootData* root)
{
    if (root)
        return root->CreateMetaDataCache();
    return std::make_unique<TMetaDataCache>();
}
#endif

ITreeNodeHost& TreeNodeHost()
{
    if (ITreeNodeHost* host = gHost.load())
        return *host;
    // Built on the first call that finds no installed host, then shared by later ones.
    static TDefaultTreeNodeHost defaultHost;
    return defaultHost;
}

void SetTreeNodeHost(ITreeNodeHost* host)
{
    gHost.store(host);
}
