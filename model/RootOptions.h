#pragma once

#include "DBType.h"
#include "HierarchicalEnumerator.h"

#include <QString>

#include <functional>

// The option values a scan root starts from and reads its row with. The
// program's options object supplies them through a source set at start-up;
// without one the roots use the defaults below.
struct TRootOptionValues {
    // False when no options object exists: the roots then start with an
    // empty enumerator flag set.
    bool OptionsExist = false;
    THierarchicalEnumeratorFlags EnumeratorFlags;
    double DefaultCostPerGB = 1.0;
    // The locale's currency text + "/" + "year".
    QString DefaultCostUnit;
    // The database kind of the options; UNDEF without options.
    TDBType DBType = UNDEF;
    // Running threads of a root's scan pool; 8 without options.
    qint32 MaxSubThreads = 8;
    // Processor use in percent up to which a root's scan pool adds threads.
    qint32 MaxCPUUsage = 80;
    // Paths are shown as stored, not in their local form.
    bool UseAlwaysUNC = false;
    bool GreyOutDeletedFiles = false;
    // Exchange item names are shown without their " (unique id)" tail.
    bool HideUniqueIdOfExchangeItems = false;
    // The account that the automation layer verified for its client; empty
    // when none. The root list checks read rights for it instead of the
    // logged-on user.
    QString OLEAuthentificatedUser;
    // Roots are tested for existence before they are shown as available.
    bool CheckRootExist = true;
    // The duplicate criteria bits; 0 without options (the roots then use 517).
    qint32 DuplicatesCriteria = 0;
    bool HideFilesAlways = false;
    bool ReportToEventLog = false;
    // Seconds a statement of a separate connection may run.
    qint32 DBCommandTimeout = 120;
    // How many biggest files a root lists.
    qint32 TopFilesCount = 100;

    static TRootOptionValues Defaults();
};

class TRootOptions {
public:
    using TSource = std::function<TRootOptionValues()>;
    // The values from the source, or the defaults without one.
    static TRootOptionValues Current();
    static void SetSource(TSource pSource);
};
