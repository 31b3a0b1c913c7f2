#pragma once

#include "FileOperationOptions.h"

#include <QString>

// Enumerations of the product's options. Their ordinals are stored in the
// options file.

// The views of the main window's chart page and tabs. The ordinal is a set
// bit in stored chart attachments, so the order is fixed.
enum TDiskSpaceManagementViewType {
    dvtPieChart,
    dvtBarChart,
    dvtTreemap,
    dvtExtensionsBarChart,
    dvtUsersBarChart,
    dvtAgeOfFiles,
    dvtHistory,
    dvtExtensionsPieChart,
    dvtUsersPieChart,
    dvtSizeOfFiles,
    dvtTop100Files,
    dvtDirectoryTree,
    dvtDetails,
    dvtExtensionStats,
    dvtUserStats,
    dvtDrivesList,
    dvtOverviewPanel,
    dvtDuplicates,
    dvtSimilarFolders,
};

enum TSortType { stName, stSize, stNone };

// What a moved file leaves behind.
enum class TStubFileType { sfShellShortCut, sfCopyDeleteShortCut, sfNone };


enum TEmailTransportType { ettSmtp, ettMapi, ettCdo, ettPowerShell };

// The series of the history chart (a set: bit i for value i).
enum class THistoryShowType { st_size, st_alloc, st_average };

// The views of the similar-folders tab (a set: bit i for value i).
enum TSimFolderView { sfv_Details, sfv_TreeMap };

// The kind of a scan root.
enum class TScanType { st_Unknown, st_Windows, st_Linux, st_Exchange, st_SQL, st_Virtual };

// The display name of a view ("Folders pie chart"); raises
// EUnknownEnumException for a value outside the declared ones.
QString GetDiskSpaceViewTypeCaption(TDiskSpaceManagementViewType pViewType);
