// The main window's file filter: the File Search dialog, the saved-search
// menu, limits by file-type group, and the filter the reads apply.

#include "MainForm.h"

#include "BaseDataHM.h"
#include "BusyCursor.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "FileSearchDLG.h"
#include "GUIDataBase.h"
#include "PatternManager.h"
#include "SchemaSQL.h"
#include "SearchOptions.h"
#include "SizeArrays.h"
#include "StandardFileTypes.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <optional>

namespace {

const QString FileSearchSection = QStringLiteral("FileSearch");

// A menu caption shows the name as it is: "&" doubled.
QString SavedSearchMenuCaption(const QString& pName)
{
    QString caption = pName;
    return caption.replace(u'&', QStringLiteral("&&"));
}

// The key's limit becomes one "in" list of the patterns; a limit with
// exactly these patterns stays as it is.
void SetGroupedLimit(TSearchOptionCollectionHM& pFilter, TViewType pKey, const QStringList& pPatterns)
{
    if (pFilter.StringsOptionExists(pKey, &pPatterns))
        return;
    pFilter.RemoveSearchOptions(pKey);
    pFilter.Add(std::make_unique<TSearchOptionTStringsHM>(pPatterns, false, soIn, pKey));
}

} // namespace

void TMainForm::CreateSearchActions()
{
    // The filter reads apply the options' filter while it has criteria.
    SearchFilterSource = [this]() -> const TSearchOptionCollectionHM* {
        return fOptions && fOptions->InSearchMode() ? fOptions->SearchOptions() : nullptr;
    };
    SearchMenu = menuBar()->addMenu(QStringLiteral("S&earch / Filter"));
    SearchMenu->setObjectName(QStringLiteral("SearchMenu"));
    FileSearchAction = SearchMenu->addAction(QStringLiteral("&Configure..."), this,
                                             [this] { FileSearchActionExecute(); });
    FileSearchAction->setObjectName(QStringLiteral("FileSearchAction"));
    FileSearchAction->setStatusTip(QStringLiteral("Configure Search Filter"));
    ClearFileSearchAction = SearchMenu->addAction(QStringLiteral("&Deactivate Filter"), this,
                                                  [this] { ClearFileSearchActionExecute(); });
    ClearFileSearchAction->setObjectName(QStringLiteral("ClearFileSearchAction"));
    ClearFileSearchAction->setStatusTip(QStringLiteral("Remove Active Filter"));
    SearchMenu->addSeparator();
    connect(SearchMenu, &QMenu::aboutToShow, this, [this] {
        TCustomRootData* root = CurrentRoot();
        const bool scanned = root && root->HasBeenScanned();
        FileSearchAction->setEnabled(scanned && !root->IsXMLImport());
        ClearFileSearchAction->setEnabled(fOptions && fOptions->InSearchMode());
        const QList<QAction*> entries = SearchMenu->actions();
        for (int i = 3; i < entries.size(); ++i)
            if (!entries.at(i)->isSeparator())
                entries.at(i)->setEnabled(scanned);
    });
    InitPredefinedSearchesInMenu();
}

QString TMainForm::SearchInformation() const
{
    return fOptions ? fOptions->SearchInformation(true) : QString();
}

void TMainForm::SearchFilterChanged(bool pForceReload)
{
    TerminateSizeChangeWorkItems();
    if (pForceReload)
        fRoots->ReloadAllRoots(true, true);
    else
        ReloadAllRoots();
    if (ShowDrivesPanel())
        RefillScansList();
    UpdateCaption();
}

QStringList TMainForm::ReadFileSearchPatterns(TKovRegIniFile& pKey, const QString& pName)
{
    QStringList patterns;
    for (int i = 0;; ++i) {
        const QString value = pKey.ReadString(FileSearchSection, pName + QString::number(i), QString());
        if (value.isEmpty())
            break;
        patterns << value;
    }
    return patterns;
}

void TMainForm::WriteFileSearchPatterns(TKovRegIniFile& pKey, const QString& pName, const QStringList& pPatterns)
{
    for (int i = 0; i < pPatterns.size(); ++i)
        pKey.WriteString(FileSearchSection, pName + QString::number(i), pPatterns.at(i));
    for (int i = int(pPatterns.size());; ++i) {
        const QString ident = pName + QString::number(i);
        if (pKey.ReadString(FileSearchSection, ident, QString()).isEmpty())
            break;
        pKey.DeleteKey(FileSearchSection, ident);
    }
}

void TMainForm::FileSearchActionExecute()
{
    if (!fOptions)
        return;
    std::optional<TBusyCursor> busy(std::in_place);
    TFileSearchDLG dialog(fOptions, this);
    TKovRegIniFile* key = fOptions->CurrentUserRegIniFile();
    if (key) {
        for (const QString& pattern : ReadFileSearchPatterns(*key, QStringLiteral("name")))
            dialog.IncludePatternManager->AddString(pattern, false);
        for (const QString& pattern : ReadFileSearchPatterns(*key, QStringLiteral("exclude")))
            dialog.ExcludePatternManager->AddString(pattern, false);
    }
    TCustomRootData* root = CurrentRoot();
    dialog.FullPathsAvailable = root && root->FullPathSet();
    if (root && Connected())
        if (TGUIDataBase* db = fDatabase->DBRootAccess())
            dialog.StartOwnerQuery(db, GetOwnersQuery(root->GetDataTablePrefix()));
    busy.reset();
    const int result = ExecFileSearchDialog ? ExecFileSearchDialog(dialog) : dialog.ShowModal();
    busy.emplace();
    if (result == QDialog::Accepted && dialog.SettingsChanged()) {
        *fOptions->SearchOptions() = *dialog.SearchOptionCollection();
        SearchFilterChanged(false);
    }
    if (key) {
        WriteFileSearchPatterns(*key, QStringLiteral("name"), dialog.IncludePatternManager->GetStrings(false, false));
        WriteFileSearchPatterns(*key, QStringLiteral("exclude"),
                                dialog.ExcludePatternManager->GetStrings(false, false));
    }
    InitPredefinedSearchesInMenu();
}

