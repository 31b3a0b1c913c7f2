/*
 * Builds the context menu of a folder view's background and carries out its commands. Most entries
 * are passed straight to the host view, while new files and links are made from here, after which
 * the host is told to refresh and select them. The menu is built once in the constructor; Popup
 * then brings the checks, the sort columns and the paste and New entries up to date each time
 * before showing it. The host is held as a plain pointer used by every command, so it must outlive
 * the menu.
 */
#include "BackgroundContextMenu.h"

#include "Dialog.h"
#include "NewFileMenuItem.h"
#include "Path.h"
#include "ShellControlHelper.h"
#include "ShellDrop.h"
#include "ShellFolders.h"
#include "SysErrors.h"
#include "SystemIconPainter.h"
#include "SystemImageList.h"

#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

// The host may not be null, as building the menu already asks it for its columns. Without an owner
// the host's widget becomes the parent, and Qt deletes the menu along with its parent.
TKovBackgroundContextMenu::TKovBackgroundContextMenu(IKovBackgroundMenuHost* listView, QWidget* owner,
                                                     const QString& templatesFolder)
    : QMenu(owner ? owner : listView->HostWidget()), fListView(listView),
      fTemplatesFolder(templatesFolder.isEmpty() ? GetSpecialFolderPath(TKovShellFolder::SF_TEMPLATES)
                                                 : templatesFolder)
{
    ChooseShortcutTarget = [this](QWidget* parent, const QString& folder) {
        return QFileDialog::getOpenFileName(parent, tr("Shortcut target"), folder);
    };
    BuildMenu();
}

void TKovBackgroundContextMenu::BuildMenu()
{
    clear();
    QMenu* view = addMenu(tr("View"));
    auto* viewGroup = new QActionGroup(this);
    // The position in this list is both the TViewMode value sent to the host and the index into
    // fMenuItemsView, so the order of the texts must match that enumeration. Choosing "List", for
    // example, sends TViewMode(2).
    const QStringList viewTexts{tr("Thumbnails"), tr("Large icons"), tr("List"), tr("Details")};
    for (int i = 0; i < 4; ++i) {
        QAction* a = view->addAction(viewTexts[i]);
        a->setCheckable(true);
        viewGroup->addAction(a);
        connect(a, &QAction::triggered, this,
                [this, i] { fListView->SetViewMode(IKovBackgroundMenuHost::TViewMode(i)); });
        fMenuItemsView[std::size_t(i)] = a;
    }
    addSeparator();
    // With no visible columns at this point there is no sort submenu for the life of the menu:
    // fMenuItemSort stays null, which the update methods test for.
    if (!fListView->VisibleColumns().isEmpty()) {
        fMenuItemSort = addMenu(tr("Sort by"));
        UpdateSortMenu();
    }
    connect(addAction(tr("Refresh")), &QAction::triggered, this, [this] { fListView->FullRefresh(); });
    addSeparator();
    fMenuItemFilePaste = addAction(tr("Paste"));
    connect(fMenuItemFilePaste, &QAction::triggered, this,
            [this] { fListView->InvokeCommandOnFolder(QStringLiteral("paste")); });
    fMenuItemFilePasteShortcut = addAction(tr("Paste shortcut"));
    connect(fMenuItemFilePasteShortcut, &QAction::triggered, this, [this] { PasteShortcut(); });
    addSeparator();
    fMenuItemNew = addMenu(tr("New"));
    QAction* folder = fMenuItemNew->addAction(
        QIcon(QPixmap::fromImage(TSystemIconPainter::Image(TKovSystemImageList::GetFolderIconNumber(), 16))),
        tr("Folder"));
    connect(folder, &QAction::triggered, this, [this] { fListView->CreateNewFolder(); });
    QAction* shortcut = fMenuItemNew->addAction(
        QIcon(QPixmap::fromImage(TSystemIconPainter::Image(
            TKovSystemImageList::IndexOfIconName(QStringLiteral("emblem-symbolic-link")), 16))),
        tr("Shortcut"));
    connect(shortcut, &QAction::triggered, this, [this] { NewShortcut(); });
    // The template entries are fetched only here, so a later Popup shows the same ones.
    fNewFileItems = TKovNewFileMenuItem::GetNewFileItems(this, fTemplatesFolder);
    if (!fNewFileItems.isEmpty())
        fMenuItemNew->addSeparator();
    for (TKovNewFileMenuItem* item : std::as_const(fNewFileItems)) {
        fMenuItemNew->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { NewFileClick(item); });
    }
    addSeparator();
    connect(addAction(tr("Properties")), &QAction::triggered, this,
            [this] { fListView->InvokeCommandOnFolder(QStringLiteral("properties")); });
}

