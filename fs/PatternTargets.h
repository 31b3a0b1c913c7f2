#pragma once

#include "KovTypes.h"

// What a pattern text is compared against. The pattern editors offer these
// targets; the path patterns report ptaFullPath and ptaObjectName.
enum TPatternTarget {
    ptaFileName,
    ptaFullPath,
    ptaOwner,
    ptaParentFolderName,
    ptaAnyParentFolderName,
    ptaFolderName,
    ptaObjectName,
    ptaFileContent,
};
constexpr int PatternTargetCount = ptaFileContent + 1;
using TPatternTargets = TEnumSet<TPatternTarget, PatternTargetCount>;
