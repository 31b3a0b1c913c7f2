// The main window's check marks: the Details list's boxes beside the tree's,
// and the check states kept in the database under the options' categories.
#include "MainForm.h"

#include "CheckedPathList.h"
#include "CommonGlobalOptions.h"
#include "CustomRootData.h"
#include "DatabaseConnection.h"
#include "DetailsList.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "FileCollectionHM.h"
#include "FileDictionary.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "InputQuery.h"
#include "OptionObjects.h"
#include "ProgressControl.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScopeGuard>

namespace {

// Ties the check boxes of the Details list to the tree's marks, and writes or reads a root's check
// states in the database under a category the user picks, one bit per category. Saving walks the
// current root from its root folder, gathers the ids of checked folders and the single files, and
// stores both sets under the category's bit. Loading goes the other way: the root's entries in the
// options' checked path list are replaced, folders first and files after, and the tree then
// refreshes its boxes. Both directions work on CurrentRoot() and its data table prefix.
bool IsCheckedState(TCheckState pState)
{
    return pState == TCheckState::csCheckedNormal || pState == TCheckState::csCheckedPressed;
}

bool IsMixedState(TCheckState pState)
{
    return pState == TCheckState::csMixedNormal || pState == TCheckState::csMixedPressed;
}

// Counts the files a load of check states reads, for its progress dialog.
class TCheckedFilesProgress : public IKovProgressControl {
public:
    // Only a reference is kept, so the wrapped progress must outlive this object.
    explicit TCheckedFilesProgress(IKovProgressControl& pShown) : fShown(pShown) {}
    int GetMax() const override { return fShown.GetMax(); }
    void SetMax(int pValue) override
    {
        fShown.SetMax(pValue);
        // A new maximum starts a new count, so the two lines shown agree with the bar.
        fDone = 0;
    }
    void SetCaption(const QString& pCaption) override { fShown.SetCaption(pCaption); }
    void StepIt() override { StepBy(1); }
    void StepIt(int pDelta, const QString& pLine1, const QString& pLine2) override
    {
        // A step that brings its own lines passes through unchanged and does not add to fDone.
        fShown.StepIt(pDelta, pLine1, pLine2);
    }
    void StepBy(int pDelta) override
    {
        fDone += pDelta;
        // With a maximum of 10, a first StepBy(4) shows 6 left and 4 done. The qMax keeps the line
        // at 0 when more files come than were announced.
        fShown.StepIt(pDelta, QCoreApplication::translate("TMainForm", "Files left:") + " " +
                                  QString::number(qMax(0, fShown.GetMax() - fDone)),
                      QCoreApplication::translate("TMainForm", "Files done:") + " " + QString::number(fDone));
    }
    void Show() override { fShown.Show(); }
    void Close() override { fShown.Close(); }
    bool IsCancelled() const override { return fShown.IsCancelled(); }

private:
    IKovProgressControl& fShown;
    int fDone = 0;
};

} // namespace

// ---- the Details list's boxes ----

void TMainForm::ConnectDetailsCheckBoxes(TDetailsList* pList)
{
    // The tree decides about the click: its CheckElement gets the element, and its answer goes
    // back to the list.
    pList->OnCheckElement = [this](TBaseDataHM* pElement, bool pChecked) {
        return fDirTree->CheckElement(pElement, pChecked);
    };
    ApplyDetailsCheckBoxes();
}

void TMainForm::ApplyDetailsCheckBoxes()
{
    // Tests the field instead of calling DetailsList(), which would create the list just to set
    // its boxes.
    if (!fDetailsList)
        return;
    const TCustomRootData* root = CurrentRoot();
    // Without a current root the option alone decides; only an XML import hides the boxes against
    // it.
    fDetailsList->SetShowCheckBoxes(fOptions && fOptions->ShowCheckBoxesInDetails() &&
                                    !(root && root->IsXMLImport()));
}

// ---- check states in the database ----

void TMainForm::ConnectChecksActions()
{
    if (!SaveCheckStatesToDatabaseAction || !LoadCheckStatesFromDatabaseAction)
        return;
    connect(SaveCheckStatesToDatabaseAction, &QAction::triggered, this, &TMainForm::SaveCheckStatesToDatabase);
    connect(LoadCheckStatesFromDatabaseAction, &QAction::triggered, this, &TMainForm::LoadCheckStatesFromDatabase);
    // Another tree row can mean another current root, or none, and loading depends on that.
    connect(fDirTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TMainForm::UpdateChecksActions);
    UpdateChecksActions();
}

void TMainForm::UpdateChecksActions()
{
    if (!SaveCheckStatesToDatabaseAction || !LoadCheckStatesFromDatabaseAction)
        return;
    SaveCheckStatesToDatabaseAction->setEnabled(fOptions && fOptions->ShowCheckBoxesInDetails());
    LoadCheckStatesFromDatabaseAction->setEnabled(CurrentRoot() != nullptr);
}

// Returns the chosen category, or -1 without options, on cancel or for an index outside the
// categories; both callers stop on a negative value.
int TMainForm::AskCheckStateCategory(const QString& pText)
{
    if (!fOptions)
        return -1;
    int index = fOptions->fDefaultCheckStateListIndex;
    if (TSingleControlDialog::ShowListBoxDialog(fOptions->CheckStateStrings()->Strings, index, pText,
                                                QCoreApplication::applicationName(), this) != QDialog::Accepted ||
        index < 0 || index >= CheckStateCategoryCount)
        return -1;
    // Kept only after a valid choice, so a cancelled dialog leaves the preselection as it was.
    // Saving and loading share it.
    fOptions->fDefaultCheckStateListIndex = index;
    return index;
}

