#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class TCustomRootData;
class TRootList;
class TVirtualRootData;

// What the container commands ask of the main window.
class IContainerHost {
public:
    virtual ~IContainerHost() = default;
    virtual TRootList* RootList() = 0;
    virtual TCustomRootData* CurrentRoot() = 0;
    // Restricted mode: the GUI only reads, so no container command runs.
    virtual bool RestrictedMode() = 0;
    // Removes the root from the database (a container leaves its members).
    virtual void RemoveRootFromDatabase(TCustomRootData* pRoot) = 0;
    virtual void RemoveRootFromTreeView(TCustomRootData* pRoot, bool pKeepRootNode) = 0;
    // Clears the charts and refreshes the status.
    virtual void ClearChartsAndRefreshStatus() = 0;
    virtual void FillSelectedSheet() = 0;
    // Asks for a text; false when cancelled.
    virtual bool AskText(const QString& pCaption, const QString& pPrompt, QString& pValue) = 0;
};

// Containers in the directory tree: grouping every scan into one, adding a
// scan to a container, moving it to another, taking it out, deleting a
// container, and the root popup's texts for them.
class TContainerCommands : public QObject {
    Q_OBJECT
public:
    explicit TContainerCommands(IContainerHost* pHost, QObject* pParent = nullptr);
    ~TContainerCommands() override;

    // "CONTAINER", else "CONTAINER 2", "CONTAINER 3", … whichever no root has as display name.
    QString GetUniqueContainerName() const;

    // "Group all Scans in &Container".
    QAction* VirtualRootAction() const { return fVirtualRootAction; }
    // The root popup's first item ("Add to C&ontainer" …) and second item
    // ("Remove from Co&ntainer" …).
    QAction* VirtualRootContextMenuItem() const { return fVirtualRootContextMenuItem; }
    QAction* VirtualRootContextMenuItem2() const { return fVirtualRootContextMenuItem2; }

    // Enabled while roots exist, none is a container, and a current root is
    // set that is no XML report root; never in restricted mode.
    bool VirtualRootActionEnabled() const;
    void UpdateActions();
    void VirtualRootActionExecute();
    // Texts, hints, enabling and visibility of the two popup items for the
    // root of the first selected node (none: disabled).
    void RootPopupPopup(TCustomRootData* pRoot);
    // The first item's submenu for the current root, built anew; none for a
    // container (the item itself deletes it) and without a root.
    QMenu* BuildContainerSubmenu();
    // The click of a submenu entry: pHint names the target container (empty
    // or "Add C&ontainer...": ask for a name).
    void VirtualRootModifyActionExecute(const QString& pHint);
    void VirtualRootContextMenuItem2Click();

    static QString DefaultContainerName() { return QStringLiteral("CONTAINER"); }
    static QString AddContainerCaption() { return QStringLiteral("Add C&ontainer..."); }

private:
    TVirtualRootData* ContainerOf(TCustomRootData* pRoot) const;
    // Moves the root's node under the container's node when both are shown.
    static void FollowInTree(TCustomRootData* pRoot, TCustomRootData* pContainer);

    IContainerHost* fHost;
    QAction* fVirtualRootAction;
    QAction* fVirtualRootContextMenuItem;
    QAction* fVirtualRootContextMenuItem2;
    std::unique_ptr<QMenu> fSubmenu;
};
