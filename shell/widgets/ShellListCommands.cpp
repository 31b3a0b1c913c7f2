/*
 * Turns keys, clicks, menus and drags into operations on the selected objects or the shown folder,
 * then reports what changed through DoOperation. Enter, Delete and double clicks end in
 * InvokeCommandOnSelected, and a keyboard paste ends in InvokeCommandOnFolder; both load a local
 * browser and run the verb through a TShellContextMenu. The pop-up menu does the same with the
 * verb the user picks. Clipboard paths are read before a verb runs, because the report needs them
 * afterwards. Drops go through TShellDrop instead, and borrow a menu object only for its
 * confirmation callback.
 */
#include "ShellList.h"

#include "BackgroundContextMenu.h"
#include "Dialog.h"
#include "FileNames.h"
#include "Path.h"
#include "ShellContextMenu.h"
#include "ShellControlHelper.h"
#include "ShellDrop.h"
#include "ShellListMenuHost.h"
#include "SysErrors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

#include <cerrno>
#include <sys/stat.h>

// The shell list's commands: context menus, verbs, keys, new folders,
// renaming and drag and drop.

namespace {

QStringList listClipboardFiles(bool* cut = nullptr)
{
    return TShellVerbs::PathsFromClipboardData(QApplication::clipboard()->mimeData(), cut);
}

// The verb's case is ignored, so "Paste" matches "paste".
bool isListVerb(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// Hands over only the callbacks that are set, so a menu keeps what it was constructed with for a
// question the list does not answer.
void TKovShellList::askThrough(TShellContextMenu& menu) const
{
    if (ConfirmKeepBoth)
        menu.ConfirmKeepBoth = ConfirmKeepBoth;
    if (ConfirmPermanentDelete)
        menu.ConfirmPermanentDelete = ConfirmPermanentDelete;
}

// Folder and name are joined without a separator, so Path() has to end in a slash: "/home/u/" and
// "a.txt" give "/home/u/a.txt". Roots and names that are already absolute are kept as they are.
QStringList TKovShellList::SelectedFullPaths()
{
    QStringList paths;
    const QString folder = Path();
    for (const QString& name : SelectedFiles())
        paths << (IsRootPath(name) || name.startsWith(u'/') ? name : folder + name);
    return paths;
}

// Loads the selection in one of two forms: a single object by its id list, several objects by name
// in MultiObjects with the item id list set to null. With nothing selected it returns false and
// leaves the browser untouched.
bool TKovShellList::PrepareBrowserSelection(TFernwicket& browser)
{
    const QList<TKovCheckableListItem*> selected = SelectedItems();
    if (selected.isEmpty())
        return false;
    // Emptied for a single object too, so that names left in the browser cannot join it.
    browser.MultiObjects.clear();
    browser.SetFolderIdList(FolderIdList());
    if (selected.size() == 1) {
        browser.SetItemIdList(selected.first()->RelativePIDL());
    } else {
        browser.SetItemIdList(nullptr);
        browser.MultiObjects = SelectedFiles();
    }
    return true;
}

void TKovShellList::MarkSelectedAsCut()
{
    for (TKovCheckableListItem* item : SelectedItems()) {
        item->Cut = true;
        RepaintItem(item);
    }
}

// The report of a verb that ran, by the table of operations.
void TKovShellList::ReportVerb(const QString& verb, const TShellVerbs::TResult& result,
                               const QStringList& clipboard, const QString& destination)
{
    // Reports result.Done rather than the selection, so that rows whose objects were not deleted
    // are not reported as removed.
    if (isListVerb(verb, "delete")) {
        DoOperation(sopDelete | sopRemove, result.Done, QString());
    } else if (isListVerb(verb, "paste")) {
        // The clipboard paths were read before the verb ran, so a first path that no longer exists
        // means the files were moved. If /a/x.txt is still there, sopCopy is reported, otherwise
        // sopMove. An empty clipboard counts as a copy.
        const bool copied = clipboard.isEmpty() || QFileInfo::exists(clipboard.first());
        DoOperation(sopPaste | sopAdd | (copied ? sopCopy : sopMove), clipboard, destination);
    } else if (isListVerb(verb, "cut")) {
        MarkSelectedAsCut();
    } else if (isListVerb(verb, "undelete")) {
        RestartUpdateTimer();
    }
}

// Returns the verb that was picked, or an empty string when nothing is selected, when the first
// selected item is the parent entry, or when the menu throws.
QString TKovShellList::ShowContextMenu(const QPoint& p)
{
    TKovShellListItem* first = Selected();
    // A browser of its own: painting rows while the menu is open moves the
    // list's browser from object to object.
    TFernwicket browser(fFernwicket.get());
    if (!PrepareBrowserSelection(browser))
        return QString();
    browser.OnRename = fReadOnly ? TFernwicket::TNotifyEvent() : [this](TFernwicket*) { RenameSelected(); };
    // Has to be read before the menu opens: ReportVerb checks these paths after the paste to tell
    // a move from a copy.
    const QStringList clipboard = listClipboardFiles();
    browser.ReadOnly = fReadOnly;
    // An asynchronous operation can end after LastResult is read below, so it also takes a list
    // that refreshes by itself.
    browser.AsyncContextMenuOperations = fFernwicket->AsyncContextMenuOperations && fAutomaticRefresh;
    browser.ShowContextMenuOnTop = Option(soShowContextMenuOnTop);
    if (first && first->IsParentFolderItem())
        return QString();
    TShellContextMenu menu(browser, this);
    askThrough(menu);
    QString verb;
    try {
        verb = menu.ShowContextMenu(p, nullptr, nullptr);
    } catch (const EFernwicketError&) {
        // The rows may no longer match the folder when an object fails, so they are read again;
        // the caller sees the empty verb.
        SmartRefresh();
        return QString();
    }
    // Used only by the paste branch of ReportVerb; the other branches ignore it.
    const QString destination = Path() + (first ? first->Caption() : QString());
    ReportVerb(verb, menu.LastResult(), clipboard, destination);
    return verb;
}

// Builds the host and the menu on first use and keeps both. The host comes first because the menu
// receives a plain pointer to it; the list owns the host, so it must not be reset while the menu
// is in use.
TKovBackgroundContextMenu* TKovShellList::BackgroundContextMenu()
{
    if (!fMenuHost)
        fMenuHost = std::make_unique<TShellListMenuHost>(this);
    if (!fBackgroundContextMenu)
        fBackgroundContextMenu = new TKovBackgroundContextMenu(fMenuHost.get(), this, TemplatesFolder);
    return fBackgroundContextMenu;
}

bool TKovShellList::ShowBackgroundMenu(const QPoint& p)
{
    // A menu assigned to the list takes precedence, and the built-in one is then not created here.
    if (fBackgroundPopupMenu) {
        fBackgroundPopupMenu->popup(p);
        return true;
    }
    BackgroundContextMenu()->Popup(p.x(), p.y());
    return true;
}

// Both paths are cleaned before comparing, so "/a//b/" finds the item at "/a/b". When no item
// matches, it returns false and leaves the selection alone.
bool TKovShellList::SelectAndEdit(const QString& fullPath)
{
    const QString wanted = QDir::cleanPath(fullPath);
    for (int i = 0; i < ItemCount(); ++i) {
        TKovShellListItem* item = Items(i);
        if (item->IsParentFolderItem() || !SamePath(QDir::cleanPath(item->FullPath()), wanted))
            continue;
        // RenameSelected works on the selection, so the found item has to be the only one in it.
        ClearSelection();
        SetItemSelected(item, true);
        FocusItem(item);
        RenameSelected();
        return true;
    }
    return false;
}

// Runs a verb on the selection and returns whether it was handled. A folder is opened by moving
// the list into it; everything else goes through a context menu, and what that menu did is
// reported at the end.
bool TKovShellList::InvokeCommandOnSelected(const QString& command)
{
    const QList<TKovCheckableListItem*> selected = SelectedItems();
    if (selected.isEmpty())
        return false;
    auto* first = static_cast<TKovShellListItem*>(selected.first());
    // The parent entry alone understands only "default". Other verbs are swallowed with true, so
    // that a delete, for instance, never reaches the parent folder.
    if (selected.size() == 1 && first->IsParentFolderItem()) {
        if (isListVerb(command, "default"))
            GoUp();
        return true;
    }
    const QStringList clipboard = isListVerb(command, "paste") ? listClipboardFiles() : QStringList();
    // Collected before the verb runs, since the selection may have changed by the time the copy is
    // reported.
    const QStringList selectedPaths = SelectedFullPaths();
    bool ran = false;
    TShellVerbs::TResult result;
    if (selected.size() == 1) {
        TFernwicket browser(fFernwicket.get());
        browser.SetAbsoluteItemIdList(first->AbsoluteItemIdList());
        browser.OnRename =
            fReadOnly ? TFernwicket::TNotifyEvent() : [this](TFernwicket*) { RenameSelected(); };
        browser.ReadOnly = fReadOnly;
        const bool open = isListVerb(command, "default") || isListVerb(command, "open");
        // DoBeforeShellCommand stands last in the condition, so it is asked here only about a
        // folder the list would otherwise enter. When the condition fails, the object goes on to
        // the menu's "open" verb.
        if (open && browser.IsFolder() &&
            first->AbsoluteItemIdList()->SpecialFolder() != TKovShellFolder::SF_BITBUCKET &&
            browser.DoBeforeShellCommand(command)) {
            // For a link to a folder the list enters the target, so the path shown is the real
            // one. A link whose target cannot be resolved falls back to its own id list.
            const IItemIdList target = first->AbsoluteItemIdList()->HasAttributes(ShellAttr::SFGAO_LINK)
                                           ? first->AbsoluteItemIdList()->LinkTarget()
                                           : first->AbsoluteItemIdList();
            SetFolderIdList(target ? target : first->AbsoluteItemIdList());
            return true;
        }
        TShellContextMenu menu(browser, this);
        askThrough(menu);
        // "default" is translated to "open" here, so Enter and a double click on a file both run
        // the "open" verb.
        ran = menu.InvokeContextMenuCommand(open ? QStringLiteral("open") : command);
        result = menu.LastResult();
    } else {
        TFernwicket browser(fFernwicket.get());
        // The result needs no test: an empty selection has already returned above.
        PrepareBrowserSelection(browser);
        browser.ReadOnly = fReadOnly;
        TShellContextMenu menu(browser, this);
        askThrough(menu);
        ran = menu.InvokeContextMenuCommand(command);
        result = menu.LastResult();
    }
    if (!ran)
        return false;
    // Without automatic refresh nothing else would bring the rows up to date after a delete, so
    // the timer is started by hand.
    if (isListVerb(command, "delete")) {
        DoOperation(sopDelete | sopRemove, result.Done, QString());
        if (!fAutomaticRefresh)
            RestartUpdateTimer();
    } else if (isListVerb(command, "paste")) {
        ReportVerb(command, result, clipboard, Path());
    } else if (isListVerb(command, "cut")) {
        MarkSelectedAsCut();
    } else if (isListVerb(command, "copy")) {
        DoOperation(sopCopy, selectedPaths, Path());
    }
    return true;
}

// Runs a verb on the shown folder itself, whatever is selected. The browser is given the folder
// and then SelectParent, which makes that folder the object, so a paste lands in it and not in a
// selected subfolder.
bool TKovShellList::InvokeCommandOnFolder(const QString& command)
{
    const QStringList clipboard = isListVerb(command, "paste") ? listClipboardFiles() : QStringList();
    TFernwicket browser;
    browser.SetFolderIdList(FolderIdList());
    browser.SelectParent();
    browser.ReadOnly = fReadOnly;
    TShellContextMenu menu(browser, this);
    askThrough(menu);
    const bool ran = menu.InvokeContextMenuCommand(command);
    if (ran && isListVerb(command, "paste") && !clipboard.isEmpty())
        ReportVerb(command, menu.LastResult(), clipboard, Path());
    // Restarted even when the verb did not run, so a partly finished operation still shows.
    RestartUpdateTimer();
    return ran;
}

// An empty name asks for an automatic one: "New Folder", then "New Folder (1)", "New Folder (2)"
// and so on. A given name is tried once, and an existing folder of that name is an error. Failures
// are thrown and caught inside the method, shown if ShowErrorMessages allows it, and returned as
// false.
bool TKovShellList::CreateDir(const QString& requested, bool editMode)
{
    try {
        const QString folder = Path();
        if (folder.isEmpty() || !folder.startsWith(u'/'))
            throw EOSError(QStringLiteral("Unable to create directory"), WinError::PATH_NOT_FOUND);
        const bool automatic = requested.isEmpty();
        const QString base = automatic ? QStringLiteral("New Folder") : requested;
        // One name inside the shown folder, never a path.
        if (base.contains(u'/') || base.contains(QChar(0)) || base == u"." || base == u"..")
            throw EOSError::CreateWithPath(WinError::INVALID_NAME, base);
        QString name = base;
        QString made;
        for (int counter = 1;; ++counter) {
            const QString path = folder + name;
            // mkdir is itself the test for a free name. Checking first and creating afterwards
            // would leave a gap in which another process could take the name. The umask still
            // narrows the mode 0777.
            if (::mkdir(FileNames::Encode(path).constData(), 0777) == 0) {
                made = name;
                break;
            }
            // Only a taken automatic name is tried again; errors such as a missing permission end
            // the loop at once. The pass with counter n tries the suffix n - 1, so the last name
            // tried is "New Folder (100000)".
            if (errno != EEXIST || !automatic || counter > 100000)
                throw EOSError::CreateWithPath(WinErrorFromErrno(errno), path);
            // Built from base and not from the previous name, otherwise the suffixes would pile up
            // as "New Folder (1) (2)".
            name = base + QStringLiteral(" (%1)").arg(counter);
        }
        fSelectedListValid = false;
        if (editMode) {
            // The new folder needs a row before it can be found by caption, so the refresh comes
            // first. If no row turns up, editing is skipped and the call still returns true,
            // because the folder exists.
            SmartRefresh();
            const int index = FindCaption(0, made, false, true, false);
            if (index >= 0) {
                ClearSelection();
                SetItemSelected(Items(index), true);
                fIgnoreChanges = true;
                FocusItem(Items(index));
                RenameSelected();
                fIgnoreChanges = false;
            }
        }
        return true;
    } catch (const Exception& e) {
        if (ShowErrorMessages())
            TDialog::ShowError(e.Message());
        return false;
    }
}

// The cheap tests run before the shell is asked. The question goes to a local browser, so the
// list's own browser stays on its current object.
bool TKovShellList::CanEdit(TKovCheckableListItem* base)
{
    auto* item = static_cast<TKovShellListItem*>(base);
    if (fReadOnly || item->IsParentFolderItem())
        return false;
    TFernwicket browser(fFernwicket.get());
    browser.SetItemIdList(item->RelativePIDL());
    return browser.CanRename();
}

void TKovShellList::SelectAll()
{
    CurrentView()->selectAll();
    CurrentView()->setFocus();
}

// True means the key is used up, false lets the view handle it. Several keys return true without
// acting, for instance Delete in a read-only list, so that the view does not react to them in its
// own way.
bool TKovShellList::KeyDown(QKeyEvent* event)
{
    // Other modifier bits, such as the one for the numeric keypad, are masked off; they would make
    // the comparison for alt fail.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    // alt demands Alt alone, while ctrl accepts further modifiers: Ctrl+Alt+Left does not move in
    // the history, but Ctrl+Shift+C copies.
    const bool alt = mods == Qt::AltModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods & Qt::AltModifier) {
            InvokeCommandOnSelected(QStringLiteral("properties"));
            return true;
        }
        InvokeCommandOnSelected(QStringLiteral("default"));
        return true;
    case Qt::Key_Left:
        if (alt) {
            MoveInHistory(-1);
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (alt) {
            MoveInHistory(1);
            return true;
        }
        return false;
    case Qt::Key_Up:
        if (alt) {
            GoUp();
            return true;
        }
        return false;
    case Qt::Key_Backspace:
        if (!fShellLink || fShellLink->ShowParentFolderItem)
            GoUp();
        return true;
    case Qt::Key_Delete:
        if (!fReadOnly)
            InvokeCommandOnSelected(QStringLiteral("delete"));
        return true;
    case Qt::Key_A:
        if (ctrl) {
            SelectAll();
            return true;
        }
        return false;
    case Qt::Key_C:
        if (ctrl) {
            InvokeCommandOnSelected(QStringLiteral("copy"));
            return true;
        }
        return false;
    case Qt::Key_V:
        // A paste goes to the shown folder, while copy and cut act on the selection.
        if (ctrl) {
            if (!fReadOnly)
                InvokeCommandOnFolder(QStringLiteral("paste"));
            return true;
        }
        return false;
    case Qt::Key_X:
        if (ctrl) {
            if (!fReadOnly)
                InvokeCommandOnSelected(QStringLiteral("cut"));
            return true;
        }
        return false;
    case Qt::Key_Space:
        // With a link the release toggles the selected items' check boxes.
        return fShellLink && fCheckBoxes;
    case Qt::Key_F2:
        if (SelectedItem())
            RenameSelected();
        return true;
    case Qt::Key_F5:
        FullRefresh();
        if (fShellLink)
            fShellLink->Refresh(this, TRefreshLevel::rfFull, nullptr);
        return true;
    case Qt::Key_F10:
        if ((mods & Qt::ShiftModifier) && fContextMenu && SelectedItem()) {
            // visualRect gives viewport coordinates, so the point is mapped through the viewport
            // and not through the view, whose frame and header would shift it.
            const QRect r = CurrentView()->visualRect(ModelIndex(SelectedItem()));
            ShowContextMenu(CurrentView()->viewport()->mapToGlobal(r.bottomRight()));
            return true;
        }
        return false;
    case Qt::Key_Menu:
        if (fContextMenu) {
            if (SelectedItem())
                ShowContextMenu(CurrentView()->viewport()->mapToGlobal(
                    CurrentView()->visualRect(ModelIndex(SelectedItem())).bottomRight()));
            else
                ShowBackgroundMenu(CurrentView()->viewport()->mapToGlobal(QPoint(1, 1)));
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TKovShellList::KeyUp(QKeyEvent* event)
{
    // The same condition as in KeyDown, which swallows the press so that the view does not act on
    // it. The two have to change together.
    if (event->key() == Qt::Key_Space && fShellLink && fCheckBoxes) {
        for (TKovCheckableListItem* item : SelectedItems())
            ToggleCheckState(item);
        return true;
    }
    return false;
}

bool TKovShellList::MouseButtonDown(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton) {
        MoveInHistory(-1);
        return true;
    }
    if (event->button() == Qt::ForwardButton) {
        MoveInHistory(1);
        return true;
    }
    return false;
}

void TKovShellList::DoubleClicked(const QModelIndex& index)
{
    if (!index.isValid() || index.row() >= ItemCount())
        return;
    // The verb runs on the selection and not on index, so a double click on a row that is not the
    // selected item is dropped; it would open a different object.
    if (Item(index.row()) != SelectedItem())
        return;
    InvokeCommandOnSelected(QStringLiteral("default"));
}

// ---- Drag and drop ----

void TKovShellList::StartShellDrag(Qt::MouseButton button)
{
    if (!fOleDragDrop)
        return;
    QStringList paths;
    // Starts with all three abilities, and each item can only take some away: if one of the
    // dragged items cannot be moved, the whole drag loses the move.
    quint32 common = ShellAttr::SFGAO_CANCOPY | ShellAttr::SFGAO_CANMOVE | ShellAttr::SFGAO_CANLINK;
    for (TKovCheckableListItem* base : SelectedItems()) {
        auto* item = static_cast<TKovShellListItem*>(base);
        if (item->IsParentFolderItem())
            continue;
        const QString path = item->FullPath();
        // Only objects with a file system path can be dragged as files. A selection without any
        // ends below, before a drag object is made.
        if (!path.startsWith(u'/'))
            continue;
        paths << path;
        common &= item->AbsoluteItemIdList()->Attributes(common);
    }
    if (paths.isEmpty())
        return;
    const Qt::DropActions allowed = TShellDrop::DragActions(fCopyMode, common, paths);
    if (!allowed)
        return;
    QMimeData* data = TShellControlHelper::GetDataObjectForMultiFiles(paths);
    if (!data)
        return;
    TKovBaseShellListView::StartShellDrag(button);
    QDrag* drag = TShellControlHelper::CreateDragHelper(data, this);
    // DropTargetFolder reads this while the drag runs, to refuse a drop on the background of the
    // list the files came from. It therefore has to be set before the drag starts and cleared once
    // it ends.
    fDragStartedHere = true;
    Qt::DropAction effect = Qt::IgnoreAction;
    // QDrag::exec sees to the deletion of the drag object itself; with an executor in its place,
    // that has to be done here.
    if (DragExecutor) {
        effect = DragExecutor(drag, allowed);
        drag->deleteLater();
    } else {
        effect = drag->exec(allowed, (allowed & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction);
    }
    fDragStartedHere = false;
    // The source never deletes: a move is the target's.
    DoOperation(TShellDrop::SourceOperations(effect), paths, QString());
}

// Returns the folder a drop at this position goes to, or an empty string when it is refused.
// itemOut is set only when the row itself is the target; over a file or the background it stays
// null. A row that links to a folder yields the path of the link's target.
QString TKovShellList::DropTargetFolder(const QPoint& viewportPos, TKovShellListItem** itemOut) const
{
    if (itemOut)
        *itemOut = nullptr;
    auto* item = static_cast<TKovShellListItem*>(ItemAt(viewportPos));
    if (item) {
        if (item->IsParentFolderItem()) {
            if (itemOut)
                *itemOut = item;
            return item->FullPath();
        }
        if (item->IsFolder()) {
            if (itemOut)
                *itemOut = item;
            const IItemIdList absolute = item->AbsoluteItemIdList();
            const IItemIdList target =
                absolute->HasAttributes(ShellAttr::SFGAO_LINK) ? absolute->LinkTarget() : absolute;
            return (target ? target : absolute)->Path();
        }
    }
    // The background (or a file): the shown folder, unless the drag began here.
    if (fDragStartedHere)
        return QString();
    // A shown folder without a file system path cannot take files.
    const QString folder = Path();
    return folder.startsWith(u'/') ? folder : QString();
}

void TKovShellList::DragEnter(QDragEnterEvent* event)
{
    TKovBaseShellListView::DragEnter(event);
    if (fReadOnly || TShellDrop::LocalPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TKovShellList::DragOver(QDragMoveEvent* event)
{
    TKovBaseShellListView::DragOver(event);
    const QPoint pos = event->position().toPoint();
    if (fReadOnly) {
        event->ignore();
        return;
    }
    // Automatic scrolling near the edges, at most every 100 ms.
    const qint64 now = TickCount();
    if (now - fLastAutoScroll > 100) {
        fLastAutoScroll = now;
        // Scrolling moves the rows under the pointer, so no target is worked out for this event;
        // accepting it keeps the drag going until the next one.
        if (TShellDrop::ScrollTowardEdge(CurrentView(), pos)) {
            event->accept();
            return;
        }
    }
    TKovShellListItem* item = nullptr;
    const QString target = DropTargetFolder(pos, &item);
    SetDropItem(item);
    const QStringList paths = TShellDrop::LocalPaths(event->mimeData());
    // Limits the list's copy mode to what the source offers: copy and move against copy and link
    // leaves copy. Drop repeats this calculation, and both have to agree or the action shown would
    // differ from the one carried out.
    const Qt::DropActions allowed = CopyModeEffects(fCopyMode) & event->possibleActions();
    const Qt::DropAction action =
        TShellDrop::ChooseAction(event->modifiers(), allowed, event->proposedAction());
    if (target.isEmpty() || !TShellDrop::CanDropInto(paths, target, action)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TKovShellList::DragLeave()
{
    TKovBaseShellListView::DragLeave();
}

// Works out target and action afresh from the event instead of relying on the last DragOver. The
// order is: check, ask the handler, let the base class finish the drag, then transfer the files
// and report.
void TKovShellList::Drop(QDropEvent* event)
{
    const QStringList paths = TShellDrop::LocalPaths(event->mimeData());
    const Qt::DropActions allowed = CopyModeEffects(fCopyMode) & event->possibleActions();
    const Qt::DropAction action =
        TShellDrop::ChooseAction(event->modifiers(), allowed, event->proposedAction());
    TKovShellListItem* item = nullptr;
    const QString target = fReadOnly ? QString() : DropTargetFolder(event->position().toPoint(), &item);
    bool execute = !target.isEmpty() && TShellDrop::CanDropInto(paths, target, action);
    // Asked only about a drop that would otherwise run; execute is not acted on until the handler
    // has returned.
    if (execute && OnBeforeShellDrop)
        OnBeforeShellDrop(this, item, paths, execute, int(event->buttons()));
    fDroppedFiles = paths;
    // Can differ from target: for a link to a folder this is the path of the link, while the files
    // go to the folder behind it. It is read before the base class handles the drop, and item is
    // not used afterwards.
    const QString destination = item ? item->FullPath() : Path();
    TKovBaseShellListView::Drop(event);
    if (!execute)
        return;
    // A name that is taken is asked about as the paste verb asks.
    TShellContextMenu verbs(*fFernwicket, this);
    askThrough(verbs);
    const TShellVerbs::TResult result = TShellDrop::Execute(paths, action, target, verbs.ConfirmKeepBoth);
    // Nothing was transferred, so nothing is reported to the list. A message appears only if there
    // is an error; a drop that ended without one stays silent.
    if (result.Done.isEmpty()) {
        if (result.Error && ShowErrorMessages())
            TDialog::ShowError(result.Error, target);
        return;
    }
    // Tells the source which action was carried out. For a drag from this application it is what
    // StartShellDrag gets back as effect.
    event->setDropAction(action);
    event->accept();
    DoOperation(TShellDrop::TargetOperations(action), paths, destination);
    RestartUpdateTimer();
}
