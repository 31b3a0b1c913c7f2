// The main window's side of the directory tree's check boxes and drops.
#include "MainForm.h"

#include "CustomRootData.h"
#include "DetailsList.h"
#include "DirTreeModel.h"
#include "FolderDataHM.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QToolBar>
#include <QUrl>

void TMainForm::CheckStatesChanged()
{
    // The Details list's boxes read the same checked paths.
    if (fDetailsList) {
        // The cached states are refreshed before the viewport repaints, so the boxes are drawn
        // with the new values. A null list just means there is nothing to bring up to date.
        fDetailsList->RefreshCheckStates();
        fDetailsList->viewport()->update();
        UpdateDetailsActions();
    }
}

bool TMainForm::CanDropOn(TBaseDataHM* pElement)
{
    return pElement && TreeDropHandler && !RestrictedMode();
}

bool TMainForm::DropOnElement(TBaseDataHM* pElement, const QList<QUrl>& pUrls, Qt::DropAction pAction)
{
    // The short circuit keeps the handler from being called for a null element, in restricted mode
    // or while no handler is set. The answer is kept in a local because DragLeave() has to run
    // before returning, after a refusal too.
    const bool taken = CanDropOn(pElement) && TreeDropHandler(pElement, pUrls, pAction);
    // The drop's shell target is let go whatever happened.
    DragLeave();
    return taken;
}

void TMainForm::CreateTreeCheckActions(QMenu* pViewMenu)
{
    ShowCheckboxesAction = new QAction(QStringLiteral("Show Checkboxes"), this);
    ShowCheckboxesAction->setObjectName(QStringLiteral("ShowCheckboxesAction"));
    ShowCheckboxesAction->setCheckable(true);
    // It must be triggered and not toggled: setChecked() in UpdateTreeCheckActions() emits toggled
    // as well, and would then write the option back from a mere refresh.
    connect(ShowCheckboxesAction, &QAction::triggered, this, [this](bool pChecked) {
        // The option's change repaints the tree and the Details list (ApplyViewOption).
        if (fOptions)
            fOptions->SetShowCheckBoxesInDetails(pChecked);
        fDirTree->Model()->RefreshCheckStates();
        // Qt has already flipped the check mark by now. Without options nothing was stored, so
        // this takes the mark back to unchecked.
        UpdateTreeCheckActions();
    });
    pViewMenu->addSeparator();
    pViewMenu->addAction(ShowCheckboxesAction);
    ScanToolBar->addAction(ShowCheckboxesAction);
    connect(pViewMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateTreeCheckActions);
    connect(fDirTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TMainForm::UpdateTreeCheckActions);
    UpdateTreeCheckActions();
}

void TMainForm::UpdateTreeCheckActions()
{
    // Calls that come before CreateTreeCheckActions() has made the action do nothing.
    if (!ShowCheckboxesAction)
        return;
    ShowCheckboxesAction->setChecked(fOptions && fOptions->ShowCheckBoxesInDetails());
    const TCustomRootData* root = CurrentRoot();
    // Having no current root leaves the action enabled; only missing options or an XML import
    // disable it.
    ShowCheckboxesAction->setEnabled(fOptions && !(root && root->IsXMLImport()));
    UpdateChecksActions();
}

TFolderDataHM* TMainForm::GetFolderByNSLeft(qint32 pNSLeft)
{
    TCustomRootData* root = CurrentRoot();
    TFolderDataHM* folder = root ? root->GetRootFolder() : nullptr;
    INodeTree* tree = NodeTree();
    // Null without a current root, its root folder or a node tree, so callers have to test the
    // result.
    return folder && tree ? folder->GetLeaveFolderByNSLeft(*tree, pNSLeft) : nullptr;
}
