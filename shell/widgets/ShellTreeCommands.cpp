// The shell tree's commands: context menu, verbs, keys and mouse, going up,
// new folders, renaming, the operation reports, and drag and drop.
#include "ShellTree.h"

#include "Dialog.h"
#include "FileNames.h"
#include "SelectionList.h"
#include "ShellContextMenu.h"
#include "ShellControlHelper.h"
#include "ShellDrop.h"
#include "ShellTreeDelegate.h"
#include "ShellTreeModel.h"
#include "SysErrors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <sys/stat.h>

namespace {

// Keys, mouse presses and menus end up in ShowContextMenu or InvokeCommandOnSelected. Both load
// the selected node into the shared fFernwicket through prepareFernwicket, run the verb in a
// TShellContextMenu and let afterVerb bring the tree in line. A verb or a drag can run an event
// loop that deletes nodes, so the code keeps persistent indexes, paths and item ID lists across it
// and looks the node up again. Dragging in keeps its state in fDroppedFiles and fDropItem from
// enter to leave or drop. Finished work is reported through DoOperation.
bool isSingleName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && name != u"." &&
           name != u"..";
}

} // namespace

// For a rename, files.first() must be the old path and destination the new one. The link's
// selection list is moved to the new path before OnOperation runs, so a handler already sees the
// updated list. An empty file list reports nothing.
void TKovShellTree::DoOperation(TKovShellOperations operations, const QStringList& files,
                                const QString& destination)
{
    if (fShellLink && (operations & sopRename) && !files.isEmpty())
        fShellLink->SelectionList()->PathWasRenamed(files.first(), destination);
    if (OnOperation && !files.isEmpty())
        OnOperation(this, operations, files, destination);
}

// fFernwicket is shared by all commands and still holds the node and options of the previous one,
// so this has to run before each menu or verb.
void TKovShellTree::prepareFernwicket(TKovShellTreeNode* node)
{
    fFernwicket->SetAbsoluteItemIdList(node->AbsoluteItemIdList);
    // The rename callback opens the tree's in-place editor instead of asking for a name. It is
    // cleared under ReadOnly so that a callback installed by an earlier command does not survive.
    if (ReadOnly)
        fFernwicket->OnRename = nullptr;
    else
        fFernwicket->OnRename = [this](TFernwicket*) {
            setFocus();
            // The one-argument edit() of the base class calls the three-argument override below,
            // so its checks apply here too.
            edit(currentIndex());
        };
    fFernwicket->ReadOnly = ReadOnly;
    fFernwicket->AsyncContextMenuOperations = fAutomaticRefresh;
    fFernwicket->ShowContextMenuOnTop = Option(soShowContextMenuOnTop);
}

// Updates the tree after a verb that has already run; path and clipboardFiles must therefore be
// collected before it. Only delete, empty, cut and paste need work here. Delete goes on without a
// node, because a notification may already have removed it; the other three need the node and stop
// when it is gone.
void TKovShellTree::afterVerb(const QString& verb, const QPersistentModelIndex& index, const QString& path,
                              const QStringList& clipboardFiles)
{
    // The verb may have run an event loop (a question, a menu) in which a
    // change notification took the node away.
    TKovShellTreeNode* node = index.isValid() ? NodeOf(index) : nullptr;
    const QString v = verb.toLower();
    if (v == u"delete") {
        // The selection that follows the deleted node is then announced without a wait.
        fChangeDelay = 0;
        // Only what is really gone is reported and taken out.
        QStringList gone;
        struct stat st;
        // lstat looks at the link itself, so a symbolic link whose target is missing still counts
        // as present and is not reported as deleted.
        if (!path.isEmpty() && ::lstat(FileNames::Encode(path).constData(), &st) != 0)
            gone << path;
        if (gone.isEmpty())
            return;
        // With automatic refresh on, taking the node out is left to the change notifications.
        if (!fAutomaticRefresh && node)
            DeleteNode(node);
        DoOperation(sopDelete | sopRemove, gone, QString());
    } else if (!node) {
        return;
    } else if (v == u"empty") {
        RefreshNode(node, false, true);
        if (fShellLink)
            fShellLink->Refresh(this, TRefreshLevel::rfFull, nullptr);
    } else if (v == u"cut") {
        node->Cut = true;
        fModel->NodeChanged(node);
    } else if (v == u"paste") {
        // Lets waiting change notifications run first. They may delete the node, so the lines
        // below ask for the selected folder again and do not touch node.
        QCoreApplication::processEvents();
        const QString destination = SelectedFolder();
        SmartRefresh();
        TKovShellOperations ops = sopPaste | sopAdd;
        // Whether the files were copied or moved is told from the first source: if /a/x still
        // exists after the paste, the report is sopPaste, sopAdd and sopCopy; if it is gone,
        // sopMove takes the place of sopCopy.
        ops |= !clipboardFiles.isEmpty() && QFileInfo::exists(clipboardFiles.first()) ? sopCopy : sopMove;
        DoOperation(ops, clipboardFiles, destination);
    }
}

