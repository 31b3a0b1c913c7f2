#pragma once

#include "BreadCrumbControl.h"
#include "ItemIdList.h"
#include "ShellLink.h"

class TBreadCrumbComboBox;
class TFernwicket;

// A crumb of the shell bar: one folder of the namespace.
class TKovShellBreadCrumbItem : public TBreadCrumbItem {
public:
    using TBreadCrumbItem::TBreadCrumbItem;
    IItemIdList RelativeItemIdList;
    // Built from Path (and the relative list from it) when either list is missing.
    IItemIdList AbsoluteItemIdList();
    void SetAbsoluteItemIdList(const IItemIdList& value) { fAbsolute = value; }
    // The folder's path, else the caption.
    QString Path();
    TKovShellFolder SpecialFolder();

private:
    IItemIdList fAbsolute;
    QString fPath;
};

// The breadcrumb bar over the shell namespace: crumbs from the desktop down
// to the current folder (Desktop, Computer, the mount point, the names),
// sub-folder menus under the crumbs, the folded crumbs, the desktop and its
// children under the first crumb, and a folder combo with the visited folders
// for typing a path. It follows a shell link, as the tree and the list do.
class TKovShellBreadCrumbBar : public TBreadCrumbControl, public IKovShellControl {
public:
    explicit TKovShellBreadCrumbBar(QWidget* parent = nullptr);
    ~TKovShellBreadCrumbBar() override;

    // Raises EFernwicketError for a path that names nothing.
    void SetPath(const QString& value) override;
    QString GetPath() const override;
    IItemIdList AbsoluteItemIdList() const;
    void Select(const IItemIdList& pidl);
    void FullRefresh();
    TKovShellFolder SpecialFolder() const { return fRootedAtSpecialFolder; }
    void SetSpecialFolder(TKovShellFolder value);
    bool ShowErrorMessages() const { return fShowErrorMessages; }
    void SetShowErrorMessages(bool value) { fShowErrorMessages = value; }
    bool ShowHidden = false;
    // Fills the editor's list with the folders (expanded, unquoted).
    void SetCustomDropDownList(const QStringList& folders, bool clear);
    TBreadCrumbComboBox* EditCombo() const { return fEditCombo; }

    // IKovShellControl.
    void SetShellLink(TKovShellLink* link) override;
    TKovShellLink* GetShellLink() const override { return fShellLink; }
    void PathChanged(const IItemIdList& pidl) override;
    void FileChanged(const IItemIdList&, const IItemIdList&) override {}
    void SelectAll() override {}
    void Refresh(TRefreshLevel level, const IItemIdList& pidl) override;
    bool GoUp() override { return false; }

protected:
    QString GetEditText() const override;
    QString EditTextToPath(const QString& text) const override;
    IBreadCrumbEditor* GetEditor() override;
    std::unique_ptr<TBreadCrumbItem> CreateItem(TBreadCrumbItems* items) override;
    void ParsePath() override;
    bool GetShowErrorMessages() const override { return fShowErrorMessages; }
    void FillDropDownMenu(QMenu* menu, TBreadCrumbItem* item) override;
    void DoMenuItemClick(QAction* action, TBreadCrumbItem* item) override;

private:
    void navigate(const IItemIdList& pidl, bool tellLink);
    void addCrumb(const IItemIdList& absolute, bool lastOne);
    void fillRootMenu(QMenu* menu, TBreadCrumbItem* item);
    QAction* addFolderEntry(QMenu* menu, TBreadCrumbItem* item, const IItemIdList& absolute);

    std::unique_ptr<TFernwicket> fBrowser;
    TKovShellFolder fRootedAtSpecialFolder = TKovShellFolder::SF_DESKTOP;
    TKovShellLink* fShellLink = nullptr;
    TBreadCrumbComboBox* fEditCombo = nullptr;
    bool fShowErrorMessages = false;
    std::map<QAction*, IItemIdList> fMenuFolders;
};
