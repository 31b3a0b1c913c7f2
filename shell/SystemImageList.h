#pragma once

#include "ItemIdList.h"

#include <QString>

enum class TKovImageListSize { si_small, si_large, si_extralarge, si_jumbo };

// Icon indexes of files, folders, types and namespace objects. An index names
// one icon of the desktop's icon theme (the MIME database gives the names);
// indexes are stable for the whole program and may be asked for on any
// thread. The pixels belong to the GUI, which draws an index by its name.
// An extension whose icon was set in the user's settings ("DefaultIcon" of
// "Software\Classes\.ext" or of its type) gets that icon.
class TKovSystemImageList {
public:
    static int GetIndexFromExtension(const QString& extension,
                                     TKovImageListSize size = TKovImageListSize::si_small,
                                     bool opened = false);
    // The icon of an existing path (by its content); falls back to the folder
    // icon for folders and masks with "*", else to the extension's icon.
    static int GetIndexFromPath(const QString& fullPath, TKovImageListSize size = TKovImageListSize::si_small,
                                bool opened = false);
    static int GetIndexFromFileName(const QString& fullPath,
                                    TKovImageListSize size = TKovImageListSize::si_small, bool opened = false)
    {
        return GetIndexFromPath(fullPath, size, opened);
    }
    // From the path's form alone: the folder icon for a path ending in "/"
    // and for a server or share, else the extension's icon. Reads no disk.
    static int GetIndexFromPathByExt(const QString& path,
                                     TKovImageListSize size = TKovImageListSize::si_small,
                                     bool opened = false);
    static int GetIndexFromItemIdList(const IItemIdList& absolute,
                                      TKovImageListSize size = TKovImageListSize::si_small,
                                      bool opened = false);
    // Closed and opened folder icons are two icons, each found once.
    static int GetFolderIconNumber(bool opened = false);
    static int GetUnknownFileIconNumber();
    static int GetSpecialFolderIcon(TKovShellFolder folder);
    // The type name of an extension ("PNG image"); empty when unknown.
    static QString GetFileType(const QString& extension);

    // The theme icon name of an index; empty for an unknown index.
    static QString IconName(int index);
    // The index of a theme icon name (made on first use).
    static int IndexOfIconName(const QString& iconName);
};
