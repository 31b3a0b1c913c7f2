/*
 * Builds the translated captions of the chart and tab kinds. Kinds without a case, dvtDetails for
 * one, end in the exception, so a caller has to ask only for kinds listed here.
 */
#include "OptionTypes.h"

#include "Exceptions.h"

#include <QCoreApplication>

namespace {

// The context string is part of the lookup key: changing it loses the existing translations, and
// the source text comes back instead.
QString OptionTr(const char* pText)
{
    return QCoreApplication::translate("TKOVDiskSpaceGlobalOptions", pText);
}

QString Join(const char* pFirst, const char* pSecond)
{
    // Both halves are looked up separately, so "bar chart" needs one translation for several
    // captions.
    return OptionTr(pFirst) + " " + OptionTr(pSecond);
}

} // namespace

QString GetDiskSpaceViewTypeCaption(TDiskSpaceManagementViewType pViewType)
{
    switch (pViewType) {
    case dvtPieChart:
        return Join("Folders", "pie chart");
    case dvtBarChart:
        return Join("Folders", "bar chart");
    case dvtTreemap:
        return OptionTr("Treemap");
    case dvtExtensionsBarChart:
        return Join("Extensions", "bar chart");
    case dvtUsersBarChart:
        return Join("Users", "bar chart");
    case dvtAgeOfFiles:
        return Join("Age of files", "bar chart");
    case dvtHistory:
        return Join("History", "chart");
    case dvtExtensionsPieChart:
        return Join("Extensions", "pie chart");
    case dvtUsersPieChart:
        return Join("Users", "pie chart");
    case dvtSizeOfFiles:
        return Join("Size of files", "bar chart");
    case dvtDirectoryTree:
        return OptionTr("Directory tree");
    case dvtSimilarFolders:
        return OptionTr("Similar folders");
    default:
        break;
    }
    throw EUnknownEnumException(QStringLiteral("TDiskSpaceManagementViewType"), int(pViewType));
}
