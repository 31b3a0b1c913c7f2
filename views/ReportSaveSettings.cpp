/*
 * Moves the report options into the save dialog's properties and back again. Both directions first
 * reduce the media set to a single medium, because the first check box means something different
 * for each one and is tied to that medium's own settings. The second check box and the file type
 * are shared by all media and are handled whatever the set holds. The two methods must stay mirror
 * images, or an unchanged dialog would alter the options.
 */
#include "ReportSaveSettings.h"

#include "CheckBoxFileDialog.h"
#include "GlobalOptionsHM.h"
#include "OptionObjects.h"

#include <QCoreApplication>

namespace {

const TMediaType SavedMedia[] = {cmExcel, cmHTML, cmText, cmCSV};

// The one medium of the set among those with a check box of their own;
// cmScreen for none or several.
TMediaType Alone(const TMediaTypes& pMediaTypes)
{
    // The whole set is compared, not membership: {cmExcel} gives cmExcel, while {cmExcel, cmHTML}
    // equals none of the one-element sets and gives cmScreen.
    for (TMediaType medium : SavedMedia)
        if (pMediaTypes == TMediaTypes{medium})
            return medium;
    return cmScreen;
}

QString Translated(const char* pText)
{
    return QCoreApplication::translate("TReportSaveSettings", pText);
}

} // namespace

void TReportSaveSettings::ApplyToSaveSettings(TKovSaveDialogProperties& pProperties, const TMediaTypes& pMediaTypes)
{
    TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    const QString title = QCoreApplication::applicationName();
    const QString exportText = Translated("Export");
    pProperties.Title = title + u' ' + exportText;
    pProperties.CheckBoxCaption2 = Translated("O&pen file after saving");
    pProperties.CheckState2 = options && options->fOpenSavedFiles;
    // Stays null without options or media settings, or when no single medium is found; the cases
    // below then leave their box unchecked.
    TMediaSettings* settings = nullptr;
    const TMediaType alone = Alone(pMediaTypes);
    if (options && options->fMedia && alone != cmScreen)
        settings = &options->fMedia->Settings(alone);
    switch (alone) {
    case cmExcel:
        // With no stored path the file name the caller put in is kept.
        if (options && !options->ExcelExportPath().isEmpty())
            pProperties.FileName = options->ExcelExportPath();
        pProperties.Title = title + QStringLiteral(" - Excel ") + exportText;
        pProperties.CheckBoxCaption1 = Translated("Generate &expandable/collapsible Excel export");
        pProperties.CheckState1 = settings && settings->fExpandableReport;
        break;
    case cmHTML:
        pProperties.CheckBoxCaption1 = Translated("Export expanded ele&ments only");
        // The box is the negation of the option: fExportFullBranch true shows it unchecked.
        // ApplySaveSettings negates again when storing.
        pProperties.CheckState1 = settings && !settings->fExportFullBranch;
        break;
    case cmText:
    case cmCSV:
        pProperties.CheckBoxCaption1 = Translated("Append to existing files");
        pProperties.CheckState1 = settings && settings->fAppendtoExistingFiles;
        break;
    // With several media no first check box is set up, so its caption and state remain the
    // caller's.
    default:
        break;
    }
    // The type last chosen, where the dialog offers it.
    if (options && options->fLastReportFileType != TFileFilter::ffAllFiles &&
        pProperties.FileFilters.Contains(options->fLastReportFileType))
        pProperties.FileFilterSelected = options->fLastReportFileType;
}

void TReportSaveSettings::ApplySaveSettings(const TKovSaveDialogProperties& pProperties,
                                            const TMediaTypes& pMediaTypes)
{
    TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    if (!options)
        return;
    const TMediaType alone = Alone(pMediaTypes);
    // For several media CheckState1 has no option behind it and is ignored.
    if (options->fMedia && alone != cmScreen) {
        TMediaSettings& settings = options->fMedia->Settings(alone);
        if (alone == cmExcel)
            settings.fExpandableReport = pProperties.CheckState1;
        else if (alone == cmHTML)
            settings.fExportFullBranch = !pProperties.CheckState1;
        else
            settings.fAppendtoExistingFiles = pProperties.CheckState1;
    }
    options->fLastReportFileType = pProperties.FileFilterSelected;
    options->fOpenSavedFiles = pProperties.CheckState2;
}