void TMainForm::SaveCheckStatesToDatabase()
{
    const int index = AskCheckStateCategory(tr("Choose the category to save your current check states in."));
    if (index >= 0)
        SaveCheckStates(index);
}

void TMainForm::LoadCheckStatesFromDatabase()
{
    const int index = AskCheckStateCategory(tr("Choose the category of check states to load from database."));
    if (index >= 0)
        LoadCheckStates(index);
}

void TMainForm::CollectCheckedForSaving(TBaseDataHM* pElement, QList<int>& pFolderIds, TFileDictionary& pFiles)
{
    const TCheckState state = pElement->GetCheckState();
    auto* folder = dynamic_cast<TFolderDataHM*>(pElement);
    auto* files = dynamic_cast<TFileCollectionHM*>(pElement);
    if (IsCheckedState(state)) {
        // A checked folder is one row; its files stay as they are.
        if (folder)
            pFolderIds << folder->GetElementID();
        else if (files)
            files->AddAllFilesToFileDictionary(pFiles);
        return;
    }
    // An unchecked branch adds nothing, so it is left without reading its children.
    if (!IsMixedState(state))
        return;
    if (files) {
        files->AddAllCheckedFilesToFileDictionary(pFiles);
    } else if (folder) {
        // A mixed folder may not have its level loaded yet; without this the loop below would miss
        // the checks inside it.
        if (!folder->IsExpanded())
            fDirTree->ExpandAtOnce(folder);
        for (const auto& child : folder->LoadedChildren())
            CollectCheckedForSaving(child.get(), pFolderIds, pFiles);
    }
}

bool TMainForm::SaveCheckStates(int pCategory)
{
    TCustomRootData* root = CurrentRoot();
    TGUIDataBase* db = fDatabase ? fDatabase->DBAccess() : nullptr;
    if (!root || !root->GetRootFolder() || !db || pCategory < 0 || pCategory >= CheckStateCategoryCount)
        return false;
    // Category 3 gives 1u << 3 = 8. The range check above must come first, as it keeps the shift
    // valid.
    const quint32 flag = 1u << pCategory;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    QList<int> folderIds;
    TFileDictionary files(true);
    // Only the current root: its siblings keep what they stored.
    CollectCheckedForSaving(root->GetRootFolder(), folderIds, files);
    const QString prefix = root->GetDataTablePrefix();
    // The files are written only if the folder update succeeded; false means at least one of the
    // two failed.
    return db->UpdateFoldersCheckState(folderIds, flag, prefix) && db->UpdateFilesCheckState(files, flag, prefix);
}

bool TMainForm::LoadCheckStates(int pCategory)
{
    TCustomRootData* root = CurrentRoot();
    TGUIDataBase* db = fDatabase ? fDatabase->DBAccess() : nullptr;
    if (!fOptions || !root || !root->GetRootFolder() || !db || pCategory < 0 ||
        pCategory >= CheckStateCategoryCount)
        return false;
    // The boxes are switched on before the marks come in. The action is triggered only while the
    // option is off, since a trigger acts like a click.
    if (!fOptions->ShowCheckBoxesInDetails()) {
        if (ShowCheckboxesAction)
            ShowCheckboxesAction->trigger();
        else
            fOptions->SetShowCheckBoxesInDetails(true);
    }
    const quint32 flag = 1u << pCategory;
    TCheckedPathList& checked = fOptions->CheckedPaths();
    TFolderDataHM* rootFolder = root->GetRootFolder();
    // The root's own marks go; those of other roots stay. The root folder's
    // path is the form the paths take (UNC when the options ask for it).
    const QString rootPath = rootFolder->GetFullPath();
    // Must come before the paths are added, or marks from before would mix with those of the
    // loaded category.
    if (!checked.IsEmpty())
        checked.RemoveWithSubEntries(rootPath);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on every way out from here, so the boxes are refreshed after both folders and files are
    // in the list. The progress objects are declared later and are therefore destroyed before it
    // runs.
    const auto done = qScopeGuard([this] {
        QGuiApplication::restoreOverrideCursor();
        fDirTree->Model()->RefreshCheckStates();
        CheckStatesChanged();
        fDirTree->viewport()->update();
    });
    checked.AddStrings(db->CheckedFolderPaths(flag, root->GetDataTablePrefix(), rootPath));
    std::unique_ptr<IKovProgressControl> shown =
        TKOVCommonGlobalOptions::AutomatedStart() ? nullptr : CreateProgress();
    // Declared after the progress it wraps, so it is destroyed first and its reference stays
    // valid.
    std::unique_ptr<TCheckedFilesProgress> progress;
    if (shown) {
        shown->SetCaption(QCoreApplication::applicationName());
        progress = std::make_unique<TCheckedFilesProgress>(*shown);
    }
    // The progress is null in an automated start or when none was created.
    TFileCollectionHM::AddCheckedFilesToSelectionList(checked, flag, rootFolder, fDatabase->NativeConnection(),
                                                      progress.get());
    return true;
}
