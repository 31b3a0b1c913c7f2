#pragma once

#include "BulkBranchReads.h"

#include <QVariantList>

// The totals of a folder's files node summed from the folder's file rows
// (fetched typed, as the bulk file statement selects them) the way the
// files-node totals statement sums them in the engine: the same values of
// the same types, in its order from the size's sum to the least attributes
// (sums and the count as 64-bit numbers; NULL where the engine's aggregate
// of no values is NULL; the owners' greatest and least in code point
// order, as the engine orders its UTF-8 texts). Only the rows whose
// folder's left lies in the range count; empty when none does.
QVariantList FilesNodeTotals(const TBulkBranchReads::TFileRows& pRows, qint64 pLeft, qint64 pRight);
