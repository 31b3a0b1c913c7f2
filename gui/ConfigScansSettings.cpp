#include "ConfigScansSettings.h"

TConfigScansSettings::TConfigScansSettings(QWidget* pParent) : QWidget(pParent) {}

TConfigScansSettings::~TConfigScansSettings() = default;

void TConfigScansSettings::SetRootList(TRootList* pRootList)
{
    fRootList = pRootList;
}

void TConfigScansSettings::SetSelectedRoots(TCustomRootDataList* pSelectedRoots)
{
    fSelectedRoots = pSelectedRoots;
}

void TConfigScansSettings::LoadSettingsOfSelectedRoots()
{
    ResetConfigChangedFlags();
}

void TConfigScansSettings::UpdateControlsEnabled(bool) {}

void TConfigScansSettings::ApplySettings()
{
    ResetConfigChangedFlags();
}

TKovDialogResult TConfigScansSettings::AskToApplyModifications(bool)
{
    return drNo;
}

void TConfigScansSettings::ResetConfigChangedFlags()
{
    fConfigChangedFlags = 0;
    emit ConfigChanged(fConfigChangedFlags);
}

void TConfigScansSettings::ControlChange(QObject*) {}

bool TConfigScansSettings::CostTextValid() const
{
    return true;
}

void TConfigScansSettings::SetPostScanPageVisible(bool) {}

void TConfigScansSettings::PostScanConditionals() {}

void TConfigScansSettings::PostScanApply() {}

void TConfigScansSettings::CheckDataConsistency() {}

void TConfigScansSettings::SetObservingServer() {}

void TConfigScansSettings::SetDatabase() {}

bool TConfigScansSettings::ChangeScanLocation()
{
    return false;
}

bool TConfigScansSettings::ChangeScanLocation(TCustomRootData*, const QString&, const TRootSSHLogin*)
{
    return false;
}
