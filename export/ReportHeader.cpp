/*
 * Composes the heading texts of a report from the application name, the current time and the root
 * that an element belongs to.
 */
#include "ReportHeader.h"

#include "CustomRootData.h"
#include "DateTime.h"
#include "FileNames.h"
#include "FormatSettings.h"
#include "HierarchicalExport.h"

#include <QCoreApplication>

QString TReportHeader::TitleLine()
{
    const TFormatSettings& locale = FormatSettings();
    // Read once, so that date and time come from the same moment even around midnight.
    const TDateTime now = Now();
    return QCoreApplication::applicationName() + QStringLiteral(" Report, ") +
           FormatDateTime(locale.ShortDateFormat, now) + QStringLiteral("  ") +
           FormatDateTime(locale.ShortTimeFormat, now);
}

QString TReportHeader::RootTitle(const IHierarchicalElement* pElement)
{
    // Without a root the element's own path serves as title, so the element must not be null then.
    TCustomRootData* root = TBaseExport::RootOf(pElement);
    return FileNames::ForDisplay(root ? root->GetTitleString({itPath, itScanSettings, itLimitToUserExtension})
                                      : pElement->GetFullPath());
}

QString TReportHeader::DriveInformation(const IHierarchicalElement* pElement)
{
    TCustomRootData* root = TBaseExport::RootOf(pElement);
    if (!root)
        return QString();
    // Has to come before the title string, which is then asked for the drive information.
    root->ReadVolumeDataForReport();
    return root->GetTitleString({itDriveInfo});
}
