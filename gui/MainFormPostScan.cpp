// The Post Scan page: what the post-scan actions did for the current root.

#include "MainForm.h"

#include "BusyCursor.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "EventLogCollection.h"
#include "InputQuery.h"
#include "PostScanList.h"
#include "ShellVerbs.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

namespace {

// The option is stored with the file filter's settings.
constexpr const char* PatternOption = "PostScanFilePattern";

} // namespace

// Builds the page on the first call and returns the same list afterwards. The actions are made
// along with it, so while fPostScanList is null they must not be used; methods that should not
// build the page test that field instead of calling this.
TPostScanList* TMainForm::PostScanList()
{
    if (fPostScanList)
        return fPostScanList;
    QWidget* page = fPages[PostScanTabSheet];
    fPostScanList = new TPostScanList(page);
    auto* bar = new QToolBar(page);
    bar->setObjectName(QStringLiteral("PostScanToolBar"));
    bar->setIconSize(QSize(16, 16));
    if (auto* layout = page->layout()) {
        // The spacer at the end of the page would compete with the list for the height. takeAt
        // hands the item over to the caller, so it has to be deleted here. In an empty layout
        // itemAt(-1) gives null and nothing is removed.
        if (QLayoutItem* stretch = layout->itemAt(layout->count() - 1); stretch && stretch->spacerItem())
            delete layout->takeAt(layout->count() - 1);
        layout->addWidget(bar);
        layout->addWidget(fPostScanList);
    }
    // Serves the actions that call a member function without arguments; those that run a lambda
    // are built by hand.
    const auto action = [this](const QString& pName, const QString& pCaption, const QString& pHint,
                               void (TMainForm::*pSlot)()) {
        auto* a = new QAction(pCaption, this);
        a->setObjectName(pName);
        a->setStatusTip(pHint);
        connect(a, &QAction::triggered, this, pSlot);
        return a;
    };
    RestoreFilesMovedByPostScanAction =
        new QAction(tr("Restore Files"), this);
    RestoreFilesMovedByPostScanAction->setObjectName(QStringLiteral("RestoreFilesMovedByPostScanAction"));
    // One failure does not stop the others: all are tried first, then the failed ones are listed
    // in a single message.
    connect(RestoreFilesMovedByPostScanAction, &QAction::triggered, this, [this] {
        const QStringList failed = RestoreSelectedPostScanFiles();
        if (!failed.isEmpty())
            TDialog::Show(tr("These files were not restored:"), failed.join(QLatin1Char('\n')),
                          TKovDialogType::dtWarning, {dbOk}, drOk);
        fPostScanList->viewport()->update();
    });
    // Acts on the first selected row and ignores a group. The connections below capture this
    // lambda by value, because they are called long after this method has returned.
    const auto openFolder = [this](bool pDestination) {
        const QList<TVirtualNode*> selected = fPostScanList->SelectedNodes();
        if (selected.isEmpty() || TPostScanList::IsGroup(selected.first()))
            return;
        const TEventLogEntry* entry = fPostScanList->EntryOf(selected.first());
        TShellVerbs::Open(pDestination ? entry->DestinationPath() : entry->OriginalPath());
    };
    PostScanOpenOriginalAction = new QAction(tr("Open Original Folder"), this);
    PostScanOpenOriginalAction->setObjectName(QStringLiteral("PostScanOpenOriginalAction"));
    connect(PostScanOpenOriginalAction, &QAction::triggered, this, [openFolder] { openFolder(false); });
    PostScanOpenDestinationAction = new QAction(tr("Open Destination Folder"), this);
    PostScanOpenDestinationAction->setObjectName(QStringLiteral("PostScanOpenDestinationAction"));
    connect(PostScanOpenDestinationAction, &QAction::triggered, this, [openFolder] { openFolder(true); });
    FilterPostScanAction = action(QStringLiteral("FilterPostScanAction"), tr("Set File Name Filter"),
                                  tr("Set a file name pattern filter"), &TMainForm::FilterPostScanList);
    DeactivateFilterPostScanAction =
        action(QStringLiteral("DeactivateFilterPostScanAction"), tr("Remove File Name Filter"),
               tr("Remove the active file name pattern filter"), &TMainForm::DeactivatePostScanFilter);

    // The menu belongs to the list and is freed with it, while the actions belong to the form.
    PostScanPopup = new QMenu(fPostScanList);
    PostScanPopup->setObjectName(QStringLiteral("PostScanPopup"));
    PostScanPopup->addAction(RestoreFilesMovedByPostScanAction);
    PostScanPopup->addSeparator();
    PostScanPopup->addAction(PostScanOpenOriginalAction);
    PostScanPopup->addAction(PostScanOpenDestinationAction);
    PostScanPopup->addSeparator();
    PostScanPopup->addAction(FilterPostScanAction);
    PostScanPopup->addAction(DeactivateFilterPostScanAction);
    bar->addAction(FilterPostScanAction);
    bar->addAction(DeactivateFilterPostScanAction);
    fPostScanList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The state is worked out again just before the menu shows, since the filter can change
    // without a change of selection. The position comes in viewport coordinates, hence the mapping
    // through the viewport.
    connect(fPostScanList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pPosition) {
        UpdatePostScanActions();
        PostScanPopup->popup(fPostScanList->viewport()->mapToGlobal(pPosition));
    });
    connect(fPostScanList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainForm::UpdatePostScanActions);
    UpdatePostScanActions();
    return fPostScanList;
}