void TMainForm::ClearFileSearchActionExecute()
{
    if (!fOptions || !fOptions->InSearchMode())
        return;
    *fOptions->SearchOptions() = TSearchOptionCollectionHM(true);
    SearchFilterChanged(false);
}

void TMainForm::InitPredefinedSearchesInMenu()
{
    if (!SearchMenu || !fOptions)
        return;
    const QList<QAction*> entries = SearchMenu->actions();
    for (int i = 3; i < entries.size(); ++i) {
        SearchMenu->removeAction(entries.at(i));
        entries.at(i)->deleteLater();
    }
    TSearchQueryCollectionHM* searches = fOptions->fPredefinedSearchOptions;
    for (int i = 0; i < searches->Count(); ++i) {
        const QString name = searches->GetItem(i)->Name;
        QAction* action = new QAction(SavedSearchMenuCaption(name), SearchMenu);
        action->setData(name);
        action->setStatusTip(name);
        connect(action, &QAction::triggered, this, [this, action] {
            PredefinedSearchSelected(action->data().toString());
        });
        SearchMenu->addAction(action);
    }
    if (searches->Count() > 0)
        SearchMenu->addSeparator();
}

bool TMainForm::PredefinedSearchSelected(const QString& pName)
{
    const std::shared_ptr<TSearchOptionCollectionHM> found =
        fOptions ? fOptions->fPredefinedSearchOptions->GetSearchOptionsByName(pName) : nullptr;
    if (!found) {
        TDialog::ShowError(QStringLiteral("There is no saved search with the name \"%1\".").arg(pName));
        return false;
    }
    TBusyCursor busy;
    *fOptions->SearchOptions() = *found;
    SearchFilterChanged(false);
    return true;
}

bool TMainForm::StartFileSearch(TBaseDataHM*, const TSearchOptionCollectionHM& pOptions)
{
    if (!fOptions)
        return false;
    *fOptions->SearchOptions() = pOptions;
    SearchFilterChanged(false);
    return true;
}

void TMainForm::LimitTreeByExtensionGroup(const QString& pGroupCaption)
{
    if (!fOptions || !fOptions->fGroupExtensionsByFileType)
        return;
    TSearchOptionCollectionHM* filter = fOptions->SearchOptions();
    if (pGroupCaption.isEmpty()) {
        filter->RemoveSearchOptions(vt_FileType);
        return;
    }
    if (!CurrentRoot())
        throw Exception(QStringLiteral("No root directory has been loaded by now!"));
    TBaseDataHM* element = SelectedTreeNodeData();
    if (!element && CurrentRoot())
        element = CurrentRoot()->GetRootFolder();
    TExtensionSizeArray* extensions = element ? element->GetExtensionSizeArray() : nullptr;
    if (!extensions || extensions->IsEmpty())
        throw Exception(QStringLiteral("Extensions list is empty"));
    // The extension rows go to the first group one of whose patterns takes
    // them, as the grouped Extensions list shows them.
    TStandardFileTypes* groups = fOptions->fFileTypes;
    bool groupFound = false;
    QStringList patterns;
    for (const QString& key : extensions->Keys()) {
        const int index = groups->IndexOfFile(QStringLiteral("file") + (key == QStringLiteral(".") ? QString() : key));
        if (index < 0 || groups->GetItem(index).Caption().compare(pGroupCaption, Qt::CaseInsensitive) != 0)
            continue;
        groupFound = true;
        const QString pattern = extensions->GetPattern(key);
        if (!pattern.isEmpty())
            patterns << pattern;
    }
    if (patterns.isEmpty())
        throw Exception(groupFound
                            ? QStringLiteral("File group \"%1\" contains no sub items.").arg(pGroupCaption)
                            : QStringLiteral("No file group with matching name \"%1\" found.").arg(pGroupCaption));
    SetGroupedLimit(*filter, vt_FileType, patterns);
    SearchFilterChanged(true);
}

void TMainForm::LimitTreeByGroupedData(TViewType pKey, const QStringList& pPatterns, bool pShowAllFiles)
{
    if (!fOptions || pPatterns.isEmpty())
        return;
    SetGroupedLimit(*fOptions->SearchOptions(), pKey, pPatterns);
    if (pShowAllFiles) {
        SetShowDetailsPlain(true);
        SetActivePage(DetailsSheet);
    }
    SearchFilterChanged(false);
}

bool TMainForm::UnLimitTreeByKey(TViewType pKey)
{
    if (!fOptions || !fOptions->InSearchMode() || !fOptions->SearchOptions()->RemoveSearchOptions(pKey))
        return false;
    SearchFilterChanged(false);
    return true;
}
