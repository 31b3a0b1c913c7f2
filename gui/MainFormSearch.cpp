// The main window's file filter: the File Search dialog, the saved-search
// menu, limits by file-type group, and the filter the reads apply.

#include "MainForm.h"

#include "BaseDataHM.h"
#include "BusyCursor.h"
#include "ChartActions.h"
#include "ChartTabs.h"
#include "CustomRootData.h"
#include "DetailsList.h"
#include "Dialog.h"
#include "ElementDataHM.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "FileSearchDLG.h"
#include "GlobalOptionsHM.h"
#include "GroupedList.h"
#include "GUIDataBase.h"
#include "OptionObjects.h"
#include "ProgressControl.h"
#include "PatternManager.h"
#include "SchemaSQL.h"
#include "SearchOptions.h"
#include "SizeArrays.h"
#include "StandardFileTypes.h"
#include "TreeTextExport.h"
#include "VirtualStringTreeActions.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>

#include <optional>

namespace {

// Keeps the one file filter of the options and brings the window in line with it. The search
// dialog, a saved search, a chart class or the selected rows of a list change the collection in
// fOptions; SearchFilterChanged then reloads the roots and updates the caption and the actions.
// While the filter has criteria, SearchFilterSource hands it to the reads. The limit actions are
// shared by several lists: ActiveListLimitKey tells which criterion the active list stands for,
// ActiveListLimitValues gives its values, and UpdateListLimitActions must run after a change of
// page, selection or filter to keep captions and enabled states right.
const QString FileSearchSection = QStringLiteral("FileSearch");

// A menu caption shows the name as it is: "&" doubled.
QString SavedSearchMenuCaption(const QString& pName)
{
    QString caption = pName;
    // "R&D" becomes "R&&D", which the menu draws as "R&D"; a single ampersand would vanish and
    // mark the D as access key.
    return caption.replace(u'&', QStringLiteral("&&"));
}

// The key's limit becomes one "in" list of the patterns; a limit with
// exactly these patterns stays as it is.
void SetGroupedLimit(TSearchOptionCollectionHM& pFilter, TViewType pKey, const QStringList& pPatterns)
{
    if (pFilter.StringsOptionExists(pKey, &pPatterns))
        return;
    // Earlier criteria of this key go first, so the new limit replaces them: after *.doc, a limit
    // to *.pdf holds *.pdf alone and does not combine the two.
    pFilter.RemoveSearchOptions(pKey);
    pFilter.Add(std::make_unique<TSearchOptionTStringsHM>(pPatterns, false, soIn, pKey));
}

} // namespace

void TMainForm::CreateSearchActions()
{
    // The filter reads apply the options' filter while it has criteria.
    SearchFilterSource = [this]() -> const TSearchOptionCollectionHM* {
        // Readers get the live collection and not a copy, or null when there are no options or no
        // criteria.
        return fOptions && fOptions->InSearchMode() ? fOptions->SearchOptions() : nullptr;
    };
    SearchMenu = menuBar()->addMenu(tr("S&earch / Filter"));
    SearchMenu->setObjectName(QStringLiteral("SearchMenu"));
    FileSearchAction = SearchMenu->addAction(tr("&Configure..."), this,
                                             [this] { FileSearchActionExecute(); });
    FileSearchAction->setObjectName(QStringLiteral("FileSearchAction"));
    FileSearchAction->setStatusTip(tr("Configure Search Filter"));
    ClearFileSearchAction = SearchMenu->addAction(tr("&Deactivate Filter"), this,
                                                  [this] { ClearFileSearchActionExecute(); });
    ClearFileSearchAction->setObjectName(QStringLiteral("ClearFileSearchAction"));
    ClearFileSearchAction->setStatusTip(tr("Remove Active Filter"));
    SearchMenu->addSeparator();
    connect(SearchMenu, &QMenu::aboutToShow, this, [this] {
        TCustomRootData* root = CurrentRoot();
        const bool scanned = root && root->HasBeenScanned();
        FileSearchAction->setEnabled(scanned && !root->IsXMLImport());
        UpdateClearFileSearchAction();
        const QList<QAction*> entries = SearchMenu->actions();
        // Entries 0 to 2 are Configure, Deactivate Filter and the separator; the saved searches
        // start at 3. InitPredefinedSearchesInMenu counts the same way, so a new fixed entry needs
        // both places changed.
        for (int i = 3; i < entries.size(); ++i)
            if (!entries.at(i)->isSeparator())
                entries.at(i)->setEnabled(scanned);
    });
    UpdateClearFileSearchAction();
    InitPredefinedSearchesInMenu();
}

