/*
 * Translates between the view names that clients write and the view types of the main window. One
 * table serves both directions: ViewOfName searches it by name, NameOfView by view. ChartViews
 * builds on NameParts, ViewOfName and IsChart to turn a list text into sorted chart views.
 */
#include "AutomationViewNames.h"

#include "AutomationObject.h"

#include <algorithm>

namespace AutomationViewNames {

namespace {

struct TViewName {
    const char* Name;
    TDiskSpaceManagementViewType View;
};
// The order matters where a view has several names: NameOfView answers the first, so dvtPieChart
// is shown as "piechart" although "pie" is accepted too.
constexpr TViewName ViewNames[] = {
    {"piechart", dvtPieChart},
    {"pie", dvtPieChart},
    {"barchart", dvtBarChart},
    {"bar", dvtBarChart},
    {"treemap", dvtTreemap},
    {"extensionsbarchart", dvtExtensionsBarChart},
    {"usersbarchart", dvtUsersBarChart},
    {"ageoffileschart", dvtAgeOfFiles},
    {"fileages", dvtAgeOfFiles},
    {"historychart", dvtHistory},
    {"history", dvtHistory},
    {"extensionspiechart", dvtExtensionsPieChart},
    {"userspiechart", dvtUsersPieChart},
    {"sizeoffileschart", dvtSizeOfFiles},
    {"sizedist", dvtSizeOfFiles},
    {"topfileslist", dvtTop100Files},
    {"topfiles", dvtTop100Files},
    {"scantree", dvtDirectoryTree},
    {"detailslist", dvtDetails},
    {"details", dvtDetails},
    {"extensionslist", dvtExtensionStats},
    {"extensions", dvtExtensionStats},
    {"userslist", dvtUserStats},
    {"users", dvtUserStats},
    {"scanslist", dvtDrivesList},
    {"dupfileslist", dvtDuplicates},
    {"dupfiles", dvtDuplicates},
};

} // namespace

const QString UnknownChartType = QStringLiteral(
    "Unknown Chart Type: Expected Types are: \"piechart\", \"barchart\", \"treemap\", \"historychart\", "
    "\"sizeoffileschart\", \"ageoffileschart\")");

QStringList NameParts(const QString& pText)
{
    QStringList parts = pText.split(QLatin1Char(';'));
    for (QString& part : parts)
        part = part.trimmed();
    // "pie;bar;" gives two parts, while "pie;;bar" keeps its empty middle one. An empty text
    // splits into a single empty part, which is dropped, so the list is empty.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

bool ViewOfName(const QString& pName, TDiskSpaceManagementViewType& pView)
{
    for (const TViewName& name : ViewNames) {
        if (pName.compare(QLatin1String(name.Name), Qt::CaseInsensitive) == 0) {
            pView = name.View;
            return true;
        }
    }
    return false;
}

QString NameOfView(TDiskSpaceManagementViewType pView)
{
    for (const TViewName& name : ViewNames)
        if (name.View == pView)
            return QLatin1String(name.Name);
    // A view without a table entry is shown by its number.
    return QString::number(int(pView));
}

bool IsChart(TDiskSpaceManagementViewType pView)
{
    // Relies on the order of the enumeration: a chart type added after dvtSizeOfFiles would not
    // count as a chart.
    return pView <= dvtSizeOfFiles;
}

QList<TDiskSpaceManagementViewType> ChartViews(const QString& pText)
{
    QList<TDiskSpaceManagementViewType> views;
    for (const QString& part : NameParts(pText)) {
        TDiskSpaceManagementViewType view;
        if (!ViewOfName(part, view) || !IsChart(view))
            TAutomationObject::Fail(87, UnknownChartType);
        // "bar;barchart" yields one entry, since both names mean the same view. An empty text
        // yields no views and no failure.
        if (!views.contains(view))
            views << view;
    }
    std::sort(views.begin(), views.end());
    return views;
}

} // namespace AutomationViewNames
