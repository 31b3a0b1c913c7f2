#pragma once

#include "ViewTypes.h"

#include <functional>

class TBaseDataHM;

// Exports print growth values that the lists compute only when shown: the
// program that shows them (the GUI) hands in the computation, which an
// export runs for a size-change column before it reads the value.
using TExportSizeChangeQuery = std::function<void(TBaseDataHM* pElement, TViewType pViewType)>;
void SetExportSizeChangeQuery(TExportSizeChangeQuery pQuery);
// Computes the element's growth for a size-change view type (at once, in
// the calling thread); nothing for other view types or without a query.
void QueryExportSizeChange(TBaseDataHM* pElement, TViewType pViewType);