void TMainForm::UpdateClearFileSearchAction()
{
    // The tool bar shows the command too: it follows the filter, not the
    // opening of the menu.
    if (ClearFileSearchAction)
        ClearFileSearchAction->setEnabled(fOptions && fOptions->InSearchMode());
}

QString TMainForm::SearchInformation() const
{
    return fOptions ? fOptions->SearchInformation(true) : QString();
}

// To be called after the options' filter has changed. pForceReload picks the reload of fRoots over
// the window's own one; the scans list is refilled only while its panel is shown.
void TMainForm::SearchFilterChanged(bool pForceReload)
{
    // Size-change items still queued were started under the old filter, so they are ended before
    // the reload.
    TerminateSizeChangeWorkItems();
    if (pForceReload)
        fRoots->ReloadAllRoots(true, true);
    else
        ReloadAllRoots();
    if (ShowDrivesPanel())
        RefillScansList();
    UpdateCaption();
    UpdateClearFileSearchAction();
    UpdateListLimitActions();
}

// Reads name0, name1 and so on up to the first missing or empty value. A gap therefore ends the
// list: with name0 and name2 stored, one pattern comes back.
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
    // Deletes what a longer earlier list left behind: with three stored and two written now, i
    // starts at 2, name2 is deleted and the missing name3 ends the loop. Otherwise the next read
    // would bring the old pattern back.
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
    // Held in an optional so that the busy cursor can be lifted while the dialog waits for the
    // user and set again for the reload.
    std::optional<TBusyCursor> busy(std::in_place);
    TFileSearchDLG dialog(fOptions, this);
    // Without a settings key the dialog opens with no stored patterns, and nothing is written back
    // at the end.
    TKovRegIniFile* key = fOptions->CurrentUserRegIniFile();
    if (key) {
        for (const QString& pattern : ReadFileSearchPatterns(*key, QStringLiteral("name")))
            dialog.IncludePatternManager->AddString(pattern, false);
        for (const QString& pattern : ReadFileSearchPatterns(*key, QStringLiteral("exclude")))
            dialog.ExcludePatternManager->AddString(pattern, false);
    }
    TCustomRootData* root = CurrentRoot();
    dialog.FullPathsAvailable = root && root->FullPathSet();
    // The query names the root's data table, so it needs a root as well as a connection; without
    // them the dialog opens with no owner query.
    if (root && Connected())
        if (TGUIDataBase* db = fDatabase->DBRootAccess())
            dialog.StartOwnerQuery(db, GetOwnersQuery(root->GetDataTablePrefix()));
    busy.reset();
    // ExecFileSearchDialog, when set, takes the place of the modal call; its result is treated the
    // same way.
    const int result = ExecFileSearchDialog ? ExecFileSearchDialog(dialog) : dialog.ShowModal();
    busy.emplace();
    if (result == QDialog::Accepted && dialog.SettingsChanged()) {
        *fOptions->SearchOptions() = *dialog.SearchOptionCollection();
        SearchFilterChanged(false);
    }
    // The patterns are stored after a cancel as well; it is the filter alone that depends on the
    // dialog being accepted.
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
    // This is a copy of the action list, so the indices stay valid while entries leave the menu.
    // The separator that closed the previous fill goes with them.
    const QList<QAction*> entries = SearchMenu->actions();
    for (int i = 3; i < entries.size(); ++i) {
        SearchMenu->removeAction(entries.at(i));
        // deleteLater leaves the action alive until control is back in the event loop, in case
        // this runs while one of its signals is still being handled.
        entries.at(i)->deleteLater();
    }
    TSearchQueryCollectionHM* searches = fOptions->fPredefinedSearchOptions;
    for (int i = 0; i < searches->Count(); ++i) {
        const QString name = searches->GetItem(i)->Name;
        QAction* action = new QAction(SavedSearchMenuCaption(name), SearchMenu);
        // The name is kept apart from the caption, whose ampersands are doubled: a lookup by
        // caption would miss "R&D".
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

// Returns false after an error message when no saved search has this name, and then leaves the
// filter as it is.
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
    TSearchOptionCollectionHM* filter = fOptions->SearchOptions();
    // The chart counted its class within the filter there is: the tree
    // limited to the class keeps that filter, or its totals would not be
    // the bar's.
    if (!filter->IsEmpty() && filter->KonjunktiveJoin && pOptions.KonjunktiveJoin) {
        // Two passes are needed. A class can hold two criteria of one key, such as a size of at
        // least 10 and below 20; removing and adding in one pass would let the second criterion
        // take out the first one just added.
        for (int i = 0; i < pOptions.Count(); ++i)
            filter->RemoveSearchOptions(pOptions.GetItem(i)->ViewType);
        for (int i = 0; i < pOptions.Count(); ++i)
            filter->Add(pOptions.GetItem(i)->Clone());
    } else {
        *filter = pOptions;
    }
    if (fOptions->fShowAllFilesOfDistribution) {
        SetShowDetailsPlain(true);
        SetActivePage(DetailsSheet);
    }
    SearchFilterChanged(false);
    return true;
}

