// The files the window read or wrote (XML and PDF reports), kept in the
// options' recently used paths and offered again in "File > Recent Files".
#include "MainForm.h"

#include "Dialog.h"
#include "DiskSpaceManagementController.h"
#include "GlobalOptionsHM.h"
#include "RecentlyUsedActions.h"

#include <QFileInfo>
#include <QMenu>

#include <algorithm>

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
    // The menu is filled when it opens. Filling it here would free the entry
    // whose choice is running now (a chosen report is added again).
    EnableRecentFilesMenu();
}

void TMainForm::EnableRecentFilesMenu()
{
    if (RecentFilesMenu)
        RecentFilesMenu->menuAction()->setEnabled(fOptions && fOptions->RecentlyUsedFilePaths().Count() > 0);
}

void TMainForm::FillRecentFilesMenu()
{
    if (!RecentFilesMenu)
        return;
    if (!fOptions) {
        RecentFilesMenu->clear();
        EnableRecentFilesMenu();
        return;
    }
    const TRecentlyUsedStrings& list = fOptions->RecentlyUsedFilePaths();
    QList<TRecentlyUsedPathAction*> actions = TRecentlyUsedMenu::FillActionClient(
        list, *RecentFilesMenu, [this](const QString& pPath) { OpenRecentlyUsedPath(pPath); });
    // The file used last comes first, as users look for it there; the list
    // itself keeps no order of use.
    std::stable_sort(actions.begin(), actions.end(), [&list](const auto* pLeft, const auto* pRight) {
        return list.TimeStamp(pLeft->Path()) > list.TimeStamp(pRight->Path());
    });
    for (TRecentlyUsedPathAction* action : actions) {
        RecentFilesMenu->removeAction(action);
        RecentFilesMenu->addAction(action);
    }
    EnableRecentFilesMenu();
}

void TMainForm::OpenRecentlyUsedPath(const QString& pPath)
{
    const QString path = pPath;
    // A file removed or moved since: said once, and no longer offered.
    if (!QFileInfo(path).isFile()) {
        if (fOptions)
            fOptions->RecentlyUsedFilePaths().Delete(path);
        EnableRecentFilesMenu();
        TDialog::ShowError(
            tr("The file \"%1\" does not exist any more. It is removed from the recent files.").arg(path));
        return;
    }
    if (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
        LoadXMLReport(path);
        return;
    }
    if (TDiskSpaceManagementController::OpenFile)
        TDiskSpaceManagementController::OpenFile(path);
}
