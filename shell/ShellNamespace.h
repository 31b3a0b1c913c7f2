#pragma once

#include "ItemIdList.h"

// The children of a namespace folder, as item ids relative to it: the
// desktop holds Home, Computer, Network, Trash and the desktop folder's files;
// Computer the mount points of real file systems; Network the servers of
// mounted SMB shares; a server its mounted shares; Trash its entries; a
// file-system folder its entries ("." and ".." left out). Empty for a file or
// a folder that cannot be read.
TItemIdChain EnumerateChildIds(const IItemIdList& folder);

// The mount point of an SMB share of a server that is mounted here; empty when not.
QString MountedShareFolder(const QString& server, const QString& share);