// Limits the tree to the extensions of one file-type group, taken from the selected tree element.
// The new limit is set after the group has been resolved, so an exception leaves the filter as it
// was.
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
    // The root folder's extensions are used when nothing is selected in the tree.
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
        // Groups match file names, so the key is put behind a dummy name: ".txt" is looked up as
        // "file.txt", and ".", the key for no extension, as "file".
        const int index = groups->IndexOfFile(QStringLiteral("file") + (key == QStringLiteral(".") ? QString() : key));
        if (index < 0 || groups->GetItem(index).Caption().compare(pGroupCaption, Qt::CaseInsensitive) != 0)
            continue;
        // Set before the pattern is checked, so that the error can tell a group without usable
        // patterns from a name that matches no group.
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

// Replaces the limit of one key with pPatterns and reloads. An empty list is ignored and does not
// clear the limit; UnLimitTreeByKey does that.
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

// Returns true, and reloads, only if a criterion of pKey was really removed; criteria of other
// keys stay in the filter.
bool TMainForm::UnLimitTreeByKey(TViewType pKey)
{
    if (!fOptions || !fOptions->InSearchMode() || !fOptions->SearchOptions()->RemoveSearchOptions(pKey))
        return false;
    SearchFilterChanged(false);
    return true;
}

// ---- limits of the Extensions and Users lists and of distributions ----

void TMainForm::CreateListLimitActions()
{
    const auto make = [this](const QString& pName, const QString& pCaption, const QString& pHint) {
        auto* action = new QAction(pCaption, this);
        action->setObjectName(pName);
        action->setStatusTip(pHint);
        action->setToolTip(pHint);
        return action;
    };
    // These actions exist once and are shared by the popups and the page tool bars. The extension
    // wording is a start value, which UpdateListLimitActions exchanges to suit the active list.
    LimitTreeByGroupedDataAction =
        make(QStringLiteral("LimitTreeByGroupedDataAction"), tr("Limit to This Extension"),
             tr("Limit the tree to the files of the selected rows"));
    ShowAllFilesOfGroupedDataAction =
        make(QStringLiteral("ShowAllFilesOfGroupedDataAction"), tr("S&how all Files of this Extension"),
             tr("Limit the tree to the files of the selected rows and list them all"));
    UnLimitTreeByGroupedDataAction =
        make(QStringLiteral("UnLimitTreeByGroupedDataAction"), tr("Show All Extensions"),
             tr("Remove the filter from the tree and show the complete size information in the tree"));
    ExportGroupedDataToClipbordAction =
        make(QStringLiteral("ExportGroupedDataToClipbordAction"), tr("Copy List of Files of this Extension"),
             tr("Copy the list of the files of the selected rows to the clipboard"));
    connect(ExportGroupedDataToClipbordAction, &QAction::triggered, this,
            [this] { ExportGroupedDataToClipboard(); });
    UnLimitDistributionAction = make(QStringLiteral("UnLimitDistributionAction"),
                                     tr("Show all Distribution intervals"),
                                     tr("Remove the distribution's limit from the tree"));
    connect(LimitTreeByGroupedDataAction, &QAction::triggered, this,
            [this] { LimitTreeByGroupedDataActionExecute(false); });
    connect(ShowAllFilesOfGroupedDataAction, &QAction::triggered, this,
            [this] { LimitTreeByGroupedDataActionExecute(true); });
    connect(UnLimitTreeByGroupedDataAction, &QAction::triggered, this,
            [this] { UnLimitTreeByGroupedDataActionExecute(); });
    connect(UnLimitDistributionAction, &QAction::triggered, this, [this] {
        const int key = CurrentDistributionKey();
        if (key >= 0)
            UnLimitTreeByKey(TViewType(key));
    });

    for (TGroupedList* list : {fExtensionsList, fUsersList}) {
        if (!list)
            continue;
        const bool extensions = list == fExtensionsList;
        QMenu* popup = new QMenu(this);
        popup->setObjectName(extensions ? QStringLiteral("ExtensionsPopup") : QStringLiteral("UsersPopup"));
        AddListCommandsMenu(popup);
        popup->addActions({LimitTreeByGroupedDataAction, ShowAllFilesOfGroupedDataAction,
                           UnLimitTreeByGroupedDataAction, ExportGroupedDataToClipbordAction});
        (extensions ? ExtensionsPopup : UsersPopup) = popup;
        connect(popup, &QMenu::aboutToShow, this, &TMainForm::UpdateListLimitActions);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [list, popup](const QPoint& pPosition) {
            popup->popup(list->viewport()->mapToGlobal(pPosition));
        });
        // A double click on a key row limits the tree to that key.
        connect(list, &QAbstractItemView::doubleClicked, this, [this, list, extensions](const QModelIndex& pIndex) {
            // Rows that stand for no key give an empty pattern, and a double click on them does
            // nothing.
            const QString pattern = list->PatternOf(list->Model()->NodeOf(pIndex));
            if (!pattern.isEmpty())
                LimitTreeByGroupedData(extensions ? vt_FileType : vt_Owner, {pattern}, false);
        });
        if (QToolBar* bar = PageToolBars.value(extensions ? ExtensionsSheet : UsersSheet)) {
            bar->addSeparator();
            bar->addActions({LimitTreeByGroupedDataAction, UnLimitTreeByGroupedDataAction});
        }
        // The page's tool-bar buttons are seen all the time, not only when a
        // menu opens: they follow the rows selected and the rows refilled.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TMainForm::UpdateListLimitActions);
        // A model reset drops the selection without a selectionChanged signal, so a refill has to
        // be followed on its own signal.
        connect(list->model(), &QAbstractItemModel::modelReset, this, &TMainForm::UpdateListLimitActions);
    }
    if (MainPageControl)
        connect(MainPageControl, &QTabWidget::currentChanged, this, [this] { UpdateListLimitActions(); });
    UpdateListLimitActions();
}