// Rebuilds the entries from the columns the host shows now. The new actions start unchecked;
// UpdateEntries sets the check mark afterwards.
void TKovBackgroundContextMenu::UpdateSortMenu()
{
    if (!fMenuItemSort)
        return;
    fMenuItemSort->clear();
    auto* group = new QActionGroup(fMenuItemSort);
    for (const auto& [index, caption] : fListView->VisibleColumns()) {
        QAction* a = fMenuItemSort->addAction(caption);
        a->setObjectName(QStringLiteral("_SortColumnPopupMenuItem%1").arg(index));
        // The host's column index is kept, not the position in the menu: with columns 0 and 2
        // visible, the second entry carries 2. UpdateEntries compares it with SortColumn.
        a->setData(index);
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, index] { fListView->SetSortColumn(index); });
    }
}

void TKovBackgroundContextMenu::UpdateEntries()
{
    const QString path = fListView->Path();
    // Hiding the submenu's own action hides the whole "New" entry.
    fMenuItemNew->menuAction()->setVisible(!path.isEmpty() && PathExists(path));
    const bool files = !TShellControlHelper::GetFilenamesFromClipboard().isEmpty();
    fMenuItemFilePaste->setEnabled(files);
    fMenuItemFilePasteShortcut->setEnabled(files);
    if (fMenuItemSort) {
        UpdateSortMenu();
        // A negative column means the host sorts by none, and no entry is checked.
        const int column = fListView->SortColumn();
        for (QAction* a : fMenuItemSort->actions())
            if (column >= 0 && a->data().toInt() == column)
                a->setChecked(true);
    }
    // The host's mode must lie in 0 to 3, since this access is not range-checked. The group is
    // exclusive, so checking one action unchecks the previous one.
    fMenuItemsView[std::size_t(fListView->ViewMode())]->setChecked(true);
}

void TKovBackgroundContextMenu::Popup(int x, int y)
{
    UpdateEntries();
    // exec runs its own event loop and returns only when the menu has closed.
    exec(QPoint(x, y));
}

// Silent when the host wants no messages; callers then learn of a failure only from an empty
// result.
void TKovBackgroundContextMenu::showError(const QString& text) const
{
    if (fListView->ShowErrorMessages())
        TDialog::ShowError(text);
}

QString TKovBackgroundContextMenu::NewFileClick(const TKovNewFileMenuItem* item)
{
    const QString folder = fListView->Path();
    if (!item || folder.isEmpty())
        return QString();
    quint32 error = 0;
    const QString full = item->CreateIn(folder, error);
    // An empty path is the sign of failure, and error then says why. An existing file gets its own
    // text, other errors the system's message with the folder added.
    if (full.isEmpty()) {
        showError(error == WinError::FILE_EXISTS ? tr("File already exists")
                                                 : SysErrorMessage(error) + QStringLiteral(": ") + folder);
        return QString();
    }
    // The refresh comes first so that the view can already hold the new file when it is to be
    // selected.
    fListView->SmartRefresh();
    fListView->SelectAndEdit(full);
    return full;
}

// Shared by PasteShortcut and NewShortcut. Linking may succeed in part: the first error is
// reported, yet the view is still refreshed for the links that were made, and those are returned.
QStringList TKovBackgroundContextMenu::linkTo(const QStringList& targets)
{
    const QString folder = fListView->Path();
    if (folder.isEmpty() || targets.isEmpty())
        return {};
    const TShellVerbs::TResult result = TShellDrop::Link(targets, folder);
    if (result.Error)
        showError(result.Error == WinError::FILE_EXISTS
                      ? tr("File already exists")
                      : SysErrorMessage(result.Error) + QStringLiteral(": ") + folder);
    if (!result.Done.isEmpty())
        fListView->SmartRefresh();
    return result.Done;
}

QStringList TKovBackgroundContextMenu::PasteShortcut()
{
    return linkTo(TShellControlHelper::GetFilenamesFromClipboard());
}

QString TKovBackgroundContextMenu::NewShortcut()
{
    const QString folder = fListView->Path();
    // ChooseShortcutTarget is public and can be replaced or emptied; calling an empty
    // std::function would throw, so it is tested first.
    if (folder.isEmpty() || !ChooseShortcutTarget)
        return QString();
    const QString target = ChooseShortcutTarget(fListView->HostWidget(), folder);
    if (target.isEmpty())
        return QString();
    // linkTo has already reported any error and refreshed the view, so what remains is to select
    // the one link.
    const QStringList links = linkTo({target});
    if (links.isEmpty())
        return QString();
    fListView->SelectAndEdit(links.first());
    return links.first();
}