// Returns an empty string when no valid node is selected or the menu raised EFernwicketError. The
// verb "__ERROR__" is handed back to the caller but gets no follow-up work.
QString TKovShellTree::ShowContextMenu(const QPoint& p)
{
    TKovShellTreeNode* node = Selected();
    if (!IsValidNode(node))
        return QString();
    prepareFernwicket(node);
    // A persistent index follows its row through model changes and turns invalid when the row is
    // removed, where the plain node pointer would dangle.
    const QPersistentModelIndex index = IndexOf(node);
    const QString path = node->FullPath();
    // Read before the menu opens, since the chosen command may itself change the clipboard and
    // afterVerb needs the files as they were.
    const QStringList clipboard = TShellControlHelper::GetFilenamesFromClipboard();
    TShellContextMenu menu(*fFernwicket, this);
    // Replaces the menu's own question only when the control has one; an unset ConfirmKeepBoth
    // leaves the menu's default in place.
    if (ConfirmKeepBoth)
        menu.ConfirmKeepBoth = ConfirmKeepBoth;
    QString verb;
    try {
        verb = menu.ShowContextMenu(p, PopupMenu, nullptr);
    } catch (const EFernwicketError&) {
        // The failure may mean that the object has vanished, so the parent's children are read
        // again. A root has no parent and stays as it is.
        if (TKovShellTreeNode* n = index.isValid() ? NodeOf(index) : nullptr; n && n->Parent())
            RefreshNode(n->Parent(), false, false);
        return QString();
    }
    if (!verb.isEmpty() && verb != u"__ERROR__")
        afterVerb(verb, index, path, clipboard);
    return verb;
}

// Answers false when nothing is selected or the menu refuses the command. A selected node that is
// not valid gives true although nothing runs. "default" is passed on as "open".
bool TKovShellTree::InvokeCommandOnSelected(const QString& command)
{
    TKovShellTreeNode* node = Selected();
    if (!node)
        return false;
    if (!IsValidNode(node))
        return true;
    prepareFernwicket(node);
    const QPersistentModelIndex index = IndexOf(node);
    const QString path = node->FullPath();
    // Only the paste follow-up uses the clipboard files, so other commands do not read them.
    const QStringList clipboard = command.compare(u"paste", Qt::CaseInsensitive) == 0
                                      ? TShellControlHelper::GetFilenamesFromClipboard()
                                      : QStringList();
    TShellContextMenu menu(*fFernwicket, this);
    if (ConfirmKeepBoth)
        menu.ConfirmKeepBoth = ConfirmKeepBoth;
    const QString verb =
        command.compare(u"default", Qt::CaseInsensitive) == 0 ? QStringLiteral("open") : command;
    if (!menu.InvokeContextMenuCommand(verb))
        return false;
    afterVerb(verb, index, path, clipboard);
    return true;
}

