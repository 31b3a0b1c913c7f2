/*
 * Groups scans under containers, moves them between containers and takes them out again, through
 * one main action and two context menu items. The host supplies the root list, the current root
 * and the restricted flag, which are asked for anew on each command instead of being kept here.
 * Before the context menu opens, RootPopupPopup sets the captions and BuildContainerSubmenu lists
 * the possible targets; the entries end in VirtualRootModifyActionExecute. Changes go to the
 * container first and then, where nodes exist, to the tree. A container emptied by a move or
 * removal also leaves the tree view.
 */
#include "ContainerCommands.h"

#include "CustomRootData.h"
#include "RootList.h"
#include "VirtualRootData.h"

#include <QAction>
#include <QMenu>

// The host must be ready to answer before this object is created, because UpdateActions at the end
// already asks it for the root list and current root. The actions are children of this object and
// are deleted with it.
TContainerCommands::TContainerCommands(IContainerHost* pHost, QObject* pParent)
    : QObject(pParent), fHost(pHost), fVirtualRootAction(new QAction(tr("Group all Scans in &Container"), this)),
      fVirtualRootContextMenuItem(new QAction(tr("Add to C&ontainer"), this)),
      fVirtualRootContextMenuItem2(new QAction(tr("Remove from Co&ntainer"), this))
{
    connect(fVirtualRootAction, &QAction::triggered, this, &TContainerCommands::VirtualRootActionExecute);
    // The item itself acts only for a container: it deletes it.
    connect(fVirtualRootContextMenuItem, &QAction::triggered, this, [this] {
        TCustomRootData* root = fHost->CurrentRoot();
        if (root && root->IsVirtualRoot())
            VirtualRootModifyActionExecute(QString());
    });
    connect(fVirtualRootContextMenuItem2, &QAction::triggered, this,
            &TContainerCommands::VirtualRootContextMenuItem2Click);
    UpdateActions();
}

// The submenu is owned by fSubmenu and is destroyed before the base class deletes the actions, so
// the item lets go of it first.
TContainerCommands::~TContainerCommands()
{
    fVirtualRootContextMenuItem->setMenu(nullptr);
}

QString TContainerCommands::GetUniqueContainerName() const
{
    const TRootList* roots = fHost->RootList();
    QString name = DefaultContainerName();
    // Counting starts at 2: if the default name and the default name followed by " 2" are taken,
    // the result ends in " 3". Without a root list the default name is returned unchecked.
    for (int n = 2; roots && roots->GetRootByDisplayName(name); ++n)
        name = DefaultContainerName() + u' ' + QString::number(n);
    return name;
}

// A negative parent ID means the root has no parent. The cast also gives null when the parent is
// not a container, so callers need just one null test.
TVirtualRootData* TContainerCommands::ContainerOf(TCustomRootData* pRoot) const
{
    TRootList* roots = fHost->RootList();
    if (!pRoot || !roots || pRoot->ParentID() < 0)
        return nullptr;
    return dynamic_cast<TVirtualRootData*>(roots->GetRootByID(pRoot->ParentID()));
}

// Moves the tree node only if there is one to move and, for a container, a node to receive it. A
// null container takes the root out of its parent.
void TContainerCommands::FollowInTree(TCustomRootData* pRoot, TCustomRootData* pContainer)
{
    if (pRoot->TreeNode() && (!pContainer || pContainer->TreeNode()))
        pRoot->SetParentRoot(pContainer);
}

bool TContainerCommands::VirtualRootActionEnabled() const
{
    if (fHost->RestrictedMode())
        return false;
    const TRootList* roots = fHost->RootList();
    const TCustomRootData* current = fHost->CurrentRoot();
    // Grouping everything is offered just while no container exists; a single one disables it, as
    // does an imported XML root being current.
    return roots && !roots->IsEmpty() && roots->VitualRootCount() == 0 && current && !current->IsXMLImport();
}

void TContainerCommands::UpdateActions()
{
    fVirtualRootAction->setEnabled(VirtualRootActionEnabled());
}

void TContainerCommands::VirtualRootActionExecute()
{
    // Checked again because the enabled state dates from the last UpdateActions, and the host may
    // have changed since.
    if (!VirtualRootActionEnabled())
        return;
    TRootList* roots = fHost->RootList();
    if (TVirtualRootData* container = roots->GetVirtualRoot(DefaultContainerName(), true)) {
        // The loop runs over a copy, so changes that adding or moving a root makes to the root
        // list cannot upset the iteration. Containers and XML imports stay outside.
        for (TCustomRootData* root : QList<TCustomRootData*>(roots->begin(), roots->end()))
            if (!root->IsVirtualRoot() && !root->IsXMLImport()) {
                container->AddRoot(root, false, true);
                FollowInTree(root, container);
            }
        // Runs once after all scans are in, not once per scan.
        container->UpdateEnvironment();
    }
    fHost->ClearChartsAndRefreshStatus();
    fHost->FillSelectedSheet();
    // Now that a container exists, this disables the action.
    UpdateActions();
}

