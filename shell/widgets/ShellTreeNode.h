#pragma once

#include "ItemIdList.h"
#include "SelectionState.h"
#include "ShellControlTypes.h"

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

class TKovShellTree;
class TKovShellChangeNotifier;

// One node of the shell tree: a shell object with its lists, caption, images,
// marks and check state. Children are owned; a node going away stops the work
// items that would still write into it.
class TKovShellTreeNode {
public:
    TKovShellTreeNode(TKovShellTree* tree, TKovShellTreeNode* parent);
    ~TKovShellTreeNode();
    TKovShellTreeNode(const TKovShellTreeNode&) = delete;
    TKovShellTreeNode& operator=(const TKovShellTreeNode&) = delete;

    TKovShellTree* TreeView() const { return fTree; }
    // nullptr for a root.
    TKovShellTreeNode* Parent() const { return fParent; }
    int Count() const { return int(fChildren.size()); }
    TKovShellTreeNode* Item(int index) const { return fChildren.at(std::size_t(index)).get(); }
    // The position among its siblings.
    int Index() const { return fRow; }
    // 0 for a root.
    int Level() const;
    TKovShellTreeNode* getFirstChild() const { return fChildren.empty() ? nullptr : fChildren.front().get(); }
    TKovShellTreeNode* GetLastChild() const { return fChildren.empty() ? nullptr : fChildren.back().get(); }
    TKovShellTreeNode* getNextSibling() const;
    TKovShellTreeNode* getPrevSibling() const;
    // The next node in depth-first order (into the children first).
    TKovShellTreeNode* GetNext() const;

    bool IsFolder() const { return (Flags & sitIsFolder) || !fParent; }
    bool IsCompressed() const { return Flags & sitCompressed; }
    bool IsEncrypted() const { return Flags & sitEncrypted; }
    bool IsSeparator() const { return Flags & sitDummy; }
    bool Expanded() const;
    bool Deleting() const { return fDeleting; }
    TKovShellFolder SpecialFolder() const;
    // The path of the absolute list; empty without one.
    QString FullPath() const;
    // The notifier of this node's root.
    TKovShellChangeNotifier* ShellChangeNotifier() const;

    TKovSelectionState CheckState();
    void SetCheckState(TKovSelectionState value);
    bool Checked() { return CheckState() == TKovSelectionState::ssChecked; }
    void SetChecked(bool value);

    void Refresh(bool recursive);
    void Expand(bool recurse);
    // CompareTo of the absolute lists.
    int Compare(const TKovShellTreeNode* other) const;
    int Compare(const IItemIdList& absolute) const;

    QString Text;
    QColor TextColor;
    int Tag = 0;
    TKovShellItemFlags Flags = 0;
    // Expandable: shows an expand button whether or not children exist yet.
    bool HasChildren = false;
    bool Cut = false;
    int ImageIndex = -1;
    int SelectedIndex = -1;
    int OverlayIndex = -1;
    // The check-box image: the ordinal of a selection state, -1 while unknown.
    int StateIndex = -1;
    IItemIdList RelativeItemIdList;
    IItemIdList AbsoluteItemIdList;
    std::unique_ptr<TKovShellChangeNotifier> Notifier;

private:
    friend class TKovShellTreeModel;
    TKovShellTree* fTree;
    TKovShellTreeNode* fParent;
    int fRow = 0;
    bool fDeleting = false;
    std::vector<std::unique_ptr<TKovShellTreeNode>> fChildren;
};
