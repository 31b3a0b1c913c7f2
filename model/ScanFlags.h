#pragma once

#include "KovTypes.h"

// What a scan learned about a file that the database writer must know: which
// update statement a changed file needs and whether a version row is
// archived. Kept in one byte, bit 0 first.
enum class TScanFlag {
    sfDetectedWhileScan,
    sfUpdateSizes,
    sfCreateNewFileVersion,
    sfResetMD5,
    sfUpdateHardlinks
};
using TScanFlags = TEnumSet<TScanFlag, 8>;