void TMainForm::AddDistributionLimitCommands()
{
    // Between the two class commands, and enabled by the filter each time
    // the menu opens. The chart pages are made after the window's actions:
    // this runs once they exist.
    TChartTabs* charts = ChartTabs();
    // A repeated call stops here; otherwise the menu would get a second connection to its
    // aboutToShow signal.
    if (!charts || !charts->DistributionPopup || !UnLimitDistributionAction ||
        charts->DistributionPopup->actions().contains(UnLimitDistributionAction))
        return;
    charts->DistributionPopup->insertAction(charts->ShowFilesOfFileAgeAction, UnLimitDistributionAction);
    connect(charts->DistributionPopup, &QMenu::aboutToShow, this, &TMainForm::UpdateListLimitActions);
}

// Returns the criterion type of the active list as an int, so that -1 can mean a list without
// limits.
int TMainForm::ActiveListLimitKey() const
{
    TVirtualStringTreeEx* list = GetActiveList();
    // The list is tested for null first: with no active list and no Extensions list, two null
    // pointers would compare equal.
    if (list && list == fExtensionsList)
        return vt_FileType;
    if (list && list == fUsersList)
        return vt_Owner;
    if (list && list == fDetailsList)
        return vt_Annotation;
    return -1;
}

// Gives the patterns of the selected rows for the Extensions and Users lists, the distinct
// non-empty annotations for the details list, and otherwise an empty list. Three selected files
// annotated "old", "old" and not at all give just "old".
QStringList TMainForm::ActiveListLimitValues() const
{
    TVirtualStringTreeEx* list = GetActiveList();
    if (auto* grouped = dynamic_cast<TGroupedList*>(list); grouped && ActiveListLimitKey() >= 0)
        return grouped->SelectedPatterns();
    QStringList annotations;
    if (list && list == fDetailsList)
        for (const TBaseDataHM* element : fDetailsList->SelectedElements()) {
            const auto* annotated = dynamic_cast<const TElementDataHM*>(element);
            const QString annotation = annotated ? annotated->GetAnnotation() : QString();
            if (!annotation.isEmpty() && !annotations.contains(annotation))
                annotations << annotation;
        }
    return annotations;
}

// A selection limits if it leaves something out: in the details list one of three rows gives true,
// three of three or none give false.
bool TMainForm::ActiveListSelectionLimits() const
{
    if (ActiveListLimitKey() < 0)
        return false;
    TVirtualStringTreeEx* list = GetActiveList();
    if (auto* grouped = dynamic_cast<TGroupedList*>(list))
        return grouped->SelectionLimits();
    bool any = false, all = true;
    for (const auto& node : list->Model()->Root()->Children) {
        any = any || node->Selected;
        all = all && node->Selected;
    }
    return any && !all;
}