void TMainForm::UpdatePostScanActions()
{
    if (!fPostScanList)
        return;
    const QList<TVirtualNode*> selected = fPostScanList->SelectedNodes();
    // Looks at the first selected row only, the same one the open actions use. Restoring also
    // works on a group, so it asks merely for some selection.
    const bool child = !selected.isEmpty() && !TPostScanList::IsGroup(selected.first());
    // Restoring writes to the disk: never in restricted mode.
    RestoreFilesMovedByPostScanAction->setEnabled(!selected.isEmpty() && !RestrictedMode());
    PostScanOpenOriginalAction->setEnabled(child);
    PostScanOpenDestinationAction->setEnabled(child);
    DeactivateFilterPostScanAction->setEnabled(fOptions &&
                                               !fOptions->property(PatternOption).toString().isEmpty());
}

// Reads the entries only when the list is empty, so it can be called again for the same root at
// little cost. A root without entries is read anew each time.
void TMainForm::FillPostScanList()
{
    TPostScanList* list = PostScanList();
    TCustomRootData* root = CurrentRoot();
    // 0 stands for no current root. Rows of another root must be cleared before the count is
    // tested below, or they would pass for rows already loaded and stay on show.
    if (list->RootId != (root ? root->RootID() : 0))
        list->Clear();
    if (!root || !fDatabase || list->Model()->TotalCount() > 0)
        return;
    list->RootId = root->RootID();
    TBusyCursor busy;
    // A run is told from another by its time: a format of days alone gets
    // the time added.
    const TDateFormat format = fOptions ? fOptions->DateTimeFormat() : dfDateTimeLong;
    list->DateFormat = format == dfDate ? dfDateTimeLong : format;
    const QString pattern = fOptions ? fOptions->property(PatternOption).toString() : QString();
    // The pattern is applied while the entries are read, not to the rows in the list, so a changed
    // filter takes effect only through RefillPostScanList.
    TEventLogCollection collection(fDatabase->NativeConnection(), root->RootID(), pattern,
                                   fOptions && fOptions->fPostScanActions);
    std::vector<std::unique_ptr<TEventLogEntry>> entries;
    // A null entry marks the end.
    while (auto entry = collection.GetNext())
        entries.push_back(std::move(entry));
    list->Fill(std::move(entries), root->FullPath());
    UpdatePostScanActions();
}

// The list has to be cleared first, because FillPostScanList leaves a filled list alone.
void TMainForm::RefillPostScanList()
{
    PostScanList()->Clear();
    FillPostScanList();
}

// Returns one line of path and reason for each file that could not be restored; an empty result
// also comes back when nothing was tried. Restricted mode is tested here as well as in the
// action's enabled state.
QStringList TMainForm::RestoreSelectedPostScanFiles()
{
    QStringList failed;
    if (!fPostScanList || RestrictedMode())
        return failed;
    TBusyCursor busy;
    const auto restore = [&failed](const TEventLogEntry* pEntry) {
        QString reason;
        if (pEntry && !pEntry->RestoreFile(&reason))
            failed << pEntry->OriginalFullPath() + QStringLiteral(": ") + reason;
    };
    for (TVirtualNode* node : fPostScanList->SelectedNodes()) {
        // A selected run restores all its rows, whether they are selected or not. With a run of 3
        // rows and one of these selected too, 3 files are restored, not 4.
        if (TPostScanList::IsGroup(node)) {
            for (const auto& child : node->Children)
                restore(fPostScanList->EntryOf(child.get()));
        } else if (node->Parent && !node->Parent->Selected) {
            // A row whose run is selected as well is restored with the run.
            restore(fPostScanList->EntryOf(node));
        }
    }
    return failed;
}

void TMainForm::FilterPostScanList()
{
    if (!fOptions)
        return;
    // The current pattern is offered for editing, and a cancelled query leaves both filter and
    // list unchanged. Accepting an empty text stores the same as DeactivatePostScanFilter does.
    QString pattern = fOptions->property(PatternOption).toString();
    if (!TInputQuery::QueryString(QApplication::applicationDisplayName() + QStringLiteral(" - ") +
                                      tr("File Name filter"),
                                  tr("Please enter a pattern to filter the file name by"), pattern))
        return;
    fOptions->setProperty(PatternOption, pattern);
    RefillPostScanList();
}

void TMainForm::DeactivatePostScanFilter()
{
    if (fOptions)
        fOptions->setProperty(PatternOption, QString());
    RefillPostScanList();
}