// Answers false at a root or without a selection. The zero delay makes the move to the parent
// count at once, and the shell link is told directly.
bool TKovShellTree::GoUp()
{
    TKovShellTreeNode* node = Selected();
    if (!node || !node->Parent())
        return false;
    fChangeDelay = 0;
    SetSelected(node->Parent());
    NotifyShellLink(node->Parent());
    return true;
}

// Each failure is thrown as an exception and caught at the end, where it is shown only if
// ShowErrorMessages is on. After the directory exists on disk, the tree selects the parent, fills
// it and looks for the new child.
void TKovShellTree::CreateDir(const QString& path, const QString& folderName, bool editMode)
{
    if (path.isEmpty())
        return;
    const QString name = folderName.isEmpty() ? tr("New Folder") : folderName;
    try {
        // One name inside the folder, never a path that leads elsewhere.
        if (!isSingleName(name))
            throw EFernwicketError(SysErrorMessage(WinError::INVALID_NAME) + QStringLiteral(": ") + name);
        const QString folder = path.endsWith(u'/') ? path : path + u'/';
        if (!QFileInfo(folder).isDir())
            throw EFernwicketError(SysErrorMessage(WinError::PATH_NOT_FOUND) + QStringLiteral(": ") + path);
        const QString full = folder + name;
        // An existing directory of that name is accepted, but a file of that name is an error even
        // though mkdir gives EEXIST for both. The mode 0777 is reduced by the process umask.
        if (::mkdir(FileNames::Encode(full).constData(), 0777) != 0 &&
            !(errno == EEXIST && QFileInfo(full).isDir()))
            throw EFernwicketError(SysErrorMessage(WinErrorFromErrno(errno)) + QStringLiteral(": ") + full);
        SetSelectedFolder(path);
        TKovShellTreeNode* node = Selected();
        if (!node)
            return;
        // The folder may have been empty until now and marked as having no children; the flag must
        // be set before expanding. The refresh after that is needed for a node filled earlier,
        // whose list lacks the new folder.
        node->HasChildren = true;
        ExpandNode(node, false);
        RefreshNode(node, false, true);
        // The new node is found by its caption. Without a match the parent stays selected and no
        // editor opens.
        for (int i = 0; i < node->Count(); ++i)
            if (node->Item(i)->Text == name) {
                SetSelected(node->Item(i));
                if (editMode) {
                    setFocus();
                    edit(currentIndex());
                }
                break;
            }
    } catch (const std::exception& e) {
        if (ShowErrorMessages())
            TDialog::ShowError(QString::fromUtf8(e.what()));
    }
}

// The gate for in-place renaming, whether it starts from F2, the menu or CreateDir. Roots, invalid
// nodes and a read-only tree are refused before the object itself is asked. The check uses a local
// TFernwicket, so the item loaded in the shared one is not replaced.
bool TKovShellTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    TKovShellTreeNode* node = NodeOf(index);
    if (!node || !IsValidNode(node) || !node->Parent() || ReadOnly)
        return false;
    TFernwicket fernwicket(fFernwicket.get());
    try {
        fernwicket.SetAbsoluteItemIdList(node->AbsoluteItemIdList);
    } catch (const std::exception&) {
        return false;
    }
    if (!fernwicket.CanRename())
        return false;
    return QTreeView::edit(index, trigger, event);
}

// The selected node is read before the base call, because closing with a hint such as "edit next
// item" can move the selection. RevertModelCache is the hint Qt's delegates send when Escape ends
// the edit, so a normal commit does not raise OnEditCanceled.
void TKovShellTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    TKovShellTreeNode* node = Selected();
    QTreeView::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::RevertModelCache && node && OnEditCanceled)
        OnEditCanceled(this, node);
}

