#pragma once

#include <functional>

class TCustomRootData;

// The property window of a root that has no folder on this computer to show
// the shell's properties of (a Unix host over SSH, an Exchange server). The
// GUI sets it at start; it answers whether it showed the root. Unset, or
// answering false, the shell's properties of the root's path are shown.
using TRootPropertiesDialog = std::function<bool(TCustomRootData* pRoot)>;
void SetRootPropertiesDialog(TRootPropertiesDialog pDialog);
