#pragma once

#include "ViewTypes.h"

struct TKovSaveDialogProperties;

// The report save dialog (Text, CSV, HTML, Excel) and the options: the
// dialog is set up from them for the media it offers, and the user's answers
// go back into them.
class TReportSaveSettings {
public:
    TReportSaveSettings() = delete;

    // Title; "Open file after saving" from the options; for one medium
    // alone its own check box: Excel the expandable report (and the default
    // Excel file as the name), HTML expanded elements only, Text and CSV
    // appending. The selected type follows the media, or is the last report
    // type where the dialog offers it.
    static void ApplyToSaveSettings(TKovSaveDialogProperties& pProperties, const TMediaTypes& pMediaTypes);
    // The check boxes' answers and the type chosen back into the options.
    static void ApplySaveSettings(const TKovSaveDialogProperties& pProperties, const TMediaTypes& pMediaTypes);
};