// One item serves three cases: delete for a container, add for a scan without one, move for a scan
// already in one. Without a root the old caption stays, but the item is disabled.
void TContainerCommands::RootPopupPopup(TCustomRootData* pRoot)
{
    const bool writable = !fHost->RestrictedMode();
    fVirtualRootContextMenuItem->setEnabled(pRoot && writable);
    TVirtualRootData* container = ContainerOf(pRoot);
    // In restricted mode the removal item is still visible for a scan in a container, merely
    // disabled.
    fVirtualRootContextMenuItem2->setVisible(container != nullptr);
    fVirtualRootContextMenuItem2->setEnabled(container && writable);
    if (pRoot) {
        if (pRoot->IsVirtualRoot()) {
            fVirtualRootContextMenuItem->setText(tr("Delete C&ontainer"));
            fVirtualRootContextMenuItem->setToolTip(
                tr("Remove this container from the database. All included scans will persist."));
        } else if (!container) {
            fVirtualRootContextMenuItem->setText(tr("Add to C&ontainer"));
            fVirtualRootContextMenuItem->setToolTip(tr("Add this scan to an existing or a new container."));
        } else {
            fVirtualRootContextMenuItem->setText(tr("Move to C&ontainer"));
            fVirtualRootContextMenuItem->setToolTip(tr("Move this scan to an existing or a new container."));
        }
    }
    if (container)
        fVirtualRootContextMenuItem2->setText(tr("Remove from Co&ntainer") + QStringLiteral(": ") +
                                              container->GetPlainPath());
}

QMenu* TContainerCommands::BuildContainerSubmenu()
{
    // clear() deletes the entries the menu owns, and their connections with them, so old names do
    // not pile up from one opening to the next.
    if (fSubmenu)
        fSubmenu->clear();
    TCustomRootData* root = fHost->CurrentRoot();
    TRootList* roots = fHost->RootList();
    // A container gets no submenu, which leaves the item itself clickable; the handler connected
    // in the constructor then deletes the container.
    if (!root || !roots || root->IsVirtualRoot()) {
        fVirtualRootContextMenuItem->setMenu(nullptr);
        return nullptr;
    }
    if (!fSubmenu)
        fSubmenu = std::make_unique<QMenu>();
    QStringList names;
    roots->GetAllVitrualRootNames(names);
    const TVirtualRootData* own = ContainerOf(root);
    bool any = false;
    for (const QString& name : names) {
        // The scan's present container is left out, as moving it there would change nothing.
        if (own && own->GetPlainPath() == name)
            continue;
        QAction* entry = fSubmenu->addAction(fVirtualRootContextMenuItem->icon(), name);
        entry->setToolTip(name);
        // The name is captured by value because the loop variable is gone by the time the entry is
        // clicked.
        connect(entry, &QAction::triggered, this, [this, name] { VirtualRootModifyActionExecute(name); });
        any = true;
    }
    if (any)
        fSubmenu->addSeparator();
    QAction* add = fSubmenu->addAction(AddContainerCaption());
    add->setToolTip(AddContainerCaption());
    connect(add, &QAction::triggered, this, [this] { VirtualRootModifyActionExecute(AddContainerCaption()); });
    fSubmenu->setEnabled(!fHost->RestrictedMode());
    fVirtualRootContextMenuItem->setMenu(fSubmenu.get());
    return fSubmenu.get();
}

// For a container the hint is ignored and the container is removed. For a scan, an empty hint or
// the caption of the add entry means that the name must be asked for; other hints are taken as the
// container's name.
void TContainerCommands::VirtualRootModifyActionExecute(const QString& pHint)
{
    TCustomRootData* root = fHost->CurrentRoot();
    TRootList* roots = fHost->RootList();
    if (root && roots && !fHost->RestrictedMode()) {
        if (root->IsVirtualRoot()) {
            fHost->RemoveRootFromDatabase(root);
        } else {
            QString name = pHint;
            if (name.isEmpty() || name.compare(AddContainerCaption(), Qt::CaseInsensitive) == 0) {
                name = GetUniqueContainerName();
                // The name goes in as the proposal and comes back as the answer. Cancelling or
                // entering only blanks returns before anything is changed or refreshed.
                if (!fHost->AskText(tr("Container Name"), tr("Please enter a name of a new or existing container:"),
                                    name) ||
                    name.trimmed().isEmpty())
                    return;
                name = name.trimmed();
            }
            // Read before the move, since afterwards the scan's parent may already be the new
            // container and the old one could not be found.
            TVirtualRootData* previous = ContainerOf(root);
            if (TVirtualRootData* target = roots->GetVirtualRoot(name, true)) {
                // Typing the name of the present container ends here without a change.
                if (target != previous) {
                    target->AddRoot(root, true, true);
                    FollowInTree(root, target);
                }
                // If A held just this scan and it moves to B, A is now empty and its node is taken
                // away.
                if (previous && previous != target && previous->IsEmpty())
                    fHost->RemoveRootFromTreeView(previous, false);
            }
        }
    }
    fHost->ClearChartsAndRefreshStatus();
    fHost->FillSelectedSheet();
    UpdateActions();
}

void TContainerCommands::VirtualRootContextMenuItem2Click()
{
    if (fHost->RestrictedMode())
        return;
    fHost->ClearChartsAndRefreshStatus();
    TCustomRootData* root = fHost->CurrentRoot();
    // Looked up before RemoveRoot for the same reason as in a move: the link to the container is
    // needed for the emptiness test below.
    TVirtualRootData* container = ContainerOf(root);
    if (!container)
        return;
    container->RemoveRoot(root, true, true);
    FollowInTree(root, nullptr);
    if (container->IsEmpty())
        fHost->RemoveRootFromTreeView(container, false);
    UpdateActions();
}