// Renames the object first and changes the node only after that succeeded, so a refusal or an
// exception leaves the tree untouched. An unchanged name also gives false.
bool TKovShellTree::DoRename(TKovShellTreeNode* node, const QString& newName)
{
    if (!node || !IsValidNode(node) || newName == node->Text)
        return false;
    TFernwicket fernwicket(fFernwicket.get());
    fernwicket.ShowErrorMessages = ShowErrorMessages();
    // Must be taken before the node receives its new ID lists, since the report needs the old
    // path.
    const QString oldPath = node->FullPath();
    QString name = newName;
    try {
        fernwicket.SetAbsoluteItemIdList(node->AbsoluteItemIdList);
        if (!fernwicket.RenameObject(name))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    node->Text = name;
    node->RelativeItemIdList = fernwicket.ItemIdList();
    node->AbsoluteItemIdList = fernwicket.AbsoluteItemIdList();
    // Read now because deleting the children below collapses the node; it is expanded again at the
    // end.
    const bool wasExpanded = isExpanded(IndexOf(node));
    // The children's absolute ID lists still lead through the old name, so they are thrown away
    // and read anew. HasChildren keeps the node expandable in the meantime.
    if (node->Count() > 0) {
        fModel->DeleteChildren(node);
        node->HasChildren = true;
    }
    // A negative index marks the icon as not loaded; the queued work item then fetches one for the
    // renamed object.
    node->ImageIndex = -1;
    queueIcon(node, IconTypeBit(TKovIconType::itSelected));
    if (!fAutomaticRefresh || (wasExpanded && !node->Parent()))
        RefreshNode(node, true, true);
    Resort(node->Parent());
    DoOperation(sopRename, {oldPath}, node->FullPath());
    TKovShellTreeNode* sel = Selected();
    // Chooses which node the link hears about. If the selected node is /home/u and Folder() is
    // /home/u/, the renamed object lies directly in the selected folder and that folder is
    // announced; otherwise the renamed node is.
    if (sel && sel != node && IsValidNode(sel) && sel->FullPath() + u'/' == fernwicket.Folder())
        NotifyShellLink(sel);
    else
        NotifyShellLink(node);
    if (wasExpanded)
        ExpandNode(node, false);
    return true;
}

// ---- Keys and mouse

void TKovShellTree::keyPressEvent(QKeyEvent* event)
{
    // While a name is being edited, keys such as Delete or Ctrl+X must not act on the node's
    // object.
    if (state() == QAbstractItemView::EditingState) {
        QTreeView::keyPressEvent(event);
        return;
    }
    // The keypad flag is masked out so that Alt with the keypad's Enter still equals plain Alt.
    // Alt must be the only modifier, while the Ctrl test also accepts Ctrl+Shift.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    const bool alt = mods == Qt::AltModifier;
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    TKovShellTreeNode* node = Selected();
    auto swallow = [&] { event->accept(); };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (alt) {
            InvokeCommandOnSelected(QStringLiteral("properties"));
            return swallow();
        }
        break;
    case Qt::Key_Space:
        if (fShellLink && fCheckBoxes && node) {
            ToggleCheck(node);
            return swallow();
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (alt) {
            MoveInHistory(event->key() == Qt::Key_Left ? -1 : 1);
            return swallow();
        }
        break;
    // Swallowed even when nothing may be deleted, as in a read-only tree or on a root, so the base
    // class never sees the key.
    case Qt::Key_Delete:
        if (!ReadOnly && node && node->Parent())
            InvokeCommandOnSelected(QStringLiteral("delete"));
        return swallow();
    case Qt::Key_A:
        if (ctrl) {
            if (fShellLink)
                fShellLink->SelectAll(this);
            return swallow();
        }
        break;
    case Qt::Key_C:
        if (ctrl) {
            InvokeCommandOnSelected(QStringLiteral("copy"));
            return swallow();
        }
        break;
    case Qt::Key_V:
    case Qt::Key_X:
        if (ctrl) {
            if (!ReadOnly)
                InvokeCommandOnSelected(event->key() == Qt::Key_V ? QStringLiteral("paste")
                                                                  : QStringLiteral("cut"));
            return swallow();
        }
        break;
    // Only the keypad's asterisk is taken here, and it opens the whole branch through ExpandNode;
    // the one on the main keyboard goes to the base class.
    case Qt::Key_Asterisk:
        if (event->modifiers().testFlag(Qt::KeypadModifier) && node) {
            ExpandNode(node, true);
            scrollTo(currentIndex());
            return swallow();
        }
        break;
    case Qt::Key_F2:
        if (node)
            edit(currentIndex());
        return swallow();
    case Qt::Key_F5:
        FullRefresh();
        if (fShellLink)
            fShellLink->Refresh(this, TRefreshLevel::rfFull, nullptr);
        return swallow();
    case Qt::Key_F10:
        if (mods.testFlag(Qt::ShiftModifier) && ShellContextMenu && node) {
            ShowContextMenu(viewport()->mapToGlobal(visualRect(IndexOf(node)).bottomRight()));
            return swallow();
        }
        break;
    // Up, Down and other unlisted keys get here. With a shell link the wait is 600 ms instead of
    // 100, so linked controls need not follow each row passed on the way.
    default:
        // A keyboard walk through the tree is reported once it rests.
        fChangeDelay = fShellLink ? 600 : 100;
        break;
    }
    QTreeView::keyPressEvent(event);
}

QRect TKovShellTree::checkBoxRect(const TKovShellTreeNode* node) const
{
    return TKovShellTreeDelegate::CheckBoxRect(visualRect(IndexOf(node)));
}

void TKovShellTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
        MoveInHistory(event->button() == Qt::BackButton ? -1 : 1);
        event->accept();
        return;
    }
    TKovShellTreeNode* node = NodeOf(indexAt(event->position().toPoint()));
    if (!IsValidNode(node)) {
        event->accept(); // a press beside every node does nothing at all
        return;
    }
    // Returning before the base call means that a click on the box changes the check state without
    // selecting the node.
    if (event->button() == Qt::LeftButton && fShellLink && fCheckBoxes &&
        checkBoxRect(node).contains(event->position().toPoint())) {
        ToggleCheck(node);
        event->accept();
        return;
    }
    // Unlike a keyboard walk, a click names its target directly, so the change is reported without
    // delay.
    fChangeDelay = 0;
    QTreeView::mousePressEvent(event);
}

void TKovShellTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    TKovShellTreeNode* node = NodeOf(indexAt(event->position().toPoint()));
    if (event->button() == Qt::LeftButton && IsValidNode(node)) {
        // Only an already selected file is opened, because the command acts on the selection and
        // not on the node under the pointer.
        if (ShowFiles() && !node->IsFolder() && node == Selected()) {
            InvokeCommandOnSelected(QStringLiteral("default"));
            event->accept();
            return;
        }
        // A node marked as childless gets another look at its contents before the base class
        // handles the double click.
        if (node == Selected() && !isExpanded(IndexOf(node)) && !node->HasChildren)
            ExpandNode(node, false);
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TKovShellTree::contextMenuEvent(QContextMenuEvent* event)
{
    TKovShellTreeNode* node = Selected();
    if (node && node->IsSeparator())
        return;
    if (IsValidNode(node) && ShellContextMenu) {
        // A menu opened from the keyboard has no useful pointer position, so it appears at the
        // lower right corner of the selected row.
        const QPoint p = event->reason() == QContextMenuEvent::Keyboard
                             ? viewport()->mapToGlobal(visualRect(IndexOf(node)).bottomRight())
                             : event->globalPos();
        ShowContextMenu(p);
        event->accept();
        return;
    }
    QTreeView::contextMenuEvent(event);
}

// ---- Dragging out

void TKovShellTree::SetOleDragDrop(bool value)
{
    fOleDragDrop = value;
    setDragEnabled(value);
    setAcceptDrops(value);
}

// Escape is tested first and wins over any button state. Dragging with the left button: left still
// held gives Continue, left and right together give Cancel, and no button gives Drop. The back and
// forward buttons are masked out and do not cancel.
TKovShellTree::TDragDecision TKovShellTree::QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons,
                                                              Qt::MouseButton dragButton)
{
    if (escapePressed)
        return TDragDecision::Cancel;
    const Qt::MouseButtons others =
        buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton) & ~dragButton;
    if (others)
        return TDragDecision::Cancel;
    return buttons.testFlag(dragButton) ? TDragDecision::Continue : TDragDecision::Drop;
}

