// The files the window read or wrote (XML and PDF reports), kept in the
// options' recently used paths and offered again in "File > Recent Files".
#include "MainForm.h"

#include "DiskSpaceManagementController.h"
#include "GlobalOptionsHM.h"
#include "RecentlyUsedActions.h"

#include <QFileInfo>
#include <QMenu>

void TMainForm::CreateFileMenuCommands()
{
    PageSetupAction = new QAction(tr("Page Set&up..."), this);
    PageSetupAction->setObjectName(QStringLiteral("PageSetupAction"));
    connect(PageSetupAction, &QAction::triggered, this, &TMainForm::PageSetupActionExecute);
    RecentFilesMenu = new QMenu(tr("Recent &Files"), this);
    RecentFilesMenu->setObjectName(QStringLiteral("RecentFilesMenu"));
    // Filled when it opens: the list changes as files are read and written.
    connect(RecentFilesMenu, &QMenu::aboutToShow, this, &TMainForm::FillRecentFilesMenu);
    FillRecentFilesMenu();
}

void TMainForm::AddRecentlyUsedPath(const QString& pPath)
{
    if (!fOptions || pPath.isEmpty())
        return;
    fOptions->RecentlyUsedFilePaths().Add(QFileInfo(pPath).absoluteFilePath());
    FillRecentFilesMenu();
}

void TMainForm::FillRecentFilesMenu()
{
    if (!RecentFilesMenu)
        return;
    if (!fOptions) {
        RecentFilesMenu->clear();
        RecentFilesMenu->menuAction()->setEnabled(false);
        return;
    }
    const QList<TRecentlyUsedPathAction*> actions = TRecentlyUsedMenu::FillActionClient(
        fOptions->RecentlyUsedFilePaths(), *RecentFilesMenu,
        [this](const QString& pPath) { OpenRecentlyUsedPath(pPath); });
    RecentFilesMenu->menuAction()->setEnabled(!actions.isEmpty());
}

void TMainForm::OpenRecentlyUsedPath(const QString& pPath)
{
    if (pPath.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
        LoadXMLReport(pPath);
        return;
    }
    if (TDiskSpaceManagementController::OpenFile)
        TDiskSpaceManagementController::OpenFile(pPath);
}