// Copies the files that match the selected rows, looked for from the selected tree node. Unlike
// the limit commands it accepts a selection of every row.
void TMainForm::ExportGroupedDataToClipboard()
{
    const int key = ActiveListLimitKey();
    const QStringList values = key >= 0 ? ActiveListLimitValues() : QStringList();
    TBaseDataHM* selection = SelectedTreeNodeData();
    if (values.isEmpty() || !selection)
        return;
    TBusyCursor busy;
    std::unique_ptr<IKovProgressControl> progress = CreateProgress();
    TTreeTextExport::CopyGroupedDataFilesToClipboard(
        selection, TViewType(key), values, TTreeTextExport::MediaSettings(cmText).GetListSeparator(),
        progress.get());
}

// Returns the view type as an int, or -1 without options, by the same convention as
// ActiveListLimitKey.
int TMainForm::CurrentDistributionKey() const
{
    if (!fOptions)
        return -1;
    // The Distributions page shows the one its option names.
    return fOptions->fShowFileAges ? fOptions->FileAgesDateType() : fOptions->SizeDistributionSizeType();
}

// Checks key and selection itself, since the enabled state of the actions dates from the last
// UpdateListLimitActions.
void TMainForm::LimitTreeByGroupedDataActionExecute(bool pShowAllFiles)
{
    const int key = ActiveListLimitKey();
    if (key < 0 || !ActiveListSelectionLimits())
        return;
    LimitTreeByGroupedData(TViewType(key), ActiveListLimitValues(), pShowAllFiles);
}

void TMainForm::UnLimitTreeByGroupedDataActionExecute()
{
    const int key = ActiveListLimitKey();
    if (key >= 0)
        UnLimitTreeByKey(TViewType(key));
}

void TMainForm::UpdateListLimitActions()
{
    // The actions are made together in CreateListLimitActions, so this one stands for the rest; a
    // call before that does nothing.
    if (!LimitTreeByGroupedDataAction)
        return;
    const int key = ActiveListLimitKey();
    // The captions name what the active list's rows are: by default extensions.
    struct TCaptions {
        const char* Limit;
        const char* ShowAll;
        const char* UnLimit;
        const char* CopyFiles;
    };
    static const TCaptions users{"Limit to This User", "S&how all Files of this User", "Show All Users",
                                 "Copy List of &Files of this User"};
    static const TCaptions annotations{"Limit to This Annotation", "S&how all Files of this Annotation",
                                       "Show All Annotations", "Copy List of Files of this Annotation"};
    static const TCaptions extensions{"Limit to This Extension", "S&how all Files of this Extension",
                                      "Show All Extensions", "Copy List of Files of this Extension"};
    const TCaptions& captions = key == vt_Owner ? users : key == vt_Annotation ? annotations : extensions;
    LimitTreeByGroupedDataAction->setText(tr(captions.Limit));
    ShowAllFilesOfGroupedDataAction->setText(tr(captions.ShowAll));
    UnLimitTreeByGroupedDataAction->setText(tr(captions.UnLimit));
    ExportGroupedDataToClipbordAction->setText(tr(captions.CopyFiles));
    // Rows without an annotation give nothing to limit to.
    const bool limits = ActiveListSelectionLimits() && !ActiveListLimitValues().isEmpty();
    LimitTreeByGroupedDataAction->setEnabled(limits);
    ShowAllFilesOfGroupedDataAction->setEnabled(limits);
    // Copying needs values and a tree node but no partial selection: with three of three rows
    // selected, the limit actions are disabled while this one can be enabled.
    ExportGroupedDataToClipbordAction->setEnabled(key >= 0 && !ActiveListLimitValues().isEmpty() &&
                                                  SelectedTreeNodeData());
    const bool searching = fOptions && fOptions->InSearchMode();
    // Null while no filter is active, which disables both of the removal actions below.
    const TSearchOptionCollectionHM* filter = searching ? fOptions->SearchOptions() : nullptr;
    // A null pattern pointer asks for any string limit of this key, where SetGroupedLimit passes
    // the exact patterns to compare.
    UnLimitTreeByGroupedDataAction->setEnabled(filter && key >= 0 &&
                                               filter->StringsOptionExists(TViewType(key), nullptr));
    // A distribution's limit is two comparisons: any criterion of its key.
    const int distribution = CurrentDistributionKey();
    UnLimitDistributionAction->setEnabled(filter && CurrentRoot() && distribution >= 0 &&
                                          filter->GetSearchOption(TViewType(distribution), soNone));
}