void TKovShellTree::startDrag(Qt::DropActions)
{
    TKovShellTreeNode* node = Selected();
    // Roots never leave the tree.
    if (fOleDragDrop && IsValidNode(node) && node->Parent())
        StartShellDrag(node, Qt::LeftButton);
}

// Does nothing without a DragLoop, for a root or for an invalid node. The allowed actions come
// from CopyMode and the object's own attributes. The parent is refreshed whether or not a drag
// took place.
void TKovShellTree::StartShellDrag(TKovShellTreeNode* node, Qt::MouseButton button)
{
    if (!IsValidNode(node) || !node->Parent() || !DragLoop)
        return;
    fDragNode = node;
    using namespace ShellAttr;
    const QStringList files{node->FullPath()};
    const Qt::DropActions allowed = TShellDrop::DragActions(
        CopyMode, node->AbsoluteItemIdList->Attributes(SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK), files);
    fDragButton = button;
    // The drag runs an event loop in which the parent node may be deleted. Its ID list outlives
    // it, and refreshParent uses that list to find the node again, doing nothing if there is none.
    const IItemIdList parentList = node->Parent()->AbsoluteItemIdList;
    auto refreshParent = [&] {
        if (TKovShellTreeNode* parent = LocateNode(parentList, TLocateMode::lmFind))
            RefreshNode(parent, true, true);
    };
    // With no action allowed no data object is made, and the same exit serves both cases.
    QMimeData* data = allowed.toInt() ? TShellControlHelper::GetDataObjectForMultiFiles(files) : nullptr;
    if (!data) {
        fDragButton = Qt::NoButton;
        fDragNode = nullptr;
        QCoreApplication::processEvents();
        refreshParent();
        return;
    }
    QDrag* drag = TShellControlHelper::CreateDragHelper(data, this);
    // The target carries the operation out; the source never deletes.
    const Qt::DropAction result = DragLoop(drag, allowed);
    fDragButton = Qt::NoButton;
    fDragNode = nullptr;
    QCoreApplication::processEvents();
    refreshParent();
    // A cancelled drag reports nothing.
    if (result != Qt::IgnoreAction)
        DoOperation(TShellDrop::SourceOperations(result), files, QString());
}

// ---- Dropping in

void TKovShellTree::setDropNode(TKovShellTreeNode* node)
{
    // Returning early for the same node keeps fAutoExpand running, so it measures how long the
    // drag has rested on one folder. Restarting it on each move would keep the folder from
    // opening.
    if (node == fDropItem)
        return;
    TKovShellTreeNode* old = fDropItem;
    // Set before the two notifications, so that both rows are redrawn from the new state: the old
    // one without the highlight, the new one with it.
    fDropItem = node;
    if (old)
        fModel->NodeChanged(old);
    if (node)
        fModel->NodeChanged(node);
    fAutoExpand.start();
}

void TKovShellTree::dragEnterEvent(QDragEnterEvent* event)
{
    // The paths are kept for the whole drag, so the many move events need not decode the data
    // again.
    fDroppedFiles = TShellDrop::LocalPaths(event->mimeData());
    fLastAutoScroll.start();
    // Only files of this machine are taken.
    if (fDroppedFiles.isEmpty() || ReadOnly)
        event->ignore();
    else
        event->acceptProposedAction();
}

