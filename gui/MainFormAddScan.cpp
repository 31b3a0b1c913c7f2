// "Select Directory...": the Add Scan dialog from the scan band and the Scan
// menu, and the "..." button beside the root combo.

#include "MainForm.h"

#include "AddScanDLG.h"
#include "RootSelection.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

void TMainForm::CreateAddScanActions(QMenu* pScanMenu)
{
    ScanAction = new QAction(tr("&Select Directory..."), this);
    ScanAction->setObjectName(QStringLiteral("ScanAction"));
    ScanAction->setToolTip(tr("Select Directory..."));
    connect(ScanAction, &QAction::triggered, this, [this] { fRoots->ScanActionExecute(); });
    pScanMenu->addAction(ScanAction);
    pScanMenu->addSeparator();
    // First on the scan band, whatever the band already holds.
    const QList<QAction*> band = ScanToolBar->actions();
    ScanToolBar->insertAction(band.isEmpty() ? nullptr : band.first(), ScanAction);
    connect(ConfigScansButton, &QToolButton::clicked, this, [this] { ShowConfigureScans(CurrentRoot()); });
    ConfigScansButton->setToolTip(tr("Configure Scans..."));
    UpdateAddScanActions();
}

void TMainForm::UpdateAddScanActions()
{
    if (ScanAction && fRoots)
        ScanAction->setVisible(!fRoots->RestrictedMode());
}

bool TMainForm::ShowAddScanDialog(QString& pPath, TScanType& pScanType)
{
    return TScanDirectoryDialog::ShowScanDialog(pPath, pScanType, false, fRoots ? fRoots->RootList() : nullptr,
                                                this);
}