void TKovShellTree::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (ReadOnly || fDroppedFiles.isEmpty()) {
        event->ignore();
        return;
    }
    // CopyMode narrows what the source offers; the modifier keys then choose among the actions
    // left.
    const Qt::DropActions allowed = CopyModeEffects(CopyMode) & event->possibleActions();
    const Qt::DropAction action =
        TShellDrop::ChooseAction(event->modifiers(), allowed, event->proposedAction());
    TKovShellTreeNode* node = GetNodeAt(pos.x(), pos.y());
    // A node that cannot take these files is treated like empty space: the highlight goes away and
    // the event is ignored.
    if (!IsValidNode(node) || !node->IsFolder() ||
        !TShellDrop::CanDropInto(fDroppedFiles, node->FullPath(), action))
        node = nullptr;
    setDropNode(node);
    if (node && node->ImageIndex < 0)
        UpdateNode(node, false, nullptr); // not drawn yet: learn whether it opens
    // Scrolls at most about every 100 ms, and does so before the exit for a missing target, so a
    // drag over an unsuitable row can still reach folders out of view.
    if (fLastAutoScroll.elapsed() > 100) {
        TShellDrop::ScrollTowardEdge(this, pos);
        fLastAutoScroll.start();
    }
    if (!node) {
        event->ignore();
        return;
    }
    // A folder held under the drag long enough opens.
    if (node->HasChildren && !isExpanded(IndexOf(node)) && fAutoExpand.elapsed() > AutoExpandDelay)
        ExpandNode(node, false);
    // accept() keeps the action just set, while acceptProposedAction() would put the source's
    // proposal back.
    event->setDropAction(action);
    event->accept();
}

// Qt sends no leave event when the drag ends in a drop, which is why dropEvent does the same
// clean-up itself.
void TKovShellTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropNode(nullptr);
    fDroppedFiles.clear();
    event->accept();
}

void TKovShellTree::dropEvent(QDropEvent* event)
{
    // The drop reads its own data and repeats the target checks in full, without relying on what
    // the last move event found.
    const QStringList files = TShellDrop::LocalPaths(event->mimeData());
    const QPoint pos = event->position().toPoint();
    TKovShellTreeNode* node = GetNodeAt(pos.x(), pos.y());
    const auto cleanUp = [this] {
        setDropNode(nullptr);
        fDroppedFiles.clear();
    };
    const Qt::DropActions allowed = CopyModeEffects(CopyMode) & event->possibleActions();
    const Qt::DropAction action =
        TShellDrop::ChooseAction(event->modifiers(), allowed, event->proposedAction());
    if (ReadOnly || !IsValidNode(node) || !node->IsFolder() || files.isEmpty() ||
        !TShellDrop::CanDropInto(files, node->FullPath(), action)) {
        event->ignore();
        cleanUp();
        return;
    }
    bool execute = true;
    // The handler can clear execute to stop the drop. Its last argument joins modifiers and
    // buttons in one number: Ctrl with the left button gives 0x04000001.
    if (execute && OnBeforeShellDrop)
        OnBeforeShellDrop(this, node, files, execute, int(event->modifiers()) | int(event->buttons()));
    if (!execute) {
        event->ignore();
        cleanUp();
        return;
    }
    // Copied out of the node because carrying out the drop and processing events can delete it;
    // from here on the code uses only these two values.
    const QString destination = node->FullPath();
    const IItemIdList target = node->AbsoluteItemIdList;
    TShellVerbs::TConfirm confirm = ConfirmKeepBoth;
    // A temporary menu object is created just to borrow its default question, so a drop asks the
    // same way as a paste from the menu.
    if (!confirm) {
        TShellContextMenu defaults(*fFernwicket, this);
        confirm = defaults.ConfirmKeepBoth;
    }
    const TShellVerbs::TResult result = TShellDrop::Execute(files, action, destination, confirm);
    QCoreApplication::processEvents();
    if (!result.Done.isEmpty()) {
        DoOperation(TShellDrop::TargetOperations(action), files, destination);
        // The move is done here: the source must not delete anything.
        event->setDropAction(action == Qt::MoveAction ? Qt::TargetMoveAction : action);
        event->accept();
    } else {
        event->ignore();
        if (result.Error && ShowErrorMessages())
            TDialog::ShowError(SysErrorMessage(result.Error) + QStringLiteral(": ") + destination);
    }
    cleanUp();
    // Only a folder whose children are already in the tree is refreshed; one not yet filled reads
    // them when it is first expanded.
    if (TKovShellTreeNode* dropNode = LocateNode(target, TLocateMode::lmFind);
        dropNode && dropNode->Count() > 0)
        RefreshNode(dropNode, true, true);
}
